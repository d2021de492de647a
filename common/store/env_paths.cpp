// Paths and data folders: where each folder of the driver is found and the builders that join
// folders and file names. Owns no state but the context's WorkBlock paths and one per-thread
// buffer for the driver-directory file paths (help file, resource modules). Never writes past
// a buffer and never hands out a cut path: a result that does not fit is an empty path.
#include "common/store/env_paths.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/base/context.h"
#include "common/model/mdl_query.h"
#include "common/store/env_context.h"
#include "common/store/env_identity.h"
#include "common/store/env_lang.h"
#include "common/store/env_memory.h"
#include "common/store/env_os.h"
#include "common/store/env_prndata.h"
#include "common/store/env_spooler.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/security.h"
#include "vxp/sync.h"
#include "vxp/system.h"
#include "vxp/text.h"

namespace {

using View = std::u16string_view;

// Driver files when the driver record cannot be read: the version folder of this platform's
// drivers below the system directory (the 32-bit platform kept them in w32x86\2).
constexpr WCHAR kFallbackDriverFolder[] = u"\\spool\\drivers\\x64\\3\\";
// Path component of the per-user folder on systems before Windows 5. It is joined with explicit
// separators, unlike the constants around it that bring their own backslash.
constexpr WCHAR kVendorFolder[] = u"norvane";
// Appended directly to the profile directory, so the leading backslash is part of the value.
constexpr WCHAR kLocalAppDataLow[] = u"\\AppData\\LocalLow";
// Room the callers of a client data folder keep for "\_vrax" and the file names below it.
constexpr size_t kClientFolderReserve = 47;
// Same reserve for a per-user folder, which already ends in "\_vrax": those 6 characters are taken
// off, 47 - 6 = 41. Both routes therefore allow the same final length: 212 characters plus
// "\_vrax" is 218, and 218 + 41 = 259 is still below kEnvMaxPath.
constexpr size_t kClientProfileReserve = 41;

// The driver-directory file paths of a context (help file, resource modules).
thread_local WCHAR t_filePath[kWorkPathChars];

// A terminated text of at most cap characters; an unterminated one counts as empty.
View Bounded(const WCHAR* s, size_t cap) {
  if (!s) return {};
  size_t n = VxpWcsNLen(s, cap);
  // A count equal to cap means that no terminator was found within the buffer, so the content is
  // dropped instead of being read as a cut text.
  return n < cap ? View(s, n) : View();
}

// Needs a terminated string, as no capacity limits the scan; use Bounded for fixed buffers whose
// terminator is not certain. Null counts as empty.
View Text(const WCHAR* s) { return s ? View(s, VxpWcsLen(s)) : View(); }

// Writes the joined parts into out when the first part is not empty and everything fits with
// the terminator; otherwise out is emptied. Parts may overlap out.
WCHAR* Compose(WCHAR* out, size_t size, std::initializer_list<View> parts) {
  if (!out || size == 0) return out;
  // The text is built aside and copied at the end because a part may point into out; writing piece
  // by piece could destroy a part before it is read.
  std::u16string joined;
  // The first part is the folder in nearly every call. Refusing an empty one keeps a folder that
  // could not be found from yielding a path such as "\name" on the current drive. Later parts may
  // be empty and then add nothing.
  bool ok = parts.size() > 0 && !parts.begin()->empty() && parts.begin()->size() < size;
  for (View p : parts) joined.append(p);
  // The terminator needs one place: a size of 4 takes at most 3 characters.
  if (!ok || joined.size() + 1 > size) {
    out[0] = 0;
    return out;
  }
  std::memcpy(out, joined.data(), joined.size() * sizeof(WCHAR));
  out[joined.size()] = 0;
  return out;
}

// Folds only the ASCII letters, which is enough for the ASCII prefixes it is used with and keeps
// the result independent of the locale.
bool StartsNoCase(View text, View prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    WCHAR a = text[i], b = prefix[i];
    if (a >= u'a' && a <= u'z') a = static_cast<WCHAR>(a - 32);
    if (b >= u'a' && b <= u'z') b = static_cast<WCHAR>(b - 32);
    if (a != b) return false;
  }
  return true;
}

// Looks at nothing but the colon in second place. IsDriveAbsolute below is the stricter test,
// which also wants a drive letter and a separator.
bool IsAbsolute(View path) { return path.size() >= 2 && path[1] == u':'; }

std::u16string SystemDir() {
  WCHAR dir[kEnvPathChars];
  UINT n = GetSystemDirectoryW(dir, kEnvPathChars);
  // On success the call returns the length without the terminator; with too small a buffer it
  // returns the size needed, and 0 on failure. Only a value strictly between 0 and the capacity
  // means that dir holds a whole path.
  return n > 0 && n < kEnvPathChars ? std::u16string(dir, n) : std::u16string();
}

std::u16string WindowsDir() {
  WCHAR dir[kEnvPathChars];
  // The system-wide call is used because on a terminal server GetWindowsDirectoryW can return a
  // private directory of the user. The result is checked as in SystemDir.
  UINT n = GetSystemWindowsDirectoryW(dir, kEnvPathChars);
  return n > 0 && n < kEnvPathChars ? std::u16string(dir, n) : std::u16string();
}

