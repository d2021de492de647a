// Tray and size-class rules. Holds a neutral body until the size-class tables and tray scans
// are built here; never writes a setting.
#include "common/items/cap_tray_rules.h"

// Will scan the fit-paper list of the fit target. This driver's list holds only its end
// mark, so no size is listed.
int32_t CapIsFitPaperListed(DriverContext*, int32_t) { return 0; }
