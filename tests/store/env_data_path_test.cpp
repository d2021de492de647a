// Paths taken from files other users can write: the data-folder check (UNC and device paths,
// relative paths, ".." escapes, look-alike folder names, folders themselves), the user print
// macro's quality file chosen through it, and the driver's log line of a refusal.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "common/items/dm_propagate.h"
#include "common/items/dm_validate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_file.h"
#include "common/store/env_log.h"
#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "tests/store/env_test_context.h"
#include "tests/support/sample_printer.h"

namespace {

// Turns a null pointer into the visible text "(null)", because building a u16string from null is
// undefined; a missing string then shows up as a failed comparison.
std::u16string Str(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(u"(null)"); }
// Narrows text for test messages. Each UTF-16 unit from 128 up becomes one '?', so the result is
// for reading and not for comparing.
std::string Ascii(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 128 ? static_cast<char>(c) : '?');
  return out;
}

// Fixture with a driver context and an existing C:\_vrax. The context is built on the sample
// printer, so it is made after the base SetUp and released before the base TearDown.
class DataPathTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    vrax_test::SamplePrinterTest::SetUp();
    // The OS caches are reset here and again in TearDown, and the last note is cleared, so that
    // what an earlier test left behind cannot decide the outcome of this one.
    EnvResetOsCaches();
    EnvLogClearLastNote();
    // Made through the host file system and not by the driver's own folder creation, so these
    // tests start with a place for the settings ini and the log.
    std::filesystem::create_directories(machine_.Map(u"C:\\_vrax"));
    tc_ = std::make_unique<env_test::TestContext>(printer_, true);
  }
  void TearDown() override {
    tc_.reset();
    EnvResetOsCaches();
    vrax_test::SamplePrinterTest::TearDown();
  }
  DriverContext* ctx() { return tc_->get(); }
  std::u16string UserFolder() {
    WCHAR buf[kEnvPathChars] = {};
    EnvGetUserDataFolder(buf, kEnvPathChars);
    return Str(buf);
  }
  std::u16string LastNote() {
    WCHAR buf[kEnvLogNoteChars] = {};
    EnvLogGetLastNote(buf, kEnvLogNoteChars);
    return Str(buf);
  }
  // Writes one entry into the section named after the context's printer. The ASSERT leaves only
  // this helper: after a failed write the calling test still runs on, already marked as failed.
  void WriteEntry(const char16_t* key, const std::u16string& value) {
    ASSERT_TRUE(EnvIniWriteString(EnvGetPrinterName(ctx()), key, value.c_str(),
                                  EnvGetSettingsIniPath(ctx())));
  }

  std::unique_ptr<env_test::TestContext> tc_;
};

// Each case checks both the verdict and the resolved path. An accepted path comes back with "."
// and ".." worked out and backslashes throughout, but in the caller's letter case:
// c:\_VRAX\sub\..\q0.vsq becomes C:\_VRAX\q0.vsq, with only the drive letter raised.
TEST_F(DataPathTest, OnlyFilesInsideTheDataFoldersPass) {
  // The shared data folder of the sample machine is C:\_vrax (the settings ini's folder too).
  const std::u16string user = UserFolder();
  ASSERT_FALSE(user.empty());
  const struct {
    std::u16string path;
    int accepted;
    std::u16string resolved;
  } kCases[] = {
      {u"C:\\_vrax\\q0.vsq", 1, u"C:\\_vrax\\q0.vsq"},
      {u"c:\\_VRAX\\sub\\..\\q0.vsq", 1, u"C:\\_VRAX\\q0.vsq"},
      {u"C:\\_vrax\\.\\deep\\q1.vsq", 1, u"C:\\_vrax\\deep\\q1.vsq"},
      {u"C:/_vrax/q2.vsq", 1, u"C:\\_vrax\\q2.vsq"},
      {user + u"\\mine.vsq", 1, user + u"\\mine.vsq"},
      {u"C:\\_vrax\\..\\WINDOWS\\q.vsq", 0, u""},
      {u"C:\\_vrax\\sub\\..\\..\\q.vsq", 0, u""},
      {u"C:\\_vraxEVIL\\q.vsq", 0, u""},     // a look-alike folder name
      {u"C:\\_vrax", 0, u""},                // the folder itself
      {u"C:\\_vrax\\", 0, u""},
      {u"C:\\_vrax\\sub\\", 0, u""},         // a folder inside
      {u"C:\\WINDOWS\\q.vsq", 0, u""},
      {u"\\\\server\\share\\_vrax\\q.vsq", 0, u""},
      {u"//server/share/q.vsq", 0, u""},
      {u"\\\\?\\C:\\_vrax\\q.vsq", 0, u""},
      {u"\\\\.\\C:\\_vrax\\q.vsq", 0, u""},
      {u"\\_vrax\\q.vsq", 0, u""},           // rooted, but on whichever drive is current
      {u"C:_vrax\\q.vsq", 0, u""},           // drive-relative
      {u"_vrax\\q.vsq", 0, u""},
      {u"", 0, u""},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(Ascii(k.path));
    // Filled beforehand so that a refusal has to empty the buffer; an untouched one would still
    // read "stale" and fail the comparison below.
    WCHAR out[kEnvPathChars] = u"stale";
    EXPECT_EQ(EnvIsPathInDataFolders(ctx(), k.path.c_str(), out, kEnvPathChars), k.accepted);
    EXPECT_EQ(Str(out), k.resolved);
  }
  EXPECT_EQ(EnvIsPathInDataFolders(ctx(), nullptr, nullptr, 0), 0);
  // A resolved path longer than the caller's buffer is refused, not cut.
  WCHAR small[8];
  // The path has 15 characters and needs 16 with its terminating zero, twice what this buffer
  // holds.
  EXPECT_EQ(EnvIsPathInDataFolders(ctx(), u"C:\\_vrax\\q0.vsq", small, 8), 0);
  EXPECT_EQ(Str(small), u"");
}

