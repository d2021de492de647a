// Small item rules: the balance macro that follows a resolution, the driver code written into
// vdmOther, the driver id and chapter limits read from ini files, the chapter module's one-time
// load, whether the sort type offers a choice, and the custom function bits. Owns the two
// driver codes. Writes settings only through the setting store.
#pragma once

#include <cstdint>

#include "common/items/itm_ids.h"

struct DriverContext;

// Balance macros a resolution selects.
constexpr uint32_t kDmBalanceMacroStandard = 17;  // 200, 300, 400 and 600 dpi
constexpr uint32_t kDmBalanceMacroHigh = 18;      // any other resolution

constexpr int kDmOtherCodeChars = 14;

// Sets vdmBalanceMacro from the resolution (dpi) unless the user's own macro is in use.
void DmApplyBalanceMacro(int32_t resolution, DriverContext* ctx);

// The 14-character driver code for the low byte of vdmDriverType (0, or any other value).
const char* DmGetOtherCode(uint32_t driver_type);
// Writes the driver code of the context's driver type into vdmOther.
void DmSetVdmOtherCode(DriverContext* ctx);

// vdmDriverID := "DriverID" of the driver's section of the defaults ini in the driver
// directory, when that path is a drive path; else 0.
void ItmLoadDriverId(DriverContext* ctx);
// wdmChapterMax and wdmChapterTrayMax := "ChapterMax" and "ChapterTrayMax" of the printer's
// section of the settings ini (0 when missing).
void ItmLoadChapterLimits(DriverContext* ctx);
// Asks the chapter module to load the chapter data (once per context; event 12) and returns
// its answer, 1 when no module answers.
uint64_t ItmEnsureChapterDataLoaded(DriverContext* ctx);

// 1 when the rules in force allow more than one sort type, or one that is not "none".
int CapHasSortTypeChoice(DriverContext* ctx);

// The value of wdmCustomFunc0 .. wdmCustomFunc31 (ids 1461-1492); 0 for any other id.
uint32_t ItmGetCustomFunc(const DriverContext* ctx, uint32_t item_id);
