// The settings lock module's hooks that every build carries and the routines they run:
// built-in functions 312 and 10000-11976 and events 59 and 60. The lock pages live in the
// user-interface library.
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/store/stg_admin_locks.h"
#include "ui64/engine/common/ui_services.h"

void PgCopyValuesToLockItems(DriverContext* ctx) {
  if (!ctx) return;
  static constexpr struct {
    uint16_t lock, from;
  } kCopies[] = {
      {kItmId_wdmLock001Info, kItmId_dmDefaultSource},
      {kItmId_wdmLock002Info, kItmId_vdmMediaType},
      {kItmId_wdmLock003Info, kItmId_vdmNUPPOSTKind},
      {kItmId_wdmLock006Info, kItmId_vdmPrnMethod},
      {kItmId_wdmLock007Info, kItmId_vdmLockDstResolutionBoth},
      {kItmId_wdmLock008Info, kItmId_dmColor},
  };
  for (const auto& c : kCopies) ItmSetValue(ctx, c.lock, ItmGetValue(ctx, c.from, nullptr));
}

// Placeholder until the lock items' table of built-in functions is built: no number has a
// pair, nothing is reset.
int PgResetItemForAction(DriverContext*, uint16_t) { return 0; }

// Placeholders until the preset and quality lock rules are built: no entry file is touched.
void PgApplyPresetLocks(DriverContext*) {}
void PgApplyQualityLocks(DriverContext*) {}

// Every build: the values copied into the lock items, and a lock item's reset while the
// default-data lock is on. The stamp locks and the reload of the defaults belong to the page
// (the user interface's hook passes these numbers on).
int PgLockBuiltInFunc(DriverContext* ctx, uint16_t number, void*) {
  if (number == kUcfFuncLockRefresh) {
    PgCopyValuesToLockItems(ctx);
    return 1;
  }
  if (number >= kPgFuncLockItemFirst && number <= kPgFuncLockItemLast) {
    return ctx && StgGetVdmLock000InfoBitDefault(ctx) ? PgResetItemForAction(ctx, number) : 0;
  }
  return 0;
}

// Every build: the locks of the preset and quality entries.
int PgLockEventHook(DriverContext* ctx, uint32_t code, void*, void*) {
  if (code == kUcfEvLocksToPresets) {
    PgApplyPresetLocks(ctx);
    return 1;
  }
  if (code == kUcfEvLocksToQuality) {
    PgApplyQualityLocks(ctx);
    return 1;
  }
  return 0;
}
