// The lists the driver ships in its defaults ini (custom sizes, stamps, the list version and
// switches, the printer information), copied into the settings ini of the data folder at
// install time, overridden by the custom sizes of the driver's default settings file, and the
// repair of a settings ini whose lists lost values.
//
// A copy runs again only when the settings ini is missing or its list version is missing or
// of another hundreds. The first copy that finds a default settings file marks the shipped ini
// ([BatchInstallDone]) without changing its last-write time: the install check compares that
// time, and the mark must never create a shipped ini that is not there.
#include <iterator>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_table.h"
#include "common/store/env_context.h"
#include "common/store/env_file.h"
#include "common/store/env_path_expand.h"
#include "common/store/env_paths.h"
#include "common/store/stg_free_size.h"
#include "common/store/stg_settings_file.h"
#include "common/store/stg_stamps.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/setup/common/inst_install.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/text.h"

const uint32_t kInstFreeSizeItems[] = {
    kItmId_wdmFreeSizeName, kItmId_wdmFreeSizeWidth, kItmId_wdmFreeSizeLength,
    kItmId_wdmFreeSizeTray, kItmId_wdmFreeSizeOrient, 0};
const uint32_t kInstStampItems[] = {
    kItmId_vdmWmKind,      kItmId_wdmWmOpaque,    kItmId_wdmWmUnit,
    kItmId_wdmWmDensity,   kItmId_wdmWmEffect,    kItmId_wdmWmPosi,
    kItmId_wdmWmPosiTile,  kItmId_wdmWmPage,      kItmId_wdmWmStartPage,
    kItmId_wdmWmEndPage,   kItmId_wdmWmAngle,     kItmId_vdmWmID,
    kItmId_wdmWmFontName,  kItmId_wdmWmFontPoint, kItmId_wdmWmColor,
    kItmId_wdmWmColorR,    kItmId_wdmWmColorG,    kItmId_wdmWmColorB,
    kItmId_wdmWmFontStyle, kItmId_wdmWmFontScale, kItmId_wdmWmChar,
    kItmId_wdmWmImage,     kItmId_wdmWmCharName,  kItmId_wdmWmImageName,
    kItmId_wdmWmFont,      kItmId_wdmWMPrinterStamp2PlanePrint, kItmId_wdmWMFuncSelectOrder,
    0};
static_assert(std::size(kInstFreeSizeItems) == kInstFreeSizeItemSlots);
static_assert(std::size(kInstStampItems) == kInstStampItemSlots);

