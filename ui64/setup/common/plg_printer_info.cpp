// The printer's information for the plug-ins, in a block of their own.
#include "ui64/setup/common/inst_services.h"
#include "vxp/memory.h"
#include "vxp/spool.h"

void* PlgGetPrinterInfo(HANDLE printer, DWORD level) {
  DWORD need = 0;
  GetPrinterW(printer, level, nullptr, 0, &need);
  if (need == 0) return nullptr;
  void* block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, need);
  if (!block) return nullptr;
  if (!GetPrinterW(printer, level, static_cast<LPBYTE>(block), need, &need)) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}
