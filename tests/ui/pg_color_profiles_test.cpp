// The colour-matching module: the profile list in the settings ini, the ICC header check and
// its cache, the list built-ins and events, the Judge hooks, the per-object re-binding of the
// colour controls with the sample picture's record, and the profile combo's option walk.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_validate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "common/store/stg_quality.h"
#include "tests/support/sample_printer.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_color_profiles.h"
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_color_profile_page.h"
#include "vxp/file.h"
#include "vxp/icm.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

using ui_test::UiContextTest;

// Widens byte by byte, which is right for ASCII text only. The pointer must not be null, as strlen
// reads it.
std::u16string U(const char* s) { return std::u16string(s, s + std::strlen(s)); }

// A 52-byte header that passes the check.
std::string GoodHeader() {
  // Zero bytes first, then five four-byte fields. Each replacement is as long as what it replaces,
  // so the size stays at kPgProfileHeaderBytes.
  std::string h(kPgProfileHeaderBytes, '\0');
  h.replace(4, 4, "VCMS");
  h.replace(12, 4, "prtr");
  h.replace(20, 4, "RGB ");
  h.replace(36, 4, "acsp");
  h.replace(48, 4, "KELD");
  return h;
}

// Gives each test a writable settings ini and short helpers that read and write it directly. A
// test can thus set up a state, or look at a result, without going through the module it checks.
class ColorProfileTest : public UiContextTest {
 protected:
  void SetUp() override {
    UiContextTest::SetUp();
    if (HasFatalFailure()) return;
    ini_ = EnvGetSettingsIniPath(ctx_);
    lang_ = EnvGetLanguageSectionName(ctx_);
    // An empty path has no backslash, and the resize below would then throw; stopping here gives a
    // readable failure instead.
    ASSERT_FALSE(ini_.empty());
    ASSERT_FALSE(lang_.empty());
    // The sample is installed bare (no driver set-up): the settings folder is made here.
    std::u16string folder = ini_;
    folder.resize(folder.rfind(u'\\'));
    CreateDirectoryW(folder.c_str(), nullptr);
    // The header check remembers its results, so an answer for a path such as the reused bad.vcm
    // must not carry over from another test.
    PgClearColorProfileCheckCache();
  }

  void Put(const std::u16string& section, const char16_t* key, const std::u16string& value) {
    EnvIniWriteString(section.c_str(), key, value.c_str(), ini_.c_str());
  }
  // A null value removes the key, which is how the tests make a list without a count. The widened
  // temporary lives until the write has returned.
  void Lang(const char16_t* key, const char* value) {
    EnvIniWriteString(lang_.c_str(), key, value ? U(value).c_str() : nullptr, ini_.c_str());
  }
  std::u16string Get(const std::u16string& section, const char16_t* key) {
    WCHAR text[300] = {};
    EnvIniGetString(section.c_str(), key, u"<none>", text, 300, ini_.c_str());
    return text;
  }
  // The index comes first and the language section name after it, so each language has its own set
  // of profiles.
  std::u16string Section(int index) {
    return U(("ColorMatching" + std::to_string(index)).c_str()) + lang_;
  }

  // count profiles named "P<i>" with the path "C:\p<i>.vcm".
  void MakeList(int count) {
    // Writes the count and the profiles below it only; sections from a longer list made earlier
    // stay in the file.
    Lang(u"CmmCount", std::to_string(count).c_str());
    for (int i = 0; i < count; ++i) {
      const std::string n = std::to_string(i);
      Put(Section(i), u"vdmColorMatchingMode", U(("P" + n).c_str()));
      Put(Section(i), u"wdmColorProfilePath", U(("C:\\p" + n + ".vcm").c_str()));
    }
  }

  // Writes bytes to a file of the machine's C: drive; its Windows path.
  std::u16string WriteFile(const char* name, const std::string& bytes) {
    const std::u16string path = U("C:\\") + U(name);
    // The module sees the Windows path while the bytes are written under the mapped path of the
    // test machine. An existing file of that name is replaced.
    vrax_test::TestMachine::WriteFile(machine_.Map(path.c_str()), bytes);
    return path;
  }

  // The settings ini refuses every write while read-only.
  void ReadOnly(bool on) {
    // Reading still works while this is on. It has to be switched off before Put, Lang or
    // MakeList, whose writes would be refused as well.
    ASSERT_TRUE(SetFileAttributesW(ini_.c_str(),
                                   on ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL));
  }

  // The names of profiles 0 .. count - 1 as the ini holds them.
  std::vector<std::u16string> Names(int count) {
    std::vector<std::u16string> names;
    // Reads the keys without asking for the list's count, so a profile the module no longer counts
    // can still be seen.
    for (int i = 0; i < count; ++i) names.push_back(Get(Section(i), u"vdmColorMatchingMode"));
    return names;
  }

