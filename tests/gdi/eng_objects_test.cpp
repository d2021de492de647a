// Engine objects as a driver reads them: path enumeration in 28.4 fixed point, clip regions
// and their enumeration, brushes and their realisation, transforms.
#include <algorithm>
#include <random>
#include <vector>

#include "tests/gdi/eng_fixture.h"
#include "vxp/errors.h"

namespace {
struct Rec {
  FLONG flags;
  std::vector<POINTFIX> pts;
};
std::vector<Rec> Enumerate(PATHOBJ* po) {
  std::vector<Rec> out;
  PATHOBJ_vEnumStart(po);
  PATHDATA pd;
  BOOL more;
  do {
    more = PATHOBJ_bEnum(po, &pd);
    if (pd.count) out.push_back(Rec{pd.flags, std::vector<POINTFIX>(pd.pptfx, pd.pptfx + pd.count)});
  } while (more);
  return out;
}
std::vector<RECTL> EnumRects(CLIPOBJ* co, ULONG direction, ULONG per_call) {
  std::vector<RECTL> out;
  CLIPOBJ_cEnumStart(co, TRUE, CT_RECTANGLES, direction, 0);
  std::vector<ULONG> buf(1 + 4 * per_call);
  BOOL more;
  do {
    more = CLIPOBJ_bEnum(co, ULONG(buf.size() * sizeof(ULONG)), buf.data());
    auto* e = reinterpret_cast<ENUMRECTS*>(buf.data());
    for (ULONG i = 0; i < e->c; ++i) out.push_back(e->arcl[i]);
  } while (more);
  return out;
}
bool Same(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
}  // namespace

TEST(EngPath, EnumeratesLinesAndBeziersWithCurveCount) {
  PATHOBJ* po = EngCreatePath();
  ASSERT_NE(po, nullptr);
  // Subpath 1: two lines, one Bezier, one line, closed. Subpath 2: one Bezier, open.
  POINTFIX lines[2] = {Fx(10, 0), Fx(10, 10)};
  POINTFIX bez[3] = {Fx(8, 12), Fx(2, 12), Fx(0, 10)};
  POINTFIX last[1] = {Fx(0, 5.5)};
  ASSERT_TRUE(PATHOBJ_bMoveTo(po, Fx(0, 0)));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(po, lines, 2));
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(po, bez, 3));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(po, last, 1));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(po));
  POINTFIX bez2[3] = {Fx(21, 1), Fx(22, 2), Fx(23, -3)};
  ASSERT_TRUE(PATHOBJ_bMoveTo(po, Fx(20, 0)));
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(po, bez2, 3));
  EXPECT_FALSE(PATHOBJ_bPolyBezierTo(po, bez2, 2));  // not in threes

  EXPECT_EQ(po->cCurves, 5u);  // 3 lines and 2 Beziers
  EXPECT_EQ(po->fl & PO_BEZIERS, PO_BEZIERS);
  EXPECT_EQ(po->fl & PO_ALL_INTEGERS, 0u);  // 5.5 is not whole

  std::vector<Rec> recs = Enumerate(po);
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_EQ(recs[0].flags, PD_BEGINSUBPATH);
  ASSERT_EQ(recs[0].pts.size(), 3u);  // the start point and two line ends
  EXPECT_EQ(recs[0].pts[0].x, 0);
  EXPECT_EQ(recs[0].pts[2].y, 160);  // 10 in 28.4
  EXPECT_EQ(recs[1].flags, PD_BEZIERS);
  EXPECT_EQ(recs[1].pts.size(), 3u);
  EXPECT_EQ(recs[2].flags, PD_ENDSUBPATH | PD_CLOSEFIGURE);
  ASSERT_EQ(recs[2].pts.size(), 1u);
  EXPECT_EQ(recs[2].pts[0].y, 88);  // 5.5 in 28.4
  EXPECT_EQ(recs[3].flags, PD_BEGINSUBPATH | PD_BEZIERS | PD_ENDSUBPATH);
  EXPECT_EQ(recs[3].pts.size(), 4u);

  RECTFX b;
  PATHOBJ_vGetBounds(po, &b);
  EXPECT_EQ(b.xLeft, 0);
  EXPECT_EQ(b.yTop, -48);
  EXPECT_EQ(b.xRight, 23 * 16);
  EXPECT_EQ(b.yBottom, 12 * 16);

  // Enumeration starts over.
  EXPECT_EQ(Enumerate(po).size(), 4u);
  EngDeletePath(po);
}

TEST(EngPath, EmptyPathAndLinesAfterACloseStartAgain) {
  PATHOBJ* po = EngCreatePath();
  PATHDATA pd;
  PATHOBJ_vEnumStart(po);
  EXPECT_FALSE(PATHOBJ_bEnum(po, &pd));
  EXPECT_EQ(pd.count, 0u);
  POINTFIX one[1] = {Fx(1, 1)};
  EXPECT_FALSE(PATHOBJ_bPolyLineTo(po, one, 1));  // no current point
  PATHOBJ_bMoveTo(po, Fx(5, 5));
  PATHOBJ_bPolyLineTo(po, one, 1);
  PATHOBJ_bCloseFigure(po);
  PATHOBJ_bPolyLineTo(po, one, 1);
  std::vector<Rec> recs = Enumerate(po);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[1].flags, PD_BEGINSUBPATH | PD_ENDSUBPATH);
  EXPECT_EQ(recs[1].pts[0].x, 80);  // the closed figure's start
  EXPECT_EQ(po->fl & PO_ALL_INTEGERS, PO_ALL_INTEGERS);
  EngDeletePath(po);
}

