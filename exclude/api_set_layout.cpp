// The status set handlers of paper, layout and finishing: paper and output paper size (with
// custom sizes), scale, cover and mark sheets, N-up, duplex, binding margin, sort, staple and
// punch, paper rotation. Each follows the common order: the record-version level test, the
// switch shortcut, the value checks in record order, the trial switch-on, then the writes with
// the switch last. A handler may write before its last test: the SetStatus core restores the
// settings on any refusal. The only write into the caller's record is item 7's exchange of a
// custom width and length. Never reads past byte 31 of the record.
#include "exclude/api_set_layout.h"

#include <cstddef>
#include <cstdlib>
#include <memory>

#include "common/items/dm_layout.h"
#include "common/items/dm_paper_fit.h"
#include "common/items/dm_propagate.h"
#include "common/items/dm_validate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_units.h"
#include "common/store/stg_admin_locks.h"
#include "exclude/api_caps.h"
#include "exclude/api_checks.h"
#include "exclude/api_internal.h"
#include "exclude/api_set_common.h"
#include "exclude/api_status_records.h"

namespace {

constexpr int32_t kDone = 1;
constexpr int32_t kRefused = -1;

// Byte offsets of the 32-byte status record.
constexpr size_t kValue = offsetof(ApiStatusRecord, value);
constexpr size_t kValue2 = offsetof(ApiStatusRecord, value2);
constexpr size_t kValue3 = offsetof(ApiStatusRecord, value3);
constexpr size_t kValue4 = offsetof(ApiStatusRecord, value4);
constexpr size_t kSwitch = kApiSwitchOffset;

constexpr uint32_t kPaperUserSize = 256;        // typed custom size
constexpr uint32_t kPaperPrintSize = 448;       // custom print size of the output paper
constexpr uint32_t kPaperSameAsSource = 1024;   // output paper = document paper
constexpr uint32_t kCoverTypeBoth = 3;          // a cover type the rules may grey
constexpr int32_t kApiLevelLongExtent = 16;     // 32-bit custom-size extents
constexpr int32_t kApiLevelNewNupKinds = 15;    // N-up kinds 10 and 11
constexpr uint32_t kDuplexTypesCaps = 104;      // the duplex types offered

uint32_t Field(const void* record, size_t offset) { return ApiRecordU32(record, offset); }
int32_t Version(const void* record) { return ApiEffectiveVersion(ApiRecordI32(record, 0)); }

uint64_t Stored(DriverContext* ctx, uint32_t item) { return ItmGetValue(ctx, item, nullptr); }

// The value check of the common order: the model offers the value (greyed counts as offered).
bool Valid(DriverContext* ctx, uint32_t item, uint64_t value) {
  return ApiIsValueAccepted(ctx, static_cast<uint16_t>(item), value) == 1;
}

// The raw judgement: greyed options are refused too.
bool JudgedAllowed(DriverContext* ctx, uint32_t item, uint64_t value) {
  return ExcJudgeItemValue(nullptr, static_cast<uint16_t>(item), value, ctx) == kDmJudgeAllowed;
}

// The option of item that carries value exists and is neither hidden nor greyed.
bool OptionUsable(DriverContext* ctx, uint32_t item, uint32_t value) {
  const uint16_t option =
      ApiFindOptionByValue(ctx, static_cast<uint16_t>(item), static_cast<int32_t>(value));
  return option != 0 &&
         ApiIsItemUsable(ctx, static_cast<uint16_t>(item), option,
                         kApiUsableHide | kApiUsableGrey) == 1;
}

// A margin or shift in tenths of a millimetre as 1200-dpi dots; the sign is kept (margins are
// signed items) instead of a negative value turning into a huge unsigned length.
int64_t TenthsToDots(uint32_t raw) {
  const auto value = static_cast<int32_t>(raw);
  const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value)
                                       : static_cast<uint32_t>(value);
  const auto dots =
      static_cast<int64_t>(ItmDisplayToDots(kItmUnitMetric, magnitude, kItmBaseResolution));
  return value < 0 ? -dots : dots;
}

