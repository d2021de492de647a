// The driver's default presets and quality files: installing the lists a default settings file
// names, the one-time refresh when a sheet opens and the rebuild of the preset list.
// Placeholders until they are built: no preset is touched.
#include "ui64/setup/common/inst_install.h"
#include "ui64/setup/common/inst_services.h"

// Will rebuild the preset list once per printer when a sheet opens.
void InstRefreshPresetsOnce(DriverContext*, int) {}

int InstAddDefaultPresets(const WCHAR*, const WCHAR*, uint32_t, DriverContext*, int32_t,
                          const InstPresetEntry*) {
  return 0;
}
int InstAddDefaultQualityFiles(const WCHAR*, const WCHAR*, uint32_t, DriverContext*) { return 0; }
int InstFindPresetInList(const WCHAR*, int32_t, const InstPresetEntry*, int32_t*) { return 0; }
int InstCopyDefaultFiles(DriverContext*, uint32_t) { return 1; }
int InstCopyInstallFiles(const WCHAR*, const WCHAR*, DriverContext*) { return 0; }
int InstRebuildPresetList(DriverContext*, int) { return 0; }
int InstIsPresetFileUsable(const WCHAR*, DriverContext*) { return 0; }
int InstReadIniString(const WCHAR*, const WCHAR*, const WCHAR*, WCHAR* buffer) {
  if (buffer) buffer[0] = 0;
  return 0;
}
