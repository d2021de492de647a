// Custom paper sizes: the slot/paper-id and slot-item tables, the sections of the settings ini
// and the defaults ini, the moves between the context's size records and the setting items, and
// the unit conversions of the custom-size page. Never writes a record outside the twelve of the
// work block, and never leaves a section name in the printer-name buffer after a pass.
#include "common/store/stg_free_size.h"

#include <cstring>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/items/itm_units.h"
#include "common/store/env_file.h"
#include "common/store/env_lang.h"
#include "common/store/env_paths.h"
#include "common/store/stg_settings_file.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/text.h"

namespace {

// One row ties a record index of the work block to the paper id it holds.
// StgGetFreeSizeSlotOfPaperId and StgGetPaperIdOfFreeSizeSlot search the same rows in opposite
// directions, so a changed row changes both answers together.
struct SlotPaper {
  uint16_t slot;
  uint16_t paperId;
};

// Searched in order; the stored sizes first, then the typed size and the print size.
constexpr SlotPaper kSlotPapers[kStgFreeSizePaperMapCount] = {
    {0, 384}, {1, 385}, {2, 386}, {3, 387},  {4, 388},  {5, 389},
    {6, 390}, {7, 391}, {8, 392}, {9, 393}, {10, 256}, {11, 448},
};

// Default names of the two custom papers (resource strings).
constexpr UINT kTypedSizeNameString = 752;
constexpr UINT kPrintSizeNameString = 753;
// The decorated default name is cut to this many characters, terminator included.
constexpr int kDefaultNameChars = 32;

// Says where StgCaptureCustomPaperRecord finds the parts of one custom paper: four setting items
// and the resource string of its name.
struct CustomPaperItems {
  int32_t paperId;
  uint32_t width, length, tray, orient;
  UINT nameString;
};

// These are the papers of slots 10 and 11. The ids 384 to 393 have no row here, because GetRecord
// fills their records from the free-size items.
constexpr CustomPaperItems kCustomPapers[] = {
    {256, kItmId_vdmPaperFreeSizeWidth, kItmId_vdmPaperFreeSizeLength,
     kItmId_vdmPaperFreeSizeTray, kItmId_vdmPaperFreeSizeOrient, kTypedSizeNameString},
    {448, kItmId_vdmPrintFreeSizeWidth, kItmId_vdmPrintFreeSizeLength,
     kItmId_vdmPrintFreeSizeTray, kItmId_vdmPrintFreeSizeOrient, kPrintSizeNameString},
};

// Accepts 0 to 11, two more than IsSize below, so it suits code that may also touch the records of
// papers 256 and 448. Callers index freeSizes only after it has passed.
bool IsRecord(const DriverContext* ctx, int32_t record) {
  return ctx && ctx->work && record >= 0 && record < kStgFreeSizePaperMapCount;
}

}  // namespace


int32_t StgGetFreeSizeSlotOfPaperId(int32_t paper_id, DriverContext*) {
  for (const SlotPaper& row : kSlotPapers) {
    if (row.paperId == paper_id) return row.slot;
  }
  return 0;
}

// Only the first row_count rows are searched, so the caller's count decides whether the custom
// papers are visible: slot 10 gives 256 with a row_count of 12, but 0 with a row_count of 10. The
// second bound in the loop keeps an oversized row_count inside the table.
int32_t StgGetPaperIdOfFreeSizeSlot(int32_t slot, int32_t row_count, DriverContext*) {
  if (slot > row_count) return 0;
  for (int32_t k = 0; k < row_count && k < kStgFreeSizePaperMapCount; ++k) {
    if (kSlotPapers[k].slot == slot) return kSlotPapers[k].paperId;
  }
  return 0;
}

int StgIsFreeSizePaper(uint32_t paper_id) {
  // The high word is dropped before the range test, so 0x10180 counts as 0x180, which is 384, and
  // passes. 256 and 448 fail, since they are not stored sizes.
  uint32_t id = paper_id & 0xFFFF;
  return id >= 384 && id <= 393;
}

