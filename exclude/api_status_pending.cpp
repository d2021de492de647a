// Handlers the status rows point to until their own are built: each fails, so the dispatcher
// records its default code and the settings stay as they were.
#include "exclude/api_internal.h"

int32_t ApiSetPending(DriverContext*, uint32_t, void*, uint8_t*, int32_t) { return 0; }

int32_t ApiVerifyPending(DriverContext*, uint32_t, void*, uint8_t*, int32_t) { return 0; }

int32_t ApiGetPending(DriverContext*, uint32_t, void*, int32_t) { return -1; }
