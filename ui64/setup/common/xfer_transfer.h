// Remote configuration transfer: on a terminal server whose printers are served by the print
// server's management service (ZMBIDISS.dll), a printer's configuration - its device items,
// its preset and quality lists with their files, the bidirectional information - is copied
// once from the server into the printer's mirror folder and printer data, and each user's lists
// are imported from that mirror when a document sheet first opens. Declarations and constants
// only. Bodies: xfer_remote_config.cpp (state and names), xfer_session.cpp (the service),
// xfer_transfer.cpp (the transfer) and xfer_import.cpp (the import). XferGetState and
// XferGetServerPrinterData stay declared in inst_services.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/base/zm_interface.h"
#include "common/items/cap_switches.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/system.h"
#include "vxp/types.h"

struct DriverContext;

// ---- Constants ----
constexpr int kXferFeature = kCapFeatureManagementSvc;   // XferConnectByFeature's feature
inline constexpr WCHAR kXferDriverUiFile[] = u"VRAXUI.DLL";       // the UI DLL's installed name
inline constexpr WCHAR kXferConvertEntry[] = u"DrvConvertDevMode";
// The mirror ini's marker: "1" transferred, "2" lists imported.
inline constexpr WCHAR kXferMirrorSection[] = u"tellix";
inline constexpr WCHAR kXferMirrorKey[] = u"TellixFlg";
// Printer data (4-byte REG_BINARY): the transfer's and the import's states.
inline constexpr WCHAR kXferConnectionValue[] = u"TellixConnection";
inline constexpr WCHAR kXferIniValue[] = u"TellixIni";
// Printer data (4-byte REG_BINARY 1) and settings-ini key ("1"): refresh the presets once.
inline constexpr WCHAR kXferPresetRefreshValue[] = u"PresetRefresh";
// A remote path starting with this (without case) is under the server's driver folder: the
// size query then gets the server printer's name.
inline constexpr WCHAR kXferDriverPrefix[] = u"%%Driver%%";
constexpr uint32_t kXferMissingBidiFlag = 7;   // "BidiFlag" default of the information handler

// XferGetState.
constexpr int kXferStateNotServed = 0;
constexpr int kXferStateTransferred = 1;
constexpr int kXferStateToTransfer = 2;

// ---- The service session ----
// One opened service library and connection, zero-filled when made. The layout is the
// driver's own.
struct XferServiceSession {
  void* entries[kZmEntryCount];      // in the order of ZmEntry
  HMODULE module;
  uint8_t serverType;                // 17 or 18 after the open (19 is recorded as 17)
  bool refused;                      // type 19 seen
  WCHAR serverPrinter[260];          // from "ZMGetServerType", always terminated
  char serverPrinterAnsi[260];
  BYTE serverInfo[kZmServerInfoBytes];
  BYTE connectionData[kZmConnectionDataBytes];
  uint64_t connection;               // 0: none
  bool connected;                    // "ZMPrintConfigConnectEx" answered 0
  OSVERSIONINFOW os;                 // dwMajorVersion and dwPlatformId are read
  char ansiPath[2][260];
  WCHAR widePath[2][260];
};

// A server file fetched into the mirror folder with every transfer, and the handler that takes
// it in. The remote path's format depends on the server's OS: major version above 4, platform
// id 1, any other; each takes the file name as its one %ws.
struct XferFileEntry {
  const WCHAR* file;
  const WCHAR* formatNt5;
  const WCHAR* formatOther;
  const WCHAR* formatWin9x;
  int (*handler)(const WCHAR* local_file, XferServiceSession* s, DriverContext* ctx);
};
// The table of such files (xfer_transfer.cpp).
extern const XferFileEntry kXferFiles[];
extern const size_t kXferFileCount;

// The two lists a server's settings ini carries for its printer: the count key and the entry
// keys (type 0 the file, 1 its name, 2 its comment where the list has one). Both hold at most
// kStgPresetEntries entries; a larger count from a server is cut.
struct XferListKind {
  const WCHAR* countKey;
  WCHAR* (*formatKey)(WCHAR* buffer, size_t capacity, int32_t index, int32_t type);
  int32_t keyTypes;   // 3 for presets (file, name, comment), 2 for quality (file, name)
};
extern const XferListKind kXferLists[2];   // presets, quality (xfer_transfer.cpp)

