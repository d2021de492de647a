// The custom paper size dialogs: the unit dialog (1013), the list of the ten named custom
// sizes (1017) with its owner-drawn entry list, and the document's custom size (1041); the
// module's built-in functions 200-205. Page 1017 always edits the current entry through the
// wdmFreeSize items and writes every change back into the entry at once, so the WorkBlock's
// records always hold what the dialog shows. Keeps no state beyond the current entry index.
#include "common/base/context.h"
#include "common/items/dm_propagate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_query.h"
#include "common/store/stg_free_size.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_kind_common.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/common/pg_custom_size.h"
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_custom_size_page.h"
#include "vxp/commctrl.h"
#include "vxp/user.h"

namespace {

// List box notifications the entry list answers.
constexpr uint16_t kLbnSelChange = 1;
constexpr uint16_t kLbnSetFocus = 4;
constexpr uint16_t kLbnKillFocus = 5;
// Edit notifications that store a size or the name.
constexpr uint16_t kEnKillFocus = 0x200;
constexpr uint16_t kEnChange = 0x300;

// The name edit is in the same list as the size edits, so typing a name takes the same
// store-and-save path as typing a size.
constexpr uint16_t kSizeEdits1017[] = {2220, 2224, 2392, 2394, 2398, 2400, kPgCtlFreeSizeName};
constexpr uint16_t kSizeSpins1017[] = {2221, 2225, 2393, 2395, 2399, 2401};

// N is deduced from the array, so an id added to one of the tables is searched without a count to
// update.
template <size_t N>
bool OneOf(const uint16_t (&ids)[N], uint16_t id) {
  for (uint16_t v : ids) {
    if (v == id) return true;
  }
  return false;
}

// Id 2688 lies between the two groups and belongs to neither: 2684 is an edit, 2685 to 2687 are
// spins, and the edits resume at 2689.
bool IsEntryEdit(uint16_t id) { return (id >= 2682 && id <= 2684) || (id >= 2689 && id <= 2691); }
bool IsEntrySpin(uint16_t id) { return (id >= 2685 && id <= 2687) || (id >= 2692 && id <= 2694); }

// The page-1041 controls and the items each binds: source paper, printed paper.
struct Binding {
  uint16_t control;
  uint32_t source;
  uint32_t print;
};
// The three edits and three spins of one side share a single item, so whichever of them is used
// changes the same length or width. A control missing from this table keeps its old binding when
// the page switches between source and printed paper.
constexpr Binding kBindings[] = {
    {2682, kItmId_vdmPaperFreeSizeLength, kItmId_vdmPrintFreeSizeLength},
    {2683, kItmId_vdmPaperFreeSizeLength, kItmId_vdmPrintFreeSizeLength},
    {2684, kItmId_vdmPaperFreeSizeLength, kItmId_vdmPrintFreeSizeLength},
    {2685, kItmId_vdmPaperFreeSizeLength, kItmId_vdmPrintFreeSizeLength},
    {2686, kItmId_vdmPaperFreeSizeLength, kItmId_vdmPrintFreeSizeLength},
    {2687, kItmId_vdmPaperFreeSizeLength, kItmId_vdmPrintFreeSizeLength},
    {2689, kItmId_vdmPaperFreeSizeWidth, kItmId_vdmPrintFreeSizeWidth},
    {2690, kItmId_vdmPaperFreeSizeWidth, kItmId_vdmPrintFreeSizeWidth},
    {2691, kItmId_vdmPaperFreeSizeWidth, kItmId_vdmPrintFreeSizeWidth},
    {2692, kItmId_vdmPaperFreeSizeWidth, kItmId_vdmPrintFreeSizeWidth},
    {2693, kItmId_vdmPaperFreeSizeWidth, kItmId_vdmPrintFreeSizeWidth},
    {2694, kItmId_vdmPaperFreeSizeWidth, kItmId_vdmPrintFreeSizeWidth},
    {kPgCtlFreeTray, kItmId_vdmPaperFreeSizeTray, kItmId_vdmPrintFreeSizeTray},
    {kPgCtlFreePortrait, kItmId_vdmPaperFreeSizeOrient, kItmId_vdmPrintFreeSizeOrient},
    {kPgCtlFreeLandscape, kItmId_vdmPaperFreeSizeOrient, kItmId_vdmPrintFreeSizeOrient},
    {3073, kItmId_wdmPaperFreeSizeOrient2, kItmId_wdmPrintFreeSizeOrient2},
    {3074, kItmId_wdmPaperFreeSizeOrient2, kItmId_wdmPrintFreeSizeOrient2},
};

// Rewrites the descriptors of page 1041 in place, so one dialog serves both papers. The built-in
// function has to run before the controls are read or stored, since they act on whatever item was
// bound last.
void BindEntryControls(DriverContext* ctx, bool source) {
  PageDesc* page = UiFindPage(ctx, kPgPageFreeSizeEntry);
  if (!page) return;
  for (const Binding& b : kBindings) {
    ControlDesc* control = UiFindControl(ctx, page, b.control);
    SettingItem* row = ItmFindById(ctx, source ? b.source : b.print);
    // A pair without its control or its item is skipped and keeps the binding it had; the other
    // pairs are still bound.
    if (!control || !row) continue;
    control->row = row;
    // Row, number and feature have to change together: the feature is looked up by the new row's
    // number, and a feature left from the other paper would describe the wrong item. Without a
    // model image the feature becomes null.
    control->uiNumber = static_cast<int16_t>(row->uiNumber);
    control->feature =
        ctx->modelImage ? MdlGetFeatureByItem(ctx, static_cast<uint16_t>(row->uiNumber)) : nullptr;
  }
}

// Takes the low 32 bits and reads them as signed, so the comparison of length and width is a
// signed one.
int32_t Shown(DriverContext* ctx, uint32_t item) {
  return static_cast<int32_t>(static_cast<uint32_t>(ItmGetShownValue(ctx, item, nullptr)));
}

// Exchanges the pair when the length is below the width; true when it did.
bool SwapWhenLengthSmaller(DriverContext* ctx, uint32_t length_item, uint32_t width_item) {
  // Both values are read before either is written, otherwise the second write would copy the first
  // one back. A length of 2000 with a width of 3000 becomes 3000 by 2000 and gives true; equal
  // sides are left alone and give false.
  const int32_t length = Shown(ctx, length_item);
  const int32_t width = Shown(ctx, width_item);
  if (length >= width) return false;
  ItmSetShownValue(ctx, length_item, static_cast<uint32_t>(width));
  ItmSetShownValue(ctx, width_item, static_cast<uint32_t>(length));
  return true;
}

void SwapLengthAndWidth(DriverContext* ctx) {
  // The list entry takes the exchange only when its own pair changed: the items may hold
  // another entry's values while page 1041 runs this.
  if (SwapWhenLengthSmaller(ctx, kItmId_wdmFreeSizeLength, kItmId_wdmFreeSizeWidth))
    StgGetFreeSizeFromItems(ctx, PgGetCurrentFreeSizeEntry(ctx));
  // Each pair is compared by itself, so one paper may be exchanged while the other stays. The
  // results are not needed here, because only the wdmFreeSize pair belongs to a list entry.
  SwapWhenLengthSmaller(ctx, kItmId_vdmPaperFreeSizeLength, kItmId_vdmPaperFreeSizeWidth);
  SwapWhenLengthSmaller(ctx, kItmId_vdmPrintFreeSizeLength, kItmId_vdmPrintFreeSizeWidth);
  // The inch values are a separate pair of items and have to follow, or they would keep the old
  // order of the sides while the custom size is in inches.
  if (PgIsCustomInInches(ctx))
    SwapWhenLengthSmaller(ctx, kItmId_vdmPaperINCHLength, kItmId_vdmPaperINCHWidth);
}

// Built-in functions 203 and 204 differ only in the paper item they pass. The table is loaded
// before the tray lookup, and the lookup's result is not used: the call is made for its effect.
void SetTrayOfCustomPaper(DriverContext* ctx, uint32_t paper_item) {
  StgLoadFreeSizeTable(ctx);
  DmGetCustomPaperTray(ctx, static_cast<int32_t>(ItmGetValue(ctx, paper_item, nullptr)), 1);
}

// ---- Page 1017 ----

HWND EntryListWindow(DriverContext* ctx, PageDesc* page) {
  // Null when the page has no list control or the control has no window. SelectRow and Repaint
  // accept that null, so callers pass the result on unchecked.
  ControlDesc* list = UiFindControl(ctx, page, kPgCtlFreeSizeEntryList);
  return list ? UiKindWindow(page, list) : nullptr;
}

// LB_SETCURSEL sends no selection notification to the parent, so selecting a row from code does
// not start the entry exchange in OnEntryList.
void SelectRow(HWND list, int32_t row) {
  if (list) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

void Repaint(HWND list) {
  if (list) InvalidateRect(list, nullptr, TRUE);
}

// Builds the parameters that a real selection change would carry, so the engine stores the list's
// value although no such message arrived.
void StoreListValue(DriverContext* ctx, PageDesc* page, ControlDesc* list, HWND window) {
  UiStoreControlValue(ctx, page, list, MAKEWPARAM(list->controlId, kLbnSelChange),
                      reinterpret_cast<LPARAM>(window));
}

void FillEntryList(DriverContext* ctx, PageDesc* page, ControlDesc* control, HWND list) {
  StgLoadFreeSizeTable(ctx);
  // A list that already has all its rows is left as it is, together with the current entry and the
  // items. Any other count, an empty list included, is filled from the start and goes back to
  // entry 0.
  if (SendMessageW(list, LB_GETCOUNT, 0, 0) == kPgFreeSizeEntries) return;
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (int32_t i = 0; i < kPgFreeSizeEntries; ++i) {
    const UINT id = kStgFreeSizeNameString + static_cast<UINT>(i);
    WCHAR text[kUiKindTextChars] = {};
    UiLoadString(ctx, id, text, kUiKindTextChars, 0);
    const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // The row remembers its string id, from which DrawEntry works out the entry: the base id plus
    // 3 is entry 3. The position returned by the list box is used rather than i, and a negative
    // result means that the row was not added.
    if (at >= 0) SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), id);
  }
  // The index, the selected row and the items are all put on entry 0 before the list value is
  // stored, so that they agree from the start.
  PgSetCurrentFreeSizeEntry(ctx, 0);
  SelectRow(list, 0);
  StgPutFreeSizeToItems(ctx, 0);
  StoreListValue(ctx, page, control, list);
}

