// Paths as printer commands: the path records, the split of closed strokes, the hooks' order of
// state commands and their answers, and the bounds every path writer keeps. Commands are read
// back through the job decoder's checks, so each one is also a well-formed command.
#include "gr64/gr_path.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gr64/gr_document.h"
#include "gr64/gr_encode.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_state.h"
#include "gr64/gr_stream.h"
#include "tests/render/draw_support.h"
#include "tools/jobdecode/jd_reader.h"
#include "vxp/eng.h"

namespace vrax_render_test {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr BOOL kDdiError = static_cast<BOOL>(DDI_ERROR);
constexpr MIX kCopyPen = R2_COPYPEN | R2_COPYPEN << 8;

// A figure in whole pixels: a start point, runs of lines or Beziers, closed or open.
struct Run {
  bool bezier;
  std::vector<POINTL> points;
};
struct Figure {
  POINTL start;
  std::vector<Run> runs;
  bool closed;
};

Figure Rect(LONG l, LONG t, LONG r, LONG b) {
  return {{l, t}, {{false, {{r, t}, {r, b}, {l, b}}}}, true};
}

POINTFIX Fix(POINTL p) { return {p.x * 16, p.y * 16}; }

struct PathDeleter {
  void operator()(PATHOBJ* p) const { EngDeletePath(p); }
};
using Path = std::unique_ptr<PATHOBJ, PathDeleter>;

Path MakePath(const std::vector<Figure>& figures) {
  Path path(EngCreatePath());
  for (const Figure& f : figures) {
    EXPECT_TRUE(PATHOBJ_bMoveTo(path.get(), Fix(f.start)));
    for (const Run& r : f.runs) {
      std::vector<POINTFIX> pts;
      for (POINTL p : r.points) pts.push_back(Fix(p));
      ULONG n = static_cast<ULONG>(pts.size());
      EXPECT_TRUE(r.bezier ? PATHOBJ_bPolyBezierTo(path.get(), pts.data(), n)
                           : PATHOBJ_bPolyLineTo(path.get(), pts.data(), n));
    }
    if (f.closed) {
      EXPECT_TRUE(PATHOBJ_bCloseFigure(path.get()));
    }
  }
  return path;
}

uint32_t U32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
int32_t I32(const Bytes& b, size_t at) { return static_cast<int32_t>(U32(b, at)); }

// A path command's header fields and its records as i32 words (counts, tags, 28.4 points).
struct PathCmd {
  uint8_t opcode, flags;
  uint32_t length, estimate;
  std::vector<int32_t> bounds, records;
};
PathCmd ReadPath(const Bytes& c) {
  PathCmd p{c[0], c[2], U32(c, 4), U32(c, 24), {}, {}};
  for (size_t at = 8; at < 24; at += 4) p.bounds.push_back(I32(c, at));
  for (size_t at = kGrPathHeaderBytes; at + 4 <= c.size(); at += 4) p.records.push_back(I32(c, at));
  return p;
}
bool IsPath(const Bytes& c) { return c[0] == kGrCmdPathCurves || c[0] == kGrCmdPathLines; }

class PathTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    if (HasFatalFailure()) return;
    pdev_->resolution = 600;
    surface_.dhpdev = pdev_;
    GrResetCommandBuffer(&pdev_->writer);
    xform_ = eng_.Scale(1, 1);
    black_ = eng_.Solid(0x000000, 0x000000);
    blue_ = eng_.Solid(0x0000FF, 0xFF0000);
    cosmetic_.elWidth.l = 1;
    cosmetic_.eMiterLimit = 10;
  }

  std::vector<Bytes> PathCommands() const {
    std::vector<Bytes> out;
    for (Bytes& c : Commands())
      if (IsPath(c)) out.push_back(std::move(c));
    return out;
  }
  BOOL Stroke(PATHOBJ* path, BRUSHOBJ* brush, LINEATTRS* line, CLIPOBJ* clip = nullptr) {
    return DrvStrokePath(&surface_, path, clip, xform_, brush, nullptr, line, kCopyPen);
  }
  BOOL Fill(PATHOBJ* path, BRUSHOBJ* brush, FLONG options = FP_ALTERNATEMODE,
            CLIPOBJ* clip = nullptr) {
    return DrvFillPath(&surface_, path, clip, brush, nullptr, kCopyPen, options);
  }
  BOOL Both(PATHOBJ* path, BRUSHOBJ* stroke, BRUSHOBJ* fill, FLONG options = FP_ALTERNATEMODE,
            CLIPOBJ* clip = nullptr) {
    return DrvStrokeAndFillPath(&surface_, path, clip, xform_, stroke, &cosmetic_, fill, nullptr,
                                kCopyPen, options);
  }

  SURFOBJ surface_{};
  XFORMOBJ* xform_ = nullptr;
  BRUSHOBJ* black_ = nullptr;
  BRUSHOBJ* blue_ = nullptr;
  LINEATTRS cosmetic_{};
};

