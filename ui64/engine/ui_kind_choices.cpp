// Radio buttons and check boxes: showing and storing their settings, and the click actions.
#include "ui64/engine/ui_controls.h"

// Placeholders until radio buttons and check boxes are built: nothing is shown or stored.
int UiRadioShow(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiRadioStore(DriverContext*, PageDesc*, ControlDesc*, WPARAM, LPARAM) { return 0; }
int UiRadioApply(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) { return 0; }
int UiCheckBoxShow(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiCheckBoxStore(DriverContext*, PageDesc*, ControlDesc*, WPARAM, LPARAM) { return 0; }
int UiCheckBoxToggle(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}
