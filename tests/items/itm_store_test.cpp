// The setting store: typed reads and writes of every type code in the three buffers, change
// marks and refresh requests, the scale coupling, value-map translation (landscape block
// included), text in and out of items within the item's size and the caller's capacity, and
// the display text of values that need no model feature.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "tests/items/itm_test_context.h"
#include "ui64/engine/common/ui_services.h"

namespace {

using vrax_test::TestContext;

// Byte position of an item in the settings buffer, from the table (independent of the store).
size_t BufferOffset(const SettingItem* row) {
  static const size_t kBase[4] = {0, kDmArea1Offset, kDmArea2Offset, kDmArea3Offset};
  return kBase[ItmDescArea(row->descriptor)] + row->offset;
}

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

class ItmStore : public ::testing::Test {
 protected:
  SettingItem* Row(uint32_t id) {
    SettingItem* row = ItmFindById(ctx_.get(), id);
    EXPECT_NE(row, nullptr) << id;
    return row;
  }
  uint8_t* At(uint32_t id) { return ctx_.settings() + BufferOffset(Row(id)); }
  bool Marked(uint32_t id) { return (Row(id)->stateBits & kItmStateChangedMask) == 1; }

  TestContext ctx_;
};

// ---- Typed reads and writes ----

struct IntCase {
  uint32_t id;
  uint32_t width;     // bytes the item occupies
  uint64_t written;   // value given to ItmSetValue
  uint32_t stored;    // what the item's bytes hold afterwards (little-endian, width bytes)
  uint64_t read;      // what ItmGetValue gives back
};

// One row per integer type code: cut to the width on write, sign or zero extension on read,
// upper 32 bits always 0.
const IntCase kIntCases[] = {
    {37, 1, 0x1FF, 0xFF, 0xFFFFFFFF},                // type 1 vdmPresetNo
    {37, 1, 0x7F, 0x7F, 0x7F},                       // type 1 positive
    {970, 1, 0x80, 0x80, 0xFFFFFF80},                // type 1 in area 3
    {7, 2, 0x18000, 0x8000, 0xFFFF8000},             // type 2 dmOrientation
    {7, 2, 2, 2, 2},                                 // type 2 positive
    {10289, 4, 0x180000000ull, 0x80000000, 0x80000000},  // type 3 vdmTotalCounter
    {87, 1, 0x1234, 0x34, 0x34},                     // type 4 vdmScaleType
    {87, 1, 0xFF, 0xFF, 255},                        // type 4 zero extension
    {53, 2, 0x12345, 0x2345, 0x2345},                // type 5 vdmOutputTrayID
    {53, 2, 0xFFFF, 0xFFFF, 0xFFFF},                 // type 5 zero extension
    {40, 4, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},     // type 6 vdmSrcPaperLengthDot
    {40, 4, 0x100000001ull, 1, 1},                   // type 6 upper half dropped
    {10001, 1, 0x1AB, 0xAB, 0xAB},                   // area 2, first extension item
};

TEST_F(ItmStore, IntegerTypesCutOnWriteAndExtendOnRead) {
  for (const IntCase& c : kIntCases) {
    SCOPED_TRACE(c.id);
    uint8_t* p = At(c.id);
    // Sentinels on both sides: a write wider than the item would change them.
    uint8_t before = p[-1], after = p[c.width];
    memset(p, 0xCC, c.width);
    ItmSetValue(ctx_.get(), c.id, c.written);
    uint32_t stored = 0;
    memcpy(&stored, p, c.width);
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(p[-1], before);
    EXPECT_EQ(p[c.width], after);
    SettingItem* row = nullptr;
    EXPECT_EQ(ItmGetValue(ctx_.get(), c.id, &row), c.read);
    EXPECT_EQ(row, Row(c.id));
  }
}

TEST_F(ItmStore, RawByteReadsOfTypeOneAndFour) {
  *At(37) = 0xFF;  // type 1
  *At(87) = 0xFF;  // type 4
  EXPECT_EQ(ItmGetValue(ctx_.get(), 37, nullptr), 0xFFFFFFFFull);
  EXPECT_EQ(ItmGetValue(ctx_.get(), 87, nullptr), 255u);
}

struct BitCase {
  uint32_t id;
  size_t byte;  // byte of the word that holds the bit
  uint8_t mask;
};

// Bit 0 and bit 31 of a 4-byte word, a bit of a 2-byte word, capability and hook bits of
// area 3.
const BitCase kBitCases[] = {
    {55, 0, 0x01},    // vdmFuncSelectScale, bit 0 of the word at 436
    {86, 3, 0x80},    // vdmFuncSelectReserve1, bit 31
    {198, 1, 0x80},   // vdmExtOutputFaceDown, bit 15 of a 2-byte word
    {723, 0, 0x01},   // first capability bit
    {914, 3, 0x80},   // last capability bit
    {1259, 0, 0x01},  // wdmJudgeHookUcf00
};

TEST_F(ItmStore, BitItemsSetOnAnyNonZeroAndClearOnlyTheirBit) {
  for (const BitCase& c : kBitCases) {
    SCOPED_TRACE(c.id);
    uint8_t* word = At(c.id);
    uint32_t size = ItmDescSize(Row(c.id)->descriptor);
    memset(word, 0, size);
    ItmSetValue(ctx_.get(), c.id, 2);
    EXPECT_EQ(word[c.byte], c.mask);
    EXPECT_EQ(ItmGetValue(ctx_.get(), c.id, nullptr), 1u);
    // The neighbours of the bit stay as they are.
    memset(word, 0xFF, size);
    ItmSetValue(ctx_.get(), c.id, 0);
    EXPECT_EQ(word[c.byte], static_cast<uint8_t>(0xFF & ~c.mask));
    EXPECT_EQ(ItmGetValue(ctx_.get(), c.id, nullptr), 0u);
    for (uint32_t k = 0; k < size; ++k) {
      if (k != c.byte) {
        EXPECT_EQ(word[k], 0xFF);
      }
    }
    ItmSetValue(ctx_.get(), c.id, 0x100000000ull);  // only the upper half non-zero
    EXPECT_EQ(ItmGetValue(ctx_.get(), c.id, nullptr), 1u);
  }
}

TEST_F(ItmStore, BlockItemsReadAsTheirAddressAndCopySizeBytes) {
  for (uint32_t id : {114u, 926u, 1u}) {  // ANSI in area 1, ANSI at an odd area-3 offset, wide
    SCOPED_TRACE(id);
    SettingItem* row = Row(id);
    uint32_t size = ItmDescSize(row->descriptor);
    uint8_t* p = At(id);
    EXPECT_EQ(ItmGetItemAddress(ctx_.get(), row), p);
    EXPECT_EQ(ItmGetValue(ctx_.get(), id, nullptr), reinterpret_cast<uintptr_t>(p));
    std::vector<uint8_t> source(size);
    for (uint32_t k = 0; k < size; ++k) source[k] = static_cast<uint8_t>(k + 1);
    uint8_t after = p[size];
    ItmSetValue(ctx_.get(), id, reinterpret_cast<uintptr_t>(source.data()));
    EXPECT_EQ(memcmp(p, source.data(), size), 0);
    EXPECT_EQ(p[size], after);
    ItmSetValue(ctx_.get(), id, 0);  // null zero-fills
    EXPECT_EQ(std::vector<uint8_t>(p, p + size), std::vector<uint8_t>(size, 0));
  }
}

TEST_F(ItmStore, BlockItemsRefuseASmallNumberForAnAddress) {
  SettingItem* row = Row(926);
  memset(At(926), 'k', 4);
  for (uint64_t bad : {1ull, 0x7Full, 0xFFFFull}) {
    EXPECT_EQ(ItmSetItemValue(ctx_.get(), row, bad), 0) << bad;
    ItmSetSavedValue(ctx_.get(), 926, bad);
    ItmSetPrinterDefaultValue(ctx_.get(), 926, bad);
  }
  EXPECT_EQ(At(926)[0], 'k');
  EXPECT_FALSE(Marked(926));
  EXPECT_EQ(ctx_.work()->settingsChanged, 0);
}

TEST_F(ItmStore, EveryItemAddressLiesInsideItsArea) {
  const SettingItemTable* table = ctx_->itemTable;
  for (int64_t k = 0; k < table->count; ++k) {
    const SettingItem* row = &table->rows[k];
    uint32_t area = ItmDescArea(row->descriptor);
    uint8_t* p = ItmGetItemAddress(ctx_.get(), row);
    ASSERT_NE(p, nullptr) << row->id;
    uint8_t* base = ctx_.settings() + BufferOffset(row) - row->offset;
    EXPECT_LE(p + ItmDescSize(row->descriptor), base + DmGetAreaSize(area)) << row->id;
    // Writing every item at its widest stays inside the buffer (checked by the sanitizer);
    // a block item's value is an address, so blocks are zero-filled instead.
    uint32_t type = ItmDescType(row->descriptor);
    bool block = type >= 7 && type <= 15;
    ItmSetItemValue(ctx_.get(), const_cast<SettingItem*>(row), block ? 0 : 0xFFFFFFFFull);
  }
}

// ---- Buffers, marks and requests ----

TEST_F(ItmStore, ThreeBuffersAreSeparate) {
  ItmSetValue(ctx_.get(), 12, 5);
  ItmSetSavedValue(ctx_.get(), 12, 6);
  ItmSetPrinterDefaultValue(ctx_.get(), 12, 7);
  EXPECT_EQ(ItmGetValue(ctx_.get(), 12, nullptr), 5u);
  EXPECT_EQ(ItmGetSavedValue(ctx_.get(), 12, nullptr), 6u);
  EXPECT_EQ(ItmGetPrinterDefaultValue(ctx_.get(), 12, nullptr), 7u);
  SettingItem* row = Row(12);
  EXPECT_EQ(ItmGetItemSavedValue(ctx_.get(), row), 6u);
  EXPECT_EQ(ItmGetItemPrinterDefaultValue(ctx_.get(), row), 7u);
  EXPECT_EQ(ItmGetSavedItemAddress(ctx_.get(), row),
            ctx_.work()->savedSettings + BufferOffset(row));
  EXPECT_EQ(ItmGetPrinterDefaultItemAddress(ctx_.get(), row),
            ctx_.work()->printerDefaultSettings + BufferOffset(row));
}

TEST_F(ItmStore, CopyWritesLeaveNoMarks) {
  ItmSetSavedValue(ctx_.get(), 12, 6);
  ItmSetPrinterDefaultValue(ctx_.get(), 12, 7);
  EXPECT_FALSE(Marked(12));
  EXPECT_EQ(ctx_.work()->settingsChanged, 0);
  EXPECT_EQ(ItmGetValue(ctx_.get(), 12, nullptr), 0u);
}

TEST_F(ItmStore, MissingCopiesHaveNoAddress) {
  EnvFreeMemory(ctx_.work()->savedSettings);
  ctx_.work()->savedSettings = nullptr;
  EnvFreeMemory(ctx_.work()->printerDefaultSettings);
  ctx_.work()->printerDefaultSettings = nullptr;
  SettingItem* row = Row(12);
  EXPECT_EQ(ItmGetSavedItemAddress(ctx_.get(), row), nullptr);
  EXPECT_EQ(ItmGetPrinterDefaultItemAddress(ctx_.get(), row), nullptr);
  ItmSetSavedValue(ctx_.get(), 12, 6);
  ItmSetPrinterDefaultValue(ctx_.get(), 12, 7);
  EXPECT_EQ(ItmGetSavedValue(ctx_.get(), 12, nullptr), 0u);
  EXPECT_EQ(ItmGetPrinterDefaultValue(ctx_.get(), 12, nullptr), 0u);
}

TEST_F(ItmStore, AWriteMarksTheItemAndTheContextAndRaisesRefreshBits) {
  SettingItem* row = Row(12);
  row->notifyFlags = kItmNotifyLength | 0x1010000 | 0x8000;  // two refresh bits, two others
  ctx_.work()->stateFlags = 0x00000805;
  ItmSetValue(ctx_.get(), 12, 3);
  EXPECT_TRUE(Marked(12));
  EXPECT_EQ(ctx_.work()->settingsChanged, 1);
  EXPECT_EQ(ctx_.work()->stateFlags, 0x01010805u);  // number kept, only refresh bits raised
  EXPECT_FALSE(Marked(13));
}

TEST_F(ItmStore, UnknownIdsReadZeroAndWriteNothing) {
  for (uint32_t id : {0u, 1555u, 10000u, 10435u, 0x10001u + 0xFFFFu}) {
    SCOPED_TRACE(id);
    SettingItem* row = reinterpret_cast<SettingItem*>(1);
    EXPECT_EQ(ItmGetValue(ctx_.get(), id, &row), 0u);
    EXPECT_EQ(row, nullptr);
    std::vector<uint8_t> before(ctx_.settings(), ctx_.settings() + kDmSettingsSize);
    ItmSetValue(ctx_.get(), id, 7);
    ItmSetShownValue(ctx_.get(), id, 7);
    ItmSetShownValueOrText(ctx_.get(), id, 7);
    EXPECT_EQ(std::vector<uint8_t>(ctx_.settings(), ctx_.settings() + kDmSettingsSize), before);
    EXPECT_EQ(ctx_.work()->settingsChanged, 0);
    EXPECT_EQ(ItmGetShownValue(ctx_.get(), id, nullptr), 0u);
  }
  EXPECT_EQ(ItmSetItemValue(ctx_.get(), nullptr, 1), 0);
  EXPECT_EQ(ItmGetItemValue(ctx_.get(), nullptr), 0u);
  EXPECT_EQ(ItmGetValue(nullptr, 12, nullptr), 0u);
  ItmSetValue(nullptr, 12, 1);
}

TEST_F(ItmStore, SettingsWithAForeignHeaderGiveNoAddress) {
  // Settings whose area header was overwritten (a device mode from elsewhere): no address,
  // and a write changes nothing.
  memset(ctx_.settings() + kDmOffAreaOffsets, 0xFF, 6);
  std::vector<uint8_t> before(ctx_.settings(), ctx_.settings() + kDmSettingsSize);
  EXPECT_EQ(ItmGetItemAddress(ctx_.get(), Row(10434)), nullptr);
  ItmSetValue(ctx_.get(), 10434, 0xFFFF);
  ItmSetValue(ctx_.get(), 12, 3);
  EXPECT_EQ(std::vector<uint8_t>(ctx_.settings(), ctx_.settings() + kDmSettingsSize), before);
  EXPECT_FALSE(Marked(12));
  EXPECT_EQ(ItmGetValue(ctx_.get(), 12, nullptr), 0u);
}

TEST_F(ItmStore, ScaleVFollowsScaleHOnlyUnderScaleTypeOne) {
  struct Case {
    uint64_t scaleType;
    uint64_t expectV;
    bool vMarked;
  };
  const Case cases[] = {{1, 150, true}, {0, 100, false}, {2, 100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scaleType);
    TestContext local;
    ItmSetValue(local.get(), 87, c.scaleType);
    ItmSetValue(local.get(), 90, 100);
    ItmFindById(local.get(), 90)->stateBits = 0;
    ItmSetValue(local.get(), 89, 150);
    EXPECT_EQ(ItmGetValue(local.get(), 89, nullptr), 150u);
    EXPECT_EQ(ItmGetValue(local.get(), 90, nullptr), c.expectV);
    EXPECT_EQ((ItmFindById(local.get(), 90)->stateBits & 3) == 1, c.vMarked);
    EXPECT_EQ(ItmFindById(local.get(), 89)->stateBits & 3, 1u);
  }
}

TEST_F(ItmStore, ScaleVIsNotifiedWhenItFollows) {
  ItmSetValue(ctx_.get(), 87, 1);
  Row(90)->notifyFlags = 0x40000;
  ItmSetValue(ctx_.get(), 89, 120);
  EXPECT_EQ(ctx_.work()->stateFlags & 0x40000, 0x40000u);
}

// ---- Value maps ----

TEST_F(ItmStore, ValueMapTranslatesBothWays) {
  SettingItem* orient = Row(7);
  struct Case {
    uint64_t stored;
    uint64_t shown;
  };
  for (const Case& c : {Case{1, 2026}, Case{2, 2027}}) {
    EXPECT_EQ(ItmMapToShownValue(ctx_.get(), orient, c.stored), c.shown);
    EXPECT_EQ(ItmMapToStoredValue(ctx_.get(), orient, c.shown), c.stored);
    EXPECT_EQ(ItmHasShownValue(ctx_.get(), orient, c.stored), 1);
  }
  // Values the map does not know come back unchanged.
  EXPECT_EQ(ItmMapToShownValue(ctx_.get(), orient, 5), 5u);
  EXPECT_EQ(ItmMapToStoredValue(ctx_.get(), orient, 9999), 9999u);
  EXPECT_EQ(ItmHasShownValue(ctx_.get(), orient, 5), 0);
  // Shown values compare as 16-bit numbers.
  EXPECT_EQ(ItmMapToStoredValue(ctx_.get(), orient, 0x10000 + 2027), 2u);
  // Without a row or a map nothing is translated.
  EXPECT_EQ(ItmMapToShownValue(ctx_.get(), nullptr, 1), 1u);
  EXPECT_EQ(ItmMapToStoredValue(ctx_.get(), Row(12), 2026), 2026u);
  EXPECT_EQ(ItmHasShownValue(ctx_.get(), Row(12), 1), 0);
  EXPECT_EQ(ItmHasShownValue(ctx_.get(), nullptr, 1), 0);
}

TEST_F(ItmStore, StoredValueWithoutShownValueComesBackItself) {
  SettingItem* macro = Row(179);  // vdmUserPrintMacro: 160 has no shown value
  EXPECT_EQ(ItmMapToShownValue(ctx_.get(), macro, 160), 160u);
  EXPECT_EQ(ItmHasShownValue(ctx_.get(), macro, 160), 0);
  EXPECT_EQ(ItmMapToShownValue(ctx_.get(), macro, 32), 135u);
}

TEST_F(ItmStore, ShownValuesGoThroughTheStore) {
  ItmSetShownValue(ctx_.get(), 7, 2027);
  EXPECT_EQ(ItmGetValue(ctx_.get(), 7, nullptr), 2u);
  SettingItem* row = nullptr;
  EXPECT_EQ(ItmGetShownValue(ctx_.get(), 7, &row), 2027u);
  EXPECT_EQ(row, Row(7));
  EXPECT_TRUE(Marked(7));
  // By UI item number: dmOrientation's own number.
  row = nullptr;
  EXPECT_EQ(ItmGetShownValueByUiNumber(ctx_.get(), Row(7)->uiNumber, &row), 2027u);
  EXPECT_EQ(row, Row(7));
  EXPECT_EQ(ItmGetShownValueByUiNumber(ctx_.get(), 0, &row), 0u);
  EXPECT_EQ(row, nullptr);
}

TEST_F(ItmStore, LandscapeUsesTheSecondBlockOfNupAndDuplexType) {
  struct Case {
    uint32_t id;
    uint64_t stored;
    int16_t orientation;
    uint64_t shown;
  };
  const Case cases[] = {
      {92, 33, 1, 6249}, {92, 33, 2, 6433}, {94, 1, 1, 6601}, {94, 1, 2, 6701},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " orientation " << c.orientation);
    ItmSetValue(ctx_.get(), 7, static_cast<uint64_t>(c.orientation));
    ItmSetValue(ctx_.get(), c.id, c.stored);
    EXPECT_EQ(ItmGetShownValue(ctx_.get(), c.id, nullptr), c.shown);
    EXPECT_EQ(ItmMapToStoredValue(ctx_.get(), Row(c.id), c.shown), c.stored);
    ItmSetValue(ctx_.get(), c.id, 0);
    ItmSetShownValue(ctx_.get(), c.id, c.shown);
    EXPECT_EQ(ItmGetValue(ctx_.get(), c.id, nullptr), c.stored);
  }
  // A shown value of the other block names the same choice (a portrait default or rule value
  // in landscape), and is never stored as the shown id itself, which the width would cut.
  for (int16_t orientation : {1, 2}) {
    ItmSetValue(ctx_.get(), 7, static_cast<uint64_t>(orientation));
    EXPECT_EQ(ItmMapToStoredValue(ctx_.get(), Row(92), orientation == 2 ? 6249 : 6433), 33u);
    ItmSetShownValue(ctx_.get(), 94, orientation == 2 ? 6601 : 6701);
    EXPECT_EQ(ItmGetValue(ctx_.get(), 94, nullptr), 1u) << orientation;
  }
  uint64_t stored = 99;
  EXPECT_EQ(ItmFindStoredValue(ctx_.get(), Row(94), 6601, &stored), 1);
  EXPECT_EQ(stored, 1u);
  // A value that no block knows passes through as before, and is reported as unknown.
  EXPECT_EQ(ItmMapToStoredValue(ctx_.get(), Row(92), 5000), 5000u);
  EXPECT_EQ(ItmFindStoredValue(ctx_.get(), Row(92), 5000, &stored), 0);
  // One-block maps look nowhere else.
  EXPECT_EQ(ItmMapToStoredValue(ctx_.get(), Row(7), 6601), 6601u);
  EXPECT_EQ(ItmFindStoredValue(ctx_.get(), Row(7), 2027, &stored), 1);
  EXPECT_EQ(stored, 2u);
}

