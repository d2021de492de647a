// The settings lock module: the locks carried into preset and quality files (kept value,
// rewrite, restore), files outside the data folders left alone, a scratch buffer refused,
// the reset table, the bundle companions' names and lock keys, the stamps' locked copies,
// the lock dialog's confirmation and built-ins, and nothing at all without the lock feature.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_file.h"
#include "common/store/env_log.h"
#include "common/store/env_paths.h"
#include "common/store/stg_settings_file.h"
#include "common/store/stg_stamps.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "tests/ui/ui_page_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_page_engine.h"
#include "vxp/commctrl.h"
#include "ui64/pages/common/pg_lock.h"
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_lock_page.h"
#include "vxp/file.h"
#include "vxp/sync.h"
#include "vxp/profile.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

using std::u16string;

// The fixture supplies ini files and lists for the lock functions and resets the test switches
// around each test. Most tests follow one pattern: write a file, put it in a list, set a lock bit
// and a current value, run a pass and read the keys back.
class LockTest : public ui_test::UiPageTest {
 protected:
  void SetUp() override {
    UiPageTest::SetUp();
    // A fatal failure in the base set-up returns only from that function, so it is checked here
    // before anything else is prepared.
    if (HasFatalFailure()) return;
    // Files below the first folder are accepted by the lock passes and files below the second are
    // refused. The results are ignored because the folders may exist already.
    CreateDirectoryW(u"C:\\_vrax", nullptr);
    CreateDirectoryW(u"C:\\elsewhere", nullptr);
    PgTestSetLockFeature(-1);
    PgTestFailLockScratch(0);
    VxpClearRecordedMessageBoxes();
    VxpScriptMessageBoxAnswers(nullptr, 0);
    EnvLogClearLastNote();
  }
  void TearDown() override {
    // These switches take no context, so a value left behind would carry over into the next test.
    // TearDown also runs after a failed assertion, which makes it the place to reset them.
    PgTestSetLockFeature(-1);
    PgTestFailLockScratch(0);
    VxpScriptMessageBoxAnswers(nullptr, 0);
    UiPageTest::TearDown();
  }

  const WCHAR* Section() { return EnvGetPrinterSectionName(ctx_); }
  const WCHAR* Ini() { return EnvGetSettingsIniPath(ctx_); }

  // The preset list of the settings ini: one entry per path.
  void SetPresetList(const std::vector<u16string>& paths) {
    WCHAR n[16];
    VxpFormatW(n, 16, u"%d", static_cast<int>(paths.size()));
    // Only the count and the first entries are written. Entries of a longer earlier list keep
    // their keys in the ini, so the count decides where the list ends.
    EnvIniWriteString(Section(), u"Count", n, Ini());
    for (size_t i = 0; i < paths.size(); ++i) {
      WCHAR key[32];
      VxpFormatW(key, 32, u"PresetList%d", static_cast<int>(i));
      EnvIniWriteString(Section(), key, paths[i].c_str(), Ini());
    }
  }
  // This works like SetPresetList, with its own count and key names, so both lists can exist side
  // by side in the same section.
  void SetQualityList(const std::vector<u16string>& paths) {
    WCHAR n[16];
    VxpFormatW(n, 16, u"%d", static_cast<int>(paths.size()));
    EnvIniWriteString(Section(), u"QualityCount", n, Ini());
    for (size_t i = 0; i < paths.size(); ++i) {
      WCHAR key[32];
      VxpFormatW(key, 32, u"QualityList%d", static_cast<int>(i));
      EnvIniWriteString(Section(), key, paths[i].c_str(), Ini());
    }
  }
  // A key of the printer's section of file; "" when missing.
  u16string Read(const u16string& file, const WCHAR* key, const WCHAR* section = nullptr) {
    WCHAR text[300] = {};
    // A missing key and an empty value both come back as "", which is why the tables below use ""
    // for a key that should be gone.
    EnvIniGetString(section ? section : Section(), key, u"", text, 300, file.c_str());
    return text;
  }
  void Write(const u16string& file, const WCHAR* key, const WCHAR* value,
             const WCHAR* section = nullptr) {
    // A null value removes the key. The case tables rely on this to start a row without a value or
    // without a kept copy.
    EnvIniWriteString(section ? section : Section(), key, value, file.c_str());
  }
  static std::string Bytes(const u16string& file) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
    // A marker is returned in place of an empty string, so that comparing before and after also
    // notices a file that was created or removed in between.
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string out(65536, '\0');
    DWORD got = 0;
    ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &got, nullptr);
    CloseHandle(h);
    // Comparing raw bytes is stricter than comparing keys: it also catches a section or key that
    // was added and that the test did not think to read. The string is cut to the bytes really
    // read.
    out.resize(got);
    return out;
  }
  void Set(uint32_t item, uint64_t value) { ItmSetValue(ctx_, item, value); }
  uint64_t Get(uint32_t item) { return ItmGetValue(ctx_, item, nullptr); }
};

// ---- Preset files ----

TEST_F(LockTest, TrayLockKeepsTheFilesValueOnceAndRestoresItOnUnlock) {
  const u16string file = u"C:\\_vrax\\p0.vst";
  Write(file, u"dmDefaultSource", u"7");
  SetPresetList({file});
  // The lock bit only says that the tray group is locked. The value written into the files is the
  // current dmDefaultSource, so that is set before each pass.
  Set(kItmId_vdmLock000InfoBitTray, 1);

  Set(kItmId_dmDefaultSource, 15);
  ASSERT_EQ(PgApplyPresetLocks(ctx_), 1);
  EXPECT_EQ(Read(file, u"dmDefaultSourceLock"), u"7");
  EXPECT_EQ(Read(file, u"dmDefaultSource"), u"15");

  // Locked again with another value: the first kept value stays.
  Set(kItmId_dmDefaultSource, 20);
  // The second pass finds a kept copy and must not replace it. Otherwise 15, a locked value, would
  // be stored as the file's own and the 7 would be lost.
  PgApplyPresetLocks(ctx_);
  EXPECT_EQ(Read(file, u"dmDefaultSourceLock"), u"7");
  EXPECT_EQ(Read(file, u"dmDefaultSource"), u"20");

  // Unlocked: the file's own value comes back and the kept key goes.
  Set(kItmId_vdmLock000InfoBitTray, 0);
  PgApplyPresetLocks(ctx_);
  EXPECT_EQ(Read(file, u"dmDefaultSource"), u"7");
  EXPECT_EQ(Read(file, u"dmDefaultSourceLock"), u"");
}

TEST_F(LockTest, PresetRuleCases) {
  // Each row gives the two keys before and after one pass. Locking a file that already holds 15
  // still keeps a copy, "15", so a later unlock has something to restore. Without a kept copy an
  // unlock changes nothing: "15" stays although the current value is 3.
  struct Case {
    const char* name;
    const char16_t* value;  // the file's value before (nullptr: no key)
    const char16_t* kept;   // its "Lock" key before
    int locked;
    uint64_t current;
    const char16_t* valueAfter;
    const char16_t* keptAfter;
  } cases[] = {
      {"file already holds the locked value", u"15", nullptr, 1, 15, u"15", u"15"},
      {"file without the key is skipped", nullptr, nullptr, 1, 15, u"", u""},
      {"unlock with kept value equal to current", u"15", u"15", 0, 15, u"15", u""},
      {"unlock with a kept value that differs", u"15", u"9", 0, 15, u"9", u""},
      {"unlock without a kept value", u"15", nullptr, 0, 3, u"15", u""},
  };
  const u16string file = u"C:\\_vrax\\case.vst";
  SetPresetList({file});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both keys are rewritten for each row, or removed when null, so no row starts from what the
    // one before left.
    Write(file, u"dmDefaultSource", c.value);
    Write(file, u"dmDefaultSourceLock", c.kept);
    Set(kItmId_dmDefaultSource, c.current);
    Set(kItmId_vdmLock000InfoBitTray, static_cast<uint64_t>(c.locked));
    ASSERT_EQ(PgApplyPresetLocks(ctx_), 1);
    EXPECT_EQ(Read(file, u"dmDefaultSource"), c.valueAfter);
    EXPECT_EQ(Read(file, u"dmDefaultSourceLock"), c.keptAfter);
  }
}

