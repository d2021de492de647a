// Feed and bin rules: the print paper orientation flag R, the trays behind the paper-source
// bins and the automatic selection list, the tests of what a source holds and the same-size and
// same-paper rules. Capability rules take the context, answer 1 or 0 and write no setting.
#pragma once

#include <cstdint>

struct DriverContext;

// Paper-source bins (dmDefaultSource) with a special meaning.
constexpr uint16_t kCapBinManualOrMulti = 4;  // the manual tray, else the multi tray
constexpr uint16_t kCapBinAuto = 7;           // automatic selection over the unlocked trays
constexpr uint16_t kCapBinExternal = 286;     // the external tray

// The effective paper orientation flag R (pseudo-item QLX_PrintPaperOrient, 819): 1 when the
// image is printed landscape-wise on the sheet, else 0. Two pages per sheet and booklets turn
// the image, so there a portrait document gives 1.
int32_t CapGetPrintPaperOrient(const DriverContext* ctx);

// 1 when the tray behind the bin holds the size with that tray orientation (0 or 1); for
// automatic selection, when any unlocked tray of the automatic list does.
int32_t CapIsBinSizeOrient(DriverContext* ctx, uint16_t bin, int16_t size, int32_t tray_orient);
// The same for the selected source (dmDefaultSource).
int32_t CapIsSizeInSource(DriverContext* ctx, int16_t size, int32_t tray_orient);
// The same, with automatic selection read as tray 1 on models without it.
int32_t CapIsPaperInSource(DriverContext* ctx, int16_t size, int32_t tray_orient);
// Bit 0: a tray behind the selected source holds the size with tray orientation 0; bit 1: with
// orientation 1 (automatic selection: every unlocked tray of the list, OR-ed).
int32_t CapGetSourceOrientBits(DriverContext* ctx, int16_t size);
// 1 when the tray behind the bin holds the size whatever its orientation; 0 for the external
// tray and for bins without a tray.
int32_t CapIsBinSize(DriverContext* ctx, uint16_t bin, int16_t size);
// Writes the paper and tray orientation of the tray behind the bin and returns 1; returns 0
// and writes nothing for automatic selection and bins without a tray.
int32_t CapGetBinPaper(DriverContext* ctx, uint16_t bin, uint16_t* paper, int32_t* tray_orient);
// 1 for the sizes that only feed portrait-wise (A3, B4, Legal, Tabloid, Folio and the large
// sizes of the model).
int32_t CapIsPortraitOnlySize(DriverContext* ctx, int32_t size);
// Same-size rules: 1 when the tray behind the bin holds the output paper size.
int32_t CapGetSameSizeOfBin(DriverContext* ctx, uint16_t bin);
// Same-paper rules: 1 when the selected source holds the paper of the tray named by the item
// (a cover, mark, back-cover, chapter or reverse-cover tray) the same way; 0 when that bin has
// no tray.
int32_t CapGetSamePaperOfTrayItem(DriverContext* ctx, uint32_t tray_item_id);
