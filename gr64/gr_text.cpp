// Text output. Will draw with device fonts and downloaded glyphs; until then the engine draws
// all text.
#include "gr64/gr_text.h"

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
