// List boxes, owner-drawn lists, check lists and icon lists: filling, selecting, storing and
// drawing their items. All are owner-drawn or plain list boxes in the page templates; the item
// access below also speaks to a list view put in an icon list's place.
#include "ui64/engine/ui_controls.h"

#include <cstring>
#include <string_view>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/store/stg_presets.h"
#include "ui64/engine/ui_control_procs.h"
#include "ui64/engine/ui_kind_common.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pictures.h"
#include "vxp/commctrl.h"
#include "vxp/prsht.h"
#include "vxp/user.h"

namespace {

// Check-list row boxes: unchecked, checked, and their greyed forms.
constexpr uint16_t kCheckOff = 7007;
constexpr uint16_t kCheckOffGrey = 7008;
constexpr uint16_t kCheckOn = 7003;
constexpr uint16_t kCheckOnGrey = 7004;
// Control flag: the items of the drawn list are bitmaps named by their data.
constexpr uint32_t kListItemsAreBitmaps = 1u << 27;
// Picture flags of the drawn list bitmaps and of the check-list boxes.
constexpr uint32_t kListBitmapFlags = 9;
constexpr uint32_t kCheckBoxFlags = 1;

// Set while the code itself moves a list view's selection: the view reports that change too,
// and it must not read as the user's choice.
thread_local bool g_selecting = false;

// Tells the two window types apart by exact class name, so a list view registered under another
// class name is spoken to as a list box. A failed name query also counts as a list box.
bool IsListView(HWND list) {
  WCHAR name[32] = {};
  if (GetClassNameW(list, name, 32) <= 0) return false;
  return std::u16string_view(name) == std::u16string_view(WC_LISTVIEWW);
}

LRESULT ItemCount(HWND list) {
  return SendMessageW(list, IsListView(list) ? LVM_GETITEMCOUNT : LB_GETCOUNT, 0, 0);
}

// Callers pass an index below the count or one just reported as selected. A list view that can't
// return the item gives 0, while a list box error comes back as LB_ERR, which reads as all ones.
uint64_t ItemData(HWND list, LRESULT at) {
  if (IsListView(list)) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = static_cast<int>(at);
    if (!SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return 0;
    return static_cast<uint64_t>(item.lParam);
  }
  return static_cast<uint64_t>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

// Both branches give -1 when nothing is selected. For the list view, a start of -1 makes the
// search begin at the first item.
LRESULT CurrentItem(HWND list) {
  if (IsListView(list))
    return SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
  return SendMessageW(list, LB_GETCURSEL, 0, 0);
}

// Selects item at; -1 clears the selection.
void SelectItem(HWND list, LRESULT at) {
  // LB_SETCURSEL sends no LBN_SELCHANGE to the parent, so the list box branch needs no g_selecting
  // guard.
  if (!IsListView(list)) {
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    return;
  }
  // The earlier value is kept and put back rather than cleared, so a nested call doesn't end the
  // guard of an outer one.
  const bool was = g_selecting;
  g_selecting = true;
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  if (at < 0) {
    // An index of -1 applies the state to every item; with state left 0 under this mask, that
    // clears both selection and focus.
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
  } else {
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
    SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(at), 0);
  }
  g_selecting = was;
}

void ClearItems(HWND list) {
  if (IsListView(list)) {
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  } else {
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
  }
}

void AddItem(HWND list, const WCHAR* text, uint32_t data) {
  if (IsListView(list)) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    // Inserting at the current count appends, which keeps the options in the order of the feature.
    item.iItem = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<WCHAR*>(text);
    item.lParam = static_cast<LPARAM>(data);
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return;
  }
  // The index returned is used for the data because a sorting list box may place the string
  // anywhere. A negative result means the string wasn't added, so no data is set.
  const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (at >= 0) SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), data);
}

