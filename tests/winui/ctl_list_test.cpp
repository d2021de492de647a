// LISTBOX and COMBOBOX: the item messages, sorting and searching, selection by the user (noted)
// and by the program (silent), owner-drawn items, and the combo box's drop-down order.
#include "tests/winui/ctl_fixture.h"

using namespace ctl_test;

namespace {

// List boxes here carry control id 8, which the expected notes repeat. The helpers only send
// messages and clicks, so each test sees a list as a program would.
class ListBoxTest : public CtlTest {
 protected:
  // Items go in through LB_ADDSTRING, so they keep the given order unless the style has LBS_SORT,
  // which places each one as it arrives.
  HWND List(DWORD style, std::initializer_list<const char16_t*> items = {}) {
    HWND l = Control(u"ListBox", u"", WS_BORDER | style, 10, 10, 150, 120, 8);
    for (const char16_t* s : items) SendMessageW(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // Drops the notes left by creation and filling, so the first Take() in a test shows only what
    // its own steps caused.
    Take();
    return l;
  }
  // Turns a refused index into "<err>", so one comparison covers both text and refusal. LB_GETTEXT
  // is told no buffer size, so test items must fit 64 characters with their terminator.
  static std::u16string Item(HWND l, int i) {
    WCHAR buf[64] = {};
    LRESULT n = SendMessageW(l, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    return n == LB_ERR ? u"<err>" : std::u16string(buf);
  }
  // Aims at the vertical middle of the rectangle the list itself reports, in client coordinates,
  // so no item height is assumed here. The index must exist and the item must be in view.
  static void ClickItem(HWND l, int i) {
    RECT r;
    SendMessageW(l, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    Click(l, 5, (r.top + r.bottom) / 2);
  }
};

TEST_F(ListBoxTest, SortedInsertionAndTheIndexMessages) {
  HWND l = List(LBS_SORT, {u"pear", u"Apple", u"fig"});
  EXPECT_EQ(Item(l, 0), u"Apple");
  EXPECT_EQ(Item(l, 1), u"fig");
  EXPECT_EQ(Item(l, 2), u"pear");
  // The list becomes Apple, kiwi, fig, pear; sorting would have put kiwi at 2, after fig.
  EXPECT_EQ(SendMessageW(l, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(u"kiwi")), 1) << "insert never sorts";
  // Four items are present, so 9 lies past the end and is refused rather than treated as an
  // append.
  EXPECT_EQ(SendMessageW(l, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>(u"x")), LB_ERR);
  // Index -1 means append: behind four items the new one gets index 4.
  EXPECT_EQ(SendMessageW(l, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"zz")), 4);
  EXPECT_EQ(SendMessageW(l, LB_GETCOUNT, 0, 0), 5);
  // The length leaves out the terminator: "Apple" gives 5. Below, index 5 fails because five items
  // end at index 4.
  EXPECT_EQ(SendMessageW(l, LB_GETTEXTLEN, 0, 0), 5);
  EXPECT_EQ(SendMessageW(l, LB_GETTEXTLEN, 5, 0), LB_ERR);
  // Takes kiwi out again and leaves four items, so index 7 is refused by both later calls.
  EXPECT_EQ(SendMessageW(l, LB_DELETESTRING, 1, 0), 4) << "the count left";
  EXPECT_EQ(SendMessageW(l, LB_DELETESTRING, 7, 0), LB_ERR);
  EXPECT_EQ(Item(l, 7), u"<err>");
}

TEST_F(ListBoxTest, SearchesArePrefixOrExactWithoutCaseAndWrap) {
  HWND l = List(0, {u"alpha", u"beta", u"Alphabet", u"gamma"});
  // One search: the message, the index after which it starts, the text and the index expected
  // back.
  struct Case {
    UINT msg;
    int start;
    const char16_t* text;
    LRESULT want;
  } cases[] = {
      {LB_FINDSTRING, -1, u"alp", 0},       {LB_FINDSTRING, 0, u"ALP", 2},
      {LB_FINDSTRING, 2, u"alp", 0},        {LB_FINDSTRING, -1, u"delta", LB_ERR},
      {LB_FINDSTRINGEXACT, -1, u"ALPHABET", 2}, {LB_FINDSTRINGEXACT, -1, u"alphab", LB_ERR},
  };
  // The start index itself is looked at last. With start 0, "ALP" is tried from item 1 on and
  // finds "Alphabet" at 2; with start 2 the search tries "gamma", wraps and finds "alpha" at 0.
  // Start -1 begins at the top.
  for (const Case& c : cases)
    EXPECT_EQ(SendMessageW(l, c.msg, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.text)), c.want)
        << c.msg << " " << c.start;
  // LB_SELECTSTRING searches by prefix like LB_FINDSTRING but also selects what it finds, hence
  // the check of the current selection after it.
  EXPECT_EQ(SendMessageW(l, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"gam")), 3);
  EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), 3);
}

