// Pens: a GDI pen turned into the printer's pen (width, 32-step dash mask and its step length,
// caps, joins, miter limit) and the pen commands sent only when the pen changes on the page.
#include <gtest/gtest.h>

#include <cstdint>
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

constexpr uint32_t kSolid = 0xFFFFFFFF;

class PenTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    if (pdev_) pdev_->resolution = 600;  // 12 dots per cosmetic style unit
  }
};

// One GDI pen and the printer pen it becomes.
struct PenCase {
  const char* what = "";
  FLONG fl = 0;
  float width = 0.0f;              // geometric pens; cosmetic pens ignore it
  std::vector<double> style = {};  // cosmetic: style units; geometric: world units
  ULONG join = JOIN_ROUND;
  ULONG cap = ENDCAP_ROUND;
  float miter = 10.0f;
  float scale = 1.0f;  // eM11 = eM22; 0 a singular transform
  int poolFailAt = 0;  // this pool allocation (1-based) fails
  // expected
  int built = 1;
  uint16_t penWidth = 1;
  uint16_t unit = 1;
  uint32_t mask = kSolid;
  uint16_t offset = 0;
  uint16_t penCap = 0;
  uint16_t penJoin = 0;
  uint32_t miterLimit = 2560;
};

TEST_F(PenTest, GdiPensBecomePrinterPens) {
  const FLONG kCos = LA_STYLED;
  const FLONG kGeo = LA_GEOMETRIC;
  const PenCase cases[] = {
      // Cosmetic style units are 12 dots at 600 dpi: 72 + 24 dots stretched to 32 steps of 3.
      {.what = "cosmetic 6,2", .fl = kCos, .style = {6, 2}, .unit = 3, .mask = 0xFFFFFF00},
      {.what = "cosmetic 5,3", .fl = kCos, .style = {5, 3}, .unit = 3, .mask = 0xFFFFF000},
      {.what = "cosmetic start gap 6 then 6,2",
       .fl = kCos | LA_STARTGAP,
       .style = {6, 6, 2},
       .unit = 3,
       .mask = 0xFFFFFF00,
       .offset = 2},
      // 36 dots: 10 steps each, the two missing steps go to the first entries.
      {.what = "cosmetic 1,1,1", .fl = kCos, .style = {1, 1, 1}, .mask = 0xFFE003FF},
      {.what = "cosmetic 1000,1000 step capped",
       .fl = kCos,
       .style = {1000, 1000},
       .unit = 255,
       .mask = 0xFFFF0000},
      {.what = "cosmetic one entry is solid", .fl = kCos, .style = {4}},
      {.what = "cosmetic zero entries are solid", .fl = kCos, .style = {0, 0}},
      {.what = "cosmetic unstyled ignores its miter", .fl = 0, .miter = 3.0f},
      {.what = "cosmetic first pool block refused: solid",
       .fl = kCos,
       .style = {6, 2},
       .poolFailAt = 1},
      // Geometric width 1 under identity (scale 256): 5 + 3 repeated four times.
      {.what = "geometric 5,3", .fl = kGeo, .width = 1.0f, .style = {5.0, 3.0}, .mask = 0xF8F8F8F8},
      // 10 steps fit three times; the two steps left go to the first entries.
      {.what = "geometric 5,5", .fl = kGeo, .width = 1.0f, .style = {5.0, 5.0}, .mask = 0xFC0F83E0},
      // Without the repeated array the left-over steps lengthen the first runs.
      {.what = "geometric 5,5 second pool block refused",
       .fl = kGeo,
       .width = 1.0f,
       .style = {5.0, 5.0},
       .poolFailAt = 2,
       .mask = 0xFFFF0000},
      {.what = "geometric first pool block refused",
       .fl = kGeo,
       .width = 1.0f,
       .style = {5.0, 3.0},
       .poolFailAt = 1,
       .built = 0},
      {.what = "geometric zero takes the next entry",
       .fl = kGeo,
       .width = 1.0f,
       .style = {4.0, 0.0, 4.0, 4.0},
       .mask = 0xF0F0F0F0},
      {.what = "geometric trailing zero takes the previous",
       .fl = kGeo,
       .width = 1.0f,
       .style = {4.0, 4.0, 4.0, 0.0},
       .mask = 0xF0F0F0F0},
      {.what = "geometric step above 255",
       .fl = kGeo,
       .width = 1.0f,
       .style = {10000.0, 10000.0},
       .built = 0},
      {.what = "geometric negative entry",
       .fl = kGeo,
       .width = 1.0f,
       .style = {4.0, -2.0},
       .built = 0},
      {.what = "geometric wide styled", .fl = kGeo, .width = 3.0f, .style = {5.0, 3.0}, .built = 0},
      {.what = "geometric width scaled", .fl = kGeo, .width = 3.0f, .scale = 2.0f, .penWidth = 6},
      {.what = "geometric singular transform",
       .fl = kGeo,
       .width = 3.0f,
       .scale = 0.0f,
       .built = 0},
      // 0.5 truncates to 0 and is read as its bits (0x3F000000): the low 16 bits are 0.
      {.what = "geometric width below 1", .fl = kGeo, .width = 0.5f},
      // The style of a thin pen is scaled too: 4 world units at scale 2 are 8 dots.
      {.what = "geometric thin pen style scaled",
       .fl = kGeo,
       .width = 0.5f,
       .style = {4.0, 4.0},
       .scale = 2.0f,
       .mask = 0xFF00FF00},
      {.what = "geometric square cap",
       .fl = kGeo,
       .width = 1.0f,
       .cap = ENDCAP_SQUARE,
       .penCap = 2},
      {.what = "geometric butt cap", .fl = kGeo, .width = 1.0f, .cap = ENDCAP_BUTT, .penCap = 1},
      {.what = "geometric round cap", .fl = kGeo, .width = 1.0f, .cap = ENDCAP_ROUND, .penCap = 0},
      {.what = "geometric bevel join", .fl = kGeo, .width = 1.0f, .join = JOIN_BEVEL, .penJoin = 1},
      {.what = "geometric miter below 1",
       .fl = kGeo,
       .width = 1.0f,
       .join = JOIN_MITER,
       .miter = 0.5f,
       .penJoin = 2,
       .miterLimit = 256},
      {.what = "geometric miter above 32767",
       .fl = kGeo,
       .width = 1.0f,
       .join = JOIN_MITER,
       .miter = 40000.0f,
       .penJoin = 2,
       .miterLimit = 8388352},
      // A huge scale is clamped before it becomes an integer (0x7FFFFFFF); the width is cut to
      // 16 bits: 3 x 0x7FFFFFFF >> 8 = 0x17FFFFF.
      {.what = "geometric huge scale",
       .fl = kGeo,
       .width = 3.0f,
       .scale = 1e30f,
       .penWidth = 0xFFFF},
      // The bits of 0.5 times a huge scale cut to 16 bits give width 1, so the style is read:
      // 600 entries of 2^54 dots each would overflow their sum.
      {.what = "geometric many huge entries",
       .fl = kGeo,
       .width = 0.5f,
       .style = std::vector<double>(600, 1e30),
       .scale = 1e30f,
       .built = 0},
  };
  for (const PenCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FLOAT_LONG> style(c.style.size());
    for (size_t i = 0; i < c.style.size(); ++i) {
      if (c.fl & LA_GEOMETRIC)
        style[i].e = static_cast<float>(c.style[i]);
      else
        style[i].l = static_cast<LONG>(c.style[i]);
    }
    LINEATTRS la{};
    la.fl = c.fl;
    la.iJoin = c.join;
    la.iEndCap = c.cap;
    la.elWidth.e = c.width;
    if (!(c.fl & LA_GEOMETRIC)) la.elWidth.l = 1;
    la.eMiterLimit = c.miter;
    la.cstyle = static_cast<ULONG>(style.size());
    la.pstyle = style.empty() ? nullptr : style.data();
    XFORMOBJ* xform = eng_.Scale(c.scale, c.scale);
    uint32_t blocks = GrPoolCountBlocks(pdev_->pool);
    GrPoolFailAfter(c.poolFailAt);
    GrPen pen{};
    int geometric = -1;
    int built = GrBuildPen(pdev_, &la, 0x00123456, xform, &pen, &geometric);
    GrPoolFailAfter(0);
    EXPECT_EQ(GrPoolCountBlocks(pdev_->pool), blocks) << "style arrays returned";
    EXPECT_EQ(geometric, (c.fl & LA_GEOMETRIC) ? 1 : 0);
    ASSERT_EQ(built, c.built);
    if (!built) continue;
    EXPECT_EQ(pen.width, c.penWidth);
    EXPECT_EQ(pen.dashUnit, c.unit);
    EXPECT_EQ(pen.dashMask, c.mask) << std::hex << pen.dashMask;
    EXPECT_EQ(pen.styleOffset, c.offset);
    EXPECT_EQ(pen.cap, c.penCap);
    EXPECT_EQ(pen.join, c.penJoin);
    EXPECT_EQ(pen.miterLimit, c.miterLimit);
    EXPECT_EQ(pen.color, 0x00123456u);
    EXPECT_EQ(pen.spare, 0);
  }
}

