// The install events: setting a local printer or a connection up, a failed step named in the
// result while the later steps still run, the install scope and the stamp around the install,
// and taking one printer's leftovers out of the default data folder that all printers share.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/store/env_datafolder.h"
#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "tests/install/install_fixture.h"
#include "tests/support/sample_printer.h"
#include "ui64/setup/common/inst_events.h"
#include "vxp/registry.h"
#include "vxp/spool.h"

namespace {

// Checks the install events from both sides: what they write to the printer's data and the
// settings inis, and what they must leave alone. The first fixture can imitate a terminal server,
// a server connection or a printer that refuses data, and the tests run InstInitializePrinter
// directly or through InstRunInstallEvent, which adds the install scope and the stamp. A second
// fixture fills the default data folder with the files and sections of two printers and checks
// that removing one keeps the other's share. Refusals, the terminal server setting and the cached
// system answers outlive a single call, so they have to be put back between cases and tests.
constexpr char16_t kInfoIni[] = u"C:\\_vrax\\QX00C171.ini";
constexpr char16_t kMachineIni[] = u"C:\\_vrax\\QX19D170.ini";
constexpr char16_t kConnection[] = u"\\\\PS1\\Shared";

class InstallEventTest : public install_test::InstallTest {
 protected:
  // Undoes what a test may have switched on, while the base fixture is still up. The caches are
  // reset after the value is changed, because an answer cached earlier would otherwise carry over
  // into the next test.
  void TearDown() override {
    VxpSetPrinterDataRefused(u"Sample", FALSE);
    VxpSetMachineValue("TerminalServer", "0");
    EnvResetOsCaches();
    InstallTest::TearDown();
  }

  void TerminalServer() {
    SetMachine("TerminalServer", "1");
    // The kind of system is cached; without the reset, code that already asked would go on seeing
    // a workstation.
    EnvResetOsCaches();
  }
  void SetPrinterDword(HANDLE h, const char16_t* name, DWORD value) {
    // The spooler call takes a non-const name, so a literal has to be copied into a writable
    // string first.
    std::u16string n = name;
    ASSERT_EQ(SetPrinterDataW(h, n.data(), REG_BINARY, reinterpret_cast<BYTE*>(&value), 4),
              DWORD(ERROR_SUCCESS));
  }
  // Returns the value's bytes, cut to the size the spooler reports. A missing value, a failed read
  // and a value above 4096 bytes all give an empty vector, so HasData is false for each of them.
  std::vector<BYTE> DataOf(HANDLE h, const char16_t* name) {
    DWORD type = 0, needed = 0;
    std::vector<BYTE> data(4096);
    std::u16string n = name;
    if (GetPrinterDataW(h, n.data(), &type, data.data(), static_cast<DWORD>(data.size()),
                        &needed) != ERROR_SUCCESS)
      return {};
    data.resize(needed);
    return data;
  }
  bool HasData(HANDLE h, const char16_t* name) { return !DataOf(h, name).empty(); }
  // A printer "Shared" on print server PS1 and this machine's connection to it.
  HANDLE Connect() {
    // The printer structure holds plain pointers into these strings, so they must live until the
    // server printer has been added.
    std::u16string name = u"Shared", port = u"nul:", driver = vrax_test::kSampleDriverName;
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = name.data();
    pi.pPortName = port.data();
    pi.pDriverName = driver.data();
    pi.Attributes = PRINTER_ATTRIBUTE_QUEUED;
    if (!VxpAddServerPrinter(u"PS1", &pi)) {
      // ASSERT macros can only be used in functions returning void; here the failure is recorded
      // and null returned, and the callers assert on the handle.
      ADD_FAILURE() << "server printer: " << GetLastError();
      return nullptr;
    }
    std::u16string full = kConnection;
    if (!AddPrinterConnectionW(full.data())) ADD_FAILURE() << "connection: " << GetLastError();
    return Open(kConnection);
  }
  // The per-user copy of the settings ini of "Sample" (terminal server).
  std::u16string UserIni() {
    WCHAR path[kEnvPathChars] = {};
    EXPECT_TRUE(EnvMakeSettingsIniPathForPrinter(path, kEnvPathChars, 1, printer_));
    return path;
  }
  void SetVraxDirectory(const std::u16string& folder) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\NORVANE\\VraxDrv", &key),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"_VRAXDirectory", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>((folder.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
  }
};

