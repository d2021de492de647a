// Stamps: stored sets of stamp (watermark) settings, one numbered section per stamp and display
// language ("Stamp<n><code>") in the settings ini; the shipped stamps are the same sections of
// the defaults ini. The language section's "StampCount" counts the user's stamps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

// A stamp number outside the list: saved without touching the count.
constexpr int32_t kStgStampOutsideList = 256;
// Highest stamp number of the list.
constexpr int32_t kStgStampMaxNumber = 255;

// "StampCount" of the settings ini's language section; 0 when missing or negative.
int32_t StgGetStampCount(DriverContext* ctx);
void StgSetStampCount(DriverContext* ctx, int32_t count);
// "Stamp<index><language code>" into buffer; buffer, empty when it does not fit.
WCHAR* StgFormatStampSection(WCHAR* buffer, size_t capacity, int32_t index, int32_t ignored,
                             DriverContext* ctx);

// Loads stamp index and makes it the selected stamp (vdmWmID), also when its section is
// missing (then every stamp item keeps its value). The loader's answer.
int StgSelectStamp(DriverContext* ctx, int32_t index);
int StgReadStampSection(DriverContext* ctx, const WCHAR* section);
// Saves the current stamp settings as stamp index (0-255, or 256 outside the list). Saving past
// the end of the list first fills the missing numbers with copies of this stamp, so no reader
// finds a hole. 0 for a refused number (noted in the log), else the saver's answer.
int StgSaveStamp(DriverContext* ctx, int32_t index);
// Writes the current stamp settings into section; frees every preset snapshot.
int StgWriteStampSection(DriverContext* ctx, const WCHAR* section);
// Removes stamp index (0 <= index < count) by moving the later ones down; the current settings
// stay. 1 when a stamp was removed, 0 otherwise (nothing written).
int StgDeleteStamp(DriverContext* ctx, int32_t index);
// Rewrites every stamp of the list in the current file format.
void StgUpgradeStamps(DriverContext* ctx);

// The shipped stamps of the defaults ini: their count, and loads that leave vdmWmID alone.
int32_t StgGetDefaultStampCount(DriverContext* ctx);
int StgReadDefaultStampSection(DriverContext* ctx, const WCHAR* section);
int StgLoadDefaultStamp(DriverContext* ctx, int32_t index);
// The same from a file the caller names (a shipped or batch file).
int32_t StgReadStampCountFrom(const WCHAR* file, const WCHAR* section, DriverContext* ctx);
int StgReadStampSectionFrom(const WCHAR* file, const WCHAR* ignored, const WCHAR* section,
                            DriverContext* ctx);
int StgLoadStampFrom(const WCHAR* file, const WCHAR* ignored, int32_t index, DriverContext* ctx);

// Loads the selected stamp again when a stamp is printed and its kind is a valid one.
void StgReapplySelectedStamp(DriverContext* ctx);
