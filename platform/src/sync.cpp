// Synchronisation: critical sections, mutexes (named ones exclusive across the processes of one
// machine), process-local events, CloseHandle, and thread/process identity.
// Owns the mutex and event objects and the lock files under <root>/sync. A named mutex is two
// files: <name>.lck, whose flock is the ownership (byte 0 says '1' while someone owns it, so a
// process that died owning it is noticed as abandonment), and <name>.ref, on which every
// process with the mutex open holds a shared flock (so "does it exist" is answerable across
// processes). Never blocks while holding its state lock, never trusts a CRITICAL_SECTION it
// did not initialise, never hands an object pointer out as a handle.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "platform/src/internal.h"
#include "vxp/security.h"
#include "vxp/sync.h"
#include "vxp/text.h"

using namespace vxp;
using Clock = std::chrono::steady_clock;

namespace {

// ---- Thread identity ----
// Cached per thread; a forked child resets the forking thread's copy (it has a new id).
thread_local pid_t t_tid = 0;

pid_t Tid() {
  if (t_tid == 0) t_tid = static_cast<pid_t>(syscall(SYS_gettid));
  return t_tid;
}

bool ThreadAlive(pid_t tid) {
  return syscall(SYS_tgkill, getpid(), tid, 0) == 0 || errno != ESRCH;
}

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

// ---- Critical sections ----
constexpr uint32_t kCsMagic = 0x53435856;  // "VXCS"

struct CsLock {
  uint32_t magic = kCsMagic;
  std::atomic<pid_t> owner{0};
  LONG count = 0;  // touched by the owner only
  std::mutex m;
};

std::atomic<int> g_fail_cs{0};

CsLock* CsOf(LPCRITICAL_SECTION cs) {
  if (!cs || !cs->DebugInfo) return nullptr;
  auto* l = static_cast<CsLock*>(cs->DebugInfo);
  return l->magic == kCsMagic ? l : nullptr;
}

void CsMirror(LPCRITICAL_SECTION cs, pid_t owner, LONG count) {
  std::atomic_ref<HANDLE>(cs->OwningThread)
      .store(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(owner)), std::memory_order_relaxed);
  std::atomic_ref<LONG>(cs->RecursionCount).store(count, std::memory_order_relaxed);
}

