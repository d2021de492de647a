// System information: OS version and version checks, Windows folders, user and computer
// names, locales, clocks and ticks, the process's Windows-style environment, MulDiv.
// Everything a test may want to vary comes from machine.ini (see vxp/machine.h).
#pragma once

#include "vxp/types.h"

// ---- Version ----
#define VER_PLATFORM_WIN32s 0u
#define VER_PLATFORM_WIN32_WINDOWS 1u
#define VER_PLATFORM_WIN32_NT 2u

#define VER_NT_WORKSTATION 1
#define VER_NT_DOMAIN_CONTROLLER 2
#define VER_NT_SERVER 3

#define VER_SUITE_SMALLBUSINESS 0x0001
#define VER_SUITE_ENTERPRISE 0x0002
#define VER_SUITE_BACKOFFICE 0x0004
#define VER_SUITE_TERMINAL 0x0010
#define VER_SUITE_SMALLBUSINESS_RESTRICTED 0x0020
#define VER_SUITE_DATACENTER 0x0080
#define VER_SUITE_SINGLEUSERTS 0x0100
#define VER_SUITE_PERSONAL 0x0200
#define VER_SUITE_BLADE 0x0400

// Type-mask bits of VerifyVersionInfoW; each has a 3-bit condition in the condition mask, at
// 3 x its bit number.
#define VER_MINORVERSION 0x0000001u
#define VER_MAJORVERSION 0x0000002u
#define VER_BUILDNUMBER 0x0000004u
#define VER_PLATFORMID 0x0000008u
#define VER_SERVICEPACKMINOR 0x0000010u
#define VER_SERVICEPACKMAJOR 0x0000020u
#define VER_SUITENAME 0x0000040u
#define VER_PRODUCT_TYPE 0x0000080u

#define VER_EQUAL 1
#define VER_GREATER 2
#define VER_GREATER_EQUAL 3
#define VER_LESS 4
#define VER_LESS_EQUAL 5
#define VER_AND 6
#define VER_OR 7
#define VER_CONDITION_MASK 7
#define VER_NUM_BITS_PER_CONDITION_MASK 3

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;  //   0: 276 or 284, set by the caller
  DWORD dwMajorVersion;       //   4
  DWORD dwMinorVersion;       //   8
  DWORD dwBuildNumber;        //  12
  DWORD dwPlatformId;         //  16
  WCHAR szCSDVersion[128];    //  20: "Service Pack 2", terminated
};
using LPOSVERSIONINFOW = OSVERSIONINFOW*;
VXP_CHECK_SIZE(OSVERSIONINFOW, 276);
VXP_CHECK_OFFSET(OSVERSIONINFOW, dwPlatformId, 16);
VXP_CHECK_OFFSET(OSVERSIONINFOW, szCSDVersion, 20);

struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;  //   0
  DWORD dwMajorVersion;       //   4
  DWORD dwMinorVersion;       //   8
  DWORD dwBuildNumber;        //  12
  DWORD dwPlatformId;         //  16
  WCHAR szCSDVersion[128];    //  20
  WORD wServicePackMajor;     // 276
  WORD wServicePackMinor;     // 278
  WORD wSuiteMask;            // 280: VER_SUITE_*
  BYTE wProductType;          // 282: VER_NT_*
  BYTE wReserved;             // 283
};
using LPOSVERSIONINFOEXW = OSVERSIONINFOEXW*;
VXP_CHECK_SIZE(OSVERSIONINFOEXW, 284);
VXP_CHECK_OFFSET(OSVERSIONINFOEXW, wServicePackMajor, 276);
VXP_CHECK_OFFSET(OSVERSIONINFOEXW, wServicePackMinor, 278);
VXP_CHECK_OFFSET(OSVERSIONINFOEXW, wSuiteMask, 280);
VXP_CHECK_OFFSET(OSVERSIONINFOEXW, wProductType, 282);
VXP_CHECK_OFFSET(OSVERSIONINFOEXW, wReserved, 283);

