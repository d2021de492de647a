// Auto-repeat of a stepping button held down: one step at once, then every timer tick from the
// fourth on while the mouse stays over the button, until the release.
#include "ui64/engine/ui_controls.h"

// Placeholder until auto-repeat is built: no step is made.
LRESULT UiRunAutoRepeat(DriverContext*, PageDesc*, ControlDesc*, WPARAM) { return 0; }
