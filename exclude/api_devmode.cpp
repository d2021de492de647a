// Device modes of the interface. Placeholder until the device-mode calls are built: every
// call fails and nothing is copied.
#include "exclude/api_devmode.h"

int32_t ApiGetDevmode(DriverContext*, int32_t, void*) { return -1; }

int32_t ApiGetDevmodeEx(DriverContext*, int32_t, void*, const void*) { return -1; }

void ApiResetShiftDefaults(DriverContext*) {}