TEST_F(PenTest, StyleCountWithoutArrayIsSolid) {
  LINEATTRS la{};
  la.fl = LA_STYLED;
  la.cstyle = 2;  // and no array: nothing is read
  la.eMiterLimit = 10.0f;
  GrPen pen{};
  ASSERT_EQ(GrBuildPen(pdev_, &la, 0, nullptr, &pen, nullptr), 1);
  EXPECT_EQ(pen.dashMask, kSolid);
  EXPECT_EQ(pen.dashUnit, 1);
}

TEST_F(PenTest, GeometricPenWithoutTransformKeepsItsWidth) {
  // A transform that cannot be read leaves the width and the style entries unscaled.
  LINEATTRS la{};
  la.fl = LA_GEOMETRIC;
  la.elWidth.e = 4.0f;
  la.eMiterLimit = 10.0f;
  GrPen pen{};
  ASSERT_EQ(GrBuildPen(pdev_, &la, 0, nullptr, &pen, nullptr), 1);
  EXPECT_EQ(pen.width, 4);
}

// A pen as GrSetPen takes it.
GrPen Pen(uint16_t width, uint32_t mask, uint16_t unit, uint16_t offset, uint16_t cap,
          uint16_t join, uint32_t miter) {
  GrPen p{};
  p.width = width;
  p.dashMask = mask;
  p.dashUnit = unit;
  p.styleOffset = offset;
  p.cap = cap;
  p.join = join;
  p.miterLimit = miter;
  return p;
}