TEST_F(ListBoxTest, OnlyTheUsersSelectionIsNoted) {
  // LBS_NOTIFY is what lets the list report LBN_SELCHANGE; the next test leaves it out.
  HWND l = List(LBS_NOTIFY, {u"one", u"two", u"three"});
  EXPECT_EQ(SendMessageW(l, LB_SETCURSEL, 1, 0), 1);
  // A refused index must leave the selection as it was, which the next line checks.
  EXPECT_EQ(SendMessageW(l, LB_SETCURSEL, 5, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), 1);
  // Index -1 clears the selection, and LB_ERR is the answer although that works; the LB_ERR from
  // LB_GETCURSEL below then means that nothing is selected.
  EXPECT_EQ(SendMessageW(l, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR) << "as documented, even so";
  EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(Take(), Notes{});
  // The click first brings the focus and then moves the selection, and the notes must come in that
  // order.
  ClickItem(l, 2);
  EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(GetFocus(), l);
  EXPECT_EQ(Take(), (Notes{N("cmd", 8, LBN_SETFOCUS), N("cmd", 8, LBN_SELCHANGE)}));
  Key(VK_UP);
  EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), 1);
  // Up moved from 2 to 1, the first Home moves from 1 to 0 and the second finds nothing to change,
  // so three keys leave two notes.
  Key(VK_HOME);
  Key(VK_HOME);  // no change: no note
  EXPECT_EQ(Take(), (Notes{N("cmd", 8, LBN_SELCHANGE), N("cmd", 8, LBN_SELCHANGE)}));
}

TEST_F(ListBoxTest, WithoutNotifyTheUserSelectsSilently) {
  HWND l = List(0, {u"one", u"two"});
  // Without LBS_NOTIFY the selection still moves, but only the focus note reaches the parent.
  ClickItem(l, 1);
  EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Take(), Notes{N("cmd", 8, LBN_SETFOCUS)});
}

