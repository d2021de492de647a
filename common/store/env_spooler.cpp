// Spooler records and the context's printer cache. Owns nothing but the buffers it hands out
// (the caller frees them). Never copies a name into the cache that does not fit whole: a cut
// printer name would name another ini section and another reuse-cache entry.
#include "common/store/env_spooler.h"

#include <atomic>

#include "common/base/context.h"
#include "common/store/env_memory.h"
#include "common/store/env_prndata.h"
#include "vxp/errors.h"
#include "vxp/text.h"

namespace {

constexpr DWORD kRecordHintLimit = 64 * 1024;
constexpr DWORD kHintLevels = 10;  // printer levels 0-9, driver levels 0-9
std::atomic<DWORD> s_printerHints[kHintLevels];
std::atomic<DWORD> s_driverHints[kHintLevels];

// Null for a level outside those: such a record is always asked for its size first.
std::atomic<DWORD>* HintFor(std::atomic<DWORD>* table, DWORD level) {
  return level < kHintLevels ? &table[level] : nullptr;
}

// The two-call protocol: ask for the size, allocate, ask again. A record of the same kind is
// first asked into a block of the size the last one needed (every create reads the printer's
// name, and each call reads the printer record), and read again only when it outgrew it.
template <class Query>
void* ReadRecord(std::atomic<DWORD>* hint, Query query) {
  DWORD needed = 0;
  if (DWORD guess = hint ? hint->load(std::memory_order_relaxed) : 0; guess != 0) {
    void* buffer = EnvAllocZeroed(static_cast<int32_t>(guess));
    if (!buffer) return nullptr;
    if (query(static_cast<LPBYTE>(buffer), guess, &needed)) return buffer;
    EnvFreeMemory(buffer);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return nullptr;
  } else if (query(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    return nullptr;
  }
  if (needed == 0 || needed > 0x7FFFFFFFu) return nullptr;
  void* buffer = EnvAllocZeroed(static_cast<int32_t>(needed));
  if (!buffer) return nullptr;
  DWORD again = 0;
  if (!query(static_cast<LPBYTE>(buffer), needed, &again)) {
    EnvFreeMemory(buffer);
    return nullptr;
  }
  // Blocks stay small: a hint never asks for more than a record of ordinary size.
  if (hint && needed <= kRecordHintLimit) hint->store(needed, std::memory_order_relaxed);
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
  return ReadRecord(HintFor(s_printerHints, level), [&](LPBYTE buffer, DWORD size, LPDWORD needed) {
    return GetPrinterW(printer, level, buffer, size, needed);
  });
}

void* EnvGetPrinterDriverInfo(HANDLE printer, DWORD level) {
  if (!printer) return nullptr;
  return ReadRecord(HintFor(s_driverHints, level), [&](LPBYTE buffer, DWORD size, LPDWORD needed) {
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
