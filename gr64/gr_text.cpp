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
