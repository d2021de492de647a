// vraxhost commands: machine init and the printer commands. Installs the driver the way a
// printer installer does: files into the driver folder, the driver record, then the printer.
// Never prints a secret: printer-data values whose names mark them as secrets are masked.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host.h"
#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/module.h"
#include "vxp/spool.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// The default driver of the sample printer: first model of the driver's model list.
const char kDefaultDriver[] = "NORVANE VX-C4500 VRAX";
const char kDefaultModel[] = "QX19M170.VMD";   // sample model description in data/
const char kDefaultsIni[] = "QX19D172.ini";    // shipped defaults
const char kResourceSource[] = "strings_us.res";
const char kResourceModule[] = "QX19R1us.DLL"; // UI resource module, language "us"
const char kPortName[] = "LPT1:";

struct DriverFile {
  const char* built;    // file name in the build tree (under its folder)
  const char* folder;   // build folder
  const char* windows;  // name in the driver folder
};
const DriverFile kLibraries[] = {
    {"vraxgr.so", "gr64", "VRAXGR.DLL"},
    {"vraxui.so", "ui64", "VRAXUI.DLL"},
    {"vraxexc.so", "exclude", "VRAXEXC.DLL"},
};

// Names of printer-data values that hold secrets (compared without case, as substrings).
const char* const kSecretMarks[] = {"password", "passwd", "pass", "usercode", "secret",
                                    "netkey", "networkkey", "authentication", "pin"};

bool IsSecretName(const std::string& name) {
  std::string low;
  for (char c : name) low.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  for (const char* m : kSecretMarks)
    if (low.find(m) != std::string::npos) return true;
  return false;
}

std::string DriverDirectory() {
  WCHAR dir[MAX_PATH] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir),
                                  sizeof dir, &needed))
    return std::string();
  return Narrow(dir) + "\\3";
}

std::string LinuxPathOf(const std::string& windows_path) {
  std::u16string w = Wide(windows_path);
  char buf[4096];
  DWORD n = VxpMapPath(w.c_str(), buf, sizeof buf);
  return n && n <= sizeof buf ? std::string(buf) : std::string();
}

// Copies a Linux file into the machine; a new write gives the copy a new file time.
bool InstallFile(const std::string& from, const std::string& driver_dir,
                 const std::string& windows_name) {
  std::string to = LinuxPathOf(driver_dir + "\\" + windows_name);
  if (to.empty()) {
    ReportError("cannot place " + windows_name, GetLastError());
    return false;
  }
  std::error_code ec;
  fs::create_directories(fs::path(to).parent_path(), ec);
  fs::remove(to, ec);
  if (!fs::copy_file(from, to, ec)) {
    std::fprintf(stderr, "vraxhost: cannot copy %s: %s\n", from.c_str(), ec.message().c_str());
    return false;
  }
  return true;
}

