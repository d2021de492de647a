// Modules: a Windows file name in a folder of the machine is an ELF shared object at the mapped
// place (its DllMain is called on load and unload), or a resource module (data only).
//
// Resource modules are UTF-8 text files of our own format (resource.cpp reads them):
//
//   VXPRES 1                          first line, exactly (a UTF-8 byte-order mark may precede)
//   # a comment                       lines starting with '#' or ';', and blank lines, are skipped
//   STRING <id> "<text>"              a string of the string table; id 0..65535
//   RCDATA <type> <name> <data>       any other resource (raw data, binary templates)
//   DIALOG <name> <x> <y> <cx> <cy>   a dialog template (RT_DIALOG), lines up to END:
//     STYLE <style>                   default WS_POPUP | WS_CAPTION | WS_SYSMENU
//     EXSTYLE <style>
//     CAPTION "<text>"
//     FONT <points> "<face>"          adds DS_SETFONT
//     CLASS "<class name>"            a registered class instead of the dialog class
//     MENU <name>
//     CONTROL "<text>" <id> <class> <style> <x> <y> <cx> <cy> [<exstyle>]
//     END
//   MENU <name>                       a menu template (RT_MENU), lines up to its END:
//     POPUP "<text>" [flags]          opens a submenu, closed by END
//     MENUITEM "<text>" <id> [flags]  flags: GRAYED DISABLED INACTIVE CHECKED MENUBREAK
//     MENUITEM SEPARATOR              MENUBARBREAK
//     END
//   BITMAP <name> "<file.bmp>"        RT_BITMAP: the BMP file less its 14-byte file header
//   ICON <name> "<file.ico>"          RT_ICON: the file's bytes
//   CURSOR <name> "<file.cur>"        RT_CURSOR: the file's bytes
//
// - Dialog and menu blocks are stored in the binary form LockResource gives on Windows: a
//   DLGTEMPLATE with its items (each on a DWORD boundary, no creation data) and a menu
//   template (header, then items with MF_POPUP / MF_END flags). Coordinates are dialog units,
//   -32767..32767; ids 0..65535.
// - <style>: numbers and style names joined by '|'; "NOT <name>" removes a style. Names:
//   WS_*, WS_EX_*, DS_*, BS_*, ES_*, SS_*, LBS_*, CBS_*, SBS_*, TBS_*, UDS_*, TVS_*, LVS_*,
//   TCS_* (the documented values). A control starts from WS_CHILD | WS_VISIBLE.
// - <class> of a control: BUTTON EDIT STATIC LISTBOX SCROLLBAR COMBOBOX (stored as the class
//   ordinals 0x80..0x85), TRACKBAR UPDOWN TAB TREEVIEW LISTVIEW (stored by their class names),
//   or a quoted class name. <text> "#<n>" instead of a quoted text is the ordinal n (the
//   image of an SS_ICON / SS_BITMAP static).
//
// - <text> is in double quotes; escapes \n \r \t \" \\ \xHH (the character U+00HH) and \uHHHH
//   (one UTF-16 unit). At most 65535 UTF-16 units. An empty text is the same as no string.
// - <type> and <name> are a number 1..65535 (decimal or 0x hex) or a name of letters, digits
//   and '_' (at most 255, compared without case). The type names CURSOR BITMAP ICON MENU
//   DIALOG STRING FONTDIR FONT ACCELERATOR RCDATA MESSAGETABLE GROUP_CURSOR GROUP_ICON VERSION
//   HTML MANIFEST stand for their numbers (RT_BITMAP is 2, RT_DIALOG 5, RT_RCDATA 10, ...).
// - <data> is either hex bytes ("0A0B 0C", blanks allowed between pairs) or a quoted path
//   relative to the folder of the resource file ("dlg\\page1.bin"; no "..", no drive, at most
//   16 MiB), read when the module loads.
// - An ELF module may carry resources in a sidecar file: its own path plus ".res" in the same
//   format.
// - The reader is strict: any line it cannot read (unknown keyword, bad escape, id out of
//   range, duplicate, invalid UTF-8, unterminated quote, missing data file) fails the whole
//   load with ERROR_BAD_FORMAT; VxpCheckResourceFile names the line (a block left open names
//   the last line). A data-file load reads the strings so, and steps over the other lines
//   (their blocks must still close); those are read, as strictly, the first time a resource
//   other than a string is asked of it, and a fault there fails that call with
//   ERROR_BAD_FORMAT. A file that does not
//   start with "VXPRES" is not a resource module at all (ERROR_BAD_EXE_FORMAT).
//
// This header also compiles as C (C11): an application written in C includes it to load a
// driver library (the types come from vxp/types_c.h then).
#pragma once

