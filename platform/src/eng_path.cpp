// Path filling and stroking, what the engine does when a driver's path hook answers FALSE.
// Cairo rasterises the path, without antialiasing, into a coverage mask over the part of the
// surface that can change; the mask is then painted with the brush under the mix by the
// engine's own span filler, inside the clip. Fills sample pixel centres (a rectangle from 0 to
// 10 covers pixels 0 to 9); strokes run through pixel centres, so a line at y = 5 lights row 5.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/src/eng_internal.h"
#include "platform/src/internal.h"

namespace vxp {
namespace {

// Largest area rasterised in one call; a bigger surface is drawn where the path is.
constexpr LONGLONG kMaxArea = 0x4000000;  // 64 Mi pixels

struct StrokeStyle {
  LINEATTRS* line = nullptr;
  XFORMOBJ* xform = nullptr;
};

void AddPath(cairo_t* cr, EngPath* p, double dx, double dy) {
  for (const EngSubpath& s : p->subs) {
    const POINTFIX* pt = s.pts.data();
    cairo_move_to(cr, pt[0].x / 16.0 + dx, pt[0].y / 16.0 + dy);
    size_t i = 1;
    for (const auto& run : s.runs) {
      if (run.first) {
        for (ULONG k = 0; k + 2 < run.second; k += 3, i += 3)
          cairo_curve_to(cr, pt[i].x / 16.0 + dx, pt[i].y / 16.0 + dy, pt[i + 1].x / 16.0 + dx,
                         pt[i + 1].y / 16.0 + dy, pt[i + 2].x / 16.0 + dx,
                         pt[i + 2].y / 16.0 + dy);
      } else {
        for (ULONG k = 0; k < run.second; ++k, ++i)
          cairo_line_to(cr, pt[i].x / 16.0 + dx, pt[i].y / 16.0 + dy);
      }
    }
    if (s.closed) cairo_close_path(cr);
  }
}

// How far a stroke can reach beyond the path's points, in pixels.
double StrokeReach(const StrokeStyle& st) {
  if (!st.line || !(st.line->fl & LA_GEOMETRIC)) return 2;
  double w = std::fabs(st.line->elWidth.e) / 2;
  double scale = 1;
  XFORML m;
  if (st.xform && XFORMOBJ_iGetXform(st.xform, &m) != DDI_ERROR)
    scale = std::fabs(m.eM11) + std::fabs(m.eM12) + std::fabs(m.eM21) + std::fabs(m.eM22);
  double miter = st.line->iJoin == JOIN_MITER ? std::max(1.0f, st.line->eMiterLimit) : 1.5;
  return w * scale * miter + 2;
}

// Sets up the pen; false when the line attributes cannot be drawn (a singular transform).
bool SetPen(cairo_t* cr, const StrokeStyle& st) {
  LINEATTRS* la = st.line;
  bool geometric = la && (la->fl & LA_GEOMETRIC);
  std::vector<double> dashes;
  if (la && (la->fl & LA_ALTERNATE)) {
    dashes = {1, 1};
  } else if (la && (la->fl & LA_STYLED) && la->cstyle && la->pstyle) {
    // Geometric style entries are world lengths; cosmetic ones are taken as pixels.
    for (ULONG i = 0; i < la->cstyle && i < 64; ++i)
      dashes.push_back(geometric ? double(la->pstyle[i].e) : double(la->pstyle[i].l));
  }
  double offset = 0;
  if (!dashes.empty()) {
    if (dashes.size() % 2) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
    double total = 0;
    for (double d : dashes) total += std::max(d, 0.0);
    if (total <= 0) {
      dashes.clear();
    } else if (la->fl & LA_STARTGAP) {
      // The pattern starts with a gap: the first entry is moved last and started on.
      std::rotate(dashes.begin(), dashes.begin() + 1, dashes.end());
      offset = total - dashes.back();
    }
  }
  if (!geometric) {
    cairo_set_line_width(cr, 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  } else {
    if (st.xform) {
      XFORML m;
      if (XFORMOBJ_iGetXform(st.xform, &m) == DDI_ERROR) return false;
      cairo_matrix_t cm;
      cairo_matrix_init(&cm, m.eM11, m.eM12, m.eM21, m.eM22, 0, 0);
      if (cairo_matrix_invert(&cm) != CAIRO_STATUS_SUCCESS) return false;
      cairo_matrix_init(&cm, m.eM11, m.eM12, m.eM21, m.eM22, 0, 0);
      cairo_set_matrix(cr, &cm);
    }
    cairo_set_line_width(cr, std::max(double(la->elWidth.e), 0.0));
    cairo_set_line_cap(cr, la->iEndCap == ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                           : la->iEndCap == ENDCAP_BUTT ? CAIRO_LINE_CAP_BUTT
                                                        : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, la->iJoin == JOIN_BEVEL  ? CAIRO_LINE_JOIN_BEVEL
                            : la->iJoin == JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                                      : CAIRO_LINE_JOIN_ROUND);
    cairo_set_miter_limit(cr, std::max(1.0f, la->eMiterLimit));
  }
  if (!dashes.empty()) cairo_set_dash(cr, dashes.data(), int(dashes.size()), offset);
  return true;
}

// The part of the surface the path can touch: its bounds widened by reach, cut to the
// surface and the clip's bounds.
RECTL AreaOf(SURFOBJ* so, EngPath* p, CLIPOBJ* clip, double reach) {
  RECTFX b;
  PATHOBJ_vGetBounds(&p->po, &b);
  RECTL r{LONG(std::floor(b.xLeft / 16.0 - reach)), LONG(std::floor(b.yTop / 16.0 - reach)),
          LONG(std::ceil(b.xRight / 16.0 + reach)) + 1,
          LONG(std::ceil(b.yBottom / 16.0 + reach)) + 1};
  r = EngIntersect(r, RECTL{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy});
  if (clip && clip->iDComplexity != DC_TRIVIAL) r = EngIntersect(r, clip->rclBounds);
  return r;
}

// Rasterises the path over area into coverage (one byte a pixel, non-zero covered).
// stroke null fills in the mode (FP_*). False when Cairo cannot (memory, a bad pen).
bool Rasterise(EngPath* p, const RECTL& area, const StrokeStyle* stroke, FLONG mode,
               std::vector<BYTE>& coverage, LONG& stride) {
  const LONG w = area.right - area.left, h = area.bottom - area.top;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    return false;
  }
  cairo_t* cr = cairo_create(mask);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  double shift = stroke ? 0.5 : 0.0;
  AddPath(cr, p, shift - area.left, shift - area.top);
  bool ok = true;
  if (stroke) {
    ok = SetPen(cr, *stroke);
    if (ok) cairo_stroke(cr);
  } else {
    cairo_set_fill_rule(cr, (mode & FP_WINDINGMODE) ? CAIRO_FILL_RULE_WINDING
                                                    : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
  }
  ok = ok && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  if (ok) {
    cairo_surface_flush(mask);
    stride = cairo_image_surface_get_stride(mask);
    const BYTE* data = cairo_image_surface_get_data(mask);
    coverage.assign(data, data + size_t(stride) * size_t(h));
  }
  cairo_surface_destroy(mask);
  return ok;
}

BOOL Draw(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, const StrokeStyle* stroke, BRUSHOBJ* brush,
          POINTL* brush_origin, MIX mix, FLONG mode) {
  EngPath* p = EngPathFrom(path);
  if (!EngIsBitmap(so) || !p || !brush) return Fail(ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    RECTL area = AreaOf(so, p, clip, stroke ? StrokeReach(*stroke) : 1);
    if (EngRectEmpty(area) || p->subs.empty()) return TRUE;
    if (LONGLONG(area.right - area.left) * (area.bottom - area.top) > kMaxArea)
      return Fail(ERROR_NOT_ENOUGH_MEMORY);
    std::vector<BYTE> coverage;
    LONG stride = 0;
    if (!Rasterise(p, area, stroke, mode, coverage, stride)) return Fail(ERROR_INVALID_PARAMETER);
    EngMixSpans(so, clip, area, coverage.data(), stride, brush, brush_origin, mix);
    return TRUE;
  });
}

}  // namespace
}  // namespace vxp

