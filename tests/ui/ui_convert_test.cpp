// The spooler's device-mode conversion: the answers by mode, the upgrade of a printer already
// set up (kept, upgraded or reset by the version of the device mode handed in), the first
// default device mode that sets a printer up, and the print server's device mode, taken only
// when it is this model's, of our sizes and of a version the driver reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/items/dm_convert.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "tests/install/xfer_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/engine/ui_entry.h"
#include "ui64/setup/common/inst_events.h"
#include "vxp/errors.h"
#include "vxp/profile.h"

namespace {

constexpr char16_t kMachineIni[] = u"C:\\_vrax\\QX19D170.ini";

// A device mode buffer of bytes (zeroed) whose header declares size + extra.
struct Devmode {
  explicit Devmode(size_t bytes = 1236, uint16_t size = 220, uint16_t extra = 1016)
      : data(bytes, 0) {
    if (bytes >= sizeof(DEVMODEW)) {
      dm()->dmSpecVersion = 0x401;
      dm()->dmSize = size;
      dm()->dmDriverExtra = extra;
    }
  }
  DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(data.data()); }
  uint32_t PrivateU32(uint32_t offset) const {
    uint32_t v = 0;
    std::memcpy(&v, data.data() + reinterpret_cast<const DEVMODEW*>(data.data())->dmSize + offset,
                sizeof v);
    return v;
  }
  void SetPrivateU32(uint32_t offset, uint32_t v) {
    std::memcpy(data.data() + dm()->dmSize + offset, &v, sizeof v);
  }
  std::vector<uint8_t> data;
};

