// The stamp and copy-protect previews drawn over a picture control's thumbnail.
#include "ui64/pages/pg_pages.h"

// Placeholders until the previews are built: nothing is drawn.
int PgDrawStampPreview(DriverContext*, ControlDesc*, int32_t, int32_t, HDC, const RECT*) {
  return 0;
}

int PgDrawCopyProtectPreview(DriverContext*, ControlDesc*, int32_t, int32_t, HDC, const RECT*) {
  return 0;
}