const std::vector<BYTE> kZeroDword = {0, 0, 0, 0};

TEST_F(InstallEventTest, FirstDefaultDeviceModeSetsALocalPrinterUp) {
  Write(kInfoIni, u"Sample", u"BidiFlag", u"1");
  Write(kInfoIni, u"Other", u"BidiFlag", u"1");
  // The flag is on in the printer's data and in the information ini beforehand, so the zeros and
  // the missing section below can only come from the install.
  SetPrinterDword(printer_, u"BidiFlag", 1);
  std::vector<BYTE> dm(DmGetDevmodeSize(), 0);

  EXPECT_EQ(InstInitializePrinter(printer_, reinterpret_cast<DEVMODEW*>(dm.data()),
                                  kInstTypeFirstDefault),
            kInstInitDone);

  // The default device mode handed back carries the state of a set-up printer.
  std::memcpy(DmGetDevmode(ctx_), dm.data(), dm.size());
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmCallSrc, nullptr), 1u);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmOSKind, nullptr), 2u);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmBatchInst, nullptr), 1u);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmPrintLog, nullptr), 0u);

  const std::vector<BYTE> name = DataOf(printer_, u"VRAXPrinterName");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name.data()), 6), u"Sample");
  const std::vector<BYTE> driver = DataOf(printer_, u"DriverName");
  ASSERT_GE(driver.size(), sizeof vrax_test::kSampleDriverName - 2);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(driver.data())),
            vrax_test::kSampleDriverName);
  EXPECT_TRUE(HasData(printer_, u"HelpFileName"));
  EXPECT_TRUE(HasData(printer_, u"LogFileName"));
  EXPECT_EQ(DataOf(printer_, u"BidiFlag"), kZeroDword);
  EXPECT_EQ(DataOf(printer_, u"BidiExFlag"), kZeroDword);
  // This value is a single byte, unlike the two four-byte flags above, so the comparison checks
  // its size as well.
  EXPECT_EQ(DataOf(printer_, u"BidiFunc"), std::vector<BYTE>{0});

  EXPECT_FALSE(HasKey(kInfoIni, u"Sample", u"BidiFlag"));
  // The information ini is shared by the printers: only the section of the installed printer may
  // go.
  EXPECT_EQ(Read(kInfoIni, u"Other", u"BidiFlag"), u"1");
  // A workstation keeps no install times.
  EXPECT_FALSE(HasKey(kMachineIni, u"Sample", kInstTimeKey));
}

TEST_F(InstallEventTest, ConnectionKeepsTheServersIdentityValues) {
  HANDLE conn = Connect();
  ASSERT_NE(conn, nullptr);
  // A local install would reset this flag to 0; finding the 1 again at the end shows that a
  // connection's install leaves the server's value alone.
  SetPrinterDword(conn, u"BidiFlag", 1);

  EXPECT_EQ(InstInitializePrinter(conn, nullptr, kInstTypeConnection), kInstInitDone);

  // The connection is still recorded on this machine, under its full name as the section.
  EXPECT_EQ(Read(kMachineIni, kConnection, kInstVersionKey), u"7.60");
  for (const char16_t* value : {u"VRAXPrinterName", u"DriverName", u"HelpFileName",
                                u"LogFileName"}) {
    SCOPED_TRACE(std::string(value, value + std::char_traits<char16_t>::length(value)));
    EXPECT_FALSE(HasData(conn, value));
  }
  EXPECT_EQ(DataOf(conn, u"BidiFlag"), (std::vector<BYTE>{1, 0, 0, 0}));
}

