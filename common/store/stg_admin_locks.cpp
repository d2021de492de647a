// The administrator's setting locks. Reads the lock bits through the setting store; writes
// nothing.
#include "common/store/stg_admin_locks.h"

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"

int StgGetVdmLock000InfoBitResolution(DriverContext* ctx) {
  if (!ctx) return 0;
  return ItmGetValue(ctx, kItmId_vdmLock000InfoBitResolution, nullptr) != 0;
}
