// The page and control tables of the property-sheet engine and their lookups: by dialog id,
// by page symbol, by control id and by the symbol a control is bound to. Owns no data of its
// own; searches the context's copy of the page table. Never hands out a row of another
// context. Placeholders until the engine is built: every lookup finds nothing.
#include "ui64/engine/common/ui_services.h"

// Will find the page of the context's page table with that dialog id.
PageDesc* UiFindPage(DriverContext*, uint16_t) { return nullptr; }

// Will find the first page whose symbol equals the name.
PageDesc* UiFindPageByName(DriverContext*, const char*) { return nullptr; }

// Will find the control with that id on the page, or on every page in table order.
ControlDesc* UiFindControl(DriverContext*, PageDesc*, uint16_t) { return nullptr; }

// Will find the control bound to the UI item number of the named symbol.
ControlDesc* UiFindControlBySymbolName(DriverContext*, PageDesc*, const char*) { return nullptr; }

// Will give the pages-per-sheet table; no rows until then.
const NupEntry* UiGetNupTable(int32_t* count) {
  if (count) *count = 0;
  return nullptr;
}
