// Files of the stand-in machine: handles over Linux files under the machine root, share modes
// between the handles of this process, attributes and creation times kept per path, file
// mappings, folders, searches and the old _l* calls. Every name is a Windows path; nothing
// here ever reaches a Linux path outside the machine root.
#pragma once

#include "vxp/rights.h"
#include "vxp/types.h"

// ---- Access rights (guarded: the security, registry and spooler headers share some) ----
#ifndef FILE_READ_DATA
#define FILE_READ_DATA 0x0001u
#define FILE_WRITE_DATA 0x0002u
#define FILE_APPEND_DATA 0x0004u
#define FILE_READ_EA 0x0008u
#define FILE_WRITE_EA 0x0010u
#define FILE_EXECUTE 0x0020u
#define FILE_READ_ATTRIBUTES 0x0080u
#define FILE_WRITE_ATTRIBUTES 0x0100u
#define FILE_ALL_ACCESS 0x001F01FFu
#define FILE_GENERIC_READ 0x00120089u
#define FILE_GENERIC_WRITE 0x00120116u
#define FILE_GENERIC_EXECUTE 0x001200A0u
#endif

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u  // a symbolic link (never followed by walks)

#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u

// Synchronous I/O with an explicit offset; Internal gets the status, InternalHigh the count.
struct OVERLAPPED {
  ULONG_PTR Internal;      //  0
  ULONG_PTR InternalHigh;  //  8
  union {
    struct {
      DWORD Offset;        // 16
      DWORD OffsetHigh;    // 20
    };
    PVOID Pointer;
  };
  HANDLE hEvent;           // 24
};
using LPOVERLAPPED = OVERLAPPED*;
VXP_CHECK_SIZE(OVERLAPPED, 32);
VXP_CHECK_OFFSET(OVERLAPPED, Offset, 16);
VXP_CHECK_OFFSET(OVERLAPPED, hEvent, 24);

VXP_API HANDLE CreateFileW(LPCWSTR file_name, DWORD desired_access, DWORD share_mode,
                           LPSECURITY_ATTRIBUTES security, DWORD creation_disposition,
                           DWORD flags_and_attributes, HANDLE template_file);
VXP_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes_to_read, LPDWORD bytes_read,
                      LPOVERLAPPED overlapped);
VXP_API BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes_to_write, LPDWORD bytes_written,
                       LPOVERLAPPED overlapped);
VXP_API DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD method);
VXP_API BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER new_position,
                              DWORD method);
VXP_API BOOL SetEndOfFile(HANDLE file);
VXP_API DWORD GetFileSize(HANDLE file, LPDWORD size_high);
VXP_API BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
VXP_API BOOL FlushFileBuffers(HANDLE file);

// ---- Mappings ----
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define PAGE_WRITECOPY 0x08u
#define SEC_COMMIT 0x08000000u
#define FILE_MAP_COPY 0x0001u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu

// A file handle, or INVALID_HANDLE_VALUE for memory of the given size (unnamed only).
VXP_API HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect,
                                  DWORD maximum_size_high, DWORD maximum_size_low, LPCWSTR name);
// The offset is a multiple of 64 KiB, as on Windows; bytes 0 maps to the end of the mapping.
VXP_API LPVOID MapViewOfFile(HANDLE mapping, DWORD desired_access, DWORD offset_high,
                             DWORD offset_low, SIZE_T bytes);
VXP_API BOOL UnmapViewOfFile(LPCVOID base_address);
VXP_API BOOL FlushViewOfFile(LPCVOID base_address, SIZE_T bytes);

// ---- Times and attributes ----
VXP_API BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME last_access,
                         LPFILETIME last_write);
VXP_API BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* last_access,
                         const FILETIME* last_write);
// -1, 0 or 1 as the first time is earlier, equal or later.
VXP_API LONG CompareFileTime(const FILETIME* first, const FILETIME* second);

struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;     //  0
  FILETIME ftCreationTime;    //  4
  FILETIME ftLastAccessTime;  // 12
  FILETIME ftLastWriteTime;   // 20
  DWORD nFileSizeHigh;        // 28
  DWORD nFileSizeLow;         // 32
};
using LPWIN32_FILE_ATTRIBUTE_DATA = WIN32_FILE_ATTRIBUTE_DATA*;
VXP_CHECK_SIZE(WIN32_FILE_ATTRIBUTE_DATA, 36);
VXP_CHECK_OFFSET(WIN32_FILE_ATTRIBUTE_DATA, ftLastWriteTime, 20);
VXP_CHECK_OFFSET(WIN32_FILE_ATTRIBUTE_DATA, nFileSizeLow, 32);

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0, GetFileExMaxInfoLevel = 1 };

