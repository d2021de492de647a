// The page refresh: hide and grey states, windows, lock marks, values and focus.
#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"
#include "ui64/engine/ui_page_engine.h"

namespace {

using UiPageRefreshTest = ui_test::UiContextTest;

TEST_F(UiPageRefreshTest, NullPageIsLeftAlone) {
  UiRefreshPage(ctx_, nullptr, 1);
  EXPECT_EQ(ctx_->work->pageRefreshState, 0);
}

}  // namespace