// The public default device mode of this driver build, used until the driver supplies its own.
void FillPublicDefaults(DEVMODEW& dm, const std::u16string& printer) {
  std::memset(&dm, 0, sizeof dm);
  for (size_t i = 0; i < printer.size() && i < CCHDEVICENAME - 1; ++i) dm.dmDeviceName[i] = printer[i];
  dm.dmSpecVersion = 0x401;
  dm.dmDriverVersion = 0x400;
  dm.dmSize = sizeof(DEVMODEW);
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

// Lets the installed UI library take part in the install when it offers the entry points:
// the printer-initialise event and the driver's own default device mode.
void RunDriverInstallHooks(const std::string& driver_dir, std::u16string printer) {
  std::u16string lib = Wide(driver_dir + "\\VRAXUI.DLL");
  HMODULE ui = LoadLibraryW(lib.c_str());
  if (!ui) return;
  using PrinterEventFn = BOOL (*)(LPWSTR, INT, DWORD, LPARAM);
  using ConvertFn = BOOL (*)(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD);
  constexpr INT kPrinterEventInitialize = 6;
  constexpr DWORD kCdmDriverDefault = 4;
  if (auto ev = reinterpret_cast<PrinterEventFn>(GetProcAddress(ui, "DrvPrinterEvent")))
    ev(printer.data(), kPrinterEventInitialize, 0, 0);
  if (auto conv = reinterpret_cast<ConvertFn>(GetProcAddress(ui, "DrvConvertDevMode"))) {
    LONG size = 0;
    conv(printer.data(), nullptr, nullptr, &size, kCdmDriverDefault);
    if (size >= static_cast<LONG>(sizeof(DEVMODEW)) && size < (1 << 20)) {
      std::vector<uint8_t> dm(static_cast<size_t>(size));
      if (conv(printer.data(), nullptr, reinterpret_cast<DEVMODEW*>(dm.data()), &size,
               kCdmDriverDefault)) {
        PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        if (OpenPrinterW(printer.data(), &h, &pd)) {
          DWORD needed = 0;
          GetPrinterW(h, 2, nullptr, 0, &needed);
          std::vector<uint8_t> buf(needed);
          if (needed && GetPrinterW(h, 2, buf.data(), needed, &needed)) {
            auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
            info->pDevMode = reinterpret_cast<DEVMODEW*>(dm.data());
            SetPrinterW(h, 2, buf.data(), 0);
          }
          ClosePrinter(h);
        }
      }
    }
  }
  FreeLibrary(ui);
}

const char* TypeName(DWORD type) {
  switch (type) {
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: return "REG_NONE";
  }
}

std::string FormatValue(DWORD type, const uint8_t* data, DWORD size) {
  char tmp[64];
  switch (type) {
    case REG_DWORD:
      if (size >= 4) {
        uint32_t v;
        std::memcpy(&v, data, 4);
        std::snprintf(tmp, sizeof tmp, "%u (0x%08x)", v, v);
        return tmp;
      }
      break;
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_MULTI_SZ: {
      std::u16string w(reinterpret_cast<const char16_t*>(data), size / 2);
      for (auto& c : w)
        if (c == 0) c = u'|';
      while (!w.empty() && w.back() == u'|') w.pop_back();
      return "\"" + Narrow(w.c_str()) + "\"";
    }
    default:
      break;
  }
  std::string hex;
  for (DWORD i = 0; i < size && i < 32; ++i) {
    std::snprintf(tmp, sizeof tmp, "%02x", data[i]);
    hex += tmp;
  }
  if (size > 32) hex += "...";
  return hex + " (" + std::to_string(size) + " bytes)";
}

HANDLE OpenForUse(const std::string& name) {
  std::u16string w = Wide(name);
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(w.data(), &h, &pd)) {
    ReportError("printer \"" + name + "\"", GetLastError());
    return nullptr;
  }
  return h;
}

// Reads a sized record with the two-call protocol.
template <class Fn>
std::vector<uint8_t> ReadSized(Fn call) {
  DWORD needed = 0;
  call(nullptr, 0, &needed);
  std::vector<uint8_t> buf(needed);
  if (!needed || !call(buf.data(), needed, &needed)) buf.clear();
  return buf;
}

}  // namespace

int CmdMachineInit(const Options& opt, const std::vector<std::string>& args) {
  std::string root = args.empty() ? opt.machine : args[0];
  if (args.size() > 1) {
    std::fprintf(stderr, "vraxhost: machine init takes at most one folder\n");
    return kExitUsage;
  }
  if (!VxpCreateMachine(root.c_str())) {
    ReportError("cannot make a machine in " + root, GetLastError());
    return kExitFailed;
  }
  std::printf("machine ready in %s\n", root.c_str());
  return kExitOk;
}

