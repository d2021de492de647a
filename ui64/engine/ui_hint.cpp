// The delayed hint window of a control or of the list item under the mouse, kept inside the
// screen's work area.
#include "ui64/engine/ui_controls.h"

// Placeholder until hints are built: no hint.
void UiShowHint(DriverContext*, ControlDesc*, HWND, int, int, int) {}

// Placeholder until hints are built: nothing is painted.
void UiPaintHintWindow(DriverContext*) {}