TEST_F(LockTest, EveryGroupWritesItsSettingsAndOnlyLockedOnes) {
  const u16string file = u"C:\\_vrax\\groups.vst";
  const std::vector<std::pair<uint32_t, uint32_t>> items = {
      {kItmId_vdmLock000InfoBitNupKind, kItmId_vdmFuncSelectNup},
      {kItmId_vdmLock000InfoBitNupKind, kItmId_vdmNUPPOSTKind},
      {kItmId_vdmLock000InfoBitNupKind, kItmId_vdmNUPType},
      {kItmId_vdmLock000InfoBitDuplex, kItmId_vdmFuncSelectDuplex},
      {kItmId_vdmLock000InfoBitDuplex, kItmId_vdmDuplexType},
      {kItmId_vdmLock000InfoBitPrintType, kItmId_vdmPrnMethod},
      {kItmId_vdmLock001InfoBitColor, kItmId_dmColor},
      {kItmId_vdmLock000InfoBitMedia, kItmId_vdmMediaType},
  };
  SetPresetList({file});
  // The item's name is also its key in the file. All the keys must exist beforehand, since a lock
  // skips a setting that the file does not have.
  for (const auto& [bit, item] : items) Write(file, ItmGetName(ctx_, item), u"99");
  Set(kItmId_vdmLock000InfoBitNupKind, 1);  // only N-up
  PgApplyPresetLocks(ctx_);
  for (const auto& [bit, item] : items) {
    const u16string name = ItmGetName(ctx_, item);
    const u16string lock = Read(file, (name + u"Lock").c_str());
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    // The kept copy is what reveals a lock: "99" was saved for the three N-up settings, and no
    // other group may have one.
    EXPECT_EQ(lock, bit == kItmId_vdmLock000InfoBitNupKind ? u"99" : u"");
  }
}

TEST_F(LockTest, AFileOutsideTheDataFoldersIsLeftUntouched) {
  const u16string outside = u"C:\\elsewhere\\p.vst";
  const u16string inside = u"C:\\_vrax\\p.vst";
  // This path begins with the accepted folder but leads out of it through "..", so a plain
  // comparison of the beginning would let it pass.
  const u16string sneaky = u"C:\\_vrax\\..\\elsewhere\\q.vst";
  for (const auto& f : {outside, inside, sneaky}) Write(f, u"dmDefaultSource", u"7");
  const std::string before = Bytes(outside);
  // The file is read under its real location, because that is where a write through the path with
  // ".." would land.
  const std::string before_sneaky = Bytes(u"C:\\elsewhere\\q.vst");
  // The accepted file stands between the two refused ones, so the pass has to go on after a
  // refusal to reach it.
  SetPresetList({outside, inside, sneaky});
  Set(kItmId_vdmLock000InfoBitTray, 1);
  Set(kItmId_dmDefaultSource, 15);
  EXPECT_EQ(PgLockEventHook(ctx_, kUcfEvLocksToPresets, nullptr, nullptr), 1);
  EXPECT_EQ(Bytes(outside), before);
  EXPECT_EQ(Bytes(u"C:\\elsewhere\\q.vst"), before_sneaky);
  EXPECT_EQ(Read(inside, u"dmDefaultSource"), u"15");
  WCHAR note[kEnvLogNoteChars] = {};
  EnvLogGetLastNote(note, kEnvLogNoteChars);
  // A refusal is not reported in the return value, which is 1 here. It shows up in the log note,
  // which SetUp cleared beforehand.
  EXPECT_NE(u16string(note).find(u"refused"), u16string::npos);

  // The quality list's files likewise.
  Write(outside, u"vdmDstResolutionBoth", u"99");
  // The test itself has just changed the file, so the earlier copy of its bytes no longer serves
  // as the reference.
  const std::string quality_before = Bytes(outside);
  SetQualityList({outside});
  Set(kItmId_vdmLock000InfoBitResolution, 1);
  Set(kItmId_vdmDstResolutionBoth, 1);
  EXPECT_EQ(PgLockEventHook(ctx_, kUcfEvLocksToQuality, nullptr, nullptr), 1);
  EXPECT_EQ(Bytes(outside), quality_before);
}

TEST_F(LockTest, NoScratchBufferFailsAndTouchesNothing) {
  const u16string file = u"C:\\_vrax\\p.vst";
  Write(file, u"dmDefaultSource", u"7");
  SetPresetList({file});
  SetQualityList({file});
  Set(kItmId_vdmLock000InfoBitTray, 1);
  Set(kItmId_dmDefaultSource, 15);
  const std::string before = Bytes(file);
  // The switch stays on for both passes and is turned off by TearDown. The buffer has to be
  // obtained before the first write, or the file could be left half changed.
  PgTestFailLockScratch(1);
  EXPECT_EQ(PgApplyPresetLocks(ctx_), 0);
  EXPECT_EQ(PgApplyQualityLocks(ctx_), 0);
  EXPECT_EQ(Bytes(file), before);
  WCHAR note[kEnvLogNoteChars] = {};
  EnvLogGetLastNote(note, kEnvLogNoteChars);
  EXPECT_NE(u16string(note).find(u"no memory"), u16string::npos);
}

