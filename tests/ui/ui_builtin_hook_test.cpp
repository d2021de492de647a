// The built-in control hook, run-time flags, list refreshers and tray labels.
#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"
#include "ui64/engine/ui_page_engine.h"

namespace {

using UiBuiltInHookTest = ui_test::UiContextTest;

TEST_F(UiBuiltInHookTest, NeverEndsTheChain) {
  EXPECT_EQ(UiBuiltInControlHook(ctx_, nullptr, nullptr, WM_INITDIALOG, 0, 0), 0);
}

}  // namespace