// The item's text into text (capacity characters, always terminated); empty when it does not
// fit or there is no such item.
void ItemText(HWND list, LRESULT at, WCHAR* text, int capacity) {
  if (!text || capacity <= 0) return;
  text[0] = 0;
  if (IsListView(list)) {
    LVITEMW item{};
    item.iItem = static_cast<int>(at);
    item.pszText = text;
    item.cchTextMax = capacity;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
  } else {
    // LB_GETTEXT takes no buffer size, so the length is checked first. It excludes the terminator:
    // a text of 10 characters needs a capacity of at least 11.
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0);
    if (length < 0 || length >= capacity) return;
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  }
  text[capacity - 1] = 0;
}

// The first item whose data names the value; -1 when none does.
LRESULT FindListData(DriverContext* ctx, const ControlDesc* control, HWND list, uint64_t value) {
  // The scan runs from the top, so with duplicate data the lowest index wins. The compare follows
  // the width of the control's bound item, not the full 64 bits.
  const LRESULT count = ItemCount(list);
  for (LRESULT i = 0; i < count; ++i)
    if (UiKindSameValue(ctx, control, ItemData(list, i), value)) return i;
  return -1;
}

// Empties the list and adds one item per visible option, its id as the data; with labels the
// option's string is the text, else the item is drawn from its data. At most limit items
// (negative: no limit). Null without a bound setting item or a window.
HWND FillList(DriverContext* ctx, PageDesc* page, ControlDesc* control, bool labels,
              LRESULT limit) {
  // This check comes before the list is emptied, so a control without a bound item keeps what its
  // window already shows.
  if (!ctx || !page || !control || !UiKindBoundRow(ctx, control)) return nullptr;
  HWND list = UiKindWindow(page, control);
  if (!list) return nullptr;
  ClearItems(list);
  LRESULT added = 0;
  UiKindForEachOption(ctx, control, [&](uint32_t id) {
    // Returning here only skips this option; the walk itself goes on to the end. A limit of 0
    // therefore leaves the list empty.
    if (limit >= 0 && added >= limit) return;
    WCHAR text[kUiKindTextChars] = {};
    // Without labels the text stays an empty string, and the option is known by its data alone.
    if (labels) UiLoadString(ctx, id, text, kUiKindTextChars, 1);
    AddItem(list, text, id);
    ++added;
  });
  return list;
}

COLORREF SysColor(int index) { return static_cast<COLORREF>(GetSysColor(index)); }

// The tag-4 data of the list: the greyed-option rule and the bitmap of greyed options.
struct ListLook {
  // Both fields stay 0 for a control without tag-4 data, which turns off the special drawing of
  // greyed options.
  uint32_t rule = 0;
  uint16_t greyBitmap = 0;
};
ListLook ReadListLook(const ControlDesc* control) {
  ListLook look;
  if (const uint16_t* data = UiGetKindExtra(control, kUiKindDataList)) {
    // The record is packed: the tag takes bytes 0 to 1, the rule bytes 2 to 5 and the bitmap bytes
    // 6 to 7, which is data[3]. The rule isn't on a 4-byte boundary of the record, hence the
    // memcpy.
    std::memcpy(&look.rule, data + 1, sizeof look.rule);
    look.greyBitmap = data[3];
  }
  return look;
}

// DrawFocusRect works by XOR, so a second call on the same rectangle removes it. This is why a
// focus action draws it both when focus arrives and when it goes, and why it must come after the
// item has been painted.
void DrawFocus(const DRAWITEMSTRUCT* item) {
  if ((item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS))
    DrawFocusRect(item->hDC, &item->rcItem);
}

// False when only the focus changed: the item's content is then left as it is.
bool DrawsItem(const DRAWITEMSTRUCT* item) {
  return (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0;
}

void FillItem(HDC dc, const RECT* rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, rect, brush);
  DeleteObject(brush);
}

// Stops at kUiKindTextChars even without a terminator, so the buffer passed must either hold that
// many characters or be terminated.
int TextLength(const WCHAR* text) {
  int n = 0;
  while (n < kUiKindTextChars && text[n]) ++n;
  return n;
}

