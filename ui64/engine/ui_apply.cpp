// The apply work of the property sheets: the settings of a page stored where they belong.
#include "ui64/engine/ui_page_engine.h"

#include "ui64/engine/common/ui_services.h"

// Placeholder until the apply handlers are built: nothing is stored.
int UiApplySheet(DriverContext*) { return 0; }

// Placeholder until the apply handlers are built: nothing stored.
int UiSaveDeviceSettings(DriverContext*) { return 1; }
// Placeholder until the apply handlers are built: the result device mode copied out as it is.
int UiApplyDocumentDevmode(DriverContext* ctx) { return UiCopyResultDevmode(ctx); }
