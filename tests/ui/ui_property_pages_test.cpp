// The driver's pages in the property sheets, end to end through the sheet host.
#include <gtest/gtest.h>

#include "ui64/engine/ui_page_engine.h"

namespace {

TEST(UiPropertyPagesTest, NoContextAddsNoPage) { EXPECT_EQ(UiAddSheetPages(nullptr, 1), 0); }

}  // namespace
