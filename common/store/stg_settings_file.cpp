// Settings files. The loader keeps a neutral body until the file format is built here.
#include "common/store/stg_settings_file.h"

// Will read the file's sections and store the items the load class selects.
int StgLoadSettingsFile(HANDLE, const WCHAR*, uint32_t, DriverContext*) { return 0; }
