// Defaults, reset and merge. Holds a neutral body until the defaults are built: fresh settings
// carry only their private header. Never writes the context's own settings.
#include "common/items/dm_defaults.h"

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/store/env_memory.h"

// Will fill the buffer from the printer's default device mode or the model's defaults.
uint8_t* DmCreateDefaultSettings(DriverContext* ctx, int) {
  if (!ctx) return nullptr;
  auto* settings = static_cast<uint8_t*>(EnvAllocZeroed(static_cast<int32_t>(DmGetSettingsSize())));
  if (settings) DmWritePrivateHeader(settings, ctx->modelRecord);
  return settings;
}

// Will merge the device mode into the settings; the settings stay as they are meanwhile.
int DmMergeDevmode(DriverContext*, DEVMODEW*, uint32_t) { return 1; }
// Will recompute the derived fields.
void DmSyncDerivedFields(DEVMODEW*, DriverContext*, int) {}
