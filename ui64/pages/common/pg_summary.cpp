// The settings summary module's hooks. Placeholder until the module is built: the hook answers
// 0 and touches nothing.
#include "ui64/pages/common/pg_module_hooks.h"

#if defined(VRAX_BUILD_UI)
// Will fill the summary list.
int PgSummaryControlHandler(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM,
                            void*) {
  return 0;
}

// Will build the summary text; the control keeps what it shows.
void PgBuildSettingsSummary(DriverContext*, PageDesc*, ControlDesc*) {}
#endif