// A write that fails part way never leaves a value replaced without its kept copy, nor drops
// the kept copy before the value is back; the failure is reported and a repeat finishes.
TEST_F(LockTest, AFailedPresetWriteLeavesNoHalfLockAndARepeatFinishes) {
  struct Case {
    const char* name;
    const char16_t* value;  // the file's value before
    const char16_t* kept;   // its "Lock" key before (nullptr: none)
    int locked;
    // Writes are counted from 1 within the rule. A first lock writes the kept copy, then the
    // value; a repeated lock writes just the value; an unlock writes the value, then removes the
    // copy. In the second row the copy "9" is written, the value fails, and the copy is removed
    // again.
    int failAt;             // which write of the rule fails
    const char16_t* valueAfter;
    const char16_t* keptAfter;
  } cases[] = {
      {"lock: keeping the own value fails", u"9", nullptr, 1, 1, u"9", u""},
      {"lock: the value fails, the new copy goes again", u"9", nullptr, 1, 2, u"9", u""},
      {"lock again: the value fails, the old copy stays", u"12", u"9", 1, 1, u"12", u"9"},
      {"unlock: the restore fails, the copy stays", u"15", u"9", 0, 1, u"15", u"9"},
      {"unlock: removing the copy fails after the restore", u"15", u"9", 0, 2, u"9", u"9"},
  };
  const u16string file = u"C:\\_vrax\\half.vst";
  SetPresetList({file});
  Set(kItmId_dmDefaultSource, 15);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(file, u"dmDefaultSource", c.value);
    Write(file, u"dmDefaultSourceLock", c.kept);
    EnvLogClearLastNote();
    // The failure is armed after the set-up writes, so the count starts with the first write of
    // the rule itself. It is turned off again before the repeat.
    EnvFailIniWriteAt(c.failAt);
    // This call takes the item and the lock state directly and does not read the group's lock bit,
    // so no bit has to be set for these rows.
    EXPECT_EQ(PgApplyPresetLock(ctx_, kItmId_dmDefaultSource, c.locked), 0);
    EnvFailIniWriteAt(0);
    EXPECT_EQ(Read(file, u"dmDefaultSource"), c.valueAfter);
    EXPECT_EQ(Read(file, u"dmDefaultSourceLock"), c.keptAfter);
    WCHAR note[kEnvLogNoteChars] = {};
    EnvLogGetLastNote(note, kEnvLogNoteChars);
    EXPECT_NE(u16string(note).find(u"write failed"), u16string::npos);

    // The repeat starts from the state the failure left. A lock ends with 15 and the kept 9; an
    // unlock ends with 9 and no copy, even where the value had been restored before the failure.
    EXPECT_EQ(PgApplyPresetLock(ctx_, kItmId_dmDefaultSource, c.locked), 1);
    EXPECT_EQ(Read(file, u"dmDefaultSource"), c.locked ? u"15" : u"9");
    EXPECT_EQ(Read(file, u"dmDefaultSourceLock"), c.locked ? u"9" : u"");
  }
}

TEST_F(LockTest, AFailedPresetFileDoesNotStopTheOthers) {
  const u16string first = u"C:\\_vrax\\p1.vst";
  const u16string second = u"C:\\_vrax\\p2.vst";
  Write(first, u"dmDefaultSource", u"9");
  Write(second, u"dmDefaultSource", u"8");
  SetPresetList({first, second});
  Set(kItmId_dmDefaultSource, 15);
  Set(kItmId_vdmLock000InfoBitTray, 1);
  // The first write of the pass is the kept copy for the first file. That file stays at 9 while
  // the second one is locked completely, and the pass as a whole still returns 0.
  EnvFailIniWriteAt(1);
  EXPECT_EQ(PgApplyPresetLocks(ctx_), 0);
  EnvFailIniWriteAt(0);
  EXPECT_EQ(Read(first, u"dmDefaultSource"), u"9");
  EXPECT_EQ(Read(second, u"dmDefaultSource"), u"15");
  EXPECT_EQ(Read(second, u"dmDefaultSourceLock"), u"8");
}

// ---- Quality files ----

TEST_F(LockTest, ResolutionLockRewritesWidthAndHeightAndUnlockRestoresThem) {
  const u16string file = u"C:\\_vrax\\q0.vsq";
  const ResolutionEntry* table = UiFindResolutionEntry(1);
  ASSERT_NE(table, nullptr);
  // The three values differ from each other, so a copy stored under the wrong key or restored to
  // the wrong place would be noticed.
  Write(file, u"vdmDstResolutionBoth", u"99");
  Write(file, u"vdmDstResolutionW", u"111");
  Write(file, u"vdmDstResolutionH", u"222");
  SetQualityList({file});
  Set(kItmId_vdmLock000InfoBitResolution, 1);
  // Only the code is set. The expected width and height come from the table entry for that code,
  // not from the separate width and height settings.
  Set(kItmId_vdmDstResolutionBoth, table->code);
  ASSERT_EQ(PgApplyQualityLocks(ctx_), 1);
  WCHAR code[16], x[16], y[16];
  VxpFormatW(code, 16, u"%u", table->code);
  VxpFormatW(x, 16, u"%u", table->xDpi);
  VxpFormatW(y, 16, u"%u", table->yDpi);
  EXPECT_EQ(Read(file, u"vdmDstResolutionBoth"), code);
  EXPECT_EQ(Read(file, u"vdmDstResolutionBothLock"), u"99");
  EXPECT_EQ(Read(file, u"vdmDstResolutionW"), x);
  EXPECT_EQ(Read(file, u"vdmDstResolutionWLock"), u"111");
  EXPECT_EQ(Read(file, u"vdmDstResolutionH"), y);
  EXPECT_EQ(Read(file, u"vdmDstResolutionHLock"), u"222");

  // The current resolution stays as it was; clearing the bit is enough to restore the file, since
  // the values come from the kept copies.
  Set(kItmId_vdmLock000InfoBitResolution, 0);
  ASSERT_EQ(PgApplyQualityLocks(ctx_), 1);
  EXPECT_EQ(Read(file, u"vdmDstResolutionBoth"), u"99");
  EXPECT_EQ(Read(file, u"vdmDstResolutionW"), u"111");
  EXPECT_EQ(Read(file, u"vdmDstResolutionH"), u"222");
  // The copies must be gone after the restore, because one left behind would be taken for the
  // file's own value at the next lock.
  for (const WCHAR* key :
       {u"vdmDstResolutionBothLock", u"vdmDstResolutionWLock", u"vdmDstResolutionHLock"})
    EXPECT_EQ(Read(file, key), u"") << std::string(key, key + 3);
}

TEST_F(LockTest, AFailedResolutionWriteIsReportedAndARepeatFinishes) {
  const u16string file = u"C:\\_vrax\\q0.vsq";
  const ResolutionEntry* table = UiFindResolutionEntry(1);
  ASSERT_NE(table, nullptr);
  WCHAR code[16], x[16], y[16];
  VxpFormatW(code, 16, u"%u", table->code);
  VxpFormatW(x, 16, u"%u", table->xDpi);
  VxpFormatW(y, 16, u"%u", table->yDpi);
  const u16string kBoth = u"vdmDstResolutionBoth", kW = u"vdmDstResolutionW",
                  kH = u"vdmDstResolutionH";
  struct Case {
    const char* name;
    int locked;
    int failAt;
    // Both, BothLock, W, WLock, H, HLock after the failed pass.
    std::vector<u16string> after;
    // Whether a repeat without the failure finishes the job. A width that failed after the
    // combined value was locked is not: the repeat finds the combined value locked already.
    bool repeatFinishes = true;
  };
  const u16string c = code, w = x, h = y;
  // The combined value leads. If keeping or restoring it fails, width and height are not touched.
  // A failed width does not stop the height: in the second row write 3 fails, so the width stays
  // at "111" without a copy while the height is locked with "222" kept.
  const Case cases[] = {
      // The writes of a first lock: BothLock, Both, WLock, W, HLock, H.
      {"lock: keeping the combined value fails", 1, 1, {u"99", u"", u"111", u"", u"222", u""}},
      {"lock: the width fails after the combined value", 1, 3,
       {c, u"99", u"111", u"", h, u"222"}, false},
      // The writes of an unlock: Both, W, WLock, H, HLock, BothLock.
      {"unlock: the combined restore fails", 0, 1, {c, u"99", w, u"111", h, u"222"}},
      {"unlock: the width fails, the combined copy stays", 0, 2,
       {u"99", u"99", w, u"111", u"222", u""}},
      {"unlock: removing the combined copy fails", 0, 6,
       {u"99", u"99", u"111", u"", u"222", u""}},
  };
  SetQualityList({file});
  Set(kItmId_vdmDstResolutionBoth, table->code);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Start unlocked for a lock, locked for an unlock.
    for (const u16string* key : {&kBoth, &kW, &kH})
      Write(file, (*key + u"Lock").c_str(), nullptr);
    Write(file, kBoth.c_str(), u"99");
    Write(file, kW.c_str(), u"111");
    Write(file, kH.c_str(), u"222");
    // The locked state for an unlock row is made by a real pass and not written by hand, so all
    // three copies are those the module itself would leave.
    if (!k.locked) {
      Set(kItmId_vdmLock000InfoBitResolution, 1);
      ASSERT_EQ(PgApplyQualityLocks(ctx_), 1);
    }
    Set(kItmId_vdmLock000InfoBitResolution, static_cast<uint64_t>(k.locked));
    // Arming comes after the preparing pass, whose writes would otherwise use up the count.
    EnvFailIniWriteAt(k.failAt);
    EXPECT_EQ(PgApplyQualityLocks(ctx_), 0);
    EnvFailIniWriteAt(0);
    // The order matches the rows of the table: each value is followed by its copy, for the
    // combined value, the width and the height.
    const std::vector<u16string> seen = {
        Read(file, kBoth.c_str()), Read(file, (kBoth + u"Lock").c_str()),
        Read(file, kW.c_str()),    Read(file, (kW + u"Lock").c_str()),
        Read(file, kH.c_str()),    Read(file, (kH + u"Lock").c_str())};
    EXPECT_EQ(seen, k.after);

    // The repeat runs without a failure and must return 1 for each row. The final state is
    // compared only for rows that set repeatFinishes.
    ASSERT_EQ(PgApplyQualityLocks(ctx_), 1);
    const std::vector<u16string> locked = {c, u"99", w, u"111", h, u"222"};
    const std::vector<u16string> unlocked = {u"99", u"", u"111", u"", u"222", u""};
    const std::vector<u16string> done = {
        Read(file, kBoth.c_str()), Read(file, (kBoth + u"Lock").c_str()),
        Read(file, kW.c_str()),    Read(file, (kW + u"Lock").c_str()),
        Read(file, kH.c_str()),    Read(file, (kH + u"Lock").c_str())};
    if (k.repeatFinishes) {
      EXPECT_EQ(done, k.locked ? locked : unlocked);
    }
  }
}

