// The spooler's device-mode conversion: the standard modes, the upgrade of an existing
// printer's device mode and the first default device mode of a printer being installed.
#include "ui64/engine/ui_entry.h"

// Will convert; refused until then (the caller keeps what it had).
BOOL UiConvertDevMode(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

int UiIsNetworkPrinterName(const WCHAR*) { return 0; }

// Will take a print server's device mode of this model; refused until then.
int UiTakeServerDevmode(DriverContext*, const DEVMODEW*, DEVMODEW*) { return 0; }
