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
#include "common/store/env_file.h"
#include "common/store/env_prndata.h"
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

// A library that answers every entry with a failure: each operation stops, frees the library and
// records nothing.
TEST_F(XferTest, FailingLibraryLeavesThePrinterToTransfer) {
  EXPECT_EQ(XferTransferAllOnce(ctx_), 0);
  ExpectNoMarkers();
  EXPECT_EQ(XferClearServerInformation(ctx_), 0);
  std::vector<BYTE> buffer(DmGetDevmodeSize(), 0xAB);
  uint8_t type = 0;
  EXPECT_EQ(XferGetServerDevmode(ctx_, reinterpret_cast<DEVMODEW*>(buffer.data()), &type), 0);
  EXPECT_EQ(buffer[0], 0xAB);
  EXPECT_EQ(Log().find("CALLED"), std::string::npos);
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

}  // namespace
}  // namespace install_test
