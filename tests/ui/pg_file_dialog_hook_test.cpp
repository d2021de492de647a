// The settings-file dialogs' hook: the name rules on their own, then the platform's old-style
// open and save dialogs run with the pages' templates of the UI resource module and the hook,
// the user scripted through the idle hook (typing, buttons, Enter) and the message boxes.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "common/store/env_prndata.h"
#include "common/store/stg_presets.h"
#include "common/store/stg_settings_file.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_color_profiles.h"
#include "ui64/pages/pg_file_dialog_hook.h"
#include "ui64/pages/pg_pages.h"
#include "vxp/commctrl.h"
#include "vxp/commdlg.h"
#include "vxp/file.h"
#include "vxp/sync.h"
#include "vxp/system.h"
#include "vxp/user.h"

namespace {

using Step = std::function<void(HWND)>;

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

std::u16string Lower(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return s;
}

// ---- The name rules ----

TEST(PgFileNameRules, AcceptableNames) {
  struct Case {
    const char16_t* name;
    int acceptable;
  };
  const Case cases[] = {
      {u"a.", 1},     {u".vst", 0},   {u"d\\.x", 0},   {u"a\\b", 0},     {u"abc", 1},
      {u"", 0},       {u"a\\b.c", 1}, {u"c:\\x\\", 0}, {u"\\", 0},       {u"x.y.vst", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PgIsAcceptableFileName(c.name), c.acceptable) << Narrow(c.name);
  EXPECT_EQ(PgIsAcceptableFileName(nullptr), 0);
}

TEST(PgFileNameRules, CompletionWithFolderAndExtension) {
  struct Case {
    const char16_t* folder;
    const char16_t* name;
    const char16_t* pattern;
    const char16_t* full;
  };
  const Case cases[] = {
      {u"c:\\data\\", u"report", u"*.vst", u"c:\\data\\report.vst"},
      {u"c:\\data\\", u"report.txt", u"*.vst", u"c:\\data\\report.txt"},
      {u"c:\\data\\", u"a.", u"*.vst", u"c:\\data\\a."},
      {u"c:\\data\\", u"\\top", u"*.vst", u"c:\\top.vst"},
      {u"c:\\data\\", u"d:\\x\\y", u"*.vpo", u"d:\\x\\y.vpo"},
      {u"c:\\data\\", u"sub.d\\name", u"*.vst", u"c:\\data\\sub.d\\name.vst"},
      {u"c:\\", u"plain", u"*.*", u"c:\\plain"},
  };
  for (const Case& c : cases) {
    WCHAR out[300];
    int32_t n = PgCompleteFileName(c.folder, c.name, c.pattern, out, 300);
    EXPECT_EQ(std::u16string(out), c.full) << Narrow(c.name);
    EXPECT_EQ(n, static_cast<int32_t>(std::u16string(c.full).size())) << Narrow(c.name);
  }
  // Exactly enough room, and one character less.
  WCHAR small[20];
  EXPECT_EQ(PgCompleteFileName(u"c:\\data\\", u"report", u"*.vst", small, 19), 18);
  EXPECT_EQ(PgCompleteFileName(u"c:\\data\\", u"report", u"*.vst", small, 18), -1);
  EXPECT_EQ(small[0], 0);
}

TEST(PgFileNameRules, ExtensionReplacement) {
  struct Case {
    const char16_t* path;
    const char16_t* pattern;
    const char16_t* result;
  };
  const Case cases[] = {
      {u"c:\\report.txt", u"*.vst", u"c:\\report.vst"},
      {u"c:\\a.", u"*.vst", u"c:\\a.vst"},
      {u"c:\\d.x\\a", u"*.vpo", u"c:\\d.x\\a.vpo"},
      {u"c:\\a.b.c", u"*.vst", u"c:\\a.b.vst"},
      {u"c:\\report.VST", u"*.vst", u"c:\\report.vst"},
  };
  for (const Case& c : cases) {
    WCHAR buf[64];
    std::memcpy(buf, c.path, (std::u16string(c.path).size() + 1) * sizeof(WCHAR));
    EXPECT_GT(PgReplaceFileExtension(buf, 64, c.pattern), 0) << Narrow(c.path);
    EXPECT_EQ(std::u16string(buf), c.result) << Narrow(c.path);
  }
  WCHAR tight[8] = u"c:\\a.b";  // "c:\a.vst" needs 9 characters
  EXPECT_EQ(PgReplaceFileExtension(tight, 8, u"*.vst"), -1);
  EXPECT_EQ(std::u16string(tight), u"c:\\a.b");
}

// ---- The dialogs ----

struct Script {
  std::vector<Step> steps;
  size_t next = 0;
  bool ranOut = false;
  int turnsPast = 0;  // idle turns since the steps ran out
};

BOOL FirstVisible(HWND h, LPARAM found) {
  if (!IsWindowVisible(h)) return TRUE;
  *reinterpret_cast<HWND*>(found) = h;
  return FALSE;
}

// One step per idle turn; past the last one Cancel, so a dialog kept open cannot hang. A
// dialog that will not take Cancel either is ended, and the test fails.
void RunScript(void* context) {
  auto* s = static_cast<Script*>(context);
  HWND d = GetActiveWindow();
  if (!d) EnumThreadWindows(GetCurrentThreadId(), FirstVisible, reinterpret_cast<LPARAM>(&d));
  if (!d) return;
  if (s->next < s->steps.size()) {
    s->steps[s->next++](d);
    return;
  }
  s->ranOut = true;
  if (++s->turnsPast > 50) {
    ADD_FAILURE() << "the dialog did not close on Cancel";
    EndDialog(d, 0);
    return;
  }
  PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
}

Step Type(std::u16string text) {
  return [text](HWND d) {
    HWND edit = GetDlgItem(d, edt1);
    SetFocus(edit);
    SetWindowTextW(edit, text.c_str());
  };
}

Step Click(int id) {
  return [id](HWND d) { VxpSendMouseClick(GetDlgItem(d, id), 4, 4, VXP_MOUSE_LEFT); };
}

Step Enter() {
  return [](HWND d) {
    SetFocus(GetDlgItem(d, edt1));
    VxpSendKey(VK_RETURN, 0);
  };
}

Step ReadEdit(std::u16string* out) {
  return [out](HWND d) {
    WCHAR buf[1025] = {};
    GetDlgItemTextW(d, edt1, buf, 1025);
    *out = buf;
  };
}

class FileHookTest : public ui_test::UiContextTest {
 protected:
  void SetUp() override {
    UiContextTest::SetUp();
    if (HasFatalFailure()) return;
    InitCommonControls();
    for (const char16_t* f : {u"C:\\data\\keep", u"C:\\data\\sub\\keep"})
      vrax_test::TestMachine::WriteFile(machine_.Map(f), "x");
    SetCurrentDirectoryW(u"C:\\");
    VxpClearRecordedMessageBoxes();
    VxpScriptMessageBoxAnswers(nullptr, 0);
  }
  void TearDown() override {
    VxpScriptMessageBoxAnswers(nullptr, 0);
    VxpSetIdleHook(nullptr, nullptr);
    SetCurrentDirectoryW(u"C:\\");
    UiContextTest::TearDown();
  }

  // Runs the page's dialog as the runner would, answering boxes with answers.
  BOOL Run(uint16_t page_id, Script& s, std::vector<int> answers = {},
           const char16_t* folder = u"C:\\data", LPOFNHOOKPROC hook = PgFileDialogHookProc) {
    PageDesc* page = UiFindPage(ctx_, page_id);
    EXPECT_NE(page, nullptr);
    if (!page) return FALSE;
    ctx_->pageId = page_id;
    ctx_->work->fileDialogState = 0;
    ctx_->work->sheetApplyState = -1;
    std::memset(&ofn_, 0, sizeof ofn_);
    std::memset(file_, 0, sizeof file_);
    ofn_.lStructSize = sizeof ofn_;
    ofn_.hInstance = reinterpret_cast<HINSTANCE>(UiGetResourceModule(ctx_));
    const bool spool = (page->flags & kUiPageSpoolFiles) != 0;
    const char16_t* pattern = PgGetFileFilter(page, nullptr);
    filter_ = std::u16string(u"Files") + u'\0' + pattern + u'\0' + u'\0';
    ofn_.lpstrFilter = spool ? nullptr : filter_.c_str();
    ofn_.nFilterIndex = spool ? 0 : 1;
    if (!spool) std::memcpy(file_, pattern, (std::u16string(pattern).size() + 1) * 2);
    ofn_.lpstrFile = file_;
    ofn_.nMaxFile = 1025;
    ofn_.lpstrInitialDir = folder;
    ofn_.Flags = OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY |
                 ((page->flags & kUiPageFileOpen) ? OFN_NOLONGNAMES | OFN_ALLOWMULTISELECT : 0);
    ofn_.lpstrDefExt = spool ? nullptr : pattern + 2;
    ofn_.lCustData = reinterpret_cast<LPARAM>(ctx_);
    ofn_.lpfnHook = hook;
    ofn_.lpTemplateName = MAKEINTRESOURCEW(page_id);
    VxpScriptMessageBoxAnswers(answers.data(), static_cast<DWORD>(answers.size()));
    VxpSetIdleHook(RunScript, &s);
    BOOL r = (page->flags & (kUiPageSettingsFile | kUiPageFileSave)) ? GetSaveFileNameW(&ofn_)
                                                                     : GetOpenFileNameW(&ofn_);
    VxpSetIdleHook(nullptr, nullptr);
    return r;
  }

  // The texts of the boxes shown, and the texts of the expected string ids.
  std::vector<std::u16string> Boxes() {
    std::vector<VxpMessageBoxRecord> recs(8);
    DWORD n = VxpGetRecordedMessageBoxes(recs.data(), 8);
    std::vector<std::u16string> out;
    for (DWORD i = 0; i < n && i < 8; ++i) out.emplace_back(recs[i].text);
    return out;
  }
  std::vector<std::u16string> Texts(std::vector<uint16_t> ids) {
    std::vector<std::u16string> out;
    for (uint16_t id : ids) {
      WCHAR buf[1024] = {};
      UiLoadString(ctx_, id, buf, 1024, 0);
      EXPECT_NE(buf[0], 0) << "no string " << id;
      out.emplace_back(buf);
    }
    return out;
  }

  // A settings file the loader accepts (the current settings, optionally another copy count).
  void WriteSettingsFile(const char16_t* path, int copies = 0) {
    std::vector<uint8_t> before(ctx_->settings, ctx_->settings + kDmSettingsSize);
    if (copies) ItmSetValue(ctx_, kItmId_dmCopies, static_cast<uint64_t>(copies));
    ASSERT_EQ(StgSaveSettingsFile(ctx_->printer, path, kStgFilePreset, ctx_), 1) << Narrow(path);
    std::memcpy(ctx_->settings, before.data(), before.size());
  }
  std::string ReadAll(const char16_t* path) {
    return vrax_test::TestMachine::ReadFile(machine_.Map(path));
  }
  bool Exists(const char16_t* path) {
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
  }
  // The settings ini's folder does not exist on a fresh machine: make it, so the count lands.
  void SetPresetCount(int count) {
    const std::u16string ini = EnvGetSettingsIniPath(ctx_);
    CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
    const std::string digits = std::to_string(count);
    ASSERT_TRUE(EnvIniWriteString(EnvGetPrinterSectionName(ctx_), u"Count",
                                  std::u16string(digits.begin(), digits.end()).c_str(),
                                  ini.c_str()));
    ASSERT_EQ(StgGetPresetCount(ctx_), count);
  }
  std::u16string Windows() {
    WCHAR buf[MAX_PATH + 1] = {};
    GetWindowsDirectoryW(buf, MAX_PATH + 1);
    return buf;
  }

  OPENFILENAMEW ofn_{};
  WCHAR file_[1025];
  std::u16string filter_;
};

// Page 4009: typed names completed in the current folder, the extension question, the
// overwrite question and the length limit.
TEST_F(FileHookTest, SaveAsPageCompletesAndAsks) {
  WriteSettingsFile(u"C:\\data\\old.vst");
  struct Case {
    const char16_t* typed;
    std::vector<int> answers;
    std::vector<uint16_t> boxes;
    BOOL result;
    const char16_t* chosen;  // lower case
  };
  const Case cases[] = {
      {u"report", {}, {}, TRUE, u"c:\\data\\report.vst"},
      {u"report.txt", {IDOK}, {10025}, TRUE, u"c:\\data\\report.vst"},
      {u"report.txt", {IDCANCEL}, {10025}, FALSE, nullptr},
      {u"old", {IDOK}, {10026}, TRUE, u"c:\\data\\old.vst"},
      {u"old", {IDCANCEL}, {10026}, FALSE, nullptr},
      // A new extension that names an existing file is asked about too.
      {u"old.txt", {IDOK, IDCANCEL}, {10025, 10026}, FALSE, nullptr},
      {u"\\top", {}, {}, TRUE, u"c:\\top.vst"},
  };
  for (const Case& c : cases) {
    VxpClearRecordedMessageBoxes();
    Script s{{Type(c.typed), Click(IDOK)}};
    BOOL r = Run(4009, s, c.answers);
    EXPECT_EQ(r, c.result) << Narrow(c.typed);
    EXPECT_EQ(Boxes(), Texts(c.boxes)) << Narrow(c.typed);
    if (c.result) {
      std::u16string got(file_);
      for (char16_t& ch : got) ch = (ch >= u'A' && ch <= u'Z') ? ch + 32 : ch;
      EXPECT_EQ(got, c.chosen) << Narrow(c.typed);
      EXPECT_EQ(ctx_->work->fileDialogState, 5001) << Narrow(c.typed);
      EXPECT_EQ(ctx_->work->sheetApplyState, 1) << Narrow(c.typed);
    } else {
      EXPECT_TRUE(s.ranOut) << Narrow(c.typed);
      EXPECT_EQ(ctx_->work->sheetApplyState, 0) << Narrow(c.typed);
    }
  }
}

// A full name of 258 characters is taken, 259 is refused; the same limit holds for the
// settings-file page's buttons.
TEST_F(FileHookTest, FullNameLimitIs258Characters) {
  // C:\ + 4 folders of 50 characters = 207 characters with their backslashes.
  std::u16string folder = u"C:";
  for (char16_t c : {u'a', u'b', u'c', u'd'}) folder += u"\\" + std::u16string(50, c);
  for (size_t cut = 53; cut <= folder.size(); cut += 51)
    CreateDirectoryW(folder.substr(0, cut).c_str(), nullptr);
  const size_t base = folder.size() + 1;  // with the backslash before the name
  ASSERT_EQ(base, 207u);
  struct Case {
    uint16_t page;
    int button;  // 0: OK
    size_t full;
    BOOL result;
  };
  const Case cases[] = {
      {4009, 0, 258, TRUE}, {4009, 0, 259, FALSE}, {4002, 5001, 258, TRUE},
      {4002, 5001, 259, FALSE},
  };
  for (const Case& c : cases) {
    VxpClearRecordedMessageBoxes();
    std::u16string name(c.full - base - 4, u'n');
    Script s{{Type(name), Click(c.button ? c.button : IDOK)}};
    BOOL r = Run(c.page, s, {}, folder.c_str());
    EXPECT_EQ(r, c.result) << c.page << " " << c.full;
    EXPECT_EQ(Boxes(), Texts(c.result ? std::vector<uint16_t>{} : std::vector<uint16_t>{10024}))
        << c.page << " " << c.full;
    if (r) {
      EXPECT_EQ(std::u16string(file_).size(), c.full);
    }
  }
}

// Page 4001: several files must fit the preset list of 16 entries; each must load.
TEST_F(FileHookTest, OpenPageChecksThePresetListAndTestLoadsEveryName) {
  WriteSettingsFile(u"C:\\data\\a.vst", 3);
  WriteSettingsFile(u"C:\\data\\b.vst", 4);
  vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\data\\junk.vst"), "not settings");
  struct Case {
    int count;
    const char16_t* typed;
    std::vector<uint16_t> boxes;
    BOOL result;
    const char16_t* answer;
  };
  const Case cases[] = {
      {15, u"a.vst b.vst", {10049}, FALSE, nullptr},
      {15, u"a.vst", {}, TRUE, u"C:\\data\\a.vst"},
      {14, u"a b", {}, TRUE, u"C:\\data a.vst b.vst"},
      {0, u"a.vst junk.vst", {}, FALSE, nullptr},
      {0, u"junk.vst", {}, FALSE, nullptr},
  };
  for (const Case& c : cases) {
    SetPresetCount(c.count);
    const std::vector<uint8_t> before(ctx_->settings, ctx_->settings + kDmSettingsSize);
    VxpClearRecordedMessageBoxes();
    Script s{{Type(c.typed), Click(IDOK)}};
    BOOL r = Run(4001, s, {IDOK, IDOK});
    EXPECT_EQ(r, c.result) << Narrow(c.typed);
    if (!c.boxes.empty()) {
      EXPECT_EQ(Boxes(), Texts(c.boxes)) << Narrow(c.typed);
    }
    if (r) {
      EXPECT_EQ(std::u16string(file_), c.answer ? c.answer : u"(stays open)") << Narrow(c.typed);
      EXPECT_EQ(ctx_->work->sheetApplyState, 1);
    } else {
      EXPECT_TRUE(s.ranOut) << Narrow(c.typed);
    }
    // Test loads leave neither the file's values nor an open transaction behind.
    EXPECT_EQ(std::memcmp(ctx_->settings, before.data(), before.size()), 0) << Narrow(c.typed);
    EXPECT_EQ(ItmGetSettingsDepth(ctx_), 0);
  }
}

// Page 4002's buttons: each check in its order, and the result code of a command that passed.
TEST_F(FileHookTest, SettingsPageButtons) {
  WriteSettingsFile(u"C:\\data\\have.vst");
  vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\data\\have.txt"), "x");
  WriteSettingsFile(u"C:\\data\\locked.vst");
  EnvIniWriteString(EnvGetPrinterSectionName(ctx_), u"Readonly", u"1", u"C:\\data\\locked.vst");
  // A preset entry refers to used.vst (spelt in another case): it may load, never be deleted.
  WriteSettingsFile(u"C:\\data\\used.vst");
  SetPresetCount(1);
  ASSERT_TRUE(EnvIniWriteString(EnvGetPrinterSectionName(ctx_), u"PresetList0",
                                u"c:\\DATA\\Used.vst", EnvGetSettingsIniPath(ctx_)));
  const std::string used_before = ReadAll(u"C:\\data\\used.vst");
  const std::string ini_before = ReadAll(EnvGetSettingsIniPath(ctx_));
  struct Case {
    const char16_t* typed;
    int button;
    std::vector<int> answers;
    std::vector<uint16_t> boxes;
    int code;  // 0: the dialog stayed open
  };
  const Case cases[] = {
      {u"fresh", 5001, {}, {}, 5001},
      {u".vst", 5001, {}, {10024}, 0},
      {u".vst", 5002, {}, {}, 0},
      {u"d\\.x", 5003, {}, {}, 0},
      {u"missing", 5002, {}, {10023}, 0},
      {u"missing", 5003, {}, {10027}, 0},
      {u"have", 5001, {IDOK}, {10026}, 5001},
      {u"have", 5001, {IDCANCEL}, {10026}, 0},
      {u"have", 5002, {}, {}, 5002},
      {u"have.txt", 5002, {IDOK}, {10025}, 5002},
      {u"other.txt", 5002, {}, {10023}, 0},
      {u"have.txt", 5002, {IDCANCEL}, {10025}, 0},
      {u"locked", 5002, {}, {374}, 0},
      {u"locked", 5003, {}, {374}, 0},
      {u"have", 5003, {IDOK}, {10028}, 5003},
      {u"have", 5003, {IDCANCEL}, {10028}, 0},
      {u"used", 5003, {}, {375}, 0},
      {u"used", 5002, {}, {}, 5002},
  };
  for (const Case& c : cases) {
    VxpClearRecordedMessageBoxes();
    Script s{{Type(c.typed), Click(c.button)}};
    BOOL r = Run(4002, s, c.answers);
    const std::string what = Narrow(c.typed) + " " + std::to_string(c.button);
    EXPECT_EQ(Boxes(), Texts(c.boxes)) << what;
    EXPECT_EQ(r, c.code ? TRUE : FALSE) << what;
    EXPECT_EQ(ctx_->work->fileDialogState, c.code) << what;
    if (c.code) {
      EXPECT_EQ(ctx_->work->sheetApplyState, 1) << what;
    }
    // The hook itself neither writes nor deletes a settings file on this page.
    EXPECT_TRUE(Exists(u"C:\\data\\have.vst")) << what;
    EXPECT_FALSE(Exists(u"C:\\data\\fresh.vst")) << what;
  }
  // Asking whether a file is in use writes into neither it nor the list.
  EXPECT_EQ(ReadAll(u"C:\\data\\used.vst"), used_before);
  EXPECT_EQ(ReadAll(EnvGetSettingsIniPath(ctx_)), ini_before);
}

// Enter in the name edit runs the new-file command; after a cancelled overwrite question it
// asks again.
TEST_F(FileHookTest, EnterRunsTheNewFileCommandAgain) {
  WriteSettingsFile(u"C:\\data\\have.vst");
  Script s{{Type(u"have"), Enter(), Enter()}};
  BOOL r = Run(4002, s, {IDCANCEL, IDOK});
  EXPECT_EQ(Boxes(), Texts({10026, 10026}));
  EXPECT_TRUE(r);
  EXPECT_EQ(ctx_->work->fileDialogState, 5001);
}

// A settings file that does not load keeps the dialog open and the settings as they were.
TEST_F(FileHookTest, RefusedTestLoadKeepsDialogAndSettings) {
  WriteSettingsFile(u"C:\\data\\good.vst", 7);
  vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\data\\bad.vst"), "[x]\r\ny=1\r\n");
  const std::vector<uint8_t> before(ctx_->settings, ctx_->settings + kDmSettingsSize);
  Script s{{Type(u"bad"), Click(5002), Type(u"good"), Click(5002)}};
  BOOL r = Run(4002, s, {IDOK, IDOK});
  EXPECT_TRUE(r);
  EXPECT_GE(s.next, 4u);
  EXPECT_EQ(ctx_->work->fileDialogState, 5002);
  EXPECT_EQ(std::memcmp(ctx_->settings, before.data(), before.size()), 0);
  EXPECT_EQ(ItmGetSettingsDepth(ctx_), 0);
}

// Page 4007 deletes a print-option file at once and lists the folder again.
TEST_F(FileHookTest, OptionPageDeletesAtOnce) {
  vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\data\\opt.vpo"), "x");
  std::u16string edit;
  Script s{{Type(u"opt"), Click(5003), ReadEdit(&edit)}};
  BOOL r = Run(4007, s, {IDOK});
  EXPECT_FALSE(r);
  EXPECT_TRUE(s.ranOut);
  EXPECT_EQ(Boxes(), Texts({10028}));
  EXPECT_FALSE(Exists(u"C:\\data\\opt.vpo"));
  EXPECT_EQ(edit, u"*.vpo");
  EXPECT_EQ(ctx_->work->fileDialogState, 0);
}

// Page 4015 stores the folder it is left in: empty for the Windows directory's "temp", into
// the registry or the printer data as the check box says, and creates nothing else.
TEST_F(FileHookTest, SpoolPageStoresTheFolder) {
  const std::u16string temp = Windows() + u"\\temp";
  CreateDirectoryW(temp.c_str(), nullptr);
  struct Case {
    const char16_t* start;  // null: the Windows directory's temp
    int all;                // wdmSpoolDirectoryAll before the dialog
    bool tick;              // the user clicks the check box
    bool useDefault;        // the user presses the default button first
    bool registry;          // where the value must land
    const char16_t* stored;
  };
  const Case cases[] = {
      {nullptr, 0, false, false, false, u""},
      {nullptr, 0, true, false, true, u""},
      {nullptr, 1, false, false, true, u""},
      {u"C:\\data", 0, false, false, false, u"c:\\data"},
      {u"C:\\data", 0, false, true, false, u""},
  };
  for (const Case& c : cases) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\NORVANE\\VraxDrv", 0, KEY_ALL_ACCESS,
                      &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, u"SpoolDirectory");
      RegCloseKey(key);
    }
    DeletePrinterDataW(ctx_->printer, const_cast<LPWSTR>(u"SpoolDirectory"));
    ItmSetValue(ctx_, kItmId_wdmSpoolDirectoryAll, static_cast<uint64_t>(c.all));
    std::vector<Step> steps;
    if (c.tick) steps.push_back(Click(2897));
    if (c.useDefault) steps.push_back(Click(2887));
    steps.push_back(Type(u"*.*"));
    steps.push_back(Click(IDOK));
    Script s{steps};
    const std::u16string start = c.start ? c.start : temp;
    BOOL r = Run(4015, s, {}, start.c_str());
    EXPECT_FALSE(r);
    EXPECT_FALSE(s.ranOut) << "the hook ends the dialog itself";
    WCHAR reg[300] = {u'?', 0};
    WCHAR data[300] = {u'?', 0};
    int in_registry = EnvReadVraxDrvValue(u"SpoolDirectory", reg, sizeof reg);
    int in_data = EnvGetPrinterData(ctx_->printer, data, sizeof data, u"SpoolDirectory");
    const std::string what = Narrow(start) + (c.tick ? " ticked" : "");
    EXPECT_EQ(in_registry, c.registry ? 1 : 0) << what;
    EXPECT_EQ(in_data, c.registry ? 0 : 1) << what;
    EXPECT_EQ(std::u16string(c.registry ? reg : data), c.stored) << what;
  }
}

