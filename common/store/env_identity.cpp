// Printer identity records: the printer-data values naming the printer's files and the names
// its settings were stored under, the permission probe, and the HKLM values of companions,
// print log and device-setup switch. Owns no state. Never writes a value it could not read
// whole, and never copies a name into a buffer it does not fit.
#include "common/store/env_identity.h"

#include "common/base/context.h"
#include "common/store/env_memory.h"
#include "common/store/env_paths.h"
#include "common/store/env_prndata.h"
#include "common/store/env_spooler.h"
#include "vxp/errors.h"
#include "vxp/registry.h"
#include "vxp/spool.h"

namespace {

DWORD Len(const WCHAR* s) {
  DWORD n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

// Every REG_SZ identity value is written with its terminator.
int WriteText(HANDLE printer, const WCHAR* text, const WCHAR* valueName) {
  if (!text) return 0;
  return EnvSetPrinterDataString(printer, text, (Len(text) + 1) * 2, valueName);
}

// Copies the part of path after its last '\' into buffer (capacity in characters); 0 without
// a '\' or when the part does not fit.
int CopyFileNamePart(const WCHAR* path, WCHAR* buffer, DWORD capacity) {
  if (!path || !buffer || capacity == 0) return 0;
  const WCHAR* slash = nullptr;
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'\\') slash = p;
  if (!slash) return 0;
  DWORD n = Len(slash + 1);
  if (n + 1 > capacity) return 0;
  for (DWORD i = 0; i <= n; ++i) buffer[i] = slash[1 + i];
  return 1;
}

enum class DriverFile { kDriverPath, kHelpFile };

int GetDriverFilePart(DriverFile which, WCHAR* buffer, DWORD size, DriverContext* ctx) {
  if (!buffer || size == 0 || !ctx) return 0;
  auto* info = static_cast<DRIVER_INFO_3W*>(EnvGetPrinterDriverInfo(ctx->printer, 3));
  if (!info) return 0;
  const WCHAR* path = which == DriverFile::kDriverPath ? info->pDriverPath : info->pHelpFile;
  int ok = CopyFileNamePart(path, buffer, size);
  EnvFreeMemory(info);
  return ok;
}

const ModelRecord* RecordOf(const DriverContext* ctx) {
  return ctx && ctx->modelRecord ? ctx->modelRecord : &g_EnvModelRecord;
}

}  // namespace

int EnvWriteDriverFileNames(HANDLE printer, DriverContext* ctx) {
  const ModelRecord* record = RecordOf(ctx);
  int ok = 1;
  if (record->userModeDriverName)
    ok &= WriteText(printer, record->userModeDriverName, kEnvUserModeDriverValue);
  if (record->settingsIniName)
    ok &= WriteText(printer, record->settingsIniName, kEnvDriverIniFileValue);
  // The rendering DLL and ED names follow, but do not decide the answer.
  EnvWriteDriverGRFileName(ctx);
  EnvWriteDriverEDFileName(ctx);
  return ok;
}

int EnvWritePermission(HANDLE printer, const void* data, DWORD size) {
  return EnvSetPrinterDataTyped(printer, data, size, REG_DWORD, kEnvPermissionValue);
}

int EnvWriteVraxPrinterName(HANDLE printer) {
  auto* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer, 2));
  if (!info) return 0;
  int ok = WriteText(printer, info->pPrinterName, kEnvVraxPrinterNameValue);
  EnvFreeMemory(info);
  return ok;
}

int EnvReadVraxPrinterName(HANDLE printer, WCHAR* buffer, DWORD size, DriverContext* ctx) {
  (void)ctx;
  if (size > kEnvPrinterNameBytes) size = kEnvPrinterNameBytes;
  return EnvGetPrinterData(printer, buffer, size, kEnvVraxPrinterNameValue);
}

int EnvWriteDriverNameData(HANDLE printer) {
  auto* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer, 2));
  if (!info) return 0;
  int ok = WriteText(printer, info->pDriverName, kEnvDriverNameValue);
  EnvFreeMemory(info);
  return ok;
}

int EnvGetDriverFileNamePart(const WCHAR* driverName, WCHAR* buffer, DWORD size,
                             DriverContext* ctx) {
  (void)driverName;
  return GetDriverFilePart(DriverFile::kDriverPath, buffer, size, ctx);
}

int EnvGetHelpFileNamePart(const WCHAR* driverName, WCHAR* buffer, DWORD size,
                           DriverContext* ctx) {
  (void)driverName;
  return GetDriverFilePart(DriverFile::kHelpFile, buffer, size, ctx);
}

int EnvWriteDriverGRFileName(DriverContext* ctx) {
  if (!ctx || !ctx->work) return 0;
  WCHAR* name = ctx->work->scratchText;
  if (!EnvGetDriverFileNamePart(nullptr, name, kWorkScratchChars, ctx)) return 0;
  return WriteText(ctx->printer, name, kEnvDriverGRFileValue);
}

