// Opening and closing interface handles. Placeholder until the handles are built: no handle
// opens.
#include "exclude/api_internal.h"

uint32_t ApiEnable(const char*) { return 0; }

int32_t ApiDisable(DriverContext*) { return 1; }

int32_t ApiBindMainControlNode(DriverContext*, uint16_t) { return 0; }
