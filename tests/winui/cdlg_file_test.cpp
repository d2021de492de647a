// The old-style file dialogs driven as a user would: a script run by the idle hook types into
// the name edit, clicks the lists and presses OK; a caller's hook keeps the dialog open or
// acts itself; the answer, the error codes and the bounded writes into the caller's buffers.
#include <functional>

#include "tests/winui/win_fixture.h"
#include "tests/winui/win_golden.h"
#include "vxp/commctrl.h"
#include "vxp/commdlg.h"
#include "vxp/file.h"
#include "vxp/sync.h"

using namespace win_test;

namespace {

using Strings = std::vector<std::u16string>;
using Step = std::function<void(HWND)>;

// The user's steps, one per idle turn of the dialog's loop; past the last one Cancel is
// pressed so that a dialog that stays open by mistake cannot hang the test.
struct Script {
  std::vector<Step> steps;
  // RunScript advances this before it calls the step, so if a step runs a nested message loop, a
  // further idle turn takes the following step and does not repeat the current one.
  size_t next = 0;
  // Set only when an idle turn finds no step left, which means the dialog was still open after the
  // whole script. Tests for an accepted name expect false, tests for a refused name expect true.
  bool ranOut = false;
  bool lostActivation = false;  // the dialog was not the active window when the user acted
};

// Callback for EnumThreadWindows: returning FALSE stops the walk, so the first visible top-level
// window is stored. If none is visible the caller's handle stays as it was.
BOOL FirstVisible(HWND h, LPARAM found) {
  if (!IsWindowVisible(h)) return TRUE;
  *reinterpret_cast<HWND*>(found) = h;
  return FALSE;
}

// Idle hook installed by FileDialogTest::Run, with the Script as its context. It hands the step
// the active window, so steps look up controls by id at the moment they run and need no handle in
// advance.
void RunScript(void* context) {
  auto* s = static_cast<Script*>(context);
  HWND d = GetActiveWindow();
  if (!d) {
    s->lostActivation = true;
    // The fallback lets the script go on and finish even without an active window; the flag keeps
    // the fact for the test to check.
    EnumThreadWindows(GetCurrentThreadId(), FirstVisible, reinterpret_cast<LPARAM>(&d));
  }
  // No window at all yet: return without using up a step, so the script waits for a later idle
  // turn.
  if (!d) return;
  if (s->next < s->steps.size()) {
    s->steps[s->next++](d);
    return;
  }
  s->ranOut = true;
  // Posted and not sent, so the hook returns to the dialog's loop before Cancel is handled.
  PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
}

// Cuts each UTF-16 unit down to a char, which is enough for the ASCII paths printed in failure
// messages.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

std::u16string Text(HWND d, int id) {
  // The zeroed buffer gives an empty string when there is nothing to read; text beyond 1023
  // characters is cut.
  WCHAR buf[1024] = {};
  GetDlgItemTextW(d, id, buf, 1024);
  return buf;
}

// Reads a list box or, with combo set, a combo box; the two use different messages for the same
// job. An error count of -1 or a count of 0 gives an empty result, since the loop does not run.
Strings ListItems(HWND d, int id, bool combo = false) {
  Strings out;
  LRESULT n = SendDlgItemMessageW(d, id, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    // LB_GETTEXT and CB_GETLBTEXT take no buffer size, so an item must fit in 300 characters with
    // its terminator.
    WCHAR buf[300] = {};
    SendDlgItemMessageW(d, id, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
                        reinterpret_cast<LPARAM>(buf));
    out.emplace_back(buf);
  }
  return out;
}

// Typing: the focus to the name edit, its text selected, each character as a key.
Step Type(std::u16string text) {
  // The text is captured by value because the step runs later, from the idle hook, when the
  // argument of Type is gone.
  return [text](HWND d) {
    HWND edit = GetDlgItem(d, edt1);
    // VxpSendChar names no window, so the focus decides which control receives the characters.
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    // With the old text selected, the first character typed replaces it. An empty text has no such
    // character, so the selection has to be deleted explicitly.
    if (text.empty()) SendMessageW(edit, WM_CLEAR, 0, 0);
    for (char16_t c : text) VxpSendChar(c);
  };
}

Step Click(int id) {
  // The point lies a few pixels inside the control's corner, so the control has to be larger than
  // that and not covered there.
  return [id](HWND d) { VxpSendMouseClick(GetDlgItem(d, id), 4, 4, VXP_MOUSE_LEFT); };
}

// A click on item index of a list box, with Ctrl held when asked, or a double click.
Step ClickItem(int list, int index, bool control = false, bool twice = false) {
  return [=](HWND d) {
    HWND lb = GetDlgItem(d, list);
    RECT r{};
    // The rectangle is in the list box's client coordinates and follows its scrolling, so the item
    // must be in view for the click to land on it. Nothing here scrolls to it.
    SendMessageW(lb, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    // Ctrl goes down before the click and up after it; left down, it would change the meaning of
    // every later click and key in the script.
    if (control) VxpSendKey(VK_CONTROL, VXP_KEY_DOWN_ONLY);
    VxpSendMouseClick(lb, r.left + 3, (r.top + r.bottom) / 2,
                      VXP_MOUSE_LEFT | (twice ? VXP_MOUSE_DOUBLE : 0));
    if (control) VxpSendKey(VK_CONTROL, VXP_KEY_UP_ONLY);
  };
}

// Fixture that holds one OPENFILENAMEW record and its buffers. SetUp fills in a plain valid
// record, a test changes the fields it is about, and Open or Save runs the modal dialog with a
// Script acting as the user.
class FileDialogTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    // Tests click these files and folders by their position in the sorted lists, so adding one
    // here can shift the indexes they use. In C:\data the pattern *.vst gives A.vst at 0 and b.vst
    // at 1.
    for (const char16_t* f : {u"C:\\data\\b.vst", u"C:\\data\\A.vst", u"C:\\data\\c.txt",
                              u"C:\\data\\sub\\deep.vst", u"C:\\data\\Zeta\\z.vst",
                              u"C:\\top.vst"})
      vrax_test::TestMachine::WriteFile(machine_.Map(f), "x");
    // Differs from lpstrInitialDir below, so a test can tell whether the dialog took its folder
    // from the record and whether it moved the process's current folder.
    SetCurrentDirectoryW(u"C:\\");
    VxpClearRecordedMessageBoxes();
    VxpScriptMessageBoxAnswers(nullptr, 0);
    ofn_.lStructSize = sizeof ofn_;
    // Pairs of label and pattern, each string ended by a zero. The literal's own terminator
    // supplies the second zero that closes the list.
    ofn_.lpstrFilter = u"Settings (*.vst)\0*.vst\0All files (*.*)\0*.*\0";
    // Filter indexes count from 1; 0 stands for the custom filter.
    ofn_.nFilterIndex = 1;
    // An empty name, so the dialog starts with the pattern in the edit. A test that opens several
    // dialogs clears this again when the last answer must not become the next initial name.
    file_[0] = 0;
    ofn_.lpstrFile = file_;
    ofn_.nMaxFile = 260;
    ofn_.lpstrFileTitle = title_;
    ofn_.nMaxFileTitle = 64;
    ofn_.lpstrInitialDir = u"C:\\data";
  }
  void TearDown() override {
    VxpScriptMessageBoxAnswers(nullptr, 0);
    // An accepted dialog can leave the process in the folder it showed, so the current folder is
    // put back for whatever runs next.
    SetCurrentDirectoryW(u"C:\\");
    WinTest::TearDown();
  }
  BOOL Open(Script& s) { return Run(s, false); }
  BOOL Save(Script& s) { return Run(s, true); }
  // The dialog is modal: the whole script runs inside the Get...FileNameW call, and the answer is
  // known when it returns. That is why steps may capture the test's locals by reference.
  BOOL Run(Script& s, bool save) {
    VxpSetIdleHook(RunScript, &s);
    BOOL r = save ? GetSaveFileNameW(&ofn_) : GetOpenFileNameW(&ofn_);
    // The hook holds a pointer to the caller's Script, so it is removed before that Script can go
    // out of scope.
    VxpSetIdleHook(nullptr, nullptr);
    return r;
  }
  std::vector<std::u16string> Boxes() {
    std::vector<VxpMessageBoxRecord> recs(8);
    DWORD n = VxpGetRecordedMessageBoxes(recs.data(), 8);
    std::vector<std::u16string> out;
    // Bounded by both numbers, so a count above the eight records asked for cannot index past the
    // vector.
    for (DWORD i = 0; i < n && i < 8; ++i) out.emplace_back(recs[i].text);
    return out;
  }
  OPENFILENAMEW ofn_{};
  // Longer than the 260 given as nMaxFile, so a test can look at the characters behind the limit.
  // Not initialised beyond the first character that SetUp writes.
  WCHAR file_[300];
  WCHAR title_[64];
};

