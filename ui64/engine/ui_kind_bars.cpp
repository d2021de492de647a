// Scroll bars, track bars and spins: ranges, positions, scrolling and the drawn scroll bar.
#include "ui64/engine/ui_controls.h"

// Placeholders until scroll bars, track bars and spins are built: nothing is set or drawn.
int UiScrollBarSetup(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiScrollBarShow(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiScrollBarShowDrawn(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiScrollBarOnMessage(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}
void UiDrawScrollBar(DriverContext*, PageDesc*, ControlDesc*, int) {}
void UiDrawScrollBarPlain(DriverContext*, PageDesc*, ControlDesc*) {}
void UiDrawScrollBarMarked(DriverContext*, PageDesc*, ControlDesc*) {}
int UiTrackBarSetup(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiTrackBarShow(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiTrackBarOnMessage(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}
int UiSpinSetup(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiSpinShow(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiSpinOnMessage(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}

int UiGetScrollArrowWidth() { return GetSystemMetrics(SM_CXHSCROLL); }
