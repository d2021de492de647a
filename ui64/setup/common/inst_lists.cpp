// The refresh of a printer's installed lists and the split of combined default files into one
// file per preset or quality entry. Placeholders until they are built: nothing is refreshed.
#include "ui64/setup/common/inst_install.h"

int InstRefreshInstalledLists(HANDLE, DriverContext*) { return 1; }
int InstSplitDefaultFiles(DriverContext*) { return 1; }
