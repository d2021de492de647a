// The ini image: whole ini files read once into a NUL-terminated block, keys looked up with a
// cursor, sections built in a caller's block and written back beside the old file, which is
// then replaced by a rename. Owns no state but the test hook's counter. Never reads past an
// image's NUL, never writes past a block's capacity, and never truncates the file it replaces.
#include "common/store/stg_ini_image.h"

#include <cstring>

#include "common/base/context.h"
#include "common/store/env_file.h"
#include "common/store/env_lang.h"
#include "common/store/env_locks.h"
#include "common/store/env_memory.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/rights.h"
#include "vxp/security.h"
#include "vxp/sync.h"
#include "vxp/text.h"

namespace {

// Section names and keys are compared and written in ANSI, at most 521 bytes.
constexpr int kNameBytes = 522;
// Values written into an image: at most this many characters, so their ANSI form (at most
// three bytes a character) always fits kValueBytes.
constexpr uint32_t kValueChars = 1023;
constexpr uint32_t kValueBytes = 4096;
// Values read from an image are converted from a stack block when they fit.
constexpr uint32_t kReadStackBytes = 1024;

thread_local int t_failWriteAt = 0;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool HasDriveLetter(const WCHAR* path) { return path && path[0] && path[1] == u':'; }

// The ANSI form of a section name with its brackets turned into commas (on a local copy: the
// caller's name may be a constant). Empty for null.
void SectionNameToAnsi(const WCHAR* name, char (&out)[kNameBytes]) {
  WCHAR copy[kNameBytes] = {};
  for (int i = 0; name && i < kNameBytes - 1 && name[i]; ++i) copy[i] = name[i];
  StgSanitizeSectionName(copy);
  EnvWideToAnsi(out, sizeof out, copy, -1);
}

// Zero the output, copy at most output_chars - 1 characters of def; the count copied.
uint16_t GiveDefault(const WCHAR* def, WCHAR* output, uint32_t output_chars) {
  if (!output || output_chars == 0) return 0;
  std::memset(output, 0, static_cast<size_t>(output_chars) * sizeof(WCHAR));
  uint32_t n = 0;
  while (def && n + 1 < output_chars && def[n]) {
    output[n] = def[n];
    ++n;
  }
  return static_cast<uint16_t>(n);
}

// 1 when *cursor names the start of a line of the section at view: no NUL and no section
// header before it.
// Scans the bytes before the cursor with the library's vector searches, so reading keys in
// order stays cheap.
bool CursorInSection(const char* view, uint32_t cursor) {
  if (cursor == 0) return true;
  if (view[0] == '[' || strnlen(view, cursor) < cursor) return false;
  if (memmem(view, cursor - 1, "\n[", 2)) return false;
  return view[cursor - 1] == '\n';
}

// Reads an open file whole into a new zeroed block of size + 1 bytes; null on any shortfall.
char* ReadOpenFile(HANDLE file, uint32_t* size) {
  DWORD high = 0;
  DWORD bytes = GetFileSize(file, &high);
  // EnvAllocZeroed takes a 32-bit signed size and the NUL needs a byte.
  if (bytes == INVALID_FILE_SIZE || high != 0 || bytes >= 0x7FFFFFFFu) return nullptr;
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return nullptr;
  char* block = static_cast<char*>(EnvAllocZeroed(static_cast<int32_t>(bytes) + 1));
  if (!block) return nullptr;
  DWORD got = 0;
  while (got < bytes) {
    LONG n = EnvReadFile(file, block + got, bytes - got);
    if (n <= 0) {
      EnvFreeMemory(block);
      return nullptr;
    }
    got += static_cast<DWORD>(n);
  }
  if (size) *size = bytes;
  return block;
}

// One piece of a replacement; the test hook can fail it.
bool WritePiece(HANDLE file, const char* data, size_t bytes) {
  if (bytes == 0) return true;
  if (t_failWriteAt > 0 && --t_failWriteAt == 0) {
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  while (bytes > 0) {
    DWORD chunk = bytes > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes);
    LONG n = EnvWriteFile(file, data, chunk);
    if (n <= 0) return false;
    data += n;
    bytes -= static_cast<size_t>(n);
  }
  return true;
}

void SetFileResult(DriverContext* ctx, DWORD error) {
  if (ctx && ctx->work) ctx->work->fileResult = static_cast<int32_t>(error);
}

// The thread's last error, or fallback where the failing call set none: a failure never
// reaches the caller as code 0 ("completed successfully").
DWORD LastErrorOr(DWORD fallback) {
  DWORD error = GetLastError();
  return error != ERROR_SUCCESS ? error : fallback;
}

// Gives the temporary the old file's owner, DACL and attributes, which the rename would
// otherwise replace by the temporary's own. A missing old file has nothing to hand on.
bool CopyFileRights(const WCHAR* from, const WCHAR* to) {
  DWORD attributes = GetFileAttributesW(from);
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  constexpr SECURITY_INFORMATION kParts = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  GetFileSecurityW(from, kParts, nullptr, 0, &needed);
  if (needed == 0 || needed >= 0x7FFFFFFFu) return false;
  void* sd = EnvAllocZeroed(static_cast<int32_t>(needed));
  if (!sd) return false;
  bool ok = GetFileSecurityW(from, kParts, sd, needed, &needed) &&
            SetFileSecurityW(to, kParts, sd);
  EnvFreeMemory(sd);
  // READONLY would make the renamed file refuse the next replacement.
  attributes &= ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY);
  return ok && SetFileAttributesW(to, attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
}

int ReplaceSection(DriverContext* ctx, const WCHAR* path, const char* name,
                   const char* text, uint32_t text_bytes) {
  // The old content. Only a missing file counts as empty: one that exists but cannot be read
  // (no read right, locked, not a plain file) would be replaced by the new section alone and
  // lose every other section, so the rewrite fails and the file stays as it was.
  char* old = nullptr;
  uint32_t old_bytes = 0;
  HANDLE in = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in != INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_SUCCESS);
    old = ReadOpenFile(in, &old_bytes);
    DWORD error = old ? ERROR_SUCCESS : LastErrorOr(ERROR_READ_FAULT);
    CloseHandle(in);
    if (!old) {
      SetFileResult(ctx, error);
      return 0;
    }
  } else if (DWORD error = GetLastError();
             error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
    // A missing folder is left to the temporary's creation below, which names it.
    SetFileResult(ctx, error != ERROR_SUCCESS ? error : ERROR_ACCESS_DENIED);
    return 0;
  }
  size_t start = old_bytes, length = 0;
  if (!old || !EnvIniFindSection(old, old_bytes, name, &start, &length)) {
    start = old_bytes;
    length = 0;
  }

  // The temporary sits in the same folder, so the rename never crosses a volume.
  WCHAR folder[MAX_PATH] = {};
  WCHAR temp[MAX_PATH] = {};
  size_t cut = 0;
  for (size_t i = 0; path[i]; ++i)
    if (path[i] == u'\\') cut = i;
  HANDLE out = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_PATH_NOT_FOUND;  // no folder part: no place for the temporary
  if (cut > 0 && cut + 1 < MAX_PATH) {
    std::memcpy(folder, path, (cut + 1) * sizeof(WCHAR));  // the backslash too: "C:\\"
    if (!GetTempFileNameW(folder, u"vx", 0, temp)) {
      error = GetLastError();
    } else {
      out = CreateFileW(temp, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
      if (out == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        DeleteFileW(temp);
      }
    }
  }
  if (out == INVALID_HANDLE_VALUE) {
    SetFileResult(ctx, error);
    EnvFreeMemory(old);
    return 0;
  }
  // The new section first, then what was before and after the old one.
  bool ok = WritePiece(out, text, text_bytes) && WritePiece(out, old, start) &&
            WritePiece(out, old ? old + start + length : nullptr, old_bytes - start - length);
  // The write's own error (a full disk, a size limit); a failure that set none is still one.
  DWORD write_error = ok ? ERROR_SUCCESS : LastErrorOr(ERROR_WRITE_FAULT);
  CloseHandle(out);
  EnvFreeMemory(old);
  if (!ok) {
    DeleteFileW(temp);
    SetFileResult(ctx, write_error);
    return 0;
  }
  if (!CopyFileRights(path, temp) ||
      !MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD error = GetLastError();
    DeleteFileW(temp);
    SetFileResult(ctx, error);
    return 0;
  }
  return 1;
}

}  // namespace

