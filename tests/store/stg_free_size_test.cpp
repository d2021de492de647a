// Custom paper sizes: slot items chosen by exact section name, the shipped defaults per key,
// the defaults count, the typed custom size's unit, the once-per-context table load, a missing
// section, the renderer's names, and the unit conversions of the custom-size page.
#include "common/store/stg_free_size.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "tests/store/context_fixture.h"
#include "vxp/profile.h"

namespace {

using env_test::OpenContextTest;

// ---- Conversions (no context) ----

TEST(FreeSizeUnits, ConvertBothWays) {
  constexpr uint32_t kNone = 0xDEADBEEF;  // direction not checked for this value
  const struct {
    uint32_t a, toTenthMm, toHundredthInch;
  } kCases[] = {
      {0, 0, 0},
      {1, 3, 0},       // rounds up: 2.54 tenths of a millimetre cover a hundredth of an inch
      {3, 8, 1},
      {100, 254, 39},
      {254, 646, 100},
      {850, 2159, 334},  // 8.5 inches
      {2159, 5484, 850},
      // Beyond 16,909,320 the product a x 254 no longer fits 32 bits.
      {20000000, 50800000, 7874015},
      {50800000, kNone, 20000000},
      {1690932005, 4294967293u, kNone},
      // No 32-bit answer exists: capped.
      {1690932006, 0xFFFFFFFFu, kNone},
      {0xFFFFFFFFu, 0xFFFFFFFFu, 1690932005},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.a);
    if (k.toTenthMm != kNone) {
      EXPECT_EQ(StgConvertHundredthInchToTenthMm(k.a), k.toTenthMm);
    }
    if (k.toHundredthInch != kNone) {
      EXPECT_EQ(StgConvertTenthMmToHundredthInch(k.a), k.toHundredthInch);
    }
  }
}

// The metric value is the smallest that converts back to the inch value, over small values
// and the top of the range that still has an answer.
TEST(FreeSizeUnits, TenthMmIsSmallestRoundTrip) {
  auto check = [](uint32_t first, uint32_t last) {
    for (uint32_t a = first;; ++a) {
      uint32_t mm = StgConvertHundredthInchToTenthMm(a);
      if (StgConvertTenthMmToHundredthInch(mm) != a ||
          (mm > 0 && StgConvertTenthMmToHundredthInch(mm - 1) >= a)) {
        ADD_FAILURE() << "a = " << a << " gives " << mm;
        return;
      }
      if (a == last) return;
    }
  };
  check(0, 100000);
  check(1690900000u, 1690932005u);
}

// ---- With a context ----

class FreeSizeTest : public OpenContextTest {
 protected:
  void SetUp() override {
    OpenContextTest::SetUp();
    if (HasFatalFailure()) return;
    Set(kItmId_vdmLanguageID, 1);  // "us": section names end in the language code
    ASSERT_EQ(EnvCreateDirectory(u"C:\\_vrax"), 1);  // the data folder of the settings ini
  }
  uint64_t Get(uint32_t id) { return ItmGetValue(ctx_, id, nullptr); }
  void Set(uint32_t id, uint64_t v) { ItmSetValue(ctx_, id, v); }
  std::vector<uint64_t> SlotValues() {
    std::vector<uint64_t> v;
    for (const FreeSizeSlotItems* row = StgGetFreeSizeSlotTable(); row->width; ++row) {
      for (uint16_t id : {row->width, row->length, row->tray, row->orient}) v.push_back(Get(id));
    }
    return v;
  }
  std::string Text(uint32_t id) {
    WCHAR text[64] = {};
    ItmGetItemText(ctx_, ItmFindById(ctx_, id), text, 64);
    std::string out;
    for (const WCHAR* p = text; *p; ++p) out += static_cast<char>(*p);
    return out;
  }
  std::vector<uint8_t> Settings() {
    const uint8_t* s = ctx_->settings;
    return std::vector<uint8_t>(s, s + DmGetSettingsSize());
  }
};

