// The engine objects a driver reads: clip regions, paths, brushes and transforms, with the
// object calls that enumerate them. Clip regions are kept as non-overlapping bands of
// rectangles, ordered top to bottom and left to right, as the engine's regions are.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/src/eng_internal.h"
#include "platform/src/internal.h"

namespace vxp {
namespace {

// Guards only which addresses are in the set. The contents of an object are outside it, so threads
// that share one clip, path or brush must order their own calls.
std::mutex g_obj_lock;
std::set<const void*> g_objects;  // guarded by g_obj_lock
// Drawn from each time a clip is given a region. A fresh clip is zero-filled, so it carries 0
// until then.
std::atomic<ULONG> g_next_clip_uniq{1};

// The public record must stay the first member: ClipFrom casts the record's address straight to
// the whole object.
struct EngClip {
  CLIPOBJ co;
  std::vector<RECTL> rects;  // the region (DC_COMPLEX) in bands
  // A copy made by CLIPOBJ_cEnumStart, so reordering it for a direction leaves the stored bands
  // alone.
  std::vector<RECTL> order;  // the enumeration under way
  size_t pos = 0;
};

EngClip* ClipFrom(CLIPOBJ* co) { return EngObjLive(co) ? reinterpret_cast<EngClip*>(co) : nullptr; }

// A solid brush has a pixel value in bo.iSolidColor; 0xFFFFFFFF there marks a pattern brush, which
// reads its pixels from pattern through xlate.
struct EngBrush {
  BRUSHOBJ bo;
  // Reported by BRUSHOBJ_ulGetBrushColor for solid brushes; a pattern brush keeps the initial
  // value.
  ULONG rgb = 0xFFFFFFFF;
  // Borrowed, as is xlate: deleting the brush frees neither, so both must outlive it.
  SURFOBJ* pattern = nullptr;
  XLATEOBJ* xlate = nullptr;
  VXP_REALIZE_BRUSH realize = nullptr;
  void* context = nullptr;
  void* allocated = nullptr;  // the last BRUSHOBJ_pvAllocRbrush block
  std::vector<void*> blocks;  // every block handed out, freed with the brush
};

EngBrush* BrushFrom(BRUSHOBJ* bo) {
  return EngObjLive(bo) ? reinterpret_cast<EngBrush*>(bo) : nullptr;
}

struct EngXform {
  XFORMOBJ xo;
  XFORML m;
};

EngXform* XformFrom(XFORMOBJ* xo) {
  return EngObjLive(xo) ? reinterpret_cast<EngXform*>(xo) : nullptr;
}

// Whole pixels to 28.4 fixed point: Fix(3, 5) is {48, 80}.
POINTFIX Fix(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

}  // namespace

// Each band a run of rows with the same spans, spans merged where they touch, bands with
// equal spans merged when they meet.
std::vector<RECTL> EngBands(ULONG count, const RECTL* rects) {
  // An empty or inverted rectangle covers nothing, and dropping it here also keeps its edges out
  // of ys.
  std::vector<RECTL> in;
  for (ULONG i = 0; i < count; ++i)
    if (!EngRectEmpty(rects[i])) in.push_back(rects[i]);
  // The distinct tops and bottoms cut the plane into bands. {0,0,10,10} and {5,5,20,15} give the
  // edges 0, 5, 10, 15 and so three bands, with the spans 0-10, 0-20 and 5-20.
  std::vector<LONG> ys;
  for (const RECTL& r : in) {
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  // A sweep down the bands: a rectangle joins the rectangles in force at its top and leaves
  // at its bottom, so a clip path of many thin rectangles costs no pass over all of them per
  // band. A rectangle covers a whole band or none of it: every top and bottom is a band edge.
  std::sort(in.begin(), in.end(), [](const RECTL& a, const RECTL& b) { return a.top < b.top; });
  std::vector<RECTL> active;
  // Index of the first rectangle that has not yet joined; it only moves forward because the input
  // is sorted by top.
  size_t next = 0;
  std::vector<RECTL> out;
  std::vector<std::pair<LONG, LONG>> spans, merged;
  // Where the band last written starts in out and how many spans it has; a count of 0 means there
  // is no band to extend.
  size_t prev_first = 0, prev_count = 0;
  // Written as b + 1 < size because size - 1 would wrap round when there are no edges at all.
  for (size_t b = 0; b + 1 < ys.size(); ++b) {
    LONG y0 = ys[b], y1 = ys[b + 1];
    while (next < in.size() && in[next].top <= y0) active.push_back(in[next++]);
    // The bottom row is exclusive, so a rectangle ending at y0 has no part in the band that starts
    // there.
    active.erase(std::remove_if(active.begin(), active.end(),
                                [y0](const RECTL& r) { return r.bottom <= y0; }),
                 active.end());
    spans.clear();
    for (const RECTL& r : active) spans.emplace_back(r.left, r.right);
    std::sort(spans.begin(), spans.end());
    merged.clear();
    for (auto& s : spans) {
      // Equality joins spans that merely touch: 0-10 and 10-20 become 0-20. The maximum matters
      // for a nested span: 5-8 inside 0-20 must not shorten it.
      if (!merged.empty() && s.first <= merged.back().second)
        merged.back().second = std::max(merged.back().second, s.second);
      else
        merged.push_back(s);
    }
    // A gap between rectangles. Resetting the count makes the next band start afresh instead of
    // being compared with the one above the gap.
    if (merged.empty()) {
      prev_count = 0;
      continue;
    }
    // merged is not empty here, so equal counts imply that an earlier band exists and
    // out[prev_first] can be read.
    bool same = prev_count == merged.size() && out[prev_first].bottom == y0;
    for (size_t i = 0; same && i < merged.size(); ++i)
      same = out[prev_first + i].left == merged[i].first &&
             out[prev_first + i].right == merged[i].second;
    // Same spans directly below: the earlier band grows downward. {0,0,10,5} over {0,5,10,10}
    // leaves the single rectangle {0,0,10,10}.
    if (same) {
      for (size_t i = 0; i < merged.size(); ++i) out[prev_first + i].bottom = y1;
      continue;
    }
    prev_first = out.size();
    prev_count = merged.size();
    for (auto& s : merged) out.push_back(RECTL{s.first, y0, s.second, y1});
  }
  return out;
}

void EngObjAdd(const void* obj) {
  std::lock_guard<std::mutex> hold(g_obj_lock);
  g_objects.insert(obj);
}
// The deleting calls do this before freeing the object, so a stale pointer is no longer taken for
// a live one.
void EngObjRemove(const void* obj) {
  std::lock_guard<std::mutex> hold(g_obj_lock);
  g_objects.erase(obj);
}
// Compares the address alone and never reads through it, so a record made by a caller can be asked
// about too.
bool EngObjLive(const void* obj) {
  if (!obj) return false;
  std::lock_guard<std::mutex> hold(g_obj_lock);
  return g_objects.count(obj) != 0;
}

std::vector<RECTL> EngClipRects(CLIPOBJ* clip, const RECTL& bounds) {
  std::vector<RECTL> out;
  // The trivial clip ignores rclBounds; only the caller's bounds limit the drawing.
  if (!clip || clip->iDComplexity == DC_TRIVIAL) {
    if (!EngRectEmpty(bounds)) out.push_back(bounds);
    return out;
  }
  EngClip* c = ClipFrom(clip);
  if (clip->iDComplexity == DC_COMPLEX && c) {
    // Cutting each band rectangle to the bounds keeps the order and the lack of overlap.
    for (const RECTL& r : c->rects) {
      RECTL x = EngIntersect(r, bounds);
      if (!EngRectEmpty(x)) out.push_back(x);
    }
    return out;
  }
  // Reached by a single-rectangle clip, and by a complex record the engine did not make: that one
  // has no band list here, so its bounding rectangle is used.
  RECTL x = EngIntersect(clip->rclBounds, bounds);
  if (!EngRectEmpty(x)) out.push_back(x);
  return out;
}

// The clip must be an engine object and the rectangles must already be in the order EngBands
// gives; nothing here sorts or checks them.
void EngSetClipBands(CLIPOBJ* clip, std::vector<RECTL> rects) {
  EngClip* c = ClipFrom(clip);
  clip->iUniq = g_next_clip_uniq++;
  clip->iMode = TC_RECTANGLES;
  if (rects.empty()) {
    // Nothing may be drawn: an empty rectangle, not the trivial clip that allows everything.
    clip->iDComplexity = DC_RECT;
    clip->iFComplexity = FC_RECT;
    clip->rclBounds = RECTL{0, 0, 0, 0};
  } else if (rects.size() == 1) {
    clip->iDComplexity = DC_RECT;
    clip->iFComplexity = FC_RECT;
    clip->rclBounds = rects[0];
  } else {
    // Bands are sorted by top only, so the left and right extremes can lie in any of them and
    // every rectangle is looked at.
    RECTL b = rects[0];
    for (const RECTL& r : rects) {
      b.left = std::min(b.left, r.left);
      b.top = std::min(b.top, r.top);
      b.right = std::max(b.right, r.right);
      b.bottom = std::max(b.bottom, r.bottom);
    }
    clip->iDComplexity = DC_COMPLEX;
    // Two to four rectangles are FC_RECT4, five or more FC_COMPLEX.
    clip->iFComplexity = rects.size() <= 4 ? FC_RECT4 : FC_COMPLEX;
    clip->rclBounds = b;
  }
  // An enumeration under way described the old region, so it is dropped; CLIPOBJ_bEnum yields
  // nothing until CLIPOBJ_cEnumStart is called again.
  c->rects = std::move(rects);
  c->order.clear();
  c->pos = 0;
}

EngPath* EngPathFrom(PATHOBJ* po) {
  return EngObjLive(po) ? reinterpret_cast<EngPath*>(po) : nullptr;
}

// A solid colour is returned as it stands, which also works for a brush record made by a caller. A
// pattern needs the engine object; without a usable one the result is 0.
ULONG EngBrushSampler::Sample(LONG x, LONG y) const {
  if (!brush) return 0;
  if (brush->iSolidColor != 0xFFFFFFFF) return brush->iSolidColor;
  EngBrush* b = BrushFrom(brush);
  if (!b || !EngIsBitmap(b->pattern)) return 0;
  LONG w = b->pattern->sizlBitmap.cx, h = b->pattern->sizlBitmap.cy;
  // The remainder takes the sign of the dividend, so left of or above the origin it can be
  // negative: with a width of 8, -3 stays -3 and the correction below makes it 5.
  LONG px = (x - origin.x) % w, py = (y - origin.y) % h;
  if (px < 0) px += w;
  if (py < 0) py += h;
  return EngXlate1(b->xlate, EngGetPixel(b->pattern, px, py));
}

}  // namespace vxp

using namespace vxp;

// ---- Clip objects ----
VXP_API CLIPOBJ* EngCreateClip() {
  return Guarded<CLIPOBJ*>(nullptr, []() -> CLIPOBJ* {
    auto* c = new EngClip{};
    c->co.iDComplexity = DC_TRIVIAL;
    c->co.iFComplexity = FC_RECT;
    c->co.iMode = TC_RECTANGLES;
    // Multiplied by 16 in Fix this bound becomes 0x7FFFFFF0, which still fits a signed 32-bit
    // coordinate, so CLIPOBJ_ppoGetPath can outline a fresh clip.
    c->co.rclBounds = RECTL{0, 0, 0x7FFFFFF, 0x7FFFFFF};
    EngObjAdd(c);
    return &c->co;
  });
}

VXP_API void EngDeleteClip(CLIPOBJ* clip) {
  EngClip* c = ClipFrom(clip);
  if (!c) return;
  EngObjRemove(c);
  delete c;
}

// A count of 0 lifts the clip so that everything may be drawn. A list holding only empty
// rectangles is the opposite: EngBands returns nothing and the clip then allows no drawing.
VXP_API BOOL VxpEngSetClipRects(CLIPOBJ* clip, ULONG count, const RECTL* rects) {
  if (!ClipFrom(clip) || (count && !rects)) return Fail(ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (count == 0) {
      EngClip* c = ClipFrom(clip);
      c->rects.clear();
      c->co.iDComplexity = DC_TRIVIAL;
      c->co.iFComplexity = FC_RECT;
      c->co.iUniq = g_next_clip_uniq++;
      return TRUE;
    }
    EngSetClipBands(clip, EngBands(count, rects));
    return TRUE;
  });
}

// Takes a snapshot of the region in the requested direction and rewinds it for CLIPOBJ_bEnum.
// 0xFFFFFFFF means either a failure or more rectangles than the limit.
VXP_API ULONG CLIPOBJ_cEnumStart(CLIPOBJ* clip, BOOL all, ULONG type, ULONG direction,
                                 ULONG limit) {
  (void)all;  // the whole region is always enumerated
  EngClip* c = ClipFrom(clip);
  if (!c || type != CT_RECTANGLES) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0xFFFFFFFF;
  }
  return Guarded<ULONG>(0xFFFFFFFF, [&]() -> ULONG {
    c->order.clear();
    if (clip->iDComplexity == DC_COMPLEX) {
      c->order = c->rects;
    } else if (!EngRectEmpty(clip->rclBounds)) {
      c->order.push_back(clip->rclBounds);
    }
    // Stored left to right within each band, bands top to bottom: reverse what is asked.
    bool up = direction == CD_RIGHTUP || direction == CD_LEFTUP;
    bool left = direction == CD_LEFTDOWN || direction == CD_LEFTUP;
    if (up || left) {
      // Rectangles of one band share their top, so a change of top starts a new band. With A and B
      // above C, CD_RIGHTUP gives C, A, B and CD_LEFTUP gives C, B, A.
      std::vector<std::vector<RECTL>> bands;
      for (const RECTL& r : c->order) {
        if (bands.empty() || bands.back().front().top != r.top) bands.emplace_back();
        bands.back().push_back(r);
      }
      if (up) std::reverse(bands.begin(), bands.end());
      c->order.clear();
      for (auto& b : bands) {
        if (left) std::reverse(b.begin(), b.end());
        c->order.insert(c->order.end(), b.begin(), b.end());
      }
    }
    c->pos = 0;
    ULONG n = ULONG(c->order.size());
    // A limit of 0 is no limit. Above the limit only the count is withheld; the enumeration is
    // ready all the same.
    return (limit == 0 || n <= limit) ? n : 0xFFFFFFFF;
  });
}

