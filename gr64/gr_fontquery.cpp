// Font queries. Will answer from the model's device-font table; until then the printer
// reports no device fonts.
#include "gr64/gr_fontquery.h"

#include "gr64/gr_pdev.h"
#include "vxp/errors.h"

PIFIMETRICS DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG_PTR*) {
  if (!GrCheckedPdev(dhpdev)) return nullptr;
  SetLastError(ERROR_NOT_SUPPORTED);
  return nullptr;
}

PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG, ULONG_PTR*) {
  if (!GrCheckedPdev(dhpdev)) return nullptr;
  SetLastError(ERROR_NOT_SUPPORTED);
  return nullptr;
}

LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
  if (GrCheckedPdev(dhpdev)) SetLastError(ERROR_NOT_SUPPORTED);
  return static_cast<LONG>(FD_ERROR);
}

BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG) {
  if (GrCheckedPdev(dhpdev)) SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

void GrFreeFontTable(GrPdev* pdev) {
  if (!pdev->fontTable) return;
  GrPoolFree(pdev->pool, pdev->fontTable);
  pdev->fontTable = nullptr;
}

// Placeholders: the device-font table readers are being built.
const uint8_t* GrGetFontEntry(const GrFontTable*, ULONG) { return nullptr; }
void* GrGetGlyphSet(GrPdev*, GrFontTable*, ULONG) { return nullptr; }
int16_t GrGlyphWidth(const uint8_t*, HGLYPH) { return 0; }
uint32_t GrFloatBits(int32_t, int32_t) { return 0; }
