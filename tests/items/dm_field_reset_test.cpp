// The field reset table: its rows, which of them the walk can reach, and the walk in reset and
// check mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_field_reset.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "tests/items/rules_context.h"
#include "tests/model/mdl_eval_fixture.h"

namespace {

using eval_test::ModelContext;
using rules_test::RulesContext;

TEST(FieldResetTable, RowsCoverTheIdSpansInOrder) {
  int32_t rows = 0;
  const DmFieldResetRow* table = DmGetFieldResetTable(&rows);
  ASSERT_EQ(rows, 600);
  std::vector<uint32_t> expected;
  for (uint32_t id = 35; id <= 615; ++id) expected.push_back(id);
  expected.push_back(647);
  for (uint32_t id = 679; id <= 696; ++id) expected.push_back(id);
  ASSERT_EQ(expected.size(), 600u);
  for (int32_t k = 0; k < rows; ++k) {
    ASSERT_EQ(table[k].itemId, expected[static_cast<size_t>(k)]) << "row " << k;
    if (table[k].kind == DmResetKind::kNone) {
      EXPECT_EQ(table[k].defaultValue, 0u) << "inert row " << table[k].itemId;
    }
  }
  const DmFieldResetRow& end = table[rows];
  EXPECT_EQ(end.itemId, 0u);
  EXPECT_EQ(end.kind, DmResetKind::kNone);
  EXPECT_EQ(end.defaultValue, 0u);
}

// Only rows of items without a UI item number below the walk's end are ever applied; the rows
// of items the model describes, and those from 647 on, are kept but unreachable. Seen from the
// walk: every ruled item starts away from its default and a reset pass shows which were written
// (the two keep rows, 172 and 231, never write and so show in neither set).
TEST(FieldResetTable, ReachableRows) {
  const std::set<uint32_t> kWritten = {
      35,  57,  59,  104, 105, 106, 107, 130, 136, 140, 141, 142, 143, 144, 145,
      146, 147, 199, 214, 228, 233, 399, 400, 401, 402, 445, 446, 530, 531, 562, 563,
  };
  const std::set<uint32_t> kUntouched = {131, 132, 133, 134, 170, 172, 229, 231, 232, 398, 600,
                                         602, 603, 611, 612, 679, 680, 687, 688, 689, 690, 693,
                                         694, 695, 696};
  RulesContext r;
  int32_t rows = 0;
  const DmFieldResetRow* table = DmGetFieldResetTable(&rows);
  std::vector<std::pair<uint32_t, uint64_t>> before;
  for (int32_t k = 0; k < rows; ++k) {
    if (table[k].kind == DmResetKind::kNone) continue;
    uint32_t id = table[k].itemId;
    r.Set(id, table[k].defaultValue == 0 ? 1 : 0);
    before.emplace_back(id, r.Get(id));
  }
  DmApplyFieldResetTable(nullptr, &r.ctx, kDmFieldResetModeReset);
  std::set<uint32_t> written;
  std::set<uint32_t> untouched;
  for (const auto& [id, value] : before) (r.Get(id) != value ? written : untouched).insert(id);
  EXPECT_EQ(written, kWritten);
  EXPECT_EQ(untouched, kUntouched);
}

TEST(FieldResetTable, WalkResetsAndChecksItemsWithoutModel) {
  const struct {
    const char* name;
    uint32_t item;
    uint64_t before;
    int32_t mode;
    uint64_t after;
  } kCases[] = {
      {"gamma inside the range, check", kItmId_vdmGammaK, 7, kDmFieldResetModeCheck, 7},
      {"gamma above, check", kItmId_vdmGammaK, 12, kDmFieldResetModeCheck, 5},
      {"gamma below, check", kItmId_vdmGammaK, 0, kDmFieldResetModeCheck, 5},
      {"gamma, reset", kItmId_vdmGammaK, 7, kDmFieldResetModeReset, 5},
      {"black plane, reset", kItmId_vdmPlaneUseCMYKBlack, 0, kDmFieldResetModeReset, 1},
      {"black plane, check", kItmId_vdmPlaneUseCMYKBlack, 0, kDmFieldResetModeCheck, 1},
      {"saturation at the low bound", kItmId_vdmSaturation, 0xFFFFFFCE, kDmFieldResetModeCheck,
       0xFFFFFFCE},
      {"saturation above", kItmId_vdmSaturation, 51, kDmFieldResetModeCheck, 0},
      {"saturation, reset", kItmId_vdmSaturation, 20, kDmFieldResetModeReset, 0},
      {"machine id wrong", kItmId_vdmMachineID, 0, kDmFieldResetModeCheck, 144},
      {"machine id right", kItmId_vdmMachineID, 144, kDmFieldResetModeCheck, 144},
      {"language version", kItmId_vdmVRAXVer, 3, kDmFieldResetModeCheck, 16},
      {"locale never written", kItmId_vdmLocaleID, 7, kDmFieldResetModeReset, 7},
      {"list without allowed values", kItmId_vdmColorMatching, 1, kDmFieldResetModeCheck, 0},
      {"item with a UI number, no node", kItmId_vdmColorMode, 99, kDmFieldResetModeReset, 99},
      {"beyond the walk", kItmId_vdmLockPrnMethod, 1, kDmFieldResetModeCheck, 1},
      {"fixed zero", kItmId_vdmFuncSelectPoster, 1, kDmFieldResetModeCheck, 0},
      {"mode 3 does nothing", kItmId_vdmGammaK, 12, 3, 12},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    RulesContext r;
    r.Set(k.item, k.before);
    DmApplyFieldResetTable(nullptr, &r.ctx, k.mode);
    EXPECT_EQ(r.Get(k.item), k.after);
  }
}

// A fresh context: every reachable rule writes its default in reset mode, and check mode
// arrives at the same values.
TEST(FieldResetTable, FreshContextResetAndCheckAgree) {
  const struct {
    uint32_t item;
    uint64_t value;
  } kExpected[] = {
      {kItmId_vdmMachineID, 144},           {kItmId_vdmPlaneUseCMYKCyan, 1},
      {kItmId_vdmPlaneUseCMYKMagenta, 1},   {kItmId_vdmPlaneUseCMYKYellow, 1},
      {kItmId_vdmPlaneUseCMYKBlack, 1},     {kItmId_vdmActionStoredPrn, 1},
      {kItmId_vdmVRAXVer, 16},              {kItmId_vdmGammaC, 5},
      {kItmId_vdmGammaK, 5},                {kItmId_vdmSkipCount, 2},
      {kItmId_vdmPrintSpeed, 3},            {kItmId_vdmSaturation, 0},
      {kItmId_vdmFunc2SelectJobErr, 0},
  };
  for (int32_t mode : {kDmFieldResetModeReset, kDmFieldResetModeCheck}) {
    SCOPED_TRACE(mode);
    RulesContext r;
    DmApplyFieldResetTable(nullptr, &r.ctx, mode);
    for (const auto& e : kExpected) EXPECT_EQ(r.Get(e.item), e.value) << "item " << e.item;
  }
}

// The machine id and language version come from the context's model record when it has one.
TEST(FieldResetTable, DefaultsFromTheContextsModelRecord) {
  RulesContext r;
  ModelRecord record = g_EnvModelRecord;
  record.modelNumber = 150;
  record.printerLanguageVersion = 17;
  r.ctx.modelRecord = &record;
  r.Set(kItmId_vdmMachineID, 144);
  DmApplyFieldResetTable(nullptr, &r.ctx, kDmFieldResetModeCheck);
  EXPECT_EQ(r.Get(kItmId_vdmMachineID), 150u);
  EXPECT_EQ(r.Get(kItmId_vdmVRAXVer), 17u);
  DmApplyFieldResetTable(nullptr, &r.ctx, kDmFieldResetModeCheck);
  EXPECT_EQ(r.Get(kItmId_vdmMachineID), 150u);
}

// Items the model describes are validated by the model during the walk, not by the table.
TEST(FieldResetTable, WalkRepairsModelItemsByTheModel) {
  ModelContext m({
      "*OpenUI *QLX_IDC_PRESET_EDIT_SCALEH: Numeric",
      "*NumericValue: 0 \"3 100 25 400 1 10\"",
      "*CloseUI: *QLX_IDC_PRESET_EDIT_SCALEH",
  });
  ASSERT_NE(m.ctx.modelImage, nullptr);
  m.Set(kItmId_vdmScaleH, 900);
  m.Set(kItmId_vdmColorMode, 99);
  m.Set(kItmId_vdmGammaK, 12);
  DmApplyFieldResetTable(nullptr, &m.ctx, kDmFieldResetModeCheck);
  EXPECT_EQ(m.Get(kItmId_vdmScaleH), 100u);
  EXPECT_EQ(m.Get(kItmId_vdmColorMode), 99u);
  EXPECT_EQ(m.Get(kItmId_vdmGammaK), 5u);
  DmApplyFieldResetTable(nullptr, nullptr, kDmFieldResetModeCheck);  // no context: nothing
}

}  // namespace
