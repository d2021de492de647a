// The remote configuration transfer over the fake print-server service: whether a printer is
// served and how far its transfer went, the mirror folder, the full transfer, the import of each
// user's lists, the server's device mode and the clearing, and what happens when the server or
// its library refuses.
#include "tests/install/xfer_fixture.h"

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_table.h"
#include "common/store/stg_settings_file.h"
#include "common/store/env_file.h"
#include "common/store/env_prndata.h"
#include "ui64/setup/common/inst_events.h"
#include "ui64/setup/common/inst_services.h"
#include "ui64/setup/common/xfer_transfer.h"

namespace install_test {
namespace {

class XferTest : public TransferTest {
 protected:
  void SetConnectionMarker(uint32_t value) {
    ASSERT_EQ(EnvSetPrinterDataBinary(printer_, &value, sizeof value, kXferConnectionValue), 1);
  }
  bool HasPrinterData(const WCHAR* name) { return !PrinterDataBytes(name).empty(); }
  uint32_t PrinterDataWord(const WCHAR* name) {
    const std::vector<BYTE> bytes = PrinterDataBytes(name);
    uint32_t value = 0;
    if (bytes.size() == sizeof value) std::memcpy(&value, bytes.data(), sizeof value);
    return bytes.size() == sizeof value ? value : 0xFFFFFFFFu;
  }
  std::u16string MirrorFolder() {
    WCHAR folder[kEnvPathChars];
    EXPECT_EQ(XferGetMirrorFolder(ctx_, folder, kEnvPathChars), 1);
    return folder;
  }
  // The fake's scripted answer for an entry (0: normal again).
  void Answer(const char* entry, DWORD code) {
    auto set_result = Zm<FakeZmSetResultFn>(kFakeZmSetResultName);
    ASSERT_NE(set_result, nullptr);
    set_result(entry, code);
  }
  void ServeType(DWORD type) {
    auto set_server = Zm<FakeZmSetServerFn>(kFakeZmSetServerName);
    ASSERT_NE(set_server, nullptr);
    set_server(u"Sample", type, kServerPrinter);
  }
  void ServePrinterData(const WCHAR* value, DWORD reg_type, const std::string& bytes) {
    auto set_data = Zm<FakeZmSetPrinterDataFn>(kFakeZmSetPrinterDataName);
    ASSERT_NE(set_data, nullptr);
    std::string ansi;
    for (const WCHAR* c = value; *c; ++c) ansi.push_back(static_cast<char>(*c));
    set_data(ansi.c_str(), reg_type, bytes.data(), static_cast<DWORD>(bytes.size()));
  }
  void ServeFile(const char* remote, const std::string& bytes) {
    auto set_file = Zm<FakeZmSetFileFn>(kFakeZmSetFileName);
    ASSERT_NE(set_file, nullptr);
    set_file(remote, bytes.data(), static_cast<DWORD>(bytes.size()));
  }
  int OpenConnections() {
    auto open = Zm<FakeZmOpenConnectionsFn>(kFakeZmOpenConnectionsName);
    return open ? open() : -1;
  }
  const WCHAR* KeyOf(uint32_t id) {
    SettingItem* row = ItmFindById(ctx_, id);
    return row ? row->key : nullptr;
  }
  std::set<std::u16string> FilesIn(const std::u16string& folder) {
    std::set<std::u16string> names;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(machine_.Map(folder.c_str()), error)) {
      const std::string name = entry.path().filename().string();
      names.insert(std::u16string(name.begin(), name.end()));
    }
    return names;
  }
  // A new context of "Sample" for the user the machine names now, whose profile folder exists
  // (the stand-in machine makes none).
  DriverContext* NewContext() {
    EnvResetOsCaches();
    DriverContext* ctx = EnvCreateContext(printer_, printer_, kEnvFlagUi);
    if (ctx) {
      const std::filesystem::path ini = machine_.Map(EnvGetSettingsIniPath(ctx));
      std::filesystem::create_directories(ini.parent_path().parent_path());
    }
    return ctx;
  }

