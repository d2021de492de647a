// Install-time defaults and the printer's default keys.
//
// When a printer is set up the driver picks its display language, default paper, unit and
// country class from the user's locale and the help file's language, keeps them in the
// install-defaults ini (QX00C170.ini of the data folder, section = printer name) and puts them
// into the settings. Values written there with "VraxInstDone" 0 are pending: the first reader
// takes them and sets the mark to 1. The printer's default keys (job-merge, programming
// interface and preview folders and names, "DefaultVst", "PresetRefresh") go from the shipped
// defaults ini into the printer's section of the settings ini.
#include "common/base/context.h"
#include "common/items/dm_fields.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_file.h"
#include "common/store/env_lang.h"
#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "common/store/env_prndata.h"
#include "common/store/stg_device.h"
#include "common/store/stg_user_code.h"
#include "ui64/setup/common/inst_install.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/system.h"
#include "vxp/text.h"

namespace {

constexpr size_t kPath = kEnvPathChars;
constexpr size_t kValueChars = 260;   // a shipped key's value
constexpr int kCountryChars = 7;      // LOCALE_ICOUNTRY is read into this many characters

constexpr WCHAR kInstDoneKey[] = u"VraxInstDone";
constexpr WCHAR kDispLangKey[] = u"DispLang";
constexpr WCHAR kDefPaperKey[] = u"DefPaper";
constexpr WCHAR kDefUnitKey[] = u"DefUnit";
constexpr WCHAR kPresetRefreshValue[] = u"PresetRefresh";

constexpr uint16_t kPaperLetter = 1;
constexpr uint16_t kPaperA4 = 9;
constexpr uint16_t kLanguageJapanese = 0;   // row 0 of the language table ("jp")

struct DefaultKey {
  const WCHAR* key;
  InstDefaultKeyKind kind;
  bool versioned;   // the shipped key carries the OS generation's suffix ("2k" / "nt")
};

// The printer default keys, in the order they are written.
constexpr DefaultKey kDefaultKeys[] = {
    {u"MergeKey", kInstKeyCopied, false},
    {u"MergeSubKey", kInstKeyCopied, false},
    {u"MergeFilePath", kInstKeyCopied, false},
    {u"MergeFileName", kInstKeyCopied, false},
    {u"DrvDefJobMergeFileName", kInstKeyCopied, false},
    {u"DrvDefJobMergeFileExt", kInstKeyCopied, false},
    {u"DrvDefJobMergePath", kInstKeyCopied, true},
    {u"APIJobMergeFileName", kInstKeyCopied, false},
    {u"APIJobMergePath", kInstKeyCopied, false},
    {u"APIUseFlag", kInstKeyCopied, false},
    {u"DriverJobMergeFileName", kInstKeyCopied, false},
    {u"DriverJobMergePath", kInstKeyCopied, false},
    {u"SAVEPrnMethod", kInstKeyCopied, false},
    {u"SAVEACT_FILEMERGEPRINT", kInstKeyCopied, false},
    {u"APIAPLName", kInstKeyCopied, false},
    {u"APIAPLInfo", kInstKeyCopied, false},
    {u"DefaultVst", kInstKeyGiven, false},
    {u"PresetRefresh", kInstKeyPresetRefresh, false},
    {u"DrvDefPreviewPath", kInstKeyCopied, true},
};
static_assert(sizeof kDefaultKeys / sizeof kDefaultKeys[0] == 19);

bool HasText(const WCHAR* text) { return text && text[0]; }

// The install-defaults ini of the data folder into path; false when it cannot be built.
bool DefaultsIniPath(DriverContext* ctx, WCHAR (&path)[kPath]) {
  path[0] = 0;
  EnvMakeDataFolderPath(path, kPath, kStgUserCodeIni, ctx);
  return path[0] != 0;
}

void WriteNumber(const WCHAR* path, const WCHAR* section, const WCHAR* key, uint32_t value) {
  WCHAR text[16];
  if (VxpFormatW(text, 16, u"%u", value) >= 0) EnvIniWriteString(section, key, text, path);
}

bool IsLetterClass(uint64_t country_class) {
  return country_class == 1 || country_class == 2 || country_class == 5;
}

// The paper and unit of a country class into the WorkBlock.
void SetClassPaperAndUnit(WorkBlock* work, uint16_t country_class) {
  const bool letter = IsLetterClass(country_class);
  work->installPaper = letter ? kPaperLetter : kPaperA4;
  work->installUnit = letter ? 1 : 0;
}

// Copied rows of modes 0 and 2 and the preset-refresh mark, into the printer's section.
void CopyDefaultKeys(DriverContext* ctx, int mode, const WCHAR* ini, const WCHAR* section,
                     const WCHAR* language, const WCHAR* source) {
  const WCHAR* suffix = EnvIsNt5OrLater() ? u"2k" : u"nt";
  for (const DefaultKey& row : kDefaultKeys) {
    if (row.kind == kInstKeyCopied) {
      WCHAR key[64];
      if (VxpFormatW(key, 64, u"%s%s", row.key, row.versioned ? suffix : u"") < 0) continue;
      WCHAR value[kValueChars] = {};
      EnvIniGetString(language, key, u"", value, kValueChars, source);
      // A refresh empties the keys the driver no longer ships and leaves the printer's own
      // value of every key it still ships.
      if (mode == kInstKeysCopy || value[0] == 0)
        EnvIniWriteString(section, row.key, value, ini);
    } else if (row.kind == kInstKeyPresetRefresh) {
      bool refresh = mode == kInstKeysRefresh;
      if (!refresh) {
        uint32_t stored = 0;
        refresh = EnvGetPrinterData(ctx->printer, &stored, sizeof stored, kPresetRefreshValue) &&
                  stored != 0;
      }
      EnvIniWriteString(section, row.key, refresh ? u"1" : u"0", ini);
    }
  }
}

}  // namespace

