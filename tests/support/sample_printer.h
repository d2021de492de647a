// The sample printer on a test machine, installed the way vraxhost installs it: the built
// driver libraries and the shipped data files copied into the driver folder under their
// Windows names, the driver record, then a local printer. By default the printer is bare: the
// spooler's calls into the driver are skipped for the install and the printer gets the public
// default device mode, so a test sees only what it wrote itself. driverSetsUp installs it as
// vraxhost does (initialise event, the driver's default device mode, upgrade on a replace).
// Needs a current machine (vrax_test::MachineTest). Never touches files outside that machine.
#pragma once

#include <string>
#include <vector>

#include "tests/support/test_machine.h"
#include "tools/install/vrax_install.h"
#include "vxp/spool.h"
#include "vxp/types.h"

namespace vrax_test {

inline constexpr char16_t kSampleDriverName[] = u"NORVANE VX-C4500 VRAX";
inline constexpr char16_t kSampleHelpFile[] = u"QX19R1us.HLP";

struct SamplePrinterOptions {
  std::u16string driverName = kSampleDriverName;
  // Registered as the driver's pHelpFile (a small file is placed in the driver folder);
  // empty: the driver has no help file, as vraxhost installs it.
  std::u16string helpFile = kSampleHelpFile;
  // The spooler has the driver set the printer up, as for every printer vraxhost adds.
  bool driverSetsUp = false;
};

// Installs as vrax_install::InstallPrinter does, but bare: the spooler makes none of its calls
// into the driver for this install (VxpSkipDriverSetUp), and the printer gets the public
// default device mode of this build (FillPublicDefaults). ERROR_SUCCESS or an error with what.
DWORD InstallBarePrinter(const vrax_install::Request& request, std::string& what);

// Installs the driver (once per machine and driver name; again replaces the record) and the
// printer. True on success; a failure is also reported to GoogleTest with its reason.
bool InstallSamplePrinter(const char16_t* name, const SamplePrinterOptions& options = {});

// The Windows path of the driver folder the sample driver is installed in, without a trailing
// backslash ("C:\WINDOWS\system32\spool\drivers\x64\3").
std::u16string SampleDriverDirectory();

// Opens a printer; null when refused. The caller closes it (or uses SamplePrinterTest).
HANDLE OpenSamplePrinter(const char16_t* name, ACCESS_MASK access = PRINTER_ALL_ACCESS);

// A machine with the sample printer "Sample" installed and open (printer_, all access).
class SamplePrinterTest : public MachineTest {
 protected:
  static constexpr char16_t kPrinter[] = u"Sample";
  void SetUp() override;
  void TearDown() override;
  // Opens another handle that is closed at the end of the test.
  HANDLE Open(const char16_t* name, ACCESS_MASK access = PRINTER_ALL_ACCESS);

  HANDLE printer_ = nullptr;
  std::vector<HANDLE> handles_;
};

}  // namespace vrax_test
