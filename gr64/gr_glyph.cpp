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
