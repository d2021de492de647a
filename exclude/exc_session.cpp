// The settings session's exports: opening and closing a session, the base configuration and
// updates, and the texts a session hands back.
#include "exclude/exc_session.h"

#include "exclude/api_internal.h"
#include "vraxapi_session.h"

// Placeholder until the settings session is built.
int32_t ExcOpenSessionContext(ExcSession*, int32_t) { return -1; }
int32_t ExcResetSession(ExcSession*, int32_t) { return -1; }
void ExcDiscardChanges(ExcSession*) {}

VRAX_EXPORT VRAXEXC_SESSION* ExcGetExclusive(const char*) { return nullptr; }
VRAX_EXPORT void ExcFreeExclusive(VRAXEXC_SESSION*) {}
VRAX_EXPORT int32_t ExcSetCommandBase(VRAXEXC_SESSION*, const char*, int32_t*) { return -1; }
VRAX_EXPORT int32_t ExcUpdateCommand(VRAXEXC_SESSION*, const char*, int32_t*) { return -1; }
VRAX_EXPORT int32_t ExcGetCommandBase(VRAXEXC_SESSION*, int32_t, char*, int32_t*) { return -1; }
VRAX_EXPORT int32_t ExcGetCommandChange(VRAXEXC_SESSION*, int32_t, char*, int32_t*) { return -1; }
VRAX_EXPORT int32_t ExcGetCommandValue(VRAXEXC_SESSION*, const char*, int32_t, int32_t, char*,
                                       int32_t*) {
  return -1;
}
VRAX_EXPORT int32_t ExcGetPrinterOption(VRAXEXC_SESSION*, const char*, int32_t, char*, int32_t*) {
  return -1;
}
VRAX_EXPORT int32_t ExcGetPrinterValue(VRAXEXC_SESSION*, const char*, int32_t, char*, int32_t*) {
  return -1;
}
VRAX_EXPORT int32_t ExcGetWaterMarkList(VRAXEXC_SESSION*, int32_t, int32_t, char*, int32_t*) {
  return -1;
}
