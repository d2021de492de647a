// The settings files: the item pass that moves the item table between the settings and one
// section of an ini file, its header and lock checks, the extension ranges, the loader with its
// after-load steps, the saver and the export text.
#include "common/store/stg_settings_file.h"

#include "common/base/context.h"
#include "common/items/cap_switches.h"
#include "common/items/dm_values.h"
#include "common/items/itm_ids.h"
#include "common/items/dm_defaults.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_convert.h"
#include "common/items/dm_item_rules.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_propagate.h"
#include "common/items/dm_validate.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_query.h"
#include "common/store/env_file.h"
#include "common/store/env_locks.h"
#include "common/store/env_memory.h"
#include "common/store/env_msgbox.h"
#include "common/store/env_paths.h"
#include "common/store/env_path_expand.h"
#include "common/store/stg_admin_locks.h"
#include "common/store/stg_free_size.h"
#include "common/store/stg_ini_image.h"
#include "common/store/stg_item_io.h"
#include "common/store/stg_presets.h"
#include "common/store/stg_quality.h"
#include "common/store/stg_stamps.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/errors.h"
#include "vxp/profile.h"
#include "vxp/text.h"

#include <cstdio>
#include <cstring>
#include <memory>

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


// ---- fixed values ---------------------------------------------------------------------------

namespace {

constexpr uint32_t kSectionBufferBytes = 32768;
constexpr uint32_t kWalkLastRowPlain = 1247;    // ids 1-1248
constexpr int64_t kPrivateFirstRow = 696;        // ids 697-914: bookkeeping and capability items
constexpr int64_t kPrivateLastRow = 913;
constexpr int64_t kNumericKeyRows = 34;          // rows whose nameless items go by their id
constexpr uint32_t kAuthLockFirstId = kItmId_vdmServerLogCode;
constexpr uint32_t kAuthLockLastId = kItmLastExtId;
constexpr uint32_t kVersionAbsent = 0xFFFF;
constexpr uint16_t kMsgFileMismatch = 10023;
constexpr uint16_t kMsgLockedDiffers = 12041;
constexpr uint32_t kMergeFlags = 0x10000008;
constexpr uint32_t kCustomMediaFirst = 1025;
constexpr uint32_t kCustomMediaLast = 1040;
constexpr uint8_t kPresetNoNone = 255;

uint32_t g_section_limit = 0;
int (*g_merge_hook)(DriverContext*, DEVMODEW*, uint32_t) = nullptr;

struct IdRange {
  uint32_t first;
  uint32_t last;
};

bool InRanges(uint32_t id, std::initializer_list<IdRange> ranges) {
  for (const IdRange& r : ranges)
    if (id >= r.first && id <= r.last) return true;
  return false;
}

uint32_t RowId(const SettingItem* row) { return static_cast<uint32_t>(row->id); }

bool HasDrive(const WCHAR* path) { return path && path[0] && path[1] == u':'; }

struct BlockFree {
  void operator()(char* p) const { EnvFreeMemory(p); }
};
using Block = std::unique_ptr<char, BlockFree>;

// Holds the global mutex for a scope.
class MutexScope {
 public:
  explicit MutexScope(DriverContext* ctx) : ctx_(ctx) { EnvLockGlobalMutex(ctx_); }
  ~MutexScope() { EnvUnlockGlobalMutex(ctx_); }
  MutexScope(const MutexScope&) = delete;
  MutexScope& operator=(const MutexScope&) = delete;

 private:
  DriverContext* ctx_;
};

// Gives a row the pass section and a key for one transfer; the row is the context's own copy.
class RowNameScope {
 public:
  RowNameScope(SettingItem* row, const WCHAR* section, const WCHAR* key)
      : row_(row), section_(row->section), key_(row->key) {
    row_->section = section;
    row_->key = key;
  }
  ~RowNameScope() {
    row_->section = section_;
    row_->key = key_;
  }
  RowNameScope(const RowNameScope&) = delete;
  RowNameScope& operator=(const RowNameScope&) = delete;

 private:
  SettingItem* row_;
  const WCHAR* section_;
  const WCHAR* key_;
};

// Sets an item's value for a scope and puts the old one back.
class ValueScope {
 public:
  ValueScope(DriverContext* ctx, uint32_t id, uint64_t value)
      : ctx_(ctx), id_(id), old_(ItmGetValue(ctx, id, nullptr)) {
    ItmSetValue(ctx_, id_, value);
  }
  ~ValueScope() { ItmSetValue(ctx_, id_, old_); }
  ValueScope(const ValueScope&) = delete;
  ValueScope& operator=(const ValueScope&) = delete;

