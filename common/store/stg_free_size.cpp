// Custom paper sizes: the slot/paper-id table and the moves between the context's size records
// and the setting items. StgLoadFreeSize and StgLoadFreeSizeTable hold neutral bodies until
// the stored sizes of the settings ini are built here. Never writes a record outside the
// twelve of the work block.
#include "common/store/stg_free_size.h"

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_lang.h"
#include "ui64/engine/common/ui_services.h"

namespace {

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

struct CustomPaperItems {
  int32_t paperId;
  uint32_t width, length, tray, orient;
  UINT nameString;
};

constexpr CustomPaperItems kCustomPapers[] = {
    {256, kItmId_vdmPaperFreeSizeWidth, kItmId_vdmPaperFreeSizeLength,
     kItmId_vdmPaperFreeSizeTray, kItmId_vdmPaperFreeSizeOrient, kTypedSizeNameString},
    {448, kItmId_vdmPrintFreeSizeWidth, kItmId_vdmPrintFreeSizeLength,
     kItmId_vdmPrintFreeSizeTray, kItmId_vdmPrintFreeSizeOrient, kPrintSizeNameString},
};

bool IsRecord(const DriverContext* ctx, int32_t record) {
  return ctx && ctx->work && record >= 0 && record < kStgFreeSizePaperMapCount;
}

}  // namespace

// Will clear items 915-919 and load the size's section of the settings ini into them.
int StgLoadFreeSize(DriverContext*, int32_t) { return 0; }

int32_t StgGetFreeSizeSlotOfPaperId(int32_t paper_id, DriverContext*) {
  for (const SlotPaper& row : kSlotPapers) {
    if (row.paperId == paper_id) return row.slot;
  }
  return 0;
}

int32_t StgGetPaperIdOfFreeSizeSlot(int32_t slot, int32_t row_count, DriverContext*) {
  if (slot > row_count) return 0;
  for (int32_t k = 0; k < row_count && k < kStgFreeSizePaperMapCount; ++k) {
    if (kSlotPapers[k].slot == slot) return kSlotPapers[k].paperId;
  }
  return 0;
}

int StgIsFreeSizePaper(uint32_t paper_id) {
  uint32_t id = paper_id & 0xFFFF;
  return id >= 384 && id <= 393;
}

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

struct FreeSizeItems {
  uint32_t name, width, length, tray, orient;
};

constexpr FreeSizeItems kCurrentSizeItems = {kItmId_wdmFreeSizeName, kItmId_wdmFreeSizeWidth,
                                             kItmId_wdmFreeSizeLength, kItmId_wdmFreeSizeTray,
                                             kItmId_wdmFreeSizeOrient};
constexpr FreeSizeItems kSourceSizeItems = {kItmId_wdmSrcFreeSizeName, kItmId_wdmSrcFreeSizeWidth,
                                            kItmId_wdmSrcFreeSizeLength, kItmId_wdmSrcFreeSizeTray,
                                            kItmId_wdmSrcFreeSizeOrient};

void PutRecord(DriverContext* ctx, int32_t record, const FreeSizeItems& items) {
  if (!IsRecord(ctx, record)) return;
  const FreeSizeEntry& entry = ctx->work->freeSizes[record];
  WCHAR name[sizeof entry.userName] = {};
  EnvAnsiToWide(name, sizeof entry.userName, entry.userName, 0);
  if (SettingItem* row = ItmFindById(ctx, items.name)) ItmSetItemText(ctx, row, name);
  ItmSetShownValue(ctx, items.width, static_cast<uint32_t>(entry.width));
  ItmSetShownValue(ctx, items.length, static_cast<uint32_t>(entry.length));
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

// Will read the stored sizes of the settings ini into records 0-9, once per context.
void StgLoadFreeSizeTable(DriverContext*) {}
