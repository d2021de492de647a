// Propagation of a change through the settings that depend on it: the model's change Transacts,
// the chapters, the user print macro, the public fields that mirror private ones (duplex, media
// type, print quality and the resolution pair), and the custom paper's tray. Writes through the
// setting store (marks and notifies).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

// Stored vdmUserPrintMacro values of the eight user macros (quality-list entries 0-7), and the
// value that names none of them.
constexpr int32_t kDmUserMacroFirst = 32;
constexpr int32_t kDmUserMacroLast = 39;
constexpr int32_t kDmUserMacroNone = 160;
// Log area of the refusals here.
inline constexpr char kDmLogArea[] = "settings";

// Runs the change Transacts of every item with a feature node, in table order; returns the
// number of items in the table (0 without a context or table).
int32_t DmRunAllItemChangeTransacts(DriverContext* ctx);
// Runs the item's change Transacts: the command id that ended the run, 0 without item or node.
int32_t DmRunItemChangeTransacts(DriverContext* ctx, uint32_t item_id);
// Asks the chapter module to revalidate every chapter's tray and print setting; the number of
// modules the event reached (0 without a context or module list).
int32_t ItmRevalidateChapters(DriverContext* ctx);

// The quality file the chosen user print macro names: its key ("QualityList<n>") and its path
// read from the printer's section of the settings ini, resolved. 1 when that file is to be
// loaded; 0 when no macro is chosen or the entry is empty, or when the path is refused (not in
// the driver's data folders), which is noted in the driver's log. path and key are emptied
// first.
int DmGetUserMacroFilePath(DriverContext* ctx, WCHAR* path, size_t path_capacity, WCHAR* key,
                           size_t key_capacity);
// Loads the quality file of the chosen user print macro into the context, and its name when the
// running merge asks for names.
void DmApplyUserPrintMacro(DriverContext* ctx);

// dmDuplex from the duplex switch and type and the orientation.
void DmSyncPublicDuplex(DEVMODEW* devmode, DriverContext* ctx);
// dmMediaType := vdmMediaType.
void DmSyncPublicMediaType(DEVMODEW* devmode, DriverContext* ctx);
// dmPrintQuality into dmYResolution, vdmDstResolutionW and vdmDstResolutionH, and the balance
// macro that suits it unless the user chose a macro.
void DmSyncResolutionFromQuality(DEVMODEW* devmode, DriverContext* ctx);
// vdmDstResolutionW into vdmDstResolutionH, dmPrintQuality and dmYResolution.
void DmSyncQualityFromResolution(DEVMODEW* devmode, DriverContext* ctx);

// The tray of a custom paper's record (256, 384-393, 448; the record is refreshed from the
// custom-paper items first): mode 0 returns it, mode 1 stores it into dmDefaultSource and
// returns 1. 0 for any other paper or mode. The stored sizes must have been loaded.
int32_t DmGetCustomPaperTray(DriverContext* ctx, int32_t paper_id, int32_t mode);
// 1 when the model offers a sort type other than none.
int CapIsSortAvailable(DriverContext* ctx);
