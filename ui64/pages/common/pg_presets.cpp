// The presets module's list of the printer's presets in the settings ini. Placeholder until
// the module is built: the list is not touched.
#include "ui64/pages/common/pg_services.h"

// Will append "PresetList<n>" with its name and comment and bump "Count" in the settings ini.
void PgAddPresetEntry(DriverContext*, const WCHAR*, const WCHAR*, const WCHAR*) {}
