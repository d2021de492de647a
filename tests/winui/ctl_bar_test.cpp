// Scroll bars, trackbars and up-downs: their ranges and positions, and what a click, a drag
// or a key tells the parent.
#include "tests/winui/ctl_fixture.h"

using namespace ctl_test;

namespace {

class BarTest : public CtlTest {};

TEST_F(BarTest, ScrollBarKeepsItsPositionWithinRangeAndPage) {
  HWND s = Control(u"ScrollBar", u"", SBS_HORZ, 10, 10, 200, 17, 3);
  EXPECT_EQ(SendMessageW(s, SBM_SETRANGE, 0, 50), 0);
  // The message answers with the old position, 0, and stores the new one clamped: 80 against a
  // range of 0 to 50 becomes 50.
  EXPECT_EQ(SendMessageW(s, SBM_SETPOS, 80, TRUE), 0) << "the previous position";
  EXPECT_EQ(SendMessageW(s, SBM_GETPOS, 0, 0), 50);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_PAGE;
  // With a page set, the highest position is nMax - nPage + 1, here 50 - 11 + 1 = 40, so the
  // stored 50 is pulled back although the mask names no position.
  si.nPage = 11;
  EXPECT_EQ(SendMessageW(s, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si)), 40) << "max - page + 1";
  SCROLLINFO bad = si;
  // Position 3 lies within the range, so a bar that took this record would answer 3 below; the
  // wrong size is what must stop it.
  bad.cbSize = 12;
  bad.fMask = SIF_POS;
  bad.nPos = 3;
  SendMessageW(s, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&bad));
  EXPECT_EQ(SendMessageW(s, SBM_GETPOS, 0, 0), 40) << "a record of the wrong size is refused";
  SCROLLINFO got{};
  got.cbSize = sizeof got;
  got.fMask = SIF_ALL;
  EXPECT_TRUE(GetScrollInfo(s, SB_CTL, &got));
  EXPECT_EQ(got.nMin, 0);
  EXPECT_EQ(got.nMax, 50);
  EXPECT_EQ(got.nPage, 11u);
  EXPECT_EQ(got.nPos, 40);
  EXPECT_EQ(GetScrollPos(s, SB_CTL), 40);
  int lo = -1, hi = -1;
  EXPECT_TRUE(GetScrollRange(s, SB_CTL, &lo, &hi));
  EXPECT_EQ(hi, 50);
}

TEST_F(BarTest, ScrollBarClicksAskTheParentAndMoveNothing) {
  HWND s = Control(u"ScrollBar", u"", SBS_HORZ, 10, 10, 200, 17, 3);
  SendMessageW(s, SBM_SETRANGE, 0, 100);
  SendMessageW(s, SBM_SETPOS, 50, FALSE);
  // The bar is 200 wide and half way through its range, so the thumb sits near the middle: 3 and
  // 196 hit the end arrows, 30 and 170 the trough on either side.
  struct Case {
    int x;
    int code;
  } cases[] = {{3, SB_LINELEFT}, {196, SB_LINERIGHT}, {30, SB_PAGELEFT}, {170, SB_PAGERIGHT}};
  for (const Case& c : cases) {
    Take();
    Click(s, c.x, 8);
    EXPECT_EQ(Take(), (Notes{N("hscroll", c.code, 0), N("hscroll", SB_ENDSCROLL, 0)})) << c.x;
    // ParentProc logs the scroll and sends nothing back to the bar, so the position has to stay at
    // 50.
    EXPECT_EQ(SendMessageW(s, SBM_GETPOS, 0, 0), 50) << "the parent moves the bar";
  }
  HWND v = Control(u"ScrollBar", u"", SBS_VERT, 250, 10, 17, 200, 4);
  Take();
  Click(v, 8, 3);
  EXPECT_EQ(Take(), (Notes{N("vscroll", SB_LINEUP, 0), N("vscroll", SB_ENDSCROLL, 0)}));
}

