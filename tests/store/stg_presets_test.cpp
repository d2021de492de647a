// The preset list: apply served from memory the second time, entry 0 standing in for an entry
// without a usable file (told once), snapshots and their one-bit items, names and comments,
// new user file names, editability and the list writers.
#include "common/store/stg_presets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/base/context.h"
#include "common/store/env_log.h"
#include "common/store/stg_settings_file.h"
#include "tests/store/stg_list_fixture.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/setup/common/inst_services.h"

namespace {

// Adds preset list access to the shared list fixture. Entry writes an entry's keys, EntryPath
// reads its path back, and section_ holds this printer's section for tests that write preset
// headers by hand. SetUp gives entry 0 a path and saves it, because entry 0 is what an apply falls
// back to.
class PresetsTest : public list_test::ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    // A fatal failure inside the base SetUp returns from that function alone, so without this
    // check the lines below would run on a context that may not exist.
    if (HasFatalFailure()) return;
    section_ = EnvGetPrinterSectionName(ctx_);
    WriteList(u"PresetList0", u"C:\\_vrax\\p0.vst");
    // A real entry-0 file once the passes write one; the placeholders write nothing.
    StgSavePresetEntry(ctx_, 0);
  }
  // A null name or comment leaves that key as it was, so a value from an earlier call on the same
  // entry stays. An empty string is written as an empty value.
  void Entry(int32_t i, const WCHAR* path, const WCHAR* name = nullptr,
             const WCHAR* comment = nullptr) {
    WCHAR key[32];
    WriteList(StgFormatPresetKey(key, 32, i, kStgPresetKeyPath), path);
    if (name) WriteList(StgFormatPresetKey(key, 32, i, kStgPresetKeyName), name);
    if (comment) WriteList(StgFormatPresetKey(key, 32, i, kStgPresetKeyComment), comment);
  }
  // The default "(none)" keeps a missing path key apart from one that was emptied; several tests
  // below expect exactly the empty string.
  std::u16string EntryPath(int32_t i) {
    WCHAR key[32];
    return ReadList(StgFormatPresetKey(key, 32, i, kStgPresetKeyPath), u"(none)");
  }
  void SetName(const WCHAR* name) {
    ItmSetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmPresetName), name);
  }
  std::u16string section_;
};

// An answer of 1 means the entry came from its snapshot, so the first apply must answer something
// else.
TEST_F(PresetsTest, SecondApplyIsServedFromItsSnapshot) {
  Entry(1, u"C:\\_vrax\\p1.vst");
  ItmSetValue(ctx_, kItmId_vdmNUPType, 2);
  EXPECT_NE(StgApplyPresetByKey(ctx_, u"PresetList1"), 1);
  const uint64_t applied = ItmGetValue(ctx_, kItmId_vdmNUPType, nullptr);
  // Moves the item off the applied value, so that finding it back after the second apply proves
  // that the snapshot was restored.
  ItmSetValue(ctx_, kItmId_vdmNUPType, applied + 1);
#if defined(VRAX_BUILD_EXC)
  // The interface build keeps no snapshot to serve from: it reads the file every time.
  EXPECT_NE(StgApplyPresetByKey(ctx_, u"PresetList1"), 1);
#else
  EXPECT_EQ(StgApplyPresetByKey(ctx_, u"PresetList1"), 1);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmNUPType, nullptr), applied);
  // Any preset save may change a file: the next apply reads it again.
  StgSavePreset(ctx_, 5);
  // The save was for entry 5, yet entry 1 has lost its snapshot too: a save drops more than the
  // snapshot of its own entry.
  EXPECT_NE(StgApplyPresetByKey(ctx_, u"PresetList1"), 1);
#endif
}

// An empty path marks an unused entry, not a broken one. Entry 0 supplies the settings without a
// message box, while name and comment still come from entry 3. Neither path in the list changes.
TEST_F(PresetsTest, EmptyPathFallsBackToEntryZeroUnderItsOwnName) {
  Entry(3, u"", u"Three", u"third");
  SetName(u"before");
  StgApplyPreset(ctx_, 3);
#if defined(VRAX_BUILD_EXC)
  EXPECT_EQ(Text(kItmId_wdmPresetName), u"before");
#else
  EXPECT_EQ(Text(kItmId_wdmPresetName), u"Three");
  EXPECT_EQ(Text(kItmId_wdmPresetComment), u"third");
#endif
  EXPECT_EQ(Boxes(), 0u);
  EXPECT_EQ(EntryPath(3), u"");
  EXPECT_EQ(EntryPath(0), u"C:\\_vrax\\p0.vst");
}

