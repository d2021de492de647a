// Whole-degree angles and 14-bit sines as the printer computes them.
#pragma once

#include <cstdint>

#include "vxp/gdi.h"

// The angle of (x, y) in whole degrees, -180..180, counter-clockwise from the x axis.
int16_t GrAngle(int16_t x, int16_t y);
// The tangent table's index range [lo, hi) narrowed to the entry at or below v.
int16_t GrTanSearch(int16_t lo, int16_t hi, int16_t v);
// sin and cos of whole degrees, scaled by 16384.
int32_t GrSin(int32_t degrees);
int32_t GrCos(int32_t degrees);
// The text angle 0..359 of a font transform (y down); large scales keep their direction.
int16_t GrFontAngle(const XFORML& m);
