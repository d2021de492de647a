// Value changes: storing, change actions, Alerts and their answers, the guard.
#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"
#include "ui64/engine/ui_page_engine.h"

namespace {

using UiValueChangeTest = ui_test::UiContextTest;

TEST_F(UiValueChangeTest, WithoutPageNothingHappens) {
  ControlDesc control{};
  EXPECT_EQ(UiApplyControlChange(ctx_, nullptr, &control, 5, 1), 0);
}

}  // namespace
