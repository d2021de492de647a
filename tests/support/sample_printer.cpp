// Installs the sample printer into the current test machine (see sample_printer.h).
#include "tests/support/sample_printer.h"

#include <string>

#include "tests/support/build_paths.h"
#include "tools/install/vrax_install.h"
#include "vxp/errors.h"

namespace vrax_test {

std::u16string SampleDriverDirectory() { return vrax_install::DriverDirectory(); }

// Installs with the driver's own set-up switched off and then stores a default device mode
// directly. Returns a Windows error code; on failure the text in what names the step.
DWORD InstallBarePrinter(const vrax_install::Request& request, std::string& what) {
  const BOOL skipped = VxpSkipDriverSetUp(TRUE);
  DWORD err = vrax_install::InstallPrinter(request, what);
  // Put back before the error return, so a failed install does not leave set-up switched off for
  // later printers.
  VxpSkipDriverSetUp(skipped);
  if (err != ERROR_SUCCESS) return err;
  // What the driver would have stored in its place: the public defaults of this build.
  DEVMODEW dm;
  vrax_install::FillPublicDefaults(dm, request.printer.c_str());
  HANDLE h = OpenSamplePrinter(request.printer.c_str(), PRINTER_ALL_ACCESS);
  // The last error is read at once when the open fails, before another call can replace it.
  err = h ? vrax_install::SetDefaultDevmode(h, &dm) : GetLastError();
  if (h) ClosePrinter(h);
  if (err != ERROR_SUCCESS) what = "the public default device mode was not stored";
  return err;
}

// Adds a test failure itself, so a caller needs the result only to decide whether to go on.
bool InstallSamplePrinter(const char16_t* name, const SamplePrinterOptions& options) {
  vrax_install::Request req;
  req.printer = name;
  req.driver = options.driverName;
  req.files = vrax_install::BuildFiles(VRAX_GR_LIB, VRAX_UI_LIB, VRAX_EXC_LIB,
                                       VRAX_SOURCE_DIR "/data",
                                       VRAX_SOURCE_DIR "/data/QX19M170.VMD", VRAX_SPL_LIB,
                                       VRAX_UIRES_DIR);
  // The help file has to be both copied with the driver files and named in the request; an empty
  // path means none.
  if (!options.helpFile.empty()) req.files.push_back({"", options.helpFile, "help"});
  req.helpFile = options.helpFile;
  std::string what;
  DWORD err = options.driverSetsUp ? vrax_install::InstallPrinter(req, what)
                                   : InstallBarePrinter(req, what);
  if (err != ERROR_SUCCESS) {
    ADD_FAILURE() << what << ", error " << err;
    return false;
  }
  return true;
}

// The caller owns the handle and has to close it. Null means the open failed.
HANDLE OpenSamplePrinter(const char16_t* name, ACCESS_MASK access) {
  std::u16string printer = name;
  PRINTER_DEFAULTSW pd{nullptr, nullptr, access};
  HANDLE h = nullptr;
  if (!OpenPrinterW(printer.data(), &h, &pd)) return nullptr;
  return h;
}

void SamplePrinterTest::SetUp() {
  ASSERT_TRUE(InstallSamplePrinter(kPrinter));
  printer_ = Open(kPrinter);
  ASSERT_NE(printer_, nullptr) << GetLastError();
}

void SamplePrinterTest::TearDown() {
  // Also closes printer_, because SetUp gets it through Open. A test that closed such a handle
  // itself would have it closed twice.
  for (HANDLE h : handles_) ClosePrinter(h);
  handles_.clear();
}

HANDLE SamplePrinterTest::Open(const char16_t* name, ACCESS_MASK access) {
  HANDLE h = OpenSamplePrinter(name, access);
  // Only handles that were opened are kept, so TearDown has no null to skip.
  if (h) handles_.push_back(h);
  return h;
}

}  // namespace vrax_test
