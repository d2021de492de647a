// The bidirectional code maps: the printer's codes the driver must translate, including the
// rows that stand twice, "none of ours" values and codes listed only for the other feed
// direction.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "common/items/itm_ids.h"
#include "ui64/setup/common/bidi_codemap.h"

namespace {

TEST(BidiCodeMap, SingleLookups) {
  using MapFn = uint16_t (*)(uint32_t);
  const struct {
    const char* name;
    MapFn map;
    uint32_t code;
    uint16_t expected;
  } kCases[] = {
      // Tray code 12 has a paper source but no tray items: it marks no tray as present.
      {"field of tray 12", BidiMapTrayField, 12, 0},
      {"orientation of tray 12", BidiMapTrayOrient, 12, 0},
      {"paper of tray 12", BidiMapTrayPaper, 12, 0},
      {"media of tray 12", BidiMapTrayMedia, 12, 0},
      {"lock of tray 12", BidiMapTrayLock, 12, 0},
      {"source of tray 12", BidiMapTrayCode, 12, 5},
      {"source of tray 7: the first of its rows", BidiMapTrayCode, 7, 261},
      {"source of tray 3", BidiMapTrayCode, 3, 1},
      {"source of tray 101", BidiMapTrayCode, 101, 286},
      {"source of tray 1", BidiMapTrayCode, 1, 4},
      {"source of an unlisted tray", BidiMapTrayCode, 10, 0},
      {"field of tray 3", BidiMapTrayField, 3, kItmId_vdmTrayField0},
      {"field of tray 101", BidiMapTrayField, 101, kItmId_vdmTrayField29},
      {"orientation of tray 9", BidiMapTrayOrient, 9, kItmId_vdmTrayOrient6},
      {"lock of tray 101", BidiMapTrayLock, 101, kItmId_vdmTrayLock29},
      {"paper of tray 3", BidiMapTrayPaper, 3, kItmId_vdmTray1Paper},
      {"media of tray 101", BidiMapTrayMedia, 101, kItmId_vdmTray30MediaExt1},
      {"media 6: the first of its rows", BidiMapMediaType, 6, 257},
      {"media 0 is none of ours", BidiMapMediaType, 0, 0},
      {"media 99 is not listed", BidiMapMediaType, 99, 0},
      {"media 115, the last row", BidiMapMediaType, 115, 1040},
      {"media 4 stands twice alike", BidiMapMediaType, 4, 263},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.map(c.code), c.expected);
  }
}

TEST(BidiCodeMap, OptionCodes) {
  const struct {
    uint32_t code;
    uint16_t expected;
  } kCases[] = {
      {139, kItmId_vdmOutputOptionTypePunch},
      {112, kItmId_vdmSourceOptionType31},
      {113, kItmId_vdmOutputOption3TypeFoldingUnit},
      {2, 0},
      {0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(BidiMapOptionCode(c.code, nullptr), c.expected);
  }
}

TEST(BidiCodeMap, PaperSizeAndFeedDirection) {
  const struct {
    uint32_t code;
    uint16_t size;
    uint32_t alternate;
  } kCases[] = {
      {0, 0, 0},      // listed in the main table as none of ours: no fall-through
      {1, 0, 0},      // the other "none of ours" value
      {2, 449, 0},
      {23, 1, 0},
      {22, 1, 1},     // only in the other feed direction's table
      {88, 268, 1},
      {74, 518, 1},   // the alternate table's last distinct row
      {284, 562, 0},  // the main table's last row
      {200, 0, 1},    // in neither
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    uint32_t alternate = 7;
    EXPECT_EQ(BidiMapPaperSize(c.code, &alternate), c.size);
    EXPECT_EQ(alternate, c.alternate);
    EXPECT_EQ(BidiMapPaperSize(c.code, nullptr), c.size) << "the flag is optional";
  }
}

// Each getter hands out its own table, ended by its end row; the lookup stops there (a code of
// 0 matches no end row) and a null table answers 0.
TEST(BidiCodeMap, TablesEndAndLookupStopsThere) {
  const struct {
    const char* name;
    const BidiCodePair* table;
    size_t rows;
  } kTables[] = {
      {"tray field", BidiGetTrayFieldMap(), 8},
      {"tray orientation", BidiGetTrayOrientMap(), 8},
      {"tray paper", BidiGetTrayPaperMap(), 8},
      {"tray media", BidiGetTrayMediaMap(), 8},
      {"tray lock", BidiGetTrayLockMap(), 8},
      {"source", BidiGetSourceMap(), 13},
      {"paper size", BidiGetPaperSizeMap(), 62},
      {"paper size alternate", BidiGetPaperSizeMapAlt(), 35},
      {"media type", BidiGetMediaTypeMap(), 63},
      {"option", BidiGetOptionCodeMap(), 12},
  };
  for (const auto& t : kTables) {
    SCOPED_TRACE(t.name);
    ASSERT_NE(t.table, nullptr);
    size_t n = 0;
    while (t.table[n].value != 0) ++n;
    EXPECT_EQ(n, t.rows);
    EXPECT_EQ(t.table[n].code, 0u);
  }
  EXPECT_EQ(BidiLookupCodeMap(0, BidiGetTrayFieldMap()), 0);
  EXPECT_EQ(BidiLookupCodeMap(5, nullptr), 0);
  // Only the low 16 bits of a value count.
  const BidiCodePair wide[] = {{0x10005, 7}, {0, 0}};
  EXPECT_EQ(BidiLookupCodeMap(7, wide), 5);
}

}  // namespace
