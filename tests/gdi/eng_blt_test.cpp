// EngBitBlt by ROP class on every format, top-down and bottom-up; EngCopyBits with clipping
// and overlap; EngStretchBlt enlarging, reducing, mirroring and halftoning; colour translation
// between palettes.
#include "tests/gdi/eng_fixture.h"
#include "vxp/errors.h"

namespace {

// A value of every bit width that differs from pixel to pixel.
ULONG Pattern(LONG x, LONG y, ULONG salt, ULONG bpp) {
  // The additions wrap modulo 2^32 and bind tighter than the shift, and the mask comes last, so
  // the result fits in bpp bits. The salt keeps the three uses apart: 1 fills the destination, 2
  // the source, 3 picks the brush. At 1 bpp a single bit of the sum survives, so neighbouring
  // pixels often agree there.
  return (ULONG(x) * 0x9E3779B1u + ULONG(y) * 0x85EBCA77u + salt * 0xC2B2AE3Du) >> 3 &
         EngMaskOf(bpp);
}

// One raster operation with the operands it needs. The three flags decide which surfaces and brush
// the test hands over; an operand that is not flagged goes in as null. The expect function works
// on full 32-bit values, and its caller cuts the result to the pixel width.
struct RopCase {
  const char* name;
  ROP4 rop4;
  bool source, pattern, mask;
  // Expected result from pattern, source, destination and mask bit.
  ULONG (*expect)(ULONG p, ULONG s, ULONG d, bool m);
};

// The low byte of a ROP4 applies where the mask bit is set, the high byte where it is clear. So
// 0xAACC copies the source (0xCC) under set bits and keeps the destination (0xAA) under clear
// ones. When both bytes are equal the mask cannot matter, and those rows leave it out.
const RopCase kRops[] = {
    {"source copy", 0xCCCC, true, false, false, [](ULONG, ULONG s, ULONG, bool) { return s; }},
    {"pattern fill", 0xF0F0, false, true, false, [](ULONG p, ULONG, ULONG, bool) { return p; }},
    {"destination invert", 0x5555, false, false, false,
     [](ULONG, ULONG, ULONG d, bool) { return ~d; }},
    {"masked copy 0xAACC", 0xAACC, true, false, true,
     [](ULONG, ULONG s, ULONG d, bool m) { return m ? s : d; }},
    {"full ROP4: pattern where set, source xor destination elsewhere", 0x66F0, true, true, true,
     [](ULONG p, ULONG s, ULONG d, bool m) { return m ? p : s ^ d; }},
    {"merge copy: source and pattern", 0xC0C0, true, true, false,
     [](ULONG p, ULONG s, ULONG, bool) { return p & s; }},
    // Fills: nothing but the solid pattern (or no operand at all) decides the result.
    {"blackness", 0x0000, false, false, false, [](ULONG, ULONG, ULONG, bool) { return ULONG{0}; }},
    {"whiteness", 0xFFFF, false, false, false, [](ULONG, ULONG, ULONG, bool) { return ~ULONG{0}; }},
    {"inverted pattern", 0x0F0F, false, true, false,
     [](ULONG p, ULONG, ULONG, bool) { return ~p; }},
    {"pattern xor destination", 0x5A5A, false, true, false,
     [](ULONG p, ULONG, ULONG d, bool) { return p ^ d; }},
};

}  // namespace

