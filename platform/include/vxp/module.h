// Modules: a Windows file name in a folder of the machine is an ELF shared object at the mapped
// place (its DllMain is called on load and unload), or a resource module (data only).
#pragma once

#include "vxp/types.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u

// The entry every ELF module of the machine may export.
using DllMainFunc = BOOL (*)(HINSTANCE module, DWORD reason, LPVOID reserved);

VXP_API HMODULE LoadLibraryW(LPCWSTR file_name);
VXP_API HMODULE LoadLibraryA(LPCSTR file_name);
VXP_API HMODULE LoadLibraryExW(LPCWSTR file_name, HANDLE reserved, DWORD flags);
VXP_API FARPROC GetProcAddress(HMODULE module, LPCSTR proc_name);
VXP_API BOOL FreeLibrary(HMODULE module);
VXP_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR file_name, DWORD size);
VXP_API HMODULE GetModuleHandleW(LPCWSTR module_name);

// Strings of a module's string table; the returned count excludes the terminator.
VXP_API int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int buffer_max);
VXP_API int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int buffer_max);
