// The font substitution pages (1009 of the device sheet, the user's sub-dialog 4004): one line
// per TrueType face with the device font that replaces it, the printer's device and option
// fonts, the reset to the printer's table, and the TrueType face enumeration the stamps
// module's font combos share. Every change installs the whole list at once, so the settings
// always hold what the page shows; a pair to font 0 is never stored.
#include <cstdint>

#include "common/base/context.h"
#include "common/model/mdl_fonts.h"
#include "common/store/env_memory.h"
#include "common/store/stg_font_names.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_kind_common.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_stamps.h"
#include "vxp/commctrl.h"
#include "vxp/gdi_user.h"
#include "vxp/prsht.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

// A line buffer with room for the longest line and some to spare.
constexpr int kLineChars = 128;

LRESULT Send(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  return SendMessageW(window, message, wparam, lparam);
}

bool IsGreyed(const ControlDesc* control) {
  return control && (control->state & kUiStateGreyMask) != 0;
}

// The list's line into line (kLineChars); false when missing or too long.
bool ListText(HWND list, LRESULT index, WCHAR* line) {
  line[0] = 0;
  if (index < 0) return false;
  const LRESULT length = Send(list, LB_GETTEXTLEN, static_cast<WPARAM>(index));
  if (length < 0 || length >= kLineChars) return false;
  return Send(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line)) >= 0;
}

// The device part of a line (from character 34; empty for a shorter line).
const WCHAR* DevicePart(const WCHAR* line) {
  return VxpWcsLen(line) > static_cast<size_t>(kPgSubstDeviceAt) ? line + kPgSubstDeviceAt : u"";
}

HWND ListWindow(DriverContext* ctx, PageDesc* page, uint16_t id, ControlDesc** out = nullptr) {
  ControlDesc* control = UiFindControl(ctx, page, id);
  if (out) *out = control;
  return control ? UiKindWindow(page, control) : nullptr;
}

// The selected line's face (characters 0-31) into the page's face texts; the line's device
// part into device (kLineChars). False without a selection.
bool ShowSelectedFace(HWND list, PageDesc* page, WCHAR* device) {
  WCHAR line[kLineChars];
  device[0] = 0;
  if (!ListText(list, Send(list, LB_GETCURSEL), line)) return false;
  VxpWcsCopy(device, kLineChars, DevicePart(line));
  if (VxpWcsLen(line) > static_cast<size_t>(kPgSubstFaceCut)) line[kPgSubstFaceCut] = 0;
  if (page->window) {
    SetDlgItemTextW(page->window, kPgCtlSubstFace, line);
    SetDlgItemTextW(page->window, kPgCtlUserSubstFace, line);
  }
  return true;
}

int FillSubstList(DriverContext* ctx, PageDesc* page, HWND list) {
  Send(list, WM_SETREDRAW, 0);
  Send(list, LB_RESETCONTENT);
  HWND desktop = GetDesktopWindow();
  if (HDC dc = GetDC(desktop)) {
    PgFontEnumRecord record{ctx, UiFindControl(ctx, page, kPgCtlSubstList), list,
                            ctx->work->scratchText, kWorkScratchChars};
    EnumFontFamiliesW(dc, nullptr, PgFontEnumProc, reinterpret_cast<LPARAM>(&record));
    ReleaseDC(desktop, dc);
  }
  Send(list, WM_SETREDRAW, 1);
  Send(list, LB_SETCURSEL, 0);
  WCHAR device[kLineChars];
  ShowSelectedFace(list, page, device);
  if (HWND fonts = ListWindow(ctx, page, kPgCtlDeviceFontList)) {
    Send(fonts, LB_SETTOPINDEX, 0);
    Send(fonts, LB_SETCURSEL, static_cast<WPARAM>(-1));
  }
  InvalidateRect(list, nullptr, TRUE);
  return 1;
}

