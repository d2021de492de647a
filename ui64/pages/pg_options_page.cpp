// The installable-options page (1011): the check list of installable options with its
// switching rules, the tray list with the selected tray's paper, media, orientation and lock,
// and the default button. The page keeps no state of its own: options and tray settings are
// device setting items. Per-tray items are written only for tray indexes 0-31.
#include <algorithm>

#include "common/base/context.h"
#include "common/items/dm_propagate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "ui64/engine/ui_control_procs.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_kind_common.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pages.h"
#include "ui64/pages/pg_pictures.h"
#include "vxp/commctrl.h"
#include "vxp/prsht.h"
#include "vxp/user.h"

namespace {

// Check-list pictures of the option rows. The unchecked boxes are 7007 and 7008, as in every
// check list: 7001 and 7002 name staple pictures in the bitmap table.
constexpr uint16_t kBoxOff = 7007;
constexpr uint16_t kBoxOffGrey = 7008;
constexpr uint16_t kBoxOn = 7003;
constexpr uint16_t kBoxOnGrey = 7004;
// Both the check boxes and the tray orientation picture are drawn with this flags value.
constexpr uint32_t kBoxFlags = 1;
// Tray orientation pictures (the second: the paper turned against the machine's feed).
constexpr uint16_t kOrientPicture = 6193;
// Column header strings of the tray list.
constexpr UINT kStrTrayColumnFirst = 6001;
// The columns show, in order, the tray name, its paper, the orientation picture and its media.
// Their headers are strings 6001 to 6004, so adding a column needs a consecutive string and a new
// case in DrawTrayRow.
constexpr int kTrayColumns = 4;
// Option rows without a table row that follow the remote option (greyed while it is off).
constexpr uint32_t kRemoteRowFirst = 285;
constexpr uint32_t kRemoteRowLast = 288;
// The tray the list shows before its first offered tray is known.
constexpr uint32_t kFirstTray = 2;
// The notification code in NMHDR is unsigned, so the negative number is cast once here and the
// comparison in OnTrayList stays between unsigned values.
constexpr UINT kLvnItemChanged = static_cast<UINT>(-101);

// The count stops at kUiKindTextChars, so a buffer filled to its end without a terminator is not
// read past.
int TextLength(const WCHAR* text) {
  int n = 0;
  while (n < kUiKindTextChars && text[n]) ++n;
  return n;
}

COLORREF SysColor(int index) { return static_cast<COLORREF>(GetSysColor(index)); }

// The brush lives only for this call; it must be deleted here or each fill would leak a GDI
// object.
void Fill(HDC dc, const RECT* rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, rect, brush);
  DeleteObject(brush);
}

