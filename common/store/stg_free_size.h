// Custom paper sizes: the ten stored sizes in the settings ini, their slot items and the
// context's records of them (WorkBlock::freeSizes: records 0-9 hold papers 384-393, record 10
// the typed size 256, record 11 the print-size paper 448).
#pragma once

#include <cstdint>

struct DriverContext;

// Stored free sizes, and the rows of the slot/paper-id table (the stored sizes plus 256, 448).
constexpr int32_t kStgFreeSizeSlotCount = 10;
constexpr int32_t kStgFreeSizePaperMapCount = kStgFreeSizeSlotCount + 2;

// Loads stored size i (0-9) into the free-size items 915-919 and its slot items; 1 when the
// section was read.
int StgLoadFreeSize(DriverContext* ctx, int32_t index);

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
// Loads the stored sizes of the settings ini into records 0-9, once per context (state flag
// 0x4000000 marks it done).
void StgLoadFreeSizeTable(DriverContext* ctx);
