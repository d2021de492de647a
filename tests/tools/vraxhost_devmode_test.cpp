// The default device mode end to end: printer add stores the driver's own default device mode,
// printer devmode shows the device-mode items a merge leaves (never a secret, never a zero),
// writes the device mode to an owner-only file and reads one back, and refuses files that are
// no device mode. The README's main job runs as scripts/go.sh runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/host_fixture.h"
#include "vxp/types.h"

namespace {

using host_test::Host;
using host_test::HostRun;
using host_test::HostTest;
namespace fs = std::filesystem;

constexpr size_t kDevmodeBytes = 1236;  // 220 public + 1016 private
constexpr size_t kJobPasswordOffset = 714;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A machine with the sample printer "Sample" installed by the host.
class DevmodeTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_EQ(Host("machine init '" + root_ + "'").status, 0);
    add_ = Host(M() + "printer add Sample");
    ASSERT_EQ(add_.status, 0) << add_.out;
  }
  HostRun Devmode(const std::string& more = "") { return Host(M() + "printer devmode Sample " + more); }
  HostRun add_;
};

TEST_F(DevmodeTest, AddStoresTheDriversDefaultDevmode) {
  EXPECT_NE(add_.out.find("default device mode stored (1236 bytes)"), std::string::npos) << add_.out;
  HostRun show = Host(M() + "printer show Sample");
  ASSERT_EQ(show.status, 0) << show.out;
  // The public-only device mode of the installer is replaced by the driver's whole one.
  EXPECT_NE(show.out.find("DevMode:        dmSize 220, dmDriverExtra 1016, paper 9, copies 1"),
            std::string::npos)
      << show.out;
}

TEST_F(DevmodeTest, PrintsTheNonZeroDevmodeItemsOfTheDefaults) {
  HostRun run = Devmode();
  ASSERT_EQ(run.status, 0) << run.out;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_FALSE(lines.empty());
  // One "name = value" per line; no zero value, no unnamed item.
  const std::regex line_form(R"(^[A-Za-z][A-Za-z0-9_]* = (-?[0-9]+|"[^"]*"|[0-9a-f]+|\(hidden\))$)");
  const std::regex zero(R"( = (0|"")$)");
  for (const std::string& line : lines) {
    EXPECT_TRUE(std::regex_match(line, line_form)) << line;
    EXPECT_FALSE(std::regex_search(line, zero)) << line;
  }
  for (const char* expected :
       {"dmSpecVersion = 1025", "dmDriverVersion = 1024", "dmSize = 220", "dmDriverExtra = 1016",
        "dmOrientation = 1", "dmPaperSize = 9", "dmScale = 100", "dmCopies = 1",
        "dmDefaultSource = 7", "dmPrintQuality = 600", "dmColor = 2", "dmDuplex = 1",
        "dmYResolution = 600", "dmTTOption = 3", "dmFormName = \"A4\"", "dmICMMethod = 1",
        "dmICMIntent = 1", "dmMediaType = 1", "dmDitherType = 1", "vdmMachineID = 144",
        "vdmDstResolutionW = 600", "vdmIniFileName = \"QX19D170.ini\"",
        "vdmiCDCVerStr = \"01.00\"", "vdmExtOutputEMFSpool = 1", "vdmCallSrc = 1",
        "vdmOSKind = 2", "vdmBatchInst = 1"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n" << run.out;
  // Zero items and unset secrets print nothing: no collation, no device name, no password.
  for (const char* absent : {"dmCollate ", "dmDeviceName ", "(hidden)"})
    EXPECT_EQ(run.out.find(absent), std::string::npos) << absent << "\n" << run.out;
}

TEST_F(DevmodeTest, WritesTheDevmodeForItsOwnerAndReadsItBack) {
  const std::string file = dir_ + "/default.dm";
  HostRun first = Devmode("--out '" + file + "'");
  ASSERT_EQ(first.status, 0) << first.out;
  const std::string bytes = ReadAll(file);
  ASSERT_EQ(bytes.size(), kDevmodeBytes);
  EXPECT_EQ(bytes.substr(220, 4), "VRAX");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The written device mode merged back gives the same settings.
  HostRun again = Devmode("--in '" + file + "'");
  ASSERT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(again.out, first.out);

  // An existing file is rewritten owner-only too.
  const std::string open_file = dir_ + "/open.dm";
  WriteAll(open_file, "x");
  ASSERT_EQ(chmod(open_file.c_str(), 0644), 0);
  ASSERT_EQ(Devmode("--out '" + open_file + "'").status, 0);
  ASSERT_EQ(stat(open_file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadAll(open_file), bytes);
}

TEST_F(DevmodeTest, NeverPrintsAJobPassword) {
  const std::string file = dir_ + "/secret.dm";
  ASSERT_EQ(Devmode("--out '" + file + "'").status, 0);
  std::string bytes = ReadAll(file);
  ASSERT_EQ(bytes.size(), kDevmodeBytes);
  const char password[] = "s3cr3tPW";
  std::memcpy(bytes.data() + kJobPasswordOffset, password, sizeof password - 1);
  WriteAll(file, bytes);
  HostRun run = Devmode("--in '" + file + "'");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.find(password), std::string::npos) << run.out;
  const std::vector<std::string> lines = Lines(run.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "vdmJOBPassword = (hidden)"), lines.end())
      << run.out;
}

// A device mode of `size` bytes whose header declares dmSize + dmDriverExtra bytes.
std::string DevmodeBytes(size_t size, uint16_t dm_size, uint16_t driver_extra) {
  std::string bytes(size, '\0');
  if (size >= offsetof(DEVMODEW, dmDriverExtra) + 2) {
    std::memcpy(bytes.data() + offsetof(DEVMODEW, dmSize), &dm_size, 2);
    std::memcpy(bytes.data() + offsetof(DEVMODEW, dmDriverExtra), &driver_extra, 2);
  }
  return bytes;
}

struct BadCase {
  const char* name;
  std::string file_bytes;  // written to in.dm
  std::string args;        // after "printer devmode"
  int status;
  const char* says;
};

TEST_F(DevmodeTest, RefusesFilesThatAreNoDevmodeAndBadUsage) {
  const std::string in = dir_ + "/in.dm";
  const BadCase cases[] = {
      {"shorter than the public fields", DevmodeBytes(40, 40, 0), "Sample --in '" + in + "'", 1,
       "is not a device mode"},
      {"public size too small", DevmodeBytes(100, 30, 0), "Sample --in '" + in + "'", 1,
       "is not a device mode"},
      {"public size too large", DevmodeBytes(400, 300, 0), "Sample --in '" + in + "'", 1,
       "is not a device mode"},
      {"larger than any device mode", DevmodeBytes(64 * 1024 + 221, 220, 1016),
       "Sample --in '" + in + "'", 1, "is not a device mode"},
      {"declares more than it holds", DevmodeBytes(500, 220, 1016), "Sample --in '" + in + "'", 1,
       "declares 1236 bytes but holds 500"},
      {"missing file", "", "Sample --in '" + dir_ + "/none.dm'", 1, "cannot read"},
      {"unknown option", "", "Sample --bogus", 2, "unexpected '--bogus'"},
      {"two --in", DevmodeBytes(1236, 220, 1016), "Sample --in '" + in + "' --in '" + in + "'", 2,
       "unexpected '--in'"},
      {"--out without a file", "", "Sample --out", 2, "unexpected '--out'"},
      {"two names", "", "Sample Other", 2, "unexpected 'Other'"},
      {"no name", "", "", 2, "needs a printer name"},
      {"unknown printer", "", "Nobody", 1, "no such printer"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.file_bytes.empty()) WriteAll(in, c.file_bytes);
    HostRun run = Host(M() + "printer devmode " + c.args);
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
  }
}

// The README's main job: the host lines of "scripts/go.sh main", run on a temporary machine
// root and preview folder, show the sample printer's default device mode and print the test
// page, leaving the job and a picture of each page in the preview folder.
TEST_F(HostTest, MainJobShowsTheDefaultDevmodeAndPrintsTheTestPage) {
  std::ifstream script(VRAX_SOURCE_DIR "/scripts/go.sh");
  ASSERT_TRUE(script.good());
  std::vector<std::string> commands;
  bool in_main = false;
  for (std::string line; std::getline(script, line);) {
    if (line.find("  main)") == 0) in_main = true;
    else if (in_main && line.find(";;") != std::string::npos) break;
    const size_t at = line.find("\"$host\" ");
    if (in_main && at != std::string::npos) commands.push_back(line.substr(at + 8));
  }
  ASSERT_GE(commands.size(), 4u);
  const std::string preview = dir_ + "/preview";
  std::string devmode;
  for (std::string command : commands) {
    for (size_t at; (at = command.find("./machine")) != std::string::npos;)
      command.replace(at, 9, "'" + root_ + "'");
    for (size_t at; (at = command.find("./preview")) != std::string::npos;)
      command.replace(at, 9, "'" + preview + "'");
    const HostRun run = Host(command);
    ASSERT_EQ(run.status, 0) << command << "\n" << run.out;
    if (command.find("printer devmode") != std::string::npos) devmode = run.out;
  }
  EXPECT_NE(devmode.find("\ndmPaperSize = 9\n"), std::string::npos) << devmode;
  EXPECT_NE(devmode.find("\ndmPrintQuality = 600\n"), std::string::npos) << devmode;
  EXPECT_NE(commands.back().find("print \"NORVANE Sample\" --test-page"), std::string::npos)
      << commands.back();
  for (const char* file : {"/job.vrx", "/page-1.png", "/page-2.png"})
    EXPECT_TRUE(fs::exists(preview + file)) << file;
}

}  // namespace