// A pure focus change (ODA_FOCUS alone) does not count as drawing, so the row's content is left as
// it is and only the focus frame may change.
bool DrawsItem(const DRAWITEMSTRUCT* item) {
  return (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0;
}

// Vertically centred, clipped and opaque text in rect, starting indent pixels in.
void DrawCellText(HDC dc, const RECT* rect, const WCHAR* text, int indent) {
  SIZE size{};
  UiMeasureText(dc, text, &size);
  // The spare height is halved: a 20 pixel cell with 14 pixel text starts the text 3 pixels down.
  // ETO_OPAQUE fills the whole rect with the device context's background colour, so callers set
  // that colour first and need no separate fill, even for an empty text.
  ExtTextOutW(dc, rect->left + indent, rect->top + (rect->bottom - rect->top - size.cy) / 2,
              ETO_CLIPPED | ETO_OPAQUE, rect, text, static_cast<UINT>(TextLength(text)), nullptr);
}

// PSM_CHANGED goes to the page window's parent, the property sheet, which then enables its Apply
// button. Without a page or a window nothing is sent.
void MarkPageChanged(PageDesc* page) {
  if (page && page->window)
    SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
}

ControlDesc* PageControl(DriverContext* ctx, PageDesc* page, uint16_t id) {
  return UiFindControl(ctx, page, id);
}

// A null control, or one without a window, is accepted and ignored, so callers can pass the result
// of a lookup straight in.
void Repaint(PageDesc* page, ControlDesc* control) {
  if (HWND window = control ? UiKindWindow(page, control) : nullptr)
    InvalidateRect(window, nullptr, TRUE);
}

// The tray index of the tray the tray list shows.
int32_t SelectedTray(DriverContext* ctx, PageDesc* page) {
  ControlDesc* trays = PageControl(ctx, page, kPgCtlOptionTrayList);
  // Without a tray list there is no selected tray; -1 is passed on to PgTrayItem, whose result the
  // callers test for 0 before they touch an item.
  if (!trays) return -1;
  return PgGetTrayIndex(static_cast<uint32_t>(ItmGetControlShownValue(ctx, trays)));
}

// Writes value into the per-tray item of the selected tray; nothing for trays without items.
void SetTrayItem(DriverContext* ctx, PageDesc* page, uint32_t first_item, uint64_t value) {
  if (const uint32_t item = PgTrayItem(first_item, SelectedTray(ctx, page)))
    ItmSetShownValue(ctx, item, value);
}

// A result of 0 means either that the tray has no such item or that the item holds 0; callers
// cannot tell the two apart.
uint64_t TrayItem(DriverContext* ctx, uint32_t first_item, int32_t tray) {
  const uint32_t item = PgTrayItem(first_item, tray);
  return item ? ItmGetShownValue(ctx, item, nullptr) : 0;
}

// The paper, media, orientation and lock controls take the selected tray's settings.
void ShowTraySettings(DriverContext* ctx, PageDesc* page) {
  const int32_t tray = SelectedTray(ctx, page);
  // Any non-zero orientation counts as landscape.
  const bool landscape = TrayItem(ctx, kItmId_vdmTrayOrient0, tray) != 0;
  struct Binding {
    uint16_t control;
    uint64_t value;
  };
  // Both radios get the same value, the id of the one that is on: for a landscape tray 2173 and
  // 2175 both hold 2175. OnTraySetting relies on this when it compares a radio's value with the
  // portrait id.
  const Binding bindings[] = {
      {kPgCtlOptionPaper, TrayItem(ctx, kItmId_vdmTray1Paper, tray)},
      {kPgCtlOptionMedia, TrayItem(ctx, kItmId_vdmTray1Media, tray)},
      {kPgCtlOptionPortrait, landscape ? kPgCtlOptionLandscape : kPgCtlOptionPortrait},
      {kPgCtlOptionLandscape, landscape ? kPgCtlOptionLandscape : kPgCtlOptionPortrait},
      {kPgCtlOptionTrayLock, TrayItem(ctx, kItmId_vdmTrayLock0, tray)},
  };
  for (const Binding& b : bindings) {
    ControlDesc* control = PageControl(ctx, page, b.control);
    if (!control) continue;
    ItmSetControlShownValue(ctx, control, b.value);
    // The value is kept even while the control has no window; only the display step needs one.
    if (UiKindWindow(page, control)) UiShowControlValue(ctx, page, control);
  }
}

// ---- The tray list ----

void AddTrayColumns(DriverContext* ctx, HWND list) {
  LVCOLUMNW probe{};
  probe.mask = LVCF_WIDTH;
  // If column 0 can be read, the columns are already there. RebuildTrayList deletes rows but not
  // columns, so without this test a rebuild would append another four.
  if (SendMessageW(list, LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&probe))) return;
  RECT client{};
  GetClientRect(list, &client);
  for (int i = 0; i < kTrayColumns; ++i) {
    WCHAR header[kUiKindTextChars] = {};
    UiLoadString(ctx, kStrTrayColumnFirst + static_cast<UINT>(i), header, kUiKindTextChars, 0);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    // Integer division can leave a few pixels over: a 402 pixel client area gives four columns of
    // 100. DrawTrayRow stretches the last cell over the remainder.
    column.cx = (client.right - client.left) / kTrayColumns;
    column.pszText = header;
    column.iSubItem = i;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i),
                 reinterpret_cast<LPARAM>(&column));
  }
}

