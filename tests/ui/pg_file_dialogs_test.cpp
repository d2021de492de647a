// The settings-file dialogs: which pattern and remembered-folder key a file page has, which
// names match, what exists; preparing and running the dialogs; the in-use query.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "common/store/env_prndata.h"
#include "tests/support/test_machine.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/pg_pages.h"
#include "vxp/file.h"
#include "vxp/machine.h"
#include "vxp/profile.h"
#include "vxp/registry.h"
#include "vxp/user.h"

namespace {

// Null comes back as the visible text "(null)", so a missing folder key can be compared and
// printed like any other string. Building a u16string straight from null would be undefined.
std::u16string Str(const WCHAR* text) { return text ? std::u16string(text) : u"(null)"; }

// Everything but the id and the flags stays zero, so the answers the filter tests get can rest on
// those two fields alone.
PageDesc PageWith(uint16_t dialog_id, uint16_t flags) {
  PageDesc page{};
  page.dialogId = dialog_id;
  page.flags = flags;
  return page;
}

// ---- patterns, matching and folder keys ----

struct FilterCase {
  uint16_t dialogId;
  uint16_t flags;
  const char16_t* pattern;
  const char16_t* folderKey;  // null: the page remembers no folder
};

// Both the flags and the id matter. Page 4003 is listed twice: adding kUiPageColorFiles to the
// same id turns *.bmp with RefFilePath into *.vcm with RefFile2Path. Pages 1037 and 1001 carry the
// same flag, yet the first gets *.vpo and the second *.vst, so there the id decides.
constexpr FilterCase kFilterCases[] = {
    {4001, kUiPageSubDialog | kUiPageFileOpen, u"*.vst", u"OpenFilePath"},
    {4002, kUiPageSubDialog | kUiPageSettingsFile, u"*.vst", u"SaveFilePath"},
    {4003, kUiPageSubDialog | kUiPageFileRefer, u"*.bmp", u"RefFilePath"},
    {4003, kUiPageSubDialog | kUiPageFileRefer | kUiPageColorFiles, u"*.vcm", u"RefFile2Path"},
    {4007, kUiPageSubDialog | kUiPageOptionSave, u"*.vpo", nullptr},
    {4008, kUiPageSubDialog | kUiPageOptionRefer, u"*.vpo", u"VporefPath"},
    {4009, kUiPageSubDialog | kUiPageFileSave, u"*.vst", u"VstSavePath"},
    {4015, kUiPageSubDialog | kUiPageSpoolFiles, u"*.vst", nullptr},
    {1037, kUiPageDocument, u"*.vpo", nullptr},  // the overlay page
    {1001, kUiPageDocument, u"*.vst", nullptr},  // an ordinary page
};

// Str on both sides lets a null key match a null expectation. After the table, a null page is
// tried: it has no folder key, but its pattern is still the ordinary *.vst.
TEST(PgFileFilterTest, PatternAndFolderKeyPerPage) {
  for (const FilterCase& c : kFilterCases) {
    const PageDesc page = PageWith(c.dialogId, c.flags);
    SCOPED_TRACE(testing::Message() << "page " << c.dialogId << " flags 0x" << std::hex << c.flags);
    EXPECT_EQ(Str(PgGetFileFilter(&page, nullptr)), std::u16string(c.pattern));
    EXPECT_EQ(Str(PgGetFolderKey(&page)), Str(c.folderKey));
  }
  EXPECT_EQ(PgGetFolderKey(nullptr), nullptr);
  EXPECT_EQ(Str(PgGetFileFilter(nullptr, nullptr)), u"*.vst");
}

struct MatchCase {
  uint16_t flags;
  // The matcher is handed the tail of a name, dot included, not a whole path. "avst" therefore
  // fails against *.vst on its first character, and ".vs" fails where the name stops before the
  // pattern does.
  const char16_t* lastFour;
  int match;
};

constexpr MatchCase kMatchCases[] = {
    {kUiPageFileOpen, u".vst", 1},
    {kUiPageFileOpen, u".VST", 1},
    {kUiPageFileOpen, u".VsT", 1},
    {kUiPageFileOpen, u".vsx", 0},
    {kUiPageFileOpen, u"avst", 0},   // no dot
    {kUiPageFileOpen, u".bmp", 0},
    {kUiPageFileOpen, u".vs", 0},    // name ends early
    {kUiPageFileOpen, u"", 0},
    {kUiPageFileRefer, u".BMP", 1},
    {kUiPageFileRefer, u".vst", 0},
    {kUiPageOptionSave, u".vpo", 1},
    {kUiPageOptionRefer, u".VPO", 1},
    {kUiPageOptionRefer, u".vst", 0},
    {kUiPageFileSave, u".vst", 1},
    {kUiPageFileRefer | kUiPageColorFiles, u".VCM", 1},
    {kUiPageFileRefer | kUiPageColorFiles, u".bmp", 0},
};

TEST(PgFileFilterTest, MatchIsCaseInsensitiveOnThePatternsLetters) {
  for (const MatchCase& c : kMatchCases) {
    // The id 4000 belongs to no row of the pattern table above, so the pattern under test follows
    // from the flags in each row.
    const PageDesc page = PageWith(4000, c.flags);
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags << " name "
                                    << std::string(c.lastFour, c.lastFour + std::u16string(c.lastFour).size()));
    EXPECT_EQ(PgMatchFileFilter(&page, c.lastFour), c.match);
  }
  // A null name is no match, even on a page whose pattern is otherwise valid.
  const PageDesc page = PageWith(4001, kUiPageFileOpen);
  EXPECT_EQ(PgMatchFileFilter(&page, nullptr), 0);
}

