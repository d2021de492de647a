// Drawing state the PDEV keeps between calls: the clip cache, the solid brush and the last
// drawing attributes sent to the printer, so unchanged attributes are not sent again.
#pragma once

#include <cstdint>

#include "vxp/gdi.h"

struct GrPdev;

// The last clip sent: valid flag first; the clip object's id, its value and kind and bounds.
// kind: 0 none, 1 rectangle, 3 path. The kind outlives `valid` (a page start clears only valid).
struct GrClipCache {
  uint32_t valid;
  ULONG clipId;
  uint32_t value;
  uint32_t kind;
  RECTL bounds;
};

constexpr uint16_t kGrBrushSolid = 0;
constexpr uint16_t kGrBrushOneColour = 2;  // 1-bit pattern in the record-48 colours
constexpr uint16_t kGrBrushOwnColours = 3; // pattern of its own colours (1 or 24 bits)

// A brush as the printer takes it: the PDEV's solid brush, and the layout of realised pattern
// brushes, whose pattern bytes follow in the order they are sent (rows top-down; 1-bit rows of
// size/8 bytes, 24-bit rows of size*3 bytes, B,G,R per pixel).
struct GrBrush {
  uint16_t kind;  // kGrBrush*
  int16_t originX;  // brush origin mod 256 (remembered, never sent)
  int16_t originY;
  uint32_t color1;
  uint32_t color2;
  int16_t bitsPerPixel;  // 1 or 24
  uint16_t patternSize;  // 16, 32 or 64
  uint32_t hostIcm;
  uint8_t bits[1];  // pattern bytes follow (the PDEV's solid brush has none)
};

// One drawing call's colours, filled by the caller.
struct GrPaint {
  int16_t rop2;  // low byte used
  int16_t mode;  // 1 one colour / transparent, 2 two colours / opaque or pattern
  uint32_t color2;  // background or second colour
  uint32_t color1;  // foreground
  uint32_t color3;
  int16_t thirdColor;  // flag
  int16_t colorSpace;  // only 2 is marked in the record
  uint32_t hostIcm;
};

// The last ROP, background mode, brush and colours sent: one valid flag per state.
struct GrDrawState {
  int16_t ropValid;
  uint8_t rop;
  int16_t backValid;
  uint8_t backMode;
  int16_t brushValid;
  int16_t brushKind;
  int16_t brushOriginX;
  int16_t brushOriginY;
  int16_t colorsValid;
  int16_t mode;
  int16_t thirdColor;
  uint32_t color2;
  uint32_t color1;
  uint32_t color3;
  int16_t colorSpace;
  uint32_t hostIcm;
};

// Setters: send the command only when the state differs from what the printer has. 1, or 0 when
// the command could not be written (nothing stored then).
int GrSetRop(GrPdev* pdev, uint8_t rop3);
int GrSetBackMode(GrPdev* pdev, uint8_t mode);
int GrSetBrush(GrPdev* pdev, const GrBrush& brush);
int GrSetColors(GrPdev* pdev, const GrPaint& paint);
// Clip: -1 the clip could not be sent, 0 no clip in force, 1 a clip in force.
int GrSetClip(GrPdev* pdev, CLIPOBJ* clip);
// The brush to send for `brush`: the PDEV's solid brush or the realised pattern; null when none.
GrBrush* GrGetBrush(GrPdev* pdev, SURFOBJ* surface, BRUSHOBJ* brush, POINTL* origin);
// Fills rop2, mode and the third-colour flag of `paint` from a mix. Returns 1.
int GrSetMix(GrPdev* pdev, MIX mix, GrPaint* paint, int third_color_switch);
void GrSwapPaintColors(GrPaint* paint);
uint32_t GrSwapRedBlue(uint32_t color);  // bytes 0 and 2 swapped
// Mean of the transform's x and y scales times 256; 0xFFFFFFFF when the transform fails.
uint32_t GrXformScale(XFORMOBJ* xform);
// A float truncated toward zero, clamped to the int32 range (out-of-range conversion is
// undefined); NaN gives 0. The pen code reads widths and style entries through it.
int32_t GrTruncToInt32(float value);

GrClipCache* GrClipCacheCreate(GrPdev* pdev);  // a pool block, invalid; null when out of memory
void GrClipCacheFree(GrPdev* pdev);            // returns the cache to the pool
void GrClipCacheInvalidate(GrPdev* pdev);      // valid = 0, the kind kept
// The cache when it is valid and holds `kind` with the same id (paths) or bounds (rectangles).
const GrClipCache* GrClipCacheLookup(GrPdev* pdev, ULONG kind, ULONG clip_id, const RECTL* bounds);
void GrClipCacheStore(GrPdev* pdev, ULONG clip_id, uint32_t value, ULONG kind, const RECTL* bounds);
