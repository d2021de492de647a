// The run-time notify flags of the items the pages listen to, set once per context when the
// first page initialises. Placeholder until the engine is built: no flag is set.
#include "ui64/engine/common/ui_services.h"

// Will set the refresh-request and length notify flags of the items the pages listen to.
void UiSetRuntimeFlags(DriverContext*) {}
