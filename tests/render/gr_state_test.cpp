// Drawing-state tracking: each setter sends its command only when the value changes on the page,
// a failed send is tried again, and the page start forgets everything. Also the values the hooks
// prepare: brush of a BRUSHOBJ, mix, red/blue swap, transform scale.
#include "gr64/gr_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "gr64/gr_document.h"
#include "gr64/gr_encode.h"
#include "gr64/gr_path.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_pool.h"
#include "tests/render/draw_support.h"
#include "tests/render/render_fixture.h"
#include "vxp/eng.h"

namespace vrax_render_test {
namespace {

using StateTest = DrawTest;

GrPaint Paint(int16_t mode, uint32_t color1, uint32_t color2) {
  GrPaint p{};
  p.rop2 = 13;
  p.mode = mode;
  p.color1 = color1;
  p.color2 = color2;
  return p;
}

const std::vector<int> kNothing;
const std::vector<int> kColors{kGrCmdColors};

TEST_F(StateTest, ColoursGoOutOnlyWhenTheyChange) {
  GrPaint p = Paint(1, 0x112233, 0xFFFFFF);
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetColors(pdev_, p), 1); }), kColors);
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetColors(pdev_, p), 1); }), kNothing);

  struct Step {
    const char* what;
    std::function<void(GrPaint&)> change;
    std::vector<int> sent;
  };
  const Step steps[] = {
      {"host ICM alone", [](GrPaint& q) { q.hostIcm = 1; }, kNothing},
      // Mode 1 does not send the background, yet a new background is a change.
      {"background in mode 1", [](GrPaint& q) { q.color2 = 0x000000; }, kColors},
      {"foreground", [](GrPaint& q) { q.color1 = 0x445566; }, kColors},
      {"mode", [](GrPaint& q) { q.mode = 2; }, kColors},
      {"colour space", [](GrPaint& q) { q.colorSpace = 2; }, kColors},
      {"third colour while it is off", [](GrPaint& q) { q.color3 = 0x0000FF; }, kNothing},
      {"third colour switched on", [](GrPaint& q) { q.thirdColor = 1; }, kColors},
      {"third colour while it is on", [](GrPaint& q) { q.color3 = 0x00FF00; }, kColors},
      {"the rop2 is not a colour", [](GrPaint& q) { q.rop2 = 6; }, kNothing},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change(p);
    EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetColors(pdev_, p), 1); }), s.sent);
  }
}

TEST_F(StateTest, HostIcmFlagTravelsWithTheNextColourRecord) {
  GrPaint p = Paint(2, 0x112233, 0xFFFFFF);
  ASSERT_EQ(GrSetColors(pdev_, p), 1);
  p.hostIcm = 1;
  ASSERT_EQ(GrSetColors(pdev_, p), 1);
  p.color1 = 0x000001;
  BufferMark mark = MarkBuffer(pdev_->writer);
  ASSERT_EQ(GrSetColors(pdev_, p), 1);
  std::vector<Command> sent = CommandsSince(mark);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes[2] & 0x80, 0x80) << "host-ICM flag of the colour record";
}

TEST_F(StateTest, RopAndBackgroundModeGoOutOnlyWhenTheyChange) {
  const std::vector<int> rop{kGrCmdRop};
  const std::vector<int> back{kGrCmdBackMode};
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetRop(pdev_, 0xCC), 1); }), rop);
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetRop(pdev_, 0xCC), 1); }), kNothing);
  // 0xF0 goes out as 0xCC but is a state of its own.
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetRop(pdev_, 0xF0), 1); }), rop);
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetRop(pdev_, 0x66), 1); }), rop);
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetBackMode(pdev_, 1), 1); }), back);
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetBackMode(pdev_, 1), 1); }), kNothing);
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetBackMode(pdev_, 2), 1); }), back);
}

// A brush as GrGetBrush would give it; patterns 16 x 16 of one colour.
GrBrush Brush(uint16_t kind, int16_t origin_x = 0) {
  GrBrush b{};
  b.kind = kind;
  b.originX = origin_x;
  b.bitsPerPixel = 1;
  b.patternSize = kind == 0 ? 0 : 16;
  return b;
}

TEST_F(StateTest, SolidBrushGoesOutOnceAndPatternsEveryTime) {
  // A realised pattern: its 32 bytes follow the brush.
  alignas(GrBrush) uint8_t storage[sizeof(GrBrush) + 32] = {};
  auto* pattern = reinterpret_cast<GrBrush*>(storage);
  *pattern = Brush(2);
  const std::vector<int> brush{kGrCmdBrush};
  struct Step {
    const char* what;
    const GrBrush* brush;
    std::vector<int> sent;
  };
  const GrBrush solid = Brush(0);
  const GrBrush solid_moved = Brush(0, 7);
  const Step steps[] = {
      {"first solid", &solid, brush},
      {"solid again: its colour is in the colour record", &solid, kNothing},
      {"pattern", pattern, brush},
      {"the same pattern again", pattern, brush},
      {"solid after a pattern", &solid, brush},
      {"solid after that solid", &solid, kNothing},
      // The printer tiles from the page origin: a new origin sends nothing.
      {"solid with another origin", &solid_moved, kNothing},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetBrush(pdev_, *s.brush), 1); }), s.sent);
  }
}

