// The driver's default presets and quality files: installing the lists a default settings file
// names, the copies of the defaults ini's install list, the rebuild of the preset list when the
// printer's options changed, and the one-time refresh a sheet starts.
//
// A listed file has two places: its listed path (the "source", where the driver puts the
// driver-directory file of the same name) and its data-folder copy with the extension "vsr"
// (the "target", which the list entry names). Default settings files may come from places
// every user can write, so the driver copies onto a listed path only inside its data folders.
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "common/base/context.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_page_tables.h"
#include "common/model/mdl_transact.h"
#include "common/store/env_file.h"
#include "common/store/env_log.h"
#include "common/store/env_msgbox.h"
#include "common/store/env_os.h"
#include "common/store/env_path_expand.h"
#include "common/store/env_paths.h"
#include "common/store/env_prndata.h"
#include "common/store/stg_device.h"
#include "common/store/stg_preset_rules.h"
#include "common/store/stg_presets.h"
#include "common/store/stg_quality.h"
#include "common/store/stg_settings_file.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/setup/common/inst_install.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

constexpr WCHAR kPresetRefreshKey[] = u"PresetRefresh";
constexpr WCHAR kPackInstallDoneKey[] = u"PackInstallDone";
constexpr size_t kNameChars = 260;        // "setname", "setcomment", "qualityname"
constexpr size_t kCompareChars = 8;       // file names agreeing in 8 characters are one preset
constexpr DWORD kReadChars = 260;         // InstReadIniString's buffer

// What a list installer walks.
struct ListKind {
  const WCHAR* countKey;
  const WCHAR* entryKey;   // formatted with the entry number
  const WCHAR* doneKey;
  uint32_t fileClass;      // the class a data-folder copy is rewritten in
};
constexpr ListKind kPresetList = {u"NumDeficonfiles", u"Deficonfiles%u", u"DrvInstPresetDone",
                                  kStgFilePreset};
constexpr ListKind kQualityList = {u"NumDefqualityfiles", u"Defqualityfiles%u",
                                   u"DrvInstQualityDone", kStgFileQuality};

bool HasDrive(const WCHAR* path) {
  return path && ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')) &&
         path[1] == u':';
}

WCHAR Upper(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - 32) : c; }

// 1 when a and b agree in their first count characters without regard to case (shorter
// strings compare whole, as the C library's counted comparison does).
bool SameStart(const WCHAR* a, const WCHAR* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
    if (!a[i]) return true;
  }
  return true;
}

// The number of listed files; 0 when the key is absent or 0, at most kInstMaxListEntries.
uint32_t ListedCount(const WCHAR* file, const WCHAR* language, const WCHAR* key) {
  const UINT n = EnvIniGetInt(language, key, kInstNoCount, file);
  if (n == kInstNoCount) return 0;
  return n > kInstMaxListEntries ? kInstMaxListEntries : n;
}

// Entry i of a list read and expanded into path; false when it is missing, empty or does not
// name a file with a 1-3 character extension.
bool ReadListedPath(const WCHAR* file, const WCHAR* language, const WCHAR* entry_key,
                    uint32_t i, WCHAR (&path)[kEnvPathChars], DriverContext* ctx) {
  WCHAR key[kInstIndexKeyChars];
  path[0] = 0;
  if (VxpFormatW(key, kInstIndexKeyChars, entry_key, i) < 0) return false;
  EnvIniGetString(language, key, u"", path, kEnvPathChars, file);
  return path[0] && EnvExpandDriverFilePath(path, kEnvPathChars, ctx);
}

// 1 when path names a file directly in the driver directory (the shipped files).
bool IsDriverDirFile(const WCHAR* path, DriverContext* ctx) {
  WCHAR driver_file[kEnvPathChars];
  const WCHAR* dir = EnvGetDriverDirectory(ctx);
  return dir &&
         VxpFormatW(driver_file, kEnvPathChars, u"%s%s", dir, EnvGetFileNamePart(path)) >= 0 &&
         VxpWcsCmpNoCase(driver_file, path) == 0;
}

