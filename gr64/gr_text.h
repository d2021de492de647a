// Text output with device fonts and downloaded glyphs.
#pragma once

#include <cstdint>

#include "vxp/font.h"
#include "vxp/gdi.h"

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
