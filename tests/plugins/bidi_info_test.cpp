// The bidirectional bookkeeping: the support switches, what the document sheet decides from the
// remembered state, the default trays taken over once, the information file that stands in for
// printer data the user cannot write, and the refresh's answers when the printer is not asked.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/items/dm_fields.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_lang.h"
#include "common/store/env_msgbox.h"
#include "common/store/env_os.h"
#include "common/store/stg_settings_file.h"
#include "tests/plugins/plugin_fixture.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/errors.h"
#include "vxp/spool.h"
#include "vxp/user.h"

namespace {

using plugin_test::PluginTest;

constexpr char16_t kSupportKey[] = u"bIsBIDISupportForVRAX";
constexpr char16_t kModelCheckKey[] = u"bIsBIDISupportForVRAXModel";

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 128 ? static_cast<char>(c) : '?');
  return out;
}

class BidiInfoTest : public PluginTest {
 protected:
  // The data folder holds the settings ini and the information file; the machine starts
  // without it.
  void SetUp() override {
    PluginTest::SetUp();
    if (HasFatalFailure()) return;
    const std::u16string file = InfoFilePath();
    ASSERT_FALSE(file.empty());
    std::filesystem::create_directories(
        std::filesystem::path(machine_.Map(file.c_str())).parent_path());
  }
  void TearDown() override {
    VxpSetPrinterDataRefused(kPrinter, FALSE);
    EnvResetOsCaches();
    PluginTest::TearDown();
  }

