// Strings and text: glyph positions from the font's advances or the caller's, enumeration in
// batches and all at once, the flags and fixed advance a driver reads, EngTextOut's pixels
// against the glyph bitmaps and a golden image of a clipped line, and the engine's code pages.
#include <cmath>
#include <string>
#include <vector>

#include "tests/gdi/eng_fixture.h"
#include "tests/support/test_machine.h"
#include "vxp/errors.h"
#include "vxp/machine.h"

namespace {

struct Str {
  STROBJ* so;
  Str(FONTOBJ* fo, std::u16string_view text, POINTL origin, ULONG batch = 0,
      const LONG* advances = nullptr)
      : so(VxpEngCreateString(fo, text.data(), ULONG(text.size()), origin, advances, batch)) {}
  ~Str() { VxpEngDeleteString(so); }
};

// Every position of the string, through STROBJ_bEnum; calls counts the records.
std::vector<GLYPHPOS> Enumerate(STROBJ* so, int* calls = nullptr) {
  std::vector<GLYPHPOS> out;
  STROBJ_vEnumStart(so);
  BOOL more;
  int n = 0;
  do {
    ULONG count = 0;
    GLYPHPOS* gp = nullptr;
    more = STROBJ_bEnum(so, &count, &gp);
    EXPECT_NE(more, BOOL(DDI_ERROR));
    ++n;
    for (ULONG i = 0; i < count; ++i) out.push_back(gp[i]);
  } while (more == TRUE && n < 1000);
  if (calls) *calls = n;
  return out;
}

double Advance(FONTOBJ* fo, HGLYPH hg, bool y = false) {
  GLYPHDATA* gd = nullptr;
  FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd));
  return (y ? gd->ptqD.y : gd->ptqD.x) / 4294967296.0;
}

}  // namespace

TEST(EngString, DefaultPlacementFollowsTheFontsAdvances) {
  EngFontHolder font(VXP_FACE_SANS, Em(20));
  std::u16string text = u"Hello, VRAX world";
  Str s(font.fo, text, POINTL{10, 30});
  ASSERT_NE(s.so, nullptr);
  EXPECT_EQ(s.so->cGlyphs, text.size());
  EXPECT_EQ(s.so->flAccel, SO_FLAG_DEFAULT_PLACEMENT | SO_HORIZONTAL);
  EXPECT_EQ(s.so->ulCharInc, 0u);  // a proportional face
  EXPECT_EQ(std::u16string(s.so->pwszOrg, s.so->cGlyphs), text);
  ASSERT_NE(s.so->pgp, nullptr);
  const GLYPHPOS* gp = s.so->pgp;
  EXPECT_EQ(gp[0].ptl.x, 10);
  double x = 10;
  for (size_t i = 0; i < text.size(); ++i) {
    EXPECT_EQ(gp[i].ptl.y, 30);
    EXPECT_EQ(gp[i].ptl.x, std::lround(x)) << i;  // rounded from the exact sum: no drift
    x += Advance(font.fo, gp[i].hg);
    // Each position carries its glyph's bitmap, inside the background rectangle.
    const GLYPHBITS* gb = gp[i].pgdf->pgb;
    EXPECT_GE(gp[i].ptl.y + gb->ptlOrigin.y, s.so->rclBkGround.top);
    EXPECT_LE(gp[i].ptl.y + gb->ptlOrigin.y + gb->sizlBitmap.cy, s.so->rclBkGround.bottom);
  }
  EXPECT_NE(gp[0].hg, gp[1].hg);
  EXPECT_EQ(gp[2].hg, gp[3].hg);  // "ll"
  // The background runs from the first point to the end of the last advance, over the cell.
  EXPECT_EQ(s.so->rclBkGround.left, 10);
  EXPECT_EQ(s.so->rclBkGround.right, LONG(std::ceil(x)));
  const IFIMETRICS* ifi = FONTOBJ_pifi(font.fo);
  EXPECT_EQ(s.so->rclBkGround.top, 30 - LONG(std::ceil(20.0 * ifi->fwdWinAscender / 2048)));
  EXPECT_EQ(s.so->rclBkGround.bottom, 30 + LONG(std::ceil(20.0 * ifi->fwdWinDescender / 2048)));
}

