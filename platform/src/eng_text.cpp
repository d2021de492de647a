// Strings of glyphs and the engine's own text drawing. A STROBJ holds every glyph's position,
// worked out when the string is made from the font's advances (or the caller's), so that
// enumerating it never fails halfway; EngTextOut paints the glyph bitmaps of the font as one
// coverage mask through the engine's span filler, so overlapping glyphs under an XOR mix are
// painted once, as the engine does.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/src/eng_internal.h"
#include "platform/src/internal.h"

namespace vxp {
namespace {

struct EngString {
  STROBJ so;
  std::u16string text;
  std::vector<GLYPHPOS> pos;
  ULONG batch = 0;  // 0: all at once
  size_t next = 0;  // the first position of the next STROBJ_bEnum batch
};

EngString* StringFrom(STROBJ* so) {
  return EngObjLive(so) ? reinterpret_cast<EngString*>(so) : nullptr;
}

BOOL EnumBatch(STROBJ* string, ULONG* count, GLYPHPOS** positions) {
  EngString* s = StringFrom(string);
  if (!s || !count || !positions) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return BOOL(DDI_ERROR);
  }
  size_t left = s->pos.size() - std::min(s->next, s->pos.size());
  size_t n = s->batch ? std::min<size_t>(s->batch, left) : left;
  *count = ULONG(n);
  *positions = n ? s->pos.data() + s->next : nullptr;
  s->next += n;
  return s->next < s->pos.size() ? TRUE : FALSE;
}

LONG Round(double v) { return LONG(std::lround(v)); }

// Fills rect (cut to the surface) with the brush under the mix's foreground ROP2, inside the
// clip, through the engine's own blit.
void FillRect(SURFOBJ* so, CLIPOBJ* clip, const RECTL& rect, BRUSHOBJ* brush, POINTL* org,
              MIX mix) {
  RECTL r = EngIntersect(rect, RECTL{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy});
  if (EngRectEmpty(r) || !brush) return;
  ULONG rop2 = mix & 0xFF;
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) rop2 = R2_COPYPEN;
  ULONG rop3 = EngRop2ToRop3(rop2);
  EngBitBlt(so, nullptr, nullptr, clip, nullptr, &r, nullptr, nullptr, brush, org,
            rop3 | (rop3 << 8));
}

}  // namespace
}  // namespace vxp

using namespace vxp;