// The current entry is highlighted, whatever row the list box itself has selected.
void DrawEntry(DriverContext* ctx, ControlDesc* control, const DRAWITEMSTRUCT* item) {
  if (!item || !item->hDC) return;
  HDC dc = item->hDC;
  const RECT& rc = item->rcItem;
  // A row without a string id gets no background or text; only the focus rectangle below can still
  // be drawn for it.
  if ((item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) && item->itemData) {
    const auto id = static_cast<int64_t>(item->itemData);
    int back = COLOR_WINDOW;
    int fore = COLOR_MENUTEXT;
    // Grey is tested first, so a disabled list shows no highlighted entry at all.
    if ((control->state & kUiStateGreyMask) != 0) {
      back = COLOR_BTNFACE;
      fore = COLOR_GRAYTEXT;
    } else if (id - kStgFreeSizeNameString == PgGetCurrentFreeSizeEntry(ctx)) {
      back = COLOR_HIGHLIGHT;
      fore = COLOR_HIGHLIGHTTEXT;
    }
    FillRect(dc, &rc, GetSysColorBrush(back));
    WCHAR text[kUiKindTextChars] = {};
    UiLoadString(ctx, static_cast<UINT>(id), text, kUiKindTextChars, 0);
    // The count stops at the end of the buffer, so text that fills it completely is not read past.
    int length = 0;
    while (length < kUiKindTextChars && text[length]) ++length;
    SIZE size{};
    UiMeasureText(dc, text, &size);
    const COLORREF old_back = SetBkColor(dc, GetSysColor(back));
    const COLORREF old_text = SetTextColor(dc, GetSysColor(fore));
    // Centres the text vertically: in a row 20 pixels high, text 16 high starts 2 pixels below the
    // top. Text wider than the row is clipped to it.
    ExtTextOutW(dc, rc.left, rc.top + (rc.bottom - rc.top - size.cy) / 2, ETO_CLIPPED, &rc, text,
                static_cast<UINT>(length), nullptr);
    // The device context belongs to the list box, so its colours are put back for whatever is
    // drawn next.
    SetTextColor(dc, old_text);
    SetBkColor(dc, old_back);
  }
  // DrawFocusRect inverts pixels, so drawing the same rectangle again removes it. That is why a
  // focus change draws it whether the row gains or loses the focus, while a repainted row draws it
  // only if it has the focus.
  if ((item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS)) DrawFocusRect(dc, &rc);
}

