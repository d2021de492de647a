// The stamps and copy-protect pattern module's hooks. Placeholders until the module is built:
// every hook answers 0 and touches nothing.
#include "ui64/pages/common/pg_module_hooks.h"

// Will run built-in function 327 (the stamp list refresh).
int PgStampBuiltInFunc(DriverContext*, uint16_t, void*) { return 0; }

#if defined(VRAX_BUILD_UI)
// Will drive the stamp page's controls.
int PgStampControlHandler(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM,
                          void*) {
  return 0;
}

// Will grey the stamp buttons and draw the previews.
int PgStampEventHook(DriverContext*, uint32_t, void*, void*) { return 0; }
#endif
