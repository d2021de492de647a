// The transfer of a printer's configuration from its print server: the server's preset,
// quality and information files into the printer's mirror folder, its device items into
// printer data, the server's conversion of the device mode, and the markers of a finished
// transfer. Every local path is built from the mirror folder and a cleaned file name, so
// nothing a server names lands outside that folder; every server count is bounded by what the
// lists can hold.
#include <iterator>
#include <string>
#include <string_view>

#include "common/base/context.h"
#include "common/store/env_datafolder.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "common/store/env_prndata.h"
#include "common/store/stg_device.h"
#include "common/store/stg_presets.h"
#include "common/store/stg_quality.h"
#include "ui64/setup/common/xfer_transfer.h"
#include "vxp/file.h"
#include "vxp/sync.h"
#include "vxp/text.h"

// Fetched with every transfer. The formats are the service's own: it expands the variables.
const XferFileEntry kXferFiles[] = {
    {kBidiInfoFileName, u"%%SystemDrive%%\\_vrax\\%ws", u"%%SystemRoot%%\\%ws",
     u"%%SystemRoot%%\\%ws", XferImportBidiInfoFile},
};
const size_t kXferFileCount = sizeof kXferFiles / sizeof kXferFiles[0];

const XferListKind kXferLists[2] = {
    {u"Count", StgFormatPresetKey, 3},
    {kStgQualityCountKey, StgFormatQualityKeyEx, 2},
};

namespace {

constexpr uint32_t kMarkerSet = 1;

// The remote path of file in the server's layout, chosen by the server's OS.
bool RemotePath(const XferServiceSession* s, const XferFileEntry& row, const WCHAR* file,
                WCHAR* out, size_t cap) {
  const WCHAR* format = s->os.dwMajorVersion > 4 ? row.formatNt5
                        : s->os.dwPlatformId == 1 ? row.formatWin9x
                                                  : row.formatOther;
  return VxpFormatW(out, cap, format, file) >= 0;
}

// folder + '\' + name into out (kEnvPathChars); false when it does not fit.
bool JoinPath(const WCHAR* folder, const WCHAR* name, WCHAR* out) {
  return VxpFormatW(out, kEnvPathChars, u"%ws\\%ws", folder, name) >= 0;
}

// Fetches each entry of a list in the server printer's section of the mirror ini.
bool FetchListFiles(XferServiceSession* s, const WCHAR* mirror, const WCHAR* mirror_ini,
                    const XferListKind& list) {
  int count = static_cast<int>(EnvIniGetInt(s->serverPrinter, list.countKey, 0, mirror_ini));
  if (count > kStgPresetEntries) count = kStgPresetEntries;
  for (int i = 0; i < count; ++i) {
    WCHAR key[64], remote[kEnvPathChars], name[kEnvPathChars], local[kEnvPathChars];
    if (list.formatKey(key, 64, i, 0)[0] == 0) return false;
    EnvIniGetString(s->serverPrinter, key, u"", remote, kEnvPathChars, mirror_ini);
    if (!XferCleanServerFileName(remote, name, kEnvPathChars)) return false;
    if (!JoinPath(mirror, name, local)) return false;
    if (!XferFetchFile(s, remote, local, name)) return false;
  }
  return true;
}

}  // namespace

int XferConnectByFeature(int feature, DriverContext* ctx) {
  if (feature != kXferFeature || !CapHasBuildFeature(kXferFeature)) return 0;
  return XferTransferAllOnce(ctx);
}

int XferTransferAllOnce(DriverContext* ctx) {
  switch (XferGetState(ctx)) {
    case kXferStateNotServed: return 0;
    case kXferStateTransferred: return 1;
    default: break;
  }
  const int result = XferTransferAll(ctx);
  if (result == 1) {
    EnvSetPrinterDataBinary(ctx->printer, &kMarkerSet, sizeof kMarkerSet, kXferConnectionValue);
    EnvSetPrinterDataBinary(ctx->printer, &kMarkerSet, sizeof kMarkerSet, kXferIniValue);
  }
  return result;
}

