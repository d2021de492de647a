// Dispatch of capability and status calls to the item handlers, and the last error.
// Placeholder until the dispatch is built: every call fails.
#include "exclude/api_internal.h"

int32_t ApiGetCaps(DriverContext*, uint32_t, void*) { return -1; }

int32_t ApiQueryCaps(DriverContext*, uint32_t, void*) { return -1; }

int32_t ApiSetStatus(DriverContext*, uint32_t, void*, uint8_t*, int32_t) { return -1; }

int32_t ApiGetStatus(DriverContext*, uint32_t, void*, int32_t) { return -1; }

int32_t ApiSetLastError(uint32_t, int32_t) { return 0; }

int32_t ApiGetLastErrorCode(DriverContext*) { return -1; }

const ApiErrorPair ApiWin32ErrorPairs[] = {{0, 0}};
