// Shapes, lines, paths and rectangle fills of user-mode GDI, drawn by the engine's path fill
// and stroke (Cairo) and its blits. Outlines run through pixel centres; fills cover the pixels
// whose centres are inside, so Rectangle(0, 0, 10, 10) touches pixels 0 to 9. A one-pixel line
// leaves out its last point, as LineTo documents.
#include <algorithm>
#include <cmath>

#include "platform/src/internal.h"
#include "platform/src/ugdi_internal.h"

namespace vxp {
namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

// Engine paths take 28.4 fixed point, 16 units to a pixel, so half-pixel positions survive:
// Fx(2.5, 3) gives (40, 48).
POINTFIX Fx(double x, double y) {
  return POINTFIX{FIX(std::lround(x * 16)), FIX(std::lround(y * 16))};
}

// Owns one engine path for the length of a drawing call. Copying is deleted because two owners
// would delete the same path twice; po stays null if creation fails, which AddFigure checks for.
struct Path {
  Path() : po(EngCreatePath()) {}
  ~Path() {
    if (po) EngDeletePath(po);
  }
  Path(const Path&) = delete;
  Path& operator=(const Path&) = delete;
  PATHOBJ* po;
};

// Appends one figure: a move to the first point, then a single polyline through the others. The
// points are copied because the engine call wants a mutable array without the first point. An
// empty list fails; a single point leaves just the move.
bool AddFigure(PATHOBJ* po, const std::vector<POINTFIX>& pts, bool closed) {
  if (!po || pts.empty()) return false;
  if (!PATHOBJ_bMoveTo(po, pts[0])) return false;
  if (pts.size() > 1) {
    std::vector<POINTFIX> rest(pts.begin() + 1, pts.end());
    if (!PATHOBJ_bPolyLineTo(po, rest.data(), ULONG(rest.size()))) return false;
  }
  return !closed || PATHOBJ_bCloseFigure(po);
}

bool Cosmetic(const UgPen& p) { return p.lp.lopnWidth.x <= 1; }

// The stock DC_PEN is recognised by address, since its colour belongs to the context and not to
// the pen.
COLORREF PenColor(const UgPen& p, const UgState& st) {
  return p.stock && &p == UgStock(DC_PEN).get() ? st.dc_pen : p.lp.lopnColor;
}

// Strokes the path with the selected pen. A null pen or an empty clip counts as success, so
// callers treat "nothing to draw" like a finished drawing.
BOOL Stroke(UgDC& d, PATHOBJ* po) {
  const UgPen& pen = *d.st.pen;
  const UINT style = pen.lp.lopnStyle & PS_STYLE_MASK;
  if (style == PS_NULL) return TRUE;
  UgClip clip(UgClipRects(d));
  if (!clip.ok) return TRUE;
  UgEngBrush eb;
  if (!UgRealiseSolid(PenColor(pen, d.st), *d.st.bitmap, eb)) return FALSE;
  LINEATTRS la{};
  // Declared outside the branches because la.pstyle points into it until EngStrokePath returns.
  FLOAT_LONG dashes[6];
  la.eMiterLimit = 10;
  // Dash and gap lengths in pixels, row style - 1. PS_DOT is 2, so it takes row 1 with a count of
  // 2: three pixels on, three off.
  static const LONG kDash[][6] = {{18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
  static const ULONG kDashCount[] = {2, 2, 4, 6};
  // Dashes apply to pens at most one pixel wide. A wider dashed pen falls through to the last
  // branch and is stroked solid.
  if (Cosmetic(pen) && style >= PS_DASH && style <= PS_DASHDOTDOT) {
    la.fl = LA_STYLED;
    la.elWidth.l = 1;
    la.cstyle = kDashCount[style - 1];
    for (ULONG i = 0; i < la.cstyle; ++i) dashes[i].l = kDash[style - 1][i];
    la.pstyle = dashes;
  } else if (Cosmetic(pen)) {
    // One pixel wide with square ends: a segment covers exactly its end pixels.
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = 1;
    la.iEndCap = ENDCAP_SQUARE;
    la.iJoin = JOIN_MITER;
  } else {
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = FLOATL(pen.lp.lopnWidth.x);
    const DWORD cap = pen.ext_style & PS_ENDCAP_MASK, join = pen.ext_style & PS_JOIN_MASK;
    // The round cap and join are the fallbacks, so a pen whose ext_style is 0 gets both.
    la.iEndCap = cap == PS_ENDCAP_FLAT ? ENDCAP_BUTT : cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE
                                                                               : ENDCAP_ROUND;
    la.iJoin = join == PS_JOIN_BEVEL ? JOIN_BEVEL : join == PS_JOIN_MITER ? JOIN_MITER : JOIN_ROUND;
  }
  return EngStrokePath(d.st.bitmap->so, po, clip.co, nullptr, eb.brush, nullptr, &la,
                       UgMix(d.st.rop2));
}

// Fills the path's interior with the selected brush; like Stroke, it reports success when the clip
// is empty.
BOOL Fill(UgDC& d, PATHOBJ* po) {
  UgClip clip(UgClipRects(d));
  if (!clip.ok) return TRUE;
  const FLONG mode = d.st.fill_mode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
  // The brush origin is relative to the context's area; adding d.origin turns it into the surface
  // coordinates the path uses.
  POINT at{d.st.brush_org.x + d.origin.x, d.st.brush_org.y + d.origin.y};
  UgEngBrush clear, lines;
  // The AND pass must come first, as it would erase lines already ORed in. With target pixel 0x12
  // and line colour 0x40, a line pixel becomes (0x12 & 0) | 0x40 = 0x40, and a gap stays (0x12 &
  // 0xFF) | 0 = 0x12.
  if (UgHatchPasses(*d.st.brush, *d.st.bitmap, d.st, clear, lines))
    return EngFillPath(d.st.bitmap->so, po, clip.co, clear.brush, &at, UgMix(R2_MASKPEN), mode) &&
           EngFillPath(d.st.bitmap->so, po, clip.co, lines.brush, &at, UgMix(R2_MERGEPEN), mode);
  UgEngBrush eb;
  if (!UgRealiseBrush(*d.st.brush, *d.st.bitmap, d.st, eb)) return FALSE;
  // A brush that paints nothing is still a success, so Shape goes on to stroke the outline.
  if (!eb.brush) return TRUE;
  POINT org{d.st.brush_org.x + d.origin.x, d.st.brush_org.y + d.origin.y};
  return EngFillPath(d.st.bitmap->so, po, clip.co, eb.brush, &org, UgMix(d.st.rop2),
                     d.st.fill_mode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE);
}

// Records the figure in the context's open path, or fills (closed figures) and strokes it.
BOOL Shape(UgDC& d, const std::vector<POINTFIX>& pts, bool closed, bool fill) {
  if (d.path_open) {
    // After a closed figure the next LineTo has to start a new one at the current position; after
    // an open figure it appends to it.
    d.path_has_point = !closed;
    return AddFigure(d.path, pts, closed) ? TRUE : FALSE;
  }
  Path p;
  if (!AddFigure(p.po, pts, closed)) return FALSE;
  // The fill goes first so that the outline lies over the edge of the interior.
  if (fill && !Fill(d, p.po)) return FALSE;
  return Stroke(d, p.po);
}

// Points of the ellipse in the box (its outline through pixel centres), counter-clockwise
// on the screen from angle a0 over sweep (radians, y up).
std::vector<POINTFIX> EllipsePoints(double l, double t, double r, double b, double a0,
                                    double sweep) {
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  // The mean radius times the sweep approximates the arc's length, so there is about one segment
  // per pixel. With both radii 49.5 and a full turn, n = 99 * 6.283 / 2 = 311. The clamp keeps
  // tiny arcs round and bounds huge ones.
  int n = int(std::clamp((rx + ry) * std::fabs(sweep) / 2, 8.0, 720.0));
  std::vector<POINTFIX> pts;
  // Both ends are included, giving n + 1 points; over a full turn the last repeats the first.
  for (int i = 0; i <= n; ++i) {
    double a = a0 + sweep * i / n;
    pts.push_back(Fx(cx + rx * std::cos(a), cy - ry * std::sin(a)));
  }
  return pts;
}

// Common entry of the calls below: takes the lock, finds the context and runs the body on it. The
// lock is taken before the lookup and held until the body returns, and the shared pointer keeps
// the context alive meanwhile. An unknown handle gives FALSE without running the body.
template <class F>
BOOL WithDC(HDC dc, F&& f) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    if (!d) return FALSE;
    return f(*d);
  });
}

