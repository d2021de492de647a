// The control framework: the kind table and its dispatch, the lookups and drawing services.
#include <gtest/gtest.h>

#include "ui64/engine/ui_controls.h"

namespace {

TEST(UiControlKindsTest, UnknownKindHasNoRow) { EXPECT_EQ(UiFindControlKind(9999), nullptr); }

TEST(UiControlKindsTest, KindDataOnlyForItsTag) {
  static const uint16_t kData[] = {kUiKindDataRepeatGroup, 1, 2};
  ControlDesc control{};
  control.kindData = kData;
  EXPECT_EQ(UiGetKindExtra(&control, kUiKindDataRepeatGroup), kData);
  EXPECT_EQ(UiGetKindExtra(&control, kUiKindDataTabs), nullptr);
}

}  // namespace
