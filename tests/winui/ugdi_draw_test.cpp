// User-mode drawing on a memory context, checked by its pixels: rectangle fills, shapes with
// pen and brush, polygon fill modes, lines without their last point, paths, focus rectangles,
// origins, clipping and saved states.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/winui/ugdi_support.h"

namespace {

using namespace ugdi_test;

TEST(UgdiFill, FillRectCoversLeftAndTopEdgesOnly) {
  Canvas c;
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{2, 3, 6, 5};
  EXPECT_TRUE(FillRect(c.dc(), &r, red));
  EXPECT_EQ(c.Row(3, 0, 8), "WWRRRRWW");
  EXPECT_EQ(c.Column(2, 0, 7), "WWWRRWW");
  // A system colour index + 1 stands for its brush.
  RECT s{10, 10, 12, 12};
  EXPECT_TRUE(FillRect(c.dc(), &s, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)));
  EXPECT_EQ(c.At(10, 10), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(c.At(12, 12), kWhite);
  EXPECT_FALSE(FillRect(c.dc(), &r, reinterpret_cast<HBRUSH>(0x7777)));  // no such brush
  DeleteObject(red);
}

TEST(UgdiFill, FrameRectAndInvertRect) {
  Canvas c;
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RECT r{1, 1, 6, 5};
  EXPECT_TRUE(FrameRect(c.dc(), &r, black));
  EXPECT_EQ(c.Row(1, 0, 7), "WKKKKKW");
  EXPECT_EQ(c.Row(2, 0, 7), "WKWWWKW");
  EXPECT_EQ(c.Row(4, 0, 7), "WKKKKKW");
  EXPECT_EQ(c.Row(5, 0, 7), "WWWWWWW");
  RECT i{0, 2, 3, 3};
  EXPECT_TRUE(InvertRect(c.dc(), &i));
  EXPECT_EQ(c.Row(2, 0, 7), "KWKWWKW");
}

TEST(UgdiShape, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
  Canvas c;
  HPEN pen = CreatePen(PS_SOLID, 1, kBlack);
  HBRUSH brush = CreateSolidBrush(kRed);
  HGDIOBJ old_pen = SelectObject(c.dc(), pen), old_brush = SelectObject(c.dc(), brush);
  EXPECT_TRUE(Rectangle(c.dc(), 2, 2, 8, 6));
  // Outline on columns 2 and 7, rows 2 and 5; inside red; nothing at 8 or 6.
  EXPECT_EQ(c.Row(2, 0, 10), "WWKKKKKKWW");
  EXPECT_EQ(c.Row(3, 0, 10), "WWKRRRRKWW");
  EXPECT_EQ(c.At(2, 3), kBlack);
  EXPECT_EQ(c.At(7, 3), kBlack);
  EXPECT_EQ(c.Row(5, 0, 10), "WWKKKKKKWW");
  EXPECT_EQ(c.Row(6, 0, 10), "WWWWWWWWWW");
  // A null pen: the brush alone, one pixel smaller on the right and bottom.
  SelectObject(c.dc(), GetStockObject(NULL_PEN));
  EXPECT_TRUE(Rectangle(c.dc(), 20, 20, 24, 23));
  EXPECT_EQ(c.Row(20, 19, 25), "WRRRWW");
  EXPECT_EQ(c.Column(20, 19, 24), "WRRWW");
  SelectObject(c.dc(), old_pen);
  SelectObject(c.dc(), old_brush);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(brush));
}

TEST(UgdiShape, PolygonFillModes) {
  // A five-pointed star drawn in one stroke: its centre is covered twice.
  const POINT star[5] = {{30, 2}, {48, 56}, {2, 22}, {58, 22}, {12, 56}};
  struct Case {
    int mode;
    COLORREF centre;
  } cases[] = {{ALTERNATE, kWhite}, {WINDING, kBlack}};
  for (const Case& k : cases) {
    Canvas c;
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(SetPolyFillMode(c.dc(), k.mode), ALTERNATE);
    EXPECT_TRUE(Polygon(c.dc(), star, 5));
    EXPECT_EQ(c.At(30, 32), k.centre) << k.mode;
    EXPECT_EQ(c.At(30, 8), kBlack) << k.mode;   // a point of the star
    EXPECT_EQ(c.At(4, 50), kWhite) << k.mode;   // outside
  }
  Canvas c;
  EXPECT_FALSE(Polygon(c.dc(), star, 1));
  EXPECT_FALSE(Polygon(c.dc(), nullptr, 3));
}

