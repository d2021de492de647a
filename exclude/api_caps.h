// The capability items of the interface: their tables and the handlers other files call.
#pragma once

#include <cstdint>

#include "exclude/api_internal.h"

// ---- Tables (api_caps_tables.cpp) ----

// The capability record of id at the level in use (low ids 1-127, high 257-282, then the keyed
// table at any level), or null.
const ApiItemRecord* ApiFindCapsItem(uint32_t id);

// ---- Needed by the status GET handlers; declared here until the capability handlers are
// built (the bodies meanwhile: api_get_pending.cpp) ----

int32_t ApiCapsPrintMacros(DriverContext* ctx, uint32_t id, void* buffer);    // 266
int32_t ApiCapsBalanceMacros(DriverContext* ctx, uint32_t id, void* buffer);  // 268
