// The refresh of a printer's installed lists after a driver update, and the split of the
// combined default preset and quality files a driver may ship into the single files its
// default settings file lists.
//
// The split's targets are named by the default settings file, which may lie in a data folder
// every user can write: a target is written only inside the driver's data folders, and a
// section that does not fit the buffer whole is not written at all.
#include <memory>
#include <new>

#include "common/base/context.h"
#include "common/items/itm_stack.h"
#include "common/store/env_file.h"
#include "common/store/env_log.h"
#include "common/store/env_path_expand.h"
#include "common/store/env_paths.h"
#include "common/store/env_spooler.h"
#include "common/store/stg_device.h"
#include "common/store/stg_free_size.h"
#include "common/store/stg_presets.h"
#include "common/store/stg_quality.h"
#include "common/store/stg_stamps.h"
#include "ui64/setup/common/inst_install.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/profile.h"
#include "vxp/text.h"

namespace {

constexpr size_t kPath = kEnvPathChars;   // 261: a path and its terminator
constexpr DWORD kPathChars = 260;
constexpr size_t kSectionNameChars = kPath + 16;

// One kind of combined file: its index key, its count key and the sections each target takes
// from it before the language section.
struct CombinedKind {
  const WCHAR* index_format;
  const WCHAR* count_key;
  const WCHAR* sections[2];
};
constexpr CombinedKind kPresetFiles = {u"Deficonfiles%u", u"NumDeficonfiles",
                                       {u"condition", u"disable"}};
constexpr CombinedKind kQualityFiles = {u"Defqualityfiles%u", u"NumDefqualityfiles",
                                        {nullptr}};

// Entry index of kind from the default file's language section into value; false when missing.
bool ReadIndexed(const CombinedKind& kind, uint32_t index, const WCHAR* language,
                 const WCHAR* defaults, WCHAR (&value)[kPath]) {
  WCHAR key[kInstIndexKeyChars];
  value[0] = 0;
  if (VxpFormatW(key, kInstIndexKeyChars, kind.index_format, index) < 0) return false;
  return EnvIniGetString(language, key, u"", value, kPathChars, defaults) > 0;
}

// Copies section <name><file name of target> of the combined file as [name] into target.
void SplitSection(const WCHAR* name, const WCHAR* combined, const WCHAR* target,
                  WCHAR* buffer) {
  WCHAR section[kSectionNameChars];
  if (VxpFormatW(section, kSectionNameChars, u"%s%s", name, EnvGetFileNamePart(target)) < 0) return;
  const DWORD n = GetPrivateProfileSectionW(section, buffer, kInstSectionChars, combined);
  // size - 2 is the answer of a full buffer: a cut section is never written.
  if (n == 0 || n >= kInstSectionChars - 2) return;
  WritePrivateProfileSectionW(name, buffer, target);
}

void SplitKind(DriverContext* ctx, const CombinedKind& kind, const WCHAR* language,
               const WCHAR* defaults, WCHAR* buffer) {
  WCHAR combined[kPath];
  if (!ReadIndexed(kind, 0, language, defaults, combined)) return;
  EnvResolveDriverDirPath(combined, kPathChars, ctx);
  uint32_t count = EnvIniGetInt(language, kind.count_key, 0, defaults);
  if (count > kInstMaxListEntries) count = kInstMaxListEntries;
  for (uint32_t i = 1; i <= count; ++i) {
    WCHAR target[kPath], resolved[kPath];
    if (!ReadIndexed(kind, i, language, defaults, target)) continue;
    if (!EnvExpandDriverFilePath(target, kPathChars, ctx)) continue;
    if (!InstIsDataFolderTarget(ctx, target, resolved, kPath)) {
      EnvLogNote(ctx, "install", target);
      continue;
    }
    for (const WCHAR* name : kind.sections)
      if (name) SplitSection(name, combined, resolved, buffer);
    SplitSection(language, combined, resolved, buffer);
  }
}

}  // namespace

int InstRefreshInstalledLists(HANDLE, DriverContext* ctx) {
  if (!ctx) return 0;
  if (!EnvIsPrinterConnection(ctx)) StgSaveDeviceItemsAndFonts(ctx->printer, ctx);
  InstRefreshPrinterDefaultKeys(ctx);
  // Each list is rewritten in the current format; the settings stay as they were.
  using Upgrade = void (*)(DriverContext*);
  for (Upgrade upgrade : {StgUpgradePresetFiles, StgUpgradeQualityFiles, StgUpgradeStamps,
                          StgUpgradeFreeSizes}) {
    ItmPushSettings(ctx);
    upgrade(ctx);
    ItmPopSettings(ctx, 1);
  }
  return 1;
}

int InstSplitDefaultFiles(DriverContext* ctx) {
  if (!ctx) return 0;
  WCHAR defaults[kPath];
  if (!InstGetDriverDefaultVst(defaults, kPathChars, ctx)) return 1;
  EnvResolveDriverDirPath(defaults, kPathChars, ctx);
  const WCHAR* language = EnvGetLanguageSectionName(ctx);
  if (!language || !language[0]) return 1;
  std::unique_ptr<WCHAR[]> buffer(new (std::nothrow) WCHAR[kInstSectionChars]);
  if (!buffer) return 0;
  SplitKind(ctx, kPresetFiles, language, defaults, buffer.get());
  SplitKind(ctx, kQualityFiles, language, defaults, buffer.get());
  return 1;
}