// Copies the items of the matching row into the record and leaves entry.userName as it was. The
// record number is not checked against the paper id, so the caller has to pass the pair that
// belongs together, for instance from StgGetFreeSizeSlotOfPaperId.
void StgCaptureCustomPaperRecord(DriverContext* ctx, int32_t paper_id, int32_t record) {
  if (!IsRecord(ctx, record)) return;
  for (const CustomPaperItems& paper : kCustomPapers) {
    if (paper.paperId != paper_id) continue;
    FreeSizeEntry& entry = ctx->work->freeSizes[record];
    entry.width = static_cast<int32_t>(ItmGetShownValue(ctx, paper.width, nullptr));
    entry.length = static_cast<int32_t>(ItmGetShownValue(ctx, paper.length, nullptr));
    entry.tray = static_cast<int16_t>(ItmGetValue(ctx, paper.tray, nullptr));
    entry.orient = static_cast<int16_t>(ItmGetValue(ctx, paper.orient, nullptr));
    WCHAR name[kDefaultNameChars] = {};
    UiLoadString(ctx, paper.nameString, name, kDefaultNameChars, 1);
    EnvWideToAnsi(entry.defaultName, sizeof entry.defaultName, name, 0);
    return;
  }
}

namespace {

// The five item ids of one complete free size. Passing the set as a parameter lets the clearing,
// reading and writing code below serve both the current and the source items.
struct FreeSizeItems {
  uint32_t name, width, length, tray, orient;
};

constexpr FreeSizeItems kCurrentSizeItems = {kItmId_wdmFreeSizeName, kItmId_wdmFreeSizeWidth,
                                             kItmId_wdmFreeSizeLength, kItmId_wdmFreeSizeTray,
                                             kItmId_wdmFreeSizeOrient};
constexpr FreeSizeItems kSourceSizeItems = {kItmId_wdmSrcFreeSizeName, kItmId_wdmSrcFreeSizeWidth,
                                            kItmId_wdmSrcFreeSizeLength, kItmId_wdmSrcFreeSizeTray,
                                            kItmId_wdmSrcFreeSizeOrient};

// Takes records 0 to 11, whereas its counterpart GetRecord takes only 0 to 9. Width and length go
// through the shown-value setter because GetRecord reads them with the shown-value getter; the two
// must stay paired or a size would change on its way through a record.
void PutRecord(DriverContext* ctx, int32_t record, const FreeSizeItems& items) {
  if (!IsRecord(ctx, record)) return;
  const FreeSizeEntry& entry = ctx->work->freeSizes[record];
  // One wide character per byte of userName is enough, since converting ANSI text never yields
  // more characters than it has bytes.
  WCHAR name[sizeof entry.userName] = {};
  EnvAnsiToWide(name, sizeof entry.userName, entry.userName, 0);
  if (SettingItem* row = ItmFindById(ctx, items.name)) ItmSetItemText(ctx, row, name);
  ItmSetShownValue(ctx, items.width, static_cast<uint32_t>(entry.width));
  ItmSetShownValue(ctx, items.length, static_cast<uint32_t>(entry.length));
  // The cast to uint16_t comes before the widening to 32 bits, so a negative int16_t is not
  // sign-extended: -1 is stored as 65535, not as 0xFFFFFFFF.
  ItmSetValue(ctx, items.tray, static_cast<uint16_t>(entry.tray));
  ItmSetValue(ctx, items.orient, static_cast<uint16_t>(entry.orient));
}

}  // namespace

void StgPutFreeSizeToItems(DriverContext* ctx, int32_t record) {
  PutRecord(ctx, record, kCurrentSizeItems);
}

void StgPutFreeSizeToSrcItems(DriverContext* ctx, int32_t record) {
  PutRecord(ctx, record, kSourceSizeItems);
}