// Writes the data-folder copy from the listed file in the current format. A listed file that
// is missing is not read: the settings reader would create it empty wherever the list points,
// and the copy would then hold the current settings instead of the preset.
void RewriteTarget(const WCHAR* target, const WCHAR* source, uint32_t file_class,
                   DriverContext* ctx) {
  if (EnvFileExists(source)) StgCopyPresetFile(target, source, file_class, ctx);
}

// Puts the driver-directory file onto the listed path and the data-folder copy into the
// current format. 0 when the listed path could not be given the file while the data-folder
// copy already existed.
int PlaceListedFile(const WCHAR* source, const WCHAR* target, uint32_t flags, uint32_t file_class,
                    DriverContext* ctx) {
  const WCHAR* name = EnvGetFileNamePart(source);
  bool source_failed = false;
  if (InstIsDataFolderTarget(ctx, source, nullptr, 0)) {
    // The copy answers 0 also when the listed file is already up to date: only a listed path
    // left without its file counts as a failure.
    int copied = EnvCopyDriverFile(source, name, kEnvCopyIfNewer, ctx);
    if (!copied && (flags & kInstMarkDone))
      copied = EnvCopyDriverFile(source, name, kEnvCopyIfNewer, ctx);
    source_failed = !copied && !EnvFileExists(source);
  } else if (!IsDriverDirFile(source, ctx)) {
    EnvLogNote(ctx, "install", source);   // a listed path outside the data folders: not written
  }
  if (!EnvFileExists(target)) {
    if (flags & kInstMarkDone) EnvCopyDriverFile(target, name, kEnvCopyIfMissing, ctx);
    if (!StgHasVstVersion(target, ctx)) RewriteTarget(target, source, file_class, ctx);
    return 1;
  }
  if (!(flags & kInstKeepExisting)) RewriteTarget(target, source, file_class, ctx);
  return source_failed ? 0 : 1;
}

// Adds one listed preset (target) to the printer's list under the installer's flags. False
// when the list is full and the walk stops.
bool AddPresetEntry(const WCHAR* source, const WCHAR* target, const WCHAR* language, uint32_t i,
                    uint32_t flags, int32_t& count, int32_t old_count,
                    const InstPresetEntry* old_list, DriverContext* ctx) {
  WCHAR name[kNameChars] = {};
  WCHAR comment[kNameChars] = {};
  EnvIniGetString(language, u"setname", u"", name, kNameChars, source);
  EnvIniGetString(language, u"setcomment", u"", comment, kNameChars, source);
  const uint32_t add_flags = flags & kInstCheckRules;
  if (flags & kInstCheckRules) {
    if (!StgIsPresetEnabledForDriver(source, ctx) || !StgEvalPresetCondition(source, ctx) ||
        !StgIsPresetWithoutStamp(source, ctx))
      return true;
    if (flags & kInstMarkDone) {
      if (count + 1 > kStgPresetEntries) return false;
      StgAddPresetEntryIfAllowed(target, name, comment, add_flags, ctx);
      ++count;
    } else {
      int32_t index = 0;
      // The rebuild's pass: never the first listed file, and nothing the old list named.
      if (InstFindPresetInList(EnvGetFileNamePart(target), old_count, old_list, &index) ||
          i == 1 || !(flags & kInstKeepList))
        return true;
      if (count + 1 > kStgPresetEntries) return false;
      StgAddPresetEntryIfAllowed(target, name, comment, add_flags, ctx);
      ++count;
      if (!StgCheckVstHeader(target, EnvGetPrinterName(ctx), kStgFileRead | kStgFilePreset, 0,
                             ctx, nullptr, nullptr, 0, nullptr, 0))
        RewriteTarget(target, source, kStgFilePreset, ctx);
    }
  } else if (StgIsPresetEnabledForDriver(source, ctx)) {
    if (count + 1 > kStgPresetEntries) return false;
    StgAddPresetEntryIfAllowed(target, name, comment, add_flags, ctx);
    ++count;
  }
  if (flags & kInstRewriteTarget) RewriteTarget(target, source, kStgFilePreset, ctx);
  return true;
}