  std::u16string InfoFilePath() {
    WCHAR path[260] = {};
    EnvMakeDataFolderPath(path, 260, kBidiInfoFileName, ctx_);
    return path;
  }
  // A key of the printer's section of the information file; null value removes the section.
  void WriteInfoKey(const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(EnvIniWriteString(kPrinter, key, value, InfoFilePath().c_str()));
  }
  std::u16string ReadInfoKey(const char16_t* key) {
    WCHAR text[64] = {};
    EnvIniGetString(kPrinter, key, u"", text, 64, InfoFilePath().c_str());
    return text;
  }
  void WriteSwitch(const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(EnvIniWriteString(EnvGetLanguageCode(ctx_), key, value,
                                  EnvGetSettingsIniPath(ctx_)));
  }
  // The whole text of a file of the machine.
  std::string FileText(const std::u16string& windows_path) {
    std::ifstream in(machine_.Map(windows_path.c_str()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<uint8_t> PrinterData(const char16_t* name) {
    auto values = PrinterDataValues();
    auto it = values.find(name);
    return it == values.end() ? std::vector<uint8_t>() : it->second;
  }
  DWORD DeleteValue(const char16_t* name) {
    std::u16string copy = name;
    return DeletePrinterDataW(printer_, copy.data());
  }
  void SetPrinterFlag(const char16_t* name, uint32_t value) {
    ASSERT_TRUE(EnvSetPrinterDataBinary(printer_, &value, 4, name));
  }
  std::string Text(uint32_t id) {
    WCHAR text[64] = {};
    ItmGetItemText(ctx_, ItmFindById(ctx_, id), text, 64);
    return Narrow(text);
  }
  void SetText(uint32_t id, const char16_t* text) {
    ASSERT_NE(ItmSetItemText(ctx_, ItmFindById(ctx_, id), text), nullptr) << id;
  }
  // What a query leaves for the information file to keep. The texts are filled as a query
  // fills them: the settings-file reader counts an empty text as a missing key and then
  // answers 0 for the whole load.
  void SetQueriedItems(uint64_t memory, uint32_t func) {
    ItmSetValue(ctx_, kItmId_vdmPrinterMemory, memory);
    DmSetVdmBidiFunc(ctx_, func);
    SetText(kItmId_vdmSystemVersion, u"S1.0");
    SetText(kItmId_vdmEmulationVersion, u"E2.0");
    SetText(kItmId_vdmDllLogCode, u"1234");
  }
};

TEST(BidiDrivePath, OnlyADriveLetterPathCounts) {
  const struct {
    const char16_t* path;
    int expected;
  } kCases[] = {
      {u"C:\\x.ini", 1},
      {u"\\\\s\\x.ini", 0},
      {u"", 0},
      {u"C", 0},
      {nullptr, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path ? Narrow(c.path) : "null");
    EXPECT_EQ(BidiIsDrivePath(c.path), c.expected);
  }
}

// The switches of the language section. Support off answers every refresh with 1 and never
// loads the library; a missing key reads as on.
TEST_F(BidiInfoTest, SupportSwitch) {
  const struct {
    const char* name;
    const char16_t* key;
    const char16_t* value;  // null: no key
    int support;
    int model_check;
  } kCases[] = {
      {"support 0", kSupportKey, u"0", 0, 1},
      {"support 2: only exactly 1 is on", kSupportKey, u"2", 0, 1},
      {"support absent", kSupportKey, nullptr, 1, 1},
      {"support 1", kSupportKey, u"1", 1, 1},
      {"model check 0", kModelCheckKey, u"0", 1, 0},
      {"model check 1", kModelCheckKey, u"1", 1, 1},
  };
  ASSERT_TRUE(InstallBidi());
  EnableBidi();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteSwitch(kSupportKey, nullptr);
    WriteSwitch(kModelCheckKey, nullptr);
    WriteSwitch(c.key, c.value);
    EXPECT_EQ(BidiIsSupportOn(ctx_), c.support);
    EXPECT_EQ(BidiIsModelCheckOn(ctx_), c.model_check);
    ASSERT_TRUE(InstallBidi());  // an empty log
    if (c.support) {
      // With support on the same refresh does reach the library.
      BidiRefreshPrinterInfo(ctx_, nullptr, kBidiRefreshQuiet);
      EXPECT_TRUE(bidi_.LogHas("init")) << bidi_.Log();
      continue;
    }
    DmSetVdmBiDirect(ctx_, 1);
    SetText(kItmId_vdmSystemVersion, u"V1");
    EXPECT_EQ(BidiRefreshPrinterInfo(ctx_, nullptr, kBidiRefreshQuiet), 1);
    EXPECT_EQ(DmGetVdmBiDirect(ctx_), 0u);
    EXPECT_EQ(Text(kItmId_vdmSystemVersion), "V1") << "nothing failed: the versions stay";
    EXPECT_EQ(BidiRefreshQuietly(ctx_), 1);
    EXPECT_EQ(BidiRefreshVersions(ctx_, nullptr), 1);
    EXPECT_EQ(bidi_.Log(), "") << "the library was loaded";
    // The session's state follows the switch.
    DmSetVdmBiDirect(ctx_, 1);
    EXPECT_EQ(BidiSetSupportState(ctx_), 1);
    EXPECT_EQ(DmGetVdmBiDirect(ctx_), 0u);
  }
}

// A data folder on a share turns support off, whatever the switch says.
TEST_F(BidiInfoTest, UncDataFolderTurnsSupportOff) {
  const std::u16string folder = u"\\\\server\\share\\_vrax";
  ASSERT_TRUE(EnvWriteVraxDrvString(kEnvVraxDirectoryValue, folder.c_str(),
                                    static_cast<DWORD>((folder.size() + 1) * sizeof(WCHAR))));
  EnvResetOsCaches();
  ASSERT_TRUE(InstallBidi());
  EnableBidi();
  ASSERT_EQ(Narrow(EnvGetSettingsIniPath(ctx_)).rfind("\\\\server\\share\\", 0), 0u)
      << Narrow(EnvGetSettingsIniPath(ctx_));
  EXPECT_EQ(BidiIsSupportOn(ctx_), 0);
  EXPECT_EQ(BidiIsModelCheckOn(ctx_), 0);
  DmSetVdmBiDirect(ctx_, 1);
  EXPECT_EQ(BidiRefreshPrinterInfo(ctx_, nullptr, kBidiRefreshQuiet), 1);
  EXPECT_EQ(DmGetVdmBiDirect(ctx_), 0u);
  EXPECT_EQ(bidi_.Log(), "");
}

// A printer that cannot be asked fails the refresh: the session stops using the information,
// the versions are cleared and what an earlier query left is kept.
TEST_F(BidiInfoTest, PrinterThatCannotBeAskedFailsTheRefresh) {
  const struct {
    const char* name;
    bool attribute;  // PRINTER_ATTRIBUTE_ENABLE_BIDI
    bool library;    // the library's initialise export works (it refuses otherwise)
  } kCases[] = {
      {"no bidirectional attribute", false, true},
      {"the library refuses", true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.attribute) EnableBidi();
    ASSERT_TRUE(InstallBidi());
    if (!c.library)
      bidi_.Get<FakeBidiFailFn>(kFakeBidiFailName)(kFakeBidiInit, ERROR_MOD_NOT_FOUND);
    SetPrinterFlag(u"BidiFlag", 1);
    DmSetVdmBiDirect(ctx_, 1);
    SetText(kItmId_vdmSystemVersion, u"V1");
    SetText(kItmId_vdmEmulationVersion, u"E1");
    EXPECT_EQ(BidiRefreshPrinterInfo(ctx_, nullptr, kBidiRefreshQuiet), 0);
    EXPECT_EQ(DmGetVdmBiDirect(ctx_), 0u);
    EXPECT_EQ(Text(kItmId_vdmSystemVersion), "");
    EXPECT_EQ(Text(kItmId_vdmEmulationVersion), "");
    EXPECT_EQ(PrinterData(u"BidiFlag"), (std::vector<uint8_t>{1, 0, 0, 0}));
    if (!c.attribute) {
      EXPECT_EQ(bidi_.Log(), "") << "asked a printer without the attribute";
    }

    // The versions-only refresh fails alike and leaves the session's state alone.
    DmSetVdmBiDirect(ctx_, 1);
    SetText(kItmId_vdmSystemVersion, u"V1");
    EXPECT_EQ(BidiRefreshVersions(ctx_, nullptr), 0);
    EXPECT_EQ(DmGetVdmBiDirect(ctx_), 1u);
    EXPECT_EQ(Text(kItmId_vdmSystemVersion), "");
  }
}

// The wait window stands over the owner while the printer is asked (the owner cannot be used
// meanwhile) and the owner works again afterwards; a quiet refresh shows none.
TEST_F(BidiInfoTest, WaitWindowCoversTheQuery) {
  // A resource module with the wait dialog, its text and the warning.
  vrax_test::TestMachine::WriteFile(
      machine_.Map((vrax_test::SampleDriverDirectory() + u"\\QX19R1us.DLL").c_str()),
      "VXPRES 1\n"
      "STRING 7001 \"Please wait...\"\n"
      "STRING 7002 \"The printer cannot be asked.\"\n"
      "DIALOG 4006 0 0 160 40\n"
      "  CONTROL \"\" 5005 STATIC 0 8 8 140 12\n"
      "END\n");
  ASSERT_TRUE(InstallBidi());
  EnableBidi();
  bidi_.Get<FakeBidiSetPrinterFn>(kFakeBidiSetPrinterName)(kPrinter, 1, u"VX-C4500");
  HMODULE module = UiGetResourceModule(ctx_);
  ASSERT_NE(module, nullptr);
  // A dialog of the resources stands for the sheet.
  HWND sheet =
      CreateDialogParamW(module, MAKEINTRESOURCEW(kEnvModelessDialogId), nullptr, nullptr, 0);
  ASSERT_NE(sheet, nullptr);
  int enabled_during = -1;
  Answer(kUcfEvBidiQueryStarts, [&](DriverContext*, void*) {
    enabled_during = IsWindowEnabled(sheet) ? 1 : 0;
    return 0;
  });
  const struct {
    const char* name;
    uint32_t flags;
    bool covered;
  } kCases[] = {
      {"with the wait window", kBidiRefreshShowWait, true},
      {"quiet", kBidiRefreshQuiet, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    enabled_during = -1;
    EXPECT_EQ(BidiRefreshPrinterInfo(ctx_, sheet, c.flags), 1);
    EXPECT_EQ(enabled_during, c.covered ? 0 : 1);
    EXPECT_TRUE(IsWindowEnabled(sheet));
  }

  VxpClearRecordedMessageBoxes();
  BidiShowWarning(ctx_, sheet);
  VxpMessageBoxRecord box = {};
  ASSERT_EQ(VxpGetRecordedMessageBoxes(&box, 1), 1u);
  EXPECT_EQ(box.owner, sheet);
  EXPECT_EQ(Narrow(box.text), "The printer cannot be asked.");
  VxpClearRecordedMessageBoxes();
  DestroyWindow(sheet);
  UiFreeResourceModules(ctx_);
}

// When the document sheet opens: the information file decides when it has the flag (unless the
// context is a server's client), else printer data; where nothing was remembered the feature
// modules are asked (event 17) and their answer is the result.
TEST_F(BidiInfoTest, DocumentSheetDecides) {
  enum FileKey { kNoKey, kKeyOn, kKeyOff };
  const struct {
    const char* name;
    FileKey file;
    uint32_t printer_flag;
    uint32_t server_client;
    int result;
    uint32_t bidirect;
    uint32_t func;
    bool asked;
  } kCases[] = {
      {"file on", kKeyOn, 0, 0, 1, 1, 0, false},
      {"file off", kKeyOff, 1, 0, 5, 0, 0, true},
      {"no file key, printer flag on", kNoKey, 1, 0, 1, 1, 0x41, false},
      {"no file key, printer flag off", kNoKey, 0, 0, 5, 0, 0, true},
      {"server-client mode ignores the file (flag off)", kKeyOn, 0, 1, 5, 0, 0, true},
      {"server-client mode ignores the file (flag on)", kKeyOff, 1, 1, 1, 1, 0x41, false},
  };
  const HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
  uint64_t asked_owner = 0;
  int asked = 0;
  Answer(kUcfEvPluginBidiData, [&](DriverContext*, void* record) {
    auto* r = static_cast<UcfOwnerAnswerRecord*>(record);
    asked_owner = r->owner;
    ++asked;
    r->answer = 0xFFFFFFFF00000005ull;  // only the low 32 bits are the answer
    return 1;
  });
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteInfoKey(nullptr, nullptr);
    if (c.file != kNoKey) WriteInfoKey(u"BidiFlag", c.file == kKeyOn ? u"1" : u"0");
    SetPrinterFlag(u"BidiFlag", c.printer_flag);
    const uint8_t func = 0x41;
    ASSERT_TRUE(EnvSetPrinterDataBinary(printer_, &func, 1, u"BidiFunc"));
    DmSetVdmServerClientMode(ctx_, c.server_client);
    DmSetVdmBiDirect(ctx_, 0);
    DmSetVdmBidiFunc(ctx_, 0);
    asked = 0;
    asked_owner = 0;

    EXPECT_EQ(BidiPrepareDocumentSheet(ctx_, owner), c.result);
    EXPECT_EQ(DmGetVdmBiDirect(ctx_), c.bidirect);
    EXPECT_EQ(DmGetVdmBidiFunc(ctx_), c.func);
    EXPECT_EQ(asked, c.asked ? 1 : 0);
    if (c.asked) {
      EXPECT_EQ(asked_owner, reinterpret_cast<uint64_t>(owner));
    }
  }

  // Support off: nothing is decided, nothing asked.
  WriteSwitch(kSupportKey, u"0");
  WriteInfoKey(nullptr, nullptr);
  SetPrinterFlag(u"BidiFlag", 0);
  DmSetVdmServerClientMode(ctx_, 0);
  DmSetVdmBiDirect(ctx_, 1);
  asked = 0;
  EXPECT_EQ(BidiPrepareDocumentSheet(ctx_, owner), 1);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(DmGetVdmBiDirect(ctx_), 1u);
}

// The reported default trays become the document's trays once: the ex flag, once set, stops
// every later copy.
TEST_F(BidiInfoTest, DefaultTraysAreTakenOnce) {
  ItmSetValue(ctx_, kItmId_vdmCoverDefTray, 3);
  ItmSetValue(ctx_, kItmId_vdmMPDefTray, 2);
  ItmSetValue(ctx_, kItmId_vdmReverseCoverDefTray, 286);
  ItmSetValue(ctx_, kItmId_vdmChapterDefTray1, 261);
  ASSERT_EQ(BidiIsExFlagSet(ctx_), 0);
  BidiApplyDefaultTrays(ctx_);
  const struct {
    uint32_t id;
    uint64_t expected;
  } kTrays[] = {
      {kItmId_vdmCoverInputTray, 3},        {kItmId_vdmBackCoverInputTray, 3},
      {kItmId_vdmMPInputTray, 2},           {kItmId_vdmReverseCoverInputTray, 286},
      {kItmId_wdmChapterTray, 261},
  };
  for (const auto& t : kTrays) EXPECT_EQ(ItmGetValue(ctx_, t.id, nullptr), t.expected) << t.id;
  WCHAR chapter[16] = {};
  EnvIniGetString(EnvGetPrinterSectionName(ctx_), u"wdmChapterTray", u"", chapter, 16,
                  EnvGetSettingsIniPath(ctx_));
  EXPECT_EQ(Narrow(chapter), "261");

  EXPECT_EQ(BidiSetExFlag(ctx_), 1);
  EXPECT_EQ(PrinterData(u"BidiExFlag"), (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(BidiIsExFlagSet(ctx_), 1);
  ItmSetValue(ctx_, kItmId_vdmCoverInputTray, 7);
  ItmSetValue(ctx_, kItmId_vdmChapterDefTray1, 5);
  BidiApplyDefaultTrays(ctx_);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmCoverInputTray, nullptr), 7u);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_wdmChapterTray, nullptr), 261u);
}