namespace {

// Written with the generated ids, not arithmetic; the asserts catch a shifted row.
constexpr FreeSizeSlotItems kSlotItems[kStgFreeSizeSlotCount + 1] = {
    {kItmId_wdmFreeSize1Width, kItmId_wdmFreeSize1Length, kItmId_wdmFreeSize1Tray,
     kItmId_wdmFreeSize1Orient},
    {kItmId_wdmFreeSize2Width, kItmId_wdmFreeSize2Length, kItmId_wdmFreeSize2Tray,
     kItmId_wdmFreeSize2Orient},
    {kItmId_wdmFreeSize3Width, kItmId_wdmFreeSize3Length, kItmId_wdmFreeSize3Tray,
     kItmId_wdmFreeSize3Orient},
    {kItmId_wdmFreeSize4Width, kItmId_wdmFreeSize4Length, kItmId_wdmFreeSize4Tray,
     kItmId_wdmFreeSize4Orient},
    {kItmId_wdmFreeSize5Width, kItmId_wdmFreeSize5Length, kItmId_wdmFreeSize5Tray,
     kItmId_wdmFreeSize5Orient},
    {kItmId_wdmFreeSize6Width, kItmId_wdmFreeSize6Length, kItmId_wdmFreeSize6Tray,
     kItmId_wdmFreeSize6Orient},
    {kItmId_wdmFreeSize7Width, kItmId_wdmFreeSize7Length, kItmId_wdmFreeSize7Tray,
     kItmId_wdmFreeSize7Orient},
    {kItmId_wdmFreeSize8Width, kItmId_wdmFreeSize8Length, kItmId_wdmFreeSize8Tray,
     kItmId_wdmFreeSize8Orient},
    {kItmId_wdmFreeSize9Width, kItmId_wdmFreeSize9Length, kItmId_wdmFreeSize9Tray,
     kItmId_wdmFreeSize9Orient},
    {kItmId_wdmFreeSize10Width, kItmId_wdmFreeSize10Length, kItmId_wdmFreeSize10Tray,
     kItmId_wdmFreeSize10Orient},
    {0, 0, 0, 0},
};

// Runs at compile time over the ten real rows and leaves out the closing row of zeros. For s = 3,
// the row must hold the first width id plus 12, 13, 14 and 15, in the order width, length, tray,
// orient.
constexpr bool SlotItemsInStep() {
  for (int32_t s = 0; s < kStgFreeSizeSlotCount; ++s) {
    const FreeSizeSlotItems& row = kSlotItems[s];
    uint32_t first = kItmId_wdmFreeSize1Width + 4 * static_cast<uint32_t>(s);
    if (row.width != first || row.length != first + 1 || row.tray != first + 2 ||
        row.orient != first + 3) {
      return false;
    }
  }
  return true;
}
static_assert(SlotItemsInStep(), "slot s uses four consecutive items from 1118 + 4s");

// The bound for code that needs a section name or a row of kSlotItems, which exist for sizes 0 to
// 9 only. Records 10 and 11 are refused here although IsRecord accepts them.
bool IsSize(const DriverContext* ctx, int32_t index) {
  return ctx && ctx->work && index >= 0 && index < kStgFreeSizeSlotCount;
}

// A section name: at most the printer-name buffer it is swapped into.
struct SectionName {
  WCHAR text[kWorkPathChars] = {};
};

// The name is returned by value, so a caller can keep it while other sections are being formatted.
// It depends on the context's language code at the time of the call.
SectionName SectionOf(DriverContext* ctx, int32_t index) {
  SectionName name;
  StgFormatFreeSizeSection(name.text, kWorkPathChars, index, 0, ctx);
  return name;
}

// The section function applied to size i's section; 0 for an index outside 0-9.
int BySize(DriverContext* ctx, int32_t index, int (*by_section)(DriverContext*, const WCHAR*)) {
  if (!IsSize(ctx, index)) return 0;
  // The temporary SectionName lives until the end of this full expression, so the pointer stays
  // valid for the whole call of by_section. That function must not keep it after returning.
  return by_section(ctx, SectionOf(ctx, index).text);
}

// The loads go into one shared set of items. Without the clearing, a key that is absent from one
// section would leave the value of the size loaded before it, and that value would then be taken
// for this size.
void ClearItems(DriverContext* ctx, const FreeSizeItems& items, bool with_tray_orient) {
  if (SettingItem* row = ItmFindById(ctx, items.name)) ItmSetItemText(ctx, row, u"");
  ItmSetValue(ctx, items.width, 0);
  ItmSetValue(ctx, items.length, 0);
  if (!with_tray_orient) return;
  ItmSetValue(ctx, items.tray, 0);
  ItmSetValue(ctx, items.orient, 0);
}

// Loads one section of ini with the load class, the section swapped into the printer-name
// buffer for the pass.
int LoadSection(DriverContext* ctx, const WCHAR* section, const WCHAR* ini, uint32_t load_class) {
  // The scope has to stay alive across the load, because ctx->printer is what names the section to
  // the loader. It ends on each way out, the early return included.
  StgPrinterNameScope scope(ctx, section);
  if (!scope.ok() || !ini || !ini[0]) return 0;
  return StgLoadSettingsFile(ctx->printer, ini, load_class, ctx);
}

// Limited to sizes 0 to 9, the ones with default-name strings at kStgFreeSizeNameString + index;
// StgCaptureCustomPaperRecord fills the records of the two custom papers. If the name item is not
// found, the text stays empty and so userName is emptied too.
void GetRecord(DriverContext* ctx, int32_t index, const FreeSizeItems& items) {
  if (!IsSize(ctx, index)) return;
  FreeSizeEntry& entry = ctx->work->freeSizes[index];
  entry.width = static_cast<int32_t>(ItmGetShownValue(ctx, items.width, nullptr));
  entry.length = static_cast<int32_t>(ItmGetShownValue(ctx, items.length, nullptr));
  entry.tray = static_cast<int16_t>(ItmGetValue(ctx, items.tray, nullptr));
  entry.orient = static_cast<int16_t>(ItmGetValue(ctx, items.orient, nullptr));
  WCHAR text[sizeof entry.userName] = {};
  if (const SettingItem* row = ItmFindById(ctx, items.name)) {
    ItmGetItemText(ctx, row, text, static_cast<int>(sizeof entry.userName));
  }
  EnvWideToAnsi(entry.userName, sizeof entry.userName, text, 0);
#if defined(VRAX_BUILD_GR)
  // The renderer loads no resource strings: the item's text names the size throughout.
  std::memcpy(entry.defaultName, entry.userName, sizeof entry.defaultName);
  // Both copies take the size of their target, so userName must be at least as large as
  // defaultName and displayName.
  std::memcpy(entry.displayName, entry.userName, sizeof entry.displayName);
#else
  WCHAR name[kEnvMaxPath] = {};
  UiLoadString(ctx, kStgFreeSizeNameString + static_cast<UINT>(index), name, kEnvMaxPath, 1);
  EnvWideToAnsi(entry.displayName, sizeof entry.displayName, name, 0);
  EnvWideToAnsi(entry.defaultName, sizeof entry.defaultName, name, 0);
#endif
}

// The ini key of a free-size item: its field name, or the usual one when the table has none.
const WCHAR* KeyOf(DriverContext* ctx, uint32_t item_id, const WCHAR* fallback) {
  const WCHAR* name = ItmGetName(ctx, item_id);
  return name && name[0] ? name : fallback;
}

}  // namespace