// The walk both list installers share; add_entry handles flag kInstAddEntries and answers
// false to stop the walk.
template <typename AddEntry>
int WalkList(const ListKind& kind, const WCHAR* file, const WCHAR* language, uint32_t flags,
             DriverContext* ctx, AddEntry add_entry) {
  const uint32_t n = ListedCount(file, language, kind.countKey);
  if (n == 0) return 1;
  if (!HasDrive(EnvGetSettingsIniPath(ctx))) return 0;
  int result = 1;
  for (uint32_t i = 1; i <= n; ++i) {
    WCHAR source[kEnvPathChars];
    if (!ReadListedPath(file, language, kind.entryKey, i, source, ctx)) continue;
    WCHAR target[kEnvPathChars] = {};
    if (!EnvMakeDataFolderVsrPath(target, source, kEnvPathChars, ctx)) continue;
    // A full list stops the walk: nothing after it is copied either.
    if ((flags & kInstAddEntries) && !add_entry(source, target, i)) break;
    if (flags & kInstCopyFiles)
      result = PlaceListedFile(source, target, flags, kind.fileClass, ctx);
    if (flags & kInstDeleteTarget) EnvDeleteFile(target);
  }
  // The mark goes only into a default file the driver or its data folders hold.
  if ((flags & kInstMarkDone) && result != 0) {
    if (IsDriverDirFile(file, ctx) || InstIsDataFolderTarget(ctx, file, nullptr, 0))
      EnvIniWriteString(language, kind.doneKey, u"1", file);
    else
      EnvLogNote(ctx, "install", file);
  }
  return result;
}

// The driver's file name placed for use: an absolute name refreshed from the driver directory
// in place, otherwise the driver directory's own file (NT 5 and later) or a copy in the system
// directory. False when no path can be made.
bool PlaceDriverFile(const WCHAR* name, WCHAR (&path)[kEnvPathChars], DriverContext* ctx) {
  path[0] = 0;
  if (!name || !name[0]) return false;
  if (HasDrive(name)) {
    EnvCopyDriverFile(name, nullptr, kEnvCopyIfNewer, ctx);
    return VxpWcsCopy(path, kEnvPathChars, name) != 0;
  }
  if (EnvIsNt5OrLater()) {
    if (!VxpWcsCopy(path, kEnvPathChars, name)) return false;
    EnvResolveDriverDirPath(path, kEnvPathChars, ctx);
    return HasDrive(path);
  }
  EnvCopyDriverFileToSystemDir(name, nullptr, kEnvCopyIfNewer, ctx);
  EnvMakeSystemDirPath(path, kEnvPathChars, name);
  return path[0] != 0;
}

// A path with a ".." part.
bool ClimbsUp(const WCHAR* path) {
  for (const WCHAR* p = path; *p; ++p) {
    const bool starts = p == path || p[-1] == u'\\' || p[-1] == u'/';
    if (starts && p[0] == u'.' && p[1] == u'.' && (!p[2] || p[2] == u'\\' || p[2] == u'/'))
      return true;
  }
  return false;
}

// Puts the whole settings buffer back when it goes out of scope.
class SettingsCopy {
 public:
  explicit SettingsCopy(DriverContext* ctx) : ctx_(ctx), size_(DmGetSettingsSize()) {
    copy_.reset(new (std::nothrow) uint8_t[size_]);
    if (copy_) std::memcpy(copy_.get(), ctx_->settings, size_);
  }
  SettingsCopy(const SettingsCopy&) = delete;
  SettingsCopy& operator=(const SettingsCopy&) = delete;
  ~SettingsCopy() {
    if (copy_) std::memcpy(ctx_->settings, copy_.get(), size_);
  }
  bool Taken() const { return copy_ != nullptr; }

 private:
  DriverContext* ctx_;
  size_t size_;
  std::unique_ptr<uint8_t[]> copy_;
};

