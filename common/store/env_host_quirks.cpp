// Work-arounds for host applications that get in the way of the driver's windows.
#include "common/store/env_host_quirks.h"

// Placeholder until the host quirks are built: nothing is restored.
void EnvRestoreChildWndProcs(DriverContext*, HWND) {}
