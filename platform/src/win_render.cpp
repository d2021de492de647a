// Drawing windows without a screen: the frame of a window (border, 3-D edges, caption) as
// DefWindowProcW's WM_NCPAINT, and VxpRenderWindow, which paints a window with its children
// in Z order into its top-level window's surface and writes the window's rectangle as a PNG.
#include <algorithm>

#include "platform/src/win_gdi.h"
#include "platform/src/win_manager.h"

namespace vxp {

namespace {

constexpr int kColor3dShadow = 16;
constexpr int kColor3dHilight = 20;
constexpr int kColor3dDkShadow = 21;
constexpr int kColor3dLight = 22;

void Band(HDC dc, LONG l, LONG t, LONG r, LONG b, int color) {
  RECT rc{l, t, r, b};
  if (r > l && b > t) FillRect(dc, &rc, GetSysColorBrush(color));
}

// One rectangle outline of two colours: top-left and bottom-right.
void Edge(HDC dc, RECT& r, int tl, int br) {
  Band(dc, r.left, r.top, r.right, r.top + 1, tl);
  Band(dc, r.left, r.top, r.left + 1, r.bottom, tl);
  Band(dc, r.left, r.bottom - 1, r.right, r.bottom, br);
  Band(dc, r.right - 1, r.top, r.right, r.bottom, br);
  r.left++, r.top++, r.right--, r.bottom--;
}

void PaintTree(HWND h) {
  std::vector<HWND> kids;
  {
    WinLock g(Ws().lock);
    Wnd* w = WinFind(h);
    if (!w || !(w->style & WS_VISIBLE)) return;
    kids = w->children;
  }
  SendMessageW(h, WM_NCPAINT, 1, 0);
  InvalidateRect(h, nullptr, TRUE);
  SendMessageW(h, WM_PAINT, 0, 0);
  ValidateRect(h, nullptr);  // a procedure that did not paint is not asked again
  // Bottom of the Z order first, so the top child ends up drawn over its siblings.
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) PaintTree(*it);
}

}  // namespace

void WinPaintNonClient(HWND window) {
  DWORD style, ex;
  std::u16string title;
  RECT client;
  LONG cx, cy;
  {
    WinLock g(Ws().lock);
    Wnd* w = WinFind(window);
    if (!w) return;
    style = w->style;
    ex = w->exStyle;
    title = w->text;
    client = WinClientInWindow(*w);
    cx = w->rect.right - w->rect.left;
    cy = w->rect.bottom - w->rect.top;
  }
  if (client.left == 0 && client.top == 0 && client.right == cx && client.bottom == cy) return;
  HDC dc = UgdiCreateWindowDC(window, false);
  if (!dc) return;
  RECT r{0, 0, cx, cy};
  if (style & WS_THICKFRAME || style & WS_DLGFRAME || ex & WS_EX_DLGMODALFRAME) {
    int side = (style & WS_THICKFRAME) ? kThickFrame : kDlgFrame;
    Edge(dc, r, kColor3dLight, kColor3dDkShadow);
    Edge(dc, r, kColor3dHilight, kColor3dShadow);
    for (int i = 2; i < side; ++i) Edge(dc, r, kColorBtnFace, kColorBtnFace);
  } else if (style & WS_BORDER) {
    Edge(dc, r, kColorWindowFrame, kColorWindowFrame);
  }
  if ((style & WS_CAPTION) == WS_CAPTION) {
    Band(dc, r.left, r.top, r.right, r.top + kCaptionHeight - 1, kColorActiveCaption);
    Band(dc, r.left, r.top + kCaptionHeight - 1, r.right, r.top + kCaptionHeight, kColorBtnFace);
    if (!title.empty()) {
      HGDIOBJ old = SelectObject(dc, GetStockObject(kDefaultGuiFont));
      SetBkMode(dc, kTransparent);
      SetTextColor(dc, GetSysColor(kColorCaptionText));
      TextOutW(dc, r.left + 4, r.top + 2, title.c_str(), static_cast<int>(title.size()));
      if (old) SelectObject(dc, old);
    }
    r.top += kCaptionHeight;
  }
  if (ex & WS_EX_CLIENTEDGE) {
    Edge(dc, r, kColor3dShadow, kColor3dHilight);
    Edge(dc, r, kColor3dDkShadow, kColor3dLight);
  }
  if (ex & WS_EX_STATICEDGE) Edge(dc, r, kColor3dShadow, kColor3dHilight);
  DeleteDC(dc);
}

}  // namespace vxp

using namespace vxp;

VXP_API BOOL VxpRenderWindow(HWND window, LPCWSTR png_path) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!png_path) return Fail(ERROR_INVALID_PARAMETER);
    if (!IsWindow(window) || window == GetDesktopWindow()) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    HWND top = GetAncestor(window, GA_ROOT);
    PaintTree(window);
    RECT wr, tr;
    GetWindowRect(window, &wr);
    GetWindowRect(top, &tr);
    RECT rect{wr.left - tr.left, wr.top - tr.top, wr.right - tr.left, wr.bottom - tr.top};
    return UgdiSaveWindowPng(top, rect, png_path);
  });
}
