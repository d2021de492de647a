// Defaults, reset and merge. Holds a neutral body until the defaults are built: fresh settings
// carry only their private header. Never writes the context's own settings.
#include "items/dm_defaults.h"

#include "items/dm_layout.h"
#include "store/env_context.h"
#include "store/env_memory.h"

// Will fill the buffer from the printer's default device mode or the model's defaults.
uint8_t* DmCreateDefaultSettings(DriverContext* ctx, int) {
  if (!ctx) return nullptr;
  auto* settings = static_cast<uint8_t*>(EnvAllocZeroed(static_cast<int32_t>(DmGetSettingsSize())));
  if (settings) DmWritePrivateHeader(settings, ctx->modelRecord);
  return settings;
}
