// The programming interface's actions on the colour-profile list and the chapter list, and the
// window-less chapter editors they use. Nothing here opens a window or shows a message: a
// refused change answers its result code and leaves the list as it was. Every chapter write
// stays inside the array of wdmChapterMax + 1 entries; every text copy inside its buffer.
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "common/base/api_state.h"
#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_paths.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/memory.h"
#include "vxp/text.h"

namespace {

constexpr uint16_t kChapterPage = 1044;  // the chapters dialog
// The editors of the builds without windows use these.
[[maybe_unused]] constexpr uint16_t kChapterListControl = 2800;
[[maybe_unused]] constexpr int32_t kMaxNewPages = 512;  // values one merge reads at most

// wdmChapterMax as a count of entries; 0 when it is not positive.
int32_t ChapterMax(const DriverContext* ctx) {
  const int32_t max = static_cast<int16_t>(ItmGetValue(ctx, kItmId_wdmChapterMax, nullptr));
  return max > 0 ? max : 0;
}

int32_t ChapterCount(const DriverContext* ctx) {
  const int32_t count = static_cast<int16_t>(ItmGetValue(ctx, kItmId_wdmChapterNum, nullptr));
  return count > 0 ? count : 0;
}

// The context's chapter array of wdmChapterMax + 1 entries, made on first use, and in *max
// the entries that may be used: wdmChapterMax, but never more than the array holds besides its
// ending entry (the count may have been raised after the array was made). Null when the
// context has no WorkBlock, no capacity or no memory.
ChapterEntry* ChapterArray(DriverContext* ctx, int32_t* max) {
  *max = 0;
  if (!ctx || !ctx->work) return nullptr;
  int32_t usable = ChapterMax(ctx);
  if (usable == 0) return nullptr;
  if (!ctx->work->chapters) {
    ctx->work->chapters = static_cast<ChapterEntry*>(
        GlobalAlloc(GPTR, static_cast<SIZE_T>(usable + 1) * sizeof(ChapterEntry)));
    if (!ctx->work->chapters) return nullptr;
  }
  const SIZE_T held = GlobalSize(ctx->work->chapters) / sizeof(ChapterEntry);
  if (held == 0) return nullptr;
  if (held - 1 < static_cast<SIZE_T>(usable)) usable = static_cast<int32_t>(held - 1);
  *max = usable;
  return usable > 0 ? ctx->work->chapters : nullptr;
}

ApiState* StateOf(const DriverContext* ctx) {
  return ctx && ctx->work ? static_cast<ApiState*>(ctx->work->apiHandleState) : nullptr;
}

// The end page of a range text: the number after its '-', or the text's own number.
int32_t RangeEnd(const WCHAR* text, int32_t start) {
  if (!text || !text[0]) return start;
  const WCHAR* p = text;
  for (int32_t i = 0; i < kPgChapterRangeChars && text[i]; ++i) {
    if (text[i] == u'-') {
      p = text + i + 1;
      break;
    }
  }
  return static_cast<int32_t>(VxpWcsToLong(p, nullptr, 10));
}

// A copy of the first count entries; null without memory.
std::unique_ptr<ChapterEntry[]> CopyEntries(const ChapterEntry* from, int32_t count) {
  std::unique_ptr<ChapterEntry[]> copy(new (std::nothrow) ChapterEntry[count]);
  if (copy) memcpy(copy.get(), from, sizeof(ChapterEntry) * static_cast<size_t>(count));
  return copy;
}

// Action 2: the range text of one page or range, then the merge of that one page.
int AddChapter(DriverContext* ctx, PgListChapterBlock* block) {
  const uint32_t first = block->word[0];
  const uint32_t last = block->word[2];
  WCHAR texts[1][kPgChapterRangeChars] = {};
  PgFormatChapterRange(texts[0], first, last);
  PageDesc* page = UiFindPage(ctx, kChapterPage);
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
    args->lastPage = RangeEnd(text, args->page);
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
  const int32_t max = ChapterMax(ctx);
  const int32_t count = ChapterCount(ctx) < max ? ChapterCount(ctx) : max;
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
  ChapterEntry* entries = ChapterArray(ctx, &max);
  const int32_t count = ChapterCount(ctx);
  if (!entries || index < 0 || index >= count || index >= max) return 1;
  std::unique_ptr<ChapterEntry[]> copy = CopyEntries(entries, max);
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

#if !defined(VRAX_BUILD_UI)

namespace {

int32_t ItemInt(const DriverContext* ctx, uint32_t id) {
  return static_cast<int32_t>(ItmGetValue(ctx, id, nullptr));
}

void SetRangeText(ChapterEntry* entry, const WCHAR* text) {
  memset(entry->rangeText, 0, sizeof entry->rangeText);
  if (!text) return;
  for (int32_t i = 0; i + 1 < kPgChapterRangeChars && text[i]; ++i) entry->rangeText[i] = text[i];
}

constexpr uint32_t kUseTrayItems[] = {
    kItmId_wdmChapterUseTray1, kItmId_wdmChapterUseTray2, kItmId_wdmChapterUseTray3,
    kItmId_wdmChapterUseTray4, kItmId_wdmChapterUseTray5, kItmId_wdmChapterUseTray6,
    kItmId_wdmChapterUseTray7, kItmId_wdmChapterUseTray8,
};

int32_t ChapterTrayIndex(DriverContext* ctx, uint16_t tray) {
  SettingItem* row = ItmFindById(ctx, kItmId_wdmChapterTray);
  return PgGetTrayIndex(static_cast<uint32_t>(ItmMapToShownValue(ctx, row, tray)));
}

// The tray rules over the merged list: no more distinct trays than wdmChapterTrayMax (their
// list is rewritten), and no tray printed both on one side (1) and on both sides (2).
bool TraysAcceptable(DriverContext* ctx, const ChapterEntry* entries, int32_t count) {
  const int32_t tray_max =
      static_cast<int32_t>(ItmGetShownValue(ctx, kItmId_wdmChapterTrayMax, nullptr));
  int32_t seen[std::size(kUseTrayItems)] = {};
  int32_t distinct = 0;
  for (int32_t i = 0; i < count && entries[i].page != 0; ++i) {
    if (entries[i].kind != 0) continue;
    const int32_t index = ChapterTrayIndex(ctx, entries[i].tray);
    bool known = false;
    for (int32_t k = 0; k < distinct; ++k) known = known || seen[k] == index;
    if (known) continue;
    if (distinct + 1 > tray_max || distinct >= static_cast<int32_t>(std::size(kUseTrayItems))) {
      return false;
    }
    seen[distinct++] = index;
    ItmSetValue(ctx, kItmId_wdmChapterTrayNum, static_cast<uint64_t>(distinct));
    ItmSetValue(ctx, kUseTrayItems[distinct - 1], entries[i].tray);
  }
  for (int32_t i = 0; i < count && entries[i].page != 0; ++i) {
    if (entries[i].print != 2) continue;
    for (int32_t k = 0; k < count && entries[k].page != 0; ++k) {
      if (entries[k].print == 1 && entries[k].tray == entries[i].tray) return false;
    }
  }
  return true;
}

}  // namespace


int PgMergeChapters(DriverContext* ctx, PageDesc*, const uint32_t* pages, void*,
                    const WCHAR (*range_texts)[kPgChapterRangeChars]) {
  int32_t max = 0;
  ChapterEntry* entries = ChapterArray(ctx, &max);
  if (!entries || !pages) return 1;
  std::unique_ptr<ChapterEntry[]> old = CopyEntries(entries, max);
  if (!old) return 1;
  const int32_t kind = ItemInt(ctx, kItmId_wdmChapterKind);
  const uint16_t tray = static_cast<uint16_t>(ItemInt(ctx, kItmId_wdmChapterTray));
  const uint8_t print = static_cast<uint8_t>(ItemInt(ctx, kItmId_wdmChapterPrint));
  const bool front_cover = ItemInt(ctx, kItmId_vdmFuncSelectCover) != 0 &&
                           ItemInt(ctx, kItmId_vdmCoverType) != 1;
  auto refuse = [&] {
    memcpy(entries, old.get(), sizeof(ChapterEntry) * static_cast<size_t>(max));
    return 1;
  };

  int32_t out = 0;
  int32_t i = 0;  // next old entry
  int32_t j = 0;  // next new page
  for (;;) {
    const bool old_left = i < max && old[i].page != 0;
    const bool new_left = j < kMaxNewPages && pages[j] != 0;
    if (!old_left && !new_left) break;
    if (out >= max) return refuse();
    if (!new_left) {
      entries[out++] = old[i++];
      continue;
    }
    const int32_t v = static_cast<int32_t>(pages[j]);
    const WCHAR* text = kind == kPgChapterKindRange && range_texts ? range_texts[j] : nullptr;
    const int32_t s = v;
    const int32_t e = text ? RangeEnd(text, v) : v;
    // A range may not overlap the entry at the output position, nor cover its page.
    const ChapterEntry& here = entries[out];
    if (here.page != 0 && here.kind == kPgChapterKindRange) {
      const int32_t a = here.page;
      const int32_t b = RangeEnd(here.rangeText, a);
      if (s <= b && a <= e) return refuse();
    } else if (kind == kPgChapterKindRange && here.page != 0 && here.page >= s && here.page <= e) {
      return refuse();
    }
    // Page 1 of a range belongs to a printed front cover.
    if (kind == kPgChapterKindRange && front_cover && s == 1) return refuse();
    if (out > 0 && entries[out - 1].page == v) {
      ++j;
    } else if (!old_left || old[i].page >= v) {
      if (old_left && old[i].page == v) ++i;  // the new chapter replaces the old one
      ChapterEntry entry{};
      entry.page = static_cast<uint16_t>(v);
      entry.kind = static_cast<uint8_t>(kind);
      if (kind == 0 || kind == kPgChapterKindRange) {
        entry.tray = tray;
        entry.print = print;
      }
      if (kind == kPgChapterKindRange) SetRangeText(&entry, text);
      entries[out++] = entry;
      ++j;
    } else {
      entries[out++] = old[i++];
    }
  }
  for (int32_t k = out; k < max; ++k) entries[k] = ChapterEntry{};
  if (!TraysAcceptable(ctx, entries, max)) return refuse();
  ItmSetValue(ctx, kItmId_wdmChapterNum, static_cast<uint64_t>(out));
  return 0;
}

int PgDeleteChapter(DriverContext* ctx) {
  PageDesc* page = UiFindPage(ctx, kChapterPage);
  if (!page || !UiFindControl(ctx, page, kChapterListControl)) return 1;
  ApiState* state = StateOf(ctx);
  if (!state) return 1;
  return PgRemoveChapterAt(ctx, state->listIndex);
}

int PgClearChapters(DriverContext* ctx) {
  if (!ctx || !ctx->work) return 0;
  int32_t max = 0;
  if (ChapterEntry* entries = ChapterArray(ctx, &max)) {
    for (int32_t k = 0; k < max; ++k) entries[k] = ChapterEntry{};
  }
  ctx->work->savedChapterCount = ChapterCount(ctx);
  ItmSetValue(ctx, kItmId_wdmChapterNum, 0);
  return 0;
}

#endif  // !VRAX_BUILD_UI

int PgListAction(DriverContext* ctx, int32_t action, void* args) {
  if (!ctx || !args) return 0;
  switch (action) {
    case kPgListProfileCount:
      static_cast<PgListCountArgs*>(args)->count = PgGetColorProfileCount(ctx);
      return 1;
    case kPgListProfileName: {
      auto* a = static_cast<PgListProfileNameArgs*>(args);
      if (!a->text || a->capacity == 0) return 0;
      PgLoadColorProfileEntry(ctx, a->index);
      ControlDesc* edit = PgGetCmmNameEdit(ctx);
      SettingItem* row =
          edit ? ItmFindByUiNumber(ctx, static_cast<uint16_t>(edit->uiNumber)) : nullptr;
      if (!row) return 0;
      const int capacity = a->capacity > INT32_MAX ? INT32_MAX : static_cast<int>(a->capacity);
      return ItmGetItemText(ctx, row, a->text, capacity) ? 1 : 0;
    }
    case kPgListAddChapter:
      return AddChapter(ctx, static_cast<PgListChapterBlock*>(args));
    case kPgListDeleteChapter: {
      auto* block = static_cast<PgListChapterBlock*>(args);
      ApiState* state = StateOf(ctx);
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
