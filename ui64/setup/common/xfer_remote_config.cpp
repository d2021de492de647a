// Remote configuration transfer: printer data fetched from the print server's management
// service (a placeholder until the transfer is built: nothing arrives), and the access rights
// of the shared information file, which processes of every user write. Never truncates an
// information file that is already there.
#include "common/store/env_datafolder.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/rights.h"
#include "vxp/security.h"
#include "vxp/sync.h"

// Will ask the print server's management service for the value.
int XferGetServerPrinterData(HANDLE, const WCHAR*, DWORD*, BYTE*, DWORD, DWORD*, DWORD, int) {
  return 0;
}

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

// Will answer the state of a configuration transfer from the print server; none runs yet.
int XferGetState(DriverContext*) { return 0; }