// Expected pixels are computed again from Pattern, never read back from a surface, so the check
// does not depend on the engine leaving the source or mask intact.
TEST(EngBitBlt, EveryRopClassOnEveryFormatAndOrientation) {
  for (const RopCase& rc : kRops) {
    for (const EngFormat& f : kEngFormats) {
      for (bool top_down : {true, false}) {
        SCOPED_TRACE(std::string(rc.name) + ", " + f.name + (top_down ? ", top-down" : ", bottom-up"));
        // A width of 19 makes 1 and 4 bpp rows end in the middle of a byte.
        const LONG w = 19, h = 7;
        // The source has the opposite row order to the destination, so a blit that ignores the
        // sign of lDelta shows up as swapped rows.
        EngBitmap dst(w, h, f.format, top_down), src(w, h, f.format, !top_down);
        EngBitmap mask(w, h, BMF_1BPP, top_down);
        for (LONG y = 0; y < h; ++y)
          for (LONG x = 0; x < w; ++x) {
            dst.Set(x, y, Pattern(x, y, 1, f.bpp));
            src.Set(x, y, Pattern(x, y, 2, f.bpp));
            mask.Set(x, y, (x + y) % 3 == 0);
          }
        // The brush takes a pixel value already cut to the destination's format, not an RGB
        // colour.
        const ULONG solid = Pattern(3, 3, 3, f.bpp);
        BRUSHOBJ* brush = VxpEngCreateSolidBrush(solid, 0);
        // Right and bottom are exclusive: 15 x 5 pixels are drawn and a border on each side must
        // survive. Column 2 starts inside a byte at 1 bpp.
        RECTL rect{2, 1, 17, 6};
        // The source starts at column 1 while the target starts at column 2, so packed formats
        // need a bit shift. The mask has an origin of its own: target pixel (2,1) reads source
        // (1,0) and mask (0,1).
        POINTL src_pt{1, 0}, mask_pt{0, 1};
        ASSERT_TRUE(EngBitBlt(dst.so(), rc.source ? src.so() : nullptr,
                              rc.mask ? mask.so() : nullptr, nullptr, nullptr, &rect, &src_pt,
                              &mask_pt, rc.pattern ? brush : nullptr, nullptr, rc.rop4));
        // The whole surface is compared, so a write outside the rectangle fails as surely as a
        // wrong pixel within it.
        for (LONG y = 0; y < h; ++y)
          for (LONG x = 0; x < w; ++x) {
            ULONG before = Pattern(x, y, 1, f.bpp);
            bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
            ULONG want = before;
            if (inside) {
              ULONG s = Pattern(x - rect.left + src_pt.x, y - rect.top + src_pt.y, 2, f.bpp);
              bool m = (x - rect.left + mask_pt.x + y - rect.top + mask_pt.y) % 3 == 0;
              // Inverting operations set the bits above the pixel width. At 1 bpp ~0 is 0xFFFFFFFF
              // and has to become 1 to match what Get returns.
              want = rc.expect(solid, s, before, m) & EngMaskOf(f.bpp);
            }
            ASSERT_EQ(dst.Get(x, y), want) << "at " << x << "," << y;
          }
        VxpEngDeleteBrush(brush);
      }
    }
  }
}

// Each call leaves out one thing that its operation depends on, and must report failure.
TEST(EngBitBlt, RefusesMissingOperands) {
  EngBitmap dst(4, 4, BMF_8BPP);
  RECTL r{0, 0, 4, 4};
  POINTL pt{0, 0};
  EXPECT_FALSE(EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &r, &pt, nullptr, nullptr,
                         nullptr, 0xCCCC));  // no source
  EXPECT_FALSE(EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr,
                         nullptr, nullptr, 0xF0F0));  // no brush
  // The destination doubles as the source here, which leaves the mask as the one operand missing.
  // It is needed because the two bytes of the ROP4 differ.
  EXPECT_FALSE(EngBitBlt(dst.so(), dst.so(), nullptr, nullptr, nullptr, &r, &pt, nullptr,
                         nullptr, nullptr, 0xAACC));  // no mask
  // Clearing the error first keeps a code left by an earlier call from satisfying the check below.
  SetLastError(0);
  EXPECT_FALSE(EngBitBlt(nullptr, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr,
                         nullptr, nullptr, 0x5555));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The area drawn is the intersection of the target rectangle, the clip and the pixels the source
// can supply.
TEST(EngCopyBits, StaysInsideClipSourceAndSurface) {
  EngBitmap dst(10, 10, BMF_8BPP), src(4, 4, BMF_8BPP);
  // Values start at 1, so a copied pixel is never mistaken for the 0 of an untouched one.
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) src.Set(x, y, 10 * y + x + 1);
  CLIPOBJ* clip = EngCreateClip();
  // The two parts leave a gap at columns 3 and 4.
  RECTL parts[2] = {{0, 0, 3, 10}, {5, 0, 10, 10}};
  ASSERT_TRUE(VxpEngSetClipRects(clip, 2, parts));
  RECTL rect{1, 1, 9, 9};  // larger than the source: only 4 x 4 pixels have one
  POINTL pt{0, 0};
  ASSERT_TRUE(EngCopyBits(dst.so(), src.so(), clip, nullptr, &rect, &pt));
  for (LONG y = 0; y < 10; ++y)
    for (LONG x = 0; x < 10; ++x) {
      // The source reaches columns 1 to 4 and the gap removes 3 and 4, so just columns 1 and 2 of
      // rows 1 to 4 are drawn. The second clip part gets no pixels because the source ends before
      // it.
      bool drawn = x >= 1 && x < 5 && y >= 1 && y < 5 && (x < 3 || x >= 5);
      // For example (2,3) comes from source (1,2) and holds 10 * 2 + 1 + 1 = 22.
      EXPECT_EQ(dst.Get(x, y), drawn ? ULONG(10 * (y - 1) + (x - 1) + 1) : 0u) << x << "," << y;
    }
  EngDeleteClip(clip);
}