  // Arrangements of the refusal table (public: the table takes their addresses).
 public:
  void RemoveLibrary() {
    zm_.Release();
    std::filesystem::remove(machine_.Map(LibraryPath().c_str()));
  }
  void InstallWithoutRegData() {
    RemoveLibrary();
    ASSERT_TRUE(zm_.Install(machine_, LibraryPath(), kFakeZmNoRegDataFile));
  }
  void ServeType20() { ServeType(20); }
  void FailDisconnect() { Answer("ZMPrintConfigDisConnect", 5); }
  void ServeBarePresetPath() { ServeMirrorPresetPath(u"SrvP0.vsr"); }
  void ServeClimbingPresetPath() { ServeMirrorPresetPath(u"C:\\_vrax\\..\\.."); }
  void NoTerminalServer() { SetMachine("TerminalServer", "0"); }
  // Rewrites PresetList0 of the server's settings ini.
  void ServeMirrorPresetPath(const WCHAR* path) {
    const std::u16string image = u"C:\\server_image\\QX19D170.ini";
    Write(image, kServerPrinter, u"PresetList0", path);
    ServeFile("%SystemDrive%\\_vrax\\QX19D170.ini", Bytes(image));
  }

 protected:
  // Nothing of a transfer is recorded for "Sample".
  void ExpectNoMarkers() {
    EXPECT_FALSE(HasPrinterData(kXferConnectionValue));
    EXPECT_FALSE(HasPrinterData(kXferIniValue));
    EXPECT_EQ(XferGetState(ctx_), kXferStateToTransfer);
  }
};

// The state follows the terminal server, the registry switch, the library file and the marker.
TEST_F(XferTest, StateFollowsTheServiceAndTheTransferMarker) {
  struct Case {
    const char* name;
    const char* terminal_server;
    bool enabled;
    bool library;
    int marker;   // -1: none
    int state;
  } const kCases[] = {
      {"served, not transferred", "1", true, true, -1, kXferStateToTransfer},
      {"transferred", "1", true, true, 1, kXferStateTransferred},
      {"marker of another value", "1", true, true, 2, kXferStateToTransfer},
      {"not a terminal server", "0", true, true, 1, kXferStateNotServed},
      {"switch off", "1", false, true, 1, kXferStateNotServed},
      {"no library file", "1", true, false, 1, kXferStateNotServed},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetMachine("TerminalServer", c.terminal_server);
    EnableService(c.enabled);
    zm_.Release();
    std::filesystem::remove(machine_.Map(LibraryPath().c_str()));
    if (c.library) {
      ASSERT_TRUE(zm_.Install(machine_, LibraryPath(), "ZMBIDISS.so"));
    }
    DeletePrinterDataW(printer_, const_cast<WCHAR*>(kXferConnectionValue));
    if (c.marker >= 0) SetConnectionMarker(static_cast<uint32_t>(c.marker));
    EXPECT_EQ(XferGetState(ctx_), c.state);
    EXPECT_EQ(XferIsServiceAvailable(printer_), c.state != kXferStateNotServed);
  }
}

// A registry value of another width than four bytes is not the switch.
TEST_F(XferTest, SwitchReadsFourBytesOfEitherType) {
  const DWORD binary = 1;
  ASSERT_TRUE(EnvWriteHklmValue(kZmRegistryKey, kZmRegistryValue, &binary, sizeof binary,
                                REG_BINARY));
  EXPECT_EQ(XferIsServiceEnabled(), 1);
  const DWORD two = 2;
  ASSERT_TRUE(EnvWriteHklmValue(kZmRegistryKey, kZmRegistryValue, &two, sizeof two, REG_DWORD));
  EXPECT_EQ(XferIsServiceEnabled(), 0);
}

TEST_F(XferTest, MirrorFolderIsTheCleanNameInTheSharedDataFolder) {
  EXPECT_EQ(MirrorFolder(), u"C:\\_vrax\\Sample");
  // A redirected data folder moves the mirror with it, for the fetch and the import alike.
  const std::u16string folder = u"D:\\Data\\_vrax";
  ASSERT_TRUE(EnvWriteHklmValue(u"SOFTWARE\\NORVANE\\VraxDrv", u"_VRAXDirectory", folder.c_str(),
                                static_cast<DWORD>((folder.size() + 1) * sizeof(WCHAR)), REG_SZ));
  WCHAR shared[kEnvPathChars];
  ASSERT_GT(EnvGetSharedDataFolderForPrinter(shared, kEnvPathChars, printer_), 0u);
  EXPECT_EQ(MirrorFolder(), std::u16string(shared) + u"\\Sample");
  WCHAR small[8] = {u'#'};
  EXPECT_EQ(XferGetMirrorFolder(ctx_, small, std::size(small)), 0);
  EXPECT_EQ(small[0], 0);
}

// A printer whose clean name holds ':' gets no mirror folder on this file system: the fetch's
// first step fails and nothing is written.
TEST_F(XferTest, ColonNameGetsNoMirrorFolder) {
  WCHAR clean[kEnvPathChars];
  XferCleanName(u"a/b:c", clean, kEnvPathChars);
  EXPECT_EQ(std::u16string(clean), u"ab:c");
  EXPECT_EQ(EnvCreateDirectory(u"C:\\_vrax\\ab:c"), 0);
}

// Without a connected session nothing is asked and nothing stored.
TEST_F(XferTest, ServerPrinterDataNeedsAConnectedSession) {
  BYTE data[4] = {1, 2, 3, 4};
  DWORD type = 0, count = 0;
  EXPECT_EQ(XferGetServerPrinterData(printer_, u"vdmX", &type, data, 4, &count, REG_BINARY,
                                     nullptr),
            0);
  XferServiceSession idle{};
  EXPECT_EQ(XferGetServerPrinterData(printer_, u"vdmX", &type, data, 4, &count, REG_BINARY,
                                     &idle),
            0);
  EXPECT_EQ(data[0], 1);
  EXPECT_EQ(Log(), "");
}

// A server type the driver does not know: each operation stops after asking it, frees the
// library and records nothing.
TEST_F(XferTest, UnknownServerTypeStopsEveryOperation) {
  ServeSampleServer(1, 1);
  ServeType(20);
  EXPECT_EQ(XferTransferAllOnce(ctx_), 0);
  ExpectNoMarkers();
  EXPECT_EQ(XferClearServerInformation(ctx_), 0);
  std::vector<BYTE> buffer(DmGetDevmodeSize(), 0xAB);
  uint8_t type = 0;
  EXPECT_EQ(XferGetServerDevmode(ctx_, reinterpret_cast<DEVMODEW*>(buffer.data()), &type), 0);
  EXPECT_EQ(buffer[0], 0xAB);
  EXPECT_EQ(type, 20);
  EXPECT_EQ(Log(), "ZMGetServerType;ZMGetServerType;ZMGetServerType;");
  EXPECT_EQ(OpenConnections(), 0);
}

// Each use loads the library and frees it again, whatever the outcome.
TEST_F(XferTest, LibraryIsFreedAfterEveryUse) {
  XferServiceSession* s = XferOpenService(ctx_);
  ASSERT_NE(s, nullptr);
  for (void* entry : s->entries) EXPECT_NE(entry, nullptr);
  EXPECT_EQ(s->serverPrinter[259], 0);
  XferCloseService(s);
  XferCloseService(nullptr);
  // The library without one of the entries never called is refused as a whole.
  zm_.Release();
  std::filesystem::remove(machine_.Map(LibraryPath().c_str()));
  ASSERT_TRUE(zm_.Install(machine_, LibraryPath(), kFakeZmNoRegDataFile));
  EXPECT_EQ(XferOpenService(ctx_), nullptr);
  EXPECT_EQ(XferTransferAllOnce(ctx_), 0);
  ExpectNoMarkers();
}

// The whole way: the server's files into the mirror folder, its device items into printer data,
// the server's conversion asked, the markers set; a second call finds the printer transferred.
TEST_F(XferTest, TransferMirrorsTheServerOnce) {
  ServeSampleServer(3, 2);
  const WCHAR* other = KeyOf(kItmId_vdmOther);
  const WCHAR* memory = KeyOf(kItmId_vdmMemoryType);
  ASSERT_TRUE(other && memory);
  const SettingItem* other_row = ItmFindById(ctx_, kItmId_vdmOther);
  const std::string server_text(ItmDescSize(other_row->descriptor), 'S');
  ServePrinterData(other, REG_BINARY, server_text);
  ServePrinterData(memory, REG_BINARY, std::string(3, '\x01'));   // one byte short

  EXPECT_EQ(XferTransferAllOnce(ctx_), 1);
  EXPECT_EQ(FilesIn(u"C:\\_vrax\\Sample"),
            (std::set<std::u16string>{u"QX00C171.ini", u"QX19D170.ini", u"SrvP0.vsr",
                                      u"SrvP1.vsr", u"SrvP2.vsr", u"SrvQ0.vsq", u"SrvQ1.vsq"}));
  EXPECT_EQ(PrinterDataWord(kXferConnectionValue), 1u);
  EXPECT_EQ(PrinterDataWord(kXferIniValue), 1u);
  EXPECT_EQ(PrinterDataWord(kXferPresetRefreshValue), 1u);
  EXPECT_EQ(Read(SettingsIni(), PrinterSection(), kXferPresetRefreshValue), u"1");
  EXPECT_EQ(Read(u"C:\\_vrax\\Sample\\QX19D170.ini", kXferMirrorSection, kXferMirrorKey), u"1");
  EXPECT_EQ(XferGetState(ctx_), kXferStateTransferred);
  const std::vector<BYTE> stored = PrinterDataBytes(other);
  EXPECT_EQ(std::string(stored.begin(), stored.end()), server_text);
  EXPECT_FALSE(HasPrinterData(memory));

  EXPECT_EQ(OpenConnections(), 0);
  EXPECT_TRUE(LogHas("ZMSetDevmode 18"));
  EXPECT_EQ(Log().find("CALLED"), std::string::npos);
  auto last = Zm<FakeZmLastSetDevmodeFn>(kFakeZmLastSetDevmodeName);
  ASSERT_NE(last, nullptr);
  WCHAR printer[260], dll[260], entry[260];
  ASSERT_EQ(last(printer, dll, entry, 260), 1);
  EXPECT_EQ(std::u16string(printer), u"Sample");
  EXPECT_EQ(std::u16string(dll), std::u16string(EnvGetDriverDirectory(ctx_)) + u"VRAXUI.DLL");
  EXPECT_EQ(std::u16string(entry), u"DrvConvertDevMode");

  auto reset = Zm<FakeResetFn>(kFakeResetName);
  ASSERT_NE(reset, nullptr);
  reset();
  EXPECT_EQ(XferTransferAllOnce(ctx_), 1);
  EXPECT_EQ(Log(), "");
}

// Server printer data is taken only with the item's exact size, and stored with the item's
// registry type: the service reports sizes, never types.
TEST_F(XferTest, ServerPrinterDataNeedsTheItemsSize) {
  ServeSampleServer(0, 0);
  struct Case {
    const char* name;
    DWORD served_type;
    size_t served_size;
    int result;
  } const kCases[] = {
      {"exact", REG_BINARY, 4, 1},
      {"one byte short", REG_BINARY, 3, 0},
      {"one byte more", REG_BINARY, 5, 0},
      {"served as text: stored as the item's type", REG_SZ, 4, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DeletePrinterDataW(printer_, const_cast<WCHAR*>(u"Probe"));
    ServePrinterData(u"Probe", c.served_type, std::string(c.served_size, '\x07'));
    XferSession s(XferOpenService(ctx_));
    ASSERT_TRUE(s);
    ASSERT_EQ(XferOpenConnection(s.get(), ctx_), 1);
    BYTE data[4] = {9, 9, 9, 9};
    DWORD type = 0, count = 0;
    EXPECT_EQ(XferGetServerPrinterData(printer_, u"Probe", &type, data, 4, &count, REG_BINARY,
                                       s.get()),
              c.result);
    EXPECT_EQ(data[0], c.result ? 7 : 9);
    EXPECT_EQ(HasPrinterData(u"Probe"), c.result == 1);
    if (c.result) {
      EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
      EXPECT_EQ(count, 4u);
    }
  }
  EXPECT_EQ(OpenConnections(), 0);
}

// The transfer copies a device setting of every kind the store keeps as printer data: a
// one-byte and a two-byte number, a bit item, the DWORD that peers read as REG_DWORD, and a
// text block. Each arrives with its served bytes under the item's own registry type, and the
// context's settings take it.
TEST_F(XferTest, TransferCopiesEachKindOfDeviceValue) {
  ServeSampleServer(0, 0);
  struct Case {
    const char* what;
    uint32_t id;
    std::string bytes;
    DWORD stored_type;
  } const kCases[] = {
      {"one-byte number", kItmId_vdmMemoryType, std::string(1, '\x02'), REG_BINARY},
      {"two-byte number", kItmId_vdmTray1Paper, std::string("\x09\x00", 2), REG_BINARY},
      {"bit item", kItmId_vdmSourceOptionTypeDuplex, std::string("\x01\x00\x00\x00", 4),
       REG_BINARY},
      {"DWORD read by peers", kItmId_vdmLogging, std::string("\x05\x00\x00\x00", 4), REG_DWORD},
      {"text block", kItmId_vdmOther, std::string(33, 'T'), REG_BINARY},
  };
  for (const Case& c : kCases) {
    const SettingItem* row = ItmFindById(ctx_, c.id);
    ASSERT_NE(row, nullptr) << c.what;
    ASSERT_EQ(ItmDescArea(row->descriptor), 2u) << c.what;
    ASSERT_EQ(ItmDescSize(row->descriptor), c.bytes.size()) << c.what;
    // Served with a type the driver must not rely on.
    ServePrinterData(row->key, REG_SZ, c.bytes);
    DeletePrinterDataW(printer_, const_cast<WCHAR*>(row->key));
  }

  ASSERT_EQ(XferTransferAllOnce(ctx_), 1);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const SettingItem* row = ItmFindById(ctx_, c.id);
    const std::vector<BYTE> stored = PrinterDataBytes(row->key);
    EXPECT_EQ(std::string(stored.begin(), stored.end()), c.bytes);
    DWORD type = 0, needed = 0;
    GetPrinterDataW(printer_, const_cast<WCHAR*>(row->key), &type, nullptr, 0, &needed);
    EXPECT_EQ(type, c.stored_type);
    const uint8_t* at = ItmGetItemAddress(ctx_, row);
    ASSERT_NE(at, nullptr);
    const size_t n = ItmDescType(row->descriptor) >= kItmTypeBit0 &&
                             ItmDescType(row->descriptor) <= kItmTypeBit31
                         ? 0
                         : c.bytes.size();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(at), n), c.bytes.substr(0, n));
  }
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmSourceOptionTypeDuplex, nullptr), 1u);
  EXPECT_EQ(OpenConnections(), 0);
}

