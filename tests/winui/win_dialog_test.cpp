// The dialog manager: dialogs from the DIALOG blocks of a resource module (the controls, their
// places in dialog units, WM_SETFONT before WM_INITDIALOG, the focus answer), DWLP_MSGRESULT,
// the dialog keyboard (Tab, Enter, Escape), nested modal loops ended by EndDialog, malformed
// templates, the resource reader's DIALOG and MENU blocks, menus and the recorded calls.
#include "tests/winui/win_fixture.h"

using namespace win_test;

namespace {

using Strings = std::vector<std::string>;

// Dialog 100 carries most tests. Its template order is also its Tab order, with item 12 (disabled)
// and item 13 (no WS_TABSTOP) there to be skipped, and its buttons use ids 1 and 2, the values of
// IDOK and IDCANCEL, which Enter, Escape and closing depend on. Dialog 200 is the inner one of the
// nested test, and 300 is a DIALOG resource given as raw data that is no valid template.
const char kModule[] =
    "VXPRES 1\n"
    "DIALOG 100 10 10 200 100\n"
    "  STYLE WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE\n"
    "  CAPTION \"Test dialog\"\n"
    "  FONT 8 \"MS Shell Dlg\"\n"
    "  CONTROL \"first\" 11 \"WinTestLog\" WS_TABSTOP 5 5 50 12\n"
    "  CONTROL \"disabled\" 12 \"WinTestLog\" WS_TABSTOP | WS_DISABLED 5 20 50 12\n"
    "  CONTROL \"no tab stop\" 13 \"WinTestLog\" 0 5 35 50 12\n"
    "  CONTROL \"third\" 14 \"WinTestLog\" WS_TABSTOP 5 50 50 12\n"
    "  CONTROL \"OK\" 1 \"WinTestButton\" WS_TABSTOP 140 5 50 14\n"
    "  CONTROL \"Cancel\" 2 \"WinTestButton\" WS_TABSTOP 140 25 50 14\n"
    "END\n"
    "DIALOG 200 0 0 100 50\n"
    "  CAPTION \"Inner\"\n"
    "END\n"
    "RCDATA DIALOG 300 0100\n"
    "MENU 400\n"
    "  POPUP \"File\"\n"
    "    MENUITEM \"Open\" 101\n"
    "    MENUITEM SEPARATOR\n"
    "    MENUITEM \"Gone\" 102 GRAYED\n"
    "  END\n"
    "  MENUITEM \"Help\" 103 CHECKED\n"
    "END\n";

// A push button as the dialog manager sees one: it says so in WM_GETDLGCODE.
LRESULT TestButton(HWND h, UINT m, WPARAM w, LPARAM l) {
  // DLGC_UNDEFPUSHBUTTON tells the dialog manager that this control is a push button, so Enter
  // presses it while it has the focus; WinTestLog controls say nothing of the kind, and Enter
  // there falls to the default button.
  if (m == WM_GETDLGCODE) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
  return LogProc(h, m, w, l);
}

// What LogDialog returns for WM_INITDIALOG; SetUp puts it back to TRUE for each test.
INT_PTR g_init_answer = TRUE;
// The lParam and wParam of the last WM_INITDIALOG that LogDialog saw; each new dialog overwrites
// them.
LPARAM g_init_param = 0;
HWND g_init_focus = nullptr;

// Logs what a dialog procedure sees; answers WM_USER+100 through DWLP_MSGRESULT.
INT_PTR LogDialog(HWND h, UINT m, WPARAM w, LPARAM l) {
  // The return value says whether the message was handled, not what its result is, so FALSE leaves
  // the message to the dialog manager's default handling.
  switch (m) {
    case WM_SETFONT: Log().push_back("dlg:WM_SETFONT"); return FALSE;
    case WM_INITDIALOG:
      Log().push_back("dlg:WM_INITDIALOG");
      g_init_param = l;
      g_init_focus = reinterpret_cast<HWND>(w);
      return g_init_answer;
    case WM_COMMAND:
      // The low word is the control or command id. The notification code in the high word is
      // dropped, so Escape and a press of Cancel log the same entry.
      Log().push_back("dlg:WM_COMMAND " + std::to_string(LOWORD(w)));
      return TRUE;
    case WM_USER + 100:
      // The result travels in DWLP_MSGRESULT and TRUE makes it count: the sender gets 1234, not 1.
      SetWindowLongPtrW(h, DWLP_MSGRESULT, 1234);
      return TRUE;
    // For the WM_CTLCOLOR messages the return value is itself the result, so DWLP_MSGRESULT is not
    // used.
    case WM_CTLCOLORSTATIC: return 0x5678;
    default: return FALSE;
  }
}

class DialogTest : public WinTest {
 protected:
  void SetUp() override {
    // The base goes first: it empties the log and registers WinTestLog, the class that the
    // template's plain controls name.
    WinTest::SetUp();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = TestButton;
    wc.lpszClassName = u"WinTestButton";
    // The result is not checked, because the class may be left from an earlier test in the same
    // process.
    RegisterClassExW(&wc);
    module_ = Module(u"dlg.dll", kModule);
    g_init_answer = TRUE;
  }
  void TearDown() override {
    // The base destroys the windows in made_ first, and only then is the module they were made
    // from released.
    WinTest::TearDown();
    if (module_) FreeLibrary(module_);
  }
  // Makes a modeless dialog run by LogDialog and hands it to made_ for TearDown to destroy. 0x77
  // is a marker that must come back as the lParam of WM_INITDIALOG. A failed creation is reported
  // but does not stop the test, so a caller that goes on to use the window should assert on it.
  HWND Dialog(int id = 100) {
    HWND d = CreateDialogParamW(module_, MAKEINTRESOURCEW(id), nullptr, LogDialog, 0x77);
    EXPECT_NE(d, nullptr) << GetLastError();
    made_.push_back(d);
    return d;
  }
  HMODULE module_ = nullptr;
};

TEST_F(DialogTest, TemplateMakesTheControlsInOrderThenInitDialogWithTheFocusAnswer) {
  HWND d = Dialog();
  ASSERT_NE(d, nullptr);
  Strings log = Take();
  auto font = std::find(log.begin(), log.end(), "dlg:WM_SETFONT");
  auto init = std::find(log.begin(), log.end(), "dlg:WM_INITDIALOG");
  ASSERT_NE(font, log.end());
  // Both entries must be found before their positions are compared: a missing WM_INITDIALOG would
  // stand at end(), behind any WM_SETFONT, and the comparison would pass.
  ASSERT_NE(init, log.end());
  EXPECT_LT(font - log.begin(), init - log.begin()) << "WM_SETFONT comes before WM_INITDIALOG";
  EXPECT_EQ(g_init_param, 0x77);
  EXPECT_EQ(g_init_focus, GetDlgItem(d, 11)) << "wParam: the first tab stop";
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 11)) << "TRUE: the dialog manager gave it the focus";
  // Every control, in template order, with its id, text and place in dialog units.
  const int ids[] = {11, 12, 13, 14, 1, 2};
  // GW_CHILD gives the topmost child and GW_HWNDNEXT the next one below it, so this walk also
  // shows that the first control of the template is on top.
  HWND c = GetWindow(d, GW_CHILD);
  for (int id : ids) {
    ASSERT_NE(c, nullptr) << id;
    EXPECT_EQ(GetDlgCtrlID(c), id);
    c = GetWindow(c, GW_HWNDNEXT);
  }
  // The walk must be used up after the six ids, or the dialog has a control that the template does
  // not list.
  EXPECT_EQ(c, nullptr);
  WCHAR text[32];
  GetDlgItemTextW(d, 13, text, 32);
  EXPECT_EQ(std::u16string(text), u"no tab stop");
  GetWindowTextW(d, text, 32);
  EXPECT_EQ(std::u16string(text), u"Test dialog");
  // Place and size convert each on their own, as the dialog manager does.
  RECT want{140, 25, 50, 14};
  // The right and bottom fields hold the width 50 and height 14, not edges. Each field is scaled
  // by itself, so a size mapped this way can differ by rounding from the difference of two mapped
  // edges.
  ASSERT_TRUE(MapDialogRect(d, &want));
  RECT got{};
  GetWindowRect(GetDlgItem(d, 2), &got);
  // GetWindowRect answers in screen coordinates. Treating the RECT as two points moves both
  // corners into the dialog's client area, where the template's places are measured.
  MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&got), 2);
  EXPECT_EQ(got.left, want.left);
  EXPECT_EQ(got.top, want.top);
  EXPECT_EQ(got.right - got.left, want.right);
  EXPECT_EQ(got.bottom - got.top, want.bottom);
  EXPECT_GT(want.right, 50) << "dialog units are wider than pixels";
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 12)));
  EXPECT_EQ(GetDlgItem(d, 99), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
}

