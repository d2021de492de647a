// The bidirectional printer information: the support switches, the refresh and its wrappers,
// the remembered state in printer data ("BidiFlag", "BidiFunc", "BidiExFlag") and the
// per-printer information file of the data folder that stands in for printer data the user
// cannot write. The query itself (library, model check, what each answer sets) is in
// bidi_query.cpp.
#include <cstdint>

#include "common/base/context.h"
#include "common/items/dm_fields.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/store/env_file.h"
#include "common/store/env_lang.h"
#include "common/store/env_msgbox.h"
#include "common/store/env_paths.h"
#include "common/store/env_prndata.h"
#include "common/store/env_spooler.h"
#include "common/store/stg_settings_file.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/text.h"

namespace {

constexpr WCHAR kSupportKey[] = u"bIsBIDISupportForVRAX";
constexpr WCHAR kModelCheckKey[] = u"bIsBIDISupportForVRAXModel";
constexpr WCHAR kFlagName[] = u"BidiFlag";
constexpr WCHAR kFuncName[] = u"BidiFunc";
constexpr WCHAR kExFlagName[] = u"BidiExFlag";
constexpr WCHAR kChapterTrayKey[] = u"wdmChapterTray";
// An information-file key is present when reading it with this default does not give it back.
constexpr INT kKeyAbsent = 7;
constexpr uint16_t kMsgWait = 7001;
constexpr uint16_t kMsgNotAsked = 7002;
// Characters of the information file's path block (520 bytes).
constexpr size_t kInfoPathChars = 260;

// Reads a switch of the language section: a missing key reads as on (support is on unless
// switched off), any value but 1 is off, and so is a settings ini that does not lie on a drive
// (a UNC data folder).
int IsSwitchOn(DriverContext* ctx, const WCHAR* key) {
  const WCHAR* path = EnvGetSettingsIniPath(ctx);
  if (!BidiIsDrivePath(path)) return 0;
  return EnvIniGetInt(EnvGetLanguageCode(ctx), key, 1, path) == 1 ? 1 : 0;
}

// The information file's path in the data folder and its section (the printer name at call
// time, which the server transfer may have swapped); false when either is missing.
struct InfoFile {
  WCHAR path[kInfoPathChars] = {};
  const WCHAR* section = nullptr;
};
bool LocateInfoFile(DriverContext* ctx, InfoFile* file) {
  if (!ctx || !ctx->work) return false;
  EnvMakeDataFolderPath(file->path, kInfoPathChars, kBidiInfoFileName, ctx);
  file->section = EnvGetPrinterName(ctx);
  return file->path[0] != 0 && file->section && file->section[0] != 0;
}

bool IsServerClient(DriverContext* ctx) { return DmGetVdmServerClientMode(ctx) == 1; }

bool HasKey(const InfoFile& file, const WCHAR* key) {
  return EnvIniGetInt(file.section, key, kKeyAbsent, file.path) != static_cast<UINT>(kKeyAbsent);
}

// 1 when the printer data value reads as four bytes with bit 0 set.
int IsPrinterDataBitSet(HANDLE printer, const WCHAR* name) {
  uint32_t value = 0;
  if (!EnvGetPrinterData(printer, &value, sizeof value, name)) return 0;
  return (value & 1) ? 1 : 0;
}

// The ex flag where BidiSetExFlag keeps it: the information file when the printer's section
// has the key (not in server-client mode), else printer data.
int ReadExFlag(DriverContext* ctx) {
  InfoFile file;
  if (!IsServerClient(ctx) && LocateInfoFile(ctx, &file) && HasKey(file, kExFlagName))
    return EnvIniGetInt(file.section, kExFlagName, 0, file.path) != 0 ? 1 : 0;
  return IsPrinterDataBitSet(ctx->printer, kExFlagName);
}

// The two version items are cleared after a query that did not succeed.
void ZeroVersions(DriverContext* ctx) {
  // ItmSetValue copies the item's size (16 bytes each) from the address.
  static const uint8_t kZeros[16] = {};
  ItmSetValue(ctx, kItmId_vdmSystemVersion, reinterpret_cast<uint64_t>(kZeros));
  ItmSetValue(ctx, kItmId_vdmEmulationVersion, reinterpret_cast<uint64_t>(kZeros));
}

// Runs the query with the wait window over owner when asked for.
int QueryWithWait(DriverContext* ctx, HWND owner, uint32_t flags, bool wait) {
  HWND window = wait ? EnvShowModelessMessage(ctx, owner, kMsgWait) : nullptr;
  const int r = BidiRunQuery(flags, ctx);
  // Also enables owner again, which showing the window disabled.
  if (wait) EnvCloseModelessMessage(owner, window);
  return r;
}

bool IsUsable(DriverContext* ctx) { return ctx && ctx->work && ctx->settings; }

}  // namespace

