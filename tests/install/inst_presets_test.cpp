// The driver's default presets and quality files: the list installers (the limit of 16, the
// clearing, the marks, the copies onto listed paths only inside the data folders), the rebuild
// of the preset list (names agreeing in 8 characters, the question before presets are dropped),
// and the one-time refresh a sheet starts.
#include <string>
#include <vector>

#include "common/items/dm_fields.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_store.h"
#include "common/store/env_os.h"
#include "tests/install/install_fixture.h"
#include "tests/support/subdialog_stand_in.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/text.h"

namespace {

using install_test::InstallTest;

std::u16string Number(uint32_t i, const WCHAR* format = u"%u") {
  WCHAR text[32];
  VxpFormatW(text, 32, format, i);
  return text;
}

class PresetsTest : public InstallTest {
 protected:
  // A preset file of the driver directory with its name in [us].
  void DriverPreset(const std::u16string& file, const std::u16string& name) {
    Place(DriverDirectory() + u"\\" + file, "[us]\r\nsetname=" + Ansi(name) + "\r\n");
  }
  // A default file whose [us] lists files under key ("Deficonfiles", "Defqualityfiles").
  void ListFiles(const std::u16string& file, const WCHAR* key,
                 const std::vector<std::u16string>& paths) {
    const std::u16string count_key = std::u16string(u"Num") + key;
    Write(file, u"us", count_key.c_str(), Number(static_cast<uint32_t>(paths.size())).c_str());
    for (size_t i = 0; i < paths.size(); ++i) {
      const std::u16string entry = key + Number(static_cast<uint32_t>(i + 1));
      Write(file, u"us", entry.c_str(), paths[i].c_str());
    }
  }
  std::u16string PresetKey(int i, const WCHAR* suffix = u"") {
    return u"PresetList" + Number(static_cast<uint32_t>(i), u"%d") + suffix;
  }
  std::u16string Count() { return Read(SettingsIni(), PrinterSection(), u"Count"); }
  // The file names of the printer's preset list, in order.
  std::vector<std::u16string> ListedNames() {
    std::vector<std::u16string> names;
    const int n = static_cast<int>(VxpWcsToLong(Count().c_str(), nullptr, 10));
    for (int i = 0; i < n; ++i) {
      const std::u16string path = Read(SettingsIni(), PrinterSection(), PresetKey(i).c_str());
      names.push_back(path.substr(path.rfind(u'\\') + 1));
    }
    return names;
  }
  static std::string Ansi(const std::u16string& text) {
    return std::string(text.begin(), text.end());
  }
};

TEST_F(PresetsTest, TwentyDefaultsEndAtSixteen) {
  const std::u16string file = u"C:\\_vrax\\twenty.vsb";
  std::vector<std::u16string> paths;
  for (uint32_t i = 1; i <= 20; ++i) {
    DriverPreset(Number(i, u"P%02u.vsd"), u"Preset " + Number(i));
    paths.push_back(Number(i, u"%%sysdir%%P%02u.vsd"));
  }
  ListFiles(file, u"Deficonfiles", paths);

  EXPECT_EQ(InstAddDefaultPresets(file.c_str(), u"us", kInstAddEntries | kInstCopyFiles, ctx_, 0,
                                  nullptr),
            1);
  EXPECT_EQ(Count(), u"16");
  // An entry is added before its file is copied, so a first install names nothing yet (the
  // batch install copies first, then adds); the second walk finds the copies.
  EXPECT_EQ(Read(SettingsIni(), PrinterSection(), PresetKey(0, u"Name").c_str()), u"NoName");
  EXPECT_EQ(InstAddDefaultPresets(file.c_str(), u"us", kInstAddEntries, ctx_, 0, nullptr), 1);
  EXPECT_EQ(Count(), u"16");
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(Read(SettingsIni(), PrinterSection(), PresetKey(i, u"Name").c_str()),
              u"Preset " + Number(static_cast<uint32_t>(i + 1)));
    EXPECT_EQ(Read(SettingsIni(), PrinterSection(), PresetKey(i).c_str()),
              Number(static_cast<uint32_t>(i + 1), u"C:\\_vrax\\P%02u.vsr"));
  }
  EXPECT_TRUE(Exists(u"C:\\_vrax\\P16.vsd"));
  EXPECT_TRUE(Exists(u"C:\\_vrax\\P16.vsr"));
  // The walk stopped at the 17th: nothing after it was copied either.
  for (uint32_t i = 17; i <= 20; ++i) {
    EXPECT_FALSE(Exists(Number(i, u"C:\\_vrax\\P%02u.vsd"))) << i;
    EXPECT_FALSE(Exists(Number(i, u"C:\\_vrax\\P%02u.vsr"))) << i;
  }
}

