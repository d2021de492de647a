// The administrator's batch-install configuration: the file VRAX.ini in the system directory,
// its "DrvInstSet" markers and the default settings files it names. Placeholders until the
// configuration is built: nothing is found and nothing is written.
#include "ui64/setup/common/inst_install.h"
#include "ui64/setup/common/inst_services.h"

#include "common/base/context.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"

// Will build the system directory and "VRAX.ini" into the field; empty until then.
const WCHAR* InstGetBatchIniPath(DriverContext* ctx) {
  if (!ctx || !ctx->work) return nullptr;
  ctx->work->batchIniPath[0] = 0;
  return ctx->work->batchIniPath;
}

// Will read "DrvInstSet" of the section.
int InstHasDrvInstSet(const WCHAR*, const WCHAR*) { return 0; }

// Will write "DrvInstSet" into the section.
int InstWriteDrvInstSet(const WCHAR*, const WCHAR*, int) { return 0; }

int InstGetDriverDefaultVst(WCHAR* buffer, size_t capacity, DriverContext* ctx) {
  if (!buffer || capacity == 0) return 0;
  buffer[0] = 0;
  if (!ctx) return 0;
  const WCHAR* ini = EnvGetDriverDirIniPath(ctx);
  // Only a path from a known driver directory ("X:\..."): never a relative ini.
  if (!ini || !((ini[0] >= u'A' && ini[0] <= u'Z') || (ini[0] >= u'a' && ini[0] <= u'z')) ||
      ini[1] != u':')
    return 0;
  const DWORD chars = capacity > 0xFFFF ? 0xFFFF : static_cast<DWORD>(capacity);
  EnvIniGetString(EnvGetLanguageSectionName(ctx), u"DefaultVst", u"", buffer, chars, ini);
  return buffer[0] != 0 ? 1 : 0;
}

int InstMakeBatchIniPath(WCHAR* buffer, size_t capacity) {
  if (buffer && capacity) buffer[0] = 0;
  return 0;
}
int InstIsBatchSectionEmpty(const WCHAR*, const WCHAR*) { return 0; }
int InstHasBatchSettings(DriverContext*) { return 0; }
int InstHasBatchSettingsForName(const WCHAR*) { return 0; }
int InstHasBatchSettingsForHandle(HANDLE) { return 0; }
int InstHasDriverIniBatchSettings(const WCHAR*, HANDLE) { return 0; }
int InstGetBatchDefaultVst(WCHAR* buffer, size_t capacity, DriverContext*) {
  if (buffer && capacity) buffer[0] = 0;
  return 0;
}
int InstGetPrinterDefaultVst(WCHAR* buffer, size_t capacity, DriverContext*) {
  if (buffer && capacity) buffer[0] = 0;
  return 0;
}
int InstApplyDataFolderKeys(HANDLE, const WCHAR*, const WCHAR*) { return 0; }
int InstApplyDataFolderKeysIn(HANDLE, const WCHAR*, const WCHAR*, const WCHAR*) { return 0; }
int InstApplySpoolFolderKeys(const WCHAR*, const WCHAR*, DriverContext*) { return 1; }
int InstApplyBatchUserCode(const WCHAR*, const WCHAR*, int* changed, DriverContext*) {
  if (changed) *changed = 0;
  return 1;
}
int InstApplyBatchIdentity(const WCHAR*, const WCHAR*, DriverContext*) { return 0; }
int InstApplyBatchSettings(DriverContext*) { return 0; }
int InstApplyBatchDefaultVst(uint32_t, DriverContext*, int) { return 0; }
int InstApplyDriverDefaultVst(uint32_t, int, DriverContext*) { return 1; }
int InstInstallListsFromFile(const WCHAR*, const WCHAR*, uint32_t, DriverContext*) { return 0; }
int InstImportFreeSizesFrom(const WCHAR*, const WCHAR*, DriverContext*) { return 0; }
int InstImportStampsFrom(const WCHAR*, const WCHAR*, DriverContext*) { return 0; }
int InstWriteUserCodeIni(const WCHAR*, int, DriverContext*) { return 0; }
int InstWriteBatchInstallDone(const WCHAR*, const WCHAR*, int) { return 0; }
int InstMarkBatchInstallDone(const WCHAR*, const WCHAR*, int, int, DriverContext*) { return 0; }
int InstIsBatchInstallDone(HANDLE) { return 0; }
int InstExpandBatchFolder(const WCHAR*, const WCHAR*, int, WCHAR* out, size_t capacity) {
  if (out && capacity) out[0] = 0;
  return 0;
}
int InstIsAsciiAlnum(const WCHAR*, size_t) { return 0; }
int InstIsDecimalDigits(const WCHAR*, size_t) { return 0; }
int InstAnsiLength(const WCHAR*) { return 0; }
int InstIsModeValue(const WCHAR*) { return 0; }
