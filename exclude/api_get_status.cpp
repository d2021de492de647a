// The core of VRAXDrvGetStatus. Placeholder until the core is built: every read fails.
#include "exclude/api_internal.h"

int32_t ApiGetStatusItem(DriverContext*, uint32_t, void*, int32_t) { return -1; }
