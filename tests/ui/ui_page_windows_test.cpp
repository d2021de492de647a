// The lookups of pages and controls by their run-time window, over a context's copy of the
// page table.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/ui/ui_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_engine.h"

namespace {

HWND FakeWindow(uintptr_t n) { return reinterpret_cast<HWND>(n); }

class UiPageWindowsTest : public ui_test::UiContextTest {};

TEST_F(UiPageWindowsTest, PageByWindow) {
  PageDesc* basic = UiFindPage(ctx_, 1002);
  PageDesc* finish = UiFindPage(ctx_, 1004);
  ASSERT_NE(basic, nullptr);
  ASSERT_NE(finish, nullptr);
  basic->window = FakeWindow(0x1000);
  finish->window = FakeWindow(0x2000);
  EXPECT_EQ(UiFindPageByHwnd(ctx_, FakeWindow(0x1000)), basic);
  EXPECT_EQ(UiFindPageByHwnd(ctx_, FakeWindow(0x2000)), finish);
  EXPECT_EQ(UiFindPageByHwnd(ctx_, FakeWindow(0x3000)), nullptr);
  // Pages without a window hold null: a null window must not match them.
  EXPECT_EQ(UiFindPageByHwnd(ctx_, nullptr), nullptr);
  EXPECT_EQ(UiFindPageByHwnd(nullptr, FakeWindow(0x1000)), nullptr);
  basic->window = nullptr;
  EXPECT_EQ(UiFindPageByHwnd(ctx_, FakeWindow(0x1000)), nullptr);
  finish->window = nullptr;
}

// Control 2017 sits on pages 1001 and 1002; each copy has its own window.
TEST_F(UiPageWindowsTest, ControlByWindowOnAPageOrOnAll) {
  PageDesc* preset = UiFindPage(ctx_, 1001);
  PageDesc* basic = UiFindPage(ctx_, 1002);
  ASSERT_NE(preset, nullptr);
  ASSERT_NE(basic, nullptr);
  ControlDesc* onBasic = UiFindControl(ctx_, basic, 2017);
  ControlDesc* last = UiGetPageControl(basic, basic->controlCount - 1);
  ASSERT_NE(onBasic, nullptr);
  ASSERT_NE(last, nullptr);
  onBasic->window = FakeWindow(0x4000);
  last->window = FakeWindow(0x5000);
  EXPECT_EQ(UiFindControlByHwnd(ctx_, nullptr, FakeWindow(0x4000)), onBasic);
  EXPECT_EQ(UiFindControlByHwnd(ctx_, basic, FakeWindow(0x4000)), onBasic);
  EXPECT_EQ(UiFindControlByHwnd(ctx_, basic, FakeWindow(0x5000)), last);
  EXPECT_EQ(UiFindControlByHwnd(ctx_, preset, FakeWindow(0x4000)), nullptr);
  EXPECT_EQ(UiFindControlByHwnd(ctx_, nullptr, nullptr), nullptr);
  EXPECT_EQ(UiFindControlByHwnd(ctx_, basic, nullptr), nullptr);
  EXPECT_EQ(UiFindControlByHwnd(nullptr, nullptr, FakeWindow(0x4000)), nullptr);
  onBasic->window = nullptr;
  last->window = nullptr;
}

}  // namespace