TEST(UgdiLine, LineToLeavesOutItsLastPoint) {
  struct Case {
    POINT from, to;
    POINT last_in, first_out;
  } cases[] = {
      {{2, 5}, {10, 5}, {9, 5}, {10, 5}},    // right
      {{10, 7}, {2, 7}, {3, 7}, {2, 7}},     // left
      {{4, 1}, {4, 9}, {4, 8}, {4, 9}},      // down
      {{2, 20}, {8, 26}, {7, 25}, {8, 26}},  // diagonal
  };
  for (const Case& k : cases) {
    Canvas c;
    EXPECT_TRUE(MoveToEx(c.dc(), k.from.x, k.from.y, nullptr));
    EXPECT_TRUE(LineTo(c.dc(), k.to.x, k.to.y));
    EXPECT_EQ(c.At(k.from.x, k.from.y), kBlack);
    EXPECT_EQ(c.At(k.last_in.x, k.last_in.y), kBlack) << k.to.x << "," << k.to.y;
    EXPECT_EQ(c.At(k.first_out.x, k.first_out.y), kWhite) << k.to.x << "," << k.to.y;
    POINT cp;
    EXPECT_TRUE(GetCurrentPositionEx(c.dc(), &cp));
    EXPECT_EQ(cp.x, k.to.x);
    EXPECT_EQ(cp.y, k.to.y);
  }
  // The next segment starts where the last one stopped short: no gap at the corner.
  Canvas c;
  MoveToEx(c.dc(), 2, 2, nullptr);
  LineTo(c.dc(), 6, 2);
  LineTo(c.dc(), 6, 6);
  EXPECT_EQ(c.Row(2, 0, 8), "WWKKKKKW");
  EXPECT_EQ(c.Column(6, 0, 8), "WWKKKKWW");
}

TEST(UgdiLine, XorPenDrawnTwiceLeavesNothing) {
  Canvas c;
  SetROP2(c.dc(), R2_XORPEN);
  SelectObject(c.dc(), GetStockObject(WHITE_PEN));
  for (int i = 0; i < 2; ++i) {
    MoveToEx(c.dc(), 1, 3, nullptr);
    LineTo(c.dc(), 20, 3);
    if (i == 0) {
      EXPECT_EQ(c.At(5, 3), kBlack);
    }
  }
  EXPECT_EQ(c.Ink().right, 0);
}

TEST(UgdiShape, EllipseStaysInItsBox) {
  Canvas c;
  SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
  EXPECT_TRUE(Ellipse(c.dc(), 10, 20, 40, 30));
  RECT ink = c.Ink();
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 40);
  EXPECT_GE(ink.top, 20);
  EXPECT_LE(ink.bottom, 30);
  EXPECT_EQ(c.At(25, 25), kBlack);
  EXPECT_EQ(c.At(10, 20), kWhite);  // the box's corner is outside the ellipse
}

TEST(UgdiShape, ArcDrawsOnlyItsPart) {
  Canvas c;
  // The upper half: counter-clockwise from the right end to the left end.
  EXPECT_TRUE(Arc(c.dc(), 10, 10, 51, 51, 60, 30, 0, 30));
  RECT ink = c.Ink();
  EXPECT_LE(ink.bottom, 32);
  EXPECT_LE(ink.top, 11);
  EXPECT_EQ(c.At(30, 10), kBlack);
}