  std::u16string ini_;
  std::u16string lang_;
};

// ---- The header check ----

TEST_F(ColorProfileTest, HeaderCheckRejectsEveryMutatedSignatureByte) {
  // The unchanged header has to pass first; otherwise the refusals below could have some other
  // cause than the flipped byte.
  EXPECT_EQ(PgIsValidColorProfile(WriteFile("good.vcm", GoodHeader()).c_str()), 1);
  for (int offset : {4, 12, 20, 36, 48}) {
    for (int i = 0; i < 4; ++i) {
      std::string h = GoodHeader();
      // Flips a single bit, which turns a capital into its small letter and a blank into a zero
      // byte. A comparison that ignored case would let most of these through.
      h[offset + i] = static_cast<char>(h[offset + i] ^ 0x20);
      EXPECT_EQ(PgIsValidColorProfile(WriteFile("bad.vcm", h).c_str()), 0)
          << "byte " << offset + i;
    }
  }
}

TEST_F(ColorProfileTest, HeaderCheckRejectsShortMissingAndUnfitNames) {
  // 51 bytes are one short of the full header, although most of its signatures are complete.
  EXPECT_EQ(PgIsValidColorProfile(WriteFile("short.vcm", GoodHeader().substr(0, 51)).c_str()), 0);
  EXPECT_EQ(PgIsValidColorProfile(u"C:\\missing.vcm"), 0);
  EXPECT_EQ(PgIsValidColorProfile(u""), 0);
  EXPECT_EQ(PgIsValidColorProfile(nullptr), 0);
  // Longer than 259 ANSI bytes: never cut to another name.
  std::u16string longer = u"C:\\" + std::u16string(300, u'a');
  // The path is 303 characters long. The refusal must come from the length, since a shortened path
  // could name a different file that passes.
  EXPECT_EQ(PgIsValidColorProfile(longer.c_str()), 0);
}

TEST_F(ColorProfileTest, ShippedProfilesPassTheCheckAndOpenInTheColourSystem) {
  const std::u16string dir = vrax_test::SampleDriverDirectory();
  for (const char16_t* name : {u"\\QX19CP01.vcm", u"\\QX19CP02.vcm"}) {
    const std::u16string path = dir + name;
    EXPECT_EQ(PgIsValidColorProfile(path.c_str()), 1) << "profile " << path.size();
    PROFILE profile{};
    profile.dwType = PROFILE_FILENAME;
    // The structure takes a pointer to non-const data, hence the cast.
    profile.pProfileData = const_cast<char16_t*>(path.c_str());
    // The size is in bytes and includes the closing zero: a path of 20 characters gives 42.
    profile.cbDataSize = static_cast<DWORD>((path.size() + 1) * sizeof(char16_t));
    HPROFILE opened = OpenColorProfileW(&profile, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(opened, nullptr);
    // The failed expectation above does not stop the test, so the handle is tested again before it
    // is closed.
    if (opened) CloseColorProfile(opened);
  }
  // The shipped defaults list them; copying the language section starts the list with both.
  const std::u16string defaults = dir + u"\\QX19D172.ini";
  EXPECT_EQ(EnvIniGetInt(lang_.c_str(), u"CmmDefault", 0, defaults.c_str()), 2u);
  // Flag 0 asks for a fresh count instead of keeping one that exists.
  UcfListsCopiedRecord copied{defaults.c_str(), ini_.c_str(), 0};
  PgColorProfileEventHook(ctx_, kUcfEvLanguageSectionCopied, &copied, nullptr);
  // The event takes care of the list's own keys; the two profile sections are copied here by hand.
  for (int i = 0; i < 2; ++i) {
    for (const char16_t* key : {u"vdmColorMatchingMode", u"wdmColorProfilePath"}) {
      WCHAR text[kPgProfileTextChars] = {};
      EnvIniGetString(Section(i).c_str(), key, u"", text, kPgProfileTextChars, defaults.c_str());
      Put(Section(i), key, text);
    }
  }
  // The count was taken from the CmmDefault of 2 in the shipped defaults.
  EXPECT_EQ(PgGetColorProfileCount(ctx_), 2);
  PgReadColorProfileEntry(ctx_, 1);
  EXPECT_EQ(std::u16string(PgGetCurrentProfileName(ctx_)), u"Office photo");
  EXPECT_EQ(PgIsValidColorProfile(PgGetCurrentProfilePath(ctx_)), 1);
}

TEST_F(ColorProfileTest, JudgeOnTheFileFollowsAChangedFile) {
  const std::u16string path = WriteFile("judge.vcm", GoodHeader());
  // Judge 1293 looks at the file named by the current profile texts, so setting the path is the
  // whole preparation.
  PgSetCurrentProfileTexts(ctx_, u"n", path.c_str());
  EXPECT_EQ(PgEvalColorProfileJudgeHook(ctx_, 1293), 1u);
  // Asked twice, so the second answer may come from the cache and has to agree with the first.
  EXPECT_EQ(PgEvalColorProfileJudgeHook(ctx_, 1293), 1u);
  // The tail changes the length too, so noticing the new content does not depend on the time
  // stamps of two writes made close together.
  std::string bad = GoodHeader() + "tail";
  bad[48] = 'X';
  WriteFile("judge.vcm", bad);
  EXPECT_EQ(PgEvalColorProfileJudgeHook(ctx_, 1293), 0u);
  PgSetCurrentProfileTexts(ctx_, u"n", u"C:\\none.vcm");
  EXPECT_EQ(PgEvalColorProfileJudgeHook(ctx_, 1293), 0u);
}

// ---- The list ----

TEST_F(ColorProfileTest, DeletingProfileTwoOfFiveMovesTheRestDown) {
  // Profiles 3 and 4 each move down one place and the count falls to 4. The order of the profiles
  // that stay is kept.
  MakeList(5);
  EXPECT_TRUE(PgDeleteColorProfileEntry(ctx_, 2));
  const char16_t* expected[] = {u"P0", u"P1", u"P3", u"P4"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Get(Section(i), u"vdmColorMatchingMode"), expected[i]) << i;
  }
  EXPECT_EQ(Get(Section(3), u"wdmColorProfilePath"), u"C:\\p4.vcm");
  EXPECT_EQ(Get(Section(4), u"vdmColorMatchingMode"), u"P4");  // left in the file
  // The count is what ends the list, so the old section 4 is no longer part of it even though its
  // keys remain.
  EXPECT_EQ(Get(lang_, u"CmmCount"), u"4");
  // Outside the list nothing happens.
  EXPECT_FALSE(PgDeleteColorProfileEntry(ctx_, 4));
  EXPECT_FALSE(PgDeleteColorProfileEntry(ctx_, -1));
  // After the deletion the valid indexes are 0 to 3, so both 4 and -1 are refused before the count
  // is touched.
  EXPECT_EQ(Get(lang_, u"CmmCount"), u"4");
}

