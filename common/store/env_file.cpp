// File and ini helpers. Thin wrappers over the platform's file and profile calls that every
// part keeping settings in files goes through; they own nothing and never raise. The ini
// accessors never hand a section name with brackets to the profile functions, and every ini
// write is flushed before the accessor returns, so other processes see it at once.
#include "common/store/env_file.h"

#include <new>

#include "common/base/context.h"
#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "common/store/stg_ini_image.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/profile.h"
#include "vxp/sync.h"
#include "vxp/text.h"

namespace {

constexpr size_t kPathChars = kWorkPathChars;   // 260 characters and the terminator
constexpr size_t kSectionChars = kWorkPathChars;

size_t Len(const WCHAR* s) {
  size_t n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

// A path counts as absolute when its second character is ':'.
bool IsAbsolute(const WCHAR* path) { return path && path[0] && path[1] == u':'; }

bool SamePath(const WCHAR* a, const WCHAR* b) { return lstrcmpiW(a, b) == 0; }

// The sanitised copy of a section name that the profile functions see. Names that fit the
// usual 261-character work buffer stay on the stack; a longer name gets a block of its own
// rather than being cut, since a cut name could address another printer's section.
class SectionCopy {
 public:
  explicit SectionCopy(const WCHAR* name) {
    if (!name) return;  // a null section keeps its meaning (list the sections)
    size_t n = Len(name);
    WCHAR* dst = local_;
    if (n >= kSectionChars) {
      heap_ = new (std::nothrow) WCHAR[n + 1];
      if (!heap_) {
        failed_ = true;
        return;
      }
      dst = heap_;
    }
    for (size_t i = 0; i <= n; ++i) dst[i] = name[i];
    name_ = StgSanitizeSectionName(dst);
  }
  ~SectionCopy() { delete[] heap_; }
  SectionCopy(const SectionCopy&) = delete;
  SectionCopy& operator=(const SectionCopy&) = delete;

  bool failed() const { return failed_; }
  const WCHAR* name() const { return name_; }

 private:
  WCHAR local_[kSectionChars];
  WCHAR* heap_ = nullptr;
  const WCHAR* name_ = nullptr;
  bool failed_ = false;
};

// Last-write time of a file opened with the given access and sharing; false when it cannot be
// opened or read.
bool LastWriteTime(const WCHAR* path, DWORD access, DWORD share, DWORD disposition,
                   FILETIME* time) {
  HANDLE h = CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BOOL ok = GetFileTime(h, nullptr, nullptr, time);
  CloseHandle(h);
  return ok != FALSE;
}

// The tail of every driver-file copy once source and target are known.
int CopyByType(const WCHAR* target, const WCHAR* source, int copyType, int timeMode) {
  if (SamePath(source, target)) return 1;
  if (!EnvFileExists(source)) return 0;
  if (copyType == kEnvCopyIfMissing) {
    if (EnvFileExists(target)) return 1;
    return EnvCopyFileNormal(source, target, FALSE);
  }
  // The target counts as up to date by the caller's time rule: nothing is copied and the
  // answer is 0, which installation takes as "left alone".
  if (EnvCompareFileTimes(source, target, timeMode)) return 0;
  if (EnvFileExists(target)) EnvDeleteFile(target);
  return EnvCopyFileNormal(source, target, FALSE);
}

}  // namespace

// ---- Files ----

int EnvFileExists(const WCHAR* path) {
  if (!path) return 0;
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(h);
  return 1;
}

// Reports the deletion itself: a caller that believes a refused deletion succeeded would go
// on to write a copy that never replaced the old file.
int EnvDeleteFile(const WCHAR* path) {
  if (!path) return 0;
  if (!SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL)) return 0;
  return DeleteFileW(path) ? 1 : 0;
}

int EnvClearReadOnly(const WCHAR* path) {
  if (!path) return 1;
  DWORD attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    attributes &= ~FILE_ATTRIBUTE_READONLY;
    SetFileAttributesW(path, attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
  }
  return 1;
}

int EnvCompareFileTimes(const WCHAR* first, const WCHAR* second, int mode) {
  if (!first || !second) return 0;
  FILETIME a{}, b{};
  if (!LastWriteTime(first, 0, FILE_SHARE_READ, OPEN_EXISTING, &a)) return 0;
  if (!LastWriteTime(second, 0, FILE_SHARE_READ, OPEN_EXISTING, &b)) return 0;
  switch (mode) {
    case kEnvTimeEqual:
      return a.dwHighDateTime == b.dwHighDateTime && a.dwLowDateTime == b.dwLowDateTime;
    case kEnvTimeNotOlder:
      return b.dwHighDateTime > a.dwHighDateTime ||
             (b.dwHighDateTime == a.dwHighDateTime && b.dwLowDateTime >= a.dwLowDateTime);
    default:
      return 0;
  }
}