namespace {

constexpr size_t kPath = kEnvPathChars;   // 261: a path and its terminator
constexpr DWORD kValueChars = 260;        // one copied value
constexpr size_t kSectionChars = 32;      // "FreeSize<i><language>", "Stamp<i><language>"
constexpr DWORD kMarkChars = 32;          // the batch-install mark read back

constexpr WCHAR kFreeSizeCountKey[] = u"FreeSizeCount";
constexpr WCHAR kStampCountKey[] = u"StampCount";
constexpr WCHAR kVersionKey[] = u"VstVersion";
constexpr WCHAR kInformationSection[] = u"PrinterInformation";
constexpr WCHAR kInformationKey[] = u"NORVANEINFO";
constexpr WCHAR kBatchDoneSection[] = u"BatchInstallDone";
constexpr WCHAR kBatchDoneKey[] = u"BatchInstallDone";


// The list version and the switches of the language section.
constexpr const WCHAR* kSwitchKeys[] = {kVersionKey, u"bIsBIDISupportForVRAXModel",
                                        u"bIsBIDISupportForVRAXFont", u"bIsBIDISupportForVRAX"};

constexpr uint32_t kStampKindText = 1;
constexpr uint32_t kStampKindImage = 2;

using SectionFormatter = WCHAR* (*)(WCHAR*, size_t, int32_t, int32_t, DriverContext*);

bool HasText(const WCHAR* text) { return text && text[0]; }

uint16_t SettingsVersion(DriverContext* ctx) {
  const ModelRecord* record = ctx && ctx->modelRecord ? ctx->modelRecord : &g_EnvModelRecord;
  return static_cast<uint16_t>(record->devmodeVersion);
}

const WCHAR* SettingsIniName(DriverContext* ctx) {
  const ModelRecord* record = ctx && ctx->modelRecord ? ctx->modelRecord : &g_EnvModelRecord;
  return record->settingsIniName;
}

// Copies one key; written even when the source has no value.
void CopyKey(const WCHAR* section, const WCHAR* key, const WCHAR* target, const WCHAR* source) {
  WCHAR value[kValueChars] = {};
  EnvIniGetString(section, key, u"", value, kValueChars, source);
  EnvIniWriteString(section, key, value, target);
}

// The count under count_key and every entry below it, from the source's lists to the target's.
void CopyList(DriverContext* ctx, const WCHAR* language, const WCHAR* count_key,
              SectionFormatter format, const uint32_t* items, const WCHAR* target,
              const WCHAR* source) {
  const auto count = static_cast<int32_t>(EnvIniGetInt(language, count_key, 0, source));
  WCHAR text[16];
  if (VxpFormatW(text, 16, u"%d", count) >= 0) EnvIniWriteString(language, count_key, text, target);
  for (int32_t i = 0; i < count; ++i) {
    WCHAR section[kSectionChars];
    if (!HasText(format(section, kSectionChars, i, 0, ctx))) continue;
    WCHAR version[kValueChars] = {};
    if (EnvIniGetString(section, kVersionKey, u"", version, kValueChars, source) > 0)
      EnvIniWriteString(section, kVersionKey, version, target);
    for (const uint32_t* item = items; *item; ++item)
      if (const WCHAR* key = ItmGetName(ctx, *item)) CopyKey(section, key, target, source);
  }
}

void RaiseListsCopied(DriverContext* ctx, const WCHAR* source, const WCHAR* target, uint64_t flag) {
  UcfListsCopiedRecord record{source, target, flag};
  UiRaiseUcfEvent(ctx, kUcfEvLanguageSectionCopied, &record);
}

bool IsMissingOrEmpty(const WCHAR* section, const WCHAR* key, const WCHAR* ini) {
  WCHAR value[kValueChars] = {};
  return EnvIniGetString(section, key, u"", value, kValueChars, ini) == 0;
}

// A custom-size list is broken when its count is off or an entry lost a size, tray or
// orientation (the user name may be empty).
bool FreeSizesBroken(DriverContext* ctx, const WCHAR* ini, int32_t count, int32_t shipped) {
  if (count == 0 || (shipped != 0 && shipped != count)) return true;
  for (int32_t i = 0; i < count; ++i) {
    WCHAR section[kSectionChars];
    if (!HasText(StgFormatFreeSizeSection(section, kSectionChars, i, 0, ctx))) continue;
    for (const uint32_t* item = kInstFreeSizeItems + 1; *item; ++item) {
      const WCHAR* key = ItmGetName(ctx, *item);
      if (key && IsMissingOrEmpty(section, key, ini)) return true;
    }
  }
  return false;
}

// A stamp list is broken when it is empty or a stamp lost a value its kind needs.
bool StampsBroken(DriverContext* ctx, const WCHAR* ini, int32_t count) {
  if (count <= 0) return true;
  for (int32_t i = 0; i < count; ++i) {
    WCHAR section[kSectionChars];
    if (!HasText(StgFormatStampSection(section, kSectionChars, i, 0, ctx))) continue;
    uint32_t kind = 0;
    for (const uint32_t* item = kInstStampItems; *item; ++item) {
      const WCHAR* key = ItmGetName(ctx, *item);
      if (!key) continue;
      if (*item == kItmId_vdmWmKind) kind = EnvIniGetInt(section, key, 0, ini);
      if (InstStampKeyMatters(*item, kind) && IsMissingOrEmpty(section, key, ini)) return true;
    }
  }
  return false;
}

void RebuildFreeSizes(DriverContext* ctx, int32_t shipped) {
  ItmPushSettings(ctx);
  StgSetFreeSizeCount(ctx, shipped);
  for (int32_t i = 0; i < shipped; ++i) {
    StgLoadDefaultFreeSize(ctx, i);
    StgSaveFreeSize(ctx, i);
  }
  ItmPopSettings(ctx, 1);
}

// Each stamp starts from its shipped twin (or shipped stamp 0 beyond the shipped list), and
// what the settings ini still holds of it is read over that.
void RebuildStamps(DriverContext* ctx, int32_t count, int32_t shipped) {
  ItmPushSettings(ctx);
  int32_t bound = count;
  if (count < shipped) {
    StgSetStampCount(ctx, shipped);
    bound = shipped;
  }
  for (int32_t i = 0; i < bound; ++i) {
    StgLoadDefaultStamp(ctx, i < shipped ? i : 0);
    StgSelectStamp(ctx, i);
    StgSaveStamp(ctx, i);
  }
  ItmPopSettings(ctx, 1);
}

}  // namespace