// The printer's global default and the user's own, read and set as an application does
// (GetPrinterW and SetPrinterW levels 8 and 9): the user has none until one is set, and
// dropping it leaves the global one.
TEST_F(DevmodeTest, DefaultsShowsAndSetsTheGlobalAndTheUsersOwn) {
  const std::string global = "global default (level 8): 1236 bytes";
  HostRun shown = Host(M() + "printer defaults Sample");
  ASSERT_EQ(shown.status, 0) << shown.out;
  EXPECT_NE(shown.out.find(global), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("the user's own default (level 9): none"), std::string::npos)
      << shown.out;

  const std::string file = dir_ + "/own.devmode";
  ASSERT_EQ(Devmode("--out '" + file + "'").status, 0);
  HostRun set = Host(M() + "printer defaults Sample --user '" + file + "'");
  ASSERT_EQ(set.status, 0) << set.out;
  EXPECT_NE(set.out.find("SetPrinterW level 9: done"), std::string::npos) << set.out;
  EXPECT_NE(set.out.find("the user's own default (level 9): 1236 bytes"), std::string::npos)
      << set.out;

  HostRun dropped = Host(M() + "printer defaults Sample --drop-user");
  ASSERT_EQ(dropped.status, 0) << dropped.out;
  EXPECT_NE(dropped.out.find("the user's own default (level 9): none"), std::string::npos)
      << dropped.out;
  EXPECT_NE(dropped.out.find(global), std::string::npos) << dropped.out;

  EXPECT_NE(Host(M() + "printer defaults").status, 0);
  EXPECT_NE(Host(M() + "printer defaults Sample --user '" + dir_ + "/missing'").status, 0);
}
