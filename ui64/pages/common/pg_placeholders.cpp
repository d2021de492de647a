// Entry points of the feature modules that the common library calls, holding neutral bodies
// until each module is built in its own file. Never touches settings or files: a placeholder
// answers "nothing found / nothing done".
#include "ui64/pages/common/pg_services.h"

// Will ask the colour-matching module (1291-1306) or the miscellaneous module (1403-1418).
uint32_t PgEvalUcfJudgeHook(DriverContext*, uint16_t) { return 0; }

// Will look the control up in the custom-size limit table of its page.
int PgGetFreeSizeEditLimits(DriverContext*, const ControlDesc*, int32_t*, int32_t*) { return 0; }

// Will append "PresetList<n>" with its name and comment and bump "Count" in the settings ini.
void PgAddPresetEntry(DriverContext*, const WCHAR*, const WCHAR*, const WCHAR*) {}

// Copy-protect text and authentication user name: a stored empty text must clear them, so the
// device-settings reader reads them with a missing-key marker.
int PgIsBlankableTextItem(uint16_t item_id) { return item_id == 524 || item_id == 1112; }

// Will fill the chapter array from the ini file and return wdmChapterNum.
int PgLoadChapters(DriverContext*, const WCHAR*) { return 0; }

// Will write the chapter array into the ini file.
void PgSaveChapters(DriverContext*, const WCHAR*) {}