TEST_F(StateTest, BrushThatCannotBeEncodedFails) {
  GrBrush odd = Brush(1);  // no such kind
  EXPECT_EQ(Sent([&] { EXPECT_EQ(GrSetBrush(pdev_, odd), 0); }), kNothing);
  // Nothing was remembered: a solid brush is still sent first.
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetBrush(pdev_, Brush(0)), 1); }),
            std::vector<int>{kGrCmdBrush});
}

TEST_F(StateTest, PageStartForgetsEveryState) {
  GrPaint p = Paint(2, 0x112233, 0xFFFFFF);
  GrBrush solid = Brush(0);
  CLIPOBJ* clip = eng_.Clip({{10, 10, 100, 100}});
  auto all = [&] {
    ASSERT_EQ(GrSetRop(pdev_, 0xCC), 1);
    ASSERT_EQ(GrSetBackMode(pdev_, 2), 1);
    ASSERT_EQ(GrSetBrush(pdev_, solid), 1);
    ASSERT_EQ(GrSetColors(pdev_, p), 1);
    ASSERT_EQ(GrSetClip(pdev_, clip), 1);
  };
  const std::vector<int> every{kGrCmdRop, kGrCmdBackMode, kGrCmdBrush, kGrCmdColors, kGrCmdRect};
  EXPECT_EQ(Sent(all), every);
  EXPECT_EQ(Sent(all), kNothing);
  GrForgetPageState(pdev_);
  EXPECT_EQ(Sent(all), every);
}

TEST_F(StateTest, FailedSendKeepsTheOldStateAndIsTriedAgain) {
  struct Setter {
    const char* what;
    std::function<int()> set;
    int opcode;
  };
  GrPaint p = Paint(2, 0x112233, 0xFFFFFF);
  GrBrush solid = Brush(0);
  CLIPOBJ* clip = eng_.Clip({{10, 10, 100, 100}});
  const Setter setters[] = {
      {"rop", [&] { return GrSetRop(pdev_, 0x66); }, kGrCmdRop},
      {"background mode", [&] { return GrSetBackMode(pdev_, 1); }, kGrCmdBackMode},
      {"brush", [&] { return GrSetBrush(pdev_, solid); }, kGrCmdBrush},
      {"colours", [&] { return GrSetColors(pdev_, p); }, kGrCmdColors},
      {"clip rectangle", [&] { return GrSetClip(pdev_, clip); }, kGrCmdRect},
  };
  for (const Setter& s : setters) {
    SCOPED_TRACE(s.what);
    StarveBuffer(pdev_->writer, 4);
    // A clip that did not reach the printer is a failure, not "no clip" (-1, never 0).
    const int failed = s.opcode == kGrCmdRect ? -1 : 0;
    EXPECT_EQ(Sent([&] { EXPECT_EQ(s.set(), failed); }), kNothing);
    GrPoolFailAfter(0);
    EXPECT_EQ(Sent([&] { EXPECT_EQ(s.set(), 1); }), std::vector<int>{s.opcode});
  }
}

TEST_F(StateTest, RectangleClipIsSentWhenItsBoundsChange) {
  CLIPOBJ* a = eng_.Clip({{10, 20, 300, 400}});
  CLIPOBJ* same_bounds = eng_.Clip({{10, 20, 300, 400}});  // another clip object, another id
  CLIPOBJ* other = eng_.Clip({{0, 0, 50, 50}});
  ASSERT_NE(a->iUniq, same_bounds->iUniq);
  const std::vector<int> rect{kGrCmdRect};
  std::vector<Command> first;
  BufferMark mark = MarkBuffer(pdev_->writer);
  ASSERT_EQ(GrSetClip(pdev_, a), 1);
  first = CommandsSince(mark);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].bytes, (std::vector<uint8_t>{16, 0, 5, 0, 24, 0, 0, 0, 10,  0, 0, 0,
                                                  20, 0, 0, 0, 44, 1, 0, 0, 144, 1, 0, 0}));
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetClip(pdev_, same_bounds), 1); }), kNothing);
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetClip(pdev_, other), 1); }), rect);
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetClip(pdev_, a), 1); }), rect);
}

