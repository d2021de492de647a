// The engine's bit-block transfers: EngBitBlt with every ROP4 (pattern, source, destination and
// a one-bit mask), EngCopyBits, EngStretchBlt (nearest pixel, or area average with ordered
// dither on indexed targets), and the span filler behind path fills. Pixel values are worked
// in the target's format: the source goes through the translation first, as in the engine.
// Never writes outside the target surface, the clip or the source's extent.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/src/eng_internal.h"
#include "platform/src/internal.h"

namespace vxp {
namespace {

// Whether a ROP3 reads the source / the pattern.
bool RopUsesSource(ULONG rop3) { return (((rop3 >> 2) ^ rop3) & 0x33) != 0; }
bool RopUsesPattern(ULONG rop3) { return (((rop3 >> 4) ^ rop3) & 0x0F) != 0; }
bool RopUsesDest(ULONG rop3) { return (((rop3 >> 1) ^ rop3) & 0x55) != 0; }

RECTL Ordered(const RECTL& r) {
  return RECTL{r.left < r.right ? r.left : r.right, r.top < r.bottom ? r.top : r.bottom,
               r.left < r.right ? r.right : r.left, r.top < r.bottom ? r.bottom : r.top};
}

RECTL Whole(const SURFOBJ* so) { return RECTL{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy}; }

// The 8 x 8 ordered-dither thresholds (0 to 63), halftone's screen.
const BYTE kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

}  // namespace

void EngMixSpans(SURFOBJ* so, CLIPOBJ* clip, const RECTL& area, const BYTE* coverage,
                 LONG coverage_stride, BRUSHOBJ* brush, POINTL* brush_origin, MIX mix) {
  ULONG rop2 = mix & 0xFF;
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) rop2 = R2_COPYPEN;
  ULONG rop3 = EngRop2ToRop3(rop2);
  ULONG pmask = EngPixelMask(so->iBitmapFormat);
  EngBrushSampler pat{brush, brush_origin ? *brush_origin : POINTL{0, 0}};
  for (const RECTL& r : EngClipRects(clip, EngIntersect(area, Whole(so)))) {
    for (LONG y = r.top; y < r.bottom; ++y) {
      const BYTE* cov = coverage + size_t(y - area.top) * size_t(coverage_stride);
      for (LONG x = r.left; x < r.right; ++x) {
        if (!cov[x - area.left]) continue;
        ULONG d = EngGetPixel(so, x, y);
        EngSetPixel(so, x, y, EngRop3(rop3, pat.Sample(x, y), 0, d) & pmask);
      }
    }
  }
}

}  // namespace vxp

using namespace vxp;