char* StgReadWholeFile(const WCHAR* file_path, uint32_t* size) {
  if (size) *size = 0;
  if (!file_path) return nullptr;
  // OPEN_ALWAYS: a missing settings file is created empty, as peers expect to find it.
  HANDLE file = CreateFileW(file_path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  char* block = ReadOpenFile(file, size);
  CloseHandle(file);
  return block;
}

char* StgLoadIniImage(const WCHAR* file_path) {
  if (!HasDriveLetter(file_path)) return nullptr;
  return StgReadWholeFile(file_path, nullptr);
}

int StgFreeIniImage(char* image) {
  EnvFreeMemory(image);
  return 1;
}

const char* StgFindIniImageSection(const WCHAR* section_name, const char* image) {
  if (!section_name || !image) return nullptr;
  char name[kNameBytes];
  SectionNameToAnsi(section_name, name);
  for (const char* line = image; *line; line = StgNextIniLine(line))
    if (*line == '[' && StgMatchSectionHeader(name, line + 1)) return StgNextIniLine(line);
  return nullptr;
}

uint16_t StgReadIniImageString(const WCHAR* key, const WCHAR* def, WCHAR* output,
                               uint32_t output_chars, const char* section_view, uint32_t* cursor) {
  if (!section_view) {
    if (cursor) *cursor = 0;
    return GiveDefault(def, output, output_chars);
  }
  if (!cursor || !key) return GiveDefault(def, output, output_chars);
  char name[kNameBytes];
  EnvWideToAnsi(name, sizeof name, key, -1);
  if (!CursorInSection(section_view, *cursor)) *cursor = 0;

  // From the cursor to the section's end, then from its first line back to the cursor.
  const char* start = section_view + *cursor;
  const char* line = start;
  bool second = false;
  for (;;) {
    if (*line == '[' || *line == 0) {
      if (!second) {
        second = true;
        line = section_view;
        continue;
      }
      *cursor = 0;
      return GiveDefault(def, output, output_chars);
    }
    // Back at the start: the cursor stays where the caller had it.
    if (second && line == start) return GiveDefault(def, output, output_chars);
    if (const char* value = StgMatchIniKey(name, line)) {
      *cursor = static_cast<uint32_t>(StgNextIniLine(line) - section_view);
      if (!output || output_chars == 0) return 0;
      uint32_t length = 0;
      while (value[length] && value[length] != '\r' && value[length] != '\n') ++length;
      uint32_t bytes = length + 1 < output_chars ? length + 1 : output_chars;
      char stack[kReadStackBytes];
      char* ansi = bytes <= sizeof stack ? stack
                                         : static_cast<char*>(EnvAllocZeroed(static_cast<int32_t>(bytes)));
      if (!ansi) return GiveDefault(def, output, output_chars);
      StgCopyIniValue(ansi, value, bytes);
      EnvAnsiToWide(output, output_chars, ansi, -1);
      if (ansi != stack) EnvFreeMemory(ansi);
      uint32_t chars = 0;
      while (chars < output_chars && output[chars]) ++chars;
      return static_cast<uint16_t>(chars);
    }
    line = StgNextIniLine(line);
  }
}

int32_t StgReadIniImageInt(const WCHAR* key, int32_t def, const char* section_view,
                           uint32_t* cursor) {
  WCHAR value[11];
  StgReadIniImageString(key, u"", value, 11, section_view, cursor);
  if (!value[0]) return def;
  return static_cast<int32_t>(VxpWcsToLong(value, nullptr, 10));
}

int StgAppendIniImageSection(uint32_t* position, const WCHAR* section_name, char* image,
                             uint32_t capacity) {
  if (!position || !section_name || !image) return 0;
  if (!section_name[0]) return 1;
  char name[kNameBytes];
  SectionNameToAnsi(section_name, name);
  size_t length = std::strlen(name);
  // "[" name "]\r\n" and a NUL behind it.
  if (static_cast<uint64_t>(*position) + length + 4 + 1 > capacity) return 0;
  char* p = image + *position;
  *p++ = '[';
  std::memcpy(p, name, length);
  p += length;
  std::memcpy(p, "]\r\n", 4);  // with the NUL
  *position += static_cast<uint32_t>(length + 4);
  return 1;
}

int StgAppendIniImageKey(uint32_t* position, const WCHAR* key, const WCHAR* value, char* image,
                         uint32_t capacity) {
  if (!position || !image) return 0;
  if (!key || !key[0]) return 1;
  uint32_t value_chars = 0;
  while (value && value[value_chars]) {
    if (++value_chars > kValueChars) return 0;
  }
  char name[kNameBytes];
  EnvWideToAnsi(name, sizeof name, key, -1);
  char text[kValueBytes] = {};
  if (value) EnvWideToAnsi(text, sizeof text, value, -1);
  size_t name_length = std::strlen(name), text_length = std::strlen(text);
  // key "=" value "\r\n" and a NUL behind it.
  if (static_cast<uint64_t>(*position) + name_length + text_length + 3 + 1 > capacity) return 0;
  char* p = image + *position;
  std::memcpy(p, name, name_length);
  p += name_length;
  *p++ = '=';
  std::memcpy(p, text, text_length);
  p += text_length;
  std::memcpy(p, "\r\n", 3);  // with the NUL
  *position += static_cast<uint32_t>(name_length + text_length + 3);
  return 1;
}

int StgReplaceIniFileSection(DriverContext* ctx, const WCHAR* file_path,
                             const WCHAR* section_name, const char* section_text,
                             uint32_t section_bytes) {
  if (!file_path || !file_path[0] || !section_name || (!section_text && section_bytes)) return 0;
  char name[kNameBytes];
  SectionNameToAnsi(section_name, name);
  // The settings-file code holds the mutex already; it is re-entrant for its owner.
  if (ctx) EnvLockGlobalMutex(ctx);
  int result = ReplaceSection(ctx, file_path, name, section_text, section_bytes);
  if (ctx) EnvUnlockGlobalMutex(ctx);
  return result;
}

void StgFailIniWriteAt(int n) { t_failWriteAt = n > 0 ? n : 0; }

WCHAR* StgSanitizeSectionName(WCHAR* name) {
  if (!name) return nullptr;
  for (WCHAR* p = name; *p; ++p)
    if (*p == u'[' || *p == u']') *p = u',';
  return name;
}

const char* StgMatchSectionHeader(const char* name, const char* text) {
  if (!name || !text) return nullptr;
  for (; *name; ++name, ++text)
    if (*text == '\n' || Lower(*text) != Lower(*name)) return nullptr;
  return *text == ']' ? text + 1 : nullptr;
}

const char* StgMatchIniKey(const char* key, const char* text) {
  if (!key || !text) return nullptr;
  for (; *key; ++key, ++text)
    if (*text == '\n' || Lower(*text) != Lower(*key)) return nullptr;
  return *text == '=' ? text + 1 : nullptr;
}

uint32_t StgCopyIniValue(char* output, const char* text, uint32_t n) {
  if (!output || n == 0) return 0;
  uint32_t length = 0;
  while (text && length + 1 < n && text[length] && text[length] != '\r' && text[length] != '\n') {
    output[length] = text[length];
    ++length;
  }
  output[length] = 0;
  return length;
}

const char* StgNextIniLine(const char* text) { return EnvIniNextLine(text, nullptr); }
