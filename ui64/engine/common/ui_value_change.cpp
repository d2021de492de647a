// Value changes of the pages: the change state of the item rows and the built-in functions a
// model Action names. Built-in numbers 1-4 belong to the engine itself; every other number
// goes to the feature modules.
#include "common/base/context.h"
#include "common/items/dm_paper_fit.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_table.h"
#include "ui64/engine/common/ui_services.h"

namespace {

// Built-in function 2: the settings count as changed by the user.
constexpr uint32_t kSettingsCommittedFlag = 0x10000000;

}  // namespace

void UiClearItemChangeBits(DriverContext* ctx) {
  if (!ctx || !ctx->itemTable || !ctx->itemTable->rows) return;
  for (int64_t k = 0; k < ctx->itemTable->count; ++k) {
    ctx->itemTable->rows[k].stateBits &= ~kItmStateChangedMask;
  }
}

int UiAnyItemChanged(DriverContext* ctx) {
  if (!ctx || !ctx->itemTable || !ctx->itemTable->rows) return 0;
  for (int64_t k = 0; k < ctx->itemTable->count; ++k) {
    if (ctx->itemTable->rows[k].stateBits & kItmStateChangedMask) return 1;
  }
  return 0;
}

void UiRunBuiltInFunc(DriverContext* ctx, uint16_t number) {
  if (!ctx) return;
  switch (number) {
    case 1:
      DmApplyPaperChange(ctx, kDmPaperChangeGeometry);
      return;
    case 2:
      ItmAddStateFlags(ctx, kSettingsCommittedFlag);
      return;
    case 3:
      DmApplyPaperChange(ctx, kDmPaperChangeDocCustom);
      return;
    case 4:
      DmApplyPaperChange(ctx, kDmPaperChangeOutCustom);
      return;
    default:
      UiRunUcfBuiltInFunc(ctx, number);
      return;
  }
}