int CmdPrinterAdd(const Options& opt, const std::vector<std::string>& args) {
  std::string name, model = opt.data_dir + "/" + kDefaultModel, driver = kDefaultDriver;
  bool replace = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--model" && i + 1 < args.size()) {
      model = args[++i];
    } else if (args[i] == "--driver" && i + 1 < args.size()) {
      driver = args[++i];
    } else if (args[i] == "--replace") {
      replace = true;
    } else if (name.empty() && args[i].rfind("--", 0) != 0) {
      name = args[i];
    } else {
      std::fprintf(stderr, "vraxhost: printer add: unexpected '%s'\n", args[i].c_str());
      return kExitUsage;
    }
  }
  if (name.empty()) {
    std::fprintf(stderr, "vraxhost: printer add needs a printer name\n");
    return kExitUsage;
  }
  if (!fs::is_regular_file(model)) {
    std::fprintf(stderr, "vraxhost: model description %s not found\n", model.c_str());
    return kExitFailed;
  }
  for (const auto& lib : kLibraries) {
    if (!fs::is_regular_file(opt.libs_dir + "/" + lib.folder + "/" + lib.built)) {
      std::fprintf(stderr, "vraxhost: driver library %s/%s/%s not found (build first)\n",
                   opt.libs_dir.c_str(), lib.folder, lib.built);
      return kExitFailed;
    }
  }
  if (!UseMachine(opt)) return kExitFailed;

  std::string dir = DriverDirectory();
  if (dir.empty()) {
    ReportError("no driver folder", GetLastError());
    return kExitFailed;
  }
  std::u16string wname = Wide(name);
  if (replace) {
    PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    if (OpenPrinterW(wname.data(), &h, &pd)) {
      if (!DeletePrinter(h)) ReportError("cannot remove the old printer", GetLastError());
      ClosePrinter(h);
    }
  }

  // The driver files, under their Windows names.
  for (const auto& lib : kLibraries)
    if (!InstallFile(opt.libs_dir + "/" + lib.folder + "/" + lib.built, dir, lib.windows))
      return kExitFailed;
  std::string model_name = fs::path(model).filename().string();
  if (!InstallFile(model, dir, model_name)) return kExitFailed;
  std::vector<std::string> dependents = {"VRAXEXC.DLL"};
  struct Extra {
    const char* source;
    const char* windows;
  };
  const Extra extras[] = {{kDefaultsIni, kDefaultsIni}, {kResourceSource, kResourceModule}};
  for (const auto& e : extras) {
    std::string src = opt.data_dir + "/" + e.source;
    if (!fs::is_regular_file(src)) continue;  // shipped as later parts of the driver land
    if (!InstallFile(src, dir, e.windows)) return kExitFailed;
    dependents.push_back(e.windows);
  }

  // The driver record.
  std::u16string wdriver = Wide(driver), env = u"Windows x64", raw = u"RAW";
  std::u16string gr = Wide(dir + "\\VRAXGR.DLL"), ui = Wide(dir + "\\VRAXUI.DLL");
  std::u16string data = Wide(dir + "\\" + model_name);
  std::u16string deps;
  for (const auto& d : dependents) deps += Wide(d) + u'\0';
  deps += u'\0';
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = wdriver.data();
  di.pEnvironment = env.data();
  di.pDriverPath = gr.data();
  di.pDataFile = data.data();
  di.pConfigFile = ui.data();
  di.pHelpFile = nullptr;
  di.pDependentFiles = deps.data();
  di.pDefaultDataType = raw.data();
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) {
    ReportError("cannot register driver \"" + driver + "\"", GetLastError());
    return kExitFailed;
  }

  // The printer, with its port and default device mode.
  std::u16string port = Wide(kPortName), proc = u"WinPrint";
  DEVMODEW dm;
  FillPublicDefaults(dm, wname);
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = wname.data();
  pi.pPortName = port.data();
  pi.pDriverName = wdriver.data();
  pi.pPrintProcessor = proc.data();
  pi.pDatatype = raw.data();
  pi.pDevMode = &dm;
  pi.Attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_QUEUED;
  pi.Priority = pi.DefaultPriority = 1;
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (!h) {
    ReportError("cannot create printer \"" + name + "\"", GetLastError());
    return kExitFailed;
  }
  ClosePrinter(h);
  RunDriverInstallHooks(dir, wname);
  std::printf("printer \"%s\" installed with driver \"%s\" in %s\n", name.c_str(),
              driver.c_str(), dir.c_str());
  return kExitOk;
}

int CmdPrinterList(const Options& opt, const std::vector<std::string>& args) {
  (void)args;
  if (!UseMachine(opt)) return kExitFailed;
  DWORD needed = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed,
                &count);
  std::vector<uint8_t> buf(needed);
  if (needed && !EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2,
                               buf.data(), needed, &needed, &count)) {
    ReportError("cannot list printers", GetLastError());
    return kExitFailed;
  }
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  for (DWORD i = 0; i < count; ++i)
    std::printf("%s\t%s\t%s\n", Narrow(info[i].pPrinterName).c_str(),
                Narrow(info[i].pDriverName).c_str(), Narrow(info[i].pPortName).c_str());
  if (count == 0) std::printf("no printers\n");
  return kExitOk;
}

