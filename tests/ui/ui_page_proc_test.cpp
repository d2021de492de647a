// The page dialog procedure: initialisation, relayout, commit buttons, the sheet's apply and
// the end of sub-dialogs.
#include <gtest/gtest.h>

#include "ui64/engine/ui_page_engine.h"

namespace {

TEST(UiPageProcTest, MessageWithoutPageIsLeftAlone) {
  EXPECT_EQ(UiPageDlgProc(nullptr, WM_TIMER, 0, 0), 0);
}

}  // namespace
