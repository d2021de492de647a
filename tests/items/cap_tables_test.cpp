// Build switches, the resolution table with the engine's lookups over it, and the page tables
// (custom media slots, main controls, bitmap placements).
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "common/items/cap_resolution.h"
#include "common/items/cap_switches.h"
#include "common/items/itm_page_tables.h"
#include "common/items/itm_table.h"
#include "tests/items/rules_context.h"
#include "ui64/engine/common/ui_services.h"

namespace {

using rules_test::RulesContext;

// The loop starts two below and ends three above the accepted range, so a check missing either
// bound fails. The context is null throughout: the answer rests on the kind.
TEST(CapSwitches, FeatureKindsZeroToFive) {
  for (int kind = -2; kind <= 8; ++kind) {
    EXPECT_EQ(PgIsFeatureSupported(nullptr, kind, 0), kind >= 0 && kind <= 5 ? 1 : 0) << kind;
  }
}

TEST(CapSwitches, OnlyBuildFeatureSevenIsSet) {
  // Running past 32, 64 and 128 catches an index that wraps: 39, 71 and 103 all leave 7 when
  // reduced modulo 32, yet must give 0.
  for (int bit = -1; bit <= 130; ++bit) {
    EXPECT_EQ(CapHasBuildFeature(bit), bit == 7 ? 1 : 0) << bit;
  }
  EXPECT_EQ(ItmIsFeatureBit15Set(), 0);
}

TEST(CapSwitches, ConstantsOfTheBuild) {
  EXPECT_EQ(CapIsUserCodeStoreOn(), 0);
  EXPECT_EQ(CapIsExtInterfaceOn(), 1);
  EXPECT_EQ(ItmUseCommonMediaMark(), 1);
  for (int index = -1; index <= 10; ++index) {
    EXPECT_EQ(ItmIsBuildFlagSet(index), index == 1 ? 1 : 0) << index;
  }
}

TEST(CapSwitches, ModelFlagsComeFromTheWorkBlock) {
  RulesContext rc;
  EXPECT_EQ(CapHasModelFlag(&rc.ctx, 1), 0);  // every model of this build has flags 0
  // 0x5 sets bits 0 and 2. Mask 0x6 shares just bit 2 with it and still gives 1, so one common bit
  // is enough and the result is 1, not the masked value 4.
  rc.ctx.work->modelFlags = 0x5;
  EXPECT_EQ(CapHasModelFlag(&rc.ctx, 1), 1);
  EXPECT_EQ(CapHasModelFlag(&rc.ctx, 2), 0);
  EXPECT_EQ(CapHasModelFlag(&rc.ctx, 0x6), 1);
  EXPECT_EQ(CapHasModelFlag(&rc.ctx, 0), 0);
  EXPECT_EQ(CapHasModelFlag(nullptr, 1), 0);
  // A context without a work block answers 0, as a null context does.
  DriverContext bare{};
  EXPECT_EQ(CapHasModelFlag(&bare, 1), 0);
}

TEST(CapSwitches, TrayValueIsStoredAsGiven) {
  RulesContext rc;
  ItmSetTrayValue(1, 10175, 9, &rc.ctx);  // vdmTray1Paper: no special case for tray 1
  EXPECT_EQ(rc.Get(10175), 9u);
  ItmSetTrayValue(2, 10176, 0, &rc.ctx);
  EXPECT_EQ(rc.Get(10176), 0u);
  // Nothing is compared here; the two calls pass by returning, with a context and without one.
  ItmEmptyHook(&rc.ctx, 5);
  ItmEmptyHook(nullptr, 5);
}

TEST(CapResolutions, TableRowsInOrder) {
  // Row order matters, not just content: the lookups by dpi return the first match in this order,
  // so moving 17 above 3 would change the answer for 600.
  const ResolutionEntry expected[] = {
      {6, 200, 200},   {1, 300, 300},   {2, 400, 400},  {3, 600, 600},  {4, 1200, 1200},
      {5, 2400, 2400}, {17, 600, 600},  {18, 600, 600}, {19, 600, 600}, {33, 150, 150},
      {34, 300, 300},  {35, 300, 300},  {36, 600, 600}, {37, 1200, 1200}, {20, 600, 600},
  };
  const ResolutionEntry* table = CapGetResolutionTable();
  ASSERT_NE(table, nullptr);
  int i = 0;
  for (; table[i].code != 0; ++i) {
    // Stops the test before expected[] is read past its end, should the table lack its end mark.
    ASSERT_LT(i, kCapResolutionCount);
    EXPECT_EQ(table[i].code, expected[i].code) << i;
    EXPECT_EQ(table[i].xDpi, expected[i].xDpi) << i;
    EXPECT_EQ(table[i].yDpi, expected[i].yDpi) << i;
  }
  // Catches a table that ends early, which the loop alone would accept.
  EXPECT_EQ(i, kCapResolutionCount);
}

TEST(CapResolutions, EngineLookups) {
  const ResolutionEntry* row = UiFindResolutionEntry(37);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->xDpi, 1200);
  EXPECT_EQ(UiFindResolutionEntry(0), nullptr);   // the end mark is not a row
  // 7 and 21 lie just past the code runs 1-6 and 17-20.
  EXPECT_EQ(UiFindResolutionEntry(7), nullptr);
  EXPECT_EQ(UiFindResolutionEntry(21), nullptr);