int EnvCreateDirectory(const WCHAR* path) {
  if (!path) return 0;
  if (CreateDirectoryW(path, nullptr)) return 1;
  return GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
}

// The bytes actually read: a short read at the end of a file must not look like a full one,
// or the caller would parse stale buffer bytes as file content.
LONG EnvReadFile(HANDLE file, void* buffer, DWORD count) {
  if (count > 0x7FFFFFFFu || (!buffer && count)) return -1;
  DWORD done = 0;
  if (!ReadFile(file, buffer, count, &done, nullptr)) return -1;
  return static_cast<LONG>(done);
}

LONG EnvWriteFile(HANDLE file, const void* buffer, DWORD count) {
  if (count > 0x7FFFFFFFu || (!buffer && count)) return -1;
  DWORD done = 0;
  if (!WriteFile(file, buffer, count, &done, nullptr)) return -1;
  return static_cast<LONG>(done);
}

int EnvCopyFileNormal(const WCHAR* source, const WCHAR* target, BOOL failIfExists) {
  if (!target || !source) return 0;
  // A READONLY or HIDDEN target would refuse an overwrite the caller asked for; a target the
  // caller wants kept is left exactly as it is.
  if (!failIfExists && GetFileAttributesW(target) != INVALID_FILE_ATTRIBUTES)
    SetFileAttributesW(target, FILE_ATTRIBUTE_NORMAL);
  if (!CopyFileW(source, target, failIfExists)) return 0;
  // Driver files are often shipped read-only; the copy must stay replaceable, and is marked
  // for backup like any file newly written.
  if (!SetFileAttributesW(target, FILE_ATTRIBUTE_NORMAL)) return 0;
  return SetFileAttributesW(target, FILE_ATTRIBUTE_ARCHIVE) ? 1 : 0;
}

// Stale temporary and cache files are removed by pattern. The folder part is taken as given
// and only the entries the search lists inside it are touched, so the pattern can never reach
// beyond the folder it names.
int EnvDeleteFilesByPattern(const WCHAR* pattern) {
  if (!pattern) return 0;
  size_t slash = 0;
  bool hasSlash = false;
  for (size_t i = 0; pattern[i]; ++i) {
    if (pattern[i] == u'/') return 0;  // the platform would read it as another separator
    if (pattern[i] == u'\\') {
      slash = i;
      hasSlash = true;
    }
  }
  if (!hasSlash || slash + 1 >= kPathChars) return 0;
  // No wildcard and no '.' or '..' step in the folder part.
  for (size_t i = 0, part = 0; i <= slash; ++i) {
    WCHAR c = pattern[i];
    if (c == u'*' || c == u'?') return 0;
    if (c != u'\\') continue;
    size_t n = i - part;
    if ((n == 1 && pattern[part] == u'.') ||
        (n == 2 && pattern[part] == u'.' && pattern[part + 1] == u'.'))
      return 0;
    part = i + 1;
  }
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  WCHAR path[kPathChars] = {};
  for (size_t i = 0; i <= slash; ++i) path[i] = pattern[i];
  int deleted = 0;
  do {
    const WCHAR* name = found.cFileName;
    if (lstrcmpiW(name, u".") == 0 || lstrcmpiW(name, u"..") == 0) continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    size_t n = 0;
    while (n < MAX_PATH && name[n]) ++n;
    if (n == MAX_PATH || slash + 1 + n + 1 > kPathChars) continue;
    for (size_t i = 0; i <= n; ++i) path[slash + 1 + i] = name[i];
    if (SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL) && DeleteFileW(path)) ++deleted;
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return deleted > 0 ? 1 : 0;
}

// ---- Driver-file copies ----

int EnvCopyDriverFileToSystemDir(const WCHAR* name, const WCHAR* sourceName, int copyType,
                                 DriverContext* ctx) {
  if (!name || !ctx) return 0;
  WCHAR source[kPathChars] = {};
  WCHAR target[kPathChars] = {};
  EnvMakeDriverDirPath(source, kPathChars - 1, sourceName ? sourceName : name, ctx->printer);
  if (!source[0]) return 0;
  EnvMakeSystemDirPath(target, kPathChars - 1, name);
  if (!target[0]) return 0;
  return CopyByType(target, source, copyType, kEnvTimeNotOlder);
}

