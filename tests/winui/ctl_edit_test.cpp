// EDIT: typing, the limit, digits only, read-only, the selection, replacing and undoing,
// multi-line lines, and the notifications of each.
#include "tests/winui/ctl_fixture.h"

using namespace ctl_test;

namespace {

class EditTest : public CtlTest {
 protected:
  // The edit has id 5, which the expected notes rely on, and is taller when multi-line. It gets
  // the focus because Key and Type name no window, and Take then drops the focus note.
  HWND Edit(DWORD style, const char16_t* text = u"", int cx = 200) {
    HWND e = Control(u"Edit", text, WS_BORDER | style, 10, 10, cx, style & ES_MULTILINE ? 80 : 20, 5);
    SetFocus(e);
    Take();
    return e;
  }
  static std::pair<DWORD, DWORD> Sel(HWND e) {
    // 99 is longer than the texts used here, so a value the control failed to fill in shows up as
    // a mismatch.
    DWORD a = 99, b = 99;
    SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {a, b};
  }
};

TEST_F(EditTest, EachTypedCharacterUpdatesThenChanges) {
  HWND e = Edit(ES_AUTOHSCROLL);
  Type(u"ab");
  EXPECT_EQ(Text(e), u"ab");
  // Each character brings its own pair, EN_UPDATE before EN_CHANGE; typing two together does not
  // merge them.
  EXPECT_EQ(Take(), (Notes{N("cmd", 5, EN_UPDATE), N("cmd", 5, EN_CHANGE), N("cmd", 5, EN_UPDATE),
                           N("cmd", 5, EN_CHANGE)}));
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{2, 2}));
  EXPECT_TRUE(SendMessageW(e, EM_GETMODIFY, 0, 0));
}

TEST_F(EditTest, TheLimitCutsTypingAndSaysMaxText) {
  HWND e = Edit(ES_AUTOHSCROLL);
  SendMessageW(e, EM_LIMITTEXT, 3, 0);
  EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 3);
  Type(u"abcd");
  EXPECT_EQ(Text(e), u"abc");
  Notes seen = Take();
  EXPECT_EQ(seen.back(), N("cmd", 5, EN_MAXTEXT));
  // Three of the four characters fit, so there are three changes; the refused "d" adds EN_MAXTEXT
  // and no change.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), N("cmd", 5, EN_CHANGE)), 3);
  // WM_SETTEXT is the program's and passes the limit.
  SetWindowTextW(e, u"longer text");
  EXPECT_EQ(Text(e), u"longer text");
}

TEST_F(EditTest, AFixedSingleLineTakesNoMoreThanItShows) {
  // Without ES_AUTOHSCROLL the text cannot scroll, so the width of 30 is the limit. How many
  // letters fit depends on the font, so the test asks for more than none and fewer than the 20
  // typed.
  HWND e = Edit(0, u"", 30);
  Type(u"wwwwwwwwwwwwwwwwwwww");
  std::u16string got = Text(e);
  EXPECT_LT(got.size(), 20u);
  EXPECT_GT(got.size(), 0u);
  EXPECT_EQ(Take().back(), N("cmd", 5, EN_MAXTEXT));
}

TEST_F(EditTest, StylesFilterWhatIsTyped) {
  // Characters are filtered one by one: "1a2-3" loses "a" and "-" and keeps the digits around
  // them.
  struct Case {
    DWORD style;
    std::u16string typed, want;
  } cases[] = {
      {ES_NUMBER, u"1a2-3", u"123"},
      {ES_UPPERCASE, u"aB1", u"AB1"},
      {ES_LOWERCASE, u"aB1", u"ab1"},
      {ES_READONLY, u"abc", u""},
  };
  for (const Case& c : cases) {
    HWND e = Edit(ES_AUTOHSCROLL | c.style);
    Type(c.typed);
    EXPECT_EQ(Text(e), c.want) << c.style;
    DestroyWindow(e);
  }
}

TEST_F(EditTest, ReadOnlyTypingNotifiesNothing) {
  HWND e = Edit(ES_AUTOHSCROLL | ES_READONLY, u"keep");
  Type(u"x");
  Key(VK_DELETE);
  Key(VK_BACK);
  EXPECT_EQ(Text(e), u"keep");
  EXPECT_EQ(Take(), Notes{});
}

TEST_F(EditTest, SetSelectionClampsAndOrders) {
  HWND e = Edit(ES_AUTOHSCROLL, u"hello");
  // In order: -1 as the end means the whole text, a reversed pair is swapped, an end past the 5
  // characters is cut to 5, and a start beyond them gives an empty selection at the end.
  struct Case {
    int start, end;
    DWORD a, b;
  } cases[] = {{0, -1, 0, 5}, {4, 1, 1, 4}, {2, 99, 2, 5}, {9, 9, 5, 5}, {1, 3, 1, 3}};
  for (const Case& c : cases) {
    SendMessageW(e, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{c.a, c.b})) << c.start << "," << c.end;
  }
  // A real selection is made first, so that -1 has something to remove. Where the caret lands is
  // left open; the two ends only have to meet.
  SendMessageW(e, EM_SETSEL, 1, 3);
  SendMessageW(e, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  auto [a, b] = Sel(e);
  EXPECT_EQ(a, b) << "-1 removes the selection";
}

