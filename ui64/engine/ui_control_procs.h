// What the control window procedures share among their own files (ui_control_wndproc.cpp,
// ui_control_hover.cpp, ui_auto_repeat.cpp, ui_lock_mark.cpp, ui_kind_buttons.cpp): the hover
// handler and the small state tests (the auto-repeat group record, UiRepeatGroup, is in
// ui_services.h, where the generated control table finds it). User-interface build only;
// nothing outside these files needs it except tests.
#pragma once

#include <cstdint>

#include "ui64/engine/ui_controls.h"

// Hide and grey states of a control (0: shown, enabled).
inline int UiHideState(const ControlDesc* control) {
  return control->state & kUiStateHideMask;
}
inline int UiGreyState(const ControlDesc* control) {
  return (control->state & kUiStateGreyMask) >> kUiStateGreyShift;
}
// Neither hidden nor greyed: a control a click may go to.
inline bool UiControlUsable(const ControlDesc* control) {
  return UiHideState(control) == 0 && UiGreyState(control) == 0;
}
// A push button of kind 21 whose kind data is an auto-repeat group.
inline bool UiIsRepeatButton(const ControlDesc* control) {
  return control->kind == kUiKindPushButton &&
         UiGetKindExtra(control, kUiKindDataRepeatGroup) != nullptr;
}

// The window procedure the control had before it was subclassed (default one when none).
LRESULT UiCallSavedProc(const ControlDesc* control, HWND window, UINT message, WPARAM wparam,
                        LPARAM lparam);

// WM_NCHITTEST of a control (the point in screen coordinates in lparam): the hand cursor over
// clickable areas, the hint point, and the answer of the hit test.
LRESULT UiControlHitTest(DriverContext* ctx, PageDesc* page, ControlDesc* control, HWND window,
                         WPARAM wparam, LPARAM lparam);

// The position a drawn scroll bar shows for its item and the item's range: the shown value,
// mirrored (max - value, held in the bar's own range) when a feature module answers event 58.
// False when the control has no item or its feature has no Numeric range.
bool UiScrollBarPosition(DriverContext* ctx, ControlDesc* control, int32_t* position,
                         int32_t* minimum, int32_t* maximum);
// The Numeric range of the control's feature; false without one.
bool UiControlNumericRange(const ControlDesc* control, int32_t* minimum, int32_t* maximum);

// The page of the context that holds the control record; null when none.
PageDesc* UiFindPageOfControl(DriverContext* ctx, const ControlDesc* control);

// Ends the auto-repeat loop of the button when one runs for it on this thread: on its
// destruction, and on a lost capture when the press came from the mouse.
void UiEndAutoRepeatOf(HWND window, bool capture_lost);

// Signed coordinates of a mouse message's lParam.
inline POINT UiPointFromLParam(LPARAM lparam) {
  POINT p{};
  p.x = static_cast<int16_t>(lparam & 0xFFFF);
  p.y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
  return p;
}

// Test access to the process-wide lock-mark state: the saved static procedure and the focused
// mark (null when none).
HWND UiGetFocusedLockMark();
