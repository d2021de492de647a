// The derived PJL variables: PUNCH and PUNCHHOLE, BINDING and BOOKLET, FORCEFEED.
#include "exclude/exc_engine.h"

// Placeholder until the settings session is built.
int32_t ExcPunchCodeForHole(ExcSession*, int32_t code) { return code; }
int32_t ExcPunchHoleForCode(ExcSession*, int32_t) { return 0; }
int32_t ExcApplyPunchHole(ExcSession*, const PjlVariable*, const PjlValueEntry*, int) { return 0; }
void ExcRebasePunchType(ExcSession*) {}
void ExcDerivePunchHole(ExcSession*) {}
int32_t ExcBindingCodeForBooklet(ExcSession*, int32_t code) { return code; }
int32_t ExcApplyBooklet(ExcSession*, const PjlValueEntry*, int) { return 0; }
void ExcDeriveBooklet(ExcSession*) {}
int32_t ExcForceFeedRuleHolds(DriverContext*, int32_t) { return 0; }
int32_t ExcDeriveForceFeed(DriverContext*) { return 2; }
const PjlValueEntry* ExcFindFirstAllowedValue(DriverContext*, const PjlVariable*) {
  return nullptr;
}
