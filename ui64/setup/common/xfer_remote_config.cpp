// Remote configuration transfer: printer data fetched from the print server's management
// service, and the access rights of the shared information file. Placeholders until the
// transfer is built: nothing arrives and no file is touched.
#include "ui64/setup/common/inst_services.h"

// Will ask the print server's management service for the value.
int XferGetServerPrinterData(HANDLE, const WCHAR*, DWORD*, BYTE*, DWORD, DWORD*, DWORD, int) {
  return 0;
}

// Will create the information file or widen its access to Everyone.
void XferSecureBidiInfoFile(DriverContext*) {}
