// The device-mode calls of the interface: rebuild or re-validate a handle's settings by one of
// the recipes the flags choose, merge a device mode the application hands in, and copy the
// result out; plus the preparation steps that opening a handle shares. The copy out is always
// exactly VRAXAPI_DEVMODE_COPY_SIZE bytes into the buffer the public header documents; an
// incoming device mode is read only after its declared sizes and signature say it is a whole
// device mode of this driver, and a refused one leaves the settings as they were.
#include "exclude/api_devmode.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "common/base/api_state.h"
#include "common/items/dm_defaults.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_merge.h"
#include "common/items/dm_paper_fit.h"
#include "common/items/dm_propagate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_query.h"
#include "common/model/mdl_transact.h"
#include "common/store/env_memory.h"
#include "common/store/env_os.h"
#include "common/store/stg_admin_locks.h"
#include "common/store/stg_default_section.h"
#include "common/store/stg_device.h"
#include "common/store/stg_quality.h"
#include "exclude/api_caps.h"
#include "exclude/api_checks.h"
#include "exclude/api_internal.h"
#include "exclude/api_status_records.h"
#include "exclude/api_support.h"
#include "ui64/setup/common/inst_install.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/spool.h"

static_assert(VRAXAPI_DEVMODE_COPY_SIZE == kDmDevmodeSize);

