// Process attach and detach of the common library. Owns the module handle; the locks belong
// to env_locks.cpp. Never fails an attach for a lock that could not be made: such a lock is
// made on first use, or the work runs unlocked.
#include "common/store/env_process.h"

#include "common/model/mdl_load.h"
#include "common/store/env_context_cache.h"
#include "common/store/env_locks.h"
#include "vxp/module.h"

HINSTANCE g_EnvModule = nullptr;

BOOL EnvProcessAttach(HINSTANCE module) {
  g_EnvModule = module;
  EnvInitLocks();
  return TRUE;
}

void EnvProcessDetach() {
  EnvPurgeContextCache(1);  // parked contexts go while their locks and model images exist
  MdlFreeModelCache();  // the images every context of the process borrowed
  EnvDeleteLocks();
  g_EnvModule = nullptr;
}

BOOL EnvDllMain(HINSTANCE module, DWORD reason) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      return EnvProcessAttach(module);
    case DLL_PROCESS_DETACH:
      EnvProcessDetach();
      return TRUE;
    default:
      return TRUE;
  }
}