VXP_API STROBJ* VxpEngCreateString(FONTOBJ* font, const WCHAR* text, ULONG count, POINTL origin,
                                   const LONG* advances, ULONG batch) {
  XFORML em;
  double ascent = 0, descent = 0;
  if (!EngFontCell(font, &em, &ascent, &descent) || (count && !text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Guarded<STROBJ*>(nullptr, [&]() -> STROBJ* {
    auto* s = new EngString{};
    s->text.assign(text ? text : u"", count);
    s->batch = batch;
    s->pos.resize(count);
    const double bl = std::hypot(double(em.eM11), double(em.eM12));
    const double bx = em.eM11 / bl, by = em.eM12 / bl;
    // Positions are summed exactly and rounded one by one, so long strings do not drift.
    double x = 0, y = 0;
    bool equal = true;
    double first_step = 0;
    for (ULONG i = 0; i < count; ++i) {
      GLYPHPOS& gp = s->pos[i];
      gp.hg = EngFontGlyphOf(font, s->text[i]);
      GLYPHDATA* gd = EngFontGlyph(font, gp.hg, FO_GLYPHBITS);
      if (!gd) gd = EngFontGlyph(font, gp.hg = 0, FO_GLYPHBITS);  // the missing glyph
      if (!gd) {
        delete s;
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
      }
      gp.pgdf = &gd->gdf;
      gp.ptl = POINTL{origin.x + Round(x), origin.y + Round(y)};
      double dx = gd->ptqD.x / 4294967296.0, dy = gd->ptqD.y / 4294967296.0;
      if (advances) dx = advances[i] * bx, dy = advances[i] * by;
      double step = std::hypot(dx, dy);
      if (i == 0) first_step = step;
      equal = equal && std::fabs(step - first_step) < 1e-6 && step == std::floor(step);
      x += dx, y += dy;
    }
    STROBJ& so = s->so;
    so.cGlyphs = count;
    if (em.eM12 == 0) so.flAccel |= SO_HORIZONTAL | (em.eM11 < 0 ? SO_REVERSED : 0);
    else if (em.eM11 == 0) so.flAccel |= SO_VERTICAL | (em.eM12 < 0 ? SO_REVERSED : 0);
    if (!advances) so.flAccel |= SO_FLAG_DEFAULT_PLACEMENT;
    // A fixed advance is told only for a fixed-pitch face whose glyphs here all advance by the
    // same whole number of pixels along one axis.
    const IFIMETRICS* ifi = FONTOBJ_pifi(font);
    if (!advances && count && equal && (so.flAccel & (SO_HORIZONTAL | SO_VERTICAL)) &&
        (ifi->jWinPitchAndFamily & 3) == FIXED_PITCH)
      so.ulCharInc = ULONG(first_step);
    // The background: every cell from the first glyph's point to the end of the last advance,
    // from the ascent above the baseline to the descent below it.
    const double ux = em.eM21, uy = em.eM22;  // one em up the glyph
    double xs[4] = {ascent * ux, -descent * ux, x + ascent * ux, x - descent * ux};
    double ys[4] = {ascent * uy, -descent * uy, y + ascent * uy, y - descent * uy};
    so.rclBkGround = RECTL{origin.x + LONG(std::floor(*std::min_element(xs, xs + 4))),
                           origin.y + LONG(std::floor(*std::min_element(ys, ys + 4))),
                           origin.x + LONG(std::ceil(*std::max_element(xs, xs + 4))),
                           origin.y + LONG(std::ceil(*std::max_element(ys, ys + 4)))};
    so.pgp = batch ? nullptr : s->pos.data();
    so.pwszOrg = s->text.data();
    EngObjAdd(s);
    return &s->so;
  });
}

VXP_API void VxpEngDeleteString(STROBJ* string) {
  EngString* s = StringFrom(string);
  if (!s) return;
  EngObjRemove(s);
  delete s;
}

VXP_API void STROBJ_vEnumStart(STROBJ* string) {
  if (EngString* s = StringFrom(string)) s->next = 0;
}

VXP_API BOOL STROBJ_bEnum(STROBJ* string, ULONG* count, GLYPHPOS** positions) {
  return EnumBatch(string, count, positions);
}

VXP_API BOOL STROBJ_bEnumPositionsOnly(STROBJ* string, ULONG* count, GLYPHPOS** positions) {
  return EnumBatch(string, count, positions);
}

VXP_API BOOL EngTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
                        RECTL* extra, RECTL* opaque, BRUSHOBJ* fore_brush,
                        BRUSHOBJ* opaque_brush, POINTL* brush_origin, MIX mix) {
  EngString* s = StringFrom(string);
  XFORML em;
  double ascent, descent;
  if (!EngIsBitmap(surface) || !s || !EngFontCell(font, &em, &ascent, &descent) || !fore_brush ||
      (opaque && !opaque_brush))
    return Fail(ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (opaque) FillRect(surface, clip, *opaque, opaque_brush, brush_origin, R2_COPYPEN);
    // The glyphs of the font the call names, at the string's positions.
    std::vector<std::pair<const GLYPHBITS*, POINTL>> glyphs;
    RECTL area{0, 0, 0, 0};
    for (const GLYPHPOS& gp : s->pos) {
      GLYPHDATA* gd = EngFontGlyph(font, gp.hg, FO_GLYPHBITS);
      if (!gd) return Fail(ERROR_INVALID_PARAMETER);
      const GLYPHBITS* gb = gd->gdf.pgb;
      RECTL r{gp.ptl.x + gb->ptlOrigin.x, gp.ptl.y + gb->ptlOrigin.y, 0, 0};
      r.right = r.left + gb->sizlBitmap.cx;
      r.bottom = r.top + gb->sizlBitmap.cy;
      if (EngRectEmpty(area)) {
        area = r;
      } else {
        area = RECTL{std::min(area.left, r.left), std::min(area.top, r.top),
                     std::max(area.right, r.right), std::max(area.bottom, r.bottom)};
      }
      glyphs.emplace_back(gb, POINTL{r.left, r.top});
    }
    area = EngIntersect(area, RECTL{0, 0, surface->sizlBitmap.cx, surface->sizlBitmap.cy});
    if (clip && clip->iDComplexity != DC_TRIVIAL) area = EngIntersect(area, clip->rclBounds);
    if (!EngRectEmpty(area)) {
      const LONG w = area.right - area.left, h = area.bottom - area.top;
      std::vector<BYTE> coverage(size_t(w) * size_t(h), 0);
      for (const auto& g : glyphs) {
        const GLYPHBITS* gb = g.first;
        const LONG row = (gb->sizlBitmap.cx + 7) / 8;
        for (LONG y = 0; y < gb->sizlBitmap.cy; ++y) {
          LONG ty = g.second.y + y - area.top;
          if (ty < 0 || ty >= h) continue;
          const BYTE* bits = gb->aj + size_t(y) * size_t(row);
          for (LONG x = 0; x < gb->sizlBitmap.cx; ++x) {
            LONG tx = g.second.x + x - area.left;
            if (tx >= 0 && tx < w && ((bits[x / 8] >> (7 - x % 8)) & 1))
              coverage[size_t(ty) * size_t(w) + size_t(tx)] = 1;
          }
        }
      }
      EngMixSpans(surface, clip, area, coverage.data(), w, fore_brush, brush_origin, mix);
    }
    // Underlines and strike-outs: rectangles up to an empty one.
    for (RECTL* r = extra; r && !(r->left == 0 && r->top == 0 && r->right == 0 && r->bottom == 0);
         ++r)
      FillRect(surface, clip, *r, fore_brush, brush_origin, mix);
    return TRUE;
  });
}
