// Support routines shared by the interface's handlers and device-mode calls.
#include "exclude/api_support.h"

#include "common/items/cap_switches.h"
#include "ui64/setup/common/inst_services.h"

uint32_t ApiJcReadItems(DriverContext* ctx, uint32_t mask) {
  if (!ctx || !CapIsExtInterfaceOn()) return 0;
  return PlgJcReadItemsOnce(ctx, mask);
}

// Placeholder until the resolution handlers are built: no fallback is needed.
int32_t ApiNeedsResolutionFallback(DriverContext*) { return 0; }

// Placeholder until the resolution handlers are built: the feature is taken as a list.
int32_t ApiGetResolutionKind(DriverContext*) { return 0; }
