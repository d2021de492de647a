// Printer data and the driver's registry key: uniform wrappers over GetPrinterDataW /
// SetPrinterDataW of a printer handle and over the machine-wide key HKLM
// "SOFTWARE\NORVANE\VraxDrv", plus the identity value "DriverEDFileName" copied from the
// defaults ini. Owns no state. Never writes past a caller's buffer, and never hands back a
// string value without its terminator.
#pragma once

#include "vxp/types.h"

struct DriverContext;

// HKLM key of the driver and its values.
inline constexpr WCHAR kEnvVraxDrvKey[] = u"SOFTWARE\\NORVANE\\VraxDrv";
inline constexpr WCHAR kEnvVraxDirectoryValue[] = u"_VRAXDirectory";
inline constexpr WCHAR kEnvSpoolDirectoryValue[] = u"SpoolDirectory";
// Identity value: defaults-ini section and key, and printer-data name.
inline constexpr WCHAR kEnvDriversFileNameSection[] = u"DriversFileName";
inline constexpr WCHAR kEnvDriverEDFileName[] = u"DriverEDFileName";
constexpr int kEnvDriverEDFileNameChars = 26;  // 25 characters and the terminator

// All answer 1 on success and 0 otherwise.

// GetPrinterDataW into buffer (size in bytes). 0 for a null buffer, a size of 0, a null name,
// a missing value or a value larger than the buffer. A string value (REG_SZ, REG_EXPAND_SZ,
// REG_MULTI_SZ) always ends terminated inside the buffer; one that had no room left for its
// terminator is cut by a character and answers 0.
int EnvGetPrinterData(HANDLE printer, void* buffer, DWORD size, const WCHAR* valueName);
// SetPrinterDataW as REG_BINARY, REG_SZ (size with the terminator) or the given type; 0
// without writing for null data, a size of 0 or a null name.
int EnvSetPrinterDataBinary(HANDLE printer, const void* data, DWORD size,
                            const WCHAR* valueName);
int EnvSetPrinterDataString(HANDLE printer, const WCHAR* text, DWORD size,
                            const WCHAR* valueName);
int EnvSetPrinterDataTyped(HANDLE printer, const void* data, DWORD size, DWORD type,
                           const WCHAR* valueName);
// Reads "DriverEDFileName" of section "DriversFileName" of the defaults ini (empty when
// missing; at most 25 characters) and stores it as REG_SZ printer data of that name.
int EnvWriteDriverEDFileName(DriverContext* ctx);
// Sets a REG_SZ value of the driver key, creating the key; size in bytes with terminator.
int EnvWriteVraxDrvString(const WCHAR* valueName, const WCHAR* text, DWORD size);
// Makes a string value (REG_SZ, REG_EXPAND_SZ: one terminator; REG_MULTI_SZ: two) of `bytes`
// bytes read into a buffer of `size` bytes end terminated inside the buffer. 1 when the whole
// value is there; 0 when it had to be cut by a character to make room. Other types: 1.
int EnvTerminateStringValue(void* buffer, DWORD size, DWORD bytes, DWORD type);
// Reads a value (any type) of the driver key into buffer (size in bytes) without creating
// the key; the buffer is left as it was when the key or value is missing.
int EnvReadVraxDrvValue(const WCHAR* valueName, void* buffer, DWORD size);
