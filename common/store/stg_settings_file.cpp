// The settings files. For now only the item filters the device settings store shares with the
// file passes, and the file-result word; reads and writes of the files come later.
#include "common/store/stg_settings_file.h"

#include "common/base/context.h"
#include "common/items/cap_switches.h"
#include "common/items/dm_values.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_table.h"

int StgIsExtensionFileItem(const SettingItem* row) {
  if (!row) return 0;
  auto id = static_cast<int32_t>(row->id);
  if (id < static_cast<int32_t>(kItmId_vdmServerLogCode) || id > static_cast<int32_t>(kItmLastExtId))
    return 0;
  return DmIsInValueSet(kDmSetLocalExtItems, id) ? 0 : 1;
}

int StgIsCustomMediaEnabled(const DriverContext* ctx) {
  if (!ctx) return 0;
  return PgIsFeatureSupported(ctx, kPgFeatureCustomMedia, 0) &&
         CapHasBuildFeature(kCapFeatureCustomMedia) && CapHasModelFlag(ctx, 1);
}

int StgIsCustomMediaDataItem(const DriverContext* ctx, const SettingItem* row) {
  if (!ctx || !row) return 0;
  if (row->id < kItmId_wdmCustomMediaDataNum || row->id > kItmId_wdmMedia16NameCharSet) return 0;
  return StgIsCustomMediaEnabled(ctx);
}

void StgSetFileResult(DriverContext* ctx, int32_t value) {
  if (ctx && ctx->work) ctx->work->fileResult = value;
}

int32_t StgGetFileResult(const DriverContext* ctx) {
  return (ctx && ctx->work) ? ctx->work->fileResult : 0;
}

// Will read the file's sections and store the items the load class selects.
int StgLoadSettingsFile(HANDLE, const WCHAR*, uint32_t, DriverContext*) { return 0; }

// Neutral bodies until the passes are built below.
int StgSaveSettingsFile(HANDLE, const WCHAR*, uint32_t, DriverContext*) { return 0; }
int StgTransferSettingItems(HANDLE, const WCHAR*, uint32_t, DriverContext*) { return 0; }
int StgTransferAuthLockItems(const WCHAR*, uint32_t, DriverContext*, uint32_t, uint32_t) {
  return 0;
}
int StgTransferItemRange(const WCHAR*, uint32_t, DriverContext*, const WCHAR*, uint32_t,
                         uint32_t) {
  return 0;
}
int StgTransferPrnSectionItems(const WCHAR*, uint32_t, DriverContext*) { return 0; }
int StgReadPrnSectionItems(const WCHAR*, uint32_t, DriverContext*) { return 0; }
int StgWritePrnSectionItems(const WCHAR*, uint32_t, DriverContext*) { return 0; }
int StgWriteDefaultVstExtItems(DriverContext*) { return 1; }
int StgExportSettingsText(HANDLE, const WCHAR*, uint32_t, DriverContext*) { return 0; }
StgHeaderKeys StgHeaderKeysOf(uint32_t) { return StgHeaderKeys::kAll; }
int StgWriteVstHeader(const WCHAR*, char*, uint32_t, DriverContext*, const WCHAR*, uint32_t*,
                      int) {
  return 0;
}
int StgCheckVstHeader(const WCHAR*, const WCHAR*, uint32_t, int, DriverContext*, const char*,
                      char*, uint32_t, uint32_t*, int) {
  return 1;
}
int StgIsSameVersionSeries(uint16_t a, uint16_t b) { return a / 100 == b / 100; }
int StgHasVstVersion(const WCHAR*, DriverContext*) { return 0; }
int StgCheckLockedItemsInFile(DriverContext*, const WCHAR*, const WCHAR*, uint32_t) { return 1; }
int StgCheckLockedItemInFile(DriverContext*, const WCHAR*, const WCHAR*, const WCHAR*, uint32_t) {
  return 1;
}
int StgIsNonHeaderItem(const SettingItem*) { return 0; }
int StgIsPlainReadItem(const SettingItem*) { return 0; }
int StgIsNotAuthCredentialItem(const SettingItem*) { return 0; }
int StgIsNotJobNotifySupportItem(const SettingItem*) { return 0; }
int StgIsNotJobNotifyItem(const SettingItem*) { return 0; }
int StgIsNotLockInfoItem(uint32_t) { return 0; }
int StgIsNotStoredJobItem(const SettingItem*) { return 0; }
int StgIsAuthLockFileItem(uint32_t) { return 0; }
int StgIsSecretItem(uint32_t id) {
  for (uint32_t s : kStgSecretItemIds)
    if (s == id) return 1;
  return 0;
}
int StgSubstituteCustomMediaTypes(DriverContext*, CustomMediaSubstEntry (&)[7]) { return 1; }
void StgRestoreCustomMediaTypes(DriverContext*, CustomMediaSubstEntry (&)[7]) {}
void StgSetSectionBufferLimitForTest(uint32_t) {}
void StgSetFileLoadMergeHookForTest(int (*)(DriverContext*, DEVMODEW*, uint32_t)) {}
StgPrinterNameScope::StgPrinterNameScope(DriverContext* ctx, const WCHAR*) : ctx_(ctx) {}
StgPrinterNameScope::~StgPrinterNameScope() {}
void StgPrinterNameScope::Restore() {}
