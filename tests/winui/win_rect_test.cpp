// The rectangle calls and packed-word macros of the window manager, and the one screen size
// machine.ini sets for the window manager and user-mode GDI alike.
#include "tests/winui/win_fixture.h"
#include "vxp/gdi_user.h"
#include "vxp/machine.h"

using namespace win_test;

namespace {

// Checks rectangle arithmetic against worked literals through this four-side comparison, then the
// packing macros, and last the screen metrics. The rectangle and macro tests use no fixture
// because they make no window. The screen test sets machine values and reads them back through the
// desktop window, the system metrics and a centred dialog.
bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

TEST(Rects, IntersectAndUnionFollowTheEmptyRule) {
  struct Case {
    RECT a, b;
    BOOL meets;
    RECT common;
    RECT both;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 20}, TRUE, {5, 5, 10, 10}, {0, 0, 20, 20}},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, {0, 0, 20, 10}},  // edges touch
      {{0, 0, 10, 10}, {3, 3, 3, 8}, FALSE, {0, 0, 0, 0}, {0, 0, 10, 10}},     // b empty
      {{5, 5, 5, 5}, {7, 7, 1, 1}, FALSE, {0, 0, 0, 0}, {0, 0, 0, 0}},         // both empty
      {{-8, -8, -2, -2}, {-5, -9, 4, -4}, TRUE, {-5, -8, -2, -4}, {-8, -9, 4, -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.left << "," << c.a.top << " & " << c.b.left);
    // Starts with junk, so a miss has to write zeros over it; an untouched output would fail the
    // comparison.
    RECT out{1, 2, 3, 4};
    EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.meets);
    EXPECT_TRUE(Same(out, c.common));
    RECT u{1, 2, 3, 4};
    // UnionRect answers FALSE when the result is empty, so the expected return is derived from
    // `both`; the fourth row is that case.
    EXPECT_EQ(UnionRect(&u, &c.a, &c.b), IsRectEmpty(&c.both) ? FALSE : TRUE);
    EXPECT_TRUE(Same(u, c.both));
  }
}

TEST(Rects, PointsSidesAndNullArguments) {
  RECT r;
  ASSERT_TRUE(SetRect(&r, 10, 20, 30, 40));
  EXPECT_TRUE(PtInRect(&r, POINT{10, 20}));
  EXPECT_FALSE(PtInRect(&r, POINT{30, 25})) << "right and bottom are outside";
  EXPECT_FALSE(PtInRect(&r, POINT{15, 40}));
  // A negative amount shrinks: left 10-2=8 and right 30+2=32, but top 20+3=23 and bottom 40-3=37.
  EXPECT_TRUE(InflateRect(&r, 2, -3));
  EXPECT_TRUE(Same(r, RECT{8, 23, 32, 37}));
  // Both edges of an axis move alike: 8-8=0 and 32-8=24, 23+7=30 and 37+7=44, so the size stays 24
  // by 14.
  EXPECT_TRUE(OffsetRect(&r, -8, 7));
  EXPECT_TRUE(Same(r, RECT{0, 30, 24, 44}));
  RECT c;
  EXPECT_TRUE(CopyRect(&c, &r));
  EXPECT_TRUE(EqualRect(&c, &r));
  EXPECT_TRUE(SetRectEmpty(&c));
  EXPECT_TRUE(IsRectEmpty(&c));
  EXPECT_FALSE(IsRectEmpty(&r));
  EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));
  EXPECT_FALSE(CopyRect(&c, nullptr));
  EXPECT_FALSE(InflateRect(nullptr, 1, 1));
  EXPECT_FALSE(OffsetRect(nullptr, 1, 1));
  EXPECT_FALSE(IntersectRect(nullptr, &r, &r));
  EXPECT_FALSE(EqualRect(&r, nullptr));
  EXPECT_TRUE(IsRectEmpty(nullptr));
  EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
}

TEST(Rects, PackedWordsAreZeroExtended) {
  EXPECT_EQ(MAKEWPARAM(1, 2), static_cast<WPARAM>(0x00020001));
  EXPECT_EQ(MAKELPARAM(-1, -1), static_cast<LPARAM>(0xFFFFFFFFu)) << "no sign spreads upwards";
  // 0x12345 loses its top digit and leaves 0x2345, while 7 lands in the upper word.
  EXPECT_EQ(MAKELRESULT(0x12345, 7), static_cast<LRESULT>(0x00072345)) << "each part cut to a word";
  EXPECT_EQ(LOWORD(MAKELPARAM(-3, 9)), 0xFFFDu);
  EXPECT_EQ(HIWORD(MAKELPARAM(-3, 9)), 9u);
}

class ScreenTest : public WinTest {};

TEST_F(ScreenTest, MachineScreenSizeIsTheDesktopForWindowsAndDrawingAlike) {
  ASSERT_TRUE(VxpSetMachineValue("ScreenWidth", "800"));
  ASSERT_TRUE(VxpSetMachineValue("ScreenHeight", "600"));
  RECT desk{};
  ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &desk));
  EXPECT_TRUE(Same(desk, RECT{0, 0, 800, 600}));
  ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &desk));
  EXPECT_TRUE(Same(desk, RECT{0, 0, 800, 600}));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
  // A centred dialog centres on that screen.
  struct {
    DLGTEMPLATE t;
    // These words follow the header in a dialog template; zero in each means no menu, the standard
    // dialog class and an empty title.
    WORD menu, cls, title;
  } dlg{{WS_POPUP | DS_CENTER, 0, 0, 0, 0, 100, 40}, 0, 0, 0};
  HWND d = CreateDialogIndirectParamW(nullptr, &dlg.t, nullptr, nullptr, 0);
  ASSERT_NE(d, nullptr);
  RECT r{};
  GetWindowRect(d, &r);
  // One pixel of slack allows for rounding when an odd size is halved.
  EXPECT_NEAR((r.left + r.right) / 2, 400, 1);
  EXPECT_NEAR((r.top + r.bottom) / 2, 300, 1);
  DestroyWindow(d);
  ASSERT_TRUE(VxpSetMachineValue("ScreenWidth", ""));
  ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &desk));
  EXPECT_EQ(desk.right, 1024) << "unset: the stand-in's 1024";
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
}

}  // namespace
