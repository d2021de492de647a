// List boxes, owner-drawn lists, check lists and icon lists: filling, selecting, storing and
// drawing their items.
#include "ui64/engine/ui_controls.h"

#include "common/base/context.h"
#include "common/items/itm_store.h"
#include "ui64/engine/ui_kind_common.h"
#include "vxp/commctrl.h"
#include "vxp/user.h"

namespace {

uint64_t ListData(HWND list, LRESULT at) {
  return static_cast<uint64_t>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

// The first item whose data names the value; -1 when none does.
LRESULT FindListData(DriverContext* ctx, const ControlDesc* control, HWND list, uint64_t value) {
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    if (UiKindSameValue(ctx, control, ListData(list, i), value)) return i;
  return -1;
}

// Empties the list and adds one item per visible option, its id as the data; with labels the
// option's string is the text, else the item is drawn from its data.
int FillList(DriverContext* ctx, PageDesc* page, ControlDesc* control, bool labels) {
  if (!ctx || !page || !control || !UiKindBoundRow(ctx, control)) return 0;
  HWND list = UiKindWindow(page, control);
  if (!list) return 0;
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  UiKindForEachOption(ctx, control, [&](uint32_t id) {
    WCHAR text[kUiKindTextChars] = {};
    if (labels) UiLoadString(ctx, id, text, kUiKindTextChars, 1);
    const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (at >= 0) SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), id);
  });
  return 1;
}

}  // namespace

int UiFileListSetup(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  FillList(ctx, page, control, true);
  return 0;
}

int UiListSetup(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  if (FillList(ctx, page, control, false)) UiSelectListValue(ctx, page, control);
  return 0;
}

int UiSelectListValue(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  if (!ctx || !page || !control || !UiKindBoundRow(ctx, control)) return 0;
  HWND list = UiKindWindow(page, control);
  if (!list) return 0;
  const LRESULT at = FindListData(ctx, control, list, ItmGetControlShownValue(ctx, control));
  if (at < 0 || SendMessageW(list, LB_GETCURSEL, 0, 0) != at)
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  return 0;
}

int UiListStore(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                LPARAM) {
  if (!ctx || !page || !control || UiGetNotifyCode(wparam) != LBN_SELCHANGE) return 0;
  HWND list = UiKindWindow(page, control);
  if (!list || !UiKindBoundRow(ctx, control)) return 0;
  const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (at < 0) return 0;
  const uint64_t old_value = ItmGetControlShownValue(ctx, control);
  const auto chosen = static_cast<uint32_t>(ListData(list, at));
  if (UiKindSameValue(ctx, control, chosen, old_value)) return 0;
  if (UiKindRefuseGreyedOption(ctx, control, list, chosen)) {
    SendMessageW(list, LB_SETCURSEL,
                 static_cast<WPARAM>(FindListData(ctx, control, list, old_value)), 0);
    return 1;
  }
  UiStoreControlChange(ctx, page, control, chosen);
  return 1;
}

// Placeholders until the drawn list items, check lists and icon lists are built.
int UiDrawListItem(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}
int UiDrawCheckListItem(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}
int UiIconListSetup(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiIconListStore(DriverContext*, PageDesc*, ControlDesc*, WPARAM, LPARAM) { return 0; }
int UiIconListOnMessage(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}
