// The font lists of a printer in printer data.
#include "common/store/stg_font_tables.h"

int StgLoadFontTables(HANDLE, DriverContext*) { return 1; }
int StgLoadDeviceFonts(HANDLE, DriverContext*) { return 1; }
int StgLoadOptionFonts(HANDLE, DriverContext*) { return 1; }
int StgLoadFontSubstTable(HANDLE, DriverContext*) { return 1; }
int StgLoadDefaultFontSubstTable(HANDLE, DriverContext*) { return 0; }
int StgWriteFontTables(HANDLE, DriverContext*) { return 1; }
int StgWriteModelFontTables(HANDLE, DriverContext*) { return 1; }
int StgInitDefaultFontTable(HANDLE, DriverContext*) { return 1; }
int StgWriteDeviceFonts(HANDLE, DriverContext*, uint32_t) { return 0; }
int StgWriteOptionFonts(HANDLE, DriverContext*, uint32_t) { return 0; }
int StgStoreFontSubstTable(HANDLE, DriverContext*, uint32_t) { return 1; }
int StgWriteFontSubstTable(HANDLE, const FontSubstEntry*, int32_t, uint32_t) { return 0; }
int32_t StgReadFontSubstTable(HANDLE, FontSubstEntry*, int32_t, uint32_t) { return 0; }
void StgDeleteFontSubstEntries(HANDLE) {}
void StgSplitFontSubstPairs(const FontSubstEntry*, WCHAR (*)[kMdlFontNameChars],
                            WCHAR (*)[kMdlFontNameChars], int32_t) {}
void StgJoinFontSubstPairs(FontSubstEntry*, const WCHAR (*)[kMdlFontNameChars],
                           const WCHAR (*)[kMdlFontNameChars], int32_t) {}
