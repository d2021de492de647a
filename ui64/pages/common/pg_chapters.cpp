// The chapters, covers and slip-sheets module: the page-list parser, the chapter editors
// (merge, delete, clear) every build shares, the built-in functions and the event hook.
// Messages and the list selection go through PgChapterUi, so nothing here opens a window; the
// user-interface library puts its boxes and list box in. Every write into the chapter array
// stays inside its wdmChapterMax + 1 entries; a refused change leaves the array as it was.
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "common/base/api_state.h"
#include "common/base/context.h"
#include "common/items/dm_item_rules.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_memory.h"
#include "common/store/stg_device.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/memory.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

// The media-type items of the covers and inserts, in the order the copy writes them: front
// cover, back cover, mark sheet, chapter, reverse cover; built-ins 303-307 name them in turn.
constexpr uint16_t kCoverMediaItems[] = {
    kItmId_vdmCoverMediaType,   kItmId_vdmBackCoverMediaType,    kItmId_vdmMPInputMediaType,
    kItmId_vdmChapterMediaType, kItmId_vdmReverseCoverMediaType,
};
static_assert(std::size(kCoverMediaItems) == kPgFuncCoverMediaLast - kPgFuncCoverMediaFirst + 1);

constexpr uint16_t kFuncAddChapters = 300;
constexpr uint16_t kFuncDeleteChapter = 301;
constexpr uint16_t kFuncClearChapters = 302;

// ---- The window-less editor side ----

void NoWarning(DriverContext*, PageDesc*, uint16_t) {}
int AlwaysConfirmed(DriverContext*, PageDesc*, uint16_t) { return 1; }
int32_t StoredSelection(DriverContext* ctx, PageDesc*) {
  if (const ApiState* state = PgGetApiState(ctx)) return state->listIndex;
  return ctx && ctx->work ? ctx->work->chapterSelection : -1;
}
void StoreSelection(DriverContext* ctx, PageDesc*, int32_t row) {
  if (ctx && ctx->work) ctx->work->chapterSelection = row;
}
void NoRepaint(DriverContext*, PageDesc*) {}

constexpr PgChapterUi kWindowless = {NoWarning, AlwaysConfirmed, StoredSelection, StoreSelection,
                                     NoRepaint};
// Set once while the user-interface library loads, before any context exists.
const PgChapterUi* g_ui = nullptr;

const PgChapterUi& Ui() { return g_ui ? *g_ui : kWindowless; }

// ---- The page-list parser ----

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

int32_t Length(const WCHAR* text) {
  int32_t n = 0;
  while (text[n]) ++n;
  return n;
}

// The first c at or after from; -1 when none.
int32_t Find(const WCHAR* text, int32_t from, WCHAR c) {
  for (int32_t i = from; text[i]; ++i) {
    if (text[i] == c) return i;
  }
  return -1;
}

// The decimal number of the digits from text[from] up to to or the first non-digit (0 for
// none). Held at one above the page limit, so a long run of digits cannot overflow.
int32_t Number(const WCHAR* text, int32_t from, int32_t to) {
  int32_t value = 0;
  for (int32_t i = from; i < to && IsDigit(text[i]); ++i) {
    value = std::min(value * 10 + (text[i] - u'0'), kPgChapterPageMax + 1);
  }
  return value;
}

void SetRangeText(ChapterEntry* entry, const WCHAR* text) {
  memset(entry->rangeText, 0, sizeof entry->rangeText);
  for (int32_t i = 0; text && i + 1 < kPgChapterRangeChars && text[i]; ++i) {
    entry->rangeText[i] = text[i];
  }
}

int32_t ItemInt(const DriverContext* ctx, uint32_t id) {
  return static_cast<int32_t>(ItmGetValue(ctx, id, nullptr));
}