// The folder part of path, without its last backslash; empty when there is none.
View FolderOf(View path) {
  // "C:\a\b.ini" gives "C:\a", and "C:\b.ini" gives "C:". The view points into path and lives no
  // longer than it.
  size_t cut = path.rfind(u'\\');
  return cut == View::npos ? View() : path.substr(0, cut);
}

// A context without a record of its own, or no context at all, is served from the global record,
// so callers need no null test.
const ModelRecord& Record(const DriverContext* ctx) {
  return ctx && ctx->modelRecord ? *ctx->modelRecord : g_EnvModelRecord;
}

DWORD LengthOf(const WCHAR* buffer, size_t size) {
  return size ? static_cast<DWORD>(VxpWcsNLen(buffer, size)) : 0;
}

// The folder of pDriverPath with its trailing backslash; false when the record cannot be
// read or names no folder.
bool DriverFolderOfRecord(HANDLE printer, std::u16string& folder) {
  auto* info = static_cast<DRIVER_INFO_3W*>(EnvGetPrinterDriverInfo(printer, 3));
  if (!info) return false;
  View path = Text(info->pDriverPath);
  size_t cut = path.rfind(u'\\');
  bool ok = cut != View::npos;
  // The copy must be made before EnvFreeMemory, since path only views memory that belongs to the
  // record. Taking cut + 1 characters keeps the backslash, so callers append a file name without a
  // separator.
  if (ok) folder.assign(path.substr(0, cut + 1));
  EnvFreeMemory(info);
  return ok;
}

std::u16string DriverFolder(HANDLE printer) {
  std::u16string folder;
  if (DriverFolderOfRecord(printer, folder)) return folder;
  // Reached for an unreadable record as well as for one whose path has no backslash. If the system
  // directory is unknown too, the empty result makes Compose empty the caller's buffer.
  std::u16string system = SystemDir();
  return system.empty() ? system : system + kFallbackDriverFolder;
}

// A file name of the model record: used as a full path when its second character is ':'.
WCHAR* DriverFile(WCHAR* out, size_t size, View folder, const WCHAR* name) {
  // No separator goes between the parts because the driver folder brings its trailing backslash.
  View file = Text(name);
  if (IsAbsolute(file)) return Compose(out, size, {file});
  return Compose(out, size, {folder, file});
}

// Shared data folder, step 2: the machine-wide registry override, when set and not empty.
bool RegistryDataFolder(WCHAR* buffer, size_t size) {
  WCHAR value[kEnvPathChars + 1] = {};
  // The request is limited to what the caller's buffer could hold and to kEnvPathChars: size 100
  // asks for 200 bytes, size 1000 for 522. The array has one zeroed character beyond the largest
  // request.
  DWORD bytes = static_cast<DWORD>((size < kEnvPathChars ? size : kEnvPathChars) * sizeof(WCHAR));
  if (!EnvReadVraxDrvValue(kEnvVraxDirectoryValue, value, bytes)) return false;
  // Scanning only the requested part makes a value that fills it without a terminator count as
  // empty, so the search goes on to the default folder instead of using a cut path.
  View folder = Bounded(value, bytes / sizeof(WCHAR));
  if (folder.empty()) return false;
  return Compose(buffer, size, {folder})[0] != 0;
}

// Common core of the shared-folder variants, which differ only in how they find out connection.
// The sources are tried in order: connection value, registry, default folder. The first one that
// leaves a non-empty buffer wins.
DWORD SharedDataFolder(WCHAR* buffer, size_t size, HANDLE printer, bool connection) {
  if (!buffer || size == 0) return 0;
  // Must be emptied before the client query, which can return 1 without writing when its folder
  // does not fit. The test of buffer[0] then sees the difference. Results 0 and -1 both lead on to
  // the registry.
  buffer[0] = 0;
  if (connection && EnvGetClientDataFolder(printer, kEnvClientDirectoryValue, buffer, size) == 1 &&
      buffer[0])
    return LengthOf(buffer, size);
  buffer[0] = 0;
  if (RegistryDataFolder(buffer, size)) return LengthOf(buffer, size);
  return EnvGetDefaultDataFolder(buffer, size);
}

// The per-user folder of a connection's "%USERPROFILE%" value, or of the settings ini path.
bool UsesUserFolder(DriverContext* ctx) {
  // Both conditions are needed: a terminal server, and a context not created with the flag that
  // asks for the shared folder there.
  return EnvIsTerminalServer(ctx->printer) && !(ctx->work->creationFlags & kEnvCreateSharedFolder);
}

