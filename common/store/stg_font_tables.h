// The font lists of a printer in printer data: the device fonts, the option (cartridge) fonts
// and the TrueType-to-device-font substitution table, with its default copy. Owns their value
// names and layouts. The context owns the loaded lists through buffer handles; a list read from
// printer data is taken only when its size matches its count.
#pragma once

#include <cstdint>

#include "common/model/mdl_fonts.h"
#include "vxp/types.h"

struct DriverContext;

// Flags of the writers.
constexpr uint32_t kStgFontFromModel = 0x1;       // take the list from the model, not the items
constexpr uint32_t kStgFontSkipUnchanged = 0x2;   // write nothing when equal to the saved copy
constexpr uint32_t kStgFontDefaultTable = 0x100;  // the default substitution table's names

// ---- Loading into the context's items ----
// Loads the device fonts, option fonts and substitution table in this order. 1 when all three
// loaded.
int StgLoadFontTables(HANDLE printer, DriverContext* ctx);
// Loads "DeviceFontNum"/"DeviceFont" into vdmDeviceFontNum/vdmDeviceFont; a printer without
// them first gets the model's list. 1 when a list is loaded or the model has none; 0 otherwise.
int StgLoadDeviceFonts(HANDLE printer, DriverContext* ctx);
// The same for "OptionFontNum"/"OptionFont" (vdmOptionFontNum/vdmOptionFont).
int StgLoadOptionFonts(HANDLE printer, DriverContext* ctx);
// Loads the substitution table into vdmFontTableNum/vdmFontTable; a printer without one first
// gets the model's table. 1 when loaded or empty; 0 when a pair cannot be read.
int StgLoadFontSubstTable(HANDLE printer, DriverContext* ctx);
// Replaces the loaded substitution table with the default table. 1 when loaded or empty; 0 when
// the default table is missing or a pair cannot be read.
int StgLoadDefaultFontSubstTable(HANDLE printer, DriverContext* ctx);

// ---- Writing ----
// Writes the three lists from the items where they changed. 1 when every write succeeded,
// 0 when one failed.
int StgWriteFontTables(HANDLE printer, DriverContext* ctx);
// Writes the model's three lists. 1.
int StgWriteModelFontTables(HANDLE printer, DriverContext* ctx);
// Writes the model's table as the default table unless the printer has one. 1 when present or
// written.
int StgInitDefaultFontTable(HANDLE printer, DriverContext* ctx);
// Writes "DeviceFontNum" and "DeviceFont" (flags kStgFont*). 1 when written or unchanged; 0 for
// an empty list or a failed write.
int StgWriteDeviceFonts(HANDLE printer, DriverContext* ctx, uint32_t flags);
// The same for "OptionFontNum" and "OptionFont".
int StgWriteOptionFonts(HANDLE printer, DriverContext* ctx, uint32_t flags);
// Writes the substitution table and its count (flags kStgFont*). 1 when written, unchanged or
// the model's table is empty; 0 when a write failed.
int StgStoreFontSubstTable(HANDLE printer, DriverContext* ctx, uint32_t flags);
// Writes count pairs as numbered name values and their count ("LastFontTableNum", or
// "DefFontTableNum" with kStgFontDefaultTable), first deleting the pairs of the previous write
// where the build does. 1 on success; 0 when a write or allocation failed or pairs is null with
// a non-zero count.
int StgWriteFontSubstTable(HANDLE printer, const FontSubstEntry* pairs, int32_t count,
                           uint32_t flags);
// Reads count numbered pairs into pairs (a pair that cannot be read is left empty). 0 when all
// were read; ERROR_NOT_ENOUGH_MEMORY for a null buffer or a failed allocation; else the error of
// the last pair that failed.
int32_t StgReadFontSubstTable(HANDLE printer, FontSubstEntry* pairs, int32_t count,
                              uint32_t flags);
// Deletes the numbered pairs written last time (1 to "LastFontTableNum").
void StgDeleteFontSubstEntries(HANDLE printer);
// Moves count pairs between the 128-byte records and two arrays of names. Nothing when a
// pointer is null.
void StgSplitFontSubstPairs(const FontSubstEntry* pairs, WCHAR (*faces)[kMdlFontNameChars],
                            WCHAR (*devices)[kMdlFontNameChars], int32_t count);
void StgJoinFontSubstPairs(FontSubstEntry* pairs, const WCHAR (*faces)[kMdlFontNameChars],
                           const WCHAR (*devices)[kMdlFontNameChars], int32_t count);
