// The name and path checks of the driver interface: file names and paths an application hands
// over as ANSI text (job files, print-option files, output paths), read in the system code page
// so that the trail byte of a double-byte character is never taken for a separator. Owns no
// state. The output-path test never opens an existing file for writing and never removes a file
// or folder it did not make itself: it writes a probe file of its own under a fresh name.
#include "exclude/api_checks.h"

#include <cstring>
#include <string_view>

#include "common/store/env_file.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/sync.h"
#include "vxp/system.h"
#include "vxp/text.h"

namespace {

// Wide paths the checks work on hold MAX_PATH characters, terminator included.
constexpr int kPathChars = MAX_PATH;
// Fresh probe names tried before a folder is taken for unwritable.
constexpr uint32_t kProbeAttempts = 16;

// A lead byte followed by a trail byte: the two make one character. A lead byte right before
// the terminator stands alone, so no walk passes the end of the text.
bool IsDoubleByte(const char* p) { return IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] != 0; }

const char* NextChar(const char* p) { return p + (IsDoubleByte(p) ? 2 : 1); }

bool IsForbiddenNameChar(char c) { return c != 0 && std::strchr("/:;,*?\"<>|", c) != nullptr; }

bool EqualsNoCase(const char* text, size_t length, const char* lower) {
  if (std::strlen(lower) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

bool EqualsNoCase(const WCHAR* text, const char* lower) {
  size_t i = 0;
  for (; text[i] && lower[i]; ++i) {
    WCHAR c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
    if (c != static_cast<WCHAR>(lower[i])) return false;
  }
  return text[i] == 0 && lower[i] == 0;
}

// Converts an ANSI path into out; false when it does not fit whole (a cut path would name
// another file).
bool ToWidePath(const char* path, WCHAR (&out)[kPathChars]) {
  out[0] = 0;
  if (!path) return false;
  return MultiByteToWideChar(CP_ACP, 0, path, -1, out, kPathChars) > 0;
}

// The position of the last backslash of a wide path, or -1.
ptrdiff_t LastBackslash(const WCHAR* path) {
  ptrdiff_t last = -1;
  for (ptrdiff_t i = 0; path[i]; ++i) {
    if (path[i] == u'\\') last = i;
  }
  return last;
}

bool HasVpoExtension(const WCHAR* path) {
  const WCHAR* name = path + (LastBackslash(path) + 1);
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = name; *p; ++p) {
    if (*p == u'.') dot = p;
  }
  return dot && EqualsNoCase(dot + 1, "vpo");
}

// Writes the probe name "<folder>\~vx<pid><serial>.tmp" into out (eight hex digits each);
// false when it does not fit. The serial starts from the clock, so names seldom meet.
bool ProbeName(const WCHAR* folder, size_t folder_length, uint32_t serial,
               WCHAR (&out)[kPathChars]) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  const uint32_t pid = GetCurrentProcessId();
  WCHAR tail[32];
  size_t t = 0;
  for (const char16_t c : std::u16string_view(u"\\~vx")) tail[t++] = c;
  for (int shift = 28; shift >= 0; shift -= 4) tail[t++] = kHex[(pid >> shift) & 0xF];
  for (int shift = 28; shift >= 0; shift -= 4) tail[t++] = kHex[(serial >> shift) & 0xF];
  for (const char16_t c : std::u16string_view(u".tmp")) tail[t++] = c;
  // A folder that ends in a backslash (a drive root) gives its own separator.
  const size_t skip = folder_length > 0 && folder[folder_length - 1] == u'\\' ? 1 : 0;
  if (folder_length + t - skip >= static_cast<size_t>(kPathChars)) return false;
  std::memcpy(out, folder, folder_length * sizeof(WCHAR));
  std::memcpy(out + folder_length, tail + skip, (t - skip) * sizeof(WCHAR));
  out[folder_length + t - skip] = 0;
  return true;
}

