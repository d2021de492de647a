// The code maps between what the bidirectional library reports (tray, paper, media and option
// codes) and the driver's setting items and values. Constant tables of the common library:
// every build carries them. A table is rows of {value, code} ending with a row whose value is
// 0; a lookup returns the value of the first row whose code matches (its low 16 bits), 0 when
// none does.
#pragma once

#include <cstdint>

struct DriverContext;

struct BidiCodePair {
  uint32_t value;  // the setting id or setting value; only the low 16 bits count
  uint32_t code;   // the printer's code
};
static_assert(sizeof(BidiCodePair) == 8);

// The values the paper and media tables give for "none of ours"; mapped to 0.
constexpr uint16_t kBidiNoPaperSize = 2048;  // also "no media type"
constexpr uint16_t kBidiNoPaperSize2 = 2049;

// Each returns its table's first row. Tray code -> the tray's installed-field item, its
// orientation, paper and media items, its lock item; tray code -> paper source value; paper
// code -> paper size (main and alternate orientation); media code -> media type; option code
// -> the option's installed item.
const BidiCodePair* BidiGetTrayFieldMap();
const BidiCodePair* BidiGetTrayOrientMap();
const BidiCodePair* BidiGetTrayPaperMap();
const BidiCodePair* BidiGetTrayMediaMap();
const BidiCodePair* BidiGetTrayLockMap();
const BidiCodePair* BidiGetSourceMap();
const BidiCodePair* BidiGetPaperSizeMap();
const BidiCodePair* BidiGetPaperSizeMapAlt();
const BidiCodePair* BidiGetMediaTypeMap();
const BidiCodePair* BidiGetOptionCodeMap();

// The low 16 bits of the value of the first row of table whose code is code; 0 when no row
// matches or table is null. Never reads past the end row.
uint16_t BidiLookupCodeMap(uint32_t code, const BidiCodePair* table);

// The item ids of a tray code (0: the tray has no such item).
uint16_t BidiMapTrayField(uint32_t tray_code);
uint16_t BidiMapTrayOrient(uint32_t tray_code);
uint16_t BidiMapTrayPaper(uint32_t tray_code);
uint16_t BidiMapTrayMedia(uint32_t tray_code);
uint16_t BidiMapTrayLock(uint32_t tray_code);
// The paper source value (dmDefaultSource) of a tray code; 0 when not listed.
uint16_t BidiMapTrayCode(uint32_t tray_code);
// The paper size of a paper code: from the main table (alternate = 0) or, when not listed
// there, the alternate-orientation table (alternate = 1). "None of ours" and unlisted codes
// give 0. alternate may be null.
uint16_t BidiMapPaperSize(uint32_t paper_code, uint32_t* alternate);
// The media type of a media code; 0 for "none of ours" and unlisted codes.
uint16_t BidiMapMediaType(uint32_t media_code);
// The installed-option item of an option code; 0 when not listed. ctx is not used.
uint16_t BidiMapOptionCode(uint32_t option_code, const DriverContext* ctx);
