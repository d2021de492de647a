// Processes of the stand-in machine. No Linux program is ever run: CreateProcessW records each
// call and "starts" a program only when it is given as a drive path inside the machine root
// that names an existing file. A started program is a pair of handles (process, thread) that
// share one state: ended at once with exit code 0, or as the test scripted it. A program
// scripted to hang answers every wait with WAIT_TIMEOUT at once, so no test ever waits.
#include <sys/stat.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/src/internal.h"
#include "vxp/errors.h"
#include "vxp/sync.h"
#include "vxp/system.h"

using vxp::Fail;
using vxp::Guarded;

namespace {

constexpr size_t kMaxRecords = 64;

// One started program; both of its handles point here.
struct ProcessCore {
  std::mutex lock;
  bool running = false;
  DWORD exitCode = 0;
  DWORD id = 0;
};

// Handles still open, for tests that check a caller closes both.
std::atomic<DWORD> g_open_handles{0};

struct ProcessObject : vxp::Object {
  ProcessObject(uint32_t kind, std::shared_ptr<ProcessCore> c) : Object(kind), core(std::move(c)) {
    ++g_open_handles;
  }
  ~ProcessObject() override { --g_open_handles; }
  std::shared_ptr<ProcessCore> core;
};

struct Recorder {
  std::mutex lock;                        // guards everything below
  std::deque<VxpProcessRecord> records;   // the latest kMaxRecords, oldest first
  std::deque<DWORD> script;               // outcomes of the next programs
  DWORD nextId = 1000;
};

Recorder& Rec() {
  static Recorder* r = new Recorder;  // never destroyed: handles may outlive static teardown
  return *r;
}

void CopyField(WCHAR (&dst)[260], LPCWSTR src) {
  dst[0] = 0;
  if (src) VxpWcsCopyN(dst, 260, src, VxpWcsNLen(src, 259));
}

bool IsDrivePath(LPCWSTR path) {
  const WCHAR c = path[0];
  return ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) && path[1] == u':' &&
         (path[2] == u'\\' || path[2] == u'/');
}

// ERROR_SUCCESS when the application may start; else the error CreateProcessW reports.
DWORD CheckApplication(LPCWSTR application) {
  std::u16string_view name;
  if (!vxp::NameView(application, name) || name.empty()) return ERROR_INVALID_PARAMETER;
  // A network path is outside the machine; a relative name is never searched for.
  if (name.size() >= 2 && (name[0] == u'\\' || name[0] == u'/') &&
      (name[1] == u'\\' || name[1] == u'/'))
    return ERROR_ACCESS_DENIED;
  if (!IsDrivePath(application)) return ERROR_FILE_NOT_FOUND;
  std::string linux_path;
  const DWORD err = vxp::PathMap(name, linux_path);
  if (err == ERROR_BAD_PATHNAME) return ERROR_ACCESS_DENIED;   // ".." above the drive
  if (err != ERROR_SUCCESS) return err == ERROR_FILENAME_EXCED_RANGE ? err : ERROR_FILE_NOT_FOUND;
  struct stat st;
  if (stat(linux_path.c_str(), &st) != 0) return ERROR_FILE_NOT_FOUND;
  if (!S_ISREG(st.st_mode)) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// ERROR_SUCCESS when there is no current directory or it names an existing folder.
DWORD CheckDirectory(LPCWSTR directory) {
  if (!directory) return ERROR_SUCCESS;
  std::u16string_view name;
  if (!vxp::NameView(directory, name) || name.empty()) return ERROR_DIRECTORY;
  std::string linux_path;
  if (vxp::PathMap(name, linux_path) != ERROR_SUCCESS || !vxp::IsDir(linux_path))
    return ERROR_DIRECTORY;
  return ERROR_SUCCESS;
}

}  // namespace

namespace vxp {

DWORD ProcessWait(const Object& object, DWORD milliseconds) {
  const auto& core = static_cast<const ProcessObject&>(object).core;
  {
    Recorder& r = Rec();
    std::lock_guard<std::mutex> g(r.lock);
    for (VxpProcessRecord& record : r.records)
      if (record.processId == core->id) record.waitMilliseconds = milliseconds;
  }
  std::lock_guard<std::mutex> g(core->lock);
  return core->running ? WAIT_TIMEOUT : WAIT_OBJECT_0;
}

}  // namespace vxp

