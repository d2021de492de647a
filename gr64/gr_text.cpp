// Text output: the text hook, the device-text and outline routes of the vector-font route, and
// the small routines other parts of the renderer share (ROP2 map, hypotenuse, Shift-JIS). The
// glyph route lives in gr_glyph.cpp, the font description in gr_textfont.cpp. Never reads a
// code unit of the string past cGlyphs, nor writes an i16 advance that would wrap.
#include "gr64/gr_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gr64/gr_encode.h"
#include "gr64/gr_glyph.h"
#include "gr64/gr_path.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_pool.h"
#include "gr64/gr_state.h"
#include "gr64/gr_trig.h"
#include "vxp/errors.h"

namespace {

constexpr ULONG kPatternColor = 0xFFFFFFFFu;  // iSolidColor of a pattern brush
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int16_t kFillSolid = 1;
constexpr int16_t kFillPattern = 2;
constexpr int16_t kColorSpaceBoth = 2;
constexpr int32_t kMaxAdvance = 32767;  // the string command's advances are i16

bool EmptyRect(const RECTL& r) { return r.left == r.right || r.top == r.bottom; }

// The code unit of glyph k; 0 when the string carries no text.
uint16_t CodeAt(const STROBJ* string, ULONG k) {
  return string->pwszOrg && k < string->cGlyphs ? string->pwszOrg[k] : 0;
}

// The string's code units as the encoders take them (UTF-16 units are 16-bit codes).
const uint16_t* Codes(const STROBJ* string) {
  return reinterpret_cast<const uint16_t*>(string->pwszOrg);
}

// Mix, brush, colours, background mode and ROP of the opaque rectangle (set_brush false) or of
// the text (true). The fill kind takes the place of the background mode the mix gave: the
// printer reads that field as solid or pattern here. 1, or 0 when anything could not be sent.
int SendTextPaint(GrPdev* pdev, SURFOBJ* surface, BRUSHOBJ* brush, POINTL* origin, MIX mix,
                  bool set_brush) {
  GrPaint paint{};
  GrSetMix(pdev, mix, &paint, 0);
  GrBrush* b = GrGetBrush(pdev, surface, brush, origin);
  if (!b || (set_brush && !GrSetBrush(pdev, *b))) return 0;
  const bool solid = brush->iSolidColor != kPatternColor;
  const int16_t fill = solid ? kFillSolid : kFillPattern;
  paint.color1 = solid ? brush->iSolidColor : b->color1;
  paint.color2 = solid ? kWhite : b->color2;
  paint.color3 = 0;
  paint.thirdColor = 0;
  paint.colorSpace = kColorSpaceBoth;
  paint.hostIcm = (brush->flColorType & BR_HOST_ICM) ? 1 : 0;
  paint.mode = fill;
  GrSwapPaintColors(&paint);
  return GrSetColors(pdev, paint) && GrSetBackMode(pdev, static_cast<uint8_t>(fill)) &&
         GrSetRop(pdev, GrMixToRop3(static_cast<uint8_t>(paint.rop2 & 0xFF)));
}

// Calls visit(batch, j, k) for every glyph the string's enumeration gives: j its index in its
// batch, k in the string, never cGlyphs or beyond. *first_empty: the first batch had no glyph.
// 0 when the string cannot be enumerated or a visit fails.
template <typename Visit>
int ForEachGlyph(STROBJ* string, Visit visit, bool* first_empty = nullptr) {
  STROBJ_vEnumStart(string);
  ULONG k = 0;
  bool first = true;
  BOOL more;
  do {
    ULONG batch = 0;
    GLYPHPOS* gp = nullptr;
    more = STROBJ_bEnum(string, &batch, &gp);
    if (static_cast<ULONG>(more) == DDI_ERROR) return 0;
    if (first && first_empty) *first_empty = batch == 0 || !gp;
    first = false;
    for (ULONG j = 0; gp && j < batch && k < string->cGlyphs; ++j, ++k)
      if (!visit(gp, j, k)) return 0;
  } while (more == TRUE);
  return 1;
}

// Every glyph point of the string into positions (cGlyphs entries, unfilled ones zero).
// *first_empty: the first enumeration batch had no glyph. 0 when the string cannot be read.
int CollectPositions(STROBJ* string, POINTL* positions, bool* first_empty) {
  const ULONG count = string->cGlyphs;
  std::memset(positions, 0, sizeof(POINTL) * count);
  if (string->pgp) {
    for (ULONG k = 0; k < count; ++k) positions[k] = string->pgp[k].ptl;
    *first_empty = count == 0;
    return 1;
  }
  *first_empty = false;
  return ForEachGlyph(
      string,
      [&](GLYPHPOS* gp, ULONG j, ULONG k) {
        positions[k] = gp[j].ptl;
        return true;
      },
      first_empty);
}

// One glyph of the outline route: its outline, moved to the cell's corner, as one character.
// 1 sent or skipped (a blank glyph has no outline), 0 failure.
int SendOutlineGlyph(GrPdev* pdev, FONTOBJ* font, GLYPHPOS& gp, POINTL place, uint16_t code) {
  GLYPHDATA* gd = nullptr;
  if (FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &gp.hg, reinterpret_cast<PVOID*>(&gd)) == 0 ||
      !gd || !gd->gdf.ppo)
    return 0;
  PATHOBJ* path = gd->gdf.ppo;
  RECTFX b{};
  PATHOBJ_vGetBounds(path, &b);
  const RECTL bounds{b.xLeft >> 4, b.yTop >> 4, b.xRight >> 4, b.yBottom >> 4};
  const RECTL cell{place.x + bounds.left, place.y + bounds.top, place.x + bounds.right,
                   place.y + bounds.bottom};
  uint32_t size = 0;
  uint8_t* buffer = GrAllocPathBuffer(pdev, path->cCurves, &size);
  if (!buffer) return 0;
  // The records are 28.4 and relative to the cell's corner, which is in whole pixels.
  const auto dx = static_cast<int32_t>(-(int64_t{bounds.left} * 16));
  const auto dy = static_cast<int32_t>(-(int64_t{bounds.top} * 16));
  int closed = 0;
  const uint32_t n = GrPathRecords(pdev, path, &closed, buffer, dx, dy, size);
  int ok = 1;
  if (n > 0 && !GrEncodeCharPath(&pdev->writer, cell, cell.left, cell.top, code, buffer, n))
    ok = 0;
  GrPoolFree(pdev->pool, buffer);
  return ok;
}

}  // namespace

