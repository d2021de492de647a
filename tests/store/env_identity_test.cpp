// Printer identity records: the values written at printer initialisation and read back, the
// permission probe of a user without rights, a renamed printer, and the HKLM values of the
// companion programs, the print log and the device-setup switch.
#include "common/store/env_identity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/store/env_paths.h"
#include "common/store/env_prndata.h"
#include "tests/store/env_test_context.h"
#include "tests/support/sample_printer.h"
#include "tests/support/test_machine.h"
#include "tools/install/vrax_install.h"
#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/registry.h"
#include "vxp/spool.h"

namespace {

using vrax_test::SamplePrinterTest;

// A null pointer turns into a visible "(null)", because building a u16string from null is
// undefined; a failed comparison then prints something readable.
std::u16string W(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(u"(null)"); }

// Adds one helper to the sample printer fixture: reading a value back through the spooler call
// itself, so that a check does not depend on the read functions under test.
class EnvIdentityTest : public SamplePrinterTest {
 protected:
  // A REG_SZ value as stored: its text, or "(missing)"; its byte count must include the
  // terminator.
  std::u16string Text(const WCHAR* name) {
    // The size passed and the size returned are both in bytes: the buffer offers 1200 for 600
    // characters. Any failure gives "(missing)", including a value too long for the buffer, so
    // that result alone does not prove the value is absent.
    DWORD needed = 0, type = 0;
    WCHAR buf[600] = {};
    if (GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(buf),
                        sizeof buf, &needed) != ERROR_SUCCESS)
      return u"(missing)";
    // EXPECT is used here because gtest's fatal ASSERT cannot be used in a function that returns a
    // value. The message names the value only by the numeric code of its first character.
    EXPECT_EQ(type, REG_SZ) << static_cast<int>(name[0]);
    std::u16string text(buf);
    // "VRAXGR.DLL" has 10 characters, so 22 bytes are required. An empty string still needs 2,
    // which keeps it distinct from a missing value.
    EXPECT_EQ(needed, (text.size() + 1) * 2);
    return text;
  }
};

TEST_F(EnvIdentityTest, DriverFileNames) {
  env_test::TestContext ctx(printer_);
  EXPECT_EQ(EnvWriteDriverFileNames(printer_, ctx.get()), 1);
  EXPECT_EQ(Text(kEnvUserModeDriverValue), u"QX19C124.DLL");
  EXPECT_EQ(Text(kEnvDriverIniFileValue), u"QX19D170.ini");
  EXPECT_EQ(Text(kEnvDriverGRFileValue), u"VRAXGR.DLL");
  // This value is written as an empty string, not skipped: a skipped write would read back as
  // "(missing)".
  EXPECT_EQ(Text(kEnvDriverEDFileName), u"");
}

// The renderer loads the spool library by the model record's name: the installer must place
// the library under that name, and it must be there.
TEST_F(EnvIdentityTest, SpoolLibraryIsInstalledUnderTheModelRecordName) {
  // Both sides are wrapped in u16string so that the text is compared, not the addresses of the two
  // literals.
  EXPECT_EQ(std::u16string(g_EnvModelRecord.userModeDriverName),
            std::u16string(vrax_install::kSpoolLibraryFile));
  std::u16string path = vrax_test::SampleDriverDirectory() + u"\\" +
                        g_EnvModelRecord.userModeDriverName;
  // The path is mapped into the test machine before reading. A file of zero length fails this
  // check just as an absent one does.
  EXPECT_FALSE(vrax_test::TestMachine::ReadFile(machine_.Map(path.c_str())).empty());
}

