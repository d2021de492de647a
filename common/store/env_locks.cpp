// The process-wide locks: two critical sections with their state words (lock 1 guards the
// device-capabilities reuse table, lock 2 the general one) and the handle of the global mutex
// "Global\VraxMutexTse". Owns that state. Never gives the mutex a null DACL: every process
// of an authenticated user must be able to wait on it and release it, but only
// administrators and the system may change it or take it over.
#include "common/store/env_locks.h"

#include <atomic>
#include <mutex>

#include "common/base/context.h"
#include "common/store/env_context_cache.h"
#include "vxp/errors.h"
#include "vxp/security.h"
#include "vxp/sync.h"

namespace {

// State words: 1 created, 0 not (yet): a section that failed at attach is tried again on its
// first use, and a lock that still cannot be made is skipped.
CRITICAL_SECTION s_sections[2];
std::atomic<int32_t> s_state[2];

std::atomic<HANDLE> s_mutex{nullptr};
// Guards the first creation of a lock or of the mutex handle between racing threads.
std::mutex s_createGuard;

int Index(int lock) { return lock == kEnvLockDevcaps ? 0 : lock == kEnvLockGeneral ? 1 : -1; }

// The mutex's DACL: who may do what with it.
struct MutexAce {
  DWORD rid0;
  DWORD rid1;
  BYTE subCount;
  DWORD access;
};
const MutexAce kMutexAces[] = {
    // Authenticated users wait on it, query it and release it.
    {SECURITY_AUTHENTICATED_USER_RID, 0, 1, SYNCHRONIZE | MUTANT_QUERY_STATE},
    {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 2, MUTEX_ALL_ACCESS},
    {SECURITY_LOCAL_SYSTEM_RID, 0, 1, MUTEX_ALL_ACCESS},
};
constexpr int kMutexAceCount = sizeof kMutexAces / sizeof kMutexAces[0];

}  // namespace

void EnvInitLocks() {
  EnvInitContextCache();
  for (int i = 0; i < 2; ++i)
    if (s_state[i] != 1)  // a second attach must not re-make a section in use
      s_state[i] = InitializeCriticalSectionAndSpinCount(&s_sections[i], kEnvLockSpinCount) ? 1 : 0;
  s_mutex.store(nullptr);
}

void EnvDeleteLocks() {
  for (int i = 0; i < 2; ++i) {
    if (s_state[i] == 1) DeleteCriticalSection(&s_sections[i]);
    s_state[i] = 0;
  }
  HANDLE mutex = s_mutex.exchange(nullptr);
  if (mutex) CloseHandle(mutex);
}

void EnvEnterCacheLock(int lock) {
  int i = Index(lock);
  if (i < 0) return;
  if (s_state[i] == 0) {
    std::lock_guard<std::mutex> guard(s_createGuard);
    if (s_state[i] == 0)
      s_state[i] =
          InitializeCriticalSectionAndSpinCount(&s_sections[i], kEnvLockSpinCount) ? 1 : 0;
  }
  if (s_state[i] == 1) EnterCriticalSection(&s_sections[i]);
}

void EnvLeaveCacheLock(int lock) {
  int i = Index(lock);
  if (i >= 0 && s_state[i] == 1) LeaveCriticalSection(&s_sections[i]);
}

int EnvIsCacheLockReady(int lock) {
  int i = Index(lock);
  return i >= 0 && s_state[i] == 1 ? 1 : 0;
}

HANDLE EnvCreateGlobalMutex() {
  PSID sids[kMutexAceCount] = {};
  HANDLE mutex = nullptr;
  alignas(8) BYTE acl_buffer[256];
  DWORD acl_size = sizeof(ACL);
  bool ok = true;
  for (int i = 0; i < kMutexAceCount && ok; ++i) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    const MutexAce& a = kMutexAces[i];
    ok = AllocateAndInitializeSid(&nt, a.subCount, a.rid0, a.rid1, 0, 0, 0, 0, 0, 0, &sids[i]);
    if (ok) acl_size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sids[i]);
  }
  auto* acl = reinterpret_cast<PACL>(acl_buffer);
  ok = ok && acl_size <= sizeof acl_buffer && InitializeAcl(acl, acl_size, ACL_REVISION);
  for (int i = 0; i < kMutexAceCount && ok; ++i)
    ok = AddAccessAllowedAce(acl, ACL_REVISION, kMutexAces[i].access, sids[i]);
  SECURITY_DESCRIPTOR sd;
  ok = ok && InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
       SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
  if (ok) {
    SECURITY_ATTRIBUTES sa = {sizeof sa, &sd, FALSE};
    mutex = CreateMutexW(&sa, FALSE, kEnvGlobalMutexName);
  }
  for (PSID sid : sids)
    if (sid) FreeSid(sid);
  return mutex;
}

namespace {

// False when the context asked to run without the mutex (kEnvModeNoMutex).
bool UsesMutex(DriverContext* ctx) { return !ctx || !ctx->work || ctx->work->useGlobalMutex != 0; }

}  // namespace

void EnvLockGlobalMutex(DriverContext* ctx) {
  if (!UsesMutex(ctx)) return;
  HANDLE mutex = s_mutex.load();
  if (!mutex) {
    std::lock_guard<std::mutex> guard(s_createGuard);
    mutex = s_mutex.load();
    if (!mutex) {
      mutex = EnvCreateGlobalMutex();
      s_mutex.store(mutex);
    }
  }
  // An owner that died while holding it hands it over (WAIT_ABANDONED): the caller owns it.
  if (mutex) WaitForSingleObject(mutex, INFINITE);
}

void EnvUnlockGlobalMutex(DriverContext* ctx) {
  if (!UsesMutex(ctx)) return;
  HANDLE mutex = s_mutex.load();
  if (mutex) ReleaseMutex(mutex);
}

HANDLE EnvGetGlobalMutexHandle() { return s_mutex.load(); }
