// Taking a transferred configuration in: each user's preset and quality lists (and the custom
// sizes and stamps) from the printer's mirror folder into the user's settings ini, once, and the
// handlers of the mirrored files. Placeholders until the transfer is built: nothing is imported.
#include "ui64/setup/common/xfer_transfer.h"

int XferImportMirroredLists(DriverContext*) { return 0; }
int XferImportListsFromMirror(XferServiceSession*, const WCHAR*, DriverContext*) { return 0; }
int XferRunMirrorHandlers(XferServiceSession*, DriverContext*) { return 0; }
int XferImportBidiInfoFile(const WCHAR*, XferServiceSession*, DriverContext*) { return 0; }