// Punch and staple positions follow how the image lies on the sheet (R), not dmOrientation
// alone: two pages per sheet turn a portrait document landscape-wise.
TEST_F(ItmStore, PunchAndStapleBlockFollowsThePrintPaperOrientation) {
  const struct {
    uint64_t orientation, nupOn, nupType;
    int block;
  } kCases[] = {{1, 0, 0, 0}, {2, 0, 0, 1}, {1, 1, 1, 1}, {2, 1, 1, 0}};
  for (const auto& k : kCases) {
    ItmSetValue(ctx_.get(), kItmId_dmOrientation, k.orientation);
    ItmSetValue(ctx_.get(), kItmId_vdmFuncSelectNup, k.nupOn);
    ItmSetValue(ctx_.get(), kItmId_vdmNUPType, k.nupType);
    for (uint32_t id : {kItmId_vdmPunchType, kItmId_vdmStapleType}) {
      const ItemValueMap* block = ItmGetValueMapBlock(Row(id)->refs->valueMap, k.block);
      ASSERT_NE(block, nullptr);
      ASSERT_NE(block->shown, 0u);
      EXPECT_EQ(ItmMapToShownValue(ctx_.get(), Row(id), block->stored), block->shown)
          << id << " orientation " << k.orientation << " nup " << k.nupType;
    }
  }
}