VXP_API BOOL CreateProcessW(LPCWSTR application, LPWSTR command_line, LPSECURITY_ATTRIBUTES,
                            LPSECURITY_ATTRIBUTES, BOOL inherit_handles, DWORD creation_flags,
                            LPVOID, LPCWSTR current_directory, LPSTARTUPINFOW startup_info,
                            LPPROCESS_INFORMATION info) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto record = std::make_unique<VxpProcessRecord>();
    *record = VxpProcessRecord{};
    CopyField(record->application, application);
    CopyField(record->currentDirectory, current_directory);
    CopyField(record->commandLine, command_line);
    if (startup_info) {
      record->startFlags = startup_info->dwFlags;
      record->showWindow = startup_info->wShowWindow;
    }
    record->inheritHandles = inherit_handles;
    record->creationFlags = creation_flags;

    DWORD err = info && startup_info ? CheckApplication(application) : ERROR_INVALID_PARAMETER;
    if (err == ERROR_SUCCESS) err = CheckDirectory(current_directory);

    Recorder& r = Rec();
    std::shared_ptr<ProcessCore> core;
    if (err == ERROR_SUCCESS) {
      core = std::make_shared<ProcessCore>();
      std::lock_guard<std::mutex> g(r.lock);
      const DWORD outcome = r.script.empty() ? 0 : r.script.front();
      if (!r.script.empty()) r.script.pop_front();
      core->running = outcome == VXP_PROCESS_HANGS;
      core->exitCode = core->running ? STILL_ACTIVE : outcome;
      core->id = r.nextId;
      r.nextId += 4;
    }
    record->started = core ? TRUE : FALSE;
    record->processId = core ? core->id : 0;
    {
      std::lock_guard<std::mutex> g(r.lock);
      r.records.push_back(*record);
      while (r.records.size() > kMaxRecords) r.records.pop_front();
    }
    if (!core) {
      if (info) *info = PROCESS_INFORMATION{};
      return Fail(err);
    }
    info->hProcess = vxp::HandleInsert(std::make_shared<ProcessObject>(vxp::kObjProcess, core));
    info->hThread = vxp::HandleInsert(std::make_shared<ProcessObject>(vxp::kObjThread, core));
    info->dwProcessId = core->id;
    info->dwThreadId = core->id + 1;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}

VXP_API BOOL TerminateProcess(HANDLE process, UINT exit_code) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto object = vxp::HandleGet<ProcessObject>(process, vxp::kObjProcess);
    if (!object) return Fail(ERROR_INVALID_HANDLE);
    std::lock_guard<std::mutex> g(object->core->lock);
    if (!object->core->running) return Fail(ERROR_ACCESS_DENIED);
    object->core->running = false;
    object->core->exitCode = exit_code;
    return TRUE;
  });
}

VXP_API BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto object = vxp::HandleGet<ProcessObject>(process, vxp::kObjProcess);
    if (!object) return Fail(ERROR_INVALID_HANDLE);
    if (!exit_code) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> g(object->core->lock);
    *exit_code = object->core->running ? STILL_ACTIVE : object->core->exitCode;
    return TRUE;
  });
}

VXP_API void VxpScriptProcesses(const DWORD* outcomes, DWORD count) {
  Guarded<int>(0, [&]() -> int {
    Recorder& r = Rec();
    std::lock_guard<std::mutex> g(r.lock);
    r.script.clear();
    if (outcomes) r.script.assign(outcomes, outcomes + count);
    return 0;
  });
}

VXP_API DWORD VxpGetRecordedProcesses(VxpProcessRecord* records, DWORD capacity,
                                      DWORD* open_handles) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    Recorder& r = Rec();
    std::lock_guard<std::mutex> g(r.lock);
    if (open_handles) *open_handles = g_open_handles.load();
    const DWORD count = static_cast<DWORD>(r.records.size());
    for (DWORD i = 0; records && i < capacity && i < count; ++i) records[i] = r.records[i];
    return count;
  });
}

VXP_API void VxpClearRecordedProcesses() {
  Guarded<int>(0, [&]() -> int {
    Recorder& r = Rec();
    std::lock_guard<std::mutex> g(r.lock);
    r.records.clear();
    r.script.clear();
    return 0;
  });
}
