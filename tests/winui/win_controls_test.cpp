// The window manager with the system controls: a dialog from a template with every control
// kind (rendered against its golden image), and the notification order a dialog sees for a
// click, a typed character, a combo selection and a focus change. Skipped until the control
// classes are registered.
#include "tests/winui/win_fixture.h"
#include "tests/winui/win_golden.h"
#include "vxp/commctrl.h"
#include "vxp/gdi_user.h"

using namespace win_test;

namespace {

using Strings = std::vector<std::string>;

// The dialog most tests here run on, whose ids they use directly. The order of the lines matters.
// WS_GROUP on 102 opens the radio group and WS_GROUP on 104 ends it, so 102 and 103 exclude each
// other. UDS_AUTOBUDDY makes the up-down 111 adopt the control just before it, so the edit 110 has
// to stay there.
const char kEveryControl[] =
    "VXPRES 1\n"
    "DIALOG 1 0 0 260 200\n"
    "  STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE\n"
    "  CAPTION \"Every control\"\n"
    "  FONT 8 \"MS Shell Dlg\"\n"
    "  CONTROL \"Group\" 100 BUTTON BS_GROUPBOX 5 5 120 60\n"
    "  CONTROL \"Check\" 101 BUTTON BS_AUTOCHECKBOX | WS_TABSTOP 10 15 60 10\n"
    "  CONTROL \"Radio 1\" 102 BUTTON BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP 10 28 60 10\n"
    "  CONTROL \"Radio 2\" 103 BUTTON BS_AUTORADIOBUTTON 10 41 60 10\n"
    "  CONTROL \"Label\" 104 STATIC SS_LEFT | WS_GROUP 135 5 50 8\n"
    "  CONTROL \"text\" 105 EDIT ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP 135 15 80 12\n"
    "  CONTROL \"\" 106 LISTBOX LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP 5 70 80 40\n"
    "  CONTROL \"\" 107 COMBOBOX CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP 95 70 80 60\n"
    "  CONTROL \"\" 108 SCROLLBAR SBS_HORZ 5 115 120 10\n"
    "  CONTROL \"\" 109 TRACKBAR TBS_AUTOTICKS | WS_TABSTOP 135 30 110 20\n"
    "  CONTROL \"5\" 110 EDIT WS_BORDER | ES_NUMBER | WS_TABSTOP 185 70 30 12\n"
    "  CONTROL \"\" 111 UPDOWN UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY 215 70 10 12\n"
    "  CONTROL \"\" 112 TAB WS_TABSTOP 135 90 120 30\n"
    "  CONTROL \"\" 113 TREEVIEW TVS_HASLINES | WS_BORDER 5 130 120 45\n"
    "  CONTROL \"\" 114 LISTVIEW LVS_REPORT | WS_BORDER 135 125 120 50\n"
    "  CONTROL \"OK\" 1 BUTTON BS_DEFPUSHBUTTON | WS_TABSTOP 150 180 50 14\n"
    "  CONTROL \"Cancel\" 2 BUTTON WS_TABSTOP 205 180 50 14\n"
    "END\n";

// Shared by the dialog procedure and the tests, since the procedure gets no pointer to the
// fixture. A test clears it after its own setup so that it compares only what its action caused.
Strings g_notes;

// Logs each WM_COMMAND as "<id>:<code>".
INT_PTR NoteCommands(HWND, UINT m, WPARAM w, LPARAM) {
  // TRUE lets the dialog manager give the first focus itself.
  if (m == WM_INITDIALOG) return TRUE;
  if (m == WM_COMMAND) g_notes.push_back(std::to_string(LOWORD(w)) + ":" + std::to_string(HIWORD(w)));
  return FALSE;
}

// Has to build the same text as NoteCommands, as the tests compare the strings: Note(101,
// BN_CLICKED) is "101:0".
std::string Note(int id, UINT code) { return std::to_string(id) + ":" + std::to_string(code); }

// Fixture that builds the template's dialog anew for each test and hands it over with its pending
// messages run and the log empty.
class ControlsTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Comes before the module and the dialog are made: a skip leaves SetUp at once, the test body
    // does not run, and TearDown finds module_ still null.
    for (const char16_t* cls : {u"BUTTON", u"EDIT", u"COMBOBOX", u"msctls_trackbar32",
                                u"SysListView32"})
      if (!GetClassInfoExW(nullptr, cls, &wc)) GTEST_SKIP() << "the system controls are not built yet";
    module_ = Module(u"controls.dll", kEveryControl);
    g_notes.clear();
    dialog_ = CreateDialogParamW(module_, MAKEINTRESOURCEW(1), nullptr, NoteCommands, 0);
    ASSERT_NE(dialog_, nullptr) << GetLastError();
    made_.push_back(dialog_);
    VxpPumpMessages(0);
    // Drops the notes that creating the dialog caused, such as those of its first focus.
    g_notes.clear();
  }
  void TearDown() override {
    // The base teardown runs while the module that holds the template is still loaded.
    WinTest::TearDown();
    if (module_) FreeLibrary(module_);
  }
  // Clicks the middle of an item of the dialog and lets the messages run.
  void Click(int id) {
    // A client rectangle starts at (0, 0), so half of right and bottom is its middle.
    RECT r;
    GetClientRect(GetDlgItem(dialog_, id), &r);
    VxpSendMouseClick(GetDlgItem(dialog_, id), r.right / 2, r.bottom / 2, VXP_MOUSE_LEFT);
    VxpPumpMessages(0);
  }
  HMODULE module_ = nullptr;
  HWND dialog_ = nullptr;
};

