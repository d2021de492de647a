// The printer's default device mode as the apply handlers load it into a context. Never
// writes the printer. Placeholder until the engine is built: nothing is copied.
#include "ui64/engine/common/ui_services.h"

// Will copy the printer's default device mode into the context's.
int UiLoadPrinterDefaultDevmode(DriverContext*) { return 0; }