using namespace vxp;

VXP_API BOOL EngFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                         POINTL* brush_origin, MIX mix, FLONG options) {
  return Draw(surface, path, clip, nullptr, brush, brush_origin, mix, options);
}

VXP_API BOOL EngStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                           BRUSHOBJ* brush, POINTL* brush_origin, LINEATTRS* line, MIX mix) {
  if (!line) return Fail(ERROR_INVALID_PARAMETER);
  StrokeStyle st{line, xform};
  return Draw(surface, path, clip, &st, brush, brush_origin, mix, 0);
}

VXP_API BOOL EngStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                                  XFORMOBJ* xform, BRUSHOBJ* stroke_brush, LINEATTRS* line,
                                  BRUSHOBJ* fill_brush, POINTL* brush_origin, MIX fill_mix,
                                  FLONG options) {
  if (!line || !stroke_brush) return Fail(ERROR_INVALID_PARAMETER);
  // The outline is drawn over the interior, so the pen keeps its full width inside too.
  if (!EngFillPath(surface, path, clip, fill_brush, brush_origin, fill_mix, options)) return FALSE;
  return EngStrokePath(surface, path, clip, xform, stroke_brush, brush_origin, line, fill_mix);
}

VXP_API BOOL VxpEngSetClipPath(CLIPOBJ* clip, PATHOBJ* path, FLONG mode) {
  EngPath* p = EngPathFrom(path);
  if (!clip || !p || !EngObjLive(clip)) return Fail(ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    RECTFX b;
    PATHOBJ_vGetBounds(path, &b);
    RECTL area{LONG(std::floor(b.xLeft / 16.0)), LONG(std::floor(b.yTop / 16.0)),
               LONG(std::ceil(b.xRight / 16.0)) + 1, LONG(std::ceil(b.yBottom / 16.0)) + 1};
    std::vector<RECTL> rows;
    if (!p->subs.empty() && !EngRectEmpty(area)) {
      if (LONGLONG(area.right - area.left) * (area.bottom - area.top) > kMaxArea)
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
      std::vector<BYTE> cov;
      LONG stride = 0;
      if (!Rasterise(p, area, nullptr, mode, cov, stride)) return Fail(ERROR_NOT_ENOUGH_MEMORY);
      // Runs of covered pixels, one row high; the banding merges them.
      for (LONG y = 0; y < area.bottom - area.top; ++y) {
        const BYTE* row = cov.data() + size_t(y) * size_t(stride);
        for (LONG x = 0; x < area.right - area.left;) {
          if (!row[x]) {
            ++x;
            continue;
          }
          LONG x0 = x;
          while (x < area.right - area.left && row[x]) ++x;
          rows.push_back(RECTL{area.left + x0, area.top + y, area.left + x, area.top + y + 1});
        }
      }
    }
    EngSetClipBands(clip, EngBands(ULONG(rows.size()), rows.data()));
    return TRUE;
  });
}