// ---- Switches ----

int BidiIsDrivePath(const WCHAR* path) { return path && path[0] && path[1] == u':' ? 1 : 0; }

int BidiIsSupportOn(DriverContext* ctx) {
  if (!ctx || !ctx->work) return 0;
  return IsSwitchOn(ctx, kSupportKey);
}

int BidiIsModelCheckOn(DriverContext* ctx) {
  if (!ctx || !ctx->work) return 0;
  return IsSwitchOn(ctx, kModelCheckKey);
}

// ---- Refreshing ----

int BidiRefreshPrinterInfo(DriverContext* ctx, HWND owner, uint32_t flags) {
  if (!IsUsable(ctx)) return 0;
  // The server's configuration is being taken over: its answers stand, and nothing to do
  // counts as success, as with support off (a printer without the attribute gives 0).
  if (XferGetState(ctx) == 1) return 1;
  int r = 0;
  if (!BidiIsSupportOn(ctx)) {
    DmSetVdmBiDirect(ctx, 0);
    r = 1;
  } else if (!EnvIsBidiEnabled(ctx) || !BidiProbePrinter(ctx)) {
    DmSetVdmBiDirect(ctx, 0);
  } else {
    r = QueryWithWait(ctx, owner, flags, (flags & kBidiRefreshShowWait) != 0);
    if (r) {
      BidiWriteFlagData(ctx->printer, 1, ctx);
      BidiSetFuncData(ctx->printer, static_cast<uint8_t>(DmGetVdmBidiFunc(ctx)), ctx);
      DmSetVdmBiDirect(ctx, 1);
      // The file stands in only for printer data that cannot be written.
      if (BidiCanWritePrinterData(ctx))
        BidiDeleteInfoFileSection(ctx);
      else if (!IsServerClient(ctx))
        BidiSaveInfoFile(ctx);
    } else {
      // A failed query leaves "BidiFlag" as it was: a printer asked once stays asked.
      DmSetVdmBiDirect(ctx, 0);
    }
  }
  if (r == 0) ZeroVersions(ctx);
  return r;
}

int BidiRefreshWithWait(DriverContext* ctx, HWND owner) {
  return BidiRefreshPrinterInfo(ctx, owner, kBidiRefreshShowWait);
}

int BidiRefreshQuietly(DriverContext* ctx) {
#if defined(VRAX_BUILD_EXC)
  return BidiRefreshPrinterInfo(ctx, nullptr, kBidiRefreshQuietApi);
#else
  return BidiRefreshPrinterInfo(ctx, nullptr, kBidiRefreshQuiet);
#endif
}

int BidiRefreshVersions(DriverContext* ctx, HWND owner) {
  if (!IsUsable(ctx)) return 0;
  // Unlike the full refresh it goes on while a transfer runs: the versions are asked for.
  if (!BidiIsSupportOn(ctx)) return 1;
  // A printer that cannot be asked gives 0, as the full refresh does.
  int r = 0;
  if (EnvIsBidiEnabled(ctx) && BidiProbePrinter(ctx))
    r = QueryWithWait(ctx, owner, kBidiRefreshShort, true);
  if (r == 0) ZeroVersions(ctx);
  return r;
}

// ---- The document sheet and the feature modules ----