// TRUE means more rectangles remain. The last batch arrives together with FALSE, so a caller must
// use the batch before testing the result.
VXP_API BOOL CLIPOBJ_bEnum(CLIPOBJ* clip, ULONG size, ULONG* enum_rects) {
  EngClip* c = ClipFrom(clip);
  if (!c || !enum_rects || size < sizeof(ULONG)) return Fail(ERROR_INVALID_PARAMETER);
  auto* e = reinterpret_cast<ENUMRECTS*>(enum_rects);
  // The size is in bytes, count field included: 84 bytes leave 80, room for 5 rectangles of 16. A
  // buffer too small for one rectangle gets a count of 0 and makes no progress.
  size_t room = (size - sizeof(ULONG)) / sizeof(RECTL);
  size_t n = std::min(room, c->order.size() - c->pos);
  for (size_t i = 0; i < n; ++i) e->arcl[i] = c->order[c->pos + i];  // bounded by size above
  e->c = ULONG(n);
  c->pos += n;
  return c->pos < c->order.size() ? TRUE : FALSE;
}

// Each rectangle becomes one closed figure of a new path, which the caller owns and frees with
// EngDeletePath. An empty clip gives an empty path.
VXP_API PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* clip) {
  EngClip* c = ClipFrom(clip);
  if (!c) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PATHOBJ* po = EngCreatePath();
  if (!po) return nullptr;
  std::vector<RECTL> rects;
  if (clip->iDComplexity == DC_COMPLEX) {
    rects = c->rects;
  } else if (!EngRectEmpty(clip->rclBounds)) {
    rects.push_back(clip->rclBounds);
  }
  for (const RECTL& r : rects) {
    POINTFIX rest[3] = {Fix(r.right, r.top), Fix(r.right, r.bottom), Fix(r.left, r.bottom)};
    if (!PATHOBJ_bMoveTo(po, Fix(r.left, r.top)) || !PATHOBJ_bPolyLineTo(po, rest, 3) ||
        !PATHOBJ_bCloseFigure(po)) {
      // A path holding only part of the region is never returned.
      EngDeletePath(po);
      return nullptr;
    }
  }
  return po;
}