// The mapping is a pure offset, so sizes and the order of the corners are kept; callers can sort
// the corners before or after it. With window 5, viewport 20 and origin 100, x = 10 becomes 125.
RECT DeviceRect(const UgDC& d, const RECT& r) {
  POINT a = UgToDevice(d, r.left, r.top), b = UgToDevice(d, r.right, r.bottom);
  return RECT{a.x, a.y, b.x, b.y};
}

// A brush handle, or a system colour index + 1 as FillRect takes it.
std::shared_ptr<UgBrush> BrushOf(HBRUSH h) {
  auto v = reinterpret_cast<uintptr_t>(h);
  // COLOR_WINDOW is 5, so the value 6 selects its brush. Zero is not in the range and goes to the
  // handle lookup as it is.
  if (v >= 1 && v <= 31) h = GetSysColorBrush(int(v - 1));
  return UgGet<UgBrush>(h, kUgBrush);
}

// Fills a device rectangle under a ROP3. The two hatch passes, 0xA0 (pattern AND target) and 0xFA
// (pattern OR target), together amount to a plain copy of the lines, so they replace 0xF0 alone;
// other codes use the brush realised whole.
BOOL FillWith(UgDC& d, const RECT& device, const UgBrush& b, ULONG rop3) {
  UgEngBrush clear, lines;
  if (rop3 == 0xF0 && UgHatchPasses(b, *d.st.bitmap, d.st, clear, lines))
    return UgFillArea(d, device, clear.brush, 0xA0) && UgFillArea(d, device, lines.brush, 0xFA);
  UgEngBrush eb;
  if (!UgRealiseBrush(b, *d.st.bitmap, d.st, eb)) return FALSE;
  if (!eb.brush) return TRUE;
  return UgFillArea(d, device, eb.brush, rop3) ? TRUE : FALSE;
}

