// Quality lists in the settings ini. Reads entries only; never writes the ini.
#include "common/store/stg_quality.h"

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "vxp/text.h"

namespace {
// Characters of an entry name, terminator included.
constexpr DWORD kNameChars = 261;
}  // namespace

WCHAR* StgFormatQualityKey(WCHAR* buffer, size_t capacity, int32_t index) {
  if (!buffer || capacity == 0) return buffer;
  if (VxpFormatW(buffer, capacity, u"QualityList%d", index) < 0) buffer[0] = 0;
  return buffer;
}

void StgLoadQualityListName(DriverContext* ctx, const WCHAR* key) {
  if (!ctx || !key || key[0] == 0) return;
  WCHAR name_key[64];
  if (VxpFormatW(name_key, 64, u"%sName", key) < 0) return;
  WCHAR name[kNameChars] = {};
  EnvIniGetString(EnvGetPrinterName(ctx), name_key, u"", name, kNameChars,
                  EnvGetSettingsIniPath(ctx));
  if (SettingItem* row = ItmFindById(ctx, kItmId_wdmUserSetName)) ItmSetItemText(ctx, row, name);
}
