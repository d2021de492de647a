// Page refresh: brings a page's controls in line with the settings and the model's rules after
// every change and whenever the page is shown: hide and grey states, enabled and shown windows,
// lock marks and values. Never stores a setting.
#include "ui64/engine/ui_page_engine.h"

// Placeholder until the page refresh is built: nothing is redrawn.
void UiRefreshPage(DriverContext*, PageDesc*, int) {}
