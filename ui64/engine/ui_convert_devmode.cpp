// The spooler's device-mode conversion: the standard modes, the upgrade of an existing
// printer's device mode (CDM_CONVERT) and the first default device mode of a printer being
// installed (CDM_DRIVER_DEFAULT), which is also where the driver sets the printer up. A print
// server's device mode becomes the default only when it is this model's, of our sizes and of a
// version the driver reads, and only through the context and the merge: never copied as sent.
// Every path closes the printer, releases its context and leaves the install scope; output
// already written stays written when a later step fails (the spooler ignores it then).
#include "ui64/engine/ui_entry.h"

#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "common/base/context.h"
#include "common/base/zm_interface.h"
#include "common/items/cap_switches.h"
#include "common/items/dm_convert.h"
#include "common/items/dm_defaults.h"
#include "common/items/dm_item_rules.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_query.h"
#include "common/store/env_datafolder.h"
#include "common/store/env_file.h"
#include "common/store/env_identity.h"
#include "common/store/env_locks.h"
#include "common/store/env_log.h"
#include "common/store/env_paths.h"
#include "common/store/env_spooler.h"
#include "common/store/stg_admin_locks.h"
#include "common/store/stg_default_section.h"
#include "common/store/stg_device.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/setup/common/inst_events.h"
#include "ui64/setup/common/inst_services.h"
#include "ui64/setup/common/xfer_transfer.h"

namespace {

// "DrvInstType" of the stamp after a conversion.
constexpr uint16_t kStampFirstInstall = kInstStampTypeInstall;  // first install, older major
constexpr uint16_t kStampUpdate = 2;                            // same version, or upgradable
constexpr uint16_t kStampBatch = 3;                             // batch settings applied

bool DeclaresWholeDevmode(const DEVMODEW* dm) {
  return uint32_t{dm->dmSize} + dm->dmDriverExtra == DmGetDevmodeSize();
}

// The settings into a converted output, within the sizes the output declares (the standard
// conversion checked that they fit the caller's count): a whole device mode of ours is copied
// as it is, any other is copied across versions.
void CopySettingsToOutput(DriverContext* ctx, DEVMODEW* out) {
  if (!out) return;
  if (DeclaresWholeDevmode(out)) {
    std::memcpy(out, DmGetDevmode(ctx), DmGetDevmodeSize());
  } else {
    DmCopyDevmodeAcrossVersions(DmGetDevmode(ctx), out);
  }
}

// The converted output into the settings, read within the sizes it declares.
void CopyOutputToSettings(const DEVMODEW* out, DriverContext* ctx) {
  if (!out) return;
  if (DeclaresWholeDevmode(out)) {
    std::memcpy(DmGetDevmode(ctx), out, DmGetDevmodeSize());
  } else {
    DmCopyDevmodeAcrossVersions(out, DmGetDevmode(ctx));
  }
}

void ResetCustomFunc1(HANDLE printer, DriverContext* ctx) {
  ItmSetValue(ctx, kItmId_wdmCustomFunc1,
              static_cast<uint64_t>(MdlGetFeatureDefault(kItmId_wdmCustomFunc1, ctx)));
  StgSaveItems(printer, ctx, kStgClassDevice, kStgSaveForce | kStgModeCustomFuncs);
}

// A printer that is set up already (a connection, or a batch install that stored its default):
// the model defaults, without the install work.
int ModelDefaults(HANDLE printer, DEVMODEW* out) {
  ContextHolder ctx(EnvCreateContextWithFlags(printer, printer, kUiModeUnlockedReuse, kEnvFlagUi));
  if (!ctx) return 0;
  DmResetToDefaults(ctx.get());
  if (out) std::memcpy(out, DmGetDevmode(ctx.get()), DmGetDevmodeSize());
  return 1;
}

// Asks the print server for its device mode and takes it when it is ours; *server_type gets
// the type the service reported. 0 only when no context could be made.
int ServerDefault(HANDLE printer, DEVMODEW* out, uint8_t* server_type) {
  const uint32_t size = DmGetDevmodeSize();
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]());
  if (!buffer) return 1;   // no room to ask: the driver default stays
  ContextHolder ctx(EnvCreateContextWithFlags(printer, printer, kUiModeUnlocked, kEnvFlagUi));
  if (!ctx) return 0;
  auto* server = reinterpret_cast<DEVMODEW*>(buffer.get());
  if (XferGetServerDevmode(ctx.get(), server, server_type) == 1)
    UiTakeServerDevmode(ctx.get(), server, out);
  return 1;
}

