// The transfer of a printer's configuration from its print server: the server's preset,
// quality and information files into the printer's mirror folder, its device items into
// printer data, the server's conversion of the device mode, and the markers of a finished
// transfer. Placeholders until the transfer is built: nothing is transferred.
#include "ui64/setup/common/xfer_transfer.h"

// Fetched with every transfer. The formats are the service's own: it expands the variables.
const XferFileEntry kXferFiles[] = {
    {kBidiInfoFileName, u"%%SystemDrive%%\\_vrax\\%ws", u"%%SystemRoot%%\\%ws",
     u"%%SystemRoot%%\\%ws", XferImportBidiInfoFile},
};
const size_t kXferFileCount = sizeof kXferFiles / sizeof kXferFiles[0];

int XferConnectByFeature(int, DriverContext*) { return 0; }
int XferTransferAllOnce(DriverContext*) { return 0; }
int XferTransferAll(DriverContext*) { return 0; }
int XferFetchServerFiles(XferServiceSession*, DriverContext*) { return 0; }
int XferFetchFile(XferServiceSession*, const WCHAR*, const WCHAR*, const WCHAR*) { return 0; }
int XferEmptyLocalFile(const WCHAR*) { return 0; }
int XferLoadServerDeviceItems(XferServiceSession*, DriverContext*) { return 0; }
