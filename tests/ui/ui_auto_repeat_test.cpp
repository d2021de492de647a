// Auto-repeat buttons: one step at the press, then a step every 100 ms from 400 ms on while
// the mouse stays over the button (anywhere for a space-key press), until the release, a right
// press, the button's destruction, a lost capture or WM_QUIT. The test acts from the idle hook
// on the window manager's advanced clock, while the loop waits on the queue.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <map>
#include <vector>

#include "common/items/itm_ids.h"
#include "tests/ui/ui_control_proc_fixture.h"
#include "ui64/engine/ui_control_procs.h"
#include "ui64/engine/ui_controls.h"

namespace {

constexpr uint16_t kPageBalance = 1038;
constexpr uint16_t kButtonUp = 2503;
constexpr uint16_t kBarRed = 2273;
constexpr int kTick = 100;
constexpr int kGiveUpAt = 3000;

class UiAutoRepeatTest : public ui_test::UiControlProcTest {
 protected:
  void SetUp() override {
    UiControlProcTest::SetUp();
    if (HasFatalFailure()) return;
    VxpFreezeClock(TRUE);  // ticks come from the idle hook only, however slow the machine
    page_ = OpenPage(kPageBalance);
    ASSERT_NE(page_, nullptr);
    // Pages are shown by their sheet: show both so that clicks find the button.
    ShowWindow(GetParent(page_->window), SW_SHOW);
    ShowWindow(page_->window, SW_SHOW);
    button_ = Control(page_, kButtonUp);
    bar_ = Control(page_, kBarRed);
    ASSERT_TRUE(button_ && bar_);
    bar_->row = Row(kItmId_vdmBrightness);
    bar_->feature = NumericFeature(0, 100);
    ItmSetItemShownValue(ctx_, const_cast<SettingItem*>(bar_->row), 10);
    button_->kindData = &group_;
    Subclass(button_, &UiButtonWndProc);
    RECT r{};
    GetClientRect(button_->window, &r);
    inside_ = POINT{r.right / 2, r.bottom / 2};
  }
  void TearDown() override {
    VxpSetIdleHook(nullptr, nullptr);
    VxpFreezeClock(FALSE);
    UiControlProcTest::TearDown();
  }

  // Runs the pump until it has nothing left; the idle hook records the steps made so far at
  // each tick time and runs the action scheduled for that time, then advances the clock.
  void Run(std::map<int, std::function<void()>> actions) {
    actions_ = std::move(actions);
    steps_.clear();
    time_ = 0;
    VxpSetIdleHook(&Idle, this);
    VxpPumpMessages(0);
    VxpSetIdleHook(nullptr, nullptr);
  }
  static void Idle(void* self_ptr) {
    auto* self = static_cast<UiAutoRepeatTest*>(self_ptr);
    self->steps_[self->time_] = self->Shown(self->bar_) - 10;
    if (auto it = self->actions_.find(self->time_); it != self->actions_.end()) it->second();
    if (self->time_ >= kGiveUpAt) {
      ADD_FAILURE() << "the auto-repeat did not end";
      PostMessageW(self->button_->window, kUiMsgAutoRepeat, 0, 0);
    }
    self->time_ += kTick;
    VxpAdvanceClock(kTick);
  }
  void Press() {
    VxpSendMouseClick(button_->window, inside_.x, inside_.y,
                      VXP_MOUSE_LEFT | VXP_MOUSE_DOWN_ONLY);
  }
  void MoveTo(int x, int y) {
    VxpSendMouseClick(button_->window, x, y, VXP_MOUSE_LEFT | VXP_MOUSE_MOVE_ONLY);
  }
  void ReleaseLeft() {
    VxpSendMouseClick(button_->window, inside_.x, inside_.y, VXP_MOUSE_LEFT | VXP_MOUSE_UP_ONLY);
  }
  int Steps() { return Shown(bar_) - 10; }
  // The steps counted at each time up to last (inclusive).
  std::vector<int> StepsUntil(int last) {
    std::vector<int> out;
    for (int t = 0; t <= last; t += kTick) out.push_back(steps_.count(t) ? steps_[t] : -1);
    return out;
  }

