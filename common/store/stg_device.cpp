// The device settings store. Loading holds a neutral body until the store is built; the
// release of the font-list buffers is complete. Never frees a buffer twice: a buffer is
// reached only through its handle, which is forgotten when the buffer is freed.
#include "common/store/stg_device.h"

#include <cstdint>
#include <initializer_list>

#include "common/base/context.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"

// Will load the stored items, the font tables and the bidirectional information file.
int StgLoadDeviceSettings(DriverContext*) { return 1; }

void StgFreeFontTableBuffers(DriverContext* ctx) {
  if (!ctx || !ctx->settings) return;
  for (uint32_t id : {kItmId_vdmDeviceFont, kItmId_vdmOptionFont, kItmId_vdmFontTable}) {
    auto handle = static_cast<uint32_t>(ItmGetValue(ctx, id, nullptr));
    if (!handle) continue;
    ItmFreeFontBuffer(ctx, handle);
    ItmSetValue(ctx, id, 0);
  }
}