// Lists the trays the model offers and marks every tray of the feature installed or not.
void BuildTrayList(DriverContext* ctx, PageDesc* page, ControlDesc* control, HWND list) {
  AddTrayColumns(ctx, list);
  // This is a fallback that holds until the loop meets the first offered tray. Because it is set
  // on each build, a rebuild also moves the selection back to that first tray.
  ItmSetControlShownValue(ctx, control, kFirstTray);
  // A control without a feature lists no trays; the settings controls are still updated at the
  // end.
  const FeatureNode* node = control->feature;
  const void* option = node ? reinterpret_cast<const void*>(static_cast<uintptr_t>(
                                  MdlImgRead<ImgFeature>(node).options))
                            : nullptr;
  bool first = true;
  for (; option; option = MdlGetNextOption(node, option)) {
    const uint32_t id = MdlGetOptionId(node, option, nullptr);
    if (id == 0) break;
    const bool offered = MdlIsOptionHidden(node, id, ctx) == 0;
    if (offered) {
      // The value is stored before the row is inserted, so the row gets the selected state below,
      // and a selection notification for it finds no change in OnTrayList.
      if (first) ItmSetControlShownValue(ctx, control, id);
      first = false;
      WCHAR text[kUiKindTextChars] = {};
      UiLoadString(ctx, id, text, kUiKindTextChars, 1);
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
      item.iItem = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
      item.pszText = text;
      item.lParam = static_cast<LPARAM>(id);
      item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
      if (id == ItmGetControlShownValue(ctx, control)) item.state = LVIS_SELECTED | LVIS_FOCUSED;
      SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    // The tray substitution list is empty: a hidden tray has no stand-in and is not installed.
    const uint32_t field = PgTrayItem(kItmId_vdmTrayField0, PgGetTrayIndex(id));
    const uint64_t installed = offered ? 1 : 0;
    // This runs for hidden trays as well as offered ones, and writes only on a difference so that
    // an unchanged tray field is not stored again.
    if (field && ItmGetShownValue(ctx, field, nullptr) != installed)
      ItmSetShownValue(ctx, field, installed);
  }
  ShowTraySettings(ctx, page);
}

void RebuildTrayList(DriverContext* ctx, PageDesc* page) {
  ControlDesc* trays = PageControl(ctx, page, kPgCtlOptionTrayList);
  HWND list = trays ? UiKindWindow(page, trays) : nullptr;
  if (!list) return;
  // OnTrayList fills the list on WM_INITDIALOG only while it has no rows, so the rows must go
  // before the control is set up again.
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  UiSetupControl(ctx, page, trays);
}

void DrawTrayRow(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                 const DRAWITEMSTRUCT* item) {
  HWND list = UiKindWindow(page, control);
  HDC dc = item->hDC;
  if (!list || !dc) return;
  const bool greyed = UiGreyState(control) != 0;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  // Grey wins over selection: a selected row of a greyed list is drawn in the grey colours without
  // a highlight.
  const COLORREF back = SysColor(greyed ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  const COLORREF fore =
      SysColor(greyed ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
  WCHAR name[kUiKindTextChars] = {};
  LVITEMW row{};
  row.mask = LVIF_TEXT | LVIF_PARAM;
  row.iItem = static_cast<int>(item->itemID);
  row.pszText = name;
  row.cchTextMax = kUiKindTextChars;
  // A row that cannot be read is left undrawn. This return comes before the colours are changed,
  // so there is nothing to restore.
  if (!SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&row))) return;
  name[kUiKindTextChars - 1] = 0;
  const int32_t tray = PgGetTrayIndex(static_cast<uint32_t>(row.lParam));
  const COLORREF old_back = SetBkColor(dc, back);
  const COLORREF old_text = SetTextColor(dc, fore);
  RECT cell = item->rcItem;
  for (int column = 0; column < kTrayColumns; ++column) {
    const int width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0));
    // Cells are laid side by side from the row's left edge. With widths of 100 in a row 402 wide,
    // the last cell runs from 300 to 402, so no strip at the right stays unpainted.
    cell.right = column == kTrayColumns - 1 ? item->rcItem.right : cell.left + std::max(width, 0);
    WCHAR text[kUiKindTextChars] = {};
    switch (column) {
      case 0:
        DrawCellText(dc, &cell, name, 2);
        break;
      case 1:
      case 3: {
        const uint32_t first = column == 1 ? kItmId_vdmTray1Paper : kItmId_vdmTray1Media;
        const auto shown = static_cast<uint32_t>(TrayItem(ctx, first, tray));
        // A setting of 0 loads no string, but the empty text is still drawn because that paints
        // the cell's background.
        if (shown) UiLoadString(ctx, ItmMapDisplayString(shown), text, kUiKindTextChars, 0);
        DrawCellText(dc, &cell, text, 2);
        break;
      }
      default: {
        Fill(dc, &cell, back);
        // The picture shows the paper turned when the tray's setting and the machine's feed
        // direction disagree.
        const bool turned = TrayItem(ctx, kItmId_vdmTrayOrient0, tray) != 0;
        const bool feed_long = ItmGetShownValue(ctx, kItmId_vdmMachineTypeFeed, nullptr) == 1;
        // With a feed value of 1, a landscape tray gets picture 6194 and a portrait tray 6193;
        // with any other feed value the two are exchanged.
        const uint16_t picture = turned == feed_long ? kOrientPicture + 1 : kOrientPicture;
        if (ctx->work) {
          // The picture's background is borrowed from the shared work area so that it matches the
          // row, and put back afterwards because other drawing reads the same field. Without a
          // work area the cell stays plainly filled.
          const uint32_t saved = ctx->work->pictureBackground;
          ctx->work->pictureBackground = back;
          PgDrawBitmapElement(ctx, page, control, dc, &cell, 0, 0, picture, kBoxFlags, 0);
          ctx->work->pictureBackground = saved;
        }
        break;
      }
    }
    cell.left = cell.right;
  }
  // The device context belongs to the list, so its previous colours are put back.
  SetTextColor(dc, old_text);
  SetBkColor(dc, old_back);
}