// The list is cleared before the count is read, unless the caller keeps it.
TEST_F(PresetsTest, NoListedPresetsEmptyTheList) {
  const std::u16string file = u"C:\\_vrax\\none.vsb";
  Write(file, u"us", u"NumDeficonfiles", u"0");
  struct Case {
    uint32_t flags;
    const WCHAR* count;
  };
  const Case cases[] = {
      {kInstAddEntries, u"0"},
      {kInstAddEntries | kInstKeepList, u"2"},
      {kInstAddEntries | kInstMarkDone | kInstCheckRules, u"2"},
      {kInstCopyFiles, u"2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags);
    PgClearPresetList(ctx_);
    PgAddPresetEntry(ctx_, u"C:\\_vrax\\a.vst", u"A", u"");
    PgAddPresetEntry(ctx_, u"C:\\_vrax\\b.vst", u"B", u"");
    EXPECT_EQ(InstAddDefaultPresets(file.c_str(), u"us", c.flags, ctx_, 0, nullptr), 1);
    EXPECT_EQ(Count(), c.count);
  }
}

TEST_F(PresetsTest, MarkedInstallWritesDone) {
  const std::u16string bundle = u"C:\\_vrax\\QX19V172.vsb";
  Place(bundle, Bytes(DriverDirectory() + u"\\QX19V172.vsb"));
  const uint32_t flags = kInstAddEntries | kInstMarkDone;
  EXPECT_EQ(InstAddDefaultPresets(bundle.c_str(), u"us", flags, ctx_, 0, nullptr), 1);
  EXPECT_EQ(Read(bundle, u"us", u"DrvInstPresetDone"), u"1");
  EXPECT_EQ(InstAddDefaultQualityFiles(bundle.c_str(), u"us", flags, ctx_), 1);
  EXPECT_EQ(Read(bundle, u"us", u"DrvInstQualityDone"), u"1");
  EXPECT_EQ(Read(SettingsIni(), PrinterSection(), u"QualityCount"), u"1");
  EXPECT_EQ(Read(SettingsIni(), PrinterSection(), u"QualityList0Name"), u"Fine text");

  // A default file outside the data folders and the driver directory is not written.
  const std::u16string elsewhere = u"C:\\Temp\\QX19V172.vsb";
  Place(elsewhere, Bytes(bundle));
  Write(elsewhere, u"us", u"DrvInstPresetDone", nullptr);
  Write(elsewhere, u"us", u"DrvInstQualityDone", nullptr);
  const std::string before = Bytes(elsewhere);
  EXPECT_EQ(InstAddDefaultPresets(elsewhere.c_str(), u"us", flags, ctx_, 0, nullptr), 1);
  EXPECT_EQ(InstAddDefaultQualityFiles(elsewhere.c_str(), u"us", flags, ctx_), 1);
  EXPECT_EQ(Bytes(elsewhere), before);
}

TEST_F(PresetsTest, QualityList) {
  const std::u16string file = u"C:\\_vrax\\quality.vsb";
  Place(DriverDirectory() + u"\\Q1.vsq", "[us]\r\nqualityname=Fine\r\n");
  Place(DriverDirectory() + u"\\Q2.vsq", "[us]\r\nVstVersion=322\r\n");
  ListFiles(file, u"Defqualityfiles", {u"%sysdir%Q1.vsq", u"%sysdir%Q2.vsq"});
  // An older list is replaced.
  Write(SettingsIni(), PrinterSection(), u"QualityCount", u"3");

  // The batch install's order: the files are placed first, then listed.
  EXPECT_EQ(InstAddDefaultQualityFiles(file.c_str(), u"us", kInstCopyFiles, ctx_), 1);
  EXPECT_TRUE(Exists(u"C:\\_vrax\\Q1.vsq"));
  EXPECT_TRUE(Exists(u"C:\\_vrax\\Q1.vsr"));
  EXPECT_TRUE(Exists(u"C:\\_vrax\\Q2.vsr"));
  EXPECT_EQ(Read(SettingsIni(), PrinterSection(), u"QualityCount"), u"3");

  EXPECT_EQ(InstAddDefaultQualityFiles(file.c_str(), u"us", kInstAddEntries, ctx_), 1);
  EXPECT_EQ(Read(SettingsIni(), PrinterSection(), u"QualityCount"), u"2");
  EXPECT_EQ(Read(SettingsIni(), PrinterSection(), u"QualityList0"), u"C:\\_vrax\\Q1.vsr");
  EXPECT_EQ(Read(SettingsIni(), PrinterSection(), u"QualityList0Name"), u"Fine");
  EXPECT_EQ(Read(SettingsIni(), PrinterSection(), u"QualityList1"), u"C:\\_vrax\\Q2.vsr");
  EXPECT_EQ(Read(SettingsIni(), PrinterSection(), u"QualityList1Name"), u"NoName");
}

// A listed path is written only inside the data folders, and a listed file that is not there
// is not read (the reader would create it).
TEST_F(PresetsTest, SourceOutsideTheDataFoldersIsNotCopied) {
  DriverPreset(u"evil.vsd", u"Evil");
  std::filesystem::create_directories(machine_.Map(u"C:\\Documents and Settings\\user\\_vrax"));
  struct Case {
    const WCHAR* listed;
    const WCHAR* placed;
    bool copied;
  };
  const Case cases[] = {
      {u"C:\\WINDOWS\\system32\\evil.vsd", u"C:\\WINDOWS\\system32\\evil.vsd", false},
      {u"C:\\_vrax\\..\\evil.vsd", u"C:\\evil.vsd", false},
      {u"C:\\Documents and Settings\\user\\_vrax\\evil.vsd",
       u"C:\\Documents and Settings\\user\\_vrax\\evil.vsd", true},
      {u"%sysdir%evil.vsd", u"C:\\_vrax\\evil.vsd", true},
  };
  const std::u16string file = u"C:\\_vrax\\evil.vsb";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.placed, c.placed + VxpWcsLen(c.placed)));
    ListFiles(file, u"Deficonfiles", {c.listed});
    EXPECT_EQ(InstAddDefaultPresets(file.c_str(), u"us", kInstCopyFiles, ctx_, 0, nullptr), 1);
    EXPECT_EQ(Exists(c.placed), c.copied);
    EXPECT_EQ(Exists(u"C:\\_vrax\\evil.vsr"), c.copied);
    if (c.copied) {
      EXPECT_TRUE(HasKey(u"C:\\_vrax\\evil.vsr", PrinterSection(), u"VstVersion"));
    }
    DeleteFileW(u"C:\\_vrax\\evil.vsr");
  }
}

