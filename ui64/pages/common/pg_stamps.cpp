// The stamps module's hook that every build carries: built-in function 327 keeps the selected
// stamp entry in step with the settings. The stamp pages live in the user-interface library.
// Never writes an entry while stamping is off or the selection lies beyond the list.
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/store/stg_stamps.h"
#include "ui64/pages/common/pg_module_hooks.h"

namespace {
constexpr uint16_t kFuncSaveSelectedStamp = 327;
}  // namespace

int PgStampBuiltInFunc(DriverContext* ctx, uint16_t number, void*) {
  if (number != kFuncSaveSelectedStamp) return 0;
  if (!ctx) return 1;
  if (ItmGetValue(ctx, kItmId_vdmFuncSelectWaterMark, nullptr) == 0) return 1;
  const auto id = static_cast<int32_t>(ItmGetValue(ctx, kItmId_vdmWmID, nullptr));
  if (id < StgGetStampCount(ctx)) StgSaveStamp(ctx, id);
  return 1;
}