int OnTrayList(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
               LPARAM lparam) {
  HWND list = UiKindWindow(page, control);
  switch (message) {
    case WM_INITDIALOG:
      // The tray list is built once per page and again only on request (emptied first); the
      // tree filler of the control's kind never runs on it.
      if (list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == 0 && ctx->work &&
          !ctx->work->pageRefreshState)
        BuildTrayList(ctx, page, control, list);
      return 1;
    case WM_NOTIFY: {
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(lparam);
      if (change->hdr.code != kLvnItemChanged) return 0;
      ItmRevalidateChapters(ctx);
      const auto tray = static_cast<uint64_t>(change->lParam);
      // Moving the selection from one row to another notifies for the row that loses it as well as
      // for the one that gains it. Only the gaining row passes the state test, and only a tray
      // other than the current one updates the controls and refreshes the page.
      if ((change->uNewState & LVIS_SELECTED) && tray != ItmGetControlShownValue(ctx, control)) {
        ItmSetControlShownValue(ctx, control, tray);
        ShowTraySettings(ctx, page);
        UiRefreshPage(ctx, page, 0);
      }
      return 1;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      // A focus-only request draws nothing here but is still reported as handled, so tray rows
      // show no focus frame from this code.
      if (DrawsItem(item)) DrawTrayRow(ctx, page, control, item);
      return 1;
    }
    case WM_COMMAND:
      return 1;
    default:
      return 0;
  }
}

// ---- The option list ----