// Marks the one-time refresh done, in the settings ini and in printer data.
void MarkRefreshDone(DriverContext* ctx) {
  EnvIniWriteString(EnvGetPrinterSectionName(ctx), kPresetRefreshKey, u"1",
                    EnvGetSettingsIniPath(ctx));
  const DWORD done = 1;
  EnvSetPrinterDataBinary(ctx->printer, &done, sizeof done, kPresetRefreshKey);
}

}  // namespace

int InstAddDefaultPresets(const WCHAR* default_file, const WCHAR* language, uint32_t flags,
                          DriverContext* ctx, int32_t old_count, const InstPresetEntry* old_list) {
  if (!default_file || !language || !ctx || !ctx->work) return 0;
  // Cleared before the count is read: a default file listing nothing leaves an empty list.
  if ((flags & kInstAddEntries) && !(flags & kInstKeepList) &&
      !((flags & kInstMarkDone) && (flags & kInstCheckRules)))
    PgClearPresetList(ctx);
  int32_t count = StgGetPresetCount(ctx);
  return WalkList(kPresetList, default_file, language, flags, ctx,
                  [&](const WCHAR* source, const WCHAR* target, uint32_t i) {
                    return AddPresetEntry(source, target, language, i, flags, count, old_count,
                                          old_list, ctx);
                  });
}

int InstAddDefaultQualityFiles(const WCHAR* default_file, const WCHAR* language, uint32_t flags,
                               DriverContext* ctx) {
  if (!default_file || !language || !ctx || !ctx->work) return 0;
  if (flags & kInstAddEntries) StgClearQualityList(ctx);
  return WalkList(kQualityList, default_file, language, flags, ctx,
                  [&](const WCHAR* source, const WCHAR* target, uint32_t) {
                    WCHAR name[kNameChars] = {};
                    StgReadQualityName(source, language, name, kNameChars);
                    StgAddQualityEntry(target, name, ctx);
                    if (flags & kInstRewriteTarget)
                      RewriteTarget(target, source, kStgFileQuality, ctx);
                    return true;
                  });
}

int InstFindPresetInList(const WCHAR* file_name, int32_t count, const InstPresetEntry* list,
                         int32_t* index) {
  if (!file_name || !file_name[0] || !list) return 0;
  if (count > kInstOldPresetEntries) count = kInstOldPresetEntries;
  for (int32_t i = 0; i < count; ++i) {
    if (SameStart(EnvGetFileNamePart(list[i].path), file_name, kCompareChars)) {
      if (index) *index = i;
      return 1;
    }
  }
  return 0;
}

int InstCopyDefaultFiles(DriverContext* ctx, uint32_t flags) {
  if (!ctx || !ctx->work || !ctx->modelRecord) return 0;
  InstSplitDefaultFiles(ctx);
  const WCHAR* language = EnvGetLanguageSectionName(ctx);
  WCHAR ini[kEnvPathChars];
  if (!language || !PlaceDriverFile(ctx->modelRecord->defaultsIniName, ini, ctx)) return 1;
  InstCopyInstallFiles(ini, language, ctx);
  WCHAR name[kEnvPathChars] = {};
  WCHAR vst[kEnvPathChars];
  if (InstGetDriverDefaultVst(name, kEnvPathChars, ctx) && PlaceDriverFile(name, vst, ctx)) {
    InstAddDefaultPresets(vst, language, flags | kInstCopyFiles, ctx, 0, nullptr);
    InstAddDefaultQualityFiles(vst, language, flags | kInstCopyFiles, ctx);
  }
  return 1;
}