// ---- the file-exists test ----

class PgFileExistsTest : public vrax_test::MachineTest {};

// Files are written through Map, which turns a path of the test machine into one the host can
// open, while PgFileExists is asked with the machine's own path. The empty file counts as
// existing, so size plays no part; the empty and the null path both answer 0.
TEST_F(PgFileExistsTest, ExistingReadableFilesOnly) {
  vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\data\\Report.vst"), "[VRAX]\r\n");
  vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\data\\empty.vst"), "");
  struct {
    const char16_t* path;
    int exists;
  } const cases[] = {
      {u"C:\\data\\Report.vst", 1},
      {u"c:\\DATA\\report.VST", 1},  // lookup ignores case
      {u"C:\\data\\empty.vst", 1},
      {u"C:\\data\\other.vst", 0},
      {u"C:\\nowhere\\Report.vst", 0},
      {u"", 0},
      {u"C:\\data\\\u4e00.vst", 0},  // the ANSI code page cannot hold the name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path, c.path + std::u16string(c.path).size()));
    EXPECT_EQ(PgFileExists(c.path), c.exists);
  }
  EXPECT_EQ(PgFileExists(nullptr), 0);
}

// ---- with the sample printer's context ----

// A file-dialog record as the sub-dialog runner fills it, with its four buffers.
struct DialogRecord {
  // Once Fill has run, this structure points into the buffers below it. A copied DialogRecord
  // would still point into the one it was copied from, so pass it by reference.
  OPENFILENAMEW ofn{};
  WCHAR file[kPgFileDialogTextChars] = {};
  WCHAR folder[kPgFileDialogTextChars] = {};
  WCHAR title[kPgFileDialogTextChars] = {};
  WCHAR filter[kPgFileDialogTextChars] = {};
};

class PgFileDialogContextTest : public ui_test::UiContextTest {
 protected:
  void SetUp() override {
    UiContextTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
    // tested here before ctx_ is used.
    if (HasFatalFailure()) return;
    // Operating system facts are cached outside the fixture. They are dropped here and again in
    // TearDown, so that one test's machine, for instance the one set to version 6, does not answer
    // for the next.
    EnvResetOsCaches();
    // The printer was installed without its install events: its data folder is made here.
    std::filesystem::create_directories(
        std::filesystem::path(machine_.Map(EnvGetSettingsIniPath(ctx_))).parent_path());
  }
  void TearDown() override {
    // The hook's context is a User on the test's stack. A fatal assertion can leave the test
    // before it unhooks, so the hook goes first, before anything else here can run it with a
    // dangling pointer.
    VxpSetIdleHook(nullptr, nullptr);
    UiContextTest::TearDown();
    EnvResetOsCaches();
  }

  // Reports a missing page without stopping the test, because a function that returns a value
  // cannot use a fatal assertion; callers check for null themselves. The result is the pointer
  // UiFindPage gave and not a copy, so a change to its flags has to be undone.
  PageDesc* Page(uint16_t id) {
    PageDesc* page = UiFindPage(ctx_, id);
    EXPECT_NE(page, nullptr) << "no page " << id;
    return page;
  }

