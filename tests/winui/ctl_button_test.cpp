// BUTTON: what a click, the space bar and the program do to each kind, and what the parent
// hears.
#include "tests/winui/ctl_fixture.h"

using namespace ctl_test;

namespace {

class ButtonTest : public CtlTest {};

TEST_F(ButtonTest, ClickChangesTheCheckOfEachKindThenNotifiesOnce) {
  // The length of checks is also the number of clicks, so three entries walk the three-state box
  // once round, and two show that a checked auto radio button stays checked.
  struct Case {
    DWORD style;
    std::vector<UINT> checks;  // after each click
  } cases[] = {
      {BS_PUSHBUTTON, {BST_UNCHECKED}},
      {BS_CHECKBOX, {BST_UNCHECKED, BST_UNCHECKED}},  // the program decides
      {BS_AUTOCHECKBOX, {BST_CHECKED, BST_UNCHECKED}},
      {BS_AUTO3STATE, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}},
      {BS_RADIOBUTTON, {BST_UNCHECKED}},
      {BS_AUTORADIOBUTTON, {BST_CHECKED, BST_CHECKED}},
  };
  int id = 10;
  for (const Case& c : cases) {
    HWND b = Control(u"Button", u"b", c.style | WS_TABSTOP, 10, 10, 80, 20, id);
    for (UINT want : c.checks) {
      Take();
      Click(b);
      EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(want)) << "style " << c.style;
      // Comparing the whole log with one note proves that nothing else was sent; the focus change
      // stays silent because these styles lack BS_NOTIFY.
      EXPECT_EQ(Take(), Notes{N("cmd", id, BN_CLICKED)}) << "style " << c.style;
    }
    // Destroyed so that the next button has no siblings; an auto radio button would otherwise find
    // the plain one in its group.
    DestroyWindow(b);
    ++id;
  }
}

TEST_F(ButtonTest, ReleasingOutsideTheButtonIsNoClick) {
  HWND b = Control(u"Button", u"b", BS_AUTOCHECKBOX, 10, 10, 80, 20, 7);
  VxpSendMouseClick(b, 5, 5, VXP_MOUSE_LEFT | VXP_MOUSE_DOWN_ONLY);
  // The press is handled only when the queue is pumped, so capture and pushed state can be checked
  // between press and release.
  VxpPumpMessages(0);
  EXPECT_EQ(GetCapture(), b);
  EXPECT_TRUE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  // 200 is outside the 80-pixel button. The release still has to reach it, to drop the capture and
  // the pushed look without toggling the check.
  VxpSendMouseClick(b, 200, 5, VXP_MOUSE_LEFT | VXP_MOUSE_UP_ONLY);  // the capture takes it
  VxpPumpMessages(0);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_FALSE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_EQ(Take(), Notes{});
}

TEST_F(ButtonTest, SpaceBarClicksTheFocusedButton) {
  HWND b = Control(u"Button", u"b", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 10, 80, 20, 7);
  SetFocus(b);
  Take();
  Key(VK_SPACE);
  EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(Take(), Notes{N("cmd", 7, BN_CLICKED)});
  EXPECT_TRUE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_FOCUS);
}