VXP_API BOOL EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                       XLATEOBJ* xlate, RECTL* target_rect, POINTL* source_point,
                       POINTL* mask_point, BRUSHOBJ* brush, POINTL* brush_origin, ROP4 rop4) {
  if (!EngIsBitmap(target) || !target_rect) return Fail(ERROR_INVALID_PARAMETER);
  const ULONG fg = rop4 & 0xFF, bg = (rop4 >> 8) & 0xFF;
  const bool use_mask = fg != bg;
  const bool use_src = RopUsesSource(fg) || RopUsesSource(bg);
  const bool use_pat = RopUsesPattern(fg) || RopUsesPattern(bg);
  if (use_src && (!EngIsBitmap(source) || !source_point)) return Fail(ERROR_INVALID_PARAMETER);
  if (use_mask && (!EngIsBitmap(mask) || mask->iBitmapFormat != BMF_1BPP))
    return Fail(ERROR_INVALID_PARAMETER);
  if (use_pat && !brush) return Fail(ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    const RECTL trg = Ordered(*target_rect);
    RECTL area = EngIntersect(trg, Whole(target));
    // Only target pixels with a source (and mask) pixel behind them are drawn.
    if (use_src) {
      RECTL s = Whole(source);
      RECTL in_src{s.left - source_point->x + trg.left, s.top - source_point->y + trg.top,
                   s.right - source_point->x + trg.left, s.bottom - source_point->y + trg.top};
      area = EngIntersect(area, in_src);
    }
    const POINTL mpt = mask_point ? *mask_point : POINTL{0, 0};
    if (use_mask) {
      RECTL m = Whole(mask);
      RECTL in_mask{m.left - mpt.x + trg.left, m.top - mpt.y + trg.top,
                    m.right - mpt.x + trg.left, m.bottom - mpt.y + trg.top};
      area = EngIntersect(area, in_mask);
    }
    if (EngRectEmpty(area)) return TRUE;
    const ULONG pmask = EngPixelMask(target->iBitmapFormat);
    EngBrushSampler pat{use_pat ? brush : nullptr, brush_origin ? *brush_origin : POINTL{0, 0}};
    // A blit within one surface reads the source before anything is written.
    std::vector<ULONG> snapshot;
    const bool overlap = use_src && source->pvBits == target->pvBits;
    const LONG aw = area.right - area.left;
    if (overlap) {
      snapshot.resize(size_t(aw) * size_t(area.bottom - area.top));
      for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x)
          snapshot[size_t(y - area.top) * size_t(aw) + size_t(x - area.left)] =
              EngGetPixel(source, source_point->x + x - trg.left, source_point->y + y - trg.top);
    }
    // A plain copy between surfaces of one byte-aligned format moves whole rows.
    const ULONG bpp = EngBitsPerPixel(target->iBitmapFormat);
    const bool trivial = !xlate || !EngXlateFrom(xlate) || (xlate->flXlate & XO_TRIVIAL);
    if (rop4 == 0xCCCC && trivial && !overlap && bpp >= 8 &&
        source->iBitmapFormat == target->iBitmapFormat) {
      const size_t px = bpp / 8;
      for (const RECTL& r : EngClipRects(clip, area))
        for (LONG y = r.top; y < r.bottom; ++y)
          std::memcpy(EngRow(target, y) + size_t(r.left) * px,
                      EngRow(source, source_point->y + y - trg.top) +
                          size_t(source_point->x + r.left - trg.left) * px,
                      size_t(r.right - r.left) * px);
      return TRUE;
    }
    // Row by row: each surface's row is read (and the target's written) with one format
    // switch, and the translation is asked once per run of one source value.
    const bool source_only = !use_mask && fg == 0xCC;  // a plain copy: the target is not read
    // A solid brush is one pattern value; a ROP of nothing else (a fill, black, white) over it
    // is one result, set without reading any surface. Window painting is mostly such fills.
    const bool solid = use_pat && brush->iSolidColor != 0xFFFFFFFF;
    const bool fill = !use_mask && !use_src && !RopUsesDest(fg) && (!use_pat || solid);
    const ULONG fill_value = fill ? EngRop3(fg, solid ? brush->iSolidColor : 0, 0, 0) & pmask : 0;
    std::vector<ULONG> srow, mrow, drow;
    ULONG last_raw = 0, last_s = EngXlate1(xlate, 0);
    for (const RECTL& r : EngClipRects(clip, area)) {
      const LONG n = r.right - r.left;
      const size_t count = static_cast<size_t>(n);
      if (fill) {
        drow.assign(count, fill_value);
        for (LONG y = r.top; y < r.bottom; ++y) EngSetRow(target, r.left, y, n, drow.data());
        continue;
      }
      srow.resize(count), mrow.resize(count), drow.resize(count);
      for (LONG y = r.top; y < r.bottom; ++y) {
        if (use_src) {
          if (overlap) {
            const ULONG* snap =
                snapshot.data() + size_t(y - area.top) * size_t(aw) + size_t(r.left - area.left);
            std::copy(snap, snap + count, srow.begin());
          } else {
            EngGetRow(source, source_point->x + r.left - trg.left, source_point->y + y - trg.top,
                      n, srow.data());
          }
          for (ULONG& v : srow) {
            if (v != last_raw) last_raw = v, last_s = EngXlate1(xlate, v);
            v = last_s;
          }
        }
        if (use_mask) EngGetRow(mask, mpt.x + r.left - trg.left, mpt.y + y - trg.top, n, mrow.data());
        if (!source_only) EngGetRow(target, r.left, y, n, drow.data());
        for (size_t i = 0; i < count; ++i) {
          const ULONG rop3 = use_mask && !mrow[i] ? bg : fg;
          const ULONG p = solid     ? brush->iSolidColor
                          : use_pat ? pat.Sample(r.left + LONG(i), y)
                                    : 0;
          const ULONG s = use_src ? srow[i] : 0;
          drow[i] = (rop3 == 0xCC ? s : rop3 == 0xAA ? drow[i] : EngRop3(rop3, p, s, drow[i])) &
                    pmask;
        }
        EngSetRow(target, r.left, y, n, drow.data());
      }
    }
    return TRUE;
  });
}

VXP_API BOOL EngCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                         RECTL* target_rect, POINTL* source_point) {
  return EngBitBlt(target, source, nullptr, clip, xlate, target_rect, source_point, nullptr,
                   nullptr, nullptr, 0xCCCC);
}

