// Quality lists in the settings ini and the loads and saves of the files they name. Every user
// can write the settings ini: a path read from it is used only when it resolves inside the
// driver's data folders, and never in any other form than the resolved one.
#include "common/store/stg_quality.h"

#include <algorithm>
#include <string_view>

#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_file.h"
#include "common/store/env_log.h"
#include "common/store/env_paths.h"
#include "common/store/stg_settings_file.h"
#include "vxp/text.h"

namespace {

constexpr DWORD kTextChars = static_cast<DWORD>(kStgQualityTextChars);
// Characters of a list key, its "Name" suffix included.
constexpr size_t kKeyChars = 64;

const WCHAR* Section(DriverContext* ctx) { return EnvGetPrinterSectionName(ctx); }

// key + "Name" into buffer; false when it does not fit.
bool NameKey(const WCHAR* key, WCHAR (&buffer)[kKeyChars]) {
  return VxpFormatW(buffer, kKeyChars, u"%sName", key) >= 0;
}

void SetUserSetName(DriverContext* ctx, const WCHAR* name) {
  if (SettingItem* row = ItmFindById(ctx, kItmId_wdmUserSetName)) ItmSetItemText(ctx, row, name);
}

// The companion of a quality file: its name part with extension "vsq" in the data folder. False
// when the name part has no extension to replace or the path does not fit.
bool MakeCompanionPath(DriverContext* ctx, const WCHAR* path,
                       WCHAR (&companion)[kStgQualityTextChars]) {
  companion[0] = 0;
  std::u16string_view name(EnvGetFileNamePart(path));
  if (name.find(u'.') == std::u16string_view::npos) return false;
  WCHAR vsr[kStgQualityTextChars];
  if (!EnvBuildDataFolderVsrPath(vsr, path, kStgQualityTextChars, ctx)) return false;
  return EnvMakeVsqPath(companion, kStgQualityTextChars, vsr) != 0;
}

// Loads or saves the entry's file with the quality class; 0 for a refused path (which the
// save also reports through refused, when given).
int LoadEntry(DriverContext* ctx, const WCHAR* key) {
  WCHAR path[kStgQualityTextChars];
  if (!StgReadQualityEntryPath(ctx, key, path, kStgQualityTextChars)) return 0;
  return StgLoadSettingsFile(ctx->printer, path, kStgFileQuality, ctx);
}
int SaveEntry(DriverContext* ctx, const WCHAR* key, bool* refused) {
  WCHAR path[kStgQualityTextChars];
  bool accepted = StgReadQualityEntryPath(ctx, key, path, kStgQualityTextChars) != 0;
  if (refused) *refused = !accepted;
  if (!accepted) return 0;
  return StgSaveSettingsFile(ctx->printer, path, kStgFileQuality, ctx);
}

bool Usable(DriverContext* ctx, const WCHAR* key) { return ctx && key && key[0]; }

// Runs fn with the key of entry index (an empty key, which fn refuses, when it cannot be made).
template <typename Fn>
auto WithKey(DriverContext* ctx, int32_t index, Fn fn) {
  WCHAR key[kKeyChars];
  StgFormatQualityKey(key, kKeyChars, index);
  return fn(ctx, key);
}

}  // namespace

int StgReadQualityEntryPath(DriverContext* ctx, const WCHAR* key, WCHAR* path, size_t capacity) {
  if (!path || capacity == 0) return 0;
  path[0] = 0;
  if (!ctx || !key || !key[0]) return 1;
  WCHAR raw[kStgQualityTextChars] = {};
  EnvIniGetString(Section(ctx), key, u"", raw, kTextChars, EnvGetSettingsIniPath(ctx));
  if (raw[0] == 0) return 1;
  if (EnvIsPathInDataFolders(ctx, raw, path, capacity)) return 1;
  path[0] = 0;
  WCHAR note[kEnvLogNoteChars];
  VxpFormatW(note, kEnvLogNoteChars, u"quality list %s: refused file path \"%s\"", key, raw);
  EnvLogNote(ctx, "store", note);
  return 0;
}

int32_t StgGetQualityCount(DriverContext* ctx) {
  if (!ctx) return 0;
  auto n = static_cast<int32_t>(
      EnvIniGetInt(Section(ctx), kStgQualityCountKey, 0, EnvGetSettingsIniPath(ctx)));
  return std::max(n, 0);
}

WCHAR* StgFormatQualityKey(WCHAR* buffer, size_t capacity, int32_t index) {
  return StgFormatQualityKeyEx(buffer, capacity, index, kStgQualityKeyPath);
}

WCHAR* StgFormatQualityKeyEx(WCHAR* buffer, size_t capacity, int32_t index, int32_t type) {
  if (!buffer || capacity == 0) return buffer;
  const WCHAR* format = type == kStgQualityKeyName ? u"QualityList%dName" : u"QualityList%d";
  if (VxpFormatW(buffer, capacity, format, index) < 0) buffer[0] = 0;
  return buffer;
}

int StgApplyQuality(DriverContext* ctx, int32_t index) {
  return WithKey(ctx, index, StgApplyQualityByKey);
}

int StgApplyQualityByKey(DriverContext* ctx, const WCHAR* key) {
  if (!Usable(ctx, key)) return 0;
  int result = LoadEntry(ctx, key);
#if !defined(VRAX_BUILD_GR)
  // The renderer keeps the name of the entry as its settings carry it.
  StgLoadQualityListName(ctx, key);
#endif
  return result;
}