// CDM_DRIVER_DEFAULT after the standard conversion found room for a whole device mode.
int DriverDefault(LPWSTR name, DEVMODEW* out) {
  PrinterHandle printer;
  if (!printer.Open(name, PRINTER_READ)) return 0;
  const bool connection = EnvIsConnectionHandle(printer.get()) != 0;
  if (!connection && !printer.Open(name, PRINTER_ALL_ACCESS)) return 0;
  const HANDLE h = printer.get();
  {
    EnvSharedFolderScope scope;
    if (connection || (InstIsBatchInstallDone(h) && UiHasPrinterDefaultDevmode(h)))
      return ModelDefaults(h, out);
    EnvGlobalMutexScope hold;  // the first install runs under the machine-wide mutex
    if (InstInitializePrinter(h, out, kInstTypeFirstDefault) != kInstInitDone) return 0;
  }
  uint8_t server_type = 0;
  if (CapHasBuildFeature(kCapFeatureManagementSvc) && !ServerDefault(h, out, &server_type))
    return 0;
  // A terminal server's client printer, and a printer of a type-A server, stamp only the
  // machine's copy; any other records its first install time too.
  const bool client = std::u16string_view(name).find(kInstClientNameMarker) != std::u16string_view::npos;
  const int16_t target =
      client || server_type == kZmServerTypeA ? kInstStampMachine : kInstStampMachineFirst;
  return InstWriteInstallStamp(h, kStampFirstInstall, target) ? 1 : 0;
}

// CDM_CONVERT after the standard copy: the upgrade of an existing printer to this driver.
int UpgradePrinter(LPWSTR name, DEVMODEW* in, DEVMODEW* out) {
  const int version = DmCheckVersion(in);
  PrinterHandle printer;
  if (!printer.Open(name, UiIsNetworkPrinterName(name) ? PRINTER_READ : PRINTER_ALL_ACCESS))
    return 0;
  const HANDLE h = printer.get();
  // A printer never set up by this driver keeps the plain copy.
  WCHAR ini[kEnvPathChars] = {};
  if (EnvMakeSettingsIniPathForPrinter(ini, kEnvPathChars, 0, h) && !EnvFileExists(ini)) return 1;

  uint16_t stamp_type = kStampUpdate;
  {
    EnvSharedFolderScope scope;
    ContextHolder holder(EnvCreateContextWithFlags(h, h, kUiModeUnlocked, kEnvFlagUi));
    DriverContext* ctx = holder.get();
    if (!ctx) return 0;
    PlgJcSyncPrinterItems(ctx);
    EnvWriteVraxPrinterName(h);

    if (InstHasBatchSettingsForName(name) || InstHasDriverIniBatchSettings(name, h)) {
      if (InstInitializePrinter(h, out, kInstTypeBatchConversion) != kInstInitDone) return 0;
      stamp_type = kStampBatch;
    } else if (version == kDmVersionUpgradable) {
      InstSyncModelDllRegistry(ctx);
      CopyOutputToSettings(out, ctx);
      InstCopyDefaultFiles(ctx, kInstDefaultFilesResync);
      ItmEnsureChapterDataLoaded(ctx);
      ResetCustomFunc1(h, ctx);
      // The input's private part, not the output's (the settings hold the output already).
      DmUpgradeVersion(in, ctx);
      PlgProbePrintNotification(ctx, kPlgProbeCapabilityOnly);
      DmMergeDevmode(ctx, nullptr, kDmMergeFlagsConvertWork);
      InstRefreshInstalledLists(h, ctx);
      CopySettingsToOutput(ctx, out);
      InstCopyDriverIniLists(h, 0, 1, ctx);
      EnvSecureDataFolder(ctx);
      if (StgGetVdmLockInfoLockInfo(ctx) && StgGetVdmLock000InfoBitDefault(ctx))
        StgEnsurePrinterDefaults(ctx);
    } else if (version == kDmVersionForeign) {
      if (InstInitializePrinter(h, out, kInstTypeInitialize) != kInstInitDone) return 0;
      if (out) {
        DmResetToDefaults(ctx);
        PlgProbePrintNotification(ctx, 0);
        CopySettingsToOutput(ctx, out);
      }
      stamp_type = kStampFirstInstall;
    } else {
      // Same version or newer (and, unreachable after a successful copy, no input at all).
      InstSyncModelDllRegistry(ctx);
      InstCopyDefaultFiles(ctx, kInstDefaultFilesResync);
      InstCopyDriverIniLists(h, 0, 1, ctx);
      ResetCustomFunc1(h, ctx);
      EnvSecureDataFolder(ctx);
    }
  }
  return InstWriteInstallStamp(h, stamp_type, kInstStampMachine) ? 1 : 0;
}

}  // namespace