TEST_F(EnvIdentityTest, DriverFileNamesOnlyTheFirstTwoCount) {
  env_test::TestContext ctx(printer_);
  // Without a readable driver record the rendering DLL name is left unwritten, yet the answer
  // is 1; a printer that refuses the first two answers 0.
  env_test::TestContext blind(nullptr);
  EXPECT_EQ(EnvWriteDriverFileNames(printer_, blind.get()), 1);
  EXPECT_EQ(Text(kEnvUserModeDriverValue), u"QX19C124.DLL");
  EXPECT_EQ(Text(kEnvDriverGRFileValue), u"(missing)");
  // Called directly, the same step does report its failure, though the combined call above
  // answered 1 for the same context.
  EXPECT_EQ(EnvWriteDriverGRFileName(blind.get()), 0);
  EXPECT_EQ(EnvWriteDriverGRFileName(nullptr), 0);
  // The refusal is set by printer name and reaches the handle already open. It comes after the
  // successful writes because it would make them fail as well.
  ASSERT_TRUE(VxpSetPrinterDataRefused(kPrinter, TRUE));
  // The readable context is used here, so the 0 can only come from the refused writes and not from
  // a missing driver record.
  EXPECT_EQ(EnvWriteDriverFileNames(printer_, ctx.get()), 0);
  // A refused write of the rendering DLL name is not reported as written.
  EXPECT_EQ(EnvWriteDriverGRFileName(ctx.get()), 0);
}

// The capacities in this test count characters, unlike the help file readers further down, which
// take bytes.
TEST_F(EnvIdentityTest, FileNameParts) {
  env_test::TestContext ctx(printer_);
  WCHAR buf[261] = {};
  EXPECT_EQ(EnvGetDriverFileNamePart(nullptr, buf, 261, ctx.get()), 1);
  EXPECT_EQ(W(buf), u"VRAXGR.DLL");
  // The first argument has no influence on the result: null and an arbitrary text both lead to the
  // name in the driver record.
  EXPECT_EQ(EnvGetHelpFileNamePart(u"ignored", buf, 261, ctx.get()), 1);
  EXPECT_EQ(W(buf), vrax_test::kSampleHelpFile);
  // Exactly fitting, one short, and the refusals.
  WCHAR small[12];
  // The filler makes every write visible, including one past the capacity that is passed in.
  for (WCHAR& c : small) c = u'#';
  // Ten characters plus the terminator take exactly 11, so this fits. The twelfth element must
  // keep its filler, and a capacity of 10 is refused instead of returning a cut name.
  EXPECT_EQ(EnvGetDriverFileNamePart(nullptr, small, 11, ctx.get()), 1);
  EXPECT_EQ(W(small), u"VRAXGR.DLL");
  EXPECT_EQ(small[11], u'#');
  EXPECT_EQ(EnvGetDriverFileNamePart(nullptr, small, 10, ctx.get()), 0);
  EXPECT_EQ(EnvGetDriverFileNamePart(nullptr, nullptr, 10, ctx.get()), 0);
  EXPECT_EQ(EnvGetDriverFileNamePart(nullptr, buf, 261, nullptr), 0);
  env_test::TestContext blind(nullptr);
  EXPECT_EQ(EnvGetHelpFileNamePart(nullptr, buf, 261, blind.get()), 0);
}

TEST_F(EnvIdentityTest, HelpFileNameWrittenAndRead) {
  env_test::TestContext ctx(printer_);
  WCHAR buf[261] = {};
  // This must run before the write below, while the value does not exist yet.
  EXPECT_EQ(EnvReadHelpFileName(buf, sizeof buf, ctx.get()), 0);  // not yet written
  EXPECT_EQ(EnvWriteHelpFileName(ctx.get()), 1);
  EXPECT_EQ(Text(kEnvHelpFileValue), vrax_test::kSampleHelpFile);
  EXPECT_EQ(EnvReadHelpFileName(buf, sizeof buf, ctx.get()), 1);
  EXPECT_EQ(W(buf), vrax_test::kSampleHelpFile);
  // The buffer is cleared so that the name left by the previous read cannot pass for the result of
  // the next one.
  for (WCHAR& c : buf) c = 0;
  EXPECT_EQ(EnvReadHelpFileNameByHandle(buf, sizeof buf, printer_), 1);
  EXPECT_EQ(W(buf), vrax_test::kSampleHelpFile);
  EXPECT_EQ(EnvReadHelpFileName(nullptr, 10, ctx.get()), 0);
  EXPECT_EQ(EnvReadHelpFileName(buf, 0, ctx.get()), 0);
  EXPECT_EQ(EnvReadHelpFileNameByHandle(buf, 0, printer_), 0);
  // Eight bytes hold three characters and a terminator.
  EXPECT_EQ(EnvReadHelpFileName(buf, 8, ctx.get()), 0);  // too small
}

