// The feature-module table of each build (rows, private sizes, which hooks the window-less
// builds replace) and the dispatch of the modules' Judge-hook pseudo-items.
#include <gtest/gtest.h>

#include <cstdint>

#include "common/items/itm_ids.h"
#include "tests/items/rules_context.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"

namespace {

struct RowCase {
  uint64_t size;
  UcfBuiltInHook builtIn;
  UcfControlHook control;
  UcfEventHook event;
};

TEST(PgModuleTable, RowsOfThisBuild) {
  // Every build has the same rows: the hooks that drive windows come with the user-interface
  // library's page files, which this suite does not link (the ui suite checks them there).
  const RowCase kRows[kUcfModuleCount] = {
      {0, PgNoBuiltInFunc, PgNoControlHandler, PgNoEvent},
      {0, PgStampBuiltInFunc, PgNoControlHandler, PgNoEvent},
      {0, PgColorProfileBuiltInFunc, PgNoControlHandler, PgColorProfileEventHook},
      {0, PgNoBuiltInFunc, PgNoControlHandler, PgFreeSizeEventHook},
      {8, PgChapterBuiltInFunc, PgNoControlHandler, PgChapterEventHook},
      {0, PgNoBuiltInFunc, PgNoControlHandler, PgNoEvent},
      {0, PgNoBuiltInFunc, PgNoControlHandler, PgFontSubstEventHook},
      {0, PgNoBuiltInFunc, PgNoControlHandler, PgNoEvent},
      {0, PgLockBuiltInFunc, PgNoControlHandler, PgLockEventHook},
      {0, PgMiscBuiltInFunc, PgNoControlHandler, PgMiscEventHook},
  };
  int count = 0;
  const UcfModule* table = PgGetUcfModuleTable(&count);
  ASSERT_EQ(count, kUcfModuleCount);
  for (int i = 0; i < kUcfModuleCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table[i].privateSize, kRows[i].size);
    EXPECT_EQ(table[i].privateBuffer, nullptr);
    EXPECT_EQ(table[i].builtInFunc, kRows[i].builtIn);
    EXPECT_EQ(table[i].control, kRows[i].control);
    EXPECT_EQ(table[i].event, kRows[i].event);
  }
}

TEST(PgModuleTable, WindowHooksOutsideTheTableAreRefused) {
  EXPECT_EQ(PgSetModuleWindowHooks(-1, nullptr, PgNoControlHandler, nullptr), 0);
  EXPECT_EQ(PgSetModuleWindowHooks(kUcfModuleCount, nullptr, PgNoControlHandler, nullptr), 0);
  // Null keeps every hook of the row.
  const UcfModule before = PgGetUcfModuleTable(nullptr)[kPgModuleLock];
  EXPECT_EQ(PgSetModuleWindowHooks(kPgModuleLock, nullptr, nullptr, nullptr), 1);
  const UcfModule after = PgGetUcfModuleTable(nullptr)[kPgModuleLock];
  EXPECT_EQ(after.builtInFunc, before.builtInFunc);
  EXPECT_EQ(after.control, before.control);
  EXPECT_EQ(after.event, before.event);
}

// Ids at and beyond both ends of the two modules' slot ranges; copies 1 below cycle 5 makes
// module 9's first hook true, and with no colour profile selected (index -1, below the default
// count) module 2's first hook holds too.
TEST(PgModuleTable, JudgeHooksReachTheirModules) {
  rules_test::RulesContext c;
  c.Set(kItmId_dmCopies, 1);
  c.Set(kItmId_vdmSeparationSheetCycle, 5);
  const struct {
    uint16_t id;
    uint32_t value;
  } kCases[] = {{1258, 0}, {1259, 0}, {1290, 0}, {1291, 1}, {1306, 0}, {1307, 0},
                {1402, 0}, {1403, 1}, {1418, 0}, {1419, 0}};
  for (const auto& k : kCases) EXPECT_EQ(PgEvalUcfJudgeHook(&c.ctx, k.id), k.value) << k.id;
  EXPECT_EQ(PgEvalUcfJudgeHook(nullptr, 1403), 0u);
}

// Copies and cycle compare as signed 16-bit values.
TEST(PgModuleTable, CopiesBelowCycle) {
  const struct {
    uint16_t copies, cycle;
    uint32_t value;
  } kCases[] = {{1, 5, 1}, {5, 5, 0}, {6, 5, 0}, {0xFFFF, 5, 1}, {1, 0x8000, 0}};
  for (const auto& k : kCases) {
    rules_test::RulesContext c;
    c.Set(kItmId_dmCopies, k.copies);
    c.Set(kItmId_vdmSeparationSheetCycle, k.cycle);
    EXPECT_EQ(PgEvalUcfJudgeHook(&c.ctx, kItmId_wdmJudgeHookUcf90), k.value)
        << k.copies << " " << k.cycle;
  }
}

}  // namespace
