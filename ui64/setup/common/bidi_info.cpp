// The bidirectional printer information: the quiet query, the "BidiFlag" printer data and the
// per-printer information file. Placeholders until the link is built: no query runs and no
// file or printer data is touched.
#include "ui64/setup/common/inst_services.h"

// Will run the full bidirectional query without a wait window.
int BidiRefreshQuietly(DriverContext*) { return 0; }

// Will read "BidiFlag" from printer data and write it back unchanged.
int BidiCanWritePrinterData(DriverContext*) { return 0; }

// Will read "BidiFlag" of the printer's section of the information file.
int BidiIsInfoFileFlagOn(DriverContext*) { return 0; }

// Will load the printer's items and "BidiFunc" from the information file.
int BidiLoadInfoFile(DriverContext*) { return 0; }

// Will delete the printer's section from the information file.
int BidiDeleteInfoFileSection(DriverContext*) { return 0; }

// Will load the information file and its function byte for a job's settings.
int BidiLoadInfoFileAndFunc(DriverContext*) { return 0; }

// Will apply the information file's function byte to the settings.
void BidiSetFuncData(DriverContext*) {}
