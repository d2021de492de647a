// Driver and printer installation on the stand-in machine (see vrax_install.h). Copies only
// into the machine's driver folder; never writes outside the machine.
#include "tools/install/vrax_install.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/module.h"
#include "vxp/printui.h"
#include "vxp/text.h"

namespace vrax_install {
namespace {

namespace fs = std::filesystem;

// The path is taken only for a count from 1 to 4096; a zero or larger count gives an empty string,
// which PlaceFile treats as a failed mapping.
std::string LinuxPath(const std::u16string& windows_path) {
  char buf[4096];
  DWORD n = VxpMapPath(windows_path.c_str(), buf, sizeof buf);
  return n && n <= sizeof buf ? std::string(buf) : std::string();
}

// A new write, so an installed model description always gets a new file time.
DWORD PlaceFile(const DriverFile& f, const std::u16string& dir, std::string& what) {
  std::string to = LinuxPath(dir + u"\\" + f.name);
  if (to.empty()) {
    what = "cannot place a driver file";
    return GetLastError();
  }
  // These calls report through `ec` instead of throwing. The results of the first two are not
  // looked at: a folder or old file they could not deal with shows up when the target is opened or
  // copied to.
  std::error_code ec;
  fs::create_directories(fs::path(to).parent_path(), ec);
  // copy_file without options refuses an existing target, so a reinstall over the same name
  // depends on this removal.
  fs::remove(to, ec);
  if (f.source.empty()) {
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << f.content;
    // The flush pushes buffered bytes out while the stream can still be tested; an error met only
    // when the destructor closes the file would go unnoticed. A failed open is caught here too.
    if (out.flush()) return ERROR_SUCCESS;
  } else if (fs::copy_file(f.source, to, ec)) {
    return ERROR_SUCCESS;
  }
  what = "cannot copy " + (f.source.empty() ? std::string("a driver file") : f.source);
  return ERROR_CANTWRITE;
}

// The generated modules, or the shipped English strings when no generated module is there.
void AddResourceModules(const std::string& data_dir, const std::string& uires_dir,
                        std::vector<DriverFile>& files) {
  // The "us" module decides for the whole set: once it is there the shipped strings are not used,
  // and the other modules are added only if present.
  if (!uires_dir.empty() && fs::is_regular_file(uires_dir + "/QX19R1us.DLL")) {
    for (const char16_t* module : kResourceModules) {
      const std::u16string name = module;
      // Narrowing unit by unit is enough because the names in kResourceModules are plain ASCII.
      const std::string file(name.begin(), name.end());
      if (fs::is_regular_file(uires_dir + "/" + file))
        files.push_back({uires_dir + "/" + file, name, ""});
    }
    return;
  }
  if (fs::is_regular_file(data_dir + "/strings_us.res"))
    files.push_back({data_dir + "/strings_us.res", kResourceModule, ""});
}

}  // namespace

DWORD SetDefaultDevmode(HANDLE printer, DEVMODEW* devmode) {
  DWORD needed = 0;
  // The first call has no buffer and is made only for the size it leaves in `needed`; a size still
  // zero afterwards is taken as the failure.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<uint8_t> record(needed);
  if (!needed || !GetPrinterW(printer, 2, record.data(), needed, &needed)) return GetLastError();
  // Only the device mode pointer is swapped; the other settings go back as they were read. The
  // record's strings lie inside `record`, so it must live until SetPrinterW returns.
  reinterpret_cast<PRINTER_INFO_2W*>(record.data())->pDevMode = devmode;
  return SetPrinterW(printer, 2, record.data(), 0) ? ERROR_SUCCESS : GetLastError();
}

DWORD CheckPrinterName(const std::u16string& name, std::string& why) {
  // `why` doubles as the verdict at the end, so text left from an earlier call would make a good
  // name fail.
  why.clear();
  if (name.empty()) {
    why = "a printer name cannot be empty";
  } else if (name.size() > kMaxPrinterNameChars) {
    why = "a printer name holds at most " + std::to_string(kMaxPrinterNameChars) + " characters";
  } else {
    for (char16_t c : name) {
      if (c == u',' || c == u'\\' || c < 32) {
        why = "a printer name cannot hold ',', '\\' or control characters";
        break;
      }
    }
  }
  return why.empty() ? ERROR_SUCCESS : ERROR_INVALID_PRINTER_NAME;
}

std::vector<DriverFile> BuildFiles(const std::string& gr_lib, const std::string& ui_lib,
                                   const std::string& exc_lib, const std::string& data_dir,
                                   const std::string& model_path, const std::string& spl_lib,
                                   const std::string& uires_dir) {
  // The order matters: three libraries at 0 to 2 put the model at kModelFileIndex, 3. Add new
  // files after the model.
  std::vector<DriverFile> files = {
      {gr_lib, u"VRAXGR.DLL", ""},
      {ui_lib, u"VRAXUI.DLL", ""},
      {exc_lib, u"VRAXEXC.DLL", ""},
  };
  std::string base = fs::path(model_path).filename().string();
  // One UTF-16 unit per UTF-8 byte is always room enough, since no character needs more units than
  // bytes. A two-byte letter gives one unit, and the resize below cuts off the spare one.
  std::u16string model_name(base.size(), u'\0');
  int n = MultiByteToWideChar(CP_UTF8, 0, base.data(), static_cast<int>(base.size()),
                              model_name.data(), static_cast<int>(model_name.size()));
  model_name.resize(n > 0 ? static_cast<size_t>(n) : 0);
  files.push_back({model_path, model_name, ""});
  if (fs::is_regular_file(data_dir + "/QX19D172.ini"))
    files.push_back({data_dir + "/QX19D172.ini", kDefaultsIni, ""});
  if (fs::is_regular_file(data_dir + "/QXINST.INI"))
    files.push_back({data_dir + "/QXINST.INI", kInstallerIni, ""});
  // The shipped settings files: the default bundle, presets and quality files. Sorted,
  // so the driver folder's list does not depend on the directory's order.
  std::vector<fs::path> shipped;
  // With an error code, a data folder that is missing or cannot be opened yields an empty
  // iteration instead of an exception, so the list simply lacks the shipped settings.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(data_dir, ec)) {
    const std::string ext = entry.path().extension().string();
    // ... and the colour profiles (.vcm) the settings ini lists.
    if (entry.is_regular_file() &&
        (ext == ".vsb" || ext == ".vst" || ext == ".vsd" || ext == ".vsq" || ext == ".vcm"))
      shipped.push_back(entry.path());
  }
  std::sort(shipped.begin(), shipped.end());
  for (const fs::path& path : shipped) {
    const std::string file = path.filename().string();
    files.push_back({path.string(), std::u16string(file.begin(), file.end()), ""});
  }
  AddResourceModules(data_dir, uires_dir, files);
  files.push_back({spl_lib, kSpoolLibraryFile, ""});
  return files;
}