uint16_t InstCountryClassOf(const WCHAR* country_code) {
  if (!country_code) return 0;
  // Only the first digit counts: "52" is class 5.
  switch (country_code[0]) {
    case u'1': return 1;
    case u'2': return 2;
    case u'5': return 5;
    default: return 0;
  }
}

uint16_t InstGetLocaleCountryClass(DriverContext*) {
  WCHAR code[kCountryChars] = {};
  if (GetLocaleInfoW(GetUserDefaultLCID(), LOCALE_ICOUNTRY, code, kCountryChars) == 0) return 0;
  return InstCountryClassOf(code);
}

void InstApplyCountryDefaults(DriverContext* ctx) {
  if (!ctx || !ctx->work) return;
  const uint16_t country_class = InstGetLocaleCountryClass(ctx);
  ctx->work->installCountryClass = country_class;
  SetClassPaperAndUnit(ctx->work, country_class);
  ItmSetValue(ctx, kItmId_vdmLocaleID, ctx->work->installCountryClass);
}

int InstComputeLocaleDefaults(const WCHAR*, DriverContext* ctx) {
  if (!ctx || !ctx->work) return 1;
  WorkBlock* work = ctx->work;
  uint16_t language = EnvGetUserDefaultLanguage();
  if (language == kEnvLanguageNone) language = EnvGetDriverHelpLanguage(ctx);
  work->installLanguage = language;
  work->installCountryClass = InstGetLocaleCountryClass(ctx);
  SetClassPaperAndUnit(work, work->installCountryClass);
  return 1;
}

int InstReadInstallDefaults(const WCHAR* printer_name, DriverContext* ctx) {
  WCHAR path[kPath];
  if (!ctx || !ctx->work || !HasText(printer_name) || !DefaultsIniPath(ctx, path)) return 0;
  if (!EnvFileExists(path)) return 0;
  const INT unset = static_cast<INT>(kInstLocaleStateUnset);
  // Anything but a pending "0" (also a missing key) means the values were taken already.
  if (EnvIniGetInt(printer_name, kInstDoneKey, unset, path) != 0 ||
      EnvIniGetInt(printer_name, kDispLangKey, unset, path) == kInstLocaleStateUnset)
    return 0;
  WorkBlock* work = ctx->work;
  work->installUserCodeFlag =
      static_cast<uint8_t>(EnvIniGetInt(printer_name, kStgUserCodeKey, 0, path));
  work->installUserCodeFixed =
      static_cast<uint8_t>(EnvIniGetInt(printer_name, kStgUserCodeFixKey, 0, path));
  EnvIniGetString(printer_name, kStgUserCodeStringKey, u"", work->installUserCode,
                  kWorkUserCodeChars, path);
  work->installLanguage = static_cast<uint16_t>(EnvIniGetInt(printer_name, kDispLangKey, 0, path));
  work->installPaper = static_cast<uint16_t>(EnvIniGetInt(printer_name, kDefPaperKey, 0, path));
  work->installUnit = static_cast<uint16_t>(EnvIniGetInt(printer_name, kDefUnitKey, 0, path));
  EnvIniWriteString(printer_name, kInstDoneKey, u"1", path);
  return 1;
}

