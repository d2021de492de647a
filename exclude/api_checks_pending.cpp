// Checks the capability handlers ask that the value-check files also build: the limit readers
// of numeric features and the shown-on-a-page test. The value-check files' versions replace
// this file; the page test is a placeholder (nothing is shown on a page) until then.
#include "common/items/dm_merge.h"
#include "common/items/itm_ids.h"
#include "exclude/api_checks.h"

namespace {

bool NumericRange(DriverContext* ctx, uint32_t item, int32_t* low, int32_t* high) {
  return ctx && DmGetNumericRange(item, ctx, low, high);
}

// Reads the limits of up to two Numeric features into the outputs asked for; a feature none of
// whose outputs is asked for is not looked up. 1 when every asked output was written, else 0
// and nothing written.
int32_t TwoFeatureLimits(DriverContext* ctx, uint32_t first, uint32_t second,
                         int32_t* min_first, int32_t* max_first, int32_t* min_second,
                         int32_t* max_second) {
  const bool want_first = min_first || max_first;
  const bool want_second = min_second || max_second;
  if (!want_first && !want_second) return 0;
  int32_t low1 = 0, high1 = 0, low2 = 0, high2 = 0;
  if (want_first && !NumericRange(ctx, first, &low1, &high1)) return 0;
  if (want_second && !NumericRange(ctx, second, &low2, &high2)) return 0;
  if (min_first) *min_first = low1;
  if (max_first) *max_first = high1;
  if (min_second) *min_second = low2;
  if (max_second) *max_second = high2;
  return 1;
}

}  // namespace

int32_t ApiIsItemShownOnPage(DriverContext*, uint16_t, uint16_t) { return 0; }

uint32_t ApiGetMaxCopies(DriverContext* ctx) {
  int32_t low = 0, high = 0;
  if (NumericRange(ctx, kItmId_dmCopies, &low, &high)) return static_cast<uint32_t>(high);
  const ModelRecord* record = ctx && ctx->modelRecord ? ctx->modelRecord : &g_EnvModelRecord;
  return static_cast<uint32_t>(record->maxCopies);
}

int32_t ExcGetScaleLimits(DriverContext* ctx, int16_t* min_hv, int16_t* max_hv) {
  if (!min_hv && !max_hv) return 0;
  int32_t low_h = 0, high_h = 0, low_v = 0, high_v = 0;
  if (!NumericRange(ctx, kItmId_vdmScaleH, &low_h, &high_h)) return 0;
  if (!NumericRange(ctx, kItmId_vdmScaleV, &low_v, &high_v)) return 0;
  if (min_hv) {
    min_hv[0] = static_cast<int16_t>(low_h);
    min_hv[1] = static_cast<int16_t>(low_v);
  }
  if (max_hv) {
    max_hv[0] = static_cast<int16_t>(high_h);
    max_hv[1] = static_cast<int16_t>(high_v);
  }
  return 1;
}

int32_t ExcGetMarginLimits(DriverContext* ctx, int32_t* min_odd, int32_t* max_odd,
                           int32_t* min_even, int32_t* max_even) {
  return TwoFeatureLimits(ctx, kItmId_vdmMarginOdd, kItmId_vdmMarginEven, min_odd, max_odd,
                          min_even, max_even);
}

int32_t ExcGetShiftMarginLimits(DriverContext* ctx, int32_t* min_x, int32_t* max_x,
                                int32_t* min_y, int32_t* max_y) {
  return TwoFeatureLimits(ctx, kItmId_vdmShiftMarginX, kItmId_vdmShiftMarginY, min_x, max_x,
                          min_y, max_y);
}

int32_t ExcGetCreepMarginLimits(DriverContext* ctx, int32_t* min_inside, int32_t* max_inside,
                                int32_t* min_outside, int32_t* max_outside) {
  return TwoFeatureLimits(ctx, kItmId_vdmCreepMarginInside, kItmId_vdmCreepMarginOutside,
                          min_inside, max_inside, min_outside, max_outside);
}
