// The model-DLL registry (nrvdb.ini in the system directory): per model the renderer library,
// the resource library and the version the driver installs, read from QXINST.INI and the
// driver directory's defaults ini. Placeholders until it is built: nothing is written.
#include "ui64/setup/common/inst_install.h"

int InstReadInstallIniDllEntry(WCHAR*, size_t, WCHAR*, size_t, DriverContext*) { return 0; }
int InstReadModelDllRegistryEntry(WCHAR*, size_t, WCHAR*, size_t, WCHAR*, size_t, const WCHAR*,
                                  DriverContext*) {
  return 0;
}
int InstWriteModelDllRegistry(DriverContext*) { return 0; }
int InstWriteModelDllRegistryForModels(DriverContext*) { return 0; }
int InstSyncModelDllRegistry(DriverContext*) { return 0; }
int InstSyncModelDllRegistryForModels(DriverContext*) { return 0; }
