// Display units and lengths: conversions between dots and the display units, round-trip
// rounding, custom paper limits and ItmMulDiv. Owns nothing but arithmetic. Never divides by a
// value that can be 0 (resolutions come from device modes that applications wrote), and never
// returns a wrapped product: the results of the split 32-bit formulas are computed exactly in
// 64 bits and held at the largest 32-bit value when they do not fit.
#include "common/items/itm_units.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/base/context.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_services.h"

namespace {

uint32_t Saturate(uint64_t value) {
  return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

// value x multiplier / divisor, truncated: exactly what the split form
// multiplier x (value / divisor) + multiplier x (value mod divisor) / divisor gives.
uint32_t ScaleExact(uint32_t value, uint32_t multiplier, uint32_t divisor) {
  if (divisor == 0) return 0;
  return Saturate(uint64_t{value} * multiplier / divisor);
}

// Both directions at the 1200-dpi grid, for one display unit.
uint32_t DotsToUnit(int unit, uint32_t dots) {
  return unit == kItmUnitMetric ? ItmDotsToMetric(dots, kItmBaseResolution)
                                : ItmDotsToInch(dots, kItmBaseResolution);
}

uint32_t UnitToDots(int unit, uint32_t value) {
  return unit == kItmUnitMetric ? ItmMetricToDots(value, kItmBaseResolution)
                                : ItmInchToDots(value, kItmBaseResolution);
}

bool IsUnit(int unit) { return unit == kItmUnitMetric || unit == kItmUnitInch; }

// Inward rounding: a limit whose display value would convert back beyond it moves one display
// step inside, so every value the edit box allows stays within the model's dots.
int32_t InwardMaximum(DriverContext* ctx, int32_t limit) {
  int32_t d = ItmGetDisplayLength(ctx, 0, limit);
  return ItmSetDisplayLength(ctx, 0, d) > limit ? d - 1 : d;
}

int32_t InwardMinimum(DriverContext* ctx, int32_t limit) {
  int32_t d = ItmGetDisplayLength(ctx, 0, limit);
  return ItmSetDisplayLength(ctx, 0, d) < limit ? d + 1 : d;
}

// The minimum and maximum of the control's feature when it is Numeric and has its value record.
// The node and its record live in the model image, where records may be misaligned for their
// type: both are read by byte copy.
bool NumericRange(const ControlDesc* control, int32_t* low, int32_t* high) {
  const auto* node = reinterpret_cast<const uint8_t*>(control->feature);
  if (!node) return false;
  const auto type = MdlImgRead<uint16_t>(node + offsetof(FeatureNode, uiType));
  const auto* record = MdlImgRead<const uint8_t*>(node + offsetof(FeatureNode, options));
  if ((type & ~kMdlUiFlags) != kMdlUiNumeric || !record) return false;
  *low = MdlImgRead<int32_t>(record + offsetof(NumericValueRecord, minimum));
  *high = MdlImgRead<int32_t>(record + offsetof(NumericValueRecord, maximum));
  return true;
}

}  // namespace

int ItmIsMetricDisplay(const DriverContext* ctx) {
  return ItmGetValue(ctx, kItmId_vdmDspUnit, nullptr) == 0 ? 1 : 0;
}

int ItmGetDisplayUnit(const DriverContext* ctx) {
  return ItmIsMetricDisplay(ctx) ? kItmUnitMetric : kItmUnitInch;
}

uint32_t ItmDotsToMetric(uint32_t dots, uint32_t resolution) {
  return ScaleExact(dots, 254, resolution);
}

uint32_t ItmDotsToInch(uint32_t dots, uint32_t resolution) {
  // The divisor is the whole number of dots per hundredth; below 100 dpi there is none.
  uint32_t per_hundredth = resolution / 100;
  return per_hundredth == 0 ? 0 : dots / per_hundredth;
}

uint32_t ItmMetricToDots(uint32_t tenths_mm, uint32_t resolution) {
  return ScaleExact(tenths_mm, resolution, 254);
}

uint32_t ItmInchToDots(uint32_t hundredths_inch, uint32_t resolution) {
  return Saturate(uint64_t{hundredths_inch} * (resolution / 100));
}

uint32_t ItmRescaleLength(uint32_t value, uint32_t from_resolution, uint32_t to_resolution) {
  if (from_resolution == 0 || to_resolution == 0) return 0;
  return ScaleExact(value, to_resolution, from_resolution);
}

uint32_t ItmDisplayToDots(int unit, uint32_t display_value, uint32_t resolution) {
  if (!IsUnit(unit)) return 0;
  // Even counts halve exactly at 600 dpi, and a count that never shows as more than what was
  // typed cannot grow on the way back.
  uint32_t n = UnitToDots(unit, display_value);
  while (n != 0 && ((n & 1) != 0 || DotsToUnit(unit, n) > display_value)) --n;
  return ItmRescaleLength(n, kItmBaseResolution, resolution);
}

uint32_t ItmDotsToDisplay(int unit, uint32_t length, uint32_t resolution) {
  if (!IsUnit(unit)) return 0;
  uint32_t c = ItmRescaleLength(length, resolution, kItmBaseResolution);
  uint32_t i = DotsToUnit(unit, c);
  // A few steps at most: one display step is at most 5 dots, and the way back saturates, so
  // the loop ends even at the top of the range.
  while (UnitToDots(unit, i) < c) ++i;
  return i;
}

int32_t ItmGetDisplayLength(const DriverContext* ctx, uint32_t item_id, int32_t length) {
  if (item_id != 0) {
    length = static_cast<int32_t>(static_cast<uint32_t>(ItmGetShownValue(ctx, item_id, nullptr)));
  }
  if (length < 0) return 0;
  // The display value of a non-negative 32-bit count is below 2^31 in both units.
  return static_cast<int32_t>(
      ItmDotsToDisplay(ItmGetDisplayUnit(ctx), static_cast<uint32_t>(length), kItmBaseResolution));
}

int32_t ItmSetDisplayLength(DriverContext* ctx, uint32_t item_id, int32_t display_value) {
  if (display_value < 0) return 0;
  uint32_t dots = ItmDisplayToDots(ItmGetDisplayUnit(ctx), static_cast<uint32_t>(display_value),
                                   kItmBaseResolution);
  // Large typed values would not fit a signed count: hold them at the largest even one.
  if (dots > 0x7FFFFFFEu) dots = 0x7FFFFFFEu;
  if (item_id != 0) ItmSetShownValue(ctx, item_id, dots);
  return static_cast<int32_t>(dots);
}

// The model's custom-size limits of the width or length item, in dots; 0 for any other item.
static int ModelFreeSizeLimits(const DriverContext* ctx, uint32_t item_id, int32_t* low, int32_t* high) {
  const ModelRecord* model = ctx && ctx->modelRecord ? ctx->modelRecord : &g_EnvModelRecord;
  if (item_id == kItmId_wdmFreeSizeWidth) {
    *low = model->customWidthMin;
    *high = model->customWidthMax;
  } else if (item_id == kItmId_wdmFreeSizeLength) {
    *low = model->customLengthMin;
    *high = model->customLengthMax;
  } else {
    return 0;
  }
  return 1;
}

int ItmGetFreeSizeLimitsInUnit(const DriverContext* ctx, uint32_t item_id, int unit,
                               int32_t* minimum, int32_t* maximum) {
  if (!IsUnit(unit)) return 0;
  int32_t low;
  int32_t high;
  if (!ModelFreeSizeLimits(ctx, item_id, &low, &high)) return 0;
  // Rounded inward as the display-unit limits are: each limit converts back within the dots.
  auto shown = [unit](int32_t dots) {
    return ItmDotsToDisplay(unit, static_cast<uint32_t>(std::max(dots, 0)), kItmBaseResolution);
  };
  auto back = [unit](uint32_t value) {
    return static_cast<int64_t>(ItmDisplayToDots(unit, value, kItmBaseResolution));
  };
  if (minimum) {
    uint32_t d = shown(low);
    *minimum = static_cast<int32_t>(back(d) < low ? d + 1 : d);
  }
  if (maximum) {
    uint32_t d = shown(high);
    *maximum = static_cast<int32_t>(d > 0 && back(d) > high ? d - 1 : d);
  }
  return 1;
}

int ItmGetFreeSizeLimits(const DriverContext* ctx, uint32_t item_id, int32_t* minimum,
                         int32_t* maximum) {
  int32_t low;
  int32_t high;
  if (!ModelFreeSizeLimits(ctx, item_id, &low, &high)) return 0;
  // Conversions without an item id never write, so the context is only read.
  auto* reader = const_cast<DriverContext*>(ctx);
  if (minimum) *minimum = InwardMinimum(reader, low);
  if (maximum) *maximum = InwardMaximum(reader, high);
  return 1;
}

void ItmGetControlDisplayRange(DriverContext* ctx, const ControlDesc* control, int32_t* minimum,
                               int32_t* maximum) {
  if (!control) return;
  int32_t low = 0;
  int32_t high = 0;
  if (PgGetFreeSizeEditLimits(ctx, control, &high, &low)) {
    if (minimum) *minimum = ItmGetDisplayLength(ctx, 0, low);
    if (maximum) *maximum = ItmGetDisplayLength(ctx, 0, high);
    return;
  }
  if (NumericRange(control, &low, &high)) {
    if (minimum) *minimum = InwardMinimum(ctx, low);
    if (maximum) *maximum = InwardMaximum(ctx, high);
  }
}

int32_t ItmMulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  // The product of two 32-bit numbers always fits 64 bits; only the quotient can overflow
  // (a large product over a small divisor).
  int64_t q = int64_t{a} * b / c;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int32_t>(q);
}
