// The stamps module's hook that every build carries: built-in function 327 keeps the selected
// stamp entry in step with the settings. The stamp pages live in the user-interface library.
#include "ui64/pages/common/pg_module_hooks.h"

// Will save the selected stamp entry (function 327).
int PgStampBuiltInFunc(DriverContext*, uint16_t, void*) { return 0; }