int32_t StgGetFreeSizeCount(DriverContext*) { return kStgFreeSizeSlotCount; }
int32_t StgGetFreeSizeSlotCount(DriverContext*) { return kStgFreeSizeSlotCount; }
int32_t StgGetFreeSizePaperMapCount(DriverContext*) { return kStgFreeSizePaperMapCount; }

const FreeSizeSlotItems* StgGetFreeSizeSlotTable() { return kSlotItems; }

// The language code is part of the name, so each language has its own ten sections in the same
// ini. With a code of "en", size 3 is kept in FreeSize3en; a null code counts as empty and gives
// FreeSize3.
WCHAR* StgFormatFreeSizeSection(WCHAR* buffer, size_t capacity, int32_t index, int32_t,
                                DriverContext* ctx) {
  if (!buffer || capacity == 0) return buffer;
  const WCHAR* code = EnvGetLanguageCode(ctx);
  if (VxpFormatW(buffer, capacity, u"FreeSize%d%s", index, code ? code : u"") < 0) buffer[0] = 0;
  return buffer;
}

// The slot copy runs whatever the load answered. If there is no settings ini path, for example,
// the items stay as cleared and the slot's four items become 0 instead of keeping their earlier
// values.
int StgReadFreeSizeSection(DriverContext* ctx, const WCHAR* section) {
  if (!ctx || !ctx->work || !section) return 0;
  ClearItems(ctx, kCurrentSizeItems, true);
  int loaded = LoadSection(ctx, section, EnvGetSettingsIniPath(ctx), kStgFileFreeSize);
  StgCopyFreeSizeToSlotItems(ctx, section);
  return loaded;
}

int StgLoadFreeSize(DriverContext* ctx, int32_t index) {
  return BySize(ctx, index, StgReadFreeSizeSection);
}