TEST_F(FileDialogTest, StandardDialogListsTheFolderAndAnswersTheTypedName) {
  Strings files, folders, types, drives;
  std::u16string edit, caption, current;
  LRESULT folderSel = -1;
  // The first step only reads, before anything is typed, so these values are the dialog's initial
  // state. The results are compared after the dialog has closed.
  Script s{{[&](HWND d) {
              files = ListItems(d, lst1);
              folders = ListItems(d, lst2);
              folderSel = SendDlgItemMessageW(d, lst2, LB_GETCURSEL, 0, 0);
              types = ListItems(d, cmb1, true);
              drives = ListItems(d, cmb2, true);
              edit = Text(d, edt1);
              current = Text(d, stc1);
              WCHAR c[64] = {};
              GetWindowTextW(d, c, 64);
              caption = c;
            },
            Type(u"b.vst"), Click(IDOK)}};
  ASSERT_TRUE(Open(s));
  EXPECT_FALSE(s.ranOut);
  EXPECT_EQ(files, (Strings{u"A.vst", u"b.vst"})) << "the pattern's files, sorted without case";
  // The list holds the drive root, then the folders down to the current one, then its subfolders.
  // Item 1 is therefore the current folder, and items 2 and 3 are what it contains.
  EXPECT_EQ(folders, (Strings{u"c:\\", u"data", u"sub", u"Zeta"}));
  EXPECT_EQ(folderSel, 1) << "the current folder is selected";
  EXPECT_EQ(types, (Strings{u"Settings (*.vst)", u"All files (*.*)"}));
  EXPECT_EQ(drives, (Strings{u"c:"}));
  EXPECT_EQ(edit, u"*.vst") << "without a name the edit shows the pattern";
  EXPECT_EQ(current, u"C:\\data");
  EXPECT_EQ(caption, u"Open");
  EXPECT_EQ(std::u16string(file_), u"C:\\data\\b.vst");
  // "C:\data\" takes characters 0 to 7, so the name starts at 8; "b." takes 8 and 9, so the
  // extension starts at 10.
  EXPECT_EQ(ofn_.nFileOffset, 8);
  EXPECT_EQ(ofn_.nFileExtension, 10);
  EXPECT_EQ(std::u16string(title_), u"b.vst");
  EXPECT_EQ(ofn_.nFilterIndex, 1u);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  WCHAR cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  EXPECT_EQ(std::u16string(cwd), u"C:\\data") << "the dialog leaves the process in the folder";
}