// WM_CTLCOLORLISTBOX for the control's own window: the brush goes into the page's message
// result. 1 when answered.
int AnswerListColour(DriverContext* ctx, PageDesc* page, ControlDesc* control, LPARAM lparam,
                     bool work_white) {
  // The message's lparam names the list box asking for its colour; another list on the same page
  // gets 0 here and is left to its own control.
  if (!page || !page->window || reinterpret_cast<HWND>(lparam) != UiKindWindow(page, control))
    return 0;
  HANDLE brush = nullptr;
  // Grey comes first, so a greyed control gets brushes[0] even when work_white is set. Without a
  // work area, a greyed control stores a null brush, and one that isn't greyed falls back to the
  // stock white brush.
  if (UiGreyState(control) != 0) {
    brush = ctx->work ? ctx->work->brushes[0] : nullptr;
  } else if (work_white && ctx->work) {
    brush = ctx->work->brushes[1];
  } else {
    brush = GetStockObject(WHITE_BRUSH);
  }
  SetWindowLongPtrW(page->window, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(brush));
  return 1;
}

// The item id of a check-list row: the kind data is the row-to-item array, ended by a 0 entry
// so that a row past its end finds no item. 0 when none.
uint32_t CheckListItem(const ControlDesc* control, UINT row) {
  const auto* items = static_cast<const uint16_t*>(control->kindData);
  if (!items) return 0;
  // The end marker is tested before the row, so the loop can't run past it. With the array 5, 9,
  // 0, row 1 gives 9, while row 2 and all later rows give 0. An array without the closing 0 would
  // be read past its end.
  for (UINT i = 0;; ++i) {
    if (items[i] == 0) return 0;
    if (i == row) return items[i];
  }
}

// Makes the preset of the icon-list item current: its key (the item text) applied and its
// data the shown value.
void ApplyPresetItem(DriverContext* ctx, ControlDesc* control, HWND list, LRESULT at) {
  // The key is read from the list itself, so the list must have been filled with labels, as
  // UiIconListSetup does. The shown value is set after the preset is applied, so the preset can't
  // overwrite it.
  WCHAR key[kUiKindTextChars];
  ItemText(list, at, key, kUiKindTextChars);
  StgApplyPresetByKey(ctx, key);
  ItmSetControlShownValue(ctx, control, ItemData(list, at));
}

}  // namespace

// Fills with labels and no limit, and leaves the selection unset, unlike the other two set-ups.
int UiFileListSetup(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  FillList(ctx, page, control, true, -1);
  return 0;
}

int UiListSetup(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  // A null from FillList means there is no window or no bound item, and so nothing to select in.
  if (FillList(ctx, page, control, false, -1)) UiSelectListValue(ctx, page, control);
  return 0;
}

int UiSelectListValue(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  if (!ctx || !page || !control || !UiKindBoundRow(ctx, control)) return 0;
  HWND list = UiKindWindow(page, control);
  if (!list) return 0;
  const LRESULT at = FindListData(ctx, control, list, ItmGetControlShownValue(ctx, control));
  // A value that matches no item clears the selection. A matching item is selected only if it
  // isn't already, which spares the list a needless update.
  if (at < 0 || CurrentItem(list) != at) SelectItem(list, at);
  return 0;
}

// Stores the user's new choice in a fixed order: compare with the old value, refuse greyed
// options, then store. Returns 1 when a changed choice was dealt with, whether stored or refused,
// and 0 when there was nothing to do.
int UiListStore(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                LPARAM) {
  if (!ctx || !page || !control || UiGetNotifyCode(wparam) != LBN_SELCHANGE) return 0;
  HWND list = UiKindWindow(page, control);
  if (!list || !UiKindBoundRow(ctx, control)) return 0;
  const LRESULT at = CurrentItem(list);
  if (at < 0) return 0;
  // Read before anything is stored, because a refusal needs it to find the previous item again.
  const uint64_t old_value = ItmGetControlShownValue(ctx, control);
  const auto chosen = static_cast<uint32_t>(ItemData(list, at));
  if (UiKindSameValue(ctx, control, chosen, old_value)) return 0;
  if (UiKindRefuseGreyedOption(ctx, control, list, chosen)) {
    // The setting hasn't been touched yet, so only the selection has to go back. If the old value
    // matches no item, FindListData gives -1 and the selection is cleared.
    SelectItem(list, FindListData(ctx, control, list, old_value));
    return 1;
  }
  UiStoreControlChange(ctx, page, control, chosen);
  return 1;
}

