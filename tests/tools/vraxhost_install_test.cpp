// The host's install commands end to end, each through the spooler only: a printer added (the
// spooler has the driver set it up), renamed with the driver following the rename, and a
// connection to a print server's printer with the client set-up; the failures each reports.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "tests/tools/host_fixture.h"

namespace {

using host_test::Host;
using host_test::HostRun;

class HostInstallTest : public host_test::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    HostRun add = MachineWithPrinter("Sample");
    ASSERT_EQ(add.status, 0) << add.out;
    // The driver, called by the spooler, set the printer up, the shipped lists included.
    EXPECT_TRUE(Has(add, "driver set-up: done\n")) << add.out;
    EXPECT_TRUE(Has(add, "default device mode stored (1236 bytes)\n")) << add.out;
    EXPECT_TRUE(Has(add, "lists: 3 presets, 1 quality entries, 3 stamps, 10 custom sizes\n"))
        << add.out;
  }
  static bool Has(const HostRun& run, const std::string& text) {
    return run.out.find(text) != std::string::npos;
  }

  // A command that must fail: its exit code, a text its message holds.
  struct Failure {
    const char* name;
    std::string args;
    int status;
    const char* says;
  };
  // Runs each case; none may print done_text (the step a failure must not reach).
  void ExpectFailures(std::initializer_list<Failure> cases, const char* done_text) {
    for (const Failure& c : cases) {
      SCOPED_TRACE(c.name);
      HostRun run = Host(M() + c.args);
      EXPECT_EQ(run.status, c.status) << run.out;
      EXPECT_TRUE(Has(run, c.says)) << run.out;
      EXPECT_FALSE(Has(run, done_text)) << run.out;
    }
  }
};

TEST_F(HostInstallTest, RenameMovesThePrinterToItsNewName) {
  HostRun before = Host(M() + "printer show Sample");
  EXPECT_TRUE(Has(before, "VRAXPrinterName              REG_SZ        \"Sample\"")) << before.out;
  HostRun rename = Host(M() + "printer rename Sample Office");
  ASSERT_EQ(rename.status, 0) << rename.out;
  EXPECT_TRUE(Has(rename, "renamed Sample to Office; printer data moved to Office\n"))
      << rename.out;

  HostRun list = Host(M() + "printer list");
  ASSERT_EQ(list.status, 0) << list.out;
  EXPECT_TRUE(Has(list, "Office\t")) << list.out;
  EXPECT_FALSE(Has(list, "Sample\t")) << list.out;
  HostRun show = Host(M() + "printer show Office");
  EXPECT_EQ(show.status, 0) << show.out;
  EXPECT_TRUE(Has(show, "VRAXPrinterName              REG_SZ        \"Office\"")) << show.out;
  EXPECT_NE(Host(M() + "printer show Sample").status, 0);
}

TEST_F(HostInstallTest, RenameFailuresLeaveThePrinterAlone) {
  ASSERT_EQ(Host(M() + "printer add Other").status, 0);
  ExpectFailures(
      {
          {"no such printer", "printer rename Nope X", 1, "no such printer"},
          {"new name taken", "printer rename Sample Other", 1, "Other"},
          {"new name the spooler refuses", "printer rename Sample 'a,b'", 1, "a,b"},
          {"one name only", "printer rename Sample", 2, "old and the new name"},
      },
      "renamed Sample");
  // Rename takes no --replace, so it does not suggest one; add does, and says so.
  HostRun taken = Host(M() + "printer rename Sample Other");
  EXPECT_FALSE(Has(taken, "--replace")) << taken.out;
  EXPECT_EQ(Host(M() + "printer rename Sample Other --replace").status, 2);
  HostRun add = Host(M() + "printer add Other");
  EXPECT_EQ(add.status, 1);
  EXPECT_TRUE(Has(add, "(use --replace)")) << add.out;
  HostRun list = Host(M() + "printer list");
  EXPECT_TRUE(Has(list, "Sample\t")) << list.out;
  EXPECT_TRUE(Has(list, "Other\t")) << list.out;
}

TEST_F(HostInstallTest, ConnectMakesTheServerPrinterAndSetsTheClientUp) {
  HostRun connect = Host(M() + "printer connect '\\\\PS1\\Shared' --create");
  ASSERT_EQ(connect.status, 0) << connect.out;
  const char* const kLines[] = {"server printer created\n", "connection added\n",
                                "client set-up: done\n"};
  size_t at = 0;
  for (const char* line : kLines) {
    const size_t found = connect.out.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n" << connect.out;
    if (found != std::string::npos) at = found;
  }
  HostRun list = Host(M() + "printer list");
  EXPECT_TRUE(Has(list, "\\\\PS1\\Shared")) << list.out;

  // Connecting again finds the server's printer: nothing is created a second time.
  HostRun again = Host(M() + "printer connect '\\\\PS1\\Shared' --create");
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_FALSE(Has(again, "server printer created")) << again.out;
}

TEST_F(HostInstallTest, ConnectFailures) {
  ExpectFailures(
      {
          {"server without the printer", "printer connect '\\\\PS1\\Missing'", 1,
           "no printer Missing on PS1"},
          {"not a server printer name", "printer connect Sample", 2, "\\\\SERVER\\NAME"},
          {"no printer part", "printer connect '\\\\PS1\\'", 2, "\\\\SERVER\\NAME"},
          {"unknown option", "printer connect '\\\\PS1\\Shared' --force", 2, "--force"},
      },
      "connection added");
}

}  // namespace