TEST_F(LockTest, AQualityFileWithoutTheCombinedValueLocksWidthAndHeightEverywhere) {
  const u16string with = u"C:\\_vrax\\q1.vsq";
  const u16string without = u"C:\\_vrax\\q2.vsq";
  Write(with, u"vdmDstResolutionBoth", u"1");
  Write(with, u"vdmDstResolutionW", u"300");
  Write(without, u"vdmDstResolutionW", u"300");
  Write(without, u"vdmDstResolutionH", u"300");
  // The file that has the combined value comes first, yet it too is locked by width and height.
  // The choice of method therefore depends on the whole list and not on the file being handled.
  SetQualityList({with, without});
  Set(kItmId_vdmLock000InfoBitResolution, 1);
  // Here the written values come from the width and height settings themselves: 300 becomes 600
  // and 1200, with 300 kept as the copy.
  Set(kItmId_vdmDstResolutionW, 600);
  Set(kItmId_vdmDstResolutionH, 1200);
  PgApplyQualityLocks(ctx_);
  EXPECT_EQ(Read(without, u"vdmDstResolutionW"), u"600");
  EXPECT_EQ(Read(without, u"vdmDstResolutionWLock"), u"300");
  EXPECT_EQ(Read(without, u"vdmDstResolutionH"), u"1200");
  EXPECT_EQ(Read(with, u"vdmDstResolutionW"), u"600");
  // A file with no height key does not gain one, the same rule as for presets.
  EXPECT_EQ(Read(with, u"vdmDstResolutionH"), u"");  // no key: skipped
}

// ---- The reset table ----

TEST_F(LockTest, ResetTableSpotChecks) {
  // An item of 0 means that the number resets nothing. The last rows test the edges: 9999 and
  // 11977 lie just outside the range, and 11922 lies inside it but has no item. Two numbers may
  // share an item, as 11910 and 11912 do with 31.
  const struct {
    uint16_t number;
    uint16_t item;
  } cases[] = {{10000, 35},  {10651, 686},  {10652, 697},   {10962, 1008}, {11169, 1216},
               {11413, 1492}, {11414, 10001}, {11847, 10434}, {11879, 1248}, {11880, 1},
               {11910, 31},  {11912, 31},   {11913, 32},    {11915, 34},   {11921, 692},
               {11922, 0},   {11923, 693},  {11976, 1542},  {9999, 0},     {11977, 0}};
  for (const auto& c : cases) EXPECT_EQ(PgFindFuncItem(c.number), c.item) << c.number;
  const FuncItemPair* table = PgGetFuncItemTable();
  size_t n = 0;
  // The table ends with an entry whose number is 0. The entries before it must rise strictly, so
  // no number can occur twice.
  while (table[n].number != 0) {
    if (n > 0) {
      EXPECT_LT(table[n - 1].number, table[n].number) << n;
    }
    ++n;
  }
  EXPECT_EQ(n, kPgFuncItemCount);
}

TEST_F(LockTest, ResetActionNeedsTheDefaultDataLock) {
  const uint64_t def = ItmGetPrinterDefaultValue(ctx_, kItmId_dmDefaultSource, nullptr);
  // The starting value must differ from the default, or a reset would leave no trace. It is 15
  // unless the default is 15 itself, and then 7.
  const uint64_t other = def == 15 ? 7 : 15;
  // dmDefaultSource's number in the table.
  uint16_t number = 0;
  // The number is searched by item, the reverse of what PgFindFuncItem does, so the test does not
  // depend on a fixed number. A result of 0 means that no entry was found.
  for (const FuncItemPair* p = PgGetFuncItemTable(); p->number; ++p) {
    if (p->item == kItmId_dmDefaultSource) number = p->number;
  }
  ASSERT_NE(number, 0);
  Set(kItmId_dmDefaultSource, other);
  Set(kItmId_vdmLock000InfoBitDefault, 0);
  // Without the default-data lock the function declines the number and leaves the setting alone,
  // so the engine can offer it elsewhere.
  EXPECT_EQ(PgLockBuiltInFunc(ctx_, number, nullptr), 0);
  EXPECT_EQ(Get(kItmId_dmDefaultSource), other);
  Set(kItmId_vdmLock000InfoBitDefault, 1);
  EXPECT_EQ(PgLockBuiltInFunc(ctx_, number, nullptr), 1);
  EXPECT_EQ(Get(kItmId_dmDefaultSource), def);
  // Even with the lock on, a number without an item is declined.
  EXPECT_EQ(PgLockBuiltInFunc(ctx_, 11922, nullptr), 0);
}

// ---- Scenario bundle companions ----

