// The installable-options page: the option list, its switching rules and the tray list.
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pages.h"

// Placeholder until the options page is built: nothing is handled.
int PgOptionListControlHandler(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM,
                               void*) {
  return 0;
}

namespace {
[[maybe_unused]] const int kHooked =
    PgSetModuleWindowHooks(kPgModuleOptions, nullptr, PgOptionListControlHandler, nullptr);
}  // namespace