// Finds the folder (not a file) at path; a trailing backslash is ignored.
bool FolderExists(View path) {
  while (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  // The length limit guarantees that the probe buffer below takes the path whole.
  if (path.empty() || path.size() >= kEnvMaxPath) return false;
  WCHAR probe[kEnvPathChars];
  Compose(probe, kEnvPathChars, {path});
  WIN32_FIND_DATAW found;
  std::memset(&found, 0, sizeof found);
  HANDLE find = FindFirstFileW(probe, &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  // A plain file of that name is found as well, but does not count as a folder.
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Replaces the two letters before the extension's '.' of the file name at name_start.
void PatchLanguage(WCHAR* path, size_t name_start, const WCHAR* code) {
  // Overwrites two characters in place, so the length never changes: "QX19R1us.DLL" with code "jp"
  // becomes "QX19R1jp.DLL". The path stays as it is when the file name has fewer than two
  // characters before its dot, which protects the folder part, or when the code is not exactly two
  // characters long.
  View p = Text(path);
  size_t dot = p.rfind(u'.');
  if (dot == View::npos || dot < name_start + 2 || !code || VxpWcsNLen(code, 3) != 2) return;
  path[dot - 2] = code[0];
  path[dot - 1] = code[1];
}

}  // namespace

// ---- Names kept in the context ----

const WCHAR* EnvGetPrinterName(DriverContext* ctx) {
  if (!ctx || !ctx->work) return nullptr;
  WorkBlock* w = ctx->work;
  if (Bounded(w->printerName, kWorkPathChars).empty()) {
    // An unterminated field also gets here, and clearing it makes the returned pointer a valid
    // string even if the record cannot be read. An empty name is not remembered as a failure: the
    // next call reads the record again.
    w->printerName[0] = 0;
    auto* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(ctx->printer, 2));
    EnvCachePrinterInfo(info, ctx);
    EnvFreeMemory(info);
  }
  return w->printerName;
}

const WCHAR* EnvGetDriverName(DriverContext* ctx) {
  if (!ctx || !ctx->work) return nullptr;
  WorkBlock* w = ctx->work;
  // Works like the printer name above, with the same record as its source and the same retry while
  // the field is empty.
  if (Bounded(w->driverName, kWorkDriverNameChars).empty()) {
    w->driverName[0] = 0;
    auto* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(ctx->printer, 2));
    EnvCachePrinterInfo(info, ctx);
    EnvFreeMemory(info);
  }
  if (w->driverName[0]) return w->driverName;
  // Not kept: a record that becomes readable later still names the driver.
  return Record(ctx).fallbackDriverName;
}

const WCHAR* EnvGetPrinterSectionName(DriverContext* ctx) { return EnvGetPrinterName(ctx); }

// Rewrites the field on each call, so it replaces whatever EnvStoreCreationLanguage put there, and
// the returned pointer sees later changes.
const WCHAR* EnvStoreLanguageCode(DriverContext* ctx) {
  if (!ctx || !ctx->work) return nullptr;
  VxpWcsCopy(ctx->work->languageSection, kWorkLanguageChars, EnvGetLanguageCode(ctx));
  return ctx->work->languageSection;
}

const WCHAR* EnvGetLanguageSectionName(DriverContext* ctx) { return EnvStoreLanguageCode(ctx); }

void EnvStoreCreationLanguage(DriverContext* ctx) {
  if (!ctx || !ctx->work) return;
  const WCHAR* code = ctx->work->contextMode == kEnvModeHelpLanguage ? EnvGetDriverHelpLanguageCode(ctx)
                                                 : EnvGetPrinterHelpLanguageCode(ctx);
  // The section name must not stay empty after creation, so "us" stands in when the help file
  // names no language.
  if (!code || !code[0]) code = u"us";
  VxpWcsCopy(ctx->work->languageSection, kWorkLanguageChars, code);
}

const WCHAR* EnvGetBatchInstallDoneKey() { return u"BatchInstallDone"; }

// ---- Names copied into caller buffers ----

WCHAR* EnvCopyPrinterNameFromInfo(WCHAR* buffer, size_t size, const PRINTER_INFO_2W* info) {
  if (!buffer || !info || !info->pPrinterName) return buffer;
  // The length is measured first so that a name too long leaves the buffer untouched instead of
  // cut. With size 0 the count cannot be below size, so nothing is written.
  if (VxpWcsNLen(info->pPrinterName, size) < size) VxpWcsCopy(buffer, size, info->pPrinterName);
  return buffer;
}

WCHAR* EnvCopyPrinterNameOfHandle(HANDLE printer, WCHAR* buffer, size_t size) {
  auto* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer, 2));
  EnvCopyPrinterNameFromInfo(buffer, size, info);
  EnvFreeMemory(info);
  return buffer;
}

WCHAR* EnvCopyDriverNameOfHandle(HANDLE printer, WCHAR* buffer, size_t size) {
  if (!buffer || size == 0) return buffer;
  auto* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer, 2));
  // The buffer must hold a terminated string on entry, because its first character decides the
  // failure case: a name the caller put there survives, and only an empty buffer receives the
  // fallback. That comes from the global record, as no context is at hand.
  if (info && info->pDriverName && VxpWcsNLen(info->pDriverName, size) < size)
    VxpWcsCopy(buffer, size, info->pDriverName);
  else if (!buffer[0])
    VxpWcsCopy(buffer, size, g_EnvModelRecord.fallbackDriverName);
  EnvFreeMemory(info);
  return buffer;
}

// ---- Folders ----

DWORD EnvGetSystemDirectory(WCHAR* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  // The temporary string behind the view lives until the end of the full expression, so Compose
  // can still read it.
  return LengthOf(Compose(buffer, size, {SystemDir()}), size);
}

int EnvGetSystemWindowsDir(WCHAR* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  return Compose(buffer, size, {WindowsDir()})[0] ? 1 : 0;
}

DWORD EnvGetSharedDataFolder(WCHAR* buffer, size_t size, DriverContext* ctx) {
  // Without a context there is no printer to ask, so only the registry value and the default
  // folder remain.
  if (!ctx) return SharedDataFolder(buffer, size, nullptr, false);
  return SharedDataFolder(buffer, size, ctx->printer, EnvIsPrinterConnection(ctx) != 0);
}