// Fills the record by its dwOSVersionInfoSize (276 or 284; any other size fails with
// ERROR_INSUFFICIENT_BUFFER).
VXP_API BOOL GetVersionExW(LPOSVERSIONINFOW info);
// TRUE when the machine meets every requested test; FALSE with ERROR_OLD_WIN_VERSION when it
// does not, ERROR_INVALID_PARAMETER for a bad mask. Major, minor and service-pack versions are
// compared as one number, under the condition of the highest of them requested.
VXP_API BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD type_mask,
                                DWORDLONG condition_mask);
VXP_API ULONGLONG VerSetConditionMask(ULONGLONG condition_mask, DWORD type_mask,
                                      BYTE condition);
#define VER_SET_CONDITION(mask, type, cond) ((mask) = VerSetConditionMask((mask), (type), (cond)))

// ---- Folders and names ----
// Return the length without the terminator, or the size needed with it when the buffer is
// too small (or null).
VXP_API UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);
VXP_API UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);
VXP_API UINT GetSystemWindowsDirectoryW(LPWSTR buffer, UINT size);

#define UNLEN 256
#define MAX_COMPUTERNAME_LENGTH 15
// *size: the buffer's size in, the characters written with the terminator out; when short,
// ERROR_INSUFFICIENT_BUFFER and the size needed.
VXP_API BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
// *size: the buffer's size in, the length without the terminator out; when short,
// ERROR_BUFFER_OVERFLOW and the size needed with the terminator.
VXP_API BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);
// C:\Documents and Settings\<user>; the token is ignored (always the machine's user).
VXP_API BOOL GetUserProfileDirectoryW(HANDLE token, LPWSTR dir, LPDWORD size);

// The shell's special folders; only the user's documents folder is known: "My Documents" in
// the profile before version 6, "C:\Users\<user>\Documents" from version 6. path holds
// MAX_PATH characters; the folder is not created. S_OK, or E_INVALIDARG for another folder.
#define CSIDL_PERSONAL 0x0005
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1
VXP_API HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);

// ---- Locales ----
using LCTYPE = DWORD;
#define LANG_NEUTRAL 0x00
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SORT_DEFAULT 0x0
#define LANG_USER_DEFAULT 0x0400
#define LANG_SYSTEM_DEFAULT 0x0800
#define LOCALE_NEUTRAL 0x0000u
#define LOCALE_INVARIANT 0x007Fu
#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define PRIMARYLANGID(l) (static_cast<WORD>(l) & 0x3ff)
#define SUBLANGID(l) (static_cast<WORD>(l) >> 10)
#define LANGIDFROMLCID(l) (static_cast<WORD>(l))

#define LOCALE_NOUSEROVERRIDE 0x80000000u
#define LOCALE_USE_CP_ACP 0x40000000u
#define LOCALE_RETURN_NUMBER 0x20000000u
#define LOCALE_ILANGUAGE 0x0001u            // "0409"
#define LOCALE_SLANGUAGE 0x0002u            // "English (United States)"
#define LOCALE_SABBREVLANGNAME 0x0003u      // "ENU"
#define LOCALE_ICOUNTRY 0x0005u             // "1": the telephone country code
#define LOCALE_IDEFAULTLANGUAGE 0x0009u
#define LOCALE_IDEFAULTCOUNTRY 0x000Au
#define LOCALE_IDEFAULTCODEPAGE 0x000Bu     // OEM code page
#define LOCALE_IMEASURE 0x000Du             // "0" metric, "1" US
#define LOCALE_SISO639LANGNAME 0x0059u      // "en"
#define LOCALE_SISO3166CTRYNAME 0x005Au     // "US"
#define LOCALE_SENGLANGUAGE 0x1001u         // "English"
#define LOCALE_SENGCOUNTRY 0x1002u          // "United States"
#define LOCALE_IDEFAULTANSICODEPAGE 0x1004u // "1252"
#define LOCALE_IPAPERSIZE 0x100Au           // "1" Letter, "9" A4

