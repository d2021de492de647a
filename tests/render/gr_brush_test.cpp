// Brush realisation, the dither answer and the colour transform the driver keeps. Brushes are
// realised through the engine as the drawing host does (the engine's realiser calls
// DrvRealizeBrush) and read back as the device brush the brush command sends.
#include "gr64/gr_brush.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "gr64/gr_state.h"
#include "tests/render/render_fixture.h"
#include "vxp/eng.h"
#include "vxp/file.h"
#include "vxp/icm.h"

namespace vrax_render_test {
namespace {

using Row4 = std::array<uint8_t, 4>;
using Rows = std::vector<std::vector<uint8_t>>;

constexpr ULONG kA = 0x00FF0000;  // device pixel values of a translation
constexpr ULONG kB = 0x000000FF;
constexpr ULONG kWhite = 0xFFFFFF;

// An engine bitmap holding the given image rows (top row first), in its own memory or over
// the caller's.
struct Bitmap {
  HSURF handle = nullptr;
  SURFOBJ* so = nullptr;
  Bitmap(ULONG format, LONG w, LONG h, const Rows& rows, bool top_down = true, LONG stride = 0,
         void* bits = nullptr) {
    handle = reinterpret_cast<HSURF>(
        EngCreateBitmap(SIZEL{w, h}, stride, format, top_down ? BMF_TOPDOWN : 0, bits));
    so = handle ? EngLockSurface(handle) : nullptr;
    if (!so) return;
    for (size_t y = 0; y < rows.size(); ++y)
      std::memcpy(static_cast<uint8_t*>(so->pvScan0) + LONG(y) * so->lDelta, rows[y].data(),
                  rows[y].size());
  }
  ~Bitmap() {
    if (so) EngUnlockSurface(so);
    if (handle) EngDeleteSurface(handle);
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
};

// A translation table as the driver reads it; `live` makes it the engine's own object (needed
// where the engine translates too), from a palette of the same colours to the device's.
struct Translation {
  std::vector<ULONG> entries;
  XLATEOBJ table{};
  HPALETTE palette = nullptr;
  XLATEOBJ* engine = nullptr;
  Translation(std::vector<ULONG> e, bool live, HPALETTE device) : entries(std::move(e)) {
    table.flXlate = XO_TABLE;
    table.cEntries = ULONG(entries.size());
    table.pulXlate = entries.data();
    if (!live) return;
    palette = EngCreatePalette(PAL_INDEXED, ULONG(entries.size()), entries.data(), 0, 0, 0);
    engine = palette ? VxpEngCreateXlate(palette, device) : nullptr;
  }
  ~Translation() {
    if (engine) VxpEngDeleteXlate(engine);
    if (palette) EngDeletePalette(palette);
  }
  XLATEOBJ* get() { return engine ? engine : entries.empty() ? nullptr : &table; }
  // Entry i as the driver sees it.
  ULONG at(ULONG i) { return get() && i < get()->cEntries ? get()->pulXlate[i] : 0; }
};

// 8 x 8 1-bit rows (one byte each, padded to 4) with only the top-left pixel 0.
Rows MonoCorner() {
  Rows rows(8, {0xFF, 0, 0, 0});
  rows[0][0] = 0x7F;
  return rows;
}

// A 24-bit image whose pixel (x, y) is colour(x, y) (0x00RRGGBB) as B, G, R bytes.
Rows Rows24(int w, int h, uint32_t (*colour)(int x, int y)) {
  Rows rows(h, std::vector<uint8_t>(3 * w));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t rgb = colour(x, y);
      rows[y][3 * x] = uint8_t(rgb);
      rows[y][3 * x + 1] = uint8_t(rgb >> 8);
      rows[y][3 * x + 2] = uint8_t(rgb >> 16);
    }
  return rows;
}

uint32_t ThreeColours(int x, int y) { return x < 3 ? 0x112233 : y < 4 ? 0x445566 : 0x778899; }

class BrushTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    pdev_ = EnablePdev();
    ASSERT_NE(pdev_, nullptr);
    target_.dhpdev = pdev_;
    target_.iType = STYPE_DEVICE;
  }
  void TearDown() override {
    VxpEngInjectFailure(0, 0, 0);
    for (BRUSHOBJ* b : brushes_) VxpEngDeleteBrush(b);
    RenderTest::TearDown();
  }