// The data-folder copy exists and the listed path cannot get its file: the installer says so.
TEST_F(PresetsTest, FailedCopyOfAnInstalledPresetAnswersZero) {
  const std::u16string file = u"C:\\_vrax\\gone.vsb";
  ListFiles(file, u"Deficonfiles", {u"%sysdir%gone.vsd"});
  EXPECT_EQ(InstAddDefaultPresets(file.c_str(), u"us", kInstCopyFiles, ctx_, 0, nullptr), 1)
      << "no data-folder copy yet";
  EXPECT_FALSE(Exists(u"C:\\_vrax\\gone.vsr")) << "made from nothing";
  EXPECT_FALSE(Exists(u"C:\\_vrax\\gone.vsd")) << "created by a read";
  Write(u"C:\\_vrax\\gone.vsr", PrinterSection(), u"VstVersion", u"322");
  EXPECT_EQ(InstAddDefaultPresets(file.c_str(), u"us", kInstCopyFiles | kInstMarkDone, ctx_, 0,
                                  nullptr),
            0);
  EXPECT_FALSE(HasKey(file, u"us", u"DrvInstPresetDone"));
  // An up-to-date listed file is no failure.
  DriverPreset(u"gone.vsd", u"Back");
  EXPECT_EQ(InstAddDefaultPresets(file.c_str(), u"us", kInstCopyFiles, ctx_, 0, nullptr), 1);
  EXPECT_EQ(InstAddDefaultPresets(file.c_str(), u"us", kInstCopyFiles, ctx_, 0, nullptr), 1);
}