BOOL CsInit(LPCRITICAL_SECTION cs, DWORD spin_count, bool may_fail) {
  if (!cs) return Fail(ERROR_INVALID_PARAMETER);
  std::memset(cs, 0, sizeof *cs);
  cs->LockCount = -1;
  cs->SpinCount = spin_count;
  if (may_fail) {
    int n = g_fail_cs.load();
    while (n > 0 && !g_fail_cs.compare_exchange_weak(n, n - 1)) {
    }
    if (n > 0) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  return Guarded<BOOL>(FALSE, [&] {
    cs->DebugInfo = new CsLock;
    return TRUE;
  });
}

// ---- Kernel objects ----
struct MutexCore {
  std::string key;        // lock-file path without extension; empty: unnamed
  int lock_fd = -1;       // ownership flock, opened when this process first takes it
  int ref_fd = -1;        // shared flock while this process has the mutex open
  pid_t owner = 0;        // owning (or taking) thread of this process
  DWORD count = 0;        // owner's recursion; 0 while the owner is still taking the file lock
  bool held_file = false; // this process holds the flock of lock_fd
  // The lock file's page, mapped shared once lock_fd is open (see the lock file's bytes
  // below): taking and releasing read and write it as memory instead of a read and a write
  // call each. Null where the file could not be mapped; then the calls are used.
  uint8_t* page = nullptr;
  // The lock file's take count after this process last took the file lock, and the thread
  // that took it; `took` stays false until this process first takes it.
  bool took = false;
  uint64_t last_takes = 0;
  pid_t last_taker = 0;
  std::vector<BYTE> sd;   // the creator's descriptor, self-relative; empty: none
  ~MutexCore();
};

struct EventCore {
  std::string name;
  bool manual = false;
  bool signaled = false;
  ~EventCore();
};

struct MutexObject : Object {
  explicit MutexObject(std::shared_ptr<MutexCore> c) : Object(kObjMutex), core(std::move(c)) {}
  std::shared_ptr<MutexCore> core;
};
struct EventObject : Object {
  explicit EventObject(std::shared_ptr<EventCore> c) : Object(kObjEvent), core(std::move(c)) {}
  std::shared_ptr<EventCore> core;
};

// Everything below is guarded by lock; cv is signalled on every release and SetEvent.
// Both are made anew in a forked child, where threads that no longer exist may have held
// or waited on them.
struct SyncState {
  std::mutex lock;
  std::condition_variable cv;
  std::map<std::string, std::weak_ptr<MutexCore>> named;  // by key
  std::map<std::string, std::weak_ptr<EventCore>> events;  // by name
  std::set<MutexCore*> mutexes;                            // every live mutex
};

void ForkPrepare();
void ForkParent();
void ForkChild();
void UnmapLockPage(MutexCore& core);

SyncState& S() {
  static SyncState* s = [] {
    auto* st = new SyncState;  // outlives every static destructor
    pthread_atfork(ForkPrepare, ForkParent, ForkChild);
    return st;
  }();
  return *s;
}

void ForkPrepare() { S().lock.lock(); }
void ForkParent() { S().lock.unlock(); }
void ForkChild() {
  SyncState& s = S();
  // Built over the old ones without destroying them: destroying a condition variable waits
  // for waiters that exist only in the parent.
  new (&s.lock) std::mutex;
  new (&s.cv) std::condition_variable;
  t_tid = 0;
  // The child owns nothing: the parent's threads are gone and the ownership flock belongs to
  // the parent's open file; the child takes its own when it needs one.
  for (MutexCore* m : s.mutexes) {
    UnmapLockPage(*m);
    if (m->lock_fd >= 0) close(m->lock_fd);
    m->lock_fd = -1;
    m->owner = 0;
    m->count = 0;
    m->held_file = false;
    m->took = false;  // the child has read nothing under the parent's takes
  }
}

void WriteMarker(int fd, char c) {
  if (fd >= 0 && pwrite(fd, &c, 1, 0) != 1) {
    // A full disk only costs the abandonment notice.
  }
}

// The lock file's bytes: 0 the held marker ('1' while an owner holds the flock, so the next
// owner learns it was abandoned), 8-15 how many times any process took the file lock (its
// own byte order), so a process taking it again learns whether another took it meanwhile.
constexpr off_t kTakesAt = 8;
constexpr off_t kLockFileBytes = 16;

void UnmapLockPage(MutexCore& core) {
  if (core.page != nullptr) munmap(core.page, kLockFileBytes);
  core.page = nullptr;
}

// Maps the held lock file's bytes, first growing the file to them (bytes mapped past the end
// fault); nothing of ours ever shortens it. Called by the owner only, with the flock held.
void MapLockPage(MutexCore& core) {
  struct stat st {};
  if (core.page != nullptr || fstat(core.lock_fd, &st) != 0) return;
  if (st.st_size < kLockFileBytes && ftruncate(core.lock_fd, kLockFileBytes) != 0) return;
  void* at = mmap(nullptr, kLockFileBytes, PROT_READ | PROT_WRITE, MAP_SHARED, core.lock_fd, 0);
  if (at != MAP_FAILED) core.page = static_cast<uint8_t*>(at);
}

// The held marker and the take count, read and written by the owner only, with the flock
// held; through the calls where the page is not mapped.
char GetMarker(const MutexCore& core) {
  if (core.page != nullptr) return static_cast<char>(__atomic_load_n(core.page, __ATOMIC_RELAXED));
  char c = 0;
  return pread(core.lock_fd, &c, 1, 0) == 1 ? c : 0;
}

void SetMarker(MutexCore& core, char c) {
  if (core.page != nullptr) {
    __atomic_store_n(core.page, static_cast<uint8_t>(c), __ATOMIC_RELAXED);
  } else {
    WriteMarker(core.lock_fd, c);
  }
}

uint64_t GetTakes(const MutexCore& core) {
  if (core.page != nullptr) {
    return __atomic_load_n(reinterpret_cast<uint64_t*>(core.page + kTakesAt), __ATOMIC_RELAXED);
  }
  uint64_t n = 0;
  return pread(core.lock_fd, &n, sizeof n, kTakesAt) == static_cast<ssize_t>(sizeof n) ? n : 0;
}

void SetTakes(MutexCore& core, uint64_t n) {
  if (core.page != nullptr) {
    __atomic_store_n(reinterpret_cast<uint64_t*>(core.page + kTakesAt), n, __ATOMIC_RELAXED);
  } else if (pwrite(core.lock_fd, &n, sizeof n, kTakesAt) != static_cast<ssize_t>(sizeof n)) {
    // Unwritten, the count reads as another process's take: the next take reads afresh.
  }
}

MutexCore::~MutexCore() {
  SyncState& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  if (held_file) {
    SetMarker(*this, '0');
    flock(lock_fd, LOCK_UN);
    s.cv.notify_all();
  }
  UnmapLockPage(*this);
  if (lock_fd >= 0) close(lock_fd);
  if (ref_fd >= 0) close(ref_fd);
  s.mutexes.erase(this);
  auto it = s.named.find(key);
  if (!key.empty() && it != s.named.end() && it->second.expired()) s.named.erase(it);
}

EventCore::~EventCore() {
  if (name.empty()) return;
  SyncState& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.events.find(name);
  if (it != s.events.end() && it->second.expired()) s.events.erase(it);
}

DWORD ErrnoToError(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOSPC: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_GEN_FAILURE;
  }
}

