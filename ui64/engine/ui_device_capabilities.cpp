// The spooler's device capabilities: the index table, the answers that need a context of the
// printer, and those read from the printer's data and default device mode.
#include "ui64/engine/ui_entry.h"

// Will answer by the index table; no capability until then.
DWORD UiDeviceCapabilities(HANDLE, LPWSTR, WORD, void*, DEVMODEW*) {
  return static_cast<DWORD>(-1);
}

LONG UiCapsWithContext(HANDLE, WORD, void*, DEVMODEW*) { return -1; }
LONG UiCapsDuplex(HANDLE) { return -1; }
LONG UiCapsPrintRate(HANDLE) { return -1; }
LONG UiCapsFromPrinterDevmode(HANDLE) { return -1; }
int UiIsColorDevice(const DEVMODEW*, uint8_t) { return 0; }
LONG UiCapsNup(HANDLE, uint32_t*) { return -1; }
LONG UiCapsMediaReady(DriverContext*, WCHAR*) { return -1; }

int UiGetPrinterDefaultDevmode(HANDLE, DEVMODEW*) { return 0; }
