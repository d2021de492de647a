// The lookup of the settings session's PJL variables in the option-rule table.
#include "exclude/exc_pjl.h"

// Placeholder until the settings session is built.
const PjlVariable* ExcFindVariable(ExcSession*, const char*, uint64_t) { return nullptr; }
const PjlVariable* ExcFindVariableById(DriverContext*, uint32_t, uint64_t) { return nullptr; }
uint32_t ExcMapSlotId(uint32_t) { return 0; }
