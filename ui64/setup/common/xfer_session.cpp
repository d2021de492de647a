// The print server's management service: loading its library and resolving its entries,
// connecting to the server, the server printer's device mode and data, and clearing what the
// service holds for a printer. Each use loads the library into a session of its own and frees
// it on every path; nothing is cached. The library's answers are trusted for nothing: names are
// terminated here, sizes and registry types are checked before anything is stored.
#include <cstring>
#include <iterator>
#include <new>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/store/env_lang.h"
#include "common/store/env_paths.h"
#include "common/store/env_prndata.h"
#include "ui64/setup/common/xfer_transfer.h"
#include "vxp/module.h"

int XferToAnsi(const WCHAR* wide, char* out) {
  if (!out) return 0;
  out[0] = 0;
  if (!wide) return 0;
  // One byte more than the service takes: a text cut at kZmAnsiChars - 1 bytes shows as such.
  char whole[kZmAnsiChars + 1];
  EnvWideToAnsi(whole, sizeof whole, wide, 0);
  const size_t length = std::strlen(whole);
  if (length >= kZmAnsiChars) return 0;
  std::memcpy(out, whole, length + 1);
  return 1;
}

XferServiceSession* XferOpenService(DriverContext* ctx) {
  if (!ctx) return nullptr;
  WCHAR path[kEnvPathChars];
  EnvMakeSystemDirPath(path, kEnvPathChars, kZmLibraryFile);
  if (path[0] == 0) return nullptr;
  XferSession s(new (std::nothrow) XferServiceSession{});
  if (!s) return nullptr;
  s->module = LoadLibraryW(path);
  if (!s->module) return nullptr;
  // Every entry must resolve, also those never called: a library without one is not the
  // service the driver was written for.
  for (int i = 0; i < kZmEntryCount; ++i) {
    s->entries[i] = reinterpret_cast<void*>(GetProcAddress(s->module, kZmEntryNames[i]));
    if (!s->entries[i]) return nullptr;
  }
  const DWORD answer = XferEntry<ZmGetServerTypeFn>(s.get(), kZmGetServerType)(
      EnvGetPrinterName(ctx), kZmServerNameBytes, kZmServerInfoBytes, s->serverPrinter,
      s->serverInfo);
  s->serverPrinter[std::size(s->serverPrinter) - 1] = 0;   // the library need not terminate it
  const uint8_t type = static_cast<uint8_t>(answer & 0xFF);
  // A refusing server is handled as type 17 that stops after the clearing.
  s->refused = type == kZmServerTypeRefused;
  s->serverType = s->refused ? kZmServerTypeA : type;
  return s.release();
}

DWORD XferDisconnect(XferServiceSession* s) {
  if (!s || !s->connected) return 0;
  s->connected = false;
  return XferEntry<ZmPrintConfigDisConnectFn>(s, kZmPrintConfigDisConnect)(
      s->connection, s->connectionData, s->serverType);
}

void XferCloseService(XferServiceSession* s) {
  if (!s) return;
  XferDisconnect(s);
  if (s->module) FreeLibrary(s->module);
  delete s;
}

int XferOpenConnection(XferServiceSession* s, DriverContext* ctx) {
  if (!s || !ctx) return 0;
  if (s->serverType != kZmServerTypeA && s->serverType != kZmServerTypeB) return 0;
  if (!XferToAnsi(s->serverPrinter, s->serverPrinterAnsi)) return 0;
  if (XferEntry<ZmSaveInformationClearFn>(s, kZmSaveInformationClear)(EnvGetPrinterName(ctx),
                                                                      s->serverType) != 0)
    return 0;
  // The refusing server still has its information cleared, then nothing more happens.
  if (s->refused) return 0;
  DWORD ignored = 0;
  if (XferEntry<ZmPrintConfigConnectExFn>(s, kZmPrintConfigConnectEx)(
          s->serverType, &s->connection, s->connectionData, s->serverInfo, &ignored) != 0)
    return 0;
  s->connected = true;
  s->os.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  return XferEntry<ZmClientOSTypeFn>(s, kZmClientOSType)(s->connection, s->serverType,
                                                         &s->os) == 0
             ? 1
             : 0;
}

