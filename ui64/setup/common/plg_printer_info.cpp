// The printer record the plug-in bridges hand to their plug-ins (the printer name of a
// connection).
#include "ui64/setup/common/inst_services.h"
#include "vxp/memory.h"
#include "vxp/spool.h"

PRINTER_INFO_2W* PlgGetPrinterInfo(HANDLE printer, DWORD level) {
  if (!printer || level != 2) return nullptr;
  DWORD needed = 0;
  GetPrinterW(printer, level, nullptr, 0, &needed);
  if (needed == 0) return nullptr;
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
  if (!block) return nullptr;
  if (!GetPrinterW(printer, level, block, needed, &needed)) {
    GlobalFree(block);
    return nullptr;
  }
  return reinterpret_cast<PRINTER_INFO_2W*>(block);
}