TEST_F(ColorProfileTest, DeleteThatCannotMoveAProfileKeepsEveryProfile) {
  // Profile 2's name holds a bare carriage return: the ini reads it back but refuses to write
  // it, so its move fails while the count could still be written.
  MakeList(4);
  // A marker that can be written normally; the raw bytes of the file are patched afterwards, since
  // the ini itself would refuse the carriage return.
  Put(Section(2), u"vdmColorMatchingMode", u"P2MARK");
  const std::string file = machine_.Map(ini_.c_str());
  std::string bytes = vrax_test::TestMachine::ReadFile(file);
  const size_t at = bytes.find("P2MARK");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 6, "P2\rX");
  vrax_test::TestMachine::WriteFile(file, bytes);
  // A precondition: the patched name has to be readable, otherwise the failure below would be one
  // of reading and not of writing.
  ASSERT_EQ(Get(Section(2), u"vdmColorMatchingMode"), u"P2\rX");

  // Profile 1 moves to place 0, then the move of profile 2 to place 1 is refused and the deletion
  // stops there. The count is left for last, so no profile drops off the end.
  EXPECT_FALSE(PgDeleteColorProfileEntry(ctx_, 0));
  EXPECT_EQ(PgGetColorProfileCount(ctx_), 4);
  // Profile 1 moved down and shows twice; nothing after the refused move is lost.
  EXPECT_EQ(Names(4), (std::vector<std::u16string>{u"P1", u"P1", u"P2\rX", u"P3"}));
  EXPECT_EQ(Get(Section(1), u"wdmColorProfilePath"), u"C:\\p1.vcm");
  EXPECT_EQ(Get(Section(3), u"wdmColorProfilePath"), u"C:\\p3.vcm");

  // A read-only ini: neither a move nor the count for the last profile.
  for (int index : {1, 3}) {
    // Index 1 would have to move profiles first, while index 3 is the last one and needs only the
    // lower count; both ways have to fail without a change.
    SCOPED_TRACE(index);
    MakeList(4);
    ReadOnly(true);
    EXPECT_FALSE(PgDeleteColorProfileEntry(ctx_, index));
    // Switched back at once, because the next round writes a new list.
    ReadOnly(false);
    EXPECT_EQ(PgGetColorProfileCount(ctx_), 4);
    EXPECT_EQ(Names(4), (std::vector<std::u16string>{u"P0", u"P1", u"P2", u"P3"}));
  }
}