TEST_F(FileDialogTest, TypedNamesAreCompletedWithTheFolderAndTheDefaultExtension) {
  struct Case {
    const char16_t* typed;
    const char16_t* path;  // null: refused, the dialog stays open
    // Whether OFN_EXTENSIONDIFFERENT is expected back. The comparison ignores case: up.VST with
    // the default extension vst leaves it clear.
    bool extensionDifferent;
    const char16_t* defExt = u"vst";
  };
  const Case cases[] = {
      {u"report", u"C:\\data\\report.vst", false},
      {u"memo", u"C:\\data\\memo.tex", false, u"text"},  // three characters at most
      {u"memo.", u"C:\\data\\memo", true},  // the dot says: no extension
      {u"report.txt", u"C:\\data\\report.txt", true},
      {u"sub\\deep", u"C:\\data\\sub\\deep.vst", false},
      {u"\\top", u"C:\\top.vst", false},
      {u"..\\up.VST", u"C:\\up.VST", false},
      {u"C:\\data\\Zeta\\z.vst", u"C:\\data\\Zeta\\z.vst", false},
      {u"..\\..\\..\\escape", nullptr, false},
      {u"bad|name", nullptr, false},
  };
  for (const Case& c : cases) {
    SetCurrentDirectoryW(u"C:\\");
    ofn_.lpstrDefExt = c.defExt;
    // Set again for each case because the dialog writes result bits into Flags; an
    // OFN_EXTENSIONDIFFERENT left from the case before would spoil the check.
    ofn_.Flags = OFN_HIDEREADONLY;
    file_[0] = 0;
    VxpClearRecordedMessageBoxes();
    Script s{{Type(c.typed), Click(IDOK)}};
    BOOL r = Save(s);
    if (c.path) {
      EXPECT_TRUE(r) << Narrow(c.path);
      EXPECT_EQ(std::u16string(file_), c.path);
      EXPECT_EQ((ofn_.Flags & OFN_EXTENSIONDIFFERENT) != 0, c.extensionDifferent) << Narrow(c.path);
    } else {
      // The script has no step left after the refused OK, so RunScript cancels: the result is
      // FALSE with error 0, the same as a user's Cancel.
      EXPECT_FALSE(r);
      EXPECT_TRUE(s.ranOut) << "a refused name keeps the dialog open";
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_NE(Boxes()[0].find(u"not valid"), std::u16string::npos);
      EXPECT_EQ(CommDlgExtendedError(), 0u);
    }
  }
}

TEST_F(FileDialogTest, FolderListDoubleClicksAndFolderNamesChangeTheFolder) {
  Strings inSub, atRoot;
  std::u16string current;
  // Positions refer to the list as it stands at that step: "sub" is item 2 after "c:\" and "data".
  // Each double click or accepted folder name refills the list before the next step reads it.
  Script s{{ClickItem(lst2, 2, false, true),  // "sub"
            [&](HWND d) {
              inSub = ListItems(d, lst2);
              current = Text(d, stc1);
            },
            ClickItem(lst2, 0, false, true),  // "c:\"
            [&](HWND d) { atRoot = ListItems(d, lst2); },
            Type(u"data"), Click(IDOK),  // a folder name with OK changes into it
            Type(u"Zeta"), Click(IDOK), Type(u"z.vst"), Click(IDOK)}};
  // The final z.vst exists only in Zeta, so with this flag the last OK succeeds only if the folder
  // names typed before it really moved the dialog there.
  ofn_.Flags = OFN_FILEMUSTEXIST;
  ASSERT_TRUE(Open(s));
  EXPECT_EQ(inSub, (Strings{u"c:\\", u"data", u"sub"}));
  EXPECT_EQ(current, u"C:\\data\\sub");
  ASSERT_GE(atRoot.size(), 2u);
  EXPECT_EQ(atRoot[0], u"c:\\");
  // Searched for and not compared as a whole list, because the root may hold other folders besides
  // data.
  EXPECT_NE(std::find(atRoot.begin(), atRoot.end(), u"data"), atRoot.end());
  EXPECT_EQ(std::u16string(file_), u"C:\\data\\Zeta\\z.vst");
}

TEST_F(FileDialogTest, PatternsAndTheTypeComboListOtherFiles) {
  Strings typed, several, byType;
  // OK with a pattern refills lst1 and leaves the dialog open, so each pattern takes two steps to
  // enter and a third to read the list. "*.VST" finds A.vst and b.vst, which shows that matching
  // ignores case.
  Script s{{Type(u"*.txt"), Click(IDOK), [&](HWND d) { typed = ListItems(d, lst1); },
            Type(u"*.txt;*.VST"), Click(IDOK), [&](HWND d) { several = ListItems(d, lst1); },
            [](HWND d) {
              SetFocus(GetDlgItem(d, cmb1));
              VxpSendKey(VK_DOWN, 0);  // the second type, as the user picks it
            },
            [&](HWND d) { byType = ListItems(d, lst1); }, Type(u"c.txt"), Click(IDOK)}};
  ASSERT_TRUE(Open(s));
  EXPECT_EQ(typed, (Strings{u"c.txt"})) << "OK with a pattern lists it and keeps the dialog";
  EXPECT_EQ(several, (Strings{u"A.vst", u"b.vst", u"c.txt"}));
  EXPECT_EQ(byType, (Strings{u"A.vst", u"b.vst", u"c.txt"}));
  EXPECT_EQ(ofn_.nFilterIndex, 2u) << "the type chosen comes back";
}

// What a caller's hook saw.
struct HookLog {
  int initCount = 0;
  LPARAM custData = 0;
  // Counts every IDOK command, both from the button and those the hook sends itself.
  int okCommands = 0;
  int fileOks = 0;
  // These two refuse the first OK at different points: keepOnCommand when the IDOK command
  // arrives, keepOnFileOk later, when the dialog announces the finished name.
  bool keepOnCommand = false;
  bool keepOnFileOk = false;
  std::u16string fileAtFileOk;
  // The parameters as they came: the list's control id, then the item index in the low word and
  // the CD_ code in the high word.
  std::vector<std::pair<WPARAM, LPARAM>> selChanges;
  std::u16string folderFromList;
  int ownButton = 0;
};
// The hook procedure has no parameter for a test's context, so the log is reached through this
// pointer. It must be set before a dialog with TestHook opens, and the HookLog must outlive that
// dialog.
HookLog* g_hook = nullptr;