TEST(PresetListTest, FindPresetInList) {
  InstPresetEntry list[2] = {};
  VxpWcsCopy(list[0].path, 260, u"C:\\a\\ABCDEFGH.vsr");
  VxpWcsCopy(list[1].path, 260, u"C:\\b\\short.vsr");
  struct Case {
    const WCHAR* name;
    int found;
    int32_t index;
  };
  const Case cases[] = {
      {u"abcdefghXYZ.vsr", 1, 0},
      {u"ABCDEFG.vsr", 0, -1},
      {u"SHORT.vsr", 1, 1},
      {u"short.vsd", 1, 1},
      {u"", 0, -1},
  };
  for (const Case& c : cases) {
    int32_t index = -1;
    EXPECT_EQ(InstFindPresetInList(c.name, 2, list, &index), c.found);
    EXPECT_EQ(index, c.index);
  }
  int32_t index = -1;
  EXPECT_EQ(InstFindPresetInList(u"short.vsr", 1, list, &index), 0) << "only count entries";
}

class RebuildTest : public PresetsTest {
 protected:
  void SetUp() override {
    PresetsTest::SetUp();
    if (HasFatalFailure()) return;
    Write(SettingsIni(), PrinterSection(), u"DefaultVst", kDefaults);
    WCHAR reader[260] = {};
    ASSERT_TRUE(InstGetPrinterDefaultVst(reader, 260, ctx_));
  }
  static constexpr const WCHAR* kDefaults = u"C:\\_vrax\\defaults.vsb";
};

TEST_F(RebuildTest, EightCharacterNamesCountAsOne) {
  for (const WCHAR* name : {u"First001.vsd", u"Shared01.vsd", u"SHARED01x.vsd", u"Extra001.vsd"})
    DriverPreset(name, name);
  ListFiles(kDefaults, u"Deficonfiles",
            {u"%sysdir%First001.vsd", u"%sysdir%Shared01.vsd", u"%sysdir%SHARED01x.vsd",
             u"%sysdir%Extra001.vsd"});
  PgAddPresetEntry(ctx_, u"C:\\_vrax\\shared01.vsr", u"Shared", u"");

  EXPECT_EQ(InstRebuildPresetList(ctx_, 0), 1);
  EXPECT_EQ(ListedNames(), (std::vector<std::u16string>{u"shared01.vsr", u"Extra001.vsr"}));
  EXPECT_EQ(Boxes(), 0u);
}