TEST_F(ListBoxTest, ItemDataAndItsDeletionNotice) {
  HWND l = List(0, {u"a", u"b"});
  EXPECT_EQ(SendMessageW(l, LB_SETITEMDATA, 1, 0x1234), TRUE);
  EXPECT_EQ(SendMessageW(l, LB_GETITEMDATA, 1, 0), 0x1234);
  EXPECT_EQ(SendMessageW(l, LB_GETITEMDATA, 2, 0), LB_ERR);
  // Only item 1 was given data, so clearing two items leaves one deletion note, and it names item
  // 1.
  SendMessageW(l, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(Take(), Notes{N("delete", 8, 1)}) << "items with data are announced";
  EXPECT_EQ(SendMessageW(l, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(ListBoxTest, MultipleSelectionMessages) {
  HWND l = List(LBS_MULTIPLESEL, {u"a", u"b", u"c", u"d"});
  // LB_SETCURSEL serves single-selection lists only. Here LB_SETSEL does the work, with the new
  // state in wParam and the index in lParam.
  EXPECT_EQ(SendMessageW(l, LB_SETCURSEL, 0, 0), LB_ERR);
  SendMessageW(l, LB_SETSEL, TRUE, 1);
  SendMessageW(l, LB_SETSEL, TRUE, 3);
  EXPECT_EQ(SendMessageW(l, LB_GETSELCOUNT, 0, 0), 2);
  // The -1 filling shows which slots get written: two items are selected, but the message is given
  // room for one, so got[1] must stay -1.
  int got[4] = {-1, -1, -1, -1};
  EXPECT_EQ(SendMessageW(l, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(got)), 1) << "bounded by the count given";
  EXPECT_EQ(got[0], 1);
  EXPECT_EQ(got[1], -1);
  // A click in a LBS_MULTIPLESEL list flips just the item hit, so item 1 goes off while item 3
  // stays selected.
  ClickItem(l, 1);  // toggles
  EXPECT_EQ(SendMessageW(l, LB_GETSEL, 1, 0), 0);
  // Index -1 addresses every item at once, which clears the remaining item 3.
  SendMessageW(l, LB_SETSEL, FALSE, static_cast<LPARAM>(-1));
  EXPECT_EQ(SendMessageW(l, LB_GETSELCOUNT, 0, 0), 0);
}

TEST_F(ListBoxTest, OwnerDrawFixedIsMeasuredOnceAndDrawnPerItem) {
  // Made without List(), whose Take() would discard the measure note that is sent during creation.
  HWND l = Control(u"ListBox", u"", WS_BORDER | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 10, 10, 150, 120, 8);
  EXPECT_EQ(Take(), Notes{N("measure", 8, 0)});
  EXPECT_EQ(SendMessageW(l, LB_GETITEMHEIGHT, 0, 0), 20);
  SendMessageW(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"a"));
  SendMessageW(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"b"));
  SendMessageW(l, LB_SETCURSEL, 1, 0);
  // Clears the notes of adding and selecting, so that what follows UpdateWindow comes from one
  // forced paint.
  Take();
  UpdateWindow(l);
  // The number after the colon is the item's state: 0 for the plain item, ODS_SELECTED alone for
  // the selected one, as the list was never given the focus.
  EXPECT_EQ(Take(), (Notes{N("draw", 8, 0) + ":0", N("draw", 8, 1) + ":" + std::to_string(ODS_SELECTED)}));
}

TEST_F(ListBoxTest, OwnerDrawVariableMeasuresEachItemAndKeepsItsData) {
  HWND l = Control(u"ListBox", u"", WS_BORDER | LBS_OWNERDRAWVARIABLE, 10, 10, 150, 120, 8);
  Take();
  // Without LBS_HASSTRINGS the lParam is kept as the item's data and not read as a string, so a
  // bare number can be passed.
  SendMessageW(l, LB_ADDSTRING, 0, 0x51);
  SendMessageW(l, LB_ADDSTRING, 0, 0x52);
  // A variable-height list asks about each item when it is added, where the fixed one asked once
  // at creation.
  EXPECT_EQ(Take(), (Notes{N("measure", 8, 0), N("measure", 8, 1)}));
  EXPECT_EQ(SendMessageW(l, LB_GETITEMHEIGHT, 1, 0), 21);
  // LB_GETTEXT copies the item's data here and returns its size in bytes, so the buffer must hold
  // a whole ULONG_PTR.
  ULONG_PTR data = 0;
  EXPECT_EQ(SendMessageW(l, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(&data)), static_cast<LRESULT>(sizeof data));
  EXPECT_EQ(data, 0x52u) << "without strings the text is the item's data";
  RECT r;
  SendMessageW(l, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  // Item 1 begins where item 0 ends: heights of 20 and 21 put it at 20 to 41.
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.bottom, 41);
}

class ComboTest : public CtlTest {
 protected:
  // The height of 120 includes the dropped list; the closed window is shorter. Id 9 is the one in
  // the expected notes.
  HWND Combo(DWORD style, std::initializer_list<const char16_t*> items) {
    HWND c = Control(u"ComboBox", u"", style | WS_VSCROLL | WS_TABSTOP, 10, 10, 150, 120, 9);
    for (const char16_t* s : items) SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    Take();
    return c;
  }
  // Works out the item's middle in screen coordinates, taking the list to start one pixel below
  // the closed window. With a bottom of 40, rows of 16 and item 2, y is 40 + 1 + 32 + 8 = 81. The
  // list must be dropped below the field and not scrolled.
  static void ClickDroppedItem(HWND c, int i) {
    RECT r;
    SendMessageW(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r));
    RECT w;
    GetWindowRect(c, &w);
    LRESULT h = SendMessageW(c, CB_GETITEMHEIGHT, 0, 0);
    VxpSendMouseClick(nullptr, r.left + 5, static_cast<int>(w.bottom + 1 + h * i + h / 2), VXP_MOUSE_LEFT);
    VxpPumpMessages(0);
  }
};

TEST_F(ComboTest, TheListsTwinsAndTheFieldsText) {
  HWND c = Combo(CBS_DROPDOWNLIST | CBS_SORT, {u"b", u"c", u"a"});
  EXPECT_EQ(SendMessageW(c, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), CB_ERR);
  // CBS_SORT has made the order a, b, c, so index 1 is b and the field shows it.
  EXPECT_EQ(SendMessageW(c, CB_SETCURSEL, 1, 0), 1);
  EXPECT_EQ(Text(c), u"b");
  WCHAR buf[8];
  EXPECT_EQ(SendMessageW(c, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(buf)), 1);
  EXPECT_EQ(std::u16string(buf), u"c");
  EXPECT_EQ(SendMessageW(c, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"C")), 2);
  EXPECT_EQ(SendMessageW(c, CB_SETITEMDATA, 0, 77), TRUE);
  EXPECT_EQ(SendMessageW(c, CB_GETITEMDATA, 0, 0), 77);
  // Setting the window text of this drop-down list selects the item with that text, so the
  // selection moves from 1 to 0.
  EXPECT_TRUE(SetWindowTextW(c, u"a"));
  EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(Take(), Notes{}) << "the program's changes notify nothing";
  RECT r;
  GetWindowRect(c, &r);
  EXPECT_LT(r.bottom - r.top, 120) << "the window is the field; the rest is the dropped list";
}