// Stands in for a caller's hook procedure. A nonzero return tells the dialog that the message is
// dealt with and its own handling is to be skipped; 0 lets it go on.
UINT_PTR TestHook(HWND d, UINT m, WPARAM w, LPARAM l) {
  // Registering the same string gives the same message number everywhere, so these match what the
  // dialog sends.
  static UINT fileOk = RegisterWindowMessageW(FILEOKSTRINGW);
  static UINT selChange = RegisterWindowMessageW(LBSELCHSTRINGW);
  HookLog& h = *g_hook;
  if (m == WM_INITDIALOG) {
    ++h.initCount;
    // For WM_INITDIALOG the dialog passes the record in lParam. The value is also kept in
    // DWLP_USER, where a later step can read it back from the window.
    h.custData = reinterpret_cast<OPENFILENAMEW*>(l)->lCustData;
    SetWindowLongPtrW(d, DWLP_USER, h.custData);
    return TRUE;
  }
  if (m == fileOk) {
    ++h.fileOks;
    h.fileAtFileOk = reinterpret_cast<OPENFILENAMEW*>(l)->lpstrFile;
    // The counter is already raised, so only the first announcement is refused. Refusing each one
    // would leave the dialog with no way to close by OK.
    if (h.keepOnFileOk && h.fileOks == 1) return 1;
    return 0;
  }
  if (m == selChange) {
    h.selChanges.emplace_back(w, l);
    return 0;
  }
  if (m != WM_COMMAND) return 0;
  switch (LOWORD(w)) {
    case IDOK: {
      ++h.okCommands;
      // The folder as the driver rebuilds it: item 0, then items 1..selection.
      HWND list = GetDlgItem(d, lst2);
      // With no selection this is -1, the loop does not run and the folder stays empty.
      LRESULT sel = SendMessageW(list, LB_GETCURSEL, 0, 0);
      std::u16string folder;
      for (LRESULT i = 0; i <= sel; ++i) {
        WCHAR buf[300] = {};
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        folder += buf;
        // Item 0 is "c:\" and brings its own backslash; the later items do not. With "data"
        // selected the result is "c:\" followed by "data\", that is "c:\data\".
        if (i > 0) folder += u"\\";
      }
      h.folderFromList = folder;
      if (h.keepOnCommand && h.okCommands == 1) return 1;
      return 0;
    }
    case cmb1:
      // SendMessageW is synchronous: IDOK passes through this same hook and the dialog before the
      // call returns, so the list already shows *.txt by then. Returning 1 for every notification
      // of this combo keeps the dialog from applying the type itself.
      if (HIWORD(w) == CBN_SELCHANGE) {
        SetDlgItemTextW(d, edt1, u"*.txt");
        SendMessageW(d, WM_COMMAND, IDOK, 0);
      }
      return 1;
    case 5001:
    case 5002:
    case 5003:
      // The template's own buttons choose a name and press OK in the user's place. The nested IDOK
      // is counted in okCommands like a real click.
      h.ownButton = LOWORD(w);
      SetDlgItemTextW(d, edt1, u"A.vst");
      SendMessageW(d, WM_COMMAND, IDOK, 0);
      return 1;
    default: return 0;
  }
}

TEST_F(FileDialogTest, HookKeepsTheDialogOpenOnceEitherWayThenLetsItClose) {
  // Both ways of refusing are tried with a fresh log each time, so the counts below belong to a
  // single dialog.
  for (bool onCommand : {true, false}) {
    HookLog h;
    h.keepOnCommand = onCommand;
    h.keepOnFileOk = !onCommand;
    g_hook = &h;
    ofn_.Flags = OFN_ENABLEHOOK;
    ofn_.lpfnHook = TestHook;
    ofn_.lCustData = 0x1234;
    // The name is typed once and OK is pressed twice: the second OK succeeds only if the refusal
    // left the edit's text alone.
    Script s{{Type(u"b.vst"), Click(IDOK), [](HWND d) {
                EXPECT_TRUE(IsWindowVisible(d)) << "still open after the first OK";
              },
              Click(IDOK)}};
    ASSERT_TRUE(Open(s)) << onCommand;
    g_hook = nullptr;
    EXPECT_FALSE(s.ranOut);
    EXPECT_EQ(h.initCount, 1);
    EXPECT_EQ(h.custData, 0x1234);
    EXPECT_EQ(h.okCommands, 2);
    // Refused at the command, the first OK sends no FILEOKSTRING, so one is seen; refused at
    // FILEOKSTRING, both OKs send one, so two are seen.
    EXPECT_EQ(h.fileOks, onCommand ? 1 : 2) << "a kept OK never reached the name check";
    EXPECT_EQ(h.fileAtFileOk, u"C:\\data\\b.vst") << "lpstrFile is filled before FILEOKSTRING";
    EXPECT_EQ(h.folderFromList, u"c:\\data\\");
    EXPECT_EQ(std::u16string(file_), u"C:\\data\\b.vst");
  }
}

TEST_F(FileDialogTest, ListSelectionFillsTheEditAndTellsTheHook) {
  HookLog h;
  g_hook = &h;
  ofn_.Flags = OFN_ENABLEHOOK;
  ofn_.lpfnHook = TestHook;
  std::u16string edit;
  // Nothing is typed here: a single click puts the item's name in the edit, and OK then takes it
  // from there.
  Script s{{ClickItem(lst1, 1), [&](HWND d) { edit = Text(d, edt1); }, Click(IDOK)}};
  ASSERT_TRUE(Open(s));
  g_hook = nullptr;
  EXPECT_EQ(edit, u"b.vst");
  ASSERT_FALSE(h.selChanges.empty());
  // Item 1 is b.vst, and a list with single selection reports CD_LBSELCHANGE, unlike the
  // CD_LBSELADD of a multiple selection.
  EXPECT_EQ(h.selChanges[0].first, static_cast<WPARAM>(lst1));
  EXPECT_EQ(LOWORD(h.selChanges[0].second), 1);
  EXPECT_EQ(HIWORD(h.selChanges[0].second), CD_LBSELCHANGE);
  EXPECT_EQ(std::u16string(file_), u"C:\\data\\b.vst");
}