TEST(UgdiPath, FillAndStrokeARecordedPath) {
  Canvas c;
  EXPECT_FALSE(StrokePath(c.dc()));  // no path yet
  EXPECT_FALSE(EndPath(c.dc()));
  SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
  EXPECT_TRUE(BeginPath(c.dc()));
  EXPECT_TRUE(Rectangle(c.dc(), 5, 5, 15, 15));
  EXPECT_EQ(c.Ink().right, 0);  // recorded, not drawn
  EXPECT_FALSE(FillPath(c.dc()));  // still open
  EXPECT_TRUE(EndPath(c.dc()));
  EXPECT_TRUE(FillPath(c.dc()));
  EXPECT_EQ(c.At(8, 8), kBlack);
  EXPECT_FALSE(FillPath(c.dc()));  // used up
  // A figure of lines, stroked.
  BeginPath(c.dc());
  MoveToEx(c.dc(), 30, 30, nullptr);
  LineTo(c.dc(), 40, 30);
  LineTo(c.dc(), 40, 40);
  CloseFigure(c.dc());
  EndPath(c.dc());
  EXPECT_TRUE(StrokePath(c.dc()));
  EXPECT_EQ(c.At(35, 30), kBlack);
  EXPECT_EQ(c.At(40, 35), kBlack);
  EXPECT_EQ(c.At(35, 35), kBlack);  // the closing diagonal
  EXPECT_EQ(c.At(32, 38), kWhite);
}

TEST(UgdiFill, FocusRectTwiceRestores) {
  Canvas c;
  RECT r{3, 3, 20, 12};
  EXPECT_TRUE(DrawFocusRect(c.dc(), &r));
  EXPECT_NE(c.Ink().right, 0);
  RECT ink = c.Ink();
  EXPECT_GE(ink.left, 3);
  EXPECT_LE(ink.right, 20);
  EXPECT_NE(c.At(3, 3), c.At(4, 3));  // dotted
  EXPECT_TRUE(DrawFocusRect(c.dc(), &r));
  EXPECT_EQ(c.Ink().right, 0);
}

TEST(UgdiFill, DrawEdgeSunkenAndAdjust) {
  Canvas c;
  RECT r{2, 2, 12, 12};
  EXPECT_TRUE(DrawEdge(c.dc(), &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_MIDDLE));
  EXPECT_EQ(r.left, 4);
  EXPECT_EQ(r.bottom, 10);
  EXPECT_EQ(c.At(5, 2), GetSysColor(COLOR_BTNSHADOW));      // outer top
  EXPECT_EQ(c.At(5, 3), GetSysColor(COLOR_3DDKSHADOW));     // inner top
  EXPECT_EQ(c.At(5, 11), GetSysColor(COLOR_BTNHIGHLIGHT));  // outer bottom
  EXPECT_EQ(c.At(6, 6), GetSysColor(COLOR_BTNFACE));        // middle
}

TEST(UgdiState, ViewportAndWindowOriginsMoveDrawing) {
  Canvas c;
  POINT prev{9, 9};
  EXPECT_TRUE(SetViewportOrgEx(c.dc(), 10, 5, &prev));
  EXPECT_EQ(prev.x, 0);
  SetPixel(c.dc(), 1, 1, kRed);
  SetViewportOrgEx(c.dc(), 0, 0, nullptr);
  EXPECT_EQ(c.At(11, 6), kRed);
  SetWindowOrgEx(c.dc(), 4, 4, nullptr);
  HBRUSH red = CreateSolidBrush(kBlue);
  RECT r{4, 4, 6, 6};
  FillRect(c.dc(), &r, red);
  SetWindowOrgEx(c.dc(), 0, 0, nullptr);
  EXPECT_EQ(c.At(0, 0), kBlue);
  EXPECT_EQ(c.At(2, 2), kWhite);
  DeleteObject(red);
}