  // Where several rows share a dpi the first one wins, so 300 gives 1 rather than 34. A result of
  // 0 means no row.
  const struct {
    uint16_t x;
    uint16_t first;
  } firsts[] = {{600, 3}, {300, 1}, {1200, 4}, {150, 33}, {200, 6}, {2400, 5}, {700, 0}, {0, 0}};
  for (const auto& c : firsts) EXPECT_EQ(UiFindResolutionIdByX(c.x), c.first) << c.x;

  // Walking the 600-dpi codes in table order, and stopping after the last.
  const uint16_t walk600[] = {3, 17, 18, 19, 36, 20};
  uint16_t code = UiFindResolutionIdByX(600);
  for (uint16_t want : walk600) {
    EXPECT_EQ(code, want);
    // The search resumes after the row holding the given code, not at the next higher number: 36
    // is followed by 20, which a numeric comparison would miss.
    code = UiFindNextResolutionIdByX(600, code);
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(UiFindNextResolutionIdByX(300, 1), 34);
  EXPECT_EQ(UiFindNextResolutionIdByX(300, 35), 0);
  EXPECT_EQ(UiFindNextResolutionIdByX(600, 99), 0);  // a code without a row
  // Handing the final 0 back in gives 0 again instead of restarting at 3, so a finished walk stays
  // finished.
  EXPECT_EQ(UiFindNextResolutionIdByX(600, 0), 0);
}

TEST(ItmPageTables, CustomMediaSlots) {
  const CustomMediaEntry* table = ItmGetCustomMediaTable();
  const DriverContext* tmpl = ItmGetTemplateContext();
  for (int i = 0; i < kItmCustomMediaCount; ++i) {
    const CustomMediaEntry& e = table[i];
    // Slot 3 is row 2, with string 13710 and items 1497, 1513 and 1529. The item bases are 16
    // apart, so a 17th slot would run into the next group's ids.
    EXPECT_EQ(e.slot, i + 1);
    EXPECT_EQ(e.nameStringId, 13708 + i);
    EXPECT_EQ(e.quotItemId, 1495 + i);
    EXPECT_EQ(e.nameItemId, 1511 + i);
    EXPECT_EQ(e.charSetItemId, 1527 + i);
    // The items are the slot's own: named with the slot number.
    const std::string n = std::to_string(i + 1);
    const WCHAR* quot = ItmGetName(tmpl, e.quotItemId);
    const WCHAR* name = ItmGetName(tmpl, e.nameItemId);
    const WCHAR* charset = ItmGetName(tmpl, e.charSetItemId);
    // narrow() reads through these pointers, so a missing name has to end the test here.
    ASSERT_TRUE(quot && name && charset);
    // Keeps the low byte of each character, which is enough to compare with the plain ASCII names
    // expected.
    auto narrow = [](const WCHAR* w) {
      std::string s;
      for (; *w; ++w) s.push_back(static_cast<char>(*w));
      return s;
    };
    EXPECT_EQ(narrow(quot), "wdmCustomMedia" + n + "Quot");
    EXPECT_EQ(narrow(name), "wdmCustomMedia" + n + "Name");
    EXPECT_EQ(narrow(charset), "wdmMedia" + n + "NameCharSet");
  }
  // The table has one row beyond the count as its end mark. The OR of its fields is 0 only if each
  // of them is 0.
  const CustomMediaEntry& end = table[kItmCustomMediaCount];
  EXPECT_EQ(end.slot | end.nameStringId | end.quotItemId | end.nameItemId | end.charSetItemId,
            0);
}

TEST(ItmPageTables, MainControls) {
  EXPECT_EQ(ItmGetSettingControlCount(), 11);
  const struct {
    uint32_t item;
    int16_t page;
    int16_t control;
  } cases[] = {
      {13, 1002, 2007}, {54, 1002, 2064}, {53, 1002, 2066}, {8, 1002, 2017},
      {46, 1002, 2053}, {209, 1002, 2041}, {65, 1042, 2071}, {64, 1042, 2073},
      {128, 1038, 2633}, {129, 1038, 2635}, {37, 1001, 2001},
  };
  const SettingControlEntry* table = ItmGetSettingControlTable();
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(table[i].itemId, static_cast<int16_t>(cases[i].item)) << i;
    const SettingControlEntry* row = ItmFindMainControl(cases[i].item);
    // Comparing addresses shows that the lookup returns the table's own row, and the assert keeps
    // a null row from being read below.
    ASSERT_EQ(row, &table[i]) << cases[i].item;
    EXPECT_EQ(row->pageId, cases[i].page);
    EXPECT_EQ(row->controlId, cases[i].control);
  }
  // 0x10000 + 13 has 13 in its low 16 bits. The ids in the table are 16 bits wide, so a lookup
  // that cut the argument to that width would wrongly find item 13.
  for (uint32_t id : {0u, 7u, 14u, 10013u, 0x10000u + 13u}) {
    EXPECT_EQ(ItmFindMainControl(id), nullptr) << id;
  }
}

