// The chapter store: the chapter, cover and slip-sheet array of a context, its keys in an ini
// file, the distinct trays of its chapters and the once-per-context load. Shared by every
// build (the renderer's job header reads the array). Never writes past the array's block: its
// size follows wdmChapterMax, and a limit it could not grow into is not used beyond the block.
#include "ui64/pages/common/pg_services.h"

#include <cstring>
#include <iterator>
#include <new>

#include "common/base/api_state.h"
#include "common/base/context.h"
#include "common/items/dm_item_rules.h"
#include "common/items/dm_propagate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "common/store/stg_device.h"
#include "vxp/memory.h"
#include "vxp/text.h"

namespace {

constexpr uint32_t kUseTrayItems[kPgChapterUseTrays] = {
    kItmId_wdmChapterUseTray1, kItmId_wdmChapterUseTray2, kItmId_wdmChapterUseTray3,
    kItmId_wdmChapterUseTray4, kItmId_wdmChapterUseTray5, kItmId_wdmChapterUseTray6,
    kItmId_wdmChapterUseTray7, kItmId_wdmChapterUseTray8,
};

// A count item as the 16-bit number it is; 0 when negative.
int32_t CountItem(const DriverContext* ctx, uint32_t id) {
  const int32_t value = static_cast<int16_t>(ItmGetValue(ctx, id, nullptr));
  return value > 0 ? value : 0;
}

}  // namespace

ChapterEntry* PgGetChapterArray(DriverContext* ctx, int32_t* max) {
  if (max) *max = 0;
  if (!ctx || !ctx->work) return nullptr;
  const int32_t limit = CountItem(ctx, kItmId_wdmChapterMax);
  if (limit == 0) return nullptr;
  WorkBlock* w = ctx->work;
  const SIZE_T wanted = static_cast<SIZE_T>(limit + 1) * sizeof(ChapterEntry);
  if (!w->chapters) {
    w->chapters = static_cast<ChapterEntry*>(GlobalAlloc(GPTR, wanted));
    if (!w->chapters) return nullptr;
  } else if (GlobalSize(w->chapters) < wanted) {
    // The limit was raised after the array was made: it grows, the new entries empty.
    if (HGLOBAL grown = GlobalReAlloc(w->chapters, wanted, GMEM_MOVEABLE | GMEM_ZEROINIT)) {
      w->chapters = static_cast<ChapterEntry*>(grown);
    }
  }
  const SIZE_T held = GlobalSize(w->chapters) / sizeof(ChapterEntry);
  if (held < 2) return nullptr;
  const int32_t usable =
      held - 1 < static_cast<SIZE_T>(limit) ? static_cast<int32_t>(held - 1) : limit;
  if (max) *max = usable;
  return w->chapters;
}

int32_t PgGetChapterCount(DriverContext* ctx) {
  return ctx ? CountItem(ctx, kItmId_wdmChapterNum) : 0;
}

std::unique_ptr<ChapterEntry[]> PgCopyChapterEntries(const ChapterEntry* from, int32_t count) {
  if (!from || count <= 0) return nullptr;
  std::unique_ptr<ChapterEntry[]> copy(new (std::nothrow) ChapterEntry[count]);
  if (copy) memcpy(copy.get(), from, sizeof(ChapterEntry) * static_cast<size_t>(count));
  return copy;
}

uint32_t PgGetChapterUseTrayItem(int32_t slot) {
  return slot >= 0 && slot < kPgChapterUseTrays ? kUseTrayItems[slot] : 0;
}

ApiState* PgGetApiState(const DriverContext* ctx) {
  return ctx && ctx->work ? static_cast<ApiState*>(ctx->work->apiHandleState) : nullptr;
}

const ChapterEntry* PgGetChapterEntry(DriverContext* ctx, int32_t index) {
  if (!ctx || index < 0 || index >= PgGetChapterCount(ctx)) return nullptr;
  int32_t max = 0;
  ChapterEntry* entries = PgGetChapterArray(ctx, &max);
  return entries && index < max ? &entries[index] : nullptr;
}

WCHAR* PgFormatChapterKey(WCHAR* buffer, size_t capacity, int32_t index, int32_t field) {
  if (!buffer || capacity == 0) return buffer;
  buffer[0] = 0;
  const WCHAR* name = nullptr;
  switch (field) {
    case kPgChapterFieldPage:
      name = u"wdmChapterPage";
      break;
    case kPgChapterFieldTray:
      name = u"wdmChapterTray";
      break;
    case kPgChapterFieldKind:
      name = u"wdmChapterKind";
      break;
    case kPgChapterFieldRange:
      name = u"wdmChapterPageRange";
      break;
    default:
      name = u"wdmChapterPrint";
      break;
  }
  if (VxpFormatW(buffer, capacity, u"%s%d", name, index + 1) < 0) buffer[0] = 0;
  return buffer;
}

