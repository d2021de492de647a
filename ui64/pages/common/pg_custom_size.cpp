// The custom paper size module: its hooks and the limits of its size edits. Placeholders
// until the module is built: no control has limits and every hook answers 0.
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"

// Will look the control up in the custom-size limit table of its page.
int PgGetFreeSizeEditLimits(DriverContext*, const ControlDesc*, int32_t*, int32_t*) { return 0; }

// Will keep the custom-size records in line with the settings.
int PgFreeSizeEventHook(DriverContext*, uint32_t, void*, void*) { return 0; }

// Placeholder until the custom paper size module is built: no limits found.
int PgGetFreeSizeLimits(DriverContext*, int32_t, int32_t, int32_t*, int32_t*, int) { return 0; }