// Where the information file holds the printer's ex flag, it is read and set there and printer
// data is left alone (also when printer data says otherwise); a server's client uses printer
// data.
TEST_F(BidiInfoTest, ExFlagFollowsTheInformationFile) {
  WriteInfoKey(u"BidiExFlag", u"0");
  SetPrinterFlag(u"BidiExFlag", 1);
  EXPECT_EQ(BidiIsExFlagSet(ctx_), 0) << "printer data was read although the file has the key";
  EXPECT_EQ(BidiSetExFlag(ctx_), 1);
  EXPECT_EQ(ReadInfoKey(u"BidiExFlag"), u"1");
  EXPECT_EQ(BidiIsExFlagSet(ctx_), 1);

  SetPrinterFlag(u"BidiExFlag", 0);
  DmSetVdmServerClientMode(ctx_, 1);
  EXPECT_EQ(BidiIsExFlagSet(ctx_), 0);
  WriteInfoKey(u"BidiExFlag", u"0");
  EXPECT_EQ(BidiSetExFlag(ctx_), 1);
  EXPECT_EQ(ReadInfoKey(u"BidiExFlag"), u"0");
  EXPECT_EQ(PrinterData(u"BidiExFlag"), (std::vector<uint8_t>{1, 0, 0, 0}));
}

