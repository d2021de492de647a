// Work-arounds for host applications that get in the way of the driver's windows.
#pragma once

#include "vxp/types.h"

struct DriverContext;

// Gives every child of window whose class is registered its class's own window procedure
// again, undoing the subclassing of host applications known to do it; nothing otherwise.
void EnvRestoreChildWndProcs(DriverContext* ctx, HWND window);
