// Window classes: the registered classes of the process and the system classes.
#include "platform/src/internal.h"
#include "platform/src/win_internal.h"

namespace vxp {

// Placeholder until the window manager is built.
void WinRegisterSystemClass(const WinSystemClass&) {}
bool WinGetPaintTarget(HWND, bool, HWND*, POINT*, RECT*) { return false; }

}  // namespace vxp