TEST_F(ItmStore, ControlsReachTheContextsOwnRow) {
  ControlDesc control{};
  control.row = &g_ItmTemplateRows[6];  // the template's dmOrientation row
  ItmSetControlShownValue(ctx_.get(), &control, 2027);
  EXPECT_EQ(ItmGetValue(ctx_.get(), 7, nullptr), 2u);
  EXPECT_TRUE(Marked(7));
  EXPECT_EQ(ItmGetControlShownValue(ctx_.get(), &control), 2027u);
  ControlDesc by_number{};
  by_number.uiNumber = static_cast<int16_t>(Row(7)->uiNumber);
  EXPECT_EQ(ItmGetControlShownValue(ctx_.get(), &by_number), 2027u);
  EXPECT_EQ(ItmGetControlShownValue(ctx_.get(), nullptr), 0u);
}

// ---- Text ----

TEST_F(ItmStore, AnsiTextIsCutAtTheItemSize) {
  SettingItem* row = Row(114);  // vdmHFString, 33 bytes
  std::u16string forty = Repeat(u'x', 40);
  uint8_t after = At(114)[33];
  EXPECT_EQ(ItmSetItemText(ctx_.get(), row, forty.c_str()), At(114));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(At(114))), std::string(32, 'x'));
  EXPECT_EQ(At(114)[32], 0);
  EXPECT_EQ(At(114)[33], after);
  EXPECT_TRUE(Marked(114));
  EXPECT_EQ(ctx_.work()->settingsChanged, 1);
  WCHAR text[64];
  EXPECT_EQ(ItmGetItemText(ctx_.get(), row, text, 64), At(114));
  EXPECT_EQ(std::u16string(text), Repeat(u'x', 32));
}

