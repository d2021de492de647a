// The spooler's printer events (connections added and deleted, a printer initialised or
// deleted) and the upgrade of a printer's driver.
#include "ui64/engine/ui_entry.h"

// Will run the event's handler; every event succeeds until then.
BOOL UiPrinterEvent(LPWSTR, INT, DWORD, LPARAM) { return TRUE; }

int UiOnAddConnection(LPWSTR) { return 1; }
int UiOnDeleteConnection(LPWSTR) { return 1; }
int UiOnInitializePrinter(LPWSTR) { return 1; }
int UiOnDeletePrinter(LPWSTR) { return 1; }

// Will revert to the spooler's rights and give the caller's back.
HANDLE UiRevertToSelf() { return nullptr; }
BOOL UiImpersonateClient(HANDLE) { return FALSE; }

// Will rewrite the driver's file names of the printer.
BOOL UiUpgradePrinter(DWORD, LPBYTE) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
int UiUpgradeStoredSettings(HANDLE, DriverContext*) { return 0; }