int XferTransferAll(DriverContext* ctx) {
  if (!ctx) return 0;
  XferSession s(XferOpenService(ctx));
  if (!s || !XferOpenConnection(s.get(), ctx)) return 0;
  if (!XferFetchServerFiles(s.get(), ctx)) return 0;
  XferLoadServerDeviceItems(s.get(), ctx);
  // A failed disconnect fails the whole transfer, though everything else was done.
  if (XferDisconnect(s.get()) != 0) return 0;

  WCHAR ui_dll[kEnvPathChars];
  if (VxpFormatW(ui_dll, kEnvPathChars, u"%ws%ws", EnvGetDriverDirectory(ctx),
                 kXferDriverUiFile) < 0)
    return 0;
  if (XferEntry<ZmSetDevmodeFn>(s.get(), kZmSetDevmode)(s->serverType, EnvGetPrinterName(ctx),
                                                        ui_dll, kXferConvertEntry, 0, 0) != 0)
    return 0;

  WCHAR mirror[kEnvPathChars], mirror_ini[kEnvPathChars];
  if (!XferGetMirrorFolder(ctx, mirror, kEnvPathChars) ||
      !JoinPath(mirror, EnvGetFileNamePart(EnvGetSettingsIniPath(ctx)), mirror_ini))
    return 0;
  if (!EnvIniWriteString(kXferMirrorSection, kXferMirrorKey, u"1", mirror_ini)) return 0;
  return 1;
}

int XferFetchServerFiles(XferServiceSession* s, DriverContext* ctx) {
  if (!s || !ctx) return 0;
  EnvCreateContextDataFolder(ctx);
  WCHAR mirror[kEnvPathChars];
  if (!XferGetMirrorFolder(ctx, mirror, kEnvPathChars) || !EnvCreateDirectory(mirror)) return 0;

  WCHAR remote[kEnvPathChars], local[kEnvPathChars];
  for (size_t i = 0; i < kXferFileCount; ++i) {
    const XferFileEntry& row = kXferFiles[i];
    if (!RemotePath(s, row, row.file, remote, kEnvPathChars) ||
        !JoinPath(mirror, row.file, local) || !XferFetchFile(s, remote, local, row.file))
      return 0;
  }

  // The server's settings ini comes under the information file's layout.
  const WCHAR* settings = EnvGetSettingsIniPath(ctx);
  const std::u16string_view settings_path(settings ? settings : u"");
  const size_t slash = settings_path.rfind(u'\\');
  if (slash == std::u16string_view::npos) return 0;
  const std::u16string settings_name(settings_path.substr(slash + 1));
  WCHAR mirror_ini[kEnvPathChars];
  if (!RemotePath(s, kXferFiles[0], settings_name.c_str(), remote, kEnvPathChars) ||
      !JoinPath(mirror, settings_name.c_str(), mirror_ini) ||
      !XferFetchFile(s, remote, mirror_ini, settings_name.c_str()))
    return 0;

  for (const XferListKind& list : kXferLists)
    if (!FetchListFiles(s, mirror, mirror_ini, list)) return 0;
  return 1;
}

int XferFetchFile(XferServiceSession* s, const WCHAR* remote, const WCHAR* local,
                  const WCHAR* file) {
  if (!s || !remote || !local || !file) return 0;
  char remote_ansi[kZmAnsiChars], local_ansi[kZmAnsiChars];
  if (!XferToAnsi(remote, remote_ansi) || !XferToAnsi(local, local_ansi)) return 0;
  // Files under the server's driver folder are found through the server printer.
  WCHAR start[std::size(kXferDriverPrefix)];
  VxpWcsCopyN(start, std::size(start), remote, std::size(kXferDriverPrefix) - 1);
  const bool in_driver_folder = VxpWcsCmpNoCase(start, kXferDriverPrefix) == 0;
  DWORD size = 0;
  if (XferEntry<ZmRegFileGetSizeFn>(s, kZmRegFileGetSize)(
          s->connection, s->serverType, remote_ansi, 1,
          in_driver_folder ? s->serverPrinterAnsi : nullptr, &size) != 0)
    return 0;
  if (size > 0)
    return XferEntry<ZmGetDataFileFn>(s, kZmGetDataFile)(s->connection, s->serverType,
                                                         remote_ansi, local_ansi, 0, 0,
                                                         size) == 0
               ? 1
               : 0;
  // An empty information file on the server empties the local one too.
  if (VxpWcsCmpNoCase(file, kBidiInfoFileName) == 0) XferEmptyLocalFile(local);
  return 1;
}

int XferEmptyLocalFile(const WCHAR* local) {
  if (!local || local[0] == 0) return 0;
  EnvDeleteFile(local);
  HANDLE file = CreateFileW(local, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(file);
  return 1;
}

int XferLoadServerDeviceItems(XferServiceSession* s, DriverContext* ctx) {
  if (!s || !ctx) return 0;
  StgLoadItemsFromStore(ctx->printer, ctx, kStgClassDevice, kStgModeRemote, s);
  // The server's lists arrive whole: the one-time preset refresh must not run over them.
  EnvSetPrinterDataBinary(ctx->printer, &kMarkerSet, sizeof kMarkerSet, kXferPresetRefreshValue);
  EnvIniWriteString(EnvGetPrinterSectionName(ctx), kXferPresetRefreshValue, u"1",
                    EnvGetSettingsIniPath(ctx));
  return 1;
}