std::u16string DriverDirectory() {
  WCHAR dir[MAX_PATH] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir),
                                  sizeof dir, &needed))
    return std::u16string();
  // The subfolder 3 goes with cVersion = 3 in the driver record that InstallPrinter registers;
  // change both or neither.
  return std::u16string(dir) + u"\\3";
}

void FillPublicDefaults(DEVMODEW& dm, const char16_t* printer) {
  // The zeroing also ends the device name: the loop copies at most CCHDEVICENAME - 1 units, and a
  // null `printer` leaves the name empty. dmDriverExtra stays 0, so no private data is announced.
  std::memset(&dm, 0, sizeof dm);
  for (size_t i = 0; printer && printer[i] && i < CCHDEVICENAME - 1; ++i)
    dm.dmDeviceName[i] = printer[i];
  dm.dmSpecVersion = 0x401;
  dm.dmDriverVersion = 0x400;
  dm.dmSize = sizeof(DEVMODEW);
  // The bits mark orientation, paper size, copies, source, quality, colour, duplex, y resolution
  // and TrueType option as set. The scale and form name below are filled in without their bits.
  dm.dmFields = 0x7F03;
  dm.dmOrientation = 1;
  dm.dmPaperSize = 9;  // A4
  dm.dmScale = 100;
  dm.dmCopies = 1;
  dm.dmDefaultSource = 7;  // automatic
  dm.dmPrintQuality = 600;
  dm.dmColor = 1;
  dm.dmDuplex = 1;
  dm.dmYResolution = 600;
  dm.dmTTOption = 3;
  const char16_t form[] = u"A4";
  std::memcpy(dm.dmFormName, form, sizeof form);
  dm.dmICMMethod = dm.dmICMIntent = dm.dmMediaType = dm.dmDitherType = 1;
}

DWORD InstallPrinter(const Request& r, std::string& what) {
  if (DWORD err = CheckPrinterName(r.printer, what); err != ERROR_SUCCESS) return err;
  std::u16string dir = DriverDirectory();
  if (dir.empty()) {
    what = "no driver folder";
    return GetLastError();
  }
  if (r.replace) {
    std::u16string name = r.printer;
    PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    if (OpenPrinterW(name.data(), &h, &pd)) {
      BOOL ok = DeletePrinter(h);
      // The error is saved before ClosePrinter, which may overwrite it.
      DWORD err = GetLastError();
      ClosePrinter(h);
      if (!ok) {
        what = "cannot remove the old printer";
        return err;
      }
    }
  }
  // The files go first because the driver record below names their paths. A failure here or later
  // returns at once and leaves the earlier steps in place, including a removed printer.
  for (const auto& f : r.files)
    if (DWORD err = PlaceFile(f, dir, what); err != ERROR_SUCCESS) return err;

  // The driver record: every installed file that is not one of the named ones is dependent.
  std::u16string driver = r.driver, env = u"Windows x64", raw = u"RAW";
  // The Windows structures take pointers to writable text, so these are local copies, and they
  // must outlive the calls that use them.
  std::u16string gr = dir + u"\\" + r.graphicsFile, ui = dir + u"\\" + r.uiFile;
  std::u16string data = dir + u"\\" + r.dataFile;
  std::u16string help = r.helpFile.empty() ? std::u16string() : dir + u"\\" + r.helpFile;
  // A list of names, each ended by a null, with one more null closing the list:
  // "VRAXEXC.DLL\0QXINST.INI\0\0". The nulls are added as characters because appending a u"\0"
  // literal would add nothing.
  std::u16string deps;
  for (const auto& f : r.files)
    if (f.name != r.graphicsFile && f.name != r.uiFile && f.name != r.dataFile &&
        f.name != r.helpFile)
      deps += f.name + u'\0';
  deps += u'\0';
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
    what = "cannot register the driver";
    return GetLastError();
  }

  std::u16string printer = r.printer, port = kPortName, proc = u"WinPrint";
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = printer.data();
  pi.pPortName = port.data();
  pi.pDriverName = driver.data();
  pi.pPrintProcessor = proc.data();
  pi.pDatatype = raw.data();
  pi.pDevMode = nullptr;  // the driver gives the default
  pi.Attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_QUEUED;
  pi.Priority = pi.DefaultPriority = 1;
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (!h) {
    what = "cannot create the printer";
    return GetLastError();
  }
  // AddPrinterW returns an open handle; the printer stays when it is closed.
  ClosePrinter(h);
  return ERROR_SUCCESS;
}

}  // namespace vrax_install