TEST(ItmPageTables, BitmapPlacements) {
  const BitmapInfoEntry* first = ItmFindBitmapInfo(6001);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->xOffset, 0);
  EXPECT_EQ(first->yOffset, 0);
  EXPECT_EQ(first->placement, 80u);
  EXPECT_EQ(first->width, 108);
  EXPECT_EQ(first->height, 91);
  const BitmapInfoEntry* last = ItmFindBitmapInfo(8917);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->placement, 0u);
  EXPECT_EQ(last->width, 448);
  EXPECT_EQ(last->height, 224);
  for (uint32_t id = 6205; id <= 6208; ++id) {
    ASSERT_NE(ItmFindBitmapInfo(id), nullptr) << id;
    EXPECT_EQ(ItmFindBitmapInfo(id)->placement, kItmBitmapCanvas);
  }
  ASSERT_NE(ItmFindBitmapInfo(7413), nullptr);
  EXPECT_EQ(ItmFindBitmapInfo(7413)->placement, kItmBitmapCentreX);
  // The end row carries id 0, so the search must stop there before it compares ids.
  EXPECT_EQ(ItmFindBitmapInfo(0), nullptr);
  EXPECT_EQ(ItmFindBitmapInfo(5999), nullptr);

  // Ids within 6001-8917, each once, reserved words 0, ended by id 0.
  std::set<uint32_t> ids;
  const BitmapInfoEntry* row = ItmGetBitmapInfoTable();
  for (; row->bitmapId != 0; ++row) {
    EXPECT_GE(row->bitmapId, 6001u);
    EXPECT_LE(row->bitmapId, 8917u);
    // insert() reports false for an id already seen; a lookup by id that returns one row could not
    // reach both.
    EXPECT_TRUE(ids.insert(row->bitmapId).second) << row->bitmapId;
    for (uint16_t r : row->reserved) EXPECT_EQ(r, 0);
  }
}

}  // namespace
