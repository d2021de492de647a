// The miscellaneous pages module: its hooks, its Judge hook and what the settings readers need
// to know of its text items. The hooks of its pages are placeholders until they are built.
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"

// Copy-protect text and authentication user name: a stored empty text must clear them, so the
// device-settings reader reads them with a missing-key marker.
int PgIsBlankableTextItem(uint16_t item_id) {
  return item_id == kItmId_vdmCopyProtectChar || item_id == kItmId_wdmAuthenticationUserName;
}

int PgIsCopiesBelowCycle(DriverContext* ctx) {
  if (!ctx) return 0;
  auto copies = static_cast<int16_t>(ItmGetValue(ctx, kItmId_dmCopies, nullptr));
  auto cycle = static_cast<int16_t>(ItmGetValue(ctx, kItmId_vdmSeparationSheetCycle, nullptr));
  return copies < cycle ? 1 : 0;
}

uint32_t PgEvalMiscJudgeHook(DriverContext* ctx, uint16_t item_id) {
  if (item_id == kItmId_wdmJudgeHookUcf90) return static_cast<uint32_t>(PgIsCopiesBelowCycle(ctx));
  return 0;
}

void PgCopyCopiesToSeparationCycle(DriverContext* ctx) {
  if (!ctx) return;
  const auto copies = static_cast<int16_t>(ItmGetValue(ctx, kItmId_dmCopies, nullptr));
  if (copies > 0) {
    ItmSetValue(ctx, kItmId_vdmSeparationSheetCycle, static_cast<uint16_t>(copies));
  }
}

// Every build: 901. 250 and 324 open dialogs (the user interface's hook).
int PgMiscBuiltInFunc(DriverContext* ctx, uint16_t number, void*) {
  if (number != kPgFuncCopiesToCycle) return 0;
  PgCopyCopiesToSeparationCycle(ctx);
  return 1;
}

// Will answer the page events (without windows: 30, 32, 34, 35, 54, 66, 67, and in the interface
// also 17 and 21; never 14, the job-type sub-dialog).
int PgMiscEventHook(DriverContext*, uint32_t, void*, void*) { return 0; }
