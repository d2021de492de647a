// The chapters, covers and slip-sheets module's hooks. Placeholders until the module is built,
// except the answer to the store's field-name passes: every other hook answers 0 and touches
// nothing.
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"

#include "common/items/itm_ids.h"
#include "common/items/itm_table.h"
#include "ui64/engine/common/ui_services.h"

// Will run 300-307 (only 303-307 without windows).
int PgChapterBuiltInFunc(DriverContext*, uint16_t, void*) { return 0; }

// A field-name pass of the device settings store carries only the chapter items: every other
// item is skipped and the walk of the modules ends here, so no item of another module is
// re-keyed to its field name. Will also keep the chapter array in line with the settings
// transactions.
int PgChapterEventHook(DriverContext*, uint32_t code, void* record, void*) {
  if ((code != kUcfEvStoreSaveItem && code != kUcfEvStoreLoadItem) || !record) return 0;
  auto* item = static_cast<UcfStoreItemRecord*>(record);
  uint64_t id = item->row ? item->row->id : 0;
  item->skip = (id < kItmId_wdmChapterNum || id > kItmId_wdmChapterUseTray8) ? 1 : 0;
  return 1;
}

#if defined(VRAX_BUILD_UI)
// The editors with windows (list selection, confirmations, messages). Placeholders until the
// chapter pages are built: nothing is merged, deleted or cleared.
int PgMergeChapters(DriverContext*, PageDesc*, const uint32_t*, void*,
                    const WCHAR (*)[kPgChapterRangeChars]) {
  return 1;
}
int PgDeleteChapter(DriverContext*) { return 1; }
int PgClearChapters(DriverContext*) { return 0; }

// Will drive the chapter page's controls.
int PgChapterControlHandler(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM,
                            void*) {
  return 0;
}
#endif