int EnvCopyDriverFileTo(const WCHAR* target, const WCHAR* sourceName, int copyType,
                        DriverContext* ctx, int timeMode) {
  if (!target || !ctx) return 0;
  if (!IsAbsolute(target)) return EnvCopyDriverFileToSystemDir(target, sourceName, copyType, ctx);
  WCHAR source[kPathChars] = {};
  EnvMakeDriverDirPath(source, kPathChars - 1,
                       sourceName ? sourceName : EnvGetFileNamePart(target), ctx->printer);
  if (!source[0]) return 0;
  return CopyByType(target, source, copyType, timeMode);
}

int EnvCopyDriverFile(const WCHAR* target, const WCHAR* sourceName, int copyType,
                      DriverContext* ctx) {
  return EnvCopyDriverFileTo(target, sourceName, copyType, ctx, kEnvTimeEqual);
}

int EnvCopyDriverFileEx(const WCHAR* target, const WCHAR* sourceName, int copyType,
                        DriverContext* ctx, int timeMode) {
  return EnvCopyDriverFileTo(target, sourceName, copyType, ctx, timeMode);
}

int EnvCopyFileIfChanged(const WCHAR* target, const WCHAR* source, int copyType) {
  if (!IsAbsolute(target) || !IsAbsolute(source)) return 0;
  return CopyByType(target, source, copyType, kEnvTimeEqual);
}

// ---- File names ----

const WCHAR* EnvGetFileNamePart(const WCHAR* path) {
  if (!path) return nullptr;
  const WCHAR* part = path;
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'\\') part = p + 1;
  return part;
}

const WCHAR* EnvGetFileExtension(const WCHAR* path, int* length) {
  if (length) *length = 0;
  if (!path) return nullptr;
  // A path ending in a backslash has an empty file-name part, and so no extension.
  const WCHAR* part = EnvGetFileNamePart(path);
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = part; *p; ++p)
    if (*p == u'.') dot = p;
  if (!dot) return part;
  if (length) *length = static_cast<int>(Len(dot + 1));
  return dot + 1;
}

const WCHAR* EnvGetBaseNameLength(const WCHAR* path, int* length) {
  if (length) *length = 0;
  if (!path) return nullptr;
  const WCHAR* part = EnvGetFileNamePart(path);
  if (!part[0]) return path;
  int n = 0;
  while (part[n] && part[n] != u'.') ++n;
  if (length) *length = n;
  return part;
}

int EnvHasValidExtension(const WCHAR* path) {
  if (!path) return 0;
  int base = 0, ext = 0;
  EnvGetBaseNameLength(path, &base);
  EnvGetFileExtension(path, &ext);
  return base > 0 && ext >= 1 && ext <= 3;
}

int EnvReplaceExtension(WCHAR* buffer, size_t capacity, const WCHAR* path,
                        const WCHAR* extension) {
  if (!buffer || capacity == 0) return 0;
  buffer[0] = 0;
  if (!path || !path[0] || !extension) return 0;
  const WCHAR* part = EnvGetFileNamePart(path);
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = part; *p; ++p)
    if (*p == u'.') dot = p;
  // Without a '.', the whole file-name part gives way to the extension.
  size_t keep = dot ? static_cast<size_t>(dot + 1 - path) : static_cast<size_t>(part - path);
  size_t ext = Len(extension);
  if (keep + ext + 1 > capacity) return 0;
  for (size_t i = 0; i < keep; ++i) buffer[i] = path[i];
  for (size_t i = 0; i < ext; ++i) buffer[keep + i] = extension[i];
  buffer[keep + ext] = 0;
  return 1;
}

int EnvMakeVsqPath(WCHAR* buffer, size_t capacity, const WCHAR* path) {
  return EnvReplaceExtension(buffer, capacity, path, u"vsq");
}

int EnvBuildDataFolderVsrPath(WCHAR* buffer, const WCHAR* file, size_t size,
                              DriverContext* ctx) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  if (!file || !ctx) return 0;
  WCHAR folder[kPathChars] = {};
  uint32_t flags = ctx->work ? ctx->work->creationFlags : 0;
  DWORD n = 0;
  if (EnvIsTerminalServer(ctx->printer) && !(flags & kEnvCreateSharedFolder))
    n = EnvGetContextUserDataFolder(folder, kPathChars - 1, ctx);
  else
    n = EnvGetDataFolder(folder, kPathChars - 1, ctx);
  if (n == 0 || !folder[0]) return 0;
  WCHAR joined[2 * kPathChars] = {};
  size_t f = Len(folder);
  const WCHAR* name = EnvGetFileNamePart(file);
  size_t m = Len(name);
  if (f + 1 + m + 1 > sizeof joined / sizeof joined[0]) return 0;
  for (size_t i = 0; i < f; ++i) joined[i] = folder[i];
  joined[f] = u'\\';
  for (size_t i = 0; i < m; ++i) joined[f + 1 + i] = name[i];
  joined[f + 1 + m] = 0;
  return EnvReplaceExtension(buffer, size, joined, u"vsr");
}