TEST(EngString, EnumerationInBatchesGivesEveryPositionOnce) {
  EngFontHolder font(VXP_FACE_SERIF, Em(16));
  std::u16string text = u"batches";
  Str all(font.fo, text, POINTL{0, 20});
  ASSERT_NE(all.so, nullptr);
  struct Case {
    ULONG batch;
    int calls;
  } cases[] = {{0, 1}, {1, 7}, {2, 4}, {3, 3}, {7, 1}, {50, 1}};
  for (const Case& c : cases) {
    Str s(font.fo, text, POINTL{0, 20}, c.batch);
    ASSERT_NE(s.so, nullptr);
    EXPECT_EQ(s.so->pgp == nullptr, c.batch != 0) << c.batch;
    int calls = 0;
    std::vector<GLYPHPOS> got = Enumerate(s.so, &calls);
    EXPECT_EQ(calls, c.calls) << c.batch;
    ASSERT_EQ(got.size(), text.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].hg, all.so->pgp[i].hg);
      EXPECT_EQ(got[i].ptl.x, all.so->pgp[i].ptl.x);
      EXPECT_EQ(got[i].ptl.y, all.so->pgp[i].ptl.y);
    }
    // Started again, the enumeration gives the same.
    EXPECT_EQ(Enumerate(s.so).size(), text.size());
  }
  // A record of positions only walks the same batches.
  Str s(font.fo, text, POINTL{0, 20}, 4);
  ULONG count = 0;
  GLYPHPOS* gp = nullptr;
  STROBJ_vEnumStart(s.so);
  EXPECT_EQ(STROBJ_bEnumPositionsOnly(s.so, &count, &gp), TRUE);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(STROBJ_bEnumPositionsOnly(s.so, &count, &gp), FALSE);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(gp[2].ptl.x, all.so->pgp[6].ptl.x);
  // An empty string: one empty last record.
  Str empty(font.fo, u"", POINTL{0, 0}, 2);
  ASSERT_NE(empty.so, nullptr);
  EXPECT_EQ(STROBJ_bEnum(empty.so, &count, &gp), FALSE);
  EXPECT_EQ(count, 0u);
}

TEST(EngString, PlacementFlagsAndFixedAdvance) {
  EngFontHolder mincho(VXP_FACE_MINCHO, Em(20));
  // Full-width characters of a fixed-pitch face all advance one em: the driver may use it.
  Str wide(mincho.fo, u"日本語", POINTL{0, 20});
  EXPECT_EQ(wide.so->ulCharInc, 20u);
  EXPECT_EQ(wide.so->pgp[2].ptl.x, 40);
  // Half- and full-width mixed: no single advance.
  Str mixed(mincho.fo, u"日本a", POINTL{0, 20});
  EXPECT_EQ(mixed.so->ulCharInc, 0u);
  // The caller's advances: no default placement, positions from the advances.
  LONG adv[3] = {25, 5, 30};
  Str given(mincho.fo, u"日本語", POINTL{100, 20}, 0, adv);
  EXPECT_EQ(given.so->flAccel, SO_HORIZONTAL);
  EXPECT_EQ(given.so->ulCharInc, 0u);
  EXPECT_EQ(given.so->pgp[1].ptl.x, 125);
  EXPECT_EQ(given.so->pgp[2].ptl.x, 130);
  // Turned a quarter left the baseline runs up the page; half a turn, right to left.
  EngFontHolder up(VXP_FACE_SANS, Em(20, 90)), back(VXP_FACE_SANS, Em(20, 180));
  Str ups(up.fo, u"up", POINTL{50, 100});
  EXPECT_EQ(ups.so->flAccel, SO_FLAG_DEFAULT_PLACEMENT | SO_VERTICAL | SO_REVERSED);
  EXPECT_EQ(ups.so->pgp[1].ptl.x, 50);
  EXPECT_EQ(ups.so->pgp[1].ptl.y, 100 + std::lround(Advance(up.fo, ups.so->pgp[0].hg, true)));
  EXPECT_LT(ups.so->pgp[1].ptl.y, 100);
  Str backs(back.fo, u"ab", POINTL{50, 100});
  EXPECT_EQ(backs.so->flAccel, SO_FLAG_DEFAULT_PLACEMENT | SO_HORIZONTAL | SO_REVERSED);
  EXPECT_LT(backs.so->pgp[1].ptl.x, 50);
  // Turned 30 degrees: neither flag.
  EngFontHolder slanted(VXP_FACE_SANS, Em(20, 30));
  Str sl(slanted.fo, u"ab", POINTL{50, 100});
  EXPECT_EQ(sl.so->flAccel, SO_FLAG_DEFAULT_PLACEMENT);
}