int UiDrawListItem(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
                   WPARAM, LPARAM lparam) {
  if (!ctx || !control) return 0;
  if (message == WM_CTLCOLORLISTBOX) {
    if (control->kind != 47 && control->kind != 50) return 0;
    return AnswerListColour(ctx, page, control, lparam, control->kind == 50);
  }
  if (message != WM_DRAWITEM || !lparam) return 0;
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
  HDC dc = item->hDC;
  // An item whose data is 0 gets no background or text. The focus rectangle below is still drawn
  // for it.
  if (DrawsItem(item) && item->itemData && dc) {
    const bool greyed = UiGreyState(control) != 0;
    // The control's grey state outranks the selection: a selected item in a greyed list has the
    // button face colour, not the highlight.
    const COLORREF back = greyed                            ? SysColor(COLOR_BTNFACE)
                          : (item->itemState & ODS_SELECTED) ? SysColor(COLOR_HIGHLIGHT)
                                                             : SysColor(COLOR_WINDOW);
    RECT rect = item->rcItem;
    FillItem(dc, &rect, back);
    if (control->flags & kListItemsAreBitmaps) {
      if (ctx->work) {
        // The background colour is handed to the picture code through the shared work area, so the
        // previous value has to be put back for later pictures.
        const uint32_t saved = ctx->work->pictureBackground;
        ctx->work->pictureBackground = back;
        PgDrawBitmapElement(ctx, page, control, dc, &rect, 0, 0,
                            static_cast<PgPictureRef>(static_cast<uint16_t>(item->itemData)),
                            kListBitmapFlags, 0);
        ctx->work->pictureBackground = saved;
      }
    } else {
      const COLORREF old_back = SetBkColor(dc, back);
      WCHAR text[kUiKindTextChars];
      ItemText(item->hwndItem, static_cast<LRESULT>(item->itemID), text, kUiKindTextChars);
      const int length = TextLength(text);
      SIZE size{};
      UiMeasureText(dc, text, &size);
      const int height = rect.bottom - rect.top;
      // Centres the text vertically: a row 20 pixels high with text 14 high starts 3 below the
      // top.
      const int y = rect.top + (height - size.cy) / 2;
      const auto option = static_cast<uint32_t>(item->itemData);
      const ListLook look = ReadListLook(control);
      // The option is marked as greyed only if the list data has both a rule and a bitmap.
      // Otherwise it is drawn like the rest, even when the model greys it.
      if (control->feature && look.rule && look.greyBitmap &&
          MdlIsOptionGrayed(control->feature, option, ctx)) {
        SetTextColor(dc, SysColor(COLOR_GRAYTEXT));
        // The text moves right by the row height, leaving a square at the left for the bitmap: in
        // a row 20 high it starts at 20. The opaque text call fills the whole row, so the bitmap
        // must be placed after it.
        ExtTextOutW(dc, rect.left + height, y, ETO_CLIPPED | ETO_OPAQUE, &rect, text,
                    static_cast<UINT>(length), nullptr);
        if (ctx->work) {
          const RECT square{rect.left, rect.top, rect.left + height, rect.bottom};
          // The paint DC is published in the work area just for this one picture, and the earlier
          // handle is put back afterwards.
          HANDLE published = ctx->work->picturePaintDc;
          ctx->work->picturePaintDc = dc;
          PgPlacePicture(ctx, page, control, nullptr, &square, look.greyBitmap, 0, 0);
          ctx->work->picturePaintDc = published;
        }
      } else {
        SetTextColor(dc, greyed                            ? SysColor(COLOR_GRAYTEXT)
                         : (item->itemState & ODS_SELECTED) ? SysColor(COLOR_HIGHLIGHTTEXT)
                                                            : SysColor(COLOR_MENUTEXT));
        ExtTextOutW(dc, rect.left, y, ETO_CLIPPED | ETO_OPAQUE, &rect, text,
                    static_cast<UINT>(length), nullptr);
      }
      SetTextColor(dc, SysColor(COLOR_MENUTEXT));
      SetBkColor(dc, old_back);
    }
  }
  if (dc) DrawFocus(item);
  return 1;
}