// A mutex name as a file name: letters, digits, '-' and '_' stay (case kept: names are
// case-sensitive), every other UTF-8 byte becomes %XX. Very long names keep a prefix and add
// a 64-bit hash of the whole name so the file name stays within NAME_MAX.
std::string EscapeName(std::u16string_view name) {
  std::string utf8 = Utf16ToUtf8(name), out;
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : utf8) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        c == '-' || c == '_') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  if (out.size() > 200) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : utf8) h = (h ^ c) * 1099511628211ull;
    char tail[20];
    snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(h));
    out = out.substr(0, 160) + tail;
  }
  return out;
}

// Drops the "Global\" / "Local\" prefix; the rest must be a plain name.
DWORD NormalizeName(LPCWSTR name, std::u16string& out) {
  std::u16string_view n(name, WLen(name));
  if (n.size() > MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  for (std::u16string_view p : {std::u16string_view(u"Global\\"), std::u16string_view(u"Local\\")})
    if (n.size() >= p.size() && WEqualNoCase(n.substr(0, p.size()), p)) {
      n.remove_prefix(p.size());
      break;
    }
  if (n.empty()) return ERROR_INVALID_NAME;
  if (n.find(u'\\') != std::u16string_view::npos) return ERROR_PATH_NOT_FOUND;
  out.assign(n);
  return ERROR_SUCCESS;
}

// The self-relative bytes of a descriptor worth recording: none for a missing descriptor, a
// missing DACL or a null DACL (all of which grant everyone everything).
DWORD RecordSecurity(const SECURITY_ATTRIBUTES* attributes, std::vector<BYTE>& out) {
  out.clear();
  if (!attributes || !attributes->lpSecurityDescriptor) return ERROR_SUCCESS;
  PSECURITY_DESCRIPTOR sd = attributes->lpSecurityDescriptor;
  if (!IsValidSecurityDescriptor(sd)) return ERROR_INVALID_SECURITY_DESCR;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted))
    return ERROR_INVALID_SECURITY_DESCR;
  if (!present || !dacl) return ERROR_SUCCESS;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(sd, &control, &revision)) return ERROR_INVALID_SECURITY_DESCR;
  if (control & SE_SELF_RELATIVE) {
    DWORD n = GetSecurityDescriptorLength(sd);
    if (n == 0) return ERROR_INVALID_SECURITY_DESCR;
    out.assign(static_cast<const BYTE*>(sd), static_cast<const BYTE*>(sd) + n);
    return ERROR_SUCCESS;
  }
  DWORD n = 0;
  MakeSelfRelativeSD(sd, nullptr, &n);
  if (n == 0) return ERROR_INVALID_SECURITY_DESCR;
  out.resize(n);
  if (!MakeSelfRelativeSD(sd, out.data(), &n)) return ERROR_INVALID_SECURITY_DESCR;
  out.resize(n);
  return ERROR_SUCCESS;
}