TEST_F(ControlsTest, DialogFromATemplateWithEveryControlKindRendersAsItsGolden) {
  struct Item {
    int id;
    const char16_t* cls;
  };
  const Item items[] = {{100, u"Button"}, {101, u"Button"}, {104, u"Static"}, {105, u"Edit"},
                        {106, u"ListBox"}, {107, u"ComboBox"}, {108, u"ScrollBar"},
                        {109, u"msctls_trackbar32"}, {111, u"msctls_updown32"},
                        {112, u"SysTabControl32"}, {113, u"SysTreeView32"},
                        {114, u"SysListView32"}, {1, u"Button"}};
  for (const Item& it : items) {
    HWND c = GetDlgItem(dialog_, it.id);
    ASSERT_NE(c, nullptr) << it.id;
    WCHAR name[64];
    GetClassNameW(c, name, 64);
    std::u16string got(name), want(it.cls);
    // Window class names ignore case and the template spells them in capitals, so both sides are
    // lowered first: 'B' is 66, and 66 + 32 is 'b'.
    for (auto* s : {&got, &want})
      for (char16_t& ch : *s)
        if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch + 32);
    EXPECT_EQ(got, want) << it.id;
  }
  // The lists, the check box and the radio buttons get their contents before the render, because
  // the golden image is compared with that state.
  SendDlgItemMessageW(dialog_, 106, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"First"));
  SendDlgItemMessageW(dialog_, 106, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Second"));
  SendDlgItemMessageW(dialog_, 107, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Choice"));
  SendDlgItemMessageW(dialog_, 107, CB_SETCURSEL, 0, 0);
  CheckDlgButton(dialog_, 101, BST_CHECKED);
  // Checks 103 and clears the rest of the range 102 to 103.
  CheckRadioButton(dialog_, 102, 103, 103);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 103), BST_CHECKED);
  EXPECT_TRUE(VxpRenderWindow(dialog_, u"C:\\controls.png")) << GetLastError();
  CheckGoldenPng(machine_.Map(u"C:\\controls.png"), "win_dialog_controls", 200);
}

TEST_F(ControlsTest, ClickOnACheckBoxFocusesItThenNotifiesBnClicked) {
  // The edit gets the focus before the log is cleared, so its EN_SETFOCUS is not counted but the
  // EN_KILLFOCUS caused by the click is. The list can be compared exactly because a button without
  // BS_NOTIFY does not report its own focus change.
  SetFocus(GetDlgItem(dialog_, 105));
  g_notes.clear();
  Click(101);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog_, 101));
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 101, BM_GETCHECK, 0, 0), BST_CHECKED);
  Strings want = {Note(105, EN_KILLFOCUS), Note(101, BN_CLICKED)};
  EXPECT_EQ(g_notes, want);
}

TEST_F(ControlsTest, TypedCharacterUpdatesThenChangesTheEdit) {
  SetFocus(GetDlgItem(dialog_, 105));
  g_notes.clear();
  VxpSendChar(u'x');
  VxpPumpMessages(0);
  EXPECT_EQ(g_notes, (Strings{Note(105, EN_UPDATE), Note(105, EN_CHANGE)}));
  WCHAR text[32];
  GetDlgItemTextW(dialog_, 105, text, 32);
  // Looks for the character anywhere, as the edit already holds "text" and the test does not fix
  // where the caret stands.
  EXPECT_NE(std::u16string(text).find(u'x'), std::u16string::npos);
}

TEST_F(ControlsTest, ComboSelectionByKeyNotifiesSelChange) {
  for (const char16_t* s : {u"One", u"Two", u"Three"})
    SendDlgItemMessageW(dialog_, 107, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  // Starts at item 0, so one press of the down key must end at item 1.
  SendDlgItemMessageW(dialog_, 107, CB_SETCURSEL, 0, 0);
  SetFocus(GetDlgItem(dialog_, 107));
  g_notes.clear();
  VxpSendKey(VK_DOWN, 0);
  VxpPumpMessages(0);
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 107, CB_GETCURSEL, 0, 0), 1);
  // Searches instead of comparing the whole log, since a combo box may send other notifications
  // around the selection change.
  EXPECT_NE(std::find(g_notes.begin(), g_notes.end(), Note(107, CBN_SELCHANGE)), g_notes.end());
  g_notes.clear();
  SendDlgItemMessageW(dialog_, 107, CB_SETCURSEL, 2, 0);
  EXPECT_EQ(g_notes, Strings{}) << "a program's selection notifies nothing";
}