// A length typed in the user's display unit as tenths of a millimetre, the unit of the extents
// and of the public paper fields.
int64_t DisplayToTenths(DriverContext* ctx, uint32_t display_value) {
  if (ItmGetDisplayUnit(ctx) != kItmUnitInch) return display_value;
  const uint32_t dots = ItmDisplayToDots(kItmUnitInch, display_value, kItmBaseResolution);
  return ItmDotsToDisplay(kItmUnitMetric, dots, kItmBaseResolution);
}

// The switch shortcut: a request to turn the function off writes 0 and ends the call.
bool SwitchOff(DriverContext* ctx, const void* record, uint32_t switch_item) {
  return ApiSwitchOffShortcut(ctx, record, static_cast<uint16_t>(switch_item)) == 1;
}

void SyncPublicDuplex(DriverContext* ctx) {
  if (DEVMODEW* devmode = DmGetDevmode(ctx)) DmSyncPublicDuplex(devmode, ctx);
}

// The public custom-size fields and their dmFields bits. A size the 16-bit fields cannot hold
// leaves them 0 with the paper-size bit set, so no reader takes a cut-off value for the size.
void PutPublicCustomSize(DriverContext* ctx, int64_t width, int64_t length, bool over) {
  const auto fields = static_cast<uint32_t>(Stored(ctx, kItmId_dmFields));
  if (over) {
    ItmSetValue(ctx, kItmId_dmPaperWidth, 0);
    ItmSetValue(ctx, kItmId_dmPaperLength, 0);
    ItmSetValue(ctx, kItmId_dmFields, (fields & ~(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE);
  } else {
    ItmSetValue(ctx, kItmId_dmPaperWidth, static_cast<uint64_t>(width) & 0xFFFF);
    ItmSetValue(ctx, kItmId_dmPaperLength, static_cast<uint64_t>(length) & 0xFFFF);
    ItmSetValue(ctx, kItmId_dmFields, (fields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~DM_PAPERSIZE);
  }
}

// ---- N-up kinds ----

struct NupKindRow {
  uint32_t first;   // N-up types first..last select the kind
  uint32_t last;
  uint32_t kind;    // vdmNUPPOSTKind
  int32_t minLevel;
};

constexpr NupKindRow kNupKinds[] = {
    {1, 3, 1, 0},           {33, 34, 2, 0},        {37, 38, 2, 0},
    {65, 66, 3, 0},         {69, 70, 3, 0},        {97, 98, 4, 0},
    {101, 102, 4, 0},       {129, 130, 11, kApiLevelNewNupKinds},
    {161, 163, 10, kApiLevelNewNupKinds},          {32769, 32772, 9, 0},
};
// The N-up types below this are page layouts with a separator line; from it on, posters.
constexpr uint32_t kNupPosterFirst = 32769;

const NupKindRow* FindNupKind(uint32_t type) {
  for (const NupKindRow& row : kNupKinds)
    if (type >= row.first && type <= row.last) return &row;
  return nullptr;
}

// ---- Finisher switches ----

struct FinisherRow {
  uint32_t id;
  uint32_t switchItem;
  uint32_t valueItem;
};

constexpr FinisherRow kFinishers[] = {
    {20, kItmId_vdmFuncSelectStaple, kItmId_vdmStapleType},
    {21, kItmId_vdmFuncSelectPunch, kItmId_vdmPunchType},
};

// Duplex types with binding margins.
bool HasBindingMargins(uint32_t type) { return type >= 1 && type <= 3; }

// Under the administrator's duplex lock only the duplex types capability 104 lists are allowed.
// -1 when the list cannot be read for want of memory.
int32_t DuplexTypeAllowedUnderLock(DriverContext* ctx, uint32_t type) {
  const int32_t count = ApiCapsDuplexTypes(ctx, kDuplexTypesCaps, nullptr);
  if (count <= 0) return 0;
  std::unique_ptr<uint32_t[]> list(new (std::nothrow) uint32_t[static_cast<size_t>(count)]());
  if (!list) return -1;
  const int32_t filled = ApiCapsDuplexTypes(ctx, kDuplexTypesCaps, list.get());
  if (filled <= 0 || filled > count) return 0;
  for (int32_t i = 0; i < filled; ++i)
    if (list[static_cast<size_t>(i)] == type) return 1;
  return 0;
}

}  // namespace

int32_t ApiIsCustomSizeInRange(DriverContext* ctx, uint32_t width, uint32_t length) {
  if (!ctx) return 0;
  // Signed, as the extents are: a width above 0x7FFFFFFF is a negative one.
  if (static_cast<int32_t>(width) <= 0 || static_cast<int32_t>(length) <= 0) return 0;
  if (ItmGetDisplayUnit(ctx) == kItmUnitInch) {
    // The extents are the model's limits in 0.1 mm; a size typed in 0.01 inch is held to the
    // same limits in its own unit, so a size at an inch limit is never refused by rounding.
    int32_t low_w = 0, high_w = 0, low_l = 0, high_l = 0;
    if (!ItmGetFreeSizeLimitsInUnit(ctx, kItmId_wdmFreeSizeWidth, kItmUnitInch, &low_w, &high_w) ||
        !ItmGetFreeSizeLimitsInUnit(ctx, kItmId_wdmFreeSizeLength, kItmUnitInch, &low_l, &high_l))
      return 0;
    const auto w = static_cast<int32_t>(width), l = static_cast<int32_t>(length);
    return w >= low_w && w <= high_w && l >= low_l && l <= high_l ? 1 : 0;
  }
  int32_t minimum[2] = {0, 0};
  int32_t maximum[2] = {0, 0};
  if (ApiGetLevel() >= kApiLevelLongExtent) {
    ApiCapsMinExtentLong(ctx, kApiCapsMinExtentLong, minimum);
    ApiCapsMaxExtentLong(ctx, kApiCapsMaxExtentLong, maximum);
  } else {
    int16_t low[2] = {0, 0};
    int16_t high[2] = {0, 0};
    ApiCapsMinExtent(ctx, kApiCapsMinExtent, low);
    ApiCapsMaxExtent(ctx, kApiCapsMaxExtent, high);
    minimum[0] = low[0];
    minimum[1] = low[1];
    maximum[0] = high[0];
    maximum[1] = high[1];
  }
  const int64_t w = DisplayToTenths(ctx, width);
  const int64_t l = DisplayToTenths(ctx, length);
  return w >= minimum[0] && w <= maximum[0] && l >= minimum[1] && l <= maximum[1] ? 1 : 0;
}

int32_t ApiSetPaperSize(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record || !ApiCheckSetLevel(ctx, id, record)) return kRefused;
  const uint32_t paper = Field(record, kValue);
  const int32_t version = Version(record);
  if (!Valid(ctx, kItmId_dmPaperSize, paper)) return kRefused;
  uint32_t width = Field(record, kValue2);
  uint32_t length = Field(record, kValue3);
  const uint32_t orient = Field(record, kValue4);
  if (paper == kPaperUserSize) {
    if (!ApiIsCustomSizeInRange(ctx, width, length)) return kRefused;
    if (version >= 2 && !Valid(ctx, kItmId_vdmPaperFreeSizeOrient, orient)) return kRefused;
  }
  ItmSetValue(ctx, kItmId_dmPaperSize, paper);
  if (paper == kPaperUserSize) {
    // The custom size is kept portrait: the caller sees the exchange in its record.
    if (width > length) {
      const uint32_t t = width;
      width = length;
      length = t;
      ApiPutRecordU32(record, kValue2, width);
      ApiPutRecordU32(record, kValue3, length);
    }
    const int32_t width_dots = ItmSetDisplayLength(ctx, 0, static_cast<int32_t>(width));
    const int32_t length_dots = ItmSetDisplayLength(ctx, 0, static_cast<int32_t>(length));
    const int64_t width_tenths = DisplayToTenths(ctx, width);
    const int64_t length_tenths = DisplayToTenths(ctx, length);
    const bool over = width_tenths > kApiPublicPaperMax || length_tenths > kApiPublicPaperMax;
    ItmSetValue(ctx, kItmId_vdmFuncSelectFreeShortOver, over ? 1 : 0);
    PutPublicCustomSize(ctx, width_tenths, length_tenths, over);
    ItmSetValue(ctx, kItmId_vdmPaperFreeSizeWidth, static_cast<uint32_t>(width_dots));
    ItmSetValue(ctx, kItmId_vdmPaperFreeSizeLength, static_cast<uint32_t>(length_dots));
    ApiRecomputePaperGeometry(ctx);
    if (version >= 2) ItmSetValue(ctx, kItmId_vdmPaperFreeSizeOrient, orient);
  } else {
    const auto fields = static_cast<uint32_t>(Stored(ctx, kItmId_dmFields));
    ItmSetValue(ctx, kItmId_dmFields, (fields & ~(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE);
  }
  DmApplyPaperChange(ctx, 1);
  return kDone;
}

int32_t ApiSetOutPaperSize(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record || !ApiCheckSetLevel(ctx, id, record)) return kRefused;
  const uint32_t size = Field(record, kValue);
  const int32_t version = Version(record);
  if (!Valid(ctx, kItmId_vdmOutPaperSize, size)) return kRefused;
  int32_t width_dots = 0;
  int32_t length_dots = 0;
  const uint32_t orient = Field(record, kValue4);
  if (size != kPaperSameAsSource) {
    if (!JudgedAllowed(ctx, kItmId_vdmOutPaperSize, size)) return kRefused;
    if (size == kPaperPrintSize) {
      // The first record version has no room for a print size.
      if (version < 2) return kRefused;
      width_dots = ItmSetDisplayLength(ctx, 0, static_cast<int32_t>(Field(record, kValue2)));
      length_dots = ItmSetDisplayLength(ctx, 0, static_cast<int32_t>(Field(record, kValue3)));
      if (!JudgedAllowed(ctx, kItmId_vdmPrintFreeSizeWidth, static_cast<uint32_t>(width_dots)) ||
          !JudgedAllowed(ctx, kItmId_vdmPrintFreeSizeLength, static_cast<uint32_t>(length_dots)))
        return kRefused;
      if (version >= 3 && !Valid(ctx, kItmId_vdmPrintFreeSizeOrient, orient)) return kRefused;
    }
  }
  ItmSetValue(ctx, kItmId_vdmOutPaperSize, size);
  if (size == kPaperPrintSize) {
    ItmSetValue(ctx, kItmId_vdmPrintFreeSizeWidth, static_cast<uint32_t>(width_dots));
    ItmSetValue(ctx, kItmId_vdmPrintFreeSizeLength, static_cast<uint32_t>(length_dots));
    ApiRecomputePaperGeometry(ctx);
    if (version >= 3) ItmSetValue(ctx, kItmId_vdmPrintFreeSizeOrient, orient);
  }
  DmApplyPaperChange(ctx, 1);
  return kDone;
}

int32_t ApiSetScale(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record || !ApiCheckSetLevel(ctx, id, record)) return kRefused;
  if (SwitchOff(ctx, record, kItmId_vdmFuncSelectScale)) return kDone;
  const uint32_t type = Field(record, kValue);
  const uint32_t horizontal = Field(record, kValue2);
  const uint32_t vertical = Field(record, kValue3);
  const uint32_t centering = Field(record, kValue4);
  const bool sized = type == 1 || type == 3;  // 1 uniform, 3 per axis; 2 fits the paper
  const bool per_axis = type == 3;
  const bool centred = sized && Version(record) >= 2;
  if (!Valid(ctx, kItmId_vdmScaleType, type)) return kRefused;
  if (sized && !Valid(ctx, kItmId_vdmScaleH, horizontal)) return kRefused;
  if (per_axis && !Valid(ctx, kItmId_vdmScaleV, vertical)) return kRefused;
  if (centred && !Valid(ctx, kItmId_vdmScaleCentering, centering)) return kRefused;
  ItmSetValue(ctx, kItmId_vdmScaleType, type);
  if (sized) ItmSetValue(ctx, kItmId_vdmScaleH, horizontal);
  if (per_axis) ItmSetValue(ctx, kItmId_vdmScaleV, vertical);
  if (centred) ItmSetValue(ctx, kItmId_vdmScaleCentering, centering);
  ItmSetValue(ctx, kItmId_vdmFuncSelectScale, Field(record, kSwitch));
  if (type == 2) ApiRunBuiltInFunc(ctx, 1);  // computes the fitted scale
  return kDone;
}

int32_t ApiSetCover(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return kRefused;
  if (SwitchOff(ctx, record, kItmId_vdmFuncSelectCover)) return kDone;
  const uint32_t type = Field(record, kValue);
  const uint32_t tray = Field(record, kValue2);
  if (!Valid(ctx, kItmId_vdmCoverType, type) || !Valid(ctx, kItmId_vdmCoverInputTray, tray))
    return kRefused;
  // The rules judge the cover type with the requested tray in place.
  uint8_t* copy = ApiSaveDevmode(ctx);
  if (!copy) {
    ApiSetContextLastError(ctx, kApiErrInternal);
    return kRefused;
  }
  ItmSetValue(ctx, kItmId_vdmCoverInputTray, tray);
  bool refused = type == kCoverTypeBoth &&
                 ExcJudgeItemValue(nullptr, kItmId_vdmCoverType, type, ctx) == kDmJudgeGrayed;
  const uint64_t duplex_type = Stored(ctx, kItmId_vdmDuplexType);
  if (!refused && Stored(ctx, kItmId_vdmFuncSelectDuplex) != 0 && duplex_type >= 17 &&
      duplex_type <= 19)
    refused = !OptionUsable(ctx, kItmId_vdmCoverType, type);
  ApiRestoreDevmode(ctx, copy, 1);
  if (refused) return kRefused;
  ItmSetValue(ctx, kItmId_vdmCoverType, type);
  ItmSetValue(ctx, kItmId_vdmCoverInputTray, tray);
  ItmSetValue(ctx, kItmId_vdmFuncSelectCover, Field(record, kSwitch));
  return kDone;
}

int32_t ApiSetMarkSheet(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return kRefused;
  if (SwitchOff(ctx, record, kItmId_vdmFuncSelectMark)) return kDone;
  const uint32_t type = Field(record, kValue);
  const uint32_t tray = Field(record, kValue2);
  if (!Valid(ctx, kItmId_vdmMarkPaperType, type) || !Valid(ctx, kItmId_vdmMPInputTray, tray) ||
      !OptionUsable(ctx, kItmId_vdmMarkPaperType, type))
    return kRefused;
  ItmSetValue(ctx, kItmId_vdmMarkPaperType, type);
  ItmSetValue(ctx, kItmId_vdmMPInputTray, tray);
  ItmSetValue(ctx, kItmId_vdmFuncSelectMark, Field(record, kSwitch));
  return kDone;
}

int32_t ApiSetNup(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record || !ApiCheckSetLevel(ctx, id, record)) return kRefused;
  const uint32_t type = Field(record, kValue);
  const uint32_t line = Field(record, kValue2);
  // Under the administrator's N-up lock, single-up is not a choice.
  if (StgGetVdmLock000InfoBitNupKind(ctx) && type == 0) return kRefused;
  if (SwitchOff(ctx, record, kItmId_vdmFuncSelectNup)) return kDone;
  if (!Valid(ctx, kItmId_vdmNUPType, type)) return kRefused;
  const uint64_t kept_kind = Stored(ctx, kItmId_vdmNUPPOSTKind);
  if (const NupKindRow* row = FindNupKind(type)) {
    if (ApiGetLevel() < row->minLevel) return kRefused;
    if (!Valid(ctx, kItmId_vdmNUPPOSTKind, row->kind)) return kRefused;
    ItmSetValue(ctx, kItmId_vdmNUPPOSTKind, row->kind);
  }
  const bool has_line = Version(record) >= 2 && type < kNupPosterFirst;
  if (ApiTrySwitchOn(ctx, id, kItmId_vdmFuncSelectNup, kItmId_vdmNUPType,
                     static_cast<int32_t>(type)) != 1 ||
      (has_line && !Valid(ctx, kItmId_vdmNUPLine, line))) {
    ItmSetValue(ctx, kItmId_vdmNUPPOSTKind, kept_kind);
    return kRefused;
  }
  ItmSetValue(ctx, kItmId_vdmNUPType, type);
  if (has_line) ItmSetValue(ctx, kItmId_vdmNUPLine, line);
  ItmSetValue(ctx, kItmId_vdmFuncSelectNup, Field(record, kSwitch));
  return kDone;
}