// Each user takes the mirrored lists in once: the entries point into the shared data folder and
// their files are re-saved there in the current format.
TEST_F(XferTest, FirstUserImportsTheMirroredListsSecondUserDoesNot) {
  ServeSampleServer(3, 2);
  ASSERT_EQ(XferTransferAllOnce(ctx_), 1);

  DriverContext* first = NewContext();
  ASSERT_NE(first, nullptr);
  const std::u16string ini = EnvGetSettingsIniPath(first);
  EXPECT_NE(ini, u"C:\\_vrax\\QX19D170.ini");   // per-user on a terminal server
  EXPECT_EQ(XferImportMirroredLists(first), 1);
  EXPECT_EQ(Read(ini, u"Sample", u"Count"), u"3");
  EXPECT_EQ(Read(ini, u"Sample", u"PresetList0"), u"C:\\_vrax\\SrvP0.vsr");
  EXPECT_EQ(Read(ini, u"Sample", u"PresetList2Name"), u"Server preset 2");
  EXPECT_EQ(Read(ini, u"Sample", u"QualityCount"), u"2");
  EXPECT_EQ(Read(ini, u"Sample", u"QualityList1"), u"C:\\_vrax\\SrvQ1.vsq");
  for (const WCHAR* file : {u"C:\\_vrax\\SrvP0.vsr", u"C:\\_vrax\\SrvP1.vsr",
                            u"C:\\_vrax\\SrvP2.vsr", u"C:\\_vrax\\SrvQ0.vsq",
                            u"C:\\_vrax\\SrvQ1.vsq"}) {
    SCOPED_TRACE(std::string(file, file + std::char_traits<char16_t>::length(file)));
    EXPECT_TRUE(Exists(file));
    EXPECT_EQ(StgHasVstVersion(file, ctx_), 1);
  }
  EXPECT_EQ(PrinterDataWord(kXferIniValue), 2u);
  EXPECT_EQ(Read(u"C:\\_vrax\\Sample\\QX19D170.ini", kXferMirrorSection, kXferMirrorKey), u"2");
  EnvReleaseContextWithType(first, kEnvReleaseDestroy);

  SetMachine("UserName", "second");
  DriverContext* second = NewContext();
  ASSERT_NE(second, nullptr);
  const std::u16string second_ini = EnvGetSettingsIniPath(second);
  EXPECT_EQ(XferImportMirroredLists(second), 0);
  EXPECT_EQ(PrinterDataWord(kXferIniValue), 2u);
  EXPECT_FALSE(FileContains(second_ini, u"SrvP0.vsr"));
  EnvReleaseContextWithType(second, kEnvReleaseDestroy);
}