 private:
  DriverContext* ctx_;
  uint32_t id_;
  uint64_t old_;
};

bool IsRead(uint32_t flags) { return (flags & kStgFileRead) != 0; }
bool IsWrite(uint32_t flags) { return (flags & kStgFileWrite) != 0; }

bool LockFeatureBuiltIn(const DriverContext* ctx) {
  return PgIsFeatureSupported(ctx, kPgFeatureAdminLocks, 0) != 0;
}

// The section a pass reads or writes, sanitised, into section (kWorkPathChars): the caller's
// when named (the printer-name buffer is then not looked at), else the one the flags pick. 0
// when the name is missing or does not fit.
int ChoosePassSection(DriverContext* ctx, uint32_t flags, WCHAR* section, const WCHAR* named) {
  const WCHAR* name;
  if (named) {
    name = named;
  } else if (IsRead(flags) && (flags & kStgFileLanguageSection)) {
    name = EnvGetLanguageSectionName(ctx);
  } else if (IsWrite(flags) && (flags & kStgFileLanguageSection)) {
    name = EnvGetPrinterName(ctx);
  } else if (IsRead(flags) && (flags & kStgFileLanguageDefaults)) {
    name = EnvGetLanguageSectionName(ctx);
  } else if (flags & kStgFileExport) {
    name = kStgExportSection;
  } else {
    name = EnvGetPrinterName(ctx);
  }
  if (!name || !VxpWcsCopy(section, kWorkPathChars, name)) return 0;
  StgSanitizeSectionName(section);
  return 1;
}

// A file the reader accepts: no NUL inside it, and the pass section made of empty lines,
// comments and key lines, its last line ended. Checked before any item is read, so a bad file
// changes nothing.
bool IsWellFormedSection(const char* image, uint32_t size, const char* view) {
  if (std::strlen(image) != size) return false;
  if (!view) return true;
  const char* end = image + size;
  const char* line = view;
  while (line < end && *line != '[') {
    const char* next = StgNextIniLine(line);
    const char* stop = next;
    bool ended = stop > line && stop[-1] == '\n';
    if (!ended) return false;  // cut inside the line
    bool blank = true;
    bool has_equals = false;
    for (const char* c = line; c < stop; ++c) {
      if (*c == '=') has_equals = true;
      if (*c != '\r' && *c != '\n' && *c != ' ' && *c != '\t') blank = false;
    }
    if (!blank && *line != ';' && !has_equals) return false;
    line = next;
  }
  return true;
}

void ShowWarning(DriverContext* ctx, uint16_t text_id, const WCHAR* path) {
#if defined(VRAX_BUILD_UI)
  EnvWarningBoxWithText(ctx, nullptr, text_id, path);
#else
  (void)ctx;
  (void)text_id;
  (void)path;
#endif
}

// ---- the stores the after-load steps and the saver use ------------------------------------------
// The custom-size, stamp and quality stores keep their entries in the settings ini; these are
// the points where a load stores and a save reloads what is selected. Each runs with the
// printer's own name in the printer-name buffer, as the stores read the list from there.

// The custom sizes and the stamp the loaded settings select become the stored entries.
void StoreSelectedEntriesAfterLoad(DriverContext* ctx) {
  const int32_t out_slot = DmGetOutPaperFreeSizeSlot(ctx);
  if (out_slot >= 0) {
    StgSaveFreeSize(ctx, out_slot);
    StgGetFreeSizeFromItems(ctx, out_slot);
  }
  const int32_t paper_slot = DmGetPaperFreeSizeSlot(ctx);
  if (paper_slot >= 0) {
    StgGetFreeSizeFromSrcItems(ctx, paper_slot);
    StgPutFreeSizeToItems(ctx, paper_slot);
    StgSaveFreeSize(ctx, paper_slot);
  }
  int32_t stamp = DmGetSelectedStampIndex(ctx);
  if (stamp >= 0) {
    // A stamp beyond the list joins it as the next one.
    const int32_t count = StgGetStampCount(ctx);
    if (stamp >= count) {
      stamp = count;
      ItmSetValue(ctx, kItmId_vdmWmID, static_cast<uint64_t>(count));
    }
    StgSaveStamp(ctx, stamp);
  }
}

// The quality settings of the loaded file become the selected user macro's entry.
void StoreSelectedQualityAfterLoad(DriverContext* ctx) {
  const int32_t macro = DmGetUserMacroIndex(ctx);
  if (macro >= 0) StgSaveQuality(ctx, macro);
}

// The file carries the stored forms of what is selected, not what the sheets left in the items.
void ReloadSelectedEntriesBeforeSave(DriverContext* ctx) {
  const int32_t paper_slot = DmGetPaperFreeSizeSlot(ctx);
  if (paper_slot >= 0) StgLoadFreeSizeSrc(ctx, paper_slot);
  const int32_t out_slot = DmGetOutPaperFreeSizeSlot(ctx);
  if (out_slot >= 0) StgLoadFreeSize(ctx, out_slot);
  const int32_t stamp = DmGetSelectedStampIndex(ctx);
  if (stamp >= 0) StgSelectStamp(ctx, stamp);
  const int32_t macro = DmGetUserMacroIndex(ctx);
  if (macro >= 0) StgApplyQuality(ctx, macro);
}

// A quality file whose header did not match is rebuilt from the driver's own copy (same name,
// extension "vsq", in the driver directory); the current settings stay as they are. Without a
// driver copy there is nothing to rebuild from: the copy would write the current settings as
// the entry and leave an empty file in the driver directory.
void RebuildQualityFile(const WCHAR* path, DriverContext* ctx) {
  WCHAR source[kEnvPathChars] = {};
  if (!EnvMakeDriverDirVsqPath(source, path, kEnvPathChars, ctx) || !source[0] ||
      !EnvFileExists(source))
    return;
  StgCopyPresetFile(path, source, kStgFileQuality, ctx);
}

int MergeLoadedSettings(DriverContext* ctx) {
  DEVMODEW* devmode = nullptr;  // the context's own settings
  if (g_merge_hook) return g_merge_hook(ctx, devmode, kMergeFlags);
  return DmMergeDevmode(ctx, devmode, kMergeFlags);
}

}  // namespace

// ---- the printer-name buffer -------------------------------------------------------------------

static_assert(sizeof(WorkBlock::printerName) / sizeof(WCHAR) == kWorkPathChars);

StgPrinterNameScope::StgPrinterNameScope(DriverContext* ctx, const WCHAR* name) : ctx_(ctx) {
  if (!ctx || !ctx->work || !name) return;
  static_assert(sizeof(saved_) == sizeof(WorkBlock::printerName));
  if (VxpWcsNLen(name, kWorkPathChars) >= static_cast<size_t>(kWorkPathChars)) return;
  WCHAR incoming[kWorkPathChars] = {};
  VxpWcsCopy(incoming, kWorkPathChars, name);  // name may point into the buffer itself
  std::memcpy(saved_, ctx->work->printerName, sizeof(saved_));
  std::memcpy(ctx->work->printerName, incoming, sizeof(incoming));
  ok_ = active_ = true;
}

StgPrinterNameScope::~StgPrinterNameScope() { Restore(); }

void StgPrinterNameScope::Restore() {
  if (!active_) return;
  std::memcpy(ctx_->work->printerName, saved_, sizeof(saved_));
  active_ = false;
}

// ---- item filters ----------------------------------------------------------------------------

int StgIsNonHeaderItem(const SettingItem* row) {
  if (!row || row->id == 0) return 0;
  return DmIsInValueSet(kDmSetHeaderItems, static_cast<int32_t>(row->id)) ? 0 : 1;
}

int StgIsPlainReadItem(const SettingItem* row) {
  if (!row || row->id == 0) return 0;
  const uint32_t id = RowId(row);
  if (DmIsInValueSet(kDmSetHeaderItems2, static_cast<int32_t>(id))) return 0;
  // vdmDiskSpace (681) is read although a plain write leaves it out.
  return InRanges(id, {{kItmId_vdmIniFileName, 914},
                       {kItmId_wdmDriverVersion, kItmId_wdmMedia16NameCharSet},
                       {kItmId_vdmServerLogCode, kItmLastExtId},
                       {kItmId_vdmJOBPassword, kItmId_vdmStoredPassword},
                       {kItmId_vdmPausePrintFileName, kItmId_vdmSavePrintPassword},
                       {kItmId_vdmPrintAndSavePassword, kItmId_vdmPrintAndSaveFileName}})
             ? 0
             : 1;
}

