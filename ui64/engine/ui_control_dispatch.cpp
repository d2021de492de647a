// The control-message chain: every message of a page or control goes to the built-in control
// hook first, then to the feature modules' control handlers in table order. Never lets a
// later handler see a message an earlier one answered.
#include "common/base/context.h"
#include "ui64/engine/ui_engine.h"

// Placeholder until the control-message chain is built: nobody handles anything.
int UiDispatchControlMessage(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}
