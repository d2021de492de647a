// The bidirectional printer information: the support switches, the refresh and its wrappers,
// the remembered state in printer data ("BidiFlag", "BidiFunc", "BidiExFlag") and the
// per-printer information file. Placeholders until the link is built: no query runs, no file
// or printer data is touched, and every answer is 0 but where the operation always gives 1.
#include "ui64/setup/common/inst_services.h"

int BidiIsSupportOn(DriverContext*) { return 0; }
int BidiIsModelCheckOn(DriverContext*) { return 0; }
int BidiIsDrivePath(const WCHAR*) { return 0; }
int BidiRefreshPrinterInfo(DriverContext*, HWND, uint32_t) { return 0; }
int BidiRefreshWithWait(DriverContext*, HWND) { return 0; }
int BidiRefreshQuietly(DriverContext*) { return 0; }
int BidiRefreshVersions(DriverContext*, HWND) { return 0; }
int BidiPrepareDocumentSheet(DriverContext*, HWND) { return 1; }
int BidiSetSupportState(DriverContext*) { return 1; }
int BidiAskPlugins(DriverContext*, HWND) { return 0; }
void BidiApplyDefaultTrays(DriverContext*) {}
int BidiSetExFlag(DriverContext*) { return 0; }
int BidiIsExFlagSet(DriverContext*) { return 0; }
int BidiShowWarning(DriverContext*, HWND) { return 0; }
int BidiIsFlagOn(HANDLE, DriverContext*) { return 0; }
int BidiGetFuncData(HANDLE, uint8_t*, DriverContext*) { return 0; }
int BidiSetFuncData(HANDLE, uint8_t, DriverContext*) { return 0; }
void BidiSetFuncData(DriverContext*) {}
int BidiWriteFlagData(HANDLE, uint32_t, DriverContext*) { return 0; }
int BidiWriteExFlagData(HANDLE, uint32_t, DriverContext*) { return 0; }
int BidiCanWritePrinterData(DriverContext*) { return 0; }
int BidiLoadInfoFile(DriverContext*) { return 0; }
int BidiLoadInfoFileAndFunc(const WCHAR*, DriverContext*) { return 0; }
int BidiLoadInfoFileAndFunc(DriverContext*) { return 0; }
int BidiSaveInfoFile(DriverContext*) { return 0; }
int BidiDeleteInfoFileSection(DriverContext*) { return 0; }
int BidiHasInfoFileFlag(DriverContext*) { return 0; }
int BidiIsInfoFileFlagOn(DriverContext*) { return 0; }