// A user's settings ini that cannot be written is not marked imported: the next sheet retries.
TEST_F(XferTest, ImportThatCannotWriteKeepsTheListsWaiting) {
  ServeSampleServer(1, 1);
  ASSERT_EQ(XferTransferAllOnce(ctx_), 1);
  // A new machine has the profile folders; without them the user's ini cannot be written.
  std::error_code gone;
  std::filesystem::remove_all(machine_.Map(u"C:\\Documents and Settings"), gone);
  EnvResetOsCaches();
  DriverContext* user = EnvCreateContext(printer_, printer_, kEnvFlagUi);   // no profile folder
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(XferImportMirroredLists(user), 0);
  EXPECT_EQ(PrinterDataWord(kXferIniValue), 1u);
  EXPECT_EQ(Read(u"C:\\_vrax\\Sample\\QX19D170.ini", kXferMirrorSection, kXferMirrorKey), u"1");
  EnvReleaseContextWithType(user, kEnvReleaseDestroy);
}

// A refusing server (type 19) has its information cleared and nothing more; the device mode is
// not asked at all.
TEST_F(XferTest, RefusingServerIsClearedAndNothingMore) {
  ServeSampleServer(1, 0);
  ServeType(kZmServerTypeRefused);
  EXPECT_EQ(XferTransferAllOnce(ctx_), 0);
  EXPECT_EQ(Log(), "ZMGetServerType;ZMSaveInformationClear 17;");
  ExpectNoMarkers();
  EXPECT_EQ(XferClearServerInformation(ctx_), 0);
  EXPECT_TRUE(LogHas("ZMSaveInformationClear 17"));
  auto reset = Zm<FakeResetFn>(kFakeResetName);
  ASSERT_NE(reset, nullptr);
  reset();
  ServeType(kZmServerTypeRefused);
  std::vector<BYTE> buffer(DmGetDevmodeSize(), 0xAB);
  uint8_t type = 0;
  EXPECT_EQ(XferGetServerDevmode(ctx_, reinterpret_cast<DEVMODEW*>(buffer.data()), &type), 0);
  EXPECT_EQ(type, kZmServerTypeA);
  EXPECT_EQ(Log(), "ZMGetServerType;");

  ServeType(kZmServerTypeB);
  EXPECT_EQ(XferClearServerInformation(ctx_), 1);
  EXPECT_FALSE(LogHas("ZMPrintConfigConnectEx 18"));
}

