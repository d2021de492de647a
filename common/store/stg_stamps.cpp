// Stamps in the settings ini and the defaults ini. Owns "StampCount" and the "Stamp<n><code>"
// sections; the stamp items themselves move only through the settings-file passes of the stamp
// class. Never writes a count below 0 or a section with a negative number.
#include "common/store/stg_stamps.h"

#include "common/base/context.h"
#include "common/items/dm_values.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/store/env_file.h"
#include "common/store/env_lang.h"
#include "common/store/env_log.h"
#include "common/store/env_paths.h"
#include "common/store/stg_presets.h"
#include "common/store/stg_settings_file.h"
#include "vxp/text.h"

namespace {

constexpr size_t kSectionChars = 64;
constexpr WCHAR kCountKey[] = u"StampCount";

int32_t ReadCount(const WCHAR* section, const WCHAR* ini) {
  if (!section || !ini) return 0;
  const auto count = static_cast<int32_t>(EnvIniGetInt(section, kCountKey, 0, ini));
  // A count below 0 (an older delete from an empty list wrote -1) means an empty list.
  return count < 0 ? 0 : count;
}

int LoadSection(DriverContext* ctx, const WCHAR* ini, const WCHAR* section) {
  if (!ctx || !ini || !section || section[0] == 0) return 0;
  return StgLoadSettingsFileSection(ctx->printer, ini, section, kStgFileStamp, ctx);
}

void SetWmId(DriverContext* ctx, int32_t index) {
  ItmSetShownValue(ctx, kItmId_vdmWmID, static_cast<uint64_t>(index));
}

int SaveStampAt(DriverContext* ctx, int32_t index, bool fill_holes) {
  WCHAR section[kSectionChars];
  if (index != kStgStampOutsideList) {
    const int32_t count = StgGetStampCount(ctx);
    if (index >= count) {
      // The count is raised only after the fills: an interrupted save leaves no hole visible.
      for (int32_t j = count; fill_holes && j < index; ++j) {
        SetWmId(ctx, j);
        StgWriteStampSection(ctx, StgFormatStampSection(section, kSectionChars, j, 0, ctx));
      }
      StgSetStampCount(ctx, index + 1);
    }
  }
  SetWmId(ctx, index);
  return StgWriteStampSection(ctx, StgFormatStampSection(section, kSectionChars, index, 0, ctx));
}

}  // namespace

int32_t StgGetStampCount(DriverContext* ctx) {
  if (!ctx) return 0;
  return ReadCount(EnvGetLanguageSectionName(ctx), EnvGetSettingsIniPath(ctx));
}

void StgSetStampCount(DriverContext* ctx, int32_t count) {
  if (!ctx) return;
  WCHAR text[16];
  VxpFormatW(text, 16, u"%d", count);
  EnvIniWriteString(EnvGetLanguageSectionName(ctx), kCountKey, text, EnvGetSettingsIniPath(ctx));
}

WCHAR* StgFormatStampSection(WCHAR* buffer, size_t capacity, int32_t index, int32_t,
                             DriverContext* ctx) {
  if (!buffer || capacity == 0) return buffer;
  const WCHAR* code = ctx ? EnvGetLanguageCode(ctx) : nullptr;
  if (!code || VxpFormatW(buffer, capacity, u"Stamp%d%s", index, code) < 0) buffer[0] = 0;
  return buffer;
}

int StgReadStampSection(DriverContext* ctx, const WCHAR* section) {
  return ctx ? LoadSection(ctx, EnvGetSettingsIniPath(ctx), section) : 0;
}

int StgSelectStamp(DriverContext* ctx, int32_t index) {
  if (!ctx) return 0;
  WCHAR section[kSectionChars];
  const int loaded =
      StgReadStampSection(ctx, StgFormatStampSection(section, kSectionChars, index, 0, ctx));
  // Selected even when the section is missing: the stamp items then keep their values.
  SetWmId(ctx, index);
  return loaded;
}

int StgWriteStampSection(DriverContext* ctx, const WCHAR* section) {
  if (!ctx || !section || section[0] == 0) return 0;
  // The section is named to the writer: the printer name stays the printer's throughout.
  const int saved =
      StgSaveSettingsFileSection(ctx->printer, EnvGetSettingsIniPath(ctx), section, kStgFileStamp,
                                 ctx);
  // A preset snapshot holds the stamp items: after a stamp changes it may be stale.
  StgPresetSnapshot(ctx, nullptr, kStgSnapshotFree);
  return saved;
}