int InstStampKeyMatters(uint32_t item_id, uint32_t kind) {
  switch (item_id) {
    case kItmId_wdmWmChar:
    case kItmId_wdmWmCharName: return kind == kStampKindText ? 1 : 0;
    case kItmId_wdmWmImage:
    case kItmId_wdmWmImageName: return kind == kStampKindImage ? 1 : 0;
    default: return 1;
  }
}

int InstCopyDriverIniLists(HANDLE printer, uint32_t context_value, int16_t mode,
                           DriverContext* ctx) {
  if (ctx) return InstCopyShippedLists(printer, context_value, mode, ctx);
  WCHAR source[kPath] = {};
  if (!HasText(EnvMakeDriverDirIniPathForPrinter(printer, source, kPath))) return 0;
  if (mode == 1) {
    // The version refresh has nothing to do once an install copy marked the shipped ini.
    WCHAR mark[kMarkChars] = {};
    if (EnvIniGetString(kBatchDoneSection, kBatchDoneKey, u"", mark, kMarkChars, source) > 0)
      return 1;
  }
  DriverContext* own = EnvCreateContext(printer, nullptr, kEnvFlagUi);
  if (!own) return 0;
  const int result = InstCopyShippedLists(printer, context_value, mode, own);
  EnvReleaseContext(own);
  return result;
}

int InstCopyShippedLists(HANDLE, uint32_t, int16_t mode, DriverContext* ctx) {
  if (!ctx) return 0;
  const WCHAR* source = EnvGetDriverDirIniPath(ctx);
  WCHAR target[kPath] = {};
  EnvMakeDataFolderPath(target, kPath, SettingsIniName(ctx), ctx);
  if (!HasText(source) || !HasText(target)) return 0;
  if (mode == 1)
    InstCopyShippedListVersion(target, source, ctx);
  else if (mode == 0)
    InstCopyShippedSizeAndStampLists(target, source, ctx);
  InstCopyPrinterInformation(kInformationSection, target, source);
  InstApplyDefaultFileFreeSizes(target, source, ctx);
  return 1;
}

int InstIsListVersionOutdated(const WCHAR* target, const WCHAR*, int* missing,
                              DriverContext* ctx) {
  const WCHAR* language = EnvGetLanguageSectionName(ctx);
  if (!HasText(target) || !HasText(language)) return 1;
  const UINT version = EnvIniGetInt(language, kVersionKey, 0xFFFF, target);
  if (version == 0xFFFF) {
    if (missing) *missing = 1;
    return 1;
  }
  return StgIsSameVersionSeries(static_cast<uint16_t>(version), SettingsVersion(ctx)) ? 0 : 1;
}

