// The settings lock module's hooks. Placeholders until the module is built: every hook
// answers 0 and touches nothing.
#include "ui64/pages/common/pg_module_hooks.h"

// Will run 312, 318-323, 326 and the lock items 10000-11976 (only 312 and
// 10000-11976 without windows).
int PgLockBuiltInFunc(DriverContext*, uint16_t, void*) { return 0; }

// Will apply the administrator locks (only events 59 and 60 without windows).
int PgLockEventHook(DriverContext*, uint32_t, void*, void*) { return 0; }

#if defined(VRAX_BUILD_UI)
// Will drive the lock page's controls.
int PgLockControlHandler(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM, void*) {
  return 0;
}
#endif