TEST_F(EnvIdentityTest, NoHelpFileLeavesTheValueUnwritten) {
  vrax_test::SamplePrinterOptions options;
  // The spooler keeps the help file in the driver record, not in the printer's, so a driver name
  // is set together with the emptied help file.
  options.helpFile.clear();
  options.driverName = u"NORVANE VX-C3500 VRAX";
  ASSERT_TRUE(vrax_test::InstallSamplePrinter(u"NoHelp", options));
  HANDLE h = Open(u"NoHelp");
  ASSERT_NE(h, nullptr);
  env_test::TestContext ctx(h);
  EXPECT_EQ(EnvWriteHelpFileName(ctx.get()), 0);
  WCHAR buf[64];
  // The failed write must leave nothing behind, not even an empty string that a reader would
  // accept.
  EXPECT_EQ(EnvReadHelpFileNameByHandle(buf, sizeof buf, h), 0);
}

// The name check compares "VRAXPrinterName" with the printer's current name: after a rename
// they differ until the name is written again.
TEST_F(EnvIdentityTest, PrinterAndDriverNames) {
  env_test::TestContext ctx(printer_);
  EXPECT_EQ(EnvWriteVraxPrinterName(printer_), 1);
  EXPECT_EQ(EnvWriteDriverNameData(printer_), 1);
  EXPECT_EQ(Text(kEnvVraxPrinterNameValue), u"Sample");
  EXPECT_EQ(Text(kEnvDriverNameValue), vrax_test::kSampleDriverName);
  // The constant is a byte count, so half of it is the number of characters.
  WCHAR name[kEnvPrinterNameBytes / 2] = {};
  EXPECT_EQ(EnvReadVraxPrinterName(printer_, name, sizeof name, ctx.get()), 1);
  EXPECT_EQ(W(name), u"Sample");

  // Rename the printer through its level-2 record.
  DWORD needed = 0;
  // The first call has no buffer and is expected to fail; it only fetches the size needed for the
  // record.
  GetPrinterW(printer_, 2, nullptr, 0, &needed);
  std::vector<uint8_t> rec(needed);
  ASSERT_TRUE(GetPrinterW(printer_, 2, rec.data(), needed, &needed));
  // The strings of the record lie inside the same buffer, so it must stay alive until SetPrinterW
  // returns. Only the name pointer is redirected, to a local string that outlives the call too.
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(rec.data());
  std::u16string renamed = u"Sample Renamed";
  info->pPrinterName = renamed.data();
  if (!SetPrinterW(printer_, 2, rec.data(), 0)) GTEST_SKIP() << "renaming not supported";
  // The reader returns the stored value and not the live name, so the old name still appears after
  // the rename.
  EXPECT_EQ(EnvReadVraxPrinterName(printer_, name, sizeof name, ctx.get()), 1);
  EXPECT_EQ(W(name), u"Sample");
  // The writer takes the name from the printer behind the handle at the time of the call, which
  // brings the two back into step.
  EXPECT_EQ(EnvWriteVraxPrinterName(printer_), 1);
  EXPECT_EQ(Text(kEnvVraxPrinterNameValue), renamed);
}