// The distinct trays of the kind-0 entries over the merged list, and the print rule: no tray
// printed both on one side (1) and on both sides (2). 0 or the string of the fault.
uint16_t CheckTrays(DriverContext* ctx, const ChapterEntry* entries, int32_t max,
                    uint16_t* trays, int32_t* tray_count) {
  // Eight items name the trays: a larger wdmChapterTrayMax still allows eight.
  const int32_t tray_max =
      std::min(static_cast<int32_t>(ItmGetShownValue(ctx, kItmId_wdmChapterTrayMax, nullptr)),
               kPgChapterUseTrays);
  int32_t seen[kPgChapterUseTrays] = {};
  int32_t distinct = 0;
  for (int32_t i = 0; i < max && entries[i].page != 0; ++i) {
    if (entries[i].kind != 0) continue;
    const int32_t index = PgGetChapterTrayIndex(ctx, entries[i].tray);
    bool known = false;
    for (int32_t k = 0; k < distinct && !known; ++k) known = seen[k] == index;
    if (known) continue;
    if (distinct + 1 > tray_max) return kPgStrChapterTooManyTrays;
    trays[distinct] = entries[i].tray;
    seen[distinct++] = index;
  }
  for (int32_t i = 0; i < max && entries[i].page != 0; ++i) {
    if (entries[i].print != 2) continue;
    for (int32_t k = 0; k < max && entries[k].page != 0; ++k) {
      if (entries[k].print == 1 && entries[k].tray == entries[i].tray) {
        return kPgStrChapterPrintConflict;
      }
    }
  }
  *tray_count = distinct;
  return 0;
}

// Built-in 300: the page-list text into the chapter list.
void AddFromPageList(DriverContext* ctx, PageDesc* page) {
  std::unique_ptr<PgChapterPageList> list(new (std::nothrow) PgChapterPageList);
  std::unique_ptr<WCHAR[]> text(new (std::nothrow) WCHAR[kPgChapterListChars]);
  if (!list || !text) return;
  text[0] = 0;
  ItmGetTextByControlId(ctx, kPgCtlChapterPageList, text.get(), kPgChapterListChars);
  text[kPgChapterListChars - 1] = 0;
  if (!PgCheckChapterPageChars(text.get())) {
    Ui().warn(ctx, page, kPgStrChapterBadCharacters);
    return;
  }
  int32_t max = 0;
  PgGetChapterArray(ctx, &max);
  uint16_t message = 0;
  const int32_t count = PgParseChapterPageList(
      text.get(), ItemInt(ctx, kItmId_wdmChapterKind), max, list.get(), &message);
  if (count < 0) Ui().warn(ctx, page, message);
  if (count <= 0) return;
  PgSortChapterPages(list.get(), count);
  PgMergeChapters(ctx, page, list->values, nullptr, list->texts);
}

// ---- Transaction snapshots ----

// One copy of the chapter array per level of the settings stack, so a cancel inside a nested
// transaction gives back that level's chapters and not the outer one's.
struct Snapshots {
  ChapterEntry* level[kItmStackMaxDepth];
  int32_t records[kItmStackMaxDepth];   // entries copied
  int32_t capacity[kItmStackMaxDepth];  // entries the block holds
};

Snapshots** SnapshotSlot(void* priv) { return static_cast<Snapshots**>(priv); }

void FreeSnapshots(void* priv) {
  if (!priv) return;
  Snapshots* s = *SnapshotSlot(priv);
  if (!s) return;
  for (ChapterEntry* level : s->level) EnvFreeMemory(level);
  EnvFreeMemory(s);
  *SnapshotSlot(priv) = nullptr;
}

// The stack level a transaction event belongs to: 0 .. depth - 1, -1 for none.
int32_t Level(const DriverContext* ctx) {
  const int32_t depth = ctx->work ? ctx->work->stackDepth : 0;
  return depth >= 1 && depth <= kItmStackMaxDepth ? depth - 1 : -1;
}

void TakeSnapshot(DriverContext* ctx, void* priv) {
  const int32_t level = Level(ctx);
  if (!priv || level < 0) return;
  int32_t max = 0;
  const ChapterEntry* entries = PgGetChapterArray(ctx, &max);
  if (!entries) return;
  Snapshots*& s = *SnapshotSlot(priv);
  if (!s) s = static_cast<Snapshots*>(EnvAllocZeroed(sizeof(Snapshots)));
  if (!s) return;
  if (s->capacity[level] < max) {
    EnvFreeMemory(s->level[level]);
    s->level[level] =
        static_cast<ChapterEntry*>(EnvAllocZeroed(static_cast<int32_t>(max * sizeof(ChapterEntry))));
    s->capacity[level] = s->level[level] ? max : 0;
  }
  s->records[level] = s->level[level] ? max : 0;
  if (s->level[level]) memcpy(s->level[level], entries, sizeof(ChapterEntry) * max);
}