TEST_F(BarTest, DraggingTheThumbTracksThenPositions) {
  HWND s = Control(u"ScrollBar", u"", SBS_HORZ, 10, 10, 217, 17, 3);
  SendMessageW(s, SBM_SETRANGE, 0, 100);
  SendMessageW(s, SBM_SETPOS, 0, FALSE);
  Take();
  VxpSendMouseClick(s, 20, 8, VXP_MOUSE_LEFT | VXP_MOUSE_DOWN_ONLY);  // the thumb at the start
  VxpSendMouseClick(s, 117, 8, VXP_MOUSE_MOVE_ONLY);
  VxpSendMouseClick(s, 117, 8, VXP_MOUSE_LEFT | VXP_MOUSE_UP_ONLY);
  VxpPumpMessages(0);
  Notes seen = Take();
  // Asserted because the lines below index the notes.
  ASSERT_EQ(seen.size(), 3u);
  // The prefix is SB_THUMBTRACK written as its number and is ten characters long, so substr(10)
  // leaves the position: "hscroll:5:48" gives 48.
  EXPECT_EQ(seen[0].rfind("hscroll:5:", 0), 0u) << seen[0];
  int pos = std::stoi(seen[0].substr(10));
  // The move covers 97 of 217 pixels, a little under half. Arrow and thumb sizes decide the exact
  // value, so 36 to 64 is accepted, and the final position must then equal the tracked one.
  EXPECT_GT(pos, 35);
  EXPECT_LT(pos, 65);
  EXPECT_EQ(seen[1], N("hscroll", SB_THUMBPOSITION, pos));
  EXPECT_EQ(seen[2], N("hscroll", SB_ENDSCROLL, 0));
}

TEST_F(BarTest, WindowBarsKeepValuesPerWindowAndBar) {
  HWND w = Control(u"Static", u"", WS_VSCROLL, 10, 10, 100, 100, 5);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  // The style alone gives the bar no values; until the program sets some, the query fails.
  EXPECT_FALSE(GetScrollInfo(w, SB_VERT, &si));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_SCROLLBARS));
  si.fMask = SIF_RANGE | SIF_POS;
  si.nMin = 0;
  si.nMax = 9;
  si.nPos = 20;
  // SetScrollInfo answers with the position after clamping, 20 down to 9, while SetScrollPos
  // answers with the one before its change, so 9 comes back twice.
  EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, TRUE), 9);
  EXPECT_EQ(SetScrollPos(w, SB_VERT, 4, TRUE), 9);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 4);
  EXPECT_EQ(GetScrollPos(w, SB_HORZ), 0);
  EXPECT_FALSE(SetScrollInfo(nullptr, SB_VERT, &si, TRUE));
  EXPECT_EQ(GetScrollPos(w, 7), 0);
}

TEST_F(BarTest, TrackbarMovesItselfThenTellsTheParent) {
  HWND t = Control(WC_TRACKBARW, u"", TBS_AUTOTICKS | WS_TABSTOP, 10, 10, 216, 30, 6);
  SendMessageW(t, TBM_SETRANGE, TRUE, CtlTestMakeLong(0, 50));
  EXPECT_EQ(SendMessageW(t, TBM_GETPAGESIZE, 0, 0), 10) << "a fifth of the range by default";
  SendMessageW(t, TBM_SETPOS, TRUE, 80);
  EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), 50);
  SendMessageW(t, TBM_SETPOS, TRUE, 20);
  SendMessageW(t, TBM_SETTICFREQ, 10, 0);
  // Ticks fall at 0, 10, 20, 30, 40 and 50; both ends count, which makes six.
  EXPECT_EQ(SendMessageW(t, TBM_GETNUMTICS, 0, 0), 6);
  SetFocus(t);
  Take();
  // The cases form a chain from position 20: 21, 20, 30, 50, 0. Each starts where the last one
  // ended, so reordering them changes the expected positions.
  struct Case {
    UINT key;
    int code;
    int pos;
  } cases[] = {{VK_RIGHT, TB_LINEDOWN, 21}, {VK_LEFT, TB_LINEUP, 20}, {VK_NEXT, TB_PAGEDOWN, 30},
               {VK_END, TB_BOTTOM, 50},     {VK_HOME, TB_TOP, 0}};
  for (const Case& c : cases) {
    Key(c.key);
    EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), c.pos);
    EXPECT_EQ(Take(), (Notes{N("hscroll", c.code, c.pos), N("hscroll", TB_ENDTRACK, 0)})) << c.key;
  }
  RECT ch;
  SendMessageW(t, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&ch));
  // VK_HOME left the thumb at 0, so this point near the far end of the channel is beyond it. The
  // click moves one page, 0 to 10, and does not jump to the mouse.
  Click(t, ch.right - 10, (ch.top + ch.bottom) / 2);
  EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), 10);
  EXPECT_EQ(Take(), (Notes{N("hscroll", TB_PAGEDOWN, 10), N("hscroll", TB_ENDTRACK, 0)}));
}

