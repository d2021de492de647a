// The custom paper size module's limits for the size edits of its pages. Placeholder until
// the module is built: no control has limits.
#include "ui64/pages/common/pg_services.h"

// Will look the control up in the custom-size limit table of its page.
int PgGetFreeSizeEditLimits(DriverContext*, const ControlDesc*, int32_t*, int32_t*) { return 0; }