TEST_F(ItmStore, AnsiTextFillingTheWholeItemReadsOneShort) {
  memset(At(114), 'y', 33);  // no terminator, as a foreign device mode may hold
  memset(At(114) + 33, 'z', 4);
  WCHAR text[64];
  ItmGetItemText(ctx_.get(), Row(114), text, 64);
  EXPECT_EQ(std::u16string(text), Repeat(u'y', 32));
}

TEST_F(ItmStore, TextGettersStopAtTheCallersCapacity) {
  struct Case {
    uint32_t id;
    const char16_t* stored;
  };
  // ANSI, ANSI at an odd offset, wide, and an integer item ("wrong").
  const Case cases[] = {{114, u"abcdefghij"}, {926, u"klmnopqrst"}, {1, u"NORVANE VX-C4500"},
                        {12, nullptr}};
  for (const Case& c : cases) {
    for (int capacity : {1, 2, 5, 11, 40}) {
      SCOPED_TRACE(testing::Message() << c.id << " cap " << capacity);
      if (c.stored) ItmSetItemText(ctx_.get(), Row(c.id), c.stored);
      std::u16string expect = c.stored ? c.stored : kItmWrongText;
      expect = expect.substr(0, static_cast<size_t>(capacity - 1));
      std::vector<WCHAR> buffer(static_cast<size_t>(capacity) + 4, u'#');
      EXPECT_NE(ItmGetItemText(ctx_.get(), Row(c.id), buffer.data(), capacity), nullptr);
      EXPECT_EQ(std::u16string(buffer.data()), expect);
      for (size_t k = static_cast<size_t>(capacity); k < buffer.size(); ++k) {
        EXPECT_EQ(buffer[k], u'#');
      }
    }
  }
}