int OnEntryList(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
                WPARAM wparam, LPARAM lparam) {
  // May be null; each branch that needs the window tests it or passes it to a helper that does.
  HWND list = UiKindWindow(page, control);
  switch (message) {
    case WM_INITDIALOG:
      if (list) FillEntryList(ctx, page, control, list);
      return 1;
    case WM_DRAWITEM:
      DrawEntry(ctx, control, reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return 1;
    case WM_COMMAND:
      break;
    default:
      return 0;
  }
  switch (HIWORD(wparam)) {
    case kLbnSelChange: {
      if (!list) return 1;
      // The order protects both entries. Going from entry 2 to entry 5, the items are first saved
      // into 2, then the index moves to 5, then entry 5 is loaded into the items. Moving the index
      // before the save would write the values of 2 over those of 5.
      StoreListValue(ctx, page, control, list);
      StgGetFreeSizeFromItems(ctx, PgGetCurrentFreeSizeEntry(ctx));
      const LRESULT row = SendMessageW(list, LB_GETCURSEL, 0, 0);
      PgSetCurrentFreeSizeEntry(ctx, static_cast<int32_t>(row));
      StgPutFreeSizeToItems(ctx, PgGetCurrentFreeSizeEntry(ctx));
      StoreListValue(ctx, page, control, list);
      // The highlight depends on the current entry and not on the list box's selection, so the
      // whole list is redrawn: the row left behind has to lose its colour as well.
      Repaint(list);
      UiRefreshPage(ctx, page, 0);
      return 1;
    }
    case kLbnSetFocus:
      // Puts the selection back on the entry being edited, in case the list box stands on another
      // row.
      SelectRow(list, PgGetCurrentFreeSizeEntry(ctx));
      if (page->window) {
        SendMessageW(page->window, WM_LBUTTONDOWN, 0, 0);
        SendMessageW(page->window, WM_LBUTTONUP, 0, 0);
      }
      return 1;
    case kLbnKillFocus:
      return 1;
    default:
      return 0;
  }
}

// After a field changed: the current entry's row, the entry saved, the list redrawn.
int SaveCurrentEntry(DriverContext* ctx, PageDesc* page) {
  // Copies from the items and not from the controls, so callers must have stored or forwarded the
  // change before they come here. The result 1 is passed on as "handled".
  HWND list = EntryListWindow(ctx, page);
  const int32_t current = PgGetCurrentFreeSizeEntry(ctx);
  SelectRow(list, current);
  StgGetFreeSizeFromItems(ctx, current);
  Repaint(list);
  return 1;
}

int ResetAllEntries(DriverContext* ctx, PageDesc* page, ControlDesc* button, WPARAM wparam,
                    LPARAM lparam) {
  // The defaults go into the entries first; the loop then passes each entry through the items,
  // because the button's own store works on the items and not on the entries.
  StgInitFreeSizeDefaults(ctx);
  for (int32_t i = 0; i < kPgFreeSizeEntries; ++i) {
    StgPutFreeSizeToItems(ctx, i);
    UiStoreControlValue(ctx, page, button, wparam, lparam);
    // The index is moved before the save, so the current entry and the entry being written are the
    // same in each round.
    PgSetCurrentFreeSizeEntry(ctx, i);
    StgGetFreeSizeFromItems(ctx, i);
  }
  // The loop ends with the tenth entry, index 9, in the items. Selection, index and items
  // therefore all return to entry 0 before the page is refreshed.
  HWND list = EntryListWindow(ctx, page);
  SelectRow(list, 0);
  PgSetCurrentFreeSizeEntry(ctx, 0);
  StgPutFreeSizeToItems(ctx, 0);
  Repaint(list);
  UiRefreshPage(ctx, page, 0);
  return 1;
}

// ---- Page 1013 ----

int OnUnitPage(DriverContext* ctx, ControlDesc* control, uint32_t message, WPARAM wparam) {
  // The dialog still closes as usual: the conversion happens on the way.
  if (!control && message == WM_COMMAND && LOWORD(wparam) == IDOK) PgApplyDisplayUnitChange(ctx);
  return 0;
}

}  // namespace

int PgFreeSizeListHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                          uint32_t message, WPARAM wparam, LPARAM lparam) {
  if (!ctx || !page || !control) return 0;
  const uint16_t id = control->controlId;
  // The low word of a command names the control that sent it; a command from another control is
  // left alone.
  if (message == WM_COMMAND && LOWORD(wparam) != id) return 0;
  if (message == WM_DRAWITEM && (!lparam || LOWORD(wparam) != id)) return 0;
  if (id == kPgCtlFreeSizeEntryList) return OnEntryList(ctx, page, control, message, wparam, lparam);
  if (id == kPgCtlFreeSizeTray) {
    if (message != WM_COMMAND) return 0;
    // Saved before the new tray is stored; the tray's own built-in function saves it again.
    HWND list = EntryListWindow(ctx, page);
    // Without a list window, or with no row selected, the value is -1 and the range test below
    // skips the save. The result 0 lets the tray's normal handling go on.
    const LRESULT row = list ? SendMessageW(list, LB_GETCURSEL, 0, 0) : -1;
    if (row >= 0 && row < kPgFreeSizeEntries) StgGetFreeSizeFromItems(ctx, static_cast<int32_t>(row));
    return 0;
  }
  if (OneOf(kSizeEdits1017, id)) {
    const uint16_t code = HIWORD(wparam);
    if (message != WM_COMMAND || (code != kEnKillFocus && code != kEnChange)) return 0;
    // The store comes first because SaveCurrentEntry copies the items; the other way round the
    // entry would stay one change behind. Since kEnChange counts too, the entry follows the typing
    // and does not wait for the edit to lose the focus.
    UiStoreControlValue(ctx, page, control, wparam, lparam);
    return SaveCurrentEntry(ctx, page);
  }
  if (OneOf(kSizeSpins1017, id)) {
    // A scroll message carries the sender's window in lparam and no control id in wparam, so the
    // handle tells which of the six spins moved.
    if (message != WM_VSCROLL || reinterpret_cast<HWND>(lparam) != UiKindWindow(page, control))
      return 0;
    // The control kind handles the step first, and only then is the entry saved from the items.
    UiForwardKindMessage(ctx, page, control, message, wparam, lparam);
    return SaveCurrentEntry(ctx, page);
  }
  if (id == kPgCtlFreeSizeDefault && message == WM_COMMAND)
    return ResetAllEntries(ctx, page, control, wparam, lparam);
  return 0;
}