namespace {

constexpr size_t kKeyChars = 40;

const WCHAR* IniOf(DriverContext* ctx, const WCHAR* ini_path) {
  return ini_path ? ini_path : EnvGetSettingsIniPath(ctx);
}

}  // namespace

int32_t PgReadChapterInt(DriverContext* ctx, int32_t index, int32_t field, const WCHAR* ini_path) {
  const WCHAR* ini = IniOf(ctx, ini_path);
  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  if (!ini || !ini[0] || !section) return 0;
  WCHAR key[kKeyChars];
  PgFormatChapterKey(key, kKeyChars, index, field);
  if (!key[0]) return 0;
  return static_cast<int32_t>(EnvIniGetInt(section, key, 0, ini));
}

void PgReadChapterText(DriverContext* ctx, int32_t index, const WCHAR* ini_path, WCHAR* buffer,
                       size_t capacity) {
  if (!buffer || capacity == 0) return;
  buffer[0] = 0;
  const WCHAR* ini = IniOf(ctx, ini_path);
  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  if (!ini || !ini[0] || !section) return;
  WCHAR key[kKeyChars];
  PgFormatChapterKey(key, kKeyChars, index, kPgChapterFieldRange);
  // A range text is never longer than its 16-character field, whatever the file holds.
  const size_t size = capacity < kPgChapterRangeChars ? capacity : kPgChapterRangeChars;
  EnvIniGetString(section, key, u"", buffer, static_cast<DWORD>(size), ini);
}

namespace {

// The printer's section and the ini file (null: the settings ini); false without either.
bool Target(DriverContext* ctx, const WCHAR* ini_path, const WCHAR** ini, const WCHAR** section) {
  *ini = IniOf(ctx, ini_path);
  *section = EnvGetPrinterSectionName(ctx);
  return *ini && (*ini)[0] && *section;
}

}  // namespace

int PgWriteChapterText(DriverContext* ctx, int32_t index, const WCHAR* text,
                       const WCHAR* ini_path) {
  const WCHAR* ini = nullptr;
  const WCHAR* section = nullptr;
  if (!Target(ctx, ini_path, &ini, &section)) return 0;
  WCHAR key[kKeyChars];
  PgFormatChapterKey(key, kKeyChars, index, kPgChapterFieldRange);
  if (!key[0]) return 0;
  return EnvIniWriteString(section, key, text ? text : u"", ini) ? 1 : 0;
}

int PgWriteChapterInt(DriverContext* ctx, int32_t index, int32_t field, int32_t value,
                      const WCHAR* ini_path) {
  const WCHAR* ini = nullptr;
  const WCHAR* section = nullptr;
  if (!Target(ctx, ini_path, &ini, &section)) return 0;
  WCHAR key[kKeyChars];
  PgFormatChapterKey(key, kKeyChars, index, field);
  WCHAR text[16];
  if (!key[0] || VxpFormatW(text, std::size(text), u"%d", value) < 0) return 0;
  return EnvIniWriteString(section, key, text, ini) ? 1 : 0;
}

int PgLoadChapters(DriverContext* ctx, const WCHAR* ini_path) {
  const int32_t count = PgGetChapterCount(ctx);
  int32_t max = 0;
  ChapterEntry* entries = PgGetChapterArray(ctx, &max);
  if (!entries) return count;
  for (int32_t i = 0; i < max; ++i) {
    ChapterEntry entry{};
    if (i < count) {
      // The keys of one chapter in their order: Page, Kind, Tray, Print, PageRange.
      entry.page = static_cast<uint16_t>(PgReadChapterInt(ctx, i, kPgChapterFieldPage, ini_path));
      entry.kind = static_cast<uint8_t>(PgReadChapterInt(ctx, i, kPgChapterFieldKind, ini_path));
      entry.tray = static_cast<uint16_t>(PgReadChapterInt(ctx, i, kPgChapterFieldTray, ini_path));
      entry.print =
          static_cast<uint8_t>(PgReadChapterInt(ctx, i, kPgChapterFieldPrint, ini_path));
      PgReadChapterText(ctx, i, ini_path, entry.rangeText, kPgChapterRangeChars);
    }
    entries[i] = entry;
  }
  return count;
}

