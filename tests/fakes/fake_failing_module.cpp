// A fake module whose DllMain refuses to attach, for the loader's failure path. Logs each call
// to fake_module.log in its own folder, like fake_module.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "vxp/module.h"

namespace {
void Log(const char* event) {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&Log), &info) || !info.dli_fname) return;
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  if (FILE* f = std::fopen((dir + "/fake_module.log").c_str(), "a")) {
    std::fprintf(f, "%s %s\n", event, path.substr(slash + 1).c_str());
    std::fclose(f);
  }
}
}  // namespace

VRAX_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  Log(reason == DLL_PROCESS_ATTACH ? "attach" : reason == DLL_PROCESS_DETACH ? "detach" : "other");
  return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}