DWORD EnvGetSharedDataFolderForPrinter(WCHAR* buffer, size_t size, HANDLE printer) {
  return SharedDataFolder(buffer, size, printer, EnvIsConnectionHandle(printer) != 0);
}

DWORD EnvGetSharedDataFolderForPrinterInfo(WCHAR* buffer, size_t size, HANDLE printer,
                                           const PRINTER_INFO_2W* info) {
  return SharedDataFolder(buffer, size, printer, EnvIsConnectionInfo(info) != 0);
}

DWORD EnvGetDataFolder(WCHAR* buffer, size_t size, DriverContext* ctx) {
  if (!EnvIsNt5OrLater()) return EnvGetSystemDirectory(buffer, size);
  return EnvGetSharedDataFolder(buffer, size, ctx);
}

DWORD EnvGetDataFolderForPrinter(WCHAR* buffer, size_t size, HANDLE printer) {
  if (!EnvIsNt5OrLater()) return EnvGetSystemDirectory(buffer, size);
  return EnvGetSharedDataFolderForPrinter(buffer, size, printer);
}

DWORD EnvGetDataFolderForPrinterInfo(WCHAR* buffer, size_t size, HANDLE printer,
                                     const PRINTER_INFO_2W* info) {
  if (!EnvIsNt5OrLater()) return EnvGetSystemDirectory(buffer, size);
  return EnvGetSharedDataFolderForPrinterInfo(buffer, size, printer, info);
}

DWORD EnvGetDefaultDataFolder(WCHAR* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  std::u16string system = SystemDir();
  // Three characters are the least that can hold a drive root such as "C:\".
  if (system.size() < 3) {
    buffer[0] = 0;
    return 0;
  }
  // "C:\Windows\system32" is cut to "C:\", which gives "C:\_vrax". The root already ends in a
  // backslash, so none is added.
  return LengthOf(Compose(buffer, size, {View(system).substr(0, 3), kEnvDataFolderName}), size);
}

DWORD EnvGetUserDataFolder(WCHAR* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  WCHAR base[kEnvPathChars] = {};
  if (EnvIsVistaOrLater()) {
    if (!EnvGetLocalAppDataLow(base, kEnvPathChars)) return 0;
    return LengthOf(Compose(buffer, size, {Text(base), u"\\", kEnvDataFolderName}), size);
  }
  // From here on the platform is older than Vista and has no LocalLow folder, so the profile
  // directory is the base.
  if (!EnvGetUserProfileDir(base, kEnvPathChars)) return 0;
  if (EnvIsNt5OrLater())
    return LengthOf(Compose(buffer, size, {Text(base), u"\\", kEnvDataFolderName}), size);
  // Before Windows 5: one folder per user below the system directory.
  View profile = Text(base);
  while (!profile.empty() && profile.back() == u'\\') profile.remove_suffix(1);
  size_t cut = profile.rfind(u'\\');
  View last = cut == View::npos ? profile : profile.substr(cut + 1);
  std::u16string system = SystemDir();
  return LengthOf(Compose(buffer, size,
                          {system, u"\\", kVendorFolder, u"\\", kEnvDataFolderName, u"\\", last}),
                  size);
}

DWORD EnvGetContextUserDataFolder(WCHAR* buffer, size_t size, DriverContext* ctx) {
  if (!buffer || size == 0) return 0;
  if (ctx && ctx->work) {
    // The folder follows a settings path already stored in the context, so that other per-user
    // files land beside that ini file. A relative or unterminated path is passed over.
    View ini = Bounded(ctx->work->settingsIniPath, kWorkPathChars);
    if (IsAbsolute(ini) && !FolderOf(ini).empty())
      return LengthOf(Compose(buffer, size, {FolderOf(ini)}), size);
  }
  return EnvGetUserDataFolder(buffer, size);
}

int EnvGetUserProfileDir(WCHAR* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  // The platform serves the profile directory itself; no run-time library to load.
  HANDLE token = nullptr;
  // The thread token comes first, so that a thread impersonating a user gets that user's profile
  // and not the one of the process account. The process token is used only when the thread has no
  // token; another error ends the call, since falling back would silently name the wrong user's
  // folder.
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
    token = nullptr;
    if (GetLastError() != ERROR_NO_TOKEN ||
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
      return 0;
  }
  // The call takes a 32-bit count, so a larger size is clamped instead of wrapping to a small
  // number.
  DWORD chars = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(size);
  BOOL ok = GetUserProfileDirectoryW(token, buffer, &chars);
  CloseHandle(token);
  // After a failure the buffer content cannot be relied on, so it is emptied for callers that look
  // only at the text.
  if (!ok) buffer[0] = 0;
  return ok ? 1 : 0;
}

int EnvGetLocalAppDataLow(WCHAR* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  // The known folder LocalAppDataLow lies in the user's profile.
  buffer[0] = 0;
  WCHAR profile[kEnvPathChars] = {};
  if (!EnvGetUserProfileDir(profile, kEnvPathChars)) return 0;
  return Compose(buffer, size, {Text(profile), kLocalAppDataLow})[0] ? 1 : 0;
}