// Handles both the ticking and the drawing of a check list. Each row has two identities: its data
// is the option id, used for label and grey state, and its position gives through CheckListItem
// the setting that holds the tick.
int UiDrawCheckListItem(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                        uint32_t message, WPARAM wparam, LPARAM lparam) {
  if (!ctx || !page || !control) return 0;
  HWND list = UiKindWindow(page, control);
  switch (message) {
    case WM_CTLCOLORLISTBOX:
      return AnswerListColour(ctx, page, control, lparam, false);
    case WM_CHAR:
    case WM_LBUTTONUP: {
      // Of the keys, only the space bar toggles a row.
      if (message == WM_CHAR && wparam != ' ') return 0;
      if (!list || UiGreyState(control) != 0) return 0;
      // The toggled row is the list's current selection, not one worked out from the mouse
      // position.
      const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
      const uint32_t item_id = at >= 0 ? CheckListItem(control, static_cast<UINT>(at)) : 0;
      if (item_id == 0) return 0;
      // Any non-zero value counts as ticked and becomes 0; 0 becomes 1. The item is written
      // directly, without UiStoreControlChange.
      ItmSetShownValue(ctx, item_id, ItmGetShownValue(ctx, item_id, nullptr) != 0 ? 0 : 1);
      InvalidateRect(list, nullptr, TRUE);
      if (page->window)
        SendMessageW(GetParent(page->window), PSM_CHANGED,
                     reinterpret_cast<WPARAM>(page->window), 0);
      return 0;  // the list box still moves its selection
    }
    case WM_DRAWITEM:
      break;
    default:
      return 0;
  }
  // WM_DRAWITEM carries the control id in wparam, so drawing requests for other controls are
  // passed over.
  if (LOWORD(wparam) != control->controlId || !lparam) return 0;
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
  HDC dc = item->hDC;
  if (!dc) return 1;
  if (DrawsItem(item) && item->itemData) {
    const auto option = static_cast<uint32_t>(item->itemData);
    const uint32_t item_id = CheckListItem(control, item->itemID);
    const bool on = item_id != 0 && ItmGetShownValue(ctx, item_id, nullptr) != 0;
    // A row is grey if the whole control is, or if the model greys just this option.
    const bool greyed = UiGreyState(control) != 0 ||
                        (control->feature && MdlIsOptionGrayed(control->feature, option, ctx));
    RECT rect = item->rcItem;
    const COLORREF back = SysColor(greyed ? COLOR_BTNFACE : COLOR_WINDOW);
    FillItem(dc, &rect, back);
    WCHAR text[kUiKindTextChars];
    UiLoadString(ctx, option, text, kUiKindTextChars, 1);
    SIZE size{};
    UiMeasureText(dc, text, &size);
    const COLORREF old_back = SetBkColor(dc, back);
    const COLORREF old_text = SetTextColor(dc, SysColor(greyed ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    // The text is indented by twice its height to leave room for the box: 28 pixels for text 14
    // high. The opaque call paints the full row, so the box has to be drawn after it.
    ExtTextOutW(dc, rect.left + 2 * size.cy, rect.top + (rect.bottom - rect.top - size.cy) / 2,
                ETO_CLIPPED | ETO_OPAQUE, &rect, text, static_cast<UINT>(TextLength(text)),
                nullptr);
    SetTextColor(dc, old_text);
    SetBkColor(dc, old_back);
    const uint16_t box =
        on ? (greyed ? kCheckOnGrey : kCheckOn) : (greyed ? kCheckOffGrey : kCheckOff);
    PgDrawBitmapElement(ctx, page, control, dc, &rect, 0, 0, box, kCheckBoxFlags, 0);
  }
  DrawFocus(item);
  return 1;
}

int UiIconListSetup(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  if (!ctx || !UiKindBoundRow(ctx, control)) return 0;
  const int32_t presets = StgGetPresetCount(ctx);
  // A count of zero or less is passed as 0, because a negative limit would mean no limit to
  // FillList and list every option.
  if (FillList(ctx, page, control, true, presets > 0 ? presets : 0))
    UiSelectListValue(ctx, page, control);
  return 0;
}

// Tries the chosen preset on a pushed copy of the settings and keeps it only if the rules accept
// it. Every path past the push pops exactly once, then refreshes the page.
int UiIconListStore(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                    LPARAM) {
  if (!ctx || !page || !control || UiGetNotifyCode(wparam) != LBN_SELCHANGE) return 0;
  HWND list = UiKindWindow(page, control);
  if (!list) return 0;
  const LRESULT at = CurrentItem(list);
  if (at < 0) return 0;
  WCHAR key[kUiKindTextChars];
  ItemText(list, at, key, kUiKindTextChars);
  // Taken before the push and before the preset is applied, while the settings are still as the
  // user left them.
  StgPresetSnapshot(ctx, key, kStgSnapshotFree);
  ItmPushSettings(ctx);
  ApplyPresetItem(ctx, control, list, at);
  if (UiApplyControlChange(ctx, page, control, 0, 0) == 1) {
    // The rules refused this preset: the first one takes its place.
    ItmPopSettings(ctx, 1);
    MessageBeep(static_cast<UINT>(-1));
    // The refused copy is already popped, so the first preset goes straight into the remaining
    // settings and isn't tried against the rules in the same way.
    if (ItemCount(list) > 0) ApplyPresetItem(ctx, control, list, 0);
    if (ItmGetShownValue(ctx, kItmId_vdmHiddenFunc13, nullptr) != 0 ||
        ItmGetShownValue(ctx, kItmId_vdmHiddenFunc14, nullptr) != 0) {
      UiRunChangeActions(ctx, page, control->feature, control->builtInFunc);
    }
    // Moves the selection from the refused preset to the one now current. For a list view this
    // runs under g_selecting, so the move isn't taken for a new choice.
    UiSelectListValue(ctx, page, control);
  } else {
    // Pops without throwing the copy away, so the accepted preset stays in force.
    ItmPopSettings(ctx, 0);
  }
  UiRefreshPage(ctx, page, 1);
  return 1;
}

int UiIconListOnMessage(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                        uint32_t message, WPARAM, LPARAM lparam) {
  if (!ctx || !page || !control || !lparam) return 0;
  HWND list = UiKindWindow(page, control);
  if (message == WM_NOTIFY) {
    // The list view tells a new selection as a notification; the user's choice of another
    // preset is stored as a list box's selection change would be.
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(lparam);
    // A click on another item makes the view report several state changes, such as the old item
    // losing its selection and the focus moving. Only the change from unselected to selected on
    // one real item passes; an index of -1 stands for all items.
    if (!list || change->hdr.hwndFrom != list || change->hdr.code != LVN_ITEMCHANGED ||
        g_selecting || !(change->uChanged & LVIF_STATE) ||
        !(change->uNewState & LVIS_SELECTED) || (change->uOldState & LVIS_SELECTED) ||
        change->iItem < 0)
      return 0;
    // Choosing the preset already in force does nothing, which avoids a needless push, rule run
    // and page refresh.
    if (UiKindSameValue(ctx, control, ItemData(list, change->iItem),
                        ItmGetControlShownValue(ctx, control)))
      return 0;
    return UiIconListStore(ctx, page, control, MAKEWPARAM(control->controlId, LBN_SELCHANGE), 0);
  }
  if (message != WM_DRAWITEM) return 0;
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
  if (!DrawsItem(item) || !item->hDC) return 0;
  HDC dc = item->hDC;
  HWND owner = item->hwndItem ? item->hwndItem : list;
  // Drawing works on a copy of the settings that is always thrown away.
  ItmPushSettings(ctx);
  WCHAR key[kUiKindTextChars] = {};
  if (owner) ItemText(owner, static_cast<LRESULT>(item->itemID), key, kUiKindTextChars);
  static constexpr uint32_t kKept[] = {kItmId_dmDefaultSource, kItmId_vdmMediaType,
                                       kItmId_vdmOutputTrayID, kItmId_dmColor};
  uint64_t kept[4];
  // Read before the preset is applied, since it may overwrite these four items in the copy.
  for (int i = 0; i < 4; ++i) kept[i] = ItmGetShownValue(ctx, kKept[i], nullptr);
  StgApplyPresetByKey(ctx, key);
  // The chosen preset shows the paper source, media, output tray and colour the user set.
  if (!(item->itemAction & ODA_SELECT) && owner &&
      CurrentItem(owner) == static_cast<LRESULT>(item->itemID)) {
    for (int i = 0; i < 4; ++i) ItmSetShownValue(ctx, kKept[i], kept[i]);
  }
  // Runs the change actions on the copy, so the picture shows the settings after the rules have
  // adjusted the preset, not the bare preset.
  UiRunChangeActions(ctx, page, control->feature, control->builtInFunc);
  if (item->itemData) {
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const bool greyed = UiGreyState(control) != 0;
    const COLORREF back = greyed     ? SysColor(COLOR_BTNFACE)
                          : selected ? SysColor(COLOR_HIGHLIGHT)
                                     : RGB(255, 255, 255);
    const uint32_t saved = ctx->work ? ctx->work->pictureBackground : 0;
    // The preview takes its background from the work area; the old value is saved above and
    // restored once the picture is drawn.
    if (ctx->work) ctx->work->pictureBackground = back;
    WCHAR name[kStgPresetTextChars] = {};
    PgReadPresetEntryValue(ctx, control, static_cast<int32_t>(item->itemID), 1, name,
                           kStgPresetTextChars);
    name[kStgPresetTextChars - 1] = 0;
    HGDIOBJ old_font = nullptr;
    if (page->window) {
      // The page's font must be selected before the name is measured, or the band height would be
      // worked out for a different font.
      if (auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(page->window, WM_GETFONT, 0, 0)))
        old_font = SelectObject(dc, font);
    }
    SIZE size{};
    UiMeasureText(dc, name, &size);
    RECT rect = item->rcItem;
    FillItem(dc, &rect, back);
    // The name band sits at the bottom, 4 pixels higher than the text: with text 14 high in a row
    // from 0 to 100, it runs from 82 to 100 and the preview gets 0 to 82.
    RECT band{rect.left, rect.bottom - (size.cy + 4), rect.right, rect.bottom};
    // In a row shorter than the band, the name takes the full height and the preview shrinks to
    // nothing instead of starting above the row.
    if (band.top < rect.top) band.top = rect.top;
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF old_text =
        SetTextColor(dc, selected && !greyed ? SysColor(COLOR_HIGHLIGHTTEXT)
                         : greyed            ? SysColor(COLOR_GRAYTEXT)
                                             : RGB(0, 0, 0));
    DrawTextW(dc, name, -1, &band, DT_CENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SetTextColor(dc, old_text);
    SetBkMode(dc, old_mode);
    if (old_font) SelectObject(dc, old_font);
    const RECT preview{rect.left, rect.top, rect.right, band.top};
    // The picture can belong to a related control; if none is named or it isn't found on the page,
    // the icon list's own control is drawn.
    ControlDesc* shown = control->relatedId > 0
                             ? UiFindControl(ctx, page, static_cast<uint16_t>(control->relatedId))
                             : nullptr;
    PgDrawFeaturePicture(ctx, page, shown ? shown : control, dc, &preview);
    if (ctx->work) ctx->work->pictureBackground = saved;
  }
  // Discards the copy, and only after the picture was drawn from it. Nothing between the push and
  // this line returns; an early return added there would leave the preset of a merely painted item
  // in force.
  ItmPopSettings(ctx, 1);
  DrawFocus(item);
  return 1;
}
