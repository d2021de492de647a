// Paths of the driver's files: the printer's driver directory, the system and Windows folders,
// the shared data folder (with its machine-wide and per-connection overrides), the per-user
// data folder of terminal servers, the well-known ini, help and resource paths, the names a
// context keeps (printer, driver, language section) and the path builders every other part
// uses. Owns no state but the context's WorkBlock paths. Never writes past a path buffer: a
// result that does not fit leaves the buffer empty, which callers take as "no file".
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/spool.h"
#include "vxp/types.h"

struct DriverContext;

// Capacity of a path buffer in characters, terminator included, and the longest path.
constexpr int kEnvPathChars = 261;
constexpr int kEnvMaxPath = 260;

inline constexpr WCHAR kEnvDataFolderName[] = u"_vrax";
// Printer data of a connection that overrides the shared data folder.
inline constexpr WCHAR kEnvClientDirectoryValue[] = u"_VRAXDirectoryClient";
// Prefixes understood in configured paths (compared without case).
inline constexpr WCHAR kEnvSystemDrivePrefix[] = u"%SYSTEMDRIVE%";
inline constexpr WCHAR kEnvSystemRootPrefix[] = u"%SYSTEMROOT%";
inline constexpr WCHAR kEnvUserProfilePrefix[] = u"%USERPROFILE%";
// The UI resource module the driver ships with, used when the model names none.
inline constexpr WCHAR kEnvDefaultResourceDllName[] = u"QX19R1us.DLL";
// Creation flag: the shared data folder also on a terminal server.
constexpr uint32_t kEnvCreateSharedFolder = 0x40000;

// ---- Names kept in the context (pointers into the WorkBlock; null for a null context) ----

// The printer name, read from the printer record on first use; empty when unreadable.
const WCHAR* EnvGetPrinterName(DriverContext* ctx);
// The driver name, read on first use; the model record's fallback ("JP") while unknown.
const WCHAR* EnvGetDriverName(DriverContext* ctx);
// The printer's section name in the per-user ini files: the printer name.
const WCHAR* EnvGetPrinterSectionName(DriverContext* ctx);
// Copies the code of the context's vdmLanguageID into the language section name; returns it.
const WCHAR* EnvGetLanguageSectionName(DriverContext* ctx);
const WCHAR* EnvStoreLanguageCode(DriverContext* ctx);
// At creation: the language section from the driver's help file for mode 1, else from the
// printer-data help file name.
void EnvStoreCreationLanguage(DriverContext* ctx);
// "BatchInstallDone".
const WCHAR* EnvGetBatchInstallDoneKey();

// ---- Names copied into caller buffers (size in characters) ----

// pPrinterName when shorter than size; the buffer is returned unchanged otherwise.
WCHAR* EnvCopyPrinterNameOfHandle(HANDLE printer, WCHAR* buffer, size_t size);
WCHAR* EnvCopyPrinterNameFromInfo(WCHAR* buffer, size_t size, const PRINTER_INFO_2W* info);
// pDriverName; when unreadable and the buffer is still empty, the fallback driver name.
WCHAR* EnvCopyDriverNameOfHandle(HANDLE printer, WCHAR* buffer, size_t size);

// ---- Folders (the length written, 0 on failure; size in characters) ----

DWORD EnvGetSystemDirectory(WCHAR* buffer, size_t size);
// 1 when the Windows directory was written.
int EnvGetSystemWindowsDir(WCHAR* buffer, size_t size);
// The shared data folder: the connection's "_VRAXDirectoryClient", else the registry
// "_VRAXDirectory", else the default folder. The variants differ in how the connection test
// is made: the context's cache, the printer handle, or the given record.
DWORD EnvGetSharedDataFolder(WCHAR* buffer, size_t size, DriverContext* ctx);
DWORD EnvGetSharedDataFolderForPrinter(WCHAR* buffer, size_t size, HANDLE printer);
DWORD EnvGetSharedDataFolderForPrinterInfo(WCHAR* buffer, size_t size, HANDLE printer,
                                           const PRINTER_INFO_2W* info);
// The matching shared data folder on Windows 5 and later, the system directory before.
DWORD EnvGetDataFolder(WCHAR* buffer, size_t size, DriverContext* ctx);
DWORD EnvGetDataFolderForPrinter(WCHAR* buffer, size_t size, HANDLE printer);
DWORD EnvGetDataFolderForPrinterInfo(WCHAR* buffer, size_t size, HANDLE printer,
                                     const PRINTER_INFO_2W* info);
// The system drive's root followed by "_vrax".
DWORD EnvGetDefaultDataFolder(WCHAR* buffer, size_t size);
// The per-user data folder: LocalAppDataLow\_vrax (6 and later), profile\_vrax (5.x), or
// system\norvane\_vrax\<profile's last component> before.
DWORD EnvGetUserDataFolder(WCHAR* buffer, size_t size);
// The folder of the context's settings ini path when that path is absolute, else
// EnvGetUserDataFolder.
DWORD EnvGetContextUserDataFolder(WCHAR* buffer, size_t size, DriverContext* ctx);
// 1 when written.
int EnvGetUserProfileDir(WCHAR* buffer, size_t size);
int EnvGetLocalAppDataLow(WCHAR* buffer, size_t size);
// The data folder a connection's printer-data value names: 1 usable (copied into buffer when
// given and shorter than size), 0 not usable, -1 the per-user folder could not be found.
int EnvGetClientDataFolder(HANDLE printer, const WCHAR* valueName, WCHAR* buffer, size_t size);

