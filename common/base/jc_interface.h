// Tables of operations the job-information plug-in (NRVJC64.DLL) hands out through
// JCGetInterface. The plug-in is not ours: the layout below is the one our side and our test
// fake agree on; only the calls and their results are relied on. Shared by the renderer's bridge,
// the fake plug-in and the interface DLL's bridge.
#pragma once

#include "vxp/types.h"

// Interface versions: job items (517) and password conversion (642).
constexpr DWORD kJcVersionItems = 517;
constexpr DWORD kJcVersionConvert = 642;

// Results of the item read (517 slot 2).
constexpr DWORD kJcOk = 0;
constexpr DWORD kJcMoreData = 0x20000001;  // buffer too small; the needed size is reported
constexpr DWORD kJcNoValue = 13;

constexpr DWORD kJcItemKindText = 1;       // the only item kind asked for
constexpr DWORD kJcItemFlagHasValue = 0x1; // 517 slot 8
constexpr DWORD kJcParamAuthPair = 256;    // 642 slot 2: the {user name, network key} pair

// Conversion modes (642 slot 0).
constexpr DWORD kJcModeDecode = 1;
constexpr DWORD kJcModeSecure = 2;
constexpr DWORD kJcModePlain = 4;

constexpr char kJcPluginFile[] = "NRVJC64.DLL";
constexpr char kJcGetInterfaceName[] = "JCGetInterface";
constexpr char kJcDisposeInterfaceName[] = "JCDisposeInterface";

using PFN_JCGetInterface = DWORD (*)(DWORD version, void** table);  // 0 = success
using PFN_JCDisposeInterface = DWORD (*)(void* table);

// Version 517. Slots 3-7 are not used by the renderer.
struct JcItemsTable {
  DWORD (*open)(LPCWSTR printer_name, HANDLE* connection);                       // slot 0
  DWORD (*close)(HANDLE connection);                                             // slot 1
  DWORD (*getItem)(HANDLE connection, DWORD item, DWORD kind, void* buffer, DWORD size,
                   DWORD* needed);                                               // slot 2
  void* slot3;
  void* slot4;
  void* slot5;
  void* slot6;
  void* slot7;
  DWORD (*getItemFlags)(HANDLE connection, DWORD item, DWORD* flags);            // slot 8
};

// Version 642.
struct JcConvertTable {
  DWORD (*open)(DWORD mode, HANDLE* handle);                                     // slot 0
  DWORD (*close)(HANDLE handle);                                                 // slot 1
  DWORD (*setParams)(HANDLE handle, DWORD code, const void* pair, DWORD size);   // slot 2
  DWORD (*convert)(HANDLE handle, const void* input, DWORD length, void* output, DWORD size,
                   DWORD* out_length);                                           // slot 3
};

// The pair given to a mode-2 context (642 slot 2, 16 bytes).
struct JcAuthPair {
  const WCHAR* userName;
  const WCHAR* networkKey;
};
static_assert(sizeof(JcAuthPair) == 16);
