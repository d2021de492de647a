// vraxhost commands: machine init and the printer commands. Installing goes through
// vrax_install, the installer the tests use too.
// Never prints a secret: printer-data values whose names mark them as secrets are masked.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/items/dm_layout.h"
#include "common/store/env_file.h"
#include "tools/install/check/vrax_model_check.h"
#include "tools/install/vrax_install.h"
#include "tools/vraxhost/host.h"
#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/spool.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// The built libraries, in the order vrax_install::BuildFiles takes them.
struct BuiltLibrary {
  // Doubles as the file name looked for when a printer is added; the full path is libs_dir,
  // folder, then this name.
  const char* built;   // file name in the build tree (under its folder)
  const char* folder;  // build folder
};
// Positions matter: printer add hands entries 0 to 3 to BuildFiles by index, so a reordered or
// inserted row would pass the wrong library.
const BuiltLibrary kLibraries[] = {
    {"vraxgr.so", "gr64"},
    {"vraxui.so", "ui64"},
    {"vraxexc.so", "exclude"},
    {"vraxspl.so", "platform"},
};

// Names of values that hold secrets (compared without case, as substrings).
const char* const kSecretMarks[] = {"password", "passwd", "pass", "usercode", "logcode",
                                    "secret", "netkey", "networkkey", "authentication", "pin"};

}  // namespace

// Only the name is lowered, so the marks themselves must stay in lower case. A match anywhere
// counts: "AdminPassword" becomes "adminpassword" and is caught by "password".
bool IsSecretName(const std::string& name) {
  std::string low;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes of non-ASCII text can be.
  for (char c : name) low.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  for (const char* m : kSecretMarks)
    if (low.find(m) != std::string::npos) return true;
  return false;
}

namespace {

const char* TypeName(DWORD type) {
  switch (type) {
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    // Types outside the list are shown as REG_NONE as well.
    default: return "REG_NONE";
  }
}

// Turns a printer-data value into one line of text. Numbers and strings get their own form; other
// types, and a REG_DWORD with fewer than 4 bytes, fall through to the hex dump.
std::string FormatValue(DWORD type, const uint8_t* data, DWORD size) {
  char tmp[64];
  switch (type) {
    case REG_DWORD:
      if (size >= 4) {
        uint32_t v;
        // Copied rather than read through a cast pointer, as the bytes need not be aligned for a
        // 32-bit value.
        std::memcpy(&v, data, 4);
        std::snprintf(tmp, sizeof tmp, "%u (0x%08x)", v, v);
        return tmp;
      }
      break;
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_MULTI_SZ: {
      // The size is in bytes, so half of it is the number of characters. The terminators are still
      // included here and are dealt with below.
      std::u16string w(reinterpret_cast<const char16_t*>(data), size / 2);
      // Zeros become bars so that a multi-string survives Narrow, which gets a plain pointer. "a",
      // "b" stored as a 0 b 0 0 turns into a|b|| and, with the trailing bars removed, prints as
      // "a|b".
      for (auto& c : w)
        if (c == 0) c = u'|';
      while (!w.empty() && w.back() == u'|') w.pop_back();
      return "\"" + Narrow(w.c_str()) + "\"";
    }
    default:
      break;
  }
  std::string hex;
  // At most 32 bytes are shown: a 40-byte value gives 64 hex digits, "..." and "(40 bytes)".
  for (DWORD i = 0; i < size && i < 32; ++i) {
    std::snprintf(tmp, sizeof tmp, "%02x", data[i]);
    hex += tmp;
  }
  if (size > 32) hex += "...";
  return hex + " (" + std::to_string(size) + " bytes)";
}

// Reads a sized record with the two-call protocol.
template <class Fn>
std::vector<uint8_t> ReadSized(Fn call) {
  DWORD needed = 0;
  // Expected to fail: with no buffer the call only reports the size it needs.
  call(nullptr, 0, &needed);
  std::vector<uint8_t> buf(needed);
  // An empty result means that nothing was needed or that the second call failed. The last error
  // is left for the caller to report.
  if (!needed || !call(buf.data(), needed, &needed)) buf.clear();
  return buf;
}

}  // namespace

