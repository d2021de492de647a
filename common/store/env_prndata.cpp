// Printer data and the driver's registry key: the wrappers every stored value of the driver
// passes through, and the "DriverEDFileName" identity value. Owns no state. Never writes past
// a caller's buffer; a string value read back is always terminated inside it.
#include "common/store/env_prndata.h"

#include "common/base/context.h"
#include "common/store/env_file.h"
#include "common/store/env_identity.h"
#include "common/store/env_paths.h"
#include "vxp/errors.h"
#include "vxp/registry.h"
#include "vxp/spool.h"

namespace {

bool IsStringType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

}  // namespace

// A value stored without its terminator gets one appended when there is room; when there is
// none the value is cut by as many characters as the terminator needs and the answer is 0,
// since the caller did not get the whole value.
int EnvTerminateStringValue(void* buffer, DWORD size, DWORD bytes, DWORD type) {
  if (!IsStringType(type)) return 1;
  if (!buffer || size == 0) return 0;
  // Byte-wise: callers may read into byte buffers without WCHAR alignment.
  auto* data = static_cast<BYTE*>(buffer);
  auto is_zero = [&](DWORD ch) { return data[2 * ch] == 0 && data[2 * ch + 1] == 0; };
  auto set_zero = [&](DWORD ch) { data[2 * ch] = data[2 * ch + 1] = 0; };
  DWORD capacity = size / 2;                        // whole characters the buffer holds
  DWORD chars = (bytes < size ? bytes : size) / 2;  // whole characters read
  if (capacity == 0) {
    data[0] = 0;
    return 0;
  }
  DWORD wanted = type == REG_MULTI_SZ ? 2 : 1;
  DWORD have = 0;
  while (have < wanted && have < chars && is_zero(chars - 1 - have)) ++have;
  if (have == wanted) return 1;
  DWORD missing = wanted - have;
  if (chars + missing <= capacity) {
    for (DWORD i = 0; i < missing; ++i) set_zero(chars + i);
    return 1;
  }
  for (DWORD i = capacity > wanted ? capacity - wanted : 0; i < capacity; ++i) set_zero(i);
  return 0;
}

int EnvGetPrinterData(HANDLE printer, void* buffer, DWORD size, const WCHAR* valueName) {
  if (!buffer || size == 0 || !valueName) return 0;
  DWORD type = REG_NONE, needed = 0;
  DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(valueName), &type,
                             static_cast<LPBYTE>(buffer), size, &needed);
  if (rc != ERROR_SUCCESS || needed > size) return 0;
  if (!EnvTerminateStringValue(buffer, size, needed, type)) return 0;
  return 1;
}

int EnvSetPrinterDataTyped(HANDLE printer, const void* data, DWORD size, DWORD type,
                           const WCHAR* valueName) {
  if (!data || size == 0 || !valueName) return 0;
  DWORD rc = SetPrinterDataW(printer, const_cast<LPWSTR>(valueName), type,
                             static_cast<LPBYTE>(const_cast<void*>(data)), size);
  return rc == ERROR_SUCCESS ? 1 : 0;
}

int EnvSetPrinterDataBinary(HANDLE printer, const void* data, DWORD size,
                            const WCHAR* valueName) {
  return EnvSetPrinterDataTyped(printer, data, size, REG_BINARY, valueName);
}

int EnvSetPrinterDataString(HANDLE printer, const WCHAR* text, DWORD size,
                            const WCHAR* valueName) {
  return EnvSetPrinterDataTyped(printer, text, size, REG_SZ, valueName);
}

int EnvWriteDriverEDFileName(DriverContext* ctx) {
  if (!ctx || !ctx->work) return 0;
  WCHAR* name = ctx->work->scratchText;
  name[0] = 0;
  const WCHAR* ini = EnvGetDriverDirIniPath(ctx);
  // Without a defaults ini the value is the empty default; never ask win.ini instead.
  if (ini && ini[0])
    EnvIniGetString(kEnvDriversFileNameSection, kEnvDriverEDFileName, u"", name,
                    kEnvDriverEDFileNameChars, ini);
  DWORD chars = 0;
  while (name[chars]) ++chars;
  return EnvSetPrinterDataString(ctx->printer, name, (chars + 1) * 2, kEnvDriverEDFileName);
}

int EnvWriteVraxDrvString(const WCHAR* valueName, const WCHAR* text, DWORD size) {
  if (!valueName || !text || size == 0) return 0;
  HKEY key = nullptr;
  if (RegCreateKeyW(HKEY_LOCAL_MACHINE, kEnvVraxDrvKey, &key) != ERROR_SUCCESS) return 0;
  LONG rc = RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? 1 : 0;
}

int EnvReadVraxDrvValue(const WCHAR* valueName, void* buffer, DWORD size) {
  if (!valueName) return 0;
  return EnvReadHklmValue(kEnvVraxDrvKey, valueName, buffer, size);
}
