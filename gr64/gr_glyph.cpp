// Text as glyph bitmaps, and the registry of the glyphs downloaded to the printer.
//
// A glyph is downloaded once per page and font select: the printer keeps it under its code and
// the font select in force, and later strings refer to it by code. The registry remembers what
// the printer holds, keyed by font, page key and code (and the code mode); its entries come
// from the PDEV's pool and are dropped at every page end, and whenever the pool runs dry, by
// starting a new page key (the printer's copies are then simply sent again).
// Never indexes the string's text beyond its glyph count, and never sends a glyph whose bits it
// could not bound.
#include "gr64/gr_glyph.h"

#include <cstring>

#include "gr64/gr_encode.h"
#include "gr64/gr_glyphpack.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_pool.h"
#include "gr64/gr_text.h"
#include "gr64/gr_trig.h"
#include "vxp/errors.h"

namespace {

constexpr uint32_t kBucketMask = kGrGlyphBuckets - 1;
constexpr uint64_t kMaxGlyphBytes = 16u << 20;  // a glyph's bits beyond this are refused
constexpr uint32_t kMaxStringGlyphs = 0xFFFF;   // the glyph string's u16 count
constexpr BOOL kEnumError = static_cast<BOOL>(DDI_ERROR);

// The printer's resident faces (Shift-JIS): Mincho and Gothic, upright and vertical ('@').
// Text in them goes as device text, never as glyphs.
constexpr const char* kResidentNames[] = {
    "\x96\xBE\x92\xA9",          // Mincho
    "\xBA\xDE\xBC\xAF\xB8",      // half-width Gothic
    "\x40\x96\xBE\x92\xA9",      // vertical Mincho
    "\x40\xBA\xDE\xBC\xAF\xB8",  // vertical half-width Gothic
};
constexpr char kEudcName[] = "EUDC";  // the end-user-defined characters' font, compared whole

bool IsResident(const char* name) {
  for (const char* resident : kResidentNames)
    if (std::strcmp(name, resident) == 0) return true;
  return false;
}

uint64_t RoundUp4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

uint8_t GlyphFlags(const STROBJ* string) {
  return (string->flAccel & SO_GLYPHINDEX_TEXTOUT) ? kGrGlyphFlagIndices : kGrGlyphFlagChars;
}

// The code the printer files glyph i under; a string without text gives code 0.
uint16_t CodeAt(const STROBJ* string, ULONG i) {
  return string->pwszOrg ? static_cast<uint16_t>(string->pwszOrg[i]) : 0;
}

// The bitmap of a glyph, or null for a glyph that has none to send (nothing from the font, or
// an empty size).
const GLYPHBITS* GlyphBitsOf(FONTOBJ* font, HGLYPH hg) {
  GLYPHDATA* data = nullptr;
  if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&data)) == 0 ||
      !data || !data->gdf.pgb)
    return nullptr;
  const GLYPHBITS* bits = data->gdf.pgb;
  if (bits->sizlBitmap.cx <= 0 || bits->sizlBitmap.cy <= 0) return nullptr;
  return bits;
}

// Calls visit(position, index in the string, index in the batch, first position of the batch)
// for every glyph of the string, never past its glyph count. 0 on an enumeration error or when
// visit returns 0.
template <typename Visit>
int ForEachGlyph(STROBJ* string, Visit visit) {
  STROBJ_vEnumStart(string);
  ULONG i = 0;
  BOOL more = FALSE;
  do {
    ULONG count = 0;
    GLYPHPOS* positions = nullptr;
    more = STROBJ_bEnum(string, &count, &positions);
    if (more == kEnumError) return 0;
    if (!positions) count = 0;
    for (ULONG j = 0; j < count && i < string->cGlyphs; ++j, ++i)
      if (!visit(positions[j], i, j, positions[0].ptl)) return 0;
  } while (more == TRUE && i < string->cGlyphs);
  return 1;
}

// Sums of page coordinates, in 64 bits and cut to the 32 bits of the commands.
LONG Add(int64_t a, int64_t b) { return static_cast<LONG>(a + b); }

