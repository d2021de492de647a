// The sample printer on a fresh temporary machine, for targets that fuzz code which needs an
// installed printer. The driver libraries are never loaded (each target links the common library
// itself), so they are installed as placeholder files. Aborts when anything fails: a target
// without its printer would fuzz nothing.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/install/vrax_install.h"
#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/spool.h"

// `pattern` is a mkdtemp template ("/tmp/name.XXXXXX"), changed in place. Returns the printer
// opened with all access.
inline HANDLE FuzzInstallSamplePrinter(char* pattern, const char16_t* printer) {
  if (mkdtemp(pattern) == nullptr || !VxpCreateMachine(pattern)) std::abort();
  VxpSetMachineRoot(pattern);
  vrax_install::Request req;
  req.printer = printer;
  req.runHooks = false;
  req.files = vrax_install::BuildFiles("", "", "", VRAX_SOURCE_DIR "/data",
                                       VRAX_SOURCE_DIR "/data/QX19M170.VMD", "");
  for (size_t i = 0; i < vrax_install::kModelFileIndex; ++i) {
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