int StgReadFreeSizeSrcSection(DriverContext* ctx, const WCHAR* section) {
  if (!ctx || !ctx->work || !section) return 0;
  ClearItems(ctx, kSourceSizeItems, true);
  return LoadSection(ctx, section, EnvGetSettingsIniPath(ctx), kStgFileFreeSizeSrc);
}

int StgLoadFreeSizeSrc(DriverContext* ctx, int32_t index) {
  return BySize(ctx, index, StgReadFreeSizeSrcSection);
}

int StgReadDefaultFreeSizeSection(DriverContext* ctx, const WCHAR* section) {
  if (!ctx || !ctx->work || !section) return 0;
  // Tray and orientation keep their values when the shipped section lacks them.
  ClearItems(ctx, kCurrentSizeItems, false);
  return LoadSection(ctx, section, EnvGetDriverDirIniPath(ctx), kStgFileFreeSize);
}

int StgLoadDefaultFreeSize(DriverContext* ctx, int32_t index) {
  return BySize(ctx, index, StgReadDefaultFreeSizeSection);
}

// Writes whatever the current free-size items hold, so the caller fills them first, as
// StgSaveAllFreeSizes does with StgPutFreeSizeToItems. The inner block ends the name swap before
// the slot copy. That copy also runs after a failed save, so a result of 0 does not mean the slot
// items are unchanged.
int StgWriteFreeSizeSection(DriverContext* ctx, const WCHAR* section) {
  if (!ctx || !ctx->work || !section) return 0;
  int saved = 0;
  {
    StgPrinterNameScope scope(ctx, section);
    const WCHAR* ini = EnvGetSettingsIniPath(ctx);
    if (scope.ok() && ini && ini[0]) {
      saved = StgSaveSettingsFile(ctx->printer, ini, kStgFileFreeSize, ctx);
    }
  }
  StgCopyFreeSizeToSlotItems(ctx, section);
  return saved;
}

int StgSaveFreeSize(DriverContext* ctx, int32_t index) {
  return BySize(ctx, index, StgWriteFreeSizeSection);
}

// Finds the slot by formatting the ten names again and comparing each with section. The names
// carry the present language code, so a section of another language matches none and nothing is
// copied. The index is a single digit, so two slots cannot share a name and the first match is the
// only one.
int StgCopyFreeSizeToSlotItems(DriverContext* ctx, const WCHAR* section) {
  if (!ctx || !ctx->work || !section) return 0;
  for (int32_t s = 0; s < kStgFreeSizeSlotCount; ++s) {
    // The comparison is exact: a section name in other case names no slot.
    if (VxpWcsCmp(SectionOf(ctx, s).text, section) != 0) continue;
    const FreeSizeSlotItems& slot = kSlotItems[s];
    ItmSetValue(ctx, slot.width, ItmGetValue(ctx, kItmId_wdmFreeSizeWidth, nullptr));
    ItmSetValue(ctx, slot.length, ItmGetValue(ctx, kItmId_wdmFreeSizeLength, nullptr));
    ItmSetValue(ctx, slot.tray, ItmGetValue(ctx, kItmId_wdmFreeSizeTray, nullptr));
    ItmSetValue(ctx, slot.orient, ItmGetValue(ctx, kItmId_wdmFreeSizeOrient, nullptr));
    return 1;
  }
  return 0;
}

void StgStoreFreeSizeSlot(DriverContext* ctx, int32_t index) {
  if (!IsSize(ctx, index)) return;
  const FreeSizeEntry& entry = ctx->work->freeSizes[index];
  const FreeSizeSlotItems& slot = kSlotItems[index];
  ItmSetValue(ctx, slot.width, static_cast<uint32_t>(entry.width));
  ItmSetValue(ctx, slot.length, static_cast<uint32_t>(entry.length));
  ItmSetValue(ctx, slot.tray, static_cast<uint16_t>(entry.tray));
  ItmSetValue(ctx, slot.orient, static_cast<uint16_t>(entry.orient));
}

void StgGetFreeSizeFromItems(DriverContext* ctx, int32_t index) {
  GetRecord(ctx, index, kCurrentSizeItems);
}

void StgGetFreeSizeFromSrcItems(DriverContext* ctx, int32_t index) {
  GetRecord(ctx, index, kSourceSizeItems);
}

