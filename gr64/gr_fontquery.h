// The engine's font queries about the printer's device fonts.
#pragma once

#include "vxp/font.h"
#include "vxp/gdi.h"

struct GrPdev;

PIFIMETRICS DrvQueryFont(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
PVOID DrvQueryFontTree(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id);
LONG DrvQueryFontData(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph,
                      GLYPHDATA* glyph_data, PVOID buffer, ULONG size);
BOOL DrvQueryAdvanceWidths(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs,
                           PVOID widths, ULONG count);
void GrFreeFontTable(GrPdev* pdev);  // returns the device-font table to the pool
