// Loading the job-information plug-in for one call without a context.
#include "ui64/setup/common/plg_jobinfo_module.h"

#include "common/store/env_paths.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/memory.h"
#include "vxp/module.h"

namespace {

// Takes the printer record first, then the library from that printer's driver directory, then its
// two entry points, stopping at the first step that fails.
constexpr WCHAR kPluginFileW[] = u"NRVJC64.DLL";
constexpr size_t kPluginPathChars = 272;  // the driver directory (261) and the file name

}  // namespace

// Overwrites the fields without freeing them, so *m must be empty or already released, or an
// earlier record and library reference leak.
int PlgJcLoadModule(HANDLE printer, PlgJcModule* m) {
  if (!printer || !m) return 0;
  m->info = PlgGetPrinterInfo(printer, 2);
  if (!m->info || !m->info->pPrinterName) return 0;
  WCHAR path[kPluginPathChars] = {};
  // An empty first character means no path was built.
  if (!EnvMakeDriverDirFilePathForPrinter(printer, path, kPluginPathChars, kPluginFileW)[0])
    return 0;
  m->module = LoadLibraryW(path);
  if (!m->module) return 0;
  m->get = reinterpret_cast<PFN_JCGetInterface>(GetProcAddress(m->module, kJcGetInterfaceName));
  m->dispose =
      reinterpret_cast<PFN_JCDisposeInterface>(GetProcAddress(m->module, kJcDisposeInterfaceName));
  // With just one entry found the answer is 0, though the library stays loaded until release.
  return m->get && m->dispose ? 1 : 0;
}

void PlgJcReleaseModule(PlgJcModule* m) {
  if (!m) return;
  // Unloading invalidates get and dispose; the reset below clears them and makes a second release
  // harmless.
  if (m->module) FreeLibrary(m->module);
  if (m->info) GlobalFree(m->info);
  *m = PlgJcModule{};
}