  struct Call {
    SURFOBJ* target;
    SURFOBJ* pattern;
    XLATEOBJ* xlate;
    ULONG hatch;
    BOOL answer;
    DWORD error;
  };
  static BOOL Realizer(BRUSHOBJ* brush, void* context) {
    auto* call = static_cast<Call*>(context);
    SetLastError(0);
    call->answer =
        DrvRealizeBrush(brush, call->target, call->pattern, nullptr, call->xlate, call->hatch);
    call->error = GetLastError();
    return call->answer;
  }

  // The device brush the engine keeps for this pattern, or null. The brush object only
  // carries the realisation: the driver reads its arguments, not the brush.
  const GrBrush* Realize(SURFOBJ* pattern, XLATEOBJ* xlate, ULONG hatch = HS_DDI_MAX,
                         SURFOBJ* target = nullptr) {
    BRUSHOBJ* brush = VxpEngCreateSolidBrush(0, 0);
    if (!brush) return nullptr;
    brushes_.push_back(brush);
    call_ = Call{target ? target : &target_, pattern, xlate, hatch, FALSE, 0};
    VxpEngSetBrushRealizer(brush, &Realizer, &call_);
    return static_cast<const GrBrush*>(BRUSHOBJ_pvGetRbrush(brush));
  }

  static const uint8_t* Bits(const GrBrush* b) {
    return reinterpret_cast<const uint8_t*>(b) + offsetof(GrBrush, bits);
  }
  static Row4 MonoRow(const GrBrush* b, int y) {
    Row4 r;
    std::memcpy(r.data(), Bits(b) + 4 * y, 4);
    return r;
  }
  // Colour pattern pixel (x, y): its three bytes as 0x00b2b1b0.
  static uint32_t ColourPixel(const GrBrush* b, int x, int y) {
    const uint8_t* p = Bits(b) + 96 * y + 3 * x;
    return p[0] | p[1] << 8 | uint32_t(p[2]) << 16;
  }
  static void ExpectTwoColour(const GrBrush* b, ULONG color1, ULONG color2) {
    EXPECT_EQ(b->kind, 2);
    EXPECT_EQ(b->bitsPerPixel, 1);
    EXPECT_EQ(b->patternSize, 32);
    EXPECT_EQ(b->color1, color1);
    EXPECT_EQ(b->color2, color2);
    EXPECT_EQ(b->hostIcm, 0u);
  }

  GrPdev* pdev_ = nullptr;
  SURFOBJ target_{};
  Call call_{};
  std::vector<BRUSHOBJ*> brushes_;
};

// ---- Hatches ----

struct HatchCase {
  ULONG style;
  Row4 groups[8];  // the row of each group of four printer rows (one hatch row each)
};

TEST_F(BrushTest, EachHatchBitBecomesFourByFourPrinterDots) {
  const Row4 v = {0x00, 0x00, 0xF0, 0x00}, full = {0xFF, 0xFF, 0xFF, 0xFF}, none = {};
  const HatchCase cases[] = {
      {HS_HORIZONTAL, {none, none, none, none, full, none, none, none}},
      {HS_VERTICAL, {v, v, v, v, v, v, v, v}},
      {HS_FDIAGONAL,
       {{0xF0, 0, 0, 0}, {0x0F, 0, 0, 0}, {0, 0xF0, 0, 0}, {0, 0x0F, 0, 0}, {0, 0, 0xF0, 0},
        {0, 0, 0x0F, 0}, {0, 0, 0, 0xF0}, {0, 0, 0, 0x0F}}},
      {HS_BDIAGONAL,
       {{0, 0, 0, 0x0F}, {0, 0, 0, 0xF0}, {0, 0, 0x0F, 0}, {0, 0, 0xF0, 0}, {0, 0x0F, 0, 0},
        {0, 0xF0, 0, 0}, {0x0F, 0, 0, 0}, {0xF0, 0, 0, 0}}},
      {HS_CROSS, {v, v, v, v, full, v, v, v}},
      {HS_DIAGCROSS,
       {{0xF0, 0, 0, 0x0F}, {0x0F, 0, 0, 0xF0}, {0, 0xF0, 0x0F, 0}, {0, 0x0F, 0xF0, 0},
        {0, 0x0F, 0xF0, 0}, {0, 0xF0, 0x0F, 0}, {0x0F, 0, 0, 0xF0}, {0xF0, 0, 0, 0x0F}}},
  };
  Bitmap pattern(BMF_1BPP, 8, 8, MonoCorner());
  Translation xlate({kB, kA}, false, nullptr);
  for (const HatchCase& c : cases) {
    SCOPED_TRACE(c.style);
    const GrBrush* b = Realize(pattern.so, xlate.get(), c.style);
    ASSERT_NE(b, nullptr);
    ExpectTwoColour(b, kA, kB);  // the lines take entry 1, the gaps entry 0
    for (int y = 0; y < 32; ++y) EXPECT_EQ(MonoRow(b, y), c.groups[y / 4]) << "row " << y;
  }
}

