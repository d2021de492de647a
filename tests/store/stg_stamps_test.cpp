// Stamps in the settings ini: the count a save or delete leaves, the holes a save past the end
// fills, the numbers refused, the selection of a missing stamp and the sections a delete moves.
#include "common/store/stg_stamps.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/store/stg_presets.h"
#include "common/store/stg_settings_file.h"
#include "tests/store/stg_list_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/file.h"
#include "vxp/text.h"

namespace {

// What the printer-name buffer held each time a settings-file pass ended (the passes tell the
// modules then, still inside the call).
struct PassSeen {
  // Flags of the pass as the record gave them, so a test can check which kind of pass ran.
  uint64_t flags;
  std::u16string printer_name;
};
// Filled by NotePass, which has no other way to reach the fixture. A test that runs two calls
// clears it in between, or the second count would include the first call's passes.
std::vector<PassSeen> g_passes;

// Copies the name instead of keeping the pointer: the buffer belongs to the context, and a name
// put back after the pass would hide what the buffer held during it. Every event is answered with
// 0, including those it ignores.
int NotePass(DriverContext* ctx, uint32_t code, void* record, void*) {
  if (code == kUcfEvFilePassDone && record)
    g_passes.push_back({static_cast<UcfFilePassRecord*>(record)->passFlags,
                        std::u16string(ctx->work->printerName)});
  return 0;
}

class StampsTest : public list_test::ListTest {
 protected:
  // The default (none) tells a missing key from a stored count, so a wrongly removed key does not
  // pass as 0.
  std::u16string Count() { return ReadLanguage(u"StampCount", u"(none)"); }
  // The section name comes from StgFormatStampSection, so the tests do not depend on how it is
  // spelled. The number is zero-based and is passed on unchecked, which lets a test ask about -1.
  std::u16string Section(int32_t n, const WCHAR* key) {
    WCHAR section[32];
    return Read(EnvGetSettingsIniPath(ctx_), StgFormatStampSection(section, 32, n, 0, ctx_), key,
                u"(none)");
  }
  // Changes the item in the context only; the text reaches the ini when a later call saves it.
  void SetWmChar(const WCHAR* text) {
    ItmSetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmWmChar), text);
  }
};

TEST_F(StampsTest, SaveRaisesTheCountOnlyForNumbersOfTheList) {
  struct Case {
    int32_t number;
    // Kept as text because the ini value is compared as it is stored. From a count of 3, number 5
    // gives 5 + 1 = 6, while number 1 lies inside the list and leaves 3.
    const char16_t* count_after;
    uint64_t wm_id_after;  // 99: unchanged
  } cases[] = {
      {5, u"6", 5},      // past the end: 3 and 4 are filled, the count covers them
      {1, u"3", 1},      // inside the list
      {3, u"4", 3},      // right at the end
      {256, u"3", 256},  // outside the list: never counted
      {-1, u"3", 99},    // refused
      {300, u"3", 99},   // refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    // The rows share one ini, so the count goes back to 3 each time; otherwise the 6 left by the
    // first row would be the second row's starting point.
    WriteLanguage(u"StampCount", u"3");
    // No row saves number 99, so finding it afterwards proves that a refused save left the
    // selection alone, while an accepted save leaves its own number here.
    ItmSetShownValue(ctx_, kItmId_vdmWmID, 99);
    StgSaveStamp(ctx_, c.number);
    EXPECT_EQ(Count(), c.count_after);
    EXPECT_EQ(ItmGetShownValue(ctx_, kItmId_vdmWmID, nullptr), c.wm_id_after);
  }
}