int EnvMakeDataFolderVsrPath(WCHAR* buffer, const WCHAR* file, size_t size, DriverContext* ctx) {
  return EnvBuildDataFolderVsrPath(buffer, file, size, ctx);
}

// ---- Ini files ----

UINT EnvIniGetInt(const WCHAR* section, const WCHAR* key, INT def, const WCHAR* iniPath) {
  SectionCopy copy(section);
  if (copy.failed()) return static_cast<UINT>(def);
  return GetPrivateProfileIntW(copy.name(), key, def, iniPath);
}

DWORD EnvIniGetString(const WCHAR* section, const WCHAR* key, const WCHAR* def, WCHAR* buffer,
                      DWORD size, const WCHAR* iniPath) {
  if (!buffer || size == 0) return 0;
  SectionCopy copy(section);
  if (copy.failed()) {
    for (DWORD i = 0; i < size; ++i) buffer[i] = 0;
    DWORD n = 0;
    while (def && def[n] && n + 1 < size) {
      buffer[n] = def[n];
      ++n;
    }
    return n;
  }
  return GetPrivateProfileStringW(copy.name(), key, def, buffer, size, iniPath);
}

namespace {
thread_local int t_fail_ini_write_at = 0;
}  // namespace

void EnvFailIniWriteAt(int n) { t_fail_ini_write_at = n > 0 ? n : 0; }

BOOL EnvIniWriteString(const WCHAR* section, const WCHAR* key, const WCHAR* value,
                       const WCHAR* iniPath) {
  if (t_fail_ini_write_at > 0 && --t_fail_ini_write_at == 0) {
    SetLastError(ERROR_WRITE_FAULT);
    return 0;
  }
  SectionCopy copy(section);
  if (copy.failed()) return 0;
  BOOL ok = WritePrivateProfileStringW(copy.name(), key, value, iniPath);
  // The other driver libraries and processes read the same file: flush at once.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, iniPath);
  return ok;
}

BOOL EnvIniWriteStringKeepTime(const WCHAR* section, const WCHAR* key, const WCHAR* value,
                               const WCHAR* iniPath) {
  FILETIME before{};
  bool have = iniPath && LastWriteTime(iniPath, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS,
                                       &before);
  BOOL ok = EnvIniWriteString(section, key, value, iniPath);
  if (have) {
    HANDLE h = CreateFileW(iniPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      SetFileTime(h, nullptr, nullptr, &before);
      CloseHandle(h);
    }
  }
  return ok;
}

// The terminating zero ends the last line and is counted like a '\n', so the counts of a walk
// over the text add up to its size with the zero (the size of an ini image). The position
// stays on the zero, so a caller walking lines stops there instead of reading past the text.
const char* EnvIniNextLine(const char* text, DWORD* count) {
  if (count) *count = 0;
  if (!text) return nullptr;
  const char* p = text;
  while (*p && *p != '\n') ++p;
  DWORD n = static_cast<DWORD>(p - text) + 1;  // the '\n' or the zero
  if (*p == '\n') ++p;
  if (count) *count = n;
  return p;
}

int EnvIniFindSection(const char* text, size_t textBytes, const char* name, size_t* start,
                      size_t* length) {
  if (start) *start = 0;
  if (length) *length = 0;
  if (!text || !name) return 0;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  size_t name_len = 0;
  while (name[name_len]) ++name_len;
  size_t pos = 0;
  bool found = false;
  size_t found_at = 0;
  while (pos < textBytes && text[pos]) {
    size_t line = pos;
    while (pos < textBytes && text[pos] && text[pos] != '\n') ++pos;
    if (pos < textBytes && text[pos] == '\n') ++pos;
    if (text[line] != '[') continue;
    if (found) {
      if (length) *length = line - found_at;
      return 1;
    }
    size_t i = 0;
    while (i < name_len && line + 1 + i < pos && lower(text[line + 1 + i]) == lower(name[i])) ++i;
    if (i == name_len && line + 1 + i < pos && text[line + 1 + i] == ']') {
      found = true;
      found_at = line;
      if (start) *start = line;
    }
  }
  if (!found) return 0;
  if (length) *length = pos - found_at;
  return 1;
}