// A connection's name is its server's: it never counts as renamed, even never stamped.
TEST_F(InstallEventTest, ConnectionIsNeverTreatedAsRenamed) {
  HANDLE conn = Connect();
  ASSERT_NE(conn, nullptr);
  DriverContext* ctx = EnvCreateContext(conn, conn, kEnvFlagUi);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(InstSyncRenamedPrinter(ctx), 0);
  EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
  // Printer data of a connection belongs to the server's queue, so the check must not stamp a name
  // there either.
  EXPECT_FALSE(HasData(conn, u"VRAXPrinterName"));
}

TEST_F(InstallEventTest, FailedStepIsNamedAndTheIndependentStepsStillRun) {
  struct Case {
    const char* name;
    bool refuse_printer_data;
    bool list_missing_file;
    int expected;
  };
  const Case kCases[] = {
      {"printer data refused", true, false, kInstInitFailedHelpFile},
      {"listed default file missing", false, true, kInstInitFailedDefaultFiles},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, because a run removes this section and its absence is the
    // evidence used below.
    Write(kInfoIni, u"Sample", u"BidiFlag", u"1");
    // A null value deletes the key, so each case starts without the mark of a finished install.
    WritePrivateProfileStringW(u"Sample", kInstPackInstallDoneKey, nullptr, kMachineIni);
    if (c.list_missing_file) {
      Write(kMachineIni, u"Sample", u"Count", u"1");
      Write(kMachineIni, u"Sample", u"PresetList0", u"C:\\_vrax\\Gone.vsr");
    }
    VxpSetPrinterDataRefused(u"Sample", c.refuse_printer_data ? TRUE : FALSE);

    const int result = InstInitializePrinter(printer_, nullptr, kInstTypeInitialize);
    EXPECT_EQ(result, c.expected);
    // Guards the table itself: the check above would also pass if an expected code happened to
    // equal the success code.
    EXPECT_NE(result, kInstInitDone);
    // Steps after the failed one ran: the information section is gone...
    EXPECT_FALSE(HasKey(kInfoIni, u"Sample", u"BidiFlag"));
    // While printer data is refused these values cannot be written, so only the ini shows in that
    // case that later steps ran.
    if (!c.refuse_printer_data) {
      // ...and the local printer's values were written.
      EXPECT_TRUE(HasData(printer_, u"LogFileName"));
      EXPECT_EQ(DataOf(printer_, u"BidiFlag"), kZeroDword);
    }
    VxpSetPrinterDataRefused(u"Sample", FALSE);
    // A null key deletes the whole section, and with it the list naming the missing file, which
    // would otherwise make a later case fail too.
    WritePrivateProfileStringW(u"Sample", nullptr, nullptr, kMachineIni);
  }
}

TEST_F(InstallEventTest, OnlyTheInstallEventTypesInstall) {
  for (int type : {-1, 3, 4, 8}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(InstInitializePrinter(printer_, nullptr, type), kInstInitNoContext);
  }
  // The refusal comes before any write: not even the printer's name has been stored.
  EXPECT_FALSE(HasData(printer_, u"VRAXPrinterName"));
}

// On a terminal server a context's settings ini is the user's copy unless the install scope
// is on: an install event sets the machine's copy up, a per-user resync the user's.
TEST_F(InstallEventTest, InstallEventWorksOnTheMachineCopyAndLeavesNoScopeBehind) {
  TerminalServer();
  const std::u16string user_ini = UserIni();
  // If both paths were the same, the checks below could not tell which copy was written.
  ASSERT_NE(user_ini, kMachineIni);
  // Placing a file makes the user's folder exist. A profile write does not create folders, so
  // without it the key could be missing there for the wrong reason.
  Place(user_ini.substr(0, user_ini.rfind(u'\\')) + u"\\keep.txt");

  InstRunInstallEvent(printer_, nullptr, kInstTypeConnection, {1, 0, true}, true);
  EXPECT_EQ(Read(kMachineIni, u"Sample", kInstVersionKey), u"7.60");
  EXPECT_FALSE(HasKey(user_ini, u"Sample", kInstVersionKey));
  EXPECT_EQ(g_EnvSharedFolderSwitch, 0) << "the scope ends with the event";

  // The machine's copy is emptied so that a version key found there later could only come from the
  // second call.
  WritePrivateProfileStringW(u"Sample", nullptr, nullptr, kMachineIni);
  // Called directly, without the event around it, the same install runs outside the scope and
  // writes the user's copy.
  InstInitializePrinter(printer_, nullptr, kInstTypeConnection);
  EXPECT_EQ(Read(user_ini, u"Sample", kInstVersionKey), u"7.60");
  EXPECT_FALSE(HasKey(kMachineIni, u"Sample", kInstVersionKey));
}