TEST_F(EnvIdentityTest, PrinterNameReadIsBounded) {
  env_test::TestContext ctx(printer_);
  // A stored name of 300 characters does not fit 522 bytes, whatever buffer is offered.
  std::u16string big(300, u'n');
  // 301 characters with the terminator make 602 bytes, above the limit of 522.
  ASSERT_EQ(EnvSetPrinterDataString(printer_, big.c_str(), (300 + 1) * 2,
                                    kEnvVraxPrinterNameValue),
            1);
  std::vector<WCHAR> buf(400, u'#');
  // The 800 bytes offered would hold the value, yet the read fails: the fixed limit applies as
  // well as the caller's size.
  EXPECT_EQ(EnvReadVraxPrinterName(printer_, buf.data(), 800, ctx.get()), 0);
  // With 522 bytes as the limit, the elements from index 261 on must still hold the filler.
  for (size_t i = kEnvPrinterNameBytes / 2; i < buf.size(); ++i) EXPECT_EQ(buf[i], u'#') << i;
  WCHAR name[8];
  EXPECT_EQ(EnvReadVraxPrinterName(printer_, name, sizeof name, ctx.get()), 0);
  EXPECT_EQ(EnvReadVraxPrinterName(nullptr, name, sizeof name, ctx.get()), 0);
  EXPECT_EQ(EnvWriteVraxPrinterName(nullptr), 0);
  EXPECT_EQ(EnvWriteDriverNameData(nullptr), 0);
}

// A user without rights on the printer cannot write "Permission"; the device pages then open
// read-only.
TEST_F(EnvIdentityTest, PermissionProbe) {
  const DWORD one = 1;
  // This access right allows printing but not administering the printer, which is what writing
  // printer data requires.
  HANDLE user = Open(kPrinter, PRINTER_ACCESS_USE);
  ASSERT_NE(user, nullptr);
  // The same write succeeds through the other handle on the next line, so the refusal comes from
  // the rights of the handle and not from the printer.
  EXPECT_EQ(EnvWritePermission(user, &one, sizeof one), 0);
  EXPECT_EQ(EnvWritePermission(printer_, &one, sizeof one), 1);
  DWORD type = 0, value = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(kEnvPermissionValue), &type,
                            reinterpret_cast<LPBYTE>(&value), 4, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(EnvWritePermission(printer_, nullptr, 4), 0);
  // Even a handle with full rights gets 0 once the printer refuses data.
  ASSERT_TRUE(VxpSetPrinterDataRefused(kPrinter, TRUE));
  EXPECT_EQ(EnvWritePermission(printer_, &one, sizeof one), 0);
}

TEST_F(EnvIdentityTest, LogFileName) {
  env_test::TestContext ctx(printer_);
  // With the switch at 0 the call succeeds without writing anything, so a result of 1 does not
  // mean that the value exists.
  EXPECT_EQ(EnvWriteLogFileName(0, ctx.get()), 1);
  EXPECT_EQ(Text(kEnvLogFileValue), u"(missing)");
  EXPECT_EQ(EnvWriteLogFileName(1, ctx.get()), 1);
  // The name is derived from the rendering DLL: "VRAXGR.DLL" keeps its part up to the dot and gets
  // "log" as its new ending.
  EXPECT_EQ(Text(kEnvLogFileValue), u"VRAXGR.log");
  env_test::TestContext blind(nullptr);
  // Without a driver record there is no DLL name to derive the log name from.
  EXPECT_EQ(EnvWriteLogFileName(1, blind.get()), 0);
  // A refused write is not reported as written.
  ASSERT_TRUE(VxpSetPrinterDataRefused(kPrinter, TRUE));
  EXPECT_EQ(EnvWriteLogFileName(1, ctx.get()), 0);
}

TEST_F(EnvIdentityTest, LogFileNameOfADllWithoutExtension) {
  vrax_test::SamplePrinterOptions options;
  ASSERT_TRUE(vrax_test::InstallSamplePrinter(u"Plain", options));
  // Re-register the driver with a rendering DLL named without '.'.
  std::u16string dir = vrax_test::SampleDriverDirectory();
  // The file is created before the driver record names it as its driver path.
  vrax_test::TestMachine::WriteFile(machine_.Map((dir + u"\\VRAXGR").c_str()), "x");
  // The structures below take non-const pointers into these strings, so they are named locals that
  // stay alive across both registration calls.
  std::u16string name = u"NORVANE Plain", env = VXP_SPOOL_ENVIRONMENT;
  std::u16string gr = dir + u"\\VRAXGR", ui = dir + u"\\VRAXUI.DLL";
  std::u16string data = dir + u"\\QX19M170.VMD";
  DRIVER_INFO_3W di{};
  // Version 3 denotes a user-mode driver.
  di.cVersion = 3;
  di.pName = name.data();
  di.pEnvironment = env.data();
  di.pDriverPath = gr.data();
  di.pDataFile = data.data();
  di.pConfigFile = ui.data();
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di)));
  std::u16string pname = u"Plain2", port = u"LPT1:", proc = u"WinPrint";
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = pname.data();
  pi.pPortName = port.data();
  pi.pDriverName = name.data();
  pi.pPrintProcessor = proc.data();
  // The printer finds its driver by name, so the driver has to be registered first.
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  ASSERT_NE(h, nullptr);
  handles_.push_back(h);
  env_test::TestContext ctx(h);
  EXPECT_EQ(EnvWriteLogFileName(1, ctx.get()), 1);
  WCHAR buf[32] = {};
  EXPECT_EQ(EnvGetPrinterData(h, buf, sizeof buf, kEnvLogFileValue), 1);
  EXPECT_EQ(W(buf), u"log");  // the name without '.' is emptied before "log"
}