int EnvGetClientDataFolder(HANDLE printer, const WCHAR* valueName, WCHAR* buffer, size_t size) {
  WCHAR value[kEnvPathChars] = {};
  // Asks for 260 characters while the zeroed array has 261, so the last one remains a terminator.
  if (!EnvGetPrinterData(printer, value, kEnvMaxPath * sizeof(WCHAR), valueName)) return 0;
  View configured = Bounded(value, kEnvPathChars);
  if (configured.empty()) return 0;
  std::u16string folder;
  if (StartsNoCase(configured, kEnvSystemRootPrefix)) {
    View rest = configured.substr(VxpWcsLen(kEnvSystemRootPrefix));
    std::u16string windows = WindowsDir();
    // Keeps the expanded text below kEnvMaxPath before it is built. The rest brings its own
    // leading backslash: "%SYSTEMROOT%\data" becomes "C:\Windows\data".
    if (windows.empty() || windows.size() + rest.size() >= kEnvMaxPath) return 0;
    folder = windows;
    folder.append(rest);
    // The folder tested here is the configured parent; the "_vrax" folder below it need not exist.
    // With the reserve of 47, a parent of 212 characters passes and one of 213 is refused.
    if (folder.size() + kClientFolderReserve >= kEnvMaxPath || !FolderExists(folder)) return 0;
  } else if (StartsNoCase(configured, kEnvUserProfilePrefix)) {
    // The per-user folder itself: nothing appended, no existence test.
    WCHAR user[kEnvPathChars] = {};
    // A distinct result, because here the user's folder is missing and not the configured value
    // unusable.
    if (!EnvGetUserDataFolder(user, kEnvPathChars)) return -1;
    folder = Text(user);
    if (folder.size() + kClientProfileReserve >= kEnvMaxPath) return 0;
  } else {
    folder.assign(configured);
    if (folder.size() + kClientFolderReserve >= kEnvMaxPath || !FolderExists(folder)) return 0;
  }
  if (!StartsNoCase(configured, kEnvUserProfilePrefix)) {
    // The two tested routes get their "_vrax" here; the per-user folder already ends in it. The
    // separator is added only when missing, so "D:\" gives "D:\_vrax". folder cannot be empty at
    // this point.
    if (folder.back() != u'\\') folder.push_back(u'\\');
    folder.append(kEnvDataFolderName);
  }
  // The result is 1 even when nothing was copied, so a caller that needs the text must empty its
  // buffer first and look at it afterwards. A null buffer turns the call into a mere test.
  if (buffer && folder.size() < size) Compose(buffer, size, {folder});
  return 1;
}

// ---- Well-known paths ----

const WCHAR* EnvGetSettingsIniPath(DriverContext* ctx) {
  if (!ctx || !ctx->work) return nullptr;
  WorkBlock* w = ctx->work;
  View name = Text(Record(ctx).settingsIniName);
  // A full path in the model record overrides the folder search.
  if (IsAbsolute(name)) return Compose(w->settingsIniPath, kWorkPathChars, {name});
  WCHAR folder[kEnvPathChars] = {};
  DWORD n = 0;
  // This query reads the settingsIniPath field that the end of this function writes. An absolute
  // path stored earlier therefore keeps its folder on later calls. The folder is copied into a
  // local array first, so overwriting the field does no harm.
  if (UsesUserFolder(ctx)) n = EnvGetContextUserDataFolder(folder, kEnvMaxPath, ctx);
  // Also the way out when the per-user folder cannot be found, not just for contexts that use the
  // shared one.
  if (n == 0) n = EnvGetDataFolder(folder, kEnvMaxPath, ctx);
  return Compose(w->settingsIniPath, kWorkPathChars, {Text(folder), u"\\", name});
}

int EnvMakeSettingsIniPathForPrinter(WCHAR* buffer, size_t size, int mode, HANDLE printer) {
  if (!buffer || size == 0) return 0;
  WCHAR folder[kEnvPathChars] = {};
  if (mode == 1)
    EnvGetUserDataFolder(folder, kEnvMaxPath);
  else
    EnvGetDataFolderForPrinter(folder, kEnvMaxPath, printer);
  // With only a handle and no context, the name comes from the global record.
  View name = Text(g_EnvModelRecord.settingsIniName);
  return Compose(buffer, size, {Text(folder), u"\\", name})[0] ? 1 : 0;
}

int EnvMakeSettingsIniPathForPrinterInfo(WCHAR* buffer, size_t size, int mode, HANDLE printer,
                                         const PRINTER_INFO_2W* info) {
  if (!buffer || size == 0) return 0;
  WCHAR folder[kEnvPathChars] = {};
  if (mode == 1)
    EnvGetUserDataFolder(folder, kEnvMaxPath);
  else
    EnvGetDataFolderForPrinterInfo(folder, kEnvMaxPath, printer, info);
  View name = Text(g_EnvModelRecord.settingsIniName);
  return Compose(buffer, size, {Text(folder), u"\\", name})[0] ? 1 : 0;
}