void StgLoadQualityListName(DriverContext* ctx, const WCHAR* key) {
  if (!Usable(ctx, key)) return;
  WCHAR name_key[kKeyChars];
  if (!NameKey(key, name_key)) return;
  WCHAR name[kStgQualityTextChars] = {};
  EnvIniGetString(Section(ctx), name_key, u"", name, kTextChars, EnvGetSettingsIniPath(ctx));
  SetUserSetName(ctx, name);
}

int StgSaveQuality(DriverContext* ctx, int32_t index) {
  return WithKey(ctx, index, StgWriteQualityByKey);
}

int StgWriteQualityByKey(DriverContext* ctx, const WCHAR* key) {
  if (!Usable(ctx, key)) return 0;
  bool refused = false;
  int result = SaveEntry(ctx, key, &refused);
  // A refused path or a file that was not saved writes no name either: the list would name
  // settings the entry's file does not hold.
  if (refused || !result) return 0;
#if defined(VRAX_BUILD_UI)
  WCHAR name_key[kKeyChars];
  if (NameKey(key, name_key)) {
    WCHAR name[kStgQualityTextChars] = {};
    ItmGetItemText(ctx, ItmFindById(ctx, kItmId_wdmUserSetName), name,
                   static_cast<int>(kStgQualityTextChars));
    if (!EnvIniWriteString(Section(ctx), name_key, name, EnvGetSettingsIniPath(ctx))) result = 0;
  }
#endif
  return result;
}

int StgSaveQualityEntry(DriverContext* ctx, int32_t index) {
  return WithKey(ctx, index, StgSaveQualityFileByKey);
}

int StgSaveQualityFileByKey(DriverContext* ctx, const WCHAR* key) {
  if (!Usable(ctx, key)) return 0;
  return SaveEntry(ctx, key, nullptr);
}

int StgApplyQualityVsq(DriverContext* ctx, int32_t index) {
  return WithKey(ctx, index, StgApplyQualityVsqByKey);
}

int StgApplyQualityVsqByKey(DriverContext* ctx, const WCHAR* key) {
  if (!Usable(ctx, key)) return 0;
  int result = 0;
  WCHAR path[kStgQualityTextChars];
  WCHAR companion[kStgQualityTextChars];
  if (StgReadQualityEntryPath(ctx, key, path, kStgQualityTextChars) &&
      MakeCompanionPath(ctx, path, companion) && EnvFileExists(companion)) {
    result = StgLoadSettingsFile(ctx->printer, companion,
                                 kStgFileQuality | kStgFileLanguageSection, ctx);
  }
  StgLoadQualityListName(ctx, key);
  return result;
}

void StgLoadQualityDisplayName(DriverContext* ctx, int32_t index) {
  WithKey(ctx, index, [](DriverContext* c, const WCHAR* key) {
    StgLoadQualityDisplayNameByKey(c, key);
    return 0;
  });
}

void StgLoadQualityDisplayNameByKey(DriverContext* ctx, const WCHAR* key) {
  if (!Usable(ctx, key)) return;
  WCHAR path[kStgQualityTextChars];
  WCHAR companion[kStgQualityTextChars] = {};
  if (!StgReadQualityEntryPath(ctx, key, path, kStgQualityTextChars)) return;
  MakeCompanionPath(ctx, path, companion);
  WCHAR name[kStgQualityTextChars] = {};
  StgReadQualityName(companion[0] ? companion : nullptr, EnvGetLanguageSectionName(ctx), name,
                     kStgQualityTextChars);
  SetUserSetName(ctx, name);
}

void StgUpgradeQualityFiles(DriverContext* ctx) {
  if (!ctx) return;
  // A refused push upgrades nothing, and is popped like any other: it is counted.
  if (!ItmPushSettings(ctx)) {
    ItmPopSettings(ctx, 1);
    return;
  }
  const int32_t count = StgGetQualityCount(ctx);
  for (int32_t i = 0; i < count; ++i) {
    StgApplyQualityVsq(ctx, i);
    StgApplyQuality(ctx, i);
    StgSaveQuality(ctx, i);
  }
  ItmPopSettings(ctx, 1);
}

int StgAddQualityEntry(const WCHAR* path, const WCHAR* name, DriverContext* ctx) {
  StgAppendQualityListEntry(ctx, path, name && name[0] ? name : kStgQualityNoName);
  return 1;
}

void StgAppendQualityListEntry(DriverContext* ctx, const WCHAR* path, const WCHAR* name) {
  if (!ctx) return;
  const int32_t n = StgGetQualityCount(ctx);
  if (n == INT32_MAX) return;
  WCHAR key[kKeyChars], name_key[kKeyChars], count[16];
  StgFormatQualityKeyEx(key, kKeyChars, n, kStgQualityKeyPath);
  StgFormatQualityKeyEx(name_key, kKeyChars, n, kStgQualityKeyName);
  VxpFormatW(count, 16, u"%d", n + 1);
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  EnvIniWriteString(Section(ctx), key, path ? path : u"", ini);
  EnvIniWriteString(Section(ctx), name_key, name ? name : u"", ini);
  EnvIniWriteString(Section(ctx), kStgQualityCountKey, count, ini);
}

int StgReadQualityName(const WCHAR* file, const WCHAR* section, WCHAR* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return 0;
  buffer[0] = 0;
  if (!file || !file[0] || !section || !section[0]) return 0;
  EnvIniGetString(section, kStgQualityNameKey, u"", buffer,
                  static_cast<DWORD>(std::min(capacity, kStgQualityTextChars)), file);
  return 0;
}

void StgClearQualityList(DriverContext* ctx) {
  if (!ctx) return;
  EnvIniWriteString(Section(ctx), kStgQualityCountKey, u"0", EnvGetSettingsIniPath(ctx));
}