std::vector<BYTE> ReadSmallFile(const std::string& path) {
  std::vector<BYTE> out;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  BYTE buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0 && out.size() < (1u << 20))
    out.insert(out.end(), buf, buf + n);
  close(fd);
  return out;
}

void WriteSmallFile(const std::string& path, const std::vector<BYTE>& bytes) {
  if (bytes.empty()) {
    unlink(path.c_str());
    return;
  }
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) unlink(tmp.c_str());
}

int FlockRetry(int fd, int op) {
  int r;
  while ((r = flock(fd, op)) != 0 && errno == EINTR) {
  }
  return r;
}

// Joins (or starts) the machine-wide life of a named mutex for this process: takes the shared
// reference lock. The first process to open it starts a fresh mutex (a stale abandonment
// marker or descriptor of a dead one is cleared) and records the creator's descriptor.
DWORD OpenNamed(MutexCore& core, bool create, const std::vector<BYTE>& sd, bool& existed) {
  std::string ref = core.key + ".ref";
  if (create) {
    std::string dir = core.key.substr(0, core.key.rfind('/'));
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return ErrnoToError(errno);
  }
  int fd = open(ref.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
  if (fd < 0) return (!create && errno == ENOENT) ? ERROR_FILE_NOT_FOUND : ErrnoToError(errno);
  existed = FlockRetry(fd, LOCK_EX | LOCK_NB) != 0;
  if (existed && errno != EWOULDBLOCK) {
    DWORD err = ErrnoToError(errno);
    close(fd);
    return err;
  }
  if (!existed && !create) {
    close(fd);
    return ERROR_FILE_NOT_FOUND;
  }
  if (!existed) {
    // What is already so is not written again: opening a mutex nobody holds changes nothing
    // on disk in the common case.
    int lf = open((core.key + ".lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    char marker = 0;
    if (lf >= 0 && (pread(lf, &marker, 1, 0) != 1 || marker != '0')) WriteMarker(lf, '0');
    if (lf >= 0) close(lf);
    if (sd.empty() || ReadSmallFile(core.key + ".sd") != sd) WriteSmallFile(core.key + ".sd", sd);
    core.sd = sd;
  } else {
    core.sd = ReadSmallFile(core.key + ".sd");
  }
  // Downgrading is not atomic; a process slipping in between also finds itself first, which
  // is harmless: nobody owns the mutex yet.
  if (FlockRetry(fd, LOCK_SH) != 0) {
    DWORD err = ErrnoToError(errno);
    close(fd);
    return err;
  }
  core.ref_fd = fd;
  return ERROR_SUCCESS;
}

// Takes the ownership flock, polling until the deadline. Called by the claiming thread only.
DWORD TakeFileLock(MutexCore& core, const Clock::time_point* deadline, bool& abandoned,
                   DWORD& err) {
  if (core.lock_fd < 0) {
    core.lock_fd = open((core.key + ".lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (core.lock_fd < 0) {
      err = ErrnoToError(errno);
      return WAIT_FAILED;
    }
  }
  auto step = std::chrono::microseconds(500);
  for (;;) {
    if (flock(core.lock_fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      err = ErrnoToError(errno);
      return WAIT_FAILED;
    }
    auto now = Clock::now();
    if (deadline && now >= *deadline) return WAIT_TIMEOUT;
    auto wait = deadline ? std::min<Clock::duration>(step, *deadline - now) : step;
    struct timespec ts = {0, static_cast<long>(
                                 std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count())};
    nanosleep(&ts, nullptr);
    step = std::min<std::chrono::microseconds>(step * 2, std::chrono::milliseconds(10));
  }
  MapLockPage(core);
  abandoned = GetMarker(core) == '1';
  SetMarker(core, '1');
  // The owner reads what the last owner wrote: the read scope's stored answers are dropped,
  // unless this thread was the last to take the lock and no other process has taken it
  // since (the count is as this thread left it): then nothing was written under it since
  // this thread last held it, and what the scope holds is as fresh as then.
  const uint64_t takes = GetTakes(core);
  const bool mine = core.took && takes == core.last_takes && core.last_taker == Tid();
  SetTakes(core, takes + 1);
  core.took = true;
  core.last_takes = takes + 1;
  core.last_taker = Tid();
  if (!mine || abandoned) ReadScopeFresh();
  return WAIT_OBJECT_0;
}

DWORD WaitMutex(MutexCore& core, const Clock::time_point* deadline, DWORD& err) {
  SyncState& s = S();
  const pid_t me = Tid();
  std::unique_lock<std::mutex> lk(s.lock);
  for (;;) {
    if (core.owner == me && core.count > 0) {
      if (core.count == 0x7FFFFFFF) {
        err = ERROR_INVALID_PARAMETER;  // recursion limit, as the kernel's mutant limit
        return WAIT_FAILED;
      }
      ++core.count;
      return WAIT_OBJECT_0;
    }
    if (core.owner == 0) break;
    if (core.count > 0 && !ThreadAlive(core.owner)) {
      // The owner thread ended while owning: the waiter inherits it (and the process keeps
      // the file lock).
      core.owner = me;
      core.count = 1;
      return WAIT_ABANDONED;
    }
    auto now = Clock::now();
    if (deadline && now >= *deadline) return WAIT_TIMEOUT;
    // Wake now and then to notice an owner thread that died.
    auto until = now + std::chrono::milliseconds(20);
    s.cv.wait_until(lk, deadline ? std::min(until, *deadline) : until);
  }
  core.owner = me;
  core.count = 0;
  if (core.key.empty()) {
    core.count = 1;
    return WAIT_OBJECT_0;
  }
  lk.unlock();
  bool abandoned = false;
  DWORD r = TakeFileLock(core, deadline, abandoned, err);
  lk.lock();
  if (r != WAIT_OBJECT_0) {
    core.owner = 0;
    s.cv.notify_all();
    return r;
  }
  core.held_file = true;
  core.count = 1;
  return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

DWORD WaitEvent(EventCore& ev, const Clock::time_point* deadline) {
  SyncState& s = S();
  std::unique_lock<std::mutex> lk(s.lock);
  for (;;) {
    if (ev.signaled) {
      if (!ev.manual) ev.signaled = false;
      return WAIT_OBJECT_0;
    }
    if (deadline) {
      if (Clock::now() >= *deadline) return WAIT_TIMEOUT;
      s.cv.wait_until(lk, *deadline);
    } else {
      s.cv.wait(lk);
    }
  }
}

HANDLE CreateMutexImpl(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCWSTR name,
                       bool open_only) {
  std::vector<BYTE> sd;
  if (!open_only) {
    if (DWORD err = RecordSecurity(attributes, sd)) {
      SetLastError(err);
      return nullptr;
    }
  }
  std::shared_ptr<MutexCore> core;
  bool existed = false;
  if (!name || !*name) {
    if (open_only) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    core = std::make_shared<MutexCore>();
    core->sd = std::move(sd);
    SyncState& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    s.mutexes.insert(core.get());
  } else {
    std::u16string plain;
    if (DWORD err = NormalizeName(name, plain)) {
      SetLastError(err);
      return nullptr;
    }
    std::string root = MachineRoot();
    if (root.empty()) {
      SetLastError(ERROR_NOT_READY);
      return nullptr;
    }
    std::string key = root + "/sync/" + EscapeName(plain);
    SyncState& s = S();
    std::shared_ptr<MutexCore> fresh;  // declared first: a failed one dies after the lock
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.named.find(key);
    if (it != s.named.end()) core = it->second.lock();
    if (core) {
      existed = true;
    } else {
      fresh = std::make_shared<MutexCore>();
      fresh->key = key;
      if (DWORD err = OpenNamed(*fresh, !open_only, sd, existed)) {
        SetLastError(err);
        return nullptr;
      }
      core = std::move(fresh);
      s.named[key] = core;
      s.mutexes.insert(core.get());
    }
  }
  if (initial_owner && !existed && !open_only) {
    DWORD err = ERROR_SUCCESS;
    if (WaitMutex(*core, nullptr, err) == WAIT_FAILED) {
      SetLastError(err);
      return nullptr;
    }
  }
  HANDLE h = HandleInsert(std::make_shared<MutexObject>(core));
  if (!open_only) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

}  // namespace

// ---- Critical sections ----

VXP_API BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin_count) {
  return CsInit(cs, spin_count, true);
}

VXP_API void InitializeCriticalSection(LPCRITICAL_SECTION cs) { CsInit(cs, 0, false); }

VXP_API void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  CsLock* l = CsOf(cs);
  if (!l) return;
  pid_t owner = l->owner.load();
  cs->DebugInfo = nullptr;
  CsMirror(cs, 0, 0);
  l->magic = 0;
  if (owner == Tid()) l->m.unlock();
  // A section another thread still holds is leaked rather than destroyed under its feet.
  if (owner == 0 || owner == Tid()) delete l;
}

VXP_API void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  CsLock* l = CsOf(cs);
  if (!l) return;
  const pid_t me = Tid();
  if (l->owner.load(std::memory_order_relaxed) != me) {
    l->m.lock();
    l->owner.store(me);
    l->count = 0;
  }
  ++l->count;
  CsMirror(cs, me, l->count);
}

VXP_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  CsLock* l = CsOf(cs);
  if (!l) return FALSE;
  const pid_t me = Tid();
  if (l->owner.load(std::memory_order_relaxed) != me) {
    if (!l->m.try_lock()) return FALSE;
    l->owner.store(me);
    l->count = 0;
  }
  ++l->count;
  CsMirror(cs, me, l->count);
  return TRUE;
}

VXP_API void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  CsLock* l = CsOf(cs);
  if (!l || l->owner.load(std::memory_order_relaxed) != Tid()) return;
  if (--l->count > 0) {
    CsMirror(cs, Tid(), l->count);
    return;
  }
  CsMirror(cs, 0, 0);
  l->owner.store(0);
  l->m.unlock();
}

VXP_API void VxpFailNextCriticalSections(int n) { g_fail_cs.store(n > 0 ? n : 0); }

// ---- Mutexes ----

VXP_API HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCWSTR name) {
  return Guarded<HANDLE>(nullptr,
                         [&] { return CreateMutexImpl(attributes, initial_owner, name, false); });
}