RECTL BitmapRect(POINTL p, const GLYPHBITS& bits) {
  const LONG left = Add(p.x, bits.ptlOrigin.x);
  const LONG top = Add(p.y, bits.ptlOrigin.y);
  return {left, top, Add(left, bits.sizlBitmap.cx), Add(top, bits.sizlBitmap.cy)};
}

}  // namespace

uint32_t GrGlyphHash(const GrPdev*, uint32_t font_id, uint16_t page, uint16_t code) {
  return (font_id + page + code) & kBucketMask;
}

GlyphRegEntry* GrGlyphRegister(GrPdev* pdev, uint32_t bucket, uint32_t font_id, uint16_t page,
                               uint16_t code, uint8_t code_mode) {
  if (bucket >= kGrGlyphBuckets) return nullptr;
  auto* entry = static_cast<GlyphRegEntry*>(GrPoolAlloc(pdev->pool, sizeof(GlyphRegEntry)));
  if (!entry) return nullptr;
  *entry = GlyphRegEntry{nullptr, font_id, page, code, code_mode};
  GlyphRegEntry** tail = &pdev->glyphRegistry[bucket];
  while (*tail) tail = &(*tail)->next;
  *tail = entry;
  return entry;
}

int GrGlyphIsRegistered(const GrPdev* pdev, uint32_t bucket, uint32_t font_id, uint16_t page,
                        uint16_t code, uint8_t code_mode) {
  if (bucket >= kGrGlyphBuckets) return 0;
  for (const GlyphRegEntry* e = pdev->glyphRegistry[bucket]; e; e = e->next)
    if (e->fontId == font_id && e->page == page && e->code == code && e->codeMode == code_mode)
      return 1;
  return 0;
}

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

int GrPrepareGlyphData(GrPdev* pdev, const GLYPHBITS& gb, GrGlyphData* out,
                       bool retry_after_clear) {
  const uint32_t row_bytes = (static_cast<uint32_t>(gb.sizlBitmap.cx) + 7) / 8;
  const uint32_t rows = static_cast<uint32_t>(gb.sizlBitmap.cy);
  const uint64_t length = uint64_t{row_bytes} * rows;
  if (gb.sizlBitmap.cx <= 0 || gb.sizlBitmap.cy <= 0 || length > kMaxGlyphBytes) return 0;
  const size_t capacity = static_cast<size_t>(RoundUp4(length));
  auto* buffer = static_cast<uint8_t*>(GrPoolAlloc(pdev->pool, capacity));
  if (!buffer && retry_after_clear) {
    // The registry's entries are the pool's to give back; the glyphs are sent again later.
    GrGlyphRegistryClear(pdev);
    buffer = static_cast<uint8_t*>(GrPoolAlloc(pdev->pool, capacity));
  }
  if (!buffer) return 0;
  std::memset(buffer, 0, capacity);
  const int32_t packed = GrPackGlyphBits(gb.aj, buffer, capacity, rows, row_bytes);
  if (packed > 0) {
    *out = {buffer, static_cast<uint32_t>(RoundUp4(static_cast<uint64_t>(packed))), packed,
            kGrGlyphCompressionPacked};
  } else {
    // Blank or not shorter packed (a space is a 1 x 1 blank): the bits as they are.
    std::memcpy(buffer, gb.aj, static_cast<size_t>(length));
    *out = {buffer, static_cast<uint32_t>(capacity), static_cast<int32_t>(length),
            kGrGlyphCompressionNone};
  }
  return 1;
}

int GrSelectDownloadFont(GrPdev* pdev, STROBJ* string, FONTOBJ* font,
                         [[maybe_unused]] CLIPOBJ* clip, const IFIMETRICS& ifi, const XFORML& m,
                         const GrTextGeometry& g, GrTextFont* out) {
  GrFillFontCommon(font, string, ifi, m, g, out);
  GrConvertFaceNames(ifi, out);
  // Text in one of the printer's own faces goes as device text.
  out->kind = kGrTextKindDownload;
  if (IsResident(out->familyName) || IsResident(out->faceName)) out->kind = kGrTextKindDevice;
  out->codeMode = (string->flAccel & SO_GLYPHINDEX_TEXTOUT) ? kGrCodeModeGlyphIndices
                                                            : kGrCodeModeChars;

  GrLastFont& last = pdev->lastFont;
  if (last.valid && last.fontId == font->iUniq && last.codeMode == out->codeMode) return 1;
  last.fontId = font->iUniq;
  last.codeMode = out->codeMode;
  last.valid = 1;
  const uint8_t* sent = out->kind == kGrTextKindDevice
                            ? GrEncodeFontSelect(&pdev->writer, *out)
                            : GrEncodeDownloadFontSelect(&pdev->writer, *out);
  if (!sent) {
    last.valid = 0;  // nothing reached the printer: the next call selects again
    return 0;
  }
  return 1;
}