void PgSaveChapters(DriverContext* ctx, const WCHAR* ini_path) {
  // Keys of chapters past the list stay in the file: the count says where the list ends.
  for (int32_t i = 0;; ++i) {
    const ChapterEntry* entry = PgGetChapterEntry(ctx, i);
    if (!entry) return;
    PgWriteChapterInt(ctx, i, kPgChapterFieldPage, entry->page, ini_path);
    PgWriteChapterInt(ctx, i, kPgChapterFieldKind, entry->kind, ini_path);
    PgWriteChapterInt(ctx, i, kPgChapterFieldTray, entry->tray, ini_path);
    PgWriteChapterInt(ctx, i, kPgChapterFieldPrint, entry->print, ini_path);
    WCHAR text[kPgChapterRangeChars] = {};
    for (int32_t k = 0; k + 1 < kPgChapterRangeChars && entry->rangeText[k]; ++k) {
      text[k] = entry->rangeText[k];
    }
    PgWriteChapterText(ctx, i, text, ini_path);
    if (entry->page == 0) {
      ItmSetValue(ctx, kItmId_wdmChapterNum, static_cast<uint64_t>(i));
      return;
    }
  }
}

int32_t PgGetChapterTrayIndex(DriverContext* ctx, uint16_t tray) {
  const SettingItem* row = ItmFindById(ctx, kItmId_wdmChapterTray);
  return PgGetTrayIndex(static_cast<uint32_t>(ItmMapToShownValue(ctx, row, tray)));
}

void PgCollectChapterTrays(DriverContext* ctx) {
  if (!ctx) return;
  int32_t max = 0;
  const ChapterEntry* entries = PgGetChapterArray(ctx, &max);
  int32_t seen[kPgChapterUseTrays] = {};
  int32_t found = 0;
  for (int32_t i = 0; entries && i < max && entries[i].page != 0; ++i) {
    if (entries[i].kind != 0) continue;
    const int32_t index = PgGetChapterTrayIndex(ctx, entries[i].tray);
    bool known = false;
    for (int32_t k = 0; k < found && !known; ++k) known = seen[k] == index;
    // Only eight trays have an item; a ninth is not recorded (it would land on the first).
    if (known || found == kPgChapterUseTrays) continue;
    seen[found] = index;
    ItmSetValue(ctx, kUseTrayItems[found], entries[i].tray);
    ++found;
  }
  ItmSetValue(ctx, kItmId_wdmChapterTrayNum, static_cast<uint64_t>(found));
}

int PgIsChapterItem(uint32_t item_id) {
  return item_id >= kItmId_wdmChapterNum && item_id <= kItmId_wdmChapterUseTray8 ? 1 : 0;
}

void PgRevalidateChapterTrays(DriverContext* ctx) {
  if (!ctx) return;
  const uint64_t tray_before = ItmGetValue(ctx, kItmId_wdmChapterTray, nullptr);
  const uint64_t print_before = ItmGetValue(ctx, kItmId_wdmChapterPrint, nullptr);
  int32_t max = 0;
  ChapterEntry* entries = PgGetChapterArray(ctx, &max);
  const int32_t count = PgGetChapterCount(ctx);
  for (int32_t i = 0; entries && i < max && i < count; ++i) {
    ChapterEntry& entry = entries[i];
    ItmSetValue(ctx, kItmId_wdmChapterTray, entry.tray);
    DmRunItemChangeTransacts(ctx, kItmId_wdmChapterTray);
    const uint16_t tray = static_cast<uint16_t>(ItmGetValue(ctx, kItmId_wdmChapterTray, nullptr));
    if (tray != entry.tray) {
      for (uint32_t item : kUseTrayItems) {
        if (ItmGetValue(ctx, item, nullptr) == entry.tray) {
          ItmSetValue(ctx, item, tray);
          break;
        }
      }
      entry.tray = tray;
    }
    ItmSetValue(ctx, kItmId_wdmChapterPrint, entry.print);
    DmRunItemChangeTransacts(ctx, kItmId_wdmChapterPrint);
    entry.print = static_cast<uint8_t>(ItmGetValue(ctx, kItmId_wdmChapterPrint, nullptr));
  }
  ItmSetValue(ctx, kItmId_wdmChapterTray, tray_before);
  ItmSetValue(ctx, kItmId_wdmChapterPrint, print_before);
}

uint64_t PgLoadChapterSettingsOnce(DriverContext* ctx) {
  if (!ctx || !ctx->work) return 0;
  if (ctx->work->chaptersLoaded) return 1;
  // The load raises the store's done event, which fills the array from the settings ini.
  const uint64_t result = static_cast<uint64_t>(
      StgLoadItems(ctx->printer, ctx, kStgClassWork, kStgModeFieldNames));
  const int32_t max_loaded = CountItem(ctx, kItmId_wdmChapterMax);
  ItmLoadChapterLimits(ctx);
  // A limit that differs from the one the array was filled under fills it again, so chapters
  // the first fill could not hold are not lost.
  if (CountItem(ctx, kItmId_wdmChapterMax) != max_loaded) PgLoadChapters(ctx, nullptr);
  ItmRevalidateChapters(ctx);
  ctx->work->chaptersLoaded = 1;
  return result;
}
