// Capability items that answer a limit, a length or a pair of numbers: copies, scale, margins,
// shifts, creep, the quality adjustments, text lengths and paper extents. Limits come from the
// value record of the setting's Numeric feature; lengths are held there in 1/1200 inch and
// answered in tenths of a millimetre. Reads only: no handler here changes a setting, and only
// the pair items write into the caller's buffer (4 or 8 bytes, copied byte-wise because an
// application's buffer need not be aligned).
#include <cstddef>
#include <cstring>

#include "common/items/dm_merge.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_units.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "exclude/api_caps.h"
#include "exclude/api_checks.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/printui.h"

namespace {

// The minimum and maximum of the item's Numeric feature; false when the feature is missing,
// is not Numeric or has no value record.
bool NumericRange(DriverContext* ctx, uint32_t item, int32_t* low, int32_t* high) {
  return ctx && DmGetNumericRange(item, ctx, low, high);
}

// A 1/1200-inch length in tenths of a millimetre, rounded away from zero: the smallest display
// value that reaches the length. Shift limits can lie left of or above the page origin, so a
// negative length keeps its sign instead of wrapping through the unsigned conversion.
int32_t TenthsMm(int32_t dots) {
  if (dots >= 0) {
    return static_cast<int32_t>(ItmDotsToDisplay(kItmUnitMetric, static_cast<uint32_t>(dots),
                                                 kItmBaseResolution));
  }
  const uint32_t magnitude = 0u - static_cast<uint32_t>(dots);
  return -static_cast<int32_t>(ItmDotsToDisplay(kItmUnitMetric, magnitude, kItmBaseResolution));
}

// Writes the two 16-bit halves when a buffer is given; answers second << 16 | first.
int32_t AnswerPair16(void* buffer, const int16_t pair[2]) {
  if (buffer) memcpy(buffer, pair, 2 * sizeof(int16_t));
  const uint32_t packed = (static_cast<uint32_t>(static_cast<uint16_t>(pair[1])) << 16) |
                          static_cast<uint16_t>(pair[0]);
  return static_cast<int32_t>(packed);
}

// Which of the four outputs of a limits reader a length item asks for.
enum LimitSlot : int { kMinFirst, kMaxFirst, kMinSecond, kMaxSecond };

using LimitsReader = int32_t (*)(DriverContext*, int32_t*, int32_t*, int32_t*, int32_t*);

struct LengthLimitRow {
  uint32_t capsId;
  LimitsReader read;
  LimitSlot slot;
};

// Each length item asks its reader for exactly one output, so only the feature it names is
// looked up (item 35 answers even when the vertical shift feature is missing).
constexpr LengthLimitRow kLengthLimits[] = {
    {kApiCapsMaxMarginOdd, ExcGetMarginLimits, kMaxFirst},
    {kApiCapsMinMarginOdd, ExcGetMarginLimits, kMinFirst},
    {kApiCapsMaxMarginEven, ExcGetMarginLimits, kMaxSecond},
    {kApiCapsMinMarginEven, ExcGetMarginLimits, kMinSecond},
    {kApiCapsMaxShiftX, ExcGetShiftMarginLimits, kMaxFirst},
    {kApiCapsMinShiftX, ExcGetShiftMarginLimits, kMinFirst},
    {kApiCapsMaxShiftY, ExcGetShiftMarginLimits, kMaxSecond},
    {kApiCapsMinShiftY, ExcGetShiftMarginLimits, kMinSecond},
    {kApiCapsMaxCreepInside, ExcGetCreepMarginLimits, kMaxFirst},
    {kApiCapsMinCreepInside, ExcGetCreepMarginLimits, kMinFirst},
    {kApiCapsMaxCreepOutside, ExcGetCreepMarginLimits, kMaxSecond},
    {kApiCapsMinCreepOutside, ExcGetCreepMarginLimits, kMinSecond},
};

struct QualityLimitRow {
  uint32_t capsId;
  uint32_t item;
  bool maximum;
};

constexpr QualityLimitRow kQualityLimits[] = {
    {kApiCapsMaxBrightness, kItmId_vdmBrightness, true},
    {kApiCapsMinBrightness, kItmId_vdmBrightness, false},
    {kApiCapsMaxContrast, kItmId_vdmContrast, true},
    {kApiCapsMinContrast, kItmId_vdmContrast, false},
    {kApiCapsMaxSaturation, kItmId_vdmSaturation, true},
    {kApiCapsMinSaturation, kItmId_vdmSaturation, false},
    {kApiCapsMaxColorBalance, kItmId_vdmColorBalanceR, true},
    {kApiCapsMinColorBalance, kItmId_vdmColorBalanceR, false},
};

struct TextLengthRow {
  uint32_t capsId;
  uint32_t item;
};

constexpr TextLengthRow kTextLengths[] = {
    {kApiCapsJobPasswordLength, kItmId_vdmJOBPassword},
    {kApiCapsUserNameLength, kItmId_wdmAuthenticationUserName},
    {kApiCapsPasswordLength, kItmId_wdmAuthenticationPassword},
};

template <class Row, size_t N>
const Row* FindRow(const Row (&rows)[N], uint32_t id) {
  for (const Row& row : rows) {
    if (row.capsId == id) return &row;
  }
  return nullptr;
}

}  // namespace

