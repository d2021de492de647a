// Page refresh: brings a page's controls in line with the settings after every change and
// whenever the page is shown. Never stores a setting. Placeholder until the engine is built:
// nothing is redrawn.
#include "ui64/engine/common/ui_services.h"

// Will rebuild the controls whose flags meet the requested refresh bits.
void UiRefreshPage(DriverContext*, PageDesc*, int) {}