TEST_F(ColorProfileTest, ReadingAndSavingKeepToTheList) {
  MakeList(3);
  PgReadColorProfileEntry(ctx_, 7);  // past the end: profile 0
  EXPECT_EQ(std::u16string(PgGetCurrentProfileName(ctx_)), u"P0");
  // -1 means no profile and empties both texts, unlike an index past the end, which falls back to
  // profile 0.
  PgReadColorProfileEntry(ctx_, -1);
  EXPECT_EQ(std::u16string(PgGetCurrentProfileName(ctx_)), u"");
  EXPECT_EQ(std::u16string(PgGetCurrentProfilePath(ctx_)), u"");
  PgSetCurrentProfileTexts(ctx_, u"New", u"C:\\new.vcm");
  EXPECT_FALSE(PgSaveColorProfileEntry(ctx_, 3));  // not in the list
  // Index 3 would be the fourth of three. Saving does not lengthen the list; only adding does.
  EXPECT_EQ(Get(Section(3), u"vdmColorMatchingMode"), u"<none>");
  ReadOnly(true);
  EXPECT_FALSE(PgSaveColorProfileEntry(ctx_, 1));
  // Lowering the count is a write as well and has to report its failure.
  EXPECT_FALSE(PgSetColorProfileCount(ctx_, 2));
  ReadOnly(false);
  // Reads the file after both refused writes to show that nothing was stored in part.
  EXPECT_EQ(Get(Section(1), u"vdmColorMatchingMode"), u"P1");
  EXPECT_EQ(Get(lang_, u"CmmCount"), u"3");
  EXPECT_TRUE(PgSaveColorProfileEntry(ctx_, 1));
  EXPECT_EQ(Get(Section(1), u"vdmColorMatchingMode"), u"New");
  EXPECT_EQ(Get(Section(1), u"wdmColorProfilePath"), u"C:\\new.vcm");
}

TEST_F(ColorProfileTest, AddingToAFullListWarnsAndChangesNothing) {
  MakeList(2);
  Lang(u"CmmMax", "2");
  const int ok = IDOK;
  // One answer for the single warning expected; it has to be scripted before the built-in runs,
  // because the box is answered inside that call.
  VxpScriptMessageBoxAnswers(&ok, 1);
  VxpClearRecordedMessageBoxes();
  PgSetCurrentProfileTexts(ctx_, u"Extra", u"C:\\x.vcm");
  // The add number returns 1 even when the list is full, so the refusal is visible only through
  // the box and the unchanged ini.
  EXPECT_EQ(PgColorProfileBuiltInFunc(ctx_, 111, nullptr), 1);
  std::vector<VxpMessageBoxRecord> boxes(2);
  ASSERT_EQ(VxpGetRecordedMessageBoxes(boxes.data(), 2), 1u);
  WCHAR text[512] = {};
  UiLoadString(ctx_, kPgStrProfileListFull, text, 512, 1);
  // Without this, a string that failed to load would match an empty box text.
  EXPECT_NE(text[0], 0);
  EXPECT_EQ(std::u16string(boxes[0].text), std::u16string(text));
  EXPECT_NE(boxes[0].type & MB_ICONWARNING, 0u);
  EXPECT_EQ(Get(lang_, u"CmmCount"), u"2");
  EXPECT_EQ(Get(Section(2), u"vdmColorMatchingMode"), u"<none>");

  // With room the texts become the new last profile.
  Lang(u"CmmMax", "3");
  VxpClearRecordedMessageBoxes();
  EXPECT_EQ(PgColorProfileBuiltInFunc(ctx_, 111, nullptr), 1);
  EXPECT_EQ(VxpGetRecordedMessageBoxes(boxes.data(), 2), 0u);
  EXPECT_EQ(Get(lang_, u"CmmCount"), u"3");
  // The place of the new profile is the old count, here 2, which makes it the third.
  EXPECT_EQ(Get(Section(2), u"vdmColorMatchingMode"), u"Extra");
  VxpScriptMessageBoxAnswers(nullptr, 0);
}

