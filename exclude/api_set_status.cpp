// The core of VRAXDrvSetStatus. Placeholder until the core is built: every set fails.
#include "exclude/api_internal.h"

int32_t ApiSetStatusItem(DriverContext*, uint32_t, void*, uint8_t*, int32_t) { return -1; }
