// EngFillPath, EngStrokePath and EngStrokeAndFillPath: exact pixels where the rules are sharp
// (rectangles, fill modes, clipping, mixes) and small golden images for curves and wide pens,
// compared pixel by pixel with a small tolerance. VRAX_UPDATE_GOLDEN=1 rewrites the images.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "tests/gdi/eng_fixture.h"

namespace {

// Draws paths onto a white 32 by 32 bitmap and judges the engine by the pixels read back. A test
// builds a path and brushes, plus a clip, pen or transform where needed, hands them to one fill or
// stroke call, then frees them itself. Sharp shapes are compared or counted pixel by pixel, while
// the golden cases pass the canvas and their name to CheckGolden. These two constants are raw
// 24bpp pixel values, so they serve both to paint and to compare.
constexpr ULONG kWhite = 0xFFFFFF, kBlack = 0;

// The caller owns the returned path. The list needs at least one point, because the first is read
// unconditionally to set the current point that lines start from. The closing edge is implied:
// four points make a full square.
PATHOBJ* Polygon(std::initializer_list<POINTFIX> pts) {
  PATHOBJ* po = EngCreatePath();
  auto it = pts.begin();
  PATHOBJ_bMoveTo(po, *it);
  for (++it; it != pts.end(); ++it) {
    // Elements of an initializer_list are const; the copy gives the call a pointer it can take.
    POINTFIX p = *it;
    PATHOBJ_bPolyLineTo(po, &p, 1);
  }
  PATHOBJ_bCloseFigure(po);
  return po;
}

// A new bitmap is zeroed, which equals kBlack, so without the white erase Count(kBlack) would
// start at 1024.
struct Canvas {
  EngBitmap bm{32, 32, BMF_24BPP, false};
  Canvas() {
    RECTL all{0, 0, 32, 32};
    EngEraseSurface(bm.so(), &all, kWhite);
  }
  int Count(ULONG color) const {
    int n = 0;
    for (LONG y = 0; y < 32; ++y)
      for (LONG x = 0; x < 32; ++x) n += bm.Get(x, y) == color;
    return n;
  }
};

}  // namespace

// Right and bottom edges are exclusive: x runs 2 to 11 and y 3 to 8, so exactly 60 pixels turn
// black.
TEST(EngFillPath, RectangleCoversItsPixelsExactly) {
  Canvas c;
  PATHOBJ* po = Polygon({Fx(2, 3), Fx(12, 3), Fx(12, 9), Fx(2, 9)});
  BRUSHOBJ* black = VxpEngCreateSolidBrush(kBlack, 0);
  ASSERT_TRUE(EngFillPath(c.bm.so(), po, nullptr, black, nullptr, R2_COPYPEN, FP_ALTERNATEMODE));
  for (LONG y = 0; y < 32; ++y)
    for (LONG x = 0; x < 32; ++x)
      ASSERT_EQ(c.bm.Get(x, y), (x >= 2 && x < 12 && y >= 3 && y < 9) ? kBlack : kWhite)
          << x << "," << y;
  VxpEngDeleteBrush(black);
  EngDeletePath(po);
}