// ---- HKLM values ----

class EnvHklmTest : public vrax_test::MachineTest {
 protected:
  // A failed ASSERT leaves only this helper; the calling test goes on.
  static void SetDword(const WCHAR* key, const WCHAR* value, DWORD number) {
    ASSERT_EQ(EnvWriteHklmValue(key, value, &number, sizeof number, REG_DWORD), 1);
  }
  static std::u16string ReadText(const WCHAR* key, const WCHAR* value) {
    WCHAR buf[300] = {};
    if (!EnvReadHklmValue(key, value, buf, sizeof buf)) return u"(missing)";
    return buf;
  }
  static DWORD ReadDword(const WCHAR* key, const WCHAR* value) {
    // The marker keeps a failed read from looking like a stored zero, since the result of the read
    // is not checked here.
    DWORD number = 0xDEAD;
    EnvReadHklmValue(key, value, &number, sizeof number);
    return number;
  }
};

TEST_F(EnvHklmTest, ReadAndWrite) {
  const WCHAR text[] = u"value";
  EXPECT_EQ(EnvReadHklmValue(u"Software\\NORVANE\\Test", u"V", nullptr, 4), 0);
  EXPECT_EQ(ReadText(u"Software\\NORVANE\\Test", u"V"), u"(missing)");
  EXPECT_EQ(EnvWriteHklmValue(u"Software\\NORVANE\\Test", u"V", text, sizeof text, REG_SZ), 1);
  // Registry key and value names ignore case, so the different spelling reaches the same value.
  EXPECT_EQ(ReadText(u"SOFTWARE\\norvane\\test", u"v"), u"value");
  SetDword(u"Software\\NORVANE\\Test", u"D", 0x01020304);
  EXPECT_EQ(ReadDword(u"Software\\NORVANE\\Test", u"D"), 0x01020304u);
  BYTE two[2];
  // A DWORD needs 4 bytes; a buffer of 2 makes the read fail.
  EXPECT_EQ(EnvReadHklmValue(u"Software\\NORVANE\\Test", u"D", two, 2), 0);  // too small
  EXPECT_EQ(EnvWriteHklmValue(nullptr, u"V", text, sizeof text, REG_SZ), 0);
  EXPECT_EQ(EnvWriteHklmValue(u"Software\\NORVANE\\Test", u"V", nullptr, 4, REG_SZ), 0);
  // From here on the machine acts as if the user were no administrator: writing to HKLM fails,
  // while reading does not need that right.
  ASSERT_TRUE(VxpSetMachineValue("Administrator", "0"));
  EXPECT_EQ(EnvWriteHklmValue(u"Software\\NORVANE\\Test", u"V", text, sizeof text, REG_SZ), 0);
  EXPECT_EQ(ReadText(u"Software\\NORVANE\\Test", u"V"), u"value");  // reading still works
}

