// The chapters, covers and slip-sheets module's hooks. Placeholders until the module is built:
// every hook answers 0 and touches nothing.
#include "ui64/pages/common/pg_module_hooks.h"

// Will run 300-307 (only 303-307 without windows).
int PgChapterBuiltInFunc(DriverContext*, uint16_t, void*) { return 0; }

// Will keep the chapter array in line with the settings transactions.
int PgChapterEventHook(DriverContext*, uint32_t, void*, void*) { return 0; }

#if defined(VRAX_BUILD_UI)
// Will drive the chapter page's controls.
int PgChapterControlHandler(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM,
                            void*) {
  return 0;
}
#endif
