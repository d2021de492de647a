// Sets a printer up for the driver: data folder, settings, shipped lists, identity values,
// default files, device items and the bidirectional start state. A failed step is named in the
// result; the steps after it still run, and the next install event repeats the whole set-up
// (every step is a folder creation or a write that can simply be done again). Nothing done
// before a failure is undone.
#include <cstring>

#include "common/base/context.h"
#include "common/items/cap_switches.h"
#include "common/items/dm_defaults.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_query.h"
#include "common/store/env_context.h"
#include "common/store/env_datafolder.h"
#include "common/store/env_file.h"
#include "common/store/env_identity.h"
#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "common/store/env_prndata.h"
#include "common/store/env_spooler.h"
#include "common/store/stg_admin_locks.h"
#include "common/store/stg_device.h"
#include "common/store/stg_font_tables.h"
#include "common/store/stg_item_io.h"
#include "common/store/stg_presets.h"
#include "common/store/stg_quality.h"
#include "common/store/stg_user_code.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/setup/common/inst_events.h"
#include "ui64/setup/common/xfer_transfer.h"
#include "vxp/text.h"

namespace {

// The install type as the steps see it, with the marks of the types folded into it.
struct WorkingType {
  int type;
  bool upgrade;   // per-user copy of an older driver (6)
  bool client;    // connection not batch-installed (7)
  uint16_t mode;  // context mode word
};

bool MapType(int given, WorkingType* out) {
  constexpr uint16_t kLoadStored = kEnvModeHelpLanguage;   // stored default device mode
  constexpr uint16_t kModelOnly = kEnvLastFullMode;       // model defaults only
  switch (given) {
    case kInstTypeFirstDefault:
      *out = {0, false, false, kLoadStored};
      return true;
    case kInstTypeInitialize:
      *out = {1, false, false, kModelOnly};
      return true;
    case kInstTypeConnection:
      *out = {2, false, false, kLoadStored};
      return true;
    case kInstTypeBatchConversion:
      *out = {0, false, false, static_cast<uint16_t>(kLoadStored | kEnvModeLoadDevice)};
      return true;
    case kInstTypeUpgrade:
      *out = {1, true, false, kModelOnly};
      return true;
    case kInstTypeClient:
      *out = {2, false, true, kLoadStored};
      return true;
    default:
      return false;   // no other event installs a printer
  }
}

// The install context, released (destroyed, never parked) on every path.
class InstallContext {
 public:
  explicit InstallContext(DriverContext* ctx) : ctx_(ctx) {}
  ~InstallContext() {
    // Destroyed, never parked; nobody takes its font lists over (a device-loading install
    // has them), so they go with it.
    if (ctx_) EnvReleaseContextWithType(ctx_, kEnvReleaseDestroy);
  }
  InstallContext(const InstallContext&) = delete;
  InstallContext& operator=(const InstallContext&) = delete;
  DriverContext* get() const { return ctx_; }

