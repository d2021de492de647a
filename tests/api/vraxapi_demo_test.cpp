// The example program run as an application would run it: a separate process on a machine
// with the sample printer, loading VRAXEXC.DLL through the platform.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/api/api_child_run.h"
#include "tests/support/build_paths.h"
#include "tests/support/sample_printer.h"
#include "vxp/profile.h"

namespace {

using DemoRun = api_test::ChildRun;

class VraxApiDemoTest : public vrax_test::SamplePrinterTest {
 protected:
  // The demo with args (shell-quoted by the caller) on this machine, or with no machine.
  DemoRun Demo(const std::string& args, bool with_machine = true) {
    std::string cmd =
        with_machine ? "VRAX_MACHINE='" + machine_.root() + "' " : "env -u VRAX_MACHINE ";
    cmd += std::string(VRAX_DEMO_EXE) + " " + args;
    return api_test::RunChild(cmd);
  }
  static void SetIniLevel(const char16_t* value) { api_test::SetSampleIniLevel(value); }
};

bool Has(const std::string& out, const std::string& line) { return api_test::OutputHas(out, line); }

// The number after `prefix` in out, or -1.
long NumberAfter(const std::string& out, const std::string& prefix) {
  const size_t at = out.find(prefix);
  if (at == std::string::npos) return -1;
  return std::strtol(out.c_str() + at + prefix.size(), nullptr, 10);
}

TEST_F(VraxApiDemoTest, RunsTheSessionOnTheSamplePrinter) {
  struct Case {
    const char16_t* ini;
    const char* args;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {u"16", "Sample",
       {"VRAXDrvCheckAPIVer: 16", "VRAXDrvEnable: open", "VRAXDrvInit(16): 1",
        "VRAXDrvGetCaps(0, NULL): 64", "VRAXDrvGetCaps(0, list): 64",
        "VRAXDrvGetLastError: 0", "VRAXDrvDisable: 1"}},
      // No level named: level 3, short lists, no last error kept.
      {nullptr, "Sample",
       {"VRAXDrvCheckAPIVer: 3", "VRAXDrvEnable: open", "VRAXDrvInit(16): 1",
        "VRAXDrvGetCaps(0, NULL): 32", "VRAXDrvGetCaps(0, list): 32",
        "supported status ids: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 "
        "25 26 27 28 29 30 31 32 33 34 35",
        "VRAXDrvGetLastError: -1", "VRAXDrvDisable: 1"}},
      // The application asks for less than the printer offers.
      {u"16", "Sample 5", {"VRAXDrvInit(5): 1", "VRAXDrvGetCaps(0, NULL): 32",
                           "VRAXDrvGetLastError: -1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    SetIniLevel(c.ini);
    const DemoRun r = Demo(c.args);
    EXPECT_EQ(r.status, 0) << r.out;
    for (const std::string& line : c.lines) {
      EXPECT_TRUE(Has(r.out, line)) << line << "\n" << r.out;
    }
    // The device mode is asked for by size first; a copy names the printer.
    EXPECT_TRUE(Has(r.out, "VRAXDrvGetDevmode(0x4, NULL): 1236")) << r.out;
    EXPECT_TRUE(Has(r.out, "device mode: dmDeviceName \"Sample\" dmSize 220 dmDriverExtra 1016"))
        << r.out;
  }
}

TEST_F(VraxApiDemoTest, SetsAndReadsBackThroughTheNamedItems) {
  SetIniLevel(u"16");
  const DemoRun r = Demo("Sample");
  EXPECT_EQ(r.status, 0) << r.out;
  // The paper the demo chose reads back, with its size in 0.1 mm.
  const long paper = NumberAfter(r.out, "VRAXDrvSetStatus(PAPER_SIZE, ");
  ASSERT_GT(paper, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "VRAXDrvSetStatus(PAPER_SIZE, " + std::to_string(paper) + "): 0"))
      << r.out;
  EXPECT_EQ(NumberAfter(r.out, "paper size reads: "), paper) << r.out;
  EXPECT_NE(NumberAfter(r.out, "paper size reads: "), NumberAfter(r.out, "paper size now: "));
  // The change list names the other items a set changed, never the duplex item it was told.
  const size_t duplex = r.out.find("duplex changes:");
  ASSERT_NE(duplex, std::string::npos) << r.out;
  const std::string changes = r.out.substr(duplex, r.out.find('\n', duplex) - duplex) + " ";
  EXPECT_EQ(changes.find(" 15 "), std::string::npos) << changes;
  for (const char* line : {
           "VRAXDrvGetCaps(MAX_COPIES): 999", "VRAXDrvSetStatus(COPIES, 3): 0", "copies read: 3",
           // The capability reports no duplex unit; the set still succeeds and the type it
           // asked for reads back (turning duplex on keeps the binding asked for).
           "VRAXDrvGetCaps(DUPLEX): 0", "VRAXDrvSetStatus(DUPLEX, type 2, on): 0",
           "duplex reads: type 2, switch 1, margins 0 / 0 (0.1 mm)",
           // The settings session: a refused value answers 1 with the old value back.
           "ExcGetExclusive: open", "ExcSetCommandBase: 0",
           "ExcUpdateCommand(@PJL SET COPIES = 100000 ): 1", "  change: @PJL SET COPIES = 1 ",
       }) {
    EXPECT_TRUE(Has(r.out, line)) << line << "\n" << r.out;
  }
}

TEST_F(VraxApiDemoTest, ReportsWhatFails) {
  struct Case {
    const char* args;
    bool withMachine;
    int status;
    const char* text;
  };
  const Case cases[] = {
      {"'No such printer'", true, 1, "VRAXDrvEnable: failed\n"},
      {"", true, 2, "usage: vraxapi_demo PRINTER [LEVEL]"},
      {"Sample 17", true, 2, "LEVEL is 0 to 16"},
      {"Sample x", true, 2, "LEVEL is 0 to 16"},
      {"Sample", false, 2, "set VRAX_MACHINE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const DemoRun r = Demo(c.args, c.withMachine);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
  }
}

}  // namespace