int CmdPrinterShow(const Options& opt, const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "vraxhost: printer show needs one printer name\n");
    return kExitUsage;
  }
  if (!UseMachine(opt)) return kExitFailed;
  HANDLE h = OpenForUse(args[0]);
  if (!h) return kExitFailed;

  auto p2 = ReadSized([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(h, 2, b, n, need); });
  if (p2.empty()) {
    ReportError("cannot read printer \"" + args[0] + "\"", GetLastError());
    ClosePrinter(h);
    return kExitFailed;
  }
  const auto* pi = reinterpret_cast<const PRINTER_INFO_2W*>(p2.data());
  std::printf("Printer\n");
  std::printf("  Name:           %s\n", Narrow(pi->pPrinterName).c_str());
  std::printf("  Server:         %s\n", Narrow(pi->pServerName).c_str());
  std::printf("  Share:          %s\n", Narrow(pi->pShareName).c_str());
  std::printf("  Port:           %s\n", Narrow(pi->pPortName).c_str());
  std::printf("  Driver:         %s\n", Narrow(pi->pDriverName).c_str());
  std::printf("  Comment:        %s\n", Narrow(pi->pComment).c_str());
  std::printf("  Location:       %s\n", Narrow(pi->pLocation).c_str());
  std::printf("  PrintProcessor: %s\n", Narrow(pi->pPrintProcessor).c_str());
  std::printf("  Datatype:       %s\n", Narrow(pi->pDatatype).c_str());
  std::printf("  Attributes:     0x%08x\n", pi->Attributes);
  std::printf("  Status:         0x%08x\n", pi->Status);
  std::printf("  Jobs:           %u\n", pi->cJobs);
  if (pi->pDevMode)
    std::printf("  DevMode:        dmSize %u, dmDriverExtra %u, paper %d, copies %d\n",
                pi->pDevMode->dmSize, pi->pDevMode->dmDriverExtra, pi->pDevMode->dmPaperSize,
                pi->pDevMode->dmCopies);

  auto d3 = ReadSized([&](LPBYTE b, DWORD n, LPDWORD need) {
    return GetPrinterDriverW(h, nullptr, 3, b, n, need);
  });
  if (!d3.empty()) {
    const auto* di = reinterpret_cast<const DRIVER_INFO_3W*>(d3.data());
    std::printf("Driver files\n");
    std::printf("  DriverPath:     %s\n", Narrow(di->pDriverPath).c_str());
    std::printf("  DataFile:       %s\n", Narrow(di->pDataFile).c_str());
    std::printf("  ConfigFile:     %s\n", Narrow(di->pConfigFile).c_str());
    std::printf("  HelpFile:       %s\n", Narrow(di->pHelpFile).c_str());
    for (const char16_t* d = di->pDependentFiles; d && *d; d += std::char_traits<char16_t>::length(d) + 1)
      std::printf("  Dependent:      %s\n", Narrow(d).c_str());
  }

  std::printf("Printer data\n");
  DWORD max_name = 0, max_data = 0;
  EnumPrinterDataW(h, 0, nullptr, 0, &max_name, nullptr, nullptr, 0, &max_data);
  std::vector<char16_t> vname(max_name / 2 + 2);
  std::vector<uint8_t> vdata(max_data + 2);
  DWORD shown = 0;
  for (DWORD i = 0;; ++i) {
    DWORD name_size = 0, type = 0, data_size = 0;
    DWORD rc = EnumPrinterDataW(h, i, reinterpret_cast<LPWSTR>(vname.data()),
                                static_cast<DWORD>(vname.size() * 2), &name_size, &type,
                                vdata.data(), static_cast<DWORD>(vdata.size()), &data_size);
    if (rc != ERROR_SUCCESS) break;
    std::string n = Narrow(vname.data());
    std::string v = IsSecretName(n) ? "(hidden)" : FormatValue(type, vdata.data(), data_size);
    std::printf("  %-28s %-13s %s\n", n.c_str(), TypeName(type), v.c_str());
    ++shown;
  }
  if (shown == 0) std::printf("  (none)\n");
  ClosePrinter(h);
  return kExitOk;
}

}  // namespace host