const WCHAR* EnvGetDriverDirectory(DriverContext* ctx) {
  if (!ctx || !ctx->work) return nullptr;
  WCHAR* dir = ctx->work->driverDirectory;
  // A context bound to no printer (the template, one made by hand) has no record to read: it
  // keeps what its maker put there, when that is a whole path.
  if (!ctx->printer) {
    // An unterminated directory is emptied, so callers can scan the returned text without a limit.
    if (Bounded(dir, kWorkPathChars).empty()) dir[0] = 0;
    return dir;
  }
  // The record is read anew on each call, and the field is rewritten; pointers returned earlier
  // show the new content.
  return EnvGetDriverDirectoryForPrinter(ctx->printer, dir, kWorkPathChars);
}

WCHAR* EnvGetDriverDirectoryForPrinter(HANDLE printer, WCHAR* buffer, size_t size) {
  if (!buffer || size == 0) return buffer;
  return Compose(buffer, size, {DriverFolder(printer)});
}

WCHAR* EnvGetRecordDriverDirectory(HANDLE printer, WCHAR* buffer, size_t size) {
  if (!buffer || size == 0) return buffer;
  std::u16string folder;
  // The result can be ignored: on failure folder stays empty, and Compose then empties the buffer.
  DriverFolderOfRecord(printer, folder);
  return Compose(buffer, size, {View(folder)});
}

const WCHAR* EnvGetDriverDirIniPath(DriverContext* ctx) {
  // Refreshes driverDirectory in the WorkBlock as a side effect. The ini path goes into a field of
  // its own, so dir stays valid while it is joined.
  const WCHAR* dir = EnvGetDriverDirectory(ctx);
  if (!dir) return nullptr;
  return DriverFile(ctx->work->defaultsIniPath, kWorkPathChars, Text(dir),
                    Record(ctx).defaultsIniName);
}

WCHAR* EnvMakeDriverDirIniPathForPrinter(HANDLE printer, WCHAR* buffer, size_t size) {
  if (!buffer || size == 0) return buffer;
  return DriverFile(buffer, size, DriverFolder(printer), g_EnvModelRecord.defaultsIniName);
}

const WCHAR* EnvGetInstallIniPath(DriverContext* ctx) {
  const WCHAR* dir = EnvGetDriverDirectory(ctx);
  if (!dir) return nullptr;
  return DriverFile(ctx->work->installerIniPath, kWorkPathChars, Text(dir),
                    Record(ctx).installerIniName);
}

const WCHAR* EnvGetDriverDirFilePath(DriverContext* ctx, const WCHAR* file) {
  const WCHAR* dir = EnvGetDriverDirectory(ctx);
  if (!dir) return nullptr;
  return Compose(t_filePath, kWorkPathChars, {Text(dir), Text(file)});
}

WCHAR* EnvMakeDriverDirFilePathForPrinter(HANDLE printer, WCHAR* buffer, size_t size,
                                          const WCHAR* file) {
  if (!buffer || size == 0) return buffer;
  return Compose(buffer, size, {DriverFolder(printer), Text(file)});
}

const WCHAR* EnvGetResourceDllPath(DriverContext* ctx) {
  const WCHAR* dir = EnvGetDriverDirectory(ctx);
  if (!dir) return nullptr;
  const WCHAR* name = MdlGetUIResDLLName(ctx);
  // A model without a module name gets the default; its "us" letters are then replaced like those
  // of a named module.
  if (!name || !name[0]) name = kEnvDefaultResourceDllName;
  View folder = Text(dir);
  Compose(t_filePath, kWorkPathChars, {folder, Text(name)});
  // folder.size() is where the file name starts, which limits the patch to the name.
  if (t_filePath[0]) PatchLanguage(t_filePath, folder.size(), EnvGetLanguageCode(ctx));
  return t_filePath;
}

const WCHAR* EnvGetSecondResourceDllPath(DriverContext* ctx) {
  const WCHAR* dir = EnvGetDriverDirectory(ctx);
  if (!dir) return nullptr;
  const WCHAR* name = MdlGetUIResDLLName(ctx);
  if (!name || !name[0]) name = kEnvDefaultResourceDllName;
  View folder = Text(dir);
  Compose(t_filePath, kWorkPathChars, {folder, Text(name)});
  // Positions are counted from the end of the path, which presumes a three-letter extension.
  // "QX19R1us.DLL" has 12 characters, so indexes 4, 6 and 7 change and the result is
  // "QX19C1XX.DLL". A name of fewer than 8 characters is left as it is.
  size_t n = VxpWcsLen(t_filePath);
  // Only letters of the file name change, never the folder's.
  if (t_filePath[0] && n >= folder.size() + 8) {
    t_filePath[n - 8] = u'C';
    t_filePath[n - 6] = u'X';
    t_filePath[n - 5] = u'X';
  }
  return t_filePath;
}

int EnvIsJapaneseResourceDll(DriverContext* ctx) {
  // Builds the path anew in the per-thread buffer, so a help or driver file path obtained earlier
  // on this thread is overwritten.
  const WCHAR* path = EnvGetResourceDllPath(ctx);
  if (!path) return 0;
  size_t n = VxpWcsLen(path);
  if (n < 6) return 0;
  // With a three-letter extension, the last six characters are two language letters, the dot and
  // the extension: "jp.DLL" has 'j' at n - 6 and 'p' at n - 5.
  WCHAR j = path[n - 6], p = path[n - 5];
  return (j == u'J' || j == u'j') && (p == u'P' || p == u'p') ? 1 : 0;
}