int GrTextByGlyphBitmaps(GrPdev* pdev, FONTOBJ* font, STROBJ* string, const GrTextGeometry& g,
                         const XFORML& m, const GrTextFont& tf) {
  // End-user characters and mirrored text are drawn each time, never kept by the printer.
  const bool use_registry = std::strcmp(tf.familyName, kEudcName) != 0 &&
                            std::strcmp(tf.faceName, kEudcName) != 0 && !GrIsMirrored(m);
  if (!use_registry || tf.angle != 0 || tf.vertical)
    return GrTextAsGlyphs(pdev, font, string, g, use_registry, tf);
  return GrTextAsGlyphString(pdev, font, string, g, tf);
}

int GrTextAsGlyphs(GrPdev* pdev, FONTOBJ* font, STROBJ* string, const GrTextGeometry& g,
                   int use_registry, const GrTextFont& tf) {
  const uint8_t flags = GlyphFlags(string);
  GrJobWriter* w = &pdev->writer;
  return ForEachGlyph(string, [&](const GLYPHPOS& gp, ULONG i, ULONG, POINTL) {
    const GLYPHBITS* bits = GlyphBitsOf(font, gp.hg);
    if (!bits) return 1;
    const uint16_t code = CodeAt(string, i);
    const RECTL rect = BitmapRect(gp.ptl, *bits);
    if (!GrRectsMeet(rect, g.visible)) return 1;  // off the page or out of the clip
    const POINTL cell = GrCellCorner(gp.ptl, g.ascent, tf.angle);
    const uint32_t cx = static_cast<uint32_t>(bits->sizlBitmap.cx);
    const uint32_t cy = static_cast<uint32_t>(bits->sizlBitmap.cy);
    if (use_registry) {
      const uint16_t page = pdev->glyphPageCounter;
      const uint32_t bucket = GrGlyphHash(pdev, font->iUniq, page, code);
      if (GrGlyphIsRegistered(pdev, bucket, font->iUniq, page, code, tf.codeMode))
        return GrEncodeGlyph(w, true, rect, flags | kGrGlyphFlagReference, code, cell.x, cell.y,
                             rect.left, rect.top, cx, cy, nullptr, 0, 0, 0)
                   ? 1
                   : 0;
    }
    GrGlyphData data{};
    if (!GrPrepareGlyphData(pdev, *bits, &data, true)) return 0;
    const uint8_t* sent =
        GrEncodeGlyph(w, use_registry != 0, rect, flags, code, cell.x, cell.y, rect.left,
                      rect.top, cx, cy, data.buffer, data.paddedLength, data.dataLength,
                      data.compression);
    GrPoolFree(pdev->pool, data.buffer);
    if (!sent) return 0;
    if (use_registry) {
      // Keyed as it stands now: preparing the data may have started a new page key.
      const uint16_t page = pdev->glyphPageCounter;
      const uint32_t bucket = GrGlyphHash(pdev, font->iUniq, page, code);
      // The glyph went anyway; without an entry the registry is dropped whole, so no later
      // glyph is taken for one the printer holds (they are downloaded again).
      if (!GrGlyphRegister(pdev, bucket, font->iUniq, page, code, tf.codeMode))
        GrGlyphRegistryClear(pdev);
    }
    return 1;
  });
}