// ---- Paths ----
VXP_API PATHOBJ* EngCreatePath() {
  return Guarded<PATHOBJ*>(nullptr, []() -> PATHOBJ* {
    if (EngShouldFail(VXP_ENG_FAIL_PATH)) return nullptr;
    auto* p = new EngPath{};
    // Set at the start and cleared by NoteIntegers at the first fractional point.
    p->po.fl = PO_ALL_INTEGERS;
    EngObjAdd(p);
    return &p->po;
  });
}

VXP_API void EngDeletePath(PATHOBJ* path) {
  EngPath* p = EngPathFrom(path);
  if (!p) return;
  EngObjRemove(p);
  delete p;
}

namespace {
// The low four bits are the fraction: 48 (3.0) leaves the flag alone, 56 (3.5) clears it.
void NoteIntegers(EngPath* p, const POINTFIX* pts, ULONG n) {
  for (ULONG i = 0; i < n; ++i)
    if ((pts[i].x | pts[i].y) & 15) p->po.fl &= ~PO_ALL_INTEGERS;
}

// Adds points to the open subpath; after a closed figure a new one starts at its start.
BOOL AddRun(PATHOBJ* path, POINTFIX* points, ULONG count, bool bezier) {
  // A run needs a start point from an earlier PATHOBJ_bMoveTo, and Bezier points come in threes:
  // two controls and an end.
  EngPath* p = EngPathFrom(path);
  if (!p || (count && !points) || (bezier && count % 3) || p->subs.empty())
    return Fail(ERROR_INVALID_PARAMETER);
  if (count == 0) return TRUE;
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (p->subs.back().closed) {
      EngSubpath next;
      next.pts.push_back(p->subs.back().pts.front());
      p->subs.push_back(std::move(next));
    }
    // Taken only after the push above, which may move the subpaths in memory.
    EngSubpath& s = p->subs.back();
    // Neighbouring runs of one kind join, so line calls of 2 and 3 points enumerate as one run of
    // 5.
    if (!s.runs.empty() && s.runs.back().first == bezier)
      s.runs.back().second += count;
    else
      s.runs.emplace_back(bezier, count);
    s.pts.insert(s.pts.end(), points, points + count);
    // Counts segments, not points: 3 line points and 6 Bezier points add 5.
    p->po.cCurves += bezier ? count / 3 : count;
    if (bezier) p->po.fl |= PO_BEZIERS;
    NoteIntegers(p, points, count);
    return TRUE;
  });
}
}  // namespace