int32_t ApiSetDuplex(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return kRefused;
  const uint32_t type = Field(record, kValue);
  if (StgGetVdmLock000InfoBitDuplex(ctx)) {
    const int32_t allowed = DuplexTypeAllowedUnderLock(ctx, type);
    if (allowed < 0) ApiSetContextLastError(ctx, kApiErrInternal);
    if (allowed != 1) return kRefused;
  }
  if (SwitchOff(ctx, record, kItmId_vdmFuncSelectDuplex)) {
    SyncPublicDuplex(ctx);
    return kDone;
  }
  if (!Valid(ctx, kItmId_vdmDuplexType, type) ||
      ApiTrySwitchOn(ctx, id, kItmId_vdmFuncSelectDuplex, kItmId_vdmDuplexType,
                     static_cast<int32_t>(type)) != 1)
    return kRefused;
  const bool margins = HasBindingMargins(type);
  const int64_t odd = TenthsToDots(Field(record, kValue2));
  const int64_t even = TenthsToDots(Field(record, kValue3));
  if (margins && (!Valid(ctx, kItmId_vdmMarginOdd, static_cast<uint64_t>(odd)) ||
                  !Valid(ctx, kItmId_vdmMarginEven, static_cast<uint64_t>(even))))
    return kRefused;
  ItmSetValue(ctx, kItmId_vdmDuplexType, type);
  ItmSetValue(ctx, kItmId_vdmFuncSelectDuplex, Field(record, kSwitch));
  SyncPublicDuplex(ctx);
  if (margins) {
    ItmSetValue(ctx, kItmId_vdmFuncSelectMargin, 1);
    ItmSetValue(ctx, kItmId_vdmMarginOdd, static_cast<uint64_t>(odd));
    ItmSetValue(ctx, kItmId_vdmMarginEven, static_cast<uint64_t>(even));
  }
  return kDone;
}

