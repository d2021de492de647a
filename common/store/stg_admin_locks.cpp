// The administrator's setting locks. Reads the lock bits through the setting store.
#include "common/store/stg_admin_locks.h"

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"

static int IsOn(DriverContext* ctx, uint32_t id) {
  if (!ctx) return 0;
  return ItmGetValue(ctx, id, nullptr) != 0;
}

int StgIsAnyLockBitSet(DriverContext* ctx) {
  if (!ctx) return 0;
  for (uint32_t id = kItmId_vdmLock000InfoBitDefault; id <= kItmId_vdmLock001InfoBit7; ++id) {
    if (IsOn(ctx, id)) return 1;
  }
  return 0;
}

uint32_t StgGetVdmLockInfoLockInfo(DriverContext* ctx) {
  if (!ctx) return 0;
  return static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmLockInfoLockInfo, nullptr));
}

int StgGetVdmLock000InfoBitDefault(DriverContext* ctx) { return IsOn(ctx, kItmId_vdmLock000InfoBitDefault); }
int StgGetVdmLock000InfoBitTray(DriverContext* ctx) { return IsOn(ctx, kItmId_vdmLock000InfoBitTray); }
int StgGetVdmLock000InfoBitMedia(DriverContext* ctx) { return IsOn(ctx, kItmId_vdmLock000InfoBitMedia); }
int StgGetVdmLock000InfoBitNupKind(DriverContext* ctx) { return IsOn(ctx, kItmId_vdmLock000InfoBitNupKind); }
int StgGetVdmLock000InfoBitNupKindAll(DriverContext* ctx) { return IsOn(ctx, kItmId_vdmLock000InfoBitNupKindAll); }
int StgGetVdmLock000InfoBitDuplex(DriverContext* ctx) { return IsOn(ctx, kItmId_vdmLock000InfoBitDuplex); }
int StgGetVdmLock000InfoBitPrintType(DriverContext* ctx) { return IsOn(ctx, kItmId_vdmLock000InfoBitPrintType); }
int StgGetVdmLock000InfoBitResolution(DriverContext* ctx) { return IsOn(ctx, kItmId_vdmLock000InfoBitResolution); }
int StgGetVdmLock001InfoBitColor(DriverContext* ctx) { return IsOn(ctx, kItmId_vdmLock001InfoBitColor); }

int StgIsOptionLocked(DriverContext*, const ControlDesc*) { return 0; }
int StgReadLockBitByte(HANDLE, uint8_t*, uint32_t) { return 0; }
int StgApplyLockedValues(HANDLE, DriverContext*) { return 1; }
int StgStoreLockedValues(HANDLE, DriverContext*) { return 1; }
int StgReadLockDefaultData(HANDLE, DriverContext*) { return 0; }
int StgWriteLockDefaultData(HANDLE, DriverContext*) { return 0; }
int EnvReadAuthenticationMode(HANDLE, uint32_t*) { return 0; }
void StgLoadFunctionPermissions(DriverContext*) {}
void StgLoadLockEnabledState(DriverContext*) {}
int EnvReadLockEnabledValue(uint32_t* state) {
  if (state) *state = 0;
  return 0;
}
