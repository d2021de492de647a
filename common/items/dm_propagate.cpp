// Propagation between mirrored settings. Works on the context's own settings; the device-mode
// argument names them for callers that hold it and is not read separately.
#include "common/items/dm_propagate.h"

#include "common/items/dm_fields.h"
#include "common/items/dm_item_rules.h"

void DmSyncResolutionFromQuality(DEVMODEW*, DriverContext* ctx) {
  if (!ctx) return;
  int32_t quality = DmGetPrintQuality(ctx);
  DmSetYResolution(ctx, quality);
  DmSetDstResolutionW(ctx, quality);
  DmSetDstResolutionH(ctx, quality);
  DmApplyBalanceMacro(quality, ctx);
}

void DmSyncQualityFromResolution(DEVMODEW*, DriverContext* ctx) {
  if (!ctx) return;
  int32_t width = DmGetDstResolutionW(ctx);
  DmSetDstResolutionH(ctx, width);
  DmSetPrintQuality(ctx, width);
  DmSetYResolution(ctx, width);
}