// Printer data that cannot be written cannot remember the ex flag either: the trays count as
// taken, so the document sheet never copies them again and again.
TEST_F(BidiInfoTest, UnwritablePrinterDataCountsAsTaken) {
  const struct {
    const char* name;
    bool refused;
    bool flag_present;
    int writable;
  } kCases[] = {
      {"writable", false, true, 1},
      {"refused", true, true, 0},
      {"no BidiFlag yet", false, false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    VxpSetPrinterDataRefused(kPrinter, FALSE);
    SetPrinterFlag(u"BidiFlag", 1);
    if (!c.flag_present) {
      ASSERT_EQ(DeleteValue(u"BidiFlag"), static_cast<DWORD>(ERROR_SUCCESS));
    }
    VxpSetPrinterDataRefused(kPrinter, c.refused ? TRUE : FALSE);
    EXPECT_EQ(BidiCanWritePrinterData(ctx_), c.writable);
    // The test writes back what it read: the value stays.
    if (c.writable) {
      EXPECT_EQ(PrinterData(u"BidiFlag"), (std::vector<uint8_t>{1, 0, 0, 0}));
    }
    EXPECT_EQ(BidiIsExFlagSet(ctx_), c.writable ? 0 : 1);
    ItmSetValue(ctx_, kItmId_vdmCoverDefTray, 3);
    ItmSetValue(ctx_, kItmId_vdmCoverInputTray, 7);
    BidiApplyDefaultTrays(ctx_);
    EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmCoverInputTray, nullptr), c.writable ? 3u : 7u);
  }
}

