// Defaults, reset and merge of the settings: the fresh SettingsBuffer of a new context, from
// the printer's default device mode when it is compatible, else from the model's and the
// build's defaults. Never changes the context's own buffer while making a new one.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

// A new SettingsBuffer (DmGetSettingsSize bytes) filled with defaults for the context mode
// 0-3, or null without a context or memory. The caller owns it.
uint8_t* DmCreateDefaultSettings(DriverContext* ctx, int kind);

// Merges the device mode (null: the context's own) into the settings with the merge flags;
// 1 when merged.
int DmMergeDevmode(DriverContext* ctx, DEVMODEW* devmode, uint32_t flags);
// Recomputes the fields derived from others in the device mode.
void DmSyncDerivedFields(DEVMODEW* devmode, DriverContext* ctx, int mode);