// The move is two pixels to the right, so the copy must behave as if the source were read before
// anything is written. A plain left-to-right loop would reread its own output and leave 1, 2, 1,
// 2, 1, 2, 1, 2.
TEST(EngCopyBits, OverlappingMoveWithinOneSurface) {
  EngBitmap bm(8, 1, BMF_8BPP);
  for (LONG x = 0; x < 8; ++x) bm.Set(x, 0, x + 1);
  RECTL rect{2, 0, 8, 1};
  POINTL pt{0, 0};
  ASSERT_TRUE(EngCopyBits(bm.so(), bm.so(), nullptr, nullptr, &rect, &pt));
  const ULONG want[8] = {1, 2, 1, 2, 3, 4, 5, 6};
  for (LONG x = 0; x < 8; ++x) EXPECT_EQ(bm.Get(x, 0), want[x]);
}

TEST(EngStretchBlt, EnlargesReducesAndMirrors) {
  EngBitmap src(4, 2, BMF_8BPP);
  // The tens digit is the source row and the units digit the column, so a wrong value tells where
  // it was fetched from.
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 4; ++x) src.Set(x, y, 10 * y + x);
  // A rectangle with left and right, or top and bottom, exchanged asks for mirroring; exchanged on
  // both source and target, the two cancel. In the reduction, target pixel 0 covers source columns
  // 0 and 1 of both rows, and its centre falls on (1,1), which is 11.
  struct Case {
    const char* name;
    RECTL dst, src;
    LONG w, h;
    ULONG want[16];
  } cases[] = {
      {"enlarge 2x", {0, 0, 8, 4}, {0, 0, 4, 2}, 8, 4,
       {0, 0, 1, 1, 2, 2, 3, 3}},  // first row only checked below in full
      {"reduce by half", {0, 0, 2, 1}, {0, 0, 4, 2}, 2, 1, {11, 13}},  // centre pixels
      {"mirror across", {4, 0, 0, 2}, {0, 0, 4, 2}, 4, 2, {3, 2, 1, 0, 13, 12, 11, 10}},
      {"mirror up and down", {0, 2, 4, 0}, {0, 0, 4, 2}, 4, 2, {10, 11, 12, 13, 0, 1, 2, 3}},
      {"both reversed cancel", {4, 0, 0, 2}, {4, 0, 0, 2}, 4, 2, {0, 1, 2, 3, 10, 11, 12, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngBitmap dst(c.w, c.h, BMF_8BPP);
    RECTL d = c.dst, s = c.src;
    ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d,
                              &s, nullptr, COLORONCOLOR));
    // The want table holds 16 values, and the enlarged image has 32 pixels, so there just the
    // first row is compared.
    LONG checked = c.w * c.h > 16 ? c.w : c.w * c.h;
    for (LONG i = 0; i < checked; ++i) EXPECT_EQ(dst.Get(i % c.w, i / c.w), c.want[i]) << i;
  }
  // Enlarged rows repeat: rows 2 and 3 come from source row 1.
  EngBitmap big(8, 4, BMF_8BPP);
  RECTL d{0, 0, 8, 4}, s{0, 0, 4, 2};
  ASSERT_TRUE(EngStretchBlt(big.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d,
                            &s, nullptr, COLORONCOLOR));
  // Halving the target coordinates gives the source pixel: (7,3) comes from (3,1), (2,2) from
  // (1,1) and (2,1) from (1,0).
  EXPECT_EQ(big.Get(7, 3), 13u);
  EXPECT_EQ(big.Get(2, 2), 11u);
  EXPECT_EQ(big.Get(2, 1), 1u);
}

TEST(EngStretchBlt, HalftoneAveragesAndDithers) {
  // A 24-bit mid grey halftoned to one bit lights half of every 8 x 8 cell.
  EngBitmap grey(4, 4, BMF_24BPP);
  RECTL all4{0, 0, 4, 4};
  // 0x80 is 128 out of 255, so about half the thresholds of a dither cell lie below it.
  EngEraseSurface(grey.so(), &all4, 0x808080);
  EngBitmap mono(16, 16, BMF_1BPP);
  RECTL d{0, 0, 16, 16};
  ASSERT_TRUE(EngStretchBlt(mono.so(), grey.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d,
                            &all4, nullptr, HALFTONE));
  int lit = 0;
  // Only the top left cell is counted, and the total must be exact: 32 of 64.
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) lit += int(mono.Get(x, y));
  EXPECT_EQ(lit, 32);
  // White and black stay solid.
  EngEraseSurface(grey.so(), &all4, 0xFFFFFF);
  EngStretchBlt(mono.so(), grey.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &all4,
                nullptr, HALFTONE);
  EXPECT_EQ(mono.Get(5, 5), 1u);
  // Reducing averages the source area: black and white columns give grey.
  EngBitmap stripes(2, 1, BMF_24BPP), one(1, 1, BMF_24BPP);
  // Column 1 is not written and counts on the new bitmap being zero, which is black.
  stripes.Set(0, 0, 0xFFFFFF);
  RECTL s2{0, 0, 2, 1}, d1{0, 0, 1, 1};
  ASSERT_TRUE(EngStretchBlt(one.so(), stripes.so(), nullptr, nullptr, nullptr, nullptr, nullptr,
                            &d1, &s2, nullptr, HALFTONE));
  // Each component averages to (255 + 0) / 2 = 127.5, which is cut to 127, or 0x7F, not rounded
  // up.
  EXPECT_EQ(one.Get(0, 0), 0x7F7F7Fu);
}

