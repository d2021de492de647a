// Text output with device fonts and downloaded glyphs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/font.h"
#include "vxp/gdi.h"

struct GrPdev;

// How a text call reaches the printer (GrTextFont.kind).
constexpr uint8_t kGrTextKindDevice = 2;    // codes + a font select by face name
constexpr uint8_t kGrTextKindOutline = 4;   // each glyph as its outline path
constexpr uint8_t kGrTextKindDownload = 5;  // downloaded glyph bitmaps
// What the codes of a text call are (GrTextFont.codeMode, part of the glyph registry's key).
constexpr uint8_t kGrCodeModeChars = 2;
constexpr uint8_t kGrCodeModeGlyphIndices = 3;
constexpr size_t kGrFontNameField = 260;  // bytes of each name field, terminator included
constexpr size_t kGrFontNameChars = 128;  // wide characters of a name converted at most
constexpr ULONG kGrShiftJisCharset = 0x80;

// The last font selected on the printer: valid flag first.
struct GrLastFont {
  uint32_t valid;
  uint32_t fontId;
  uint32_t codeMode;
};

// The font a text call selects on the printer, as the font-select commands send it.
struct GrTextFont {
  uint8_t italic;
  uint8_t bold;
  uint8_t kind;  // 2 device font, 4 outlines, 5 downloaded glyphs
  uint8_t vertical;
  uint8_t spareSwitch;  // always 0
  uint8_t charSet;
  uint8_t pitchAndFamily;
  uint8_t boldAgain;
  int16_t weight;
  int16_t angle;  // 0..359
  int16_t height;
  int16_t width;
  char familyName[260];
  char faceName[260];  // the name sent (Shift-JIS)
  int16_t internalLeading;
  uint16_t defaultChar;
  uint8_t codeMode;  // 2 codes, 3 glyph indices
};

BOOL DrvTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                RECTL* opaque, BRUSHOBJ* fore_brush, BRUSHOBJ* opaque_brush,
                POINTL* brush_origin, MIX mix);
ULONG DrvGetGlyphMode(DHPDEV pdev, FONTOBJ* font);

// Converts byte_length bytes of wide text (charset 0x80: Shift-JIS through the machine's code
// page) into out, never past out_capacity bytes. The bytes written; no terminator.
size_t GrWideToShiftJis(char* out, size_t out_capacity, const WCHAR* text, ULONG byte_length,
                        ULONG charset);

// One text call's sizes in device pixels, from the font transform (GrFontXform) and metrics.
struct GrTextGeometry {
  int32_t width;    // W: the em's width
  int32_t height;   // H: the em's height
  int32_t ascent;   // A
  int32_t descent;  // D
  int16_t leading;  // L = A + D - H, 0 when negative
  // The page within the call's clip: a glyph wholly outside it is not sent (the printer would
  // draw none of it). Everything by default.
  RECTL visible{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
};

// True when the two rectangles (right and bottom exclusive) share a pixel.
inline bool GrRectsMeet(const RECTL& a, const RECTL& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

uint8_t GrMixToRop3(uint8_t rop2);
// ceil(sqrt(a * a + b * b)) exactly, clamped to INT32_MAX.
int32_t GrHypot(int32_t a, int32_t b);
// trunc(e * v), the product in single precision; out-of-range or non-finite products clamped.
int32_t GrScaleFloat(float e, int32_t v);
// (trunc(e * (v * 10)) + 5) / 10: half up for positive products, toward zero for negative ones.
int32_t GrScaleRound(float e, int32_t v);
GrTextGeometry GrTextGeometryOf(const XFORML& m, const IFIMETRICS& ifi);
// Code units before the terminating zero.
size_t GrWideLength(const WCHAR* text);
// The font's notional-to-device transform with y down, as the printer's rules take it. 1, or 0
// when the engine gives none.
int GrFontXform(FONTOBJ* font, XFORML* out);
// eM11 and eM22 non-zero with opposite signs.
bool GrIsMirrored(const XFORML& m);
// The font description of the vector-font route; sends the font select when the font changed.
// 1 done or nothing to do, 0 failure.
int GrSelectVectorFont(GrPdev* pdev, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
                       const IFIMETRICS& ifi, const XFORML& m, const GrTextGeometry& g,
                       GrTextFont* out);
// What both font selections share: styles, weight, char set, pitch and family, default
// character, angle, height, width and leading.
void GrFillFontCommon(FONTOBJ* font, STROBJ* string, const IFIMETRICS& ifi, const XFORML& m,
                      const GrTextGeometry& g, GrTextFont* out);
// Family then face name: at most kGrFontNameChars characters into the cleared fields,
// terminated.
void GrConvertFaceNames(const IFIMETRICS& ifi, GrTextFont* out);
// Appends "_" + the id in lower-case hex, cutting the name at a character boundary so that
// the whole stays inside the field. The new length.
size_t GrAppendFontIdSuffix(char name[kGrFontNameField], uint32_t id);
int GrTextAsDeviceFont(GrPdev* pdev, FONTOBJ* font, STROBJ* string, const GrTextGeometry& g,
                       const GrTextFont& tf);
// positions: each glyph's point, or null to take them from the string.
int GrTextCharByChar(GrPdev* pdev, STROBJ* string, const GrTextGeometry& g,
                     const GrTextFont& tf, const POINTL* positions);
int GrTextAsOutlines(GrPdev* pdev, FONTOBJ* font, STROBJ* string);
// The cell corner of a glyph point: moved up by the ascent along the text direction.
POINTL GrCellCorner(POINTL p, int32_t ascent, int16_t angle);