namespace {

// Merge flags of the interface: a copy of the current device mode, or the caller's.
constexpr uint32_t kMergeFlagsCurrent = 0x2260000A;
constexpr uint32_t kMergeFlagsCaller = 0x2220000A;
// Kind mask of the job-information items the device-mode calls refresh.
constexpr uint32_t kJcReadMask = 0x389F;
// The quality entry a user print macro of 160 (none of the eight) is kept under.
constexpr int32_t kUserMacroQualityEntry = 128;
constexpr uint32_t kStateFlagsDevmodeReset = 0x4000000;
constexpr uint32_t kCapsShiftMargin = 34;
constexpr int32_t kFallbackResolution = 600;
constexpr int32_t kFallbackResolutionBoth = 3;
constexpr int32_t kSyncDerivedMode = 3;

// Levels from which the modifier flags count.
constexpr int32_t kLevelPrintNotify = 10;
constexpr int32_t kLevelPresetRebuild = 11;
constexpr int32_t kLevelLongLists = 6;

// dmFields bits of the custom paper dimensions and of the paper size.
constexpr uint32_t kFieldPaperSize = 0x2;
constexpr uint32_t kFieldPaperLength = 0x4;
constexpr uint32_t kFieldPaperWidth = 0x8;

constexpr uint32_t kSwitchCount = 4;
constexpr uint32_t kFinishSwitches[kSwitchCount] = {kItmId_vdmFuncSelectDuplex,
                                                    kItmId_vdmFuncSelectStaple,
                                                    kItmId_vdmFuncSelectPunch,
                                                    kItmId_vdmFuncSelectFold};
constexpr uint32_t kFinishTypes[kSwitchCount] = {kItmId_vdmDuplexType, kItmId_vdmStapleType,
                                                 kItmId_vdmPunchType, kItmId_vdmFoldType};

// Items a plain margin reset clears; vdmShiftDir takes its model default instead.
constexpr uint32_t kMarginItems[] = {
    kItmId_vdmShiftMarginX,     kItmId_vdmShiftMarginY,      kItmId_vdmMarginOdd,
    kItmId_vdmMarginEven,       kItmId_vdmHFFuncSelectDate,  kItmId_vdmHFFuncSelectPage,
    kItmId_vdmHFFuncSelectString, kItmId_vdmFunc2SelectEdgeCorner, kItmId_vdmFuncSelectCrops,
    kItmId_vdmFuncSelectCropsFirst, kItmId_vdmCreepMarginInside, kItmId_vdmCreepMarginOutside,
};

constexpr uint32_t kPlaneItems[] = {kItmId_vdmPlaneUseCMYKCyan, kItmId_vdmPlaneUseCMYKMagenta,
                                    kItmId_vdmPlaneUseCMYKYellow, kItmId_vdmPlaneUseCMYKBlack};

uint64_t Get(const DriverContext* ctx, uint32_t id) { return ItmGetValue(ctx, id, nullptr); }

bool IsGreyed(DriverContext* ctx, uint32_t item) {
  const FeatureNode* node = ApiGetGoverningNode(static_cast<uint16_t>(item), ctx);
  return node && MdlIsOptionGrayed(node, 0, ctx);
}

void RunGoverningTransacts(DriverContext* ctx, uint32_t item) {
  if (const FeatureNode* node = ApiGetGoverningNode(static_cast<uint16_t>(item), ctx)) {
    MdlRunChangeTransacts(node, ctx);
  }
}

uint16_t ReadU16(const uint8_t* p) {
  uint16_t v;
  memcpy(&v, p, sizeof v);
  return v;
}

// The closing of the printer that every path of a device-mode call owes.
struct ReopenedPrinter {
  HANDLE handle = nullptr;
  ~ReopenedPrinter() {
    if (handle) ClosePrinter(handle);
  }
};

// Reopens the printer of ctx; records 100 for the handle when it cannot.
bool Reopen(DriverContext* ctx, ReopenedPrinter* printer) {
  if (ApiReopenPrinter(ctx, &printer->handle, nullptr)) return true;
  printer->handle = nullptr;
  ApiSetLastError(ApiHandleFromContext(ctx), VRAXAPI_ERR_FAILED);
  return false;
}

void ClearChaptersLoaded(DriverContext* ctx) {
  if (ctx->work) ctx->work->chaptersLoaded = 0;
}

// The modifier flags 0x20 and 0x40, each from its level.
void RunModifierSteps(DriverContext* ctx, int32_t flags) {
  const int32_t level = ApiGetLevel();
  if (level >= kLevelPrintNotify && (flags & kApiDevmodeProbeNotify)) {
    PlgProbePrintNotification(ctx, kPlgProbeCapabilityOnly);
  }
  if (level >= kLevelPresetRebuild && (flags & kApiDevmodeRebuildPresets)) {
    InstRebuildPresetList(ctx, 0);
  }
}

// Flag 0x10: the printer's bidirectional information, from its file when flagged, then asked.
void RunBidiStep(DriverContext* ctx, int32_t flags) {
  if (!(flags & kApiDevmodeRefreshBidi)) return;
  if (BidiIsInfoFileFlagOn(ctx)) BidiLoadInfoFile(ctx);
  BidiRefreshQuietly(ctx);
}

// Recipe 0x1: the printer's defaults. An administrator's default-data lock makes the stored
// printer defaults current instead of resetting to the model.
void RebuildFromPrinterDefaults(DriverContext* ctx, HANDLE printer, int32_t flags) {
  const bool locked = StgGetVdmLock000InfoBitDefault(ctx) != 0;
  if (locked) {
    StgEnsurePrinterDefaults(ctx);
  } else {
    DmResetToDefaults(ctx);
    ApiPrepareDevmodeBase(ctx);
    ApiResetDevmodeState(ctx, flags);
    StgFreeFontTableBuffers(ctx);
    StgLoadDeviceSettings(ctx);
  }
  RunBidiStep(ctx, flags);
  RunModifierSteps(ctx, flags);
  if (locked) return;
  StgLoadItemsByScope(printer, 1, ctx);
  ApiJcReadItems(ctx, kJcReadMask);
  InstApplyCountryDefaults(ctx);
  if (ctx->modelRecord && ctx->modelRecord->driverType == 1 && ctx->work) {
    ItmSetValue(ctx, kItmId_dmPaperSize, ctx->work->installPaper);
  }
  ApiRefreshModelDefaults(ctx, nullptr);
}

// Recipe 0x2: a new default settings buffer. The new buffer is made before the old one is
// given up, so a failed allocation leaves the handle's settings whole.
bool RebuildFromNewDefaults(DriverContext* ctx, HANDLE printer, int32_t flags) {
  StgFreeFontTableBuffers(ctx);
  uint8_t* fresh = DmCreateDefaultSettings(ctx, 0);
  if (!fresh) {
    // The font lists were released above; load them again for the settings that stay.
    StgLoadDeviceSettings(ctx);
    return false;
  }
  EnvFreeMemory(ctx->settings);
  ctx->settings = fresh;
  StgLoadDeviceSettings(ctx);
  ApiResetDevmodeState(ctx, flags);
  RunBidiStep(ctx, flags);
  RunModifierSteps(ctx, flags);
  ApiResetShiftDefaults(ctx);
  if (Get(ctx, kItmId_vdmFuncSelectMargin) == 0) ApiResetMargins(ctx);
  ApiJcReadItems(ctx, kJcReadMask);
  DmSetVdmTSE(ctx, static_cast<uint32_t>(EnvQueryTerminalServer(printer)));
  DmSetVdmAdmin(ctx, static_cast<uint32_t>(EnvCheckAdminAccess()));
  ApiRefreshModelDefaults(ctx, nullptr);
  return true;
}

// Recipe 0x4: the handle's current settings, checked again.
void RevalidateCurrent(DriverContext* ctx, int32_t flags) {
  ApiResetDevmodeState(ctx, flags);
  RunModifierSteps(ctx, flags);
  if (ApiGetResolutionKind(ctx) == 1) ApiRerunResolutionRules(ctx);
  if (ApiNeedsResolutionFallback(ctx)) {
    ItmSetValue(ctx, kItmId_vdmDstResolutionW, kFallbackResolution);
    ItmSetValue(ctx, kItmId_vdmDstResolutionH, kFallbackResolution);
    ItmSetValue(ctx, kItmId_vdmDstResolutionBoth, kFallbackResolutionBoth);
    DmSyncDerivedFields(DmGetDevmode(ctx), ctx, kSyncDerivedMode);
  }
  ApiRefreshModelDefaults(ctx, nullptr);
  if (Get(ctx, kItmId_vdmUseUserMacro) == 1 &&
      Get(ctx, kItmId_vdmUserPrintMacro) == static_cast<uint64_t>(kDmUserMacroNone)) {
    StgSaveQuality(ctx, kUserMacroQualityEntry);
  }
}

// The end of every recipe: the kept UI-mode byte back, the device mode out.
int32_t Finish(DriverContext* ctx, uint64_t ui_mode_change, void* out) {
  ItmSetValue(ctx, kItmId_vdmUIModeChange, ui_mode_change);
  if (out && ctx->settings) {
    memcpy(out, ctx->settings, VRAXAPI_DEVMODE_COPY_SIZE);
    // The settings never hold the printer's name; an application hands this device mode to
    // calls that read it there, cut to 31 characters as the platform's field allows.
    if (ctx->work && ctx->work->printerName[0] != 0) {
      DEVMODEW* devmode = static_cast<DEVMODEW*>(out);
      size_t n = 0;
      const size_t cap = std::size(devmode->dmDeviceName) - 1;
      for (; n < cap && ctx->work->printerName[n] != 0; ++n) {
        devmode->dmDeviceName[n] = ctx->work->printerName[n];
      }
      for (; n <= cap; ++n) devmode->dmDeviceName[n] = 0;
    }
  }
  return static_cast<int32_t>(VRAXAPI_DEVMODE_COPY_SIZE);
}

}  // namespace

