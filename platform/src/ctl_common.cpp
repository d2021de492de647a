// Helpers the system controls share: notifications, colours from the parent, painting.
#include "platform/src/ctl_internal.h"
#include "platform/src/internal.h"

namespace vxp {

// Gives the controls shared handling of font, erase and enable messages, notifications to the
// parent, and drawing and text helpers. CtlCommon returns true when it has answered a message and
// set *result; false leaves the message to the control. The shared state is the font handle in
// CtlBase: WM_SETFONT stores it, CtlFont falls back to the stock GUI font while it is null, and
// CtlColors and CtlLineHeight read it through CtlFont. Drawing runs within the life of a
// CtlPainter, whose destructor puts back whatever CtlColors and the drawing code selected into the
// DC.
bool CtlCommon(CtlBase& s, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
               LRESULT* result) {
  switch (message) {
    case WM_SETFONT:
      // Only the handle is kept and nothing here deletes it, so the font must outlive its use by
      // the control.
      s.font = reinterpret_cast<HFONT>(wparam);
      if (LOWORD(lparam)) InvalidateRect(window, nullptr, TRUE);
      *result = 0;
      return true;
    case WM_GETFONT:
      *result = reinterpret_cast<LRESULT>(s.font);
      return true;
    case WM_ERASEBKGND:
      *result = 1;  // every control paints its whole area in WM_PAINT
      return true;
    case WM_ENABLE:
      InvalidateRect(window, nullptr, TRUE);
      *result = 0;
      return true;
    default:
      return false;
  }
}

DWORD CtlStyle(HWND window) { return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)); }

std::u16string CtlText(HWND window) {
  int n = GetWindowTextLengthW(window);
  if (n <= 0) return {};
  // One extra unit holds the terminator GetWindowTextW writes; the resize below drops it.
  std::u16string t(static_cast<size_t>(n) + 1, u'\0');
  int got = GetWindowTextW(window, t.data(), n + 1);
  t.resize(static_cast<size_t>(std::clamp(got, 0, n)));
  return t;
}

HFONT CtlFont(const CtlBase& s) {
  return s.font ? s.font : reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Sends instead of posting, so the parent's handler has finished when this returns.
void CtlCommand(HWND window, UINT code) {
  HWND parent = GetParent(window);
  if (!parent) return;
  int id = GetDlgCtrlID(window);
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, static_cast<int>(code)),
               reinterpret_cast<LPARAM>(window));
}

// The caller owns hdr, which may head a larger structure. The result is the parent's answer, or 0
// without a parent.
LRESULT CtlNotify(HWND window, NMHDR* hdr, UINT code) {
  HWND parent = GetParent(window);
  hdr->hwndFrom = window;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window));
  hdr->code = code;
  if (!parent) return 0;
  return SendMessageW(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

// Font and default colours go into the DC before the parent is asked, so the parent can override
// them. The caller must not delete the returned brush.
HBRUSH CtlColors(HWND window, HDC dc, UINT ctlcolor, const CtlBase& s) {
  SelectObject(dc, CtlFont(s));
  bool field = ctlcolor == WM_CTLCOLOREDIT || ctlcolor == WM_CTLCOLORLISTBOX;
  SetTextColor(dc, GetSysColor(field ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
  SetBkColor(dc, GetSysColor(field ? COLOR_WINDOW : COLOR_BTNFACE));
  HBRUSH brush = nullptr;
  if (HWND parent = GetParent(window))
    brush = reinterpret_cast<HBRUSH>(
        SendMessageW(parent, ctlcolor, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
  if (!brush) brush = GetSysColorBrush(field ? COLOR_WINDOW : COLOR_BTNFACE);
  return brush;
}

// A nonzero wparam is a DC supplied by the sender. Only without one does BeginPaint run, and own_
// records that EndPaint is owed.
CtlPainter::CtlPainter(HWND window, WPARAM wparam) : window_(window) {
  if (wparam) {
    dc_ = reinterpret_cast<HDC>(wparam);
  } else {
    dc_ = BeginPaint(window, &ps_);
    own_ = true;
  }
  GetClientRect(window, &client_);
  if (dc_) SaveDC(dc_);
}

CtlPainter::~CtlPainter() {
  // The state is restored before EndPaint, which gives up the DC.
  if (dc_) RestoreDC(dc_, -1);
  if (own_) EndPaint(window_, &ps_);
}

void CtlFill(HDC dc, const RECT& r, int sys_color) {
  if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, GetSysColorBrush(sys_color));
}

void CtlFillColor(HDC dc, const RECT& r, COLORREF color) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH b = CreateSolidBrush(color);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void CtlRaised(HDC dc, RECT r, bool pressed) {
  CtlFill(dc, r, COLOR_BTNFACE);
  DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
}

void CtlSunken(HDC dc, RECT r) { DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT); }

void CtlLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  // LineTo leaves out the end point: a line from x 0 to 5 colours 0 to 4.
  LineTo(dc, x2, y2);
  // A pen can't be deleted while selected, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Directions are 0 up, 1 down, 2 left, others right. For a 16 by 16 rectangle at the origin, w is
// 4 and direction 1 gives (4,6), (12,6), (8,11).
void CtlArrow(HDC dc, const RECT& r, int direction, COLORREF color) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  int w = std::max<int>(2, std::min<int>(r.right - r.left, r.bottom - r.top) / 4);
  POINT p[3];
  switch (direction) {
    case 0: p[0] = {cx - w, cy + w / 2}; p[1] = {cx + w, cy + w / 2}; p[2] = {cx, cy - w / 2 - 1}; break;
    case 1: p[0] = {cx - w, cy - w / 2}; p[1] = {cx + w, cy - w / 2}; p[2] = {cx, cy + w / 2 + 1}; break;
    case 2: p[0] = {cx + w / 2, cy - w}; p[1] = {cx + w / 2, cy + w}; p[2] = {cx - w / 2 - 1, cy}; break;
    default: p[0] = {cx - w / 2, cy - w}; p[1] = {cx - w / 2, cy + w}; p[2] = {cx + w / 2 + 1, cy}; break;
  }
  HBRUSH b = CreateSolidBrush(color);
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ ob = SelectObject(dc, b);
  HGDIOBJ op = SelectObject(dc, pen);
  Polygon(dc, p, 3);
  SelectObject(dc, ob);
  SelectObject(dc, op);
  DeleteObject(b);
  DeleteObject(pen);
}

void CtlDrawText(HDC dc, const std::u16string& text, RECT r, UINT format, COLORREF color) {
  if (text.empty()) return;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

int CtlTextWidth(HDC dc, const std::u16string& text) {
  if (text.empty()) return 0;
  SIZE sz{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &sz);
  return sz.cx;
}

int CtlLineHeight(HWND window, const CtlBase& s) {
  HDC dc = GetDC(window);
  if (!dc) return 13;
  HGDIOBJ old = SelectObject(dc, CtlFont(s));
  TEXTMETRICW tm{};
  int h = GetTextMetricsW(dc, &tm) ? tm.tmHeight : 13;
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  // At least 1, so callers can divide by the height.
  return std::max(h, 1);
}

// Folds only A to Z; other letters stay case-sensitive.
static char16_t Lower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  return c;
}

int CtlCompareNoCase(const std::u16string& a, const std::u16string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = Lower(a[i]), y = Lower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // With equal beginnings the shorter text sorts first: "ab" before "ABC".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool CtlStartsNoCase(const std::u16string& text, const std::u16string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  return true;
}

}  // namespace vxp
