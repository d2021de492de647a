// The run-time flags set once per context when the first page initialises: the items' notify
// flags, the controls' flags, the settings several controls share and the picture dependency
// lists the page refresh reads.
#include "ui64/engine/ui_page_engine.h"

// Placeholder until the run-time flags are built: no flag is set.
void UiSetRuntimeFlags(DriverContext*) {}
