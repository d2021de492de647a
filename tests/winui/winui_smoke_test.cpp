// The headless window system: the suite's own smoke test.
#include <gtest/gtest.h>

#include "vxp/user.h"

TEST(WinUiSmoke, UnknownWindowIsNoWindow) {
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(0x1234)));
}
