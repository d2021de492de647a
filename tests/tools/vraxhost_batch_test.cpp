// `vraxhost machine batch`: an administrator's file placed as the machine's VRAX.ini, listed by
// section and key name only (its values can be user codes and network keys).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/tools/host_fixture.h"

namespace {

using host_test::Host;
using host_test::HostRun;

// Runs the host program's batch command on a machine made anew for each test, then checks the exit
// status, the printed text and the bytes of the placed file. The secret values in the input are
// distinctive strings, so a plain search of the output shows whether one leaked. ReadAll gives an
// empty string for a file that cannot be opened.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class HostBatchTest : public host_test::HostTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first, since this override replaces its SetUp; a failed assertion
    // here keeps the test body from running.
    HostTest::SetUp();
    ASSERT_EQ(Host("machine init '" + root_ + "'").status, 0);
  }
  std::string Placed() { return root_ + "/drive/c/WINDOWS/system32/VRAX.ini"; }
};

TEST_F(HostBatchTest, PlacesTheFileAndListsKeyNamesOnly) {
  const std::string file = dir_ + "/batch.ini";
  const std::string text =
      "[Sample]\r\nSetUserCode=12345678\r\nSetUserID=abc\r\n"
      "[Other]\r\nSetAuthenticationNetworkKey=Zq7\r\n";
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // host runs. Binary mode keeps each \r\n as written for the exact comparison below.
  std::ofstream(file, std::ios::binary) << text;
  // An older file is replaced.
  std::filesystem::create_directories(root_ + "/drive/c/WINDOWS/system32");
  // Starting from other content makes the first case prove a replacement and not just a creation.
  std::ofstream(Placed(), std::ios::binary) << "[Old]\r\nSetUserID=old\r\n";

  struct Case {
    const char* name;
    std::string args;
    int status;
    const char* shown;
  };
  const Case cases[] = {
      {"a file", "machine batch '" + file + "'", 0, "Sample (2 keys: SetUserCode, SetUserID)"},
      {"missing file", "machine batch '" + dir_ + "/none.ini'", 1, "none.ini"},
      {"no file named", "machine batch", 2, "machine batch needs one file"},
      {"two files", "machine batch a b", 2, "machine batch needs one file"},
  };
  // The order matters: the first case places the file, and the three refusals after it must leave
  // it as it was. A refusal run first would still find the [Old] section and fail the comparison.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostRun run = Host(M() + c.args);
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("12345678"), std::string::npos) << "a user code was printed";
    EXPECT_EQ(run.out.find("Zq7"), std::string::npos) << "a network key was printed";
    EXPECT_EQ(ReadAll(Placed()), text) << "the placed file differs from the given one";
  }
  HostRun run = Host(M() + "machine batch '" + file + "'");
  EXPECT_NE(run.out.find("Other (1 keys: SetAuthenticationNetworkKey)"), std::string::npos)
      << run.out;

  run = Host(M() + "machine batch --remove");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_FALSE(std::filesystem::exists(Placed()));
  // Removing twice is no error: the second run finds nothing, says so and still exits with 0.
  run = Host(M() + "machine batch --remove");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("no batch file"), std::string::npos) << run.out;
}

// `printer add` runs the installation's steps with the batch file placed: the printer's section
// is applied once and its keys leave the file; the shipped lists arrive all the same.
TEST_F(HostBatchTest, PrinterAddAppliesThePrintersSection) {
  const std::string file = dir_ + "/batch.ini";
  // The section name S must match the printer added below; [Other] is there to show that only the
  // matching section is used up.
  std::ofstream(file, std::ios::binary)
      << "[S]\r\nSetUserID=abc\r\nSetUserCode=87654321\r\n[Other]\r\nSetUserID=keep\r\n";
  ASSERT_EQ(Host(M() + "machine batch '" + file + "'").status, 0);
  HostRun add = Host(M() + "printer add S");
  ASSERT_EQ(add.status, 0) << add.out;
  // Before the add the section lists both keys, and afterwards DrvInstSet comes first in their
  // place.
  for (const char* text : {"batch section before: SetUserID, SetUserCode",
                           "batch section after: DrvInstSet",
                           "lists: 3 presets, 1 quality entries, 3 stamps, 10 custom sizes"})
    EXPECT_NE(add.out.find(text), std::string::npos) << text << "\n" << add.out;
  EXPECT_EQ(add.out.find("87654321"), std::string::npos) << "a user code was printed";
  const std::string placed = ReadAll(Placed());
  EXPECT_EQ(placed.find("87654321"), std::string::npos) << "the user code stayed in the file";
  // The two sections give SetUserID different values, so finding "keep" can only mean the one
  // under [Other].
  EXPECT_NE(placed.find("SetUserID=keep"), std::string::npos)
      << "another printer's section changed";
}

}  // namespace