TEST(EngXlate, IndexedToBgrAndBackAndTwoColourPalettes) {
  // Palette entries keep red in the lowest byte, the reverse of a BGR pixel, where red is the
  // highest of the three. Translating between them therefore swaps red and blue.
  ULONG colors[4] = {0x000000, 0x0000FF, 0x00FF00, 0xFFFFFF};  // black, red, green, white
  HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 4, colors, 0, 0, 0);
  // A BGR palette has no entries, as the pixel value itself carries the colour.
  HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  ULONG bw[2] = {0x000000, 0xFFFFFF};
  HPALETTE mono = EngCreatePalette(PAL_INDEXED, 2, bw, 0, 0, 0);

  XLATEOBJ* to_bgr = VxpEngCreateXlate(indexed, bgr);
  ASSERT_NE(to_bgr, nullptr);
  EXPECT_EQ(to_bgr->flXlate & XO_TABLE, XO_TABLE);
  ASSERT_EQ(to_bgr->cEntries, 4u);
  EXPECT_EQ(to_bgr->pulXlate[1], 0xFF0000u);  // red as BGR: blue byte first, red high
  EXPECT_EQ(to_bgr->pulXlate[2], 0x00FF00u);
  EXPECT_EQ(XLATEOBJ_iXlate(to_bgr, 3), 0xFFFFFFu);
  EXPECT_EQ(XLATEOBJ_piVector(to_bgr), to_bgr->pulXlate);

  // In this direction there is no exact match to rely on: a colour goes to the nearest palette
  // entry.
  XLATEOBJ* back = VxpEngCreateXlate(bgr, indexed);
  EXPECT_EQ(XLATEOBJ_iXlate(back, 0xF00000), 1u);  // nearly red -> red's index
  EXPECT_EQ(XLATEOBJ_iXlate(back, 0x10F010), 2u);
  EXPECT_EQ(XLATEOBJ_iXlate(back, 0xEEEEEE), 3u);

  XLATEOBJ* to_mono = VxpEngCreateXlate(bgr, mono);
  EXPECT_EQ(to_mono->flXlate & XO_TO_MONO, XO_TO_MONO);
  ULONG pal[4] = {};
  // The buffer has room for four colours but the count returned is the palette's own size, two.
  EXPECT_EQ(XLATEOBJ_cGetPalette(to_mono, XO_DESTPALETTE, 4, pal), 2u);
  EXPECT_EQ(pal[1], 0xFFFFFFu);

  // A blit through the translations: indexed 8-bit to 24-bit, then 24-bit to 1-bit.
  EngBitmap src(4, 1, BMF_8BPP), rgb(4, 1, BMF_24BPP, false), bits(4, 1, BMF_1BPP);
  for (LONG x = 0; x < 4; ++x) src.Set(x, 0, ULONG(x));
  RECTL r{0, 0, 4, 1};
  POINTL pt{0, 0};
  ASSERT_TRUE(EngCopyBits(rgb.so(), src.so(), nullptr, to_bgr, &r, &pt));
  EXPECT_EQ(rgb.Get(1, 0), 0xFF0000u);
  // The source is the result of the copy above, so this step tests both translations in sequence.
  ASSERT_TRUE(EngCopyBits(bits.so(), rgb.so(), nullptr, to_mono, &r, &pt));
  // Pure red differs from black in one component and from white in two.
  const ULONG want[4] = {0, 0, 0, 1};  // full red and green are nearer black than white
  for (LONG x = 0; x < 4; ++x) EXPECT_EQ(bits.Get(x, 0), want[x]) << x;

  XLATEOBJ* same = VxpEngCreateXlate(bgr, bgr);
  // The flags must equal XO_TRIVIAL exactly, which tells a driver that it can use pixel values
  // unchanged.
  EXPECT_EQ(same->flXlate, XO_TRIVIAL);
  EXPECT_EQ(XLATEOBJ_iXlate(same, 0x123456), 0x123456u);

  for (XLATEOBJ* x : {to_bgr, back, to_mono, same}) VxpEngDeleteXlate(x);
  EngDeletePalette(indexed);
  EngDeletePalette(bgr);
  EngDeletePalette(mono);
}
