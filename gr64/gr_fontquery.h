// The engine's font queries about the printer's device fonts.
#pragma once

#include <cstdint>

#include "vxp/font.h"
#include "vxp/gdi.h"

struct GrPdev;

PIFIMETRICS DrvQueryFont(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
PVOID DrvQueryFontTree(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id);
LONG DrvQueryFontData(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph,
                      GLYPHDATA* glyph_data, PVOID buffer, ULONG size);
BOOL DrvQueryAdvanceWidths(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs,
                           PVOID widths, ULONG count);
// Returns the device-font table, its font records and glyph sets to the pool (a set shared by
// two slots once); nothing without a table.
void GrFreeFontTable(GrPdev* pdev);

// The device-font table a model could describe. This driver builds none (the PDEV's table
// stays null and its count 0), so the hooks give their answers for "no device fonts".
struct GrFontEntry {
  uint32_t glyphSetType;
  const uint8_t* record;  // {u32 size, u32 offset of the IFIMETRICS, ...}
};
struct GrFontTable {
  uint32_t count;
  HMODULE module;
  void* glyphSets[6];
  GrFontEntry fonts[4];
};

// The record of device font `face` (1-based); null for 0, beyond the count, or no table.
const uint8_t* GrGetFontEntry(const GrFontTable* table, ULONG face);
// The glyph set of device font `face`, loaded into its slot on first use; null without a
// table or for a bad face.
void* GrGetGlyphSet(GrPdev* pdev, GrFontTable* table, ULONG face);
// A pool copy of a glyph-set resource with its runs pointing at their handles, or null.
void* GrLoadGlyphSet(GrPdev* pdev, HMODULE module, uint32_t resource_id);
// A glyph's advance in notional units from a font record's IFIMETRICS.
int16_t GrGlyphWidth(const uint8_t* font_record, HGLYPH glyph);
// The bits of (float)a / b; 0 when b is 0.
uint32_t GrFloatBits(int32_t a, int32_t b);
