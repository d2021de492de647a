// Context help and the drawing services the control kinds share: text measuring, the clipped
// drawing DC, filled rectangles, the bevelled button and the click that cycles a picture's
// option.
#include "common/base/context.h"
#include "ui64/engine/ui_controls.h"

// Placeholder until the control framework is built: no help is shown.
void UiShowContextHelp(HWND, HWND, uint32_t) {}

// Placeholder until the control framework is built: an empty extent.
void UiMeasureText(HDC, const WCHAR*, SIZE* size) {
  if (size) *size = SIZE{};
}

// A picture being painted draws into the DC its window procedure published.
HDC UiGetClipDC(DriverContext* ctx, HWND window) {
  if (ctx && ctx->work && ctx->work->picturePaintDc) {
    return static_cast<HDC>(ctx->work->picturePaintDc);
  }
  if (!window) return nullptr;
  HDC dc = GetDC(window);
  if (!dc) return nullptr;
  RECT client{};
  GetClientRect(window, &client);
  IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
  return dc;
}

void UiReleaseClipDC(DriverContext* ctx, HWND window, HDC dc) {
  if (!dc) return;
  if (ctx && ctx->work && ctx->work->picturePaintDc == dc) return;
  ReleaseDC(window, dc);
}

// Placeholder until the control framework is built: nothing is drawn.
void UiFillRectangle(HDC, const RECT*, COLORREF) {}

// Placeholder until the control framework is built: nothing is drawn.
int UiDraw3DButton(DriverContext*, PageDesc*, ControlDesc*, HWND, HDC, const RECT*, int, int,
                   int) {
  return 0;
}

// Placeholder until the control framework is built: the value stays.
int UiCycleOptionValue(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}
