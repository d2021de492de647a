// The level tables as the capability lookup reads them. Placeholder until the level tables are
// built: no level has an id.
#include "exclude/api_internal.h"

void ApiGetLevelCounts(int32_t, int32_t, uint32_t* low, uint32_t* high) {
  if (low) *low = 0;
  if (high) *high = 0;
}
