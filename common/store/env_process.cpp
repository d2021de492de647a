// Process attach and detach of the common library.
#include "store/env_process.h"

HINSTANCE g_EnvModule = nullptr;
CRITICAL_SECTION g_EnvCsGeneral;
CRITICAL_SECTION g_EnvCsDevcaps;
bool g_EnvCsGeneralReady = false;
bool g_EnvCsDevcapsReady = false;

BOOL EnvProcessAttach(HINSTANCE module) {
  g_EnvModule = module;
  // A section that cannot be made now is made on its first use.
  g_EnvCsGeneralReady = InitializeCriticalSectionAndSpinCount(&g_EnvCsGeneral, kEnvCsSpinCount);
  g_EnvCsDevcapsReady = InitializeCriticalSectionAndSpinCount(&g_EnvCsDevcaps, kEnvCsSpinCount);
  return TRUE;
}

void EnvProcessDetach() {
  if (g_EnvCsGeneralReady) DeleteCriticalSection(&g_EnvCsGeneral);
  if (g_EnvCsDevcapsReady) DeleteCriticalSection(&g_EnvCsDevcaps);
  g_EnvCsGeneralReady = false;
  g_EnvCsDevcapsReady = false;
}