TEST_F(BarTest, DraggingTheTrackbarThumb) {
  HWND t = Control(WC_TRACKBARW, u"", TBS_VERT, 10, 10, 30, 216, 6);
  SendMessageW(t, TBM_SETRANGE, TRUE, CtlTestMakeLong(0, 100));
  RECT th;
  // The control is asked where its thumb is, so the press hits it whatever its size.
  SendMessageW(t, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&th));
  Take();
  int x = (th.left + th.right) / 2;
  VxpSendMouseClick(t, x, (th.top + th.bottom) / 2, VXP_MOUSE_LEFT | VXP_MOUSE_DOWN_ONLY);
  VxpSendMouseClick(t, x, 108, VXP_MOUSE_MOVE_ONLY);
  VxpSendMouseClick(t, x, 108, VXP_MOUSE_LEFT | VXP_MOUSE_UP_ONLY);
  VxpPumpMessages(0);
  int pos = static_cast<int>(SendMessageW(t, TBM_GETPOS, 0, 0));
  // 108 is the middle of the 216-pixel height and so about 50 in a range of 0 to 100; the 2 allows
  // for rounding and margins.
  EXPECT_NEAR(pos, 50, 2);
  EXPECT_EQ(Take(), (Notes{N("vscroll", TB_THUMBTRACK, pos), N("vscroll", TB_THUMBPOSITION, pos),
                           N("vscroll", TB_ENDTRACK, 0)}));
}

class UpDownTest : public CtlTest {
 protected:
  // The edit must exist first: UDS_AUTOBUDDY picks the window just before the up-down in z-order.
  // The final Take drops what creation logged, so tests start with an empty log.
  void SetUp() override {
    CtlTest::SetUp();
    buddy_ = Control(u"Edit", u"5", WS_BORDER | ES_NUMBER, 10, 10, 60, 20, 20);
    spin_ = Control(WC_UPDOWNW, u"", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY, 0, 0, 16, 20, 21);
    Take();
  }
  // The up-down is 20 high with one arrow above the other, so 3 falls in the upper half and 16 in
  // the lower.
  void ClickArrow(bool up) { Click(spin_, 8, up ? 3 : 16); }
  HWND buddy_ = nullptr, spin_ = nullptr;
};

TEST_F(UpDownTest, DefaultsAndTheAutomaticBuddy) {
  int lo = 0, hi = 0;
  SendMessageW(spin_, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  // The default range runs backwards, from 100 down to 0, which is why the later tests set their
  // own range before they step.
  EXPECT_EQ(lo, 100);
  EXPECT_EQ(hi, 0);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(spin_, UDM_GETBUDDY, 0, 0)), buddy_);
  EXPECT_EQ(Text(buddy_), u"5") << "the buddy's text changes with the position only";
  RECT b, s;
  GetWindowRect(buddy_, &b);
  GetWindowRect(spin_, &s);
  // At its created width of 16, a right edge 14 beyond the buddy's means that the two overlap by 2
  // pixels.
  EXPECT_EQ(s.right, b.right + 14) << "aligned on the buddy's right, taking its room";
  EXPECT_EQ(s.top, b.top);
}

TEST_F(UpDownTest, ClickAsksThenMovesThenTellsThenEnds) {
  SendMessageW(spin_, UDM_SETRANGE32, 0, 10);
  Click(spin_, 8, 3);
  EXPECT_EQ(Text(buddy_), u"6") << "the buddy's 5 was read back first";
  EXPECT_EQ(SendMessageW(spin_, UDM_GETPOS32, 0, 0), 6);
  EXPECT_EQ(GetFocus(), buddy_) << "a click gives the buddy the focus";
  // UDN_DELTAPOS comes before the edit's notes because the parent may still refuse the step. The
  // code is cast to int as ParentProc logs it that way, and SB_ENDSCROLL carries the position
  // here, unlike a scroll bar's 0.
  EXPECT_EQ(Take(), (Notes{N("cmd", 20, EN_SETFOCUS), N("notify", 21, static_cast<int>(UDN_DELTAPOS)),
                           N("cmd", 20, EN_UPDATE),
                           N("cmd", 20, EN_CHANGE), N("vscroll", SB_THUMBPOSITION, 6),
                           N("vscroll", SB_ENDSCROLL, 6)}));
}

