// The font substitution module's hooks. Placeholders until the module is built: every hook
// answers 0 and touches nothing.
#include "ui64/pages/common/pg_module_hooks.h"

// Will load and save the substitution table with the settings.
int PgFontSubstEventHook(DriverContext*, uint32_t, void*, void*) { return 0; }

#if defined(VRAX_BUILD_UI)
// Will drive the substitution table page.
int PgFontSubstControlHandler(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM,
                              void*) {
  return 0;
}
#endif
