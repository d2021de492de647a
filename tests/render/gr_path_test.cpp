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
#include "tests/render/render_fixture.h"
#include "tools/jobdecode/jd_opcodes.h"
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

class PathTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    pdev_ = EnablePdev();
    ASSERT_NE(pdev_, nullptr);
    pdev_->resolution = 600;
    surface_.dhpdev = pdev_;
    GrResetCommandBuffer(&pdev_->writer);
    XFORML identity{1, 0, 0, 1, 0, 0};
    xform_ = VxpEngCreateXform(&identity);
    black_ = VxpEngCreateSolidBrush(0x000000, 0x000000);
    blue_ = VxpEngCreateSolidBrush(0x0000FF, 0xFF0000);
    clip_ = EngCreateClip();
    cosmetic_.elWidth.l = 1;
    cosmetic_.eMiterLimit = 10;
  }
  void TearDown() override {
    EngDeleteClip(clip_);
    VxpEngDeleteBrush(black_);
    VxpEngDeleteBrush(blue_);
    VxpEngDeleteXform(xform_);
    RenderTest::TearDown();
  }

  // Every byte the writer holds, in chunk order.
  Bytes Held() const {
    Bytes all;
    for (GrChunk* c = pdev_->writer.first; c; c = c->next)
      all.insert(all.end(), c->Data(), c->cursor);
    return all;
  }
  // The commands the writer holds, each checked by the job decoder unless told not to.
  std::vector<Bytes> Commands(bool checked = true) const {
    Bytes all = Held();
    JdStream s;
    s.Reset(all.data());
    s.Append(0, all.size());
    std::vector<Bytes> out;
    for (uint64_t at = 0; at < all.size();) {
      JdCheck len = JdCommandLength(s, at);
      if (len.verdict != kJdOk) {
        ADD_FAILURE() << "command at " << at << ": " << len.reason;
        break;
      }
      JdCheck body = JdCommandBody(s, at, len.length);
      if (checked) {
        EXPECT_EQ(body.verdict, kJdOk) << "command at " << at << ": " << body.reason;
      }
      out.emplace_back(all.begin() + at, all.begin() + at + len.length);
      at += len.length;
    }
    return out;
  }
  std::vector<Bytes> PathCommands() const {
    std::vector<Bytes> out;
    for (Bytes& c : Commands())
      if (IsPath(c)) out.push_back(std::move(c));
    return out;
  }
  std::vector<int> Opcodes() const {
    std::vector<int> out;
    for (const Bytes& c : Commands()) out.push_back(c[0]);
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

  GrPdev* pdev_ = nullptr;
  SURFOBJ surface_{};
  XFORMOBJ* xform_ = nullptr;
  BRUSHOBJ* black_ = nullptr;
  BRUSHOBJ* blue_ = nullptr;
  CLIPOBJ* clip_ = nullptr;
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
  // Not through the decoder's checks: it takes a 17 without a curve for a fault.
  std::vector<Bytes> cmds = Commands(false);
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

}  // namespace
}  // namespace vrax_render_test