void RestoreSnapshot(DriverContext* ctx, void* priv) {
  const int32_t level = Level(ctx);
  const Snapshots* s = priv ? *SnapshotSlot(priv) : nullptr;
  int32_t max = 0;
  ChapterEntry* entries = PgGetChapterArray(ctx, &max);
  if (!s || level < 0 || !entries || !s->level[level]) return;
  const int32_t records = std::min(s->records[level], max);
  memcpy(entries, s->level[level], sizeof(ChapterEntry) * records);
}

// Event 24: the chapters travel with a settings file when it is read (1) or written (2), and
// with a preset pass (4) when wdmChapterNum is a preset member.
void FilePass(DriverContext* ctx, const UcfFilePassRecord* pass) {
  if (!pass) return;
  const uint64_t flags = pass->passFlags;
  SettingItem* row = nullptr;
  ItmGetValue(ctx, kItmId_wdmChapterNum, &row);
  const bool preset_member = row && (row->stateBits & kItmStatePresetMask) != 0;
  const bool preset = (flags & 4) != 0 && preset_member;
  if (flags == 1 || (preset && (flags & 1))) {
    PgLoadChapters(ctx, pass->path);
  } else if (flags == 2 || (preset && (flags & 2))) {
    PgSaveChapters(ctx, pass->path);
  }
}

}  // namespace

void PgSetChapterUi(const PgChapterUi* ui) { g_ui = ui; }
const PgChapterUi* PgGetChapterUi() { return &Ui(); }

// ---- The page-list parser ----

int32_t PgChapterRangeEnd(const WCHAR* text, int32_t start) {
  if (!text || !text[0]) return start;
  // Read no further than the text's field, even when it holds no end.
  WCHAR field[kPgChapterRangeChars + 1] = {};
  for (int32_t i = 0; i < kPgChapterRangeChars && text[i]; ++i) field[i] = text[i];
  const WCHAR* number = field;
  for (int32_t i = 0; field[i]; ++i) {
    if (field[i] == u'-') {
      number = field + i + 1;
      break;
    }
  }
  return static_cast<int32_t>(VxpWcsToLong(number, nullptr, 10));
}

int PgCheckChapterPageChars(const WCHAR* text) {
  for (int32_t i = 0; text && text[i]; ++i) {
    if (!IsDigit(text[i]) && text[i] != u',' && text[i] != u'-') return 0;
  }
  return 1;
}

