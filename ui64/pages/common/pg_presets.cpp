// The presets module: its hooks and the list of the printer's presets in the settings ini.
// Placeholders until the module is built: nothing is touched.
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"

// Will append "PresetList<n>" with its name and comment and bump "Count" in the settings ini.
void PgAddPresetEntry(DriverContext*, const WCHAR*, const WCHAR*, const WCHAR*) {}

#if defined(VRAX_BUILD_UI)
// Will drive the preset page's controls.
int PgPresetControlHandler(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM,
                           void*) {
  return 0;
}

// Will grey the preset buttons as the settings change.
int PgPresetEventHook(DriverContext*, uint32_t, void*, void*) { return 0; }
#endif
