// Combo boxes, tree views and tab controls: filling them from the feature's options, showing
// and storing the selection, owner drawing and the tab pages.
#include "ui64/engine/ui_controls.h"

#include "common/base/context.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_kind_common.h"
#include "vxp/commctrl.h"
#include "vxp/user.h"

namespace {

// The item data of combo item at, or -1 when there is none.
LRESULT ComboData(HWND combo, LRESULT at) { return SendMessageW(combo, CB_GETITEMDATA, at, 0); }

// The first combo item whose data is the value, as the item compares it; -1 when none.
LRESULT FindComboData(DriverContext* ctx, const ControlDesc* control, HWND combo,
                      uint64_t value) {
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (UiKindSameValue(ctx, control, static_cast<uint64_t>(ComboData(combo, i)), value))
      return i;
  }
  return -1;
}

// Selects the item that carries the shown value; clear: no match clears the selection.
void SelectShownValue(DriverContext* ctx, PageDesc* page, ControlDesc* control, bool clear) {
  HWND combo = UiKindWindow(page, control);
  if (!combo || !UiKindBoundRow(ctx, control)) return;
  const LRESULT at = FindComboData(ctx, control, combo, ItmGetControlShownValue(ctx, control));
  if (at >= 0) {
    if (SendMessageW(combo, CB_GETCURSEL, 0, 0) != at) SendMessageW(combo, CB_SETCURSEL, at, 0);
  } else if (clear) {
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
}

}  // namespace

int UiFillComboFromOptions(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  if (!UiKindBoundRow(ctx, control)) return 0;
  HWND combo = UiKindWindow(page, control);
  if (!combo) return 0;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  UiKindForEachOption(ctx, control, [&](uint32_t option_id) {
    WCHAR text[kUiKindTextChars];
    UiLoadString(ctx, option_id, text, kUiKindTextChars, 1);
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), option_id);
  });
  UiSelectComboValue(ctx, page, control);
  return 0;
}

int UiSelectComboValue(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  SelectShownValue(ctx, page, control, true);
  return 0;
}

int UiSelectOwnerDrawCombo(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  // Only an item changed in this transaction moves the selection; otherwise the user's pick
  // of the drawn list stays as it is.
  const SettingItem* row = UiKindBoundRow(ctx, control);
  if (!row || (row->stateBits & kItmStateChangedMask) == 0) return 0;
  SelectShownValue(ctx, page, control, false);
  return 0;
}

int UiOnComboSelChange(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                       LPARAM) {
  if (!ctx || !page || !control || UiGetNotifyCode(wparam) != CBN_SELCHANGE) return 0;
  if (ctx->pageId != page->dialogId) return 0;
  HWND combo = UiKindWindow(page, control);
  if (!combo) return 0;
  const uint64_t old_value = ItmGetControlShownValue(ctx, control);
  const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (at < 0) return 0;
  const auto chosen = static_cast<uint32_t>(ComboData(combo, at));
  if (UiKindRefuseGreyedOption(ctx, control, combo, chosen)) {
    const LRESULT back = FindComboData(ctx, control, combo, old_value);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(back), 0);
    return 1;
  }
  if (UiKindSameValue(ctx, control, chosen, old_value)) {
    // The same option again: the rules and the refresh run once more, nothing is stored.
    UiApplyControlChange(ctx, page, control, 0, 0);
    return 1;
  }
  UiStoreControlChange(ctx, page, control, chosen);
  const uint64_t now = ItmGetControlShownValue(ctx, control);
  if (now != old_value) {
    UcfControlValueRecord record{control, static_cast<int64_t>(static_cast<uint32_t>(now))};
    UiRaiseUcfEvent(ctx, kUcfEvComboChanged, &record);
  }
  return 1;
}

// Placeholders until the drawn combo items, tree and tab controls are built.
int UiDrawComboItem(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}
int UiSetupTabControl(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiShowTabControls(PageDesc*, ControlDesc*, int) { return 0; }
int UiOnTabSelChange(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}
int UiFillTreeView(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiTreeNoOp(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) { return 0; }