int32_t PgParseChapterPageList(const WCHAR* source, int32_t kind, int32_t max,
                               PgChapterPageList* list, uint16_t* message) {
  if (message) *message = 0;
  if (!list) return -1;
  memset(list, 0, sizeof *list);
  WCHAR text[kPgChapterListChars] = {};
  for (int32_t i = 0; source && i + 1 < kPgChapterListChars && source[i]; ++i) text[i] = source[i];
  // The values are held in 512 slots whatever wdmChapterMax says.
  const int32_t limit = std::clamp(max, 0, kPgChapterListValues);
  int32_t n = 0;
  auto fail = [&](uint16_t id) {
    memset(list, 0, sizeof *list);
    if (message) *message = id;
    return -1;
  };
  auto known = [&](int32_t value) {
    for (int32_t k = 0; k < n; ++k) {
      if (list->values[k] == static_cast<uint32_t>(value)) return true;
    }
    return false;
  };
  auto append = [&](int32_t first, int32_t last) {
    list->values[n] = static_cast<uint32_t>(first);
    PgFormatChapterRange(list->texts[n], static_cast<uint32_t>(first), static_cast<uint32_t>(last));
    ++n;
  };

  // Ranges first, each cut out of the text once taken.
  int32_t scan = 0;
  for (;;) {
    const int32_t length = Length(text);
    scan = std::min(scan, length);
    const int32_t dash = Find(text, scan, u'-');
    if (dash < 0) break;
    const WCHAR after = text[dash + 1];
    if (dash == scan || after == 0 || after == u',' || after == u'-') {
      return fail(kPgStrChapterBadPages);
    }
    int32_t comma = -1;
    for (int32_t k = dash - 1; k >= 0 && comma < 0; --k) {
      if (text[k] == u',') comma = k;
    }
    if (comma == 0) return fail(kPgStrChapterBadPages);
    const int32_t begin = std::max(comma + 1, scan);
    const int32_t next_comma = Find(text, dash + 1, u',');
    const int32_t next_dash = Find(text, dash + 1, u'-');
    if (next_dash >= 0 && (next_comma < 0 || next_dash < next_comma)) {
      return fail(kPgStrChapterBadPages);
    }
    int32_t start = Number(text, begin, dash);
    int32_t end = Number(text, dash + 1, next_comma < 0 ? length : next_comma);
    if (end < start) std::swap(start, end);
    if (start < 1 || end > kPgChapterPageMax) return fail(kPgStrChapterBadPages);
    if (kind == kPgChapterKindRange) {
      if (n + 1 > limit) return fail(kPgStrChapterTooMany);
      append(start, end);
    } else {
      for (int32_t page = start; page <= end; ++page) {
        if (known(page)) continue;
        if (n + 1 > limit) return fail(kPgStrChapterTooMany);
        append(page, page);
      }
    }
    if (next_comma >= 0) {
      memmove(text + begin, text + next_comma + 1,
              sizeof(WCHAR) * static_cast<size_t>(length - next_comma));
    } else if (begin > 0 && text[begin - 1] == u',') {
      text[begin - 1] = 0;
    } else {
      text[begin] = 0;
    }
    scan = begin;
  }

  // Then the single pages of what is left; an empty last piece (a closing ',') is no page.
  const int32_t length = Length(text);
  for (int32_t from = 0; n < kPgChapterListValues;) {
    const int32_t comma = Find(text, from, u',');
    const int32_t to = comma < 0 ? length : comma;
    if (comma >= 0 || to > from) {
      const int32_t page = Number(text, from, to);
      if (page < 1 || page > kPgChapterPageMax) return fail(kPgStrChapterBadPages);
      if (!known(page)) append(page, page);
    }
    if (comma < 0) break;
    from = comma + 1;
  }
  return n;
}

void PgSortChapterPages(PgChapterPageList* list, int32_t count) {
  if (!list) return;
  count = std::clamp(count, 0, kPgChapterListValues);
  // Shell sort with halved gaps; a value moves back only past strictly greater ones.
  for (int32_t gap = count / 2; gap > 0; gap /= 2) {
    for (int32_t i = gap; i < count; ++i) {
      const uint32_t value = list->values[i];
      WCHAR text[kPgChapterRangeChars];
      memcpy(text, list->texts[i], sizeof text);
      int32_t j = i;
      for (; j >= gap && list->values[j - gap] > value; j -= gap) {
        list->values[j] = list->values[j - gap];
        memcpy(list->texts[j], list->texts[j - gap], sizeof text);
      }
      list->values[j] = value;
      memcpy(list->texts[j], text, sizeof text);
    }
  }
  for (int32_t i = count; i <= kPgChapterListValues; ++i) list->values[i] = 0;
}

// ---- The chapter editors ----

