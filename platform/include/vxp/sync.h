// Critical sections (recursive) and named mutexes (re-entrant for the owner thread, exclusive
// across processes of the machine, released when the owner process dies).
#pragma once

#include "vxp/types.h"

// Same size as the platform's record; the first member points at our own lock.
struct CRITICAL_SECTION {
  void* DebugInfo;
  LONG LockCount;
  LONG RecursionCount;
  HANDLE OwningThread;
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
VXP_CHECK_SIZE(CRITICAL_SECTION, 40);

VXP_API void InitializeCriticalSection(LPCRITICAL_SECTION cs);
// FALSE (ERROR_NOT_ENOUGH_MEMORY) when creation fails; tests can force that.
VXP_API BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin_count);
VXP_API void DeleteCriticalSection(LPCRITICAL_SECTION cs);
VXP_API void EnterCriticalSection(LPCRITICAL_SECTION cs);
VXP_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
VXP_API void LeaveCriticalSection(LPCRITICAL_SECTION cs);

VXP_API HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCWSTR name);
VXP_API HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCSTR name);
VXP_API HANDLE OpenMutexW(DWORD desired_access, BOOL inherit, LPCWSTR name);
VXP_API BOOL ReleaseMutex(HANDLE mutex);
VXP_API DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
VXP_API BOOL CloseHandle(HANDLE object);
VXP_API void Sleep(DWORD milliseconds);
VXP_API DWORD GetCurrentThreadId();
VXP_API DWORD GetCurrentProcessId();
VXP_API HANDLE GetCurrentProcess();
VXP_API HANDLE GetCurrentThread();

#define MUTEX_ALL_ACCESS 0x1F0001u
#define SYNCHRONIZE 0x00100000u
#define MUTANT_QUERY_STATE 0x0001u

// Test control: the next n critical-section creations fail.
VXP_API void VxpFailNextCriticalSections(int n);