  // Gives PgPrepareFileDialog a record whose pointers lead to r's own buffers. Flags is left at
  // zero, so the flags seen after preparing were set there. The filter index and default extension
  // start out filled, which lets the spool tests show that they get cleared.
  void Fill(DialogRecord& r, PageDesc* page) {
    r.ofn.lStructSize = sizeof(OPENFILENAMEW);
    r.ofn.hInstance = UiGetResourceModule(ctx_);
    r.ofn.lpstrFilter = r.filter;
    r.ofn.nFilterIndex = 1;
    r.ofn.lpstrFile = r.file;
    r.ofn.nMaxFile = kPgFileDialogTextChars;
    r.ofn.lpstrInitialDir = r.folder;
    r.ofn.lpstrTitle = r.title;
    // Skips the "*." of the pattern, so "*.vst" gives "vst". The pointer leads into the pattern's
    // own text, and it depends on the page flags at the time of this call.
    r.ofn.lpstrDefExt = PgGetFileFilter(page, nullptr) + 2;
    r.ofn.lCustData = reinterpret_cast<LPARAM>(ctx_);
    r.ofn.lpfnHook = &PgFileDialogHookProc;
    r.ofn.lpTemplateName = MAKEINTRESOURCEW(page->dialogId);
  }

  // A key of the printer's own section of the settings ini, read past the driver's helpers.
  std::u16string PrinterKey(const char16_t* key) {
    WCHAR value[1025] = {};
    GetPrivateProfileStringW(kPrinter, key, u"<none>", value, 1025, EnvGetSettingsIniPath(ctx_));
    return value;
  }
  // The fatal assertion needs a void function and ends only this helper; the calling test carries
  // on. SetItemText works the same way.
  void SetPrinterKey(const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, key, value, EnvGetSettingsIniPath(ctx_)));
  }

  std::u16string SystemDir() {
    WCHAR dir[MAX_PATH] = {};
    GetSystemDirectoryW(dir, MAX_PATH);
    return dir;
  }
  void SetItemText(uint32_t id, const char16_t* text) {
    SettingItem* row = nullptr;
    // The call is made for the row it hands back; the numeric value it returns is not needed.
    ItmGetValue(ctx_, id, &row);
    ASSERT_NE(row, nullptr);
    ItmSetItemText(ctx_, row, text);
  }
  std::u16string ItemText(uint32_t id) {
    SettingItem* row = nullptr;
    ItmGetValue(ctx_, id, &row);
    WCHAR text[1025] = {};
    // An item without a row reads as empty text, the same as a row holding an empty string.
    if (row) ItmGetItemText(ctx_, row, text, 1025);
    return text;
  }
};

// ---- remembered folders ----

TEST_F(PgFileDialogContextTest, RememberedFolderIsThePathCutAtItsLastBackslash) {
  struct {
    uint16_t page;
    const char16_t* path;
    const char16_t* key;
    const char16_t* folder;
  } const cases[] = {
      {4002, u"C:\\x.vst", u"SaveFilePath", u"C:\\"},  // a drive root keeps its backslash
      {4002, u"C:\\data\\x.vst", u"SaveFilePath", u"C:\\data"},
      {4001, u"D:\\a\\b\\c.vst", u"OpenFilePath", u"D:\\a\\b"},
      {4003, u"C:\\pictures\\logo.bmp", u"RefFilePath", u"C:\\pictures"},
      {4008, u"C:\\opts\\o.vpo", u"VporefPath", u"C:\\opts"},
      {4009, u"C:\\out\\r.vst", u"VstSavePath", u"C:\\out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page);
    PageDesc* page = Page(c.page);
    ASSERT_NE(page, nullptr);
    PgSaveLastFolder(ctx_, page, c.path);
    EXPECT_EQ(PrinterKey(c.key), std::u16string(c.folder));  // in the printer's own section
    // The question mark makes sure that a buffer left untouched cannot pass for a result.
    WCHAR folder[260] = {u'?'};
    EXPECT_EQ(PgReadLastFolder(ctx_, page, folder, 260),
              static_cast<int32_t>(std::u16string(c.folder).size()));
    EXPECT_EQ(std::u16string(folder), std::u16string(c.folder));
  }
  // Each page keeps its own folder.
  WCHAR folder[260] = {};
  // Page 4002 was saved twice, so its second folder has replaced "C:\", and the saves for the
  // other pages in between have not disturbed it.
  PgReadLastFolder(ctx_, Page(4002), folder, 260);
  EXPECT_EQ(std::u16string(folder), u"C:\\data");
}

// Saving on a page without a key must be harmless: reading back gives length 0 and an emptied
// buffer, and none of the six known keys may have appeared in the ini.
TEST_F(PgFileDialogContextTest, PagesWithoutKeyRememberNothing) {
  for (uint16_t id : {4007, 4015}) {
    PageDesc* page = Page(id);
    ASSERT_NE(page, nullptr);
    PgSaveLastFolder(ctx_, page, u"C:\\data\\x.vpo");
    WCHAR folder[260] = {u'?', 0};
    EXPECT_EQ(PgReadLastFolder(ctx_, page, folder, 260), 0);
    EXPECT_EQ(folder[0], 0);
  }
  for (const char16_t* key : {u"OpenFilePath", u"SaveFilePath", u"RefFilePath", u"RefFile2Path",
                              u"VporefPath", u"VstSavePath"}) {
    EXPECT_EQ(PrinterKey(key), u"<none>");
  }
  // Nothing stored yet reads as nothing.
  WCHAR folder[260] = {u'?', 0};
  EXPECT_EQ(PgReadLastFolder(ctx_, Page(4001), folder, 260), 0);
  EXPECT_EQ(folder[0], 0);
}

}  // namespace