// The stamp is what tells the per-user check that an install completed: a failed install
// leaves it unwritten (the next event repeats the install) unless the event asks for it anyway.
TEST_F(InstallEventTest, StampFollowsTheInstallResult) {
  struct Case {
    const char* name;
    bool refuse_printer_data;
    bool even_on_failure;
    bool stamped;
  };
  const Case kCases[] = {
      {"done", false, false, true},
      {"failed", true, false, false},
      {"failed, connection event", true, true, true},
  };
  // Install times are not kept on a workstation, so the stamp can only be seen on a terminal
  // server.
  TerminalServer();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Removes the stamp of the case before; otherwise the failed case would find the one left by
    // the successful case.
    WritePrivateProfileStringW(u"Sample", nullptr, nullptr, kMachineIni);
    VxpSetPrinterDataRefused(u"Sample", c.refuse_printer_data ? TRUE : FALSE);
    const int result = InstRunInstallEvent(printer_, nullptr, kInstTypeInitialize,
                                           {1, 0, c.even_on_failure}, true);
    // A stamp written in spite of a failure does not hide it: the third case is stamped and still
    // returns a failed step.
    EXPECT_EQ(result == kInstInitDone, !c.refuse_printer_data);
    EXPECT_EQ(HasKey(kMachineIni, u"Sample", kInstTimeKey), c.stamped);
    VxpSetPrinterDataRefused(u"Sample", FALSE);
  }
}

// ---- The default data folder ----

class DefaultFolderTest : public InstallEventTest {
 protected:
  void SetUp() override {
    InstallEventTest::SetUp();
    if (HasFatalFailure()) return;
    Write(kMachineIni, u"Sample", u"Count", u"2");
    Write(kMachineIni, u"Sample", u"PresetList0", u"C:\\_vrax\\S1.vsr");
    // The same file as the other printer's second entry, spelt differently:
    // "%SYSTEMDRIVE%\_vrax\Both.vsr" here and "c:\_VRAX\both.vsr" there. It is recognised as
    // shared only if the variable is expanded and case is ignored.
    Write(kMachineIni, u"Sample", u"PresetList1", u"%SYSTEMDRIVE%\\_vrax\\Both.vsr");
    Write(kMachineIni, u"Sample", u"QualityList0", u"C:\\_vrax\\Sub\\Deep.vsq");
    Write(kMachineIni, u"Other", u"PresetList0", u"C:\\_vrax\\O1.vsr");
    Write(kMachineIni, u"Other", u"PresetList1", u"c:\\_VRAX\\both.vsr");
    // A language section sits among the printers' sections in the same ini, so a removal must not
    // treat every section as a printer's.
    Write(kMachineIni, u"us", u"VstVersion", u"322");
    Write(kInfoIni, u"Sample", u"BidiFlag", u"1");
    Write(kInfoIni, u"Other", u"BidiFlag", u"1");
    Write(u"C:\\_vrax\\QX00C170.ini", u"Sample", u"Key", u"1");
    for (const char16_t* f : {u"C:\\_vrax\\S1.vsr", u"C:\\_vrax\\Both.vsr", u"C:\\_vrax\\O1.vsr",
                              u"C:\\_vrax\\Sub\\Deep.vsq", u"C:\\_vrax\\Sample\\x.ini"})
      Place(f);
  }
};

