// Printer identity records: the printer-data values that name the printer's files and the
// names its settings were stored under, the write-permission probe, and the HKLM values of
// the companion programs, the print log and the device-setup switch. Owns no state. Never
// writes a name that could not be read whole, and never writes past a caller's buffer.
#pragma once

#include "vxp/types.h"

struct DriverContext;

// Printer-data value names.
inline constexpr WCHAR kEnvUserModeDriverValue[] = u"SPLUserModePrinterDriver";
inline constexpr WCHAR kEnvDriverIniFileValue[] = u"DriverIniFileName";
inline constexpr WCHAR kEnvDriverGRFileValue[] = u"DriverGRFileName";
inline constexpr WCHAR kEnvHelpFileValue[] = u"HelpFileName";
inline constexpr WCHAR kEnvLogFileValue[] = u"LogFileName";
inline constexpr WCHAR kEnvVraxPrinterNameValue[] = u"VRAXPrinterName";
inline constexpr WCHAR kEnvDriverNameValue[] = u"DriverName";
inline constexpr WCHAR kEnvPermissionValue[] = u"Permission";

// HKLM keys and values.
inline constexpr WCHAR kEnvBinderyKey[] = u"Software\\NORVANE\\Toolnest\\Bindery";
inline constexpr WCHAR kEnvBinderyValue[] = u"INSTALL_COUNT";
inline constexpr WCHAR kEnvPreviewKey[] = u"Software\\NORVANE\\Toolnest\\Preview";
inline constexpr WCHAR kEnvPreviewValue[] = u"VERSION";
inline constexpr WCHAR kEnvPrintLogKey[] = u"Software\\NORVANE\\PrintLog";
inline constexpr WCHAR kEnvLogDirectoryValue[] = u"LogFileDirectory";
inline constexpr WCHAR kEnvMaxLogSizeValue[] = u"MaxLogFileSize";
inline constexpr WCHAR kEnvCustomSetupKey[] = u"Software\\NORVANE\\VraxDrvCustomSetup";
inline constexpr WCHAR kEnvSaveDeviceSetupValue[] = u"SaveDeviceSetup";

// Companion kinds of EnvIsCompanionAppInstalled.
constexpr int kEnvCompanionBindery = 2;   // the job-binding application
constexpr int kEnvCompanionPreview = 8;   // the preview application
constexpr DWORD kEnvDefaultMaxLogSize = 64;
constexpr DWORD kEnvPrinterNameBytes = 522;  // 260 characters and the terminator, in bytes

// Writes "SPLUserModePrinterDriver" and "DriverIniFileName" (each when its ModelRecord slot is
// set), then "DriverGRFileName" and "DriverEDFileName"; 1 when the first two writes succeeded.
int EnvWriteDriverFileNames(HANDLE printer, DriverContext* ctx);
// Writes "Permission" as REG_DWORD from data (size bytes); 1 on success.
int EnvWritePermission(HANDLE printer, const void* data, DWORD size);
// Writes the printer's current name as "VRAXPrinterName"; 0 when the record cannot be read.
int EnvWriteVraxPrinterName(HANDLE printer);
// Reads "VRAXPrinterName" into buffer (size in bytes, at most 522 used); 1 on success.
int EnvReadVraxPrinterName(HANDLE printer, WCHAR* buffer, DWORD size, DriverContext* ctx);
// Writes the printer's driver name as "DriverName"; 1 on success.
int EnvWriteDriverNameData(HANDLE printer);
// Writes "DriverGRFileName": the file-name part of the driver's pDriverPath; 0 when unknown
// or when the write fails.
int EnvWriteDriverGRFileName(DriverContext* ctx);
// The file-name part (after the last '\') of pDriverPath / pHelpFile of the context printer's
// DRIVER_INFO_3W into buffer (size in characters); 0 when the record, the path or a '\' is
// missing or the name does not fit. driverName is not used: the context's printer decides.
int EnvGetDriverFileNamePart(const WCHAR* driverName, WCHAR* buffer, DWORD size,
                             DriverContext* ctx);
int EnvGetHelpFileNamePart(const WCHAR* driverName, WCHAR* buffer, DWORD size,
                           DriverContext* ctx);
// Writes "HelpFileName" from EnvGetHelpFileNamePart; 0 when the name cannot be got.
int EnvWriteHelpFileName(DriverContext* ctx);
// Reads "HelpFileName" (size in bytes); 0 for a null buffer, a zero size or a failed read.
int EnvReadHelpFileName(WCHAR* buffer, DWORD size, DriverContext* ctx);
int EnvReadHelpFileNameByHandle(WCHAR* buffer, DWORD size, HANDLE printer);
// 1 when the companion's key opens and its DWORD value is not 0; 0 for other kinds.
int EnvIsCompanionAppInstalled(int kind, DriverContext* ctx);
// RegOpenKeyW + RegQueryValueExW under HKLM (size in bytes); 1 on success.
int EnvReadHklmValue(const WCHAR* subkey, const WCHAR* valueName, void* buffer, DWORD size);
// RegCreateKeyW + RegSetValueExW under HKLM; 1 on success.
int EnvWriteHklmValue(const WCHAR* subkey, const WCHAR* valueName, const void* data,
                      DWORD size, DWORD type);
// EnvInitPrintLogKey; with flag set also writes "LogFileName" (the rendering DLL's name with
// extension "log"). 0 when the flag is set and that name cannot be got or written.
int EnvWriteLogFileName(int flag, DriverContext* ctx);
// Creates "LogFileDirectory" (Windows directory + "\temp\PrintLog") when missing or empty and
// "MaxLogFileSize" (64) when missing; 1.
int EnvInitPrintLogKey(DriverContext* ctx);
// 1 when "SaveDeviceSetup" holds 1 in its first two bytes.
int EnvIsSaveDeviceSetupOn(DriverContext* ctx);