TEST(LockCompanionName, Cases) {
  // The last character of the name becomes the index, 0-9 and then A-Z: 10 gives A, 35 gives Z, 36
  // is refused. For quality files the character before it is also stepped by one, with carries to
  // the left. So VABC1230 with index 2 becomes VABC1242, and V00000Z0 with index 0 becomes
  // V0000100.
  const struct {
    const char16_t* bundle;
    uint32_t index;
    int quality;
    const char16_t* expected;  // nullptr: refused
  } cases[] = {
      {u"C:\\b\\VABC1230.vsb", 0, 0, u"C:\\b\\VABC1230.vsd"},
      {u"C:\\b\\VABC1230.vsb", 9, 0, u"C:\\b\\VABC1239.vsd"},
      {u"C:\\b\\VABC1230.vsb", 10, 0, u"C:\\b\\VABC123A.vsd"},
      {u"C:\\b\\VABC1230.vsb", 35, 0, u"C:\\b\\VABC123Z.vsd"},
      {u"C:\\b\\VABC1230.vsb", 36, 0, nullptr},  // no index character beyond Z
      {u"C:\\b\\VABC1230.vsb", 40, 1, nullptr},
      {u"C:\\b\\VABC1230.vsb", 2, 1, u"C:\\b\\VABC1242.vsq"},
      {u"C:\\b\\V00000Z0.vsb", 0, 1, u"C:\\b\\V0000100.vsq"},   // Z carries
      {u"C:\\b\\V00009Z0.vsb", 0, 1, u"C:\\b\\V0000A00.vsq"},   // 9 becomes A
      {u"C:\\b\\VZZZZZZ0.vsb", 0, 1, u"C:\\b\\V0000000.vsq"},   // six carries end
      {u"C:\\b\\VZZZZZZ0.vsb", 0, 0, u"C:\\b\\VZZZZZZ0.vsd"},   // presets are not stepped
      {u"V1.vsb", 0, 1, nullptr},                               // too short
      {u"C:\\b\\V1.vsb", 0, 1, nullptr},                        // short file name
      {u"C:\\VERYLONGFOLDER\\a.vsb", 0, 1, nullptr},            // would step the folder
      {u"", 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    // The buffer starts with an "x" so that a refusal has to clear it; a caller then finds an
    // empty name and not an old one.
    WCHAR out[300] = {u'x'};
    const int ok = PgMakeLockCompanionName(c.bundle, c.index, c.quality, out, 300);
    SCOPED_TRACE(std::string(c.bundle, c.bundle + VxpWcsLen(c.bundle)));
    EXPECT_EQ(ok, c.expected ? 1 : 0) << c.index;
    EXPECT_EQ(u16string(out), c.expected ? c.expected : u"");
  }
  WCHAR tiny[8];
  // A name that does not fit is refused as a whole and not cut, since a shortened path would name
  // a different file.
  EXPECT_EQ(PgMakeLockCompanionName(u"C:\\b\\VABC1230.vsb", 0, 0, tiny, 8), 0);
  EXPECT_EQ(tiny[0], 0);
}

TEST_F(LockTest, BundleCompanionsLoseTheLockKeysOfLockedGroups) {
  const u16string bundle = u"C:\\_vrax\\VABC1230.vsb";
  const u16string vsd0 = u"C:\\_vrax\\VABC1230.vsd", vsd1 = u"C:\\_vrax\\VABC1231.vsd";
  const u16string vsq0 = u"C:\\_vrax\\VABC1240.vsq";
  // The companions keep their keys under the language section, not the printer section that Read
  // and Write use when no section is given.
  const WCHAR* lang = EnvGetLanguageSectionName(ctx_);
  for (const auto& f : {vsd0, vsd1}) {
    Write(f, u"dmDefaultSourceLock", u"7", lang);
    Write(f, u"dmColorLock", u"1", lang);
  }
  Write(vsq0, u"vdmDstResolutionBothLock", u"3", lang);
  Write(vsq0, u"vdmDstResolutionWLock", u"300", lang);
  // The listed files are not created in this test. Two presets lead to the companions with index 0
  // and 1, and one quality file leads to the stepped name VABC1240.
  SetPresetList({u"C:\\_vrax\\a.vst", u"C:\\_vrax\\b.vst"});
  SetQualityList({u"C:\\_vrax\\a.vsq"});
  Set(kItmId_vdmLock000InfoBitTray, 1);
  Set(kItmId_vdmLock001InfoBitColor, 0);
  Set(kItmId_vdmLock000InfoBitResolution, 1);
  UcfBundleRecord record{bundle.c_str()};
  EXPECT_EQ(PgLockPageEventHook(ctx_, kUcfEvBundleDeviceFiles, &record, nullptr), 1);
  EXPECT_EQ(PgLockPageEventHook(ctx_, kUcfEvBundleQualityFiles, &record, nullptr), 1);
  for (const auto& f : {vsd0, vsd1}) {
    EXPECT_EQ(Read(f, u"dmDefaultSourceLock", lang), u"");
    // Both companions hold a key for each group, so this shows that keys are removed by group and
    // that the section is not simply emptied.
    EXPECT_EQ(Read(f, u"dmColorLock", lang), u"1");  // colour is not locked
  }
  EXPECT_EQ(Read(vsq0, u"vdmDstResolutionBothLock", lang), u"");
  EXPECT_EQ(Read(vsq0, u"vdmDstResolutionWLock", lang), u"");
}

// ---- Stamps ----

TEST_F(LockTest, StampLocksAreSavedLoadedAndClearedWithoutLosingThePrinterName) {
  // One saved stamp gives the hook something to copy; its locked copy goes to a section with the
  // stamp's own name plus "Lock".
  ASSERT_EQ(StgSaveStamp(ctx_, 0), 1);
  const u16string printer = EnvGetPrinterName(ctx_);
  WCHAR section[128];
  StgFormatStampSection(section, 128, 0, 0, ctx_);
  const u16string lock_section = u16string(section) + u"Lock";
  // The hook loads stamps into the current settings on its way. The 3 differs from the id of stamp
  // 0, so a missing restore would show.
  Set(kItmId_vdmWmID, 3);
  EXPECT_EQ(PgLockPageEventHook(ctx_, kUcfEvDefaultLockOn, nullptr, nullptr), 1);
  EXPECT_EQ(u16string(EnvGetPrinterName(ctx_)), printer);
  EXPECT_EQ(Get(kItmId_vdmWmID), 3u);  // the transaction put the settings back
  WCHAR names[4096] = {};
  GetPrivateProfileSectionNamesW(names, 4096, Ini());
  bool found = false;
  // The names come as one block of strings, each ended by a null, with an empty string after the
  // last one, so each step skips the length plus one.
  for (const WCHAR* p = names; *p; p += VxpWcsLen(p) + 1)
    if (VxpWcsCmpNoCase(p, lock_section.c_str()) == 0) found = true;
  EXPECT_TRUE(found);

  // Built-in 318 loads stamp 0's locked copy only under the default-data lock.
  Set(kItmId_vdmLock000InfoBitDefault, 0);
  EXPECT_EQ(PgLockPageBuiltInFunc(ctx_, 318, nullptr), 0);
  EXPECT_EQ(Get(kItmId_vdmWmID), 3u);
  Set(kItmId_vdmLock000InfoBitDefault, 1);
  EXPECT_EQ(PgLockPageBuiltInFunc(ctx_, 318, nullptr), 1);
  // Loading stamp 0 replaces the 3, which is what tells a real load from a call that merely
  // returned 1.
  EXPECT_EQ(Get(kItmId_vdmWmID), 0u);

  EXPECT_EQ(PgLockPageEventHook(ctx_, kUcfEvDefaultLockOff, nullptr, nullptr), 1);
  WCHAR text[256] = {};
  // A length of 0 means that the section has no keys left: switching the lock off removes the
  // copies and keeps none for later.
  EXPECT_EQ(GetPrivateProfileSectionW(lock_section.c_str(), text, 256, Ini()), 0u);
}

namespace {
// The printer-name buffer as each stamp pass of the settings-file code saw it, still inside
// the call (the passes report to the modules as they end).
std::vector<u16string> g_stamp_pass_names;
// The observer copies the name at the moment of the event, because a check after the call would
// miss a value that was changed and put back. Returning 0 leaves the event unhandled.
int NoteStampPass(DriverContext* ctx, uint32_t code, void* record, void*) {
  if (code == kUcfEvFilePassDone && record &&
      (static_cast<UcfFilePassRecord*>(record)->passFlags & kStgFileStamp))
    g_stamp_pass_names.push_back(ctx->work->printerName);
  return 0;
}
}  // namespace

TEST_F(LockTest, StampLockPassesNeverSeeTheStampSectionInThePrinterName) {
  const u16string printer = EnvGetPrinterName(ctx_);
  const char16_t* texts[] = {u"FIRST", u"SECOND"};
  for (int32_t n = 0; n < 2; ++n) {
    // Each stamp is saved with its own text, so a copy that went into the other stamp's section
    // would be recognised.
    ItmSetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmWmChar), texts[n]);
    ASSERT_EQ(StgSaveStamp(ctx_, n), 1);
  }
  // The modules are shut down and replaced by the observer alone. The hook under test is called
  // directly further down, so it does not need to be registered.
  UiTermUcfModules(ctx_);
  static const UcfModule kObserver[] = {{0, nullptr, nullptr, nullptr, &NoteStampPass}};
  UiInitUcfModulesFrom(ctx_, kObserver, 1);
  g_stamp_pass_names.clear();

  // Each stamp: read into the settings, then written to its "Lock" section.
  EXPECT_EQ(PgLockPageEventHook(ctx_, kUcfEvDefaultLockOn, nullptr, nullptr), 1);
  // Two stamps with one reading and one writing pass each make 2 * 2 = 4 passes. Loading one
  // locked copy further down adds the fifth.
  EXPECT_EQ(g_stamp_pass_names.size(), 4u);
  for (int32_t n = 0; n < 2; ++n) {
    WCHAR section[128];
    StgFormatStampSection(section, 128, n, 0, ctx_);
    const u16string lock_section = u16string(section) + u"Lock";
    WCHAR text[64] = {};
    GetPrivateProfileStringW(lock_section.c_str(), u"wdmWmChar", u"", text, 64, Ini());
    EXPECT_EQ(u16string(text), texts[n]) << "stamp " << n;
  }
  // If the stamp section were not used, the text would end up in the printer's own section, so
  // that one must not contain it.
  EXPECT_EQ(Read(Ini(), u"wdmWmChar", printer.c_str()), u"") << "nothing in the printer section";

  Set(kItmId_vdmLock000InfoBitDefault, 1);
  // The built-in numbers of the stamps follow each other, so first plus 1 loads the second stamp.
  EXPECT_EQ(PgLockPageBuiltInFunc(ctx_, kPgFuncStampLockFirst + 1, nullptr), 1);
  EXPECT_EQ(g_stamp_pass_names.size(), 5u);
  WCHAR loaded[64] = {};
  ItmGetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmWmChar), loaded, 64);
  EXPECT_EQ(u16string(loaded), u"SECOND");
  for (const u16string& seen : g_stamp_pass_names) EXPECT_EQ(seen, printer);
  EXPECT_EQ(u16string(ctx_->work->printerName), printer);
  UiTermUcfModules(ctx_);
}

