// The settings-file dialogs: which pattern and remembered-folder key a file page has, which
// names match, what exists; preparing and running the dialogs; the in-use query.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_machine.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/pg_pages.h"
#include "vxp/file.h"

namespace {

std::u16string Str(const WCHAR* text) { return text ? std::u16string(text) : u"(null)"; }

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
    const PageDesc page = PageWith(4000, c.flags);
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags << " name "
                                    << std::string(c.lastFour, c.lastFour + std::u16string(c.lastFour).size()));
    EXPECT_EQ(PgMatchFileFilter(&page, c.lastFour), c.match);
  }
  const PageDesc page = PageWith(4001, kUiPageFileOpen);
  EXPECT_EQ(PgMatchFileFilter(&page, nullptr), 0);
}

// ---- the file-exists test ----

class PgFileExistsTest : public vrax_test::MachineTest {};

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

}  // namespace
