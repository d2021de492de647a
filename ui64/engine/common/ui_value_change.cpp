// Value changes of the pages: the change state of the item rows and the built-in functions a
// model Action names. Built-in numbers 1-4 belong to the engine itself; every other number
// goes to the feature modules. Engine parts are placeholders until the engine is built.
#include "common/base/context.h"
#include "ui64/engine/common/ui_services.h"

// Placeholder until value changes are built: nothing is cleared.
void UiClearItemChangeBits(DriverContext*) {}

// Placeholder until value changes are built: nothing counts as changed.
int UiAnyItemChanged(DriverContext*) { return 0; }

// Will recompute the paper items for 1, 3 and 4 and raise state flag 0x10000000 for 2; every
// other number already goes to the feature modules.
void UiRunBuiltInFunc(DriverContext* ctx, uint16_t number) {
  if (!ctx || (number >= 1 && number <= 4)) return;
  UiRunUcfBuiltInFunc(ctx, number);
}