TEST(EngTextOut, PixelsAreTheGlyphBitmaps) {
  EngFontHolder font(VXP_FACE_SERIF, Em(30));
  Str s(font.fo, u"Ag", POINTL{4, 30});
  EngBitmap bm(64, 40, BMF_1BPP);
  RECTL all{0, 0, 64, 40};
  EngEraseSurface(bm.so(), &all, 0);
  BRUSHOBJ* one = VxpEngCreateSolidBrush(1, 0);
  ASSERT_TRUE(EngTextOut(bm.so(), s.so, font.fo, nullptr, nullptr, nullptr, one, nullptr,
                         nullptr, R2_COPYPEN));
  std::vector<std::vector<int>> want(40, std::vector<int>(64, 0));
  for (ULONG i = 0; i < s.so->cGlyphs; ++i) {
    const GLYPHPOS& gp = s.so->pgp[i];
    const GLYPHBITS* gb = gp.pgdf->pgb;
    LONG row = (gb->sizlBitmap.cx + 7) / 8;
    for (LONG y = 0; y < gb->sizlBitmap.cy; ++y)
      for (LONG x = 0; x < gb->sizlBitmap.cx; ++x)
        if ((gb->aj[y * row + x / 8] >> (7 - x % 8)) & 1)
          want[gp.ptl.y + gb->ptlOrigin.y + y][gp.ptl.x + gb->ptlOrigin.x + x] = 1;
  }
  int lit = 0;
  for (LONG y = 0; y < 40; ++y)
    for (LONG x = 0; x < 64; ++x) {
      ASSERT_EQ(int(bm.Get(x, y)), want[y][x]) << x << "," << y;
      lit += want[y][x];
    }
  EXPECT_GT(lit, 50);
  // XOR twice leaves the surface as it was: each pixel painted once per call.
  ASSERT_TRUE(EngTextOut(bm.so(), s.so, font.fo, nullptr, nullptr, nullptr, one, nullptr,
                         nullptr, R2_XORPEN));
  for (LONG y = 0; y < 40; ++y)
    for (LONG x = 0; x < 64; ++x) ASSERT_EQ(bm.Get(x, y), 0u) << x << "," << y;
  VxpEngDeleteBrush(one);
}

TEST(EngTextOut, ClippedLineWithOpaqueBoxAndUnderline) {
  EngBitmap bm(160, 56, BMF_24BPP);
  RECTL all{0, 0, 160, 56};
  EngEraseSurface(bm.so(), &all, 0xFFFFFF);
  EngFontHolder sans(VXP_FACE_SANS, Em(16)), mincho(VXP_FACE_MINCHO, Em(20));
  Str latin(sans.fo, u"Hello, VRAX!", POINTL{4, 18});
  Str japanese(mincho.fo, u"日本語のテキスト", POINTL{4, 46});
  CLIPOBJ* clip = EngCreateClip();
  RECTL keep[2] = {{0, 0, 120, 30}, {0, 30, 100, 56}};
  ASSERT_TRUE(VxpEngSetClipRects(clip, 2, keep));
  BRUSHOBJ* ink = VxpEngCreateSolidBrush(0x000000, 0);
  BRUSHOBJ* red = VxpEngCreateSolidBrush(0xC02020, 0x2020C0);  // the pixel reads 0x00RRGGBB
  BRUSHOBJ* grey = VxpEngCreateSolidBrush(0xE0E0E0, 0xE0E0E0);
  RECTL under[2] = {{4, 20, 90, 21}, {0, 0, 0, 0}};
  ASSERT_TRUE(EngTextOut(bm.so(), latin.so, sans.fo, clip, under, &latin.so->rclBkGround, ink,
                         grey, nullptr, R2_COPYPEN));
  ASSERT_TRUE(EngTextOut(bm.so(), japanese.so, mincho.fo, clip, nullptr, nullptr, red, nullptr,
                         nullptr, R2_COPYPEN));
  // Nothing outside the clip.
  for (LONG y = 0; y < 56; ++y)
    for (LONG x = y < 30 ? 120 : 100; x < 160; ++x)
      ASSERT_EQ(bm.Get(x, y), 0xFFFFFFu) << x << "," << y;
  EXPECT_EQ(bm.Get(50, 20), 0u);          // the underline
  EXPECT_EQ(bm.Get(5, 3), 0xE0E0E0u);     // the opaque box, above the capitals
  CheckGolden(bm, "text_clipped_line");
  VxpEngDeleteBrush(ink);
  VxpEngDeleteBrush(red);
  VxpEngDeleteBrush(grey);
  EngDeleteClip(clip);
}

