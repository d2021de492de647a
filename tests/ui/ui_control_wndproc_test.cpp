// The common window procedure of the controls: filters, painting, presses and releases, hot
// areas and stepping keys.
#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"
#include "ui64/engine/ui_controls.h"

namespace {

using UiNumberCharTest = ui_test::UiContextTest;

TEST_F(UiNumberCharTest, DigitsAndBackspacePassLettersDoNot) {
  EXPECT_EQ(UiIsNumberChar(ctx_, u'7'), 1);
  EXPECT_EQ(UiIsNumberChar(ctx_, 8), 1);
  EXPECT_EQ(UiIsNumberChar(ctx_, u'x'), 0);
}

}  // namespace
