// The apply work of the property sheets: the settings of a page stored where they belong.
#include "ui64/engine/ui_page_engine.h"

// Placeholder until the apply handlers are built: nothing is stored.
int UiApplySheet(DriverContext*) { return 0; }