int GrDownloadGlyphs(GrPdev* pdev, FONTOBJ* font, STROBJ* string, const GrTextFont& tf) {
  const uint8_t flags = GlyphFlags(string);
  return ForEachGlyph(string, [&](const GLYPHPOS& gp, ULONG i, ULONG, POINTL) {
    const GLYPHBITS* bits = GlyphBitsOf(font, gp.hg);
    if (!bits) return 1;
    const uint16_t code = CodeAt(string, i);
    const uint16_t page = pdev->glyphPageCounter;
    const uint32_t bucket = GrGlyphHash(pdev, font->iUniq, page, code);
    // Registered right after its definition, so a code twice in one string goes once.
    if (GrGlyphIsRegistered(pdev, bucket, font->iUniq, page, code, tf.codeMode)) return 1;
    GrGlyphData data{};
    if (!GrPrepareGlyphData(pdev, *bits, &data, false)) return 0;
    const uint8_t* sent = GrEncodeGlyphDefine(
        &pdev->writer, flags, code, static_cast<uint32_t>(bits->sizlBitmap.cx),
        static_cast<uint32_t>(bits->sizlBitmap.cy), data.buffer, data.paddedLength,
        static_cast<uint32_t>(data.dataLength), data.compression);
    GrPoolFree(pdev->pool, data.buffer);
    if (!sent) return 0;
    return GrGlyphRegister(pdev, bucket, font->iUniq, page, code, tf.codeMode) ? 1 : 0;
  });
}

int GrTextAsGlyphString(GrPdev* pdev, FONTOBJ* font, STROBJ* string, const GrTextGeometry& g,
                        const GrTextFont& tf) {
  // The string's count is 16 bits: a longer one goes glyph by glyph, still through the registry.
  if (string->cGlyphs > kMaxStringGlyphs) return GrTextAsGlyphs(pdev, font, string, g, 1, tf);
  if (!GrDownloadGlyphs(pdev, font, string, tf)) {
    // What was defined may be half a string: forget it all and send each glyph with its bits.
    GrGlyphRegistryClear(pdev);
    return GrTextAsGlyphs(pdev, font, string, g, 0, tf);
  }
  const ULONG count = string->cGlyphs;
  const size_t bytes = static_cast<size_t>(RoundUp4(uint64_t{count} * sizeof(GrGlyphStringEntry)));
  auto* entries = static_cast<GrGlyphStringEntry*>(GrPoolAlloc(pdev->pool, bytes ? bytes : 4));
  if (!entries) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  // Each entry moves from the previous glyph's bitmap corner to this one's. Corners are 16-bit
  // (the entries' width), and the moves are differences of the cut values.
  for (ULONG i = 0; i < count; ++i) entries[i] = {0, 0, CodeAt(string, i)};
  const bool fixed_advance =
      (string->flAccel & SO_FLAG_DEFAULT_PLACEMENT) && string->ulCharInc != 0;
  const int64_t advance = string->ulCharInc;
  POINTL start{string->rclBkGround.left, string->rclBkGround.top};
  int16_t prev_x = static_cast<int16_t>(start.x), prev_y = static_cast<int16_t>(start.y);
  const int walked = ForEachGlyph(string, [&](const GLYPHPOS& gp, ULONG i, ULONG j,
                                              POINTL batch_start) {
    const GLYPHBITS* bits = GlyphBitsOf(font, gp.hg);
    if (!bits) return 1;
    POINTL p = gp.ptl;
    if (fixed_advance) {
      // From the batch's first point by the index within the batch: every batch starts at
      // its own first glyph.
      const int64_t along = advance * j;
      p = (string->flAccel & SO_HORIZONTAL) ? POINTL{Add(batch_start.x, along), batch_start.y}
                                            : POINTL{batch_start.x, Add(batch_start.y, along)};
    }
    p = {Add(p.x, bits->ptlOrigin.x), Add(p.y, bits->ptlOrigin.y)};
    const int16_t x = static_cast<int16_t>(p.x), y = static_cast<int16_t>(p.y);
    if (i == 0) {
      start = p;
    } else {
      entries[i].dx = static_cast<int16_t>(x - prev_x);
      entries[i].dy = static_cast<int16_t>(y - prev_y);
    }
    prev_x = x;
    prev_y = y;
    return 1;
  });
  const uint8_t* sent =
      walked ? GrEncodeGlyphString(&pdev->writer, string->rclBkGround, GlyphFlags(string),
                                   start.x, start.y, entries, static_cast<uint16_t>(count))
             : nullptr;
  GrPoolFree(pdev->pool, entries);
  return sent ? 1 : 0;
}
