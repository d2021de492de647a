// DllMain of the library: process attach and detach of its common-library build.
#include "common/store/env_process.h"
#include "exclude/api_internal.h"
#include "vxp/module.h"

VRAX_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  (void)reserved;
  return ApiGuarded<BOOL>(FALSE, [&] { return EnvDllMain(module, reason); });
}