// 1 when a new file can be made in the folder: a probe file is made with create-new semantics
// (so no file of anyone else is ever opened, let alone truncated) and removed again. A name
// already taken is passed over for the next one.
bool CanCreateIn(const WCHAR* folder, size_t folder_length) {
  const uint32_t first = GetTickCount();
  WCHAR probe[kPathChars];
  for (uint32_t attempt = 0; attempt < kProbeAttempts; ++attempt) {
    if (!ProbeName(folder, folder_length, first + attempt, probe)) return false;
    HANDLE file = CreateFileW(probe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      DeleteFileW(probe);
      return true;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

enum class PathKind { kMissing, kFile, kFolder };

PathKind KindOf(const WCHAR* path) {
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kFolder : PathKind::kFile;
}

}  // namespace

// ---- Names ----

int32_t ApiCheckNameChars(const char* text, int32_t allow_backslash) {
  if (!text) return 0;
  for (const char* p = text; *p; p = NextChar(p)) {
    if (IsDoubleByte(p)) continue;
    if (*p == '\\' && !allow_backslash) return 0;
    if (IsForbiddenNameChar(*p)) return 0;
  }
  return 1;
}

int32_t ApiIsValidFileName(const char* name) { return ApiCheckNameChars(name, 0); }

int32_t ApiIsValidAnsiPath(const char* path) {
  if (!path) return 0;
  // A drive letter's colon is the only colon a path may hold.
  const char* rest = path[0] != 0 && !IsDoubleByte(path) && path[1] == ':' ? path + 2 : path;
  return ApiCheckNameChars(rest, 1);
}

const char* ApiGetAnsiFileName(const char* path) {
  if (!path) return nullptr;
  const char* name = path;
  for (const char* p = path; *p; p = NextChar(p)) {
    if (!IsDoubleByte(p) && *p == '\\') name = p + 1;
  }
  return name;
}

const char* ApiGetAnsiExtension(const char* path, int32_t* count) {
  if (count) *count = 0;
  if (!path) return nullptr;
  const char* name = ApiGetAnsiFileName(path);
  if (*name == 0 || name == path) return path;
  const char* dot = nullptr;
  for (const char* p = name; *p; p = NextChar(p)) {
    if (!IsDoubleByte(p) && *p == '.') dot = p;
  }
  if (!dot) return path;
  if (count) *count = static_cast<int32_t>(std::strlen(dot + 1));
  return dot + 1;
}

int32_t ApiIsPrintOptionFile(const char* path) {
  if (!ApiIsValidAnsiPath(path)) return 0;
  const char* name = ApiGetAnsiFileName(path);
  if (name == path || !ApiIsValidFileName(name)) return 0;
  int32_t length = 0;
  const char* extension = ApiGetAnsiExtension(path, &length);
  if (extension == path) return 0;
  return EqualsNoCase(extension, static_cast<size_t>(length), "vpo") ? 1 : 0;
}

int32_t ApiIsDuplexValue(int32_t value) { return value >= 1 && value <= 3 ? 1 : 0; }

int32_t ApiHasDbcsFreeChar(const char* text, char ch) {
  if (!text) return 0;
  for (const char* p = text; *p; p = NextChar(p)) {
    if (!IsDoubleByte(p) && *p == ch) return 1;
  }
  return 0;
}

int32_t ExcIsAbsolutePath(const WCHAR* path) {
  if (!path) return 0;
  const bool letter = (path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z');
  if (letter && path[1] == u':' && path[2] == u'\\') return 1;
  return path[0] == u'\\' && path[1] == u'\\' ? 1 : 0;
}

// ---- Files ----

int32_t ApiCheckJobFile(DriverContext*, int32_t kind, const char* path) {
  if (kind != kApiJobFileBitmap && kind != kApiJobFileOverlay) return 0;
  WCHAR wide[kPathChars];
  if (!ToWidePath(path, wide) || !ExcIsAbsolutePath(wide)) return 0;
  if (kind == kApiJobFileBitmap) {
    HANDLE file = nullptr;
    if (!PgOpenBitmapFile(wide, &file)) return 0;
    CloseHandle(file);
    return 1;
  }
  return EnvFileExists(wide) && HasVpoExtension(wide) ? 1 : 0;
}

int32_t ApiCheckOutputPath(const char* path, char* full_path) {
  WCHAR wide[kPathChars];
  if (!ToWidePath(path, wide) || wide[0] == 0) return 0;
  WCHAR full[kPathChars];
  const DWORD length = GetFullPathNameW(wide, kPathChars, full, nullptr);
  if (length == 0 || length >= static_cast<DWORD>(kPathChars)) return 0;
  // The text handed back must fit whole, or the caller would write somewhere else.
  char ansi[kApiFullPathBytes] = {};
  if (full_path && WideCharToMultiByte(CP_ACP, 0, full, -1, ansi, static_cast<int>(sizeof ansi),
                                       nullptr, nullptr) <= 0) {
    return 0;
  }

  const ptrdiff_t slash = LastBackslash(full);
  if (slash < 0 || full[slash + 1] == 0) return 0;  // no file name
  bool usable = false;
  switch (KindOf(full)) {
    case PathKind::kFile:
      usable = true;  // an existing file passes as it is: it is not opened
      break;
    case PathKind::kFolder:
      break;
    case PathKind::kMissing: {
      // "C:\" keeps its backslash; any other folder is the text before the last one.
      WCHAR folder[kPathChars];
      size_t folder_length = static_cast<size_t>(slash);
      if (folder_length == 2 && full[1] == u':') folder_length = 3;
      std::memcpy(folder, full, folder_length * sizeof(WCHAR));
      folder[folder_length] = 0;
      const PathKind folder_kind = KindOf(folder);
      if (folder_kind == PathKind::kFolder) {
        usable = CanCreateIn(folder, folder_length);
      } else if (folder_kind == PathKind::kMissing) {
        // Only the last folder may be missing; it is made for the test and removed again,
        // and only when this call made it.
        if (CreateDirectoryW(folder, nullptr)) {
          usable = CanCreateIn(folder, folder_length);
          RemoveDirectoryW(folder);
        }
      }
      break;
    }
  }
  if (!usable) return 0;
  if (full_path) std::memcpy(full_path, ansi, sizeof ansi);
  return 1;
}