const WCHAR* EnvGetHelpFilePath(DriverContext* ctx) {
  const WCHAR* dir = EnvGetDriverDirectory(ctx);
  if (!dir) return nullptr;
  WCHAR name[kEnvPathChars] = {};
  // The name from the printer data counts only when it was read, is terminated and is not empty;
  // otherwise the name is derived from the resource module.
  if (EnvReadHelpFileName(name, kEnvMaxPath * sizeof(WCHAR), ctx) &&
      !Bounded(name, kEnvPathChars).empty())
    return Compose(t_filePath, kWorkPathChars, {Text(dir), Text(name)});
  EnvGetResourceDllPath(ctx);
  size_t n = VxpWcsLen(t_filePath);
  // Replaces three characters by three and copies no terminator, as the one at n stays in place:
  // "QX19R1us.DLL" becomes "QX19R1us.hlp". An empty path has n = 0 and remains empty.
  if (n >= 3) std::memcpy(t_filePath + n - 3, u"hlp", 3 * sizeof(WCHAR));
  return t_filePath;
}

// ---- Path builders ----

WCHAR* EnvMakeDataFolderPath(WCHAR* buffer, size_t size, const WCHAR* file, DriverContext* ctx) {
  if (!buffer || size == 0) return buffer;
  WCHAR folder[kEnvPathChars] = {};
  // The result is not tested because the array starts zeroed: without a folder the first part is
  // empty, and Compose empties the buffer.
  EnvGetDataFolder(folder, kEnvMaxPath, ctx);
  return Compose(buffer, size, {Text(folder), u"\\", Text(file)});
}

WCHAR* EnvMakeUserFolderPath(WCHAR* buffer, size_t size, const WCHAR* file) {
  if (!buffer || size == 0) return buffer;
  WCHAR folder[kEnvPathChars] = {};
  EnvGetUserDataFolder(folder, kEnvMaxPath);
  return Compose(buffer, size, {Text(folder), u"\\", Text(file)});
}

WCHAR* EnvMakeWindowsDirPath(WCHAR* buffer, size_t size, const WCHAR* file) {
  if (!buffer || size == 0) return buffer;
  return Compose(buffer, size, {WindowsDir(), u"\\", Text(file)});
}

WCHAR* EnvMakeWindowsDirPathChecked(WCHAR* buffer, size_t size, const WCHAR* file) {
  // A null file leaves the buffer untouched here, while the unchecked form treats it as an empty
  // name.
  if (!buffer || size == 0 || !file) return buffer;
  return EnvMakeWindowsDirPath(buffer, size, file);
}

WCHAR* EnvMakeSystemDirPath(WCHAR* buffer, size_t size, const WCHAR* file) {
  if (!buffer || size == 0) return buffer;
  return Compose(buffer, size, {SystemDir(), u"\\", Text(file)});
}

WCHAR* EnvMakeDriverDirPath(WCHAR* buffer, size_t size, const WCHAR* file, HANDLE printer) {
  if (!buffer || size == 0) return buffer;
  std::u16string folder;
  // Must return before Compose, which would empty the buffer and lose what the caller put there as
  // a default.
  if (!DriverFolderOfRecord(printer, folder)) return buffer;
  return Compose(buffer, size, {folder, Text(file)});
}

WCHAR* EnvMakeSystemDirParentPath(WCHAR* buffer, size_t size, const WCHAR* relative) {
  if (!buffer || size == 0) return buffer;
  View rest = Text(relative);
  int groups = 0;
  // Only groups at the very start are counted; a later "..\" stays in the text as it is.
  while (rest.size() >= 3 && rest[0] == u'.' && rest[1] == u'.' && rest[2] == u'\\') {
    rest.remove_prefix(3);
    ++groups;
  }
  std::u16string system = SystemDir();
  // Each group moves cut to the previous backslash. With "C:\Windows\system32" it starts at 19;
  // one group gives 10, so "..\a.dll" becomes "C:\Windows\a.dll". A second gives 2, the drive
  // root, and a third finds nothing and ends in an empty buffer. The test for 0 keeps cut - 1 from
  // wrapping around.
  size_t cut = system.size();
  for (int i = 0; i < groups && cut != View::npos; ++i)
    cut = cut == 0 ? View::npos : system.rfind(u'\\', cut - 1);
  if (groups == 0 || cut == View::npos) {
    buffer[0] = 0;
    return buffer;
  }
  return Compose(buffer, size, {View(system).substr(0, cut), u"\\", rest});
}

WCHAR* EnvMakeSystemDrivePath(WCHAR* buffer, size_t size, const WCHAR* rest) {
  if (!buffer || size == 0) return buffer;
  std::u16string system = SystemDir();
  if (system.size() < 3) {
    buffer[0] = 0;
    return buffer;
  }
  return Compose(buffer, size, {View(system).substr(0, 3), Text(rest)});
}

