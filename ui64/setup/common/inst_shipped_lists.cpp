// The lists the driver ships in its defaults ini (custom sizes, stamps, the list version and
// switches, the printer information), copied into the settings ini at install time, and the
// repair of a settings ini whose lists lost values. Placeholders until they are built: nothing
// is copied.
#include "ui64/setup/common/inst_install.h"

int InstCopyDriverIniLists(HANDLE, uint32_t, int16_t, DriverContext*) { return 0; }
int InstCopyShippedLists(HANDLE, uint32_t, int16_t, DriverContext*) { return 0; }
int InstIsListVersionOutdated(const WCHAR*, const WCHAR*, int*, DriverContext*) { return 0; }
int InstCopyShippedSizeAndStampLists(const WCHAR*, const WCHAR*, DriverContext*) { return 0; }
int InstCopyShippedListVersion(const WCHAR*, const WCHAR*, DriverContext*) { return 0; }
int InstApplyDefaultFileFreeSizes(const WCHAR*, const WCHAR*, DriverContext*) { return 0; }
int InstCopyPrinterInformation(const WCHAR*, const WCHAR*, const WCHAR*) { return 0; }
int InstRepairStampAndSizeLists(DriverContext*) { return 0; }
int InstStampKeyMatters(uint32_t, uint32_t) { return 0; }