TEST_F(BrushTest, AHatchStyleWinsOverThePatternItComesWith) {
  Bitmap colour(BMF_24BPP, 8, 8, Rows24(8, 8, ThreeColours));
  const GrBrush* b = Realize(colour.so, nullptr, HS_HORIZONTAL);
  ASSERT_NE(b, nullptr);
  ExpectTwoColour(b, 0, kWhite);  // without a translation: black lines on white
  const Row4 line = {0xFF, 0xFF, 0xFF, 0xFF}, gap = {};
  for (int y = 0; y < 32; ++y) EXPECT_EQ(MonoRow(b, y), y / 4 == 4 ? line : gap) << y;
}

// ---- Two-colour patterns ----

struct MonoCase {
  const char* name;
  ULONG format;
  LONG w, h;
  Rows rows;
  bool top_down;
  std::vector<ULONG> xlate;  // empty: no translation
  ULONG color1, color2;
  std::vector<int> marked;  // the rows holding `bytes`; every other row holds `others`
  Row4 bytes, others;
};

TEST_F(BrushTest, MonochromeAndTwoColourPatternsBecomeTwoColourPrinterPatterns) {
  const std::vector<int> corner = {0, 1, 16, 17}, thirds = {0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30};
  const Rows three_by_three = {{0x7F, 0, 0, 0}, {0xFF, 0, 0, 0}, {0xFF, 0, 0, 0}};
  const Row4 c0 = {0xC0, 0x00, 0xC0, 0x00}, none = {};
  const MonoCase cases[] = {
      {"8x8 mono, top-down: zoomed by two, 0 bits painted", BMF_1BPP, 8, 8, MonoCorner(), true,
       {kA, kB}, kA, kB, corner, c0, none},
      {"8x8 mono, bottom-up: the same image, the same bytes", BMF_1BPP, 8, 8, MonoCorner(),
       false, {kA, kB}, kA, kB, corner, c0, none},
      {"8x8 mono with a one-entry translation: black on white", BMF_1BPP, 8, 8, MonoCorner(),
       true, {kA}, 0, kWhite, corner, c0, none},
      {"3x3 mono: tiled at its own size, not zoomed", BMF_1BPP, 3, 3, three_by_three, true,
       {kA, kB}, kA, kB, thirds, {0x92, 0x49, 0x24, 0x92}, none},
      {"3x3 mono, bottom-up: the image's top row first", BMF_1BPP, 3, 3, three_by_three, false,
       {kA, kB}, kA, kB, thirds, {0x92, 0x49, 0x24, 0x92}, none},
      {"8x8 24-bit of two colours: 1 where the first pixel's colour is", BMF_24BPP, 8, 8,
       Rows24(8, 8, [](int x, int y) { return x == 0 && y == 0 ? 0xFF0000u : kWhite; }), true,
       {}, 0xFF0000, kWhite, corner, c0, none},
      {"8x8 24-bit of one colour: painted all over, second colour black", BMF_24BPP, 8, 8,
       Rows24(8, 8, [](int, int) { return 0x123456u; }), true, {}, 0x123456, 0, {},
       none, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const MonoCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap pattern(c.format, c.w, c.h, c.rows, c.top_down);
    ASSERT_NE(pattern.so, nullptr);
    Translation xlate(c.xlate, false, nullptr);
    const GrBrush* b = Realize(pattern.so, xlate.get());
    ASSERT_NE(b, nullptr);
    ExpectTwoColour(b, c.color1, c.color2);
    for (int y = 0; y < 32; ++y) {
      bool marked = std::find(c.marked.begin(), c.marked.end(), y) != c.marked.end();
      EXPECT_EQ(MonoRow(b, y), marked ? c.bytes : c.others) << "row " << y;
    }
  }
}

// An 8 x 8 pattern with rows 8 bytes apart in exactly the 64 bytes it needs: every row is found
// through the stride (the padding bytes, 0, would show as painted dots if read as pixels).
TEST_F(BrushTest, MonochromeRowsAreReadThroughThePatternsStride) {
  Rows rows(8);
  for (int y = 0; y < 8; ++y) rows[y] = {uint8_t(~(0x80 >> y)), 0, 0, 0};  // pixel (y, y) is 0
  Bitmap packed(BMF_1BPP, 8, 8, rows);
  std::vector<uint8_t> memory(64, 0);
  Bitmap wide(BMF_1BPP, 8, 8, rows, true, 8, memory.data());
  ASSERT_NE(wide.so, nullptr);
  const GrBrush* want = Realize(packed.so, nullptr);
  const GrBrush* got = Realize(wide.so, nullptr);
  ASSERT_TRUE(want && got);
  EXPECT_EQ(MonoRow(want, 2), (Row4{0x30, 0x00, 0x30, 0x00}));  // the diagonal, zoomed
  EXPECT_EQ(std::memcmp(Bits(got), Bits(want), 128), 0);
}

// ---- Colour patterns ----

struct ColourCase {
  const char* name;
  ULONG format;
  LONG w, h;
  Rows rows;
  bool top_down;
  std::vector<ULONG> xlate;
  bool live;  // the engine translates too (the pattern is stretched through it)
  // Expected pixel (x, y) of the 32 x 32 pattern as 0x00b2b1b0; `entry` reads the translation.
  uint32_t (*want)(int x, int y, Translation& entry);
};

TEST_F(BrushTest, ColourPatternsBecomeTwentyFourBitPrinterPatterns) {
  Rows indexed8(8, std::vector<uint8_t>(8));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) indexed8[y][x] = uint8_t((x + y) % 4);
  Rows nibbles(8, std::vector<uint8_t>(4));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x)  // pixel (x, y) holds index (x + y) mod 16
      nibbles[y][x] = uint8_t(((2 * x + y) % 16) << 4 | (2 * x + y + 1) % 16);
  Rows words(8, std::vector<uint8_t>(16, 0xFF));
  for (auto& r : words)
    for (int x = 0; x < 8; ++x) r[2 * x + 1] = 0x7F;  // 0x7FFF: every channel full
  words[0][2] = 0x21, words[0][3] = 0x04;              // pixel (1, 0): 0x0421, each channel 1
  Rows quads(8, std::vector<uint8_t>(32));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      quads[y][4 * x] = uint8_t(x), quads[y][4 * x + 1] = uint8_t(y);
      quads[y][4 * x + 2] = 0x5A, quads[y][4 * x + 3] = 0xFF;
    }
  const std::vector<ULONG> four = {kA, kB, 0x00123456, 0x00ABCDEF};
  const ColourCase cases[] = {
      {"8x8 24-bit of three colours: tiled, not zoomed", BMF_24BPP, 8, 8,
       Rows24(8, 8, ThreeColours), true, {}, false,
       [](int x, int y, Translation&) { return ThreeColours(x % 8, y % 8); }},
      {"8x8 24-bit bottom-up: the same image", BMF_24BPP, 8, 8, Rows24(8, 8, ThreeColours),
       false, {}, false, [](int x, int y, Translation&) { return ThreeColours(x % 8, y % 8); }},
      {"16x16 24-bit: stretched to the printer's 32 dots", BMF_24BPP, 16, 16,
       Rows24(16, 16, ThreeColours), true, {}, false,
       [](int x, int y, Translation&) { return ThreeColours(x / 2, y / 2); }},
      {"8x8 8-bit: each index through the translation", BMF_8BPP, 8, 8, indexed8, true, four,
       false, [](int x, int y, Translation& t) { return uint32_t(t.at((x % 8 + y % 8) % 4)); }},
      {"2x2 8-bit: stretched to 4x4 and tiled", BMF_8BPP, 2, 2, {{0, 1, 0, 0}, {2, 3, 0, 0}},
       true, four, true,
       [](int x, int y, Translation& t) {
         return uint32_t(t.at((y % 4) / 2 * 2 + (x % 4) / 2));
       }},
      {"2x2 8-bit bottom-up: upright after the stretch", BMF_8BPP, 2, 2,
       {{0, 1, 0, 0}, {2, 3, 0, 0}}, false, four, true,
       [](int x, int y, Translation& t) {
         return uint32_t(t.at((y % 4) / 2 * 2 + (x % 4) / 2));
       }},
      {"8x8 4-bit: high nibble first; entries the translation lacks are black", BMF_4BPP, 8, 8,
       nibbles, true, {kA, kB}, false,
       [](int x, int y, Translation& t) { return uint32_t(t.at((x % 8 + y % 8) % 16)); }},
      {"8x8 16-bit: five bits a channel, scaled by 255/32 (full is 247)", BMF_16BPP, 8, 8,
       words, true, {}, false,
       [](int x, int y, Translation&) {
         return x % 8 == 1 && y % 8 == 0 ? 0x070707u : 0xF7F7F7u;
       }},
      {"8x8 32-bit: the first three bytes of each pixel", BMF_32BPP, 8, 8, quads, true, {}, false,
       [](int x, int y, Translation&) { return uint32_t(0x5A0000 | (y % 8) << 8 | (x % 8)); }},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap pattern(c.format, c.w, c.h, c.rows, c.top_down);
    ASSERT_NE(pattern.so, nullptr);
    Translation xlate(c.xlate, c.live, pdev_->defaultPalette);
    ASSERT_TRUE(!c.live || xlate.engine);
    const GrBrush* b = Realize(pattern.so, xlate.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->kind, 3);
    EXPECT_EQ(b->bitsPerPixel, 24);
    EXPECT_EQ(b->patternSize, 32);
    EXPECT_EQ(b->color1, 0u);
    EXPECT_EQ(b->color2, kWhite);
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if (ColourPixel(b, x, y) != c.want(x, y, xlate) && wrong++ < 4)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << std::hex << ColourPixel(b, x, y)
                        << " want " << c.want(x, y, xlate);
  }
}