// Each refusal stops the transfer with nothing recorded and no connection left open.
TEST_F(XferTest, RefusalsLeaveThePrinterToTransfer) {
  struct Case {
    const char* name;
    void (XferTest::*arrange)();
    int state_after;
  } const kCases[] = {
      {"no library file", &XferTest::RemoveLibrary, kXferStateNotServed},
      {"an entry missing", &XferTest::InstallWithoutRegData, kXferStateToTransfer},
      {"server type 20", &XferTest::ServeType20, kXferStateToTransfer},
      {"disconnect fails", &XferTest::FailDisconnect, kXferStateToTransfer},
      {"preset path without a backslash", &XferTest::ServeBarePresetPath, kXferStateToTransfer},
      {"preset path that climbs out", &XferTest::ServeClimbingPresetPath, kXferStateToTransfer},
      {"not a terminal server", &XferTest::NoTerminalServer, kXferStateNotServed},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetMachine("TerminalServer", "1");
    zm_.Release();
    std::filesystem::remove(machine_.Map(LibraryPath().c_str()));
    ASSERT_TRUE(zm_.Install(machine_, LibraryPath(), "ZMBIDISS.so"));
    ServeSampleServer(2, 1);
    (this->*c.arrange)();
    EXPECT_EQ(XferTransferAllOnce(ctx_), 0);
    EXPECT_FALSE(HasPrinterData(kXferConnectionValue));
    EXPECT_FALSE(HasPrinterData(kXferIniValue));
    EXPECT_EQ(XferGetState(ctx_), c.state_after);
    if (zm_.module()) {
      EXPECT_EQ(OpenConnections(), 0);
    }
  }
}

