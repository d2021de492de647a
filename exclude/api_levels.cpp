// API levels and the supported-item masks, process-wide. Placeholder until the levels are
// built: no level, nothing supported.
#include "exclude/api_internal.h"

int32_t ApiCheckApiVersion(const char*) { return 0; }

int32_t ApiInit(DriverContext*, const VRAXAPI_INIT*) { return 0; }

int32_t ApiGetLevel() { return 0; }

void ApiBuildSupportMasks() {}

int32_t ApiIsItemSupported(int32_t, uint32_t) { return 0; }

int32_t ApiGetSupportedStatusBits(void*) { return -1; }