TEST_F(ButtonTest, AutoRadioUnchecksTheRestOfItsGroupOnly) {
  // Groups follow creation order: WS_GROUP on the first opens one that takes in the second and
  // third, and WS_GROUP on the fourth opens the next. Moving a creation line changes who unchecks
  // whom.
  HWND r1 = Control(u"Button", u"1", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 80, 20, 1);
  HWND r2 = Control(u"Button", u"2", BS_AUTORADIOBUTTON, 10, 40, 80, 20, 2);
  HWND r3 = Control(u"Button", u"3", BS_AUTORADIOBUTTON, 10, 70, 80, 20, 3);
  HWND other = Control(u"Button", u"4", BS_AUTORADIOBUTTON | WS_GROUP, 10, 100, 80, 20, 4);
  SendMessageW(r1, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(other, BM_SETCHECK, BST_CHECKED, 0);
  Click(r2);
  EXPECT_EQ(SendMessageW(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(r3, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(other, BM_GETCHECK, 0, 0), BST_CHECKED) << "another group";
}

TEST_F(ButtonTest, ProgramChangesNotifyNothing) {
  HWND b = Control(u"Button", u"b", BS_AUTOCHECKBOX, 10, 10, 80, 20, 7);
  Take();
  SendMessageW(b, BM_SETCHECK, BST_INDETERMINATE, 0);
  // The indeterminate value is stored as checked, not refused, since a two-state box knows only
  // zero and nonzero.
  EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), BST_CHECKED) << "a two-state box has no third state";
  SendMessageW(b, BM_SETSTATE, TRUE, 0);
  EXPECT_EQ(SendMessageW(b, BM_GETSTATE, 0, 0), static_cast<LRESULT>(BST_CHECKED | BST_PUSHED));
  SendMessageW(b, BM_SETSTATE, FALSE, 0);
  // This covers the three changes since Take: setting the check, pushing and letting go.
  // BM_SETSTATE alters the look and is no click.
  EXPECT_EQ(Take(), Notes{});
}

TEST_F(ButtonTest, BmClickClicksAnEnabledButtonOnly) {
  HWND b = Control(u"Button", u"b", BS_PUSHBUTTON, 10, 10, 80, 20, 9);
  Take();
  SendMessageW(b, BM_CLICK, 0, 0);
  EXPECT_EQ(Take(), Notes{N("cmd", 9, BN_CLICKED)});
  EnableWindow(b, FALSE);
  SendMessageW(b, BM_CLICK, 0, 0);
  Click(b);
  // One empty log answers for both attempts on the disabled button, the message and the mouse.
  EXPECT_EQ(Take(), Notes{});
}

TEST_F(ButtonTest, DialogCodesFollowTheStyle) {
  HWND b = Control(u"Button", u"b", BS_DEFPUSHBUTTON, 10, 10, 80, 20, 9);
  EXPECT_TRUE(SendMessageW(b, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
  SendMessageW(b, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  EXPECT_TRUE(SendMessageW(b, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON);
  // The mask picks out the type bits, which BM_SETSTYLE replaces; the default push button has
  // become a plain one.
  EXPECT_EQ(GetWindowLongPtrW(b, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  HWND r = Control(u"Button", u"r", BS_AUTORADIOBUTTON, 10, 40, 80, 20, 10);
  EXPECT_TRUE(SendMessageW(r, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON);
  HWND g = Control(u"Button", u"g", BS_GROUPBOX, 10, 70, 80, 20, 11);
  // Compared for equality, not by bit: a group box must claim nothing but being static, so that
  // dialog navigation passes it by.
  EXPECT_EQ(SendMessageW(g, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(ButtonTest, OwnerDrawButtonAsksItsParentToDrawWithItsState) {
  HWND b = Control(u"Button", u"", BS_OWNERDRAW, 10, 10, 80, 20, 12);
  // The first paint is let through here, so that its draw note is dropped and not counted below.
  VxpPumpMessages(0);
  Take();
  SendMessageW(b, BM_SETSTATE, TRUE, 0);
  UpdateWindow(b);
  // UpdateWindow paints at once, without the queue. The note reads "draw:12:0:1", with the state
  // as its last number.
  EXPECT_EQ(Take(), Notes{N("draw", 12, 0) + ":" + std::to_string(ODS_SELECTED)});
  SetFocus(b);
  // Focus and release both happen before the one UpdateWindow, so a single draw must show them
  // together: focused and no longer selected.
  SendMessageW(b, BM_SETSTATE, FALSE, 0);
  UpdateWindow(b);
  EXPECT_EQ(Take(), Notes{N("draw", 12, 0) + ":" + std::to_string(ODS_FOCUS)});
}

TEST_F(ButtonTest, ClickMovesTheFocusFirstThenNotifies) {
  HWND e = Control(u"Edit", u"", WS_BORDER, 10, 10, 80, 20, 5);
  HWND b = Control(u"Button", u"b", BS_AUTOCHECKBOX | BS_NOTIFY, 10, 40, 80, 20, 6);
  SetFocus(e);
  Take();
  Click(b);
  EXPECT_EQ(GetFocus(), b);
  // BS_NOTIFY adds the focus and highlight notes; without it the button would send BN_CLICKED
  // alone. The edit loses the focus before the button gains it, and the click comes last, after
  // the button is let go.
  EXPECT_EQ(Take(), (Notes{N("cmd", 5, EN_KILLFOCUS), N("cmd", 6, BN_SETFOCUS), N("cmd", 6, BN_HILITE),
                           N("cmd", 6, BN_UNHILITE), N("cmd", 6, BN_CLICKED)}));
}

}  // namespace

namespace {

// A program's class made from a system one keeps working, or refuses to exist when it left
// the control no room for its state.
TEST_F(ButtonTest, SuperclassesNeedTheControlsExtraBytes) {
  WNDCLASSEXW sys{};
  sys.cbSize = sizeof sys;
  ASSERT_TRUE(GetClassInfoExW(nullptr, u"Button", &sys));
  WNDCLASSEXW mine = sys;
  mine.lpszClassName = u"CtlTestRoomyButton";
  // The copied procedure keeps its state in the class's extra bytes, so a derived class must
  // reserve at least as many; its own 8 go on top.
  mine.cbWndExtra = sys.cbWndExtra + 8;
  // The copy is a class of the program's own, so the system class's global flag is taken off.
  mine.style &= ~static_cast<UINT>(CS_GLOBALCLASS);
  RegisterClassExW(&mine);
  HWND roomy = Control(u"CtlTestRoomyButton", u"b", BS_AUTOCHECKBOX, 10, 10, 80, 20, 13);
  Click(roomy);
  EXPECT_EQ(SendMessageW(roomy, BM_GETCHECK, 0, 0), BST_CHECKED);
  WNDCLASSEXW cramped = sys;
  cramped.lpszClassName = u"CtlTestCrampedButton";
  cramped.cbWndExtra = 0;
  cramped.style &= ~static_cast<UINT>(CS_GLOBALCLASS);
  RegisterClassExW(&cramped);
  // Called directly because Control expects a window, and here creation itself must fail: with no
  // extra bytes the control has nowhere to keep its state.
  EXPECT_EQ(CreateWindowExW(0, u"CtlTestCrampedButton", u"b", WS_CHILD, 0, 0, 10, 10, parent_, nullptr, nullptr,
                            nullptr),
            nullptr);
}

}  // namespace
