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

BOOL DrvTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                RECTL* opaque, BRUSHOBJ* fore_brush, BRUSHOBJ* opaque_brush,
                POINTL* brush_origin, MIX mix);
ULONG DrvGetGlyphMode(DHPDEV pdev, FONTOBJ* font);

// Converts byte_length bytes of wide text (charset 0x80: Shift-JIS through the machine's code
// page) into out, never past out_capacity bytes. The bytes written; no terminator.
size_t GrWideToShiftJis(char* out, size_t out_capacity, const WCHAR* text, ULONG byte_length,
                        ULONG charset);
