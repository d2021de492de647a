// Process-wide locks of the common library: the two critical sections of the context reuse
// tables and the machine-wide named mutex "Global\VraxMutexTse" that serialises work on shared
// files (model cache, settings ini, settings files, printer data) across every process that
// loads a driver library. Owns the lock state words and the mutex handle. Never waits on the
// mutex for a context made with kEnvModeNoMutex, and never gives the mutex a null DACL.
#pragma once

#include "vxp/types.h"

struct DriverContext;

// Lock numbers of EnvEnterCacheLock / EnvLeaveCacheLock.
constexpr int kEnvLockDevcaps = 1;  // the device-capabilities reuse table
constexpr int kEnvLockGeneral = 2;  // the general reuse table
constexpr DWORD kEnvLockSpinCount = 4000;

// The name of the global mutex.
inline constexpr WCHAR kEnvGlobalMutexName[] = u"Global\\VraxMutexTse";

// Process attach: empties both reuse tables, creates both critical sections and forgets the
// mutex handle.
void EnvInitLocks();
// Process detach: deletes the critical sections that exist and closes the mutex handle.
void EnvDeleteLocks();
// Enters lock 1 or 2, creating it first when it does not exist yet; a lock that cannot be
// created is skipped (the table is used unlocked). Other numbers do nothing.
void EnvEnterCacheLock(int lock);
void EnvLeaveCacheLock(int lock);
// 1 when the lock's critical section exists (state word 1).
int EnvIsCacheLockReady(int lock);
// Creates (or opens) the global mutex: authenticated users may wait on it and release it,
// administrators and the system have full access. Null on failure.
HANDLE EnvCreateGlobalMutex();
// Waits without time-out for the global mutex (made on first use and kept for the process),
// unless the context was made with kEnvModeNoMutex. Without a mutex the caller runs unlocked.
// The owner thread may take it again; every lock needs its unlock.
void EnvLockGlobalMutex(DriverContext* ctx);
void EnvUnlockGlobalMutex(DriverContext* ctx);
// Holds the global mutex (without a context: always taken) until the scope ends.
class EnvGlobalMutexScope {
 public:
  EnvGlobalMutexScope() { EnvLockGlobalMutex(nullptr); }
  ~EnvGlobalMutexScope() { EnvUnlockGlobalMutex(nullptr); }
  EnvGlobalMutexScope(const EnvGlobalMutexScope&) = delete;
  EnvGlobalMutexScope& operator=(const EnvGlobalMutexScope&) = delete;
};
// The process's mutex handle (null before the first lock); for tests and diagnostics.
HANDLE EnvGetGlobalMutexHandle();
