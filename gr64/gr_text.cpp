// Text output. Will draw with device fonts and downloaded glyphs; until then the engine draws
// all text.
#include "gr64/gr_text.h"

#include "gr64/gr_encode.h"
#include "gr64/gr_pdev.h"
#include "vxp/errors.h"

BOOL DrvTextOut(SURFOBJ* surface, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*,
                BRUSHOBJ*, POINTL*, MIX) {
  if (GrCheckedSurfacePdev(surface)) SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

// Glyph bitmaps for every font; reads no PDEV, so there is nothing to check.
ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return FO_GLYPHBITS; }

size_t GrWideToShiftJis(char* out, size_t out_capacity, const WCHAR* text, ULONG byte_length,
                        ULONG) {
  if (!out || !text) return 0;
  size_t n = 0;
  const ULONG units = byte_length / 2;
  for (ULONG i = 0; i < units && n < out_capacity; ++i) {
    const WCHAR c = text[i];
    if (c < 0x80 || c == 0x80) {
      out[n++] = static_cast<char>(c);
      continue;
    }
    char pair[2];
    ULONG written = 0;
    WCHAR one = c;
    EngUnicodeToMultiByteN(pair, sizeof pair, &written, &one, sizeof one);
    if (written > sizeof pair) written = sizeof pair;
    if (n + written > out_capacity) break;  // a double-byte character is never cut in half
    for (ULONG k = 0; k < written; ++k) out[n++] = pair[k];
  }
  return n;
}

// Placeholders: the text routes are being built.
uint8_t GrMixToRop3(uint8_t rop2) { return GrRop2ToRop3(rop2); }
int32_t GrHypot(int32_t, int32_t) { return 0; }
int32_t GrScaleFloat(float, int32_t) { return 0; }
int32_t GrScaleRound(float, int32_t) { return 0; }
GrTextGeometry GrTextGeometryOf(const XFORML&, const IFIMETRICS&) { return GrTextGeometry{}; }
size_t GrWideLength(const WCHAR*) { return 0; }
int GrTextAsDeviceFont(GrPdev*, FONTOBJ*, STROBJ*, const GrTextGeometry&, const GrTextFont&) {
  return 0;
}
int GrTextCharByChar(GrPdev*, STROBJ*, const GrTextGeometry&, const GrTextFont&,
                     const POINTL*) {
  return 0;
}
int GrTextAsOutlines(GrPdev*, FONTOBJ*, STROBJ*) { return 0; }
POINTL GrCellCorner(POINTL p, int32_t, int16_t) { return p; }
