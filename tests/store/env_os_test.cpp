// Operating-system tests from machine.ini, the terminal-server test (helper library present,
// absent, answering, without its export; the terminal suite otherwise; the process cache) and
// the administrator test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/base/context.h"
#include "common/store/env_os.h"
#include "tests/store/env_test_context.h"
#include "tests/support/build_paths.h"
#include "tests/support/sample_printer.h"
#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/security.h"
#include "vxp/sync.h"
#include "vxp/system.h"

namespace {

// The members are texts because VxpSetMachineValue stores text. The case tables fill this struct
// by position, so {"5", "2", "2", "2", "3"} reads as version 5.2, platform 2, service pack 2,
// product type 3. Reordering the members would silently change those rows.
struct Version {
  const char* major;
  const char* minor;
  const char* platform;
  const char* servicePack;
  const char* productType;
};

// Writes all five values, so nothing of a previous table row survives. The reset comes last:
// EnvIsNt5OrLater keeps its first answer for the process, and without the reset a new version
// would be judged by the old one.
void SetVersion(const Version& v) {
  VxpSetMachineValue("OSMajorVersion", v.major);
  VxpSetMachineValue("OSMinorVersion", v.minor);
  VxpSetMachineValue("PlatformId", v.platform);
  VxpSetMachineValue("ServicePackMajor", v.servicePack);
  VxpSetMachineValue("ProductType", v.productType);
  EnvResetOsCaches();
}

// The caches belong to the process, not to the fixture. They are dropped before a test so that it
// does not see an earlier answer, and after it so that it leaves none to the next.
class EnvOsTest : public vrax_test::MachineTest {
 protected:
  void SetUp() override { EnvResetOsCaches(); }
  void TearDown() override { EnvResetOsCaches(); }
};

TEST_F(EnvOsTest, VersionTestsFollowMachineIni) {
  struct Case {
    Version v;
    int nt5, vista, win9x, serverOrNt6, w2kBeforeSp4, w2kSp4;
  };
  // Neighbouring rows differ in the value under test. With 5.2, product type 1 gives serverOrNt6 =
  // 0 while 2 and 3 give 1; with 6.0, type 1 already gives 1. Service pack 3 or 4 on 5.0 moves the
  // 1 from w2kBeforeSp4 to w2kSp4.
  const Case cases[] = {
      {{"4", "10", "1", "0", "1"}, 0, 0, 1, 0, 0, 0},  // Windows 98
      {{"4", "0", "2", "6", "1"}, 0, 0, 0, 0, 0, 0},   // NT 4
      {{"5", "0", "2", "3", "1"}, 1, 0, 0, 0, 1, 0},   // 2000 SP3
      {{"5", "0", "2", "4", "1"}, 1, 0, 0, 0, 0, 1},   // 2000 SP4
      {{"5", "0", "2", "4", "3"}, 1, 0, 0, 0, 0, 1},   // 2000 Server: never "server" here
      {{"5", "1", "2", "2", "3"}, 1, 0, 0, 0, 0, 0},   // 5.1 even as a server
      {{"5", "2", "2", "2", "1"}, 1, 0, 0, 0, 0, 0},   // XP x64 (workstation)
      {{"5", "2", "2", "2", "3"}, 1, 0, 0, 1, 0, 0},   // Server 2003
      {{"5", "2", "2", "2", "2"}, 1, 0, 0, 1, 0, 0},   // domain controller
      {{"6", "0", "2", "0", "1"}, 1, 1, 0, 1, 0, 0},   // Vista
      {{"6", "1", "2", "1", "3"}, 1, 1, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SetVersion(c.v);
    std::string at = std::string(c.v.major) + "." + c.v.minor + " type " + c.v.productType;
    EXPECT_EQ(EnvIsNt5OrLater(), c.nt5) << at;
    EXPECT_EQ(EnvIsVistaOrLater(), c.vista) << at;
    EXPECT_EQ(EnvIsWin9x(), c.win9x) << at;
    EXPECT_EQ(EnvIsServerOrNt6(), c.serverOrNt6) << at;
    EXPECT_EQ(EnvIsWin2000BeforeSp4(), c.w2kBeforeSp4) << at;
    EXPECT_EQ(EnvIsWin2000Sp4(), c.w2kSp4) << at;
  }
}

// Does not call SetVersion, so the 5 and 2 expected below are the test machine's own defaults.
TEST_F(EnvOsTest, VersionInfoIsFilledAndNt5IsCached) {
  OSVERSIONINFOW info;
  ASSERT_EQ(EnvGetOsVersionInfo(&info), 1);
  // The size of the wide structure: five 4-byte fields make 20 bytes, and 128 two-byte characters
  // make 256, together 276.
  EXPECT_EQ(info.dwOSVersionInfoSize, 276u);
  EXPECT_EQ(info.dwMajorVersion, 5u);
  EXPECT_EQ(info.dwMinorVersion, 2u);
  EXPECT_EQ(EnvGetOsVersionInfo(nullptr), 0);
  EXPECT_EQ(EnvIsNt5OrLater(), 1);
  // Changed on purpose without a reset. The call above has already stored its 1, so the new major
  // version shows up after EnvResetOsCaches and not before.
  VxpSetMachineValue("OSMajorVersion", "4");
  EXPECT_EQ(EnvIsNt5OrLater(), 1) << "kept for the process";
  EXPECT_EQ(EnvIsVistaOrLater(), 0);
  EnvResetOsCaches();
  EXPECT_EQ(EnvIsNt5OrLater(), 0);
}

// ---- Terminal server ----

class EnvTerminalServerTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    vrax_test::SamplePrinterTest::SetUp();
    EnvResetOsCaches();
  }
  // Undoes SetUp in reverse order. The environment variable is process-wide, and passing null as
  // its value deletes it, so a later test does not inherit this one's answer.
  void TearDown() override {
    EnvResetOsCaches();
    SetEnvironmentVariableW(u"VRAX_TSE_ANSWER", nullptr);
    vrax_test::SamplePrinterTest::TearDown();
  }
  // Places a fake library as the helper library of the driver folder.
  void InstallHelper(const char* fake = "QX00C150.so") {
    // Map turns the Windows path into the host path that std::filesystem needs. The target name
    // stays the same whichever fake is copied, so a caller can swap the library's behaviour
    // without touching the lookup.
    std::string to = machine_.Map((vrax_test::SampleDriverDirectory() + u"\\QX00C150.dll").c_str());
    ASSERT_FALSE(to.empty());
    // Overwriting allows repeated calls within one test, as the table loop of
    // ServerOrNt6AsksTheLibrary makes them; a plain copy would throw on the second.
    std::filesystem::copy_file(std::string(VRAX_FAKES_DIR) + "/" + fake, to,
                               std::filesystem::copy_options::overwrite_existing);
  }
  void Answer(const char16_t* value) { SetEnvironmentVariableW(u"VRAX_TSE_ANSWER", value); }
};