void InstApplyInstallDefaults(const WCHAR* printer_name, DriverContext* ctx) {
  WCHAR path[kPath];
  if (!ctx || !ctx->work || !HasText(printer_name) || !DefaultsIniPath(ctx, path)) return;
  WorkBlock* work = ctx->work;
  if (InstReadInstallDefaults(printer_name, ctx)) {
    ItmSetValue(ctx, kItmId_vdmLogCodeUse, work->installUserCodeFlag);
    if (SettingItem* row = ItmFindById(ctx, kItmId_vdmLogCode))
      ItmSetItemText(ctx, row, work->installUserCode);
    DmSetVdmUserCodeFIX(ctx, work->installUserCodeFixed);
    work->installCountryClass = InstGetLocaleCountryClass(ctx);
  } else {
    InstComputeLocaleDefaults(printer_name, ctx);
    WriteNumber(path, printer_name, kDispLangKey, work->installLanguage);
    WriteNumber(path, printer_name, kDefPaperKey, work->installPaper);
    WriteNumber(path, printer_name, kDefUnitKey, work->installUnit);
  }
  // The help file's language wins over the locale's; a Japanese help file also brings A4 and
  // the metric unit.
  const uint16_t help = EnvGetDriverHelpLanguage(ctx);
  if (help != work->installLanguage) {
    work->installLanguage = help;
    WriteNumber(path, printer_name, kDispLangKey, help);
    if (help == kLanguageJapanese) {
      work->installPaper = kPaperA4;
      work->installUnit = 0;
      WriteNumber(path, printer_name, kDefPaperKey, kPaperA4);
      WriteNumber(path, printer_name, kDefUnitKey, 0);
    }
  }
  // This driver ships A4 as its default paper, whatever the locale said.
  if (ctx->modelRecord && ctx->modelRecord->driverType == 0) {
    work->installPaper = kPaperA4;
    WriteNumber(path, printer_name, kDefPaperKey, kPaperA4);
  }
  ItmSetValue(ctx, kItmId_vdmLanguageID, work->installLanguage);
  ItmSetValue(ctx, kItmId_vdmDspLanguageID, work->installLanguage);
  ItmSetValue(ctx, kItmId_vdmLocaleID, work->installCountryClass);
  ItmSetValue(ctx, kItmId_vdmDspUnit, work->installUnit);
  ItmSetValue(ctx, kItmId_dmPaperSize, work->installPaper);
}

int InstWriteInstallDefaults(const WCHAR* printer_name, DriverContext* ctx) {
  WCHAR path[kPath];
  if (!ctx || !ctx->work || !HasText(printer_name) || !DefaultsIniPath(ctx, path)) return 0;
  WriteNumber(path, printer_name, kDispLangKey,
              static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmLanguageID, nullptr)));
  WriteNumber(path, printer_name, kDefPaperKey,
              IsLetterClass(ItmGetValue(ctx, kItmId_vdmLocaleID, nullptr)) ? kPaperLetter
                                                                             : kPaperA4);
  WriteNumber(path, printer_name, kDefUnitKey,
              static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmDspUnit, nullptr)));
  InstWriteUserCodeIni(printer_name, 0, ctx);
  EnvIniWriteString(printer_name, kInstDoneKey, u"0", path);
  InstReadInstallDefaults(printer_name, ctx);
  return 1;
}

int InstCopyPrinterDefaultKeys(DriverContext* ctx, int mode, const WCHAR* value) {
  if (mode != kInstKeysCopy && mode != kInstKeysGiven && mode != kInstKeysRefresh) return 1;
  if (!ctx) return 0;
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  const WCHAR* section = EnvGetPrinterName(ctx);
  if (!HasText(ini) || !HasText(section)) return 0;
  if (mode == kInstKeysGiven) {
    if (!value) return 0;
    for (const DefaultKey& row : kDefaultKeys)
      if (row.kind == kInstKeyGiven) EnvIniWriteString(section, row.key, value, ini);
    return 1;
  }
  const WCHAR* language = EnvGetLanguageSectionName(ctx);
  const WCHAR* source = EnvGetDriverDirIniPath(ctx);
  if (!HasText(language) || !HasText(source)) return 0;
  CopyDefaultKeys(ctx, mode, ini, section, language, source);
  StgSaveDevmodeAndWorkItems(ctx->printer, ctx);
  return 1;
}

int InstRefreshPrinterDefaultKeys(DriverContext* ctx) {
  return InstCopyPrinterDefaultKeys(ctx, kInstKeysRefresh, nullptr);
}
