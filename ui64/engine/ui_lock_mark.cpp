// The lock marks: small pictures beside greyed or locked controls that show the control's lock
// or mark message when clicked.
#include "ui64/engine/ui_controls.h"

// Placeholder until lock marks are built: a plain window.
LRESULT UiPictureWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}