// A 2 x 2 4-bit pattern in exactly the 8 bytes it holds: read at its own size, never as 8 x 8
// (the address sanitizer sees a read past the 8 bytes).
TEST_F(BrushTest, SmallPatternsAreReadOnlyWithinTheirOwnBytes) {
  std::vector<uint8_t> memory = {0x01, 0, 0, 0, 0x23, 0, 0, 0};
  Bitmap pattern(BMF_4BPP, 2, 2, {}, true, 4, memory.data());
  ASSERT_NE(pattern.so, nullptr);
  Translation xlate({kA, kB, 0x00123456, 0x00ABCDEF}, false, nullptr);
  const GrBrush* b = Realize(pattern.so, xlate.get());
  ASSERT_NE(b, nullptr);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(ColourPixel(b, x, y), xlate.at((y % 2) * 2 + x % 2)) << x << ", " << y;
}

// Without a temporary bitmap to stretch into, a small 8-bit pattern is tiled at its own size.
TEST_F(BrushTest, APatternThatCannotBeStretchedIsTiledAtItsOwnSize) {
  Bitmap pattern(BMF_8BPP, 2, 2, {{0, 1, 0, 0}, {2, 3, 0, 0}});
  Translation xlate({kA, kB, 0x00123456, 0x00ABCDEF}, true, pdev_->defaultPalette);
  ASSERT_NE(xlate.engine, nullptr);
  VxpEngInjectFailure(VXP_ENG_FAIL_BITMAP, 0, 1);
  const GrBrush* b = Realize(pattern.so, xlate.get());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->kind, 3);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(ColourPixel(b, x, y), xlate.at((y % 2) * 2 + x % 2)) << x << ", " << y;
}