// Each stored size travels from the ini into the current items and from there into its record.
// Records and slot items are both complete before the flag is set.
void StgLoadFreeSizeTable(DriverContext* ctx) {
  if (!ctx || !ctx->work) return;
  if (ItmGetStateFlags(ctx) & kStgStateFreeSizesLoaded) return;
  // The loads go through the current items; without a transaction to cancel they would change
  // the caller's settings, so a refused push loads nothing.
  if (!ItmPushSettings(ctx)) {
    // The pop follows a refused push as well, here and in the two functions below; an added early
    // return must keep that pairing. The loaded flag is still unset at this point, so a later call
    // tries again.
    ItmPopSettings(ctx, 1);
    return;
  }
  // The ten sizes share one set of current items, so each must be taken into its record before the
  // next load clears them.
  for (int32_t i = 0; i < kStgFreeSizeSlotCount; ++i) {
    StgLoadFreeSize(ctx, i);
    StgGetFreeSizeFromItems(ctx, i);
  }
  ItmPopSettings(ctx, 1);
  // The cancel has just undone the slot copies that StgLoadFreeSize made inside the transaction.
  // The records lie outside it, so the slot items are set again from them, and this has to come
  // after the pop to last.
  for (int32_t i = 0; i < kStgFreeSizeSlotCount; ++i) StgStoreFreeSizeSlot(ctx, i);
  // The results of the single loads are not looked at, so a size whose section could not be read
  // is not tried again by later calls.
  ItmAddStateFlags(ctx, kStgStateFreeSizesLoaded);
}

// The records must already be filled, by StgLoadFreeSizeTable or StgInitFreeSizeDefaults, because
// they are what goes into the file. Each record is put into the items directly before its save, as
// the save reads nothing but the items. A refused push saves nothing.
void StgSaveAllFreeSizes(DriverContext* ctx) {
  if (!ctx || !ctx->work) return;
  // The cancel also undoes the slot copies of the saves: the records are what was stored.
  if (ItmPushSettings(ctx)) {
    for (int32_t i = 0; i < kStgFreeSizeSlotCount; ++i) {
      StgPutFreeSizeToItems(ctx, i);
      StgSaveFreeSize(ctx, i);
    }
  }
  ItmPopSettings(ctx, 1);
}

// The values go from the ini into the items and back, so the records play no part and are left as
// they were.
void StgUpgradeFreeSizes(DriverContext* ctx) {
  if (!ctx || !ctx->work) return;
  if (ItmPushSettings(ctx)) {
    for (int32_t i = 0; i < kStgFreeSizeSlotCount; ++i) {
      StgLoadFreeSize(ctx, i);
      StgSaveFreeSize(ctx, i);
    }
  }
  ItmPopSettings(ctx, 1);
}

// Reads the defaults ini directly and not through the setting items, so it needs no transaction
// and leaves the current settings and the slot items alone. It does not set the loaded flag: a
// later StgLoadFreeSizeTable still replaces these records with the stored sizes.
void StgInitFreeSizeDefaults(DriverContext* ctx) {
  if (!ctx || !ctx->work) return;
  const WCHAR* ini = EnvGetDriverDirIniPath(ctx);
  for (int32_t i = 0; i < kStgFreeSizeSlotCount; ++i) {
    FreeSizeEntry& entry = ctx->work->freeSizes[i];
    UINT string_id = kStgFreeSizeNameString + static_cast<UINT>(i);
    WCHAR name[kEnvMaxPath] = {};
    UiLoadString(ctx, string_id, name, kEnvMaxPath, 0);
    EnvWideToAnsi(entry.userName, sizeof entry.userName, name, 0);
    EnvWideToAnsi(entry.defaultName, sizeof entry.defaultName, name, 0);
    // The buffer is used twice, so the user and default names must be converted before this second
    // load replaces the text.
    UiLoadString(ctx, string_id, name, kEnvMaxPath, 1);
    EnvWideToAnsi(entry.displayName, sizeof entry.displayName, name, 0);

    const SectionName section = SectionOf(ctx, i);
    // The key is the item's name in the item table where it has one, so these reads follow the
    // table; def is what a key missing from the section yields.
    auto read = [&](uint32_t id, const WCHAR* fallback, uint32_t def) {
      return EnvIniGetInt(section.text, KeyOf(ctx, id, fallback), static_cast<INT>(def), ini);
    };
    // The default width is 210 mm in 1/1200 inch: 210 / 25.4 x 1200 = 9921.3, cut to 9921. In the
    // same way 297 mm gives 14031.5 and a length of 14031.
    entry.width = static_cast<int32_t>(
        read(kItmId_wdmFreeSizeWidth, u"wdmFreeSizeWidth", kStgFreeSizeDefaultWidth));
    entry.length = static_cast<int32_t>(
        read(kItmId_wdmFreeSizeLength, u"wdmFreeSizeLength", kStgFreeSizeDefaultLength));
    entry.tray = static_cast<int16_t>(
        read(kItmId_wdmFreeSizeTray, u"wdmFreeSizeTray", kStgFreeSizeDefaultTray));
    entry.orient = static_cast<int16_t>(
        read(kItmId_wdmFreeSizeOrient, u"wdmFreeSizeOrient", kStgFreeSizeDefaultOrient));
  }
}