BOOL DrvTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                RECTL* opaque, BRUSHOBJ* fore_brush, BRUSHOBJ* opaque_brush,
                POINTL* brush_origin, MIX mix) {
  GrPdev* pdev = GrCheckedSurfacePdev(surface);
  if (!pdev) return FALSE;  // the error is set
  IFIMETRICS* ifi = font ? FONTOBJ_pifi(font) : nullptr;
  if (!string || !ifi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pdev->skipDrawingSwitch) return TRUE;
  if (pdev->flags & kGrFlagWriteFailed) return FALSE;
  if (pdev->rasterMode) {
    POINTL zero{0, 0};
    return EngTextOut(surface, string, font, clip, extra, opaque, fore_brush, opaque_brush,
                      brush_origin ? brush_origin : &zero, mix);
  }
  if (GrSetClip(pdev, clip) == -1) return FALSE;
  GrJobWriter* w = &pdev->writer;
  if (opaque_brush && opaque && !EmptyRect(*opaque)) {
    if (!SendTextPaint(pdev, surface, opaque_brush, brush_origin, mix, false) ||
        !GrEncodeRect(w, *opaque, *opaque, kGrRectFill))
      return FALSE;
  }
  // The opaque rectangle already in the buffer stays there when this fails.
  if (!fore_brush || !SendTextPaint(pdev, surface, fore_brush, brush_origin, mix, true))
    return FALSE;

  XFORML m{};
  if (!GrFontXform(font, &m)) return FALSE;
  GrTextGeometry g = GrTextGeometryOf(m, *ifi);
  // A surface of no extent tells nothing of the page: then only the clip bounds the text.
  if (surface && surface->sizlBitmap.cx > 0 && surface->sizlBitmap.cy > 0)
    g.visible = RECTL{0, 0, surface->sizlBitmap.cx, surface->sizlBitmap.cy};
  if (clip && clip->iDComplexity != DC_TRIVIAL) {
    const RECTL& c = clip->rclBounds;
    g.visible = RECTL{std::max(g.visible.left, c.left), std::max(g.visible.top, c.top),
                      std::min(g.visible.right, c.right), std::min(g.visible.bottom, c.bottom)};
  }
  GrTextFont tf{};
  int ok = 1;
  // A string wholly off the page or outside its clip sends nothing of its text.
  const RECTL& box = string->rclBkGround;
  const bool unknown_box = box.left >= box.right || box.top >= box.bottom;
  const bool unseen = !unknown_box && !GrRectsMeet(box, g.visible);
  if (unseen) {
    ok = 1;
  } else if (!pdev->textBitmapSwitch || pdev->printMethod == kGrPrintMethod5 || pdev->apiUseFlag) {
    ok = GrSelectVectorFont(pdev, string, font, clip, *ifi, m, g, &tf);
    if (ok) {
      ok = tf.kind == kGrTextKindDevice ? GrTextAsDeviceFont(pdev, font, string, g, tf)
                                        : GrTextAsOutlines(pdev, font, string);
    }
  } else {
    ok = GrSelectDownloadFont(pdev, string, font, clip, *ifi, m, g, &tf);
    if (ok) {
      ok = tf.kind == kGrTextKindDevice ? GrTextAsDeviceFont(pdev, font, string, g, tf)
                                        : GrTextByGlyphBitmaps(pdev, font, string, g, m, tf);
    }
  }
  if (!ok) return FALSE;
  // Underline and strike-out: the list ends at the first empty rectangle.
  for (RECTL* r = extra; r && !EmptyRect(*r); ++r)
    if (!GrEncodeRect(w, *r, *r, kGrRectFill)) return FALSE;
  return TRUE;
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
    if (c < 0x80 || c == 0x80) {  // U+0080, a C1 code, passes through as the byte 0x80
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

// R2_BLACK gives 0xFF and R2_WHITE 0x00: the printer's ROP3 values, kept under the text
// hook's own name.
uint8_t GrMixToRop3(uint8_t rop2) { return GrRop2ToRop3(rop2); }

int32_t GrHypot(int32_t a, int32_t b) {
  const auto x = static_cast<uint64_t>(std::llabs(int64_t{a}));
  const auto y = static_cast<uint64_t>(std::llabs(int64_t{b}));
  uint64_t r;
  if (x == 0 || y == 0) {
    r = x + y;
  } else {
    // Exact in 64 bits (each square is below 2^62): the float root is only a start.
    const uint64_t n = x * x + y * y;
    r = static_cast<uint64_t>(std::sqrt(static_cast<long double>(n)));
    while (r > 0 && (r - 1) * (r - 1) >= n) --r;
    while (r * r < n) ++r;
  }
  return r > INT32_MAX ? INT32_MAX : static_cast<int32_t>(r);
}

int32_t GrScaleFloat(float e, int32_t v) { return GrTruncToInt32(e * static_cast<float>(v)); }

// Half up for positive products and toward zero for negative ones, as the printer rounds.
int32_t GrScaleRound(float e, int32_t v) {
  const int64_t t = GrTruncToInt32(e * static_cast<float>(int64_t{v} * 10));
  return static_cast<int32_t>((t + 5) / 10);
}

GrTextGeometry GrTextGeometryOf(const XFORML& m, const IFIMETRICS& ifi) {
  GrTextGeometry g{};
  const int32_t em = ifi.fwdUnitsPerEm;
  g.width = GrHypot(GrScaleRound(m.eM11, em), GrScaleRound(m.eM12, em));
  g.height = GrHypot(GrScaleRound(m.eM21, em), GrScaleRound(m.eM22, em));
  g.ascent = GrHypot(GrScaleRound(m.eM21, ifi.fwdWinAscender),
                     GrScaleRound(m.eM22, ifi.fwdWinAscender));
  g.descent = GrHypot(GrScaleRound(m.eM21, ifi.fwdWinDescender),
                      GrScaleRound(m.eM22, ifi.fwdWinDescender));
  const auto leading = static_cast<int16_t>(int64_t{g.ascent} + g.descent - g.height);
  g.leading = leading < 0 ? 0 : leading;
  return g;
}

size_t GrWideLength(const WCHAR* text) {
  size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

POINTL GrCellCorner(POINTL p, int32_t ascent, int16_t angle) {
  // Arithmetic shifts: a negative product rounds toward minus infinity.
  const int64_t dx = (int64_t{ascent} * GrSin(angle)) >> 14;
  const int64_t dy = (int64_t{ascent} * GrCos(angle)) >> 14;
  return POINTL{static_cast<LONG>(p.x - dx), static_cast<LONG>(p.y - dy)};
}

int GrTextAsDeviceFont(GrPdev* pdev, FONTOBJ*, STROBJ* string, const GrTextGeometry& g,
                       const GrTextFont& tf) {
  if (!pdev || !string) return 0;
  GrJobWriter* w = &pdev->writer;
  const ULONG count = string->cGlyphs;
  // The string command counts codes in 16 bits and needs the text: otherwise one by one.
  if (count > 0xFFFF || !string->pwszOrg)
    return GrTextCharByChar(pdev, string, g, tf, nullptr);
  const FLONG accel = string->flAccel;
  if ((accel & SO_FLAG_DEFAULT_PLACEMENT) && string->ulCharInc != 0) {
    auto advance = static_cast<int16_t>(string->ulCharInc);
    if (accel & SO_REVERSED) advance = static_cast<int16_t>(-advance);
    // Placed at the background's top-left, not at the moved-up glyph point: the printer's
    // fixed-pitch strings start there.
    const RECTL& bk = string->rclBkGround;
    return GrEncodeString(w, bk, bk.left, bk.top, Codes(string), &advance,
                          static_cast<uint16_t>(count), 1)
               ? 1
               : 0;
  }
  if (tf.angle != 0 || !(accel & (SO_HORIZONTAL | SO_VERTICAL)))
    return GrTextCharByChar(pdev, string, g, tf, nullptr);

  const size_t slots = count ? count : 1;
  auto* positions = static_cast<POINTL*>(GrPoolAlloc(pdev->pool, sizeof(POINTL) * slots));
  auto* advances = static_cast<int16_t*>(GrPoolAlloc(pdev->pool, sizeof(int16_t) * slots));
  bool first_empty = false;
  int ok = 0;
  if (!positions || !advances) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  } else if (CollectPositions(string, positions, &first_empty)) {
    const bool horizontal = (accel & SO_HORIZONTAL) != 0;
    bool straight = true;
    for (ULONG k = 0; k + 1 < count && straight; ++k) {
      const int64_t dx = int64_t{positions[k + 1].x} - positions[k].x;
      const int64_t dy = int64_t{positions[k + 1].y} - positions[k].y;
      const int64_t along = horizontal ? dx : dy;
      straight = (horizontal ? dy : dx) == 0 && along >= -kMaxAdvance && along <= kMaxAdvance;
      advances[k] = static_cast<int16_t>(along);
    }
    if (count) advances[count - 1] = 0;
    if (straight) {
      const RECTL& bk = string->rclBkGround;
      const POINTL origin = first_empty ? POINTL{bk.left, bk.top}
                                        : POINTL{positions[0].x, positions[0].y - g.ascent};
      ok = GrEncodeString(w, bk, origin.x, origin.y, Codes(string), advances,
                          static_cast<uint16_t>(count), static_cast<uint16_t>(count))
               ? 1
               : 0;
    } else {
      ok = GrTextCharByChar(pdev, string, g, tf, positions);
    }
  }
  GrPoolFree(pdev->pool, advances);
  GrPoolFree(pdev->pool, positions);
  return ok;
}

int GrTextCharByChar(GrPdev* pdev, STROBJ* string, const GrTextGeometry& g,
                     const GrTextFont& tf, const POINTL* positions) {
  if (!pdev || !string) return 0;
  GrJobWriter* w = &pdev->writer;
  auto send = [&](POINTL p, ULONG k) {
    const POINTL c = GrCellCorner(p, g.ascent, tf.angle);
    const RECTL cell{c.x, c.y, c.x + g.width, c.y + g.height};
    // Skipped only when farther off the page or the clip than two ems every way: a turned or
    // overhanging glyph may reach well outside its upright cell.
    const int64_t em = 2 * int64_t{std::max(std::abs(g.width), std::abs(g.height))};
    const int64_t x = c.x, y = c.y;
    if (x + g.width + em <= g.visible.left || x - em >= g.visible.right ||
        y + g.height + em <= g.visible.top || y - em >= g.visible.bottom)
      return true;
    return GrEncodeChar(w, cell, c.x, c.y, CodeAt(string, k)) != nullptr;
  };
  if (positions) {
    for (ULONG k = 0; k < string->cGlyphs; ++k)
      if (!send(positions[k], k)) return 0;
    return 1;
  }
  return ForEachGlyph(string, [&](GLYPHPOS* gp, ULONG j, ULONG k) { return send(gp[j].ptl, k); });
}

int GrTextAsOutlines(GrPdev* pdev, FONTOBJ* font, STROBJ* string) {
  if (!pdev || !font || !string) return 0;
  const bool fixed = (string->flAccel & SO_FLAG_DEFAULT_PLACEMENT) && string->ulCharInc != 0;
  return ForEachGlyph(string, [&](GLYPHPOS* gp, ULONG j, ULONG k) {
    POINTL place = gp[j].ptl;
    if (fixed) {
      // Counted from the batch's first glyph, whose point the engine gives: an index in the
      // whole string would push every later batch out by the glyphs before it.
      const auto step = static_cast<LONG>(int64_t{string->ulCharInc} * j);
      place = gp[0].ptl;
      if (string->flAccel & SO_HORIZONTAL)
        place.x += step;
      else
        place.y += step;
    }
    return SendOutlineGlyph(pdev, font, gp[j], place, CodeAt(string, k)) != 0;
  });
}
