// Propagation between settings that mirror each other: the public print quality and the
// driver's resolution pair. Writes through the setting store (marks and notifies).
#pragma once

#include "vxp/types.h"

struct DriverContext;

// dmPrintQuality into dmYResolution, vdmDstResolutionW and vdmDstResolutionH, and the balance
// macro that suits it unless the user chose a macro.
void DmSyncResolutionFromQuality(DEVMODEW* devmode, DriverContext* ctx);
// vdmDstResolutionW into vdmDstResolutionH, dmPrintQuality and dmYResolution.
void DmSyncQualityFromResolution(DEVMODEW* devmode, DriverContext* ctx);