INT_PTR FocusThird(HWND h, UINT m, WPARAM, LPARAM) {
  if (m != WM_INITDIALOG) return FALSE;
  SetFocus(GetDlgItem(h, 14));
  return FALSE;  // it chose the focus itself
}

TEST_F(DialogTest, FalseFromInitDialogKeepsTheFocusTheProcedureChose) {
  HWND d = CreateDialogParamW(module_, MAKEINTRESOURCEW(100), nullptr, FocusThird, 0);
  ASSERT_NE(d, nullptr);
  // Dialog() would install LogDialog, so this window is made directly and has to be added to made_
  // by hand.
  made_.push_back(d);
  EXPECT_TRUE(IsWindowVisible(d));
  // Item 14 tells the two outcomes apart: the dialog manager's own choice would have been item 11,
  // the first tab stop.
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 14)) << "showing the dialog does not move it";
}

// Keeps what the dialog procedure logged. Controls made from a template write to the same log,
// under "?" because they never pass through Make, and rfind at position 0 is a test for the
// prefix.
Strings DialogOnly(const Strings& log) {
  Strings r;
  for (const std::string& s : log)
    if (s.rfind("dlg:", 0) == 0) r.push_back(s);
  return r;
}

TEST_F(DialogTest, AnswersComeFromMsgResultExceptForTheDirectOnes) {
  HWND d = Dialog();
  EXPECT_EQ(SendMessageW(d, WM_USER + 100, 0, 0), 1234);
  EXPECT_EQ(SendMessageW(d, WM_CTLCOLORSTATIC, 0, 0), 0x5678) << "WM_CTLCOLOR* answers itself";
  // SetWindowLongPtrW returns the previous value, so 0 shows that DWLP_USER starts out empty.
  EXPECT_EQ(SetWindowLongPtrW(d, DWLP_USER, 99), 0);
  EXPECT_EQ(GetWindowLongPtrW(d, DWLP_USER), 99);
  EXPECT_EQ(GetWindowLongPtrW(d, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(LogDialog));
  SetWindowLongPtrW(d, GWLP_USERDATA, 5);
  EXPECT_EQ(GetWindowLongPtrW(d, DWLP_USER), 99) << "GWLP_USERDATA is a long of its own";
  Take();
  SendMessageW(d, WM_CLOSE, 0, 0);
  // Pumping lets the command arrive whether WM_CLOSE sends it or posts it.
  VxpPumpMessages(0);
  EXPECT_EQ(DialogOnly(Take()), (Strings{"dlg:WM_COMMAND 2"})) << "closing is IDCANCEL";
  // LogDialog only logs the command, and nothing else destroys a modeless dialog on IDCANCEL.
  EXPECT_TRUE(IsWindow(d));
}

TEST_F(DialogTest, TabEnterAndEscapeWorkThroughIsDialogMessage) {
  HWND d = Dialog();
  VxpPumpMessages(0);
  // The steps build on each other: each starts from the focus the one before left, the first from
  // item 11, where creation put it. Tab goes 11, 14, 1, 2 and back to 11; Shift+Tab then steps
  // back over the wrap to 2.
  struct Step {
    UINT vk;
    UINT flags;
    int focus;  // the item with the focus after the key
  };
  const Step steps[] = {
      {VK_TAB, 0, 14},  // past the disabled and the non-tab-stop controls
      {VK_TAB, 0, 1},
      {VK_TAB, 0, 2},
      {VK_TAB, 0, 11},  // wraps
      {VK_TAB, VXP_KEY_SHIFT, 2},
  };
  for (const Step& s : steps) {
    VxpSendKey(s.vk, s.flags);
    // The focus moves when the key message is processed, not when the key is sent, so each key is
    // pumped before the check.
    VxpPumpMessages(0);
    EXPECT_EQ(GetFocus(), GetDlgItem(d, s.focus)) << s.focus;
  }
  // Drops what the Tab steps logged, leaving only the commands of the next three keys.
  Take();
  VxpSendKey(VK_RETURN, 0);  // the focus is on Cancel, a push button
  VxpPumpMessages(0);
  SetFocus(GetDlgItem(d, 14));
  VxpSendKey(VK_RETURN, 0);  // not a button: the default, IDOK
  VxpPumpMessages(0);
  VxpSendKey(VK_ESCAPE, 0);
  VxpPumpMessages(0);
  Strings commands;
  for (const std::string& s : Take())
    if (s.rfind("dlg:WM_COMMAND", 0) == 0) commands.push_back(s);
  // In order: Enter on the focused Cancel gives 2, Enter on item 14 gives the default 1, and
  // Escape gives 2 wherever the focus is.
  EXPECT_EQ(commands, (Strings{"dlg:WM_COMMAND 2", "dlg:WM_COMMAND 1", "dlg:WM_COMMAND 2"}));
  // The focus is still on item 14, so Enter would again look for the default button, which can now
  // not be pressed.
  EnableWindow(GetDlgItem(d, 1), FALSE);
  VxpSendKey(VK_RETURN, 0);
  VxpPumpMessages(0);
  for (const std::string& s : Take())
    EXPECT_NE(s, "dlg:WM_COMMAND 1") << "a disabled default button is not pressed";
}

// What the test and its two dialog procedures share. ownerEnabledInside and innerResult start at
// values the test does not accept, so a procedure that never runs makes it fail.
struct Nested {
  HMODULE module;
  HWND outer = nullptr;
  HWND owner = nullptr;
  bool ownerEnabledInside = true;
  INT_PTR innerResult = 0;
};
// Dialog procedures are plain functions without a context of their own, so they reach the test's
// Nested through this pointer; it is set only around the outer DialogBoxParamW.
Nested* g_nested = nullptr;

INT_PTR InnerProc(HWND h, UINT m, WPARAM, LPARAM) {
  if (m == WM_INITDIALOG) {
    // Posted, so that the EndDialog calls are made from the running inner loop and not while the
    // dialog is still being created.
    PostMessageW(h, WM_APP + 1, 0, 0);
    return TRUE;
  }
  if (m == WM_APP + 1) {
    EndDialog(g_nested->outer, 7);  // ends the outer loop only once this one returns
    // The inner loop is the one on top of the stack, so it returns first, giving 5 to OuterProc;
    // only then can the outer loop see that it was ended and return 7.
    EndDialog(h, 5);
    return TRUE;
  }
  return FALSE;
}

INT_PTR OuterProc(HWND h, UINT m, WPARAM, LPARAM) {
  if (m == WM_INITDIALOG) {
    g_nested->outer = h;
    PostMessageW(h, WM_APP, 0, 0);
    return TRUE;
  }
  if (m == WM_APP) {
    g_nested->ownerEnabledInside = IsWindowEnabled(g_nested->owner) != FALSE;
    // Blocks until the inner dialog ends, so this WM_APP is still being handled while InnerProc
    // ends the outer dialog.
    g_nested->innerResult = DialogBoxParamW(g_nested->module, MAKEINTRESOURCEW(200), h,
                                            InnerProc, 0);
    return TRUE;
  }
  return FALSE;
}

TEST_F(DialogTest, NestedModalLoopsEndInTheirOwnOrder) {
  Nested n{module_};
  n.owner = Make("owner", WS_OVERLAPPED | WS_VISIBLE, nullptr, 0, 0, 300, 300);
  g_nested = &n;
  INT_PTR r = DialogBoxParamW(module_, MAKEINTRESOURCEW(100), n.owner, OuterProc, 0);
  g_nested = nullptr;
  EXPECT_EQ(n.innerResult, 5) << "the inner loop ended with its own result";
  EXPECT_EQ(r, 7) << "the outer EndDialog took effect after the inner loop returned";
  EXPECT_FALSE(n.ownerEnabledInside) << "the owner is disabled while the dialog runs";
  EXPECT_TRUE(IsWindowEnabled(n.owner)) << "and enabled again after";
  EXPECT_FALSE(IsWindow(n.outer)) << "a modal dialog is destroyed when its loop ends";
  // A missing template gives -1 with no dialog made. OuterProc is therefore never called here,
  // which matters because g_nested is already null.
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(999), nullptr, OuterProc, 0), -1);
}

