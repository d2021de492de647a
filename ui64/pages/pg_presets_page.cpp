// The presets module on the property pages: the preset combos, icon list and buttons, and the
// save-preset page's name check.
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pages.h"

// Placeholder until the preset pages are built: nothing is handled.
int PgPresetControlHandler(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM,
                           void*) {
  return 0;
}

int PgCheckPresetName(DriverContext*, PageDesc*, ControlDesc*, int32_t) { return 0; }
void PgShowPresetOverwriteNote(DriverContext*) {}

namespace {
[[maybe_unused]] const int kHooked =
    PgSetModuleWindowHooks(kPgModulePresets, nullptr, PgPresetControlHandler, nullptr);
}  // namespace