TEST_F(EditTest, ReplaceSelectionThenUndo) {
  HWND e = Edit(ES_AUTOHSCROLL, u"hello world");
  SendMessageW(e, EM_SETSEL, 6, 11);
  // TRUE makes the replacement undoable, which the undo below needs. Swapping "world" for "there"
  // counts as one change, with one pair of notes.
  SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"there"));
  EXPECT_EQ(Text(e), u"hello there");
  EXPECT_EQ(Take(), (Notes{N("cmd", 5, EN_UPDATE), N("cmd", 5, EN_CHANGE)}));
  EXPECT_TRUE(SendMessageW(e, EM_CANUNDO, 0, 0));
  EXPECT_TRUE(SendMessageW(e, EM_UNDO, 0, 0));
  EXPECT_EQ(Text(e), u"hello world");
}

TEST_F(EditTest, KeysMoveSelectAndDelete) {
  HWND e = Edit(ES_AUTOHSCROLL, u"abcdef");
  SendMessageW(e, EM_SETSEL, 3, 3);
  // From caret 3, Back removes "c" and leaves the caret at 2, where Delete removes "d". Shift with
  // Right then selects "ab", which the typed "Z" replaces.
  Key(VK_BACK);
  EXPECT_EQ(Text(e), u"abdef");
  Key(VK_DELETE);
  EXPECT_EQ(Text(e), u"abef");
  Key(VK_HOME);
  Key(VK_RIGHT, VXP_KEY_SHIFT);
  Key(VK_RIGHT, VXP_KEY_SHIFT);
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 2}));
  Type(u"Z");
  EXPECT_EQ(Text(e), u"Zef");
  Key(VK_END);
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{3, 3}));
}

TEST_F(EditTest, PasswordCharacterHidesTheTextButNotFromTheProgram) {
  HWND e = Edit(ES_AUTOHSCROLL | ES_PASSWORD);
  EXPECT_EQ(SendMessageW(e, EM_GETPASSWORDCHAR, 0, 0), u'*');
  SendMessageW(e, EM_SETPASSWORDCHAR, u'#', 0);
  Type(u"pw");
  EXPECT_EQ(Text(e), u"pw");
  EXPECT_EQ(SendMessageW(e, EM_GETPASSWORDCHAR, 0, 0), u'#');
  // Setting the character to zero ends the hiding, and the style bit has to follow.
  SendMessageW(e, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_FALSE(GetWindowLongPtrW(e, GWL_STYLE) & ES_PASSWORD);
}

TEST_F(EditTest, MultiLineKeepsLines) {
  HWND e = Edit(ES_MULTILINE | ES_WANTRETURN);
  Type(u"ab\rcde");
  EXPECT_EQ(Text(e), u"ab\r\ncde");
  EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 2);
  // A typed return is stored as two characters, so the second line starts at 4: "a", "b", "\r",
  // "\n". EM_LINELENGTH also takes such a character index, not a line number.
  EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, 1, 0), 4);
  EXPECT_EQ(SendMessageW(e, EM_LINELENGTH, 4, 0), 3);
  EXPECT_EQ(SendMessageW(e, EM_LINEFROMCHAR, 5, 0), 1);
  WCHAR line[8] = {};
  // EM_GETLINE reads the room from the buffer's first element before overwriting it, and adds no
  // terminator; the string is therefore built from the returned count.
  line[0] = 2;  // room for two characters only
  EXPECT_EQ(SendMessageW(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 2);
  EXPECT_EQ(std::u16string(line, 2), u"cd");
  EXPECT_EQ(line[2], 0) << "nothing written past the room given";
  // The caret was behind "cde"; the line above has only two characters, so it lands behind "b",
  // which Back removes.
  Key(VK_UP);
  Key(VK_BACK);
  EXPECT_EQ(Text(e), u"a\r\ncde");
}

TEST_F(EditTest, MultiLineWantsEnterOnlyWithWantReturn) {
  HWND plain = Edit(ES_MULTILINE);
  HWND wants = Edit(ES_MULTILINE | ES_WANTRETURN);
  // The dialog code query carries the pending message in lParam, which lets the control claim
  // Enter for itself or leave it to the dialog.
  MSG enter{};
  enter.message = WM_KEYDOWN;
  enter.wParam = VK_RETURN;
  EXPECT_FALSE(SendMessageW(plain, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTALLKEYS);
  EXPECT_TRUE(SendMessageW(wants, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTALLKEYS);
  HWND single = Edit(ES_AUTOHSCROLL);
  EXPECT_TRUE(SendMessageW(single, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL);
}

TEST_F(EditTest, ProgramTextChangesAndFocusNotify) {
  HWND e = Edit(ES_AUTOHSCROLL);
  HWND other = Control(u"Edit", u"", WS_BORDER, 10, 60, 80, 20, 6);
  SetWindowTextW(e, u"new");
  // Text set by the program sends the same pair of notes as typing but leaves the modified flag
  // clear, so the flag tells user changes apart.
  EXPECT_FALSE(SendMessageW(e, EM_GETMODIFY, 0, 0));
  SetFocus(other);
  EXPECT_EQ(Take(), (Notes{N("cmd", 5, EN_UPDATE), N("cmd", 5, EN_CHANGE), N("cmd", 5, EN_KILLFOCUS),
                           N("cmd", 6, EN_SETFOCUS)}));
  WCHAR small[3];
  // The size counts the terminator: 3 leaves room for "ne", and the answer, 2, does not include
  // the zero.
  EXPECT_EQ(GetWindowTextW(e, small, 3), 2);
  EXPECT_EQ(std::u16string(small), u"ne");
}

}  // namespace