TEST_F(FileDialogTest, MultipleSelectionAnswersTheFolderThenTheNames) {
  HookLog h;
  g_hook = &h;
  ofn_.Flags = OFN_ALLOWMULTISELECT | OFN_ENABLEHOOK | OFN_FILEMUSTEXIST;
  ofn_.lpfnHook = TestHook;
  std::u16string edit;
  // The plain click selects item 0 alone; the Ctrl click adds item 1 without dropping it.
  Script s{{ClickItem(lst1, 0), ClickItem(lst1, 1, true), [&](HWND d) { edit = Text(d, edt1); },
            Click(IDOK)}};
  ASSERT_TRUE(Open(s));
  g_hook = nullptr;
  EXPECT_EQ(edit, u"A.vst b.vst");
  // In this old style the folder and the names are separated by spaces, and the folder has no
  // closing backslash. "C:\data" takes 0 to 6 and the space is at 7, so the first name starts at
  // 8.
  EXPECT_EQ(std::u16string(file_), u"C:\\data A.vst b.vst");
  EXPECT_EQ(ofn_.nFileOffset, 8) << "at the first name";
  std::vector<int> added;
  for (auto& c : h.selChanges)
    if (c.first == static_cast<WPARAM>(lst1) && HIWORD(c.second) == CD_LBSELADD)
      added.push_back(LOWORD(c.second));
  EXPECT_EQ(added, (std::vector<int>{0, 1}));

  // Typed names work the same; a single name is a full path as usual.
  file_[0] = 0;
  // Typed in reverse order on purpose: the answer keeps the order of the edit and is not sorted
  // like the list.
  Script typed{{Type(u"b.vst A.vst"), Click(IDOK)}};
  // OFN_ENABLEHOOK has to go as well, since lpfnHook is still set and TestHook would use g_hook,
  // which is null by now.
  ofn_.Flags = OFN_ALLOWMULTISELECT;
  ASSERT_TRUE(Open(typed));
  EXPECT_EQ(std::u16string(file_), u"C:\\data b.vst A.vst");
  Script single{{Type(u"A.vst"), Click(IDOK)}};
  // The buffer still holds the previous answer; that does not matter, because Type replaces
  // whatever the edit shows at the start.
  ASSERT_TRUE(Open(single));
  EXPECT_EQ(std::u16string(file_), u"C:\\data\\A.vst");
}

TEST_F(FileDialogTest, NameWithASpaceIsRefusedInAMultipleSelection) {
  // Written before the dialog opens so that the list finds it, sorted to position 2 behind A.vst
  // and b.vst. The names of a multiple selection are separated by spaces, so one that contains a
  // space could not be told from two names.
  vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\data\\my file.vst"), "x");
  ofn_.Flags = OFN_ALLOWMULTISELECT;
  Script s{{ClickItem(lst1, 1), ClickItem(lst1, 2, true), Click(IDOK)}};  // b.vst, my file.vst
  EXPECT_FALSE(Open(s));
  EXPECT_TRUE(s.ranOut) << "the dialog stayed open";
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find(u"my file.vst"), std::u16string::npos);
  // On its own the name is fine.
  Script alone{{ClickItem(lst1, 2), Click(IDOK)}};
  ASSERT_TRUE(Open(alone));
  EXPECT_EQ(std::u16string(file_), u"C:\\data\\my file.vst");
}

// The driver's kind of template: the standard controls it reads plus buttons of its own.
const char kTemplates[] =
    "VXPRES 1\n"
    "DIALOG 4002 0 0 280 150\n"
    "  STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME\n"
    "  CAPTION \"Settings file\"\n"
    "  FONT 8 \"MS Shell Dlg\"\n"
    "  CONTROL \"\" 1152 EDIT WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL 6 16 90 12\n"
    "  CONTROL \"\" 1120 LISTBOX WS_BORDER | WS_VSCROLL | LBS_NOTIFY 6 32 90 68\n"
    "  CONTROL \"\" 1121 LISTBOX WS_BORDER | WS_VSCROLL | LBS_NOTIFY 106 32 92 68\n"
    "  CONTROL \"\" 1136 COMBOBOX CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP 6 114 90 60\n"
    "  CONTROL \"OK\" 1 BUTTON BS_DEFPUSHBUTTON | WS_TABSTOP 208 6 54 14\n"
    "  CONTROL \"Cancel\" 2 BUTTON WS_TABSTOP 208 24 54 14\n"
    "  CONTROL \"New\" 5001 BUTTON WS_TABSTOP 208 60 54 14\n"
    "  CONTROL \"Read\" 5002 BUTTON WS_TABSTOP 208 78 54 14\n"
    "  CONTROL \"Delete\" 5003 BUTTON WS_TABSTOP 208 96 54 14\n"
    "END\n";

TEST_F(FileDialogTest, TemplateWithTheDriversButtonsWorksWithAHookThatSendsOk) {
  // The template has a single combo box and no static text, so the dialog must also work without a
  // drive list and without the line that shows the current folder.
  HMODULE m = Module(u"ui.dll", kTemplates);
  HookLog h;
  g_hook = &h;
  ofn_.Flags = OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
  ofn_.hInstance = m;
  ofn_.lpTemplateName = MAKEINTRESOURCEW(4002);
  ofn_.lpfnHook = TestHook;
  ofn_.lCustData = 77;
  LONG_PTR context = 0;
  std::u16string caption;
  Strings afterType;
  Script s{{[&](HWND d) {
              context = GetWindowLongPtrW(d, DWLP_USER);
              WCHAR c[64] = {};
              GetWindowTextW(d, c, 64);
              caption = c;
            },
            [](HWND d) {
              // The second type is *.*, which would list all three files. Seeing c.txt alone
              // proves that the hook's pattern was used in place of the dialog's own handling.
              SetFocus(GetDlgItem(d, cmb1));
              VxpSendKey(VK_DOWN, 0);
            },
            [&](HWND d) { afterType = ListItems(d, lst1); }, Click(5002)}};
  ASSERT_TRUE(Open(s));
  g_hook = nullptr;
  EXPECT_EQ(context, 77) << "the hook kept lCustData in DWLP_USER";
  EXPECT_EQ(caption, u"Settings file") << "a caller's template keeps its caption";
  EXPECT_EQ(afterType, (Strings{u"c.txt"})) << "the hook's pattern, applied through IDOK";
  EXPECT_EQ(h.ownButton, 5002);
  EXPECT_EQ(std::u16string(file_), u"C:\\data\\A.vst");
  // Released only after the dialog has closed, since the template comes from this module.
  FreeLibrary(m);
}

