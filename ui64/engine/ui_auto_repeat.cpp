// Auto-repeat of a stepping button held down: one step at once, then every timer tick from the
// fourth on while the mouse stays over the button, until the release. The loop waits on the
// queue (never spins) and also ends when the button is destroyed, when the mouse capture of a
// mouse press is lost and on WM_QUIT, which it posts back for the outer loop.
#include "common/base/context.h"
#include "ui64/engine/ui_control_procs.h"
#include "ui64/engine/ui_controls.h"
#include "vxp/sync.h"

namespace {

constexpr int kRepeatDelayTicks = 3;  // first repeat on the fourth tick: 400 ms after the press

// The button whose loop runs on this thread (the innermost one) and how it was pressed.
struct Running {
  HWND window;
  bool mouse;
};
thread_local Running t_running{nullptr, false};

void Step(DriverContext* ctx, PageDesc* page, ControlDesc* button) {
  UiMoveControlGroup(ctx, page, button);
  if (page->window) PostMessageW(page->window, WM_PAINT, 0, 0);
}

}  // namespace

LRESULT UiRunAutoRepeat(DriverContext* ctx, PageDesc* page, ControlDesc* button,
                        WPARAM start_message) {
  if (!ctx || !page || !button || !button->window || !IsWindow(button->window)) return 0;
  HWND window = button->window;
  Step(ctx, page, button);
  SetTimer(window, kUiAutoRepeatTimerId, kUiAutoRepeatTickMs, nullptr);
  int countdown = kRepeatDelayTicks;
  bool inside = true;
  const bool keyboard = start_message == WM_KEYDOWN;
  // A mouse press holds the capture (the button class takes it); losing it ends the press
  // even when the release never reaches this button.
  const bool captured = !keyboard && GetCapture() == window;
  const Running outer = t_running;
  t_running = Running{window, !keyboard};
  for (;;) {
    MSG msg{};
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // the outer loop must still see it
      break;
    }
    if (got < 0) break;
    if (msg.message == kUiMsgAutoRepeat) break;  // the release (not dispatched)
    if (msg.message == WM_TIMER && msg.hwnd == window && msg.wParam == kUiAutoRepeatTimerId) {
      if (countdown > 0) {
        --countdown;
      } else if (inside) {
        Step(ctx, page, button);
      }
      continue;
    }
    if (msg.message == WM_MOUSEMOVE && !keyboard) {
      POINT at = UiPointFromLParam(msg.lParam);
      if (msg.hwnd) ClientToScreen(msg.hwnd, &at);
      inside = UiFindControlAtPoint(page, at.x, at.y) == button;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    if (!IsWindow(window)) break;  // destroyed, and its timer with it
    if (captured && GetCapture() != window) break;
  }
  t_running = outer;
  if (IsWindow(window)) KillTimer(window, kUiAutoRepeatTimerId);
  return 0;
}

void UiEndAutoRepeatOf(HWND window, bool capture_lost) {
  if (!window || t_running.window != window) return;
  if (capture_lost && !t_running.mouse) return;
  // A thread message: the window may be on its way out and take no more posts.
  PostThreadMessageW(GetCurrentThreadId(), kUiMsgAutoRepeat, 0, 0);
}