// ---- Built-ins and the dialog ----

TEST_F(LockTest, ReloadingThePrinterDefaultsKeepsTheBidirectionalSwitches) {
  // Both switches are turned to the opposite of their present value, so a reload that put the old
  // values back would be seen.
  const uint64_t bidi = Get(kItmId_vdmBiDirect) ? 0 : 1;
  const uint64_t bidi_func = Get(kItmId_vdmBidiFunc) ? 0 : 1;
  Set(kItmId_vdmBiDirect, bidi);
  Set(kItmId_vdmBidiFunc, bidi_func);
  // The change from 0 to 1 shows that the built-in really did its work and did not just leave all
  // the settings alone.
  Set(kItmId_vdmPropertyType, 0);
  EXPECT_EQ(PgLockPageBuiltInFunc(ctx_, kPgFuncReloadDefaults, nullptr), 1);
  EXPECT_EQ(Get(kItmId_vdmBiDirect), bidi);
  EXPECT_EQ(Get(kItmId_vdmBidiFunc), bidi_func);
  EXPECT_EQ(Get(kItmId_vdmPropertyType), 1u);
}

TEST_F(LockTest, PrintTypesTwoFiveAndSevenNeverBecomeTheLockedOne) {
  for (uint64_t method : {0, 1, 2, 3, 5, 6, 7}) {
    // The 9 is none of the methods tried. It stays for 2, 5 and 7 and is replaced by the method
    // for the others. The call returns 1 either way, so the result does not tell whether a copy
    // was made.
    Set(kItmId_vdmLockPrnMethod, 9);
    Set(kItmId_vdmPrnMethod, method);
    EXPECT_EQ(PgLockPageBuiltInFunc(ctx_, kPgFuncPrnMethodToLock, nullptr), 1);
    const bool never = method == 2 || method == 5 || method == 7;
    EXPECT_EQ(Get(kItmId_vdmLockPrnMethod), never ? 9u : method) << method;
  }
}

TEST_F(LockTest, OkAsksFirstAndOnlyAnOkMarksTheLocksPending) {
  PageDesc* page = OpenPage(kPgPageLock);
  ASSERT_NE(page, nullptr);
  Set(kItmId_vdmLockDstResolutionBoth, 4);
  Set(kItmId_wdmLock007Info, 0);
  const int cancel[] = {IDCANCEL};
  VxpScriptMessageBoxAnswers(cancel, 1);
  // After a cancel the handler returns 1 and so keeps the command from the engine. Neither the
  // pending flag nor the stored resolution may change.
  EXPECT_EQ(PgLockControlHandler(ctx_, page, nullptr, WM_COMMAND, IDOK, 0, nullptr), 1);
  EXPECT_EQ(ctx_->work->lockApplyPending, 0);
  EXPECT_EQ(Get(kItmId_wdmLock007Info), 0u);
  const int ok[] = {IDOK};
  VxpScriptMessageBoxAnswers(ok, 1);
  // After a confirmation the handler returns 0 and lets the engine go on with its own OK handling.
  // The locks are only marked as pending here, and the 4 is copied into wdmLock007Info.
  EXPECT_EQ(PgLockControlHandler(ctx_, page, nullptr, WM_COMMAND, IDOK, 0, nullptr), 0);
  EXPECT_EQ(ctx_->work->lockApplyPending, 1);
  EXPECT_EQ(Get(kItmId_wdmLock007Info), 4u);
  VxpMessageBoxRecord boxes[4];
  // One box per OK press: the question is asked again after an earlier cancel.
  ASSERT_EQ(VxpGetRecordedMessageBoxes(boxes, 4), 2u);
}

TEST_F(LockTest, ResolutionBoxSetsTheResolutionLockFromItsState) {
  PageDesc* page = OpenPage(kPgPageLock);
  ASSERT_NE(page, nullptr);
  ControlDesc* box = UiFindControl(ctx_, page, kPgCtlLockResolution);
  ASSERT_NE(box, nullptr);
  // The box is on, off and on again, so both directions are tested. The setting follows the state
  // the box shows and is not simply flipped.
  for (UINT state : {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}) {
    CheckDlgButton(page->window, kPgCtlLockResolution, state);
    EXPECT_EQ(PgLockControlHandler(ctx_, page, box, WM_COMMAND,
                                   MAKEWPARAM(kPgCtlLockResolution, BN_CLICKED), 0, nullptr),
              1);
    EXPECT_EQ(Get(kItmId_vdmLock000InfoBitResolution), state == BST_CHECKED ? 1u : 0u);
  }
}