TEST_F(StateTest, ClipResetOnlyWhenAClipIsInForce) {
  CLIPOBJ* rect = eng_.Clip({{10, 20, 300, 400}});
  CLIPOBJ* trivial = eng_.Clip({});
  ASSERT_EQ(trivial->iDComplexity, DC_TRIVIAL);
  const std::vector<int> reset{kGrCmdClipReset};
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetClip(pdev_, nullptr), 0); }), kNothing);
  ASSERT_EQ(GrSetClip(pdev_, rect), 1);
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetClip(pdev_, nullptr), 0); }), reset);
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetClip(pdev_, nullptr), 0); }), kNothing);
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetClip(pdev_, trivial), 0); }), kNothing);
  // After a reset the same rectangle is sent again.
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetClip(pdev_, rect), 1); }), std::vector<int>{kGrCmdRect});
  // So it is after the cache is invalidated, which keeps the kind in force.
  GrClipCacheInvalidate(pdev_);
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetClip(pdev_, rect), 1); }), std::vector<int>{kGrCmdRect});
  GrClipCacheInvalidate(pdev_);
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetClip(pdev_, nullptr), 0); }), reset);
  ASSERT_EQ(GrSetClip(pdev_, rect), 1);

  // The page ends clipped: the next page's first unclipped drawing resets the clip, though
  // the page start forgot the cache.
  GrForgetPageState(pdev_);
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetClip(pdev_, trivial), 0); }), reset);
  GrForgetPageState(pdev_);
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetClip(pdev_, nullptr), 0); }), kNothing);
}

TEST_F(StateTest, FailedClipResetFails) {
  CLIPOBJ* rect = eng_.Clip({{10, 20, 300, 400}});
  ASSERT_EQ(GrSetClip(pdev_, rect), 1);
  StarveBuffer(pdev_->writer, 4);
  EXPECT_EQ(GrSetClip(pdev_, nullptr), -1);
  GrPoolFailAfter(0);
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetClip(pdev_, nullptr), 0); }),
            std::vector<int>{kGrCmdClipReset});
}

TEST_F(StateTest, PathClipIsSentOncePerClipObject) {
  CLIPOBJ* region = eng_.Clip({{10, 10, 50, 50}, {100, 100, 150, 150}});
  CLIPOBJ* same_region = eng_.Clip({{10, 10, 50, 50}, {100, 100, 150, 150}});
  ASSERT_EQ(region->iDComplexity, DC_COMPLEX);
  ASSERT_NE(region->iUniq, 0u);
  BufferMark mark = MarkBuffer(pdev_->writer);
  ASSERT_EQ(GrSetClip(pdev_, region), 1);
  std::vector<Command> sent = CommandsSince(mark);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].opcode, kGrCmdPathLines);
  EXPECT_EQ(sent[0].bytes[2] & 0x07, kGrPathClip);
  const std::vector<int> path{kGrCmdPathLines};
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetClip(pdev_, region), 1); }), kNothing);
  // The engine names each region by its id, not by its shape.
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetClip(pdev_, same_region), 1); }), path);
  CLIPOBJ* rect = eng_.Clip({{10, 20, 300, 400}});
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetClip(pdev_, rect), 1); }), std::vector<int>{kGrCmdRect});
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetClip(pdev_, same_region), 1); }), path);
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetClip(pdev_, nullptr), 0); }),
            std::vector<int>{kGrCmdClipReset});
}

TEST_F(StateTest, PathClipWithoutIdIsAlwaysSent) {
  CLIPOBJ* region = eng_.Clip({{10, 10, 50, 50}, {100, 100, 150, 150}});
  region->iUniq = 0;  // a region the engine does not keep
  const std::vector<int> path{kGrCmdPathLines};
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetClip(pdev_, region), 1); }), path);
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetClip(pdev_, region), 1); }), path);
}

TEST_F(StateTest, PathClipThatCannotBeSentFails) {
  CLIPOBJ* region = eng_.Clip({{10, 10, 50, 50}, {100, 100, 150, 150}});
  // No path from the engine.
  VxpEngInjectFailure(VXP_ENG_FAIL_PATH, 0, 1);
  EXPECT_EQ(Sent([&] { EXPECT_EQ(GrSetClip(pdev_, region), -1); }), kNothing);
  VxpEngInjectFailure(0, 0, 0);
  // No room for the path: nothing of it stays, and drawing must not go on unclipped.
  StarveBuffer(pdev_->writer, 4);
  EXPECT_EQ(Sent([&] { EXPECT_EQ(GrSetClip(pdev_, region), -1); }), kNothing);
  GrPoolFailAfter(0);
  EXPECT_EQ(Sent([&] { ASSERT_EQ(GrSetClip(pdev_, region), 1); }),
            std::vector<int>{kGrCmdPathLines});
}

