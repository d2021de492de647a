// Remote configuration transfer: whether the print server's management service serves the
// printer and how far its transfer went, the clean names of the mirror folder and of server
// files (placeholders until the transfer is built: no printer is served), and the access rights
// of the shared information file, which processes of every user write. Never truncates an
// information file that is already there.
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

int XferGetState(DriverContext*) { return kXferStateNotServed; }
int XferIsServiceEnabled() { return 0; }
int XferIsServiceAvailable(HANDLE) { return 0; }

void XferCleanName(const WCHAR*, WCHAR* out, size_t cap) {
  if (out && cap > 0) out[0] = 0;
}
int XferCleanServerFileName(const WCHAR*, WCHAR* out, size_t cap) {
  if (out && cap > 0) out[0] = 0;
  return 0;
}
int XferGetMirrorFolder(DriverContext*, WCHAR* out, size_t cap) {
  if (out && cap > 0) out[0] = 0;
  return 0;
}
