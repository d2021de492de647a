// Display units and lengths: the conversions between lengths stored in dots (as a rule of the
// 1200-dpi grid) and the tenths of a millimetre or hundredths of an inch the user sees, the
// rounding that keeps a typed value stable through a round trip, the custom paper limits in the
// display unit and the scale helper ItmMulDiv. Owns no state. Never divides by a resolution
// that can be 0, and never lets a product wrap: every product is taken in 64 bits and a result
// that does not fit is held at the largest value instead of coming back small.
#pragma once

#include <cstdint>

#include "common/items/itm_ids.h"

struct DriverContext;
struct ControlDesc;

// The grid stored lengths use.
constexpr uint32_t kItmBaseResolution = 1200;

// Display units as ItmDisplayToDots and ItmDotsToDisplay take them.
enum ItmDisplayUnit : int {
  kItmUnitMetric = 1,  // tenths of a millimetre
  kItmUnitInch = 2,    // hundredths of an inch
};

// 1 when the context's vdmDspUnit is 0 (metric display), else 0. A context without settings
// reads 0 and so counts as metric.
int ItmIsMetricDisplay(const DriverContext* ctx);
// The context's display unit: kItmUnitMetric or kItmUnitInch.
int ItmGetDisplayUnit(const DriverContext* ctx);

// ---- Plain conversions (truncating; 0 for a resolution of 0) ----
// Tenths of a millimetre of a dot count: dots x 254 / resolution.
uint32_t ItmDotsToMetric(uint32_t dots, uint32_t resolution);
// Hundredths of an inch: dots / (resolution / 100). A resolution below 100 leaves no whole
// divisor and gives 0, like a resolution of 0.
uint32_t ItmDotsToInch(uint32_t dots, uint32_t resolution);
// Dots of tenths of a millimetre: resolution x value / 254.
uint32_t ItmMetricToDots(uint32_t tenths_mm, uint32_t resolution);
// Dots of hundredths of an inch: value x (resolution / 100).
uint32_t ItmInchToDots(uint32_t hundredths_inch, uint32_t resolution);
// A length from one resolution to another: to x value / from; 0 when either is 0.
uint32_t ItmRescaleLength(uint32_t value, uint32_t from_resolution, uint32_t to_resolution);

// ---- Round-trip-stable conversions ----
// Dots at the resolution of a typed display value: the largest even 1200-dpi count that does
// not show as more than the value, rescaled to the resolution. 0 for another unit.
uint32_t ItmDisplayToDots(int unit, uint32_t display_value, uint32_t resolution);
// Display value of a length in dots of the resolution: the smallest value whose dots reach the
// length (rounds up). 0 for another unit. ItmDotsToDisplay(u, ItmDisplayToDots(u, v, r), r) is
// v for every v at 1200 and at 600 dpi (the even count halves exactly).
uint32_t ItmDotsToDisplay(int unit, uint32_t length, uint32_t resolution);

// ---- In the context's display unit ----
// The 1200-dpi length in the context's display unit. With a non-zero item id the item's shown
// value is the length. A negative length (or shown value above 0x7FFFFFFF) gives 0.
int32_t ItmGetDisplayLength(const DriverContext* ctx, uint32_t item_id, int32_t length);
// The 1200-dpi dot count of a value typed in the context's display unit; with a non-zero item
// id the count is also stored as the item's shown value. A negative value gives 0 and stores
// nothing. The count is held at 0x7FFFFFFE so it stays a positive even number.
int32_t ItmSetDisplayLength(DriverContext* ctx, uint32_t item_id, int32_t display_value);

// The model's limits of the custom-size width (916) or length (917) in the display unit,
// rounded inward, from the context's model record (the build's record when the context has
// none). Returns 1, or 0 for any other item with the outputs untouched. Either output may be
// null.
int ItmGetFreeSizeLimits(const DriverContext* ctx, uint32_t item_id, int32_t* minimum,
                         int32_t* maximum);
// The same limits in the given unit (kItmUnitMetric or kItmUnitInch) whatever the display unit,
// for answers that are always in one unit. 0 for another item or unit, outputs untouched.
int ItmGetFreeSizeLimitsInUnit(const DriverContext* ctx, uint32_t item_id, int unit,
                               int32_t* minimum, int32_t* maximum);
// The range of a custom-size edit control in the display unit: the page's limits of the
// control when it has them, else the minimum and maximum of its feature's Numeric value record
// rounded inward; otherwise the outputs are left as they are. Either output may be null.
void ItmGetControlDisplayRange(DriverContext* ctx, const ControlDesc* control, int32_t* minimum,
                               int32_t* maximum);

// a x b / c with a 64-bit product, truncated toward zero; -1 when c is 0 or the quotient does
// not fit 32 bits.
int32_t ItmMulDiv(int32_t a, int32_t b, int32_t c);