// Nothing changes without a complete list of default presets.
TEST_F(RebuildTest, IncompleteDefaultListChangesNothing) {
  PgAddPresetEntry(ctx_, u"C:\\_vrax\\Cond.vsr", u"Cond", u"");
  struct Case {
    const char* what;
    std::vector<std::u16string> listed;
    const WCHAR* count;   // null: "NumDeficonfiles" absent
  };
  const Case cases[] = {
      {"no count", {}, nullptr},
      {"missing entry", {u"%sysdir%Cond.vsd"}, u"2"},
      {"no extension", {u"%sysdir%Cond"}, u"1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WritePrivateProfileStringW(u"us", nullptr, nullptr, kDefaults);
    ListFiles(kDefaults, u"Deficonfiles", c.listed);
    Write(kDefaults, u"us", u"NumDeficonfiles", c.count);
    ItmSetShownValue(ctx_, kItmId_vdmFunc2SelectTintBlockUI, 1);
    Write(u"C:\\_vrax\\Cond.vsr", PrinterSection(), u"vdmFuncSelectWaterMark", u"1");
    EXPECT_EQ(InstRebuildPresetList(ctx_, 0), 0);
    EXPECT_EQ(ListedNames(), std::vector<std::u16string>{u"Cond.vsr"});
  }
}

// The store holds 16 presets: a larger "Count" reads no further entries.
TEST_F(RebuildTest, OversizedCountReadsSixteenEntries) {
  ListFiles(kDefaults, u"Deficonfiles", {});
  std::vector<std::u16string> expected;
  for (int i = 0; i < 40; ++i) {
    const std::u16string name = u"user" + Number(static_cast<uint32_t>(i), u"%04u") + u".vst";
    Write(SettingsIni(), PrinterSection(), PresetKey(i).c_str(), (u"C:\\_vrax\\" + name).c_str());
    if (i < 16) expected.push_back(name);
  }
  Write(SettingsIni(), PrinterSection(), u"Count", u"40");
  EXPECT_EQ(InstRebuildPresetList(ctx_, 0), 1);
  EXPECT_EQ(ListedNames(), expected);
}

// A default preset that prints a stamp no longer fits while the tint-block UI is on.
TEST_F(RebuildTest, CancelKeepsEveryEntry) {
  ListFiles(kDefaults, u"Deficonfiles", {u"%sysdir%Cond.vsd"});
  DriverPreset(u"Cond.vsd", u"Cond");
  Write(u"C:\\_vrax\\Cond.vsr", PrinterSection(), u"vdmFuncSelectWaterMark", u"1");
  ItmSetShownValue(ctx_, kItmId_vdmFunc2SelectTintBlockUI, 1);
  PgAddPresetEntry(ctx_, u"C:\\_vrax\\Cond.vsr", u"Cond", u"");
  PgAddPresetEntry(ctx_, u"C:\\_vrax\\user0001.vst", u"Mine", u"");
  const std::vector<std::u16string> both = {u"Cond.vsr", u"user0001.vst"};

#if !defined(VRAX_BUILD_EXC)
  Script({IDCANCEL});
  EXPECT_EQ(InstRebuildPresetList(ctx_, 1), 0);
  EXPECT_EQ(ListedNames(), both);
  ASSERT_EQ(Boxes(), 1u);
  const VxpMessageBoxRecord box = BoxRecords()[0];
  EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONWARNING | MB_OKCANCEL));
  EXPECT_EQ(std::u16string(box.text).rfind(u"Some presets cannot be used", 0), 0u);

  VxpClearRecordedMessageBoxes();
  Script({IDOK});
  EXPECT_EQ(InstRebuildPresetList(ctx_, 1), 1);
  EXPECT_EQ(Boxes(), 1u);
#else
  // The interface build asks nobody.
  EXPECT_EQ(InstRebuildPresetList(ctx_, 1), 1);
  EXPECT_EQ(Boxes(), 0u);
#endif
  // The first listed default preset is not added back either.
  EXPECT_EQ(ListedNames(), std::vector<std::u16string>{u"user0001.vst"});
  (void)both;
}

