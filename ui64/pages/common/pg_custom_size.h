// The custom paper size module (every build): the limits of the size edits of the custom size
// pages, the inch fields kept beside the dot values of the typed custom size, the unit switch
// and the module's events. The list and entry dialogs' window handling is in
// ui64/pages/pg_custom_size_page.cpp; the limit tables are in pg_size_limits.cpp.
#pragma once

#include <cstdint>

#include "ui64/pages/common/pg_services.h"

// Pages of the module.
constexpr uint16_t kPgPageUnit = 1013;           // display unit dialog
constexpr uint16_t kPgPageFreeSizeList = 1017;   // the ten named custom sizes
constexpr uint16_t kPgPageFreeSizeEntry = 1041;  // the document's custom size

// Dimensions of the limit lookups.
constexpr int kPgFreeSizeWidth = 0;
constexpr int kPgFreeSizeLength = 1;

// Controls of page 1017.
constexpr uint16_t kPgCtlFreeSizeTray = 2217;
constexpr uint16_t kPgCtlFreeSizeDefault = 2227;
constexpr uint16_t kPgCtlFreeSizeEntryList = 2364;
constexpr uint16_t kPgCtlFreeSizeName = 2365;
// Controls of page 1041.
constexpr uint16_t kPgCtlFreeLengthEdit1 = 2682;
constexpr uint16_t kPgCtlFreeWidthEdit1 = 2689;
constexpr uint16_t kPgCtlFreeTray = 2697;
constexpr uint16_t kPgCtlFreePortrait = 2701;
constexpr uint16_t kPgCtlFreeLandscape = 2702;
constexpr uint16_t kPgCtlFreeDefault = 2704;

// The typed custom paper (dmPaperSize) and the number of named custom sizes.
constexpr uint32_t kPgCustomPaperId = 256;
constexpr int32_t kPgFreeSizeEntries = 10;

// Built-in functions of the module (user-interface build only).
constexpr uint16_t kPgFuncFreeSizeBindSource = 200;
constexpr uint16_t kPgFuncFreeSizeBindPrint = 201;
constexpr uint16_t kPgFuncFreeSizeSwap = 202;
constexpr uint16_t kPgFuncFreeSizePaperTray = 203;
constexpr uint16_t kPgFuncFreeSizeOutPaperTray = 204;
constexpr uint16_t kPgFuncFreeSizeSaveEntry = 205;

// One row of the per-model list of limit tables: the table serves the models whose bit
// (position in the model record's model-name list, from 1, less one) is set.
struct FreeSizeModelLimits {
  uint32_t modelMask;
  const FreeSizeLimitEntry* table;
};
// The per-model list (empty in this driver: count 0).
const FreeSizeModelLimits* PgGetModelFreeSizeLimits(int32_t* count);
// The table of the first row whose mask has bit position - 1; null for none or a position
// outside 1-32.
const FreeSizeLimitEntry* PgFindModelSizeLimitTable(const FreeSizeModelLimits* rows,
                                                    int32_t count, int32_t position);

// Limits of a size control of the given page (1017 or 1041), the tray and orientation taken
// from that page's items; 1 found, else 0 and the outputs untouched.
int PgGetFreeSizeEditLimitsOf(DriverContext* ctx, const PageDesc* page,
                              const ControlDesc* control, int32_t* maximum, int32_t* minimum);
// The range of a size control in the display unit: from the limit table, else from the
// control's Numeric value record (minimum rounded up, maximum rounded down); 1 when either
// gave one, else 0 and the outputs untouched.
int PgGetFreeSizeEditRange(DriverContext* ctx, const PageDesc* page, const ControlDesc* control,
                           int32_t* minimum, int32_t* maximum);
// Recomputes vdmPaperINCHLength / vdmPaperINCHWidth from the dot values, held inside the
// ranges of page 1041's visible edits; nothing without that page or either edit.
void PgSyncPaperInchSize(DriverContext* ctx);
// The first of the three edits of the dimension on page 1041 that exists and is not hidden;
// null for none (or another page).
ControlDesc* PgGetFreeSizeEdit(DriverContext* ctx, const PageDesc* page, int dimension);
// 1 when the page lacks the control or its hidden state bits are set, else 0.
int PgIsControlHiddenOrMissing(DriverContext* ctx, const PageDesc* page, uint16_t control_id);
// 1 when the dimension's visible edit of page 1041 exists and value equals the default of its
// Numeric value record, else 0.
int PgIsFreeSizeAtDefault(DriverContext* ctx, int32_t value, int dimension);
// 1 when dmPaperSize is the typed custom size, the display unit is inch and page 1041 edits
// the source paper (wdmInputFreeSizeType 1).
int PgIsCustomInInches(DriverContext* ctx);
// The unit dialog's OK: applies a changed vdmDspUnit to wdmDspUnit and converts the typed
// custom size into the new unit. 1 when the unit changed, else 0 (nothing written).
int PgApplyDisplayUnitChange(DriverContext* ctx);
// The list entry page 1017 shows (0-9).
int32_t PgGetCurrentFreeSizeEntry(DriverContext* ctx);
void PgSetCurrentFreeSizeEntry(DriverContext* ctx, int32_t index);
