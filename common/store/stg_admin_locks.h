// The administrator's setting locks: which lock bits of the lock area are in force.
#pragma once

struct DriverContext;

// 1 when the administrator locked the resolution (vdmLock000InfoBitResolution), else 0.
int StgGetVdmLock000InfoBitResolution(DriverContext* ctx);
