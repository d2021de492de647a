// Placeholder critical sections until the sync module lands.
#include <mutex>

#include "internal.h"
#include "vxp/sync.h"

VXP_API BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin_count) {
  cs->DebugInfo = new std::recursive_mutex;
  cs->SpinCount = spin_count;
  return TRUE;
}
VXP_API void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  InitializeCriticalSectionAndSpinCount(cs, 0);
}
VXP_API void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  delete static_cast<std::recursive_mutex*>(cs->DebugInfo);
  cs->DebugInfo = nullptr;
}
VXP_API void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  static_cast<std::recursive_mutex*>(cs->DebugInfo)->lock();
}
VXP_API void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  static_cast<std::recursive_mutex*>(cs->DebugInfo)->unlock();
}
