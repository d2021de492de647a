// The capability items of the interface: their tables and the handlers other files call.
#pragma once

#include <cstdint>

#include "exclude/api_internal.h"

// ---- Tables (api_caps_tables.cpp) ----

// The capability record of id at the level in use (low ids 1-127, high 257-282, then the keyed
// table at any level), or null.
const ApiItemRecord* ApiFindCapsItem(uint32_t id);

// ---- Declared for the composite status records until the capability lists merge ----

// Capability 2: the paper-source values (count for a null buffer).
int32_t ApiCapsSourceValues(DriverContext* ctx, uint32_t id, void* buffer);
