// Combo boxes: filling them from the feature's options, showing and storing the selection, and
// drawing the items of the owner-drawn kind with their option pictures.
#include "ui64/engine/ui_controls.h"

#include <cstring>
#include <string>

#include "common/base/context.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_control_procs.h"
#include "ui64/engine/ui_kind_common.h"
#include "ui64/pages/pg_pictures.h"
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

// The greyed-option rule of list data (tag 4): u16 tag, then a packed u32.
uint32_t GreyRule(const uint16_t* list_data) {
  uint32_t rule = 0;
  std::memcpy(&rule, list_data + 1, sizeof rule);
  return rule;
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

int UiDrawComboItem(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
                    WPARAM, LPARAM lparam) {
  if (message != WM_DRAWITEM || !lparam || !ctx || !ctx->work || !control) return 0;
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
  HDC dc = item->hDC;
  if (!dc) return 0;
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    HWND combo = UiKindWindow(page, control);
    if (!combo) combo = item->hwndItem;
    const bool greyed_control = UiGreyState(control) != 0;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const COLORREF old_background = SetBkColor(
        dc, GetSysColor(greyed_control ? COLOR_BTNFACE
                                       : (selected ? COLOR_HIGHLIGHT : COLOR_WINDOW)));
    const bool in_list = (item->itemState & ODS_COMBOBOXEDIT) == 0;
    if (selected && in_list && combo && page && page->window &&
        SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) {
      // The hint stands beside the highlighted row of the open list.
      RECT box{};
      GetWindowRect(combo, &box);
      POINT at{box.right, box.bottom + item->rcItem.top};
      ScreenToClient(page->window, &at);
      UiShowHint(ctx, control, page->window, at.x, at.y, static_cast<int>(item->itemID));
    }
    WCHAR text[kUiKindTextChars] = {};
    if (combo && item->itemID != static_cast<UINT>(-1)) {
      // The list holds labels loaded into buffers of this size; a longer one is not copied.
      const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, item->itemID, 0);
      if (length >= 0 && length < kUiKindTextChars)
        SendMessageW(combo, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    }
    const int length = static_cast<int>(std::char_traits<char16_t>::length(text));
    SIZE extent{};
    UiMeasureText(dc, text, &extent);
    const RECT& r = item->rcItem;
    const int height = r.bottom - r.top;
    const int text_y = r.top + (height - extent.cy) / 2;
    const auto option = static_cast<uint16_t>(item->itemData);
    const uint16_t* list_data = UiGetKindExtra(control, kUiKindDataList);
    uint16_t picture = 0;
    if (list_data && GreyRule(list_data) != 0 && list_data[3] != 0 && control->feature &&
        MdlIsOptionGrayed(control->feature, option, ctx)) {
      picture = list_data[3];
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    } else {
      SetTextColor(dc, GetSysColor(greyed_control ? COLOR_GRAYTEXT
                                                  : (selected ? COLOR_HIGHLIGHTTEXT
                                                              : COLOR_MENUTEXT)));
      picture = UiFindKindPicture(control, option);
    }
    if (picture) {
      ExtTextOutW(dc, r.left + height, text_y, ETO_CLIPPED | ETO_OPAQUE, &r, text,
                  static_cast<UINT>(length), nullptr);
      // The picture composer draws into the published paint DC; the one before comes back.
      WorkBlock* work = ctx->work;
      HANDLE published = work->picturePaintDc;
      work->picturePaintDc = dc;
      const RECT square{r.left, r.top, r.left + height, r.bottom};
      PgPlacePicture(ctx, page, control, nullptr, &square, picture, 0, 0);
      work->picturePaintDc = published;
    } else {
      ExtTextOutW(dc, r.left, text_y, ETO_CLIPPED | ETO_OPAQUE, &r, text,
                  static_cast<UINT>(length), nullptr);
    }
    SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    SetBkColor(dc, old_background);
  }
  if ((item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS))
    DrawFocusRect(dc, &item->rcItem);
  return 1;
}