// Fills a rectangle of any size with a system colour; DrawEdge also uses it for the middle.
BOOL EdgeLine(UgDC& d, const RECT& r, int index) {
  UgEngBrush eb;
  if (!UgRealiseSolid(GetSysColor(index), *d.st.bitmap, eb)) return FALSE;
  return UgFillArea(d, r, eb.brush, 0xF0) ? TRUE : FALSE;
}

}  // namespace
}  // namespace vxp

using namespace vxp;

VXP_API BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    if (previous) *previous = d.st.pos;
    d.st.pos = POINT{x, y};
    if (d.path_open) {
      // The path holds surface coordinates, so moving the viewport or window later does not shift
      // points already recorded.
      POINT p = UgToDevice(d, x, y);
      d.path_has_point = true;
      return PATHOBJ_bMoveTo(d.path, Fx(p.x, p.y));
    }
    return TRUE;
  });
}

VXP_API BOOL GetCurrentPositionEx(HDC dc, LPPOINT position) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    if (!position) return Fail(ERROR_INVALID_PARAMETER);
    *position = d.st.pos;
    return TRUE;
  });
}

VXP_API BOOL LineTo(HDC dc, int x, int y) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    // The start must be read before the position is overwritten. The position advances even if the
    // drawing then fails.
    POINT a = UgToDevice(d, d.st.pos.x, d.st.pos.y), b = UgToDevice(d, x, y);
    d.st.pos = POINT{x, y};
    if (d.path_open) {
      // After BeginPath or CloseFigure no figure is under way, so one is started at the current
      // position.
      if (!d.path_has_point && !PATHOBJ_bMoveTo(d.path, Fx(a.x, a.y))) return FALSE;
      d.path_has_point = true;
      POINTFIX to = Fx(b.x, b.y);
      return PATHOBJ_bPolyLineTo(d.path, &to, 1);
    }
    double ex = b.x, ey = b.y;
    if (Cosmetic(*d.st.pen)) {
      // The last pixel is left out: one step back along the longer axis.
      double m = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
      // A one-pixel line of no length has only its last point, so nothing is drawn; this also
      // avoids dividing by zero. From (0, 0) to (10, 5), m is 10 and the end becomes (9, 4.5).
      if (m == 0) return TRUE;
      ex -= (b.x - a.x) / m, ey -= (b.y - a.y) / m;
    }
    return Shape(d, {Fx(a.x, a.y), Fx(ex, ey)}, false, false);
  });
}

