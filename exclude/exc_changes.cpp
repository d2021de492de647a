// The change computation after a base or an update.
#include "exclude/exc_engine.h"

// Placeholder until the settings session is built.
int32_t ExcComputeChanges(ExcSession*, const char*, int32_t) { return 0; }