namespace {

// ---- preparing the dialog ----

struct PrepareCase {
  uint16_t page;
  uint16_t extraFlags;
  DWORD flags;
  // Holds embedded zeros, so each row gives the length explicitly; without it the text would end
  // at the first zero. For the settings filter: 22 characters of label, a zero, 5 of pattern, the
  // two zeros written out and the literal's own terminator make 31.
  std::u16string filter;  // with its terminators
  const char16_t* title;
  const char16_t* defExt;
  const char16_t* file;
};

// In the Windows headers 0x64 is OFN_HIDEREADONLY, OFN_ENABLEHOOK and OFN_ENABLETEMPLATE together.
// Page 4001 adds 0x40200, which includes OFN_ALLOWMULTISELECT, as it is the page where several
// files can be picked.
const PrepareCase kPrepareCases[] = {
    {4001, 0, 0x40264, std::u16string(u"Settings files (*.vst)\0*.vst\0\0", 31), u"Open Settings File",
     u"vst", u"*.vst"},
    {4002, 0, 0x64, std::u16string(u"Settings files (*.vst)\0*.vst\0\0", 31), u"Settings File", u"vst",
     u"*.vst"},
    {4003, 0, 0x64, std::u16string(u"Bitmap files (*.bmp)\0*.bmp\0\0", 29), u"Select a Bitmap", u"bmp",
     u"*.bmp"},
    {4003, kUiPageColorFiles, 0x64,
     std::u16string(u"Colour profiles (*.vcm)\0*.vcm\0All files (*.*)\0*.*\0\0", 52),
     u"Select a Colour Profile", u"vcm", u"*.vcm"},
    {4007, 0, 0x64, std::u16string(u"Print option files (*.vpo)\0*.vpo\0\0", 35), u"Save Print Options",
     u"vpo", u"*.vpo"},
    {4008, 0, 0x64, std::u16string(u"Print option files (*.vpo)\0*.vpo\0\0", 35),
     u"Select Print Options", u"vpo", u"*.vpo"},
    {4009, 0, 0x64, std::u16string(u"Settings files (*.vst)\0*.vst\0\0", 31), u"Save Settings File",
     u"vst", u"*.vst"},
};

TEST_F(PgFileDialogContextTest, PrepareFillsEachPagesDialog) {
  // With both path items empty, the file box falls back to the bare pattern and no named file can
  // steer the starting folder.
  SetItemText(kItmId_wdmWmImage, u"");
  SetItemText(kItmId_wdmOvlPath, u"");
  for (const PrepareCase& c : kPrepareCases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " extra 0x" << std::hex << c.extraFlags);
    PageDesc* page = Page(c.page);
    ASSERT_NE(page, nullptr);
    const uint16_t saved = page->flags;
    // This alters the page the context itself uses. The added flag must be in place before Fill
    // and PgPrepareFileDialog, which both derive things from it, and it is taken off again before
    // the assertions that could leave the test.
    page->flags = static_cast<uint16_t>(page->flags | c.extraFlags);
    DialogRecord r;
    Fill(r, page);
    PgPrepareFileDialog(ctx_, page, &r.ofn);
    page->flags = saved;
    EXPECT_EQ(r.ofn.Flags, c.flags);
    // Compares by length, past the embedded zeros, so the second filter pair and the closing
    // terminators are checked too.
    EXPECT_EQ(std::u16string(r.filter, c.filter.size()), c.filter);
    EXPECT_EQ(std::u16string(r.title), std::u16string(c.title));
    ASSERT_NE(r.ofn.lpstrDefExt, nullptr);
    EXPECT_EQ(std::u16string(r.ofn.lpstrDefExt), std::u16string(c.defExt));
    EXPECT_EQ(std::u16string(r.file), std::u16string(c.file));
    EXPECT_EQ(std::u16string(r.folder), SystemDir());  // nothing remembered, version 5
    // Fill installs PgFileDialogHookProc for every page; preparing a colour profile page has to
    // replace it with PgColorProfileFileDlgHook.
    EXPECT_EQ(r.ofn.lpfnHook, c.extraFlags ? &PgColorProfileFileDlgHook : &PgFileDialogHookProc);
  }
}