int BidiPrepareDocumentSheet(DriverContext* ctx, HWND owner) {
  if (!IsUsable(ctx)) return 0;
  if (!BidiIsSupportOn(ctx)) return 1;
  if (!IsServerClient(ctx) && BidiHasInfoFileFlag(ctx))
    return BidiIsInfoFileFlagOn(ctx) ? BidiSetSupportState(ctx) : BidiAskPlugins(ctx, owner);
  if (!BidiIsFlagOn(ctx->printer, ctx)) return BidiAskPlugins(ctx, owner);
  BidiSetSupportState(ctx);
  uint8_t func = 0;
  if (BidiGetFuncData(ctx->printer, &func, ctx)) DmSetVdmBidiFunc(ctx, func);
  return 1;
}

int BidiSetSupportState(DriverContext* ctx) {
  if (!IsUsable(ctx)) return 1;
  DmSetVdmBiDirect(ctx, static_cast<uint32_t>(BidiIsSupportOn(ctx)));
  return 1;
}

int BidiAskPlugins(DriverContext* ctx, HWND owner) {
  if (!ctx) return 0;
  UcfOwnerAnswerRecord record = {reinterpret_cast<uint64_t>(owner), 0};
  UiRaiseUcfEvent(ctx, kUcfEvPluginBidiData, &record);
  return static_cast<int>(static_cast<uint32_t>(record.answer));
}

void BidiApplyDefaultTrays(DriverContext* ctx) {
  if (!IsUsable(ctx)) return;
  if (BidiIsExFlagSet(ctx) == 1) return;
  // Read again without the writability rule; it cannot be set here, as the test above
  // already answered 1 for it, but the copy stays guarded by it.
  if (!ReadExFlag(ctx)) {
    const uint64_t cover = ItmGetValue(ctx, kItmId_vdmCoverDefTray, nullptr);
    ItmSetValue(ctx, kItmId_vdmCoverInputTray, cover);
    ItmSetValue(ctx, kItmId_vdmBackCoverInputTray, cover);
    ItmSetValue(ctx, kItmId_vdmMPInputTray, ItmGetValue(ctx, kItmId_vdmMPDefTray, nullptr));
    ItmSetValue(ctx, kItmId_vdmReverseCoverInputTray,
                ItmGetValue(ctx, kItmId_vdmReverseCoverDefTray, nullptr));
  }
  const uint64_t chapter = ItmGetValue(ctx, kItmId_vdmChapterDefTray1, nullptr);
  ItmSetValue(ctx, kItmId_wdmChapterTray, chapter);
  WCHAR text[16] = {};
  VxpFormatW(text, 16, u"%u", static_cast<unsigned>(chapter & 0xFFFF));
  EnvIniWriteString(EnvGetPrinterSectionName(ctx), kChapterTrayKey, text,
                    EnvGetSettingsIniPath(ctx));
}

int BidiSetExFlag(DriverContext* ctx) {
  if (!IsUsable(ctx)) return 0;
  InfoFile file;
  if (!IsServerClient(ctx) && LocateInfoFile(ctx, &file) && HasKey(file, kExFlagName))
    return EnvIniWriteString(file.section, kExFlagName, u"1", file.path) ? 1 : 0;
  return BidiWriteExFlagData(ctx->printer, 1, ctx);
}

int BidiIsExFlagSet(DriverContext* ctx) {
  if (!IsUsable(ctx)) return 0;
  if (ReadExFlag(ctx)) return 1;
  // Where nothing can be remembered the trays count as taken, or every sheet would copy them.
  return BidiCanWritePrinterData(ctx) ? 0 : 1;
}

int BidiShowWarning(DriverContext* ctx, HWND owner) {
  return EnvWarningBox(ctx, owner, kMsgNotAsked);
}

// ---- Printer data ----

int BidiIsFlagOn(HANDLE printer, DriverContext*) {
  return IsPrinterDataBitSet(printer, kFlagName);
}

int BidiGetFuncData(HANDLE printer, uint8_t* value, DriverContext*) {
  if (!value) return 0;
  return EnvGetPrinterData(printer, value, 1, kFuncName) ? 1 : 0;
}