int32_t ApiCheckIncomingDevmode(const void* devmode) {
  if (!devmode) return VRAXAPI_ERR_NULL_RECORD;
  const auto* bytes = static_cast<const uint8_t*>(devmode);
  // The public sizes come first: only a device mode that declares the whole 1,236 bytes may be
  // read that far.
  if (ReadU16(bytes + offsetof(DEVMODEW, dmSize)) != kDmPublicSize ||
      ReadU16(bytes + offsetof(DEVMODEW, dmDriverExtra)) != kDmPrivateSize) {
    return VRAXAPI_ERR_NULL_RECORD;
  }
  if (memcmp(bytes + kDmOffSignature, kDmSignature, sizeof kDmSignature) != 0) {
    return VRAXAPI_ERR_NULL_RECORD;
  }
  return VRAXAPI_ERR_NONE;
}

int32_t ApiGetDevmode(DriverContext* ctx, int32_t flags, void* out) {
  if (!ctx || !ctx->settings) return -1;
  const uint32_t handle = ApiHandleFromContext(ctx);
  ReopenedPrinter printer;
  if (!Reopen(ctx, &printer)) return -1;
  const uint64_t ui_mode_change = Get(ctx, kItmId_vdmUIModeChange);
  ClearChaptersLoaded(ctx);
  if (flags & kApiDevmodeFromPrinter) {
    ApiSetLastError(handle, VRAXAPI_ERR_NONE);
    RebuildFromPrinterDefaults(ctx, printer.handle, flags);
  } else if (flags & kApiDevmodeFromDefaults) {
    ApiSetLastError(handle, VRAXAPI_ERR_NONE);
    if (!RebuildFromNewDefaults(ctx, printer.handle, flags)) {
      ApiSetLastError(handle, VRAXAPI_ERR_FAILED);
      return -1;
    }
  } else if (flags & kApiDevmodeRevalidate) {
    RevalidateCurrent(ctx, flags);
  } else {
    ApiSetLastError(handle, VRAXAPI_ERR_DEVMODE_FLAGS);
    return -1;
  }
  return Finish(ctx, ui_mode_change, out);
}