TEST_F(ControlsTest, FocusChangeByTabKillsTheOldFocusBeforeSettingTheNew) {
  SetFocus(GetDlgItem(dialog_, 105));
  g_notes.clear();
  // The focus moves by a direct call, with no key sent. SetFocus delivers its messages before it
  // returns, so nothing has to be pumped before the log is read.
  SetFocus(GetDlgItem(dialog_, 110));
  EXPECT_EQ(g_notes, (Strings{Note(105, EN_KILLFOCUS), Note(110, EN_SETFOCUS)}));
}

// What OwnerDrawProc was asked to do, in order of arrival, as text such as "measure <type> <id>".
struct OwnerDraw {
  Strings events;
  UINT measuredHeight = 0;
};
// OwnerDrawProc uses this without a check, so it must point to a live record whenever the dialog
// can be measured or drawn.
OwnerDraw* g_owner_draw = nullptr;

// Measures list items 20 pixels high and paints each drawn item green.
INT_PTR OwnerDrawProc(HWND, UINT m, WPARAM, LPARAM l) {
  if (m == WM_INITDIALOG) return TRUE;
  if (m == WM_MEASUREITEM) {
    auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
    g_owner_draw->events.push_back("measure " + std::to_string(mi->CtlType) + " " +
                                   std::to_string(mi->CtlID));
    // The list takes its row height from this field when the message returns. With
    // LBS_OWNERDRAWFIXED one answer serves all the rows.
    mi->itemHeight = 20;
    return TRUE;
  }
  if (m == WM_DRAWITEM) {
    auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(l);
    // The cast makes the item number of an empty list read as -1 instead of 4294967295.
    g_owner_draw->events.push_back("draw " + std::to_string(di->CtlType) + " " +
                                   std::to_string(di->CtlID) + " " +
                                   std::to_string(static_cast<int>(di->itemID)));
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    FillRect(di->hDC, &di->rcItem, green);
    DeleteObject(green);
    return TRUE;
  }
  return FALSE;
}

TEST_F(ControlsTest, OwnerDrawItemsAreMeasuredThenDrawnByTheDialog) {
  HMODULE m = Module(u"owner.dll",
                     "VXPRES 1\n"
                     "DIALOG 1 0 0 120 90\n"
                     "  STYLE WS_POPUP | WS_VISIBLE\n"
                     "  FONT 8 \"MS Shell Dlg\"\n"
                     "  CONTROL \"\" 120 LISTBOX LBS_OWNERDRAWFIXED | LBS_HASSTRINGS 5 5 100 50\n"
                     "  CONTROL \"Owner\" 121 BUTTON BS_OWNERDRAW 5 60 50 14\n"
                     "END\n");
  OwnerDraw od;
  // Set before the dialog is created, because the list asks for its item height while it is being
  // made, ahead of WM_INITDIALOG.
  g_owner_draw = &od;
  HWND d = CreateDialogParamW(m, MAKEINTRESOURCEW(1), nullptr, OwnerDrawProc, 0);
  ASSERT_NE(d, nullptr) << GetLastError();
  made_.push_back(d);
  EXPECT_NE(std::find(od.events.begin(), od.events.end(),
                      "measure " + std::to_string(ODT_LISTBOX) + " 120"),
            od.events.end())
      << "a fixed owner-draw list measures its items when made";
  SendDlgItemMessageW(d, 120, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"one"));
  SendDlgItemMessageW(d, 120, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"two"));
  // Forgets earlier events, so the draws found below come from the render.
  od.events.clear();
  ASSERT_TRUE(VxpRenderWindow(d, u"C:\\owner.png"));
  g_owner_draw = nullptr;
  // "draw <ODT_LISTBOX> <id> <item>", "draw <ODT_BUTTON> <id> 0".
  for (const char* want : {"draw 2 120 0", "draw 2 120 1", "draw 4 121 0"})
    EXPECT_NE(std::find(od.events.begin(), od.events.end(), want), od.events.end()) << want;
  // The second item is drawn by the dialog in its 20-pixel row.
  POINT p{0, 0};
  // Turns the list's client origin into screen coordinates. Taking away the dialog's own screen
  // position then gives its place in the image.
  MapWindowPoints(GetDlgItem(d, 120), nullptr, &p, 1);
  RECT dr;
  GetWindowRect(d, &dr);
  // Rows are 20 pixels high, so the second covers 20 to 39 and y + 30 falls in its middle. The
  // green of RGB(0, 200, 0) reads as 0x00C800, as 200 is 0xC8.
  EXPECT_EQ(PngPixel(machine_.Map(u"C:\\owner.png"), p.x - dr.left + 10, p.y - dr.top + 30),
            0x00C800);
  FreeLibrary(m);
}

}  // namespace
