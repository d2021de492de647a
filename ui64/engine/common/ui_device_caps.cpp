// Device capabilities the common library asks the engine for: the resolution pairs of
// DC_ENUMRESOLUTIONS and whether a duplex unit is installed. Never writes past the caller's
// array. The resolution pairs are a placeholder until the capabilities are built.
#include "ui64/engine/common/ui_services.h"

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"

// Will count, and copy, the resolution pairs the device reports.
int UiCapsResolutions(DriverContext*, int32_t*, int) { return 0; }

// A duplex unit is installed.
int UiHasSourceOptionTypeDuplex(DriverContext* ctx) {
  return ctx && ItmGetValue(ctx, kItmId_vdmSourceOptionTypeDuplex, nullptr) != 0 ? 1 : 0;
}