TEST_F(ItmStore, WideTextIsCutAtTheItemSize) {
  SettingItem* row = Row(1);  // dmDeviceName, 64 bytes
  std::u16string forty = Repeat(u'w', 40);
  ItmSetItemText(ctx_.get(), row, forty.c_str());
  WCHAR text[64];
  ItmGetItemText(ctx_.get(), row, text, 64);
  EXPECT_EQ(std::u16string(text), Repeat(u'w', 31));
  EXPECT_EQ(At(1)[62], 0);
  EXPECT_EQ(At(1)[63], 0);
  // A wide field filled to its end without a terminator reads all its characters.
  for (int k = 0; k < 32; ++k) memcpy(At(1) + 2 * k, u"v", 2);
  ItmGetItemText(ctx_.get(), row, text, 64);
  EXPECT_EQ(std::u16string(text), Repeat(u'v', 32));
}

TEST_F(ItmStore, TextSetFromTheItemsOwnStorageKeepsIt) {
  ItmSetItemText(ctx_.get(), Row(1), u"PRINTER");
  ItmSetItemText(ctx_.get(), Row(1), reinterpret_cast<const WCHAR*>(At(1)));
  WCHAR text[40];
  ItmGetItemText(ctx_.get(), Row(1), text, 40);
  EXPECT_EQ(std::u16string(text), u"PRINTER");
}

