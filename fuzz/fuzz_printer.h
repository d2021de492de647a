// The sample printer on a fresh temporary machine, for targets that fuzz code which needs an
// installed printer. The driver libraries are installed as placeholder files (each target links
// the common library itself), except the UI library when a target names its build: opening a
// handle through the interface lets the printer's driver fill a device mode. Aborts when
// anything fails: a target without its printer would fuzz nothing.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/install/vrax_install.h"
#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/spool.h"

// `pattern` is a mkdtemp template ("/tmp/name.XXXXXX"), changed in place; `ui_library` the Linux
// path of the built VRAXUI.DLL to install, or null for a placeholder. Returns the printer opened
// with all access.
inline HANDLE FuzzInstallSamplePrinter(char* pattern, const char16_t* printer,
                                       const char* ui_library = nullptr) {
  if (mkdtemp(pattern) == nullptr || !VxpCreateMachine(pattern)) std::abort();
  VxpSetMachineRoot(pattern);
  vrax_install::Request req;
  req.printer = printer;
  const bool real_ui = ui_library && *ui_library;
  req.files = vrax_install::BuildFiles("", real_ui ? ui_library : "", "",
                                       VRAX_SOURCE_DIR "/data",
                                       VRAX_SOURCE_DIR "/data/QX19M170.VMD", "");
  for (size_t i = 0; i < vrax_install::kModelFileIndex; ++i) {
    if (real_ui && req.files[i].name == u"VRAXUI.DLL") continue;
    req.files[i].source.clear();
    req.files[i].content = "placeholder";
  }
  std::string what;
  if (vrax_install::InstallPrinter(req, what) != ERROR_SUCCESS) {
    std::fprintf(stderr, "install: %s\n", what.c_str());
    std::abort();
  }
  std::u16string name = printer;
  PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE handle = nullptr;
  if (!OpenPrinterW(name.data(), &handle, &pd)) std::abort();
  return handle;
}
