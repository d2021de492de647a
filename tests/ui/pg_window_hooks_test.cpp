// The user-interface library's page files put their window hooks into the module table as the
// library loads.
#include <gtest/gtest.h>

#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pages.h"

namespace {

TEST(PgWindowHooks, PageFilesFillTheirModulesRows) {
  const UcfModule* table = PgGetUcfModuleTable(nullptr);
  EXPECT_EQ(table[kPgModulePresets].control, PgPresetControlHandler);
  EXPECT_EQ(table[kPgModulePresets].event, PgPresetEventHook);
  EXPECT_EQ(table[kPgModuleChapters].control, PgChapterControlHandler);
  EXPECT_EQ(table[kPgModuleOptions].control, PgOptionListControlHandler);
  // The built-in function hooks stay the common library's.
  EXPECT_EQ(table[kPgModulePresets].builtInFunc, PgNoBuiltInFunc);
}

}  // namespace
