// The driver's log. Owns the log file's name and the process's last note; never logs more than
// one bounded line per note and never fails its caller.
#include "common/store/env_log.h"

#include <cstdio>
#include <mutex>

#include "common/store/env_lang.h"
#include "common/store/env_paths.h"
#include "vxp/file.h"
#include "vxp/sync.h"
#include "vxp/system.h"
#include "vxp/text.h"

namespace {

constexpr WCHAR kLogFileName[] = u"QX19L170.log";
// Time, area and note in ANSI; a DBCS note may take two bytes a character.
constexpr size_t kLineBytes = 64 + 2 * kEnvLogNoteChars;

// Guards g_lastNote.
std::mutex g_lastNoteLock;
WCHAR g_lastNote[kEnvLogNoteChars] = {};

void AppendLine(const WCHAR* path, const char* line, size_t bytes) {
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  SetFilePointer(file, 0, nullptr, FILE_END);
  WriteFile(file, line, static_cast<DWORD>(bytes), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

int EnvLogGetFilePath(DriverContext* ctx, WCHAR* buffer, size_t capacity) {
  if (!ctx || !buffer || capacity == 0) return 0;
  buffer[0] = 0;
  WCHAR folder[kEnvPathChars] = {};
  if (EnvGetContextUserDataFolder(folder, kEnvPathChars, ctx) == 0) return 0;
  if (VxpFormatW(buffer, capacity, u"%s\\%s", folder, kLogFileName) < 0) {
    buffer[0] = 0;
    return 0;
  }
  return 1;
}

void EnvLogNote(DriverContext* ctx, const char* area, const WCHAR* text) {
  WCHAR note[kEnvLogNoteChars] = {};
  VxpWcsCopy(note, kEnvLogNoteChars, text ? text : u"");  // a long note is cut, not refused
  for (WCHAR& c : note) {
    if (c != 0 && c < u' ') c = u'?';  // one note, one line
  }
  {
    std::lock_guard<std::mutex> hold(g_lastNoteLock);
    VxpWcsCopy(g_lastNote, kEnvLogNoteChars, note);
  }
  WCHAR path[kEnvPathChars];
  if (!EnvLogGetFilePath(ctx, path, kEnvPathChars)) return;
  char ansi[2 * kEnvLogNoteChars] = {};
  EnvWideToAnsi(ansi, sizeof ansi, note, 0);
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char line[kLineBytes];
  int n = std::snprintf(line, sizeof line, "%04u-%02u-%02u %02u:%02u:%02u %.24s %s\r\n",
                        t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
                        area ? area : "-", ansi);
  if (n <= 0) return;
  size_t bytes = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
  AppendLine(path, line, bytes);
}

int EnvLogGetLastNote(WCHAR* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return 0;
  std::lock_guard<std::mutex> hold(g_lastNoteLock);
  BOOL whole = VxpWcsCopy(buffer, capacity, g_lastNote);
  return whole && g_lastNote[0] != 0 ? 1 : 0;
}

void EnvLogClearLastNote() {
  std::lock_guard<std::mutex> hold(g_lastNoteLock);
  g_lastNote[0] = 0;
}
