// The system control classes, registered with the window manager on first use.
#include "platform/src/internal.h"
#include "platform/src/win_internal.h"

namespace vxp {

// Placeholder until the controls are built.
void CtlRegisterSystemClasses() {}

}  // namespace vxp