TEST_F(FileDialogTest, TemplateHandleIsTheDialogTemplateItself) {
  HMODULE m = Module(u"ui.dll", kTemplates);
  HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(4002), RT_DIALOG);
  ASSERT_NE(r, nullptr);
  ofn_.Flags = OFN_ENABLETEMPLATEHANDLE;
  // With OFN_ENABLETEMPLATEHANDLE the field carries a pointer to the template in memory and not a
  // module. The memory belongs to the loaded module, so that stays loaded until the dialog is
  // done.
  ofn_.hInstance = static_cast<HINSTANCE>(LockResource(LoadResource(m, r)));
  bool hasOwnButton = false;
  // Button 5001 exists only in the caller's template, so finding it shows that the standard one
  // was not used.
  Script s{{[&](HWND d) { hasOwnButton = GetDlgItem(d, 5001) != nullptr; }, Type(u"b.vst"),
            Click(IDOK)}};
  ASSERT_TRUE(Open(s));
  EXPECT_TRUE(hasOwnButton);
  EXPECT_EQ(std::u16string(file_), u"C:\\data\\b.vst");
  FreeLibrary(m);
}

TEST_F(FileDialogTest, CustomFilterIsOfferedFirstAndTakesThePatternInUse) {
  struct Case {
    DWORD max;
    const char16_t* after;  // the buffer as the caller finds it afterwards
  };
  // A '|' stands for a zero and '#' for a character never written. The sum is 4 + 1 for "Mine", 5
  // + 1 for "*.txt" and 1 for the closing zero: 12.
  const Case cases[] = {
      {32, u"Mine|*.txt||#"},
      {12, u"Mine|*.txt||"},  // "Mine", "*.txt" and two terminators need 12: written
      {11, u"Mine|*.vst|#"},  // one short: left as it was
  };
  for (const Case& c : cases) {
    WCHAR custom[40];
    for (WCHAR& ch : custom) ch = u'#';
    const char16_t start[] = u"Mine\0*.vst\0";
    // Eleven characters end with the zero behind "*.vst"; the literal's own terminator is left
    // out. The twelfth cell therefore keeps its '#', which is what the case of size 11 expects to
    // find.
    std::copy(start, start + 11, custom);
    ofn_.lpstrCustomFilter = custom;
    ofn_.nMaxCustFilter = c.max;
    ofn_.nFilterIndex = 0;
    Strings types, files;
    // The first OK only makes *.txt the pattern in use; the second accepts a file and closes. It
    // is that typed pattern which is written back under the label "Mine".
    Script s{{[&](HWND d) {
                types = ListItems(d, cmb1, true);
                files = ListItems(d, lst1);
              },
              Type(u"*.txt"), Click(IDOK), Type(u"c.txt"), Click(IDOK)}};
    ASSERT_TRUE(Open(s));
    EXPECT_EQ(types, (Strings{u"Mine", u"Settings (*.vst)", u"All files (*.*)"}));
    EXPECT_EQ(files, (Strings{u"A.vst", u"b.vst"})) << "index 0: the custom filter";
    EXPECT_EQ(ofn_.nFilterIndex, 0u);
    // Takes as many characters as the expected text has, built from a range because the buffer
    // contains zeros that would end a plain string early.
    std::u16string after(custom, custom + std::u16string(c.after).size());
    for (char16_t& ch : after)
      if (ch == 0) ch = u'|';
    EXPECT_EQ(after, c.after) << c.max;
  }
}

TEST_F(FileDialogTest, CancelIsFalseWithNoErrorAndNoChangeDirKeepsTheCurrentFolder) {
  ofn_.Flags = OFN_NOCHANGEDIR;
  // The dialog moves into "sub" before Cancel, so the check of the current folder below means
  // something.
  Script s{{ClickItem(lst2, 2, false, true), Click(IDCANCEL)}};
  EXPECT_FALSE(Open(s));
  EXPECT_FALSE(s.ranOut);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  WCHAR cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  EXPECT_EQ(std::u16string(cwd), u"C:\\");
  Script ok{{Type(u"b.vst"), Click(IDOK)}};
  ASSERT_TRUE(Open(ok));
  GetCurrentDirectoryW(MAX_PATH, cwd);
  EXPECT_EQ(std::u16string(cwd), u"C:\\");
}

