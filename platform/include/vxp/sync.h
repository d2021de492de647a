// Critical sections (recursive), named mutexes (re-entrant for the owner thread, exclusive
// across processes of the machine, released when the owner process dies), process-local
// events, CloseHandle for every handle, and thread and process identity.
#pragma once

#include "vxp/rights.h"
#include "vxp/types.h"

// Same size as the platform's record; the first member points at our own lock.
// OwningThread (the owner's thread id) and RecursionCount mirror the lock for debugging.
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
VXP_CHECK_OFFSET(CRITICAL_SECTION, RecursionCount, 12);
VXP_CHECK_OFFSET(CRITICAL_SECTION, OwningThread, 16);
VXP_CHECK_OFFSET(CRITICAL_SECTION, SpinCount, 32);

// Never fails (a failed allocation leaves a section on which every call does nothing).
VXP_API void InitializeCriticalSection(LPCRITICAL_SECTION cs);
// FALSE (ERROR_NOT_ENOUGH_MEMORY) when creation fails; tests can force that.
VXP_API BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin_count);
// Misuse does not crash: on a section that was never initialised, zeroed, deleted, or whose
// creation failed, Enter and Leave do nothing and TryEnter returns FALSE. Leave by a thread
// that does not own the section does nothing.
VXP_API void DeleteCriticalSection(LPCRITICAL_SECTION cs);
VXP_API void EnterCriticalSection(LPCRITICAL_SECTION cs);
VXP_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
VXP_API void LeaveCriticalSection(LPCRITICAL_SECTION cs);

// Named mutexes live in one namespace per machine ("Global\" and "Local\" prefixes are
// dropped; names are case-sensitive; another '\' fails with ERROR_PATH_NOT_FOUND). Without a
// machine, named mutexes fail with ERROR_NOT_READY; unnamed ones are process-local. An
// existing name returns a handle with ERROR_ALREADY_EXISTS (initial_owner and the attributes
// are then ignored). The attributes' descriptor is recorded on the mutex (VxpGetMutexSecurity).
// A forked child owns none of its parent's mutexes; its handles stay usable.
VXP_API HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCWSTR name);
VXP_API HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCSTR name);
// ERROR_FILE_NOT_FOUND when no process of the machine has the mutex open.
VXP_API HANDLE OpenMutexW(DWORD desired_access, BOOL inherit, LPCWSTR name);
// ERROR_NOT_OWNER unless the calling thread owns the mutex.
VXP_API BOOL ReleaseMutex(HANDLE mutex);
// Mutexes and events; a file handle is always signalled. WAIT_ABANDONED when the owner (a
// thread of this process, or another process) ended while owning: the caller now owns it.
// Other handles, the pseudo handles included: WAIT_FAILED with ERROR_INVALID_HANDLE.
VXP_API DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
// Every kind of handle. The pseudo handles of GetCurrentProcess/GetCurrentThread are
// accepted and ignored. Closing the last handle of a mutex this process owns releases it.
VXP_API BOOL CloseHandle(HANDLE object);
VXP_API void Sleep(DWORD milliseconds);
// The Linux thread id and process id.
VXP_API DWORD GetCurrentThreadId();
VXP_API DWORD GetCurrentProcessId();
VXP_API HANDLE GetCurrentProcess();
VXP_API HANDLE GetCurrentThread();

// Events are process-local; names (if any) are a namespace of their own.
VXP_API HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset,
                            BOOL initial_state, LPCWSTR name);
VXP_API BOOL SetEvent(HANDLE event);
VXP_API BOOL ResetEvent(HANDLE event);

#define MUTEX_ALL_ACCESS 0x1F0001u
#define MUTANT_QUERY_STATE 0x0001u
#define EVENT_ALL_ACCESS 0x1F0003u
#define EVENT_MODIFY_STATE 0x0002u

// The descriptor the mutex's creator gave, in self-relative form: returns its length and
// copies it when capacity suffices (else ERROR_INSUFFICIENT_BUFFER). 0 when the creator gave
// none or a null DACL (last error ERROR_SUCCESS), or for a bad handle (ERROR_INVALID_HANDLE).
VXP_API DWORD VxpGetMutexSecurity(HANDLE mutex, void* buffer, DWORD capacity);

// Test control: the next n InitializeCriticalSectionAndSpinCount calls fail.
VXP_API void VxpFailNextCriticalSections(int n);