// The information file keeps the extension items and the function byte, never a secret, and
// loads them back into another context; its section goes as a whole.
TEST_F(BidiInfoTest, InformationFileRoundTrip) {
  SetQueriedItems(131072, 0x45);
  const struct {
    uint32_t id;
    const char16_t* secret;
  } kSecrets[] = {
      {kItmId_wdmAuthenticationPassword, u"Pw#10"},
      {kItmId_wdmAuthenticationNetworkKey, u"Key#11"},
      {kItmId_vdmJOBPassword, u"Pw#3"},
  };
  for (const auto& s : kSecrets) SetText(s.id, s.secret);

  EXPECT_EQ(BidiSaveInfoFile(ctx_), 1);
  EXPECT_EQ(ReadInfoKey(u"BidiFlag"), u"1");
  EXPECT_EQ(ReadInfoKey(u"BidiFunc"), u"69");
  EXPECT_EQ(ReadInfoKey(u"BidiExFlag"), u"1");
  EXPECT_EQ(BidiHasInfoFileFlag(ctx_), 1);
  EXPECT_EQ(BidiIsInfoFileFlagOn(ctx_), 1);
  const std::string text = FileText(InfoFilePath());
  ASSERT_FALSE(text.empty());
  for (const auto& s : kSecrets) {
    const std::string ansi = Narrow(s.secret);
    std::string wide;
    for (char ch : ansi) wide += std::string{ch, '\0'};
    EXPECT_TRUE(text.find(ansi) == std::string::npos && text.find(wide) == std::string::npos)
        << "the information file holds the secret of item " << s.id;
  }

  // A user who cannot write printer data: the new context keeps the file (and took it in).
  VxpSetPrinterDataRefused(kPrinter, TRUE);
  Reopen();
  ItmSetValue(ctx_, kItmId_vdmPrinterMemory, 0);
  DmSetVdmBidiFunc(ctx_, 0);
  SetText(kItmId_vdmSystemVersion, u"");
  EXPECT_EQ(BidiLoadInfoFile(ctx_), 1);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmPrinterMemory, nullptr), 131072u);
  EXPECT_EQ(DmGetVdmBidiFunc(ctx_), 0x45u);
  EXPECT_EQ(Text(kItmId_vdmSystemVersion), "S1.0");

  EXPECT_EQ(BidiDeleteInfoFileSection(ctx_), 1);
  EXPECT_EQ(BidiHasInfoFileFlag(ctx_), 0);
  EXPECT_EQ(BidiIsInfoFileFlagOn(ctx_), 0);
  EXPECT_EQ(ReadInfoKey(u"BidiFunc"), u"");
}

