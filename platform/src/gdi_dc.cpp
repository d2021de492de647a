// Printer device contexts: a table of live contexts, each over a driver's surface and its
// escape hook, and ExtEscape, which hands an escape to the hook of a live context.
#include "platform/src/internal.h"
#include "vxp/gdi.h"

// Not built yet: no device context can be made, and every call fails.
VXP_API HDC VxpCreatePrinterDC(SURFOBJ*, PFN_DrvEscape) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return nullptr;
}

VXP_API BOOL DeleteDC(HDC) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}

VXP_API int ExtEscape(HDC, int, int, LPCSTR, int, LPSTR) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return 0;
}
