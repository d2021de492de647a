// The feature modules' hooks in the interface build: which built-in functions and events each
// module answers without windows, and what the kept functions do to the settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "tests/api/api_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"

namespace api_test {
namespace {

// Built-in functions some module of some build runs, and a few no module has.
constexpr uint16_t kNumbers[] = {1,   100, 110, 111, 117, 124, 125, 200, 205,  250,   300,
                                 301, 302, 303, 305, 307, 308, 310, 312, 318,  322,   323,
                                 324, 325, 326, 327, 900, 901, 902, 9999, 10000, 11976, 11977};

// (module, number) pairs answered in this build; every other pair is not.
const std::set<std::pair<int, uint16_t>> kAnswered = {
    {kPgModuleColorMatching, 111}, {kPgModuleColorMatching, 117}, {kPgModuleColorMatching, 124},
    {kPgModuleChapters, 303},      {kPgModuleChapters, 305},      {kPgModuleChapters, 307},
    {kPgModuleLock, 312},          {kPgModuleMisc, 901},          {kPgModuleStamps, 327},
};

class PgModuleRowsTest : public ApiModelContext {
 protected:
  const UcfModule* Table() {
    int count = 0;
    const UcfModule* table = PgGetUcfModuleTable(&count);
    EXPECT_EQ(count, kUcfModuleCount);
    return table;
  }
  uint64_t Get(uint32_t id) { return ItmGetValue(ctx_, id, nullptr); }
};

TEST_F(PgModuleRowsTest, EachModuleAnswersOnlyItsWindowLessFunctions) {
  const UcfModule* table = Table();
  ASSERT_NE(table, nullptr);
  for (int m = 0; m < kUcfModuleCount; ++m) {
    for (uint16_t n : kNumbers) {
      const int expected = kAnswered.count({m, n}) ? 1 : 0;
      EXPECT_EQ(table[m].builtInFunc(ctx_, n, nullptr), expected) << "module " << m << " " << n;
    }
  }
}

// The lock items' resets run only while the default-data lock is on, and then answer what the
// reset answers; with the lock off no lock-item number is taken.
TEST_F(PgModuleRowsTest, LockItemFunctionsNeedTheDefaultDataLock) {
  const UcfModule* table = Table();
  ASSERT_NE(table, nullptr);
  for (uint16_t n : {uint16_t{10000}, uint16_t{11976}}) {
    EXPECT_EQ(table[kPgModuleLock].builtInFunc(ctx_, n, nullptr), 0) << n;
    EXPECT_EQ(table[kPgModuleLock].builtInFunc(nullptr, n, nullptr), 0) << n;
  }
}

TEST_F(PgModuleRowsTest, EventsKeptWithoutWindows) {
  const UcfModule* table = Table();
  ASSERT_NE(table, nullptr);
  struct Case {
    int module;
    uint32_t code;
    int answer;
  };
  const Case cases[] = {
      // The chapter module claims none of these (without a record or buffer nothing moves).
      {kPgModuleChapters, kUcfEvSetUp, 0},
      {kPgModuleChapters, kUcfEvTearDown, 0},
      {kPgModuleChapters, kUcfEvGreyState, 0},
      {kPgModuleChapters, kUcfEvSubDialogCommand, 0},
      {kPgModuleChapters, kUcfEvTransactionBegun, 0},
      {kPgModuleChapters, kUcfEvTransactionCancelled, 0},
      // The lock module keeps the preset and quality locks only.
      {kPgModuleLock, kUcfEvLocksToPresets, 1},
      {kPgModuleLock, kUcfEvLocksToQuality, 1},
      {kPgModuleLock, kUcfEvDefaultLockOn, 0},
      {kPgModuleLock, kUcfEvDefaultLockOff, 0},
      {kPgModuleLock, kUcfEvBundleDeviceFiles, 0},
      {kPgModuleLock, kUcfEvBundleQualityFiles, 0},
      // The job-type sub-dialog of the miscellaneous pages.
      {kPgModuleMisc, kUcfEvShiftCtrlDoubleClick, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table[c.module].event(ctx_, c.code, nullptr, table[c.module].privateBuffer),
              c.answer)
        << "module " << c.module << " event " << c.code;
  }
}

// Through the modules' dispatch: a number no module of this build answers reaches a module
// appended after the ten; an answered one stops before it.
int g_reached = 0;
int RecordReached(DriverContext*, uint16_t number, void*) {
  g_reached = number;
  return 1;
}

TEST_F(PgModuleRowsTest, UnansweredFunctionsPassEveryModule) {
  const UcfModule* table = Table();
  ASSERT_NE(table, nullptr);
  std::vector<UcfModule> rows(table, table + kUcfModuleCount);
  UcfModule last{};
  last.builtInFunc = RecordReached;
  rows.push_back(last);
  UiTermUcfModules(ctx_);
  UiInitUcfModulesFrom(ctx_, rows.data(), static_cast<int>(rows.size()));
  for (uint16_t n : kNumbers) {
    bool answered = false;
    for (int m = 0; m < kUcfModuleCount; ++m) answered = answered || kAnswered.count({m, n});
    g_reached = 0;
    UiRunUcfBuiltInFunc(ctx_, n);
    EXPECT_EQ(g_reached, answered ? 0 : n) << n;
  }
  UiTermUcfModules(ctx_);
  UiInitUcfModules(ctx_);
}

TEST_F(PgModuleRowsTest, MediaTypeCopiesGoToTheOtherFour) {
  const uint32_t items[] = {kItmId_vdmCoverMediaType, kItmId_vdmBackCoverMediaType,
                            kItmId_vdmMPInputMediaType, kItmId_vdmChapterMediaType,
                            kItmId_vdmReverseCoverMediaType};
  for (uint16_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    for (uint32_t id : items) ItmSetValue(ctx_, id, 2);
    ItmSetValue(ctx_, items[k], 5);
    UiRunUcfBuiltInFunc(ctx_, static_cast<uint16_t>(kPgFuncCoverMediaFirst + k));
    for (uint32_t id : items) EXPECT_EQ(Get(id), 5u) << id;
  }
  // An item that is not a cover media type copies nothing.
  for (uint32_t id : items) ItmSetValue(ctx_, id, 2);
  PgCopyMediaTypeToCovers(ctx_, kItmId_vdmMediaType);
  PgCopyMediaTypeToCovers(nullptr, kItmId_vdmCoverMediaType);
  for (uint32_t id : items) EXPECT_EQ(Get(id), 2u) << id;
}

TEST_F(PgModuleRowsTest, CopiesGoToTheSeparationCycleOnlyWhenPositive) {
  struct Case {
    uint16_t copies;
    uint64_t cycle;
  };
  for (Case c : {Case{4, 4}, Case{1, 1}, Case{0, 7}, Case{0xFFFF, 7}, Case{0x8000, 7}}) {
    ItmSetValue(ctx_, kItmId_vdmSeparationSheetCycle, 7);
    ItmSetValue(ctx_, kItmId_dmCopies, c.copies);
    UiRunUcfBuiltInFunc(ctx_, kPgFuncCopiesToCycle);
    EXPECT_EQ(Get(kItmId_vdmSeparationSheetCycle), c.cycle) << c.copies;
  }
}

TEST_F(PgModuleRowsTest, LockRefreshCopiesTheCurrentValues) {
  const std::pair<uint32_t, uint32_t> copies[] = {
      {kItmId_wdmLock001Info, kItmId_dmDefaultSource},
      {kItmId_wdmLock002Info, kItmId_vdmMediaType},
      {kItmId_wdmLock003Info, kItmId_vdmNUPPOSTKind},
      {kItmId_wdmLock006Info, kItmId_vdmPrnMethod},
      {kItmId_wdmLock007Info, kItmId_vdmLockDstResolutionBoth},
      {kItmId_wdmLock008Info, kItmId_dmColor},
  };
  uint64_t v = 1;
  for (const auto& [lock, from] : copies) {
    ItmSetValue(ctx_, lock, 0);
    ItmSetValue(ctx_, from, ++v);
  }
  UiRunUcfBuiltInFunc(ctx_, kUcfFuncLockRefresh);
  for (const auto& [lock, from] : copies) EXPECT_EQ(Get(lock), Get(from)) << lock;
  EXPECT_NE(Get(kItmId_wdmLock001Info), 0u);
}

}  // namespace
}  // namespace api_test