VXP_API BOOL Polyline(HDC dc, const POINT* points, int count) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    if (!points || count < 2) return Fail(ERROR_INVALID_PARAMETER);
    std::vector<POINTFIX> pts;
    for (int i = 0; i < count; ++i) {
      POINT p = UgToDevice(d, points[i].x, points[i].y);
      double x = p.x, y = p.y;
      // The end is shortened only when drawing at once. A recorded path keeps the true end point,
      // as its later use may be a fill or another pen.
      if (i == count - 1 && Cosmetic(*d.st.pen) && !d.path_open) {
        POINT q = UgToDevice(d, points[i - 1].x, points[i - 1].y);
        double m = std::max(std::abs(p.x - q.x), std::abs(p.y - q.y));
        // When the last two points coincide there is no direction to step back in, so the point
        // stays.
        if (m > 0) x -= (p.x - q.x) / m, y -= (p.y - q.y) / m;
      }
      pts.push_back(Fx(x, y));
    }
    return Shape(d, pts, false, false);
  });
}

// Two points are accepted and give an outline that runs out and back. The figure is closed, so no
// last pixel is left out.
VXP_API BOOL Polygon(HDC dc, const POINT* points, int count) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    if (!points || count < 2) return Fail(ERROR_INVALID_PARAMETER);
    std::vector<POINTFIX> pts;
    for (int i = 0; i < count; ++i) {
      POINT p = UgToDevice(d, points[i].x, points[i].y);
      pts.push_back(Fx(p.x, p.y));
    }
    return Shape(d, pts, true, true);
  });
}

VXP_API BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    RECT r = DeviceRect(d, RECT{std::min(left, right), std::min(top, bottom),
                                std::max(left, right), std::max(top, bottom)});
    // A box one pixel wide or high would collapse to a line or a point, so it succeeds without
    // drawing.
    if (r.right - r.left < 2 || r.bottom - r.top < 2) return TRUE;
    // The outline runs through the centres of the outer pixels; an inside-frame pen is moved
    // in so that all of its width stays in the box.
    double in = 0;
    const UgPen& pen = *d.st.pen;
    if ((pen.lp.lopnStyle & PS_STYLE_MASK) == PS_INSIDEFRAME && pen.lp.lopnWidth.x > 1)
      in = (pen.lp.lopnWidth.x - 1) / 2.0;
    // The right and bottom edges are exclusive, hence the - 1. For a box from 0 to 20 and an
    // inside-frame pen of width 5, in is 2 and the outline runs from 2 to 17, so the pen covers
    // pixels 0 to 19.
    const double l = r.left + in, t = r.top + in, rr = r.right - 1 - in, b = r.bottom - 1 - in;
    return Shape(d, {Fx(l, t), Fx(rr, t), Fx(rr, b), Fx(l, b)}, true, true);
  });
}

