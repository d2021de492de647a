// vraxhost api set: one status item set through the printer's VRAXEXC.DLL as an application
// sets it, the answer, the last error and the change list printed; the refusals and the usage.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/tools/host_fixture.h"

namespace {

using host_test::Host;
using host_test::HostRun;

class HostApiSetTest : public host_test::HostTest {
 protected:
  // The printer's driver offers the top level, so the last error is kept and reported.
  void AtTopLevel() {
    std::ofstream ini(root_ + "/drive/c/WINDOWS/system32/spool/drivers/x64/3/QX19D172.ini",
                      std::ios::app | std::ios::binary);
    ini << "\r\n[VRAXAPI]\r\nVRAXAPIVer=16\r\n";
  }
};

TEST_F(HostApiSetTest, SetsThroughTheLibraryAndListsTheChanges) {
  MachineWithPrinter("Sample");
  AtTopLevel();
  HostRun r = Host(M() + "api set Sample 9 value=2");
  EXPECT_NE(r.out.find("set status 9 on Sample (level 16, record version 1, 32 bytes)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nchanged: "), std::string::npos) << r.out;
  const bool done = r.out.find("answer: 0\n") != std::string::npos;
  EXPECT_EQ(r.status, done ? 0 : 1) << r.out;
  if (!done) {
    // A refused set reports why and marks nothing.
    EXPECT_NE(r.out.find("answer: -1\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("last error: 0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("changed: none\n"), std::string::npos) << r.out;
    return;
  }
  EXPECT_NE(r.out.find("last error: 0\n"), std::string::npos) << r.out;
  // Without fields the record read back is set again, and holds.
  HostRun again = Host(M() + "api set Sample 9");
  EXPECT_EQ(again.status, 0) << again.out;
}

TEST_F(HostApiSetTest, ByteOffsetsAndNamesReachTheSameField) {
  MachineWithPrinter("Sample");
  AtTopLevel();
  HostRun by_name = Host(M() + "api set Sample 6 value=1");
  HostRun by_offset = Host(M() + "api set Sample 6 4=1");
  EXPECT_EQ(by_name.status, by_offset.status) << by_name.out << by_offset.out;
  auto answer = [](const std::string& out) { return out.substr(out.find("answer:")); };
  EXPECT_EQ(answer(by_name.out), answer(by_offset.out));
}

TEST_F(HostApiSetTest, RefusalsAndUsage) {
  MachineWithPrinter("Sample");
  struct Case {
    const char* args;
    int status;
    const char* says;
  };
  for (Case c : {Case{"api set", 2, "usage: vraxhost api set"},
                 Case{"api set Sample", 2, "usage: vraxhost api set"},
                 Case{"api set Sample nine", 2, "is not a status id"},
                 Case{"api set Sample 9 value", 2, "is not FIELD=VALUE"},
                 Case{"api set Sample 9 colour=1", 2, "unknown field 'colour'"},
                 Case{"api set Sample 9 value=x", 2, "is not a 32-bit number"},
                 Case{"api set Sample 9 value=4294967296", 2, "is not a 32-bit number"},
                 Case{"api set Sample 9 30=1", 2, "lies past the 32-byte record"},
                 Case{"api set NoSuch 9 value=1", 1, "no handle on printer 'NoSuch'"}}) {
    SCOPED_TRACE(c.args);
    HostRun r = Host(M() + c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
}

}  // namespace
