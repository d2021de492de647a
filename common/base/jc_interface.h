// Tables of operations the job-information plug-in (NRVJC64.DLL) hands out through
// JCGetInterface. The plug-in is not ours: the layout below is the one our side and our test
// fake agree on; only the calls and their results are relied on. Shared by the renderer's bridge,
// the fake plug-in and the interface DLL's bridge.
#pragma once

#include <cstdint>

#include "vxp/types.h"

// Interface versions: job items (517) and password conversion (642).
constexpr DWORD kJcVersionItems = 517;
constexpr DWORD kJcVersionConvert = 642;

// Results of the item read (517 slot 2).
constexpr DWORD kJcOk = 0;
constexpr DWORD kJcMoreData = 0x20000001;  // buffer too small; the needed size is reported
constexpr DWORD kJcNoValue = 13;

constexpr DWORD kJcItemKindText = 1;       // the only item kind asked for
// The driver's own answer for a kind it has no setting item for, or that it only sends (same
// number as kJcMoreData).
constexpr DWORD kJcBadKind = 0x20000001;
// Value forms of an item written through slot 3.
constexpr DWORD kJcFormText = 1;           // NUL-ended wide text
constexpr DWORD kJcFormNumber = 4;         // a 32-bit number, size 4
constexpr DWORD kJcPropertyLanguage = 1;   // slot 5: the display language (JcLanguageBlock)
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

// Version 517. The renderer uses slots 0-2 and 8; the driver's link also writes (3), deletes
// (4) and sets the language (5). Slots 6 and 7 are never called.
struct JcItemsTable {
  DWORD (*open)(LPCWSTR printer_name, HANDLE* connection);                       // slot 0
  DWORD (*close)(HANDLE connection);                                             // slot 1
  DWORD (*getItem)(HANDLE connection, DWORD item, DWORD kind, void* buffer, DWORD size,
                   DWORD* needed);                                               // slot 2
  DWORD (*setItem)(HANDLE connection, DWORD item, DWORD form, const void* data,
                   DWORD size);                                                  // slot 3
  DWORD (*deleteItem)(HANDLE connection, DWORD item);                            // slot 4
  DWORD (*setProperty)(HANDLE connection, DWORD property, const void* block);    // slot 5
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

// The display language sent through slot 5 (property 1): size 8, primary and sublanguage id.
struct JcLanguageBlock {
  uint32_t size;
  uint16_t primary;
  uint16_t sub;
};
static_assert(sizeof(JcLanguageBlock) == 8);

// The driver's link to the plug-in, one per context (WorkBlock::jcPlugin). Zero-filled when the
// context is made and whenever a load starts without a module; link 0 means no connection.
struct JcPluginState {
  HMODULE module;
  HANDLE link;
  PFN_JCGetInterface getInterface;
  PFN_JCDisposeInterface disposeInterface;
  JcItemsTable* table;
  uint16_t version;  // the interface version last asked for
};
