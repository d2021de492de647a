// Device capabilities the common library asks the engine for: the resolution pairs of
// DC_ENUMRESOLUTIONS and whether a duplex unit is installed. Never writes past the caller's
// array. Placeholders until the capabilities are built: nothing is reported.
#include "ui64/engine/common/ui_services.h"

// Will count, and copy, the resolution pairs the device reports.
int UiCapsResolutions(DriverContext*, int32_t*, int) { return 0; }

// Will read vdmSourceOptionTypeDuplex (10014).
int UiHasSourceOptionTypeDuplex(DriverContext*) { return 0; }