TEST_F(StateTest, MixSplitsIntoRopAndBackgroundMode) {
  struct Case {
    MIX mix;
    int third;
    int16_t rop2, mode, thirdColor;
  };
  const Case cases[] = {
      {0x0D0D, 0, 13, 2, 0},
      {0x0B0D, 0, 13, 1, 0},  // the background left alone: transparent
      {0x0B06, 1, 6, 1, 1},
      {0x0D0D, 2, 13, 2, 0},  // only switch 1 turns the third colour on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mix);
    GrPaint p{};
    ASSERT_EQ(GrSetMix(pdev_, c.mix, &p, c.third), 1);
    EXPECT_EQ(p.rop2, c.rop2);
    EXPECT_EQ(p.mode, c.mode);
    EXPECT_EQ(p.thirdColor, c.thirdColor);
  }
}

TEST_F(StateTest, RedAndBlueAreSwapped) {
  EXPECT_EQ(GrSwapRedBlue(0xAA112233), 0xAA332211u);
  GrPaint p{};
  p.color1 = 0x00112233;
  p.color2 = 0x00FFFF00;
  p.color3 = 0;
  GrSwapPaintColors(&p);
  EXPECT_EQ(p.color1, 0x00332211u);
  EXPECT_EQ(p.color2, 0x0000FFFFu);
  EXPECT_EQ(p.color3, 0u);
  p.color3 = 0x00010203;
  GrSwapPaintColors(&p);
  EXPECT_EQ(p.color3, 0x00030201u);
}

TEST_F(StateTest, TransformScaleIsTheMeanOfTheDiagonal) {
  struct Case {
    float m11, m22;
    uint32_t scale;
  };
  const Case cases[] = {
      {1.0f, 1.0f, 256},
      {2.0f, 1.0f, 384},
      {-1.0f, -1.0f, 256},
      {0.0f, 0.0f, 0},
      {0.001f, 0.001f, 0},  // 0.256 truncates to 0
      // Clamped before the conversion: (0x7FFFFFFF + 256) / 2.
      {1e30f, 1.0f, 0x4000007F},
      {-1e30f, 1.0f, 0x4000007F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m11);
    EXPECT_EQ(GrXformScale(eng_.Scale(c.m11, c.m22)), c.scale);
  }
  EXPECT_EQ(GrXformScale(nullptr), 0xFFFFFFFFu);
}

// A realiser as the brush hook will be: a GrBrush with its pattern bytes.
BOOL RealizePattern(BRUSHOBJ* bo, void*) {
  auto* b = static_cast<GrBrush*>(BRUSHOBJ_pvAllocRbrush(bo, sizeof(GrBrush) + 32));
  if (!b) return FALSE;
  b->kind = 2;
  b->bitsPerPixel = 1;
  b->patternSize = 16;
  b->color1 = 0x000000;
  b->color2 = 0xFFFFFF;
  return TRUE;
}

TEST_F(StateTest, BrushOfABrushObject) {
  EXPECT_EQ(GrGetBrush(pdev_, nullptr, nullptr, nullptr), nullptr);

  BRUSHOBJ* solid = eng_.Solid(0x00123456, 0x00563412);
  ASSERT_NE(solid, nullptr);
  POINTL origin{300, -5};
  GrBrush* b = GrGetBrush(pdev_, nullptr, solid, &origin);
  ASSERT_EQ(b, &pdev_->solidBrush);
  EXPECT_EQ(b->kind, 0);
  EXPECT_EQ(b->color1, 0x00123456u);
  EXPECT_EQ(b->color2, 0x00FFFFFFu);
  EXPECT_EQ(b->originX, 0);
  EXPECT_EQ(b->hostIcm, 0u);
  solid->flColorType |= BR_HOST_ICM;
  EXPECT_EQ(GrGetBrush(pdev_, nullptr, solid, nullptr)->hostIcm, 1u);

  // A pattern without a realiser cannot be had.
  BRUSHOBJ* pattern = eng_.Solid(0, 0);
  ASSERT_NE(pattern, nullptr);
  pattern->iSolidColor = 0xFFFFFFFF;
  EXPECT_EQ(GrGetBrush(pdev_, nullptr, pattern, &origin), nullptr);
  VxpEngSetBrushRealizer(pattern, &RealizePattern, nullptr);
  b = GrGetBrush(pdev_, nullptr, pattern, &origin);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->kind, 2);
  // The remainder keeps the sign of a negative origin.
  EXPECT_EQ(b->originX, 44);
  EXPECT_EQ(b->originY, -5);
  EXPECT_EQ(GrGetBrush(pdev_, nullptr, pattern, nullptr)->originX, 0);
}

}  // namespace
}  // namespace vrax_render_test