// A file named by the page's item takes precedence over the remembered folder. If that file is
// missing, as with C:\gone\logo.bmp, the start is the system directory and not C:\kept, although
// RefFilePath is stored. Only an empty item brings C:\kept back.
TEST_F(PgFileDialogContextTest, PrepareStartsInTheRememberedOrTheNamedFilesFolder) {
  vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\pictures\\logo.bmp"), "BM");
  SetPrinterKey(u"SaveFilePath", u"C:\\kept");
  SetPrinterKey(u"RefFilePath", u"C:\\kept");
  struct {
    uint16_t page;
    uint32_t item;             // 0: none set
    const char16_t* itemText;
    const char16_t* file;
    const char16_t* folder;    // null: the system directory
  } const cases[] = {
      {4002, 0, nullptr, u"*.vst", u"C:\\kept"},
      {4009, 0, nullptr, u"*.vst", nullptr},  // its own key is not stored
      {4003, kItmId_wdmWmImage, u"C:\\pictures\\logo.bmp", u"C:\\pictures\\logo.bmp", u"C:\\pictures"},
      {4003, kItmId_wdmWmImage, u"C:\\gone\\logo.bmp", u"C:\\gone\\logo.bmp", nullptr},
      {4003, kItmId_wdmWmImage, u"", u"*.bmp", u"C:\\kept"},
      {4008, kItmId_wdmWmImage, u"C:\\pictures\\logo.bmp", u"C:\\pictures\\logo.bmp", u"C:\\pictures"},
      // A print-option file to save need not exist: its folder is where it goes.
      {4007, kItmId_wdmOvlPath, u"C:\\opts\\new.vpo", u"C:\\opts\\new.vpo", u"C:\\opts"},
      {4007, kItmId_wdmOvlPath, u"", u"*.vpo", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " case " << (&c - cases));
    // Item texts carry over from row to row, so the order of the rows matters: a row that needs an
    // item empty says so with an empty text, while 0 leaves it as it is.
    if (c.item) SetItemText(c.item, c.itemText);
    PageDesc* page = Page(c.page);
    ASSERT_NE(page, nullptr);
    DialogRecord r;
    Fill(r, page);
    PgPrepareFileDialog(ctx_, page, &r.ofn);
    EXPECT_EQ(std::u16string(r.file), std::u16string(c.file));
    EXPECT_EQ(std::u16string(r.folder), c.folder ? std::u16string(c.folder) : SystemDir());
  }
}

TEST_F(PgFileDialogContextTest, PrepareFromVersion6StartsInTheDocumentsFolder) {
  ASSERT_TRUE(VxpSetMachineValue("OSMajorVersion", "6"));
  // The version has to be read afresh; a value cached since SetUp would still lead to the system
  // directory.
  EnvResetOsCaches();
  PageDesc* page = Page(4001);
  ASSERT_NE(page, nullptr);
  DialogRecord r;
  Fill(r, page);
  PgPrepareFileDialog(ctx_, page, &r.ofn);
  EXPECT_EQ(std::u16string(r.folder), u"C:\\Users\\user\\Documents");
}

// ---- the spool folder ----

