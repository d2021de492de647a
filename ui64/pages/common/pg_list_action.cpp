// The programming interface's actions on the colour-profile list and the chapter list; the
// chapter editors they call (pg_chapters.cpp) show nothing in the builds without windows: a
// refused change answers its result code and leaves the list as it was. Every chapter write
// stays inside the array of wdmChapterMax + 1 entries; every text copy inside its buffer.
#include <climits>
#include <iterator>
#include <memory>

#include "common/base/api_state.h"
#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_paths.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_color_profiles.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/memory.h"
#include "vxp/text.h"

namespace {

// Action 2: the range text of one page or range, then the merge of that one page.
int AddChapter(DriverContext* ctx, PgListChapterBlock* block) {
  const uint32_t first = block->word[0];
  const uint32_t last = block->word[2];
  WCHAR texts[1][kPgChapterRangeChars] = {};
  PgFormatChapterRange(texts[0], first, last);
  PageDesc* page = UiFindPage(ctx, kPgPageChapters);
  if (!page) {
    block->word[3] = 1;  // without the chapters page nothing is merged
    return 1;
  }
  const uint32_t pages[2] = {first, 0};
  block->word[3] = static_cast<uint32_t>(PgMergeChapters(ctx, page, pages, nullptr, texts));
  return 1;
}

// Action 5: chapter n as the settings ini holds it.
void ReadChapter(DriverContext* ctx, PgListChapterReadArgs* args) {
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  const int32_t n = args->index;
  args->page = PgReadChapterInt(ctx, n, kPgChapterFieldPage, ini);
  args->kind = PgReadChapterInt(ctx, n, kPgChapterFieldKind, ini);
  args->tray = PgReadChapterInt(ctx, n, kPgChapterFieldTray, ini);
  args->print = PgReadChapterInt(ctx, n, kPgChapterFieldPrint, ini);
  args->lastPage = 0;
  if (args->kind == kPgChapterKindRange) {
    WCHAR text[kPgChapterRangeChars] = {};
    PgReadChapterText(ctx, n, ini, text, kPgChapterRangeChars);
    args->lastPage = PgChapterRangeEnd(text, args->page);
  }
}

}  // namespace

void PgFormatChapterRange(WCHAR* text, uint32_t first, uint32_t last) {
  if (!text) return;
  if (last == 0 || last == first) {
    VxpFormatW(text, kPgChapterRangeChars, u"%u", first);
  } else {
    VxpFormatW(text, kPgChapterRangeChars, u"%u-%u", first, last);
  }
}

int PgCompareChapterArrays(DriverContext* ctx, const ChapterEntry* a, const ChapterEntry* b) {
  if (!a || !b) return 1;
  // The arrays hold wdmChapterMax + 1 entries; a count above that reads no further.
  int32_t max = 0;
  PgGetChapterArray(ctx, &max);
  const int32_t count = PgGetChapterCount(ctx) < max ? PgGetChapterCount(ctx) : max;
  for (int32_t i = 0; i < count; ++i) {
    if (a[i].page != b[i].page || a[i].kind != b[i].kind || a[i].tray != b[i].tray ||
        a[i].print != b[i].print) {
      return 1;
    }
  }
  return 0;
}

int PgRemoveChapterAt(DriverContext* ctx, int32_t index) {
  int32_t max = 0;
  ChapterEntry* entries = PgGetChapterArray(ctx, &max);
  const int32_t count = PgGetChapterCount(ctx);
  if (!entries || index < 0 || index >= count || index >= max) return 1;
  std::unique_ptr<ChapterEntry[]> copy = PgCopyChapterEntries(entries, max);
  if (!copy) return 1;
  int32_t to = 0;
  for (int32_t from = 0; from < max && to < max - 1; ++from) {
    if (from != index) entries[to++] = copy[from];
  }
  for (; to < max; ++to) entries[to] = ChapterEntry{};
  int32_t remaining = 0;
  while (remaining < max && entries[remaining].page != 0) ++remaining;
  ctx->work->savedChapterCount = count;
  ItmSetValue(ctx, kItmId_wdmChapterNum, static_cast<uint64_t>(remaining));
  return 0;
}


int PgListAction(DriverContext* ctx, int32_t action, void* args) {
  if (!ctx || !args) return 0;
  switch (action) {
    case kPgListProfileCount:
      static_cast<PgListCountArgs*>(args)->count = PgGetColorProfileCount(ctx);
      return 1;
    case kPgListProfileName: {
      auto* a = static_cast<PgListProfileNameArgs*>(args);
      if (!a->text || a->capacity == 0) return 0;
      a->text[0] = 0;
      // Straight from the list: the profile being edited stays as it is, and an index past the
      // end names no profile.
      if (a->index < 0 || a->index >= PgGetColorProfileCount(ctx)) return 0;
      const int capacity = a->capacity > 0x7FFF ? 0x7FFF : static_cast<int>(a->capacity);
      PgReadColorProfileName(ctx, a->index, a->text, capacity);
      return 1;
    }
    case kPgListAddChapter:
      return AddChapter(ctx, static_cast<PgListChapterBlock*>(args));
    case kPgListDeleteChapter: {
      auto* block = static_cast<PgListChapterBlock*>(args);
      ApiState* state = PgGetApiState(ctx);
      if (!state) {
        block->word[1] = 1;  // a context the interface did not open has no list index
        return 1;
      }
      state->listIndex = static_cast<int32_t>(block->word[0]);
      block->word[1] = static_cast<uint32_t>(PgDeleteChapter(ctx));
      return 1;
    }
    case kPgListClearChapters:
      static_cast<PgListChapterBlock*>(args)->word[0] =
          static_cast<uint32_t>(PgClearChapters(ctx));
      return 1;
    case kPgListReadChapter:
      ReadChapter(ctx, static_cast<PgListChapterReadArgs*>(args));
      return 1;
    case kPgListCompareChapters: {
      auto* a = static_cast<PgListCompareArgs*>(args);
      a->result = PgCompareChapterArrays(ctx, a->a, a->b);
      return 1;
    }
    default:
      return 0;
  }
}
