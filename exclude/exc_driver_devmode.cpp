// The exports that need no session: the driver device mode in the ANSI layout and the path of
// the driver's settings ini file.
#include "exclude/api_internal.h"
#include "vraxapi_session.h"

// Placeholder until the settings session is built.
VRAX_EXPORT int32_t ExcGetDriverDevmode(const char*, int32_t, int32_t, void*, int32_t*) {
  return -1;
}
VRAX_EXPORT int32_t ExcGetIniFileName(const char*, int32_t, char*, int32_t*) { return -1; }
