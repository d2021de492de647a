// The presets module: its hooks and the list of the printer's presets in the settings ini.
// The list functions serve every build; the page hooks live in the user-interface library
// (ui64/pages/pg_presets_page.cpp, pg_presets_edit.cpp).
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "common/store/stg_presets.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {
// Characters of a name compared for duplicates.
constexpr int kNameChars = 260;
}  // namespace

void PgAddPresetEntry(DriverContext* ctx, const WCHAR* path, const WCHAR* name,
                      const WCHAR* comment) {
  if (!ctx) return;
  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  const int32_t count = StgGetPresetCount(ctx);
  WCHAR key[64];
  const WCHAR* values[] = {path ? path : u"", name ? name : u"", comment ? comment : u""};
  for (int32_t type = kStgPresetKeyPath; type <= kStgPresetKeyComment; ++type)
    if (StgFormatPresetKey(key, 64, count, type)[0] != 0)
      EnvIniWriteString(section, key, values[type], ini);
  WCHAR text[16];
  VxpFormatW(text, 16, u"%d", count + 1);
  EnvIniWriteString(section, u"Count", text, ini);
  StgPresetSnapshot(ctx, nullptr, kStgSnapshotFree);
}

// The old entries' keys stay: the next appends overwrite them.
void PgClearPresetList(DriverContext* ctx) {
  if (!ctx) return;
  EnvIniWriteString(EnvGetPrinterSectionName(ctx), u"Count", u"0", EnvGetSettingsIniPath(ctx));
  StgPresetSnapshot(ctx, nullptr, kStgSnapshotFree);
}

// Placeholder until the presets module is built: no preset is found.
int32_t PgFindPresetByName(DriverContext*, const WCHAR*, int32_t) { return -1; }

// Placeholder until the presets module is built: an empty text.
void PgReadPresetEntryValue(DriverContext*, ControlDesc*, int32_t, int32_t, WCHAR* text,
                            int32_t capacity) {
  if (text && capacity > 0) text[0] = 0;
}

// Names compare exactly, as the list shows them; a name longer than a path is cut alike in
// both entries, so two cut names still count as the same.
int32_t PgFindDuplicatePresetName(DriverContext* ctx, HWND) {
  if (!ctx) return -1;
  int32_t count = StgGetPresetCount(ctx);
  if (count > kStgPresetEntries) count = kStgPresetEntries;
  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  WCHAR names[kStgPresetEntries][kNameChars];
  for (int32_t i = 0; i < count; ++i) {
    WCHAR key[64];
    names[i][0] = 0;
    if (StgFormatPresetKey(key, 64, i, kStgPresetKeyName)[0] != 0)
      EnvIniGetString(section, key, u"", names[i], kNameChars, ini);
  }
  for (int32_t i = 0; i < count; ++i)
    for (int32_t j = i + 1; j < count; ++j)
      if (lstrcmpW(names[i], names[j]) == 0) return j;
  return -1;
}

int32_t PgReportDuplicatePresetName(DriverContext* ctx, HWND dialog) {
  const int32_t index = PgFindDuplicatePresetName(ctx, dialog);
  if (index >= 0 && dialog)
    PostMessageW(dialog, kPgMsgDuplicatePreset, static_cast<WPARAM>(index), 0);
  return index;
}