TEST_F(ComboTest, PickingFromTheDroppedListNotifiesInOrder) {
  HWND c = Combo(CBS_DROPDOWNLIST, {u"one", u"two", u"three"});
  // A click on the closed field takes the focus before it opens the list, and the two notes keep
  // that order.
  Click(c);
  EXPECT_TRUE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(GetFocus(), c);
  EXPECT_EQ(Take(), (Notes{N("cmd", 9, CBN_SETFOCUS), N("cmd", 9, CBN_DROPDOWN)}));
  // The pick is reported and confirmed before the list is announced as closed, so a parent has the
  // choice by the time CBN_CLOSEUP arrives.
  ClickDroppedItem(c, 2);
  EXPECT_FALSE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Take(), (Notes{N("cmd", 9, CBN_SELCHANGE), N("cmd", 9, CBN_SELENDOK), N("cmd", 9, CBN_CLOSEUP)}));
}

TEST_F(ComboTest, KeysMoveTheSelectionAndEscapeRestoresIt) {
  HWND c = Combo(CBS_DROPDOWNLIST, {u"one", u"two", u"three"});
  SendMessageW(c, CB_SETCURSEL, 0, 0);
  SetFocus(c);
  Take();
  // With the list closed, an arrow key changes the selection at once and leaves a single note,
  // with no SELENDOK or CLOSEUP.
  Key(VK_DOWN);
  EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Take(), Notes{N("cmd", 9, CBN_SELCHANGE)});
  // With the list open, Down moves from 1 to 2 and notes that change; Escape goes back to 1 and
  // reports only the cancel and the closing, with no second CBN_SELCHANGE.
  SendMessageW(c, CB_SHOWDROPDOWN, TRUE, 0);
  Key(VK_DOWN);
  Key(VK_ESCAPE);
  EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Take(), (Notes{N("cmd", 9, CBN_DROPDOWN), N("cmd", 9, CBN_SELCHANGE), N("cmd", 9, CBN_SELENDCANCEL),
                           N("cmd", 9, CBN_CLOSEUP)}));
  // The same steps ended by Enter keep item 2, and CBN_SELENDOK takes the place of
  // CBN_SELENDCANCEL.
  SendMessageW(c, CB_SHOWDROPDOWN, TRUE, 0);
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Take(), (Notes{N("cmd", 9, CBN_DROPDOWN), N("cmd", 9, CBN_SELCHANGE), N("cmd", 9, CBN_SELENDOK),
                           N("cmd", 9, CBN_CLOSEUP)}));
}