TEST_F(StampsTest, DeleteLowersTheCountOnlyForAStampOfTheList) {
  struct Case {
    const char16_t* count_before;
    int32_t number;
    const char16_t* count_after;
    // What StgDeleteStamp returns: 1 when a stamp was removed, 0 when the number was refused and
    // the count stayed as it was.
    int answer;
  } cases[] = {
      {u"4", 1, u"3", 1},
      {u"4", 3, u"3", 1},  // the last one: nothing to move
      {u"0", 0, u"0", 0},  // an empty list never gets a count of -1
      {u"4", 4, u"4", 0},  // beyond the list: the last stamp is not lost
      {u"4", -1, u"4", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delete " << c.number);
    WriteLanguage(u"StampCount", c.count_before);
    EXPECT_EQ(StgDeleteStamp(ctx_, c.number), c.answer);
    EXPECT_EQ(Count(), c.count_after);
  }
  EXPECT_EQ(Section(-1, u"VstVersion"), u"(none)") << "no section for stamp -1";
}

TEST_F(StampsTest, CountStoredNegativeReadsEmpty) {
  WriteLanguage(u"StampCount", u"-1");
  EXPECT_EQ(StgGetStampCount(ctx_), 0);
  // A positive count must come through unchanged, which shows that the 0 above is the treatment of
  // -1 and not a failed read.
  WriteLanguage(u"StampCount", u"7");
  EXPECT_EQ(StgGetStampCount(ctx_), 7);
}

TEST_F(StampsTest, SelectingAMissingStampStillSelectsIt) {
  // The text is set first so that a selection which finds no section, yet clears or replaces the
  // item, would be noticed.
  SetWmChar(u"KEEP");
  StgSelectStamp(ctx_, 7);
  EXPECT_EQ(ItmGetShownValue(ctx_, kItmId_vdmWmID, nullptr), 7u);
  EXPECT_EQ(Text(kItmId_wdmWmChar), u"KEEP");
}

TEST_F(StampsTest, SavedStampDropsPresetSnapshots) {
  WCHAR key[32];
  StgPresetSnapshot(ctx_, StgFormatPresetKey(key, 32, 2, kStgPresetKeyPath), kStgSnapshotTake);
  // Without this check the last line would also pass if no snapshot had been taken at all.
  ASSERT_NE(ctx_->work->presetSnapshots[2], nullptr);
  WriteLanguage(u"StampCount", u"1");
  // Stamp 0 with a count of 1 is inside the list, so the snapshot has to go even when the save
  // adds no stamp.
  StgSaveStamp(ctx_, 0);
  EXPECT_EQ(ctx_->work->presetSnapshots[2], nullptr);
}

TEST_F(StampsTest, SavePastTheEndFillsTheHolesWithCopies) {
  WriteLanguage(u"StampCount", u"3");
  SetWmChar(u"DRAFT");
  ASSERT_EQ(StgSaveStamp(ctx_, 5), 1);
  for (int32_t n : {3, 4, 5}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Section(n, u"wdmWmChar"), u"DRAFT");
    // Each copy carries its own number, not the 5 that was saved: for n = 4 the expected text is
    // the single character '0' + 4. This form works only for numbers below 10.
    EXPECT_EQ(Section(n, u"vdmWmID"), std::u16string(1, static_cast<char16_t>(u'0' + n)));
  }
}

TEST_F(StampsTest, DeleteMovesTheLaterStampsDownAndKeepsTheSettings) {
  // From an empty list the four saves append one stamp each, so the count runs 1, 2, 3, 4 without
  // any holes to fill.
  WriteLanguage(u"StampCount", u"0");
  const char16_t* texts[] = {u"A", u"B", u"C", u"D"};
  for (int32_t n = 0; n < 4; ++n) {
    SetWmChar(texts[n]);
    StgSaveStamp(ctx_, n);
  }
  // This text is in no section. If the delete carried sections through the current items without
  // restoring them, the last check would find C or D instead.
  SetWmChar(u"CURRENT");
  ASSERT_EQ(StgDeleteStamp(ctx_, 1), 1);
  EXPECT_EQ(Count(), u"3");
  EXPECT_EQ(Section(0, u"wdmWmChar"), u"A");
  EXPECT_EQ(Section(1, u"wdmWmChar"), u"C");
  EXPECT_EQ(Section(2, u"wdmWmChar"), u"D");
  EXPECT_EQ(Section(3, u"wdmWmChar"), u"D") << "the former last section stays beyond the count";
  EXPECT_EQ(Text(kItmId_wdmWmChar), u"CURRENT");
}

// ---- the section named to the settings-file writer and reader ----