int32_t ApiGetDevmodeEx(DriverContext* ctx, int32_t flags, void* out, const void* devmode_in) {
  constexpr int32_t kRecipes =
      kApiDevmodeFromPrinter | kApiDevmodeFromDefaults | kApiDevmodeRevalidate;
  if (flags & kRecipes) return ApiGetDevmode(ctx, flags, out);
  if (!ctx || !ctx->settings) return -1;
  const uint32_t handle = ApiHandleFromContext(ctx);
  ReopenedPrinter printer;
  if (!Reopen(ctx, &printer)) return -1;
  ClearChaptersLoaded(ctx);
  if (flags != kApiDevmodeMerge) {
    ApiSetLastError(handle, VRAXAPI_ERR_DEVMODE_FLAGS);
    return -1;
  }
  const int32_t check = ApiCheckIncomingDevmode(devmode_in);
  if (check != VRAXAPI_ERR_NONE) {
    ApiSetLastError(handle, check);
    return -1;
  }
  // The merge takes a writable device mode; it gets a copy, the caller's stays untouched.
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[kDmDevmodeSize]);
  if (!copy) {
    ApiSetLastError(handle, VRAXAPI_ERR_FAILED);
    return -1;
  }
  memcpy(copy.get(), devmode_in, kDmDevmodeSize);
  if (!ApiRefreshModelDefaults(ctx, reinterpret_cast<DEVMODEW*>(copy.get()))) {
    ApiSetLastError(handle, VRAXAPI_ERR_FAILED);
    return -1;
  }
  const uint64_t ui_mode_change = Get(ctx, kItmId_vdmUIModeChange);
  ApiResetDevmodeState(ctx, flags);
  ApiResetShiftDefaults(ctx);
  if (Get(ctx, kItmId_vdmFuncSelectMargin) == 0) ApiResetMargins(ctx);
  ApiJcReadItems(ctx, kJcReadMask);
  ApiRefreshModelDefaults(ctx, nullptr);
  return Finish(ctx, ui_mode_change, out);
}

// ---- Preparation steps ----

void ApiPrepareDevmodeBase(DriverContext* ctx) { ApiSetVdmOSKind(ctx); }

void ApiResetDevmodeState(DriverContext* ctx, int32_t flags) {
  if (!ctx) return;
  ItmSetValue(ctx, kItmId_vdmUIModeChange, 0);
  DmSetVdmPresentUIModeTo0(ctx);
  ItmClearStateFlags(ctx, kStateFlagsDevmodeReset);
  if (!(flags & kApiDevmodeRevalidate)) {
    if (flags & kApiDevmodeFromPrinter) {
      ItmSetValue(ctx, kItmId_vdmUseUserMacro, 0);
      ItmSetValue(ctx, kItmId_vdmUserPrintMacro, 0);
    } else if ((flags & kApiDevmodeFromDefaults) && ApiGetLevel() < kLevelLongLists) {
      ApiCopyQualityPlanes(ctx);
    }
  }
  // Built-in function 1: the paper geometry.
  DmApplyPaperChange(ctx, 1);
}

void ApiCopyQualityPlanes(DriverContext* ctx) {
  if (!ctx || Get(ctx, kItmId_vdmUseUserMacro) != 1) return;
  const int64_t macro = static_cast<int64_t>(Get(ctx, kItmId_vdmUserPrintMacro));
  if (macro < kDmUserMacroFirst || macro > kDmUserMacroLast) return;
  uint64_t planes[std::size(kPlaneItems)] = {};
  // The planes of the quality entry, read inside a transaction that is then undone.
  ItmPushSettings(ctx);
  StgApplyQuality(ctx, static_cast<int32_t>(macro - kDmUserMacroFirst));
  for (size_t i = 0; i < std::size(kPlaneItems); ++i) planes[i] = Get(ctx, kPlaneItems[i]);
  ItmPopSettings(ctx, 1);
  for (size_t i = 0; i < std::size(kPlaneItems); ++i) ItmSetValue(ctx, kPlaneItems[i], planes[i]);
}