// Adding raises the count and then writes the texts. If a text is refused, the count has to go
// back, or the list would end in a profile without data.
TEST_F(ColorProfileTest, AddThatCannotBeWrittenLeavesTheCountAsItWas) {
  // A line break is refused by the ini after the count was raised; a read-only ini refuses
  // the count itself. A list without a count starts empty either way.
  struct Case {
    const char* label;
    int listed;      // -1: no count key
    const char16_t* name;
    const char16_t* path;
    bool read_only;
  } cases[] = {
      {"line break in the name", 2, u"Two\nlines", u"C:\\x.vcm", false},
      {"line break in the path", 2, u"Extra", u"C:\\x\r\n.vcm", false},
      {"read-only ini", 2, u"Extra", u"C:\\x.vcm", true},
      {"no count, line break", -1, u"Two\nlines", u"C:\\x.vcm", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case begins with its own list, because the one before it ended with a successful add.
    MakeList(c.listed < 0 ? 0 : c.listed);
    if (c.listed < 0) Lang(u"CmmCount", nullptr);
    const int before = c.listed < 0 ? 0 : c.listed;
    PgSetCurrentProfileTexts(ctx_, c.name, c.path);
    // Set after the list is made and the texts are stored in the context, so the only writes that
    // meet the read-only file are those of the add.
    if (c.read_only) ReadOnly(true);
    EXPECT_EQ(PgAddColorProfile(ctx_), 0);
    if (c.read_only) ReadOnly(false);
    EXPECT_EQ(PgGetColorProfileCount(ctx_), before);
    WCHAR name[kPgProfileTextChars] = {};
    // The place just past the list must not read as a profile, even if one of the two texts was
    // written before the other was refused.
    EXPECT_EQ(PgReadColorProfileName(ctx_, before, name, kPgProfileTextChars), 0);
    for (int i = 0; i < before; ++i) {
      EXPECT_EQ(Get(Section(i), u"vdmColorMatchingMode"), U(("P" + std::to_string(i)).c_str()));
    }
    // The texts being edited are kept for another try, which then lands at the same place.
    EXPECT_EQ(std::u16string(PgGetCurrentProfileName(ctx_)), c.name);
    PgSetCurrentProfileTexts(ctx_, u"Good", u"C:\\g.vcm");
    EXPECT_EQ(PgAddColorProfile(ctx_), 1);
    // For the list without a count this means 0 + 1: the first successful add creates the count.
    EXPECT_EQ(PgGetColorProfileCount(ctx_), before + 1);
    EXPECT_EQ(Get(Section(before), u"vdmColorMatchingMode"), u"Good");
    EXPECT_EQ(Get(Section(before), u"wdmColorProfilePath"), u"C:\\g.vcm");
  }
}

TEST_F(ColorProfileTest, LoadBuiltInsFollowTheSelectingItem) {
  MakeList(3);
  struct Case {
    uint16_t number;
    uint32_t item;
  } cases[] = {{114, kItmId_vdmColorMatchingMode},
               {115, kItmId_wdmColorMatchingText},
               {116, kItmId_wdmColorMatchingLine},
               {117, kItmId_wdmColorMatchingImage}};
  for (const Case& c : cases) {
    // Clears all four selecting items, so only the item belonging to the called number can lead to
    // P2.
    for (uint32_t item : {kItmId_vdmColorMatchingMode, kItmId_wdmColorMatchingText,
                          kItmId_wdmColorMatchingLine, kItmId_wdmColorMatchingImage}) {
      ItmSetValue(ctx_, item, 0);
    }
    // Values from 200 up name list profiles, so 202 is the profile with index 2.
    ItmSetValue(ctx_, c.item, 202);
    PgColorProfileBuiltInFunc(ctx_, c.number, nullptr);
    EXPECT_EQ(std::u16string(PgGetCurrentProfileName(ctx_)), u"P2") << c.number;
  }
  // A model choice (below 200) empties the texts.
  ItmSetValue(ctx_, kItmId_vdmColorMatchingMode, 3);
  PgColorProfileBuiltInFunc(ctx_, 114, nullptr);
  EXPECT_EQ(std::u16string(PgGetCurrentProfileName(ctx_)), u"");
  // A number this module does not handle gives 0, which lets the caller pass it on.
  EXPECT_EQ(PgColorProfileBuiltInFunc(ctx_, 125, nullptr), 0);
}

TEST_F(ColorProfileTest, SelectionIndexTable) {
  // With three profiles the valid values are 200 to 202. 203 is the first one past the end; like a
  // model choice or a negative value it gives -1.
  MakeList(3);
  struct Case {
    int64_t value;
    int32_t index;
  } cases[] = {{199, -1}, {200, 0}, {202, 2}, {203, -1}, {0, -1}, {-5, -1}};
  for (const Case& c : cases) EXPECT_EQ(PgProfileIndexFromValue(ctx_, c.value), c.index) << c.value;
}

// ---- Repair after a list change ----

TEST_F(ColorProfileTest, ListChangeRepairsOnlyProfilesPastTheEndWhileAnEntryIsInUse) {
  MakeList(4);
  // Four profiles cover 200 to 203, so 204 is one past the end and has to be repaired, while the
  // 203 below is the last valid choice and has to stay.
  ItmSetValue(ctx_, kItmId_vdmColorMatchingMode, 204);
  ItmSetValue(ctx_, kItmId_wdmColorMatchingText, 203);
  // No entry in use: nothing changes.
  ItmSetValue(ctx_, kItmId_vdmUseUserMacro, 0);
  EXPECT_EQ(PgColorProfileEventHook(ctx_, kUcfEvColorMatchingChanged, nullptr, nullptr), 1);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmColorMatchingMode, nullptr), 204u);

  ItmSetValue(ctx_, kItmId_vdmUseUserMacro, 1);
  ItmSetValue(ctx_, kItmId_vdmUserPrintMacro, 32);
  // Confirms that 32 selects entry 0, the same entry whose value is read next.
  ASSERT_EQ(DmGetUserMacroIndex(ctx_), 0);
  // What entry 0 gives, read inside a cancelled transaction.
  ItmPushSettings(ctx_);
  // Loading the entry overwrites live settings; the transaction around it is cancelled, so only
  // the value read here is kept.
  StgApplyQualityVsq(ctx_, 0);
  const uint64_t given = ItmGetValue(ctx_, kItmId_vdmColorMatchingMode, nullptr) & 0xFF;
  ItmPopSettings(ctx_, 1);
  // Shows that the cancel put 204 back; without it the event would have nothing to repair.
  ASSERT_EQ(ItmGetValue(ctx_, kItmId_vdmColorMatchingMode, nullptr), 204u);

  EXPECT_EQ(PgColorProfileEventHook(ctx_, kUcfEvColorMatchingChanged, nullptr, nullptr), 1);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmColorMatchingMode, nullptr), given);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_wdmColorMatchingText, nullptr), 203u);  // in the list
  EXPECT_EQ(DmGetUserMacroIndex(ctx_), 0);  // the entry's own load was undone
}