BOOL UiConvertDevMode(LPWSTR printer_name, DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode) {
  const int standard = DmConvertDevmodeStandard(printer_name, in, out, size, mode);
  int result = standard;
  if (mode == CDM_DRIVER_DEFAULT && standard == kDmConvertNotHere) {
    result = printer_name ? DriverDefault(printer_name, out) : kDmConvertFailed;
  } else if (mode == CDM_CONVERT && standard == kDmConvertDone) {
    result = printer_name ? UpgradePrinter(printer_name, in, out) : kDmConvertFailed;
  }
  return result == kDmConvertDone ? TRUE : FALSE;
}

int UiIsNetworkPrinterName(const WCHAR* printer_name) {
  if (!printer_name) return 0;
  PrinterHandle printer;
  // OpenPrinterW's name parameter is not const; the spooler only reads it.
  if (!printer.Open(const_cast<WCHAR*>(printer_name), PRINTER_READ)) return 0;
  return EnvIsConnectionHandle(printer.get()) ? 1 : 0;
}

int UiTakeServerDevmode(DriverContext* ctx, const DEVMODEW* server, DEVMODEW* out) {
  if (!ctx || !ctx->settings || !server) return 0;
  const WCHAR* refusal = nullptr;
  int version = kDmVersionForeign;
  if (server->dmSize != DmGetPublicSize() || server->dmDriverExtra != DmGetPrivateSize()) {
    refusal = u"server device mode refused: not of the driver's sizes";
  } else if (!DmIsSameModelAndSize(server)) {
    refusal = u"server device mode refused: another model's";
  } else {
    version = DmCheckVersion(server);
    if (version != kDmVersionSameOrNewer && version != kDmVersionUpgradable)
      refusal = u"server device mode refused: a version the driver cannot read";
  }
  if (refusal) {
    EnvLogNote(ctx, "install", refusal);
    return 0;
  }
  // Into the settings first: the merge checks every value before anything reaches the output.
  LONG count = static_cast<LONG>(DmGetDevmodeSize());
  if (DmConvertDevmodeStandard(EnvGetPrinterName(ctx), server, DmGetDevmode(ctx), &count,
                               CDM_CONVERT) != kDmConvertDone) {
    EnvLogNote(ctx, "install", u"server device mode refused: the copy failed");
    return 0;
  }
  if (version == kDmVersionUpgradable) DmUpgradeVersion(server, ctx);
  DmMergeDevmode(ctx, nullptr, kDmMergeFlagsConvertWork);
  if (out) std::memcpy(out, DmGetDevmode(ctx), DmGetDevmodeSize());
  return 1;
}