int EnvWriteHelpFileName(DriverContext* ctx) {
  if (!ctx) return 0;
  WCHAR name[kWorkPathChars] = {};
  if (!EnvGetHelpFileNamePart(nullptr, name, kWorkPathChars, ctx)) return 0;
  return WriteText(ctx->printer, name, kEnvHelpFileValue);
}

int EnvReadHelpFileName(WCHAR* buffer, DWORD size, DriverContext* ctx) {
  if (!buffer || size == 0 || !ctx) return 0;
  return EnvGetPrinterData(ctx->printer, buffer, size, kEnvHelpFileValue);
}

int EnvReadHelpFileNameByHandle(WCHAR* buffer, DWORD size, HANDLE printer) {
  if (!buffer || size == 0) return 0;
  return EnvGetPrinterData(printer, buffer, size, kEnvHelpFileValue);
}

int EnvIsCompanionAppInstalled(int kind, DriverContext* ctx) {
  (void)ctx;
  const WCHAR* key = nullptr;
  const WCHAR* value = nullptr;
  if (kind == kEnvCompanionBindery) {
    key = kEnvBinderyKey;
    value = kEnvBinderyValue;
  } else if (kind == kEnvCompanionPreview) {
    key = kEnvPreviewKey;
    value = kEnvPreviewValue;
  } else {
    return 0;
  }
  DWORD count = 0;
  if (!EnvReadHklmValue(key, value, &count, sizeof count)) return 0;
  return count != 0 ? 1 : 0;
}

int EnvReadHklmValue(const WCHAR* subkey, const WCHAR* valueName, void* buffer, DWORD size) {
  if (!subkey || !buffer || size == 0) return 0;
  HKEY key = nullptr;
  if (RegOpenKeyW(HKEY_LOCAL_MACHINE, subkey, &key) != ERROR_SUCCESS) return 0;
  DWORD type = REG_NONE, bytes = size;
  LONG rc = RegQueryValueExW(key, valueName, nullptr, &type, static_cast<LPBYTE>(buffer), &bytes);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || bytes > size) return 0;
  return EnvTerminateStringValue(buffer, size, bytes, type);
}

int EnvWriteHklmValue(const WCHAR* subkey, const WCHAR* valueName, const void* data,
                      DWORD size, DWORD type) {
  if (!subkey || (!data && size)) return 0;
  HKEY key = nullptr;
  if (RegCreateKeyW(HKEY_LOCAL_MACHINE, subkey, &key) != ERROR_SUCCESS) return 0;
  LONG rc = RegSetValueExW(key, valueName, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? 1 : 0;
}

// The log file is named after the rendering DLL: its base name with the extension "log". A
// failed write is reported too, so a caller never takes a missing name for a written one.
int EnvWriteLogFileName(int flag, DriverContext* ctx) {
  EnvInitPrintLogKey(ctx);
  if (!flag) return 1;
  WCHAR name[kWorkPathChars + 3] = {};
  if (!EnvGetDriverFileNamePart(nullptr, name, kWorkPathChars, ctx)) return 0;
  DWORD keep = 0;
  for (DWORD i = 0; name[i]; ++i)
    if (name[i] == u'.') keep = i + 1;  // a name without '.' is emptied
  const WCHAR ext[] = u"log";
  for (DWORD i = 0; i < 4; ++i) name[keep + i] = ext[i];
  return WriteText(ctx->printer, name, kEnvLogFileValue);
}

int EnvInitPrintLogKey(DriverContext* ctx) {
  (void)ctx;
  WCHAR folder[kWorkPathChars] = {};
  if (!EnvReadHklmValue(kEnvPrintLogKey, kEnvLogDirectoryValue, folder, sizeof folder) ||
      !folder[0]) {
    WCHAR fresh[kWorkPathChars] = {};
    EnvMakeWindowsDirPath(fresh, kWorkPathChars, u"temp\\PrintLog");
    if (fresh[0])
      EnvWriteHklmValue(kEnvPrintLogKey, kEnvLogDirectoryValue, fresh, (Len(fresh) + 1) * 2,
                        REG_SZ);
  }
  BYTE existing[520] = {};
  if (!EnvReadHklmValue(kEnvPrintLogKey, kEnvMaxLogSizeValue, existing, sizeof existing)) {
    DWORD size = kEnvDefaultMaxLogSize;
    EnvWriteHklmValue(kEnvPrintLogKey, kEnvMaxLogSizeValue, &size, sizeof size, REG_DWORD);
  }
  return 1;
}

// Only the first two bytes count, as a 16-bit number: DWORD 1 is on, 0 and 2 are off.
int EnvIsSaveDeviceSetupOn(DriverContext* ctx) {
  (void)ctx;
  BYTE value[520] = {};
  EnvReadHklmValue(kEnvCustomSetupKey, kEnvSaveDeviceSetupValue, value, sizeof value);
  return (value[0] | (value[1] << 8)) == 1 ? 1 : 0;
}
