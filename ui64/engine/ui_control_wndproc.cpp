// The common window procedure of the page controls: the control-message chain first, then the
// character filter and paste guard of edits, painting of pictures and drawn scroll bars, the
// hand cursor, presses and releases (tray zones, picture clicks) and the stepping keys of
// numeric edits. Everything else goes to the control's previous procedure.
#include "common/base/context.h"
#include "ui64/engine/ui_controls.h"

// Placeholder until the control window procedures are built: the previous procedure (or the
// default one) handles everything.
LRESULT UiControlWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

// Placeholder until the control window procedures are built: digits and backspace only.
int UiIsNumberChar(DriverContext*, uint32_t ch) {
  const uint32_t c = ch & 0xFF;
  return (c >= '0' && c <= '9') || c == 8 ? 1 : 0;
}
