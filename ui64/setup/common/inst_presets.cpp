// The one-time refresh of the printer's default presets when a sheet opens. Placeholder until
// installation is built: no preset is touched.
#include "ui64/setup/common/inst_services.h"

// Will rebuild the preset list once per printer when a sheet opens.
void InstRefreshPresetsOnce(DriverContext*, int) {}
