// The level tables as the capability lookup reads them. Placeholder until the level tables are
// built: no level has an id.
#include "exclude/api_internal.h"

uint32_t ApiGetLowCount(int32_t, int32_t) { return 0; }

uint32_t ApiGetHighCount(int32_t, int32_t) { return 0; }
