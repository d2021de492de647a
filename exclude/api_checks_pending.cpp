// Checks the capability handlers ask that the value checks do not offer yet. Placeholder until
// those checks are built: nothing is shown on a page and no Exclusive option is hidden.
#include "exclude/api_checks.h"

int32_t ApiIsItemShownOnPage(DriverContext*, uint16_t, uint16_t) { return 0; }

int32_t ExcIsExclusiveOptionHidden(uint32_t, uint16_t, DriverContext*) { return -1; }