TEST_F(PenTest, PenCommandsGoOutOnlyWhenThePenChanges) {
  GrJobWriter& w = pdev_->writer;
  const GrPen base = Pen(2, 0xFFFFFF00, 3, 5, 2, 2, 2560);

  BufferMark mark = MarkBuffer(w);
  ASSERT_EQ(GrSetPen(pdev_, base), 1);
  std::vector<Command> first = CommandsSince(mark);
  ASSERT_EQ(Opcodes(first), (std::vector<int>{51, 52, 53, 54}));
  EXPECT_EQ(first[0].bytes, (std::vector<uint8_t>{51, 3, 2, 0, 0x00, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(first[1].bytes, (std::vector<uint8_t>{52, 5, 0, 0}));
  EXPECT_EQ(first[2].bytes, (std::vector<uint8_t>{53, 2, 0, 0}));
  EXPECT_EQ(first[3].bytes, (std::vector<uint8_t>{54, 2, 0, 0, 0x00, 0x0A, 0x00, 0x00}));

  struct Step {
    const char* what;
    GrPen pen;
    std::vector<int> sent;
  };
  const Step steps[] = {
      {"the same pen", base, {}},
      {"width", Pen(3, 0xFFFFFF00, 3, 5, 2, 2, 2560), {51}},
      {"mask", Pen(3, 0xF0F0F0F0, 3, 5, 2, 2, 2560), {51}},
      {"unit", Pen(3, 0xF0F0F0F0, 1, 5, 2, 2, 2560), {51}},
      {"offset", Pen(3, 0xF0F0F0F0, 1, 0, 2, 2, 2560), {52}},
      {"cap", Pen(3, 0xF0F0F0F0, 1, 0, 1, 2, 2560), {53}},
      {"join", Pen(3, 0xF0F0F0F0, 1, 0, 1, 1, 2560), {54}},
      {"miter", Pen(3, 0xF0F0F0F0, 1, 0, 1, 1, 256), {54}},
      {"cap and join out of range go as round", Pen(3, 0xF0F0F0F0, 1, 0, 7, 9, 256), {53, 54}},
      {"round as round", Pen(3, 0xF0F0F0F0, 1, 0, 0, 0, 256), {}},
      {"everything", base, {51, 52, 53, 54}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    mark = MarkBuffer(w);
    ASSERT_EQ(GrSetPen(pdev_, s.pen), 1);
    EXPECT_EQ(Opcodes(CommandsSince(mark)), s.sent);
  }

  // A cap outside the printer's codes is sent as round.
  GrForgetPageState(pdev_);
  mark = MarkBuffer(w);
  ASSERT_EQ(GrSetPen(pdev_, Pen(2, 0xFFFFFF00, 3, 5, 7, 2, 2560)), 1);
  std::vector<Command> again = CommandsSince(mark);
  ASSERT_EQ(Opcodes(again), (std::vector<int>{51, 52, 53, 54}));
  EXPECT_EQ(again[2].bytes[1], 0);
}

TEST_F(PenTest, FailedPenCommandIsSentAgainNextTime) {
  GrJobWriter& w = pdev_->writer;
  const GrPen pen = Pen(2, kSolid, 1, 0, 1, 1, 2560);
  // Nothing fits: nothing is remembered, the next call sends the whole pen.
  StarveBuffer(w, 4);
  EXPECT_EQ(GrSetPen(pdev_, pen), 0);
  GrPoolFailAfter(0);
  BufferMark mark = MarkBuffer(w);
  ASSERT_EQ(GrSetPen(pdev_, pen), 1);
  EXPECT_EQ(Opcodes(CommandsSince(mark)), (std::vector<int>{51, 52, 53, 54}));

  // The width goes out, the cap does not: only the cap is sent again.
  const GrPen changed = Pen(5, kSolid, 1, 0, 2, 1, 2560);
  StarveBuffer(w, 12);
  mark = MarkBuffer(w);
  EXPECT_EQ(GrSetPen(pdev_, changed), 0);
  EXPECT_EQ(Opcodes(CommandsSince(mark)), (std::vector<int>{51}));
  GrPoolFailAfter(0);
  mark = MarkBuffer(w);
  ASSERT_EQ(GrSetPen(pdev_, changed), 1);
  EXPECT_EQ(Opcodes(CommandsSince(mark)), (std::vector<int>{53}));
}

}  // namespace
}  // namespace vrax_render_test