VXP_API HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCSTR name) {
  return Guarded<HANDLE>(nullptr, [&]() -> HANDLE {
    if (!name) return CreateMutexImpl(attributes, initial_owner, nullptr, false);
    return CreateMutexImpl(attributes, initial_owner, AnsiToWide(name).c_str(), false);
  });
}

VXP_API HANDLE OpenMutexW(DWORD desired_access, BOOL inherit, LPCWSTR name) {
  (void)desired_access;
  (void)inherit;
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Guarded<HANDLE>(nullptr, [&] { return CreateMutexImpl(nullptr, FALSE, name, true); });
}

VXP_API BOOL ReleaseMutex(HANDLE mutex) {
  auto obj = HandleGet<MutexObject>(mutex, kObjMutex);
  if (!obj) return Fail(ERROR_INVALID_HANDLE);
  MutexCore& core = *obj->core;
  SyncState& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  if (core.owner != Tid() || core.count == 0) return Fail(ERROR_NOT_OWNER);
  if (--core.count == 0) {
    if (core.held_file) {
      SetMarker(core, '0');
      flock(core.lock_fd, LOCK_UN);
      core.held_file = false;
    }
    core.owner = 0;
    s.cv.notify_all();
  }
  return TRUE;
}

VXP_API DWORD VxpGetMutexSecurity(HANDLE mutex, void* buffer, DWORD capacity) {
  auto obj = HandleGet<MutexObject>(mutex, kObjMutex);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const std::vector<BYTE>& sd = obj->core->sd;  // fixed once the mutex is made
  DWORD n = static_cast<DWORD>(sd.size());
  if (n == 0) {
    SetLastError(ERROR_SUCCESS);
    return 0;
  }
  if (!buffer || capacity < n) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return n;
  }
  std::memcpy(buffer, sd.data(), n);
  return n;
}