// All from machine.ini LCID (default 1033).
VXP_API LCID GetUserDefaultLCID();
VXP_API LCID GetSystemDefaultLCID();
VXP_API LANGID GetUserDefaultLangID();
VXP_API LANGID GetSystemDefaultLangID();
VXP_API LANGID GetUserDefaultUILanguage();
// Characters written with the terminator (or needed, for size 0); 0 with
// ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER (unknown locale) or ERROR_INVALID_FLAGS
// (unknown type). LOCALE_RETURN_NUMBER writes a DWORD into two characters of room.
VXP_API int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size);

// ---- Clocks ----
// machine.ini FixedTime "YYYY-MM-DD HH:MM:SS[.mmm]" (UTC) freezes the clock; local time is
// UTC - TimeZoneBias minutes (as Windows counts the bias; default 0).
VXP_API void GetSystemTime(LPSYSTEMTIME time);
VXP_API void GetLocalTime(LPSYSTEMTIME time);
VXP_API void GetSystemTimeAsFileTime(LPFILETIME time);
VXP_API BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, LPFILETIME file_time);
VXP_API BOOL FileTimeToSystemTime(const FILETIME* file_time, LPSYSTEMTIME system_time);
VXP_API BOOL FileTimeToLocalFileTime(const FILETIME* file_time, LPFILETIME local_time);
VXP_API BOOL LocalFileTimeToFileTime(const FILETIME* local_time, LPFILETIME file_time);

// Milliseconds since boot. Overridden by VxpSetTickCount (in-process), else by machine.ini
// TickCount (with TickStep added after each call).
VXP_API DWORD GetTickCount();
VXP_API ULONGLONG GetTickCount64();
// Test hook: every later GetTickCount/GetTickCount64 returns value, then advances it by step.
VXP_API void VxpSetTickCount(DWORD value, DWORD step);
VXP_API void VxpClearTickOverride();
VXP_API BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
VXP_API BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// ---- Environment ----
// The process's own Windows environment, made from the machine on first use (SystemRoot,
// windir, SystemDrive, USERPROFILE, USERNAME, COMPUTERNAME, TEMP, TMP, PATH, ALLUSERSPROFILE,
// APPDATA, ...); names compare without case. The Linux environment is never touched.
// Returns the length without the terminator, or the size needed with it when short; 0 with
// ERROR_ENVVAR_NOT_FOUND when the variable does not exist.
VXP_API DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
// The same in bytes of the ANSI code page.
VXP_API DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
// A null value deletes the variable.
VXP_API BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
VXP_API BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
// Replaces each %NAME% of a known variable; anything else stays as written. Returns the size
// needed with the terminator; when that exceeds size nothing but an empty string is written,
// so a cut path is never taken for a whole one.
VXP_API DWORD ExpandEnvironmentStringsW(LPCWSTR src, LPWSTR dst, DWORD size);

// ---- Arithmetic ----
// a * b / c in 64 bits, rounded half away from zero; -1 when c is 0 or the result overflows.
VXP_API int MulDiv(int a, int b, int c);