int BidiSetFuncData(HANDLE printer, uint8_t value, DriverContext*) {
  return EnvSetPrinterDataBinary(printer, &value, 1, kFuncName) ? 1 : 0;
}

void BidiSetFuncData(DriverContext* ctx) {
  if (!IsUsable(ctx)) return;
  BidiSetFuncData(ctx->printer, static_cast<uint8_t>(DmGetVdmBidiFunc(ctx)), ctx);
}

int BidiWriteFlagData(HANDLE printer, uint32_t value, DriverContext*) {
  return EnvSetPrinterDataBinary(printer, &value, sizeof value, kFlagName) ? 1 : 0;
}

int BidiWriteExFlagData(HANDLE printer, uint32_t value, DriverContext*) {
  return EnvSetPrinterDataBinary(printer, &value, sizeof value, kExFlagName) ? 1 : 0;
}

int BidiCanWritePrinterData(DriverContext* ctx) {
  if (!ctx) return 0;
  // A printer without "BidiFlag" answers 0: the installation writes it first.
  uint32_t value = 0;
  if (!EnvGetPrinterData(ctx->printer, &value, sizeof value, kFlagName)) return 0;
  return EnvSetPrinterDataBinary(ctx->printer, &value, sizeof value, kFlagName) ? 1 : 0;
}

// ---- The information file ----

int BidiLoadInfoFile(DriverContext* ctx) {
  InfoFile file;
  if (!LocateInfoFile(ctx, &file)) return 0;
  return BidiLoadInfoFileAndFunc(file.path, ctx);
}

int BidiLoadInfoFileAndFunc(const WCHAR* path, DriverContext* ctx) {
  if (!path || !path[0] || !IsUsable(ctx)) return 0;
  const int r = StgLoadSettingsFile(ctx->printer, path, kStgFileExtension, ctx);
  // The section follows the printer-name buffer, which may name the server's printer now.
  const UINT func = EnvIniGetInt(EnvGetPrinterName(ctx), kFuncName, 0, path);
  DmSetVdmBidiFunc(ctx, func & 0xFF);
  return r;
}

int BidiLoadInfoFileAndFunc(DriverContext* ctx) {
  if (!IsUsable(ctx) || IsServerClient(ctx)) return 0;
  return BidiIsInfoFileFlagOn(ctx) ? BidiLoadInfoFile(ctx) : 0;
}

int BidiSaveInfoFile(DriverContext* ctx) {
  InfoFile file;
  if (!IsUsable(ctx) || !LocateInfoFile(ctx, &file)) return 0;
  // The class-0x100 pass never carries a password or network key: the file is written by
  // every user of the data folder.
  int r = StgSaveSettingsFile(ctx->printer, file.path, kStgFileExtension, ctx);
  WCHAR func[16] = {};
  VxpFormatW(func, 16, u"%u", static_cast<unsigned>(DmGetVdmBidiFunc(ctx) & 0xFF));
  // "BidiExFlag" goes with every save: after a refresh that had to fall back to the file the
  // document sheet no longer copies the default trays.
  if (!EnvIniWriteString(file.section, kFlagName, u"1", file.path)) r = 0;
  if (!EnvIniWriteString(file.section, kFuncName, func, file.path)) r = 0;
  if (!EnvIniWriteString(file.section, kExFlagName, u"1", file.path)) r = 0;
  return r;
}

int BidiDeleteInfoFileSection(DriverContext* ctx) {
  InfoFile file;
  if (!LocateInfoFile(ctx, &file)) return 0;
  EnvIniWriteString(file.section, nullptr, nullptr, file.path);
  return 1;
}

int BidiHasInfoFileFlag(DriverContext* ctx) {
  InfoFile file;
  if (!LocateInfoFile(ctx, &file)) return 0;
  return HasKey(file, kFlagName) ? 1 : 0;
}

int BidiIsInfoFileFlagOn(DriverContext* ctx) {
  InfoFile file;
  if (!LocateInfoFile(ctx, &file)) return 0;
  return EnvIniGetInt(file.section, kFlagName, 0, file.path) != 0 ? 1 : 0;
}