TEST(EngFillPath, FillModesMixesAndClips) {
  // Two nested squares drawn the same way round: winding fills the inner one, alternate
  // leaves it as a hole.
  auto nested = [] {
    PATHOBJ* po = Polygon({Fx(0, 0), Fx(20, 0), Fx(20, 20), Fx(0, 20)});
    // With the start at (5, 5) these corners turn the same way as the outer square, giving a
    // winding number of 2 inside. Reversed, they would cancel to 0 and winding mode would leave
    // the hole too.
    POINTFIX in[3] = {Fx(15, 5), Fx(15, 15), Fx(5, 15)};
    PATHOBJ_bMoveTo(po, Fx(5, 5));
    PATHOBJ_bPolyLineTo(po, in, 3);
    PATHOBJ_bCloseFigure(po);
    return po;
  };
  BRUSHOBJ* black = VxpEngCreateSolidBrush(kBlack, 0);
  // The outer square covers 20 x 20 = 400 pixels and the inner 10 x 10 = 100, so alternate mode
  // leaves 300. Clipping to x < 10 keeps 10 x 20 = 200, of which 5 x 10 = 50 are inner.
  struct Case {
    const char* name;
    FLONG mode;
    MIX mix;
    bool clipped;
    int black, inner_black;
  } cases[] = {
      {"winding", FP_WINDINGMODE, R2_COPYPEN, false, 400, 100},
      {"alternate", FP_ALTERNATEMODE, R2_COPYPEN, false, 300, 0},
      {"no-op mix", FP_WINDINGMODE, R2_NOP, false, 0, 0},
      {"clipped to the left half", FP_WINDINGMODE, R2_COPYPEN, true, 200, 50},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Canvas c;
    PATHOBJ* po = nested();
    // Built in every case but passed only when clipped is set; a null clip leaves the fill
    // unrestricted.
    CLIPOBJ* clip = EngCreateClip();
    RECTL left{0, 0, 10, 32};
    VxpEngSetClipRects(clip, 1, &left);
    ASSERT_TRUE(EngFillPath(c.bm.so(), po, k.clipped ? clip : nullptr, black, nullptr, k.mix,
                            k.mode));
    EXPECT_EQ(c.Count(kBlack), k.black);
    int inner = 0;
    for (LONG y = 5; y < 15; ++y)
      for (LONG x = 5; x < 15; ++x) inner += c.bm.Get(x, y) == kBlack;
    EXPECT_EQ(inner, k.inner_black);
    EngDeleteClip(clip);
    EngDeletePath(po);
  }
  // An inverting mix flips what it covers.
  Canvas c;
  PATHOBJ* po = Polygon({Fx(0, 0), Fx(4, 0), Fx(4, 4), Fx(0, 4)});
  // R2_NOT works from the destination alone: white 0xFFFFFF inverts to 0, which counts as kBlack,
  // over 4 x 4 = 16 pixels.
  ASSERT_TRUE(EngFillPath(c.bm.so(), po, nullptr, black, nullptr, R2_NOT, FP_ALTERNATEMODE));
  EXPECT_EQ(c.Count(kBlack), 16);
  EngDeletePath(po);
  VxpEngDeleteBrush(black);
}

TEST(EngStrokePath, CosmeticLineLightsItsRow) {
  Canvas c;
  PATHOBJ* po = EngCreatePath();
  POINTFIX end = Fx(20, 5);
  PATHOBJ_bMoveTo(po, Fx(4, 5));
  PATHOBJ_bPolyLineTo(po, &end, 1);
  BRUSHOBJ* black = VxpEngCreateSolidBrush(kBlack, 0);
  // All zero means LA_GEOMETRIC is unset and there is no dash style, so the pen is cosmetic and
  // the call gets no transform.
  LINEATTRS la{};
  ASSERT_TRUE(EngStrokePath(c.bm.so(), po, nullptr, nullptr, black, nullptr, &la, R2_COPYPEN));
  // Pixels 4 and 20 of this row are left unchecked, so the test does not fix how the line's ends
  // are treated. Rows 4 and 6 must stay white, which holds the line to one pixel thick.
  for (LONG x = 5; x < 20; ++x) EXPECT_EQ(c.bm.Get(x, 5), kBlack) << x;
  for (LONG x = 0; x < 32; ++x) {
    EXPECT_EQ(c.bm.Get(x, 4), kWhite);
    EXPECT_EQ(c.bm.Get(x, 6), kWhite);
  }
  VxpEngDeleteBrush(black);
  EngDeletePath(po);
}