int32_t ApiSetBindingMargin(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return kRefused;
  const uint32_t direction = Field(record, kValue);
  const int64_t x = TenthsToDots(Field(record, kValue2));
  const int64_t y = TenthsToDots(Field(record, kValue3));
  if (!Valid(ctx, kItmId_vdmShiftDir, direction) ||
      !Valid(ctx, kItmId_vdmShiftMarginX, static_cast<uint64_t>(x)) ||
      !Valid(ctx, kItmId_vdmShiftMarginY, static_cast<uint64_t>(y)))
    return kRefused;
  ItmSetValue(ctx, kItmId_vdmShiftDir, direction);
  ItmSetValue(ctx, kItmId_vdmShiftMarginX, static_cast<uint64_t>(x));
  ItmSetValue(ctx, kItmId_vdmShiftMarginY, static_cast<uint64_t>(y));
  // This item only ever turns the binding margin on.
  ItmSetValue(ctx, kItmId_vdmFuncSelectMargin, 1);
  return kDone;
}

int32_t ApiSetSort(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record || !ApiCheckSetLevel(ctx, id, record)) return kRefused;
  const uint32_t on = Field(record, kSwitch);
  if (on != 0) {
    const uint32_t type = Field(record, kValue);
    const uint32_t sheet = Field(record, kValue2);
    const uint32_t cycle = Field(record, kValue3);
    if (!Valid(ctx, kItmId_vdmSortType, type)) return kRefused;
    const bool separation =
        Version(record) >= 2 && ApiCapsAnswers(ctx, kApiCapsSeparationCycle) == 1;
    const bool cycled = separation && sheet == 1;
    if (separation && !Valid(ctx, kItmId_vdmExtOutput2SeparationSheet, sheet)) return kRefused;
    if (cycled && !Valid(ctx, kItmId_vdmSeparationSheetCycle, cycle)) return kRefused;
    ItmSetValue(ctx, kItmId_vdmSortType, type);
    if (separation) ItmSetValue(ctx, kItmId_vdmExtOutput2SeparationSheet, sheet);
    if (cycled) ItmSetValue(ctx, kItmId_vdmSeparationSheetCycle, cycle);
  }
  ItmSetValue(ctx, kItmId_vdmFuncSelectSort, on);
  return kDone;
}

