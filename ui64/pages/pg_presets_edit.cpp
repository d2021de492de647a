// The edit-presets dialog: reorder, delete, load and rebuild the printer's preset list, and
// the greying of its buttons.
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pages.h"

// Placeholders until the edit-presets dialog is built.
int PgEditPresetsHandler(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}
int PgPresetEventHook(DriverContext*, uint32_t, void*, void*) { return 0; }
void PgSwapPresetListItems(DriverContext*, ControlDesc*, int32_t, int32_t) {}
void PgWritePresetNameComment(DriverContext*, ControlDesc*, int32_t, const WCHAR*,
                              const WCHAR*) {}
void PgDeletePresetEntry(DriverContext*, ControlDesc*, int32_t) {}
void PgImportPresetFiles(DriverContext*, PageDesc*, ControlDesc*, const WCHAR*, uint16_t) {}

namespace {
[[maybe_unused]] const int kHooked =
    PgSetModuleWindowHooks(kPgModulePresets, nullptr, nullptr, PgPresetEventHook);
}  // namespace
