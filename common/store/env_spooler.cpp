// Spooler records and the context's printer cache. Owns nothing but the buffers it hands out
// (the caller frees them). Never copies a name into the cache that does not fit whole: a cut
// printer name would name another ini section and another reuse-cache entry.
#include "common/store/env_spooler.h"

#include "common/base/context.h"
#include "common/store/env_memory.h"
#include "common/store/env_prndata.h"
#include "vxp/errors.h"
#include "vxp/text.h"

namespace {

// The two-call protocol: ask for the size, allocate, ask again.
template <class Query>
void* ReadRecord(Query query) {
  DWORD needed = 0;
  if (query(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0 ||
      needed > 0x7FFFFFFFu)
    return nullptr;
  void* buffer = EnvAllocZeroed(static_cast<int32_t>(needed));
  if (!buffer) return nullptr;
  DWORD again = 0;
  if (!query(static_cast<LPBYTE>(buffer), needed, &again)) {
    EnvFreeMemory(buffer);
    return nullptr;
  }
  return buffer;
}

// Copies src into an empty cache field of cap characters when it fits whole.
void FillIfEmpty(WCHAR* field, size_t cap, const WCHAR* src) {
  if (field[0] || !src || VxpWcsNLen(src, cap) >= cap) return;
  VxpWcsCopy(field, cap, src);
}

PRINTER_INFO_2W* ReadPrinter2(HANDLE printer) {
  return static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer, 2));
}

}  // namespace

void* EnvGetPrinterInfo(HANDLE printer, DWORD level) {
  if (!printer) return nullptr;
  return ReadRecord([&](LPBYTE buffer, DWORD size, LPDWORD needed) {
    return GetPrinterW(printer, level, buffer, size, needed);
  });
}

void* EnvGetPrinterDriverInfo(HANDLE printer, DWORD level) {
  if (!printer) return nullptr;
  return ReadRecord([&](LPBYTE buffer, DWORD size, LPDWORD needed) {
    return GetPrinterDriverW(printer, nullptr, level, buffer, size, needed);
  });
}

void EnvCachePrinterInfo(const PRINTER_INFO_2W* info, DriverContext* ctx) {
  if (!info || !ctx || !ctx->work) return;
  WorkBlock* w = ctx->work;
  if (w->connectionState == kEnvConnectionUnknown)
    w->connectionState = EnvIsConnectionInfo(info) ? kEnvConnectionServer : kEnvConnectionLocal;
  FillIfEmpty(w->printerName, kWorkPathChars, info->pPrinterName);
  FillIfEmpty(w->driverName, kWorkDriverNameChars, info->pDriverName);
  if (!w->printerAttributesCached) {
    w->printerAttributesCached = 1;
    w->printerAttributes = info->Attributes;
  }
}

int EnvTestPrinterAttributes(DWORD mask, DriverContext* ctx) {
  if (!ctx || !ctx->work) return 0;
  if (!ctx->work->printerAttributesCached) {
    PRINTER_INFO_2W* info = ReadPrinter2(ctx->printer);
    if (!info) return 0;
    EnvCachePrinterInfo(info, ctx);
    EnvFreeMemory(info);
  }
  return (ctx->work->printerAttributes & mask) ? 1 : 0;
}

int EnvIsBidiEnabled(DriverContext* ctx) {
  return EnvTestPrinterAttributes(PRINTER_ATTRIBUTE_ENABLE_BIDI, ctx);
}

int EnvIsPrinterConnection(DriverContext* ctx) {
  if (!ctx || !ctx->work) return 0;
  WorkBlock* w = ctx->work;
  if (w->connectionState == kEnvConnectionUnknown) {
    PRINTER_INFO_2W* info = ReadPrinter2(ctx->printer);
    if (info) {
      EnvCachePrinterInfo(info, ctx);
      EnvFreeMemory(info);
    } else {
      w->connectionState = kEnvConnectionLocal;
    }
  }
  return w->connectionState == kEnvConnectionServer ? 1 : 0;
}

int EnvIsConnectionInfo(const PRINTER_INFO_2W* info) {
  return info && info->pServerName && info->pServerName[0] ? 1 : 0;
}

int EnvIsConnectionHandle(HANDLE printer) {
  PRINTER_INFO_2W* info = ReadPrinter2(printer);
  int answer = EnvIsConnectionInfo(info);
  EnvFreeMemory(info);
  return answer;
}

int EnvIsLocalPrinterHandle(HANDLE printer) { return EnvIsConnectionHandle(printer) ? 0 : 1; }

int EnvIsAdminChangeOn(HANDLE printer, int32_t* value) {
  if (!value) return 0;
  int32_t read = 0;
  if (!EnvGetPrinterData(printer, &read, sizeof read, u"AdminChange")) return 0;
  *value = read;
  return read != 0 ? 1 : 0;
}