VXP_API BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    RECT r = DeviceRect(d, RECT{std::min(left, right), std::min(top, bottom),
                                std::max(left, right), std::max(top, bottom)});
    if (r.right - r.left < 2 || r.bottom - r.top < 2) return TRUE;
    auto pts = EllipsePoints(r.left, r.top, r.right - 1, r.bottom - 1, 0, 2 * M_PI);
    // The full turn ends on its starting point; closing the figure supplies that last segment.
    pts.pop_back();
    return Shape(d, pts, true, true);
  });
}

VXP_API BOOL Arc(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2,
                 int y2) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    RECT r = DeviceRect(d, RECT{std::min(left, right), std::min(top, bottom),
                                std::max(left, right), std::max(top, bottom)});
    POINT p1 = UgToDevice(d, x1, y1), p2 = UgToDevice(d, x2, y2);
    const double cx = (r.left + r.right - 1) / 2.0, cy = (r.top + r.bottom - 1) / 2.0;
    // Screen y grows downwards, so it is subtracted from the centre to give angles that increase
    // counter-clockwise.
    double a1 = std::atan2(cy - p1.y, p1.x - cx), a2 = std::atan2(cy - p2.y, p2.x - cx);
    // The arc runs counter-clockwise, so the sweep must be positive. From 90 degrees to 0 the
    // difference is -90 and becomes 270; equal angles become a full turn.
    double sweep = a2 - a1;
    while (sweep <= 1e-9) sweep += 2 * M_PI;
    return Shape(d, EllipsePoints(r.left, r.top, r.right - 1, r.bottom - 1, a1, sweep), false,
                 false);
  });
}

// ---- Paths ----
VXP_API BOOL BeginPath(HDC dc) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    // Starting again discards the earlier path, whether still open or finished.
    if (d.path) EngDeletePath(d.path);
    d.path = EngCreatePath();
    d.path_open = d.path != nullptr;
    d.path_has_point = false;
    return d.path_open ? TRUE : FALSE;
  });
}

// Ends the recording but keeps the path for UsePath, which refuses one that is still open.
VXP_API BOOL EndPath(HDC dc) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    if (!d.path_open) return Fail(kErrPathState);
    d.path_open = false;
    return TRUE;
  });
}

// Succeeds even without a path. The path_has_point flag can stay stale, since it is read only
// while a path is open and BeginPath resets it.
VXP_API BOOL AbortPath(HDC dc) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    if (d.path) EngDeletePath(d.path);
    d.path = nullptr;
    d.path_open = false;
    return TRUE;
  });
}

VXP_API BOOL CloseFigure(HDC dc) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    if (!d.path_open || !d.path_has_point) return Fail(kErrPathState);
    // The current position is not moved back to the figure's start; a following LineTo begins a
    // new figure from wherever it stands.
    d.path_has_point = false;
    return PATHOBJ_bCloseFigure(d.path);
  });
}

namespace {
// Uses up the context's finished path.
BOOL UsePath(HDC dc, bool fill, bool stroke) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    if (!d.path || d.path_open) return Fail(kErrPathState);
    BOOL ok = TRUE;
    if (fill) ok = Fill(d, d.path);
    if (ok && stroke) ok = Stroke(d, d.path);
    // The path is used up even if drawing failed, so a retry needs a new BeginPath. A call refused
    // above for being too early leaves the path in place.
    EngDeletePath(d.path);
    d.path = nullptr;
    return ok;
  });
}
}  // namespace

VXP_API BOOL StrokePath(HDC dc) { return UsePath(dc, false, true); }
VXP_API BOOL FillPath(HDC dc) { return UsePath(dc, true, false); }
VXP_API BOOL StrokeAndFillPath(HDC dc) { return UsePath(dc, true, true); }

// ---- Rectangles ----
VXP_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    auto b = BrushOf(brush);
    if (!rect || !b) return Fail(ERROR_INVALID_PARAMETER);
    return FillWith(d, DeviceRect(d, *rect), *b, 0xF0);
  });
}