// The macro value selects the entry as value minus 32, and the cases allow 32 to 39: 32 reads
// QualityList0 and 39 reads QualityList7. Value 160 would give 128, and that entry is written
// above to show that it is not picked up.
TEST_F(DataPathTest, UserMacroChoosesItsQualityFileOnlyFromTheDataFolders) {
  WriteEntry(u"QualityList0", u"C:\\_vrax\\sub\\..\\q0.vsq");
  WriteEntry(u"QualityList1", u"\\\\server\\share\\q.vsq");
  WriteEntry(u"QualityList2", u"C:\\_vrax\\..\\WINDOWS\\q.vsq");
  WriteEntry(u"QualityList3", u"relative\\q.vsq");
  WriteEntry(u"QualityList7", u"C:\\_vrax\\q7.vsq");
  WriteEntry(u"QualityList128", u"C:\\_vrax\\q128.vsq");
  const struct {
    uint64_t use, macro;
    int result;
    // The key is reported even when the file is refused or the entry is missing, as for 36. It
    // stays empty when no entry is addressed at all, as for 31, 40 or use 0.
    std::u16string path, key;
    // Only a path that was present and refused leaves a note; an absent entry or a macro out of
    // range is silent.
    bool logged;
  } kCases[] = {
      {1, 32, 1, u"C:\\_vrax\\q0.vsq", u"QualityList0", false},
      {1, 39, 1, u"C:\\_vrax\\q7.vsq", u"QualityList7", false},
      {1, 33, 0, u"", u"QualityList1", true},
      {1, 34, 0, u"", u"QualityList2", true},
      {1, 35, 0, u"", u"QualityList3", true},
      {1, 36, 0, u"", u"QualityList4", false},  // an unused entry
      {1, 40, 0, u"", u"", false},
      {1, 31, 0, u"", u"", false},
      {1, 160, 0, u"", u"", false},  // no macro: never entry 128
      {0, 32, 0, u"", u"", false},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(testing::Message() << "use " << k.use << " macro " << k.macro);
    // Without this, the note of an earlier refused case would still be there and count against a
    // silent one.
    EnvLogClearLastNote();
    ItmSetValue(ctx(), kItmId_vdmUseUserMacro, k.use);
    ItmSetValue(ctx(), kItmId_vdmUserPrintMacro, k.macro);
    WCHAR path[kEnvPathChars] = u"stale";
    WCHAR key[32] = u"stale";
    EXPECT_EQ(DmGetUserMacroFilePath(ctx(), path, kEnvPathChars, key, 32), k.result);
    EXPECT_EQ(Str(path), k.path);
    EXPECT_EQ(Str(key), k.key);
    EXPECT_EQ(!LastNote().empty(), k.logged) << Ascii(LastNote());
  }
}

