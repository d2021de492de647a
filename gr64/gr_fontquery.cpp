// Font queries about the printer's device fonts. This driver builds no device-font table (the
// PDEV's stays null, its count 0, and DEVINFO reports no device fonts), so the engine renders
// every font itself and each hook gives its answer for a font that is not in the table. The
// table readers are kept for the day a model describes device fonts.
#include "gr64/gr_fontquery.h"

#include <cstring>

#include "gr64/gr_pdev.h"
#include "gr64/gr_text.h"
#include "vxp/errors.h"

namespace {

// The answer to the kerning-pair query: the terminating entry only, even without device fonts.
const FD_KERNINGPAIR kGrKerningPairs[1] = {};

GrFontTable* TableOf(GrPdev* pdev) { return static_cast<GrFontTable*>(pdev->fontTable); }

// The IFIMETRICS a font record points at; null when the offset leaves no room for it.
const IFIMETRICS* RecordMetrics(const uint8_t* record) {
  if (!record) return nullptr;
  uint32_t size = 0, offset = 0;
  std::memcpy(&size, record, sizeof size);
  std::memcpy(&offset, record + 4, sizeof offset);
  if (offset < 8 || offset > size || size - offset < sizeof(IFIMETRICS)) return nullptr;
  return reinterpret_cast<const IFIMETRICS*>(record + offset);
}

// Which resource of the glyph-set type a font's glyph-set type loads; 0 for a bad type.
uint32_t GlyphSetResource(uint32_t type) { return type <= 1 ? 2 : type <= 3 ? 3 : 0; }

}  // namespace

PIFIMETRICS DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG face, ULONG_PTR* id) {
  if (id) *id = 0;
  GrPdev* pdev = GrCheckedPdev(dhpdev);
  if (!pdev) return nullptr;
  // Face 0 is the engine's "how many fonts" question: it gets null, read as no fonts.
  const IFIMETRICS* ifi = RecordMetrics(GrGetFontEntry(TableOf(pdev), face));
  if (!ifi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return const_cast<PIFIMETRICS>(ifi);
}

PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG face, ULONG mode, ULONG_PTR* id) {
  if (id) *id = 0;
  GrPdev* pdev = GrCheckedPdev(dhpdev);
  if (!pdev) return nullptr;
  switch (mode) {
    case QFT_KERNPAIRS:
      return const_cast<FD_KERNINGPAIR*>(kGrKerningPairs);
    case QFT_GLYPHSET:
      // No last error when there is no glyph set: the engine reads null as "none".
      return GrGetGlyphSet(pdev, TableOf(pdev), face);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* font, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
  GrPdev* pdev = GrCheckedPdev(dhpdev);
  if (!pdev) return static_cast<LONG>(FD_ERROR);
  if (!font || !GrGetFontEntry(TableOf(pdev), font->iFace)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<LONG>(FD_ERROR);
  }
  // Not reached: no device-font table is built by this driver, so no face is ever in it. The
  // glyph metrics and the font's extents of a table entry would be answered here.
  SetLastError(ERROR_NOT_SUPPORTED);
  return static_cast<LONG>(FD_ERROR);
}

BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs,
                           PVOID widths, ULONG count) {
  // An invalid PDEV fails without a last error, unlike the other hooks.
  auto* pdev = static_cast<GrPdev*>(dhpdev);
  if (!GrIsValidPdev(pdev)) return FALSE;
  if (mode != QAW_GETWIDTHS && mode != QAW_GETEASYWIDTHS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (count == 0) return TRUE;
  const uint8_t* record =
      font && font->iFace != 0 && font->iFace <= pdev->deviceFontCount
          ? GrGetFontEntry(TableOf(pdev), font->iFace)
          : nullptr;
  XFORMOBJ* xo = record ? FONTOBJ_pxoGetXform(font) : nullptr;
  POINTL unit{4096, 0}, scaled{};
  if (!record || !glyphs || !widths || !xo ||
      !XFORMOBJ_bApplyXform(xo, XF_LTOFX, 1, &unit, &scaled)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Notional widths scaled by the transform's length along the baseline (s: 4096 notional
  // units in 28.4), rounded to whole pixels; the engine takes the widths in 12.4.
  const int64_t s = GrHypot(scaled.x, scaled.y);
  auto* out = static_cast<USHORT*>(widths);
  for (ULONG i = 0; i < count; ++i) {
    const int64_t w = ((int64_t{GrGlyphWidth(record, glyphs[i])} * s) >> 12) + 8;
    out[i] = static_cast<USHORT>(w & ~int64_t{0xF});
  }
  return TRUE;
}

const uint8_t* GrGetFontEntry(const GrFontTable* table, ULONG face) {
  if (!table || face == 0 || face > table->count || face > 4) return nullptr;
  return table->fonts[face - 1].record;
}

void* GrGetGlyphSet(GrPdev* pdev, GrFontTable* table, ULONG face) {
  if (!GrGetFontEntry(table, face)) return nullptr;
  const uint32_t type = table->fonts[face - 1].glyphSetType;
  const uint32_t resource = GlyphSetResource(type);
  if (!resource) return nullptr;
  // Types 0 and 1 share one glyph set: type 1 loads it into slot 0 as well.
  const uint32_t load_slot = type == 1 ? 0 : type;
  if (!table->glyphSets[load_slot])
    table->glyphSets[load_slot] = GrLoadGlyphSet(pdev, table->module, resource);
  table->glyphSets[type] = table->glyphSets[load_slot];
  return table->glyphSets[type];
}

// Not reached: no device-font table is built by this driver, so no glyph set is ever loaded.
void* GrLoadGlyphSet(GrPdev*, HMODULE, uint32_t) { return nullptr; }

int16_t GrGlyphWidth(const uint8_t* font_record, HGLYPH glyph) {
  const IFIMETRICS* ifi = RecordMetrics(font_record);
  if (!ifi) return 0;
  const uint32_t h = glyph & 0xFFFF;
  // Single-byte codes and the half-width ranges advance by the average width.
  const bool narrow = glyph < 256 || h == 0x8640 || (h >> 8) == 0x85;
  return narrow ? ifi->fwdAveCharWidth : ifi->fwdMaxCharInc;
}

uint32_t GrFloatBits(int32_t a, int32_t b) {
  if (b == 0) return 0;
  const float f = static_cast<float>(a) / static_cast<float>(b);
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

void GrFreeFontTable(GrPdev* pdev) {
  auto* table = TableOf(pdev);
  if (!table) return;
  for (int i = 0; i < 6; ++i) {
    void* set = table->glyphSets[i];
    bool freed_before = false;
    for (int k = 0; k < i; ++k) freed_before = freed_before || table->glyphSets[k] == set;
    if (set && !freed_before) GrPoolFree(pdev->pool, set);
    table->glyphSets[i] = nullptr;
  }
  for (GrFontEntry& entry : table->fonts)
    GrPoolFree(pdev->pool, const_cast<uint8_t*>(entry.record));
  GrPoolFree(pdev->pool, table);
  pdev->fontTable = nullptr;
}