int InstCopyInstallFiles(const WCHAR* ini, const WCHAR* language, DriverContext* ctx) {
  if (!ini || !language || !ctx || !ctx->work) return 0;
  const uint32_t n = ListedCount(ini, language, u"NumInstallfiles");
  int copied = 0;
  for (uint32_t i = 1; i <= n; ++i) {
    WCHAR key[kInstIndexKeyChars];
    WCHAR path[kEnvPathChars] = {};
    if (VxpFormatW(key, kInstIndexKeyChars, u"Installfiles%u", i) < 0) continue;
    EnvIniGetString(language, key, u"", path, kEnvPathChars, ini);
    if (!path[0] || !EnvExpandSystemPath(path, kEnvPathChars, ctx) || ClimbsUp(path)) continue;
    if (EnvCopyDriverFileEx(path, EnvGetFileNamePart(path), kEnvCopyIfNewer, ctx, kEnvTimeEqual))
      ++copied;
  }
  return copied;
}

int InstRebuildPresetList(DriverContext* ctx, int ask) {
  if (!ctx || !ctx->work) return 0;
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  const WCHAR* printer = EnvGetPrinterSectionName(ctx);
  const WCHAR* language = EnvGetLanguageSectionName(ctx);
  if (!ini || !printer || !language) return 0;
  std::unique_ptr<InstPresetEntry[]> old_list(new (std::nothrow)
                                                  InstPresetEntry[kInstOldPresetEntries]());
  if (!old_list) return 0;
  // The store holds 16 entries, whatever "Count" claims.
  int32_t old_count = StgGetPresetCount(ctx);
  if (old_count > kInstOldPresetEntries) old_count = kInstOldPresetEntries;
  for (int32_t i = 0; i < old_count; ++i) {
    InstPresetEntry& e = old_list[i];
    WCHAR key[kInstIndexKeyChars + 8];
    if (StgFormatPresetKey(key, std::size(key), i, kStgPresetKeyPath)[0])
      EnvIniGetString(printer, key, u"", e.path, std::size(e.path), ini);
    if (StgFormatPresetKey(key, std::size(key), i, kStgPresetKeyName)[0])
      EnvIniGetString(printer, key, u"", e.name, std::size(e.name), ini);
    if (StgFormatPresetKey(key, std::size(key), i, kStgPresetKeyComment)[0])
      EnvIniGetString(printer, key, u"", e.comment, std::size(e.comment), ini);
    EnvMakeVsdPath(e.vsdPath, std::size(e.vsdPath), e.path);
  }

  WCHAR default_file[kEnvPathChars] = {};
  if (!InstGetPrinterDefaultVst(default_file, kEnvPathChars, ctx)) return 0;
  const UINT n = EnvIniGetInt(language, kPresetList.countKey, kInstNoCount, default_file);
  if (n == kInstNoCount) return 0;
  const uint32_t listed = n > kInstMaxListEntries ? kInstMaxListEntries : n;
  for (uint32_t j = 1; j <= listed; ++j) {
    WCHAR path[kEnvPathChars];
    if (!ReadListedPath(default_file, language, kPresetList.entryKey, j, path, ctx)) return 0;
  }

  int drops = 0;
  for (int32_t i = 0; i < old_count; ++i) {
    InstPresetEntry& e = old_list[i];
    if (!e.path[0]) continue;
    int length = 0;
    const WCHAR* ext = EnvGetFileExtension(e.path, &length);
    // Default presets are known by their "vsr" copies, in exact case.
    if (length == 3 && VxpWcsCmp(ext, u"vsr") == 0) {
      const WCHAR* twin = EnvGetFileNamePart(e.vsdPath);
      for (uint32_t j = 1; j <= listed; ++j) {
        WCHAR path[kEnvPathChars];
        if (!ReadListedPath(default_file, language, kPresetList.entryKey, j, path, ctx)) continue;
        if (VxpWcsCmpNoCase(twin, EnvGetFileNamePart(path)) != 0) continue;
        e.drop = !StgEvalPresetCondition(e.path, ctx) || !StgIsPresetWithoutStamp(e.path, ctx);
        break;
      }
    } else {
      e.drop = InstIsPresetFileUsable(e.path, ctx) == 0;
    }
    if (e.drop) ++drops;
  }
#if !defined(VRAX_BUILD_EXC)
  // The interface build has nobody to ask: presets that no longer fit always go.
  if (drops && ask && EnvWarningBoxOkCancel(ctx, nullptr, kInstMsgPresetsDropped) != IDOK)
    return 0;
#else
  (void)ask;
#endif

  PgClearPresetList(ctx);
  for (int32_t i = 0; i < old_count; ++i) {
    const InstPresetEntry& e = old_list[i];
    // The old list never held more than the 16 entries the add takes.
    if (!e.drop) (void)PgAddPresetEntry(ctx, e.path, e.name, e.comment);
  }
  return InstAddDefaultPresets(default_file, language,
                               kInstAddEntries | kInstCheckRules | kInstKeepList, ctx, old_count,
                               old_list.get()) != 0
             ? 1
             : 0;
}

