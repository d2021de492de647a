// Edits and numeric edits: text limits, showing and storing texts and numbers in the user's
// unit, and the decimal parser.
#include "ui64/engine/ui_controls.h"

// Placeholders until edits are built: nothing is set or stored.
int UiEditSetup(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiEditShow(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiEditStore(DriverContext*, PageDesc*, ControlDesc*, WPARAM, LPARAM) { return 0; }
int UiNumEditSetup(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiNumEditShow(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiNumEditStore(DriverContext*, PageDesc*, ControlDesc*, WPARAM, LPARAM) { return 0; }
int UiNumEditOnMessage(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}
int32_t UiParseDecimal(const WCHAR*, int32_t, DriverContext*) { return 0; }