TEST(UgdiState, SaveAndRestoreBringBackEverything) {
  Canvas c;
  HPEN red_pen = CreatePen(PS_SOLID, 1, kRed);
  SetTextColor(c.dc(), kBlue);
  EXPECT_EQ(SaveDC(c.dc()), 1);
  SelectObject(c.dc(), red_pen);
  SetTextColor(c.dc(), kRed);
  SetBkMode(c.dc(), TRANSPARENT);
  SetViewportOrgEx(c.dc(), 3, 3, nullptr);
  IntersectClipRect(c.dc(), 0, 0, 2, 2);
  EXPECT_EQ(SaveDC(c.dc()), 2);
  EXPECT_FALSE(DeleteObject(red_pen));  // selected, and kept by a saved state
  EXPECT_FALSE(RestoreDC(c.dc(), 3));   // no such level
  EXPECT_TRUE(RestoreDC(c.dc(), -2));   // two back: the first
  EXPECT_EQ(GetTextColor(c.dc()), kBlue);
  EXPECT_EQ(GetBkMode(c.dc()), OPAQUE);
  POINT vp;
  GetViewportOrgEx(c.dc(), &vp);
  EXPECT_EQ(vp.x, 0);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc(), &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 64);
  EXPECT_NE(GetCurrentObject(c.dc(), OBJ_PEN), static_cast<HGDIOBJ>(red_pen));
  EXPECT_FALSE(RestoreDC(c.dc(), -1));  // nothing saved any more
  EXPECT_TRUE(DeleteObject(red_pen));   // nothing holds it now
}

TEST(UgdiClip, RegionsLimitDrawing) {
  Canvas c;
  HRGN rgn = CreateRectRgn(10, 10, 20, 20);
  EXPECT_EQ(SelectClipRgn(c.dc(), rgn), SIMPLEREGION);
  EXPECT_EQ(ExcludeClipRect(c.dc(), 12, 12, 14, 14), COMPLEXREGION);
  RECT all{0, 0, 64, 64};
  FillRect(c.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // Outside the clip nothing is drawn, nor can it be read through this context.
  EXPECT_EQ(c.Row(12, 8, 22), "--KK--KKKKKK--");
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc(), &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.bottom, 20);
  EXPECT_EQ(GetPixel(c.dc(), 5, 5), CLR_INVALID);  // outside the clip
  EXPECT_EQ(SelectClipRgn(c.dc(), nullptr), SIMPLEREGION);
  EXPECT_EQ(c.Row(12, 8, 22), "WWKKWWKKKKKKWW");
  EXPECT_EQ(c.At(9, 9), kWhite);
  // The region is the caller's: changing it later leaves the selected clip alone.
  SelectClipRgn(c.dc(), rgn);
  SetRectRgn(rgn, 0, 0, 1, 1);
  GetClipBox(c.dc(), &box);
  EXPECT_EQ(box.left, 10);
  EXPECT_TRUE(DeleteObject(rgn));
}

TEST(UgdiClip, RegionArithmetic) {
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15);
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode, kind;
    POINT in, out;
  } cases[] = {{RGN_AND, SIMPLEREGION, {7, 7}, {2, 2}},
               {RGN_OR, COMPLEXREGION, {12, 12}, {12, 2}},
               {RGN_XOR, COMPLEXREGION, {2, 2}, {7, 7}},
               {RGN_DIFF, COMPLEXREGION, {2, 7}, {7, 7}},
               {RGN_COPY, SIMPLEREGION, {2, 2}, {12, 12}}};
  for (const Case& k : cases) {
    EXPECT_EQ(CombineRgn(r, a, b, k.mode), k.kind) << k.mode;
    EXPECT_TRUE(PtInRegion(r, k.in.x, k.in.y)) << k.mode;
    EXPECT_FALSE(PtInRegion(r, k.out.x, k.out.y)) << k.mode;
  }
  EXPECT_EQ(OffsetRgn(a, 100, 0), SIMPLEREGION);
  EXPECT_EQ(CombineRgn(r, a, b, RGN_AND), NULLREGION);
  EXPECT_EQ(CombineRgn(r, a, reinterpret_cast<HRGN>(0x1234), RGN_OR), RGN_ERROR);
  for (HRGN h : {a, b, r}) DeleteObject(h);
}

TEST(UgdiClip, PatBltHonoursTheClipAndRejectsSourceRops) {
  Canvas c;
  IntersectClipRect(c.dc(), 0, 0, 4, 64);
  EXPECT_TRUE(PatBlt(c.dc(), 0, 0, 8, 1, BLACKNESS));
  EXPECT_EQ(c.Row(0, 0, 8), "KKKK----");
  EXPECT_FALSE(PatBlt(c.dc(), 0, 0, 8, 1, SRCCOPY));
}

}  // namespace
