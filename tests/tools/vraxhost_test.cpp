// The host program end to end: a fresh machine, the sample printer installed the way a printer
// installer does it, and clear failures for a bad root, an unknown printer and a missing model.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/build_paths.h"
#include "tests/tools/host_fixture.h"

namespace {

using host_test::Host;
using host_test::HostRun;
using host_test::HostTest;
namespace fs = std::filesystem;

TEST_F(HostTest, InstallsTheSamplePrinter) {
  HostRun init = Host("machine init '" + root_ + "'");
  ASSERT_EQ(init.status, 0) << init.out;
  HostRun add = Host(M() + "printer add 'NORVANE Sample'");
  ASSERT_EQ(add.status, 0) << add.out;

  std::string drivers = root_ + "/drive/c/WINDOWS/system32/spool/drivers/x64/3/";
  for (const char* f : {"VRAXUI.DLL", "VRAXGR.DLL", "VRAXEXC.DLL", "QX19M170.VMD", "QX19D172.ini"})
    EXPECT_TRUE(fs::is_regular_file(drivers + f)) << f;

  HostRun show = Host(M() + "printer show 'norvane sample'");
  ASSERT_EQ(show.status, 0) << show.out;
  for (const char* text : {"NORVANE Sample", "VRAXGR.DLL", "VRAXUI.DLL", "QX19M170.VMD",
                           "VRAXEXC.DLL", "LPT1:", "NORVANE VX-C4500 VRAX"})
    EXPECT_NE(show.out.find(text), std::string::npos) << text << "\n" << show.out;
  // The device settings the driver's store holds, by field name, with their stores.
  size_t settings = show.out.find("Device settings");
  ASSERT_NE(settings, std::string::npos) << show.out;
  for (const char* field : {"vdmPrinterMemory ", "vdmTray1Paper ", "vdmPrnMethod ",
                            "vdmLockInfoLockInfo ", "vdmActionSecurity "})
    EXPECT_NE(show.out.find(field, settings), std::string::npos) << field << "\n" << show.out;

  HostRun list = Host(M() + "printer list");
  ASSERT_EQ(list.status, 0) << list.out;
  EXPECT_NE(list.out.find("NORVANE Sample"), std::string::npos) << list.out;

  // A second install of the same name needs --replace; with it the printer comes back.
  EXPECT_NE(Host(M() + "printer add 'NORVANE Sample'").status, 0);
  HostRun again = Host(M() + "printer add 'NORVANE Sample' --replace");
  EXPECT_EQ(again.status, 0) << again.out;
}

struct FailCase {
  const char* name;
  std::string args;  // after the machine option
  const char* says;
};

TEST_F(HostTest, FailsClearly) {
  ASSERT_EQ(Host("machine init '" + root_ + "'").status, 0);
  const FailCase cases[] = {
      {"unknown printer", "printer show 'No Such Printer'", "no such printer"},
      {"missing model", "printer add X --model '" + dir_ + "/missing.VMD'", "not found"},
      {"no name", "printer add", "needs a printer name"},
      {"unknown command", "printer fly", "unknown command"},
  };
  for (const auto& c : cases) {
    HostRun r = Host(M() + c.args);
    EXPECT_NE(r.status, 0) << c.name;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.name << ": " << r.out;
  }
  HostRun bad = Host("--machine '" + dir_ + "/nowhere' printer list");
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.out.find("is not a machine"), std::string::npos) << bad.out;
}