  UiRepeatGroupEntry entries_[1] = {{kBarRed, +1, 0}};
  UiRepeatGroup group_{kUiKindDataRepeatGroup, 1, entries_};
  PageDesc* page_ = nullptr;
  ControlDesc* button_ = nullptr;
  ControlDesc* bar_ = nullptr;
  POINT inside_{};
  std::map<int, std::function<void()>> actions_;
  std::map<int, int> steps_;
  int time_ = 0;
};

TEST_F(UiAutoRepeatTest, StepsAtOnceThenFrom400msOnlyWhileInside) {
  Press();
  Run({{600, [&] { MoveTo(-40, -40); }},
       {800, [&] { MoveTo(inside_.x, inside_.y); }},
       {900, [&] { ReleaseLeft(); }}});
  // 0 ms: one step; ticks at 100-300 count down; 400, 500, 600 step; outside at 700 and 800;
  // back inside for 900.
  EXPECT_EQ(StepsUntil(900), (std::vector<int>{1, 1, 1, 1, 2, 3, 4, 4, 4, 5}));
  EXPECT_EQ(Steps(), 5) << "no step after the release";
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(UiAutoRepeatTest, ASpaceKeyPressRepeatsWhereverTheMouseIs) {
  SetFocus(button_->window);
  VxpSendKey(VK_SPACE, VXP_KEY_DOWN_ONLY);
  Run({{100, [&] { MoveTo(-40, -40); }}, {600, [&] { VxpSendKey(VK_SPACE, VXP_KEY_UP_ONLY); }}});
  EXPECT_EQ(StepsUntil(600), (std::vector<int>{1, 1, 1, 1, 2, 3, 4}));
  EXPECT_EQ(Steps(), 4);
}

// Each way out ends the loop at the time it happens: no step after it, and the pump returns.
TEST_F(UiAutoRepeatTest, RightPressDestructionLostCaptureAndQuitEndTheLoop) {
  struct Case {
    const char* name;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"right press",
       [&] {
         VxpSendMouseClick(button_->window, inside_.x, inside_.y,
                           VXP_MOUSE_RIGHT | VXP_MOUSE_DOWN_ONLY);
       }},
      {"lost capture", [&] { ReleaseCapture(); }},
      {"quit", [&] { PostQuitMessage(7); }},
      {"destroyed", [&] { DestroyWindow(button_->window); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItmSetItemShownValue(ctx_, const_cast<SettingItem*>(bar_->row), 10);
    Press();
    Run({{500, c.act}});
    EXPECT_EQ(Steps(), 3);
    EXPECT_LT(time_, kGiveUpAt);
    if (std::string(c.name) == "quit") {
      MSG msg{};
      ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
          << "WM_QUIT is posted back for the outer loop";
      EXPECT_EQ(msg.wParam, WPARAM{7});
    }
    // Let go of the button (no loop is running any more).
    if (IsWindow(button_->window)) {
      ReleaseLeft();
      VxpSendMouseClick(button_->window, inside_.x, inside_.y,
                        VXP_MOUSE_RIGHT | VXP_MOUSE_UP_ONLY);
      VxpPumpMessages(0);
    }
  }
  button_->window = nullptr;
}

TEST_F(UiAutoRepeatTest, GroupMembersStayWithinTheirRange) {
  UiRepeatGroupEntry entries[] = {{kBarRed, -4, 0}, {2275, +3, 0}, {4242, +1, 0}};
  UiRepeatGroup group{kUiKindDataRepeatGroup, 3, entries};
  button_->kindData = &group;
  ControlDesc* green = Control(page_, 2275);
  ASSERT_NE(green, nullptr);
  green->row = Row(kItmId_vdmContrast);
  green->feature = NumericFeature(0, 5);
  ItmSetItemShownValue(ctx_, const_cast<SettingItem*>(bar_->row), 6);
  ItmSetItemShownValue(ctx_, const_cast<SettingItem*>(green->row), 1);
  const int red_expected[] = {2, 0, 0};
  const int green_expected[] = {4, 5, 5};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(UiMoveControlGroup(ctx_, page_, button_), 1);
    EXPECT_EQ(Shown(bar_), red_expected[i]) << i;
    EXPECT_EQ(Shown(green), green_expected[i]) << i;
  }
  // Without group data nothing moves.
  button_->kindData = nullptr;
  EXPECT_EQ(UiMoveControlGroup(ctx_, page_, button_), 1);
  EXPECT_EQ(Shown(bar_), 0);
  button_->kindData = &group_;
}

}  // namespace
