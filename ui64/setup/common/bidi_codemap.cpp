// The bidirectional code maps: constant tables from the printer's tray, paper, media and option
// codes to the driver's setting items and values, and their one lookup. Rows are {value, code};
// a table ends with a row whose value is 0, and the first row of a code wins (a few codes stand
// twice in the printer's lists; their later rows are never reached and are kept as listed).
#include "ui64/setup/common/bidi_codemap.h"

#include <cstddef>

#include "common/items/itm_ids.h"

namespace {

// Tray tables: tray codes 3-9 are the first seven trays, 101 the first external tray.
constexpr BidiCodePair kTrayField[] = {
    {kItmId_vdmTrayField0, 3},
    {kItmId_vdmTrayField1, 4},
    {kItmId_vdmTrayField2, 5},
    {kItmId_vdmTrayField3, 6},
    {kItmId_vdmTrayField4, 7},
    {kItmId_vdmTrayField5, 8},
    {kItmId_vdmTrayField6, 9},
    {kItmId_vdmTrayField29, 101},
    {0, 0}};
constexpr BidiCodePair kTrayOrient[] = {
    {kItmId_vdmTrayOrient0, 3},
    {kItmId_vdmTrayOrient1, 4},
    {kItmId_vdmTrayOrient2, 5},
    {kItmId_vdmTrayOrient3, 6},
    {kItmId_vdmTrayOrient4, 7},
    {kItmId_vdmTrayOrient5, 8},
    {kItmId_vdmTrayOrient6, 9},
    {kItmId_vdmTrayOrient29, 101},
    {0, 0}};
constexpr BidiCodePair kTrayPaper[] = {
    {kItmId_vdmTray1Paper, 3},
    {kItmId_vdmTray2Paper, 4},
    {kItmId_vdmTray3Paper, 5},
    {kItmId_vdmTray4Paper, 6},
    {kItmId_vdmTray5Paper, 7},
    {kItmId_vdmTray6Paper, 8},
    {kItmId_vdmTray7Paper, 9},
    {kItmId_vdmTray30PaperExt1, 101},
    {0, 0}};
constexpr BidiCodePair kTrayMedia[] = {
    {kItmId_vdmTray1Media, 3},
    {kItmId_vdmTray2Media, 4},
    {kItmId_vdmTray3Media, 5},
    {kItmId_vdmTray4Media, 6},
    {kItmId_vdmTray5Media, 7},
    {kItmId_vdmTray6Media, 8},
    {kItmId_vdmTray7Media, 9},
    {kItmId_vdmTray30MediaExt1, 101},
    {0, 0}};
constexpr BidiCodePair kTrayLock[] = {
    {kItmId_vdmTrayLock0, 3},
    {kItmId_vdmTrayLock1, 4},
    {kItmId_vdmTrayLock2, 5},
    {kItmId_vdmTrayLock3, 6},
    {kItmId_vdmTrayLock4, 7},
    {kItmId_vdmTrayLock5, 8},
    {kItmId_vdmTrayLock6, 9},
    {kItmId_vdmTrayLock29, 101},
    {0, 0}};

// Tray code -> paper source value (dmDefaultSource). The second row of code 7 is never reached.
constexpr BidiCodePair kSource[] = {
    {1, 3}, {3, 4}, {5, 12}, {2, 5}, {256, 6}, {261, 7}, {262, 8}, {263, 9}, {11, 11}, {11, 7},
    {4, 1}, {4, 2}, {286, 101}, {0, 0}};

// Paper code -> paper size; 2048 and 2049 stand for "none of ours".
constexpr BidiCodePair kPaperSize[] = {
    {2048, 0}, {1, 23}, {3, 58}, {5, 21}, {6, 27}, {7, 25}, {512, 69}, {66, 72}, {8, 5}, {9, 9},
    {11, 13}, {269, 73}, {12, 7}, {13, 11}, {518, 75}, {14, 62}, {28, 31}, {31, 33}, {37, 52},
    {43, 34}, {82, 70}, {70, 17}, {88, 15}, {513, 28}, {514, 60}, {20, 53}, {27, 32}, {517, 64},
    {93, 66}, {2049, 1}, {449, 2}, {267, 90}, {268, 91}, {270, 92}, {271, 93}, {538, 257},
    {533, 258}, {529, 259}, {527, 260}, {525, 261}, {536, 270}, {532, 271}, {528, 272},
    {526, 273}, {541, 103}, {542, 104}, {544, 106}, {545, 108}, {546, 110}, {547, 111},
    {548, 112}, {552, 274}, {553, 275}, {554, 276}, {555, 277}, {556, 278}, {557, 279},
    {558, 280}, {559, 281}, {560, 282}, {561, 283}, {562, 284}, {0, 0}};

// The codes the printer reports for the other feed direction of the same sizes.
constexpr BidiCodePair kPaperSizeAlt[] = {
    {2048, 0}, {1, 22}, {3, 57}, {5, 20}, {6, 26}, {7, 24}, {512, 56}, {268, 88}, {66, 86},
    {8, 4}, {9, 8}, {11, 12}, {271, 89}, {269, 87}, {12, 6}, {13, 10}, {14, 61}, {28, 81},
    {31, 82}, {37, 80}, {43, 78}, {82, 71}, {70, 16}, {88, 14}, {514, 59}, {20, 79}, {27, 83},
    {517, 63}, {93, 65}, {542, 105}, {544, 107}, {545, 109}, {518, 74}, {2049, 1}, {449, 2}, {0, 0}};

// Media code -> media type; 2048 stands for "none of ours". Code 6's second row is never
// reached, and code 4 stands twice with the same value.
constexpr BidiCodePair kMediaType[] = {
    {2048, 0}, {1, 1}, {2, 3}, {257, 6}, {258, 5}, {260, 2}, {262, 13}, {263, 4}, {264, 9},
    {265, 10}, {266, 11}, {267, 12}, {268, 14}, {269, 15}, {270, 16}, {271, 20}, {513, 18},
    {515, 19}, {272, 8}, {3, 21}, {264, 22}, {279, 23}, {263, 4}, {274, 24}, {517, 25}, {280, 26},
    {281, 27}, {282, 28}, {283, 29}, {284, 30}, {285, 31}, {286, 32}, {287, 33}, {288, 34},
    {294, 7}, {292, 6}, {293, 17}, {297, 39}, {291, 40}, {298, 41}, {276, 36}, {275, 37},
    {259, 38}, {302, 43}, {519, 44}, {299, 42}, {520, 45}, {1025, 100}, {1026, 101}, {1027, 102},
    {1028, 103}, {1029, 104}, {1030, 105}, {1031, 106}, {1032, 107}, {1033, 108}, {1034, 109},
    {1035, 110}, {1036, 111}, {1037, 112}, {1038, 113}, {1039, 114}, {1040, 115}, {0, 0}};

// Option code -> the item that marks the option installed.
constexpr BidiCodePair kOptionCode[] = {
    {kItmId_vdmSourceOptionType31, 112},
    {kItmId_vdmSourceOptionTypeLCT1, 104},
    {kItmId_vdmOutputOption2TypeFin100, 21},
    {kItmId_vdmOutputOption2TypeFinMF, 38},
    {kItmId_vdmOutputOption2TypeCvrFeeder, 41},
    {kItmId_vdmSourceOptionTypeDuplex, 1},
    {kItmId_vdmOutputOptionTypeHDD, 3},
    {kItmId_vdmOutputOptionTypeFinBF, 22},
    {kItmId_vdmSourceOptionTypeExSize1, 111},
    {kItmId_vdmOutputOptionTypePunch2, 12},
    {kItmId_vdmOutputOptionTypePunch, 139},
    {kItmId_vdmOutputOption3TypeFoldingUnit, 113},
    {0, 0}};

// Row counts of the printer's lists, end row excluded: a row lost in typing shows here.
template <size_t N>
constexpr size_t Rows(const BidiCodePair (&)[N]) {
  return N - 1;
}
static_assert(Rows(kTrayField) == 8 && Rows(kTrayOrient) == 8 && Rows(kTrayPaper) == 8 &&
              Rows(kTrayMedia) == 8 && Rows(kTrayLock) == 8);
static_assert(Rows(kSource) == 13);
static_assert(Rows(kPaperSize) == 62);
static_assert(Rows(kPaperSizeAlt) == 35);
static_assert(Rows(kMediaType) == 63);
static_assert(Rows(kOptionCode) == 12);

// Like the lookup, but tells whether a row matched (a matching row may hold "none of ours").
const BidiCodePair* FindRow(uint32_t code, const BidiCodePair* table) {
  if (!table) return nullptr;
  for (const BidiCodePair* row = table; row->value != 0; ++row) {
    if (row->code == code) return row;
  }
  return nullptr;
}

uint16_t Low16(uint32_t value) { return static_cast<uint16_t>(value & 0xFFFF); }

}  // namespace

