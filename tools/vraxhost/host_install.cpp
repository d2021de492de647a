// vraxhost commands that play the spooler's install events on the driver's common library (the
// interface build the host links): a printer renamed, a connection to a print server's printer
// added, and the events after `printer add`. Each step is printed with its result; a failed
// install names its first failed step.
#include <cstdio>
#include <string>
#include <vector>

#include "common/items/dm_layout.h"
#include "common/store/env_context.h"
#include "tools/install/vrax_install.h"
#include "tools/vraxhost/host.h"
#include "ui64/setup/common/inst_events.h"
#include "ui64/setup/common/inst_install.h"
#include "vxp/errors.h"
#include "vxp/spool.h"

namespace host {
namespace {

// The step each named install result stands for, and what it sets up.
struct FailedStep {
  int result;
  const char* step;
  const char* what;
};
const FailedStep kFailedSteps[] = {
    {kInstInitFailedDataFolder, "3", "data folder"},
    {kInstInitFailedCustomFuncs, "4", "custom functions"},
    {kInstInitFailedHelpFile, "9", "help file"},
    {kInstInitFailedLists, "11", "lists"},
    {kInstInitFailedIdentity, "12", "identity"},
    {kInstInitFailedBidiSection, "13", "bidi section"},
    {kInstInitFailedDefaultFiles, "14", "default files"},
    {kInstInitFailedSettingsBundle, "14.3", "settings bundle"},
    {kInstInitFailedDeviceItems, "17", "device items"},
    {kInstInitFailedLogFile, "18", "log file"},
    {kInstInitFailedDevmode, "19", "device mode"},
    {kInstInitFailedLockGroups, "22", "lock groups"},
};

// "set up", "no context", or "step N failed (what)".
std::string InstallResultText(int result) {
  if (result == kInstInitDone) return "set up";
  if (result == kInstInitNoContext) return "no context";
  for (const FailedStep& s : kFailedSteps)
    if (s.result == result) return std::string("step ") + s.step + " failed (" + s.what + ")";
  return "failed (result " + std::to_string(result) + ")";
}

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

}  // namespace

int PlayInstallEvents(const std::string& name) {
  const std::u16string wide = Wide(name);
  HANDLE h = OpenForAdmin(wide);
  if (!h) {
    ReportError("printer installed, but cannot open \"" + name + "\"", GetLastError());
    return kExitFailed;
  }
  PrintBatchSection(h, "before");
  // The initialise event: a batch install sets the printer up through its own route.
  if (!InstIsBatchInstallDone(h) && !InstHasBatchSettingsForHandle(h)) {
    const int result = InstRunInstallEvent(
        h, nullptr, kInstTypeInitialize,
        InstEventStamp{kInstStampTypeInstall, kInstStampMachine, false}, true);
    std::printf("initialise event: %s\n", InstallResultText(result).c_str());
    if (result != kInstInitDone) {
      ClosePrinter(h);
      return kExitFailed;
    }
  }
  // The first default device mode, which the spooler stores as the printer's default. A
  // printer made for a remote client stamps the machine copy only.
  const int type =
      InstHasBatchSettingsForHandle(h) ? kInstTypeBatchConversion : kInstTypeFirstDefault;
  const int16_t target = wide.find(kInstClientNameMarker) != std::u16string::npos
                             ? kInstStampMachine
                             : kInstStampMachineFirst;
  std::vector<uint8_t> devmode(DmGetDevmodeSize());
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  const int result = InstRunInstallEvent(
      h, dm, type, InstEventStamp{kInstStampTypeInstall, target, false}, true);
  DWORD err = ERROR_SUCCESS;
  if (result == kInstInitDone) err = vrax_install::SetDefaultDevmode(h, dm);
  ClosePrinter(h);
  if (result != kInstInitDone) {
    std::printf("first default device mode: %s\n", InstallResultText(result).c_str());
    return kExitFailed;
  }
  if (err != ERROR_SUCCESS) {
    ReportError("printer installed, but its default device mode could not be stored", err);
    return kExitFailed;
  }
  std::printf("default device mode stored (%u bytes)\n", DmGetDevmodeSize());
  if (HANDLE use = OpenForUse(name)) {
    PrintBatchSection(use, "after");
    PrintListCounts(use);
    ClosePrinter(use);
  }
  return kExitOk;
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
  int moved = 0;
  {
    HostContext ctx(h);
    if (!ctx.get()) {
      ReportError("renamed, but no context for \"" + new_name + "\"", GetLastError());
      ClosePrinter(h);
      return kExitFailed;
    }
    moved = InstSyncRenamedPrinter(ctx.get());
  }
  ClosePrinter(h);
  if (moved == 1)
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
  // The spooler's add-connection event (its stamp is written even when the install failed),
  // then the check the driver's first entry makes: it runs the client set-up.
  const int event = InstRunInstallEvent(h, nullptr, kInstTypeConnection,
                                        InstEventStamp{kInstStampTypeInstall, kInstStampMachine,
                                                       true},
                                        true);
  std::printf("add-connection event: %s\n", InstallResultText(event).c_str());
  const int entry = InstResyncAtEntry(h);
  std::printf("client set-up: %s\n", entry == 1 ? "done" : "failed");
  ClosePrinter(h);
  return event == kInstInitDone && entry == 1 ? kExitOk : kExitFailed;
}

}  // namespace host