// ---- Events ----

VXP_API HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset,
                            BOOL initial_state, LPCWSTR name) {
  (void)attributes;
  return Guarded<HANDLE>(nullptr, [&]() -> HANDLE {
    std::shared_ptr<EventCore> core;
    bool existed = false;
    std::string key;
    if (name && *name) {
      std::u16string plain;
      if (DWORD err = NormalizeName(name, plain)) {
        SetLastError(err);
        return nullptr;
      }
      key = Utf16ToUtf8(plain);
    }
    {
      SyncState& s = S();
      std::lock_guard<std::mutex> g(s.lock);
      if (!key.empty()) {
        auto it = s.events.find(key);
        if (it != s.events.end()) core = it->second.lock();
      }
      existed = core != nullptr;
      if (!core) {
        core = std::make_shared<EventCore>();
        core->name = key;
        core->manual = manual_reset != FALSE;
        core->signaled = initial_state != FALSE;
        if (!key.empty()) s.events[key] = core;
      }
    }
    HANDLE h = HandleInsert(std::make_shared<EventObject>(core));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
  });
}

namespace {
BOOL SetEventState(HANDLE event, bool signaled) {
  auto obj = HandleGet<EventObject>(event, kObjEvent);
  if (!obj) return Fail(ERROR_INVALID_HANDLE);
  SyncState& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  obj->core->signaled = signaled;
  if (signaled) s.cv.notify_all();
  return TRUE;
}
}  // namespace

