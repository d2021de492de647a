// Applying session lines to the context and keeping the slots.
#include "exclude/exc_engine.h"

// Placeholder until the settings session is built.
int32_t ExcApplyValue(ExcSession*, const PjlVariable*, const char*, const char*, int) { return 0; }
void ExcSetSlot(ExcSession*, uint32_t, int32_t, int) {}
int32_t ExcRecordSlot(ExcSession*, uint32_t, int32_t) { return -1; }
int32_t ExcSlotDiffers(ExcSession*, uint32_t, int32_t) { return 0; }
int32_t ExcRefreshSlots(ExcSession*, int) { return -1; }
int32_t ExcIsSettableNow(ExcSession*, const PjlVariable*) { return 0; }
int32_t ExcCheckRequiredVariables(ExcSession*) { return -1; }
const PjlValueEntry* ExcFindValueEntry(DriverContext*, const PjlVariable*, const char*,
                                       const char*) {
  return nullptr;
}
void ExcRunItemTransacts(DriverContext*, uint32_t) {}