const std::vector<Figure> kTwoRects = {Rect(10, 20, 110, 70), Rect(200, 20, 300, 70)};

// The records of one closed rectangle subpath: 3 segments, start, three line points (28.4).
std::vector<int32_t> RectRecords(LONG l, LONG t, LONG r, LONG b) {
  return {3, l * 16, t * 16, 0, r * 16, t * 16, 0, r * 16, b * 16, 0, l * 16, b * 16};
}

TEST_F(PathTest, PathCommandsCarryTheRecordsTheCountsAndTheEstimate) {
  struct Case {
    const char* name;
    std::vector<Figure> figures;
    uint8_t kind;
    std::vector<PathCmd> expected;
  };
  std::vector<int32_t> both = RectRecords(10, 20, 110, 70);
  for (int32_t v : RectRecords(200, 20, 300, 70)) both.push_back(v);
  const std::vector<int32_t> bounds = {10, 20, 300, 70};
  const Figure bezier = {{0, 0}, {{true, {{10, 0}, {20, 10}, {20, 20}}}}, false};
  const Figure curvy = {{1, 2},
                        {{true, {{3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14}}},
                         {false, {{15, 16}}}},
                        false};
  const Case cases[] = {
      // A closed stroke goes one figure a command, each with the whole path's bounds.
      {"stroke of two closed rectangles",
       kTwoRects,
       kGrPathStroke,
       {{18, 0x08, 76, 12, bounds, RectRecords(10, 20, 110, 70)},
        {18, 0x08, 76, 12, bounds, RectRecords(200, 20, 300, 70)}}},
      {"fill alternate", kTwoRects, kGrPathFillAlternate, {{18, 0x19, 124, 25, bounds, both}}},
      {"fill winding", kTwoRects, kGrPathFillWinding, {{18, 0x1A, 124, 25, bounds, both}}},
      {"stroke and fill", kTwoRects, kGrPathBothWinding, {{18, 0x1C, 124, 25, bounds, both}}},
      {"clip path", kTwoRects, kGrPathClip, {{18, 0x1D, 124, 25, bounds, both}}},
      // Open figures are stroked in one command.
      {"stroke of two open figures",
       {{{0, 0}, {{false, {{5, 0}}}}, false}, {{0, 5}, {{false, {{5, 5}}}}, false}},
       kGrPathStroke,
       {{18, 0x10, 76, 13, {0, 0, 5, 5}, {1, 0, 0, 0, 80, 0, 1, 0, 80, 0, 80, 80}}}},
      {"one Bezier of four points",
       {bezier},
       kGrPathStroke,
       {{17, 0x00, 68, 10, {0, 0, 20, 20}, {1, 0, 0, 1, 160, 0, 320, 160, 320, 320}}}},
      {"two Beziers then a line",
       {curvy},
       kGrPathFillAlternate,
       {{17, 0x01, 108, 20, {1, 2, 15, 16},
         {3, 16, 32, 1, 48, 64, 80, 96, 112, 128, 1, 144, 160, 176, 192, 208, 224, 0, 240, 256}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrResetCommandBuffer(&pdev_->writer);
    Path path = MakePath(c.figures);
    ASSERT_NE(GrSendPath(pdev_, path.get(), c.kind), nullptr);
    std::vector<Bytes> cmds = Commands();
    ASSERT_EQ(cmds.size(), c.expected.size());
    for (size_t i = 0; i < cmds.size(); ++i) {
      PathCmd got = ReadPath(cmds[i]);
      const PathCmd& want = c.expected[i];
      EXPECT_EQ(got.opcode, want.opcode);
      EXPECT_EQ(got.flags, want.flags);
      EXPECT_EQ(got.length, want.length);
      EXPECT_EQ(got.length, cmds[i].size());
      EXPECT_EQ(got.estimate, want.estimate);
      EXPECT_EQ(got.bounds, want.bounds);
      EXPECT_EQ(got.records, want.records);
    }
  }
}

TEST_F(PathTest, ASplitStrokeKeepsTheCurveOpcodeAfterTheFirstCurve) {
  // Line-only, then curved, then line-only again: 18, 17, 17.
  Figure curved = {{0, 0}, {{true, {{1, 1}, {2, 2}, {3, 0}}}}, true};
  Path path = MakePath({Rect(0, 0, 4, 4), curved, Rect(8, 8, 9, 9)});
  ASSERT_NE(GrSendPath(pdev_, path.get(), kGrPathStroke), nullptr);
  // Split by the length fields alone: the decoder takes a 17 without a curve for a fault.
  const Bytes held = Held();
  std::vector<Bytes> cmds;
  for (size_t at = 0; at < held.size();) {
    const uint32_t n = U32(held, at + 4);
    ASSERT_GE(n, kGrPathHeaderBytes);
    ASSERT_LE(at + n, held.size());
    cmds.emplace_back(held.begin() + static_cast<ptrdiff_t>(at),
                      held.begin() + static_cast<ptrdiff_t>(at + n));
    at += n;
  }
  ASSERT_EQ(cmds.size(), 3u);
  EXPECT_EQ(cmds[0][0], kGrCmdPathLines);
  EXPECT_EQ(cmds[1][0], kGrCmdPathCurves);
  EXPECT_EQ(cmds[2][0], kGrCmdPathCurves);
  EXPECT_EQ(ReadPath(cmds[1]).estimate, 10u);  // one subpath: no extra-subpath terms
}

TEST_F(PathTest, OutlineRecordsAreShiftedAndLedByTheEstimate) {
  Path path = MakePath({{{1, 2}, {{false, {{3, 4}}}, {true, {{5, 6}, {7, 8}, {9, 10}}}}, true}});
  uint32_t size = 0;
  uint8_t* buffer = GrAllocPathBuffer(pdev_, path->cCurves, &size);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(size, 40u * 2 + 16);
  int closed = 0;
  uint32_t n = GrPathRecords(pdev_, path.get(), &closed, buffer, 16, 32, size);
  ASSERT_EQ(n, 4u + 12 + 12 + 28);
  Bytes out(buffer, buffer + n);
  std::vector<int32_t> words;
  for (size_t at = 0; at < n; at += 4) words.push_back(I32(out, at));
  EXPECT_EQ(words, (std::vector<int32_t>{3 + 7 + 3, 2, 32, 64, 0, 64, 96, 1, 96, 128, 128, 160,
                                         160, 192}));
  EXPECT_EQ(closed, 1);
  // A buffer short of the last point's bytes, and a run of no points, give nothing.
  EXPECT_EQ(GrPathRecords(pdev_, path.get(), &closed, buffer, 0, 0, n - 4), 0u);
  PATHOBJ* empty = EngCreatePath();
  EXPECT_EQ(GrPathRecords(pdev_, empty, &closed, buffer, 0, 0, size), 0u);
  EngDeletePath(empty);
  GrPoolFree(pdev_->pool, buffer);
}

// A path whose records need more than its curve count reserved fails whole: nothing of it is
// left after the commands before it.
TEST_F(PathTest, APathLargerThanItsReservationFailsAndLeavesNothing) {
  Path before = MakePath({Rect(0, 0, 1, 1)});
  ASSERT_NE(GrSendPath(pdev_, before.get(), kGrPathFillAlternate), nullptr);
  const Bytes held = Held();
  // Three figures of a start point alone: no curves (40 bytes reserved), 64 bytes of records.
  Path starts(EngCreatePath());
  for (LONG x : {1, 2, 3}) {
    ASSERT_TRUE(PATHOBJ_bMoveTo(starts.get(), Fix({x, x})));
    ASSERT_TRUE(PATHOBJ_bCloseFigure(starts.get()));
  }
  ASSERT_EQ(starts->cCurves, 0u);
  // A curve count lower than the records say.
  Path low = MakePath(kTwoRects);
  low->cCurves = 1;
  for (PATHOBJ* p : {starts.get(), low.get()}) {
    for (uint8_t kind : {kGrPathStroke, kGrPathFillAlternate}) {
      SCOPED_TRACE(kind);
      EXPECT_EQ(GrSendPath(pdev_, p, kind), nullptr);
      EXPECT_EQ(Held(), held);
    }
  }
  EXPECT_EQ(Fill(starts.get(), blue_), FALSE);
  EXPECT_TRUE(PathCommands().size() == 1) << "only the first rectangle";
}

TEST_F(PathTest, WritersStopAtTheirLimit) {
  POINTFIX pts[4] = {{0, 0}, {16, 16}, {32, 0}, {48, 16}};
  uint8_t buffer[128] = {};
  // Four points are a start and one Bezier, but not Beziers on their own.
  PATHDATA curve{PD_BEZIERS, 4, pts};
  EXPECT_EQ(GrPutBezierPoints(pdev_, buffer, curve, 0, 0, 0, buffer + 128), nullptr);
  // Start (12) + one Bezier (28) = 40 bytes: a limit of 36 refuses, 40 takes it.
  EXPECT_EQ(GrPutBezierPoints(pdev_, buffer, curve, 1, 0, 0, buffer + 36), nullptr);
  EXPECT_EQ(GrPutBezierPoints(pdev_, buffer, curve, 1, 0, 0, buffer + 40), buffer + 40);
  // Start (12) + three line points (36) = 48 bytes.
  PATHDATA lines{PD_BEGINSUBPATH, 4, pts};
  EXPECT_EQ(GrPutLinePoints(pdev_, buffer, lines, 0, 1, 0, 0, buffer + 44), nullptr);
  EXPECT_EQ(GrPutLinePoints(pdev_, buffer, lines, 0, 1, 0, 0, buffer + 48), buffer + 48);
  PATHDATA nothing{PD_BEGINSUBPATH, 0, pts};
  EXPECT_EQ(GrPutLinePoints(pdev_, buffer, nothing, 0, 1, 0, 0, buffer + 128), nullptr);
}

TEST_F(PathTest, ACurveCountBeyondTheLargestReservationIsRefusedBeforeAnyAllocation) {
  // The first count past the largest reservation, and one whose 40 bytes a curve wrap 32 bits.
  for (ULONG curves : {static_cast<ULONG>(kGrMaxReservation / 40 + 1), 107374183u}) {
    SCOPED_TRACE(curves);
    const uint32_t blocks = GrPoolCountBlocks(pdev_->pool);
    uint32_t size = 0;
    EXPECT_EQ(GrReservePath(pdev_, curves, &size), nullptr);
    EXPECT_EQ(GrAllocPathBuffer(pdev_, curves, &size), nullptr);
    Path huge = MakePath({Rect(0, 0, 1, 1)});
    huge->cCurves = curves;
    EXPECT_EQ(GrSendPath(pdev_, huge.get(), kGrPathFillAlternate), nullptr);
    EXPECT_TRUE(Held().empty());
    EXPECT_EQ(GrPoolCountBlocks(pdev_->pool), blocks);
  }
}

TEST_F(PathTest, EveryHookAnswersAtOnceForABadPdevTheSkipSwitchOrAFailedWrite) {
  Path path = MakePath(kTwoRects);
  uint64_t junk[8] = {};
  SURFOBJ foreign{};
  foreign.dhpdev = junk;
  struct Case {
    const char* name;
    SURFOBJ* surface;
    uint32_t skip, flags;
    BOOL answer;
    DWORD error;  // 0: not looked at
  };
  const Case cases[] = {
      {"null surface", nullptr, 0, 0, kDdiError, ERROR_INVALID_PARAMETER},
      {"not a PDEV", &foreign, 0, 0, kDdiError, ERROR_INVALID_PARAMETER},
      {"skip drawing", &surface_, 1, 0, TRUE, 0},
      {"a write failed", &surface_, 0, kGrFlagWriteFailed, FALSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pdev_->skipDrawingSwitch = c.skip;
    pdev_->flags = (pdev_->flags & ~kGrFlagWriteFailed) | c.flags;
    const BOOL answers[] = {
        DrvStrokePath(c.surface, path.get(), nullptr, xform_, black_, nullptr, &cosmetic_,
                      kCopyPen),
        DrvFillPath(c.surface, path.get(), nullptr, blue_, nullptr, kCopyPen, FP_ALTERNATEMODE),
        DrvStrokeAndFillPath(c.surface, path.get(), nullptr, xform_, black_, &cosmetic_, blue_,
                             nullptr, kCopyPen, FP_ALTERNATEMODE)};
    for (BOOL answer : answers) EXPECT_EQ(answer, c.answer);
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_TRUE(Held().empty());
  }
}

TEST_F(PathTest, HooksStrokeClosedRectanglesOneCommandEachAndFillThemInOne) {
  Path path = MakePath(kTwoRects);
  struct Case {
    const char* name;
    int hook;  // 0 stroke, 1 fill, 2 stroke and fill
    FLONG options;
    std::vector<int> flags;  // of the path commands
  };
  const Case cases[] = {
      {"stroke", 0, 0, {0x08, 0x08}},
      {"fill alternate", 1, FP_ALTERNATEMODE, {0x19}},
      {"fill winding", 1, FP_WINDINGMODE, {0x1A}},
      {"stroke and fill alternate", 2, FP_ALTERNATEMODE, {0x1B}},
      {"stroke and fill winding", 2, FP_WINDINGMODE, {0x1C}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrResetCommandBuffer(&pdev_->writer);
    BOOL answer = c.hook == 0   ? Stroke(path.get(), black_, &cosmetic_)
                  : c.hook == 1 ? Fill(path.get(), blue_, c.options)
                                : Both(path.get(), black_, blue_, c.options);
    EXPECT_EQ(answer, TRUE);
    std::vector<int> flags;
    for (const Bytes& cmd : PathCommands()) {
      EXPECT_EQ(cmd[0], kGrCmdPathLines);
      flags.push_back(cmd[2]);
    }
    EXPECT_EQ(flags, c.flags);
  }
}

// A pattern brush realised by a test realiser: a one-colour 16 x 16 pattern.
BOOL RealiseOneColourPattern(BRUSHOBJ* bo, void*) {
  constexpr ULONG kBytes = 16 * 16 / 8;
  auto* block = static_cast<uint8_t*>(BRUSHOBJ_pvAllocRbrush(bo, offsetof(GrBrush, bits) + kBytes));
  if (!block) return FALSE;
  auto* b = reinterpret_cast<GrBrush*>(block);
  b->kind = kGrBrushOneColour;
  b->bitsPerPixel = 1;
  b->patternSize = 16;
  b->color1 = 0x0000FF;
  b->color2 = 0xFFFFFF;
  std::memset(block + offsetof(GrBrush, bits), 0xA5, kBytes);
  return TRUE;
}

class PatternPathTest : public PathTest {
 protected:
  void SetUp() override {
    PathTest::SetUp();
    bitmap_ = EngCreateBitmap(SIZEL{16, 16}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    ASSERT_NE(bitmap_, nullptr);
    tile_ = EngLockSurface(reinterpret_cast<HSURF>(bitmap_));
    pattern_ = VxpEngCreatePatternBrush(tile_, nullptr);
    ASSERT_NE(pattern_, nullptr);
  }
  void TearDown() override {
    VxpEngDeleteBrush(pattern_);
    EngUnlockSurface(tile_);
    EngDeleteSurface(reinterpret_cast<HSURF>(bitmap_));
    DrawTest::TearDown();
  }
  HBITMAP bitmap_ = nullptr;
  SURFOBJ* tile_ = nullptr;
  BRUSHOBJ* pattern_ = nullptr;
};

TEST_F(PatternPathTest, WhatThePrinterCannotDrawIsLeftToTheEngine) {
  Path path = MakePath(kTwoRects);
  FLOAT_LONG dashes[2];
  dashes[0].e = 5.0f;
  dashes[1].e = 3.0f;
  LINEATTRS wide_styled{};
  wide_styled.fl = LA_GEOMETRIC | LA_STYLED;
  wide_styled.elWidth.e = 3.0f;
  wide_styled.eMiterLimit = 10;
  wide_styled.cstyle = 2;
  wide_styled.pstyle = dashes;
  struct Case {
    const char* name;
    int hook;  // 0 stroke, 1 fill, 2 stroke and fill
    BRUSHOBJ* brush;  // the stroke's or the fill's
    LINEATTRS* line;
    BOOL answer;
    DWORD error;  // 0: not looked at
  };
  const Case cases[] = {
      {"pattern pen", 0, pattern_, &cosmetic_, FALSE, 0},
      {"no pen brush", 0, nullptr, &cosmetic_, FALSE, 0},
      {"wide styled pen", 0, black_, &wide_styled, FALSE, 0},
      // Without a realisation the brush cannot be sent.
      {"unrealisable pattern fill", 1, pattern_, nullptr, kDdiError, ERROR_NOT_ENOUGH_MEMORY},
      {"no fill brush", 1, nullptr, nullptr, kDdiError, ERROR_NOT_ENOUGH_MEMORY},
      {"unrealisable pattern fill with a stroke", 2, pattern_, &cosmetic_, FALSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrResetCommandBuffer(&pdev_->writer);
    SetLastError(0);
    BOOL answer = c.hook == 0   ? Stroke(path.get(), c.brush, c.line)
                  : c.hook == 1 ? Fill(path.get(), c.brush)
                                : Both(path.get(), black_, c.brush);
    EXPECT_EQ(answer, c.answer);
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_TRUE(PathCommands().empty());
    if (c.hook == 0) {
      EXPECT_TRUE(Held().empty());
    }
  }
}

TEST_F(PatternPathTest, APatternFillWithAStrokeIsAFillThenAStroke) {
  VxpEngSetBrushRealizer(pattern_, RealiseOneColourPattern, nullptr);
  Path path = MakePath(kTwoRects);
  ASSERT_EQ(Both(path.get(), black_, pattern_), TRUE);
  std::vector<int> kinds;
  bool pattern_sent = false;
  for (const Bytes& cmd : Commands()) {
    if (IsPath(cmd)) kinds.push_back(cmd[2] & 7);
    if (cmd[0] == kGrCmdBrush && (cmd[1] & kGrBrushPattern)) pattern_sent = true;
  }
  // The fill, then the stroke split one closed figure a command.
  EXPECT_EQ(kinds, (std::vector<int>{kGrPathFillAlternate, kGrPathStroke, kGrPathStroke}));
  EXPECT_TRUE(pattern_sent);
}

TEST_F(PathTest, AClipRectangleThatCannotBeSentFailsTheDrawing) {
  Path path = MakePath({Rect(10, 10, 50, 50)});
  ASSERT_EQ(Fill(path.get(), blue_), TRUE);  // every state but the clip is now in force
  CLIPOBJ* clip = eng_.Clip({{0, 0, 40, 40}});
  ASSERT_EQ(clip->iDComplexity, static_cast<BYTE>(DC_RECT));
  // Leave the chunk 8 bytes short of the clip command, and let no new chunk be had once.
  StarveBuffer(pdev_->writer, 8);
  const size_t held = Held().size();
  EXPECT_EQ(Fill(path.get(), blue_, FP_ALTERNATEMODE, clip), FALSE);
  GrPoolFailAfter(0);
  EXPECT_EQ(Held().size(), held) << "nothing drawn unclipped";
  EXPECT_FALSE(pdev_->clipCache->valid);
  // The next drawing sends the clip, then the path.
  ASSERT_EQ(Fill(path.get(), blue_, FP_ALTERNATEMODE, clip), TRUE);
  Bytes after = Held();
  after.erase(after.begin(), after.begin() + static_cast<ptrdiff_t>(held));
  ASSERT_GE(after.size(), kGrRectOneBytes);
  EXPECT_EQ(after[0], kGrCmdRect);
  EXPECT_EQ(after[2], kGrRectClip);
  EXPECT_EQ(after[kGrRectOneBytes], kGrCmdPathLines);
}

// A page of fills and strokes as the printer gets it: each drawing state goes out once and again
// only when it changes, and a new page sends everything again.
TEST_F(PathTest, AFillAndStrokePageSendsStateOnlyWhenItChanges) {
  pdev_->printableDots[0] = 4763;
  pdev_->printableDots[1] = 6818;
  BindFake(pdev_->writer);
  Path a = MakePath({Rect(10, 10, 50, 50)});
  Path b = MakePath({Rect(60, 10, 90, 50)});
  Path c = MakePath({Rect(10, 60, 50, 90)});
  Path d = MakePath({Rect(60, 60, 90, 90)});
  CLIPOBJ* clip = eng_.Clip({{0, 0, 80, 80}});
  CLIPOBJ* again = eng_.Clip({{0, 0, 80, 80}});  // another clip object, the same bounds
  ASSERT_TRUE(DrvStartPage(&surface_));
  EXPECT_EQ(Fill(a.get(), blue_, FP_ALTERNATEMODE, clip), TRUE);
  EXPECT_EQ(Fill(b.get(), blue_, FP_ALTERNATEMODE, again), TRUE);
  EXPECT_EQ(Stroke(c.get(), black_, &cosmetic_), TRUE);
  EXPECT_EQ(Both(d.get(), black_, blue_), TRUE);
  ASSERT_TRUE(DrvSendPage(&surface_));
  ASSERT_TRUE(DrvStartPage(&surface_));
  EXPECT_EQ(Fill(a.get(), blue_), TRUE);
  ASSERT_TRUE(DrvSendPage(&surface_));

  const Bytes job = fake_.Joined();
  JdResult decoded;
  ASSERT_TRUE(JdDecode(job.data(), job.size(), &decoded))
      << decoded.error_reason << "\n" << JdListText(job.data(), job.size(), decoded);
  std::vector<JdCommand> cmds;
  for (const JdRecord& rec : decoded.records)
    cmds.insert(cmds.end(), rec.commands.begin(), rec.commands.end());
  std::vector<int> opcodes;
  for (const JdCommand& cmd : cmds) opcodes.push_back(cmd.opcode);
  const std::vector<int> expected = {
      96,
      64, 48, 50, 49, 16, 18,          // fill A under the clip
      18,                              // fill B: the same state, the same clip bounds
      51, 52, 53, 54, 55, 48, 18,      // stroke C: the pen, no clip, the pen's colours
      48, 18,                          // stroke and fill D: fill and outline colours
      97,
      96, 64, 48, 50, 49, 18, 97};     // page 2: all again; the clip was reset on page 1
  ASSERT_EQ(opcodes, expected);
  auto byte = [&](const JdCommand& cmd, size_t k) { return job[cmd.file_offset + k]; };
  // Fill colours: blue on white, opaque; stroke: black on white; both: blue, white, black.
  const std::vector<std::pair<size_t, Bytes>> colours = {
      {2, {0x30, 12, 0x09, 0, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}},
      {13, {0x30, 12, 0x09, 0, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0}},
      {15, {0x30, 16, 0x19, 0, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0, 0, 0}}};
  for (const auto& [index, bytes] : colours) {
    SCOPED_TRACE(index);
    Bytes got;
    for (size_t k = 0; k < bytes.size(); ++k) got.push_back(byte(cmds[index], k));
    EXPECT_EQ(got, bytes);
  }
  EXPECT_EQ(byte(cmds[5], 2), kGrRectClip);
  EXPECT_EQ(byte(cmds[6], 2), 0x09);   // fill alternate, closed
  EXPECT_EQ(byte(cmds[14], 2), 0x08);  // stroke, closed
  EXPECT_EQ(byte(cmds[16], 2), 0x0B);  // stroke and fill alternate, closed
}

}  // namespace
}  // namespace vrax_render_test