VXP_API BOOL SetEvent(HANDLE event) { return SetEventState(event, true); }
VXP_API BOOL ResetEvent(HANDLE event) { return SetEventState(event, false); }

// ---- Waiting and closing ----

VXP_API DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  // Whatever was waited for may have changed the stored files: read them afresh after it. A
  // mutex decides for itself when its file lock is taken (TakeFileLock).
  bool fresh = true;
  struct Fresh {
    bool& on;
    ~Fresh() {
      if (on) ReadScopeFresh();
    }
  } after{fresh};
  return Guarded<DWORD>(WAIT_FAILED, [&]() -> DWORD {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    const Clock::time_point* dl = milliseconds == INFINITE ? nullptr : &deadline;
    std::shared_ptr<Object> obj = HandleLookup(object, 0);
    if (obj && obj->kind == kObjMutex) {
      fresh = false;
      DWORD err = ERROR_SUCCESS;
      DWORD r = WaitMutex(*static_cast<MutexObject&>(*obj).core, dl, err);
      if (r == WAIT_FAILED) SetLastError(err);
      return r;
    }
    if (obj && obj->kind == kObjEvent) return WaitEvent(*static_cast<EventObject&>(*obj).core, dl);
    if (obj && obj->kind == kObjFile) return WAIT_OBJECT_0;  // synchronous I/O: always signalled
    // A program of the stand-in never blocks: ended, or (scripted to hang) timed out at once.
    if (obj && (obj->kind == kObjProcess || obj->kind == kObjThread)) return ProcessWait(*obj, milliseconds);
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  });
}

VXP_API BOOL CloseHandle(HANDLE object) {
  if (object == kCurrentProcess || object == kCurrentThread) return TRUE;
  if (!object || !HandleRemove(object, 0)) return Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

// ---- Identity and sleeping ----

VXP_API void Sleep(DWORD milliseconds) {
  ReadScopeFresh();  // a thread that sleeps waits for a change: it reads the files afresh
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  for (;;) {  // INFINITE sleeps for good, as documented
    DWORD ms = milliseconds == INFINITE ? 3600000u : milliseconds;
    struct timespec ts = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
    if (milliseconds != INFINITE) return;
  }
}

VXP_API DWORD GetCurrentThreadId() { return static_cast<DWORD>(Tid()); }
VXP_API DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
VXP_API HANDLE GetCurrentProcess() { return kCurrentProcess; }
VXP_API HANDLE GetCurrentThread() { return kCurrentThread; }
