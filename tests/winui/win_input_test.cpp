// Test input as real input: clicks routed when taken (hit testing, disabled windows, capture,
// WM_NCHITTEST), keys and typed characters to the focus window through TranslateMessage, the
// focus change order and the key state as of the message taken.
#include "tests/winui/win_fixture.h"

using namespace win_test;

namespace {

using Strings = std::vector<std::string>;

class InputTest : public WinTest {
 protected:
  // The layout that the coordinates below rely on: in top_'s client area left_ spans x 10 to 110
  // and right_ x 150 to 250, both y 10 to 60. Pumping and emptying the log at the end keeps
  // creation messages out of the tests.
  void SetUp() override {
    WinTest::SetUp();
    top_ = Make("top", WS_POPUP | WS_VISIBLE, nullptr, 100, 100, 300, 200);
    left_ = Make("left", WS_CHILD | WS_VISIBLE, top_, 10, 10, 100, 50, 1);
    right_ = Make("right", WS_CHILD | WS_VISIBLE, top_, 150, 10, 100, 50, 2);
    VxpPumpMessages(0);
    Take();
  }
  // Only the mouse buttons, keys and characters, as the log keeps them.
  static Strings Input(const Strings& log) {
    // Matches parts of names, so "BUTTON" covers down, up and double click. Focus and capture
    // changes pass as well; mouse moves and paints do not.
    Strings r;
    for (const std::string& s : log)
      if (s.find("BUTTON") != std::string::npos || s.find("KEY") != std::string::npos ||
          s.find("WM_CHAR") != std::string::npos || s.find("FOCUS") != std::string::npos ||
          s.find("CAPTURE") != std::string::npos)
        r.push_back(s);
    return r;
  }
  HWND top_ = nullptr, left_ = nullptr, right_ = nullptr;
};

TEST_F(InputTest, ClickGoesToTheWindowUnderThePointWithClientCoordinates) {
  ASSERT_TRUE(VxpSendMouseClick(left_, 5, 6, VXP_MOUSE_LEFT));
  MSG m{};
  // The messages are taken one by one, not pumped, so that their fields and the key state can be
  // checked between them.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_MOUSEMOVE);
  EXPECT_EQ(m.hwnd, left_);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_LBUTTONDOWN);
  EXPECT_EQ(LOWORD(m.lParam), 5);
  EXPECT_EQ(HIWORD(m.lParam), 6);
  EXPECT_EQ(m.wParam & MK_LBUTTON, MK_LBUTTON);
  // A negative value means down. The button-up is already queued, yet the state follows only the
  // messages taken so far.
  EXPECT_LT(GetKeyState(VK_LBUTTON), 0) << "the button is down as of the message taken";
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_LBUTTONUP);
  EXPECT_EQ(m.wParam & MK_LBUTTON, 0u);
  EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
  // Screen coordinates: a point on the right window.
  POINT p{160, 20};
  ClientToScreen(top_, &p);
  // With no window the point is in screen coordinates. (160, 20) in top_ lies inside right_, at
  // its client point (10, 10).
  VxpSendMouseClick(nullptr, p.x, p.y, VXP_MOUSE_LEFT);
  VxpPumpMessages(0);
  EXPECT_EQ(Input(Take()), (Strings{"right:WM_LBUTTONDOWN", "right:WM_LBUTTONUP"}));
}

TEST_F(InputTest, DisabledChildPassesTheClickToItsParentAndADisabledTopGetsNothing) {
  EnableWindow(left_, FALSE);
  Take();
  VxpSendMouseClick(left_, 5, 5, VXP_MOUSE_LEFT);
  VxpPumpMessages(0);
  EXPECT_EQ(Input(Take()), (Strings{"top:WM_LBUTTONDOWN", "top:WM_LBUTTONUP"}));
  EnableWindow(top_, FALSE);
  VxpPumpMessages(0);  // its repaint
  Take();
  // right_ itself is enabled; it is the disabled top-level window above it that stops the click.
  VxpSendMouseClick(right_, 5, 5, VXP_MOUSE_LEFT);
  EXPECT_EQ(VxpPumpMessages(0), 0u) << "the clicks of a disabled owner are dropped";
  EXPECT_EQ(Input(Take()), Strings{});
}

LRESULT Transparent(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NCHITTEST) return HTTRANSPARENT;
  // Everything else still goes to LogProc, so a click that did reach this window would show up in
  // the log under its name.
  return LogProc(h, m, w, l);
}

