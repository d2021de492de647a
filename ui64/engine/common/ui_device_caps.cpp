// Device capabilities the common library asks the engine for: the paper, bin and resolution
// lists, the paper extents and limits, and whether a duplex unit is installed. Never writes
// past the caller's array. The lists are placeholders until the capabilities are built: they
// answer -1 (the resolution pairs 0) and write nothing.
#include "ui64/engine/common/ui_services.h"

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"

// Will count, and copy, the resolution pairs the device reports.
int UiCapsResolutions(DriverContext*, int32_t*, int) { return 0; }

// A duplex unit is installed.
int UiHasSourceOptionTypeDuplex(DriverContext* ctx) {
  return ctx && ItmGetValue(ctx, kItmId_vdmSourceOptionTypeDuplex, nullptr) != 0 ? 1 : 0;
}

int32_t UiCapsPapers(DriverContext*, uint16_t*, uint32_t) { return -1; }
int32_t UiCapsPaperSizes(DriverContext*, int32_t*, uint32_t) { return -1; }
int32_t UiCapsPaperNames(DriverContext*, WCHAR*, uint32_t, uint32_t) { return -1; }
int32_t UiCapsBins(DriverContext*, uint16_t*, uint32_t) { return -1; }
int32_t UiCapsBinNames(DriverContext*, WCHAR*, uint32_t, uint32_t) { return -1; }
int32_t UiListResolutions(DriverContext*, int32_t*, int) { return -1; }
int32_t UiCapsExtent(DriverContext*, int16_t*, int) { return -1; }
int UiGetLongExtent(DriverContext*, int32_t*, int) { return 0; }
int UiTestBit(uint64_t, int) { return 0; }

void UiGetPaperLimits(DriverContext*, POINT* minimum, POINT* maximum) {
  if (minimum) *minimum = POINT{0, 0};
  if (maximum) *maximum = POINT{0, 0};
}
int32_t UiGetMinWidth(DriverContext*) { return 0; }
int32_t UiGetMinLength(DriverContext*) { return 0; }
int32_t UiGetMaxWidth(DriverContext*) { return 0; }
int32_t UiGetMaxLength(DriverContext*) { return 0; }
