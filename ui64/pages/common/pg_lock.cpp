// The settings lock module's hooks and the routines they run. The hooks of the user-interface
// build are placeholders until the lock page is built; the window-less builds keep built-in
// functions 312 and 10000-11976 and events 59 and 60.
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

#if defined(VRAX_BUILD_UI)
// Will run 312, 318-323, 326 and the lock items 10000-11976.
int PgLockBuiltInFunc(DriverContext*, uint16_t, void*) { return 0; }

// Will apply the administrator locks.
int PgLockEventHook(DriverContext*, uint32_t, void*, void*) { return 0; }
#else
// Without windows: the values copied into the lock items, and a lock item's reset while the
// default-data lock is on. The stamp locks and the reload of the defaults belong to the page.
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

// Without windows only the locks of the preset and quality entries.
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
#endif

#if defined(VRAX_BUILD_UI)
// Will drive the lock page's controls.
int PgLockControlHandler(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM, void*) {
  return 0;
}
#endif
