// The picture composer: colour adjustment, the id ranges of the resource modules, key-colour
// transparency, backgrounds and batches.
#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"
#include "ui64/pages/pg_pictures.h"

namespace {

using PgAdjustColorTest = ui_test::UiContextTest;

TEST_F(PgAdjustColorTest, NeutralWordsKeepTheColour) {
  for (int i = 0; i < 6; ++i) ctx_->work->pictureAdjust[i] = kPgAdjustNeutral;
  EXPECT_EQ(PgAdjustColor(ctx_, RGB(12, 200, 99), 0), RGB(12, 200, 99));
}

}  // namespace