class ConvertTest : public ui_test::UiLibraryTest {
 protected:
  BOOL Convert(DEVMODEW* in, DEVMODEW* out, LONG* count, DWORD mode) {
    std::u16string name = PrinterName();
    return convertDevMode_(name.data(), in, out, count, mode);
  }
  // The printer's first default device mode, made by the driver (the printer is set up).
  Devmode FirstDefault() {
    Devmode out;
    LONG count = 1236;
    EXPECT_TRUE(Convert(nullptr, out.dm(), &count, CDM_DRIVER_DEFAULT));
    return out;
  }
  bool HasPrinterData(const char16_t* value) {
    std::u16string name = value;
    DWORD type = 0, needed = 0;
    BYTE buffer[1024];
    return GetPrinterDataW(printer_, name.data(), &type, buffer, sizeof buffer, &needed) ==
           ERROR_SUCCESS;
  }
  void SetPrinterDword(const char16_t* value, DWORD data) {
    std::u16string name = value;
    ASSERT_EQ(SetPrinterDataW(printer_, name.data(), REG_BINARY, reinterpret_cast<BYTE*>(&data),
                              sizeof data),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  // The install stamp is kept only where per-user copies exist: a terminal server.
  void TerminalServer() { ASSERT_TRUE(VxpSetMachineValue("TerminalServer", "1")); }
  std::u16string ReadIni(const char16_t* key) {
    WCHAR text[260] = {};
    GetPrivateProfileStringW(u"Sample", key, u"<none>", text, 260, kMachineIni);
    return text;
  }
};

// The answers that come from the standard conversion alone: the needed size in the count, the
// thread's last error, and no last error for a mode the spooler does not have.
TEST_F(ConvertTest, ConvertAnswersByMode) {
  struct Case {
    const char* name;
    DWORD mode;
    bool hasCount;
    LONG count;
    bool hasOut;
    BOOL result;
    LONG countAfter;
    DWORD error;
  };
  const Case kCases[] = {
      {"default, count too small", CDM_DRIVER_DEFAULT, true, 1000, true, FALSE, 1236,
       ERROR_INSUFFICIENT_BUFFER},
      {"default without output", CDM_DRIVER_DEFAULT, true, 1236, false, FALSE, 1236,
       ERROR_INSUFFICIENT_BUFFER},
      {"old public size", CDM_CONVERT351, true, 1204, true, TRUE, 1204, 0},
      {"old public size, count too small", CDM_CONVERT351, true, 1000, true, FALSE, 1204,
       ERROR_INSUFFICIENT_BUFFER},
      {"unknown mode", 3, true, 1236, true, FALSE, 1236, 0},
      {"no count", CDM_CONVERT, false, 0, true, FALSE, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Devmode in;
    Devmode out(1236, 0, 0);
    LONG count = c.count;
    SetLastError(0);
    EXPECT_EQ(Convert(in.dm(), c.hasOut ? out.dm() : nullptr, c.hasCount ? &count : nullptr,
                      c.mode),
              c.result);
    EXPECT_EQ(GetLastError(), c.error);
    if (c.hasCount) {
      EXPECT_EQ(count, c.countAfter);
    }
    if (c.mode == CDM_CONVERT351 && c.result) {
      EXPECT_EQ(out.dm()->dmSize, 188);
      EXPECT_EQ(out.dm()->dmSpecVersion, 0x320);
      EXPECT_EQ(out.dm()->dmDriverVersion, 0x350);
      EXPECT_EQ(out.dm()->dmDriverExtra, 1016);
    }
  }
  EXPECT_FALSE(HasPrinterData(u"VRAXPrinterName")) << "no answer above sets the printer up";
}

// A printer this driver never set up (no settings ini) keeps the plain copy: no upgrade work.
TEST_F(ConvertTest, ConvertOfAPrinterNeverSetUpOnlyCopies) {
  TerminalServer();
  Devmode in, out;
  in.dm()->dmFields = DM_COPIES;
  in.dm()->dmCopies = 3;
  LONG count = 1236;
  EXPECT_TRUE(Convert(in.dm(), out.dm(), &count, CDM_CONVERT));
  EXPECT_EQ(count, 1236);
  EXPECT_EQ(out.dm()->dmCopies, 3);
  EXPECT_FALSE(HasPrinterData(u"VRAXPrinterName"));
  EXPECT_EQ(ReadIni(kInstTypeKey), u"<none>");
}

// The first default device mode sets the printer up and stamps the install.
TEST_F(ConvertTest, DriverDefaultFirstInstall) {
  TerminalServer();
  Devmode out(1236, 0, 0);
  LONG count = 1236;
  ASSERT_TRUE(Convert(nullptr, out.dm(), &count, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(count, 1236);
  EXPECT_EQ(out.dm()->dmSize, 220);
  EXPECT_EQ(out.dm()->dmDriverExtra, 1016);
  EXPECT_EQ(DmIsSameModelSizeAndVersion(out.dm()), 1);
  EXPECT_TRUE(HasPrinterData(u"VRAXPrinterName"));
  EXPECT_EQ(ReadIni(kInstTypeKey), u"1");
}

// A batch-installed printer with a stored default gets the model defaults and no install work.
TEST_F(ConvertTest, DriverDefaultAfterInstallIsTheModelDefault) {
  TerminalServer();
  SetPrinterDword(u"BatchInstallDone", 1);
  Devmode out(1236, 0, 0);
  LONG count = 1236;
  ASSERT_TRUE(Convert(nullptr, out.dm(), &count, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(out.dm()->dmSize, 220);
  EXPECT_EQ(out.dm()->dmDriverExtra, 1016);
  EXPECT_EQ(DmIsSameModelSizeAndVersion(out.dm()), 1);
  EXPECT_EQ(out.dm()->dmCopies, 1);
  EXPECT_EQ(out.dm()->dmPaperSize, 9);
  EXPECT_FALSE(HasPrinterData(u"VRAXPrinterName")) << "no install set-up ran";
  EXPECT_EQ(ReadIni(kInstTypeKey), u"<none>") << "nor was an install stamped";
}

// An existing printer's device mode keeps its settings when the driver reads its version
// (upgrading an older minor one) and is reset to the defaults for an older major version.
TEST_F(ConvertTest, ConvertKeepsOrResetsByVersion) {
  TerminalServer();
  const Devmode base = FirstDefault();
  const uint32_t driver = base.PrivateU32(kDmPrivOffVersion);
  ASSERT_GT(driver, 100u);
  struct Case {
    const char* name;
    uint32_t version;
    int16_t copies;
    const char16_t* stampType;
  };
  const Case kCases[] = {
      {"same version", driver, 7, u"2"},
      {"older minor", driver - 1, 7, u"2"},
      {"older major", driver - 100, 1, u"1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Devmode in = base;
    in.SetPrivateU32(kDmPrivOffVersion, c.version);
    in.dm()->dmFields |= DM_COPIES;
    in.dm()->dmCopies = 7;
    Devmode out;
    LONG count = 1236;
    EXPECT_TRUE(Convert(in.dm(), out.dm(), &count, CDM_CONVERT));
    EXPECT_EQ(out.dm()->dmCopies, c.copies);
    EXPECT_EQ(out.PrivateU32(kDmPrivOffVersion), driver) << "the output is of the driver's version";
    EXPECT_EQ(ReadIni(kInstTypeKey), c.stampType);
  }
}

// The upgrade copies between the settings and an output of the old public size within the
// sizes that output declares (the sanitizer build sees any byte past its 1204).
TEST_F(ConvertTest, UpgradeIntoAnOldPublicSizeStaysInsideTheOutput) {
  const Devmode base = FirstDefault();
  Devmode in = base;
  in.SetPrivateU32(kDmPrivOffVersion, base.PrivateU32(kDmPrivOffVersion) - 1);
  std::vector<uint8_t> out(1204, 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
  dm->dmSpecVersion = 0x320;
  dm->dmSize = 188;
  dm->dmDriverExtra = 1016;
  LONG count = 1204;
  EXPECT_TRUE(Convert(in.dm(), dm, &count, CDM_CONVERT));
  EXPECT_EQ(count, 1204);
  EXPECT_EQ(dm->dmSize, 188);
  EXPECT_EQ(dm->dmDriverExtra, 1016);
  uint32_t version = 0;
  std::memcpy(&version, out.data() + 188 + kDmPrivOffVersion, sizeof version);
  EXPECT_EQ(version, base.PrivateU32(kDmPrivOffVersion));
}

// ---- The print server's device mode (in-process) ----

class ServerDevmodeTest : public install_test::TransferTest {
 protected:
  // A whole device mode of this model (the context's settings) with dmCopies 5.
  std::vector<uint8_t> Ours() {
    std::vector<uint8_t> bytes(DmGetDevmodeSize());
    std::memcpy(bytes.data(), DmGetDevmode(ctx_), bytes.size());
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    dm->dmFields |= DM_COPIES;
    dm->dmCopies = 5;
    return bytes;
  }
  static void PutPrivate(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t value) {
    std::memcpy(bytes.data() + 220 + offset, &value, sizeof value);
  }
  // One first install on a fresh machine, its server serving our device mode or another
  // model's: what the output and the stamp show.
  void FirstDefaultWithServerDevmode(bool ours, int16_t copies) {
    ServeSampleServer(0, 0);
    auto set_devmode = Zm<FakeZmSetDevmodeFn>(kFakeZmSetDevmodeName);
    ASSERT_NE(set_devmode, nullptr);
    std::vector<uint8_t> server = Ours();
    if (!ours) PutPrivate(server, kDmPrivOffTag, 0x12345678);
    set_devmode(server.data(), static_cast<DWORD>(server.size()));
    std::vector<uint8_t> out(DmGetDevmodeSize(), 0);
    LONG count = static_cast<LONG>(out.size());
    std::u16string name = u"Sample";
    EXPECT_TRUE(UiConvertDevMode(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                                 &count, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmCopies, copies);
    EXPECT_NE(Log().find("ZMDevmode "), std::string::npos) << Log();
    EXPECT_EQ(Read(kMachineIni, u"Sample", kInstTypeKey), u"1");
    EXPECT_TRUE(HasKey(kMachineIni, u"Sample", kInstFirstTimeKey));
  }
  static uint32_t GetPrivate(const std::vector<uint8_t>& bytes, uint32_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + 220 + offset, sizeof value);
    return value;
  }
};

// Each refusal leaves the output as the driver default made it; what is taken went through the
// context and the merge (an older minor version comes out raised).
TEST_F(ServerDevmodeTest, ServerDeviceModeIsTakenOnlyWhenItIsOurs) {
  const uint32_t driver = GetPrivate(Ours(), kDmPrivOffVersion);
  struct Case {
    const char* name;
    void (*spoil)(std::vector<uint8_t>&, uint32_t driver);
    int taken;
  };
  const Case kCases[] = {
      {"ours, same version", [](std::vector<uint8_t>&, uint32_t) {}, 1},
      {"ours, older minor",
       [](std::vector<uint8_t>& b, uint32_t v) { PutPrivate(b, kDmPrivOffVersion, v - 1); }, 1},
      {"another model's tag",
       [](std::vector<uint8_t>& b, uint32_t) { PutPrivate(b, kDmPrivOffTag, 0x12345678); }, 0},
      {"private part of 500 bytes",
       [](std::vector<uint8_t>& b, uint32_t) {
         reinterpret_cast<DEVMODEW*>(b.data())->dmDriverExtra = 500;
       },
       0},
      {"public part of 212 bytes",
       [](std::vector<uint8_t>& b, uint32_t) { reinterpret_cast<DEVMODEW*>(b.data())->dmSize = 212; },
       0},
      {"older major",
       [](std::vector<uint8_t>& b, uint32_t v) { PutPrivate(b, kDmPrivOffVersion, v - 100); }, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> server = Ours();
    c.spoil(server, driver);
    std::vector<uint8_t> out(DmGetDevmodeSize(), 0xAB);
    DriverContext* ctx = EnvCreateContextWithFlags(printer_, printer_, kUiModeUnlocked, kEnvFlagUi);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(UiTakeServerDevmode(ctx, reinterpret_cast<const DEVMODEW*>(server.data()),
                                  reinterpret_cast<DEVMODEW*>(out.data())),
              c.taken);
    EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
    if (c.taken) {
      const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
      EXPECT_EQ(dm->dmCopies, 5);
      EXPECT_EQ(GetPrivate(out, kDmPrivOffVersion), driver);
      EXPECT_EQ(DmIsSameModelSizeAndVersion(dm), 1);
    } else {
      EXPECT_EQ(out, std::vector<uint8_t>(DmGetDevmodeSize(), 0xAB)) << "nothing written";
    }
  }
}

// The first default device mode of a printer whose print server (type B) serves one: ours
// replaces the driver default, another model's leaves it; the first install time is recorded
// either way.
TEST_F(ServerDevmodeTest, FirstDefaultTakesTheServersOwnModel) {
  FirstDefaultWithServerDevmode(true, 5);
}
TEST_F(ServerDevmodeTest, FirstDefaultKeepsItsOwnAgainstAnotherModel) {
  FirstDefaultWithServerDevmode(false, 1);
}

}  // namespace