TEST_F(FreeSizeTest, SlotItemsFollowTheExactSectionName) {
  const struct {
    const WCHAR* section;
    int answer;
    int slot;  // -1: no slot item changes
  } kCases[] = {
      {u"FreeSize3us", 1, 3},
      {u"FreeSize0us", 1, 0},
      {u"FreeSize9us", 1, 9},
      {u"FreeSize3US", 0, -1},  // case counts
      {u"FreeSize10us", 0, -1},
      {u"FreeSize3", 0, -1},
      {u"", 0, -1},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(k.slot) << " " << k.answer);
    for (const FreeSizeSlotItems* row = StgGetFreeSizeSlotTable(); row->width; ++row) {
      for (uint16_t id : {row->width, row->length, row->tray, row->orient}) Set(id, 1);
    }
    Set(kItmId_wdmFreeSizeWidth, 9000);
    Set(kItmId_wdmFreeSizeLength, 12000);
    Set(kItmId_wdmFreeSizeTray, 3);
    Set(kItmId_wdmFreeSizeOrient, 2);
    std::vector<uint64_t> expected(4 * kStgFreeSizeSlotCount, 1);
    if (k.slot >= 0) {
      expected[4 * k.slot] = 9000;
      expected[4 * k.slot + 1] = 12000;
      expected[4 * k.slot + 2] = 3;
      expected[4 * k.slot + 3] = 2;
    }
    EXPECT_EQ(StgCopyFreeSizeToSlotItems(ctx_, k.section), k.answer);
    EXPECT_EQ(SlotValues(), expected);
  }
  // Slot 3 is items 1130-1133.
  StgCopyFreeSizeToSlotItems(ctx_, u"FreeSize3us");
  EXPECT_EQ(Get(1130), 9000u);
  EXPECT_EQ(Get(1133), 2u);
}

// The shipped ini carries ten sizes; these tests take them away to see the per-key fallbacks.
void RemoveShippedSizes(const WCHAR* ini) {
  for (int i = 0; i < 10; ++i) {
    std::u16string section = u"FreeSize" + std::u16string(1, char16_t(u'0' + i)) + u"us";
    WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, ini);
  }
}

TEST_F(FreeSizeTest, ShippedDefaultsPerKey) {
  const WCHAR* ini = EnvGetDriverDirIniPath(ctx_);
  RemoveShippedSizes(ini);
  ASSERT_TRUE(WritePrivateProfileStringW(u"FreeSize2us", u"Other", u"1", ini));
  ASSERT_TRUE(WritePrivateProfileStringW(u"FreeSize2us", u"Other", nullptr, ini));  // empty
  ASSERT_TRUE(WritePrivateProfileStringW(u"FreeSize4us", u"wdmFreeSizeWidth", u"8000", ini));
  ASSERT_TRUE(WritePrivateProfileStringW(u"FreeSize4us", u"wdmFreeSizeOrient", u"2", ini));
  StgInitFreeSizeDefaults(ctx_);
  const FreeSizeEntry& two = ctx_->work->freeSizes[2];
  const FreeSizeEntry& four = ctx_->work->freeSizes[4];
  EXPECT_EQ(two.width, 9921);
  EXPECT_EQ(two.length, 14031);
  EXPECT_EQ(two.tray, 4);
  EXPECT_EQ(two.orient, 1);
  EXPECT_STREQ(two.userName, "Custom Size 3");
  EXPECT_STREQ(two.defaultName, "Custom Size 3");
  EXPECT_EQ(four.width, 8000);
  EXPECT_EQ(four.length, 14031);
  EXPECT_EQ(four.orient, 2);
  EXPECT_STREQ(ctx_->work->freeSizes[9].userName, "Custom Size 10");
}