int StgIsNotAuthCredentialItem(const SettingItem* row) {
  if (!row || row->id == 0) return 0;
  return InRanges(RowId(row),
                  {{kItmId_wdmAuthenticationPassword, kItmId_wdmChkAuthenticationNetworkKey}})
             ? 0
             : 1;
}

int StgIsNotJobNotifySupportItem(const SettingItem* row) {
  if (!row || row->id == 0) return 0;
  return InRanges(RowId(row), {{kItmId_vdmSupportFunc2SelectJobComplete,
                                kItmId_vdmSupportFunc2SelectJobErr}})
             ? 0
             : 1;
}

int StgIsNotJobNotifyItem(const SettingItem* row) {
  if (!StgIsNotJobNotifySupportItem(row)) return 0;
  return InRanges(RowId(row),
                  {{kItmId_vdmFunc2SelectJobComplete, kItmId_vdmFunc2SelectJobErr}})
             ? 0
             : 1;
}

int StgIsNotLockInfoItem(uint32_t id) {
  if (id == 0) return 0;
  return InRanges(id, {{kItmId_wdmLock000Info, kItmId_wdmLock015Info}}) ? 0 : 1;
}

int StgIsNotStoredJobItem(const SettingItem* row) {
  if (!row || row->id == 0) return 0;
  return InRanges(RowId(row), {{kItmId_vdmJOBPassword, kItmId_vdmStoredPassword},
                               {kItmId_vdmPausePrintFileName, kItmId_vdmSavePrintPassword},
                               {kItmId_vdmDiskSpace, kItmId_vdmPrintAndSaveFileName}})
             ? 0
             : 1;
}

int StgIsAuthLockFileItem(uint32_t id) {
  // Id 0 counts too, as the other filters' "no item" never reaches here.
  return (id == 0 || id == kItmId_vdmLockInfoLockInfo ||
          InRanges(id, {{kItmId_vdmLock000InfoBitDefault, kItmId_vdmLockDstResolutionBoth}}))
             ? 1
             : 0;
}

int StgIsSecretItem(uint32_t id) {
  for (uint32_t secret : kStgSecretItemIds)
    if (secret == id) return 1;
  return 0;
}

// ---- header ------------------------------------------------------------------------------------

StgHeaderKeys StgHeaderKeysOf(uint32_t flags) {
  if (flags & (kStgFileStamp | kStgFileFreeSize)) return StgHeaderKeys::kVersionOnly;
  if (flags & (kStgFileFreeSizeSrc | kStgFileLanguageDefaults)) return StgHeaderKeys::kNone;
  return StgHeaderKeys::kAll;
}

int StgIsSameVersionSeries(uint16_t a, uint16_t b) { return a / 100 == b / 100 ? 1 : 0; }

int StgHasVstVersion(const WCHAR* path, DriverContext* ctx) {
  if (!HasDrive(path) || !ctx) return 0;
  return EnvIniGetInt(EnvGetPrinterName(ctx), kStgVstVersionKey, kVersionAbsent, path) !=
                 kVersionAbsent
             ? 1
             : 0;
}

int StgWriteVstHeader(const WCHAR* path, char* image, uint32_t capacity, DriverContext* ctx,
                      const WCHAR* section, uint32_t* position, int version_only) {
  if (!ctx || !ctx->modelRecord) return 0;
  struct Key {
    const WCHAR* name;
    uint32_t value;
  };
  const Key keys[] = {
      {kStgVstVersionKey, ctx->modelRecord->devmodeVersion},
      {kStgVstMachineKey, ctx->modelRecord->modelNumber},
      {kStgVstLanguageKey, static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmLanguageID, nullptr))},
      {kStgVstOSKindKey, static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmOSKind, nullptr))},
  };
  const size_t count = version_only ? 1 : 4;
  for (size_t i = 0; i < count; ++i) {
    WCHAR text[16];
    char narrow[16];
    std::snprintf(narrow, sizeof(narrow), "%u", keys[i].value);
    for (size_t c = 0; c < sizeof(narrow); ++c) text[c] = static_cast<WCHAR>(narrow[c]);
    if (image) {
      if (!StgAppendIniImageKey(position, keys[i].name, text, image, capacity)) return 0;
    } else if (!HasDrive(path) || !EnvIniWriteString(section, keys[i].name, text, path)) {
      return 0;
    }
  }
  return 1;
}

int StgCheckVstHeader(const WCHAR* path, const WCHAR* section, uint32_t flags, int show_warning,
                      DriverContext* ctx, const char* section_view, char* write_image,
                      uint32_t write_capacity, uint32_t* cursor, int same_series) {
  if (!ctx || !ctx->modelRecord) return 0;
  uint32_t local_cursor = 0;
  if (!cursor) cursor = &local_cursor;
  auto read_key = [&](const WCHAR* key) -> uint32_t {
    if (section_view)
      return static_cast<uint32_t>(StgReadIniImageInt(key, kVersionAbsent, section_view, cursor));
    return EnvIniGetInt(section, key, kVersionAbsent, path);
  };
  const uint32_t driver_version = ctx->modelRecord->devmodeVersion;
  auto convert_if_older = [&](uint32_t version) {
    if (version >= 300 && driver_version >= 300 &&
        DmCompareVersion(version, driver_version) == kDmVersionUpgradable) {
      DmRunConvertScript(version, driver_version, ctx);
    }
  };
  const bool read = IsRead(flags);
  const StgHeaderKeys keys = StgHeaderKeysOf(flags);
  if (keys == StgHeaderKeys::kVersionOnly) {
    if (read && !(flags & kStgFileLanguageSection)) {
      const uint32_t version = read_key(kStgVstVersionKey);
      if (version != kVersionAbsent) convert_if_older(version);
    }
    if (!read && write_image)
      return StgWriteVstHeader(path, write_image, write_capacity, ctx, section, cursor, 1);
    return 1;
  }
  if (keys == StgHeaderKeys::kNone) return 1;
  if (!read) {
    if (!write_image) return 1;
    return StgWriteVstHeader(path, write_image, write_capacity, ctx, section, cursor, 0);
  }
  if (flags & kStgFileLanguageSection) return 1;
  const uint32_t version = read_key(kStgVstVersionKey);
  const uint32_t machine = read_key(kStgVstMachineKey);
  const uint32_t language = read_key(kStgVstLanguageKey);
  const auto own_language =
      static_cast<uint16_t>(ItmGetValue(ctx, kItmId_vdmLanguageID, nullptr));
  bool match = version != kVersionAbsent && machine != kVersionAbsent &&
               language != kVersionAbsent && machine == ctx->modelRecord->modelNumber &&
               static_cast<uint16_t>(language) == own_language;  // 16 bits, as files always had
  if (match) {
    match = same_series ? StgIsSameVersionSeries(static_cast<uint16_t>(version),
                                                 static_cast<uint16_t>(driver_version)) != 0
                        : version == driver_version;
  }
  if (match) {
    convert_if_older(version);
    return 1;
  }
  if (show_warning && !(flags & kStgFileQuality)) ShowWarning(ctx, kMsgFileMismatch, path);
  return 0;
}

