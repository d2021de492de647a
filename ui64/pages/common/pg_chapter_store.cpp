// The chapter store: the chapter, cover and slip-sheet array of a context and its keys in an
// ini file. Placeholders until the store is built: no chapter is read or written.
#include "ui64/pages/common/pg_services.h"

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"

// Will fill the chapter array from the ini file and return wdmChapterNum.
int PgLoadChapters(DriverContext*, const WCHAR*) { return 0; }

// Will write the chapter array into the ini file.
void PgSaveChapters(DriverContext*, const WCHAR*) {}

// Until the store is built the array is whatever the context holds (tests hand one in).
const ChapterEntry* PgGetChapterEntry(DriverContext* ctx, int32_t index) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->work->chapters == nullptr || index < 0) {
    return nullptr;
  }
  int64_t count = static_cast<int64_t>(ItmGetValue(ctx, kItmId_wdmChapterNum, nullptr));
  if (index >= count) return nullptr;
  return &ctx->work->chapters[index];
}
