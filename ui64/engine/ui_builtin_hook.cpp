// The built-in control hook at the head of the control-message chain: the page texts it fills
// at WM_INITDIALOG. It never ends the chain.
#include "ui64/engine/ui_page_engine.h"

// Placeholder until the built-in control hook is built: handles nothing.
int UiBuiltInControlHook(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
  return 0;
}