TEST_F(UpDownTest, RefusedDeltaAndTheEndsOfTheRange) {
  SendMessageW(spin_, UDM_SETRANGE32, 0, 10);
  SendMessageW(spin_, UDM_SETPOS32, 0, 10);
  // A nonzero answer to UDN_DELTAPOS refuses the step, so the down arrow leaves 10 instead of
  // giving 9. The answer is cleared afterwards, or it would also block the clicks that test the
  // range.
  Script().notifyAnswers = {{UDN_DELTAPOS, 1}};
  ClickArrow(false);
  EXPECT_EQ(SendMessageW(spin_, UDM_GETPOS32, 0, 0), 10) << "refused";
  Script().notifyAnswers.clear();
  ClickArrow(true);
  EXPECT_EQ(SendMessageW(spin_, UDM_GETPOS32, 0, 0), 10) << "no wrap without UDS_WRAP";
  // The style is added to the living control, which must look at it on each step: the same click
  // that stayed at 10 now wraps to 0.
  SetWindowLongPtrW(spin_, GWL_STYLE, GetWindowLongPtrW(spin_, GWL_STYLE) | UDS_WRAP);
  ClickArrow(true);
  EXPECT_EQ(SendMessageW(spin_, UDM_GETPOS32, 0, 0), 0);
}

TEST_F(UpDownTest, BuddyTextIsFormattedAndReadBack) {
  SendMessageW(spin_, UDM_SETRANGE32, static_cast<WPARAM>(-5000), 5000);
  SendMessageW(spin_, UDM_SETPOS32, 0, 1234);
  EXPECT_EQ(Text(buddy_), u"1,234");
  // The buddy has ES_NUMBER, but that filters typing, not text set by a program, so the sign, the
  // separator and the "4x2" below all get in.
  SendMessageW(spin_, UDM_SETPOS32, 0, -1000);
  EXPECT_EQ(Text(buddy_), u"-1,000");
  SetWindowTextW(buddy_, u"42");
  EXPECT_EQ(SendMessageW(spin_, UDM_GETPOS32, 0, 0), 42);
  SetWindowTextW(buddy_, u"4x2");
  BOOL error = FALSE;
  // Text that is no number is reported through the flag in lParam; the returned position is left
  // unchecked.
  SendMessageW(spin_, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error));
  EXPECT_TRUE(error);
  SendMessageW(spin_, UDM_SETBASE, 16, 0);
  SendMessageW(spin_, UDM_SETPOS32, 0, 255);
  EXPECT_EQ(Text(buddy_), u"0xFF");
}

}  // namespace

namespace {

// With UDS_ARROWKEYS the buddy's up and down arrows step the up-down; when the up-down is
// gone the buddy has its keys back.
TEST_F(UpDownTest, ArrowKeysInTheBuddyStepTheUpDown) {
  HWND edit = Control(u"Edit", u"3", WS_BORDER, 10, 60, 60, 20, 22);
  HWND spin = Control(WC_UPDOWNW, u"", UDS_SETBUDDYINT | UDS_ARROWKEYS, 80, 60, 16, 20, 23);
  // Without UDS_AUTOBUDDY the buddy has to be named by message.
  SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  SendMessageW(spin, UDM_SETRANGE32, 0, 9);
  EXPECT_TRUE(SendMessageW(edit, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS);
  SetFocus(edit);
  Take();
  Key(VK_UP);
  EXPECT_EQ(Text(edit), u"4");
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(Text(edit), u"2");
  DestroyWindow(spin);
  // The caret starts behind the "2". Up moves it to the front, so "x" gives "x2"; a key that did
  // nothing would give "2x".
  SendMessageW(edit, EM_SETSEL, 1, 1);
  Key(VK_UP);  // single-line: back one character
  Type(u"x");
  EXPECT_EQ(Text(edit), u"x2");
}

}  // namespace
