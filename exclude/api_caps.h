// The capability items of the interface: their tables and the handlers other files call.
#pragma once

#include <cstdint>

#include "exclude/api_internal.h"

// ---- Tables (api_caps_tables.cpp) ----

// The capability record of id at the level in use (low ids 1-127, high 257-282, then the keyed
// table at any level), or null.
const ApiItemRecord* ApiFindCapsItem(uint32_t id);

// ---- Used by the device-mode preparation (declared here by the device-mode work) ----

// Capability 34: the shift margin's answer (a size with a null buffer); 0 when not offered.
int32_t ApiCapsHasShiftMargin(DriverContext* ctx, uint32_t id, void* buffer);