int StgSaveStamp(DriverContext* ctx, int32_t index) {
  if (!ctx) return 0;
  if (index < 0 || (index > kStgStampMaxNumber && index != kStgStampOutsideList)) {
    WCHAR note[64];
    VxpFormatW(note, 64, u"stamp number %d refused", index);
    EnvLogNote(ctx, "store", note);
    return 0;
  }
  return SaveStampAt(ctx, index, true);
}

int StgDeleteStamp(DriverContext* ctx, int32_t index) {
  if (!ctx) return 0;
  const int32_t count = StgGetStampCount(ctx);
  if (index < 0 || index >= count) return 0;
  // The moves go through the current items: without a transaction to cancel them the delete
  // would change the caller's settings, so a refused push deletes nothing. Its pop is still
  // due: a refused push is counted.
  if (!ItmPushSettings(ctx)) {
    ItmPopSettings(ctx, 1);
    return 0;
  }
  // Each save below raises the count again to the number it writes: start from an empty list.
  StgSetStampCount(ctx, 0);
  WCHAR section[kSectionChars];
  for (int32_t j = index + 1; j < count; ++j) {
    StgReadStampSection(ctx, StgFormatStampSection(section, kSectionChars, j, 0, ctx));
    SaveStampAt(ctx, j - 1, false);
  }
  ItmPopSettings(ctx, 1);
  // The former last stamp's section stays in the file, beyond the count.
  StgSetStampCount(ctx, count - 1);
  StgPresetSnapshot(ctx, nullptr, kStgSnapshotFree);
  return 1;
}

void StgUpgradeStamps(DriverContext* ctx) {
  if (!ctx) return;
  // Selecting a stamp changes the current items: a refused push upgrades nothing.
  if (!ItmPushSettings(ctx)) {
    ItmPopSettings(ctx, 1);
    return;
  }
  const int32_t count = StgGetStampCount(ctx);
  for (int32_t i = 0; i < count && i <= kStgStampMaxNumber; ++i) {
    StgSelectStamp(ctx, i);
    StgSaveStamp(ctx, i);
  }
  ItmPopSettings(ctx, 1);
}

int32_t StgGetDefaultStampCount(DriverContext* ctx) {
  if (!ctx) return 0;
  return ReadCount(EnvGetLanguageSectionName(ctx), EnvGetDriverDirIniPath(ctx));
}

int StgReadDefaultStampSection(DriverContext* ctx, const WCHAR* section) {
  return ctx ? LoadSection(ctx, EnvGetDriverDirIniPath(ctx), section) : 0;
}

int StgLoadDefaultStamp(DriverContext* ctx, int32_t index) {
  if (!ctx) return 0;
  WCHAR section[kSectionChars];
  return StgReadDefaultStampSection(ctx,
                                    StgFormatStampSection(section, kSectionChars, index, 0, ctx));
}

int32_t StgReadStampCountFrom(const WCHAR* file, const WCHAR* section, DriverContext*) {
  return ReadCount(section, file);
}

int StgReadStampSectionFrom(const WCHAR* file, const WCHAR*, const WCHAR* section,
                            DriverContext* ctx) {
  return LoadSection(ctx, file, section);
}

int StgLoadStampFrom(const WCHAR* file, const WCHAR* ignored, int32_t index, DriverContext* ctx) {
  if (!ctx) return 0;
  WCHAR section[kSectionChars];
  return StgReadStampSectionFrom(file, ignored,
                                 StgFormatStampSection(section, kSectionChars, index, 0, ctx), ctx);
}

void StgReapplySelectedStamp(DriverContext* ctx) {
  if (!ctx) return;
  if (ItmGetShownValue(ctx, kItmId_vdmFuncSelectWaterMark, nullptr) == 0) return;
  const auto kind = static_cast<int32_t>(ItmGetShownValue(ctx, kItmId_vdmWmKind, nullptr));
  if (!DmIsValidValue(kItmId_vdmWmKind, kind)) return;
  StgSelectStamp(ctx, static_cast<int32_t>(ItmGetShownValue(ctx, kItmId_vdmWmID, nullptr)));
}