TEST_F(PresetsTest, PathOutsideTheDataFoldersIsNeverOpened) {
  struct Case {
    const WCHAR* path;
    const char* never_created;  // machine path that must not appear
  } cases[] = {
      {u"\\\\srv\\s\\p.vst", nullptr},
      {u"C:\\_vrax\\..\\evil.vst", "C:\\evil.vst"},
      {u"D:\\x\\p.vst", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.never_created ? c.never_created : "other"));
    // Boxes and the last note outlive a case, so both are cleared to make the counts below belong
    // to this one apply.
    VxpClearRecordedMessageBoxes();
    EnvLogClearLastNote();
    Entry(5, c.path, u"Five");
    // The cases share entry 5. A snapshot left by the case before would serve the apply, and the
    // new path would not be looked at.
    StgPresetSnapshot(ctx_, nullptr, kStgSnapshotFree);
    StgApplyPreset(ctx_, 5);
    WCHAR note[kEnvLogNoteChars];
    EXPECT_EQ(EnvLogGetLastNote(note, kEnvLogNoteChars), 1) << "one note in the driver log";
#if defined(VRAX_BUILD_EXC)
    EXPECT_EQ(Boxes(), 0u);
    EXPECT_EQ(EntryPath(5), c.path);
#else
    // Treated as a file that cannot be read: the entry loses it, entry 0 stands in, one box.
    ASSERT_EQ(Boxes(), 1u);
    VxpMessageBoxRecord box{};
    VxpGetRecordedMessageBoxes(&box, 1);
    EXPECT_NE(std::u16string(box.caption).find(u"Sample"), std::u16string::npos);
    // The path key is emptied, not removed; a removed key would read as "(none)".
    EXPECT_EQ(EntryPath(5), u"");
    EXPECT_EQ(Text(kItmId_wdmPresetName), u"Five");
#endif
    if (c.never_created) {
      EXPECT_FALSE(std::filesystem::exists(machine_.Map(u"C:\\evil.vst")));
    }
  }
}

// Machine 143 makes the file foreign: this printer's presets carry 144 in the tests below. The
// first apply shows the box, empties the path and leaves a snapshot, which then answers the second
// apply without a new box.
TEST_F(PresetsTest, ForeignModelFileIsToldOnce) {
  const WCHAR* bad = u"C:\\_vrax\\bad.vst";
  Write(bad, section_.c_str(), u"VstVersion", u"322");
  Write(bad, section_.c_str(), u"VstMachine", u"143");
  Entry(2, bad, u"Foreign");
  StgApplyPreset(ctx_, 2);
  StgApplyPreset(ctx_, 2);
#if defined(VRAX_BUILD_EXC)
  EXPECT_EQ(Boxes(), 0u);
  EXPECT_EQ(EntryPath(2), bad);
#else
  EXPECT_EQ(Boxes(), 1u) << "the second apply comes from the snapshot";
  EXPECT_EQ(EntryPath(2), u"");
  EXPECT_EQ(Text(kItmId_wdmPresetName), u"Foreign");
#endif
}

// The same kind of foreign file as in the test above, but in entry 0. For entry 2 the path is
// emptied after the failure; here it has to survive, since other entries fall back to it.
TEST_F(PresetsTest, EntryZerosOwnFileFailingKeepsItsPlaceAndIsToldOnce) {
  const WCHAR* bad = u"C:\\_vrax\\bad0.vst";
  Write(bad, section_.c_str(), u"VstVersion", u"322");
  Write(bad, section_.c_str(), u"VstMachine", u"143");
  Entry(0, bad, u"Zero");
  StgApplyPreset(ctx_, 0);
#if defined(VRAX_BUILD_EXC)
  EXPECT_EQ(Boxes(), 0u);
#else
  // Nothing can stand in for entry 0: no second load of the same file, no second box.
  EXPECT_EQ(Boxes(), 1u);
#endif
  EXPECT_EQ(EntryPath(0), bad) << "entry 0 is every entry's stand-in: never emptied";
}

// Valid entries are 0 to 15, so 16 is the first index past the end. The texts are set beforehand
// to tell "cleared" from "left alone".
TEST_F(PresetsTest, ApplyOutsideTheEntriesOnlyClearsTheNameInTheUiBuilds) {
  SetName(u"kept");
  ItmSetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmPresetComment), u"kept too");
  StgApplyPreset(ctx_, 16);
