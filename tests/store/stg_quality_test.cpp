// Quality lists on the sample printer: entries appended with and without names, the list
// cleared and overwritten from entry 0, list names and display names from the companion files,
// and list paths outside the data folders refused with one note in the driver log.
#include "common/store/stg_quality.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_propagate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_context.h"
#include "common/store/env_file.h"
#include "common/store/env_log.h"
#include "common/store/env_paths.h"
#include "common/store/stg_ini_image.h"
#include "tests/store/context_fixture.h"
#include "tests/support/test_machine.h"
#include "vxp/file.h"
#include "vxp/profile.h"

namespace {

// Lets the smart pointer end a context with the destroy release instead of delete, also when a
// test leaves early on a fatal failure.
struct ContextDeleter {
  void operator()(DriverContext* ctx) const { EnvReleaseContextWithType(ctx, kEnvReleaseDestroy); }
};
using ContextPtr = std::unique_ptr<DriverContext, ContextDeleter>;

// Default for profile reads, so that a missing key differs from a key with an empty value.
constexpr char16_t kMissing[] = u"?";
// A name the tests set before a call, to tell "left alone" from "set".
constexpr char16_t kNameBefore[] = u"before";

// Owns a UI context for the sample printer and reaches the list in two ways: Key and Put go
// straight to the printer's section of the settings file, while the functions under test go
// through the context. Comparing both shows what was really stored.
class StgQualityTest : public env_test::ContextTest {
 protected:
  void SetUp() override {
    env_test::ContextTest::SetUp();
    ctx_.reset(EnvCreateContextWithFlags(printer_, printer_, kEnvModeUi, kEnvFlagUi));
    ASSERT_NE(ctx_, nullptr);
    // The language picks the section read from companion files, so the tests expect the [us] name
    // and not the [jp] one.
    ItmSetValue(ctx_.get(), kItmId_vdmLanguageID, 1);  // "us"
    ini_ = EnvGetSettingsIniPath(ctx_.get());
    // The data folder, which printer initialisation would have made.
    std::filesystem::create_directories(std::filesystem::path(L(ini_.c_str())).parent_path());
    EnvLogClearLastNote();
  }
  void TearDown() override {
    // The context is released before the base fixture takes down the environment it was created
    // in.
    ctx_.reset();
    env_test::ContextTest::TearDown();
  }
  std::u16string Key(const char16_t* key) {
    WCHAR buf[300] = {};
    GetPrivateProfileStringW(kPrinter, key, kMissing, buf, 300, ini_.c_str());
    return buf;
  }
  // The assertion ends this helper, not the calling test, which goes on and is reported as failed.
  void Put(const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, key, value, ini_.c_str()));
  }
  std::u16string UserSetName() {
    WCHAR buf[64] = {};
    ItmGetItemText(ctx_.get(), ItmFindById(ctx_.get(), kItmId_wdmUserSetName), buf, 64);
    return buf;
  }
  void SetUserSetName(const char16_t* name) {
    ItmSetItemText(ctx_.get(), ItmFindById(ctx_.get(), kItmId_wdmUserSetName), name);
  }
  // Lines of the driver log that hold the text.
  int LogLinesWith(const std::string& text) {
    WCHAR path[kEnvPathChars];
    // No log file yet counts as no notes, which lets callers take a baseline before the first one
    // is written.
    if (!EnvLogGetFilePath(ctx_.get(), path, kEnvPathChars)) return 0;
    std::string log = vrax_test::TestMachine::ReadFile(machine_.Map(path));
    int n = 0;
    // Counts places where the text occurs, so it equals the number of notes as long as a note
    // names its key once. "QualityList1" would also match "QualityList10"; the tests use
    // single-digit entries.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  std::string L(const char16_t* path) { return machine_.Map(path); }

  ContextPtr ctx_;
  std::u16string ini_;
};