int EnvExpandSystemRootPath(WCHAR* path, size_t size) {
  if (!path || size == 0) return 0;
  // The order matters: an absolute path is done at once whatever its length, while an unterminated
  // text counts as empty and is refused by the next test.
  View text = Bounded(path, size);
  if (IsAbsolute(text)) return 1;
  if (text.empty() || text.size() >= kEnvMaxPath) return 0;
  // Built aside: a path that cannot be expanded stays as the caller wrote it.
  size_t cap = size < 2 * kEnvPathChars ? size : 2 * kEnvPathChars;  // more is never needed
  // Both are strings of their own because the builders need terminated input and path must stay
  // readable until the expansion has succeeded. cap never exceeds size, so the final copy fits.
  std::u16string copy(text), out(cap, u'\0');
  if (StartsNoCase(copy, kEnvSystemDrivePrefix)) {
    std::u16string rest = copy.substr(VxpWcsLen(kEnvSystemDrivePrefix));
    // Room for the three characters of the drive root, the rest and the terminator.
    if (size < rest.size() + 4) return 0;
    EnvMakeSystemDrivePath(out.data(), cap, rest.c_str());
  } else if (StartsNoCase(copy, kEnvSystemRootPrefix)) {
    std::u16string rest = copy.substr(VxpWcsLen(kEnvSystemRootPrefix));
    EnvMakeWindowsDirPath(out.data(), cap, rest.c_str());
  }
  // Still empty when neither prefix matched or when the builder failed; in both cases path is
  // unchanged.
  if (!out[0]) return 0;
  Compose(path, size, {Text(out.c_str())});
  return 1;
}

namespace {

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

bool IsDriveAbsolute(const WCHAR* path) {
  WCHAR d = path[0];
  bool letter = (d >= u'A' && d <= u'Z') || (d >= u'a' && d <= u'z');
  // Evaluated from left to right, so a shorter string stops at its terminator and is not read past
  // it.
  return letter && path[1] == u':' && IsSeparator(path[2]);
}

// The path with "." and ".." resolved; false when that fails or does not fit.
bool Resolve(const WCHAR* path, WCHAR* out) {
  // Works on the text alone, so the file need not exist. It also turns '/' into '\', which is why
  // IsBelowFolder looks for backslashes only. Too small a buffer gives the needed size, which the
  // range test refuses.
  DWORD n = GetFullPathNameW(path, kEnvPathChars, out, nullptr);
  return n > 0 && n < static_cast<DWORD>(kEnvPathChars);
}

// Whether the resolved file path lies below the folder: the folder's components, then a
// separator, then a non-empty remainder that is not itself a folder.
bool IsBelowFolder(const WCHAR* file, const WCHAR* folder_path) {
  WCHAR folder[kEnvPathChars];
  // The folder is resolved like the file, so both are compared in the same form.
  if (!IsDriveAbsolute(folder_path) || !Resolve(folder_path, folder)) return false;
  size_t n = VxpWcsLen(folder);
  while (n > 0 && folder[n - 1] == u'\\') folder[--n] = 0;  // "D:\" names the drive's root
  // The character after the folder must be a separator, or a longer name would match. For
  // "C:\_vrax" n is 8: "C:\_vrax\a" has a backslash there, "C:\_vraxold\a" has an 'o' and is
  // refused. The length test comes first and keeps the index in range.
  if (n == 0 || VxpWcsLen(file) <= n + 1 || file[n] != u'\\') return false;
  WCHAR head[kEnvPathChars];
  // The comparison takes terminated strings, so the leading n characters are copied out. They fit,
  // as file came through Resolve and is shorter than the array.
  std::memcpy(head, file, n * sizeof(WCHAR));
  head[n] = 0;
  if (VxpWcsCmpNoCase(head, folder) != 0) return false;
  return file[VxpWcsLen(file) - 1] != u'\\';
}

}  // namespace

int EnvIsPathInDataFolders(DriverContext* ctx, const WCHAR* path, WCHAR* resolved,
                           size_t capacity) {
  // Emptied before the first test, so each early return leaves no old path behind.
  if (resolved && capacity > 0) resolved[0] = 0;
  if (!path || path[0] == 0) return 0;
  // Two leading separators make a UNC or device path ("\\server", "\\?\", "\\.\", "//").
  if (IsSeparator(path[0]) && IsSeparator(path[1])) return 0;
  // Also refuses relative paths and forms such as "C:name", whose meaning depends on the current
  // directory.
  if (!IsDriveAbsolute(path)) return 0;
  WCHAR full[kEnvPathChars];
  // Resolving comes before the comparison, so "C:\_vrax\..\a" is judged as "C:\a" and does not
  // pass for a file below "C:\_vrax".
  if (!Resolve(path, full)) return 0;
  using FolderQuery = DWORD (*)(WCHAR*, size_t, DriverContext*);
  // One signature for all queries lets a single loop serve them; the lambda adapts the one that
  // takes no context.
  static constexpr FolderQuery kFolders[] = {
      EnvGetSharedDataFolder,
      EnvGetDataFolder,
      EnvGetContextUserDataFolder,
      [](WCHAR* buffer, size_t size, DriverContext*) { return EnvGetUserDataFolder(buffer, size); },
  };
  for (FolderQuery query : kFolders) {
    WCHAR folder[kEnvPathChars] = {};
    // A folder that cannot be determined is skipped, and the remaining ones can still match.
    if (query(folder, kEnvPathChars, ctx) == 0) continue;
    if (!IsBelowFolder(full, folder)) continue;
    // A resolved path that cannot be handed over whole makes the call fail, so a result of 1 with
    // a given buffer means that it holds exactly the path that was compared.
    if (resolved && capacity > 0 && !VxpWcsCopy(resolved, capacity, full)) {
      resolved[0] = 0;
      return 0;
    }
    return 1;
  }
  return 0;
}