#if defined(VRAX_BUILD_EXC)
  EXPECT_EQ(Text(kItmId_wdmPresetName), u"kept");
#else
  EXPECT_EQ(Text(kItmId_wdmPresetName), u"");
  EXPECT_EQ(Text(kItmId_wdmPresetComment), u"");
#endif
}

// The rows run in order on one context and build on each other. Take answers 0 even when it
// succeeds, so it is the restore in the third row that proves the second row stored something.
TEST_F(PresetsTest, SnapshotOperations) {
  struct Case {
    const WCHAR* key;
    int op;
    int answer;
  } cases[] = {
      {u"PresetList3", kStgSnapshotRestore, 0},   // nothing taken yet
      {u"PresetList3", kStgSnapshotTake, 0},
      {u"PresetList3", kStgSnapshotRestore, 1},
      {u"presetlist3", kStgSnapshotRestore, 0},   // keys compare exactly
      {u"PresetList16", kStgSnapshotTake, 0},     // no entry beyond 15
      {u"PresetList16", kStgSnapshotRestore, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << c.op);
    EXPECT_EQ(StgPresetSnapshot(ctx_, c.key, c.op), c.answer);
  }
  // Looks at the slots directly, since a restore answering 0 could not show whether the memory was
  // released. Slot 3 is still filled by the second row of the table.
  uint8_t** blocks = ctx_->work->presetSnapshots;
  EXPECT_NE(blocks[3], nullptr);
  // With a null key the free covers the whole list. The slots must become null as well, or a later
  // restore would take a released block for a snapshot.
  StgPresetSnapshot(ctx_, nullptr, kStgSnapshotFree);
  for (int i = 0; i < kStgPresetEntries; ++i) EXPECT_EQ(blocks[i], nullptr) << i;
  EXPECT_EQ(StgPresetSnapshot(ctx_, u"PresetList3", kStgSnapshotRestore), 0);
}

// The snapshot holds stamp 1 and booklet 0, and the current settings are then turned to 0 and 1.
// Restoring must give 1 and 1; copying the whole word back would give 1 and 0 and lose the user's
// booklet choice.
TEST_F(PresetsTest, RestoreMovesOnlyTheMembersBitOfASharedWord) {
  // Both items live in one word; only the stamp switch belongs to the snapshot.
  ItmSetValue(ctx_, kItmId_vdmFuncSelectWaterMark, 1);
  ItmSetValue(ctx_, kItmId_vdmFuncSelectBooklet, 0);
  StgPresetSnapshot(ctx_, u"PresetList1", kStgSnapshotTake);
  ItmSetValue(ctx_, kItmId_vdmFuncSelectWaterMark, 0);
  ItmSetValue(ctx_, kItmId_vdmFuncSelectBooklet, 1);
  ASSERT_EQ(StgPresetSnapshot(ctx_, u"PresetList1", kStgSnapshotRestore), 1);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmFuncSelectWaterMark, nullptr), 1u);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmFuncSelectBooklet, nullptr), 1u);
}

