// Value changes of the pages: the change state of the item rows and the built-in functions a
// model Action names. Built-in numbers 1-4 belong to the engine itself; every other number
// goes to the feature modules. Engine parts are placeholders until the engine is built.
#include "common/base/context.h"
#include "ui64/engine/common/ui_services.h"

// Will clear the change state of every row of the context's item table.
void UiClearItemChangeBits(DriverContext*) {}

// Will recompute the paper items for 1, 3 and 4 and raise state flag 0x10000000 for 2; every
// other number already goes to the feature modules.
void UiRunBuiltInFunc(DriverContext* ctx, uint16_t number) {
  if (!ctx || (number >= 1 && number <= 4)) return;
  UiRunUcfBuiltInFunc(ctx, number);
}
