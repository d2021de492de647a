// Processes of the stand-in machine. Placeholder until processes are built: nothing starts.
#include "platform/src/internal.h"
#include "vxp/errors.h"
#include "vxp/system.h"

VXP_API BOOL CreateProcessW(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                            DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW,
                            LPPROCESS_INFORMATION info) {
  if (info) *info = PROCESS_INFORMATION{};
  SetLastError(ERROR_FILE_NOT_FOUND);
  return FALSE;
}

VXP_API BOOL TerminateProcess(HANDLE, UINT) {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

VXP_API BOOL GetExitCodeProcess(HANDLE, LPDWORD) {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

VXP_API void VxpScriptProcesses(const DWORD*, DWORD) {}

VXP_API DWORD VxpGetRecordedProcesses(VxpProcessRecord*, DWORD, DWORD* open_handles) {
  if (open_handles) *open_handles = 0;
  return 0;
}

VXP_API void VxpClearRecordedProcesses() {}