TEST(EngClip, RectangleAndComplexRegionsEnumerate) {
  CLIPOBJ* co = EngCreateClip();
  ASSERT_NE(co, nullptr);
  EXPECT_EQ(co->iDComplexity, DC_TRIVIAL);

  RECTL one{5, 6, 50, 60};
  ASSERT_TRUE(VxpEngSetClipRects(co, 1, &one));
  EXPECT_EQ(co->iDComplexity, DC_RECT);
  EXPECT_TRUE(Same(co->rclBounds, one));
  ULONG uniq = co->iUniq;
  EXPECT_NE(uniq, 0u);
  EXPECT_EQ(CLIPOBJ_cEnumStart(co, TRUE, CT_RECTANGLES, CD_ANY, 10), 1u);
  std::vector<RECTL> r = EnumRects(co, CD_ANY, 4);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(Same(r[0], one));

  // Two overlapping rectangles make three bands: top, middle (one merged span), bottom.
  RECTL two[2] = {{0, 0, 10, 10}, {5, 5, 20, 15}};
  ASSERT_TRUE(VxpEngSetClipRects(co, 2, two));
  EXPECT_EQ(co->iDComplexity, DC_COMPLEX);
  EXPECT_NE(co->iUniq, uniq);
  EXPECT_TRUE(Same(co->rclBounds, RECTL{0, 0, 20, 15}));
  const RECTL bands[3] = {{0, 0, 10, 5}, {0, 5, 20, 10}, {5, 10, 20, 15}};
  r = EnumRects(co, CD_RIGHTDOWN, 1);  // one rectangle per call
  ASSERT_EQ(r.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Same(r[i], bands[i])) << i;
  r = EnumRects(co, CD_RIGHTUP, 8);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_TRUE(Same(r[0], bands[2]));

  // A hole: a frame of four rectangles; left-to-right order reverses within a band.
  RECTL frame[4] = {{0, 0, 30, 5}, {0, 5, 5, 25}, {25, 5, 30, 25}, {0, 25, 30, 30}};
  ASSERT_TRUE(VxpEngSetClipRects(co, 4, frame));
  EXPECT_EQ(co->iFComplexity, FC_RECT4);
  EXPECT_EQ(CLIPOBJ_cEnumStart(co, TRUE, CT_RECTANGLES, CD_LEFTDOWN, 2), 0xFFFFFFFFu);
  r = EnumRects(co, CD_LEFTDOWN, 3);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_TRUE(Same(r[1], RECTL{25, 5, 30, 25}));
  EXPECT_TRUE(Same(r[2], RECTL{0, 5, 5, 25}));

  // The region as a path: one closed rectangle per band rectangle.
  PATHOBJ* po = CLIPOBJ_ppoGetPath(co);
  ASSERT_NE(po, nullptr);
  std::vector<Rec> recs = Enumerate(po);
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_EQ(recs[0].flags, PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE);
  EXPECT_EQ(recs[3].pts[2].y, 30 * 16);
  EngDeletePath(po);

  ULONG small[1];
  EXPECT_FALSE(CLIPOBJ_bEnum(co, 2, small));  // no room even for the count
  EngDeleteClip(co);
}

// Random overlapping rectangles: the bands cover exactly the pixels of their union, do not
// overlap, run top to bottom and left to right without touching spans in a band, and no two
// bands that meet have the same spans.
TEST(EngClip, BandsCoverExactlyTheUnionOfOverlappingRectangles) {
  constexpr int kSide = 40;
  std::mt19937 random(12345);
  CLIPOBJ* co = EngCreateClip();
  ASSERT_NE(co, nullptr);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    std::vector<RECTL> in(2 + random() % 12);
    bool want[kSide][kSide] = {};
    for (RECTL& r : in) {
      LONG x0 = random() % kSide, x1 = random() % kSide, y0 = random() % kSide,
           y1 = random() % kSide;
      r = RECTL{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
      for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) want[y][x] = true;
    }
    ASSERT_TRUE(VxpEngSetClipRects(co, static_cast<ULONG>(in.size()), in.data()));
    std::vector<RECTL> bands;
    if (co->iDComplexity == DC_COMPLEX) {
      bands = EnumRects(co, CD_RIGHTDOWN, 7);
    } else if (co->iDComplexity == DC_RECT) {
      bands.push_back(co->rclBounds);
    }
    int have[kSide][kSide] = {};
    for (size_t i = 0; i < bands.size(); ++i) {
      const RECTL& b = bands[i];
      ASSERT_LT(b.left, b.right);
      ASSERT_LT(b.top, b.bottom);
      for (LONG y = b.top; y < b.bottom; ++y)
        for (LONG x = b.left; x < b.right; ++x) ++have[y][x];
      if (i == 0) continue;
      const RECTL& a = bands[i - 1];
      if (a.top == b.top) {
        EXPECT_EQ(a.bottom, b.bottom);
        EXPECT_LT(a.right, b.left) << "spans of a band touch or are out of order";
      } else {
        EXPECT_LE(a.bottom, b.top) << "bands out of order";
      }
    }
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        ASSERT_EQ(have[y][x], want[y][x] ? 1 : 0) << "pixel " << x << "," << y;
  }
  EngDeleteClip(co);
}