// Inside a read scope a name is looked at once, as the stored files are (the last-access time
// is then the first look's, no staler than Windows' own lazy updates of it).
VXP_API DWORD GetFileAttributesW(LPCWSTR file_name);
VXP_API BOOL GetFileAttributesExW(LPCWSTR file_name, GET_FILEEX_INFO_LEVELS level,
                                  LPVOID information);
VXP_API BOOL SetFileAttributesW(LPCWSTR file_name, DWORD attributes);

// ---- Names in folders ----
#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

VXP_API BOOL DeleteFileW(LPCWSTR file_name);
VXP_API BOOL CopyFileW(LPCWSTR existing_file, LPCWSTR new_file, BOOL fail_if_exists);
VXP_API BOOL MoveFileW(LPCWSTR existing_file, LPCWSTR new_file);
VXP_API BOOL MoveFileExW(LPCWSTR existing_file, LPCWSTR new_file, DWORD flags);
VXP_API BOOL CreateDirectoryW(LPCWSTR path_name, LPSECURITY_ATTRIBUTES security);
VXP_API BOOL RemoveDirectoryW(LPCWSTR path_name);

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;        //   0
  FILETIME ftCreationTime;       //   4
  FILETIME ftLastAccessTime;     //  12
  FILETIME ftLastWriteTime;      //  20
  DWORD nFileSizeHigh;           //  28
  DWORD nFileSizeLow;            //  32
  DWORD dwReserved0;             //  36
  DWORD dwReserved1;             //  40
  WCHAR cFileName[MAX_PATH];     //  44
  WCHAR cAlternateFileName[14];  // 564
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
using PWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
VXP_CHECK_SIZE(WIN32_FIND_DATAW, 592);
VXP_CHECK_OFFSET(WIN32_FIND_DATAW, ftLastWriteTime, 20);
VXP_CHECK_OFFSET(WIN32_FIND_DATAW, nFileSizeLow, 32);
VXP_CHECK_OFFSET(WIN32_FIND_DATAW, cFileName, 44);
VXP_CHECK_OFFSET(WIN32_FIND_DATAW, cAlternateFileName, 564);

// Wildcards '*' and '?' in the last component, compared without case, with the Windows
// rules for dots ("*.*" also matches names without a dot). The entries are taken when the
// search starts, sorted by upper-cased name.
VXP_API HANDLE FindFirstFileW(LPCWSTR file_name, LPWIN32_FIND_DATAW find_data);
VXP_API BOOL FindNextFileW(HANDLE find_file, LPWIN32_FIND_DATAW find_data);
VXP_API BOOL FindClose(HANDLE find_file);

// ---- Path names ----
// Length copied (without terminator), or the size needed (with terminator) when the buffer is
// short, or 0 with the last error set.
VXP_API DWORD GetFullPathNameW(LPCWSTR file_name, DWORD buffer_length, LPWSTR buffer,
                               LPWSTR* file_part);
VXP_API DWORD GetCurrentDirectoryW(DWORD buffer_length, LPWSTR buffer);
VXP_API BOOL SetCurrentDirectoryW(LPCWSTR path_name);
// C:\WINDOWS\Temp\ on every machine.
VXP_API DWORD GetTempPathW(DWORD buffer_length, LPWSTR buffer);
// temp_file_name holds MAX_PATH characters, as documented.
VXP_API UINT GetTempFileNameW(LPCWSTR path_name, LPCWSTR prefix, UINT unique,
                              LPWSTR temp_file_name);
VXP_API BOOL GetDiskFreeSpaceExW(LPCWSTR directory_name, PULARGE_INTEGER free_bytes_to_caller,
                                 PULARGE_INTEGER total_bytes, PULARGE_INTEGER total_free_bytes);

// ---- The old 16-bit style calls: ANSI names in the machine's code page ----
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_COMPAT 0x0000
#define OF_SHARE_EXCLUSIVE 0x0010
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_SHARE_DENY_READ 0x0030
#define OF_SHARE_DENY_NONE 0x0040

VXP_API HFILE _lopen(LPCSTR path_name, int read_write);
// attribute: 0 normal, 1 read-only, 2 hidden, 4 system.
VXP_API HFILE _lcreat(LPCSTR path_name, int attribute);
VXP_API UINT _lread(HFILE file, LPVOID buffer, UINT bytes);
VXP_API UINT _lwrite(HFILE file, LPCSTR buffer, UINT bytes);
VXP_API LONG _llseek(HFILE file, LONG offset, int origin);
VXP_API HFILE _lclose(HFILE file);