VXP_API BOOL PATHOBJ_bMoveTo(PATHOBJ* path, POINTFIX point) {
  EngPath* p = EngPathFrom(path);
  if (!p) return Fail(ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // A move right after a move only moves the start.
    if (!p->subs.empty() && p->subs.back().runs.empty() && !p->subs.back().closed) {
      p->subs.back().pts[0] = point;
    } else {
      // Every subpath gets its start point here or in AddRun, which is why pts[0] and front() can
      // be used without a check.
      p->subs.emplace_back();
      p->subs.back().pts.push_back(point);
    }
    NoteIntegers(p, &point, 1);
    return TRUE;
  });
}

VXP_API BOOL PATHOBJ_bPolyLineTo(PATHOBJ* path, POINTFIX* points, ULONG count) {
  return AddRun(path, points, count, false);
}

VXP_API BOOL PATHOBJ_bPolyBezierTo(PATHOBJ* path, POINTFIX* points, ULONG count) {
  return AddRun(path, points, count, true);
}

VXP_API BOOL PATHOBJ_bCloseFigure(PATHOBJ* path) {
  EngPath* p = EngPathFrom(path);
  if (!p || p->subs.empty()) return Fail(ERROR_INVALID_PARAMETER);
  // Only a mark: no closing point is stored, and the next run opens a new subpath.
  p->subs.back().closed = true;
  return TRUE;
}