TEST_F(ItmStore, TextOfOtherTypes) {
  WCHAR text[16];
  EXPECT_EQ(ItmGetItemText(ctx_.get(), Row(12), text, 16), At(12));
  EXPECT_EQ(std::u16string(text), u"wrong");
  // Setting text on an integer item zero-fills it and marks it, nothing more.
  ItmSetValue(ctx_.get(), 12, 9);
  Row(12)->stateBits = 0;
  EXPECT_EQ(ItmSetItemText(ctx_.get(), Row(12), u"123"), At(12));
  EXPECT_EQ(ItmGetValue(ctx_.get(), 12, nullptr), 0u);
  EXPECT_TRUE(Marked(12));
}

TEST_F(ItmStore, TextWithNullArgumentsLeavesTheBufferAlone) {
  WCHAR text[4] = {u'#', u'#', u'#', 0};
  EXPECT_EQ(ItmGetItemText(nullptr, Row(114), text, 4), nullptr);
  EXPECT_EQ(ItmGetItemText(ctx_.get(), nullptr, text, 4), nullptr);
  EXPECT_EQ(ItmGetItemText(ctx_.get(), Row(114), nullptr, 4), nullptr);
  EXPECT_EQ(ItmGetItemText(ctx_.get(), Row(114), text, 0), nullptr);
  EXPECT_EQ(std::u16string(text), u"###");
  EXPECT_EQ(ItmSetItemText(ctx_.get(), Row(114), nullptr), nullptr);
  EXPECT_EQ(ItmSetItemText(nullptr, Row(114), u"a"), nullptr);
  EXPECT_EQ(ItmSetItemText(ctx_.get(), nullptr, u"a"), nullptr);
  EXPECT_FALSE(Marked(114));
}