TEST_F(FileDialogTest, BadRecordsFailBeforeAnyDialogWithTheirCode) {
  HMODULE m = Module(u"ui.dll", kTemplates);
  struct Case {
    const char* what;
    // Applied to a record that is otherwise valid, so the error code can only come from this one
    // change.
    std::function<void(OPENFILENAMEW&)> change;
    DWORD error;
  };
  const Case cases[] = {
      {"size 0", [](OPENFILENAMEW& o) { o.lStructSize = 0; }, CDERR_STRUCTSIZE},
      {"size 88", [](OPENFILENAMEW& o) { o.lStructSize = 88; }, CDERR_STRUCTSIZE},
      {"size 153", [](OPENFILENAMEW& o) { o.lStructSize = 153; }, CDERR_STRUCTSIZE},
      {"template without module",
       [](OPENFILENAMEW& o) {
         o.Flags = OFN_ENABLETEMPLATE;
         o.lpTemplateName = MAKEINTRESOURCEW(4002);
       },
       CDERR_NOHINSTANCE},
      {"missing template",
       [m](OPENFILENAMEW& o) {
         o.Flags = OFN_ENABLETEMPLATE;
         o.hInstance = m;
         o.lpTemplateName = MAKEINTRESOURCEW(999);
       },
       CDERR_FINDRESFAILURE},
      {"template handle without handle",
       [](OPENFILENAMEW& o) { o.Flags = OFN_ENABLETEMPLATEHANDLE; }, CDERR_NOHINSTANCE},
      {"hook flag without hook", [](OPENFILENAMEW& o) { o.Flags = OFN_ENABLEHOOK; },
       CDERR_NOHOOK},
      {"no file buffer", [](OPENFILENAMEW& o) { o.lpstrFile = nullptr; }, CDERR_INITIALIZATION},
      {"bad characters", [](OPENFILENAMEW& o) { std::u16string(u"a<b").copy(o.lpstrFile, 4); },
       FNERR_INVALIDFILENAME},
      {"above the drive",
       [](OPENFILENAMEW& o) {
         const char16_t t[] = u"..\\..\\..\\x.vst";
         // The size in bytes divided by two is the number of characters, terminator included.
         std::copy(t, t + sizeof t / 2, o.lpstrFile);
       },
       FNERR_INVALIDFILENAME},
      {"unterminated name",
       [](OPENFILENAMEW& o) {
         o.nMaxFile = 3;
         // The three characters fill the stated size with no zero among them. The real buffer goes
         // on with zeros, so accepting "aaa" would mean the name had been read past nMaxFile.
         o.lpstrFile[0] = o.lpstrFile[1] = o.lpstrFile[2] = u'a';
       },
       FNERR_INVALIDFILENAME},
  };
  for (const Case& c : cases) {
    OPENFILENAMEW o{};
    o.lStructSize = sizeof o;
    // Zeroed because the "bad characters" case copies three characters and no terminator.
    WCHAR buf[64] = {};
    o.lpstrFile = buf;
    o.nMaxFile = 64;
    c.change(o);
    Script s;  // a dialog shown by mistake is cancelled at once
    VxpSetIdleHook(RunScript, &s);
    EXPECT_FALSE(GetOpenFileNameW(&o)) << c.what;
    VxpSetIdleHook(nullptr, nullptr);
    // The empty script sets ranOut on the first idle turn that finds a window, so false here means
    // that no dialog loop ever ran.
    EXPECT_FALSE(s.ranOut) << c.what << ": no dialog";
    EXPECT_EQ(CommDlgExtendedError(), c.error) << c.what;
  }
  // The older, shorter record is accepted.
  ofn_.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
  Script s{{Type(u"b.vst"), Click(IDOK)}};
  EXPECT_TRUE(Open(s));
  FreeLibrary(m);
}

TEST_F(FileDialogTest, BufferTooSmallGivesTheSizeNeededAndWritesNothingPastIt) {
  for (WCHAR& c : file_) c = u'#';
  file_[0] = 0;
  // Only the stated size is small; the array really has 300 characters, so anything written past
  // the limit shows up as a missing '#'.
  ofn_.nMaxFile = 10;
  Script s{{Type(u"b.vst"), Click(IDOK)}};
  EXPECT_FALSE(Open(s));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  // The first character holds a number and not text: 13 characters for the path plus 1 for the
  // terminator.
  EXPECT_EQ(file_[0], 14) << "C:\\data\\b.vst and its terminator";
  EXPECT_EQ(file_[1], 0);
  for (int i = 2; i < 300; ++i) ASSERT_EQ(file_[i], u'#') << i;

  // The title buffer is cut to its size; the bytes after it stay.
  for (WCHAR& c : title_) c = u'#';
  ofn_.nMaxFile = 260;
  ofn_.nMaxFileTitle = 3;
  // The failed call left the number 14 here, which would otherwise be read as an initial name.
  file_[0] = 0;
  Script t{{Type(u"b.vst"), Click(IDOK)}};
  ASSERT_TRUE(Open(t));
  // Three characters hold "b", "." and the terminator at indexes 0 to 2, so index 3 must still be
  // the filler.
  EXPECT_EQ(std::u16string(title_), u"b.");
  EXPECT_EQ(title_[3], u'#');
}

TEST_F(FileDialogTest, NameChecksAskOrRefuseAsTheFlagsSay) {
  vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\data\\locked.vst"), "x");
  SetFileAttributesW(u"C:\\data\\locked.vst", FILE_ATTRIBUTE_READONLY);
  struct Case {
    const char* what;
    bool save;
    DWORD flags;
    const char16_t* typed;
    // Empty where the case shows no box, or one that puts no yes or no question.
    std::vector<int> answers;   // scripted message box answers
    bool accepted;              // after the first OK
    const char16_t* boxSays;    // null: no box
  };
  // new.vst is accepted by the third case and must still be missing in the later ones, so these
  // cases also rely on the dialog returning a name without creating the file.
  const Case cases[] = {
      {"overwrite declined", true, OFN_OVERWRITEPROMPT, u"b.vst", {IDNO}, false,
       u"already exists.\nDo you want to replace it?"},
      {"overwrite accepted", true, OFN_OVERWRITEPROMPT, u"b.vst", {IDYES}, true,
       u"already exists"},
      {"overwrite of a new file", true, OFN_OVERWRITEPROMPT, u"new.vst", {}, true, nullptr},
      {"open missing file", false, OFN_FILEMUSTEXIST, u"gone.vst", {}, false, u"File not found"},
      {"open missing path", false, OFN_PATHMUSTEXIST, u"nowhere\\x.vst", {}, false,
       u"Path does not exist"},
      {"create declined", false, OFN_CREATEPROMPT, u"new.vst", {IDNO}, false, u"does not exist"},
      {"create accepted", false, OFN_CREATEPROMPT, u"new.vst", {IDYES}, true, u"does not exist"},
      {"read-only refused", true, OFN_NOREADONLYRETURN, u"locked.vst", {}, false, u"read-only"},
      {"read-only allowed", true, 0, u"locked.vst", {}, true, nullptr},
  };
  for (const Case& c : cases) {
    VxpClearRecordedMessageBoxes();
    VxpScriptMessageBoxAnswers(c.answers.data(), static_cast<DWORD>(c.answers.size()));
    ofn_.Flags = c.flags;
    file_[0] = 0;
    Script s{{Type(c.typed), Click(IDOK)}};
    BOOL r = c.save ? Save(s) : Open(s);
    EXPECT_EQ(r != FALSE, c.accepted) << c.what;
    // A refused name leaves the dialog open, the script runs out and RunScript cancels; an
    // accepted one closes it first. The two values are therefore always opposite.
    EXPECT_EQ(s.ranOut, !c.accepted) << c.what;
    EXPECT_FALSE(s.lostActivation) << c.what << ": the dialog is active again after a box";
    std::vector<std::u16string> boxes = Boxes();
    if (!c.boxSays) {
      EXPECT_TRUE(boxes.empty()) << c.what;
    } else {
      ASSERT_EQ(boxes.size(), 1u) << c.what;
      EXPECT_NE(boxes[0].find(c.boxSays), std::u16string::npos) << c.what;
    }
  }
}