VXP_API int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    auto b = BrushOf(brush);
    if (!rect || !b) return Fail(ERROR_INVALID_PARAMETER);
    RECT r = DeviceRect(d, *rect);
    if (EngRectEmpty(r)) return TRUE;
    // The sides overlap at the corners, which is harmless because copying the same brush twice
    // gives the same pixel.
    for (const RECT& side : {RECT{r.left, r.top, r.right, r.top + 1},
                             RECT{r.left, r.bottom - 1, r.right, r.bottom},
                             RECT{r.left, r.top, r.left + 1, r.bottom},
                             RECT{r.right - 1, r.top, r.right, r.bottom}})
      if (!FillWith(d, side, *b, 0xF0)) return FALSE;
    return TRUE;
  });
}

VXP_API BOOL InvertRect(HDC dc, const RECT* rect) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    if (!rect) return Fail(ERROR_INVALID_PARAMETER);
    // 0x55 inverts the target and reads no pattern, so no brush is needed. A second call restores
    // the pixels.
    return UgFillArea(d, DeviceRect(d, *rect), nullptr, 0x55) ? TRUE : FALSE;
  });
}

VXP_API BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    if (!rect) return Fail(ERROR_INVALID_PARAMETER);
    RECT r = DeviceRect(d, *rect);
    if (EngRectEmpty(r)) return TRUE;
    // Every other pixel inverted: the same call again puts the pixels back.
    UgEngBrush eb;
    const ULONG all = EngPixelMask(d.st.bitmap->Format());
    if (!eb.pattern.Make(8, 8, d.st.bitmap->Format())) return FALSE;
    // A checkerboard of all ones and zeros: XOR with ones inverts a pixel, XOR with zero leaves
    // it.
    for (LONG y = 0; y < 8; ++y)
      for (LONG x = 0; x < 8; ++x) EngSetPixel(eb.pattern.so, x, y, (x + y) % 2 ? 0 : all);
    eb.brush = VxpEngCreatePatternBrush(eb.pattern.so, nullptr);
    if (!eb.brush) return FALSE;
    UgClip clip(UgClipRects(d));
    if (!clip.ok) return TRUE;
    // XOR would undo itself where sides overlap, so the columns stop short of the top and bottom
    // rows. For a box from 0 to 10, the rows take x 0 to 9 and the columns y 1 to 8.
    for (RECT side : {RECT{r.left, r.top, r.right, r.top + 1},
                      RECT{r.left, r.bottom - 1, r.right, r.bottom},
                      RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1},
                      RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}}) {
      // In a box two rows high the columns have no height left.
      if (EngRectEmpty(side)) continue;
      // The pattern is anchored to the surface, not to the rectangle, so a repeated call hits the
      // same pixels. 0x5A is pattern XOR target, given for both halves of the ROP4.
      POINT org{0, 0};
      if (!EngBitBlt(d.st.bitmap->so, nullptr, nullptr, clip.co, nullptr, &side, nullptr,
                     nullptr, eb.brush, &org, 0x5A5A))
        return FALSE;
    }
    return TRUE;
  });
}