// A model description that does not compile to a usable model is refused with the reason, and
// nothing of the printer or its driver is installed.
TEST_F(HostTest, RefusesAModelThatIsNoModel) {
  ASSERT_EQ(Host("machine init '" + root_ + "'").status, 0);
  auto write = [&](const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
  };
  const std::string paper =
      "*OpenUI *QLX_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n"
      "*QLX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPER_A4: \"A4\"\n"
      "*DefaultQLX_IDC_PRESET_CHOICE_PAPERSIZE: IDS_PAPER_A4\n"
      "*CloseUI: *QLX_IDC_PRESET_CHOICE_PAPERSIZE\n";
  const std::string colour =
      "*OpenUI *QLX_IDC_PRESET_CHOICE_COLOR: PickOne\n"
      "*QLX_IDC_PRESET_CHOICE_COLOR IDS_COLOR_AUTO: \"Auto\"\n"
      "*CloseUI: *QLX_IDC_PRESET_CHOICE_COLOR\n";
  const FailCase cases[] = {
      {"a text file", "printer add X --model /etc/passwd", "no FileVersion"},
      {"no feature", "printer add X --model '" + write("a.VMD", "*FileVersion: 7.60\n") + "'",
       "no feature"},
      {"no paper", "printer add X --model '" + write("b.VMD", "*FileVersion: 7.60\n" + colour) + "'",
       "no paper-size feature"},
      {"no version", "printer add X --model '" + write("c.VMD", paper) + "'", "no FileVersion"},
  };
  for (const auto& c : cases) {
    HostRun r = Host(M() + c.args);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.name << ": " << r.out;
    EXPECT_NE(r.out.find("nothing installed"), std::string::npos) << c.name << ": " << r.out;
  }
  HostRun list = Host(M() + "printer list");
  EXPECT_NE(list.out.find("no printers"), std::string::npos) << list.out;
  EXPECT_FALSE(fs::exists(root_ + "/drive/c/WINDOWS/system32/spool/drivers/x64/3/passwd"));
  EXPECT_FALSE(fs::exists(root_ + "/drive/c/WINDOWS/system32/spool/drivers/x64/3/VRAXUI.DLL"));

  // The smallest usable model is taken.
  HostRun ok = Host(M() + "printer add Y --model '" +
                    write("d.VMD", "*FileVersion: 7.60\n" + paper) + "'");
  EXPECT_EQ(ok.status, 0) << ok.out;
}

// A name the spooler would refuse is refused up front with the rule, not as a missing printer.
TEST_F(HostTest, SaysWhyAPrinterNameIsRefused) {
  ASSERT_EQ(Host("machine init '" + root_ + "'").status, 0);
  for (const char* name : {"'A,B'", "'Server\\Name'", "''"}) {
    HostRun r = Host(M() + "printer add " + name);
    EXPECT_NE(r.status, 0) << name;
    EXPECT_EQ(r.out.find("no such printer"), std::string::npos) << name << ": " << r.out;
    EXPECT_NE(r.out.find("printer name"), std::string::npos) << name << ": " << r.out;
  }
  HostRun comma = Host(M() + "printer add 'A,B'");
  EXPECT_NE(comma.out.find("cannot hold ','"), std::string::npos) << comma.out;
  HostRun list = Host(M() + "printer list");
  EXPECT_NE(list.out.find("no printers"), std::string::npos) << list.out;
}

// Init on a folder that holds a machine keeps it, and says so.
TEST_F(HostTest, InitKeepsAnExistingMachine) {
  HostRun first = Host("machine init '" + root_ + "'");
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_NE(first.out.find("new machine"), std::string::npos) << first.out;
  ASSERT_EQ(Host(M() + "printer add Kept").status, 0);
  HostRun again = Host("machine init '" + root_ + "'");
  ASSERT_EQ(again.status, 0) << again.out;
  EXPECT_NE(again.out.find("existing machine kept"), std::string::npos) << again.out;
  EXPECT_NE(Host(M() + "printer list").out.find("Kept"), std::string::npos);
  EXPECT_NE(Host("--help").out.find("keeps what is there"), std::string::npos);
}

}  // namespace

