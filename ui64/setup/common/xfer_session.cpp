// The print server's management service: loading its library and resolving its entries,
// connecting to the server, the server printer's device mode and data, and clearing what the
// service holds for a printer. Placeholders until the transfer is built: the service never
// opens and nothing arrives.
#include "ui64/setup/common/xfer_transfer.h"

XferServiceSession* XferOpenService(DriverContext*) { return nullptr; }
void XferCloseService(XferServiceSession*) {}
int XferOpenConnection(XferServiceSession*, DriverContext*) { return 0; }
int XferGetServerDevmode(DriverContext*, DEVMODEW*, uint8_t*) { return 0; }
int XferClearServerInformation(DriverContext*) { return 0; }
int XferGetServerPrinterData(HANDLE, const WCHAR*, DWORD*, BYTE*, DWORD, DWORD*, DWORD,
                             XferServiceSession*) {
  return 0;
}