// ---- lock check -----------------------------------------------------------------------------------

namespace {

struct LockedItem {
  uint32_t id;
  int (*lock)(DriverContext*);
};
constexpr LockedItem kLockedItems[] = {
    {kItmId_dmDefaultSource, StgGetVdmLock000InfoBitTray},
    {kItmId_vdmMediaType, StgGetVdmLock000InfoBitMedia},
    {kItmId_vdmFuncSelectNup, StgGetVdmLock000InfoBitNupKind},
    {kItmId_vdmNUPPOSTKind, StgGetVdmLock000InfoBitNupKind},
    {kItmId_vdmPrnMethod, StgGetVdmLock000InfoBitPrintType},
    {kItmId_vdmFuncSelectDuplex, StgGetVdmLock000InfoBitDuplex},
    {kItmId_dmColor, StgGetVdmLock001InfoBitColor},
    {kItmId_vdmDstResolutionBoth, StgGetVdmLock000InfoBitResolution},
    {kItmId_vdmDstResolutionW, StgGetVdmLock000InfoBitResolution},
    {kItmId_vdmDstResolutionH, StgGetVdmLock000InfoBitResolution},
};

}  // namespace

int StgCheckLockedItemInFile(DriverContext* ctx, const WCHAR* path, const WCHAR* section,
                             const WCHAR* key, uint32_t item_id) {
  const LockedItem* item = nullptr;
  for (const LockedItem& l : kLockedItems)
    if (l.id == item_id) item = &l;
  if (!item || !item->lock(ctx)) return 1;
  WCHAR text[kWorkPathChars] = {};
  if (!key || EnvIniGetString(section, key, u"", text, kWorkPathChars - 1, path) == 0) return 0;
  const auto in_file = static_cast<int32_t>(VxpWcsToLong(text, nullptr, 10));
  if (item_id == kItmId_vdmNUPPOSTKind && StgGetVdmLock000InfoBitNupKindAll(ctx))
    return in_file >= 1 && in_file <= 4 ? 1 : 0;
  const auto current = static_cast<int32_t>(
      static_cast<uint32_t>(ItmGetValue(ctx, item_id, nullptr)));
  return in_file == current ? 1 : 0;
}

int StgCheckLockedItemsInFile(DriverContext* ctx, const WCHAR* path, const WCHAR* section,
                              uint32_t) {
  for (const LockedItem& l : kLockedItems) {
    if (!StgCheckLockedItemInFile(ctx, path, section, ItmGetName(ctx, l.id), l.id)) {
      ShowWarning(ctx, kMsgLockedDiffers, path);
      return 0;
    }
  }
  return 1;
}

// ---- the item pass ---------------------------------------------------------------------------------

namespace {

// Steps 1-4 of the walk: the class and header filters on the table's row.
bool PassesClassFilters(const SettingItem* row, uint32_t flags) {
  const uint64_t state = row->stateBits;
  if (flags & kStgFilePreset) {
    const bool preset_only = IsRead(flags) || (flags & kStgFileAcceptPlain) ||
                             (flags & kStgFileLanguageSection);
    if (preset_only && !(state & kItmStatePresetMask)) return false;
  }
  if ((flags & kStgFileQuality) && !(state & kItmStateQualityMask)) return false;
  if (flags & kStgFileStamp) {
    if (!(state & kItmStateStampMask)) return false;
  } else if (IsWrite(flags) &&
             InRanges(RowId(row), {{kItmId_wdmWmLinePitch, kItmId_wdmWmSecretPattern}})) {
    return false;
  }
  if ((flags & kStgFileLanguageDefaults) && !StgIsNonHeaderItem(row)) return false;
  return true;
}

// Steps 6-11: the filters on the item carried.
bool PassesItemFilters(DriverContext* ctx, SettingItem* row, uint32_t flags) {
  UcfFileItemRecord record{row, 0};
  UiRaiseUcfEvent(ctx, kUcfEvFileItem, &record);
  if (record.exclude) return false;
  if ((flags & kStgFileArea3Only) && ItmDescArea(row->descriptor) != 3) return false;
  if ((flags & kStgFileExtension) && !StgIsExtensionFileItem(row) &&
      !StgIsCustomMediaDataItem(ctx, row))
    return false;
  if (StgIsPlainRead(flags) && (!StgIsPlainReadItem(row) || !StgIsNotJobNotifySupportItem(row)))
    return false;
  if ((flags & kStgFileExport) && !(row->stateBits & kItmStatePresetMask)) return false;
  if (!StgIsNotAuthCredentialItem(row)) return false;
  if ((flags & kStgFileLanguageDefaults) && !StgIsNotJobNotifyItem(row)) return false;
  if (LockFeatureBuiltIn(ctx) && !StgIsNotLockInfoItem(RowId(row))) return false;
  if (StgIsPlainWrite(flags) && !StgIsNotStoredJobItem(row)) return false;
  // Passwords and keys never go into a file other users may read, nor come from one.
  if (StgIsSecretItem(RowId(row))) return false;
  return true;
}

#if !defined(VRAX_BUILD_UI)
// The watermark tile items travel with the stamps outside the settings sheets.
void PutTileItemsIntoStampClass(DriverContext* ctx) {
  for (uint32_t id = kItmId_wdmWmLinePitch; id <= kItmId_wdmWmSecretPattern; ++id) {
    SettingItem* row = ItmFindById(ctx, id);
    if (row) row->stateBits = (row->stateBits & ~kItmStateStampMask) | kItmStateStamp;
  }
}
#endif

uint32_t SectionCapacity() { return g_section_limit ? g_section_limit : kSectionBufferBytes; }

}  // namespace