TEST_F(ColorProfileTest, SavingTheSelectionFollowsModeAndObject) {
  struct Case {
    uint64_t mode, object;
    int byte;  // -1: nothing saved
  } cases[] = {{0, 2, 0}, {1, 0, 1}, {1, 1, 2}, {1, 2, 3}, {1, 3, -1}};
  // Mode 0 saves to byte 0 whatever the object is. In mode 1 the object picks the byte after its
  // own number, so object 2 goes to byte 3, and object 3 saves nothing.
  for (const Case& c : cases) {
    // Cleared for each case, so a byte or flag left by the one before cannot pass for a new save.
    std::memset(ctx_->work->colorMatchingSave, 0, sizeof ctx_->work->colorMatchingSave);
    ItmSetValue(ctx_, kItmId_vdmAdjustMode, c.mode);
    ItmSetValue(ctx_, kItmId_vdmAdjustObject, c.object);
    // The four items hold 201 to 204 in the order of the save bytes, which makes the expected
    // value simply 201 plus the byte.
    ItmSetValue(ctx_, kItmId_vdmColorMatchingMode, 201);
    ItmSetValue(ctx_, kItmId_wdmColorMatchingText, 202);
    ItmSetValue(ctx_, kItmId_wdmColorMatchingLine, 203);
    ItmSetValue(ctx_, kItmId_wdmColorMatchingImage, 204);
    PgSaveColorMatchingItem(ctx_);
    const uint8_t* save = ctx_->work->colorMatchingSave;
    if (c.byte < 0) {
      EXPECT_EQ(save[4], 0) << c.object;
      continue;
    }
    EXPECT_EQ(save[c.byte], 201 + c.byte) << c.mode << "/" << c.object;
    // Byte 4 holds one bit per saved byte: a save to byte 2 sets it to 4. Its being 0 is what
    // marks that nothing was saved.
    EXPECT_EQ(save[4], 1 << c.byte);
  }
}

// ---- Events ----

TEST_F(ColorProfileTest, LanguageCopyOnAFreshIniStartsTheListAtTheDefault) {
  // Two separate files, so the settings ini of the fixture plays no part in what is copied.
  const std::u16string source = U("C:\\src.ini"), target = U("C:\\dst.ini");
  EnvIniWriteString(lang_.c_str(), u"CmmDefault", u"3", source.c_str());
  EnvIniWriteString(lang_.c_str(), u"CmmMax", u"12", source.c_str());
  UcfListsCopiedRecord record{source.c_str(), target.c_str(), 0};
  EXPECT_EQ(PgColorProfileEventHook(ctx_, kUcfEvLanguageSectionCopied, &record, nullptr), 1);
  // Reads from the target file, unlike the fixture's own Get, which reads the settings ini.
  auto get = [&](const char16_t* key) {
    WCHAR text[32] = {};
    EnvIniGetString(lang_.c_str(), key, u"<none>", text, 32, target.c_str());
    return std::u16string(text);
  };
  // The target had no count, so it starts at the CmmDefault of 3, while the other two keys are
  // plain copies.
  EXPECT_EQ(get(u"CmmCount"), u"3");
  EXPECT_EQ(get(u"CmmDefault"), u"3");
  EXPECT_EQ(get(u"CmmMax"), u"12");
  // Kept: an existing count stays; without the keep flag it is reset.
  EnvIniWriteString(lang_.c_str(), u"CmmCount", u"7", target.c_str());
  record.flag = 1;
  PgColorProfileEventHook(ctx_, kUcfEvLanguageSectionCopied, &record, nullptr);
  EXPECT_EQ(get(u"CmmCount"), u"7");
  record.flag = 0;
  PgColorProfileEventHook(ctx_, kUcfEvLanguageSectionCopied, &record, nullptr);
  EXPECT_EQ(get(u"CmmCount"), u"3");
}