// Ends the dialog before its modal loop has started; the result 3 must be kept until
// DialogBoxParamW returns.
INT_PTR EndAtOnce(HWND h, UINT m, WPARAM, LPARAM) {
  if (m == WM_INITDIALOG) EndDialog(h, 3);
  return FALSE;
}

// Stands in for a user: when the modal loop has nothing to take, it sends Escape, but only if the
// active window has a Cancel item.
void ClickCancelWhenIdle(void*) {
  HWND d = GetActiveWindow();
  if (HWND cancel = GetDlgItem(d, 2)) {
    VxpSendKey(VK_ESCAPE, 0);
    (void)cancel;
  }
}

INT_PTR EndOnCommand(HWND h, UINT m, WPARAM w, LPARAM) {
  // The command id becomes the dialog's result, so Escape, arriving as WM_COMMAND with id 2, makes
  // DialogBoxParamW return IDCANCEL.
  if (m == WM_COMMAND) EndDialog(h, LOWORD(w));
  return FALSE;
}

TEST_F(DialogTest, ModalLoopEndsFromInitDialogOrFromInputGivenWhenIdle) {
  // No hook is set yet and no input is queued, so this call returns only because the loop notices
  // the earlier EndDialog.
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(100), nullptr, EndAtOnce, 0), 3);
  VxpSetIdleHook(ClickCancelWhenIdle, nullptr);
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(100), nullptr, EndOnCommand, 0), IDCANCEL);
  VxpSetIdleHook(nullptr, nullptr);
}

