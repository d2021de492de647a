// Availability and rule checks of the interface's handlers. Placeholder until the checks are
// built: nothing is offered, shown or usable.
#include "exclude/api_checks.h"

int32_t ExcHasFeatureNode(DriverContext*, int32_t, uint16_t) { return 0; }

int32_t ApiIsItemShown(DriverContext*, uint16_t) { return 0; }

const FeatureNode* ApiGetGoverningNode(uint16_t, DriverContext*) { return nullptr; }

int32_t ApiIsItemUsable(DriverContext*, uint16_t, uint16_t, uint32_t) { return 0; }

int32_t ApiIsTerminalServerSession(DriverContext*) { return 0; }

void ApiRefreshLoadShareOptions(DriverContext*) {}
