// The user quality list of the print-quality page: the check box, the owner-drawn list of the
// eight entries and the edit button, reached through the colour-matching module's hooks.
#include "ui64/pages/pg_pages.h"

// Placeholders until the list is built: nothing is handled.
int PgQualityListHandler(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}

int PgQualityListBuiltInFunc(DriverContext*, uint16_t) { return 0; }