// The library and the suite are given opposite answers, first 1 against 0 and then 0 against 1, so
// the result shows which of them was asked. No reset is needed in between, because
// EnvQueryTerminalServer asks again, unlike EnvIsTerminalServer.
TEST_F(EnvTerminalServerTest, Version51AsksTheSuiteNotTheLibrary) {
  InstallHelper();
  Answer(u"1");
  SetVersion({"5", "1", "2", "2", "1"});
  VxpSetMachineValue("TerminalServer", "0");
  EXPECT_EQ(EnvQueryTerminalServer(printer_), 0);
  VxpSetMachineValue("TerminalServer", "1");
  Answer(u"0");
  EXPECT_EQ(EnvQueryTerminalServer(printer_), 1);
}

TEST_F(EnvTerminalServerTest, ServerOrNt6AsksTheLibrary) {
  struct Case {
    Version v;
    bool installed;
    const char16_t* answer;  // what the library returns
    const char* terminalSuite;
    int expected;
  };
  // Where the library is installed, its answer and the suite value disagree on a yes, so the
  // expected value identifies the source. In the absent row both would say yes and the result is
  // still 0.
  const Case cases[] = {
      {{"6", "0", "2", "0", "1"}, false, u"1", "1", 0},  // absent: never the suite
      {{"6", "0", "2", "0", "1"}, true, u"1", "0", 1},
      {{"6", "0", "2", "0", "1"}, true, u"0", "1", 0},
      {{"6", "0", "2", "0", "1"}, true, u"2", "1", 0},   // only 1 means yes
      {{"5", "2", "2", "2", "3"}, true, u"1", "0", 1},   // Server 2003
      {{"5", "2", "2", "2", "1"}, true, u"1", "0", 0},   // 5.2 workstation: the suite
  };
  for (const Case& c : cases) {
    if (c.installed) {
      InstallHelper();
    } else {
      // Each row sets up its own library state, so the order of rows does not matter. Removing a
      // file that does not exist is not an error, which the first row relies on.
      std::filesystem::remove(
          machine_.Map((vrax_test::SampleDriverDirectory() + u"\\QX00C150.dll").c_str()));
    }
    Answer(c.answer);
    SetVersion(c.v);
    VxpSetMachineValue("TerminalServer", c.terminalSuite);
    EXPECT_EQ(EnvQueryTerminalServer(printer_), c.expected)
        << c.v.major << "." << c.v.minor << " installed " << c.installed;
  }
}

