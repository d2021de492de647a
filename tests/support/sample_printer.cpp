// Installs the sample printer into the current test machine (see sample_printer.h).
#include "support/sample_printer.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/module.h"

namespace vrax_test {
namespace {

namespace fs = std::filesystem;

struct SourceFile {
  const char* source;     // Linux path: a built library or a file under data/
  const char16_t* name;   // Windows name in the driver folder
};

const SourceFile kDriverFiles[] = {
    {VRAX_GR_LIB, u"VRAXGR.DLL"},
    {VRAX_UI_LIB, u"VRAXUI.DLL"},
    {VRAX_EXC_LIB, u"VRAXEXC.DLL"},
    {VRAX_SOURCE_DIR "/data/QX19M170.VMD", u"QX19M170.VMD"},
    {VRAX_SOURCE_DIR "/data/QX19D172.ini", u"QX19D172.ini"},
    {VRAX_SOURCE_DIR "/data/strings_us.res", u"QX19R1us.DLL"},
};

std::string LinuxPath(const std::u16string& windows_path) {
  char buf[4096];
  DWORD n = VxpMapPath(windows_path.c_str(), buf, sizeof buf);
  return n && n < sizeof buf ? std::string(buf) : std::string();
}

bool PlaceFile(const std::string& from, const std::u16string& windows_path) {
  std::string to = LinuxPath(windows_path);
  if (to.empty()) {
    ADD_FAILURE() << "cannot map a driver-folder path";
    return false;
  }
  std::error_code ec;
  fs::create_directories(fs::path(to).parent_path(), ec);
  fs::remove(to, ec);
  if (from.empty()) {
    TestMachine::WriteFile(to, "help");
    return true;
  }
  if (!fs::copy_file(from, to, ec)) {
    ADD_FAILURE() << "cannot copy " << from << ": " << ec.message();
    return false;
  }
  return true;
}

void FillPublicDefaults(DEVMODEW& dm, const char16_t* printer) {
  std::memset(&dm, 0, sizeof dm);
  for (size_t i = 0; printer[i] && i < CCHDEVICENAME - 1; ++i) dm.dmDeviceName[i] = printer[i];
  dm.dmSpecVersion = 0x401;
  dm.dmDriverVersion = 0x400;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmFields = 0x7F03;
  dm.dmOrientation = 1;
  dm.dmPaperSize = 9;  // A4
  dm.dmScale = 100;
  dm.dmCopies = 1;
  dm.dmDefaultSource = 7;
  dm.dmPrintQuality = 600;
  dm.dmColor = 1;
  dm.dmDuplex = 1;
  dm.dmYResolution = 600;
  dm.dmTTOption = 3;
  const char16_t form[] = u"A4";
  std::memcpy(dm.dmFormName, form, sizeof form);
  dm.dmICMMethod = dm.dmICMIntent = dm.dmMediaType = dm.dmDitherType = 1;
}

void RunInstallHooks(const std::u16string& dir, const char16_t* name) {
  HMODULE ui = LoadLibraryW((dir + u"\\VRAXUI.DLL").c_str());
  if (!ui) return;
  using PrinterEventFn = BOOL (*)(LPWSTR, INT, DWORD, LPARAM);
  constexpr INT kPrinterEventInitialize = 6;
  std::u16string printer = name;
  if (auto ev = reinterpret_cast<PrinterEventFn>(GetProcAddress(ui, "DrvPrinterEvent")))
    ev(printer.data(), kPrinterEventInitialize, 0, 0);
  FreeLibrary(ui);
}

}  // namespace

std::u16string SampleDriverDirectory() {
  WCHAR dir[MAX_PATH] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir),
                                  sizeof dir, &needed))
    return std::u16string();
  return std::u16string(dir) + u"\\3";
}

bool InstallSamplePrinter(const char16_t* name, const SamplePrinterOptions& options) {
  std::u16string dir = SampleDriverDirectory();
  if (dir.empty()) {
    ADD_FAILURE() << "no driver folder, error " << GetLastError();
    return false;
  }
  for (const auto& f : kDriverFiles)
    if (!PlaceFile(f.source, dir + u"\\" + f.name)) return false;
  std::u16string help;
  if (!options.helpFile.empty()) {
    help = dir + u"\\" + options.helpFile;
    if (!PlaceFile(std::string(), help)) return false;
  }

  std::u16string driver = options.driverName, env = VXP_SPOOL_ENVIRONMENT, raw = u"RAW";
  std::u16string gr = dir + u"\\VRAXGR.DLL", ui = dir + u"\\VRAXUI.DLL";
  std::u16string data = dir + u"\\QX19M170.VMD";
  std::u16string deps(u"VRAXEXC.DLL\0QX19D172.ini\0QX19R1us.DLL\0\0", 38);
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = driver.data();
  di.pEnvironment = env.data();
  di.pDriverPath = gr.data();
  di.pDataFile = data.data();
  di.pConfigFile = ui.data();
  di.pHelpFile = help.empty() ? nullptr : help.data();
  di.pDependentFiles = deps.data();
  di.pDefaultDataType = raw.data();
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) {
    ADD_FAILURE() << "cannot register the sample driver, error " << GetLastError();
    return false;
  }

  std::u16string printer = name, port = u"LPT1:", proc = u"WinPrint";
  DEVMODEW dm;
  FillPublicDefaults(dm, name);
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = printer.data();
  pi.pPortName = port.data();
  pi.pDriverName = driver.data();
  pi.pPrintProcessor = proc.data();
  pi.pDatatype = raw.data();
  pi.pDevMode = &dm;
  pi.Attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_QUEUED;
  pi.Priority = pi.DefaultPriority = 1;
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (!h) {
    ADD_FAILURE() << "cannot create the sample printer, error " << GetLastError();
    return false;
  }
  ClosePrinter(h);
  if (options.runInstallHooks) RunInstallHooks(dir, name);
  return true;
}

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
  for (HANDLE h : handles_) ClosePrinter(h);
  handles_.clear();
}

HANDLE SamplePrinterTest::Open(const char16_t* name, ACCESS_MASK access) {
  HANDLE h = OpenSamplePrinter(name, access);
  if (h) handles_.push_back(h);
  return h;
}

}  // namespace vrax_test