TEST_F(EnvHklmTest, CompanionApplications) {
  EXPECT_EQ(EnvIsCompanionAppInstalled(kEnvCompanionBindery, nullptr), 0);
  EXPECT_EQ(EnvIsCompanionAppInstalled(kEnvCompanionPreview, nullptr), 0);
  // A value that exists but is zero counts as not installed, the same as a missing one; any other
  // number tried here, such as 3 or 2, counts as installed.
  SetDword(kEnvBinderyKey, kEnvBinderyValue, 0);
  SetDword(kEnvPreviewKey, kEnvPreviewValue, 3);
  EXPECT_EQ(EnvIsCompanionAppInstalled(kEnvCompanionBindery, nullptr), 0);
  EXPECT_EQ(EnvIsCompanionAppInstalled(kEnvCompanionPreview, nullptr), 1);
  SetDword(kEnvBinderyKey, kEnvBinderyValue, 2);
  EXPECT_EQ(EnvIsCompanionAppInstalled(kEnvCompanionBindery, nullptr), 1);
  // Both companion values are nonzero by now, so a 0 here means that the kind itself is not
  // recognised.
  for (int kind : {0, 1, 3, 4, 9})
    EXPECT_EQ(EnvIsCompanionAppInstalled(kind, nullptr), 0) << kind;
}

TEST_F(EnvHklmTest, PrintLogKeyCreatedWhenMissing) {
  EXPECT_EQ(EnvInitPrintLogKey(nullptr), 1);
  WCHAR expect[261] = {};
  // The expected folder depends on the Windows directory of the machine, so it is built and not
  // spelled out. The check after it stops the test if no path could be made.
  EnvMakeWindowsDirPath(expect, 261, u"temp\\PrintLog");
  ASSERT_NE(expect[0], 0);
  EXPECT_EQ(ReadText(kEnvPrintLogKey, kEnvLogDirectoryValue), W(expect));
  EXPECT_EQ(ReadDword(kEnvPrintLogKey, kEnvMaxLogSizeValue), 64u);
}

// An empty folder is replaced by the default; existing values are left alone.
TEST_F(EnvHklmTest, PrintLogKeyKeepsWhatIsThere) {
  const WCHAR empty[] = u"";
  // The two bytes are just the terminator, so the value exists but holds no folder.
  ASSERT_EQ(EnvWriteHklmValue(kEnvPrintLogKey, kEnvLogDirectoryValue, empty, 2, REG_SZ), 1);
  // 512 differs from the default of 64, so an overwritten size would show.
  SetDword(kEnvPrintLogKey, kEnvMaxLogSizeValue, 512);
  EXPECT_EQ(EnvInitPrintLogKey(nullptr), 1);
  WCHAR expect[261] = {};
  EnvMakeWindowsDirPath(expect, 261, u"temp\\PrintLog");
  EXPECT_EQ(ReadText(kEnvPrintLogKey, kEnvLogDirectoryValue), W(expect));
  EXPECT_EQ(ReadDword(kEnvPrintLogKey, kEnvMaxLogSizeValue), 512u);

  const WCHAR mine[] = u"D:\\logs";
  ASSERT_EQ(EnvWriteHklmValue(kEnvPrintLogKey, kEnvLogDirectoryValue, mine, sizeof mine, REG_SZ),
            1);
  EXPECT_EQ(EnvInitPrintLogKey(nullptr), 1);
  // A folder that is not empty stays, even though the same call replaced the empty one before.
  EXPECT_EQ(ReadText(kEnvPrintLogKey, kEnvLogDirectoryValue), u"D:\\logs");
}

TEST_F(EnvHklmTest, SaveDeviceSetupSwitch) {
  EXPECT_EQ(EnvIsSaveDeviceSetupOn(nullptr), 0);  // missing
  struct Case {
    DWORD value;
    int on;
  };
  // Not every nonzero number switches it on: 2 and 0x100 read as off. Nor is the whole DWORD
  // compared with 1, because 0x10001 reads as on despite its upper half.
  const Case cases[] = {{0, 0}, {2, 0}, {1, 1}, {0x10001, 1}, {0x100, 0}};
  for (const Case& c : cases) {
    SetDword(kEnvCustomSetupKey, kEnvSaveDeviceSetupValue, c.value);
    EXPECT_EQ(EnvIsSaveDeviceSetupOn(nullptr), c.on) << c.value;
  }
}

}  // namespace