void DrawOptionRow(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                   const DRAWITEMSTRUCT* item) {
  HDC dc = item->hDC;
  if (!dc) return;
  // Item data of 0 means there is no option to draw, as for an empty list box; the focus frame at
  // the end can still appear.
  if (DrawsItem(item) && item->itemData) {
    const auto option = static_cast<uint32_t>(item->itemData);
    bool greyed = UiGreyState(control) != 0;
    bool on = false;
    // Rows found in the table for this model take their grey and on state from it. Rows 285 to 288
    // only follow the remote option for greying, and they and other rows without a table entry are
    // drawn unchecked.
    if (const PgOptionRow* row = PgFindOptionRow(option, PgModelNumber(ctx))) {
      greyed = greyed || PgIsOptionRowGreyed(ctx, row);
      on = PgIsOptionRowOn(ctx, row) != 0;
    } else if (option >= kRemoteRowFirst && option <= kRemoteRowLast) {
      greyed = greyed || ItmGetShownValue(ctx, kItmId_vdmOutputOptionTypeRemote, nullptr) == 0;
    }
    RECT rect = item->rcItem;
    const COLORREF back = SysColor(greyed ? COLOR_BTNFACE : COLOR_WINDOW);
    WCHAR text[kUiKindTextChars] = {};
    UiLoadString(ctx, option, text, kUiKindTextChars, 1);
    SIZE size{};
    UiMeasureText(dc, text, &size);
    const COLORREF old_back = SetBkColor(dc, back);
    const COLORREF old_text = SetTextColor(dc, SysColor(greyed ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    // The indent of twice the text height leaves room for the box at the left: 13 pixel text
    // starts 26 pixels in. The text goes first because its opaque background would cover the box.
    DrawCellText(dc, &rect, text, 2 * size.cy);
    const uint16_t box = on ? (greyed ? kBoxOnGrey : kBoxOn) : (greyed ? kBoxOffGrey : kBoxOff);
    PgDrawBitmapElement(ctx, page, control, dc, &rect, 0, 0, box, kBoxFlags, 0);
    SetTextColor(dc, old_text);
    SetBkColor(dc, old_back);
  }
  // DrawFocusRect inverts pixels, so a second call on an untouched row removes the frame. After a
  // full redraw the old frame is gone, and a row that has the focus gets it again.
  if ((item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS))
    DrawFocusRect(dc, &item->rcItem);
}

// A click or a space on the list switches the selected row; the list box still moves its
// selection (result 0).
void SwitchSelectedRow(DriverContext* ctx, PageDesc* page, ControlDesc* control, HWND list) {
  if (UiGreyState(control) != 0) return;
  const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL answers -1 when no row is selected.
  if (at < 0) return;
  const auto option =
      static_cast<uint32_t>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  const PgOptionRow* row = PgFindOptionRow(option, PgModelNumber(ctx));
  // Rows without a table entry, such as 285 to 288, cannot be switched from this list.
  if (!row || PgIsOptionRowGreyed(ctx, row)) return;
  // The option must be switched before the repaint and the rebuild, since both read the new state;
  // the returned flags say which of them this switch needs.
  const uint32_t flags = PgSwitchOptionRow(ctx, row);
  if (flags & kPgOptionRepaintList) InvalidateRect(list, nullptr, TRUE);
  if (flags & kPgOptionRebuildTrays) RebuildTrayList(ctx, page);
  // The list's own value goes through the store so that the feature's rules see the change.
  ItmSetControlShownValue(ctx, control, 0);
  // The parameters imitate the list box's own selection message: control id in the low word,
  // LBN_SELCHANGE in the high word, and the list's window as lparam.
  UiStoreControlValue(ctx, page, control, MAKEWPARAM(control->controlId, LBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(list));
  MarkPageChanged(page);
  UiRefreshPage(ctx, page, 0);
}

int OnOptionList(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
                 WPARAM wparam, LPARAM lparam) {
  HWND list = UiKindWindow(page, control);
  switch (message) {
    case WM_DRAWITEM:
      DrawOptionRow(ctx, page, control, reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return 1;
    case WM_CHAR:
      if (wparam != ' ') return 0;
      [[fallthrough]];
    case WM_LBUTTONUP:
      // A list box moves its selection when the button goes down, so by the time it is released
      // the current selection is the clicked row.
      if (list) SwitchSelectedRow(ctx, page, control, list);
      return 0;
    default:
      return 0;
  }
}

// ---- The selected tray's settings and the default button ----

int OnTraySetting(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
                  WPARAM wparam, LPARAM lparam) {
  ControlDesc* trays = PageControl(ctx, page, kPgCtlOptionTrayList);
  const uint16_t id = control->controlId;
  if (id == kPgCtlOptionPortrait || id == kPgCtlOptionLandscape) {
    if (message != WM_COMMAND && message != WM_PAINT) return 0;
    if (message == WM_COMMAND) UiStoreControlValue(ctx, page, control, wparam, lparam);
    const uint64_t landscape = ItmGetControlShownValue(ctx, control) != kPgCtlOptionPortrait;
    const uint32_t item = PgTrayItem(kItmId_vdmTrayOrient0, SelectedTray(ctx, page));
    // A click writes the orientation unconditionally. A paint writes only when the radio and the
    // tray's item disagree, so an ordinary paint neither stores anything nor invalidates the tray
    // list.
    if (item && (message == WM_COMMAND || ItmGetShownValue(ctx, item, nullptr) != landscape)) {
      ItmSetShownValue(ctx, item, landscape);
      Repaint(page, trays);
    }
    // Returning 0 for a paint lets the radio still be drawn by its usual code.
    if (message != WM_COMMAND) return 0;
    MarkPageChanged(page);
    UiRefreshPage(ctx, page, 0);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  uint32_t first_item = 0;
  if (id == kPgCtlOptionPaper || id == kPgCtlOptionMedia) {
    // Other combo notifications, such as the list dropping down, carry no new choice and are left
    // to the caller.
    if (HIWORD(wparam) != CBN_SELCHANGE) return 0;
    first_item = id == kPgCtlOptionPaper ? kItmId_vdmTray1Paper : kItmId_vdmTray1Media;
  } else {
    // PgOptionListHandler sends only five ids here, so the one left at this point is the tray
    // lock.
    first_item = kItmId_vdmTrayLock0;
  }
  // The control's value must be stored first, because the next step reads it back and copies it
  // into the selected tray's item.
  UiStoreControlValue(ctx, page, control, wparam, lparam);
  SetTrayItem(ctx, page, first_item, ItmGetControlShownValue(ctx, control));
  Repaint(page, trays);
  return 1;
}

int OnDefaultButton(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                    LPARAM lparam) {
  // The button's Actions reset the page's settings.
  UiStoreControlValue(ctx, page, control, wparam, lparam);
  MarkPageChanged(page);
  Repaint(page, PageControl(ctx, page, kPgCtlOptionList));
  // The rebuild follows the reset because it reads again which trays are offered and shows their
  // settings; the page refresh comes last, when those values are in place.
  RebuildTrayList(ctx, page);
  UiRefreshPage(ctx, page, 0);
  return 1;
}

}  // namespace

int PgOptionListControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                               uint32_t message, WPARAM wparam, LPARAM lparam, void*) {
  if (!page || page->dialogId != kPgPageOptions) return 0;
  return PgOptionListHandler(ctx, page, control, message, wparam, lparam);
}

int PgOptionListHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                        uint32_t message, WPARAM wparam, LPARAM lparam) {
  if (!ctx || !page || !control) return 0;
  // The page offers a command or a notification to each of its controls in turn.
  if (message == WM_COMMAND && LOWORD(wparam) != control->controlId) return 0;
  // A notification names its sender in the header rather than in wparam, so the id is compared
  // there.
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lparam);
    if (!header || header->idFrom != control->controlId) return 0;
  }
  if (message == WM_DRAWITEM && (!lparam || LOWORD(wparam) != control->controlId)) return 0;
  switch (control->controlId) {
    case kPgCtlOptionList:
      return OnOptionList(ctx, page, control, message, wparam, lparam);
    case kPgCtlOptionTrayList:
      return OnTrayList(ctx, page, control, message, lparam);
    case kPgCtlOptionPaper:
    case kPgCtlOptionMedia:
    case kPgCtlOptionPortrait:
    case kPgCtlOptionLandscape:
    case kPgCtlOptionTrayLock:
      return OnTraySetting(ctx, page, control, message, wparam, lparam);
    case kPgCtlOptionDefault:
      return message == WM_COMMAND ? OnDefaultButton(ctx, page, control, wparam, lparam) : 0;
    default:
      return 0;
  }
}

namespace {
// The constant exists for its initialiser, which registers the control handler before any page is
// shown; its value is not read. The two other hooks are left null because this page has none.
[[maybe_unused]] const int kHooked =
    PgSetModuleWindowHooks(kPgModuleOptions, nullptr, PgOptionListControlHandler, nullptr);
}  // namespace
