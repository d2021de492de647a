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

int StgSaveSettingsFile(HANDLE, const WCHAR*, uint32_t, DriverContext*) { return 0; }