// The colour-profile reference dialog: a name is completed in the dialog's current folder as
// the settings-file dialogs complete it (the folder list is a list box), so a plain name, a
// name behind the drive and a full path all reach the header check; a file that is not a
// profile keeps the dialog open with its warning.
TEST_F(FileHookTest, ColorProfileDialogTakesNamesInTheCurrentFolder) {
  std::string header(kPgProfileHeaderBytes, '\0');
  header.replace(4, 4, "VCMS");
  header.replace(12, 4, "prtr");
  header.replace(20, 4, "RGB ");
  header.replace(36, 4, "acsp");
  header.replace(48, 4, "KELD");
  vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\data\\good.vcm"), header);
  vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\data\\sub\\deep.vcm"), header);
  PgClearColorProfileCheckCache();
  PageDesc* page = UiFindPage(ctx_, 4003);
  ASSERT_NE(page, nullptr);
  const uint16_t saved = page->flags;
  page->flags = static_cast<uint16_t>(page->flags | kUiPageColorFiles);
  struct Case {
    const char16_t* typed;
    BOOL result;
    const char16_t* path;  // the scratch text the runner reads; null when refused
  };
  const Case cases[] = {
      {u"good.vcm", TRUE, u"C:\\data\\good.vcm"},
      {u"\\data\\sub\\deep.vcm", TRUE, u"C:\\data\\sub\\deep.vcm"},
      {u"C:\\data\\sub\\deep.vcm", TRUE, u"C:\\data\\sub\\deep.vcm"},
      {u"keep", FALSE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.typed));
    VxpClearRecordedMessageBoxes();
    Script s{{Type(c.typed), Click(IDOK)}};
    const BOOL r = Run(4003, s, {}, u"C:\\data", PgColorProfileFileDlgHook);
    EXPECT_EQ(r, c.result);
    if (c.path) {
      // The dialog's folder list may give the folder in its own case.
      EXPECT_EQ(Lower(ctx_->work->scratchText), Lower(c.path));
      EXPECT_EQ(ctx_->work->sheetApplyState, 1);
      EXPECT_TRUE(Boxes().empty());
    } else {
      EXPECT_EQ(Boxes(), Texts({kPgStrProfileRejected}));
    }
  }
  page->flags = saved;
}

}  // namespace