TEST_F(DialogTest, MalformedOrMissingTemplatesFailCleanly) {
  SetLastError(0);
  EXPECT_EQ(CreateDialogParamW(module_, MAKEINTRESOURCEW(300), nullptr, LogDialog, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  // Item 300 exists but cannot be read as a template, while 301 is not in the module at all; the
  // two cases are told apart by the last error.
  EXPECT_EQ(CreateDialogParamW(module_, MAKEINTRESOURCEW(301), nullptr, LogDialog, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // A template whose item names a class nobody registered.
  HMODULE m = Module(u"bad.dll",
                     "VXPRES 1\nDIALOG 1 0 0 10 10\n  CONTROL \"x\" 5 \"NoSuchClass\" 0 0 0 5 5\n"
                     "END\n");
  // One control that cannot be made fails the whole dialog, so the caller gets null and not a
  // dialog with a gap.
  EXPECT_EQ(CreateDialogParamW(m, MAKEINTRESOURCEW(1), nullptr, LogDialog, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  // TearDown releases only module_, so this second module is freed here.
  FreeLibrary(m);
}

TEST_F(DialogTest, ResourceReaderNamesTheBadLineOfABlock) {
  struct Case {
    const char* text;
    DWORD line;
  };
  const Case cases[] = {
      {"VXPRES 1\nDIALOG 1 0 0 10 10\n  CAPTION \"x\"\n", 3},           // no END
      {"VXPRES 1\nDIALOG 1 0 0 10 10\n  CONTROL \"x\" 1 WIDGET 0 0 0 5 5\nEND\n", 3},
      {"VXPRES 1\nDIALOG 1 0 0 10 10\n  STYLE WS_POPUP | WS_NOPE\nEND\n", 3},
      {"VXPRES 1\nDIALOG 1 0 0 10 10\n  CONTROL \"x\" 1 EDIT 0 0 0 5\nEND\n", 3},
      {"VXPRES 1\nDIALOG 1 0 0 10\n", 2},
      {"VXPRES 1\nDIALOG 1 0 0 10 10\nEND\nDIALOG 1 0 0 10 10\nEND\n", 5},  // duplicate
      {"VXPRES 1\nMENU 1\n  POPUP \"a\"\n    MENUITEM \"b\" 5\n  END\n", 5},  // menu not closed
      {"VXPRES 1\nMENU 1\n  MENUITEM \"b\" 5 BOLD\nEND\n", 3},
      {"VXPRES 1\nBITMAP 1 \"missing.bmp\"\n", 2},
  };
  for (const Case& c : cases) {
    vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\check.res"), c.text);
    // Starts at 0, which no case expects, so a reader that leaves the line unset is noticed.
    DWORD line = 0;
    EXPECT_EQ(VxpCheckResourceFile(u"C:\\check.res", &line), static_cast<DWORD>(ERROR_BAD_FORMAT))
        << c.text;
    EXPECT_EQ(line, c.line) << c.text;
  }
}

TEST_F(DialogTest, MenusLoadFromTheirBlockAndPopupChoicesComeFromTheScript) {
  HMENU menu = LoadMenuW(module_, MAKEINTRESOURCEW(400));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  HMENU file = GetSubMenu(menu, 0);
  ASSERT_NE(file, nullptr);
  // The separator counts as an item and takes position 1, which is why the next checks use
  // positions and not ids for it.
  EXPECT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetMenuItemID(file, 0), 101u);
  EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  // Looking up by command searches the submenus too: item 102 is in File but is found through the
  // top menu.
  EXPECT_EQ(GetMenuState(menu, 102, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  // The return value is the state before the call, here the CHECKED from the resource block.
  EXPECT_EQ(CheckMenuItem(menu, 103, MF_UNCHECKED), MF_CHECKED);
  WCHAR text[16];
  EXPECT_EQ(GetMenuStringW(menu, 101, text, 16, MF_BYCOMMAND), 4);
  EXPECT_EQ(std::u16string(text), u"Open");
  VxpClearRecordedCalls();
  // One entry for each TrackPopupMenu call below: 101 is chosen and returned, 102 is grayed and
  // gives 0, and 0 means that nothing is chosen.
  const UINT script[] = {101, 102, 0};
  VxpScriptMenuCommands(script, 3);
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 10, 20, 0, nullptr, nullptr), 101);
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 10, 20, 0, nullptr, nullptr), 0)
      << "a grayed item cannot be chosen";
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 10, 20, 0, nullptr, nullptr), 0);
  // A null buffer of size 0 asks only for the number of recorded calls.
  EXPECT_EQ(VxpGetRecordedCalls(nullptr, 0), 3u);
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(DestroyMenu(menu));
  EXPECT_EQ(GetMenuItemCount(file), -1) << "the submenus go with their menu";
}

TEST_F(DialogTest, HelpBeepsAndLookupsAreRecorded) {
  VxpClearRecordedCalls();
  HWND d = Dialog();
  EXPECT_TRUE(WinHelpW(d, u"C:\\help\\x.hlp", HELP_CONTEXT, 42));
  EXPECT_TRUE(MessageBeep(MB_ICONWARNING));
  // A null class matches any class, so the caption alone finds the dialog.
  EXPECT_EQ(FindWindowW(nullptr, u"test DIALOG"), d) << "captions compare without case";
  EXPECT_EQ(FindWindowW(u"NoSuchClass", nullptr), nullptr);
  WCHAR buf[512];
  EXPECT_EQ(VxpGetRecordedCalls(buf, 512), 4u);
  // One line per call: the name, then the arguments, each after a tab. Null strings leave an empty
  // field and numbers are in hex, so 42 appears as 0x2A. The lookup that found nothing is recorded
  // as well.
  EXPECT_EQ(std::u16string(buf),
            u"WinHelpW\tC:\\help\\x.hlp\t0x1\t0x2A\nMessageBeep\t0x30\n"
            u"FindWindowW\t\ttest DIALOG\nFindWindowW\tNoSuchClass\t\n");
  // Five places hold four characters and the terminator. The count is still the full 4, so reading
  // neither shortens it nor clears the record.
  EXPECT_EQ(VxpGetRecordedCalls(buf, 5), 4u);
  EXPECT_EQ(std::u16string(buf), u"WinH") << "cut to the buffer";
}

}  // namespace
