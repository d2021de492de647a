// The printer behind a handle and its driver files. Placeholder until they are built: the
// printer never reopens and no driver file is found.
#include "exclude/api_internal.h"

int32_t ApiReopenPrinter(DriverContext*, HANDLE*, PRINTER_DEFAULTSW*) { return 0; }

uint32_t ApiGetDriverIniPath(HANDLE, WCHAR* out, uint32_t capacity) {
  if (out && capacity) out[0] = 0;
  return 0;
}

uint32_t ApiGetDriverDirectory(HANDLE, WCHAR* out, uint32_t capacity) {
  if (out && capacity) out[0] = 0;
  return 0;
}

int32_t ApiReadPrinterIniInt(HANDLE, const WCHAR*, const WCHAR*, int32_t fallback) {
  return fallback;
}

int32_t ApiReadFunc1(HANDLE, const WCHAR*, const WCHAR*) { return 0; }

int32_t ApiHasFunc1Bit0(DriverContext*) { return 0; }

int32_t ApiHasFunc1Bit1(DriverContext*) { return 0; }

int32_t ApiHasFunc1Bit2(DriverContext*) { return 0; }

int32_t ApiHasFunc1Bits(DriverContext*, uint32_t) { return 0; }

int32_t ApiRefreshBidiState(DriverContext*, int32_t) { return 0; }
