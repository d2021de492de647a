// Push buttons: set-up, joined captions, commands, painting, and the stepping groups of the
// auto-repeat buttons.
#include "ui64/engine/ui_controls.h"

// Placeholders until push buttons are built: nothing happens.
int UiButtonSetup(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiCaptionSetupJoined(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiButtonCommand(DriverContext*, PageDesc*, ControlDesc*, WPARAM, LPARAM) { return 0; }
int UiButtonOnMessage(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}

// Placeholder until push buttons are built: every message goes to the common procedure.
LRESULT UiButtonWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return UiControlWndProc(window, message, wparam, lparam);
}

// Placeholder until stepping groups are built: nothing moves.
int UiMoveControlGroup(DriverContext*, PageDesc*, ControlDesc*) { return 1; }