class PgSpoolFolderTest : public PgFileDialogContextTest {
 protected:
  // Prepares page 4015 and returns the folder chosen. This page picks a folder rather than a file,
  // so the file text, default extension, filter and filter index that were filled in beforehand
  // must all come back cleared.
  std::u16string Prepare() {
    PageDesc* page = Page(4015);
    if (!page) return u"<no page>";
    DialogRecord r;
    Fill(r, page);
    // Something has to be in the buffer for the check below to show that preparing empties it.
    r.file[0] = u'x';
    PgPrepareFileDialog(ctx_, page, &r.ofn);
    EXPECT_EQ(r.file[0], 0);
    EXPECT_EQ(r.ofn.lpstrDefExt, nullptr);
    EXPECT_EQ(r.ofn.lpstrFilter, nullptr);
    EXPECT_EQ(r.ofn.nFilterIndex, 0u);
    EXPECT_EQ(r.ofn.Flags, 0x64u);
    return r.folder;
  }
  bool RegistryValueExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\NORVANE\\VraxDrv", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
      return false;
    }
    // With no buffers passed, the query only asks whether the value is there. A missing key and a
    // missing value both count as absent.
    const bool found = RegQueryValueExW(key, u"SpoolDirectory", nullptr, nullptr, nullptr, nullptr) ==
                       ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
  }
  bool PrinterValueExists() {
    DWORD type = 0, needed = 0;
    BYTE byte = 0;
    const DWORD rc = GetPrinterDataW(printer_, const_cast<LPWSTR>(u"SpoolDirectory"), &type, &byte,
                                     1, &needed);
    // One byte is too small for any stored path, so ERROR_MORE_DATA also proves that the value
    // exists.
    return rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA;
  }
  void SetPrinterValue(const std::u16string& text) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"SpoolDirectory"), REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                              static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  void MakeFolder(const char16_t* folder) {
    // The folder comes into being through a small file written inside it.
    vrax_test::TestMachine::WriteFile(machine_.Map((std::u16string(folder) + u"\\keep").c_str()), "");
  }
  // Preparing page 4015 sets this item as a side effect: 1 when the folder came from the registry
  // value shared by all printers, 0 when it did not.
  uint64_t AllPrinters() { return ItmGetValue(ctx_, kItmId_wdmSpoolDirectoryAll, nullptr); }
};

TEST_F(PgSpoolFolderTest, MissingValuesMeanTheDefaultAndAreNotCreated) {
  // Starts at 1 so that the 0 expected below must have been written by the preparation.
  ItmSetValue(ctx_, kItmId_wdmSpoolDirectoryAll, 1);
  MakeFolder(u"C:\\WINDOWS\\temp");
  EXPECT_EQ(Prepare(), u"C:\\WINDOWS\\temp");
  EXPECT_EQ(AllPrinters(), 0u);
  std::filesystem::remove_all(machine_.Map(u"C:\\WINDOWS\\temp"));
  EXPECT_EQ(Prepare(), u"C:\\WINDOWS");  // no temp folder
  // Checked after both runs, since falling back to a default must not store that default in either
  // place.
  EXPECT_FALSE(RegistryValueExists());
  EXPECT_FALSE(PrinterValueExists());
}

// The printer's own value is used while it is the only one, and the registry value wins as soon as
// it is written. When the registry names a folder that is gone, the Windows directory is used,
// even though the printer's own C:\spool\mine still exists.
TEST_F(PgSpoolFolderTest, ValueForAllPrintersComesFirst) {
  MakeFolder(u"C:\\spool\\all");
  MakeFolder(u"C:\\spool\\mine");
  SetPrinterValue(u"C:\\spool\\mine");
  EXPECT_EQ(Prepare(), u"C:\\spool\\mine");
  EXPECT_EQ(AllPrinters(), 0u);
  const std::u16string all = u"C:\\spool\\all";
  ASSERT_TRUE(EnvWriteVraxDrvString(u"SpoolDirectory", all.c_str(),
                                    static_cast<DWORD>((all.size() + 1) * sizeof(char16_t))));
  EXPECT_EQ(Prepare(), all);
  EXPECT_EQ(AllPrinters(), 1u);
  // A folder that is gone falls back to the Windows directory.
  const std::u16string gone = u"C:\\spool\\gone";
  ASSERT_TRUE(EnvWriteVraxDrvString(u"SpoolDirectory", gone.c_str(),
                                    static_cast<DWORD>((gone.size() + 1) * sizeof(char16_t))));
  EXPECT_EQ(Prepare(), u"C:\\WINDOWS");
}

// ---- the in-use query ----

