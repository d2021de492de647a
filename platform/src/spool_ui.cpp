// The spooler's calls into a printer's user-interface library: the document-properties call
// without a dialog and the device capabilities. Each call loads the printer's configuration
// file, resolves the export, calls it with no spooler lock held and frees the library.
#include "platform/src/spool_internal.h"
#include "vxp/printui.h"

// Not built yet: the calls fail until the spooler loads the library.
VXP_API LONG DocumentPropertiesW(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return -1;
}

VXP_API int DeviceCapabilitiesW(LPCWSTR, LPCWSTR, WORD, LPWSTR, const DEVMODEW*) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return -1;
}
