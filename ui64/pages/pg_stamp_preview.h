// The geometry and colour rules behind the stamp and copy-protect previews: whole-degree
// rotation on integer tables, the rotated picture box, the position and colour codes and the
// thumbnail font height. Pure integer code with no drawing, so tests can reach each rule.
#pragma once

#include <cstdint>

#include "vxp/gdi_user.h"
#include "vxp/types.h"

constexpr int kPgAngleSteps = 360;
// sin and cos of 0..359 degrees times 100, rounded to the nearest integer.
extern const int16_t kPgSine100[kPgAngleSteps];
extern const int16_t kPgCosine100[kPgAngleSteps];

// Any angle (negative, or a full turn and more) as 0..359 degrees.
int PgNormalizeAngle(int64_t angle);
// The point turned by the table angle (0..359; other values are brought into range first):
// x' = (x cos - y sin) / 100, y' = (x sin + y cos) / 100, each truncated toward zero.
POINT PgRotatePoint(POINT point, int angle);

// A picture of rotated text: the box corners P0 (top-left of the text) to P3, the text origin,
// all relative to the picture's top-left corner, and the picture's size.
struct PgPreviewBox {
  POINT corner[4];
  POINT origin;
  int32_t width;
  int32_t height;
};
// Stamp text of extent (text_width, text_height), widened to + 2 and + 10, at the angle in
// degrees counter-clockwise. Effect 2 (circle) gives a square of side max(width, height) + 12
// with the box in its middle, turned about the square's centre; any other effect the turned
// box itself with the text origin 1 right and 5 down of its corner.
PgPreviewBox PgStampBox(int32_t text_width, int32_t text_height, int32_t effect, int64_t angle);
// Copy-protect text: the box of the text itself, origin at its corner.
PgPreviewBox PgCopyProtectBox(int32_t text_width, int32_t text_height, int64_t angle);

// The top-left corner of a (bw, bh) picture in a (w, h) bitmap for a position code (0 centre,
// 2 top centre, 4 top right, 8 bottom left, 16 bottom centre, 32 bottom right, else 0, 0).
POINT PgPlaceByPosition(uint32_t code, int32_t w, int32_t h, int32_t bw, int32_t bh);
// The grey level L on all three channels (kept within 0..255), then code 1 red, 2 green,
// 3 blue, 4 green and blue, 5 red and blue, 6 red and green at 255.
COLORREF PgPreviewColor(uint32_t code, int32_t level);
// Font height on the thumbnail, where the paper's short side is 50 pixels: points x 50 / 72
// divided by the short side in whole inches. A short side below one inch or an unknown
// resolution counts as one inch. Never below 3 for turned text, 2 otherwise.
int32_t PgPreviewFontHeight(int32_t points, int32_t short_side_dots, int32_t resolution,
                            int32_t escapement);