 private:
  DriverContext* ctx_;
};

// Keeps the first failure only: the result names where the set-up first went wrong.
void Fail(InstInitResult* first, InstInitResult code) {
  if (*first == kInstInitDone) *first = code;
}

// The default files count as installed only when every file the printer's lists name after the
// copy is there: the copy itself reports no single file it could not place.
bool ListedFilesPresent(DriverContext* ctx) {
  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  if (!section || !ini) return false;
  auto present = [&](const WCHAR* key) {
    WCHAR raw[kEnvPathChars] = {};
    WCHAR resolved[kEnvPathChars] = {};
    EnvIniGetString(section, key, u"", raw, kEnvPathChars, ini);
    if (raw[0] == 0) return true;   // an empty entry names nothing
    return EnvIsPathInDataFolders(ctx, raw, resolved, kEnvPathChars) &&
           EnvFileExists(resolved);
  };
  WCHAR key[64];
  // Bounded by the lists' own limits, whatever the ini claims.
  const int32_t presets = StgGetPresetCount(ctx);
  for (int32_t i = 0; i < presets && i < kStgPresetEntries; ++i)
    if (!present(StgFormatPresetKey(key, 64, i, kStgPresetKeyPath))) return false;
  const int32_t qualities = StgGetQualityCount(ctx);
  for (int32_t i = 0; i < qualities && i < kStgPresetEntries; ++i)
    if (!present(StgFormatQualityKey(key, 64, i))) return false;
  return true;
}

// Step 5's condition: the printer's data does not live in the default folder.
bool DataFolderRedirected(HANDLE printer, DriverContext* ctx, int type) {
  if (!EnvIsNt5OrLater()) return false;
  if (ItmGetValue(ctx, kItmId_wdmCustomFunc1, nullptr) == 0 &&
      ItmGetValue(ctx, kItmId_vdmHidden2Func7, nullptr) == 0)
    return false;
  if (type == kInstTypeConnection) {
    WCHAR folder[kEnvPathChars] = {};
    return EnvGetClientDataFolder(printer, kEnvClientDirectoryValue, folder, kEnvPathChars) == 1;
  }
  if (type == kInstTypeFirstDefault) {
    // Any readable value counts, even an empty one.
    WCHAR folder[kEnvPathChars] = {};
    return EnvReadVraxDrvValue(u"_VRAXDirectory", folder, sizeof folder) != 0;
  }
  return false;
}

// Step 14 and its sub-steps; 0 when the default files are not in place (the sub-steps are then
// skipped). *session is set when a job-information session stays open until the list repair.
void InstallDefaultFiles(DriverContext* ctx, const WorkingType& w, int* batch,
                         bool* session, InstInitResult* first) {
  if (!InstCopyDefaultFiles(ctx, 0) || !ListedFilesPresent(ctx)) {
    Fail(first, kInstInitFailedDefaultFiles);
    return;
  }
  // The job-information plug-in is optional: its answers never fail the install.
  PlgJcResetUserCodeFlags(ctx);
  PlgJcWriteItemsOnce(ctx, kInstJcMaskIdentity);
  if (w.type == kInstTypeConnection && PlgJcOpen(ctx) == 0) {
    PlgJcResetItems(ctx, kInstJcMaskConnectionReset);
    PlgJcClose(ctx);
  }
  *session = InstHasBatchSettings(ctx) && PlgJcOpen(ctx) == 0;

  const int applied = InstApplyBatchSettings(ctx);
  const int started = applied == 1 ? InstApplyBatchDefaultVst(0, ctx, w.upgrade ? 1 : 0) : 0;
  if (applied == 0 || started == 0) {
    if (!InstApplyDriverDefaultVst(0, w.type, ctx)) Fail(first, kInstInitFailedSettingsBundle);
    *batch = 0;   // the batch route did not set the printer up
  }
  StgInitUserCodeStore(ctx);
  InstCopyPrinterDefaultKeys(ctx, 0, nullptr);

  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  if (*batch) EnvIniWriteString(section, kInstPackInstallDoneKey, u"1", ini);
  if (w.type == kInstTypeConnection)
    EnvIniWriteString(section, kInstVersionKey, g_EnvModelRecord.modelFileVersion, ini);

  if (w.type != kInstTypeConnection) {
    InstWriteModelDllRegistry(ctx);
  } else {
    // A connection's model-DLL registry is rewritten only when a feature module asks for it.
    UcfInitOtherRecord record{2, 0};
    UiRaiseUcfEvent(ctx, kUcfEvPrinterInitOther, &record);
    if (record.rewriteRegistry == 1) InstWriteModelDllRegistry(ctx);
  }
}

// Step 17: the device items, lock defaults, driver file names and bidirectional start state of
// a local printer.
void WriteLocalDeviceState(HANDLE printer, DriverContext* ctx, const WorkingType& w,
                           InstInitResult* first) {
  if (PgIsFeatureSupported(ctx, kInstFeatureNotify, 0)) PlgProbePrintNotification(ctx, 0);
  StgApplyProviderUserCode(ctx);
  PlgJcClearItems(ctx, kInstJcMaskClear);

  // Device items that came from the print server are not overwritten by the local ones.
  const bool model_fonts_only = (w.type == kInstTypeInitialize && w.upgrade) ||
                                XferGetState(ctx) == kXferStateTransferred;
  const int saved = model_fonts_only ? StgWriteModelFontTables(printer, ctx)
                                     : StgSaveDeviceItemsAndModelFonts(printer, ctx);
  if (!saved) Fail(first, kInstInitFailedDeviceItems);

  if (LockDefaultsWanted(ctx)) {
    if (!ctx->work || !ctx->work->printerDefaultSettings || !ctx->settings) {
      Fail(first, kInstInitFailedDeviceItems);
    } else {
      std::memcpy(ctx->work->printerDefaultSettings, ctx->settings, DmGetSettingsSize());
      if (!StgWriteLockDefaultData(printer, ctx)) Fail(first, kInstInitFailedDeviceItems);
    }
  }

  int ok = EnvWriteDriverFileNames(printer, ctx);
  ok &= BidiWriteFlagData(printer, 0, ctx) ? 1 : 0;
  ok &= BidiWriteExFlagData(printer, 0, ctx) ? 1 : 0;
  ok &= BidiSetFuncData(printer, 0, ctx) ? 1 : 0;
  if (!ok) Fail(first, kInstInitFailedDeviceItems);
}

// Step 22: a connection takes the administrator locks of its server.
void LoadConnectionLocks(HANDLE printer, DriverContext* ctx, InstInitResult* first) {
  // Store kind 2 and one byte per member, as the device store keeps the lock groups.
  int ok = StgLoadPackedItemGroup(printer, ctx, ItmFindById(ctx, kInstLockGroup0First), 2,
                                  kItmTypeU8, kInstLockGroup0, kInstLockGroup0First,
                                  kInstLockGroup0Last);
  ok &= StgLoadPackedItemGroup(printer, ctx, ItmFindById(ctx, kInstLockGroup1First), 2,
                               kItmTypeU8, kInstLockGroup1, kInstLockGroup1First,
                               kInstLockGroup1Last) ? 1 : 0;
  ok &= StgReadItemFromPrinterData(printer, ctx,
                                   ItmFindById(ctx, kItmId_vdmLockDstResolutionBoth), 0,
                                   nullptr) ? 1 : 0;
  ok &= StgApplyLockedValues(printer, ctx) ? 1 : 0;
  if (!ok) Fail(first, kInstInitFailedLockGroups);
  UiRaiseUcfEvent(ctx, kUcfEvLocksToQuality, nullptr);
  UiRaiseUcfEvent(ctx, kUcfEvLocksToPresets, nullptr);
}

}  // namespace

