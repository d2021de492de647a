// vraxhost api caps run as a separate process on a machine with the sample printer: every
// capability id asked once through VRAXEXC.DLL, in order, at the printer's level, and the
// refusals.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/api/api_child_run.h"
#include "tests/support/build_paths.h"
#include "tests/support/sample_printer.h"
#include "vxp/file.h"
#include "vxp/profile.h"

namespace {

using HostRun = api_test::ChildRun;

class VraxhostApiCapsTest : public vrax_test::SamplePrinterTest {
 protected:
  HostRun Host(const std::string& args) {
    return api_test::RunChild(std::string(VRAX_HOST_EXE) + " --machine '" + machine_.root() +
                              "' " + args);
  }
  static void SetIniLevel(const char16_t* value) { api_test::SetSampleIniLevel(value); }
};

bool Has(const std::string& out, const std::string& line) { return api_test::OutputHas(out, line); }

// The ids of the "caps N" lines, in order.
std::vector<std::string> CapsIds(const std::string& out) {
  std::vector<std::string> ids;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("caps ", 0) != 0) continue;
    const size_t end = line.find_first_of(": (", 5);
    ids.push_back(line.substr(5, end - 5));
  }
  return ids;
}

TEST_F(VraxhostApiCapsTest, AsksEveryCapabilityOnceInOrder) {
  std::vector<std::string> expected;
  for (int id = 1; id <= 127; ++id) {
    if (id != 58 && id != 59 && id != 68) expected.push_back(std::to_string(id));
  }
  for (int id = 257; id <= 282; ++id) expected.push_back(std::to_string(id));
  expected.push_back("0x30000");

  struct Case {
    const char16_t* ini;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {u"16",
       {"printer Sample: interface level 16", "caps 1: 1", "caps 24: 1",
        "caps 273: 0",  // outside the supported items
        "snapshot: built, freed 1"}},
      // No level named: level 3, nothing of the later levels, no last error kept.
      {nullptr,
       {"printer Sample: interface level 3",
        "status items: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 "
        "28 29 30 31 32 33 34 35",
        "caps 1: 1", "caps 60: 0", "caps 126: 0", "caps 66: none", "caps 124: 0 x 0",
        "snapshot: built, freed 1", "last error: -1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini ? "level 16" : "level 3");
    SetIniLevel(c.ini);
    const HostRun r = Host("api caps Sample");
    EXPECT_EQ(r.status, 0) << r.out;
    for (const std::string& line : c.lines) EXPECT_TRUE(Has(r.out, line)) << line << "\n" << r.out;
    EXPECT_EQ(CapsIds(r.out), expected) << r.out;
  }
}

TEST_F(VraxhostApiCapsTest, RefusalsAndUsage) {
  struct Case {
    const char* args;
    int status;
    const char* says;
  };
  for (Case c : {Case{"api caps NoSuch", 1, "no such printer"},
                 Case{"api caps", 2, "api caps needs a printer name"},
                 Case{"api caps Sample Other", 2, "api caps needs a printer name"}}) {
    const HostRun r = Host(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
  // A driver folder without the interface library.
  const std::u16string dll = vrax_test::SampleDriverDirectory() + u"\\VRAXEXC.DLL";
  ASSERT_TRUE(DeleteFileW(dll.c_str()));
  const HostRun r = Host("api caps Sample");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("VRAXEXC.DLL does not load"), std::string::npos) << r.out;
}

}  // namespace