TEST(EngRender, GoldenImages) {
  BRUSHOBJ* black = VxpEngCreateSolidBrush(kBlack, 0);
  BRUSHOBJ* red = VxpEngCreateSolidBrush(0xFF0000, 0x0000FF);  // BGR pixel value of red
  // Each draw keeps the engine's result before freeing its objects, so cleanup happens even when
  // the call fails.
  struct Case {
    const char* name;
    std::function<BOOL(SURFOBJ*)> draw;
  } cases[] = {
      {"fill_bezier_disc",
       [&](SURFOBJ* so) {
         // A disc of four Bezier quarters around (16, 16), radius 12.
         const double k = 12 * 0.5523;
         PATHOBJ* po = EngCreatePath();
         PATHOBJ_bMoveTo(po, Fx(28, 16));
         // Three points per quarter: two controls and an end. With k about 6.63 the first control
         // is (28, 22.63), and the last point returns to the start.
         POINTFIX q[12] = {Fx(28, 16 + k), Fx(16 + k, 28), Fx(16, 28), Fx(16 - k, 28),
                           Fx(4, 16 + k),  Fx(4, 16),      Fx(4, 16 - k), Fx(16 - k, 4),
                           Fx(16, 4),      Fx(16 + k, 4),  Fx(28, 16 - k), Fx(28, 16)};
         PATHOBJ_bPolyBezierTo(po, q, 12);
         PATHOBJ_bCloseFigure(po);
         BOOL ok = EngFillPath(so, po, nullptr, red, nullptr, R2_COPYPEN, FP_WINDINGMODE);
         EngDeletePath(po);
         return ok;
       }},
      {"fill_star_alternate_clipped",
       [&](SURFOBJ* so) {
         // Joining every second corner makes the edges cross, so alternate mode leaves the central
         // pentagon empty.
         PATHOBJ* po = Polygon({Fx(16, 2), Fx(24.5, 29), Fx(2, 12), Fx(30, 12), Fx(7.5, 29)});
         CLIPOBJ* clip = EngCreateClip();
         // Rows 14 to 17 fall between the parts and stay white, as does x >= 20 in the lower one.
         RECTL parts[2] = {{0, 0, 32, 14}, {0, 18, 20, 32}};
         VxpEngSetClipRects(clip, 2, parts);
         BOOL ok = EngFillPath(so, po, clip, black, nullptr, R2_COPYPEN, FP_ALTERNATEMODE);
         EngDeleteClip(clip);
         EngDeletePath(po);
         return ok;
       }},
      {"stroke_wide_round_caps",
       [&](SURFOBJ* so) {
         PATHOBJ* po = EngCreatePath();
         POINTFIX pts[2] = {Fx(26, 8), Fx(26, 26)};
         PATHOBJ_bMoveTo(po, Fx(6, 6));
         PATHOBJ_bPolyLineTo(po, pts, 2);
         LINEATTRS la{};
         la.fl = LA_GEOMETRIC;
         la.iJoin = JOIN_ROUND;
         la.iEndCap = ENDCAP_ROUND;
         // A geometric pen takes its width from the float member, in world units; the identity
         // transform makes that 5 pixels.
         la.elWidth.e = 5;
         la.eMiterLimit = 10;
         XFORML id{1, 0, 0, 1, 0, 0};
         XFORMOBJ* xo = VxpEngCreateXform(&id);
         BOOL ok = EngStrokePath(so, po, nullptr, xo, black, nullptr, &la, R2_COPYPEN);
         VxpEngDeleteXform(xo);
         EngDeletePath(po);
         return ok;
       }},
      {"stroke_dashed_and_filled",
       [&](SURFOBJ* so) {
         PATHOBJ* po = Polygon({Fx(4, 4), Fx(28, 4), Fx(28, 28), Fx(4, 28)});
         // Dash 4, gap 2: each side of 24 holds four whole periods, so a dash starts at every
         // corner. pstyle points at this array, which must live until the call returns.
         FLOAT_LONG style[2];
         style[0].e = 4;
         style[1].e = 2;
         LINEATTRS la{};
         la.fl = LA_GEOMETRIC | LA_STYLED;
         la.iJoin = JOIN_MITER;
         la.iEndCap = ENDCAP_BUTT;
         la.elWidth.e = 2;
         la.eMiterLimit = 10;
         la.cstyle = 2;
         la.pstyle = style;
         XFORML id{1, 0, 0, 1, 0, 0};
         XFORMOBJ* xo = VxpEngCreateXform(&id);
         BOOL ok = EngStrokeAndFillPath(so, po, nullptr, xo, black, &la, red, nullptr,
                                        R2_COPYPEN, FP_ALTERNATEMODE);
         VxpEngDeleteXform(xo);
         EngDeletePath(po);
         return ok;
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Canvas c;
    ASSERT_TRUE(k.draw(c.bm.so()));
    CheckGolden(c.bm, k.name);
  }
  VxpEngDeleteBrush(black);
  VxpEngDeleteBrush(red);
}
