// The settings summary module: the read-only texts that sum up the current settings.
#include "ui64/pages/pg_pages.h"

// Placeholder until the summary is built: the control keeps what it shows.
void PgBuildSettingsSummary(DriverContext*, PageDesc*, ControlDesc*) {}