TEST_F(StgQualityTest, KeysAreNumberedAndBounded) {
  WCHAR buf[32];
  EXPECT_EQ(std::u16string(StgFormatQualityKeyEx(buf, 32, 3, kStgQualityKeyName)),
            u"QualityList3Name");
  // The formatter does not clamp a negative index. Keeping such an index out of the list is up to
  // the count reader, tested further down.
  EXPECT_EQ(std::u16string(StgFormatQualityKeyEx(buf, 32, -1, kStgQualityKeyPath)),
            u"QualityList-1");
  EXPECT_EQ(std::u16string(StgFormatQualityKey(buf, 32, 12)), u"QualityList12");
  // The full key "QualityList100Name" has 18 characters and needs 19 with its terminator, against
  // a buffer of 14. A cut key would be a valid name for something else, so the result is empty.
  EXPECT_EQ(std::u16string(StgFormatQualityKeyEx(buf, 14, 100, kStgQualityKeyName)), u"")
      << "a key that does not fit is not cut";
}

// The steps share one printer and depend on their order: each starts from the list the one before
// left. After the clear, the append goes to index 0 and the count becomes 1, while the keys of
// entry 1 stay in the file beyond the end of the list.
TEST_F(StgQualityTest, EntriesAreAppendedClearedAndOverwritten) {
  struct Step {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture and get the context as their
    // argument.
    void (*run)(DriverContext*);
    int32_t count;
    std::vector<std::pair<const char16_t*, const char16_t*>> keys;
  };
  const Step steps[] = {
      {"a fresh printer has no entries", [](DriverContext*) {}, 0,
       {{u"QualityCount", kMissing}, {u"QualityList0", kMissing}}},
      {"an entry without a name is listed as NoName",
       [](DriverContext* c) { EXPECT_EQ(StgAddQualityEntry(u"C:\\_vrax\\q0.vsq", nullptr, c), 1); },
       1,
       {{u"QualityList0", u"C:\\_vrax\\q0.vsq"}, {u"QualityList0Name", u"NoName"},
        {u"QualityCount", u"1"}}},
      {"a named entry follows",
       [](DriverContext* c) { StgAddQualityEntry(u"C:\\_vrax\\q1.vsq", u"Fine", c); }, 2,
       {{u"QualityList1", u"C:\\_vrax\\q1.vsq"}, {u"QualityList1Name", u"Fine"},
        {u"QualityCount", u"2"}}},
      {"an empty name counts as none",
       [](DriverContext* c) { StgAddQualityEntry(u"C:\\_vrax\\q2.vsq", u"", c); }, 3,
       {{u"QualityList2Name", u"NoName"}, {u"QualityCount", u"3"}}},
      {"clearing resets the count and keeps the keys",
       [](DriverContext* c) { StgClearQualityList(c); }, 0,
       {{u"QualityCount", u"0"}, {u"QualityList0", u"C:\\_vrax\\q0.vsq"},
        {u"QualityList2Name", u"NoName"}}},
      {"the next append overwrites entry 0 only",
       [](DriverContext* c) { StgAppendQualityListEntry(c, u"C:\\_vrax\\q9.vsq", u"X"); }, 1,
       {{u"QualityCount", u"1"}, {u"QualityList0", u"C:\\_vrax\\q9.vsq"},
        {u"QualityList0Name", u"X"}, {u"QualityList1", u"C:\\_vrax\\q1.vsq"}}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.run(ctx_.get());
    EXPECT_EQ(StgGetQualityCount(ctx_.get()), s.count);
    for (const auto& [key, value] : s.keys) EXPECT_EQ(Key(key), value);
  }
}

// Used as an index, the stored -4 would make the append write "QualityList-4". Read as 0, it makes
// the new entry number 0 and the count 1, which also repairs the stored value.
TEST_F(StgQualityTest, NegativeCountReadsAsEmptyList) {
  Put(u"QualityCount", u"-4");
  EXPECT_EQ(StgGetQualityCount(ctx_.get()), 0);
  StgAddQualityEntry(u"C:\\_vrax\\q.vsq", u"A", ctx_.get());
  EXPECT_EQ(Key(u"QualityList0"), u"C:\\_vrax\\q.vsq") << "no entry -4 is written";
  EXPECT_EQ(Key(u"QualityCount"), u"1");
}

// The listed name has 40 characters and the item keeps the first 32: three full runs of ten
// digits, then "01".
TEST_F(StgQualityTest, ListNameIsCutToTheItem) {
  Put(u"QualityList0Name", u"0123456789012345678901234567890123456789");
  WCHAR key[32];
  StgLoadQualityListName(ctx_.get(), StgFormatQualityKey(key, 32, 0));
  EXPECT_EQ(UserSetName(), u"01234567890123456789012345678901");
}

// For C:\_vrax\sub\fine.vst the folder is dropped and the extension exchanged, which gives
// C:\_vrax\fine.vsq, and its [us] section answers "Fine".
TEST_F(StgQualityTest, DisplayNameComesFromTheCompanionInTheDataFolder) {
  // The companion lies in the data folder whatever folder the list file is in.
  vrax_test::TestMachine::WriteFile(L(u"C:\\_vrax\\fine.vsq"),
                                    "[jp]\r\nqualityname=Nihon\r\n[us]\r\nqualityname=Fine\r\n");
  struct Case {
    const char* what;
    const char16_t* path;
    const char16_t* name;
  };
  const Case cases[] = {
      {"the companion's language section names the entry", u"C:\\_vrax\\sub\\fine.vst", u"Fine"},
      {"a file name without an extension has no companion", u"C:\\_vrax\\fine", u""},
      {"a missing companion gives an empty name", u"C:\\_vrax\\other.vst", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(u"QualityList0", c.path);
    // The two cases without a companion expect an empty name; starting from "before" shows that
    // the item was really overwritten.
    SetUserSetName(kNameBefore);
    StgLoadQualityDisplayName(ctx_.get(), 0);
    EXPECT_EQ(UserSetName(), c.name);
  }
  // The buffer starts with a character in it, so the check below proves that a null path still
  // leaves an empty string behind.
  WCHAR buf[8] = {u'x'};
  EXPECT_EQ(StgReadQualityName(nullptr, u"us", buf, 8), 0);
  EXPECT_EQ(buf[0], 0);
}

TEST_F(StgQualityTest, PathsOutsideTheDataFoldersAreRefused) {
  struct Case {
    const char* what;
    const char16_t* path;
    const char16_t* linuxCheck;  // a file that must not appear
  };
  const Case cases[] = {
      {"a network path", u"\\\\server\\share\\q.vsq", nullptr},
      {"a folder outside the data folders", u"C:\\WINDOWS\\q.vsq", u"C:\\WINDOWS\\q.vsq"},
      {"a way out through ..", u"C:\\_vrax\\..\\WINDOWS\\q2.vsq", u"C:\\WINDOWS\\q2.vsq"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(u"QualityList0", c.path);
    Put(u"QualityList0Name", u"Listed");
    Put(u"QualityCount", u"1");
    SetUserSetName(kNameBefore);
    // The log grows over the cases, so the test compares against a count taken just before the
    // apply. The saves further down come after that comparison, and any notes of theirs fall into
    // the next case's baseline.
    const int notes = LogLinesWith("QualityList0");

    EXPECT_EQ(StgApplyQuality(ctx_.get(), 0), 0);
    EXPECT_EQ(LogLinesWith("QualityList0"), notes + 1) << "one note per refusal";
#if defined(VRAX_BUILD_GR)
    EXPECT_EQ(UserSetName(), kNameBefore);
#else
    EXPECT_EQ(UserSetName(), u"Listed") << "the list's name is still applied";
#endif
    // Differs from the listed name, so a refused save that still wrote the name would show up in
    // the list.
    SetUserSetName(u"Saved");
    EXPECT_EQ(StgSaveQuality(ctx_.get(), 0), 0);
    EXPECT_EQ(StgSaveQualityEntry(ctx_.get(), 0), 0);
    EXPECT_EQ(Key(u"QualityList0Name"), u"Listed") << "a refused save writes no name";
    if (c.linuxCheck) {
      EXPECT_FALSE(std::filesystem::exists(L(c.linuxCheck)));
    }
  }
}

// The user print macro reads its entry's path through the same reader as the list functions.
TEST_F(StgQualityTest, UserMacroFileIsReadThroughTheListCheck) {
  struct Case {
    const char* what;
    const char16_t* listed;
    int answer;
    const char16_t* path;
    int notes;
  };
  const Case cases[] = {
      {"a file of the data folder", u"C:\\_vrax\\q1.vst", 1, u"C:\\_vrax\\q1.vst", 0},
      {"resolved before use", u"C:\\_vrax\\sub\\..\\q1.vst", 1, u"C:\\_vrax\\q1.vst", 0},
      {"an unused entry", u"", 0, u"", 0},
      {"a network path", u"\\\\server\\share\\q.vst", 0, u"", 1},
  };
  ItmSetValue(ctx_.get(), kItmId_vdmUseUserMacro, 1);
  // Shown values start at 135 for entry 0, so 136 selects entry 1 and the key "QualityList1".
  ItmSetShownValue(ctx_.get(), kItmId_vdmUserPrintMacro, 136);  // macro 2: entry 1
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(u"QualityList1", c.listed);
    const int notes = LogLinesWith("QualityList1");
    // Filled beforehand to show that a refused or unused entry empties the buffer and does not
    // leave an old path for the caller.
    WCHAR path[kEnvPathChars] = u"stale";
    WCHAR key[32] = {};
    EXPECT_EQ(DmGetUserMacroFilePath(ctx_.get(), path, kEnvPathChars, key, 32), c.answer);
    EXPECT_EQ(std::u16string(path), c.path);
    // The key is handed out even when the path is refused or empty, so it must not be taken as a
    // sign of success.
    EXPECT_EQ(std::u16string(key), u"QualityList1");
    EXPECT_EQ(LogLinesWith("QualityList1"), notes + c.notes);
  }
}

// Tells the two saves apart: StgSaveQuality also updates the list name in the UI library, while
// StgSaveQualityEntry leaves the name alone in every build.
TEST_F(StgQualityTest, ListNameIsWrittenOnlyByTheUiLibrary) {
  Put(u"QualityList0", u"C:\\_vrax\\q0.vst");
  Put(u"QualityList0Name", u"Old");
  SetUserSetName(u"New");
  StgSaveQuality(ctx_.get(), 0);
#if defined(VRAX_BUILD_UI)
  EXPECT_EQ(Key(u"QualityList0Name"), u"New");
#else
  EXPECT_EQ(Key(u"QualityList0Name"), u"Old");
#endif
  SetUserSetName(u"Newer");
  StgSaveQualityEntry(ctx_.get(), 0);
  EXPECT_NE(Key(u"QualityList0Name"), u"Newer") << "the entry's file alone is saved";
}

TEST_F(StgQualityTest, AFailedSaveWritesNoListName) {
  Put(u"QualityList0", u"C:\\_vrax\\q0.vst");
  Put(u"QualityList0Name", u"Old");
  SetUserSetName(u"New");
  // Makes a write of the settings file fail; 0 switches this off again, which has to happen before
  // the next save that is meant to work.
  StgFailIniWriteAt(1);
  EXPECT_EQ(StgSaveQuality(ctx_.get(), 0), 0);
  StgFailIniWriteAt(0);
  EXPECT_EQ(Key(u"QualityList0Name"), u"Old") << "the name goes with its file";
#if defined(VRAX_BUILD_UI)
  // The file saved, its name refused: the save is not reported as done.
  EnvFailIniWriteAt(1);
  EXPECT_EQ(StgSaveQuality(ctx_.get(), 0), 0);
  EnvFailIniWriteAt(0);
  EXPECT_EQ(Key(u"QualityList0Name"), u"Old");
  // The file is there although the call answered 0, so the file is written first and the name
  // after it. Repeating the save, as the next line does, completes both.
  EXPECT_NE(GetFileAttributesW(u"C:\\_vrax\\q0.vst"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(StgSaveQuality(ctx_.get(), 0), 1);
  EXPECT_EQ(Key(u"QualityList0Name"), u"New");
#endif
}

// The answer 0 reports the missing companion, but the name comes from the list and is set
// regardless. The companion is looked for in the data folder, not in sub, so that is where a
// wrongly created one would appear.
TEST_F(StgQualityTest, MissingCompanionStillSetsTheListName) {
  Put(u"QualityList0", u"C:\\_vrax\\sub\\q0.vst");
  Put(u"QualityList0Name", u"Listed");
  SetUserSetName(kNameBefore);
  EXPECT_EQ(StgApplyQualityVsq(ctx_.get(), 0), 0);
  EXPECT_EQ(UserSetName(), u"Listed");
  EXPECT_FALSE(std::filesystem::exists(L(u"C:\\_vrax\\q0.vsq"))) << "no empty companion made";
}

}  // namespace
