// List boxes, owner-drawn lists, check lists and icon lists: filling, selecting, storing and
// drawing their items.
#include "ui64/engine/ui_controls.h"

// Placeholders until lists are built: nothing is filled, selected or stored.
int UiFileListSetup(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiListSetup(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiSelectListValue(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiListStore(DriverContext*, PageDesc*, ControlDesc*, WPARAM, LPARAM) { return 0; }
int UiDrawListItem(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}
int UiDrawCheckListItem(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}
int UiIconListSetup(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiIconListStore(DriverContext*, PageDesc*, ControlDesc*, WPARAM, LPARAM) { return 0; }
int UiIconListOnMessage(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}