int InstInitializePrinter(HANDLE printer, DEVMODEW* buffer, int type) {
  WorkingType w{};
  if (!MapType(type, &w)) return kInstInitNoContext;
  // The install scope at the start decides the data folder for the whole install.
  uint32_t flags = kEnvFlagUi;
  if (g_EnvSharedFolderSwitch) flags |= kEnvCreateSharedFolder;
  InstallContext holder(
      EnvCreateContextWithFlags(printer, nullptr, static_cast<uint16_t>(w.mode | kInstContextMode),
                                flags));
  DriverContext* ctx = holder.get();
  if (!ctx) return kInstInitNoContext;

  InstInitResult first = kInstInitDone;
  const WCHAR* name = EnvGetPrinterName(ctx);
  if (!name) name = u"";

  InstApplyDataFolderKeys(printer, name, EnvGetDriverDirIniPath(ctx));
  InstApplyDataFolderKeys(printer, name, InstGetBatchIniPath(ctx));

  if (EnvIsNt5OrLater() && !EnvCreateSharedDataFolder(printer))
    Fail(&first, kInstInitFailedDataFolder);

  ItmSetValue(ctx, kItmId_wdmCustomFunc1,
              static_cast<uint64_t>(MdlGetFeatureDefault(kItmId_wdmCustomFunc1, ctx)));
  if (!StgSaveItems(printer, ctx, kStgClassDevice, kStgModeCustomFuncs))
    Fail(&first, kInstInitFailedCustomFuncs);

  // The printer's data lives elsewhere: take only its own leftovers out of the default folder,
  // which other printers share.
  if (DataFolderRedirected(printer, ctx, w.type)) EnvRemovePrinterFromDefaultDataFolder(name, ctx);

  int batch = InstHasBatchSettingsForName(name);
  InstRunExpandFiles(ctx);
  DmSetVdmOSKind(ctx, EnvIsNt5OrLater() ? 2 : 1);

  // A connection keeps the identity, help and log values of its server's printer.
  const bool local = w.type != kInstTypeConnection;
  if (local && !EnvWriteHelpFileName(ctx)) Fail(&first, kInstInitFailedHelpFile);

  InstApplyInstallDefaults(name, ctx);
  if (!InstCopyDriverIniLists(printer, 0, 0, ctx)) Fail(&first, kInstInitFailedLists);

  if (local) {
    // Written here, not at the end: a failed install must not look like a pending rename.
    const int named = EnvWriteVraxPrinterName(printer);
    const int driver = EnvWriteDriverNameData(printer);
    if (!named || !driver) Fail(&first, kInstInitFailedIdentity);
    // Writes the default substitution table only when the printer has none yet.
    if (!StgInitDefaultFontTable(printer, ctx)) Fail(&first, kInstInitFailedIdentity);
  }

  if (!BidiDeleteInfoFileSection(ctx)) Fail(&first, kInstInitFailedBidiSection);

  bool session = false;
  InstallDefaultFiles(ctx, w, &batch, &session, &first);
  if (session) PlgJcClose(ctx);
  InstRepairStampAndSizeLists(ctx);

  UiRaiseUcfEvent(ctx, kUcfEvPrinterInitDone, nullptr);

  if (local) WriteLocalDeviceState(printer, ctx, w, &first);

  if (!EnvWriteLogFileName(local ? 1 : 0, ctx)) Fail(&first, kInstInitFailedLogFile);

  if (w.type == kInstTypeFirstDefault && buffer) {
    DmSetStateBytes(ctx);
    const DEVMODEW* dm = DmGetDevmode(ctx);
    if (dm)
      std::memcpy(buffer, dm, DmGetDevmodeSize());   // the callers pass a full-size buffer
    else
      Fail(&first, kInstInitFailedDevmode);
  }

  EnvSecureDataFolder(ctx);

  // A transfer that did not happen leaves the printer "to transfer": not a failure.
  if (CapHasBuildFeature(kXferFeature)) {
    if (w.type == kInstTypeInitialize && !w.upgrade) {
      XferConnectByFeature(kXferFeature, ctx);
    } else if (w.type == kInstTypeConnection && !w.client &&
               XferGetState(ctx) == kXferStateTransferred) {
      XferClearServerInformation(ctx);
    }
  }

  if (w.type == kInstTypeConnection && EnvIsPrinterConnection(ctx) &&
      PgIsFeatureSupported(ctx, kInstFeatureLocks, 0))
    LoadConnectionLocks(printer, ctx, &first);

  return first;
}
