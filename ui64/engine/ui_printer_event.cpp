// The spooler's printer events (connections added and deleted, a printer initialised or
// deleted) and the upgrade of a printer's driver. The install work of an event runs with the
// spooler's own rights; an event never runs its work when those were refused, and answers FALSE
// when the caller's rights could not be had back: the thread must not go on with the spooler's.
#include <initializer_list>

#include "common/items/cap_switches.h"
#include "common/store/env_context.h"
#include "common/store/env_file.h"
#include "common/store/env_identity.h"
#include "common/store/env_log.h"
#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "ui64/engine/ui_entry.h"
#include "ui64/setup/common/inst_events.h"
#include "ui64/setup/common/inst_install.h"
#include "ui64/setup/common/inst_services.h"

namespace {

// The stamps the events' installs write: a first install, into the machine's settings ini. A
// connection is stamped also when its set-up failed; an initialised printer only when it was
// set up.
constexpr InstEventStamp kConnectionStamp{kInstStampTypeInstall, kInstStampMachine, true};
constexpr InstEventStamp kInitializeStamp{kInstStampTypeInstall, kInstStampMachine, false};

// Opens the printer with the first of accesses it grants; false when it grants none.
bool OpenWithAny(PrinterHandle& printer, LPWSTR name, std::initializer_list<ACCESS_MASK> accesses) {
  for (ACCESS_MASK access : accesses)
    if (printer.Open(name, access)) return true;
  return false;
}

// Gives the caller's rights back; false (noted) when they could not be had back.
bool GiveClientBack(HANDLE token) {
  if (UiImpersonateClient(token)) return true;
  EnvLogNote(nullptr, "events", u"the caller's rights could not be had back: event failed");
  return false;
}

// Runs handler with the spooler's rights; FALSE without running it when the spooler refuses
// them, FALSE whatever it answered when the caller's rights cannot be had back.
BOOL WithSpoolerRights(LPWSTR name, int (*handler)(LPWSTR)) {
  HANDLE token = UiRevertToSelf();
  if (!token) return FALSE;
  const int result = handler(name);
  if (!GiveClientBack(token)) return FALSE;
  return result ? TRUE : FALSE;
}

}  // namespace

BOOL UiPrinterEvent(LPWSTR name, INT event, DWORD, LPARAM) {
  switch (event) {
    case PRINTER_EVENT_ADD_CONNECTION:
      return WithSpoolerRights(name, UiOnAddConnection);
    case PRINTER_EVENT_DELETE_CONNECTION:
      // The spooler is told TRUE whatever the handler met; only a rights failure shows.
      return WithSpoolerRights(name, [](LPWSTR n) {
        UiOnDeleteConnection(n);
        return 1;
      });
    case PRINTER_EVENT_INITIALIZE:
      return UiOnInitializePrinter(name) ? TRUE : FALSE;  // it switches the rights itself
    case PRINTER_EVENT_DELETE:
      UiOnDeletePrinter(name);
      return TRUE;  // whatever the handler met, as for a deleted connection
    default:
      return TRUE;
  }
}

int UiOnAddConnection(LPWSTR name) {
  PrinterHandle printer;
  if (!OpenWithAny(printer, name, {PRINTER_ALL_ACCESS, PRINTER_READ})) return 0;
  const int result =
      InstRunInstallEvent(printer.get(), nullptr, kInstTypeConnection, kConnectionStamp,
                          CapHasBuildFeature(kCapFeatureManagementSvc) != 0);
  return result == kInstInitDone ? 1 : 0;
}

int UiOnDeleteConnection(LPWSTR name) {
  PrinterHandle printer;
  if (!OpenWithAny(printer, name, {PRINTER_ALL_ACCESS, SERVER_ALL_ACCESS, PRINTER_ACCESS_USE}))
    return 0;
  ContextHolder ctx(EnvCreateContext(printer.get(), printer.get(), kEnvFlagUi));
  if (!ctx) return 1;
  PlgJcForgetConnection(ctx.get());
  // A connection made again later is set up anew.
  const WCHAR* ini = EnvGetSettingsIniPath(ctx.get());
  if (ini && ini[0]) {
    InstWriteBatchInstallDone(ini, name, 0);
    EnvIniWriteString(name, kInstVersionKey, u"", ini);
  }
  return 1;
}

int UiOnInitializePrinter(LPWSTR name) {
  PrinterHandle printer;
  if (!printer.Open(name, PRINTER_ALL_ACCESS)) return 0;
  HANDLE token = UiRevertToSelf();
  if (!token) return 0;
  int result = 1;
  {
    EnvSharedFolderScope scope;
    // A printer of a batch install is set up by that install's own route; before NT 5 the set-up
    // runs without the global mutex.
    const bool nt5 = EnvIsNt5OrLater() != 0;
    const bool batch = InstIsBatchInstallDone(printer.get()) ||
                       (nt5 && InstHasBatchSettingsForHandle(printer.get()));
    if (!batch && InstRunInstallEvent(printer.get(), nullptr, kInstTypeInitialize,
                                      kInitializeStamp, nt5) != kInstInitDone)
      result = 0;
  }
  if (!GiveClientBack(token)) return 0;
  return result;
}

int UiOnDeletePrinter(LPWSTR name) {
  PrinterHandle printer;
  if (!OpenWithAny(printer, name, {PRINTER_ALL_ACCESS, SERVER_ALL_ACCESS, PRINTER_ACCESS_USE}))
    return 0;
  ContextHolder ctx(EnvCreateContext(printer.get(), printer.get(), kEnvFlagUi));
  if (ctx) PlgJcForgetPrinter(ctx.get());
  return 1;
}

HANDLE UiRevertToSelf() { return RevertToPrinterSelf(); }

BOOL UiImpersonateClient(HANDLE token) { return token ? ImpersonatePrinterClient(token) : FALSE; }

BOOL UiUpgradePrinter(DWORD level, LPBYTE info) {
  const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1W*>(info);
  if (level != 1 || !upgrade) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PrinterHandle printer;
  if (!printer.Open(upgrade->pPrinterName, PRINTER_ALL_ACCESS)) {
    // The spooler's own reason is replaced: the caller learns only that the name was bad.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A failed check or context leaves no last error of ours.
  if (InstResyncAtEntry(printer.get()) != 1) return FALSE;
  ContextHolder ctx(EnvCreateContext(printer.get(), printer.get(), kEnvFlagUi));
  if (!ctx) return FALSE;
  return UiUpgradeStoredSettings(printer.get(), ctx.get()) ? TRUE : FALSE;
}

int UiUpgradeStoredSettings(HANDLE printer, DriverContext* ctx) {
  return EnvWriteDriverFileNames(printer, ctx);
}
