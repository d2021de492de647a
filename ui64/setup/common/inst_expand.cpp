// The driver's install programs ([Expand File] of the defaults ini), run from the driver
// directory at install time. Placeholders until they are built: nothing runs.
#include "ui64/setup/common/inst_install.h"

void InstRunExpandFiles(DriverContext*) {}
int InstIsExpandProgramName(const WCHAR*) { return 0; }