// A numbered file is taken when this printer's section holds a machine other than 0. A file that
// exists but holds only another printer's section is therefore still offered.
TEST_F(PresetsTest, NewNameIsTheFirstFileWithoutThisPrintersPreset) {
  struct File {
    const WCHAR* path;
    const WCHAR* section;  // null: this printer's
    const WCHAR* machine;
  };
  struct Case {
    const char* what;
    std::initializer_list<File> files;
    const char16_t* expected;
  } cases[] = {
      {"two taken",
       {{u"C:\\_vrax\\user0000.vst", nullptr, u"144"}, {u"C:\\_vrax\\user0001.vst", nullptr, u"144"}},
       u"C:\\_vrax\\user0002.vst"},
      {"machine 0 counts as free",
       {{u"C:\\_vrax\\user0000.vst", nullptr, u"144"}, {u"C:\\_vrax\\user0001.vst", nullptr, u"0"}},
       u"C:\\_vrax\\user0001.vst"},
      {"another printer's preset", {{u"C:\\_vrax\\user0000.vst", u"Other", u"144"}},
       u"C:\\_vrax\\user0000.vst"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Files of the previous case would keep their numbers taken; the third case, for one, would no
    // longer get user0000.
    for (const WCHAR* name : {u"C:\\_vrax\\user0000.vst", u"C:\\_vrax\\user0001.vst"})
      std::filesystem::remove(machine_.Map(name));
    for (const File& f : c.files)
      Write(f.path, f.section ? f.section : section_.c_str(), u"VstMachine", f.machine);
    WCHAR name[kStgPresetTextChars];
    StgMakeNewPresetFileName(ctx_, name, kStgPresetTextChars);
    EXPECT_EQ(std::u16string(name), c.expected);
  }
}

// The path is replaced when it is empty, shared or outside the data folders, and an own user file
// keeps its name. The renamed cases get user0000 again and again because assigning a name does not
// yet write a preset that would take the number.
TEST_F(PresetsTest, EntriesGetAFileOfTheirOwnBeforeASave) {
  struct Case {
    const WCHAR* path;
    bool renamed;
  } cases[] = {
      {u"C:\\_vrax\\QX19P01.vsr", true},  // shared preset
      {u"", true},
      {u"C:\\_vrax\\user0007.vst", false},
      {u"D:\\x\\p.vst", true},            // outside the data folders
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.renamed);
    Entry(4, c.path);
    StgEnsurePresetFileName(ctx_, 4);
    EXPECT_EQ(EntryPath(4), c.renamed ? u"C:\\_vrax\\user0000.vst" : c.path);
  }
}

// Only the value 1 locks the file in these cases: 2 and a missing key leave it editable. An index
// past the last entry answers 0, as a locked file does.
TEST_F(PresetsTest, ReadOnlyFilesAreNotEditable) {
  const WCHAR* file = u"C:\\_vrax\\ro.vst";
  struct Case {
    const WCHAR* value;  // null: no key
    int editable;
  } cases[] = {{u"1", 0}, {u"2", 1}, {nullptr, 1}};
  for (const Case& c : cases) {
    Write(file, section_.c_str(), u"Readonly", c.value);
    EXPECT_EQ(StgIsPresetFileEditable(ctx_, file), c.editable);
  }
  Entry(6, file);
  Write(file, section_.c_str(), u"Readonly", u"1");
  EXPECT_EQ(StgIsPresetEditable(ctx_, 6), 0);
  EXPECT_EQ(StgIsPresetEditable(ctx_, 16), 0);
}

TEST_F(PresetsTest, ListWritersAppendAndClear) {
  // The count is also the index of the next append: with 1 the new entries land at 1 and 2, and
  // the count ends at 3.
  WriteList(u"Count", u"1");
  StgPresetSnapshot(ctx_, u"PresetList0", kStgSnapshotTake);
  PgAddPresetEntry(ctx_, u"C:\\_vrax\\a.vsr", u"A", u"first");
  EXPECT_EQ(ctx_->work->presetSnapshots[0], nullptr) << "a new entry drops the snapshots";
  PgAddPresetEntry(ctx_, u"C:\\_vrax\\b.vsr", u"B", u"second");
  EXPECT_EQ(StgGetPresetCount(ctx_), 3);
  EXPECT_EQ(EntryPath(2), u"C:\\_vrax\\b.vsr");
  EXPECT_EQ(ReadList(u"PresetList1Name"), u"A");
  EXPECT_EQ(ReadList(u"PresetList2Comment"), u"second");
  // Clearing resets the count alone. The next append would start at entry 0 again and write over
  // the old keys one entry at a time.
  PgClearPresetList(ctx_);
  EXPECT_EQ(StgGetPresetCount(ctx_), 0);
  EXPECT_EQ(EntryPath(2), u"C:\\_vrax\\b.vsr") << "the old keys stay for the next appends";
}

TEST_F(PresetsTest, DriverDefaultSettingsFileName) {
  const WCHAR* ini = EnvGetDriverDirIniPath(ctx_);
  WCHAR name[kEnvPathChars];
  Write(ini, u"us", u"DefaultVst", u"QX19V172.vst");
  EXPECT_EQ(InstGetDriverDefaultVst(name, kEnvPathChars, ctx_), 1);
  EXPECT_EQ(std::u16string(name), u"QX19V172.vst");
  // The buffer still holds the name from the first call, so the empty string below shows that the
  // function clears it when there is no default.
  Write(ini, u"us", u"DefaultVst", u"");
  EXPECT_EQ(InstGetDriverDefaultVst(name, kEnvPathChars, ctx_), 0);
  EXPECT_EQ(std::u16string(name), u"");
}

}  // namespace