#ifdef __cplusplus
#include "vxp/types.h"
#else
#include "vxp/types_c.h"
#endif

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020u
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040u

// The entry every ELF module of the machine may export.
typedef BOOL (*DllMainFunc)(HINSTANCE module, DWORD reason, LPVOID reserved);

// A name without a folder is first matched against the loaded modules (base name without
// case), then searched in the folders of PATH, C:\WINDOWS\system32 and C:\WINDOWS; without
// an extension it gets ".DLL" (a trailing '.' prevents that). Errors: ERROR_MOD_NOT_FOUND
// (no such file), ERROR_BAD_EXE_FORMAT (neither ELF nor resource module), ERROR_BAD_FORMAT
// (broken resource file), ERROR_DLL_INIT_FAILED (DllMain answered FALSE).
VXP_API HMODULE LoadLibraryW(LPCWSTR file_name);
VXP_API HMODULE LoadLibraryA(LPCSTR file_name);
// flags: 0, LOAD_WITH_ALTERED_SEARCH_PATH (no effect), LOAD_LIBRARY_AS_DATAFILE and its
// _EXCLUSIVE / AS_IMAGE_RESOURCE variants (resources only: no code, no DllMain, not found by
// GetModuleHandleW; an image already loaded is returned instead). reserved must be null.
VXP_API HMODULE LoadLibraryExW(LPCWSTR file_name, HANDLE reserved, DWORD flags);
// Only the module's own exports; ordinals fail with ERROR_PROC_NOT_FOUND.
VXP_API FARPROC GetProcAddress(HMODULE module, LPCSTR proc_name);
// The last reference calls DllMain(DLL_PROCESS_DETACH) and unloads.
VXP_API BOOL FreeLibrary(HMODULE module);
// Null: the host program, "C:\WINDOWS\system32\vraxhost.exe". A short buffer gets size - 1
// characters and a terminator; the result is then size with ERROR_INSUFFICIENT_BUFFER.
VXP_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR file_name, DWORD size);
// Null: the host program. Does not count a reference.
VXP_API HMODULE GetModuleHandleW(LPCWSTR module_name);
// The loader's record: how often the file at that Windows path (any case) was mapped as an
// image in this process (a load of a module already mapped is not counted again).
VXP_API DWORD VxpModuleImageLoads(LPCWSTR file_name);

// ---- Resources (resource.cpp) ----
#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_FONTDIR MAKEINTRESOURCEW(7)
#define RT_FONT MAKEINTRESOURCEW(8)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_HTML MAKEINTRESOURCEW(23)
#define RT_MANIFEST MAKEINTRESOURCEW(24)

// Strings of a module's string table; the returned count excludes the terminator.
// buffer_max 0 (W form only): *(const WCHAR**)buffer receives a read-only pointer to the
// string, which is NOT terminated; the result is its length. A missing string returns 0 with
// ERROR_RESOURCE_NAME_NOT_FOUND (and an empty buffer when buffer_max > 0).
VXP_API int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int buffer_max);
// Through the ANSI code page; never cuts a double-byte character in half.
VXP_API int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int buffer_max);
// Names and types: MAKEINTRESOURCEW numbers, "#123", or names compared without case. The
// string table is found as RT_STRING blocks of 16 counted strings (block id = id / 16 + 1).
VXP_API HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// The language is not kept: every resource is language-neutral.
VXP_API HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
// The data stays valid until the module is freed; LockResource returns its address.
VXP_API HGLOBAL LoadResource(HMODULE module, HRSRC resource);
VXP_API LPVOID LockResource(HGLOBAL resource_data);
VXP_API DWORD SizeofResource(HMODULE module, HRSRC resource);
// Obsolete: always FALSE (nothing to free).
VXP_API BOOL FreeResource(HGLOBAL resource_data);

// Reads a resource file without loading it: ERROR_SUCCESS, or the error a load would give
// (ERROR_BAD_FORMAT, ERROR_BAD_EXE_FORMAT, ERROR_MOD_NOT_FOUND) with the 1-based line at fault
// in *bad_line (0 when no line is to blame). For checking shipped data in tests and tools.
VXP_API DWORD VxpCheckResourceFile(LPCWSTR file_name, DWORD* bad_line);
