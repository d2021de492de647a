// Remote configuration transfer: whether the print server's management service serves the
// printer and how far its transfer went, the clean names of the mirror folder and of server
// files, and the access rights of the shared information file, which processes of every user
// write. Never truncates an information file that is already there; never lets a server's file
// name leave the mirror folder.
#include <algorithm>
#include <string>
#include <string_view>

#include "common/base/context.h"
#include "common/items/cap_switches.h"
#include "common/store/env_identity.h"
#include "common/store/env_os.h"
#include "common/store/env_prndata.h"
#include "vxp/text.h"
#include "common/store/env_datafolder.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "ui64/setup/common/inst_services.h"
#include "ui64/setup/common/xfer_transfer.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/rights.h"
#include "vxp/security.h"
#include "vxp/sync.h"

void XferSecureBidiInfoFile(DriverContext* ctx) {
  if (!ctx) return;
  WCHAR path[kEnvPathChars];
  EnvMakeDataFolderPath(path, kEnvPathChars, kBidiInfoFileName, ctx);
  if (path[0] == 0) return;
  // Without the descriptor nothing is touched: a file made now with default rights would
  // lock other users out until the next call.
  PSECURITY_DESCRIPTOR sd = EnvBuildEveryoneFullAccessSD();
  if (!sd) return;
  if (!EnvFileExists(path)) {
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), sd, FALSE};
    // CREATE_NEW: a file another process made meanwhile (or one we cannot read) keeps its
    // content and only gets its rights widened below.
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &attributes,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      EnvWriteFile(file, "\r\n", 2);
      CloseHandle(file);
    } else if (GetLastError() != ERROR_FILE_EXISTS) {
      EnvFreeSecurityDescriptor(sd);
      return;
    }
  }
  // Also after a creation: the descriptor given to CreateFileW is not applied everywhere
  // (our platform records descriptors only through SetFileSecurityW).
  SetFileSecurityW(path, DACL_SECURITY_INFORMATION, sd);
  EnvFreeSecurityDescriptor(sd);
}

int XferIsServiceEnabled() {
  if (!CapHasBuildFeature(kXferFeature)) return 0;
  // DWORD or binary: only the four bytes matter.
  uint32_t flag = 0;
  if (!EnvReadHklmValue(kZmRegistryKey, kZmRegistryValue, &flag, sizeof flag) || flag != 1)
    return 0;
  WCHAR library[kEnvPathChars];
  EnvMakeSystemDirPath(library, kEnvPathChars, kZmLibraryFile);
  return library[0] != 0 && EnvFileExists(library) ? 1 : 0;
}

int XferIsServiceAvailable(HANDLE printer) {
  // Uncached on purpose: the terminal-server answer may differ per printer handle.
  return EnvQueryTerminalServer(printer) && XferIsServiceEnabled() ? 1 : 0;
}

int XferGetState(DriverContext* ctx) {
  if (!ctx || !XferIsServiceAvailable(ctx->printer)) return kXferStateNotServed;
  uint32_t connection = 0;
  if (EnvGetPrinterData(ctx->printer, &connection, sizeof connection, kXferConnectionValue) &&
      connection == 1)
    return kXferStateTransferred;
  return kXferStateToTransfer;
}

void XferCleanName(const WCHAR* name, WCHAR* out, size_t cap) {
  if (!out || cap == 0) return;
  size_t n = 0;
  // ':' stays: other driver versions name the same mirror folder this way.
  for (const WCHAR* c = name; c && *c && n + 1 < cap; ++c) {
    if (std::u16string_view(u"\"*/<>?\\|").find(*c) != std::u16string_view::npos) continue;
    out[n++] = *c;
  }
  out[n] = 0;
}

int XferCleanServerFileName(const WCHAR* server_path, WCHAR* out, size_t cap) {
  if (out && cap > 0) out[0] = 0;
  if (!server_path || !out || cap == 0) return 0;
  std::u16string_view path(server_path);
  const size_t slash = path.rfind(u'\\');
  if (slash == std::u16string_view::npos) return 0;   // not a server path
  std::u16string name;
  for (WCHAR c : path.substr(slash + 1)) {
    if (c < 32 || std::u16string_view(u"/<>:\"|?*").find(c) != std::u16string_view::npos)
      continue;
    name.push_back(c);
  }
  // Removing one ".." can join two dots into a new pair: repeat until none is left.
  for (size_t at; (at = name.find(u"..")) != std::u16string::npos;) name.erase(at, 2);
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
  if (name.empty() || name.size() + 1 > cap) return 0;
  std::copy(name.begin(), name.end(), out);
  out[name.size()] = 0;
  return 1;
}

int XferGetMirrorFolder(DriverContext* ctx, WCHAR* out, size_t cap) {
  if (out && cap > 0) out[0] = 0;
  if (!ctx || !out || cap == 0) return 0;
  WCHAR folder[kEnvPathChars];
  const DWORD length = EnvGetSharedDataFolderForPrinter(folder, kEnvPathChars, ctx->printer);
  if (length == 0 || length >= kEnvPathChars) return 0;
  WCHAR clean[kEnvPathChars];
  XferCleanName(EnvGetPrinterName(ctx), clean, kEnvPathChars);
  if (clean[0] == 0) return 0;
  const int n = VxpFormatW(out, cap, u"%ws\\%ws", folder, clean);
  if (n < 0 || static_cast<size_t>(n) + 1 > kEnvPathChars) {
    out[0] = 0;
    return 0;
  }
  return 1;
}