// ---- State and names (xfer_remote_config.cpp) ----
// 1 when the service's registry value reads 1 and its library is in the system directory.
int XferIsServiceEnabled();
// 1 when the machine is a terminal server for the printer and the service is enabled.
int XferIsServiceAvailable(HANDLE printer);
// The printer name without the characters " * / < > ? \ | (':' stays); out is always
// terminated within cap (cap 0: untouched).
void XferCleanName(const WCHAR* name, WCHAR* out, size_t cap);
// The plain file name of a server path: the part after its last '\' without '/', control
// characters, < > : " | ? *, ".." pairs and trailing dots and blanks. 1 when a non-empty name
// fits; else 0.
int XferCleanServerFileName(const WCHAR* server_path, WCHAR* out, size_t cap);
// The printer's mirror folder: its shared data folder, '\' and its clean name. 1 when it fits;
// else 0.
int XferGetMirrorFolder(DriverContext* ctx, WCHAR* out, size_t cap);

// ---- The transfer (xfer_transfer.cpp) ----
// XferTransferAllOnce for kXferFeature; 0 for any other feature.
int XferConnectByFeature(int feature, DriverContext* ctx);
// Transfers the printer's configuration unless it was transferred already; 1 when it is.
int XferTransferAllOnce(DriverContext* ctx);
// The whole transfer: files, device items, the server's device-mode conversion, the markers.
int XferTransferAll(DriverContext* ctx);
// The server's preset and quality files and the table's files into the mirror folder.
int XferFetchServerFiles(XferServiceSession* s, DriverContext* ctx);
// One server file at remote (the file name file) to the local path.
int XferFetchFile(XferServiceSession* s, const WCHAR* remote, const WCHAR* local,
                  const WCHAR* file);
// Makes the local file empty (an empty server file).
int XferEmptyLocalFile(const WCHAR* local);
// The printer's device items from the server printer's data.
int XferLoadServerDeviceItems(XferServiceSession* s, DriverContext* ctx);

// ---- The service (xfer_session.cpp) ----
// Loads the library, resolves the fifteen entries and asks the server type; null when any of
// it fails. XferCloseService releases it.
XferServiceSession* XferOpenService(DriverContext* ctx);
// Disconnects an open connection, frees the library and the session; null is ignored.
void XferCloseService(XferServiceSession* s);
// Clears the service's information, connects and reads the server's OS; 1 when connected.
int XferOpenConnection(XferServiceSession* s, DriverContext* ctx);
// Disconnects an open connection now and marks it closed; the service's answer (0 = success,
// also when nothing was open).
DWORD XferDisconnect(XferServiceSession* s);
// The session's entry as its type (resolved when the session opened).
template <class Fn>
Fn XferEntry(const XferServiceSession* s, ZmEntry entry) {
  return reinterpret_cast<Fn>(s->entries[entry]);
}
// One owner of an opened session: every path out disconnects, frees the library and the session.
struct XferSessionCloser {
  void operator()(XferServiceSession* s) const { XferCloseService(s); }
};
using XferSession = std::unique_ptr<XferServiceSession, XferSessionCloser>;
// Wide to ANSI for the service (kZmAnsiChars bytes with the terminator); 0 and out emptied when
// the text does not fit whole.
int XferToAnsi(const WCHAR* wide, char* out);
// The server printer's device mode into buffer (DmGetDevmodeSize bytes); *server_type gets the
// type seen. 1 when the device mode arrived with the expected size.
int XferGetServerDevmode(DriverContext* ctx, DEVMODEW* buffer, uint8_t* server_type);
// Has the service forget what it holds for the printer; 1 when it did.
int XferClearServerInformation(DriverContext* ctx);

// ---- The import (xfer_import.cpp) ----
// The mirrored lists into the user's settings ini, once per printer; 1 when imported.
int XferImportMirroredLists(DriverContext* ctx);
int XferImportListsFromMirror(XferServiceSession* s, const WCHAR* mirror_ini, DriverContext* ctx);
// Runs the file table's handlers on the mirror folder's copies.
int XferRunMirrorHandlers(XferServiceSession* s, DriverContext* ctx);
// Takes the server's bidirectional information file in.
int XferImportBidiInfoFile(const WCHAR* local_file, XferServiceSession* s, DriverContext* ctx);
