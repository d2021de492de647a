// The property-sheet entry points: what works without a sheet host (the merge without a
// dialog, the sizes, the permission check) and the answers of a missing sheet host.
#include "ui64/engine/ui_entry.h"

// Placeholders until the entry points are built: every call fails.
LONG UiDocumentPropertySheets(PROPSHEETUI_INFO*, LPARAM) { return -1; }
LONG UiDevicePropertySheets(PROPSHEETUI_INFO*, LPARAM) { return -1; }
LONG UiDocumentProperties(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD) { return -1; }
LONG UiAdvancedDocumentProperties(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*) { return FALSE; }
LONG UiRunDocumentProperties(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD) { return -1; }
LONG UiCallCommonPropertySheet(HWND, PFN_DrvDocumentPropertySheets, LPARAM, DWORD*) {
  return -1;
}
BOOL UiPrinterProperties(HWND, HANDLE) { return FALSE; }
int UiCheckContextDevmode(DriverContext*) { return 1; }
