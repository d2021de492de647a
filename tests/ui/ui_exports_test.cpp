// The library as the spooler finds it: every export of its table resolves by name from the
// copy installed on the machine.
#include <iterator>

#include "tests/ui/ui_fixture.h"

namespace ui_test {
namespace {

TEST_F(UiLibraryTest, ExportTableResolvesByName) {
  ASSERT_EQ(std::size(kUiExportNames), 12u);
  for (const char* name : kUiExportNames) {
    EXPECT_NE(GetProcAddress(ui_, name), nullptr) << name;
  }
  // A name outside the table is not found, so the lookups above are not vacuous.
  EXPECT_EQ(GetProcAddress(ui_, "DrvNoSuchExport"), nullptr);
}

}  // namespace
}  // namespace ui_test