// ---- Text lengths ----

int32_t ApiGetStringLength(DriverContext* ctx, uint32_t item) {
  if (!ctx) return 0;
  const auto* node = reinterpret_cast<const uint8_t*>(
      ApiGetGoverningNode(static_cast<uint16_t>(item), ctx));
  if (!node) return 0;
  const auto type = MdlImgRead<uint16_t>(node + offsetof(FeatureNode, uiType));
  const auto* record = MdlImgRead<const uint8_t*>(node + offsetof(FeatureNode, options));
  if (MdlOptionKindOf(type) != kMdlKindString || !record) return 0;
  return MdlImgRead<uint16_t>(record + offsetof(StringValueRecord, maxLength));
}

// ---- Handlers ----

int32_t ApiCapsMaxExtent(DriverContext* ctx, uint32_t, void* buffer) {
  int16_t pair[2] = {0, 0};
  const int32_t answer = UiCapsExtent(ctx, pair, DC_MAXEXTENT);
  if (buffer) memcpy(buffer, pair, sizeof pair);
  return answer;
}

int32_t ApiCapsMinExtent(DriverContext* ctx, uint32_t, void* buffer) {
  int16_t pair[2] = {0, 0};
  const int32_t answer = UiCapsExtent(ctx, pair, DC_MINEXTENT);
  if (buffer) memcpy(buffer, pair, sizeof pair);
  return answer;
}

int32_t ApiCapsMaxExtentLong(DriverContext* ctx, uint32_t, void* buffer) {
  int32_t pair[2] = {0, 0};
  UiGetLongExtent(ctx, pair, 1);
  if (buffer) memcpy(buffer, pair, sizeof pair);
  return 1;
}

int32_t ApiCapsMinExtentLong(DriverContext* ctx, uint32_t, void* buffer) {
  int32_t pair[2] = {0, 0};
  UiGetLongExtent(ctx, pair, 0);
  if (buffer) memcpy(buffer, pair, sizeof pair);
  return 1;
}

int32_t ApiCapsMaxCopies(DriverContext* ctx, uint32_t, void*) {
  return static_cast<int32_t>(ApiGetMaxCopies(ctx));
}

int32_t ApiCapsMaxScale(DriverContext* ctx, uint32_t, void* buffer) {
  int16_t pair[2] = {0, 0};
  if (!ExcGetScaleLimits(ctx, nullptr, pair)) return -1;
  return AnswerPair16(buffer, pair);
}

int32_t ApiCapsMinScale(DriverContext* ctx, uint32_t, void* buffer) {
  int16_t pair[2] = {0, 0};
  if (!ExcGetScaleLimits(ctx, pair, nullptr)) return -1;
  return AnswerPair16(buffer, pair);
}

int32_t ApiCapsLengthLimit(DriverContext* ctx, uint32_t id, void*) {
  const LengthLimitRow* row = FindRow(kLengthLimits, id);
  if (!row) return -1;
  int32_t value = 0;
  int32_t* out[4] = {nullptr, nullptr, nullptr, nullptr};
  out[row->slot] = &value;
  if (!row->read(ctx, out[0], out[1], out[2], out[3])) return -1;
  return TenthsMm(value);
}

int32_t ApiCapsHasShiftMargin(DriverContext* ctx, uint32_t, void*) {
  int32_t max_y = 0;
  return ExcGetShiftMarginLimits(ctx, nullptr, nullptr, nullptr, &max_y) ? 1 : 0;
}

int32_t ApiCapsSeparationCycle(DriverContext* ctx, uint32_t, void*) {
  if (!ApiIsItemUsable(ctx, kItmId_vdmExtOutput2SeparationSheet, 0, kApiUsableHide)) return 0;
  int32_t low = 0, high = 0;
  if (!NumericRange(ctx, kItmId_vdmSeparationSheetCycle, &low, &high)) return -1;
  return static_cast<int16_t>(high);
}

int32_t ApiCapsQualityLimit(DriverContext* ctx, uint32_t id, void*) {
  // The answer is a 16-bit field widened without its sign: a minimum of -50 reads 65486, and
  // 0xFFFF stands for "no limit known".
  const QualityLimitRow* row = FindRow(kQualityLimits, id);
  int32_t low = 0, high = 0;
  if (!row || !NumericRange(ctx, row->item, &low, &high)) return 0xFFFF;
  return static_cast<uint16_t>(row->maximum ? high : low);
}

int32_t ApiCapsTextLength(DriverContext* ctx, uint32_t id, void*) {
  const TextLengthRow* row = FindRow(kTextLengths, id);
  return row ? ApiGetStringLength(ctx, row->item) : 0;
}
