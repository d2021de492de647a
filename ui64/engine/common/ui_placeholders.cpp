// Entry points of the property-sheet engine that the common library calls, holding neutral
// bodies until the engine is built in its own files. Never touches settings, pages or the
// printer: a placeholder answers "nothing found / nothing done".
#include "ui64/engine/common/ui_services.h"

// Will append an item's text, a paper size with its unit or a unit name by the decoration
// table; leaves the string as loaded until then.
void UiDecorateString(DriverContext*, UINT, WCHAR*, int) {}

// Will find the page of the context's page table with that dialog id.
PageDesc* UiFindPage(DriverContext*, uint16_t) { return nullptr; }

// Will find the first page whose symbol equals the name.
PageDesc* UiFindPageByName(DriverContext*, const char*) { return nullptr; }

// Will find the control with that id on the page, or on every page in table order.
ControlDesc* UiFindControl(DriverContext*, PageDesc*, uint16_t) { return nullptr; }

// Will find the control bound to the UI item number of the named symbol.
ControlDesc* UiFindControlBySymbolName(DriverContext*, PageDesc*, const char*) { return nullptr; }

// Will set the refresh-request and length notify flags of the items the pages listen to.
void UiSetRuntimeFlags(DriverContext*) {}

// Will rebuild the controls whose flags meet the requested refresh bits.
void UiRefreshPage(DriverContext*, PageDesc*, int) {}

// Will clear the change state of every row of the context's item table.
void UiClearItemChangeBits(DriverContext*) {}

// Will copy the printer's default device mode into the context's.
int UiLoadPrinterDefaultDevmode(DriverContext*) { return 0; }

// Will count, and copy, the resolution pairs the device reports.
int UiCapsResolutions(DriverContext*, int32_t*, int) { return 0; }

// Will read vdmSourceOptionTypeDuplex (10014).
int UiHasSourceOptionTypeDuplex(DriverContext*) { return 0; }

// Will recompute the paper items for 1, 3 and 4 and raise state flag 0x10000000 for 2; every
// other number already goes to the feature modules.
void UiRunBuiltInFunc(DriverContext* ctx, uint16_t number) {
  if (!ctx || (number >= 1 && number <= 4)) return;
  UiRunUcfBuiltInFunc(ctx, number);
}