int32_t StgGetDefaultFreeSizeCount(DriverContext* ctx) {
  if (!ctx || !ctx->work) return 0;
  // A shipped list counts only when it names all ten sizes.
  int32_t count = static_cast<int32_t>(EnvIniGetInt(EnvGetLanguageSectionName(ctx),
                                                    u"FreeSizeCount", 0,
                                                    EnvGetDriverDirIniPath(ctx)));
  return count == kStgFreeSizeSlotCount ? kStgFreeSizeSlotCount : 0;
}

// Writes to the settings ini, while StgGetDefaultFreeSizeCount reads the defaults ini, so the two
// are not a setter and getter of one value. The count is written as given, without a range check.
void StgSetFreeSizeCount(DriverContext* ctx, int32_t count) {
  if (!ctx || !ctx->work) return;
  // The longest 32-bit value, -2147483648, takes 11 characters and a terminator, so 16 are enough.
  WCHAR value[16] = {};
  VxpFormatW(value, 16, u"%d", count);
  EnvIniWriteString(EnvGetLanguageSectionName(ctx), u"FreeSizeCount", value,
                    EnvGetSettingsIniPath(ctx));
}

namespace {

// Answers 0 for either unit when the paper is not 256, so the inches and metric questions are not
// opposites: both are 0 for paper 448 or a standard size.
int IsTypedCustomPaper(DriverContext* ctx, int metric) {
  if (!ctx || !ctx->work) return 0;
  if (ItmGetValue(ctx, kItmId_dmPaperSize, nullptr) != 256) return 0;
  // Both sides are reduced to true or false first, so a display flag with a non-zero value other
  // than 1 still compares as metric.
  return (ItmIsMetricDisplay(ctx) != 0) == (metric != 0);
}

}  // namespace

int StgIsCustomPaperInInches(DriverContext* ctx) { return IsTypedCustomPaper(ctx, 0); }
int StgIsCustomPaperInMetric(DriverContext* ctx) { return IsTypedCustomPaper(ctx, 1); }

// The division truncates, so its result may convert back to one less than a, and one step up mends
// that. For 1, 254 / 100 gives 2, which converts back to 0; stepping to 3 gives 300 / 254 = 1. For
// 100 the result is exactly 254 and no step is needed. StgConvertTenthMmToHundredthInch therefore
// returns the original number for each input below the cap.
uint32_t StgConvertHundredthInchToTenthMm(uint32_t a) {
  // In 64 bits a x 254 cannot wrap, so the step up runs at most once.
  uint64_t x = static_cast<uint64_t>(a) * 254 / 100;
  while (x * 100 / 254 < a) ++x;
  // Inputs from about 1.69 billion up exceed 32 bits after the multiplication by 2.54. They get
  // the cap and no longer convert back to the original number.
  return x > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(x);
}

// The product is formed in 64 bits because a x 100 would wrap in 32 bits from 42949673 on; the
// quotient is never larger than a, so it fits again. An A4 length of 2970 gives 297000 / 254 =
// 1169.
uint32_t StgConvertTenthMmToHundredthInch(uint32_t a) {
  return static_cast<uint32_t>(static_cast<uint64_t>(a) * 100 / 254);
}