int32_t ApiSetFinisherType(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return kRefused;
  const FinisherRow* row = nullptr;
  for (const FinisherRow& r : kFinishers)
    if (r.id == id) row = &r;
  if (!row) return kRefused;
  const uint32_t on = Field(record, kSwitch);
  if (on != 0) {
    const uint32_t type = Field(record, kValue);
    if (!Valid(ctx, row->valueItem, type) ||
        ApiTrySwitchOn(ctx, id, static_cast<uint16_t>(row->switchItem),
                       static_cast<uint16_t>(row->valueItem), static_cast<int32_t>(type)) != 1)
      return kRefused;
    ItmSetValue(ctx, row->valueItem, type);
  }
  ItmSetValue(ctx, row->switchItem, on);
  return kDone;
}

int32_t ApiSetPaperRotation(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record || !ApiCheckSetLevel(ctx, id, record)) return kRefused;
  const uint32_t rotation = Field(record, kValue);
  const uint32_t mode = Field(record, kValue2);
  const uint32_t version = Field(record, 0);
  auto set_rotation = [&]() {
    if (!Valid(ctx, kItmId_vdmExtOutputPaperRotation, rotation)) return false;
    ItmSetValue(ctx, kItmId_vdmExtOutputPaperRotation, rotation);
    return true;
  };
  switch (version) {
    case 1:
      return set_rotation() ? kDone : kRefused;
    case 2:
      if (!Valid(ctx, kItmId_vdmRotationMode, mode)) return kRefused;
      if (mode == 2 && !set_rotation()) return kRefused;
      ItmSetValue(ctx, kItmId_vdmRotationMode, mode);
      return kDone;
    case 3:
      if (!Valid(ctx, kItmId_vdmRotationMode, mode)) return kRefused;
      if (mode == 2) {
        if (!set_rotation()) return kRefused;
        ItmSetValue(ctx, kItmId_vdmRotationMode, 2);
      } else if (mode == 1) {
        ItmSetValue(ctx, kItmId_vdmRotationMode, 1);
        // The layouts count only where the model offers them now.
        const struct {
          uint32_t item;
          size_t offset;
        } layouts[] = {{kItmId_vdmNupLayout, kValue3}, {kItmId_vdmBookLayout, kValue4}};
        for (const auto& layout : layouts) {
          if (ApiIsItemUsable(ctx, static_cast<uint16_t>(layout.item), 0,
                              kApiUsableHide | kApiUsableGrey) != 1)
            continue;
          const uint32_t value = Field(record, layout.offset);
          if (!Valid(ctx, layout.item, value)) return kRefused;
          ItmSetValue(ctx, layout.item, value);
        }
      }
      return kDone;
    default:
      return kDone;  // version 0 or an unknown one: nothing to write
  }
}
