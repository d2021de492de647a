// Device modes and quality data of the interface, and the preparation steps that opening a
// handle and setting an item share.
#pragma once

#include <cstdint>

#include "common/base/context.h"
#include "common/items/dm_fields.h"  // ApiSetVdmOSKind lives with the other OS-kind setters

// ---- Device modes (api_devmode.cpp) ----

// VRAXDrvGetDevmode: rebuilds or re-validates the settings by the recipe of flags and copies
// the device mode into out (VRAXAPI_DEVMODE_COPY_SIZE bytes) when given; that size, or -1.
int32_t ApiGetDevmode(DriverContext* ctx, int32_t flags, void* out);
// VRAXDrvGetDevmodeEx: recipe flags go to ApiGetDevmode; flags 8 merges devmode_in.
int32_t ApiGetDevmodeEx(DriverContext* ctx, int32_t flags, void* out, const void* devmode_in);
// Puts the shift direction and margin back to their model defaults unless shifting is offered.
void ApiResetShiftDefaults(DriverContext* ctx);

// ---- Quality data (api_quality.cpp) ----

// 1 done, 0 without a saved-settings buffer.
int32_t ApiSaveQualityData(DriverContext* ctx);
int32_t ApiRestoreQualityData(DriverContext* ctx);
