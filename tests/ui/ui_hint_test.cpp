// Hints: the pending hint window, its timer and its place inside the work area.
#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"
#include "ui64/engine/ui_controls.h"

namespace {

using UiHintTest = ui_test::UiContextTest;

TEST_F(UiHintTest, NoControlLeavesNoHint) {
  UiShowHint(ctx_, nullptr, nullptr, 0, 0, -1);
  EXPECT_EQ(ctx_->work->hintWindow, nullptr);
}

}  // namespace