// A server's information file is read under the server printer's name (the printer-name
// buffer at call time names the section).
TEST_F(BidiInfoTest, ServersFileIsReadUnderItsPrinterName) {
  const std::u16string path = InfoFilePath();
  SetQueriedItems(65536, 0x12);
  {
    StgPrinterNameScope server(ctx_, u"Server");
    ASSERT_TRUE(server.ok());
    EXPECT_EQ(BidiSaveInfoFile(ctx_), 1);
  }
  WCHAR func[8] = {};
  EnvIniGetString(u"Server", u"BidiFunc", u"", func, 8, path.c_str());
  EXPECT_EQ(Narrow(func), "18");
  EXPECT_EQ(BidiHasInfoFileFlag(ctx_), 0) << "the local printer's section was written";

  ItmSetValue(ctx_, kItmId_vdmPrinterMemory, 0);
  DmSetVdmBidiFunc(ctx_, 0);
  {
    StgPrinterNameScope server(ctx_, u"Server");
    ASSERT_TRUE(server.ok());
    EXPECT_EQ(BidiLoadInfoFileAndFunc(path.c_str(), ctx_), 1);
  }
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmPrinterMemory, nullptr), 65536u);
  EXPECT_EQ(DmGetVdmBidiFunc(ctx_), 0x12u);
}