VXP_API void PATHOBJ_vEnumStart(PATHOBJ* path) {
  EngPath* p = EngPathFrom(path);
  if (!p) return;
  p->enum_sub = 0;
  p->enum_run = 0;
}

// Hands out one run per call, the start point going with the first. FALSE comes with the last
// record, which is still to be used. The points lie in the path's own storage, so changing or
// deleting the path ends their validity.
VXP_API BOOL PATHOBJ_bEnum(PATHOBJ* path, PATHDATA* data) {
  EngPath* p = EngPathFrom(path);
  if (!p || !data) return Fail(ERROR_INVALID_PARAMETER);
  data->flags = 0;
  data->count = 0;
  data->pptfx = nullptr;
  if (p->enum_sub >= p->subs.size()) return FALSE;
  EngSubpath& s = p->subs[p->enum_sub];
  // Offset of the run's first point: the start point, then the earlier runs.
  size_t first = 1;
  // With 2 line points and then 3 Bezier points, the first record is 3 points from offset 0 and
  // the second 3 points from offset 1 + 2 = 3.
  for (size_t i = 0; i < p->enum_run; ++i) first += s.runs[i].second;
  if (p->enum_run == 0) {
    data->flags |= PD_BEGINSUBPATH;
    first = 0;
  }
  // A subpath that is only a move has no runs; it comes out as one record with its single point.
  ULONG n = s.runs.empty() ? 0 : s.runs[p->enum_run].second;
  data->count = n + (p->enum_run == 0 ? 1 : 0);
  data->pptfx = s.pts.data() + first;
  if (!s.runs.empty() && s.runs[p->enum_run].first) data->flags |= PD_BEZIERS;
  if (s.runs.empty() || p->enum_run + 1 == s.runs.size()) {
    data->flags |= PD_ENDSUBPATH;
    if (s.closed) data->flags |= PD_CLOSEFIGURE;
    ++p->enum_sub;
    p->enum_run = 0;
  } else {
    ++p->enum_run;
  }
  return p->enum_sub < p->subs.size() ? TRUE : FALSE;
}