int InstIsPresetFileUsable(const WCHAR* file, DriverContext* ctx) {
  if (!file || !ctx || !ctx->work || !ctx->settings) return 0;
  // The reader would create a missing file empty, which it then takes for another version's.
  if (!EnvFileExists(file)) return 1;
  SettingsCopy keep(ctx);
  if (!keep.Taken()) return 0;
  StgLoadSettingsFile(ctx->printer, file, kStgFilePreset | kStgFileQuiet, ctx);
  // A file from another version, or with locked values that differ, is not judged here.
  if (StgGetFileResult(ctx) & 1) return 1;
  const SettingControlEntry* entry = ItmFindMainControl(kItmId_vdmPresetNo);
  if (!entry) return 1;
  PageDesc* page = UiFindPage(ctx, static_cast<uint16_t>(entry->pageId));
  ControlDesc* control =
      page ? UiFindControl(ctx, page, static_cast<uint16_t>(entry->controlId)) : nullptr;
  if (!control || !control->feature) return 1;
  return MdlGetActiveAlertId(control->feature, ctx) > 0 ? 0 : 1;
}

void InstRefreshPresetsOnce(DriverContext* ctx, int mode) {
  if (!ctx || !ctx->work) return;
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  const WCHAR* printer = EnvGetPrinterSectionName(ctx);
  if (!ini || !printer) return;
  const UINT pack = EnvIniGetInt(printer, kPackInstallDoneKey, 0, ini) & 0xFF;
  if (mode == 2 && pack == 1) return;
  if (mode == 0 && (DmGetVdmBiDirect(ctx) == 1 || pack == 1)) mode = 1;
  if ((EnvIniGetInt(printer, kPresetRefreshKey, 0, ini) & 0xFF) != 0) return;
  if (mode == 1) {
    InstRebuildPresetList(ctx, 0);
    MarkRefreshDone(ctx);   // whatever the rebuild answered: the refresh is offered once
    return;
  }
  if ((mode != 0 && mode != 2) || EnvQueryTerminalServer(ctx->printer)) return;
  if (mode == 0) {
    ctx->work->presetsRefreshed = 1;
    EnvMessageBoxById(ctx, nullptr, kInstMsgCheckOptions, MB_ICONINFORMATION, MB_OK);
    UiRunSubDialog(ctx, nullptr, kInstOptionsPage, kInstOptionsDialogMode);
    ctx->work->presetsRefreshed = 0;
    // Left with Cancel: nothing is marked and the refresh is offered again.
    if (ctx->work->sheetApplyState != 1) return;
    StgSaveItems(ctx->printer, ctx, kStgClassDevice, kStgModeNormal);
  } else {
    EnvMessageBoxById(ctx, nullptr, kInstMsgCheckOptions, MB_ICONINFORMATION, MB_OK);
  }
  InstRebuildPresetList(ctx, 0);
  MarkRefreshDone(ctx);   // whatever the rebuild answered
}

int InstReadIniString(const WCHAR* file, const WCHAR* section, const WCHAR* key, WCHAR* buffer) {
  if (!buffer) return 0;
  buffer[0] = 0;
  if (!file || !section || !key) return 0;
  EnvIniGetString(section, key, u"", buffer, kReadChars, file);
  return buffer[0] ? 1 : 0;
}
