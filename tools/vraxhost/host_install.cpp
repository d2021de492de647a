// vraxhost commands around the spooler's install of a printer through its driver: what
// `printer add` left, a printer renamed, a connection to a print server's printer added. The
// host calls the spooler only, as an administrator's tool does; the spooler calls the driver.
// Each step is printed with what it returned.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/install/vrax_install.h"
#include "tools/vraxhost/host.h"
#include "vxp/errors.h"
#include "vxp/printui.h"
#include "vxp/spool.h"
#include "vxp/user.h"

namespace host {
namespace {

constexpr char16_t kVraxPrinterNameValue[] = u"VRAXPrinterName";
constexpr size_t kNameChars = 261;

HANDLE OpenForAdmin(const std::u16string& name) {
  HANDLE h = nullptr;
  std::u16string copy = name;
  PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ALL_ACCESS};
  return OpenPrinterW(copy.data(), &h, &pd) ? h : nullptr;
}

// Splits "\\SERVER\NAME"; false for anything else.
bool SplitConnectionName(const std::string& full, std::string& server, std::string& printer) {
  if (full.size() < 5 || full[0] != '\\' || full[1] != '\\') return false;
  const size_t slash = full.find('\\', 2);
  if (slash == std::string::npos || slash == 2 || slash + 1 >= full.size()) return false;
  if (full.find('\\', slash + 1) != std::string::npos) return false;
  server = full.substr(2, slash - 2);
  printer = full.substr(slash + 1);
  return true;
}

// The printer data value the driver keeps the name under which it set the printer up; empty
// when it cannot be read.
std::u16string SetUpName(HANDLE h) {
  std::u16string value = kVraxPrinterNameValue, text(kNameChars, u'\0');
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(h, value.data(), &type, reinterpret_cast<LPBYTE>(text.data()),
                      static_cast<DWORD>(text.size() * sizeof(char16_t)), &needed) != ERROR_SUCCESS)
    return std::u16string();
  return std::u16string(text.c_str());
}

// The driver's next use of a printer, as an application's: a device mode asked for with no
// input. The driver's entry checks its set-up first. True when the driver answered.
bool UseThroughDriver(HANDLE h) {
  const LONG size = DocumentPropertiesW(nullptr, h, nullptr, nullptr, nullptr, 0);
  if (size < static_cast<LONG>(sizeof(DEVMODEW))) return false;
  std::vector<uint8_t> out(static_cast<size_t>(size));
  return DocumentPropertiesW(nullptr, h, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                             nullptr, DM_OUT_BUFFER) == IDOK;
}

}  // namespace

int ReportInstalledPrinter(const std::string& name) {
  HANDLE h = OpenForAdmin(Wide(name));
  if (!h) {
    ReportError("printer installed, but cannot open \"" + name + "\"", GetLastError());
    return kExitFailed;
  }
  // The driver's set-up of the new printer leaves its name in the printer data.
  const bool done = SetUpName(h) == Wide(name);
  std::printf("driver set-up: %s\n", done ? "done" : "not done");
  // The default device mode the spooler asked the driver for.
  DWORD size = 0;
  GetPrinterW(h, 2, nullptr, 0, &size);
  std::vector<uint8_t> info(size);
  const DEVMODEW* dm = nullptr;
  if (size && GetPrinterW(h, 2, info.data(), size, &size))
    dm = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
  if (dm && dm->dmDriverExtra > 0)
    std::printf("default device mode stored (%u bytes)\n",
                unsigned{dm->dmSize} + unsigned{dm->dmDriverExtra});
  else
    std::printf("default device mode: none from the driver\n");
  ClosePrinter(h);
  if (HANDLE use = OpenForUse(name)) {
    PrintBatchSection(name, "after");
    PrintListCounts(use);
    ClosePrinter(use);
  }
  return done && dm ? kExitOk : kExitFailed;
}

