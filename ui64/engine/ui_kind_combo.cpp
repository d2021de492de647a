// Combo boxes, tree views and tab controls: filling them from the feature's options, showing
// and storing the selection, owner drawing and the tab pages.
#include "ui64/engine/ui_controls.h"

// Placeholders until combo, tree and tab controls are built: nothing is filled or stored.
int UiFillComboFromOptions(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiSelectComboValue(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiSelectOwnerDrawCombo(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiOnComboSelChange(DriverContext*, PageDesc*, ControlDesc*, WPARAM, LPARAM) { return 0; }
int UiDrawComboItem(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}
int UiSetupTabControl(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiShowTabControls(PageDesc*, ControlDesc*, int) { return 0; }
int UiOnTabSelChange(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}
int UiFillTreeView(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiTreeNoOp(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) { return 0; }
