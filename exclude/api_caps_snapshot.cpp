// The all-capabilities snapshot of VRAXDrvGetCaps. Placeholder until the snapshot is built:
// both calls fail.
#include "exclude/api_internal.h"

int32_t ApiBuildCapsSnapshot(DriverContext*, void*) { return -1; }

int32_t ApiFreeCapsSnapshot(DriverContext*, void*) { return -1; }