void ApiResetShiftDefaults(DriverContext* ctx) {
  if (!ctx) return;
  if (ApiCapsHasShiftMargin(ctx, kCapsShiftMargin, nullptr) != 0) return;
  for (uint32_t item : {kItmId_vdmShiftDir, kItmId_vdmShiftMarginX}) {
    ItmSetShownValue(ctx, item, static_cast<uint64_t>(MdlGetFeatureDefault(item, ctx)));
  }
}

void ApiResetMargins(DriverContext* ctx) {
  if (!ctx) return;
  ItmSetShownValue(ctx, kItmId_vdmShiftDir,
                   static_cast<uint64_t>(MdlGetFeatureDefault(kItmId_vdmShiftDir, ctx)));
  for (uint32_t item : kMarginItems) ItmSetValue(ctx, item, 0);
}

void ApiRerunResolutionRules(DriverContext* ctx) {
  if (!ctx) return;
  ItmSetValue(ctx, kItmId_wdmCtrlWorkPrompt, 1);
  RunGoverningTransacts(ctx, kItmId_vdmDstResolutionBoth);
  ItmSetValue(ctx, kItmId_wdmCtrlWorkPrompt, 0);
}

int32_t ApiRefreshModelDefaults(DriverContext* ctx, DEVMODEW* devmode) {
  if (!ctx || !ctx->settings) return 0;
  bool greyed[kSwitchCount] = {};
  uint64_t kept[kSwitchCount] = {};
  for (uint32_t i = 0; i < kSwitchCount; ++i) {
    greyed[i] = IsGreyed(ctx, kFinishSwitches[i]);
    if (greyed[i]) kept[i] = Get(ctx, kFinishTypes[i]);
  }
  // The merge must not see the per-object colour adjustment.
  const uint64_t adjust = Get(ctx, kItmId_vdmAdjustMode);
  if (adjust == 1) ItmSetValue(ctx, kItmId_vdmAdjustMode, 0);
  const int32_t merged = ApiMergeAndValidate(ctx, devmode);
  ItmSetValue(ctx, kItmId_vdmAdjustMode, adjust);
  // A finishing type under a greyed switch is the user's; the merge may not reset it.
  for (uint32_t i = 0; i < kSwitchCount; ++i) {
    if (greyed[i] && IsGreyed(ctx, kFinishSwitches[i])) ItmSetValue(ctx, kFinishTypes[i], kept[i]);
  }
  ItmSetValue(ctx, kItmId_dmCollate, Get(ctx, kItmId_vdmFuncSelectSort) != 0 ? 1 : 0);
  return merged;
}

int32_t ApiMergeAndValidate(DriverContext* ctx, DEVMODEW* devmode) {
  if (!ctx || !ctx->settings) return 0;
  std::unique_ptr<uint8_t[]> copy;
  DEVMODEW* incoming = devmode;
  uint32_t flags = kMergeFlagsCaller;
  if (!incoming) {
    copy.reset(new (std::nothrow) uint8_t[kDmDevmodeSize]);
    if (!copy) return 0;
    memcpy(copy.get(), ctx->settings, kDmDevmodeSize);
    incoming = reinterpret_cast<DEVMODEW*>(copy.get());
    flags = kMergeFlagsCurrent;
  }
  // A custom paper of the device mode keeps its own dimensions through the merge.
  const uint32_t fields = incoming->dmFields;
  const bool custom = (fields & kFieldPaperLength) && (fields & kFieldPaperWidth) &&
                      incoming->dmPaperLength != 0 && incoming->dmPaperWidth != 0;
  const int16_t length = incoming->dmPaperLength;
  const int16_t width = incoming->dmPaperWidth;
  const int merged = DmMergeDevmode(ctx, incoming, flags);
  if (custom) {
    ItmSetValue(ctx, kItmId_dmPaperLength, static_cast<uint64_t>(static_cast<int64_t>(length)));
    ItmSetValue(ctx, kItmId_dmPaperWidth, static_cast<uint64_t>(static_cast<int64_t>(width)));
    DmSetPublicFieldBits(ctx, kFieldPaperLength | kFieldPaperWidth, kFieldPaperSize);
  }
  RunGoverningTransacts(ctx, kItmId_vdmMediaType);
  return merged ? 1 : 0;
}
