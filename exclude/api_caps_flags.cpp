// Capability items that answer a flag or a small code: whether a function of the driver can be
// used now on the handle's printer. Most are one question about one setting item (has it a
// model feature, is it usable), kept in one table; the rest combine several tests. Reads only:
// no handler here changes a setting or writes into the caller's buffer.
#include <memory>
#include <new>

#include "common/items/cap_switches.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_item_rules.h"
#include "common/items/dm_zcom.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_query.h"
#include "common/store/env_identity.h"
#include "common/store/stg_admin_locks.h"
#include "exclude/api_caps.h"
#include "exclude/api_checks.h"
#include "ui64/engine/common/ui_services.h"

namespace {

bool Usable(DriverContext* ctx, uint16_t item) {
  return ApiIsItemUsable(ctx, item, 0, kApiUsableHide) == 1;
}

bool HasFeature(DriverContext* ctx, uint16_t item) {
  return ExcHasFeatureNode(ctx, 0, item) == 1;
}

bool NonZero(DriverContext* ctx, uint32_t item) { return ItmGetValue(ctx, item, nullptr) != 0; }

// Administrator locks exist only when the build has them; a lock bit counts only then.
bool AdminLocksBuiltIn(DriverContext* ctx) {
  return PgIsFeatureSupported(ctx, kPgFeatureAdminLocks, 0) == 1;
}

// The hide Judge of the Exclusive record of the page's own UI item number (option 0). A page
// without a record is not hidden by one.
bool PageHiddenByExclusive(DriverContext* ctx, const PageDesc* page) {
  const ExclusiveRecord* record = MdlFindExclusiveByItem(page->uiNumber, ctx);
  return record && MdlEvalHideJudge(record, 0, ctx) == 1;
}

}  // namespace

int32_t ApiCapsFeatureFlag(DriverContext* ctx, uint32_t id, void*) {
  const ApiFeatureFlagRow* row = ApiFindFeatureFlag(id);
  if (!row) return 0;
  switch (row->test) {
    case kApiFlagHasFeature:
      return HasFeature(ctx, row->item) ? 1 : 0;
    case kApiFlagUsable:
      return Usable(ctx, row->item) ? 1 : 0;
    case kApiFlagUsableNotGrey:
      return ApiIsItemUsable(ctx, row->item, 0, kApiUsableHide | kApiUsableGrey) == 1 ? 1 : 0;
  }
  return 0;
}

int32_t ApiCapsAlwaysOne(DriverContext*, uint32_t, void*) { return 1; }