// ---- Processes ----
// The stand-in never runs a Linux program. CreateProcessW records every call and "starts" only
// an application given as an absolute path inside the machine root that names an existing
// file; its process and thread handles are signalled at once (exit code 0) unless a test
// scripted the next programs with VxpScriptProcesses.
struct STARTUPINFOW {
  DWORD cb;                // 0: sizeof(STARTUPINFOW), set by the caller
  LPWSTR lpReserved;       // 8
  LPWSTR lpDesktop;        // 16
  LPWSTR lpTitle;          // 24
  DWORD dwX;               // 32
  DWORD dwY;               // 36
  DWORD dwXSize;           // 40
  DWORD dwYSize;           // 44
  DWORD dwXCountChars;     // 48
  DWORD dwYCountChars;     // 52
  DWORD dwFillAttribute;   // 56
  DWORD dwFlags;           // 60: STARTF_*
  WORD wShowWindow;        // 64: SW_* when STARTF_USESHOWWINDOW
  WORD cbReserved2;        // 66
  LPBYTE lpReserved2;      // 72
  HANDLE hStdInput;        // 80
  HANDLE hStdOutput;       // 88
  HANDLE hStdError;        // 96
};
using LPSTARTUPINFOW = STARTUPINFOW*;
VXP_CHECK_SIZE(STARTUPINFOW, 104);
VXP_CHECK_OFFSET(STARTUPINFOW, dwFlags, 60);
VXP_CHECK_OFFSET(STARTUPINFOW, wShowWindow, 64);
VXP_CHECK_OFFSET(STARTUPINFOW, lpReserved2, 72);
VXP_CHECK_OFFSET(STARTUPINFOW, hStdError, 96);

struct PROCESS_INFORMATION {
  HANDLE hProcess;         // 0
  HANDLE hThread;          // 8
  DWORD dwProcessId;       // 16
  DWORD dwThreadId;        // 20
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;
VXP_CHECK_SIZE(PROCESS_INFORMATION, 24);
VXP_CHECK_OFFSET(PROCESS_INFORMATION, dwProcessId, 16);

#define STARTF_USESHOWWINDOW 0x00000001u
#define SW_HIDE 0                  // ShowWindow's value too
#define STILL_ACTIVE 259u
// A scripted outcome: the program never ends by itself.
#define VXP_PROCESS_HANGS 0xFFFFFFFFu

// FALSE with ERROR_FILE_NOT_FOUND (no such file, or a relative name), ERROR_ACCESS_DENIED (a
// path outside the machine root: UNC, an unmapped drive, ".." above a drive) or
// ERROR_INVALID_PARAMETER (no application or no process information); nothing starts then.
VXP_API BOOL CreateProcessW(LPCWSTR application, LPWSTR command_line,
                            LPSECURITY_ATTRIBUTES process_attributes,
                            LPSECURITY_ATTRIBUTES thread_attributes, BOOL inherit_handles,
                            DWORD creation_flags, LPVOID environment,
                            LPCWSTR current_directory, LPSTARTUPINFOW startup_info,
                            LPPROCESS_INFORMATION process_information);
// Ends a running program with exit_code; its handles become signalled. FALSE with
// ERROR_INVALID_HANDLE for anything but a process handle, ERROR_ACCESS_DENIED when it has ended.
VXP_API BOOL TerminateProcess(HANDLE process, UINT exit_code);
// STILL_ACTIVE while the program runs.
VXP_API BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code);

// Test hooks.
struct VxpProcessRecord {
  WCHAR application[260];
  WCHAR currentDirectory[260];
  WCHAR commandLine[260];
  DWORD startFlags;        // STARTUPINFOW::dwFlags
  WORD showWindow;         // STARTUPINFOW::wShowWindow
  BOOL inheritHandles;
  DWORD creationFlags;
  BOOL started;
  DWORD processId;         // 0 when it did not start
  DWORD waitMilliseconds;  // time-out of the latest wait on its handles; 0 before any wait
};
// The outcomes of the next programs started, in order: an exit code, or VXP_PROCESS_HANGS
// (every wait answers WAIT_TIMEOUT at once, until TerminateProcess). Replaces an older script.
VXP_API void VxpScriptProcesses(const DWORD* outcomes, DWORD count);
// The latest 64 calls of CreateProcessW, oldest first: copies up to capacity, returns how many
// there are; *open_handles (may be null) = process and thread handles not yet closed.
VXP_API DWORD VxpGetRecordedProcesses(VxpProcessRecord* records, DWORD capacity,
                                      DWORD* open_handles);
// Forgets the records and the script (open handles stay open).
VXP_API void VxpClearRecordedProcesses();