// Covers Bezier control points as well, so the box can be larger than the curve itself. A path
// without points gives all zeros.
VXP_API void PATHOBJ_vGetBounds(PATHOBJ* path, RECTFX* bounds) {
  EngPath* p = EngPathFrom(path);
  if (!bounds) return;
  *bounds = RECTFX{0, 0, 0, 0};
  if (!p) return;
  bool any = false;
  for (const EngSubpath& s : p->subs)
    for (const POINTFIX& pt : s.pts) {
      // The first point seeds the box; otherwise the zeros set above would pull the origin into
      // it.
      if (!any) {
        *bounds = RECTFX{pt.x, pt.y, pt.x, pt.y};
        any = true;
      }
      bounds->xLeft = std::min(bounds->xLeft, pt.x);
      bounds->yTop = std::min(bounds->yTop, pt.y);
      bounds->xRight = std::max(bounds->xRight, pt.x);
      bounds->yBottom = std::max(bounds->yBottom, pt.y);
    }
}

// ---- Brushes ----
VXP_API BRUSHOBJ* VxpEngCreateSolidBrush(ULONG color, ULONG rgb) {
  return Guarded<BRUSHOBJ*>(nullptr, [&]() -> BRUSHOBJ* {
    auto* b = new EngBrush{};
    b->bo.iSolidColor = color;
    b->rgb = rgb & 0xFFFFFF;
    EngObjAdd(b);
    return &b->bo;
  });
}

VXP_API BRUSHOBJ* VxpEngCreatePatternBrush(SURFOBJ* pattern, XLATEOBJ* xlate) {
  if (!EngIsBitmap(pattern)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Guarded<BRUSHOBJ*>(nullptr, [&]() -> BRUSHOBJ* {
    auto* b = new EngBrush{};
    b->bo.iSolidColor = 0xFFFFFFFF;
    b->pattern = pattern;
    b->xlate = xlate;
    EngObjAdd(b);
    return &b->bo;
  });
}

VXP_API void VxpEngSetBrushRealizer(BRUSHOBJ* brush, VXP_REALIZE_BRUSH realize, void* context) {
  EngBrush* b = BrushFrom(brush);
  if (!b) return;
  b->realize = realize;
  b->context = context;
}

VXP_API void VxpEngDeleteBrush(BRUSHOBJ* brush) {
  EngBrush* b = BrushFrom(brush);
  if (!b) return;
  EngObjRemove(b);
  for (void* block : b->blocks) std::free(block);
  delete b;
}

// Each call makes a new zeroed block and leaves the earlier ones alone; all of them live until
// VxpEngDeleteBrush.
VXP_API PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* brush, ULONG size) {
  EngBrush* b = BrushFrom(brush);
  if (!b || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (EngShouldFail(VXP_ENG_FAIL_RBRUSH)) return nullptr;
  return Guarded<PVOID>(nullptr, [&]() -> PVOID {
    void* block = std::calloc(1, size);
    if (!block) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    try {
      b->blocks.push_back(block);  // the driver may still hold an earlier realisation
    } catch (...) {
      // The list does not own the block yet, so it would leak if growing the list threw.
      std::free(block);
      throw;
    }
    b->allocated = block;
    return block;
  });
}

// Realises the brush on first need: the callback is expected to take its memory from
// BRUSHOBJ_pvAllocRbrush, and the latest block is then kept in pvRbrush. After a failed callback
// the field stays null and the next call tries again.
VXP_API PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* brush) {
  if (!brush) return nullptr;
  if (brush->pvRbrush) return brush->pvRbrush;
  EngBrush* b = BrushFrom(brush);
  if (!b || !b->realize) return nullptr;
  if (b->realize(brush, b->context) && b->allocated) brush->pvRbrush = b->allocated;
  return brush->pvRbrush;
}