int CmdPrinterRename(const Options& opt, const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "vraxhost: printer rename needs the old and the new name\n");
    return kExitUsage;
  }
  const std::string& old_name = args[0];
  const std::string& new_name = args[1];
  std::string why;
  if (vrax_install::CheckPrinterName(Wide(new_name), why) != ERROR_SUCCESS) {
    std::fprintf(stderr, "vraxhost: printer rename: \"%s\": %s\n", new_name.c_str(), why.c_str());
    return kExitFailed;
  }
  if (!UseMachine(opt)) return kExitFailed;

  HANDLE h = OpenForAdmin(Wide(old_name));
  if (!h) {
    ReportError("printer \"" + old_name + "\"", GetLastError());
    return kExitFailed;
  }
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<uint8_t> info(needed);
  std::u16string wide_new = Wide(new_name);
  DWORD err = ERROR_SUCCESS;
  if (needed == 0 || !GetPrinterW(h, 2, info.data(), needed, &needed)) {
    err = GetLastError();
  } else {
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    pi->pPrinterName = wide_new.data();
    if (!SetPrinterW(h, 2, info.data(), 0)) err = GetLastError();
  }
  ClosePrinter(h);
  if (err != ERROR_SUCCESS) {
    ReportError("cannot rename \"" + old_name + "\" to \"" + new_name + "\"", err);
    return kExitFailed;
  }

  // The driver follows the rename at its next use of the printer under the new name.
  h = OpenForAdmin(wide_new);
  if (!h) {
    ReportError("renamed, but cannot open \"" + new_name + "\"", GetLastError());
    return kExitFailed;
  }
  const std::u16string was = SetUpName(h);
  const bool used = UseThroughDriver(h);
  const std::u16string now = SetUpName(h);
  ClosePrinter(h);
  if (!used) {
    ReportError("renamed, but the driver did not answer for \"" + new_name + "\"", GetLastError());
    return kExitFailed;
  }
  if (was != now && now == wide_new)
    std::printf("renamed %s to %s; printer data moved to %s\n", old_name.c_str(),
                new_name.c_str(), new_name.c_str());
  else
    std::printf("renamed %s to %s; nothing to move\n", old_name.c_str(), new_name.c_str());
  return kExitOk;
}

int CmdPrinterConnect(const Options& opt, const std::vector<std::string>& args) {
  std::string full;
  bool create = false;
  for (const std::string& a : args) {
    if (a == "--create") {
      create = true;
    } else if (full.empty() && a.rfind("--", 0) != 0) {
      full = a;
    } else {
      std::fprintf(stderr, "vraxhost: printer connect: unexpected '%s'\n", a.c_str());
      return kExitUsage;
    }
  }
  std::string server, name;
  if (!SplitConnectionName(full, server, name)) {
    std::fprintf(stderr, "vraxhost: printer connect needs \\\\SERVER\\NAME\n");
    return kExitUsage;
  }
  if (!UseMachine(opt)) return kExitFailed;

  std::u16string wide_full = Wide(full);
  if (!AddPrinterConnectionW(wide_full.data())) {
    const DWORD err = GetLastError();
    if (err != ERROR_INVALID_PRINTER_NAME || !create) {
      if (err == ERROR_INVALID_PRINTER_NAME)
        std::fprintf(stderr, "vraxhost: printer connect: no printer %s on %s\n", name.c_str(),
                     server.c_str());
      else
        ReportError("cannot connect to " + full, err);
      return kExitFailed;
    }
    // The server's printer, made with the driver this machine has installed.
    std::u16string wide_server = Wide(server), wide_name = Wide(name);
    std::u16string driver = vrax_install::kDefaultDriver, port = u"nul:";
    std::u16string processor = u"winprint", datatype = u"RAW";
    PRINTER_INFO_2W info{};
    info.pPrinterName = wide_name.data();
    info.pDriverName = driver.data();
    info.pPortName = port.data();
    info.pPrintProcessor = processor.data();
    info.pDatatype = datatype.data();
    if (!VxpAddServerPrinter(wide_server.c_str(), &info)) {
      ReportError("cannot create printer " + name + " on " + server, GetLastError());
      return kExitFailed;
    }
    std::printf("server printer created\n");
    if (!AddPrinterConnectionW(wide_full.data())) {
      ReportError("cannot connect to " + full, GetLastError());
      return kExitFailed;
    }
  }
  std::printf("connection added\n");

  HANDLE h = OpenForAdmin(wide_full);
  if (!h) {
    ReportError("connection \"" + full + "\"", GetLastError());
    return kExitFailed;
  }
  // The spooler told the driver of the connection; the driver's first use of it runs the
  // client set-up.
  const bool used = UseThroughDriver(h);
  std::printf("client set-up: %s\n", used ? "done" : "failed");
  ClosePrinter(h);
  return used ? kExitOk : kExitFailed;
}

}  // namespace host