// Draws up to two nested one-pixel borders, each shrinking r for the next, then fills what
// remains. Raised borders from 0 to 20 on all sides take pixels 0 and 19, then 1 and 18, leaving 2
// to 17 for the middle.
VXP_API BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    if (!rect) return Fail(ERROR_INVALID_PARAMETER);
    RECT r = DeviceRect(d, *rect);
    // Outer border, then inner: colours of the top-left and bottom-right sides.
    struct Border {
      // Edge bits that select this border in each look; if both are set, raised wins.
      UINT raised, sunken;
      int raised_tl, raised_br, sunken_tl, sunken_br;
    };
    const Border borders[2] = {
        {BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNSHADOW,
         COLOR_BTNHIGHLIGHT},
        {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW,
         COLOR_3DDKSHADOW, COLOR_3DLIGHT}};
    int moved = 0;
    for (const Border& b : borders) {
      if (!(edge & (b.raised | b.sunken))) continue;
      int tl = (edge & b.raised) ? b.raised_tl : b.sunken_tl;
      int br = (edge & b.raised) ? b.raised_br : b.sunken_br;
      // BF_MONO takes precedence over BF_FLAT.
      if (flags & BF_MONO) tl = br = COLOR_WINDOWFRAME;
      else if (flags & BF_FLAT) tl = br = COLOR_BTNSHADOW;
      // Bottom and right are drawn after top and left, so with all four sides they own the shared
      // bottom-left and top-right corners.
      if ((flags & BF_TOP) && !EdgeLine(d, RECT{r.left, r.top, r.right, r.top + 1}, tl))
        return FALSE;
      if ((flags & BF_LEFT) && !EdgeLine(d, RECT{r.left, r.top, r.left + 1, r.bottom}, tl))
        return FALSE;
      if ((flags & BF_BOTTOM) &&
          !EdgeLine(d, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br))
        return FALSE;
      if ((flags & BF_RIGHT) && !EdgeLine(d, RECT{r.right - 1, r.top, r.right, r.bottom}, br))
        return FALSE;
      // Only sides that were requested move in, so the inner border and the middle reach the box's
      // edge where no line was drawn.
      if (flags & BF_LEFT) ++r.left;
      if (flags & BF_TOP) ++r.top;
      if (flags & BF_RIGHT) --r.right;
      if (flags & BF_BOTTOM) --r.bottom;
      ++moved;
    }
    if ((flags & BF_MIDDLE) && !EngRectEmpty(r) &&
        !EdgeLine(d, r, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE))
      return FALSE;
    // The caller's rectangle is in logical units, but the mapping does not scale, so the count of
    // borders drawn applies directly.
    if (flags & BF_ADJUST) {
      if (flags & BF_LEFT) rect->left += moved;
      if (flags & BF_TOP) rect->top += moved;
      if (flags & BF_RIGHT) rect->right -= moved;
      if (flags & BF_BOTTOM) rect->bottom -= moved;
    }
    return TRUE;
  });
}

VXP_API BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  // Placeholder until icons are built: a frame of the icon's size.
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    if (!icon) return Fail(ERROR_INVALID_PARAMETER);
    // The width metric serves for the height as well, giving a square; the icon handle is only
    // tested for null.
    const int n = GetSystemMetrics(SM_CXICON);
    POINT p = UgToDevice(d, x, y);
    RECT r{p.x, p.y, p.x + n, p.y + n};
    for (const RECT& side : {RECT{r.left, r.top, r.right, r.top + 1},
                             RECT{r.left, r.bottom - 1, r.right, r.bottom},
                             RECT{r.left, r.top, r.left + 1, r.bottom},
                             RECT{r.right - 1, r.top, r.right, r.bottom}})
      if (!EdgeLine(d, side, COLOR_BTNSHADOW)) return FALSE;
    return TRUE;
  });
}

VXP_API BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    // The ROP3 is the third byte of the code: PATCOPY, 0x00F00021, gives 0xF0.
    const ULONG rop3 = (rop >> 16) & 0xFF;
    // In a ROP3, results that differ only in the source bit lie two places apart, and 0x33 picks
    // one of each pair. SRCCOPY's 0xCC gives (0x33 ^ 0xCC) & 0x33 = 0x33 and is refused; 0xF0
    // gives 0 and passes.
    if ((((rop3 >> 2) ^ rop3) & 0x33) != 0) return Fail(ERROR_INVALID_PARAMETER);  // reads a source
    // Negative sizes extend to the left or upwards, so the corners are sorted.
    RECT r = DeviceRect(d, RECT{std::min(x, x + width), std::min(y, y + height),
                                std::max(x, x + width), std::max(y, y + height)});
    // The same test for the pattern, whose pairs lie four places apart: 0x55 gives 0, 0xF0 gives
    // 0x0F. Codes without a pattern skip the brush, so they still draw when the selected brush
    // paints nothing.
    const bool pattern = (((rop3 >> 4) ^ rop3) & 0x0F) != 0;
    if (!pattern) return UgFillArea(d, r, nullptr, rop3) ? TRUE : FALSE;
    return FillWith(d, r, *d.st.brush, rop3);
  });
}