int StgTransferSettingItems(HANDLE printer, const WCHAR* path, uint32_t flags,
                            DriverContext* ctx, const WCHAR* named_section) {
  if (!ctx || !ctx->work || !ctx->itemTable) return 0;
  StgSetFileResult(ctx, kStgFileOk);
  if (!HasDrive(path)) return 0;
  WCHAR section[kWorkPathChars] = {};
  if (!ChoosePassSection(ctx, flags, section, named_section)) return 0;
  const bool read = IsRead(flags);
  const bool write = !read && IsWrite(flags);
#if !defined(VRAX_BUILD_UI)
  if (flags & kStgFileStamp) PutTileItemsIntoStampClass(ctx);
#endif

  Block image;
  const char* view = nullptr;
  uint32_t cursor = 0;
  if (read) {
    uint32_t size = 0;
    // A missing file is created empty here and then fails the header check.
    image.reset(StgReadWholeFile(path, &size));
    if (!image) {
      StgSetFileResult(ctx, kStgFileUnreadable);
      return 0;
    }
    view = StgFindIniImageSection(section, image.get());
    if (!IsWellFormedSection(image.get(), size, view)) {
      if (!(flags & kStgFileQuiet) && !(flags & kStgFileQuality))
        ShowWarning(ctx, kMsgFileMismatch, path);
      StgSetFileResult(ctx, kStgFileHeaderMismatch);
      return 1;
    }
    // A file without the pass's section: every item reads its default from an empty section
    // instead of reading the whole file again per item.
    static const char kNoSection[] = "";
    if (!view) view = kNoSection;
  }
  Block buffer;
  uint32_t position = 0;
  const uint32_t capacity = SectionCapacity();
  if (write) {
    buffer.reset(static_cast<char*>(EnvAllocZeroed(static_cast<int32_t>(capacity))));
    if (!buffer) return 0;
    if (!StgAppendIniImageSection(&position, section, buffer.get(), capacity)) {
      StgSetFileResult(ctx, ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
  }

  uint32_t* header_cursor = write ? &position : &cursor;
  if (!StgCheckVstHeader(path, section, flags, !(flags & kStgFileQuiet), ctx, view, buffer.get(),
                         capacity, header_cursor, 1)) {
    if (write) {
      StgSetFileResult(ctx, ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    StgSetFileResult(ctx, kStgFileHeaderMismatch);
    return 1;
  }
  if (StgIsPlainRead(flags) && StgIsAnyLockBitSet(ctx) &&
      !StgCheckLockedItemsInFile(ctx, path, section, flags)) {
    StgSetFileResult(ctx, kStgFileLockedDiffers);
    return 0;
  }

  SettingItem* rows = ctx->itemTable->rows;
  const auto count = static_cast<int16_t>(ctx->itemTable->count);
  const int64_t last_row = (flags & kStgFileExtension) ? count - 1 : kWalkLastRowPlain;
  const uint32_t size_base = (flags & kStgFileFreeSizeSrc) ? kItmId_wdmSrcFreeSizeName
                             : (flags & kStgFileFreeSize) ? kItmId_wdmFreeSizeName
                                                          : 0;
  int result = 1;
  for (int64_t r = 0; r <= last_row && r < count; ++r) {
    if (r >= kPrivateFirstRow && r <= kPrivateLastRow) continue;
    SettingItem* row = &rows[r];
    if (!PassesClassFilters(row, flags)) continue;
    if (size_base) {
      if (r >= 5) break;
      row = ItmFindById(ctx, size_base + static_cast<uint32_t>(r));
      if (!row) continue;
    }
    if (!PassesItemFilters(ctx, row, flags)) continue;
    WCHAR number[8];
    const WCHAR* key = row->refs ? row->refs->fieldName : nullptr;
    if (!key) {
      if (r >= kNumericKeyRows) continue;
      char narrow[8];
      std::snprintf(narrow, sizeof(narrow), "%u", RowId(row));
      for (size_t c = 0; c < sizeof(narrow); ++c) number[c] = static_cast<WCHAR>(narrow[c]);
      key = number;
    }
    RowNameScope names(row, section, key);
    if (read) {
      if (StgReadItemFromIni(ctx, row, path, view, &cursor)) {
        row->stateBits = (row->stateBits & ~kItmStateChangedMask) | 1;
        ctx->work->settingsChanged = 1;
      } else {
        result = 0;
      }
      // A plain read never selects a preset.
      if (StgIsPlainRead(flags) && RowId(row) == kItmId_vdmPresetNo)
        ItmSetValue(ctx, kItmId_vdmPresetNo, kPresetNoNone);
    } else if (write) {
      if (!StgWriteItemToIni(printer, ctx, row, path, buffer.get(), &position, capacity)) {
        // Nothing is written rather than a section that silently lacks items.
        StgSetFileResult(ctx, ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
    }
  }

  if (write) {
    if (StgIsPlainWrite(flags)) StgWritePrnSectionItems(path, kStgFileLanguageDefaults, ctx);
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path);
    result = StgReplaceIniFileSection(ctx, path, section, buffer.get(), position);
  }
  UcfFilePassRecord done{flags, path};
  UiRaiseUcfEvent(ctx, kUcfEvFilePassDone, &done);
  return result;
}

namespace {

// Writes one item into the file's section through the profile functions; the lock summary is
// written as "any lock bit set" and keeps its own value.
int WriteItemToProfile(DriverContext* ctx, SettingItem* row, const WCHAR* path) {
  std::unique_ptr<ValueScope> any_lock;
  if (RowId(row) == kItmId_vdmLockInfoLockInfo)
    any_lock = std::make_unique<ValueScope>(ctx, RowId(row), StgIsAnyLockBitSet(ctx) ? 1 : 0);
  return StgWriteItemToIni(ctx->printer, ctx, row, path, nullptr, nullptr, 0);
}

// Writes the item as if it were empty, its value untouched (and not marked changed).
int WriteEmptied(DriverContext* ctx, SettingItem* row, const WCHAR* path) {
  uint8_t* address = ItmGetItemAddress(ctx, row);
  const uint32_t size = ItmDescSize(row->descriptor);
  uint8_t kept[64];
  if (!address || size == 0) return WriteItemToProfile(ctx, row, path);
  if (size > sizeof kept) return 0;
  std::memcpy(kept, address, size);
  std::memset(address, 0, size);
  const int written = WriteItemToProfile(ctx, row, path);
  std::memcpy(address, kept, size);
  volatile uint8_t* wipe = kept;
  for (uint32_t i = 0; i < size; ++i) wipe[i] = 0;
  return written;
}

}  // namespace

// ---- authentication items and extension ranges -------------------------------------------------------

int StgTransferAuthLockItems(const WCHAR* path, uint32_t flags, DriverContext* ctx,
                             uint32_t first_id, uint32_t last_id, const WCHAR* named_section) {
  if (!ctx || !ctx->work || !HasDrive(path)) return 0;
  WCHAR section[kWorkPathChars] = {};
  if (!ChoosePassSection(ctx, flags, section, named_section)) return 0;
  const bool plain_read = StgIsPlainRead(flags);
  const bool plain_write = StgIsPlainWrite(flags);
  if (!plain_read && !plain_write) return 1;
  const bool auth_items = !plain_read || BidiCanWritePrinterData(ctx);
  const bool lock_items = LockFeatureBuiltIn(ctx) &&
                          (plain_write || (flags & kStgFileLanguageDefaults));
  int result = 1;
  for (uint32_t id = first_id; id <= last_id && id <= kItmLastExtId; ++id) {
    const bool auth = id == kItmId_vdmPrnFuncAuthenticationMode ||
                      id == kItmId_vdmPrnFuncAuthenticationSecureMode;
    if (!(auth && auth_items) && !(lock_items && StgIsAuthLockFileItem(id))) continue;
    if (StgIsSecretItem(id)) continue;
    SettingItem* row = ItmFindById(ctx, id);
    const WCHAR* key = ItmGetName(ctx, id);
    if (!row || !key) continue;
    RowNameScope names(row, section, key);
    if (plain_write) {
      if (!WriteItemToProfile(ctx, row, path)) result = 0;
    } else if (StgReadItemFromIni(ctx, row, path, nullptr, nullptr)) {
      // Copied to the printer only while no read of this pass has failed.
      if (result) StgWriteItemToPrinterData(ctx->printer, ctx, row);
    } else {
      result = 0;
    }
  }
  return result;
}

int StgTransferItemRange(const WCHAR* path, uint32_t flags, DriverContext* ctx,
                         const WCHAR* section, uint32_t first_id, uint32_t last_id) {
  if (!ctx || !HasDrive(path) || !section) return 0;
  constexpr uint32_t kFontFirst = kItmId_vdmFontTableNum;
  constexpr uint32_t kFontLast = kItmId_vdmOptionFont;
  uint64_t fonts[kFontLast - kFontFirst + 1];
  for (uint32_t id = kFontFirst; id <= kFontLast; ++id)
    fonts[id - kFontFirst] = ItmGetValue(ctx, id, nullptr);
  struct FontRestore {
    DriverContext* ctx;
    const uint64_t* values;
    ~FontRestore() {
      for (uint32_t id = kFontFirst; id <= kFontLast; ++id)
        ItmSetValue(ctx, id, values[id - kFontFirst]);
    }
  } restore{ctx, fonts};
  const bool write = IsWrite(flags) && !IsRead(flags);
  // Files hold 0 for the font lists: handles mean nothing elsewhere.
  if (write)
    for (uint32_t id = kFontFirst; id <= kFontLast; ++id) ItmSetValue(ctx, id, 0);
  int result = 1;
  for (uint32_t id = first_id; id <= last_id; ++id) {
    const auto id16 = static_cast<uint16_t>(id);
    if ((flags & kStgFileLanguageDefaults) && id16 >= kItmId_vdmServerLogCode &&
        id16 <= kItmId_vdmLogCode)
      continue;
    if (StgIsSecretItem(id16)) continue;
    SettingItem* row = ItmFindById(ctx, id16);
    const WCHAR* key = row ? ItmGetName(ctx, id16) : nullptr;
    if (!key) continue;
    RowNameScope names(row, section, key);
    if (write && (flags & kStgFileLanguageDefaults) && StgIsProtectedPrinterDataItem(id16)) {
      // The defaults files lie where every user reads them: a user code goes in empty.
      if (!WriteEmptied(ctx, row, path)) result = 0;
    } else if (write) {
      if (!WriteItemToProfile(ctx, row, path)) result = 0;
    } else {
      StgReadItemFromIni(ctx, row, path, nullptr, nullptr);
    }
  }
  return result;
}

int StgTransferPrnSectionItems(const WCHAR* path, uint32_t flags, DriverContext* ctx) {
  if (!ctx) return 0;
  const WCHAR* section = (IsRead(flags) && (flags & kStgFileLanguageDefaults))
                             ? EnvGetLanguageSectionName(ctx)
                             : kStgPrnSection;
  int ok = StgTransferItemRange(path, flags, ctx, section, kItmId_vdmServerLogCode,
                                kItmLastExtId);
  ok &= StgTransferItemRange(path, flags, ctx, section, kItmId_wdmPrintPostTray1Name,
                             kItmId_wdmMedia16NameCharSet);
  return ok;
}

int StgReadPrnSectionItems(const WCHAR* path, uint32_t flags, DriverContext* ctx) {
  return StgTransferPrnSectionItems(path, flags | kStgFileRead, ctx);
}

int StgWritePrnSectionItems(const WCHAR* path, uint32_t flags, DriverContext* ctx) {
  WCHAR export_path[kWorkPathChars] = {};
  if (flags & kStgFileLanguageDefaults) {
    if (!EnvMakeDataFolderPath(export_path, kWorkPathChars, kStgExportFileName, ctx) ||
        !export_path[0])
      return 0;
    path = export_path;
  }
  return StgTransferPrnSectionItems(path, flags | kStgFileWrite, ctx);
}

int StgWriteDefaultVstExtItems(DriverContext* ctx) {
  WCHAR path[kWorkPathChars] = {};
  if (!ctx || !InstGetDriverDefaultVst(path, kWorkPathChars, ctx) || !path[0]) return 1;
  // The installation names the file relative to the driver directory.
  WCHAR full[kWorkPathChars] = {};
  if (!HasDrive(path)) {
    const WCHAR* dir = EnvGetDriverDirectory(ctx);
    if (!dir || !VxpWcsCopy(full, kWorkPathChars, dir) || !VxpWcsCat(full, kWorkPathChars, u"\\") ||
        !VxpWcsCat(full, kWorkPathChars, path))
      return 1;
  } else {
    VxpWcsCopy(full, kWorkPathChars, path);
  }
  const WCHAR* language = EnvGetLanguageSectionName(ctx);
  StgWriteVstHeader(full, nullptr, 0, ctx, language, nullptr, 0);
  const uint32_t flags = kStgFileWrite | kStgFileLanguageDefaults;
  StgTransferItemRange(full, flags, ctx, language, kItmId_vdmServerLogCode, kItmLastExtId);
  StgTransferItemRange(full, flags, ctx, language, kItmId_wdmPrintPostTray1Name,
                       kItmId_wdmMedia16NameCharSet);
  return 1;
}

int StgExportSettingsText(HANDLE printer, const WCHAR*, uint32_t flags, DriverContext* ctx) {
  if (!ctx || !ctx->work) return 0;
  WCHAR text_path[kWorkPathChars] = {};
  if (!EnvMakeDataFolderPath(text_path, kWorkPathChars, kStgExportFileName, ctx) || !text_path[0])
    return 0;
  std::unique_ptr<StgPrinterNameScope> name;
  if ((flags & ~(kStgFileWrite | kStgFileQuiet)) == 0) {
    name = std::make_unique<StgPrinterNameScope>(ctx, EnvGetDriverName(ctx));
    if (!name->ok()) return 0;
  }
  return StgTransferSettingItems(printer, text_path, flags | kStgFileWrite | kStgFileExport, ctx);
}

// ---- load -------------------------------------------------------------------------------------------

namespace {

constexpr uint32_t kSpecialCount = kItmId_wdmSpecial16 - kItmId_wdmSpecial1 + 1;

void FixForOSKind(DriverContext* ctx, uint8_t os_kind) {
  DEVMODEW* devmode = DmGetDevmode(ctx);
  if (os_kind == kDmOSKindWin95 || os_kind == kDmOSKindNT4) {
    ItmSetValue(ctx, kItmId_dmICMMethod, 1);
    ItmSetValue(ctx, kItmId_dmICMIntent, 1);
    if (devmode) devmode->dmFields &= ~(DM_ICMMETHOD | DM_ICMINTENT);
    ItmSetValue(ctx, kItmId_vdmColorMatching, 0);
    ItmSetShownValue(ctx, kItmId_vdmICMType, MdlGetFeatureDefault(kItmId_vdmICMType, ctx));
    ItmSetShownValue(ctx, kItmId_vdmICMIntent, MdlGetFeatureDefault(kItmId_vdmICMIntent, ctx));
  }
  if (devmode) {
    if (os_kind == kDmOSKindWin95 || os_kind == kDmOSKindWin98)
      devmode->dmFields |= DM_MEDIATYPE;
    else
      devmode->dmFields &= ~DM_MEDIATYPE;
  }
  ItmSetValue(ctx, kItmId_vdmOSKind, os_kind);
}

void RunAfterLoadSteps(DriverContext* ctx, const uint64_t* specials, uint8_t os_kind) {
  for (uint32_t i = 0; i < kSpecialCount; ++i)
    ItmSetValue(ctx, kItmId_wdmSpecial1 + i, specials[i]);
  StoreSelectedEntriesAfterLoad(ctx);
  FixForOSKind(ctx, os_kind);
  StoreSelectedQualityAfterLoad(ctx);
  ItmSetValue(ctx, kItmId_vdmPresetNo, kPresetNoNone);
  const bool ui_mode_change = ItmGetValue(ctx, kItmId_vdmUIModeChange, nullptr) == 1;
  if (ui_mode_change) ItmSetValue(ctx, kItmId_vdmUIModeChange, 0);
  InstApplyCountryDefaults(ctx);
#if defined(VRAX_BUILD_UI)
  PlgJcOpen(ctx);
  PlgJcGetItems(ctx, kPlgJcMaskUserCode);
  PlgJcSetItems(ctx, kPlgJcMaskFileWrite);
  PlgJcClose(ctx);
#endif
#if defined(VRAX_BUILD_EXC)
  // The interface merges without the adjustment mode, then puts it back.
  const bool adjust = ItmGetValue(ctx, kItmId_vdmAdjustMode, nullptr) == 1;
  if (adjust) ItmSetValue(ctx, kItmId_vdmAdjustMode, 0);
  MergeLoadedSettings(ctx);
  if (adjust) ItmSetValue(ctx, kItmId_vdmAdjustMode, 1);
#else
  MergeLoadedSettings(ctx);
#endif
  ItmRevalidateChapters(ctx);
  if (ui_mode_change) ItmSetValue(ctx, kItmId_vdmUIModeChange, 1);
}

}  // namespace

namespace {

bool IsPlainLoad(uint32_t flags) {
  const uint32_t base = flags & ~kStgFileQuiet;
  return base == 0 || base == kStgFileRead;
}

// The load under the mutex the caller holds. section: the pass section (null: the one the flags
// pick); name: a printer-name scope of the caller, ended before the after-load steps.
int LoadSettingsFileLocked(HANDLE printer, const WCHAR* path, uint32_t flags, DriverContext* ctx,
                           const WCHAR* section, StgPrinterNameScope* name) {
  const bool plain = IsPlainLoad(flags);
  uint64_t specials[kSpecialCount] = {};
  uint8_t os_kind = 0;
  if (plain) {
    os_kind = static_cast<uint8_t>(ItmGetValue(ctx, kItmId_vdmOSKind, nullptr));
    for (uint32_t i = 0; i < kSpecialCount; ++i)
      specials[i] = ItmGetValue(ctx, kItmId_wdmSpecial1 + i, nullptr);
  }
  int result = StgTransferSettingItems(printer, path, flags | kStgFileRead, ctx, section);
  const int32_t file_result = StgGetFileResult(ctx);
  if (file_result == kStgFileOk) {
    if (!StgTransferAuthLockItems(path, flags | kStgFileRead, ctx, kAuthLockFirstId,
                                  kAuthLockLastId, section) &&
        result == 1)
      result = 0;
  } else if (file_result == kStgFileHeaderMismatch && (flags & kStgFileQuality)) {
    RebuildQualityFile(path, ctx);
    result = 1;
  }
  // The after-load steps store into the printer's own sections.
  if (name) name->Restore();
  if (plain && file_result == kStgFileOk) RunAfterLoadSteps(ctx, specials, os_kind);
  StgSetFileResult(ctx, file_result);
  return result;
}

}  // namespace

int StgLoadSettingsFile(HANDLE printer, const WCHAR* path, uint32_t flags, DriverContext* ctx) {
  if (!ctx || !ctx->work) return 0;
  MutexScope lock(ctx);
  std::unique_ptr<StgPrinterNameScope> name;
  if ((IsPlainLoad(flags) || (flags & kStgFileAcceptPlain)) && HasDrive(path)) {
    // A file saved plainly keeps its items under the driver's name.
    WCHAR version[16] = {};
    EnvIniGetString(EnvGetDriverName(ctx), kStgVstVersionKey, u"*", version, 16, path);
    if (VxpWcsCmp(version, u"*") != 0) {
      name = std::make_unique<StgPrinterNameScope>(ctx, EnvGetDriverName(ctx));
      if (!name->ok()) return 0;
    }
  }
  return LoadSettingsFileLocked(printer, path, flags, ctx, nullptr, name.get());
}

int StgLoadSettingsFileSection(HANDLE printer, const WCHAR* path, const WCHAR* section,
                               uint32_t flags, DriverContext* ctx) {
  if (!ctx || !ctx->work || !section || !section[0]) return 0;
  MutexScope lock(ctx);
  return LoadSettingsFileLocked(printer, path, flags, ctx, section, nullptr);
}

// ---- save -------------------------------------------------------------------------------------------

namespace {

// borrow_name, when given, is held in the printer-name buffer during the passes; section, when
// given, is the pass section (else the one the flags pick). The selected entries are reloaded
// before, under the printer's own name, where their lists are.
int SaveSettingsFileLocked(HANDLE printer, const WCHAR* path, uint32_t flags, DriverContext* ctx,
                           const WCHAR* borrow_name, const WCHAR* section) {
  MutexScope lock(ctx);
  flags |= kStgFileWrite;
  auto both_passes = [&]() {
    std::unique_ptr<StgPrinterNameScope> name;
    if (borrow_name) {
      name = std::make_unique<StgPrinterNameScope>(ctx, borrow_name);
      if (!name->ok()) return 0;
    }
    const int items = StgTransferSettingItems(printer, path, flags, ctx, section);
    // A failed rewrite is not followed by profile writes into the old file.
    if (!items || StgGetFileResult(ctx) != kStgFileOk) return 0;
    return StgTransferAuthLockItems(path, flags, ctx, kAuthLockFirstId, kAuthLockLastId,
                                    section);
  };
  if (flags & ~(kStgFileWrite | kStgFilePreset | kStgFileQuiet)) return both_passes();
  const uint32_t size = DmGetSettingsSize();
  if (!ctx->settings) return 0;
  Block kept(static_cast<char*>(EnvAllocZeroed(static_cast<int32_t>(size))));
  if (!kept) return 0;
  std::memcpy(kept.get(), ctx->settings, size);
  ReloadSelectedEntriesBeforeSave(ctx);
  ItmEnsureChapterDataLoaded(ctx);
  DmSyncDerivedFields(DmGetDevmode(ctx), ctx, 0);
  const int result = both_passes();
  std::memcpy(ctx->settings, kept.get(), size);
  return result;
}

// The save with the custom media substitution around it; section as for the passes.
int SaveSettingsFileAs(HANDLE printer, const WCHAR* path, uint32_t flags, DriverContext* ctx,
                       const WCHAR* section) {
  CustomMediaSubstEntry media[kStgCustomMediaSubstCount] = {};
  const bool substitute =
      StgIsCustomMediaEnabled(ctx) && ((flags & kStgFileSaveToLanguage) || flags == 0) &&
      ItmGetValue(ctx, kItmId_vdmHidden2Func21, nullptr) == 0;
  if (substitute && !StgSubstituteCustomMediaTypes(ctx, media)) return 0;
  int result;
  if (section) {
    result = SaveSettingsFileLocked(printer, path, flags & ~kStgFileSaveToLanguage, ctx, nullptr,
                                    section);
  } else if (flags & kStgFileSaveToLanguage) {
    result = SaveSettingsFileLocked(printer, path, flags & ~kStgFileSaveToLanguage, ctx,
                                    EnvGetLanguageSectionName(ctx), nullptr);
  } else if (flags & ~(kStgFileWrite | kStgFileQuiet)) {
    // The section the flags pick: the printer name.
    result = SaveSettingsFileLocked(printer, path, flags, ctx, nullptr, nullptr);
  } else {
    result = SaveSettingsFileLocked(printer, path, flags, ctx, EnvGetDriverName(ctx), nullptr);
  }
  if (substitute) StgRestoreCustomMediaTypes(ctx, media);
  return result;
}

}  // namespace

int StgSaveSettingsFile(HANDLE printer, const WCHAR* path, uint32_t flags, DriverContext* ctx) {
  if (!ctx || !ctx->work) return 0;
  return SaveSettingsFileAs(printer, path, flags, ctx, nullptr);
}

int StgSaveSettingsFileSection(HANDLE printer, const WCHAR* path, const WCHAR* section,
                               uint32_t flags, DriverContext* ctx) {
  if (!ctx || !ctx->work || !section || !section[0]) return 0;
  return SaveSettingsFileAs(printer, path, flags, ctx, section);
}

// ---- custom media substitution ------------------------------------------------------------------------

int StgSubstituteCustomMediaTypes(DriverContext* ctx,
                                  CustomMediaSubstEntry (&rows)[kStgCustomMediaSubstCount]) {
  static constexpr uint16_t kIds[kStgCustomMediaSubstCount] = {
      kItmId_dmMediaType,          kItmId_vdmMediaType,       kItmId_vdmCoverMediaType,
      kItmId_vdmBackCoverMediaType, kItmId_vdmMPInputMediaType, kItmId_vdmChapterMediaType,
      kItmId_vdmReverseCoverMediaType};
  for (int i = 0; i < kStgCustomMediaSubstCount; ++i) {
    rows[i] = CustomMediaSubstEntry{0, 0, kIds[i], 0, 1};
    rows[i].keptValue = static_cast<uint32_t>(ItmGetValue(ctx, kIds[i], nullptr));
    if (rows[i].keptValue >= kCustomMediaFirst && rows[i].keptValue <= kCustomMediaLast) {
      ItmSetShownValue(ctx, kIds[i], rows[i].substitute);
      rows[i].replaced = 1;
    }
  }
  return 1;
}

void StgRestoreCustomMediaTypes(DriverContext* ctx,
                                CustomMediaSubstEntry (&rows)[kStgCustomMediaSubstCount]) {
  // Put back through the shown value, as the sheets would; a value without a mapping may come
  // back changed.
  for (CustomMediaSubstEntry& row : rows)
    if (row.replaced) ItmSetShownValue(ctx, row.itemId, row.keptValue);
}

// ---- test hooks ----------------------------------------------------------------------------------------

void StgSetSectionBufferLimitForTest(uint32_t bytes) { g_section_limit = bytes; }

void StgSetFileLoadMergeHookForTest(int (*hook)(DriverContext*, DEVMODEW*, uint32_t)) {
  g_merge_hook = hook;
}