int PgMergeChapters(DriverContext* ctx, PageDesc* page, const uint32_t* pages, void*,
                    const WCHAR (*range_texts)[kPgChapterRangeChars]) {
  int32_t max = 0;
  ChapterEntry* entries = PgGetChapterArray(ctx, &max);
  if (!entries || !pages || max <= 0) return 1;
  const std::unique_ptr<ChapterEntry[]> old = PgCopyChapterEntries(entries, max);
  if (!old) return 1;
  const int32_t kind = ItemInt(ctx, kItmId_wdmChapterKind);
  const uint16_t tray = static_cast<uint16_t>(ItemInt(ctx, kItmId_wdmChapterTray));
  const uint8_t print = static_cast<uint8_t>(ItemInt(ctx, kItmId_wdmChapterPrint));
  const bool front_cover = ItemInt(ctx, kItmId_vdmFuncSelectCover) != 0 &&
                           ItemInt(ctx, kItmId_vdmCoverType) != 1;
  auto refuse = [&](uint16_t message) {
    memcpy(entries, old.get(), sizeof(ChapterEntry) * static_cast<size_t>(max));
    Ui().warn(ctx, page, message);
    Ui().repaint(ctx, page);
    return 1;
  };

  int32_t out = 0;
  int32_t i = 0;  // next old entry
  int32_t j = 0;  // next new page
  for (;;) {
    const bool old_left = i < max && old[i].page != 0;
    const bool new_left = j < kPgChapterListValues && pages[j] != 0;
    if (!old_left && !new_left) break;
    if (out >= max) return refuse(kPgStrChapterTooMany);
    if (!new_left) {
      entries[out++] = old[i++];
      continue;
    }
    const int32_t v = static_cast<int32_t>(std::min<uint32_t>(pages[j], UINT16_MAX));
    const WCHAR* text = kind == kPgChapterKindRange && range_texts ? range_texts[j] : nullptr;
    const int32_t s = v;
    const int32_t e = text ? PgChapterRangeEnd(text, v) : v;
    // A new page may not fall into the range at the output position, nor a new range cover
    // that entry's page.
    const ChapterEntry& here = entries[out];
    if (here.page != 0 && here.kind == kPgChapterKindRange) {
      const int32_t a = here.page;
      const int32_t b = PgChapterRangeEnd(here.rangeText, a);
      if (s <= b && a <= e) return refuse(kPgStrChapterRangeOverlap);
    } else if (kind == kPgChapterKindRange && here.page != 0 && here.page >= s &&
               here.page <= e) {
      return refuse(kPgStrChapterRangeOverlap);
    }
    // Page 1 belongs to a printed front cover.
    if (kind == kPgChapterKindRange && front_cover && s == 1) {
      return refuse(kPgStrChapterRangeOnCover);
    }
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
  uint16_t trays[kPgChapterUseTrays] = {};
  int32_t tray_count = 0;
  if (const uint16_t fault = CheckTrays(ctx, entries, max, trays, &tray_count)) {
    return refuse(fault);
  }
  // The tray items change only with a merge that stands.
  if (tray_count > 0) ItmSetValue(ctx, kItmId_wdmChapterTrayNum, static_cast<uint64_t>(tray_count));
  for (int32_t k = 0; k < tray_count; ++k) ItmSetValue(ctx, PgGetChapterUseTrayItem(k), trays[k]);
  ItmSetValue(ctx, kItmId_wdmChapterNum, static_cast<uint64_t>(out));
  Ui().select(ctx, page, out - 1);
  Ui().repaint(ctx, page);
  return 0;
}

int PgDeleteChapter(DriverContext* ctx) {
  PageDesc* page = UiFindPage(ctx, kPgPageChapters);
  if (!page || !UiFindControl(ctx, page, kPgCtlChapterList)) return 1;
  const int32_t row = Ui().selected(ctx, page);
  if (PgRemoveChapterAt(ctx, row) != 0) return 1;
  // The same row stays selected; after the last one, the row before it.
  const int32_t count = PgGetChapterCount(ctx);
  Ui().select(ctx, page, row == count && row != 0 ? row - 1 : row);
  Ui().repaint(ctx, page);
  return 0;
}

int PgClearChapters(DriverContext* ctx) {
  if (!ctx || !ctx->work) return 0;
  int32_t max = 0;
  if (ChapterEntry* entries = PgGetChapterArray(ctx, &max)) {
    for (int32_t k = 0; k < max; ++k) entries[k] = ChapterEntry{};
  }
  ctx->work->savedChapterCount = PgGetChapterCount(ctx);
  ItmSetValue(ctx, kItmId_wdmChapterNum, 0);
  PageDesc* page = UiFindPage(ctx, kPgPageChapters);
  Ui().select(ctx, page, 0);
  Ui().repaint(ctx, page);
  return 0;
}

// ---- Module hooks ----

void PgCopyMediaTypeToCovers(DriverContext* ctx, uint16_t item_id) {
  if (!ctx || std::find(std::begin(kCoverMediaItems), std::end(kCoverMediaItems), item_id) ==
                  std::end(kCoverMediaItems))
    return;
  const uint64_t value = ItmGetValue(ctx, item_id, nullptr);
  for (uint16_t target : kCoverMediaItems) {
    if (target != item_id) ItmSetValue(ctx, target, value);
  }
}

// 303-307 copy a media type in every build. The page list (300-302) needs the chapters page
// and belongs to the user interface: without windows the programming interface reaches the
// same editors through PgListAction.
int PgChapterBuiltInFunc(DriverContext* ctx, uint16_t number, void*) {
  if (number >= kPgFuncCoverMediaFirst && number <= kPgFuncCoverMediaLast) {
    PgCopyMediaTypeToCovers(ctx, kCoverMediaItems[number - kPgFuncCoverMediaFirst]);
    return 1;
  }
#if defined(VRAX_BUILD_UI)
  if (number < kFuncAddChapters || number > kFuncClearChapters) return 0;
  PageDesc* page = UiFindPage(ctx, kPgPageChapters);
  if (!page) return 1;
  switch (number) {
    case kFuncAddChapters:
      AddFromPageList(ctx, page);
      break;
    case kFuncDeleteChapter:
      if (Ui().confirm(ctx, page, kPgStrChapterConfirmDelete)) PgDeleteChapter(ctx);
      break;
    default:
      if (Ui().confirm(ctx, page, kPgStrChapterConfirmClear)) PgClearChapters(ctx);
      break;
  }
  return 1;
#else
  (void)kFuncAddChapters;
  (void)kFuncDeleteChapter;
  (void)kFuncClearChapters;
  (void)&AddFromPageList;
  return 0;
#endif
}

int PgChapterEventHook(DriverContext* ctx, uint32_t code, void* record, void* priv) {
  // The store's item passes are answered from the record alone.
  if (!ctx && code != kUcfEvStoreSaveItem && code != kUcfEvStoreLoadItem) return 0;
  switch (code) {
    case kUcfEvSetUp:
      if (priv) *SnapshotSlot(priv) = nullptr;
      return 0;
    case kUcfEvTearDown:
      FreeSnapshots(priv);
      return 0;
    case kUcfEvStoreSaveItem:
    case kUcfEvStoreLoadItem: {
      // A field-name pass carries only the chapter items: every other item is skipped and
      // the walk of the modules ends here, so no item of another module is re-keyed.
      if (!record) return 0;
      auto* item = static_cast<UcfStoreItemRecord*>(record);
      item->skip = PgIsChapterItem(item->row ? item->row->id : 0) ? 0 : 1;
      return 1;
    }
    case kUcfEvChaptersRevalidate:
      PgRevalidateChapterTrays(ctx);
      return 1;
    case kUcfEvChapterLimits:
      if (record) static_cast<UcfAnswerRecord*>(record)->answer = PgLoadChapterSettingsOnce(ctx);
      return 1;
    case kUcfEvQualityMerge:
      if (ItmGetValue(ctx, kItmId_vdmFuncSelectChapter, nullptr) != 0) {
        ItmEnsureChapterDataLoaded(ctx);
      }
      return 1;
    case kUcfEvStoreLoaded:
    case kUcfEvStoreSaved: {
      const auto* done = static_cast<const UcfStoreDoneRecord*>(record);
      if (!done || done->storeClass != static_cast<uint64_t>(kStgClassWork) ||
          done->mode != kStgModeFieldNames) {
        return 0;
      }
      if (code == kUcfEvStoreLoaded) {
        PgLoadChapters(ctx, nullptr);
      } else {
        PgSaveChapters(ctx, nullptr);
      }
      return 0;
    }
    case kUcfEvFilePassDone:
      FilePass(ctx, static_cast<const UcfFilePassRecord*>(record));
      return 0;
    case kUcfEvSubDialogCommand: {
      const auto* command = static_cast<const UcfSubDialogCommandRecord*>(record);
      if (!command || !command->page || command->page->dialogId != kPgPageChapters) return 0;
      if (command->command == IDOK) {
        PgCollectChapterTrays(ctx);
      } else if (command->command == IDCANCEL && ctx->work) {
        // The records come back with the transaction; the count is given back here.
        ItmSetValue(ctx, kItmId_wdmChapterNum,
                    static_cast<uint64_t>(ctx->work->savedChapterCount));
      }
      return 0;
    }
    case kUcfEvTransactionBegun:
      TakeSnapshot(ctx, priv);
      return 0;
    case kUcfEvTransactionCancelled:
      RestoreSnapshot(ctx, priv);
      return 0;
    default:
      return 0;
  }
}