int FillDeviceFontList(DriverContext* ctx, HWND list) {
  Send(list, WM_SETREDRAW, 0);
  Send(list, LB_RESETCONTENT);
  const int32_t count = StgGetFontNameCount(ctx);
  for (int32_t i = 0; i < count; ++i) {
    WCHAR name[kStgFontNameChars + 1];
    StgGetFontName(ctx, i, name, kStgFontNameChars + 1);
    if (name[0] != u'@') Send(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  Send(list, WM_SETREDRAW, 1);
  InvalidateRect(list, nullptr, TRUE);
  return 1;
}

// A line chosen: its face shown, and its device font selected in the device-font list (a
// greyed list also scrolls it to the top, since it cannot be scrolled by hand).
int OnSubstSelected(DriverContext* ctx, PageDesc* page, HWND list) {
  WCHAR device[kLineChars];
  if (!ShowSelectedFace(list, page, device)) return 1;
  ControlDesc* fonts_control = nullptr;
  HWND fonts = ListWindow(ctx, page, kPgCtlDeviceFontList, &fonts_control);
  if (!fonts) return 1;
  const LRESULT count = Send(fonts, LB_GETCOUNT);
  for (LRESULT i = 0; i < count; ++i) {
    WCHAR name[kLineChars];
    if (!ListText(fonts, i, name) || VxpWcsCmp(name, device) != 0) continue;
    Send(fonts, LB_SETCURSEL, static_cast<WPARAM>(i));
    if (IsGreyed(fonts_control)) Send(fonts, LB_SETTOPINDEX, static_cast<WPARAM>(i));
    break;
  }
  return 1;
}

// A device font chosen for the selected line: the line rewritten, the whole list installed and
// the sheet's Apply enabled.
int OnDeviceFontSelected(DriverContext* ctx, PageDesc* page, HWND fonts) {
  HWND list = ListWindow(ctx, page, kPgCtlSubstList);
  if (!list) return 1;
  const LRESULT font = Send(fonts, LB_GETCURSEL);
  const LRESULT at = Send(list, LB_GETCURSEL);
  WCHAR name[kLineChars];
  WCHAR line[kLineChars];
  if (font < 0 || at < 0 || !ListText(fonts, font, name) || !ListText(list, at, line)) return 1;
  // The face part is taken as it stands and the line built anew, so a short line cannot put
  // the device font anywhere but at character 34.
  if (VxpWcsLen(line) > static_cast<size_t>(kPgSubstFaceChars)) line[kPgSubstFaceChars] = 0;
  for (size_t n = VxpWcsLen(line); n > 0 && line[n - 1] == u' '; --n) line[n - 1] = 0;
  WCHAR fresh[kLineChars];
  if (!PgFormatSubstLine(line, name, fresh, kLineChars)) return 1;
  Send(list, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(fresh));
  Send(list, LB_DELETESTRING, static_cast<WPARAM>(at + 1));
  Send(list, LB_SETCURSEL, static_cast<WPARAM>(at));
  if (PgStoreFontSubstitutions(ctx, list) && page->window)
    Send(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window));
  return 1;
}

int OnRestoreDefaults(DriverContext* ctx, PageDesc* page) {
  StgSetFontSubstList(ctx, 0, nullptr);
  if (ControlDesc* list = UiFindControl(ctx, page, kPgCtlSubstList)) UiSetupControl(ctx, page, list);
  if (page->window)
    Send(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window));
  UiRefreshPage(ctx, page, 1);
  return 1;
}

// One owner-drawn text in the item's colours, vertically centred at x.
void DrawItemText(HDC dc, const RECT& rect, int x, const WCHAR* text, size_t length) {
  SIZE size{};
  WCHAR piece[kLineChars];
  VxpWcsCopyN(piece, kLineChars, text, length);
  UiMeasureText(dc, piece, &size);
  const int y = rect.top + (rect.bottom - rect.top - size.cy) / 2;
  ExtTextOutW(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &rect, piece,
              static_cast<UINT>(VxpWcsLen(piece)), nullptr);
}

int DrawListItem(ControlDesc* control, const DRAWITEMSTRUCT* item) {
  if (!item || !item->hDC) return 1;
  HDC dc = item->hDC;
  const RECT& rect = item->rcItem;
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    const bool greyed = IsGreyed(control);
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const int back = greyed ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
    const int fore = greyed ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
    if (HBRUSH brush = CreateSolidBrush(GetSysColor(back))) {
      FillRect(dc, &rect, brush);
      DeleteObject(brush);
    }
    const COLORREF old_back = SetBkColor(dc, GetSysColor(back));
    SetTextColor(dc, GetSysColor(fore));
    WCHAR line[kLineChars];
    if (item->itemID != static_cast<UINT>(-1) &&
        ListText(item->hwndItem, static_cast<LRESULT>(item->itemID), line)) {
      const size_t length = VxpWcsLen(line);
      const size_t face = length < static_cast<size_t>(kPgSubstFaceCut) ? length : kPgSubstFaceCut;
      DrawItemText(dc, rect, rect.left, line, face);
      if (control->controlId == kPgCtlSubstList) {
        const int middle = (rect.left + rect.right) / 2;
        MoveToEx(dc, middle - 1, rect.top, nullptr);
        LineTo(dc, middle - 1, rect.bottom);
        RECT right = rect;
        right.left = middle;
        const WCHAR* device = DevicePart(line);
        DrawItemText(dc, right, middle, device, VxpWcsLen(device));
        MoveToEx(dc, rect.left, rect.bottom - 1, nullptr);
        LineTo(dc, rect.right, rect.bottom - 1);
      }
    }
    SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    SetBkColor(dc, old_back);
  }
  if ((item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS)) DrawFocusRect(dc, &rect);
  return 1;
}

}  // namespace

int PgFormatSubstLine(const WCHAR* face, const WCHAR* device, WCHAR* line, int32_t capacity) {
  if (!line || capacity < kPgSubstLineChars) return 0;
  line[0] = 0;
  VxpWcsCopyN(line, static_cast<size_t>(capacity), face ? face : u"", kPgSubstFaceChars);
  size_t n = VxpWcsLen(line);
  while (n < static_cast<size_t>(kPgSubstFaceChars)) line[n++] = u' ';
  line[n] = 0;
  VxpWcsCat(line, static_cast<size_t>(capacity), u" > ");
  n = VxpWcsLen(line);
  VxpWcsCopyN(line + n, static_cast<size_t>(capacity) - n, device ? device : u"",
              kStgFontNameChars - 1);
  return static_cast<int>(VxpWcsLen(line));
}

int PgFontEnumProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD font_type, LPARAM data) {
  auto* record = reinterpret_cast<PgFontEnumRecord*>(data);
  if (!font || !record || !(font_type & TRUETYPE_FONTTYPE) || font->lfFaceName[0] == u'@')
    return 1;
  HWND window = record->window ? record->window
                               : record->control ? record->control->window : nullptr;
  if (!window) return 1;
  WCHAR face[LF_FACESIZE];
  VxpWcsCopyN(face, LF_FACESIZE, font->lfFaceName, LF_FACESIZE - 1);
  if (record->control && record->control->controlId == kPgCtlSubstList) {
    WCHAR device[kStgFontNameChars + 1];
    StgFindFontSubst(record->ctx, face, device, kStgFontNameChars + 1);
    if (PgFormatSubstLine(face, device, record->line, record->capacity))
      Send(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(record->line));
    return 1;
  }
  const LRESULT at = Send(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
  if (at >= 0) Send(window, CB_SETITEMDATA, static_cast<WPARAM>(at), at);
  return 1;
}

int PgStoreFontSubstitutions(DriverContext* ctx, HWND list) {
  if (!ctx || !list) return 0;
  const LRESULT count = Send(list, LB_GETCOUNT);
  if (count == LB_ERR || count < 0) return 0;
  WCHAR font0[kStgFontNameChars + 1];
  StgGetFontName(ctx, 0, font0, kStgFontNameChars + 1);
  WCHAR line[kLineChars];
  int32_t pairs = 0;
  for (LRESULT i = 0; i < count; ++i)
    if (ListText(list, i, line) && VxpWcsCmp(DevicePart(line), font0) != 0) ++pairs;
  // An empty table is still a list of its own (one zeroed record, count 0): no list at all
  // would bring the printer's pairs back.
  auto* table = static_cast<FontSubstEntry*>(
      EnvAllocZeroed(static_cast<int32_t>(sizeof(FontSubstEntry)) * (pairs > 0 ? pairs : 1)));
  // Without memory the user's table stays as it is: a null list would bring back the
  // printer's pairs.
  if (!table) return 0;
  int32_t n = 0;
  for (LRESULT i = 0; i < count && n < pairs; ++i) {
    if (!ListText(list, i, line)) continue;
    const WCHAR* device = DevicePart(line);
    if (VxpWcsCmp(device, font0) == 0) continue;
    FontSubstEntry& entry = table[n++];
    VxpWcsCopyN(entry.deviceFont, kMdlFontNameChars, device, kMdlFontNameChars - 1);
    if (VxpWcsLen(line) > static_cast<size_t>(kPgSubstFaceCut)) line[kPgSubstFaceCut] = 0;
    for (size_t k = VxpWcsLen(line); k > 0 && line[k - 1] == u' '; --k) line[k - 1] = 0;
    VxpWcsCopyN(entry.trueTypeFace, kMdlFontNameChars, line, kMdlFontNameChars - 1);
  }
  StgSetFontSubstList(ctx, n, table);
  return 1;
}

int PgFontSubstHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                       uint32_t message, WPARAM wparam, LPARAM lparam) {
  if (!ctx || !ctx->work || !page || !control) return 0;
  if (message == WM_COMMAND && LOWORD(wparam) != control->controlId) return 0;
  if (message != WM_INITDIALOG && message != WM_COMMAND && message != WM_DRAWITEM) return 0;
  const uint16_t id = control->controlId;
  if (id == kPgCtlSubstDefault) return message == WM_COMMAND ? OnRestoreDefaults(ctx, page) : 0;
  if (id != kPgCtlSubstList && id != kPgCtlDeviceFontList) return 0;
  if (message == WM_DRAWITEM)
    return DrawListItem(control, reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
  HWND window = UiKindWindow(page, control);
  if (!window) return 1;
  if (message == WM_INITDIALOG)
    return id == kPgCtlSubstList ? FillSubstList(ctx, page, window)
                                 : FillDeviceFontList(ctx, window);
  if (UiGetNotifyCode(wparam) != LBN_SELCHANGE) return 1;
  return id == kPgCtlSubstList ? OnSubstSelected(ctx, page, window)
                               : OnDeviceFontSelected(ctx, page, window);
}

int PgFontSubstControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                              uint32_t message, WPARAM wparam, LPARAM lparam, void*) {
  if (!page || (page->dialogId != kPgPageFontSubst && page->dialogId != kPgPageUserFontSubst))
    return 0;
  return PgFontSubstHandler(ctx, page, control, message, wparam, lparam);
}

namespace {
[[maybe_unused]] const int kHooked =
    PgSetModuleWindowHooks(kPgModuleFontSubst, nullptr, PgFontSubstControlHandler, nullptr);
}  // namespace