TEST_F(FreeSizeTest, DefaultsCountOnlyWhenTen) {
  const WCHAR* ini = EnvGetDriverDirIniPath(ctx_);
  const struct {
    const WCHAR* value;
    int32_t count;
  } kCases[] = {{u"10", 10}, {u"9", 0}, {u"11", 0}, {nullptr, 0}};
  for (const auto& k : kCases) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"us", u"FreeSizeCount", k.value, ini));
    EXPECT_EQ(StgGetDefaultFreeSizeCount(ctx_), k.count);
  }
  StgSetFreeSizeCount(ctx_, 7);
  EXPECT_EQ(GetPrivateProfileIntW(u"us", u"FreeSizeCount", 0, EnvGetSettingsIniPath(ctx_)), 7u);
}

TEST_F(FreeSizeTest, TypedCustomPaperUnit) {
  const struct {
    uint32_t paper, unit;
    int inches, metric;
  } kCases[] = {{256, 1, 1, 0}, {256, 0, 0, 1}, {9, 1, 0, 0}, {9, 0, 0, 0}, {384, 0, 0, 0}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(testing::Message() << k.paper << " unit " << k.unit);
    Set(kItmId_dmPaperSize, k.paper);
    Set(kItmId_vdmDspUnit, k.unit);
    EXPECT_EQ(StgIsCustomPaperInInches(ctx_), k.inches);
    EXPECT_EQ(StgIsCustomPaperInMetric(ctx_), k.metric);
  }
}

// A size with no section loads nothing: the cleared items and the slot read 0, and the printer
// name is back in its buffer after the pass.
TEST_F(FreeSizeTest, MissingSectionClearsItemsAndSlot) {
  std::u16string printer = EnvGetPrinterName(ctx_);
  ItmSetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmFreeSizeName), u"Old");
  for (uint32_t id = kItmId_wdmFreeSizeWidth; id <= kItmId_wdmFreeSizeOrient; ++id) Set(id, 5);
  const FreeSizeSlotItems& slot = StgGetFreeSizeSlotTable()[5];
  Set(slot.width, 77);
  Set(slot.tray, 77);
  StgLoadFreeSize(ctx_, 5);
  EXPECT_EQ(Text(kItmId_wdmFreeSizeName), "");
  for (uint32_t id = kItmId_wdmFreeSizeWidth; id <= kItmId_wdmFreeSizeOrient; ++id) {
    EXPECT_EQ(Get(id), 0u) << id;
  }
  EXPECT_EQ(Get(slot.width), 0u);
  EXPECT_EQ(Get(slot.tray), 0u);
  EXPECT_EQ(std::u16string(EnvGetPrinterName(ctx_)), printer);
  // Size numbers outside 0-9 touch nothing.
  Set(kItmId_wdmFreeSizeWidth, 5);
  EXPECT_EQ(StgLoadFreeSize(ctx_, 10), 0);
  EXPECT_EQ(StgLoadFreeSize(ctx_, -1), 0);
  EXPECT_EQ(Get(kItmId_wdmFreeSizeWidth), 5u);
}

// The shipped-defaults load keeps tray and orientation: only name and sizes are cleared.
TEST_F(FreeSizeTest, DefaultLoadKeepsTrayAndOrientation) {
  RemoveShippedSizes(EnvGetDriverDirIniPath(ctx_));
  for (uint32_t id = kItmId_wdmFreeSizeWidth; id <= kItmId_wdmFreeSizeOrient; ++id) Set(id, 5);
  StgLoadDefaultFreeSize(ctx_, 1);
  EXPECT_EQ(Get(kItmId_wdmFreeSizeWidth), 0u);
  EXPECT_EQ(Get(kItmId_wdmFreeSizeLength), 0u);
  EXPECT_EQ(Get(kItmId_wdmFreeSizeTray), 5u);
  EXPECT_EQ(Get(kItmId_wdmFreeSizeOrient), 5u);
}