// Checks when applying the macro replaces the set name with the entry's Name text: the reload flag
// must be set and the entry's file must have passed the folder check.
TEST_F(DataPathTest, MacroNameIsLoadedWhenTheMergeAsksExceptInTheRenderer) {
  WriteEntry(u"QualityList0", u"C:\\_vrax\\q0.vsq");
  WriteEntry(u"QualityList0Name", u"Fine");
  WriteEntry(u"QualityList1", u"D:\\elsewhere\\q1.vsq");
  WriteEntry(u"QualityList1Name", u"Stranger");
#if defined(VRAX_BUILD_GR)
  // In this build the name is left alone even with the reload flag set, so the text put in
  // beforehand is what must come back.
  const std::u16string loaded = u"before";
#else
  const std::u16string loaded = u"Fine";
#endif
  const struct {
    uint64_t macro;
    uint32_t mergeFlags;
    std::u16string name;
  } kCases[] = {
      {32, kDmMergeReloadDefaults, loaded},
      {32, 0, u"before"},
      {33, kDmMergeReloadDefaults, u"before"},  // a refused file brings no name either
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(testing::Message() << k.macro << " flags " << k.mergeFlags);
    SettingItem* row = ItmFindById(ctx(), kItmId_wdmUserSetName);
    ASSERT_NE(row, nullptr);
    // A known text goes in first, so that a row left alone can be told from one that was emptied
    // or filled.
    ItmSetItemText(ctx(), row, u"before");
    ItmSetValue(ctx(), kItmId_vdmUseUserMacro, 1);
    ItmSetValue(ctx(), kItmId_vdmUserPrintMacro, k.macro);
    // Set directly on the work data, in place of a real merge, before the call whose outcome
    // depends on it.
    tc_->work().mergeFlags = k.mergeFlags;
    DmApplyUserPrintMacro(ctx());
    WCHAR name[64] = {};
    ItmGetItemText(ctx(), row, name, 64);
    EXPECT_EQ(Str(name), k.name);
  }
}

TEST_F(DataPathTest, RefusalIsWrittenToTheLogInTheUserDataFolder) {
  WriteEntry(u"QualityList1", u"\\\\server\\share\\q.vsq");
  ItmSetValue(ctx(), kItmId_vdmUseUserMacro, 1);
  ItmSetValue(ctx(), kItmId_vdmUserPrintMacro, 33);
  DmApplyUserPrintMacro(ctx());
  // The same refusal twice on purpose: the log must gain a line for each call, which the count of
  // 2 below checks.
  DmApplyUserPrintMacro(ctx());
  EXPECT_NE(LastNote().find(u"\\\\server\\share\\q.vsq"), std::u16string::npos);

  WCHAR log[kEnvPathChars];
  ASSERT_EQ(EnvLogGetFilePath(ctx(), log, kEnvPathChars), 1);
  // The log is expected in C:\_vrax, the folder that also holds the settings ini.
  EXPECT_EQ(Str(log), u"C:\\_vrax\\QX19L170.log");
  std::ifstream in(machine_.Map(log), std::ios::binary);
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();
  const std::string body = text.str();
  // One CR LF line per refusal: date, time, area, the note naming the key and the path.
  int lines = 0;
  // Stepping by 2 moves past the CR LF just found, so each pair is counted once and the search
  // ends when find returns npos.
  for (size_t at = 0; (at = body.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 2) << body;
  const std::string first = body.substr(0, body.find("\r\n"));
  // Position 4 is the dash after a four-digit year, and position 13 the colon after the hour in
  // "yyyy-mm-dd hh:". The size test comes first, so the indexing stays within the line.
  EXPECT_EQ(first.size() > 20 && first[4] == '-' && first[13] == ':', true) << first;
  EXPECT_NE(first.find(" store "), std::string::npos) << first;
  EXPECT_NE(first.find("QualityList1"), std::string::npos) << first;
  EXPECT_NE(first.find("\\\\server\\share\\q.vsq"), std::string::npos) << first;
}

TEST_F(DataPathTest, NotesAreOneBoundedLineAndAContextlessNoteIsOnlyKept) {
  // Twice the note size, so the stored note has to be cut to the buffer size less one for the
  // terminating zero.
  std::u16string long_text(2 * kEnvLogNoteChars, u'x');
  EnvLogNote(nullptr, "test", long_text.c_str());
  WCHAR buf[kEnvLogNoteChars];
  EXPECT_EQ(EnvLogGetLastNote(buf, kEnvLogNoteChars), 1);
  EXPECT_EQ(Str(buf).size(), kEnvLogNoteChars - 1);
  WCHAR tiny[4];
  // Unlike the path check, a reader's buffer that is too small still receives what fits, here
  // three characters and the zero; the answer 0 tells that the text was cut.
  EXPECT_EQ(EnvLogGetLastNote(tiny, 4), 0);  // cut
  EXPECT_EQ(Str(tiny), u"xxx");
  EnvLogNote(nullptr, "test", u"two\r\nlines\t");
  EXPECT_EQ(EnvLogGetLastNote(buf, kEnvLogNoteChars), 1);
  // Each control character becomes its own '?', so CR LF gives two and the length is kept. A line
  // break inside a note would otherwise split its log line.
  EXPECT_EQ(Str(buf), u"two??lines?");
  EnvLogClearLastNote();
  EXPECT_EQ(EnvLogGetLastNote(buf, kEnvLogNoteChars), 0);
}

}  // namespace
