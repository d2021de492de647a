// Defaults, reset and merge of the settings: the fresh SettingsBuffer of a new context, from
// the printer's default device mode when it is compatible, else from the model's and the
// build's defaults. Never changes the context's own buffer while making a new one.
#pragma once

#include <cstdint>

struct DriverContext;

// A new SettingsBuffer (DmGetSettingsSize bytes) filled with defaults for the context mode
// 0-3, or null without a context or memory. The caller owns it.
uint8_t* DmCreateDefaultSettings(DriverContext* ctx, int kind);
// Resets the context's settings to the printer's and the model's defaults. Placeholder until
// the reset is built: it changes nothing.
void DmResetToDefaults(DriverContext* ctx);
