// The one rule for files named by paths read from inis every user can write: they are
// written, copied to or deleted only inside the driver's data folders.
#include "common/store/env_paths.h"
#include "ui64/setup/common/inst_install.h"

int InstIsDataFolderTarget(DriverContext* ctx, const WCHAR* path, WCHAR* resolved,
                           size_t capacity) {
  return EnvIsPathInDataFolders(ctx, path, resolved, capacity);
}