TEST_F(LockTest, NupAllBoxActsOnlyOnAChangeAndListsTheShownKinds) {
  // The sample model has no N-up kind choice: one with three kinds stands in.
  const std::string text =
      "*OpenUI *QLX_IDC_EDIT_CHOICE_NUP_KIND: PickOne\r\n"
      "*QLX_IDC_EDIT_CHOICE_NUP_KIND IDS_NUPKIND_2UP: \"2\"\r\n"
      "*QLX_IDC_EDIT_CHOICE_NUP_KIND IDS_NUPKIND_4UP: \"4\"\r\n"
      "*QLX_IDC_EDIT_CHOICE_NUP_KIND IDS_NUPKIND_6UP: \"6\"\r\n"
      "*CloseUI: *QLX_IDC_EDIT_CHOICE_NUP_KIND\r\n";
  ModelParseState* state = MdlParseModelBuffer(text.data(), static_cast<uint32_t>(text.size()));
  ASSERT_NE(state, nullptr);
  ModelImage* image = MdlRelocateImage(MdlBuildImage(state));
  ASSERT_NE(image, nullptr);
  // The page reads its choices through the context's model image, so the prepared one must be in
  // place before the page is opened.
  ModelImage* original = ctx_->modelImage;
  ctx_->modelImage = image;
  struct Restore {
    DriverContext* ctx;
    ModelImage* original;
    ModelImage* image;
    // The guard also runs when an assertion leaves the test early. The original pointer goes back
    // before the image is freed, so the context does not point at freed memory.
    ~Restore() {
      ctx->modelImage = original;
      MdlFreeImage(image);
    }
  } restore{ctx_, original, image};

  PageDesc* page = OpenPage(kPgPageLock);
  ASSERT_NE(page, nullptr);
  ControlDesc* box = UiFindControl(ctx_, page, kPgCtlLockNupAll);
  ASSERT_NE(box, nullptr);
  auto nup_text = [&] {
    WCHAR t[1100] = {};
    GetDlgItemTextW(page->window, kPgCtlLockNup, t, 1100);
    return u16string(t);
  };
  auto string_of = [&](UINT id) {
    WCHAR t[256] = {};
    UiLoadString(ctx_, id, t, 256, 1);
    return u16string(t);
  };
  // The locked kind alone first.
  Set(kItmId_vdmLock000InfoBitNupKindAll, 0);
  PgShowLockedValues(ctx_, page);
  // With the setting off, the field holds at most one kind, so it contains no line break.
  EXPECT_EQ(nup_text().find(u"\r\n"), u16string::npos);

  // The box agrees with its setting's shown value (the sample binds it to nothing, so 0):
  // not this module's message.
  ASSERT_EQ(ItmGetControlShownValue(ctx_, box), 0u);
  CheckDlgButton(page->window, kPgCtlLockNupAll, BST_UNCHECKED);
  const WPARAM click = MAKEWPARAM(kPgCtlLockNupAll, BN_CLICKED);
  // An unchecked box against a shown value of 0 is no change, so the handler returns 0 and the
  // setting stays as it is.
  EXPECT_EQ(PgLockControlHandler(ctx_, page, box, WM_COMMAND, click, 0, nullptr), 0);
  EXPECT_EQ(Get(kItmId_vdmLock000InfoBitNupKindAll), 0u);

  CheckDlgButton(page->window, kPgCtlLockNupAll, BST_CHECKED);
  EXPECT_EQ(PgLockControlHandler(ctx_, page, box, WM_COMMAND, click, 0, nullptr), 1);
  EXPECT_EQ(Get(kItmId_vdmLock000InfoBitNupKindAll), 1u);
  // The three kinds of the prepared model stand on separate lines, with a break between them and
  // none at the end.
  EXPECT_EQ(nup_text(),
            string_of(40101) + u"\r\n" + string_of(40102) + u"\r\n" + string_of(40103));
  // Strings that failed to load would be empty on both sides and make the comparison above succeed
  // without proving anything.
  EXPECT_FALSE(string_of(40101).empty());
}

TEST_F(LockTest, InitDialogShowsTheLockedValuesAndTheAppliedPresetsName) {
  PageDesc* page = OpenPage(kPgPageLock);
  ASSERT_NE(page, nullptr);
  // The lock value is set to the current tray, so it is one that the model can show and that has a
  // text.
  Set(kItmId_wdmLock001Info, ItmGetValue(ctx_, kItmId_dmDefaultSource, nullptr));
  EnvIniWriteString(Section(), u"PresetList0Name", u"Office", Ini());
  EnvIniWriteString(Section(), u"PresetList0Comment", u"two-sided", Ini());
  // In this test the shown value 119 stands for the first preset, whose name and comment were
  // written to the ini just before.
  ItmSetShownValue(ctx_, kItmId_vdmPresetNo, 119);
  // The handler fills in its texts and still returns 0, so the engine carries on with its own
  // set-up.
  EXPECT_EQ(PgLockControlHandler(ctx_, page, nullptr, WM_INITDIALOG, 0, 0, nullptr), 0);
  WCHAR tray[256] = {};
  GetDlgItemTextW(page->window, kPgCtlLockTray, tray, 256);
  // The field shows a text and not the number: the stored value is mapped to its shown value,
  // which serves as the id of the string to load.
  const uint64_t id = ItmMapToShownValue(ctx_, ItmFindById(ctx_, kItmId_dmDefaultSource),
                                         Get(kItmId_wdmLock001Info));
  WCHAR expected[256] = {};
  UiLoadString(ctx_, static_cast<UINT>(id), expected, 256, 1);
  EXPECT_NE(expected[0], 0);
  EXPECT_EQ(u16string(tray), expected);
  WCHAR name[64] = {};
  ItmGetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmPresetName), name, 64);
  EXPECT_EQ(u16string(name), u"Office");

  // No preset 0-15 applied: both texts empty.
  Set(kItmId_vdmPresetNo, 100);
  // This makes sure that the stored 100 really leaves the first preset; otherwise the old name
  // would rightly remain.
  ASSERT_NE(ItmGetShownValue(ctx_, kItmId_vdmPresetNo, nullptr), 119u);
  PgLoadAppliedPresetName(ctx_);
  ItmGetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmPresetName), name, 64);
  EXPECT_EQ(u16string(name), u"");
}

