// Tray and size-class rules: the size classes of output paper for the folding rules, the tray
// list they scan, the manual-tray tests, the custom-paper tests and the fit-paper list.
// Capability rules take the context, answer 1 or 0 and write no setting.
#pragma once

#include <cstdint>

struct DriverContext;

// One row of a model's size-class table; the table ends with a row of size 0.
struct CapSizeClassRow {
  int16_t paperSize;
  uint8_t sizeClass;  // 1 folds alone only, 2 alone and doubled, 3 only doubled
  uint8_t reserved;
};

// The size-class table of the model (vdmMachineID); null for a model without one.
const CapSizeClassRow* CapGetSizeClassTable(DriverContext* ctx);
// The bins the fold rules scan, ended by 0; an empty list for a model without one.
const int16_t* CapGetTrayList(DriverContext* ctx);
// The fit-paper list: sizes for the small targets, the separator 1027, sizes for the large
// targets, ended by 0.
const int32_t* CapGetFitPaperList();

// 1: this model selects trays automatically.
int32_t CapIsAutoSelectModel(DriverContext* ctx);
// The class of the size; 0 when the table does not list it or the model has none.
uint8_t CapGetSizeClass(DriverContext* ctx, int16_t size);
// 1 when the output paper size is of the class.
int32_t CapIsOutSizeClass(DriverContext* ctx, uint8_t size_class);
// 1 when a tray of the tray list holds the size with that tray orientation.
int32_t CapIsPaperInTrayList(DriverContext* ctx, int16_t size, int32_t tray_orient);
// 1 when a tray of the tray list holds a size of the class with that tray orientation.
int32_t CapIsClassInTrayList(DriverContext* ctx, uint8_t size_class, int32_t tray_orient);
// The fold feed test: 1 when a folded sheet of the output size can be fed (flag 1 folds to
// the right or left, 0 to the bottom).
int32_t CapCanFeedOutSizeClass(DriverContext* ctx, int32_t flag);
// 1 when no setting in force takes paper from the manual tray (bin 4).
int32_t CapIsManualTrayUnused(DriverContext* ctx);
// 1 when a chapter uses the manual tray.
int32_t CapIsManualTrayInChapters(DriverContext* ctx);
// The stored value of the item.
uint64_t CapGetSettingValue(DriverContext* ctx, uint32_t item_id);
// 1 for the custom paper sizes (256, 384-393, 448, 449).
int16_t CapIsCustomPaper(DriverContext* ctx, int32_t size);
// 1 for the stored free sizes (384-393) and 449.
int16_t CapIsFreeSizePaper(DriverContext* ctx, int32_t size);
// 1 when the paper size is in the fit list of the current fit target (the small-target part
// for A4 and Letter, the large-target part otherwise).
int32_t CapIsFitPaperListed(DriverContext* ctx, int32_t paper_size);
// 1 when the output paper must be fitted to the fit target.
int32_t CapGetFitPaperNeeded(DriverContext* ctx);