// ---- Well-known paths ----

// The settings ini path, in the WorkBlock.
const WCHAR* EnvGetSettingsIniPath(DriverContext* ctx);
// The folder (per-user data folder for mode 1, the printer's data folder otherwise), a
// backslash and the settings ini name; 1 or 0 (empty buffer).
int EnvMakeSettingsIniPathForPrinter(WCHAR* buffer, size_t size, int mode, HANDLE printer);
int EnvMakeSettingsIniPathForPrinterInfo(WCHAR* buffer, size_t size, int mode, HANDLE printer,
                                         const PRINTER_INFO_2W* info);
// The driver directory followed by the defaults ini name (in the WorkBlock / the buffer).
const WCHAR* EnvGetDriverDirIniPath(DriverContext* ctx);
WCHAR* EnvMakeDriverDirIniPathForPrinter(HANDLE printer, WCHAR* buffer, size_t size);
// The driver directory followed by the installer ini name, in the WorkBlock.
const WCHAR* EnvGetInstallIniPath(DriverContext* ctx);
// The printer's driver directory with its trailing backslash: the folder of pDriverPath, or
// the system's driver folder when the record cannot be read. A context without a printer
// handle keeps the directory it holds.
const WCHAR* EnvGetDriverDirectory(DriverContext* ctx);
WCHAR* EnvGetDriverDirectoryForPrinter(HANDLE printer, WCHAR* buffer, size_t size);
// The folder of the printer's own driver record only, with its trailing backslash: empty when
// the record cannot be read (no fallback to a folder other drivers share).
WCHAR* EnvGetRecordDriverDirectory(HANDLE printer, WCHAR* buffer, size_t size);
// The driver directory followed by file. The context form shares one per-thread buffer with
// the help and resource paths: valid until the next of these calls on the thread.
const WCHAR* EnvGetDriverDirFilePath(DriverContext* ctx, const WCHAR* file);
WCHAR* EnvMakeDriverDirFilePathForPrinter(HANDLE printer, WCHAR* buffer, size_t size,
                                          const WCHAR* file);
// The help file: the driver directory and printer data "HelpFileName", else the resource
// module path with "hlp" as its last three characters.
const WCHAR* EnvGetHelpFilePath(DriverContext* ctx);
// The UI resource module: the driver directory and the model's resource module name, with the
// two characters before the extension replaced by the context's language code. Empty when
// the directory is unknown or the path does not fit; null for a null context.
const WCHAR* EnvGetResourceDllPath(DriverContext* ctx);
// The resource module name with 'C', 'X', 'X' at length - 8, - 6 and - 5.
const WCHAR* EnvGetSecondResourceDllPath(DriverContext* ctx);
// 1 when the resource module path's language letters are "jp" (any case).
int EnvIsJapaneseResourceDll(DriverContext* ctx);

// ---- Path builders (the buffer is returned; emptied when the result does not fit) ----

WCHAR* EnvMakeDataFolderPath(WCHAR* buffer, size_t size, const WCHAR* file, DriverContext* ctx);
WCHAR* EnvMakeUserFolderPath(WCHAR* buffer, size_t size, const WCHAR* file);
WCHAR* EnvMakeWindowsDirPath(WCHAR* buffer, size_t size, const WCHAR* file);
// The same, only when buffer, size and file are all given.
WCHAR* EnvMakeWindowsDirPathChecked(WCHAR* buffer, size_t size, const WCHAR* file);
WCHAR* EnvMakeSystemDirPath(WCHAR* buffer, size_t size, const WCHAR* file);
// The driver directory followed by file; the buffer is left as it was when the driver record
// cannot be read.
WCHAR* EnvMakeDriverDirPath(WCHAR* buffer, size_t size, const WCHAR* file, HANDLE printer);
// Resolves leading "..\" groups against the system directory; empty without any.
WCHAR* EnvMakeSystemDirParentPath(WCHAR* buffer, size_t size, const WCHAR* relative);
// The system drive root ("C:\") followed by rest.
WCHAR* EnvMakeSystemDrivePath(WCHAR* buffer, size_t size, const WCHAR* rest);
// Expands a leading %SYSTEMDRIVE% or %SYSTEMROOT% in place; 1 when the path is absolute or
// was expanded, else 0.
int EnvExpandSystemRootPath(WCHAR* path, size_t size);

// ---- Paths read from files other users can write ----

// 1 when path is drive-absolute ("X:\...", no UNC or device path) and, with "." and ".."
// resolved, names a file (not a folder) inside one of the driver's data folders: the shared
// data folder, the data folder, the context's per-user folder or the per-user folder, compared
// without case and by whole components. The resolved path is copied into resolved (may be
// null) on success and emptied otherwise. 0 for an empty or null path.
int EnvIsPathInDataFolders(DriverContext* ctx, const WCHAR* path, WCHAR* resolved,
                           size_t capacity);
