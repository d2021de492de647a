// The registry of the stand-in machine: HKEY_LOCAL_MACHINE (with HKEY_CLASSES_ROOT as its
// SOFTWARE\Classes), HKEY_CURRENT_USER per user of machine.ini, and HKEY_USERS over the user
// hives. Persisted as readable text under the machine root. These functions return their error
// code, as the registry functions do, and leave the last error alone.
#pragma once

#include "vxp/security.h"
#include "vxp/types.h"

// Predefined keys: 32-bit values sign-extended to 64-bit pointers.
#define HKEY_CLASSES_ROOT \
  (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000000u))))
#define HKEY_CURRENT_USER \
  (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000001u))))
#define HKEY_LOCAL_MACHINE \
  (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000002u))))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000003u))))

// Value types.
#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_LITTLE_ENDIAN 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u
#define REG_QWORD_LITTLE_ENDIAN 11u

// Key access rights.
#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_READ 0x00020019u
#define KEY_WRITE 0x00020006u
#define KEY_EXECUTE 0x00020019u
#define KEY_ALL_ACCESS 0x000F003Fu

// RegCreateKeyEx options and dispositions.
#define REG_OPTION_NON_VOLATILE 0x0000u
#define REG_OPTION_VOLATILE 0x0001u
#define REG_OPTION_CREATE_LINK 0x0002u
#define REG_OPTION_BACKUP_RESTORE 0x0004u
#define REG_OPTION_OPEN_LINK 0x0008u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

// Limits: one key name, one value name, one value's data (ours: the text file must stay sane).
#define VXP_REG_MAX_KEY_NAME 255
#define VXP_REG_MAX_VALUE_NAME 16383
#define VXP_REG_MAX_DATA (1u << 20)

VXP_API LONG RegOpenKeyW(HKEY key, LPCWSTR sub_key, PHKEY result);
VXP_API LONG RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM desired, PHKEY result);
VXP_API LONG RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM desired, PHKEY result);
VXP_API LONG RegCreateKeyW(HKEY key, LPCWSTR sub_key, PHKEY result);
VXP_API LONG RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR class_name,
                             DWORD options, REGSAM desired, LPSECURITY_ATTRIBUTES attributes,
                             PHKEY result, LPDWORD disposition);
VXP_API LONG RegCloseKey(HKEY key);
// Deletes a key without subkeys (ERROR_ACCESS_DENIED when it has some).
VXP_API LONG RegDeleteKeyW(HKEY key, LPCWSTR sub_key);

VXP_API LONG RegQueryValueExW(HKEY key, LPCWSTR value_name, LPDWORD reserved, LPDWORD type,
                              LPBYTE data, LPDWORD data_size);
VXP_API LONG RegQueryValueExA(HKEY key, LPCSTR value_name, LPDWORD reserved, LPDWORD type,
                              LPBYTE data, LPDWORD data_size);
VXP_API LONG RegSetValueExW(HKEY key, LPCWSTR value_name, DWORD reserved, DWORD type,
                            const BYTE* data, DWORD data_size);
VXP_API LONG RegDeleteValueW(HKEY key, LPCWSTR value_name);

VXP_API LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_chars, LPDWORD reserved,
                           LPWSTR class_name, LPDWORD class_chars, LPFILETIME last_write_time);
VXP_API LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR value_name, LPDWORD value_name_chars,
                           LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD data_size);
VXP_API LONG RegQueryInfoKeyW(HKEY key, LPWSTR class_name, LPDWORD class_chars, LPDWORD reserved,
                              LPDWORD sub_keys, LPDWORD max_sub_key_len, LPDWORD max_class_len,
                              LPDWORD values, LPDWORD max_value_name_len, LPDWORD max_value_len,
                              LPDWORD security_descriptor_size, LPFILETIME last_write_time);
