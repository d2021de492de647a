// The downloaded-glyph registry: buckets of entries from the PDEV's pool.
#include "gr64/gr_glyph.h"

#include "gr64/gr_pdev.h"

int GrGlyphRegistryClear(GrPdev* pdev) {
  for (GlyphRegEntry*& bucket : pdev->glyphRegistry) {
    while (bucket) {
      GlyphRegEntry* next = bucket->next;
      GrPoolFree(pdev->pool, bucket);
      bucket = next;
    }
  }
  ++pdev->glyphPageCounter;
  return 1;
}

// Placeholders: the downloaded-glyph routes are being built.
int GrSelectDownloadFont(GrPdev*, STROBJ*, FONTOBJ*, CLIPOBJ*, const IFIMETRICS&, const XFORML&,
                         const GrTextGeometry&, GrTextFont*) {
  return 0;
}
int GrTextByGlyphBitmaps(GrPdev*, FONTOBJ*, STROBJ*, const GrTextGeometry&, const XFORML&,
                         const GrTextFont&) {
  return 0;
}
int GrTextAsGlyphs(GrPdev*, FONTOBJ*, STROBJ*, const GrTextGeometry&, int, const GrTextFont&) {
  return 0;
}
int GrDownloadGlyphs(GrPdev*, FONTOBJ*, STROBJ*, const GrTextFont&) { return 0; }
int GrTextAsGlyphString(GrPdev*, FONTOBJ*, STROBJ*, const GrTextGeometry&, const GrTextFont&) {
  return 0;
}
uint32_t GrGlyphHash(const GrPdev*, uint32_t, uint16_t, uint16_t) { return 0; }
GlyphRegEntry* GrGlyphRegister(GrPdev*, uint32_t, uint32_t, uint16_t, uint16_t, uint8_t) {
  return nullptr;
}
int GrGlyphIsRegistered(const GrPdev*, uint32_t, uint32_t, uint16_t, uint16_t, uint8_t) {
  return 0;
}
int GrPrepareGlyphData(GrPdev*, const GLYPHBITS&, GrGlyphData*, bool) { return 0; }
