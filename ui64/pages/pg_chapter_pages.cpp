// The chapter, cover and slip-sheet pages: tray combos, the chapter rows and their commands.
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pages.h"

// Placeholder until the chapter pages are built: nothing is handled.
int PgChapterControlHandler(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM,
                            void*) {
  return 0;
}

namespace {
[[maybe_unused]] const int kHooked =
    PgSetModuleWindowHooks(kPgModuleChapters, nullptr, PgChapterControlHandler, nullptr);
}  // namespace
