// Shared inside the graphics engine: the objects behind the public records, pixel access by
// format, palettes, clip rectangles and the failure injection. Each public record is the first
// member of its engine object, so a pointer the engine handed out leads back to the object; a
// record the engine did not make is recognised by its missing magic word where that matters.
#pragma once

#if !defined(VXP_BUILDING)
#error "platform/src headers belong to the platform library alone; include vxp/ headers"
#endif

#include <cstring>
#include <vector>

#include "vxp/eng.h"
#include "vxp/font.h"

namespace vxp {

// ---- Live engine objects (eng_objects.cpp) ----
// Clip, path, brush, transform and translation objects the engine made and has not freed; a
// record a caller made itself is read only through its public fields.
void EngObjAdd(const void* obj);
void EngObjRemove(const void* obj);
bool EngObjLive(const void* obj);

// ---- Failure injection (eng_surface.cpp) ----
// True when this call of the kind is to fail; sets ERROR_NOT_ENOUGH_MEMORY then.
bool EngShouldFail(ULONG kind);

// ---- Palettes (eng_surface.cpp) ----
struct EngPalette {
  ULONG magic;
  ULONG mode;  // PAL_*
  std::vector<ULONG> colors;  // PAL_INDEXED: 0x00BBGGRR
  ULONG masks[3];             // PAL_BITFIELDS: red, green, blue
};
EngPalette* EngPaletteFrom(HPALETTE palette);
// A pixel value of the palette's kind as 0x00BBGGRR, and back (nearest entry for indexed).
ULONG EngPalToRgb(const EngPalette* pal, ULONG value);
ULONG EngPalFromRgb(const EngPalette* pal, ULONG rgb);

// ---- Surfaces (eng_surface.cpp) ----
// Bits per pixel of a BMF_* format, 0 for a format without plain pixels.
ULONG EngBitsPerPixel(ULONG format);
// True when the surface has bits the engine can draw into.
bool EngIsBitmap(const SURFOBJ* so);
inline BYTE* EngRow(const SURFOBJ* so, LONG y) {
  return static_cast<BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
}
ULONG EngGetPixel(const SURFOBJ* so, LONG x, LONG y);
void EngSetPixel(const SURFOBJ* so, LONG x, LONG y, ULONG value);
// Pixels x .. x + count - 1 of row y, read into or written from values: one format switch a
// row, so whole-row work does not pay a call and a switch per pixel.
void EngGetRow(const SURFOBJ* so, LONG x, LONG y, LONG count, ULONG* values);
void EngSetRow(const SURFOBJ* so, LONG x, LONG y, LONG count, const ULONG* values);
// The default reading of a surface's pixels as colour when no palette is known.
ULONG EngDefaultToRgb(ULONG format, ULONG value);
ULONG EngDefaultFromRgb(ULONG format, ULONG rgb);

// ---- Colour translation (eng_xlate.cpp) ----
struct EngXlate {
  XLATEOBJ xo;
  const EngPalette* src;
  const EngPalette* dst;
  std::vector<ULONG> table;
};
EngXlate* EngXlateFrom(XLATEOBJ* xo);
// A source pixel value in the target's format; null or trivial translation keeps the value.
ULONG EngXlate1(XLATEOBJ* xo, ULONG value);
// The colour of a source / target pixel value as 0x00BBGGRR, through the translation's palettes
// when known, else the default reading of the format.
ULONG EngSrcRgb(XLATEOBJ* xo, ULONG format, ULONG value);
ULONG EngDstRgb(XLATEOBJ* xo, ULONG format, ULONG value);
ULONG EngDstFromRgb(XLATEOBJ* xo, ULONG format, ULONG rgb);

// ---- Rectangles and clipping (eng_clip.cpp) ----
inline bool EngRectEmpty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }
inline RECTL EngIntersect(const RECTL& a, const RECTL& b) {
  RECTL r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
          a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  return r;
}
// The rectangles in which drawing inside `bounds` is allowed by the clip (null: all of bounds).
std::vector<RECTL> EngClipRects(CLIPOBJ* clip, const RECTL& bounds);
// The union of rectangles as non-overlapping bands (top to bottom, left to right).
std::vector<RECTL> EngBands(ULONG count, const RECTL* rects);
// Makes an engine clip the region of the banded rectangles (none: nothing drawable).
void EngSetClipBands(CLIPOBJ* clip, std::vector<RECTL> rects);

// ---- Paths (eng_objects.cpp) ----
struct EngSubpath {
  std::vector<POINTFIX> pts;  // the start point, then the points of every run
  std::vector<std::pair<bool, ULONG>> runs;  // (Bezier, points) in order
  bool closed = false;
};
struct EngPath {
  PATHOBJ po;
  std::vector<EngSubpath> subs;
  size_t enum_sub = 0, enum_run = 0;  // the next record of PATHOBJ_bEnum
};
EngPath* EngPathFrom(PATHOBJ* po);

// ---- Brushes (eng_objects.cpp) ----
// The brush's colour at target pixel (x, y) in the target's format.
struct EngBrushSampler {
  BRUSHOBJ* brush = nullptr;
  POINTL origin{0, 0};
  ULONG Sample(LONG x, LONG y) const;
};

// ---- Raster operations (eng_blt.cpp) ----
// The ROP3 applied bitwise to pattern, source and destination values.
inline ULONG EngRop3(ULONG rop3, ULONG p, ULONG s, ULONG d) {
  ULONG r = 0;
  for (ULONG i = 0; i < 8; ++i) {
    if ((rop3 >> i) & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}
// The ROP3 that does what a ROP2 (R2_*) does with pattern and destination.
inline ULONG EngRop2ToRop3(ULONG rop2) {
  ULONG r = (rop2 - 1) & 0xF;  // bits: (P, D) = 00, 01, 10, 11 -> result
  ULONG rop3 = 0;
  for (ULONG i = 0; i < 8; ++i) {
    ULONG pd = ((i & 4) ? 2 : 0) | (i & 1);
    if ((r >> pd) & 1) rop3 |= 1u << i;
  }
  return rop3;
}
// Mask of the meaningful bits of a pixel value of the format.
inline ULONG EngPixelMask(ULONG format) {
  ULONG bpp = EngBitsPerPixel(format);
  return bpp >= 32 ? 0xFFFFFFFFu : bpp == 24 ? 0xFFFFFFu : ((1u << bpp) - 1);
}
// Fills the covered pixels (coverage rows of w bytes over `area`) with the brush under a mix.
void EngMixSpans(SURFOBJ* so, CLIPOBJ* clip, const RECTL& area, const BYTE* coverage,
                 LONG coverage_stride, BRUSHOBJ* brush, POINTL* brush_origin, MIX mix);

// ---- Fonts (eng_font.cpp) ----
// The glyph's data in mode FO_GLYPHBITS or FO_PATHOBJ, made once and kept with the font; null
// for a font the engine did not make or a glyph FreeType cannot draw.
GLYPHDATA* EngFontGlyph(FONTOBJ* font, HGLYPH glyph, ULONG mode);
// The glyph of a character code, 0 (the missing glyph) when the face has none.
HGLYPH EngFontGlyphOf(FONTOBJ* font, ULONG code);
// The font's em transform and its cell above and below the baseline, in ems.
bool EngFontCell(FONTOBJ* font, XFORML* em, double* ascent, double* descent);

}  // namespace vxp