const BidiCodePair* BidiGetTrayFieldMap() { return kTrayField; }
const BidiCodePair* BidiGetTrayOrientMap() { return kTrayOrient; }
const BidiCodePair* BidiGetTrayPaperMap() { return kTrayPaper; }
const BidiCodePair* BidiGetTrayMediaMap() { return kTrayMedia; }
const BidiCodePair* BidiGetTrayLockMap() { return kTrayLock; }
const BidiCodePair* BidiGetSourceMap() { return kSource; }
const BidiCodePair* BidiGetPaperSizeMap() { return kPaperSize; }
const BidiCodePair* BidiGetPaperSizeMapAlt() { return kPaperSizeAlt; }
const BidiCodePair* BidiGetMediaTypeMap() { return kMediaType; }
const BidiCodePair* BidiGetOptionCodeMap() { return kOptionCode; }

uint16_t BidiLookupCodeMap(uint32_t code, const BidiCodePair* table) {
  const BidiCodePair* row = FindRow(code, table);
  return row ? Low16(row->value) : 0;
}

uint16_t BidiMapTrayField(uint32_t tray_code) { return BidiLookupCodeMap(tray_code, kTrayField); }
uint16_t BidiMapTrayOrient(uint32_t tray_code) {
  return BidiLookupCodeMap(tray_code, kTrayOrient);
}
uint16_t BidiMapTrayPaper(uint32_t tray_code) { return BidiLookupCodeMap(tray_code, kTrayPaper); }
uint16_t BidiMapTrayMedia(uint32_t tray_code) { return BidiLookupCodeMap(tray_code, kTrayMedia); }
uint16_t BidiMapTrayLock(uint32_t tray_code) { return BidiLookupCodeMap(tray_code, kTrayLock); }
uint16_t BidiMapTrayCode(uint32_t tray_code) { return BidiLookupCodeMap(tray_code, kSource); }

uint16_t BidiMapPaperSize(uint32_t paper_code, uint32_t* alternate) {
  // "Found" is a matching row of the main table, whatever its value: paper code 0 lists
  // "none of ours" there and must not fall through to the alternate table.
  const BidiCodePair* row = FindRow(paper_code, kPaperSize);
  const uint32_t alt = row ? 0 : 1;
  if (!row) row = FindRow(paper_code, kPaperSizeAlt);
  if (alternate) *alternate = alt;
  const uint16_t value = row ? Low16(row->value) : 0;
  return value == kBidiNoPaperSize || value == kBidiNoPaperSize2 ? 0 : value;
}

uint16_t BidiMapMediaType(uint32_t media_code) {
  const uint16_t value = BidiLookupCodeMap(media_code, kMediaType);
  return value == kBidiNoPaperSize ? 0 : value;
}

uint16_t BidiMapOptionCode(uint32_t option_code, const DriverContext*) {
  return BidiLookupCodeMap(option_code, kOptionCode);
}
