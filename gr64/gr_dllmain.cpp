// DllMain of the library: process attach and detach of its common-library build.
#include "common/store/env_process.h"
#include "vxp/module.h"

VRAX_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  (void)reserved;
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