TEST_F(ColorProfileTest, DecorationNamesTheProfileWithoutTouchingTheEditedOne) {
  MakeList(3);
  PgSetCurrentProfileTexts(ctx_, u"Editing", u"C:\\e.vcm");
  WCHAR buffer[8] = {};
  // Option 565 stands for profile 0, so 566 is profile 1. The added 0x10000 shows that bits above
  // the low word do not disturb the match.
  UcfDecorateRecord record{0x10000 + 566, buffer, 8};
  EXPECT_EQ(PgColorProfileEventHook(ctx_, kUcfEvDecorate, &record, nullptr), 1);
  EXPECT_EQ(std::u16string(buffer), u"P1");
  // The name is looked up without using the current texts as a work area, which would overwrite
  // what the user is editing.
  EXPECT_EQ(std::u16string(PgGetCurrentProfileName(ctx_)), u"Editing");
  EXPECT_EQ(std::u16string(PgGetCurrentProfilePath(ctx_)), u"C:\\e.vcm");
  // A long name is cut to the buffer.
  Put(Section(0), u"vdmColorMatchingMode", u"A rather long profile name");
  WCHAR small[5] = {};
  UcfDecorateRecord cut{565, small, 5};
  PgColorProfileEventHook(ctx_, kUcfEvDecorate, &cut, nullptr);
  // Room for five characters means four of the name and the closing zero.
  EXPECT_EQ(std::u16string(small), u"A ra");
  UcfDecorateRecord other{581, buffer, 8};
  // An option that is no list profile is left to others, shown by the result 0.
  EXPECT_EQ(PgColorProfileEventHook(ctx_, kUcfEvDecorate, &other, nullptr), 0);
}

// ---- Judge hooks ----

TEST_F(ColorProfileTest, ListFullAndDefaultJudgesWithoutACount) {
  Lang(u"CmmCount", nullptr);
  struct Case {
    const char* max;
    // Without a count the list has 0 profiles, and full means that the count has reached the
    // maximum: 0 against 1 is not full, 0 against 0 or -1 is. An absent maximum counts as one
    // above 0.
    uint32_t full;
  } cases[] = {{nullptr, 0}, {"1", 0}, {"0", 1}, {"-1", 1}};
  for (const Case& c : cases) {
    Lang(u"CmmMax", c.max);
    EXPECT_EQ(PgGetColorProfileCount(ctx_), 0);
    EXPECT_EQ(PgEvalColorProfileJudgeHook(ctx_, 1292), c.full) << (c.max ? c.max : "absent");
  }
  // No profile selected (-1) is below any default from 0 up.
  for (const char* def : {static_cast<const char*>(nullptr), "0", "4"}) {
    Lang(u"CmmDefault", def);
    EXPECT_EQ(PgGetSelectedProfileIndex(ctx_), -1);
    EXPECT_EQ(PgEvalColorProfileJudgeHook(ctx_, 1291), 1u);
  }
  Lang(u"CmmDefault", "-1");
  // -1 is not below -1, the one default tried here for which the judge gives 0 with nothing
  // selected.
  EXPECT_EQ(PgEvalColorProfileJudgeHook(ctx_, 1291), 0u);
  EXPECT_EQ(PgEvalColorProfileJudgeHook(ctx_, 1294), 0u);
}

// ---- The colour controls per object ----