namespace {

// Printing through the drawing host, with the recording fake in place of the renderer: the
// test page in raster mode gives one PNG per page, as does a text file in vector mode; a file
// that cannot be read fails clearly.
TEST_F(HostTest, PrintsThroughTheDrawingHost) {
  ASSERT_EQ(Host("machine init '" + root_ + "'").status, 0);
  ASSERT_EQ(Host(M() + "printer add P").status, 0);
  std::string drivers = root_ + "/drive/c/WINDOWS/system32/spool/drivers/x64/3/";
  fs::copy_file(std::string(VRAX_FAKES_DIR) + "/fake_render_driver.so", drivers + "VRAXGR.DLL",
                fs::copy_options::overwrite_existing);

  setenv("VRAX_FAKE_DRV_RASTER", "1", 1);
  HostRun raster = Host(M() + "printer print P --out '" + dir_ + "/tp'");
  unsetenv("VRAX_FAKE_DRV_RASTER");
  ASSERT_EQ(raster.status, 0) << raster.out;
  EXPECT_NE(raster.out.find("2 page(s) printed in raster mode"), std::string::npos) << raster.out;
  EXPECT_GT(fs::file_size(dir_ + "/tp-1.png"), 1000u);
  EXPECT_GT(fs::file_size(dir_ + "/tp-2.png"), 1000u);

  std::ofstream(dir_ + "/note.txt") << "hello\nprinter\n";
  HostRun text = Host(M() + "printer print P '" + dir_ + "/note.txt' --out '" + dir_ + "/t'");
  ASSERT_EQ(text.status, 0) << text.out;
  EXPECT_NE(text.out.find("1 page(s) printed in vector mode"), std::string::npos) << text.out;
  EXPECT_GT(fs::file_size(dir_ + "/t-1.png"), 100u);  // the engine's rendering of the page

  HostRun missing = Host(M() + "printer print P '" + dir_ + "/missing.txt'");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("the document could not be started"), std::string::npos)
      << missing.out;
  HostRun usage = Host(M() + "printer print");
  EXPECT_EQ(usage.status, 2);
}

}  // namespace

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(HostTest, ExportsAndImportsAPrintersSettingsFile) {
  ASSERT_EQ(Host("machine init '" + root_ + "'").status, 0);
  ASSERT_EQ(Host(M() + "printer add A").status, 0);
  ASSERT_EQ(Host(M() + "printer add B").status, 0);
  const std::string file = dir_ + "/a.vst";
  HostRun out = Host(M() + "printer export A '" + file + "'");
  ASSERT_EQ(out.status, 0) << out.out;
  const std::string text = ReadAll(file);
  EXPECT_EQ(text.rfind("[NORVANE VX-C4500 VRAX]\r\nVstVersion=322\r\nVstMachine=144\r\n", 0), 0u)
      << text.substr(0, 200);
  EXPECT_EQ(text.find("Password="), std::string::npos);
  // No scratch copy is left in the machine.
  EXPECT_TRUE(fs::is_empty(root_ + "/drive/c/WINDOWS/Temp"));

  HostRun in = Host(M() + "printer import B '" + file + "'");
  EXPECT_EQ(in.status, 0) << in.out;
  EXPECT_TRUE(fs::is_empty(root_ + "/drive/c/WINDOWS/Temp"));

  // Refusals name the reason and fail.
  const std::string other = dir_ + "/other.vst";
  std::string patched = text;
  patched.replace(patched.find("VstMachine=144"), 14, "VstMachine=143");
  std::ofstream(other, std::ios::binary) << patched;
  HostRun refused = Host(M() + "printer import B '" + other + "'");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("does not match this printer"), std::string::npos) << refused.out;
  std::ofstream(other, std::ios::binary | std::ios::trunc) << std::string("\0\x01\x02", 3);
  EXPECT_EQ(Host(M() + "printer import B '" + other + "'").status, 1);
  HostRun missing = Host(M() + "printer import B '" + dir_ + "/none.vst'");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("cannot read"), std::string::npos) << missing.out;
  EXPECT_EQ(Host(M() + "printer import B").status, 2);
  EXPECT_EQ(Host(M() + "printer export Nobody '" + file + "'").status, 1);
}

// An endless input is read up to what a settings file can be; the scratch copy goes on every
// way out: the refusal, a SIGTERM while reading, and a killed run's leftover at the next run.
TEST_F(HostTest, ImportReadsAtMostASettingsFileAndLeavesNoScratchCopy) {
  ASSERT_EQ(Host("machine init '" + root_ + "'").status, 0);
  ASSERT_EQ(Host(M() + "printer add B").status, 0);
  const std::string temp = root_ + "/drive/c/WINDOWS/Temp";
  HostRun endless = Host(M() + "printer import B /dev/zero");
  EXPECT_EQ(endless.status, 1);
  EXPECT_NE(endless.out.find("larger than a settings file can be (64 MiB)"), std::string::npos)
      << endless.out;
  EXPECT_TRUE(fs::is_empty(temp));

  // Ended by SIGTERM while it waits on a pipe that never closes.
  const std::string fifo = dir_ + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 1), dup2(null, 2);
    execl(VRAX_HOST_EXE, VRAX_HOST_EXE, "--machine", root_.c_str(), "printer", "import", "B",
          fifo.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const int writer = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "[x]\r\n", 5), 5);
  bool made = false;
  for (int i = 0; i < 500 && !made; ++i) {  // the scratch copy appears once reading began
    made = !fs::is_empty(temp);
    if (!made) usleep(10000);
  }
  EXPECT_TRUE(made);
  kill(pid, SIGTERM);
  int st = 0;
  waitpid(pid, &st, 0);
  ::close(writer);
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM);
  EXPECT_TRUE(fs::is_empty(temp));

  // A run killed outright leaves its copy; the next run removes it (its process is gone).
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, &st, 0);
  const std::string left = temp + "/vraxhost-" + std::to_string(gone) + ".vst";
  std::ofstream(left) << "[x]\r\n";
  EXPECT_EQ(Host(M() + "printer export B '" + dir_ + "/b.vst'").status, 0);
  EXPECT_FALSE(fs::exists(left));
}

}  // namespace
