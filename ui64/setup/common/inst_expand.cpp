// The driver's install programs: [Expand File] of the driver directory's defaults ini lists
// programs to run at every install event, "SystemDir<n>" with the system directory and
// "DriverDir<n>" with the driver directory as current directory. A program must lie inside
// the driver directory, runs hidden, and gets kInstExpandWaitMs before the driver goes on
// without it: the caller holds the driver's global mutex meanwhile, and an installer stopped
// half-way could leave a worse state than one left running, so it is not ended.
#include "common/store/env_file.h"
#include "common/store/env_log.h"
#include "common/store/env_paths.h"
#include "ui64/setup/common/inst_install.h"
#include "vxp/file.h"
#include "vxp/sync.h"
#include "vxp/system.h"
#include "vxp/text.h"

namespace {

constexpr WCHAR kExpandSection[] = u"Expand File";

// Closes both handles of a started program on every path.
struct ProgramHandles {
  PROCESS_INFORMATION pi{};
  ProgramHandles() = default;
  ProgramHandles(const ProgramHandles&) = delete;
  ProgramHandles& operator=(const ProgramHandles&) = delete;
  ~ProgramHandles() {
    if (pi.hThread) CloseHandle(pi.hThread);
    if (pi.hProcess) CloseHandle(pi.hProcess);
  }
};

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

// 1 when full (resolved) lies below the folder dir (with its trailing backslash), compared
// without case.
bool IsBelow(const WCHAR* full, const WCHAR* dir) {
  const size_t n = VxpWcsLen(dir);
  if (n == 0 || !IsSeparator(dir[n - 1]) || VxpWcsLen(full) <= n) return false;
  for (size_t i = 0; i < n; ++i) {
    WCHAR a = full[i], b = dir[i];
    if (IsSeparator(a) && IsSeparator(b)) continue;
    if (a >= u'a' && a <= u'z') a = static_cast<WCHAR>(a - 32);
    if (b >= u'a' && b <= u'z') b = static_cast<WCHAR>(b - 32);
    if (a != b) return false;
  }
  return true;
}

// The program's full path inside the driver directory; false when the value names anything
// else.
bool MakeProgramPath(const WCHAR* driver_dir, const WCHAR* value, WCHAR (&program)[kEnvPathChars]) {
  program[0] = 0;
  if (!InstIsExpandProgramName(value)) return false;
  WCHAR joined[kEnvPathChars];
  if (VxpFormatW(joined, kEnvPathChars, u"%s%s", driver_dir, value) < 0) return false;
  const DWORD n = GetFullPathNameW(joined, kEnvPathChars, program, nullptr);
  if (n == 0 || n >= kEnvPathChars || !IsBelow(program, driver_dir)) {
    program[0] = 0;
    return false;
  }
  return true;
}

// Runs the programs of one list ("SystemDir" or "DriverDir") with the given current directory.
void RunList(DriverContext* ctx, const WCHAR* ini, const WCHAR* driver_dir, const WCHAR* key,
             uint32_t count, const WCHAR* current_dir) {
  for (uint32_t i = 1; i <= count; ++i) {
    WCHAR name[kInstIndexKeyChars];
    if (VxpFormatW(name, kInstIndexKeyChars, u"%s%u", key, i) < 0) continue;
    WCHAR value[kEnvPathChars] = {};
    EnvIniGetString(kExpandSection, name, u"", value, kEnvPathChars, ini);
    if (!value[0]) continue;
    WCHAR program[kEnvPathChars];
    if (!MakeProgramPath(driver_dir, value, program)) {
      EnvLogNote(ctx, "install", name);   // a program outside the driver directory: not run
      continue;
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    ProgramHandles handles;
    if (!CreateProcessW(program, nullptr, nullptr, nullptr, FALSE, 0, nullptr, current_dir, &si,
                        &handles.pi)) {
      handles.pi = PROCESS_INFORMATION{};
      continue;
    }
    const DWORD waited = WaitForSingleObject(handles.pi.hProcess, kInstExpandWaitMs);
    if (waited != WAIT_OBJECT_0) EnvLogNote(ctx, "install", value);   // left running
  }
}

// A list's count: a negative one lists nothing, a large one is bounded.
uint32_t ProgramCount(const WCHAR* ini, const WCHAR* key) {
  const int32_t count = static_cast<int32_t>(EnvIniGetInt(kExpandSection, key, 0, ini));
  if (count <= 0) return 0;
  return static_cast<uint32_t>(count) > kInstMaxExpandPrograms ? kInstMaxExpandPrograms
                                                               : static_cast<uint32_t>(count);
}

}  // namespace

int InstIsExpandProgramName(const WCHAR* value) {
  if (!value || !value[0] || IsSeparator(value[0])) return 0;
  size_t component = 0;   // characters of the current path component
  size_t dots = 0;        // of which dots, while only dots
  for (size_t i = 0;; ++i) {
    const WCHAR c = value[i];
    if (i >= kEnvPathChars) return 0;
    if (c == 0 || IsSeparator(c)) {
      if (component == 2 && dots == 2) return 0;   // ".."
      if (c == 0) return 1;
      component = dots = 0;
      continue;
    }
    if (c == u':' || c == u'*' || c == u'?') return 0;
    if (c == u'.' && dots == component) ++dots;
    ++component;
  }
}

void InstRunExpandFiles(DriverContext* ctx) {
  if (!ctx) return;
  const WCHAR* ini = EnvGetDriverDirIniPath(ctx);
  const WCHAR* driver_dir = EnvGetDriverDirectory(ctx);
  if (!ini || !ini[0] || !driver_dir || !driver_dir[0]) return;
  const uint32_t system_count = ProgramCount(ini, u"SystemDirfiles");
  const uint32_t driver_count = ProgramCount(ini, u"DriverDirfiles");
  if (system_count == 0 && driver_count == 0) return;

  WCHAR system_dir[kEnvPathChars] = {};
  const UINT n = GetSystemDirectoryW(system_dir, kEnvPathChars);
  if (n == 0 || n >= kEnvPathChars) system_dir[0] = 0;
  WCHAR driver_cwd[kEnvPathChars];
  VxpWcsCopy(driver_cwd, kEnvPathChars, driver_dir);
  const size_t len = VxpWcsLen(driver_cwd);
  if (len > 3 && IsSeparator(driver_cwd[len - 1])) driver_cwd[len - 1] = 0;

  RunList(ctx, ini, driver_dir, u"SystemDir", system_count, system_dir[0] ? system_dir : nullptr);
  RunList(ctx, ini, driver_dir, u"DriverDir", driver_count, driver_cwd);
}