// The table loads once per context, inside a cancelled transaction: the current settings come
// back except the slot items, which mirror the records; a second call changes nothing.
TEST_F(FreeSizeTest, TableLoadsOncePerContext) {
  Set(kItmId_wdmFreeSizeWidth, 4321);
  int32_t depth = ItmGetSettingsDepth(ctx_);
  StgLoadFreeSizeTable(ctx_);
  EXPECT_NE(ItmGetStateFlags(ctx_) & kStgStateFreeSizesLoaded, 0u);
  EXPECT_EQ(Get(kItmId_wdmFreeSizeWidth), 4321u);
  EXPECT_EQ(ItmGetSettingsDepth(ctx_), depth);
#if !defined(VRAX_BUILD_GR)
  // Both names take the decorated string: the slot's user name (none yet) and its size.
  EXPECT_STREQ(ctx_->work->freeSizes[0].defaultName, "(0.0 x 0.0mm)");
  EXPECT_STREQ(ctx_->work->freeSizes[0].displayName, "(0.0 x 0.0mm)");
#endif
  FreeSizeEntry& first = ctx_->work->freeSizes[0];
  first.width = 6000;
  std::vector<uint8_t> before = Settings();
  StgLoadFreeSizeTable(ctx_);
  EXPECT_EQ(first.width, 6000);
  EXPECT_EQ(Settings(), before);
  // The slot items mirror the records after the first load.
  StgStoreFreeSizeSlot(ctx_, 0);
  EXPECT_EQ(Get(StgGetFreeSizeSlotTable()[0].width), 6000u);
}

// Storing all records and upgrading the sections go through the current items in a
// transaction that is cancelled: the caller's settings stay byte for byte.
TEST_F(FreeSizeTest, StoreAndUpgradeKeepTheSettings) {
  for (int32_t i = 0; i < kStgFreeSizeSlotCount; ++i) ctx_->work->freeSizes[i].width = 100 + i;
  Set(kItmId_wdmFreeSizeWidth, 4321);
  int32_t depth = ItmGetSettingsDepth(ctx_);
  std::vector<uint8_t> before = Settings();
  StgSaveAllFreeSizes(ctx_);
  EXPECT_EQ(Settings(), before);
  StgUpgradeFreeSizes(ctx_);
  EXPECT_EQ(Settings(), before);
  EXPECT_EQ(ItmGetSettingsDepth(ctx_), depth);
  EXPECT_EQ(ctx_->work->freeSizes[9].width, 109);
}

TEST_F(FreeSizeTest, RecordNamesFromItems) {
  ItmSetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmFreeSizeName), u"Mine");
  Set(kItmId_wdmFreeSizeWidth, 7000);
  Set(kItmId_wdmFreeSizeTray, 3);
  ItmSetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmSrcFreeSizeName), u"Theirs");
  Set(kItmId_wdmSrcFreeSizeLength, 8000);
  StgGetFreeSizeFromItems(ctx_, 2);
  StgGetFreeSizeFromSrcItems(ctx_, 3);
  const FreeSizeEntry& mine = ctx_->work->freeSizes[2];
  const FreeSizeEntry& theirs = ctx_->work->freeSizes[3];
  EXPECT_EQ(mine.width, 7000);
  EXPECT_EQ(mine.tray, 3);
  EXPECT_EQ(theirs.length, 8000);
  EXPECT_STREQ(mine.userName, "Mine");
  EXPECT_STREQ(theirs.userName, "Theirs");
#if defined(VRAX_BUILD_GR)
  // The renderer loads no strings: the item's text names the size throughout.
  EXPECT_STREQ(mine.defaultName, "Mine");
  EXPECT_STREQ(mine.displayName, "Mine");
#else
  // The decorated string names the size by its user name and its dimensions.
  EXPECT_STREQ(mine.defaultName, "Mine(148.2 x 0.0mm)");
  EXPECT_STREQ(mine.displayName, "Mine(148.2 x 0.0mm)");
  EXPECT_STREQ(theirs.defaultName, "Theirs(0.0 x 169.4mm)");
#endif
  // Records 10 and 11 belong to the capture; a size number outside 0-9 changes nothing.
  std::memset(&ctx_->work->freeSizes[10], 0, sizeof(FreeSizeEntry));
  StgGetFreeSizeFromItems(ctx_, 10);
  EXPECT_EQ(ctx_->work->freeSizes[10].width, 0);
}

}  // namespace