TEST_F(PgFileDialogContextTest, InUseAnswersFromTheListsAndWritesNothing) {
  const char16_t* files[] = {u"C:\\presets\\p1.vst", u"C:\\quality\\q1.vst", u"C:\\other\\o.vst",
                             u"C:\\presets\\beyond.vst"};
  for (const char16_t* f : files) {
    vrax_test::TestMachine::WriteFile(machine_.Map(f), "[VRAX]\r\nX=1\r\n[Sample]\r\nReadonly=0\r\n");
  }
  SetPrinterKey(u"Count", u"1");
  SetPrinterKey(u"PresetList0", u"C:\\presets\\p1.vst");
  SetPrinterKey(u"PresetList1", u"C:\\presets\\beyond.vst");  // past Count
  SetPrinterKey(u"QualityCount", u"1");
  SetPrinterKey(u"QualityList0", u"c:\\QUALITY\\.\\q1.vst");
  // Taken after the last key is written, so any later difference in the ini would come from the
  // queries.
  const std::string ini_before = vrax_test::TestMachine::ReadFile(machine_.Map(EnvGetSettingsIniPath(ctx_)));
  struct {
    const char16_t* path;
    int used;
  } const cases[] = {
      {u"C:\\presets\\p1.vst", 1},
      {u"c:\\PRESETS\\P1.VST", 1},
      {u"C:\\quality\\q1.vst", 1},
      {u"C:\\quality\\sub\\..\\q1.vst", 1},
      {u"C:\\other\\o.vst", 0},
      {u"C:\\presets\\beyond.vst", 0},
      {u"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(PgIsSettingsFileInUse(ctx_, c.path), c.used);
  }
  EXPECT_EQ(PgIsSettingsFileInUse(ctx_, nullptr), 0);
  EXPECT_EQ(PgIsSettingsFileInUse(nullptr, u"C:\\presets\\p1.vst"), 0);
  for (const char16_t* f : files) {
    EXPECT_EQ(vrax_test::TestMachine::ReadFile(machine_.Map(f)), "[VRAX]\r\nX=1\r\n[Sample]\r\nReadonly=0\r\n");
  }
  EXPECT_EQ(vrax_test::TestMachine::ReadFile(machine_.Map(EnvGetSettingsIniPath(ctx_))), ini_before);
}

// ---- running the dialog ----

// The run alone: the page's hook (which checks the names it is given) is left out.
void WithoutHook(DialogRecord& r) {
  r.ofn.Flags &= ~OFN_ENABLEHOOK;
  r.ofn.lpfnHook = nullptr;
}

// The user's part, run by the idle hook: the name typed into the name edit and OK pressed,
// or Cancel; a dialog still open after that is cancelled so a fault cannot hang the test.
struct User {
  std::u16string name;  // empty: press Cancel
  // Counts the calls that found an open window; calls made before the dialog is up do not use one.
  int turns = 0;
};

// Works on whatever window is active, so it waits while there is none. The commands are posted
// rather than sent, which lets the hook return before the dialog's own message loop handles them.
void Act(void* context) {
  auto* user = static_cast<User*>(context);
  HWND d = GetActiveWindow();
  if (!d) return;
  if (user->turns++ == 0 && !user->name.empty()) {
    SetDlgItemTextW(d, 1152, user->name.c_str());
    PostMessageW(d, WM_COMMAND, IDOK, 0);
    return;
  }
  PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
}

// The offset is where the file name starts in the path: "C:\pictures\" is 12 characters long and
// "C:\opts\" is 8. The file old.vpo is there to make C:\opts exist, while new.vpo is absent, as a
// file about to be saved may be.
TEST_F(PgFileDialogContextTest, RunStoresTheChosenPathWhereThePageKeepsIt) {
  vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\pictures\\logo.bmp"), "BM");
  vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\opts\\old.vpo"), "x");
  struct {
    uint16_t page;
    const char16_t* name;
    uint32_t item;
    const char16_t* folderKey;  // null: nothing remembered
    const char16_t* folder;
    WORD offset;
  } const cases[] = {
      {4003, u"C:\\pictures\\logo.bmp", kItmId_wdmWmImage, u"RefFilePath", u"C:\\pictures", 12},
      {4007, u"C:\\opts\\new.vpo", kItmId_wdmOvlPath, nullptr, nullptr, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page);
    // Cleared first, so the text found afterwards must have been stored by the run.
    SetItemText(c.item, u"");
    PageDesc* page = Page(c.page);
    ASSERT_NE(page, nullptr);
    DialogRecord r;
    Fill(r, page);
    PgPrepareFileDialog(ctx_, page, &r.ofn);
    WithoutHook(r);
    User user{c.name};
    VxpSetIdleHook(&Act, &user);
    WCHAR path[kPgFileDialogTextChars] = {};
    // Does not return until the dialog closes, so the hook must already be installed and user must
    // outlive the call.
    EXPECT_TRUE(PgRunFileDialog(ctx_, page, &r.ofn, path, kPgFileDialogTextChars));
    VxpSetIdleHook(nullptr, nullptr);
    EXPECT_EQ(ItemText(c.item), std::u16string(c.name));
    EXPECT_EQ(std::u16string(PgGetLastFilePath(ctx_)), std::u16string(c.name));
    EXPECT_EQ(std::u16string(path), std::u16string(c.name));
    EXPECT_EQ(PgGetFileNameOffset(), c.offset);
    if (c.folderKey) {
      EXPECT_EQ(PrinterKey(c.folderKey), std::u16string(c.folder));
    }
  }
  EXPECT_EQ(PrinterKey(u"OpenFilePath"), u"<none>");
}

TEST_F(PgFileDialogContextTest, CancelChangesNothing) {
  SetItemText(kItmId_wdmWmImage, u"C:\\before.bmp");
  // An arbitrary mark: a cancelled run must leave the offset from the previous choice standing.
  PgSetFileNameOffset(7);
  PageDesc* page = Page(4003);
  ASSERT_NE(page, nullptr);
  DialogRecord r;
  Fill(r, page);
  PgPrepareFileDialog(ctx_, page, &r.ofn);
  WithoutHook(r);
  // With no name set, Act presses Cancel on its first turn.
  User user;
  VxpSetIdleHook(&Act, &user);
  WCHAR path[kPgFileDialogTextChars] = {};
  EXPECT_FALSE(PgRunFileDialog(ctx_, page, &r.ofn, path, kPgFileDialogTextChars));
  VxpSetIdleHook(nullptr, nullptr);
  EXPECT_EQ(ItemText(kItmId_wdmWmImage), u"C:\\before.bmp");
  EXPECT_EQ(std::u16string(PgGetLastFilePath(ctx_)), u"");
  EXPECT_EQ(PgGetFileNameOffset(), 7);
  EXPECT_EQ(PrinterKey(u"RefFilePath"), u"<none>");
}

// Several files on the open page come back as "folder a b": the folder itself is remembered.
TEST_F(PgFileDialogContextTest, RunOfSeveralFilesRemembersTheirFolder) {
  for (const char16_t* f : {u"C:\\data\\sub\\a.vst", u"C:\\data\\sub\\b.vst"}) {
    vrax_test::TestMachine::WriteFile(machine_.Map(f), "[VRAX]\r\n");
  }
  // The names typed below carry no folder, so the dialog has to start in the one that holds them;
  // the assertion on r.folder confirms this before the run.
  SetPrinterKey(u"OpenFilePath", u"C:\\data\\sub");
  PageDesc* page = Page(4001);
  ASSERT_NE(page, nullptr);
  DialogRecord r;
  Fill(r, page);
  PgPrepareFileDialog(ctx_, page, &r.ofn);
  WithoutHook(r);
  ASSERT_EQ(std::u16string(r.folder), u"C:\\data\\sub");
  User user{u"a.vst b.vst"};
  VxpSetIdleHook(&Act, &user);
  // The result goes into the same buffer the dialog itself uses, unlike in the other runs, so
  // source and destination may coincide.
  EXPECT_TRUE(PgRunFileDialog(ctx_, page, &r.ofn, r.file, kPgFileDialogTextChars));
  VxpSetIdleHook(nullptr, nullptr);
  EXPECT_EQ(std::u16string(PgGetLastFilePath(ctx_)), u"C:\\data\\sub a.vst b.vst");
  // "C:\data\sub" has 11 characters and a space follows, so the first name starts at 12.
  EXPECT_EQ(PgGetFileNameOffset(), 12);
  // Cutting the whole result at its last backslash would leave C:\data, so this shows that a
  // multiple choice is not treated like a single path.
  EXPECT_EQ(PrinterKey(u"OpenFilePath"), u"C:\\data\\sub");
}

}  // namespace