TEST_F(ColorProfileTest, ObjectBuiltInsRebindControlsAndRewriteTheSampleRecord) {
  struct Case {
    uint16_t number;
    uint32_t brightness;
    // Item ids expected in the sample record, compared from its word 3 onwards.
    uint16_t words[6];
  } cases[] = {
      {101, kItmId_wdmBrightnessText, {970, 973, 976, 979, 982, 985}},
      {102, kItmId_wdmBrightnessLine, {971, 974, 977, 980, 983, 986}},
      {103, kItmId_wdmBrightnessImage, {972, 975, 978, 981, 984, 987}},
      {107, kItmId_vdmBrightness, {138, 139, 140, 141, 142, 143}},
  };
  // The descriptors are looked up once and read again after each call, since the built-ins change
  // the binding inside them.
  PageDesc* balance = UiFindPage(ctx_, 1038);
  ASSERT_NE(balance, nullptr);
  ControlDesc* bar = UiFindControl(ctx_, balance, 2264);
  ControlDesc* edit = UiFindControl(ctx_, balance, 2263);
  ControlDesc* sample = UiFindControl(ctx_, balance, 2249);
  // Lives on another page than the other three controls, so a lookup on the balance page would not
  // do.
  ControlDesc* dither = UiFindControl(ctx_, UiFindPage(ctx_, 1021), 2258);
  ASSERT_TRUE(bar && edit && sample && dither);
  for (const Case& c : cases) {
    EXPECT_EQ(PgColorProfilePageBuiltInFunc(ctx_, c.number, nullptr), 1);
    ASSERT_NE(bar->row, nullptr);
    // Scroll bar and edit must be bound to the same item, otherwise the two would show and change
    // different values.
    EXPECT_EQ(bar->row->id, c.brightness) << c.number;
    ASSERT_NE(edit->row, nullptr);
    EXPECT_EQ(edit->row->id, c.brightness) << c.number;
    // The newly bound row has to carry the changed mark, in addition to being the right one.
    EXPECT_EQ(bar->row->stateBits & kItmStateChangedMask, 1u);
    const auto* words = static_cast<const uint16_t*>(sample->kindData);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words[0], 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(words[3 + i], c.words[i]) << c.number << " word " << 3 + i;
  }
  // The record for all objects names items, never the scroll bars' control ids.
  const uint16_t* all = PgGetSampleRecord(kPgObjectAll);
  EXPECT_NE(all[3], 2264);
  EXPECT_NE(all[4], 2267);
  // The last case was 107, so this is the binding for all objects, which has to include the dither
  // control on the other page.
  EXPECT_EQ(dither->row->id, kItmId_vdmDitherType);
}

TEST_F(ColorProfileTest, UnownedNumbersPassToTheListAndBeyond) {
  MakeList(2);
  ItmSetValue(ctx_, kItmId_vdmColorMatchingMode, 201);
  PgColorProfilePageBuiltInFunc(ctx_, 114, nullptr);  // the list's own number, passed on
  EXPECT_EQ(std::u16string(PgGetCurrentProfileName(ctx_)), u"P1");
  EXPECT_EQ(PgColorProfilePageBuiltInFunc(ctx_, 99, nullptr), 0);
  // 300 is the add number of the chapters page; this module and the list behind it both leave it
  // alone.
  EXPECT_EQ(PgColorProfilePageBuiltInFunc(ctx_, 300, nullptr), 0);
}

// ---- The profile combo's options ----

TEST_F(ColorProfileTest, ComboWalkEndsAtTheFirstProfileBeyondTheList) {
  MakeList(2);
  PgSetCurrentProfileTexts(ctx_, u"Editing", u"C:\\e.vcm");
  // Pairs of option id and rule result. Traced with two profiles: 561 is taken, 562 is dropped by
  // its rule, 565 and 566 are P0 and P1, and 567 would be a third profile and ends the walk. The
  // allowed 568, 563 and 564 behind it are not reached.
  const PgProfileOption options[] = {
      {561, 1}, {562, 0}, {565, 0}, {566, 1}, {567, 1}, {568, 1}, {563, 1}, {0, 1}, {564, 1},
  };
  // More room than options, so the count of 3 below comes from the walk and not from a full array.
  std::vector<PgProfileComboEntry> entries(10);
  const int32_t n = PgCollectProfileComboEntries(ctx_, options, 9, entries.data(), 10);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(entries[0].optionId, 561u);
  EXPECT_EQ(entries[1].optionId, 565u);  // a profile is offered whatever its rule says
  EXPECT_EQ(std::u16string(entries[1].text), u"P0");
  EXPECT_EQ(entries[2].optionId, 566u);
  EXPECT_EQ(std::u16string(entries[2].text), u"P1");

  // The walk never writes past the room it is given, and an empty list offers no profile.
  // None of it touches the profile being edited.
  EXPECT_EQ(PgCollectProfileComboEntries(ctx_, options, 9, entries.data(), 2), 2);
  MakeList(0);
  // Only 561 is left: 562 fails its rule, and 565 is already beyond an empty list and ends the
  // walk.
  EXPECT_EQ(PgCollectProfileComboEntries(ctx_, options, 9, entries.data(), 10), 1);
  EXPECT_EQ(std::u16string(PgGetCurrentProfileName(ctx_)), u"Editing");
  EXPECT_EQ(std::u16string(PgGetCurrentProfilePath(ctx_)), u"C:\\e.vcm");

  // A name longer than the entry's text is cut to it.
  MakeList(2);
  // Forty characters more than the entry's text can hold, so a copy without a bound would run past
  // it.
  Put(Section(1), u"vdmColorMatchingMode", std::u16string(kPgProfileTextChars + 40, u'L'));
  ASSERT_EQ(PgCollectProfileComboEntries(ctx_, options, 9, entries.data(), 10), 3);
  // One place of the text is kept for the closing zero.
  EXPECT_EQ(std::u16string(entries[2].text), std::u16string(kPgProfileTextChars - 1, u'L'));
}

}  // namespace
