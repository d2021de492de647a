// The driver's own pages of the two property sheets, handed to the sheet host.
#include "ui64/engine/ui_page_engine.h"

// Placeholder until the sheets add their pages: none is added.
int UiAddSheetPages(DriverContext*, uint16_t) { return 0; }
