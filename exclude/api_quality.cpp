// The saved copy of the settings and the return of its quality items. Placeholder until the
// quality calls are built: nothing is saved or restored.
#include "exclude/api_devmode.h"

int32_t ApiSaveQualityData(DriverContext*) { return 0; }

int32_t ApiRestoreQualityData(DriverContext*) { return 0; }