// Makes a machine, or completes one: a folder that already holds a machine keeps its
// printers, drivers and settings, and only what is missing is made (scripts run this on
// every start). The message says which of the two happened.
int CmdMachineInit(const Options& opt, const std::vector<std::string>& args) {
  std::string root = args.empty() ? opt.machine : args[0];
  if (args.size() > 1) {
    std::fprintf(stderr, "vraxhost: machine init takes at most one folder\n");
    return kExitUsage;
  }
  std::error_code ec;
  // Has to be asked before VxpCreateMachine, since afterwards a new machine could not be told from
  // an old one. With the error code passed, a path that cannot be examined counts as not existing
  // instead of throwing.
  bool existed = fs::is_regular_file(fs::path(root) / VXP_MACHINE_INI, ec);
  if (!VxpCreateMachine(root.c_str())) {
    ReportError("cannot make a machine in " + root, GetLastError());
    return kExitFailed;
  }
  if (existed)
    std::printf("machine ready in %s (existing machine kept; only missing parts made)\n",
                root.c_str());
  else
    std::printf("machine ready in %s (new machine)\n", root.c_str());
  return kExitOk;
}

// Opens a printer with use access only. On failure the message is already printed and null
// returned, so callers just leave; on success the caller must call ClosePrinter.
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

