// The control-kind table and the dispatch through it: set-up with subclassing, showing and
// storing values, commands and the other messages of a control. Every message is offered to
// the control-message chain first; a kind handler runs only when the chain leaves it alone.
#include "common/base/context.h"
#include "ui64/engine/ui_controls.h"

// Placeholder until the control framework is built: no kind is known.
const ControlKindDesc* UiGetControlKindTable(int* count) {
  if (count) *count = 0;
  return nullptr;
}

// Placeholder until the control framework is built: no kind is known.
const ControlKindDesc* UiFindControlKind(uint16_t) { return nullptr; }

// Placeholder until the control framework is built: nothing is set up.
int UiSetupControl(DriverContext*, PageDesc*, ControlDesc*) { return 0; }

// Placeholder until the control framework is built: nothing is shown.
int UiShowControlValue(DriverContext*, PageDesc*, ControlDesc*) { return 0; }

// Placeholder until the control framework is built: nothing is stored.
int UiStoreControlValue(DriverContext*, PageDesc*, ControlDesc*, WPARAM, LPARAM) { return 0; }

// Placeholder until the control framework is built: no command is handled.
int UiOnControlCommand(DriverContext*, PageDesc*, ControlDesc*, WPARAM, LPARAM) { return 0; }

// Placeholder until the control framework is built: no handler runs.
int UiForwardKindMessage(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}

// Placeholder until the control framework is built: no message is handled.
int UiOnControlMessage(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}

// Placeholder until the control framework is built: no control is found.
int UiSelectComboByData(DriverContext*, PageDesc*, uint16_t, uint32_t) { return 0; }

uint16_t UiGetNotifyCode(WPARAM wparam) { return static_cast<uint16_t>((wparam >> 16) & 0xFFFF); }

int UiIsSameValue(const void*, uint32_t a, uint32_t b) { return a == b ? 1 : 0; }

const uint16_t* UiGetKindExtra(const ControlDesc* control, uint16_t tag) {
  if (!control || !control->kindData) return nullptr;
  const auto* data = static_cast<const uint16_t*>(control->kindData);
  return data[0] == tag ? data : nullptr;
}