// An empty information file on the server empties the mirror copy, and the import then drops
// the printer's section of the local information file.
TEST_F(XferTest, EmptyServerInformationFileRemovesTheLocalSection) {
  ServeSampleServer(1, 0);
  ServeFile("%SystemDrive%\\_vrax\\QX00C171.ini", "");
  Write(u"C:\\_vrax\\QX00C171.ini", u"Sample", u"BidiFlag", u"1");
  ASSERT_EQ(XferTransferAllOnce(ctx_), 1);
  EXPECT_TRUE(Exists(u"C:\\_vrax\\Sample\\QX00C171.ini"));
  EXPECT_EQ(Bytes(u"C:\\_vrax\\Sample\\QX00C171.ini"), "");
  DriverContext* user = NewContext();
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(XferImportMirroredLists(user), 1);
  EnvReleaseContextWithType(user, kEnvReleaseDestroy);
  EXPECT_FALSE(HasKey(u"C:\\_vrax\\QX00C171.ini", u"Sample", u"BidiFlag"));
}

// The server's device mode is taken only with the driver's exact size.
TEST_F(XferTest, ServerDevmodeOfTheDriversSizeOnly) {
  ServeSampleServer(0, 0);
  auto set_devmode = Zm<FakeZmSetDevmodeFn>(kFakeZmSetDevmodeName);
  ASSERT_NE(set_devmode, nullptr);
  const DWORD size = DmGetDevmodeSize();
  for (const DWORD served : {size, size - 1}) {
    SCOPED_TRACE(served);
    std::string server(served, '\x5C');
    set_devmode(server.data(), served);
    std::vector<BYTE> buffer(size, 0xAB);
    uint8_t type = 0;
    const int result =
        XferGetServerDevmode(ctx_, reinterpret_cast<DEVMODEW*>(buffer.data()), &type);
    EXPECT_EQ(type, kZmServerTypeB);
    EXPECT_EQ(result, served == size ? 1 : 0);
    EXPECT_EQ(buffer[0], served == size ? 0x5C : 0xAB);
    EXPECT_EQ(buffer[size - 1], served == size ? 0x5C : 0xAB);
    EXPECT_EQ(OpenConnections(), 0);
  }
}

}  // namespace
}  // namespace install_test
