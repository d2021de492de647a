// File and ini helpers: existence, deletion and copies with attribute handling, the copies of
// driver files out of the driver directory, file-name and extension helpers, and the three
// ini accessors through which every ini key of the driver is read and written. Owns no state.
// Never hands a section name to the profile functions before its brackets became commas, and
// never leaves an ini write unflushed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/machine.h"
#include "vxp/types.h"

struct DriverContext;

// One call sequence of the driver (a context create or release, a merge of a device mode)
// reads the same printer, driver and machine files many times over: inside this scope the
// platform looks at each file once. Another process's change lands after it; this process's
// own writes are seen at once.
class EnvReadScope {
 public:
  EnvReadScope() { VxpBeginReadScope(); }
  ~EnvReadScope() { VxpEndReadScope(); }
  EnvReadScope(const EnvReadScope&) = delete;
  EnvReadScope& operator=(const EnvReadScope&) = delete;
};

// Copy types of the driver-file copies: 1 copies only when the target is missing; any other
// value also replaces a target that is out of date.
constexpr int kEnvCopyIfMissing = 1;
constexpr int kEnvCopyIfNewer = 2;

// Modes of EnvCompareFileTimes.
constexpr int kEnvTimeEqual = 0;      // both last-write times equal
constexpr int kEnvTimeNotOlder = 1;   // the second file is not older than the first

// ---- Files (wide Windows paths; 1 or 0 unless stated) ----

// 1 when the file opens for reading; 0 for a null path.
int EnvFileExists(const WCHAR* path);
// Clears the attributes (READONLY included) and deletes the file; 1 only when the file was
// deleted, 0 when it is missing or the deletion was refused.
int EnvDeleteFile(const WCHAR* path);
// Removes READONLY when set; always 1.
int EnvClearReadOnly(const WCHAR* path);
// Compares the last-write times by mode (kEnvTimeEqual, kEnvTimeNotOlder); 0 for other modes
// and when either file cannot be opened.
int EnvCompareFileTimes(const WCHAR* first, const WCHAR* second, int mode);
// 1 when the folder was made or already exists.
int EnvCreateDirectory(const WCHAR* path);
// One ReadFile/WriteFile call: the number of bytes actually moved, -1 on failure (also for a
// count above INT32_MAX or a null buffer with a non-zero count).
LONG EnvReadFile(HANDLE file, void* buffer, DWORD count);
LONG EnvWriteFile(HANDLE file, const void* buffer, DWORD count);
// CopyFileW(source, target, failIfExists), then the target's attributes set to NORMAL and then
// to ARCHIVE. 1 only when the copy and both attribute calls succeed. When overwriting is
// allowed, a READONLY or HIDDEN target is made normal first so the copy can replace it.
int EnvCopyFileNormal(const WCHAR* source, const WCHAR* target, BOOL failIfExists);
// Deletes every file of one folder that matches the wildcard pattern ("C:\dir\*.tmp"): the
// folder is the pattern up to its last backslash and must hold no wildcard, '.' or '..'
// part; sub-folders are left alone. 1 when at least one file was deleted.
int EnvDeleteFilesByPattern(const WCHAR* pattern);

// ---- Driver-file copies (installation) ----

// Copies the driver-directory file sourceName (or name when sourceName is null) to the
// system directory under name, by copy type.
int EnvCopyDriverFileToSystemDir(const WCHAR* name, const WCHAR* sourceName, int copyType,
                                 DriverContext* ctx);
// Copies a driver-directory file to target: a target without a drive goes to the system
// directory; the up-to-date test uses timeMode (EnvCompareFileTimes).
int EnvCopyDriverFileTo(const WCHAR* target, const WCHAR* sourceName, int copyType,
                        DriverContext* ctx, int timeMode);
int EnvCopyDriverFile(const WCHAR* target, const WCHAR* sourceName, int copyType,
                      DriverContext* ctx);
int EnvCopyDriverFileEx(const WCHAR* target, const WCHAR* sourceName, int copyType,
                        DriverContext* ctx, int timeMode);
// Copy between two absolute paths by copy type (equal times count as up to date).
int EnvCopyFileIfChanged(const WCHAR* target, const WCHAR* source, int copyType);

// ---- File names (no file access) ----

// The part after the last backslash; the whole string when there is none; null for null.
const WCHAR* EnvGetFileNamePart(const WCHAR* path);
// The text after the last '.' of the file-name part and its length; without a '.', the
// file-name part (empty for a path ending in a backslash) and length 0.
const WCHAR* EnvGetFileExtension(const WCHAR* path, int* length);
// The file-name part and the number of its characters before the first '.'.
const WCHAR* EnvGetBaseNameLength(const WCHAR* path, int* length);
// 1 when the base name is not empty and the extension has 1 to 3 characters.
int EnvHasValidExtension(const WCHAR* path);
// Copies path into buffer (capacity in characters) with the text after the last '.' of its
// file-name part replaced by extension (the whole file-name part when it has no '.'). 0, with
// an empty buffer, for a null or empty path, a null extension or a result that does not fit.
int EnvReplaceExtension(WCHAR* buffer, size_t capacity, const WCHAR* path,
                        const WCHAR* extension);
// EnvReplaceExtension with "vsq".
int EnvMakeVsqPath(WCHAR* buffer, size_t capacity, const WCHAR* path);
// The data folder (per user on a terminal server unless kEnvCreateSharedFolder), a backslash
// and the file-name part of file with extension "vsr"; size in characters. 0 when no folder.
int EnvBuildDataFolderVsrPath(WCHAR* buffer, const WCHAR* file, size_t size, DriverContext* ctx);
int EnvMakeDataFolderVsrPath(WCHAR* buffer, const WCHAR* file, size_t size, DriverContext* ctx);

// ---- Ini files (wide). Section names get '[' and ']' turned into ',' first. ----

// GetPrivateProfileIntW; the default when the section copy cannot be made.
UINT EnvIniGetInt(const WCHAR* section, const WCHAR* key, INT def, const WCHAR* iniPath);
// GetPrivateProfileStringW into buffer (size in characters) and its count.
DWORD EnvIniGetString(const WCHAR* section, const WCHAR* key, const WCHAR* def, WCHAR* buffer,
                      DWORD size, const WCHAR* iniPath);
// WritePrivateProfileStringW, then a flush of the file; a null value deletes the key, a null
// key the section. The write's result; 0 when the section copy cannot be made.
BOOL EnvIniWriteString(const WCHAR* section, const WCHAR* key, const WCHAR* value,
                       const WCHAR* iniPath);
// Tests: the nth EnvIniWriteString of this thread from now fails (ERROR_WRITE_FAULT, nothing
// written); 0 disarms.
void EnvFailIniWriteAt(int n);
// EnvIniWriteString keeping the file's last-write time as it was.
BOOL EnvIniWriteStringKeepTime(const WCHAR* section, const WCHAR* key, const WCHAR* value,
                               const WCHAR* iniPath);
// The position after the next '\n' of ANSI text and the bytes of the line, its end included:
// the '\n', or at the end of the text the terminating zero (counted, but the position stays
// on it). Null for null.
const char* EnvIniNextLine(const char* text, DWORD* count);
// Finds the section "[name]" (name compared without case, followed directly by ']') in ANSI
// ini text of textBytes bytes: its start (the '[' of the header line) and its byte length up
// to the next line that begins with '[' (or the end). 1 when found, else 0.
int EnvIniFindSection(const char* text, size_t textBytes, const char* name, size_t* start,
                      size_t* length);
