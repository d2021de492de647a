// Device modes and quality data of the interface, and the preparation steps that opening a
// handle and setting an item share.
#pragma once

#include <cstdint>

#include "common/base/context.h"
#include "common/items/dm_fields.h"  // ApiSetVdmOSKind lives with the other OS-kind setters
#include "vraxapi.h"
#include "vxp/types.h"

struct SettingItem;

// ---- Device modes (api_devmode.cpp) ----

// Flags of VRAXDrvGetDevmode: the first recipe bit set chooses the recipe, the others add steps.
constexpr int32_t kApiDevmodeFromPrinter = VRAXAPI_DEVMODE_FROM_PRINTER;
constexpr int32_t kApiDevmodeFromDefaults = VRAXAPI_DEVMODE_FROM_DEFAULTS;
constexpr int32_t kApiDevmodeRevalidate = VRAXAPI_DEVMODE_REVALIDATE;
constexpr int32_t kApiDevmodeMerge = VRAXAPI_DEVMODE_MERGE;
constexpr int32_t kApiDevmodeRefreshBidi = VRAXAPI_DEVMODE_REFRESH_BIDI;
constexpr int32_t kApiDevmodeProbeNotify = VRAXAPI_DEVMODE_PROBE_NOTIFY;
constexpr int32_t kApiDevmodeRebuildPresets = VRAXAPI_DEVMODE_REBUILD_PRESETS;

// VRAXDrvGetDevmode: rebuilds or re-validates the settings by the recipe of flags and copies
// the device mode into out (VRAXAPI_DEVMODE_COPY_SIZE bytes) when given; that size, or -1.
int32_t ApiGetDevmode(DriverContext* ctx, int32_t flags, void* out);
// VRAXDrvGetDevmodeEx: recipe flags go to ApiGetDevmode; flags 8 merges devmode_in.
int32_t ApiGetDevmodeEx(DriverContext* ctx, int32_t flags, void* out, const void* devmode_in);
// VRAXAPI_ERR_NONE when devmode is a whole device mode of this driver (dmSize 220,
// dmDriverExtra 1016, the driver's signature), else the error code to record (NULL too).
int32_t ApiCheckIncomingDevmode(const void* devmode);

// ---- Preparation steps (api_devmode.cpp) ----

// The OS kind of the device mode.
void ApiPrepareDevmodeBase(DriverContext* ctx);
// Clears the UI-mode bytes and the reset request, then by flags the user macro (0x1) or the
// quality planes (0x2 below level 6, not with 0x4), then recomputes the paper geometry.
void ApiResetDevmodeState(DriverContext* ctx, int32_t flags);
// With a user macro of 32-39 on: the four CMYK plane switches of that quality entry.
void ApiCopyQualityPlanes(DriverContext* ctx);
// Puts the shift direction and margin back to their model defaults unless shifting is offered.
void ApiResetShiftDefaults(DriverContext* ctx);
// The shift direction to its model default, every other margin and edge item to 0.
void ApiResetMargins(DriverContext* ctx);
// Runs the resolution rules again with the work prompt flag up.
void ApiRerunResolutionRules(DriverContext* ctx);
// Merges devmode (null: the current device mode) and validates against the model, keeping
// the types of greyed finishing switches; sets dmCollate from the sort switch. 1 done, 0 when
// memory ran out.
int32_t ApiRefreshModelDefaults(DriverContext* ctx, DEVMODEW* devmode);
// The merge itself, with the caller's custom paper dimensions kept; 1 done, 0.
int32_t ApiMergeAndValidate(DriverContext* ctx, DEVMODEW* devmode);

// ---- Quality data (api_quality.cpp) ----

// VRAXDrvSaveQualityData: the whole settings into the ApiState's saved copy. 1 done, 0 without
// ApiState or saved-settings buffer.
int32_t ApiSaveQualityData(DriverContext* ctx);
// VRAXDrvRestoreQualityData: the quality items (and the three macro items) from the saved
// copy, written without rules. 1 done, 0 as above.
int32_t ApiRestoreQualityData(DriverContext* ctx);
// The value of item in a settings image as the setting store reads it (integers extended to
// 64 bits, bits 0/1, texts and blocks the address of their bytes in the image); 0 when the
// item has no place in the image.
uint64_t ApiGetQualityItemValue(DriverContext* ctx, const SettingItem* item, const uint8_t* image);
// The item's bytes in the image; null when the image's header or the item's area is not ours.
const uint8_t* ApiLocateItemInImage(const SettingItem* item, const uint8_t* image);