// The renderer's forms: the file is loaded only when its flag is on and the context is not a
// server's client; the function byte goes to printer data.
TEST_F(BidiInfoTest, RendererFormsOfTheFile) {
  SetQueriedItems(131072, 0x45);
  ASSERT_EQ(BidiSaveInfoFile(ctx_), 1);
  const struct {
    const char* name;
    const char16_t* flag;
    uint32_t server_client;
    bool loads;
  } kCases[] = {
      {"flag on", u"1", 0, true},
      {"server-client mode", u"1", 1, false},
      {"flag off", u"0", 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteInfoKey(u"BidiFlag", c.flag);
    DmSetVdmServerClientMode(ctx_, c.server_client);
    ItmSetValue(ctx_, kItmId_vdmPrinterMemory, 1024);
    DmSetVdmBidiFunc(ctx_, 0);
    EXPECT_EQ(BidiLoadInfoFileAndFunc(ctx_) != 0, c.loads);
    EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmPrinterMemory, nullptr), c.loads ? 131072u : 1024u);
    EXPECT_EQ(DmGetVdmBidiFunc(ctx_), c.loads ? 0x45u : 0u);
  }

  DmSetVdmBidiFunc(ctx_, 0x45);
  BidiSetFuncData(ctx_);
  EXPECT_EQ(PrinterData(u"BidiFunc"), (std::vector<uint8_t>{0x45}));
  uint8_t func = 0;
  EXPECT_EQ(BidiGetFuncData(printer_, &func, ctx_), 1);
  EXPECT_EQ(func, 0x45);
}

// The remembered printer data: four-byte flags with bit 0 meaning set, a one-byte function.
TEST_F(BidiInfoTest, PrinterDataFlags) {
  EXPECT_EQ(BidiIsFlagOn(printer_, ctx_), 0);
  EXPECT_EQ(BidiWriteFlagData(printer_, 3, ctx_), 1);
  EXPECT_EQ(PrinterData(u"BidiFlag"), (std::vector<uint8_t>{3, 0, 0, 0}));
  EXPECT_EQ(BidiIsFlagOn(printer_, ctx_), 1);
  EXPECT_EQ(BidiWriteFlagData(printer_, 2, ctx_), 1);
  EXPECT_EQ(BidiIsFlagOn(printer_, ctx_), 0) << "only bit 0 says queried";
  EXPECT_EQ(BidiWriteExFlagData(printer_, 1, ctx_), 1);
  EXPECT_EQ(PrinterData(u"BidiExFlag"), (std::vector<uint8_t>{1, 0, 0, 0}));
  ASSERT_EQ(DeleteValue(u"BidiFunc"), static_cast<DWORD>(ERROR_SUCCESS));
  uint8_t func = 9;
  EXPECT_EQ(BidiGetFuncData(printer_, &func, ctx_), 0);
  EXPECT_EQ(BidiGetFuncData(printer_, nullptr, ctx_), 0);

  VxpSetPrinterDataRefused(kPrinter, TRUE);
  EXPECT_EQ(BidiWriteFlagData(printer_, 1, ctx_), 0);
  EXPECT_EQ(BidiSetFuncData(printer_, 1, ctx_), 0);
  EXPECT_EQ(BidiSetExFlag(ctx_), 0) << "no file key: the write goes to printer data and fails";
}

}  // namespace