TEST_F(FileDialogTest, InitialFolderTitleAndNameComeFromTheRecord) {
  struct Case {
    const char* what;
    const char16_t* initialDir;
    const char16_t* file;
    const char16_t* title;
    bool save;
    const char16_t* folder;
    const char16_t* edit;
    const char16_t* caption;
  };
  // The folder comes from lpstrInitialDir, else from the path in the file name, else from the
  // current folder. In the second row C:\DATA\zeta is shown as C:\data\Zeta, spelled as on the
  // disk.
  const Case cases[] = {
      {"initial dir", u"C:\\data\\sub", u"", nullptr, false, u"C:\\data\\sub", u"*.vst", u"Open"},
      {"folder of the file", nullptr, u"C:\\DATA\\zeta\\z.vst", nullptr, true, u"C:\\data\\Zeta",
       u"z.vst", u"Save As"},
      {"current folder", nullptr, u"x.vst", u"Pick one", false, u"C:\\data", u"x.vst",
       u"Pick one"},
      {"pattern as name", nullptr, u"*.txt", nullptr, false, u"C:\\data", u"*.txt", u"Open"},
  };
  for (const Case& c : cases) {
    // Set for each case, as the last two rows give no folder and depend on it.
    SetCurrentDirectoryW(u"C:\\data");
    ofn_.lpstrInitialDir = c.initialDir;
    ofn_.lpstrTitle = c.title;
    std::u16string(c.file).copy(file_, 260);
    // copy writes no terminator, so it is added behind the name; for an empty name this is the
    // first character.
    file_[std::u16string(c.file).size()] = 0;
    std::u16string folder, edit, caption;
    Script s{{[&](HWND d) {
      folder = Text(d, stc1);
      edit = Text(d, edt1);
      WCHAR t[64] = {};
      GetWindowTextW(d, t, 64);
      caption = t;
      // The step cancels by itself once it has read everything, so FALSE is the expected answer
      // for every row.
      PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
    }}};
    EXPECT_FALSE(Run(s, c.save)) << c.what;
    EXPECT_EQ(folder, c.folder) << c.what;
    EXPECT_EQ(edit, c.edit) << c.what;
    EXPECT_EQ(caption, c.caption) << c.what;
  }
}

TEST_F(FileDialogTest, DriveComboOffersTheMachinesDrives) {
  // Writing a file is what gives the machine a second drive for the combo to offer.
  vrax_test::TestMachine::WriteFile(machine_.Map(u"D:\\disk.vst"), "x");
  Strings drives, files;
  std::u16string folder;
  Script s{{[&](HWND d) {
              drives = ListItems(d, cmb2, true);
              SetFocus(GetDlgItem(d, cmb2));
              // One key down moves from c: to d:, and the next step finds the folder text and the
              // file list already changed to that drive's root.
              VxpSendKey(VK_DOWN, 0);
            },
            [&](HWND d) {
              folder = Text(d, stc1);
              files = ListItems(d, lst1);
            },
            Click(IDCANCEL)}};
  EXPECT_FALSE(Open(s));
  EXPECT_EQ(drives, (Strings{u"c:", u"d:"}));
  EXPECT_EQ(folder, u"D:\\");
  EXPECT_EQ(files, (Strings{u"disk.vst"}));
}

TEST_F(FileDialogTest, StandardOpenDialogRendersAsItsGolden) {
  ofn_.Flags = OFN_SHOWHELP;
  Script s{{[&](HWND d) {
    // Drawn from inside a step, because the window exists only while the dialog runs. The
    // comparison with the golden image waits until it has closed.
    EXPECT_TRUE(VxpRenderWindow(d, u"C:\\open.png")) << GetLastError();
    PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
  }}};
  EXPECT_FALSE(Open(s));
  CheckGoldenPng(machine_.Map(u"C:\\open.png"), "cdlg_open_dialog", 200);
}

TEST(FileTitleTest, NamePartOrTheSizeNeeded) {
  struct Case {
    const char16_t* path;
    WORD size;
    // 0 when the title was copied, a positive number of characters needed when the buffer is too
    // small, negative when the path holds no usable name.
    short result;
    const char16_t* title;
  };
  // The name begins after the last backslash or, as in "C:b.vst", after the drive's colon. "b.vst"
  // needs 5 characters and a terminator, so a size of 3 gives 6.
  const Case cases[] = {
      {u"C:\\data\\b.vst", 64, 0, u"b.vst"},
      {u"b.vst", 64, 0, u"b.vst"},
      {u"C:b.vst", 64, 0, u"b.vst"},
      {u"C:\\data\\b.vst", 3, 6, nullptr},
      {u"C:\\data\\", 64, -1, nullptr},
      {u"C:\\data\\a*b", 64, -1, nullptr},
      {u"", 64, -1, nullptr},
  };
  for (const Case& c : cases) {
    WCHAR buf[64];
    // The filler makes it visible whether a failed call touched the buffer.
    for (WCHAR& ch : buf) ch = u'#';
    EXPECT_EQ(GetFileTitleW(c.path, buf, c.size), c.result) << static_cast<int>(c.size);
    if (c.title) {
      EXPECT_EQ(std::u16string(buf), c.title);
    }
    if (c.result > 0) {
      EXPECT_EQ(buf[0], u'#') << "nothing written when too small";
    }
  }
  // A null buffer of size 0 just asks for the length: 8 characters for "name.txt" and 1 for the
  // terminator.
  EXPECT_EQ(GetFileTitleW(u"C:\\x\\name.txt", nullptr, 0), 9);
}

}  // namespace
