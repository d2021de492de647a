// vraxhost printer caps: the sample printer's capabilities as the spooler's DeviceCapabilitiesW
// gives them, the refusals, and the usage.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/build_paths.h"
#include "tests/tools/host_fixture.h"

namespace {

using host_test::Host;
using host_test::HostRun;

// Runs the caps command against a machine that each test sets up with the printer "Sample", and
// judges it by exit status and by text found in the output. The fixture adds nothing of its own:
// machine, command prefix and root folder come from the shared base. The last test swaps a driver
// library between adding the printer and asking for its capabilities.
class HostCapsTest : public host_test::HostTest {};

TEST_F(HostCapsTest, SamplePrinterListsWhatItsModelOffers) {
  MachineWithPrinter("Sample");
  HostRun r = Host(M() + "printer caps Sample");
  ASSERT_EQ(r.status, 0) << r.out;
  // Each string is searched for on its own, so sections may come in any order, but a multi-line
  // string pins its heading, its count and the order of its rows. Versions are in hex here: 0x401
  // is the 1025 that the device-mode listing shows as dmSpecVersion.
  for (const char* line : {
           "printer Sample (NORVANE VX-C4500 VRAX)\n",
           "papers (7):\n"
           "  9     A4            210.0 x 297.0 mm\n"
           "  1     Letter        215.9 x 279.4 mm\n"
           "  8     A3            297.0 x 420.0 mm\n"
           "  5     Legal         215.9 x 355.6 mm\n"
           "  13    B5            182.0 x 257.0 mm\n"
           "  11    A5            148.0 x 210.0 mm\n"
           "  3     Tabloid       279.4 x 431.8 mm\n",
           "paper sources (4):\n"
           "  7     Auto Select\n"
           "  1     Tray 1\n"
           "  3     Tray 2\n"
           "  282   Bypass Tray\n",
           "resolutions: 600 x 600 dpi, 1200 x 1200 dpi\n",
           "media loaded: none\n",
           "pages per sheet: 1, 2, 4, 9, 16\n",
           "copies: up to 999\n",
           "landscape: turned 90 degrees\n",
           // The largest length is the custom-size limit shown in whole tenths of a millimetre.
           "custom sizes: 139.7 x 139.7 mm to 305.0 x 458.0 mm\n",
           "print rate: not stated\n",
           "device mode: 220 + 1016 bytes, version 0x401, driver 0x400\n",
       })
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin:\n" << r.out;
  // Only the presence of these keys is checked; their values are left open.
  for (const char* key : {"duplex: ", "collate: ", "staple: ", "colour: "})
    EXPECT_NE(r.out.find(key), std::string::npos) << key;
}

TEST_F(HostCapsTest, RefusalsAndUsage) {
  MachineWithPrinter("Sample");
  struct Case {
    const char* args;
    int status;
    const char* says;
  };
  // Status 1 is a well-formed command that fails, 2 a wrong command line; a second name gets the
  // same message as none.
  for (Case c : {Case{"printer caps NoSuch", 1, "no such printer"},
                 Case{"printer caps", 2, "needs a printer name"},
                 Case{"printer caps Sample Other", 2, "needs a printer name"}}) {
    HostRun r = Host(M() + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
}

// A driver whose user-interface library answers nothing (here: has no capability entry).
TEST_F(HostCapsTest, ADriverWithoutCapabilitiesFails) {
  MachineWithPrinter("Sample");
  // The printer is set up first, so the file already exists and copy_file would throw without
  // overwrite_existing.
  host_test::fs::copy_file(std::string(VRAX_FAKES_DIR) + "/fake_module.so",
                           root_ + "/drive/c/WINDOWS/system32/spool/drivers/x64/3/VRAXUI.DLL",
                           host_test::fs::copy_options::overwrite_existing);
  HostRun r = Host(M() + "printer caps Sample");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("the printer's driver answers no capabilities"), std::string::npos)
      << r.out;
}

}  // namespace
