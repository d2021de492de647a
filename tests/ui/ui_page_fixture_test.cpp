// The page fixture the page engine's tests share opens a real page of the sample printer.
#include <gtest/gtest.h>

#include "tests/ui/ui_page_fixture.h"

namespace {

using UiPageFixtureTest = ui_test::UiPageTest;

TEST_F(UiPageFixtureTest, OpensThePageWithItsControls) {
  PageDesc* page = OpenPage(1002);
  ASSERT_NE(page, nullptr);
  EXPECT_NE(page->window, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(page->window, DWLP_USER), reinterpret_cast<LONG_PTR>(ctx_));
  int bound = 0;
  for (int i = 0; ControlDesc* control = UiGetPageControl(page, i); ++i) {
    bound += control->window != nullptr;
  }
  EXPECT_GT(bound, 0);
}

}  // namespace
