// Custom paper sizes: the ten stored sizes in the settings ini, their slot items and the
// context's records of them (WorkBlock::freeSizes: records 0-9 hold papers 384-393, record 10
// the typed size 256, record 11 the print-size paper 448).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

// Stored free sizes, and the rows of the slot/paper-id table (the stored sizes plus 256, 448).
constexpr int32_t kStgFreeSizeSlotCount = 10;
constexpr int32_t kStgFreeSizePaperMapCount = kStgFreeSizeSlotCount + 2;

// Context state flag: records 0-9 have been loaded from the settings ini.
constexpr uint32_t kStgStateFreeSizesLoaded = 0x4000000;
// A size whose defaults section lacks a key: A4 (210 x 297 mm in 1/1200 inch), tray 4,
// orientation 1.
constexpr uint32_t kStgFreeSizeDefaultWidth = 9921;
constexpr uint32_t kStgFreeSizeDefaultLength = 14031;
constexpr uint16_t kStgFreeSizeDefaultTray = 4;
constexpr uint16_t kStgFreeSizeDefaultOrient = 1;
// Resource string of size 0's default name; size i uses this + i.
constexpr UINT kStgFreeSizeNameString = 109;

// The four slot items of a stored size.
struct FreeSizeSlotItems {
  uint16_t width, length, tray, orient;
};

int32_t StgGetFreeSizeCount(DriverContext* ctx);          // 10
int32_t StgGetFreeSizeSlotCount(DriverContext* ctx);      // 10
int32_t StgGetFreeSizePaperMapCount(DriverContext* ctx);  // 12
// Ten rows (slot 0-9), then a row of zeros.
const FreeSizeSlotItems* StgGetFreeSizeSlotTable();
// Writes the section name of size i ("FreeSize<i><language code>") into buffer and returns it;
// empty when it does not fit.
WCHAR* StgFormatFreeSizeSection(WCHAR* buffer, size_t capacity, int32_t index, int32_t ignored,
                                DriverContext* ctx);

// Loads stored size i (0-9) into the free-size items 915-919 (cleared first) and copies them
// into the size's slot items; the loader's answer (1 when the section was read), 0 for an index
// outside 0-9. The Section form takes the section name instead.
int StgLoadFreeSize(DriverContext* ctx, int32_t index);
int StgReadFreeSizeSection(DriverContext* ctx, const WCHAR* section);
// The same into the source items 920-924, without the slot copy.
int StgLoadFreeSizeSrc(DriverContext* ctx, int32_t index);
int StgReadFreeSizeSrcSection(DriverContext* ctx, const WCHAR* section);
// Loads size i from the shipped defaults ini: clears only 915-917 (tray and orientation keep
// their values when the section lacks them); no slot copy.
int StgLoadDefaultFreeSize(DriverContext* ctx, int32_t index);
int StgReadDefaultFreeSizeSection(DriverContext* ctx, const WCHAR* section);
// Saves the items 915-919 into size i's section of the settings ini, then copies them into the
// size's slot items; the saver's answer (1 when written), 0 for an index outside 0-9.
int StgSaveFreeSize(DriverContext* ctx, int32_t index);
int StgWriteFreeSizeSection(DriverContext* ctx, const WCHAR* section);
// Stores records 0-9 into their sections, inside a cancelled transaction (the current settings,
// slot items included, stay as they were).
void StgSaveAllFreeSizes(DriverContext* ctx);
// Rewrites the ten sections through a load and a save each (an older file version is converted
// on the load), inside a cancelled transaction.
void StgUpgradeFreeSizes(DriverContext* ctx);
// Sets the four slot items of the slot whose section name equals section exactly (case
// included) from the stored values of 916-919; 1, or 0 when no slot has that name.
int StgCopyFreeSizeToSlotItems(DriverContext* ctx, const WCHAR* section);
// Sets slot i's four items from record i.
void StgStoreFreeSizeSlot(DriverContext* ctx, int32_t index);
// Fills records 0-9 with the default names (strings 109-118) and the defaults ini's sizes.
void StgInitFreeSizeDefaults(DriverContext* ctx);
// Items 915-919 (920-924 for Src) into record i (0-9): sizes as shown, tray and orientation as
// stored, the user name from the item; default and display name from string 109 + i (the
// renderer build loads no string and gives all three names the item's text).
void StgGetFreeSizeFromItems(DriverContext* ctx, int32_t index);
void StgGetFreeSizeFromSrcItems(DriverContext* ctx, int32_t index);
// "FreeSizeCount" of the defaults ini's language section when it is 10, else 0.
int32_t StgGetDefaultFreeSizeCount(DriverContext* ctx);
// Writes "FreeSizeCount" into the settings ini's language section.
void StgSetFreeSizeCount(DriverContext* ctx, int32_t count);
// 1 when dmPaperSize is the typed custom size (256) and the display unit is inches / metric.
int StgIsCustomPaperInInches(DriverContext* ctx);
int StgIsCustomPaperInMetric(DriverContext* ctx);
// 1/100 inch to 1/10 mm: the smallest value that converts back to at least a; computed in 64
// bits and capped at 0xFFFFFFFF, where no 32-bit answer exists.
uint32_t StgConvertHundredthInchToTenthMm(uint32_t a);
// 1/10 mm to 1/100 inch, truncated.
uint32_t StgConvertTenthMmToHundredthInch(uint32_t a);

// The record slot of the paper id; 0 when the id has none, which callers cannot tell from
// slot 0 (paper 384): test membership first (DmIsFreeSizePaper).
int32_t StgGetFreeSizeSlotOfPaperId(int32_t paper_id, DriverContext* ctx);
// The paper id of the slot among the first row_count rows of the table; 0 when none.
int32_t StgGetPaperIdOfFreeSizeSlot(int32_t slot, int32_t row_count, DriverContext* ctx);
// 1 when the low 16 bits of the paper id name a stored free size (384-393).
int StgIsFreeSizePaper(uint32_t paper_id);
// Refreshes the record from the custom-paper items: 256 from the typed-size items 340-343,
// 448 from the print-size items 344-347, each with its decorated default name. Any other
// paper id, or a record outside 0-11, changes nothing.
void StgCaptureCustomPaperRecord(DriverContext* ctx, int32_t paper_id, int32_t record);
// Loads record i (0-11) into the current free-size items 915-919 (marked, as any write).
void StgPutFreeSizeToItems(DriverContext* ctx, int32_t record);
// The same into the source free-size items 920-924.
void StgPutFreeSizeToSrcItems(DriverContext* ctx, int32_t record);
// Loads the stored sizes of the settings ini into records 0-9 and their slot items, once per
// context (kStgStateFreeSizesLoaded marks it done). The loads run in a cancelled transaction,
// so the current settings stay as they were; a refused transaction loads nothing.
void StgLoadFreeSizeTable(DriverContext* ctx);