VXP_API BOOL EngStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                           XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* halftone_origin,
                           RECTL* target_rect, RECTL* source_rect, POINTL* mask_point,
                           ULONG mode) {
  (void)adjustment;  // colour adjustment is not applied (see the report of this engine)
  if (!EngIsBitmap(target) || !EngIsBitmap(source) || !target_rect || !source_rect ||
      mode < BLACKONWHITE || mode > HALFTONE)
    return Fail(ERROR_INVALID_PARAMETER);
  if (mask && (!EngIsBitmap(mask) || mask->iBitmapFormat != BMF_1BPP))
    return Fail(ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    const RECTL trg = Ordered(*target_rect), src = Ordered(*source_rect);
    const LONGLONG tw = trg.right - trg.left, th = trg.bottom - trg.top;
    const LONGLONG sw = src.right - src.left, sh = src.bottom - src.top;
    if (tw == 0 || th == 0 || sw == 0 || sh == 0) return TRUE;
    // One reversed rectangle mirrors; both reversed cancel out.
    const bool flip_x = (target_rect->right < target_rect->left) !=
                        (source_rect->right < source_rect->left);
    const bool flip_y = (target_rect->bottom < target_rect->top) !=
                        (source_rect->bottom < source_rect->top);
    const ULONG tfmt = target->iBitmapFormat, sfmt = source->iBitmapFormat;
    const ULONG pmask = EngPixelMask(tfmt);
    const bool dither = mode == HALFTONE && EngBitsPerPixel(tfmt) <= 8;
    const POINTL org = halftone_origin ? *halftone_origin : POINTL{0, 0};
    const POINTL mpt = mask_point ? *mask_point : POINTL{0, 0};
    const RECTL sall = Whole(source);
    // The source span [lo, hi) behind target column / row i of n.
    auto span = [](LONGLONG i, LONGLONG n, LONGLONG s, bool flip, LONG base, LONGLONG& lo,
                   LONGLONG& hi) {
      if (flip) i = n - 1 - i;
      lo = i * s / n;
      hi = (i + 1) * s / n;
      if (hi <= lo) hi = lo + 1;
      LONGLONG centre = (2 * i + 1) * s / (2 * n);
      lo += base, hi += base;
      return centre + base;
    };
    for (const RECTL& r : EngClipRects(clip, EngIntersect(trg, Whole(target)))) {
      for (LONG y = r.top; y < r.bottom; ++y) {
        LONGLONG y0, y1;
        LONGLONG sy = span(y - trg.top, th, sh, flip_y, src.top, y0, y1);
        for (LONG x = r.left; x < r.right; ++x) {
          LONGLONG x0, x1;
          LONGLONG sx = span(x - trg.left, tw, sw, flip_x, src.left, x0, x1);
          if (sx < sall.left || sx >= sall.right || sy < sall.top || sy >= sall.bottom) continue;
          if (mask) {
            LONGLONG mx = mpt.x + sx - src.left, my = mpt.y + sy - src.top;
            if (mx < 0 || my < 0 || mx >= mask->sizlBitmap.cx || my >= mask->sizlBitmap.cy ||
                !EngGetPixel(mask, LONG(mx), LONG(my)))
              continue;
          }
          if (mode != HALFTONE) {
            EngSetPixel(target, x, y,
                        EngXlate1(xlate, EngGetPixel(source, LONG(sx), LONG(sy))) & pmask);
            continue;
          }
          // Halftone: the average colour of the source area, dithered on indexed targets.
          ULONGLONG sum[3] = {0, 0, 0}, n = 0;
          for (LONGLONG v = y0; v < y1; ++v) {
            if (v < sall.top || v >= sall.bottom) continue;
            for (LONGLONG u = x0; u < x1; ++u) {
              if (u < sall.left || u >= sall.right) continue;
              ULONG rgb = EngSrcRgb(xlate, sfmt, EngGetPixel(source, LONG(u), LONG(v)));
              sum[0] += rgb & 0xFF, sum[1] += (rgb >> 8) & 0xFF, sum[2] += (rgb >> 16) & 0xFF;
              ++n;
            }
          }
          if (!n) continue;
          ULONG c[3] = {ULONG(sum[0] / n), ULONG(sum[1] / n), ULONG(sum[2] / n)};
          if (dither) {
            LONG t = kBayer[(y - org.y) & 7][(x - org.x) & 7];
            if (tfmt == BMF_1BPP) {
              // Black or white by the screen: a grey of g/255 lights g/255 of the cells.
              ULONG grey = (c[0] * 299 + c[1] * 587 + c[2] * 114) / 1000;
              ULONG rgb = grey * 64 > ULONG(t) * 255 + 127 ? 0xFFFFFF : 0;
              EngSetPixel(target, x, y, EngDstFromRgb(xlate, tfmt, rgb) & pmask);
              continue;
            }
            // Indexed colour: each component moved by the screen, then the nearest entry.
            for (ULONG& k : c) {
              LONG v = LONG(k) + (t - 32) / 2;
              k = ULONG(v < 0 ? 0 : v > 255 ? 255 : v);
            }
          }
          EngSetPixel(target, x, y,
                      EngDstFromRgb(xlate, tfmt, c[0] | (c[1] << 8) | (c[2] << 16)) & pmask);
        }
      }
    }
    return TRUE;
  });
}
