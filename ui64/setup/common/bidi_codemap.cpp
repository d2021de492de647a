// The bidirectional code maps. Placeholders until the tables are typed in: every table is the
// end row alone, so every lookup answers 0.
#include "ui64/setup/common/bidi_codemap.h"

namespace {
constexpr BidiCodePair kEnd[] = {{0, 0}};
}  // namespace

const BidiCodePair* BidiGetTrayFieldMap() { return kEnd; }
const BidiCodePair* BidiGetTrayOrientMap() { return kEnd; }
const BidiCodePair* BidiGetTrayPaperMap() { return kEnd; }
const BidiCodePair* BidiGetTrayMediaMap() { return kEnd; }
const BidiCodePair* BidiGetTrayLockMap() { return kEnd; }
const BidiCodePair* BidiGetSourceMap() { return kEnd; }
const BidiCodePair* BidiGetPaperSizeMap() { return kEnd; }
const BidiCodePair* BidiGetPaperSizeMapAlt() { return kEnd; }
const BidiCodePair* BidiGetMediaTypeMap() { return kEnd; }
const BidiCodePair* BidiGetOptionCodeMap() { return kEnd; }
uint16_t BidiLookupCodeMap(uint32_t, const BidiCodePair*) { return 0; }
uint16_t BidiMapTrayField(uint32_t) { return 0; }
uint16_t BidiMapTrayOrient(uint32_t) { return 0; }
uint16_t BidiMapTrayPaper(uint32_t) { return 0; }
uint16_t BidiMapTrayMedia(uint32_t) { return 0; }
uint16_t BidiMapTrayLock(uint32_t) { return 0; }
uint16_t BidiMapTrayCode(uint32_t) { return 0; }
uint16_t BidiMapPaperSize(uint32_t, uint32_t* alternate) {
  if (alternate) *alternate = 0;
  return 0;
}
uint16_t BidiMapMediaType(uint32_t) { return 0; }
uint16_t BidiMapOptionCode(uint32_t, const DriverContext*) { return 0; }