int XferGetServerDevmode(DriverContext* ctx, DEVMODEW* buffer, uint8_t* server_type) {
  if (!ctx || !buffer || !XferIsServiceAvailable(ctx->printer)) return 0;
  XferSession s(XferOpenService(ctx));
  if (!s) return 0;
  if (server_type) *server_type = s->serverType;   // also when the copy then fails
  if (s->serverType != kZmServerTypeB || s->refused) return 0;
  if (!XferToAnsi(s->serverPrinter, s->serverPrinterAnsi)) return 0;
  DWORD ignored = 0;
  if (XferEntry<ZmPrintConfigConnectExFn>(s.get(), kZmPrintConfigConnectEx)(
          s->serverType, &s->connection, s->connectionData, s->serverInfo, &ignored) != 0)
    return 0;
  s->connected = true;
  const DWORD expected = DmGetDevmodeSize();
  DWORD size = 0;
  if (XferEntry<ZmDevmodeSizeFn>(s.get(), kZmDevmodeSize)(s->connection, s->serverType,
                                                          s->serverPrinterAnsi, &size) != 0 ||
      size != expected)
    return 0;
  // Through a copy: a failed read leaves the caller's device mode as it was.
  std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[expected]);
  if (!copy) return 0;
  if (XferEntry<ZmDevmodeFn>(s.get(), kZmDevmode)(s->connection, s->serverType,
                                                  s->serverPrinterAnsi, expected,
                                                  copy.get()) != 0)
    return 0;
  std::memcpy(buffer, copy.get(), expected);
  return 1;
}

int XferClearServerInformation(DriverContext* ctx) {
  if (!ctx) return 0;
  XferSession s(XferOpenService(ctx));
  if (!s) return 0;
  if (s->serverType != kZmServerTypeA && s->serverType != kZmServerTypeB) return 0;
  const DWORD answer = XferEntry<ZmSaveInformationClearFn>(s.get(), kZmSaveInformationClear)(
      EnvGetPrinterName(ctx), s->serverType);
  return answer == 0 && !s->refused ? 1 : 0;
}

int XferGetServerPrinterData(HANDLE printer, const WCHAR* value_name, DWORD* out_type,
                             BYTE* buffer, DWORD size, DWORD* out_count, DWORD reg_type,
                             XferServiceSession* s) {
  if (!s || !s->connected || !value_name || size == 0) return 0;
  char value[kZmAnsiChars];
  if (!XferToAnsi(value_name, value)) return 0;
  DWORD server_size = 0;
  if (XferEntry<ZmGetPrinterDataSizeFn>(s, kZmGetPrinterDataSize)(
          s->connection, s->serverType, s->serverPrinterAnsi, kZmPrinterDataKey, value,
          &server_size) != 0)
    return 0;
  // Only a value of the item's own size is taken; it is read into a buffer of that size
  // whatever the server claims, and stored with the item's registry type (the service does
  // not tell the server's).
  if (server_size != size) return 0;
  std::unique_ptr<BYTE[]> data(new (std::nothrow) BYTE[size]);
  if (!data) return 0;
  if (XferEntry<ZmGetPrinterDataFn>(s, kZmGetPrinterData)(s->connection, s->serverType,
                                                          s->serverPrinterAnsi,
                                                          kZmPrinterDataKey, value, size,
                                                          data.get()) != 0)
    return 0;
  if (!EnvSetPrinterDataTyped(printer, data.get(), size, reg_type, value_name)) return 0;
  if (buffer) std::memcpy(buffer, data.get(), size);
  if (out_type) *out_type = reg_type;
  if (out_count) *out_count = size;
  return 1;
}