TEST_F(ComboTest, DropDownEditsThroughItsEditChild) {
  HWND c = Combo(CBS_DROPDOWN | CBS_AUTOHSCROLL, {u"red", u"green"});
  // 1001 is the id a combo box gives its edit child.
  HWND e = GetDlgItem(c, 1001);
  ASSERT_NE(e, nullptr);
  SetFocus(c);
  EXPECT_EQ(GetFocus(), e) << "the combo passes its focus to the edit";
  EXPECT_EQ(Take(), Notes{N("cmd", 9, CBN_SETFOCUS)});
  Type(u"x");
  EXPECT_EQ(Text(c), u"x");
  EXPECT_EQ(Take(), (Notes{N("cmd", 9, CBN_EDITUPDATE), N("cmd", 9, CBN_EDITCHANGE)}));
  // The typed "x" selected no item, so Down starts at the first one, "red".
  Key(VK_DOWN);
  EXPECT_EQ(Text(c), u"red");
  EXPECT_EQ(Take(), Notes{N("cmd", 9, CBN_SELCHANGE)}) << "choosing an item is no edit";
  SendMessageW(c, CB_LIMITTEXT, 4, 0);
  // From 0 to -1 selects the whole text, so the typing replaces "red"; with a limit of 4, "abcd"
  // fits and the last two letters are dropped.
  SendMessageW(c, CB_SETEDITSEL, 0, CtlTestMakeLong(0, -1));
  Type(u"abcdef");
  EXPECT_EQ(Text(c), u"abcd");
}

TEST_F(ComboTest, AnEditTakenFromItsComboIsAPlainEdit) {
  HWND c = Combo(CBS_DROPDOWN, {u"red", u"green"});
  HWND e = GetDlgItem(c, 1001);
  ASSERT_NE(e, nullptr);
  // Under another control, whose state is no combo box's.
  HWND button = Control(u"Button", u"", BS_PUSHBUTTON, 200, 10, 150, 40, 77);
  // From here the edit's parent is a button, while its former combo box still exists and could
  // wrongly receive its keys.
  SetParent(e, button);
  SetFocus(e);
  Take();
  Type(u"ab");
  Key(VK_UP);  // the edit's own: one character back, nothing forwarded
  // After "ab" the caret stood at 2 and Up took it to 1, so X lands between the letters. The
  // combo's empty selection below shows that Up did not reach it.
  Type(u"X");
  EXPECT_EQ(Text(e), u"aXb");
  EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(ComboTest, OwnerDrawComboMeasuresTheFieldAndDrawsIt) {
  // Made without Combo(), which would discard the measure notes sent during creation.
  HWND c = Control(u"ComboBox", u"", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 10, 10, 150, 120, 9);
  Notes seen = Take();
  // Item -1 stands for the field and item 0 for the list's rows; both must be measured, in either
  // order.
  EXPECT_NE(std::find(seen.begin(), seen.end(), N("measure", 9, -1)), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), N("measure", 9, 0)), seen.end());
  // Without CBS_HASSTRINGS, 5 is stored as the item's data.
  SendMessageW(c, CB_ADDSTRING, 0, 5);
  SendMessageW(c, CB_SETCURSEL, 0, 0);
  Take();
  // The list is closed, so only the field paints: item 0, marked ODS_COMBOBOXEDIT and nothing else
  // because the combo has no focus.
  InvalidateRect(c, nullptr, TRUE);
  UpdateWindow(c);
  EXPECT_EQ(Take(), Notes{N("draw", 9, 0) + ":" + std::to_string(ODS_COMBOBOXEDIT)});
}

}  // namespace
