// Items 63 (what a tray holds and the custom sizes it takes) and 67 (one chapter of the
// chapter list). The tray must be one the printer offers; the chapter index one that exists.
#include <cstring>
#include <memory>
#include <new>

#include "common/base/context.h"
#include "common/items/dm_item_rules.h"
#include "common/items/dm_propagate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_units.h"
#include "exclude/api_checks.h"
#include "exclude/api_composite.h"
#include "exclude/api_status_records.h"
#include "ui64/pages/common/pg_services.h"
#include "vraxapi.h"

namespace {

using Tray = VRAXAPI_TRAY_INFO_RECORD;
using Chapter = VRAXAPI_CHAPTER_RECORD;

constexpr uint32_t Off(size_t offset) { return static_cast<uint32_t>(offset); }

constexpr uint32_t kCapsSources = 2;
// Tray 4 stands twice in the tray table; its second place counts only while the model shows
// that source option.
constexpr int32_t kTrayTwice = 4;
constexpr int32_t kTrayTwiceMain = 27;
constexpr uint16_t kTrayTwiceOption = 8;
// Limit rows for the NT family and for every system; limit kind 1 fills the first group.
constexpr int16_t kOsNt = 2;
constexpr int16_t kOsAll = 3;
constexpr int16_t kLimitKindFirst = 1;
constexpr uint32_t kChapterRangeKind = 3;

// 1 when capability 2 lists the tray, 0 when not, -1 when its list cannot be held.
int32_t IsOfferedTray(DriverContext* ctx, int32_t tray) {
  const int32_t count = ApiCompositeAskCaps(ctx, kCapsSources, nullptr);
  if (count <= 0) return 0;
  std::unique_ptr<int32_t[]> list(new (std::nothrow) int32_t[count]());
  if (!list) return -1;
  const int32_t filled = ApiCompositeAskCaps(ctx, kCapsSources, list.get());
  for (int32_t i = 0; i < filled && i < count; ++i) {
    if (list[i] == tray) return 1;
  }
  return 0;
}

// The last page of a range text "a-b" (the whole text without "-"); first when empty.
uint32_t RangeEndPage(const WCHAR* range, uint32_t first) {
  if (!range || !range[0]) return first;
  const WCHAR* p = range;
  for (const WCHAR* q = range; *q; ++q) {
    if (*q == u'-') p = q + 1;
  }
  uint32_t page = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) page = page * 10 + static_cast<uint32_t>(*p - u'0');
  return page;
}

}  // namespace

int32_t ApiGetTrayInfo(DriverContext* ctx, uint32_t, void* record, int32_t version) {
  constexpr int32_t kSize = sizeof(Tray);
  if (!record) return kSize;
  ApiPutRecordU32(record, Off(offsetof(Tray, version)), static_cast<uint32_t>(version));
  const int32_t tray = static_cast<int32_t>(ApiGet32(record, Off(offsetof(Tray, tray))));
  const int32_t offered = IsOfferedTray(ctx, tray);
  if (offered < 0) return -1;
  if (offered == 0) return ApiCompositeFail(ctx, VRAXAPI_ERR_REFUSED);
  std::memset(static_cast<uint8_t*>(record) + offsetof(Tray, paper), 0,
              sizeof(Tray) - offsetof(Tray, paper));

  const bool second_place = ExcIsFeatureOptionHidden(kItmId_dmDefaultSource, kTrayTwiceOption,
                                                     ctx) == 0;
  for (int32_t p = 0; p < kApiTrayPositions; ++p) {
    if (ApiTrayCodeTable[p] != tray) continue;
    if (tray == kTrayTwice && p != kTrayTwiceMain && !second_place) continue;
    const uint32_t at = static_cast<uint32_t>(p);
    ApiPutRecordU32(record, Off(offsetof(Tray, paper)),
                    ApiGetStored(ctx, kItmId_vdmTray1Paper + at));
    ApiPutRecordU32(record, Off(offsetof(Tray, orientation)),
             ApiGetStored(ctx, kItmId_vdmTrayOrient0 + at));
    ApiPutRecordU32(record, Off(offsetof(Tray, media)),
                    ApiGetStored(ctx, kItmId_vdmTray1Media + at));
    ApiPutRecordU32(record, Off(offsetof(Tray, lock)), ApiGetStored(ctx, kItmId_vdmTrayLock0 + at));
  }

  const FreeSizeLimitEntry* table = PgGetModelSizeLimitTable(ctx);
  if (!table) table = PgGetFreeSizeLimitTable();
  bool first_done = false, second_done = false;
  for (const FreeSizeLimitEntry* row = table; row && row->tray != 0; ++row) {
    if ((row->osKind != kOsNt && row->osKind != kOsAll) || row->tray != tray) continue;
    const bool first = row->orientation == kLimitKindFirst;
    if (first ? first_done : second_done) continue;
    const size_t group = first ? offsetof(Tray, limits1) : offsetof(Tray, limits2);
    for (uint32_t i = 0; i < 4; ++i) {
      ApiPutRecordU32(record, Off(group) + 4 * i,
               static_cast<uint32_t>(ItmGetDisplayLength(ctx, 0, row->lengths[i])));
    }
    (first ? first_done : second_done) = true;
    if (first_done && second_done) break;
  }
  return kSize;
}

int32_t ApiGetChapter(DriverContext* ctx, uint32_t id, void* record, int32_t version) {
  const int32_t size = ApiCheckRecordSize(ctx, id, version);
  if (size < 0 || !record) return size;
  // The chapter list may have changed on disk since the handle last read it.
  if (ctx->work) ctx->work->chaptersLoaded = 0;
  ItmEnsureChapterDataLoaded(ctx);
  const uint32_t count = ApiGetStored(ctx, kItmId_wdmChapterNum);
  const uint32_t index = ApiGet32(record, Off(offsetof(Chapter, index)));
  if (count < index) return ApiCompositeFail(ctx, VRAXAPI_ERR_REFUSED);
  ItmRevalidateChapters(ctx);
  ExcSaveWdmItems(ctx);
  ApiPutRecordU32(record, Off(offsetof(Chapter, chapterSwitch)),
           ApiGetStored(ctx, kItmId_vdmFuncSelectChapter));
  ApiPutRecordU32(record, Off(offsetof(Chapter, count)), ApiGetStored(ctx, kItmId_wdmChapterNum));
  if (index == 0) return size;
  const ChapterEntry* entry = PgGetChapterEntry(ctx, static_cast<int32_t>(index) - 1);
  if (!entry) return -1;
  ApiPutRecordU32(record, Off(offsetof(Chapter, startPage)), entry->page);
  ApiPutRecordU32(record, Off(offsetof(Chapter, kind)), entry->kind);
  ApiPutRecordU32(record, Off(offsetof(Chapter, tray)), entry->tray);
  ApiPutRecordU32(record, Off(offsetof(Chapter, printSide)), entry->print);
  if (size >= static_cast<int32_t>(sizeof(Chapter))) {
    ApiPutRecordU32(record, Off(offsetof(Chapter, endPage)),
             entry->kind == kChapterRangeKind ? RangeEndPage(entry->rangeText, entry->page) : 0);
  }
  return size;
}