class NamedSectionTest : public StampsTest {
 protected:
  // Differs from the section names used below, so a pass that borrowed the name buffer for its
  // section would show up in the recorded names.
  static constexpr WCHAR kSentinel[] = u"Sentinel Printer 7";
  void SetUp() override {
    StampsTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be tested
    // here before ctx_ is used.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(VxpWcsCopy(ctx_->work->printerName, kWorkPathChars, kSentinel));
    g_passes.clear();
    // The modules already set up are ended first, then the observer table takes their place. The
    // table is static, so it outlives this function.
    UiTermUcfModules(ctx_);
    static const UcfModule kObserver[] = {{0, nullptr, nullptr, nullptr, &NotePass}};
    UiInitUcfModulesFrom(ctx_, kObserver, 1);
  }
  void TearDown() override {
    // The modules are ended before the base tear-down, while the context can still be passed; ctx_
    // may be null when the base SetUp failed.
    if (ctx_) UiTermUcfModules(ctx_);
    g_passes.clear();
    StampsTest::TearDown();
  }
  // The number of passes is checked first because the loop over an empty list would pass without
  // testing anything. The last check covers the buffer after the call has returned.
  void ExpectNameKeptInEveryPass(size_t passes) {
    EXPECT_EQ(g_passes.size(), passes);
    for (const PassSeen& p : g_passes) {
      SCOPED_TRACE(testing::Message() << "pass flags 0x" << std::hex << p.flags);
      EXPECT_EQ(p.printer_name, kSentinel);
    }
    EXPECT_EQ(std::u16string(ctx_->work->printerName), kSentinel);
  }
  // A file that cannot be opened gives an empty string, so comparing two results alone does not
  // prove that either file exists.
  std::string Bytes(const WCHAR* file) {
    std::ifstream in(machine_.Map(file), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(NamedSectionTest, StampSectionIsWrittenAndReadWhileThePrinterNameStaysPut) {
  const WCHAR* ini = EnvGetSettingsIniPath(ctx_);
  SetWmChar(u"LOCKED");
  ASSERT_EQ(StgWriteStampSection(ctx_, u"Stamp2usLock"), 1);
  ExpectNameKeptInEveryPass(1);
  EXPECT_EQ(g_passes[0].flags & (kStgFileStamp | kStgFileWrite), kStgFileStamp | kStgFileWrite);
  EXPECT_EQ(Read(ini, u"Stamp2usLock", u"wdmWmChar"), u"LOCKED");
  EXPECT_EQ(Read(ini, kSentinel, u"wdmWmChar", u"(none)"), u"(none)")
      << "nothing lands in the printer's own section";

  g_passes.clear();
  // The item is overwritten so that LOCKED at the end can only have come from the section read
  // back.
  SetWmChar(u"OTHER");
  StgReadStampSection(ctx_, u"Stamp2usLock");
  ExpectNameKeptInEveryPass(1);
  EXPECT_EQ(Text(kItmId_wdmWmChar), u"LOCKED");
}

// The named form writes the very bytes the printer-name form wrote for the same section.
TEST_F(NamedSectionTest, NamedSectionFileIsByteIdenticalToTheBorrowedNameFile) {
  const WCHAR kNamed[] = u"C:\\_vrax\\named.ini";
  const WCHAR kBorrowed[] = u"C:\\_vrax\\borrowed.ini";
  SetWmChar(u"SAME");
  for (uint32_t flags : {kStgFileStamp, kStgFilePreset, kStgFileQuality, kStgFileFreeSize}) {
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << flags);
    // Both files start afresh for each flag, so nothing written in an earlier round can take part
    // in the comparison.
    DeleteFileW(kNamed);
    DeleteFileW(kBorrowed);
    ASSERT_EQ(StgSaveSettingsFileSection(ctx_->printer, kNamed, u"Stamp4usLock", flags, ctx_), 1);
    {
      // The inner block limits how long the name is borrowed: the scope ends before the files are
      // compared and before the next round uses the named form.
      StgPrinterNameScope scope(ctx_, u"Stamp4usLock");
      ASSERT_TRUE(scope.ok());
      ASSERT_EQ(StgSaveSettingsFile(ctx_->printer, kBorrowed, flags, ctx_), 1);
    }
    const std::string named = Bytes(kNamed);
    // Guards the comparison below, which would also hold for two missing files.
    EXPECT_NE(named.find("[Stamp4usLock]"), std::string::npos);
    EXPECT_EQ(named, Bytes(kBorrowed));
  }
}

TEST_F(NamedSectionTest, MissingEmptyOrOverLongSectionIsRefusedAndWritesNothing) {
  const WCHAR kFile[] = u"C:\\_vrax\\refused.ini";
  // Exactly kWorkPathChars characters, which leaves no room for the terminator in a buffer of that
  // size: the shortest name that is too long.
  const std::u16string too_long(kWorkPathChars, u'S');
  const WCHAR* sections[] = {nullptr, u"", too_long.c_str()};
  SetWmChar(u"KEPT");
  for (const WCHAR* section : sections) {
    SCOPED_TRACE(section ? (section[0] ? "over-long" : "empty") : "null");
    EXPECT_EQ(StgSaveSettingsFileSection(ctx_->printer, kFile, section, kStgFileStamp, ctx_), 0);
    EXPECT_EQ(StgLoadSettingsFileSection(ctx_->printer, kFile, section, kStgFileStamp, ctx_), 0);
    EXPECT_FALSE(EnvFileExists(kFile));
    EXPECT_EQ(Text(kItmId_wdmWmChar), u"KEPT");
    // Zero passes means that the refusal comes before any settings-file pass ends, for the save
    // and the load alike.
    ExpectNameKeptInEveryPass(0);
  }
}

}  // namespace