TEST(EngClip, RegionFromAPath) {
  PATHOBJ* tri = EngCreatePath();
  POINTFIX pts[2] = {Fx(16, 16), Fx(0, 16)};
  PATHOBJ_bMoveTo(tri, Fx(0, 0));
  PATHOBJ_bPolyLineTo(tri, pts, 2);
  PATHOBJ_bCloseFigure(tri);
  CLIPOBJ* co = EngCreateClip();
  ASSERT_TRUE(VxpEngSetClipPath(co, tri, FP_ALTERNATEMODE));
  EXPECT_EQ(co->iDComplexity, DC_COMPLEX);
  // Row y covers the pixels whose centres lie strictly left of the diagonal: x < y, so row 0
  // is empty and every row below it one pixel longer.
  std::vector<RECTL> r = EnumRects(co, CD_RIGHTDOWN, 64);
  ASSERT_EQ(r.size(), 15u);
  for (LONG y = 1; y < 16; ++y) {
    EXPECT_EQ(r[y - 1].top, y);
    EXPECT_EQ(r[y - 1].left, 0);
    EXPECT_EQ(r[y - 1].right, y) << y;
  }
  EngDeleteClip(co);
  EngDeletePath(tri);
}

TEST(EngBrush, SolidColourAndRealisationOnDemand) {
  BRUSHOBJ* solid = VxpEngCreateSolidBrush(7, 0x112233);
  EXPECT_EQ(solid->iSolidColor, 7u);
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(solid), 0x112233u);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(solid), nullptr);  // nobody to realise it

  EngBitmap pat(8, 8, BMF_1BPP);
  BRUSHOBJ* brush = VxpEngCreatePatternBrush(pat.so(), nullptr);
  EXPECT_EQ(brush->iSolidColor, 0xFFFFFFFFu);
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(brush), 0xFFFFFFFFu);
  static int calls;
  calls = 0;
  VxpEngSetBrushRealizer(
      brush,
      [](BRUSHOBJ* bo, void*) -> BOOL {
        ++calls;
        auto* p = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(bo, 16));
        if (!p) return FALSE;
        p[0] = 0xBEEF;
        return TRUE;
      },
      nullptr);
  // A failed allocation leaves the brush unrealised; the next request tries again.
  VxpEngInjectFailure(VXP_ENG_FAIL_RBRUSH, 0, 1);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush), nullptr);
  auto* rb = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(brush));
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb[0], 0xBEEFu);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush), rb);  // realised once
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(brush->pvRbrush, rb);
  VxpEngDeleteBrush(brush);
  VxpEngDeleteBrush(solid);
}

TEST(EngXform, KindsAndPointMapping) {
  struct Case {
    XFORML m;
    ULONG kind;
  } cases[] = {{{1, 0, 0, 1, 0, 0}, GX_IDENTITY},
               {{1, 0, 0, 1, 5, -3}, GX_OFFSET},
               {{2, 0, 0, 3, 0, 0}, GX_SCALE},
               {{0, 1, -1, 0, 0, 0}, GX_GENERAL}};
  for (const Case& c : cases) {
    XFORMOBJ* xo = VxpEngCreateXform(&c.m);
    XFORML out;
    EXPECT_EQ(XFORMOBJ_iGetXform(xo, &out), c.kind);
    EXPECT_EQ(out.eDx, c.m.eDx);
    VxpEngDeleteXform(xo);
  }
  XFORML m{0, 1, -1, 0, 10, 20};  // a quarter turn, then a shift
  XFORMOBJ* xo = VxpEngCreateXform(&m);
  POINTL in[1] = {{3, 4}}, out[1];
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOL, 1, in, out));
  EXPECT_EQ(out[0].x, 10 - 4);
  EXPECT_EQ(out[0].y, 20 + 3);
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_INV_LTOL, 1, out, out));
  EXPECT_EQ(out[0].x, 3);
  EXPECT_EQ(out[0].y, 4);
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOFX, 1, in, out));
  EXPECT_EQ(out[0].x, 6 * 16);
  XFORML flat{0, 0, 0, 0, 0, 0};
  XFORMOBJ* singular = VxpEngCreateXform(&flat);
  EXPECT_FALSE(XFORMOBJ_bApplyXform(singular, XF_INV_LTOL, 1, in, out));
  EXPECT_EQ(XFORMOBJ_iGetXform(nullptr, nullptr), DDI_ERROR);
  VxpEngDeleteXform(xo);
  VxpEngDeleteXform(singular);
}
