// The lock marks: small pictures beside greyed or locked controls that show the control's lock
// or mark message when clicked. Every mark shares the static class's procedure and one focused
// mark; both are process-wide (sheets of several printers may be open at once), so they are
// read and written only under g_markLock.
#include <mutex>

#include "common/base/context.h"
#include "common/store/env_paths.h"
#include "common/store/stg_admin_locks.h"
#include "ui64/engine/ui_control_procs.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_engine.h"
#include "ui64/pages/pg_pictures.h"

namespace {

// Subclasses small static controls into clickable pictures: UiPictureWndProc guards MarkProc,
// which paints, tracks the cursor and opens the message box, then hands most other messages to the
// system's STATIC procedure. The context comes from the parent dialog's DWLP_USER and the control
// from the window's own GWLP_USERDATA, so both must be set before a mark can draw its picture or
// show its message. Focus travels through g_focusedMark: WM_SETFOCUS records the window, and Paint
// consumes the record.
std::mutex g_markLock;
WNDPROC g_staticProc = nullptr;  // under g_markLock
HWND g_focusedMark = nullptr;    // under g_markLock

WNDPROC StaticProc() {
  std::lock_guard<std::mutex> hold(g_markLock);
  // A failed lookup leaves the pointer null, so the next call tries again.
  if (!g_staticProc) {
    WNDCLASSW cls{};
    if (GetClassInfoW(nullptr, u"STATIC", &cls)) g_staticProc = cls.lpfnWndProc;
  }
  return g_staticProc;
}

LRESULT CallStatic(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WNDPROC proc = StaticProc();
  // If STATIC itself is registered with this procedure, calling it would recurse without end, so
  // the default procedure answers instead.
  if (!proc || proc == &UiPictureWndProc) return DefWindowProcW(window, message, wparam, lparam);
  return CallWindowProcW(proc, window, message, wparam, lparam);
}

// The mark's rectangle in its parent, redrawn with its background when the focus moves.
void InvalidateInParent(HWND window) {
  HWND parent = GetParent(window);
  RECT r{};
  if (!parent || !GetWindowRect(window, &r)) return;
  // A null source window means screen coordinates; the RECT is converted as its two corner points.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  InvalidateRect(parent, &r, TRUE);
}

LRESULT Paint(HWND window) {
  HWND parent = GetParent(window);
  auto* ctx = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(parent, DWLP_USER));
  auto* control = reinterpret_cast<ControlDesc*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  PAINTSTRUCT paint{};
  // BeginPaint runs even without a context, since an update region left invalid would bring
  // WM_PAINT back again and again.
  HDC dc = BeginPaint(window, &paint);
  if (ctx && ctx->work && control) {
    PageDesc* page = UiFindPageByHwnd(ctx, parent);
    PgPlacePicture(ctx, page, control, window, nullptr, kUiBitmapLockMark, 0, 0);
  }
  bool focused;
  {
    std::lock_guard<std::mutex> hold(g_markLock);
    // GetFocus rules out a mark that lost the focus before this paint arrived.
    focused = g_focusedMark == window && GetFocus() == window;
    // The record lasts for one paint, so a later repaint draws no focus rectangle until
    // WM_SETFOCUS comes again.
    if (focused) g_focusedMark = nullptr;
  }
  if (focused && dc) {
    RECT client{};
    GetClientRect(window, &client);
    DrawFocusRect(dc, &client);
  }
  EndPaint(window, &paint);
  return 0;
}

// The control's lock message while it is locked, else its mark message, in a box titled with
// the printer's name.
void ShowMarkMessage(HWND window) {
  HWND parent = GetParent(window);
  auto* ctx = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(parent, DWLP_USER));
  auto* control = reinterpret_cast<ControlDesc*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!ctx || !ctx->work || !control) return;
  const bool locked =
      (control->runtimeBits & kUiRuntimeAdminLock) != 0 || StgIsOptionLocked(ctx, control) != 0;
  const UINT id = locked ? control->lockMessageId : control->markMessageId;
  WCHAR text[kUiTextBufferChars] = {};
  UiLoadString(ctx, id, text, kUiTextBufferChars, 1);
  MessageBoxW(control->window, text, EnvGetPrinterName(ctx), MB_ICONINFORMATION);
}

LRESULT MarkProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* ctx = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(GetParent(window), DWLP_USER));
  WorkBlock* work = ctx ? ctx->work : nullptr;
  const auto hand = work ? static_cast<HCURSOR>(work->handCursor) : nullptr;
  const auto pressed = work ? static_cast<HCURSOR>(work->pressedCursor) : nullptr;
  switch (message) {
    case WM_NCPAINT:
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (message == WM_SETFOCUS) {
        std::lock_guard<std::mutex> hold(g_markLock);
        g_focusedMark = window;
      }
      InvalidateInParent(window);
      break;
    case WM_PAINT:
      return Paint(window);
    case WM_NCHITTEST: {
      RECT r{};
      // Hit-test coordinates are screen ones, hence the window rectangle. Testing for the hand
      // first keeps savedCursor from being overwritten with the hand itself.
      if (work && hand && GetWindowRect(window, &r) && GetCursor() != hand &&
          PtInRect(&r, UiPointFromLParam(lparam))) {
        work->savedCursor = SetCursor(hand);
        // Capture lets the mark see the mouse leave, which is when WM_MOUSEMOVE releases it.
        SetCapture(window);
      }
      // A static control may answer HTTRANSPARENT, which would send the clicks to the parent.
      return HTCLIENT;
    }
    case WM_MOUSEMOVE: {
      RECT client{};
      GetClientRect(window, &client);
      const POINT at = UiPointFromLParam(lparam);
      // Under capture the client coordinates can be negative; in a client area 16 wide, x = 15 is
      // inside and 16 outside.
      if (at.x < 0 || at.y < 0 || at.x >= client.right || at.y >= client.bottom) {
        if (GetCapture() == window) ReleaseCapture();
        break;
      }
      return 1;
    }
    case WM_LBUTTONDOWN:
      if (hand && GetCursor() == hand) SetCursor(pressed);
      break;
    case WM_KEYUP:
      if (wparam != VK_SPACE) break;
      [[fallthrough]];
    case WM_LBUTTONUP:
      // The hand returns before the message box starts its modal loop.
      if (pressed && GetCursor() == pressed) SetCursor(hand);
      ShowMarkMessage(window);
      break;
    default:
      break;
  }
  return CallStatic(window, message, wparam, lparam);
}

}  // namespace

LRESULT UiPictureWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    return MarkProc(window, message, wparam, lparam);
  } catch (...) {
    // Exceptions, such as one from a failed mutex lock, must not unwind into the system's message
    // dispatch.
    return 0;
  }
}

// Null once Paint has consumed the record.
HWND UiGetFocusedLockMark() {
  std::lock_guard<std::mutex> hold(g_markLock);
  return g_focusedMark;
}
