// Small routines several of the interface's handlers share: the resolution fall-back of the
// device-mode copy, the user-size paper a status set puts into the public device mode, the
// application-stamp test and the control-usability test. None keeps state between calls.
#include "exclude/api_support.h"

#include <cstring>

#include "common/items/cap_paper_limits.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_paper_geometry.h"
#include "common/items/dm_propagate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/items/itm_units.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_query.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "common/store/stg_stamps.h"
#include "ui64/engine/common/ui_services.h"

namespace {

// Page memory (in the printer's units) of the two configurations that cannot print duplex at
// the highest resolution: the base memory, and the base memory of a printer with the CF unit.
constexpr uint64_t kBaseMemory = 32;
constexpr uint64_t kBaseMemoryWithCfUnit = 160;
// vdmDstResolutionBoth of the highest resolution.
constexpr uint64_t kHighestResolutionCode = 4;
constexpr int16_t kFallbackQuality = 600;
constexpr size_t kIniValueChars = 260;
constexpr size_t kSectionChars = 64;

uint64_t Value(DriverContext* ctx, uint32_t id) { return ItmGetValue(ctx, id, nullptr); }

uint32_t RecordWord(const void* record, size_t offset) {
  uint32_t word = 0;
  std::memcpy(&word, static_cast<const uint8_t*>(record) + offset, sizeof word);
  return word;
}

// A user-size length of the record (display unit) in tenths of a millimetre: a metric display
// already is; hundredths of an inch go through the 1200-dpi grid, rounded up like every length
// the driver shows in tenths.
uint32_t ToTenthsMm(DriverContext* ctx, uint32_t display_value) {
  if (ItmGetDisplayUnit(ctx) != kItmUnitInch) return display_value;
  const uint32_t dots = ItmDisplayToDots(kItmUnitInch, display_value, kItmBaseResolution);
  return ItmDotsToDisplay(kItmUnitMetric, dots, kItmBaseResolution);
}

// The hide Judge of the exclusive record of a UI item number: 1/0, -1 without a record.
int32_t ExclusiveOptionHidden(uint16_t ui_number, uint16_t option, DriverContext* ctx) {
  const ExclusiveRecord* record = MdlFindExclusiveByItem(ui_number, ctx);
  if (!record) return -1;
  return MdlEvalHideJudge(record, option, ctx) ? 1 : 0;
}

}  // namespace

int32_t ApiRefreshPaperGeometry(DriverContext* ctx) {
  DEVMODEW* devmode = DmGetDevmode(ctx);
  if (!devmode) return 0;
  const DWORD fields = devmode->dmFields;
  DmSyncQualityFromResolution(devmode, ctx);
  // A size the application typed into the public fields wins over the paper's own.
  if ((fields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH))
    DmSetSrcGeometryFromPublicSize(devmode, ctx);
  else
    DmSetSrcPaperGeometry(devmode->dmPaperSize, kItmId_dmPaperSize, ctx, devmode);
  DmSetDstPaperGeometry(static_cast<int32_t>(Value(ctx, kItmId_vdmOutPaperSize)),
                        kItmId_vdmOutPaperSize, ctx, devmode);
  if (devmode->dmPrintQuality == kFallbackQuality) return 1;
  return CapIsDstPaperInLimit(ctx) == 1 && CapIsScaledSrcPaperInLimit(ctx) == 1 ? 1 : 0;
}

int32_t ApiNeedsResolutionFallback(DriverContext* ctx) {
  if (!ctx || !DmGetDevmode(ctx)) return 0;
  if (Value(ctx, kItmId_vdmMachineID) != kApiFallbackMachineId) return 0;
  const uint64_t memory =
      Value(ctx, kItmId_vdmOutOptionSupportCFUnit) != 0 &&
              Value(ctx, kItmId_vdmOutputOptionTypeCFUnit) != 0
          ? kBaseMemoryWithCfUnit
          : kBaseMemory;
  if (ApiRefreshPaperGeometry(ctx) == 0) return 1;
  return UiHasSourceOptionTypeDuplex(ctx) && Value(ctx, kItmId_vdmFuncSelectDuplex) != 0 &&
                 Value(ctx, kItmId_vdmPrinterMemory) == memory &&
                 Value(ctx, kItmId_vdmDstResolutionBoth) == kHighestResolutionCode
             ? 1
             : 0;
}

void ApiSetCustomPaperSize(DriverContext* ctx, const void* record) {
  DEVMODEW* devmode = DmGetDevmode(ctx);
  if (!devmode || !record) return;
  ItmSetValue(ctx, kItmId_dmPaperSize, RecordWord(record, 4));
  // A custom size over 32,760 dots has no public form: the fields stay 0 and the device mode
  // names the paper by its number, the one rule of the paper item and the change step.
  if (Value(ctx, kItmId_vdmFuncSelectFreeShortOver) == 1) {
    devmode->dmPaperWidth = 0;
    devmode->dmPaperLength = 0;
    devmode->dmFields = (devmode->dmFields | DM_PAPERSIZE) & ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
    return;
  }
  // The public fields are 16 bits wide and in tenths of a millimetre whatever the user sees.
  devmode->dmPaperWidth = static_cast<SHORT>(ToTenthsMm(ctx, RecordWord(record, 8)) & 0xFFFF);
  devmode->dmPaperLength = static_cast<SHORT>(ToTenthsMm(ctx, RecordWord(record, 12)) & 0xFFFF);
  devmode->dmFields = (devmode->dmFields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~DM_PAPERSIZE;
}

int32_t ApiHasAppStamp(DriverContext* ctx) {
  if (!ctx) return 0;
  const WCHAR* key = ItmGetName(ctx, kItmId_vdmWmKind);
  if (!key || !key[0]) return 0;
  WCHAR section[kSectionChars] = {};
  StgFormatStampSection(section, kSectionChars, kStgStampOutsideList, 0, ctx);
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  if (!section[0] || !ini || !ini[0]) return 0;
  WCHAR value[kIniValueChars] = {};
  EnvIniGetString(section, key, u"", value, kIniValueChars, ini);
  return value[0] != 0 ? 1 : 0;
}

int32_t ExcIsExclusiveOptionGrayed(uint16_t ui_number, uint16_t option, DriverContext* ctx) {
  if (!ctx) return -1;
  const ExclusiveRecord* record = MdlFindExclusiveByItem(ui_number, ctx);
  if (!record) return -1;
  return MdlEvalGrayJudge(record, option, ctx) ? 1 : 0;
}

int32_t ApiIsPageControlUsable(DriverContext* ctx, uint16_t page_id, uint16_t control_id,
                               uint32_t flags) {
  if (!ctx) return 0;
  PageDesc* page = UiFindPage(ctx, page_id);
  const ControlDesc* control = page ? UiFindControl(ctx, page, control_id) : nullptr;
  if (!control || control->uiNumber == 0) return 0;
  const auto ui_number = static_cast<uint16_t>(control->uiNumber);
  // A control whose item has no exclusive record (-1) is taken as hidden and greyed.
  if ((flags & kApiControlNotHidden) && ExclusiveOptionHidden(ui_number, 0, ctx) != 0) return 0;
  if ((flags & kApiControlNotGreyed) && ExcIsExclusiveOptionGrayed(ui_number, 0, ctx) != 0)
    return 0;
  return 1;
}
