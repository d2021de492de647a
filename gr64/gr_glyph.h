// The registry of glyphs downloaded to the printer, per page key.
#pragma once

#include <cstdint>

struct GrPdev;

// One downloaded glyph: the bucket chain link first.
struct GlyphRegEntry {
  GlyphRegEntry* next;
  uint32_t key;
  uint16_t page;
  uint16_t code;
};

// Forgets every downloaded glyph (the entries go back to the pool) and starts a new page key.
int GrGlyphRegistryClear(GrPdev* pdev);