TEST_F(LockTest, WithoutTheLockFeatureNothingAnswers) {
  // The page is opened while the feature is still at its usual setting, so the handler has a real
  // page to work with when it is switched off below.
  PageDesc* page = OpenPage(kPgPageLock);
  ASSERT_NE(page, nullptr);
  const u16string file = u"C:\\_vrax\\p.vst";
  Write(file, u"dmDefaultSource", u"7");
  SetPresetList({file});
  const std::string before = Bytes(file);
  Set(kItmId_vdmLock000InfoBitDefault, 1);
  Set(kItmId_vdmLock000InfoBitTray, 1);
  Set(kItmId_dmDefaultSource, 15);
  // These settings are given values that a working built-in would change: the 9 would become 1,
  // the 3 would become a stamp's id and the 0 would become 15.
  Set(kItmId_vdmPrnMethod, 1);
  Set(kItmId_vdmLockPrnMethod, 9);
  Set(kItmId_vdmWmID, 3);
  Set(kItmId_wdmLock001Info, 0);
  PgTestSetLockFeature(0);
  for (uint16_t number : {312, 318, 320, 322, 323, 326, 10000, 11976})
    EXPECT_EQ(PgLockPageBuiltInFunc(ctx_, number, nullptr), 0) << number;
  EXPECT_EQ(Get(kItmId_vdmLockPrnMethod), 9u);
  EXPECT_EQ(Get(kItmId_vdmWmID), 3u);
  EXPECT_EQ(Get(kItmId_wdmLock001Info), 0u);
  for (uint32_t code : {59u, 60u, 61u, 62u, 63u, 64u})
    EXPECT_EQ(PgLockPageEventHook(ctx_, code, nullptr, nullptr), 0) << code;
  EXPECT_EQ(Bytes(file), before);
  const int ok[] = {IDOK};
  // An OK is prepared on purpose. If the question were asked after all, it would be confirmed and
  // the pending flag would give it away.
  VxpScriptMessageBoxAnswers(ok, 1);
  EXPECT_EQ(PgLockControlHandler(ctx_, page, nullptr, WM_COMMAND, IDOK, 0, nullptr), 0);
  EXPECT_EQ(ctx_->work->lockApplyPending, 0);
  VxpMessageBoxRecord boxes[2];
  EXPECT_EQ(VxpGetRecordedMessageBoxes(boxes, 2), 0u);
}

TEST_F(LockTest, ThePageHooksPassOtherNumbersAndCodesOn) {
  Set(kItmId_dmDefaultSource, 15);
  Set(kItmId_wdmLock001Info, 0);
  // Built-in 312 copies the current tray into the lock's value, 0 to 15. Number 324 below is not
  // one the module knows, so it is passed on with 0.
  EXPECT_EQ(PgLockPageBuiltInFunc(ctx_, 312, nullptr), 1);
  EXPECT_EQ(Get(kItmId_wdmLock001Info), 15u);
  EXPECT_EQ(PgLockPageBuiltInFunc(ctx_, 324, nullptr), 0);
  EXPECT_EQ(PgLockPageEventHook(ctx_, kUcfEvLocksToPresets, nullptr, nullptr), 1);
  // The page hook also answers the events of the common lock module, such as the one above, and
  // passes on a code that neither uses.
  EXPECT_EQ(PgLockPageEventHook(ctx_, kUcfEvComboChanged, nullptr, nullptr), 0);
}

}  // namespace

// The page engine offers every command to each control of the page in turn: a box must take
// only its own, and each click changes only that box's setting.
class LockDialogCommands : public LockTest {};

TEST_F(LockDialogCommands, EachBoxChangesOnlyItsOwnSetting) {
  PgTestSetLockFeature(1);
  PageDesc* page = OpenPage(kPgPageLock);
  ASSERT_NE(page, nullptr);
  std::vector<ControlDesc*> boxes;
  // The list of controls ends with a null. Boxes without a window are left out, since they can be
  // neither checked nor clicked.
  for (int i = 0; ControlDesc* c = UiGetPageControl(page, i); ++i)
    if (c->kind == kUiKindCheckBox && c->window) boxes.push_back(c);
  ASSERT_GE(boxes.size(), 3u);
  // Settings each box may touch: the rows the boxes bind and the two lock bits.
  std::vector<uint32_t> watched = {kItmId_vdmLock000InfoBitResolution,
                                   kItmId_vdmLock000InfoBitNupKindAll};
  for (ControlDesc* c : boxes)
    if (c->row) watched.push_back(static_cast<uint32_t>(c->row->id));
  // Several boxes may bind the same setting, or one of the two bits already listed. Sorting first
  // is needed because unique removes only neighbouring duplicates.
  std::sort(watched.begin(), watched.end());
  watched.erase(std::unique(watched.begin(), watched.end()), watched.end());

  for (ControlDesc* clicked : boxes) {
    SCOPED_TRACE(clicked->controlId);
    // All settings and boxes go back to 0 before each click, so a 1 found afterwards can come from
    // this click alone.
    for (uint32_t item : watched) Set(item, 0);
    for (ControlDesc* c : boxes) CheckDlgButton(page->window, c->controlId, BST_UNCHECKED);
    CheckDlgButton(page->window, clicked->controlId, BST_CHECKED);
    // The click goes through the page's dialog procedure and not straight to the handler, because
    // the passing of one command from control to control is what is tested here.
    UiPageDlgProc(page->window, WM_COMMAND, MAKEWPARAM(clicked->controlId, BN_CLICKED),
                  reinterpret_cast<LPARAM>(clicked->window));
    // A box may change the setting of its row and, for the resolution and N-up boxes, also the
    // lock bit. A box without a row and without such a bit may change none of those watched.
    std::vector<uint32_t> own;
    if (clicked->row) own.push_back(static_cast<uint32_t>(clicked->row->id));
    if (clicked->controlId == kPgCtlLockResolution)
      own.push_back(kItmId_vdmLock000InfoBitResolution);
    if (clicked->controlId == kPgCtlLockNupAll) own.push_back(kItmId_vdmLock000InfoBitNupKindAll);
    for (uint32_t item : watched) {
      const bool mine = std::find(own.begin(), own.end(), item) != own.end();
      EXPECT_EQ(Get(item), mine ? 1u : 0u) << "item " << item;
    }
  }
}

namespace {

// With the settings stack full the stamps cannot be loaded in a cancelled transaction: none
// is selected, nothing is written, and the caller hears of it.
TEST_F(LockTest, StampLocksAtTheStacksDepthLimitChangeNothing) {
  ASSERT_EQ(StgSaveStamp(ctx_, 0), 1);
  ASSERT_GT(StgGetStampCount(ctx_), 0);
  const int32_t base = ItmGetSettingsDepth(ctx_);
  int pushed = 0;
  // The second condition ends the loop if the depth should stop growing before the limit, so the
  // test would fail and not hang.
  while (ItmGetSettingsDepth(ctx_) < kItmStackMaxDepth && pushed < kItmStackMaxDepth + 8) {
    ItmPushSettings(ctx_);
    ++pushed;
  }
  // The value is set after the pushes, so it belongs to the settings in use when the save is
  // refused.
  Set(kItmId_vdmWmID, 3);
  const std::string before = Bytes(Ini());
  EXPECT_EQ(PgSaveStampLocks(ctx_), 0);
  EXPECT_EQ(Get(kItmId_vdmWmID), 3u);
  EXPECT_EQ(Bytes(Ini()), before);
  EXPECT_EQ(ItmGetSettingsDepth(ctx_), base + pushed);  // the refused push was popped
  // The pops match the pushes of the loop by number, which brings the stack back to the depth it
  // had at the start.
  for (int i = 0; i < pushed; ++i) ItmPopSettings(ctx_, 1);
  // Below the limit the same call saves.
  Set(kItmId_vdmWmID, 3);
  // The value was set to 3 once more after the pops, so this check does not depend on what they
  // restored. The save must leave it unchanged.
  EXPECT_EQ(PgSaveStampLocks(ctx_), 1);
  EXPECT_EQ(Get(kItmId_vdmWmID), 3u);
}

}  // namespace
