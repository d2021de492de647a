// The installable options module's hooks. Placeholder until the module is built: the hook
// answers 0 and touches nothing.
#include "ui64/pages/common/pg_module_hooks.h"

#if defined(VRAX_BUILD_UI)
// Will drive the installable-options list.
int PgOptionListControlHandler(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM,
                               void*) {
  return 0;
}
#endif