TEST_F(ItmStore, TextByControlIdWithoutSuchAControlIsNull) {
  WCHAR text[8] = {u'#', 0};
  EXPECT_EQ(ItmGetTextByControlId(ctx_.get(), 2310, text, 8), nullptr);
  EXPECT_EQ(ItmSetTextByControlId(ctx_.get(), 2310, u"x"), nullptr);
  EXPECT_EQ(text[0], u'#');
}

TEST_F(ItmStore, ShownValueOrTextOnANumberItemMapsTheValue) {
  ItmSetShownValueOrText(ctx_.get(), 7, 2027);
  EXPECT_EQ(ItmGetValue(ctx_.get(), 7, nullptr), 2u);
}

TEST_F(ItmStore, ShownValueOrTextOnATextItemStoresTheStringText) {
  memset(At(114), 'q', 32);
  ItmSetShownValueOrText(ctx_.get(), 114, 424242);  // no such string: the item is emptied
  EXPECT_EQ(At(114)[0], 0);
  EXPECT_TRUE(Marked(114));
}

// ---- Display text ----

TEST(ItmDisplayTable, MapsShownValuesToStringIds) {
  struct Case {
    uint32_t shown;
    uint32_t id;
  };
  const Case cases[] = {{2284, 261}, {2122, 60401}, {2132, 60405}, {2565, 60405}, {2669, 92},
                        {2672, 92},  {3228, 13652}, {2026, 13479}, {5, 5},       {261, 261}};
  for (const Case& c : cases) EXPECT_EQ(ItmMapDisplayString(c.shown), c.id) << c.shown;
}

