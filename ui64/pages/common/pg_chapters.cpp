// The chapters, covers and slip-sheets module's hooks. Placeholders until the module is built,
// except the answer to the store's field-name passes: every other hook answers 0 and touches
// nothing.
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"

#include <algorithm>
#include <iterator>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "ui64/engine/common/ui_services.h"

namespace {

// The media-type items of the covers and inserts, in the order the copy writes them: front
// cover, back cover, mark sheet, chapter, reverse cover; built-ins 303-307 name them in turn.
constexpr uint16_t kCoverMediaItems[] = {
    kItmId_vdmCoverMediaType,   kItmId_vdmBackCoverMediaType,    kItmId_vdmMPInputMediaType,
    kItmId_vdmChapterMediaType, kItmId_vdmReverseCoverMediaType,
};
static_assert(std::size(kCoverMediaItems) == kPgFuncCoverMediaLast - kPgFuncCoverMediaFirst + 1);

}  // namespace

void PgCopyMediaTypeToCovers(DriverContext* ctx, uint16_t item_id) {
  if (!ctx || std::find(std::begin(kCoverMediaItems), std::end(kCoverMediaItems), item_id) ==
                  std::end(kCoverMediaItems))
    return;
  const uint64_t value = ItmGetValue(ctx, item_id, nullptr);
  for (uint16_t target : kCoverMediaItems) {
    if (target != item_id) ItmSetValue(ctx, target, value);
  }
}

#if defined(VRAX_BUILD_UI)
// Will run 300-307.
int PgChapterBuiltInFunc(DriverContext*, uint16_t, void*) { return 0; }
#else
// Without windows only the media-type copies: the page list (300-302) has no list box here and
// the interface reaches it through PgListAction.
int PgChapterBuiltInFunc(DriverContext* ctx, uint16_t number, void*) {
  if (number < kPgFuncCoverMediaFirst || number > kPgFuncCoverMediaLast) return 0;
  PgCopyMediaTypeToCovers(ctx, kCoverMediaItems[number - kPgFuncCoverMediaFirst]);
  return 1;
}
#endif

// A field-name pass of the device settings store carries only the chapter items: every other
// item is skipped and the walk of the modules ends here, so no item of another module is
// re-keyed to its field name. Will also keep the chapter array in line with the settings
// transactions (without windows never events 1-3 and 25-27: the private buffer, the list box
// and the transaction snapshots of the chapter array belong to the pages).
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
#endif
