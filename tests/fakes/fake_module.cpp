// A fake module for the loader tests: counts its DllMain calls and logs each one to
// fake_module.log in its own folder (the log outlives an unload, so a test sees the detach).
// Installed into a test machine under any Windows name; never touches anything but its log.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "vxp/module.h"

namespace {

int g_attach = 0;
int g_detach = 0;
WCHAR g_name[MAX_PATH];  // what GetModuleFileNameW said during the attach

// Appends "<event> <file name>[ exit]"; "exit" marks the process-exit detach.
void Log(const char* event, LPVOID reserved) {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&Log), &info) || !info.dli_fname) return;
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  if (FILE* f = std::fopen((dir + "/fake_module.log").c_str(), "a")) {
    std::fprintf(f, "%s %s%s\n", event, path.substr(slash + 1).c_str(), reserved ? " exit" : "");
    std::fclose(f);
  }
}

}  // namespace

VRAX_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    ++g_attach;
    if (!GetModuleFileNameW(module, g_name, MAX_PATH)) g_name[0] = 0;
    Log("attach", reserved);
  } else if (reason == DLL_PROCESS_DETACH) {
    ++g_detach;
    Log("detach", reserved);
  }
  return TRUE;
}

VRAX_EXPORT void FakeModuleCounts(int* attach, int* detach) {
  *attach = g_attach;
  *detach = g_detach;
}

VRAX_EXPORT const WCHAR* FakeModuleName() { return g_name; }

VRAX_EXPORT int FakeModuleAnswer() { return 42; }