TEST(EngTextOut, Errors) {
  EngFontHolder font(VXP_FACE_SANS, Em(16));
  Str s(font.fo, u"x", POINTL{2, 12});
  EngBitmap bm(16, 16, BMF_8BPP);
  BRUSHOBJ* ink = VxpEngCreateSolidBrush(1, 0);
  STROBJ stranger{};
  FONTOBJ no_font{};
  RECTL r{0, 0, 4, 4};
  struct Case {
    SURFOBJ* so;
    STROBJ* str;
    FONTOBJ* fo;
    BRUSHOBJ* fore;
    RECTL* opaque;
  } cases[] = {{nullptr, s.so, font.fo, ink, nullptr},  {bm.so(), &stranger, font.fo, ink, nullptr},
               {bm.so(), s.so, &no_font, ink, nullptr}, {bm.so(), s.so, font.fo, nullptr, nullptr},
               {bm.so(), s.so, font.fo, ink, &r}};  // an opaque box without its brush
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(EngTextOut(c.so, c.str, c.fo, nullptr, nullptr, c.opaque, c.fore, nullptr,
                            nullptr, R2_COPYPEN));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  ULONG count;
  GLYPHPOS* gp;
  EXPECT_EQ(STROBJ_bEnum(&stranger, &count, &gp), BOOL(DDI_ERROR));
  EXPECT_EQ(STROBJ_bEnum(s.so, nullptr, &gp), BOOL(DDI_ERROR));
  EXPECT_EQ(VxpEngCreateString(&no_font, u"x", 1, POINTL{0, 0}, nullptr, 0), nullptr);
  EXPECT_EQ(VxpEngCreateString(font.fo, nullptr, 1, POINTL{0, 0}, nullptr, 0), nullptr);
  VxpEngDeleteString(&stranger);  // not the engine's: left alone
  VxpEngDeleteBrush(ink);
}

using EngCodePage = vrax_test::MachineTest;

TEST_F(EngCodePage, FollowsTheMachine) {
  struct Case {
    const char* ansi;
    const char* oem;
    USHORT want_ansi, want_oem;
  } cases[] = {{"1252", "437", 1252, 437}, {"932", "932", 932, 932}};
  for (const Case& c : cases) {
    ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", c.ansi));
    ASSERT_TRUE(VxpSetMachineValue("OEMCodePage", c.oem));
    USHORT oem = 0, ansi = 0;
    EngGetCurrentCodePage(&oem, &ansi);
    EXPECT_EQ(ansi, c.want_ansi);
    EXPECT_EQ(oem, c.want_oem);
    // The engine's conversion follows the same code page.
    WCHAR text[] = u"日A";
    char out[8] = {};
    ULONG written = 0;
    EngUnicodeToMultiByteN(out, sizeof out, &written, text, 4);
    EXPECT_EQ(std::string(out, written), c.want_ansi == 932 ? "\x93\xFA" "A" : "?A");
  }
}