// Checks run from cheap to costly: arguments, model file, libraries and printer name before
// UseMachine, then the model description, and only then the installation. A refusal at any of
// these steps leaves no printer half installed.
int CmdPrinterAdd(const Options& opt, const std::vector<std::string>& args) {
  vrax_install::Request req;
  std::string name, model = opt.data_dir + "/QX19M170.VMD";
  for (size_t i = 0; i < args.size(); ++i) {
    // An option given last, without its value, fails this test and ends in the "unexpected"
    // branch, as does a second printer name.
    if (args[i] == "--model" && i + 1 < args.size()) {
      model = args[++i];
    } else if (args[i] == "--driver" && i + 1 < args.size()) {
      req.driver = Wide(args[++i]);
    } else if (args[i] == "--replace") {
      req.replace = true;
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
  // Filled in the order of kLibraries; the loop stops at the first library that is not there, so
  // after it all paths name regular files.
  std::string libs[std::size(kLibraries)];
  for (size_t i = 0; i < std::size(kLibraries); ++i) {
    libs[i] = opt.libs_dir + "/" + kLibraries[i].folder + "/" + kLibraries[i].built;
    if (!fs::is_regular_file(libs[i])) {
      std::fprintf(stderr, "vraxhost: driver library %s not found (build first)\n",
                   libs[i].c_str());
      return kExitFailed;
    }
  }
  req.printer = Wide(name);
  std::string why;
  // The name is judged by the installer's own rule, and the text it leaves in why is shown to the
  // user.
  if (vrax_install::CheckPrinterName(req.printer, why) != ERROR_SUCCESS) {
    std::fprintf(stderr, "vraxhost: printer add: \"%s\": %s\n", name.c_str(), why.c_str());
    return kExitFailed;
  }
  if (!UseMachine(opt)) return kExitFailed;

  // The UI resource modules are generated beside the libraries (the build's uires folder).
  req.files = vrax_install::BuildFiles(libs[0], libs[1], libs[2], opt.data_dir, model, libs[3],
                                       opt.libs_dir + "/uires");
  // Appended at the end so that the positions set by BuildFiles, kModelFileIndex among them, do
  // not shift.
  req.files.push_back({"", vrax_install::kHelpFile, vrax_install::kHelpContent});
  req.helpFile = vrax_install::kHelpFile;
  // Taken only after the push_back above, which may move the vector's elements and would leave an
  // earlier reference dangling.
  const vrax_install::DriverFile& model_file = req.files[vrax_install::kModelFileIndex];
  // Checks the entry that will be installed, not the path from the command line, and stops before
  // the spooler is involved.
  if (vrax_install::CheckModelDescription(model_file, why) != ERROR_SUCCESS) {
    std::fprintf(stderr, "vraxhost: printer add: %s refused: %s; nothing installed\n",
                 model.c_str(), why.c_str());
    return kExitFailed;
  }
  // The model description serves as the driver's data file, under the name it has in the file
  // list.
  req.dataFile = model_file.name;
  // The spooler installs through the driver: AddPrinterW raises the driver's initialise event
  // and stores the default device mode the driver gives.
  PrintBatchSection(name, "before");
  std::string what;
  // On failure what holds the step that failed and becomes the start of the message. The --replace
  // hint is added only when a printer of that name already exists.
  if (DWORD err = vrax_install::InstallPrinter(req, what); err != ERROR_SUCCESS) {
    // Only add can take the old printer's place; rename never replaces a printer.
    ReportError(what + " \"" + name + "\"" +
                    (err == ERROR_PRINTER_ALREADY_EXISTS ? " (use --replace)" : ""),
                err);
    return kExitFailed;
  }
  std::printf("printer \"%s\" installed with driver \"%s\" in %s\n", name.c_str(),
              Narrow(req.driver.c_str()).c_str(), Narrow(vrax_install::DriverDirectory().c_str()).c_str());
  // The exit code of the whole command is that of this report, so a finished installation can
  // still end in failure.
  return ReportInstalledPrinter(name);
}

int CmdPrinterList(const Options& opt, const std::vector<std::string>& args) {
  (void)args;
  if (!UseMachine(opt)) return kExitFailed;
  DWORD needed = 0, count = 0;
  // Asks for the size alone. With no printers needed stays 0, the second call is skipped and count
  // is 0.
  EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed,
                &count);
  std::vector<uint8_t> buf(needed);
  // If the list grows between the two calls the buffer is too small, and the command reports the
  // error rather than a partial list.
  if (needed && !EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2,
                               buf.data(), needed, &needed, &count)) {
    ReportError("cannot list printers", GetLastError());
    return kExitFailed;
  }
  // The strings of each record lie in the same buffer, so buf must live until the printing is
  // done.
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
    // The last error is read before ClosePrinter, which could change it.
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
  // A printer may have no default device mode; the line is then left out.
  if (pi->pDevMode)
    std::printf("  DevMode:        dmSize %u, dmDriverExtra %u, paper %d, copies %d\n",
                pi->pDevMode->dmSize, pi->pDevMode->dmDriverExtra, pi->pDevMode->dmPaperSize,
                pi->pDevMode->dmCopies);

  auto d3 = ReadSized([&](LPBYTE b, DWORD n, LPDWORD need) {
    return GetPrinterDriverW(h, nullptr, 3, b, n, need);
  });
  // Driver details are optional: if they cannot be read the section is skipped and the rest still
  // shown.
  if (!d3.empty()) {
    const auto* di = reinterpret_cast<const DRIVER_INFO_3W*>(d3.data());
    std::printf("Driver files\n");
    std::printf("  DriverPath:     %s\n", Narrow(di->pDriverPath).c_str());
    std::printf("  DataFile:       %s\n", Narrow(di->pDataFile).c_str());
    std::printf("  ConfigFile:     %s\n", Narrow(di->pConfigFile).c_str());
    std::printf("  HelpFile:       %s\n", Narrow(di->pHelpFile).c_str());
    // The dependent files are one block of zero-ended names closed by an empty name, so each step
    // skips a name and its terminator. A null pointer means there are none.
    for (const char16_t* d = di->pDependentFiles; d && *d; d += std::char_traits<char16_t>::length(d) + 1)
      std::printf("  Dependent:      %s\n", Narrow(d).c_str());
  }

  std::printf("Printer data\n");
  DWORD shown = 0;
  {
    // One look at the printer's files for the whole list, as a driver call takes them.
    EnvReadScope one_look;
    DWORD max_name = 0, max_data = 0;
    // With both sizes 0 the call returns the longest name and the largest data among the values,
    // in bytes, so one pair of buffers serves the whole loop.
    EnumPrinterDataW(h, 0, nullptr, 0, &max_name, nullptr, nullptr, 0, &max_data);
    // The name size is in bytes, hence the division; the two extra characters leave room for a
    // terminator and keep the buffer from being empty.
    std::vector<char16_t> vname(max_name / 2 + 2);
    std::vector<uint8_t> vdata(max_data + 2);
    for (DWORD i = 0;; ++i) {
      DWORD name_size = 0, type = 0, data_size = 0;
      DWORD rc = EnumPrinterDataW(h, i, reinterpret_cast<LPWSTR>(vname.data()),
                                  static_cast<DWORD>(vname.size() * 2), &name_size, &type,
                                  vdata.data(), static_cast<DWORD>(vdata.size()), &data_size);
      // ERROR_NO_MORE_ITEMS is the normal end of the list.
      if (rc != ERROR_SUCCESS) break;
      std::string n = Narrow(vname.data());
      // The name decides before the value is formatted, so a secret's bytes never become text; its
      // name and type are still listed.
      std::string v = IsSecretName(n) ? "(hidden)" : FormatValue(type, vdata.data(), data_size);
      std::printf("  %-28s %-13s %s\n", n.c_str(), TypeName(type), v.c_str());
      ++shown;
    }
  }
  if (shown == 0) std::printf("  (none)\n");

  std::printf("Device settings\n");
  // Uses the handle opened above, so it must come before ClosePrinter.
  PrintDeviceSettings(h);
  ClosePrinter(h);
  return kExitOk;
}

}  // namespace host
