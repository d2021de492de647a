// The print server's management service library (ZMBIDISS.dll, in the system directory): the
// fifteen entries the driver resolves to copy a printer's configuration from its print server.
// The library is not ours: only these names, argument orders, sizes and "0 = success" are
// relied on; the buffer layouts are the driver's own. Shared by the driver's transfer and the
// fake library. ANSI strings are at most 259 bytes and the terminator; the connection handle
// is 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/system.h"
#include "vxp/types.h"

inline constexpr WCHAR kZmLibraryFile[] = u"ZMBIDISS.dll";
// Under HKLM: the service is used only when this value reads 1.
inline constexpr WCHAR kZmRegistryKey[] = u"Software\\NORVANE\\Ostrel";
inline constexpr WCHAR kZmRegistryValue[] = u"ZMBIDI_FLG";
// The registry key of a server printer's data as the service is asked for it.
constexpr char kZmPrinterDataKey[] = "PrinterDriverData";

// Buffer sizes the service fills.
constexpr DWORD kZmServerInfoBytes = 512;
constexpr DWORD kZmConnectionDataBytes = 514;
constexpr DWORD kZmServerNameBytes = 520;   // the server printer's wide name
constexpr size_t kZmAnsiChars = 260;        // ANSI names and paths with their terminator

// Server types "ZMGetServerType" reports in its low byte.
constexpr uint8_t kZmServerTypeA = 17;
constexpr uint8_t kZmServerTypeB = 18;        // also serves the server printer's device mode
constexpr uint8_t kZmServerTypeRefused = 19;  // the server refuses the transfer

// The entries, in the order of a session's entry table.
enum ZmEntry : int {
  kZmRegFileGetSize = 0,
  kZmRegFileGetData = 1,        // resolved, never called
  kZmGetPrinterData = 2,
  kZmGetPrinterDataSize = 3,
  kZmDevmode = 4,
  kZmDevmodeSize = 5,
  kZmSetDevmode = 6,
  kZmSaveDevmodeClear = 7,      // resolved, never called
  kZmGetDataFile = 8,
  kZmPrintConfigDisConnect = 9,
  kZmPrintConfigConnect = 10,   // resolved, never called
  kZmPrintConfigConnectEx = 11,
  kZmSaveInformationClear = 12,
  kZmClientOSType = 13,
  kZmGetServerType = 14,
  kZmEntryCount = 15,
};

inline constexpr const char* kZmEntryNames[kZmEntryCount] = {
    "ZMRegFileGetSize",        "ZMRegFileGetData",   "ZMGetPrinterData",
    "ZMGetPrinterDataSize",    "ZMDevmode",          "ZMDevmodeSize",
    "ZMSetDevmode",            "ZMSaveDevmodeClear", "ZMGetDataFile",
    "ZMPrintConfigDisConnect", "ZMPrintConfigConnect", "ZMPrintConfigConnectEx",
    "ZMSaveInformationClear",  "ZMClientOSType",     "ZMGetServerType",
};

// The size of the server file at remote; server_printer is passed only for paths under the
// driver folder, else null.
using ZmRegFileGetSizeFn = DWORD (*)(uint64_t handle, DWORD server_type, const char* remote,
                                     BYTE one, const char* server_printer, DWORD* size);
using ZmRegFileGetDataFn = DWORD (*)();
// A value of the server printer's data: its bytes into buf (size bytes), and its size. The
// service does not report the value's registry type: the driver stores it with the item's own.
using ZmGetPrinterDataFn = DWORD (*)(uint64_t handle, DWORD server_type, const char* printer,
                                     const char* key, const char* value, DWORD size, BYTE* buf);
using ZmGetPrinterDataSizeFn = DWORD (*)(uint64_t handle, DWORD server_type,
                                         const char* printer, const char* key,
                                         const char* value, DWORD* size);
// The server printer's device mode and its size.
using ZmDevmodeFn = DWORD (*)(uint64_t handle, DWORD server_type, const char* printer,
                              DWORD size, BYTE* buf);
using ZmDevmodeSizeFn = DWORD (*)(uint64_t handle, DWORD server_type, const char* printer,
                                  DWORD* size);
// Has the service convert the local printer's device mode through entry of ui_dll.
using ZmSetDevmodeFn = DWORD (*)(DWORD server_type, const WCHAR* printer, const WCHAR* ui_dll,
                                 const WCHAR* entry, DWORD zero1, DWORD zero2);
using ZmSaveDevmodeClearFn = DWORD (*)();
// Copies the server file at remote to the local path; size is the size the driver expects.
using ZmGetDataFileFn = DWORD (*)(uint64_t handle, DWORD server_type, const char* remote,
                                  const char* local, DWORD zero1, DWORD zero2, DWORD size);
using ZmPrintConfigDisConnectFn = DWORD (*)(uint64_t handle, BYTE* connection_data,
                                            DWORD server_type);
using ZmPrintConfigConnectFn = DWORD (*)();
// Opens a connection: the handle, kZmConnectionDataBytes of connection data and
// kZmServerInfoBytes of server information.
using ZmPrintConfigConnectExFn = DWORD (*)(DWORD server_type, uint64_t* handle,
                                           BYTE* connection_data, BYTE* server_info,
                                           DWORD* ignored);
// Forgets what the service holds for the local printer.
using ZmSaveInformationClearFn = DWORD (*)(const WCHAR* printer, DWORD server_type);
// The OS of the server (dwMajorVersion and dwPlatformId are read).
using ZmClientOSTypeFn = DWORD (*)(uint64_t handle, DWORD server_type, OSVERSIONINFOW* os);
// The server type in the low byte of the result, the server printer's wide name (name_bytes)
// and server information (info_bytes).
using ZmGetServerTypeFn = DWORD (*)(const WCHAR* printer, DWORD name_bytes, DWORD info_bytes,
                                    WCHAR* server_printer, BYTE* server_info);