TEST_F(PresetsTest, PresetFileFromAnotherVersionIsUsable) {
  const std::u16string file = u"C:\\_vrax\\old.vst";
  Write(file, PrinterSection(), u"VstVersion", u"210");
  Write(file, PrinterSection(), u"VstMachine", u"144");
  Write(file, PrinterSection(), u"VstLanguage", u"1");
  Write(file, PrinterSection(), u"dmCopies", u"7");
  std::vector<uint8_t> before(ctx_->settings, ctx_->settings + DmGetSettingsSize());
  EXPECT_EQ(InstIsPresetFileUsable(file.c_str(), ctx_), 1);
  EXPECT_EQ(std::vector<uint8_t>(ctx_->settings, ctx_->settings + DmGetSettingsSize()), before)
      << "the settings are put back";
  // A listed preset that is gone cannot hold an alert, and is not created by the check.
  EXPECT_EQ(InstIsPresetFileUsable(u"C:\\_vrax\\gone.vst", ctx_), 1);
  EXPECT_FALSE(Exists(u"C:\\_vrax\\gone.vst"));
}

TEST_F(PresetsTest, CopyInstallFiles) {
  const std::u16string ini = u"C:\\_vrax\\install.ini";
  Place(DriverDirectory() + u"\\help1.txt", "one");
  Place(DriverDirectory() + u"\\help2.txt", "two");
  Write(ini, u"us", u"NumInstallfiles", u"4");
  Write(ini, u"us", u"Installfiles1", u"%sysdir%help1.txt");
  Write(ini, u"us", u"Installfiles2", u"%sysdir%..\\help1.txt");
  // Entry 3 is missing; a failed copy does not stop the walk.
  Write(ini, u"us", u"Installfiles4", u"%sysdir%help2.txt");
  Write(ini, u"us", u"Installfiles5", u"%sysdir%help2.txt");
  EXPECT_EQ(InstCopyInstallFiles(ini.c_str(), u"us", ctx_), 2);
  EXPECT_EQ(Bytes(u"C:\\WINDOWS\\system32\\help1.txt"), "one");
  EXPECT_EQ(Bytes(u"C:\\WINDOWS\\system32\\help2.txt"), "two");
  EXPECT_FALSE(Exists(u"C:\\WINDOWS\\help1.txt"));
  // Up to date: nothing copied again.
  EXPECT_EQ(InstCopyInstallFiles(ini.c_str(), u"us", ctx_), 0);
}

// Printer initialisation places the driver's default bundle's files without listing them.
TEST_F(PresetsTest, CopyDefaultFilesPlacesTheShippedPresets) {
  EXPECT_EQ(InstCopyDefaultFiles(ctx_, 0), 1);
  for (const WCHAR* name : {u"C:\\_vrax\\QX19P01.vsr", u"C:\\_vrax\\QX19P03.vsr",
                            u"C:\\_vrax\\QX19Q01.vsr"})
    EXPECT_TRUE(Exists(name)) << std::string(name, name + VxpWcsLen(name));
  EXPECT_FALSE(HasKey(SettingsIni(), PrinterSection(), u"Count"));
  EXPECT_FALSE(HasKey(DriverDirectory() + u"\\QX19V172.vsb", u"us", u"DrvInstPresetDone"));

  // The resynchronisation keeps data-folder copies that exist; installation rewrites them.
  const std::u16string copy = u"C:\\_vrax\\QX19P01.vsr";
  Write(copy, PrinterSection(), u"Marker", u"1");
  EXPECT_EQ(InstCopyDefaultFiles(ctx_, kInstKeepExisting), 1);
  EXPECT_TRUE(HasKey(copy, PrinterSection(), u"Marker"));
  EXPECT_EQ(InstCopyDefaultFiles(ctx_, 0), 1);
  EXPECT_FALSE(HasKey(copy, PrinterSection(), u"Marker"));
  EXPECT_TRUE(HasKey(copy, PrinterSection(), u"VstVersion"));
}

// The options page opens through the sub-dialog runner's stand-in: the common library alone
// shows no dialog.
class RefreshTest : public PresetsTest {
 protected:
  vrax_test::SubDialogStandIn subDialogs_;
};