TEST_F(InputTest, CaptureTakesTheButtonUpAndTransparentWindowsPassThrough) {
  // The button-down sets the capture: the up goes to it though the point is elsewhere.
  VxpSendMouseClick(left_, 5, 5, VXP_MOUSE_LEFT | VXP_MOUSE_DOWN_ONLY);
  // The button-down is taken before the capture is set, as when a window captures the mouse in
  // answer to the click.
  VxpPumpMessages(0);
  SetCapture(left_);
  VxpSendMouseClick(right_, 5, 5, VXP_MOUSE_LEFT | VXP_MOUSE_UP_ONLY);
  MSG m{};
  // The message range skips the mouse move queued ahead, and PM_NOREMOVE leaves the button-up for
  // the pump below.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE));
  EXPECT_EQ(m.hwnd, left_);
  // Point 5 in right_ is 155 in top_ and 145 in left_, beyond its width of 100. The cast to SHORT
  // matters because captured coordinates can also be negative.
  EXPECT_EQ(static_cast<SHORT>(LOWORD(m.lParam)), 150 - 10 + 5) << "in the capture's coordinates";
  VxpPumpMessages(0);
  // Taking the button-up does not end the capture; that needs ReleaseCapture.
  EXPECT_EQ(GetCapture(), left_);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  Strings log = Take();
  EXPECT_EQ(log.back(), "left:WM_CAPTURECHANGED");
  SetWindowLongPtrW(right_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Transparent));
  VxpSendMouseClick(right_, 5, 5, VXP_MOUSE_LEFT);
  VxpPumpMessages(0);
  EXPECT_EQ(Input(Take()), (Strings{"top:WM_LBUTTONDOWN", "top:WM_LBUTTONUP"}))
      << "nothing beneath: the parent";
  // A sibling beneath the transparent window (a control inside a group box) gets the click.
  Make("under", WS_CHILD | WS_VISIBLE, top_, 160, 20, 20, 20, 3);
  VxpPumpMessages(0);
  Take();
  // (15, 15) in right_ is (165, 25) in top_, inside the new window's 160 to 180 by 20 to 40. The
  // (5, 5) used before maps to (155, 15), which misses it.
  VxpSendMouseClick(right_, 15, 15, VXP_MOUSE_LEFT);
  VxpPumpMessages(0);
  EXPECT_EQ(Input(Take()), (Strings{"under:WM_LBUTTONDOWN", "under:WM_LBUTTONUP"}));
}

TEST_F(InputTest, DoubleClickNeedsTheClassStyle) {
  // WinTestLog has CS_DBLCLKS, so the second press arrives as WM_LBUTTONDBLCLK in place of a
  // second WM_LBUTTONDOWN, not in addition to it.
  VxpSendMouseClick(left_, 5, 5, VXP_MOUSE_LEFT | VXP_MOUSE_DOUBLE);
  VxpPumpMessages(0);
  EXPECT_EQ(Input(Take()), (Strings{"left:WM_LBUTTONDOWN", "left:WM_LBUTTONUP",
                                    "left:WM_LBUTTONDBLCLK", "left:WM_LBUTTONUP"}));
}

TEST_F(InputTest, FocusChangeSendsKillFocusToTheOldThenSetFocusToTheNew) {
  // SetFocus returns the window that had the focus before, which the later calls in this test
  // check as well.
  EXPECT_EQ(SetFocus(left_), top_) << "the activated top-level window had it";
  Take();
  EXPECT_EQ(SetFocus(right_), left_);
  EXPECT_EQ(Take(), (Strings{"left:WM_KILLFOCUS", "right:WM_SETFOCUS"}));
  EXPECT_EQ(GetFocus(), right_);
  EXPECT_EQ(SetFocus(right_), right_);
  EXPECT_EQ(Take(), Strings{}) << "no messages when nothing changes";
}

TEST_F(InputTest, TypedCharactersReachTheFocusAsKeyDownCharKeyUp) {
  SetFocus(left_);
  Take();
  VxpSendChar(u'a');
  VxpSendChar(u'B');
  VxpSendChar(u'\u00e9');  // a character with no key: VK_PACKET
  std::vector<std::pair<UINT, WPARAM>> got;
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.hwnd != left_) continue;
    // Only the 'B' needs Shift, and the key must read as down at the moment its own message is
    // taken.
    if (m.message == WM_KEYDOWN && m.wParam == VK_SHIFT) {
      EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    }
    got.emplace_back(m.message, m.wParam);
    // Puts WM_CHAR into the queue ahead of the WM_KEYUP that is already waiting, which gives the
    // order down, character, up expected below.
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  // 'a' comes as its key alone, 'B' wrapped in Shift down and up, and the accented letter as
  // VK_PACKET. Shift itself produces no WM_CHAR.
  std::vector<std::pair<UINT, WPARAM>> want = {
      {WM_KEYDOWN, 'A'},       {WM_CHAR, u'a'},         {WM_KEYUP, 'A'},
      {WM_KEYDOWN, VK_SHIFT},  {WM_KEYDOWN, 'B'},       {WM_CHAR, u'B'},
      {WM_KEYUP, 'B'},         {WM_KEYUP, VK_SHIFT},    {WM_KEYDOWN, VK_PACKET},
      {WM_CHAR, u'\u00e9'},    {WM_KEYUP, VK_PACKET}};
  EXPECT_EQ(got, want);
  // A key on its own: Enter makes '\r' through TranslateMessage.
  VxpSendKey(VK_RETURN, 0);
  got.clear();
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    got.emplace_back(m.message, m.wParam);
    // Translation alone makes the character, so these messages need no dispatch.
    TranslateMessage(&m);
  }
  want = {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, u'\r'}, {WM_KEYUP, VK_RETURN}};
  EXPECT_EQ(got, want);
}

}  // namespace