VXP_API ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* brush) {
  EngBrush* b = BrushFrom(brush);
  if (!b || brush->iSolidColor == 0xFFFFFFFF) return 0xFFFFFFFF;
  return b->rgb;
}

// ---- Transforms ----
VXP_API XFORMOBJ* VxpEngCreateXform(const XFORML* matrix) {
  if (!matrix) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Guarded<XFORMOBJ*>(nullptr, [&]() -> XFORMOBJ* {
    auto* x = new EngXform{};
    x->m = *matrix;
    EngObjAdd(x);
    return &x->xo;
  });
}

VXP_API void VxpEngDeleteXform(XFORMOBJ* xform) {
  EngXform* x = XformFrom(xform);
  if (!x) return;
  EngObjRemove(x);
  delete x;
}

// The comparisons are exact. An offset is told apart only for the identity matrix: a scale of 2
// with an offset of 5 is reported as GX_SCALE.
VXP_API ULONG XFORMOBJ_iGetXform(XFORMOBJ* xform, XFORML* out) {
  EngXform* x = XformFrom(xform);
  if (!x) return DDI_ERROR;
  if (out) *out = x->m;
  const XFORML& m = x->m;
  bool linear_identity = m.eM11 == 1.0f && m.eM22 == 1.0f && m.eM12 == 0.0f && m.eM21 == 0.0f;
  if (linear_identity) return (m.eDx == 0.0f && m.eDy == 0.0f) ? GX_IDENTITY : GX_OFFSET;
  return (m.eM12 == 0.0f && m.eM21 == 0.0f) ? GX_SCALE : GX_GENERAL;
}

VXP_API BOOL XFORMOBJ_bApplyXform(XFORMOBJ* xform, ULONG mode, ULONG count, PVOID in, PVOID out) {
  EngXform* x = XformFrom(xform);
  if (!x || !in || !out || mode > XF_INV_FXTOL) return Fail(ERROR_INVALID_PARAMETER);
  const XFORML& m = x->m;
  double a = m.eM11, b = m.eM12, c = m.eM21, d = m.eM22, dx = m.eDx, dy = m.eDy;
  bool inverse = mode == XF_INV_LTOL || mode == XF_INV_FXTOL;
  if (inverse) {
    double det = a * d - b * c;
    if (det == 0.0) return Fail(ERROR_INVALID_PARAMETER);
    // Points are row vectors, x' = x*a + y*c + dx, and this inverts that. For a scale of 2 and dx
    // of 10, ia is 0.5 and idx is -5, so 30 maps back to 10.
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    double idx = -(dx * ia + dy * ic), idy = -(dx * ib + dy * id);
    a = ia, b = ib, c = ic, d = id, dx = idx, dy = idy;
  }
  // Only these two modes touch 28.4 values: XF_INV_FXTOL reads 48 as 3.0, and XF_LTOFX writes 3.0
  // as 48.
  double in_scale = mode == XF_INV_FXTOL ? 1.0 / 16 : 1.0;
  double out_scale = mode == XF_LTOFX ? 16.0 : 1.0;
  auto* src = static_cast<const POINTL*>(in);
  auto* dst = static_cast<POINTL*>(out);
  for (ULONG i = 0; i < count; ++i) {
    // Both coordinates are read before the result is stored, so in and out may be the same array.
    double px = src[i].x * in_scale, py = src[i].y * in_scale;
    double qx = (px * a + py * c + dx) * out_scale, qy = (px * b + py * d + dy) * out_scale;
    // Tested before rounding, as the result must fit 32 bits. On failure the points before this
    // one have already been written.
    if (std::fabs(qx) > 2147483647.0 || std::fabs(qy) > 2147483647.0)
      return Fail(ERROR_INVALID_PARAMETER);
    dst[i] = POINTL{LONG(std::lround(qx)), LONG(std::lround(qy))};
  }
  return TRUE;
}
