// The font substitution module's hook that every build carries. The substitution pages live
// in the user-interface library.
#include "ui64/pages/common/pg_module_hooks.h"

// Will load and save the substitution table with the settings.
int PgFontSubstEventHook(DriverContext*, uint32_t, void*, void*) { return 0; }