int32_t ApiCapsNotOffered(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsColorPrinting(DriverContext* ctx, uint32_t, void*) {
  if (ItmGetShownValue(ctx, kItmId_vdmMachineTypeColor, nullptr) != 1) return 0;
  // A colour lock leaves colour printing only when the locked choice is colour (2).
  if (AdminLocksBuiltIn(ctx) && StgGetVdmLock001InfoBitColor(ctx)) {
    return ItmGetShownValue(ctx, kItmId_wdmLock008Info, nullptr) == 2 ? 1 : 0;
  }
  return 1;
}

int32_t ApiCapsLandscape(DriverContext* ctx, uint32_t, void*) {
  const ModelRecord* record = ctx && ctx->modelRecord ? ctx->modelRecord : &g_EnvModelRecord;
  return record->orientationAngle != 0 ? 1 : 0;
}

int32_t ApiCapsScaling(DriverContext* ctx, uint32_t, void*) {
  const int32_t count = ItmListAvailableOptions(ctx, nullptr, kItmId_vdmScaleType);
  if (count < 0) return -1;
  if (count == 0) return 0;
  std::unique_ptr<ItmOptionValue[]> values(new (std::nothrow) ItmOptionValue[count]());
  if (!values) return -1;
  const int32_t filled = ItmListAvailableOptionsN(ctx, values.get(), count, kItmId_vdmScaleType);
  if (filled < 0) return -1;
  for (int32_t i = 0; i < filled && i < count; ++i) {
    // Scale types 1-3 are the scaling choices (ratio, fit to paper, fit to output size).
    if (values[i] >= 1 && values[i] <= 3) return 1;
  }
  return 0;
}

int32_t ApiCapsCoverSheets(DriverContext* ctx, uint32_t, void*) {
  return Usable(ctx, kItmId_vdmFuncSelectCover) && CapHasSortTypeChoice(ctx) ? 1 : 0;
}

int32_t ApiCapsMarkSheets(DriverContext* ctx, uint32_t, void*) {
  if (!Usable(ctx, kItmId_vdmFuncSelectMark)) return 0;
  const int32_t count = ApiCapsSourceValues(ctx, kApiCapsPaperSources, nullptr);
  if (count <= 0) return 0;
  std::unique_ptr<uint32_t[]> sources(new (std::nothrow) uint32_t[count]());
  if (!sources) return 0;
  const int32_t filled = ApiCapsSourceValues(ctx, kApiCapsPaperSources, sources.get());
  // Mark sheets need a tray to take them from besides the one the job uses; automatic
  // selection is no tray of its own.
  int32_t trays = 0;
  for (int32_t i = 0; i < filled && i < count; ++i) {
    if (sources[i] != kApiBinAuto) ++trays;
  }
  return trays > 1 ? 1 : 0;
}

int32_t ApiCapsDuplex(DriverContext* ctx, uint32_t, void*) {
  // An administrator's duplex lock offers duplex even without the unit: the lock decides.
  if (AdminLocksBuiltIn(ctx) && StgGetVdmLock000InfoBitDuplex(ctx)) return 1;
  return UiHasSourceOptionTypeDuplex(ctx) ? 1 : 0;
}

int32_t ApiCapsBinderyInstalled(DriverContext* ctx, uint32_t, void*) {
  return EnvIsCompanionAppInstalled(kEnvCompanionBindery, ctx) ? 1 : 0;
}

int32_t ApiCapsHardDisk(DriverContext* ctx, uint32_t, void*) {
  return NonZero(ctx, kItmId_vdmOutputOptionTypeHDD) ? 1 : 0;
}

int32_t ApiCapsFunc1Bit2(DriverContext* ctx, uint32_t, void*) {
  return ApiHasFunc1Bit2(ctx) ? 1 : 0;
}

int32_t ApiCapsLevelFlag(DriverContext*, uint32_t id, void*) {
  switch (id) {
    case kApiCapsLevel10Functions:
      return ApiGetLevel() >= 10 ? 1 : 0;
    case kApiCapsLevel13Functions:
      return ApiGetLevel() >= 13 ? 1 : 0;
    default:
      return 0;
  }
}

int32_t ApiCapsFunc1Bit200(DriverContext* ctx, uint32_t, void*) {
  return ApiGetLevel() >= 15 && ApiHasFunc1Bits(ctx, kApiFunc1Bit200) ? 1 : 0;
}

int32_t ApiCapsAuthentication(DriverContext* ctx, uint32_t, void*) {
  if (!Usable(ctx, kItmId_vdmPrnFuncAuthenticationMode)) return 0;
  // The secure mode counts only where the advanced page exists and is not hidden by its
  // Exclusive record.
  const PageDesc* page = UiFindPage(ctx, kApiPageAdvanced);
  if (page && !PageHiddenByExclusive(ctx, page) &&
      Usable(ctx, kItmId_vdmPrnFuncAuthenticationSecureMode)) {
    return 2;
  }
  return 1;
}

int32_t ApiCapsAuthenticationMode(DriverContext* ctx, uint32_t, void*) {
  if (!Usable(ctx, kItmId_vdmPrnFuncAuthenticationMode)) return 0;
  return static_cast<int32_t>(ItmGetShownValue(ctx, kItmId_vdmPrnFuncAuthenticationMode, nullptr));
}

int32_t ApiCapsInsertMediaTypes(DriverContext* ctx, uint32_t, void*) {
  static constexpr uint16_t kInsertMedia[] = {
      kItmId_vdmCoverMediaType, kItmId_vdmBackCoverMediaType, kItmId_vdmMPInputMediaType,
      kItmId_vdmChapterMediaType, kItmId_vdmReverseCoverMediaType};
  // Every item is asked, even after one answered.
  bool any = false;
  for (uint16_t item : kInsertMedia) any = Usable(ctx, item) || any;
  return any ? 1 : 0;
}

int32_t ApiCapsChapterMax(DriverContext* ctx, uint32_t, void*) {
  if (!Usable(ctx, kItmId_vdmFuncSelectChapter)) return 0;
  return static_cast<int32_t>(ItmGetShownValue(ctx, kItmId_wdmChapterMax, nullptr));
}

int32_t ApiCapsMarginOverlap(DriverContext* ctx, uint32_t, void*) {
  return Usable(ctx, kItmId_vdmFunc2SelectEdgeCorner) &&
                 Usable(ctx, kItmId_vdmFuncSelectMarginOverlap)
             ? 1
             : 0;
}

int32_t ApiCapsFolding(DriverContext* ctx, uint32_t, void*) {
  if (!Usable(ctx, kItmId_vdmFunc2SelectFolding)) return 0;
  return NonZero(ctx, kItmId_vdmOutputOption3TypeFoldingPunch) ||
                 NonZero(ctx, kItmId_vdmOutputOption3TypeFoldingFan) ||
                 NonZero(ctx, kItmId_vdmOutputOption3TypeFoldingFolder)
             ? 1
             : 0;
}

int32_t ApiCapsTonerSavePlace(DriverContext* ctx, uint32_t, void*) {
  if (ApiIsItemShownOnPage(ctx, kItmId_vdmFuncSelectTonerSave, kApiPagePrintQuality)) return 1;
  if (ApiIsItemShownOnPage(ctx, kItmId_vdmFuncSelectTonerSave, kApiPageUserOthers)) return 2;
  return 0;
}

int32_t ApiCapsColorMatching(DriverContext* ctx, uint32_t, void*) {
  // Colour matching needs an NT 5 system or a Windows 9x one past its first release.
  const uint32_t os_kind = DmGetVdmOSKind(ctx);
  if (os_kind == kDmOSKindWin95 || os_kind == kDmOSKindNT4) return 0;
  return HasFeature(ctx, kItmId_vdmColorMatching) ? 1 : 0;
}

int32_t ApiCapsMachineTypeColor(DriverContext* ctx, uint32_t, void*) {
  return static_cast<int32_t>(ItmGetShownValue(ctx, kItmId_vdmMachineTypeColor, nullptr));
}