TEST_F(RefreshTest, RefreshOnce) {
  struct Case {
    const char* what;
    int mode;
    const WCHAR* pack;      // "PackInstallDone", null: absent
    const WCHAR* refresh;   // "PresetRefresh", null: absent
    bool terminal_server;
    uint32_t bidi;
    std::vector<int> answers;
    DWORD boxes;
    bool marked;
  };
  const Case cases[] = {
      {"sheet opens after a batch install", 2, u"1", nullptr, false, 0, {}, 0, false},
      {"options confirmed", 0, nullptr, nullptr, false, 0, {IDOK, IDOK}, 2, true},
      {"options cancelled", 0, nullptr, nullptr, false, 0, {IDOK, IDCANCEL}, 2, false},
      {"apply", 1, nullptr, nullptr, false, 0, {}, 0, true},
      {"already done", 0, nullptr, u"1", false, 0, {}, 0, false},
      {"device sheet opens", 2, nullptr, nullptr, false, 0, {IDOK}, 1, true},
      {"device sheet on a terminal server", 2, nullptr, nullptr, true, 0, {}, 0, false},
      {"document sheet on a terminal server", 0, nullptr, nullptr, true, 0, {}, 0, false},
      {"apply on a terminal server", 1, nullptr, nullptr, true, 0, {}, 0, true},
      {"bidirectional printer", 0, nullptr, nullptr, false, 1, {}, 0, true},
      {"document sheet after a batch install", 0, u"1", nullptr, false, 0, {}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(SettingsIni(), PrinterSection(), u"PackInstallDone", c.pack);
    Write(SettingsIni(), PrinterSection(), u"PresetRefresh", c.refresh);
    DeletePrinterDataW(printer_, const_cast<WCHAR*>(u"PresetRefresh"));
    SetMachine("TerminalServer", c.terminal_server ? "1" : "0");
    DmSetVdmBiDirect(ctx_, c.bidi);
    ctx_->work->sheetApplyState = 0;
    VxpClearRecordedMessageBoxes();
    std::vector<int> answers = c.answers;
    VxpScriptMessageBoxAnswers(answers.data(), static_cast<DWORD>(answers.size()));

    InstRefreshPresetsOnce(ctx_, c.mode);

    ASSERT_EQ(Boxes(), c.boxes);
    if (c.boxes >= 1) {
      const auto boxes = BoxRecords();
      EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONINFORMATION | MB_OK));
      EXPECT_EQ(std::u16string(boxes[0].text).rfind(u"The printer's installed options", 0), 0u);
      if (c.boxes == 2) {
        EXPECT_EQ(std::u16string(boxes[1].text).rfind(u"dialog 1011", 0), 0u);
      }
    }
    EXPECT_EQ(ctx_->work->presetsRefreshed, 0);
    EXPECT_EQ(Read(SettingsIni(), PrinterSection(), u"PresetRefresh"),
              c.marked ? u"1" : (c.refresh ? c.refresh : u""));
    const std::vector<BYTE> data = PrinterDataBytes(u"PresetRefresh");
    if (c.marked) {
      EXPECT_EQ(data, (std::vector<BYTE>{1, 0, 0, 0}));
    } else {
      EXPECT_TRUE(data.empty());
    }
  }
}

}  // namespace

namespace {

// A build without the user interface has no runner: the options page is not shown, the caller
// reads a cancel whatever the OK flag held before, and the refresh is offered again later.
TEST_F(PresetsTest, RefreshWithoutARunnerConfirmsNothing) {
  const UiSubDialogRunner runner = UiSetSubDialogRunner(nullptr);
  SetMachine("TerminalServer", "0");
  ctx_->work->sheetApplyState = 1;
  VxpClearRecordedMessageBoxes();
  const int answers[] = {IDOK};
  VxpScriptMessageBoxAnswers(answers, 1);

  InstRefreshPresetsOnce(ctx_, 0);

  UiSetSubDialogRunner(runner);
  EXPECT_EQ(Boxes(), 1u) << "the information box only";
  EXPECT_EQ(ctx_->work->sheetApplyState, 0);
  EXPECT_EQ(Read(SettingsIni(), PrinterSection(), u"PresetRefresh"), u"");
  EXPECT_EQ(UiRunSubDialog(ctx_, nullptr, 1011, 4), -1);
}

}  // namespace