// A format the printer has no pattern for is sent black, all 3072 bytes of it (an engine need
// not clear the blocks it hands out; this one does, so only the outcome is pinned here).
TEST_F(BrushTest, AColourPatternOfAnUnknownFormatIsSentBlack) {
  std::vector<uint8_t> bytes(64, 0xAB);
  SURFOBJ pattern{};
  pattern.sizlBitmap = SIZEL{8, 8};
  pattern.pvBits = pattern.pvScan0 = bytes.data();
  pattern.lDelta = 8;
  pattern.cjBits = 64;
  pattern.iBitmapFormat = BMF_8RLE;
  pattern.fjBitmap = BMF_TOPDOWN;
  const GrBrush* b = Realize(&pattern, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->kind, 3);
  EXPECT_EQ(b->bitsPerPixel, 24);
  const uint8_t* bits = Bits(b);
  EXPECT_TRUE(std::all_of(bits, bits + 3072, [](uint8_t v) { return v == 0; }));
}

// ---- Failures ----

TEST_F(BrushTest, ABrushThatCannotBeRealisedGetsNoRealisation) {
  Bitmap pattern(BMF_1BPP, 8, 8, MonoCorner());
  SURFOBJ cramped = *pattern.so;
  cramped.lDelta = 0;  // every row on the first: no stride holds a row
  SURFOBJ stranger{};
  int not_a_pdev[64] = {};
  stranger.dhpdev = reinterpret_cast<DHPDEV>(not_a_pdev);
  struct Case {
    const char* name;
    SURFOBJ* pattern;
    ULONG hatch;
    SURFOBJ* target;
    ULONG fail;  // engine allocations to fail
    DWORD error;
  };
  const Case cases[] = {
      {"a style past the hatches and no pattern", nullptr, HS_DDI_MAX, nullptr, 0,
       ERROR_INVALID_PARAMETER},
      {"a pattern whose stride holds no row", &cramped, HS_DDI_MAX, nullptr, 0,
       ERROR_INVALID_PARAMETER},
      {"a target that is not the driver's", pattern.so, HS_DDI_MAX, &stranger, 0,
       ERROR_INVALID_PARAMETER},
      {"a hatch whose realisation block cannot be had", nullptr, HS_CROSS, nullptr,
       VXP_ENG_FAIL_RBRUSH, ERROR_NOT_ENOUGH_MEMORY},
      {"a pattern whose realisation block cannot be had", pattern.so, HS_DDI_MAX, nullptr,
       VXP_ENG_FAIL_RBRUSH, ERROR_NOT_ENOUGH_MEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VxpEngInjectFailure(c.fail, 0, 1);
    EXPECT_EQ(Realize(c.pattern, nullptr, c.hatch, c.target), nullptr);
    VxpEngInjectFailure(0, 0, 0);
    EXPECT_FALSE(call_.answer);
    EXPECT_EQ(call_.error, c.error);
  }
}

TEST_F(BrushTest, TheEngineHalftonesEveryColour) {
  for (ULONG rgb : {0x000000u, 0xFFFFFFu, 0x123456u})
    EXPECT_EQ(DrvDitherColor(pdev_, 0, rgb, nullptr), DCR_HALFTONE) << rgb;
}

// ---- Colour transforms ----

std::vector<uint8_t> SrgbProfile() {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  std::vector<uint8_t> bytes;
  if (cmsSaveProfileToMem(srgb, nullptr, &size)) {
    bytes.resize(size);
    cmsSaveProfileToMem(srgb, bytes.data(), &size);
  }
  cmsCloseProfile(srgb);
  return bytes;
}

class ColorTransformTest : public BrushTest {
 protected:
  void SetUp() override {
    BrushTest::SetUp();
    profile_ = SrgbProfile();
    ASSERT_FALSE(profile_.empty());
    space_.lcsSignature = LCS_SIGNATURE;
    space_.lcsVersion = 0x400;
    space_.lcsSize = sizeof space_;
    space_.lcsCSType = LCS_sRGB;
    space_.lcsIntent = LCS_GM_IMAGES;
  }
  HANDLE Create(GrPdev* pdev, std::vector<uint8_t>& profile) {
    return DrvIcmCreateColorTransform(pdev, &space_, nullptr, 0, profile.data(),
                                      ULONG(profile.size()), nullptr, 0, 0);
  }
  // A live transform translates; a released one is refused.
  static bool Live(HANDLE transform) {
    COLOR in{}, out{};
    in.rgb = {65535, 0, 0};
    return TranslateColors(static_cast<HTRANSFORM>(transform), &in, 1, COLOR_RGB, &out,
                           COLOR_RGB) == TRUE;
  }
  // The PDEV holds no transform and the one it held is dead.
  void ExpectReleased(HANDLE transform) {
    EXPECT_EQ(pdev_->colorTransform, nullptr);
    EXPECT_EQ(pdev_->colorProfile, nullptr);
    EXPECT_FALSE(Live(transform));
  }
  // Disables a PDEV of the fixture before its teardown would.
  void Disable(GrPdev* pdev) {
    pdevs_.erase(std::find(pdevs_.begin(), pdevs_.end(), pdev));
    Unbind(pdev->writer);
    DrvDisablePDEV(pdev);
  }
  std::vector<uint8_t> profile_;
  LOGCOLORSPACEW space_{};
};

TEST_F(ColorTransformTest, TheDriverKeepsOneTransformAndReplacesItOnASecondCreate) {
  HANDLE first = Create(pdev_, profile_);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(pdev_->colorTransform, first);
  HANDLE first_profile = pdev_->colorProfile;
  ASSERT_NE(first_profile, nullptr);
  EXPECT_TRUE(Live(first));

  HANDLE second = Create(pdev_, profile_);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(pdev_->colorTransform, second);
  EXPECT_TRUE(Live(second));
  // The first pair was released, not leaked (a new handle may reuse a released one's address).
  if (second != first) {
    EXPECT_FALSE(Live(first));
  }
  if (pdev_->colorProfile != first_profile) {
    EXPECT_FALSE(CloseColorProfile(static_cast<HPROFILE>(first_profile)));
  }

  // The engine deleting a handle that is not the kept one touches nothing.
  HPROFILE own_profile = nullptr;
  {
    PROFILE p{PROFILE_MEMBUFFER, profile_.data(), DWORD(profile_.size())};
    own_profile = OpenColorProfileW(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
  }
  ASSERT_NE(own_profile, nullptr);
  HTRANSFORM other = CreateColorTransformW(&space_, own_profile, nullptr, BEST_MODE);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(DrvIcmDeleteColorTransform(pdev_, other));
  EXPECT_TRUE(Live(second));
  EXPECT_EQ(pdev_->colorTransform, second);
  EXPECT_TRUE(DeleteColorTransform(other));
  EXPECT_TRUE(CloseColorProfile(own_profile));

  // The kept one releases the pair.
  EXPECT_TRUE(DrvIcmDeleteColorTransform(pdev_, second));
  ExpectReleased(second);
}

// A caller that lost its handle still cleans up: a null handle releases the kept pair.
TEST_F(ColorTransformTest, DeletingWithoutAHandleReleasesTheKeptTransform) {
  HANDLE transform = Create(pdev_, profile_);
  ASSERT_NE(transform, nullptr);
  EXPECT_TRUE(DrvIcmDeleteColorTransform(pdev_, nullptr));
  ExpectReleased(transform);
}

TEST_F(ColorTransformTest, DisablingThePdevReleasesTheKeptTransform) {
  HANDLE transform = Create(pdev_, profile_);
  ASSERT_NE(transform, nullptr);
  HANDLE profile = pdev_->colorProfile;
  Disable(pdev_);
  pdev_ = nullptr;
  EXPECT_FALSE(Live(transform));
  EXPECT_FALSE(CloseColorProfile(static_cast<HPROFILE>(profile)));
}

// A reset inside a document hands the transform to the new PDEV: disabling the old one then
// leaves it alive, and disabling the new one releases it.
TEST_F(ColorTransformTest, AResetHandsTheTransformToTheNewPdev) {
  HANDLE transform = Create(pdev_, profile_);
  ASSERT_NE(transform, nullptr);
  GrPdev* next = EnablePdev();
  ASSERT_NE(next, nullptr);
  pdev_->flags |= kGrFlagInDocument;
  BindFake(pdev_->writer);
  ASSERT_TRUE(DrvResetPDEV(pdev_, next));
  EXPECT_EQ(next->colorTransform, transform);

  Disable(pdev_);
  pdev_ = nullptr;
  EXPECT_TRUE(Live(transform));

  Disable(next);
  EXPECT_FALSE(Live(transform));
}

TEST_F(ColorTransformTest, AProfileThatCannotBeReadGivesNoTransform) {
  std::vector<uint8_t> damaged(profile_.begin(), profile_.begin() + 64);
  std::vector<uint8_t> none;
  for (std::vector<uint8_t>* bytes : {&damaged, &none}) {
    SCOPED_TRACE(bytes->size());
    EXPECT_EQ(Create(pdev_, *bytes), nullptr);
    EXPECT_EQ(pdev_->colorTransform, nullptr);
    EXPECT_EQ(pdev_->colorProfile, nullptr);
  }
}

TEST_F(ColorTransformTest, AnInvalidPdevIsRefused) {
  int not_a_pdev[64] = {};
  auto* stranger = reinterpret_cast<GrPdev*>(not_a_pdev);
  SetLastError(0);
  EXPECT_EQ(Create(stranger, profile_), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_FALSE(DrvIcmDeleteColorTransform(stranger, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
}  // namespace vrax_render_test