int InstCopyShippedSizeAndStampLists(const WCHAR* target, const WCHAR* source,
                                     DriverContext* ctx) {
  if (!ctx || !HasText(target) || !HasText(source)) return 0;
  if (EnvFileExists(target) && InstIsListVersionOutdated(target, source, nullptr, ctx) == 0) {
    RaiseListsCopied(ctx, source, target, 1);
    return 1;
  }
  const WCHAR* language = EnvGetLanguageSectionName(ctx);
  if (!HasText(EnvGetPrinterName(ctx)) || !HasText(language)) return 0;
  CopyList(ctx, language, kFreeSizeCountKey, StgFormatFreeSizeSection, kInstFreeSizeItems, target,
           source);
  CopyList(ctx, language, kStampCountKey, StgFormatStampSection, kInstStampItems, target, source);
  RaiseListsCopied(ctx, source, target, 0);
  for (const WCHAR* key : kSwitchKeys) CopyKey(language, key, target, source);
  return 1;
}

int InstCopyShippedListVersion(const WCHAR* target, const WCHAR* source, DriverContext* ctx) {
  const WCHAR* language = EnvGetLanguageSectionName(ctx);
  if (!HasText(target) || !HasText(source) || !HasText(language)) return 0;
  CopyKey(language, kVersionKey, target, source);
  return 1;
}

int InstCopyPrinterInformation(const WCHAR*, const WCHAR* target, const WCHAR* source) {
  // The printer information always lives in [PrinterInformation], whatever the caller names.
  if (!HasText(target) || !HasText(source)) return 0;
  CopyKey(kInformationSection, kInformationKey, target, source);
  return 1;
}

int InstApplyDefaultFileFreeSizes(const WCHAR* target, const WCHAR* source, DriverContext* ctx) {
  if (!ctx || !HasText(target) || !HasText(source)) return 0;
  WCHAR defaults[kPath] = {};
  if (!InstGetDriverDefaultVst(defaults, kValueChars, ctx)) return 0;
  EnvResolveDriverDirPath(defaults, kValueChars, ctx);
  const WCHAR* language = EnvGetLanguageSectionName(ctx);
  const auto count = static_cast<int32_t>(EnvIniGetInt(language, kFreeSizeCountKey, 0, source));
  for (int32_t i = 0; i < count; ++i) {
    WCHAR section[kSectionChars];
    if (!HasText(StgFormatFreeSizeSection(section, kSectionChars, i, 0, ctx))) continue;
    for (const uint32_t* item = kInstFreeSizeItems; *item; ++item) {
      const WCHAR* key = ItmGetName(ctx, *item);
      WCHAR value[kValueChars] = {};
      // Only the values the default file gives override the shipped ones.
      if (key && EnvIniGetString(section, key, u"", value, kValueChars, defaults) > 0)
        EnvIniWriteString(section, key, value, target);
    }
  }
  // The mark keeps the shipped ini's time and is never the write that creates the file.
  if (EnvFileExists(source))
    EnvIniWriteStringKeepTime(kBatchDoneSection, kBatchDoneKey, u"1", source);
  return 1;
}

int InstRepairStampAndSizeLists(DriverContext* ctx) {
  if (!ctx) return 0;
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  if (!HasText(ini) || !HasText(EnvGetPrinterName(ctx)) ||
      !HasText(EnvGetLanguageSectionName(ctx)))
    return 0;
  const int32_t sizes = StgGetFreeSizeCount(ctx);
  const int32_t shipped_sizes = StgGetDefaultFreeSizeCount(ctx);
  if (FreeSizesBroken(ctx, ini, sizes, shipped_sizes)) RebuildFreeSizes(ctx, shipped_sizes);
  const int32_t stamps = StgGetStampCount(ctx);
  if (StampsBroken(ctx, ini, stamps)) RebuildStamps(ctx, stamps, StgGetDefaultStampCount(ctx));
  return 1;
}
