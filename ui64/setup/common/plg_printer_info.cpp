// The printer record the plug-in bridges hand to their plug-ins (the printer name of a
// connection).
#include "ui64/setup/common/inst_services.h"
#include "common/store/env_spooler.h"

PRINTER_INFO_2W* PlgGetPrinterInfo(HANDLE printer, DWORD level) {
  if (level != 2) return nullptr;
  // A GlobalAlloc block, as the callers free it.
  return static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer, level));
}