// Works like the list page but without a list entry to save: the values go straight to the items
// that BindEntryControls gave the controls.
int PgFreeSizeEntryHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                           uint32_t message, WPARAM wparam, LPARAM lparam) {
  if (!ctx || !page || !control) return 0;
  const uint16_t id = control->controlId;
  if (message == WM_COMMAND && LOWORD(wparam) != id) return 0;
  if (IsEntryEdit(id)) {
    const uint16_t code = HIWORD(wparam);
    if (message != WM_COMMAND || (code != kEnKillFocus && code != kEnChange)) return 0;
    UiStoreControlValue(ctx, page, control, wparam, lparam);
    return 1;
  }
  if (IsEntrySpin(id)) {
    if (message != WM_VSCROLL || reinterpret_cast<HWND>(lparam) != UiKindWindow(page, control))
      return 0;
    UiForwardKindMessage(ctx, page, control, message, wparam, lparam);
    return 1;
  }
  // Tray, orientation and default button need extra work only while the custom size is in inches.
  // Otherwise the result is 0 and the usual handling stores them.
  const bool keeps_inches = id == kPgCtlFreeTray || id == kPgCtlFreePortrait ||
                            id == kPgCtlFreeLandscape || id == kPgCtlFreeDefault;
  if (!keeps_inches || message != WM_COMMAND || !PgIsCustomInInches(ctx)) return 0;
  UiStoreControlValue(ctx, page, control, wparam, lparam);
  // Runs after the store, so the inch size is matched to the values just chosen.
  PgSyncPaperInchSize(ctx);
  return 1;
}

int PgFreeSizeControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                             uint32_t message, WPARAM wparam, LPARAM lparam, void*) {
  // The control may be null here: the unit page reacts to OK only in a call without a control,
  // while the other two handlers turn such a call away themselves.
  if (!ctx || !page) return 0;
  switch (page->dialogId) {
    case kPgPageUnit:
      return OnUnitPage(ctx, control, message, wparam);
    case kPgPageFreeSizeList:
      return PgFreeSizeListHandler(ctx, page, control, message, wparam, lparam);
    case kPgPageFreeSizeEntry:
      return PgFreeSizeEntryHandler(ctx, page, control, message, wparam, lparam);
    default:
      return 0;
  }
}

int PgFreeSizeBuiltInFunc(DriverContext* ctx, uint16_t number, void* priv) {
  if (!ctx || !ctx->work) return 0;
  switch (number) {
    case kPgFuncFreeSizeBindSource:
      BindEntryControls(ctx, true);
      return 1;
    case kPgFuncFreeSizeBindPrint:
      BindEntryControls(ctx, false);
      return 1;
    case kPgFuncFreeSizeSwap:
      SwapLengthAndWidth(ctx);
      return 1;
    case kPgFuncFreeSizePaperTray:
      SetTrayOfCustomPaper(ctx, kItmId_dmPaperSize);
      return 1;
    case kPgFuncFreeSizeOutPaperTray:
      SetTrayOfCustomPaper(ctx, kItmId_vdmOutPaperSize);
      return 1;
    case kPgFuncFreeSizeSaveEntry:
      StgGetFreeSizeFromItems(ctx, PgGetCurrentFreeSizeEntry(ctx));
      return 1;
    default:
      // A number outside this module's own goes to the common fallback, whose result is returned.
      return PgNoBuiltInFunc(ctx, number, priv);
  }
}

namespace {
// No event of the module needs a window: the row keeps the common event hook.
[[maybe_unused]] const int kHooked = PgSetModuleWindowHooks(
    kPgModuleCustomSize, PgFreeSizeBuiltInFunc, PgFreeSizeControlHandler, nullptr);
}  // namespace