TEST_F(DefaultFolderTest, RedirectedPrinterTakesOnlyItsOwnShareOut) {
  // With the data folder moved elsewhere, whatever the printer still has in the default folder is
  // a leftover and may be removed.
  SetVraxDirectory(u"C:\\Data\\_vrax");
  EXPECT_EQ(EnvRemovePrinterFromDefaultDataFolder(u"Sample", ctx_), 1);

  EXPECT_FALSE(Exists(u"C:\\_vrax\\S1.vsr"));
  EXPECT_FALSE(Exists(u"C:\\_vrax\\Sample")) << "the mirror folder";
  EXPECT_FALSE(HasKey(kMachineIni, u"Sample", u"Count"));
  EXPECT_FALSE(HasKey(kInfoIni, u"Sample", u"BidiFlag"));
  EXPECT_FALSE(HasKey(u"C:\\_vrax\\QX00C170.ini", u"Sample", u"Key"));
  // Another printer's files, sections and the language section stay; a file below a subfolder
  // is not the printer's to remove.
  EXPECT_TRUE(Exists(u"C:\\_vrax\\O1.vsr"));
  EXPECT_TRUE(Exists(u"C:\\_vrax\\Both.vsr")) << "listed by another printer too";
  EXPECT_TRUE(Exists(u"C:\\_vrax\\Sub\\Deep.vsq"));
  EXPECT_EQ(Read(kMachineIni, u"Other", u"PresetList0"), u"C:\\_vrax\\O1.vsr");
  EXPECT_EQ(Read(kInfoIni, u"Other", u"BidiFlag"), u"1");
  EXPECT_EQ(Read(kMachineIni, u"us", u"VstVersion"), u"322");
}

TEST_F(DefaultFolderTest, PrinterWhoseDataLivesThereRemovesNothing) {
  // No redirection here, so the default folder holds the printer's live data. The answer is still
  // 1: it does not mean that something was removed.
  EXPECT_EQ(EnvRemovePrinterFromDefaultDataFolder(u"Sample", ctx_), 1);
  EXPECT_TRUE(Exists(u"C:\\_vrax\\S1.vsr"));
  EXPECT_TRUE(Exists(u"C:\\_vrax\\Sample\\x.ini"));
  EXPECT_EQ(Read(kMachineIni, u"Sample", u"Count"), u"2");
  EXPECT_EQ(Read(kInfoIni, u"Sample", u"BidiFlag"), u"1");
}

TEST_F(DefaultFolderTest, NameOfDotsNeverNamesTheFolderItself) {
  SetVraxDirectory(u"C:\\Data\\_vrax");
  // As a folder name ".." leads to the parent, and Windows drops trailing dots and spaces, so
  // "..." or ". ." would shrink to the data folder itself. "/.." does the same with the other
  // separator.
  for (const char16_t* name : {u"..", u"...", u". .", u"/.."}) {
    SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
    EXPECT_EQ(EnvRemovePrinterFromDefaultDataFolder(name, ctx_), 1);
    EXPECT_TRUE(Exists(u"C:\\_vrax\\O1.vsr"));
    EXPECT_TRUE(Exists(u"C:\\_vrax\\Sample\\x.ini"));
  }
}

TEST_F(DefaultFolderTest, EmptiedFolderGoesWithTheLastPrinter) {
  SetVraxDirectory(u"C:\\Data\\_vrax");
  ASSERT_EQ(EnvRemovePrinterFromDefaultDataFolder(u"Sample", ctx_), 1);
  // The other printer's files are still inside, so the folder has to stay for now.
  EXPECT_TRUE(Exists(u"C:\\_vrax"));
  // What is left belongs to nobody once the other printer and the shared files are gone too.
  std::filesystem::remove_all(machine_.Map(u"C:\\_vrax"));
  std::filesystem::create_directories(machine_.Map(u"C:\\_vrax\\Sample"));
  // The printer has no section or listed file any more. Its empty mirror folder is removed first,
  // which leaves the data folder empty and lets it go as well.
  ASSERT_EQ(EnvRemovePrinterFromDefaultDataFolder(u"Sample", ctx_), 1);
  EXPECT_FALSE(Exists(u"C:\\_vrax"));
}

}  // namespace