TEST_F(ItmStore, FormatWithoutFeatureWritesTheNumber) {
  ItmSetValue(ctx_.get(), 12, 42);  // dmCopies
  WCHAR text[16];
  EXPECT_EQ(ItmFormatValueText(ctx_.get(), Row(12)->uiNumber, text, 16), 2);
  EXPECT_EQ(std::u16string(text), u"42");
  // Cut at the capacity, and always terminated.
  ItmSetValue(ctx_.get(), 12, 12345);
  WCHAR small[4] = {u'#', u'#', u'#', u'#'};
  ItmFormatValueText(ctx_.get(), Row(12)->uiNumber, small, 3);
  EXPECT_EQ(small[2], 0);
  EXPECT_EQ(small[3], u'#');
  // An unknown number formats the value 0.
  EXPECT_EQ(ItmFormatValueText(ctx_.get(), 0xFFF0, text, 16), 1);
  EXPECT_EQ(std::u16string(text), u"0");
  EXPECT_EQ(ItmFormatValueText(ctx_.get(), 12, nullptr, 16), 0);
  EXPECT_EQ(ItmFormatValueText(ctx_.get(), 12, text, 0), 0);
}

// A text item without a feature shows its text, never the address its value reads as.
TEST_F(ItmStore, FormatTextWithoutFeatureShowsTheText) {
  struct Case {
    const char* name;
    uint32_t id;
    std::u16string stored;
    int capacity;
    std::u16string shown;
  };
  const Case cases[] = {
      {"ANSI stamp text", 929, u"CONFIDENTIAL", 64, u"CONFIDENTIAL"},  // wdmWmChar, area 3
      {"ANSI font name", 115, u"Gothic", 64, u"Gothic"},               // vdmHFFontName
      {"wide device name", 1, u"Office printer", 64, u"Office printer"},
      {"empty text", 929, u"", 64, u""},
      {"cut at the capacity", 929, u"CONFIDENTIAL", 5, u"CONF"},
      {"wide cut at the capacity", 1, u"Office printer", 7, u"Office"},
      {"capacity of one", 115, u"Gothic", 1, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(ItmSetItemText(ctx_.get(), Row(c.id), c.stored.c_str()), nullptr);
    std::u16string buffer(80, u'#');
    const int written = ItmFormatValueText(ctx_.get(), Row(c.id)->uiNumber, buffer.data(),
                                           c.capacity);
    EXPECT_EQ(std::u16string(buffer.c_str()), c.shown);
    EXPECT_EQ(written, static_cast<int>(c.shown.size()));
    // Terminated inside the capacity, nothing written behind it.
    EXPECT_EQ(buffer[c.shown.size()], 0);
    EXPECT_EQ(buffer.substr(static_cast<size_t>(c.capacity)), Repeat(u'#', 80 - c.capacity));
  }
}

TEST_F(ItmStore, FormatStampKindNamesTheKind) {
  struct Case {
    uint64_t kind;
    const char16_t* text;
  };
  const Case cases[] = {{1, u"文字ｽﾀﾝﾌﾟ"}, {2, u"ｲﾒｰｼﾞｽﾀﾝﾌﾟ"}, {3, u"合成"}, {0, u""}};
  for (const Case& c : cases) {
    ItmSetValue(ctx_.get(), 117, c.kind);
    WCHAR text[32];
    ItmFormatValueText(ctx_.get(), Row(117)->uiNumber, text, 32);
    EXPECT_EQ(std::u16string(text), c.text) << c.kind;  // 0: string 96, not loadable here
  }
  WCHAR small[3];
  ItmSetValue(ctx_.get(), 117, 2);
  ItmFormatValueText(ctx_.get(), Row(117)->uiNumber, small, 3);
  EXPECT_EQ(std::u16string(small), u"ｲﾒ");
}

}  // namespace
