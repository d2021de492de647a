// Font names of the current settings for the font substitution page and the renderer: the
// device and option fonts, the TrueType-to-device substitution table, and the default face.
// Names are copied out bounded and terminated: a 32-character name field has no terminator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/types.h"

struct DriverContext;
struct FontSubstEntry;

// Characters of a font name field (the terminator included when the name is shorter).
constexpr int kStgFontNameChars = 32;

// The device fonts plus the option fonts (a negative count counts 0).
int32_t StgGetFontNameCount(DriverContext* ctx);
// Copies the name of font i, counted over the device fonts and then the option fonts, into
// buffer (at most capacity characters with the terminator); empty beyond them. Returns the
// characters copied.
int32_t StgGetFontName(DriverContext* ctx, int32_t index, WCHAR* buffer, size_t capacity);
// Installs a substitution table of count entries. The first call of a context keeps the table
// the settings held (the settings stack settles it); a null list reloads the printer's default
// table. Otherwise the settings own the list from then on: it must come from EnvAllocZeroed,
// and when it cannot be attached it is freed and the table left empty.
void StgSetFontSubstList(DriverContext* ctx, int32_t count, FontSubstEntry* list);
// Copies the device font the table gives the TrueType face (whole name, case counts, the first
// pair wins) into buffer; without a pair, the name of font 0 (or the empty text). Returns the
// characters copied.
int32_t StgFindFontSubst(DriverContext* ctx, const WCHAR* face, WCHAR* buffer, size_t capacity);
// Copies the default face into buffer: the Japanese gothic face when the UI resource module is
// the Japanese one, else "Arial".
void StgGetDefaultFontName(DriverContext* ctx, WCHAR* buffer, size_t capacity);