TEST_F(EnvTerminalServerTest, LibraryWithoutTheExportAnswersNo) {
  // This fake takes the helper's file name, so the library is present here, unlike in the absent
  // row of the table above.
  InstallHelper("fake_module.so");
  SetVersion({"6", "0", "2", "0", "1"});
  EXPECT_EQ(EnvQueryTerminalServer(printer_), 0);
}

// Version 6.0 with an installed library answering 1 would give 1 for a real handle. With null the
// result follows the suite value both ways.
TEST_F(EnvTerminalServerTest, WithoutPrinterHandleTheSuiteDecides) {
  InstallHelper();
  Answer(u"1");
  SetVersion({"6", "0", "2", "0", "1"});
  VxpSetMachineValue("TerminalServer", "0");
  EXPECT_EQ(EnvQueryTerminalServer(nullptr), 0);
  VxpSetMachineValue("TerminalServer", "1");
  EXPECT_EQ(EnvQueryTerminalServer(nullptr), 1);
}

// The stored answer is not tied to a printer: the null handle gets the 1 found for printer_. After
// the reset a 0 is stored just as firmly, so a no is cached as well as a yes.
TEST_F(EnvTerminalServerTest, AnswerIsKeptForTheProcess) {
  VxpSetMachineValue("TerminalServer", "1");
  EXPECT_EQ(EnvIsTerminalServer(printer_), 1);
  VxpSetMachineValue("TerminalServer", "0");
  EXPECT_EQ(EnvIsTerminalServer(nullptr), 1) << "later calls answer from the cache";
  EnvResetOsCaches();
  EXPECT_EQ(EnvIsTerminalServer(printer_), 0);
  VxpSetMachineValue("TerminalServer", "1");
  EXPECT_EQ(EnvIsTerminalServer(printer_), 0);
}

// ---- Administrator ----

TEST_F(EnvOsTest, AdministratorTestFollowsMachineIni) {
  VxpSetMachineValue("Administrator", "1");
  // There is no cache reset between the two checks, so EnvCheckAdminAccess has to read the setting
  // again on each call.
  EXPECT_EQ(EnvCheckAdminAccess(), 1);
  VxpSetMachineValue("Administrator", "0");
  EXPECT_EQ(EnvCheckAdminAccess(), 0);
  // The test leaves the thread as it found it: no impersonation token behind.
  HANDLE token = nullptr;
  // Opening the thread token fails with ERROR_NO_TOKEN when the thread is not impersonating, so
  // failure is the wanted result. The error code is read straight afterwards, before another call
  // can replace it.
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));
}

TEST_F(EnvOsTest, UserAdminHonoursTheContextsCheckFlag) {
  env_test::TestContext tc;
  struct Case {
    const char* administrator;
    int adminCheck;  // 0: made with kEnvModeNoAdminCheck
    bool withContext;
    int expected;
  };
  // With a context, adminCheck 0 answers 1 even for a non-administrator. Without one the flag has
  // no effect and the Administrator value decides, as the last two rows show.
  const Case cases[] = {
      {"0", 0, true, 1}, {"0", 1, true, 0}, {"1", 1, true, 1},
      {"0", 0, false, 0}, {"1", 0, false, 1},
  };
  for (const Case& c : cases) {
    VxpSetMachineValue("Administrator", c.administrator);
    tc.work().adminCheck = c.adminCheck;
    EXPECT_EQ(EnvIsUserAdmin(c.withContext ? tc.get() : nullptr), c.expected)
        << c.administrator << " " << c.adminCheck << " " << c.withContext;
  }
}

}  // namespace
