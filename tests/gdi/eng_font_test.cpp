// Fonts of the engine: the metrics record of each shipped face, the font's transform, glyph
// bitmaps against FreeType's own rendering of the same glyph, outlines as closed subpaths,
// and the errors of the font calls.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <string>
#include <vector>

#include "tests/gdi/eng_fixture.h"
#include "vxp/errors.h"

namespace {

// The record stores byte offsets from its own start to zero-terminated UTF-16 names. The pointer
// becomes a BYTE pointer before the addition, because adding to an IFIMETRICS pointer would step
// in whole records.
std::u16string Name(const IFIMETRICS* m, PTRDIFF offset) {
  return std::u16string(reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(m) + offset));
}

// FreeType's own monochrome rendering of a character at the same em and transform.
struct Reference {
  // The top left corner of the bitmap relative to the glyph's point, with y running down the page.
  POINTL origin{};
  SIZEL size{};
  // Indexed as px[y][x], top row first, true for ink.
  std::vector<std::vector<bool>> px;
};
// A failure to open the library, face or character gives back an empty size, which the caller
// catches by asserting a positive width before it compares pixels.
Reference Render(ULONG face, const XFORML& em, ULONG code) {
  char path[256];
  EXPECT_TRUE(VxpEngGetFaceFile(face, path, sizeof path)) << "missing font file " << path;
  FT_Library lib;
  FT_Face f;
  Reference r;
  if (FT_Init_FreeType(&lib)) return r;
  // The length of the em's upward vector is the pixel size whatever the rotation: Em(24, 30) still
  // gives 24. Splitting it from the matrix lets FreeType hint at the true size and leaves a pure
  // turn for the transform.
  double h = std::hypot(double(em.eM21), double(em.eM22));
  if (FT_New_Face(lib, path, 0, &f) == 0) {
    // Sizes are in 26.6 fixed point, and at 72 dpi a point is a pixel, so 24 becomes 1536. A width
    // of 0 means the same as the height.
    FT_Set_Char_Size(f, 0, FT_F26Dot6(std::lround(h * 64)), 72, 72);
    // FreeType takes 16.16 fixed point with y up, while the em maps to a page whose y runs down,
    // hence the negated second row. An upright Em(24) has eM11 = 24 and eM22 = -24 and gives the
    // identity. A quarter turn gives (0, -1, 1, 0), counter-clockwise.
    FT_Matrix t{FT_Fixed(std::lround(em.eM11 / h * 65536)),
                FT_Fixed(std::lround(em.eM21 / h * 65536)),
                FT_Fixed(std::lround(-em.eM12 / h * 65536)),
                FT_Fixed(std::lround(-em.eM22 / h * 65536))};
    // The transform takes effect when a glyph is loaded, so it has to be set before FT_Load_Char.
    FT_Set_Transform(f, &t, nullptr);
    // Embedded bitmaps are skipped so that the outline is what gets rendered, hinted for one-bit
    // output and then drawn without grey levels.
    if (FT_Load_Char(f, code, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO | FT_LOAD_RENDER |
                                  FT_LOAD_MONOCHROME) == 0) {
      const FT_Bitmap& b = f->glyph->bitmap;
      // bitmap_top counts upwards from the baseline to the top row, so it changes sign for a y
      // that runs down.
      r.origin = POINTL{f->glyph->bitmap_left, -f->glyph->bitmap_top};
      r.size = SIZEL{LONG(b.width), LONG(b.rows)};
      for (unsigned y = 0; y < b.rows; ++y) {
        r.px.emplace_back();
        for (unsigned x = 0; x < b.width; ++x)
          r.px.back().push_back((b.buffer[y * b.pitch + x / 8] >> (7 - x % 8)) & 1);
      }
    }
    // The bitmap belongs to the face and goes with it, which is why the pixels were copied into r
    // first. The face is released before its library.
    FT_Done_Face(f);
  }
  FT_Done_FreeType(lib);
  return r;
}

// Looks a character up in the font file and gives its glyph index, or 0 if the file cannot be
// opened or has no such character. The tests pass the index to the engine as a glyph handle, so
// they depend on the engine numbering glyphs as the font does.
HGLYPH GlyphOf(ULONG face, ULONG code) {
  char path[256];
  VxpEngGetFaceFile(face, path, sizeof path);
  FT_Library lib;
  FT_Face f;
  HGLYPH g = 0;
  if (FT_Init_FreeType(&lib)) return 0;
  if (FT_New_Face(lib, path, 0, &f) == 0) {
    g = FT_Get_Char_Index(f, code);
    FT_Done_Face(f);
  }
  FT_Done_FreeType(lib);
  return g;
}

}  // namespace

TEST(EngFont, FaceFilesOfTheDebianPackagesArePresent) {
  struct Case {
    ULONG face;
    const char* package;
  } cases[] = {{VXP_FACE_SANS, "fonts-dejavu-core"},
               {VXP_FACE_SERIF, "fonts-dejavu-core"},
               {VXP_FACE_MINCHO, "fonts-ipafont-mincho"}};
  for (const Case& c : cases) {
    char path[256];
    // The check does not stop the test, so a single run names every package that is missing.
    EXPECT_TRUE(VxpEngGetFaceFile(c.face, path, sizeof path))
        << path << " is missing: install the Debian package " << c.package;
  }
}

TEST(EngFont, MetricsOfTheShippedFaces) {
  struct Case {
    ULONG face;
    const char16_t* family;
    BYTE charset, pitch_family;
    // These bits are checked as a minimum: other flInfo bits may be set without failing the test.
    ULONG flags;  // flInfo bits that must be set
    // Compared for equality, unlike the flags above, so an extra type bit fails.
    FLONG font_type;
  } cases[] = {
      {VXP_FACE_SANS, u"DejaVu Sans", ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, 0,
       FO_TYPE_TRUETYPE},
      {VXP_FACE_SERIF, u"DejaVu Serif", ANSI_CHARSET, VARIABLE_PITCH | FF_ROMAN, 0,
       FO_TYPE_TRUETYPE},
      // The renderer's default face: a Japanese Mincho with full- and half-width cells.
      {VXP_FACE_MINCHO, u"IPAMincho", SHIFTJIS_CHARSET, FIXED_PITCH | FF_ROMAN,
       FM_INFO_DBCS_FIXED_PITCH | FM_INFO_OPTICALLY_FIXED_PITCH, FO_TYPE_TRUETYPE | FO_DBCS_FONT},
  };
  for (const Case& c : cases) {
    EngFontHolder font(c.face, Em(24));
    ASSERT_NE(font.fo, nullptr) << c.face;
    IFIMETRICS* m = FONTOBJ_pifi(font.fo);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Name(m, m->dpwszFamilyName), c.family);
    EXPECT_EQ(Name(m, m->dpwszFaceName), c.family);
    EXPECT_FALSE(Name(m, m->dpwszStyleName).empty());
    EXPECT_FALSE(Name(m, m->dpwszUniqueName).empty());
    // The names lie inside the record's size.
    for (PTRDIFF off : {m->dpwszFamilyName, m->dpwszStyleName, m->dpwszFaceName,
                        m->dpwszUniqueName}) {
      // Names are stored behind the fixed structure, so an offset below its size would point into
      // the metrics.
      EXPECT_GE(ULONG(off), sizeof(IFIMETRICS));
      // The length includes the terminator at two bytes a character: "DejaVu Sans" has 11
      // characters and takes 24 bytes.
      EXPECT_LE(ULONG(off) + 2 * (Name(m, off).size() + 1), m->cjThis);
    }
    EXPECT_EQ(m->jWinCharSet, c.charset) << c.face;
    EXPECT_EQ(m->jWinPitchAndFamily, c.pitch_family) << c.face;
    EXPECT_EQ(m->usWinWeight, FW_NORMAL);
    EXPECT_EQ(m->fsSelection & (FM_SEL_REGULAR | FM_SEL_BOLD | FM_SEL_ITALIC), FM_SEL_REGULAR);
    EXPECT_EQ(m->fsType, 0u);  // both packages' licences allow embedding
    // Design units, on which the ascender, descender and width limits below are based; 1500 units
    // is about 0.73 em.
    EXPECT_EQ(m->fwdUnitsPerEm, 2048);
    EXPECT_GT(m->fwdWinAscender, 1500);
    EXPECT_GT(m->fwdWinDescender, 300);
    EXPECT_LT(m->fwdWinAscender + m->fwdWinDescender, 2 * 2048);
    EXPECT_GT(m->fwdAveCharWidth, 0);
    EXPECT_GE(m->fwdMaxCharInc, m->fwdAveCharWidth);
    EXPECT_EQ(m->wcDefaultChar, u' ');
    EXPECT_EQ(m->wcFirstChar, u' ');
    EXPECT_GT(m->wcLastChar, 0x2000);
    // Masking with the wanted bits before comparing ignores whatever else the engine reports.
    EXPECT_EQ(m->flInfo & (FM_INFO_TECH_TRUETYPE | FM_INFO_RETURNS_BITMAPS |
                           FM_INFO_RETURNS_OUTLINES | FM_INFO_1BPP | c.flags),
              FM_INFO_TECH_TRUETYPE | FM_INFO_RETURNS_BITMAPS | FM_INFO_RETURNS_OUTLINES |
                  FM_INFO_1BPP | c.flags);
    EXPECT_LT(m->rclFontBox.left, m->rclFontBox.right);
    EXPECT_GT(m->rclFontBox.top, m->rclFontBox.bottom);  // notional space: y up
    EXPECT_EQ(font.fo->flFontType, c.font_type);
    EXPECT_EQ(font.fo->iFace, c.face);
    // The widest cell is in device pixels, and at a 24-pixel em it may not be narrower than the
    // em.
    EXPECT_GE(font.fo->cxMax, 24u);
  }
}

TEST(EngFont, TransformMapsDesignUnitsToDevicePixels) {
  EngFontHolder upright(VXP_FACE_SANS, Em(24)), turned(VXP_FACE_SANS, Em(24, 90));
  ASSERT_TRUE(upright.fo && turned.fo);
  // The same face under another transform is a different realisation, so the two must not share an
  // identifier.
  EXPECT_NE(upright.fo->iUniq, turned.fo->iUniq);
  XFORML m;
  XFORMOBJ* xo = FONTOBJ_pxoGetXform(upright.fo);
  ASSERT_NE(xo, nullptr);
  ASSERT_NE(XFORMOBJ_iGetXform(xo, &m), DDI_ERROR);
  // The font's transform starts from design units, not from the em it was created with, so each
  // coefficient is divided by 2048: 24 / 2048 = 0.01171875.
  EXPECT_FLOAT_EQ(m.eM11, 24.0f / 2048);
  EXPECT_FLOAT_EQ(m.eM22, -24.0f / 2048);
  // One em along the baseline is 24 pixels right; an em up is 24 pixels up the page.
  POINTL in[2] = {{2048, 0}, {0, 2048}}, out[2];
  // Both points go through in one call: 2048 units times 24 / 2048 gives 24 pixels, with y negated
  // for the page.
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOL, 2, in, out));
  EXPECT_EQ(out[0].x, 24);
  EXPECT_EQ(out[0].y, 0);
  EXPECT_EQ(out[1].y, -24);
  ASSERT_NE(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(turned.fo), &m), DDI_ERROR);
  EXPECT_NEAR(m.eM12, -24.0 / 2048, 1e-6);  // turned left: the baseline runs up the page
}

// The same em goes to the engine and to Render, so origin, size and every pixel have to agree. The
// cases mix sizes, a 30-degree and a quarter turn, and two widths of character in the Japanese
// face.
TEST(EngFont, GlyphBitsEqualFreeTypesRendering) {
  struct Case {
    ULONG face;
    ULONG code;
    double size, degrees;
  } cases[] = {
      {VXP_FACE_SANS, 'A', 24, 0},      {VXP_FACE_SANS, 'g', 13, 0},
      {VXP_FACE_SERIF, 'Q', 40, 0},     {VXP_FACE_SERIF, 'f', 24, 30},
      {VXP_FACE_MINCHO, 0x3042, 32, 0},  // hiragana A
      {VXP_FACE_MINCHO, 0x6F22, 24, 90}, {VXP_FACE_MINCHO, 'W', 17, 0},
  };
  for (const Case& c : cases) {
    XFORML em = Em(c.size, c.degrees);
    EngFontHolder font(c.face, em);
    ASSERT_NE(font.fo, nullptr);
    HGLYPH hg = GlyphOf(c.face, c.code);
    // Glyph 0 is the font's substitute for a missing character, and comparing it would prove
    // nothing.
    ASSERT_NE(hg, 0u) << c.code;
    GLYPHDATA* gd = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(font.fo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)),
              1u);
    ASSERT_NE(gd, nullptr);
    EXPECT_EQ(gd->hg, hg);
    const GLYPHBITS* gb = gd->gdf.pgb;
    Reference ref = Render(c.face, em, c.code);
    ASSERT_GT(ref.size.cx, 0);
    EXPECT_EQ(gb->ptlOrigin.x, ref.origin.x) << c.code;
    EXPECT_EQ(gb->ptlOrigin.y, ref.origin.y) << c.code;
    // The sizes must match before the pixel loop, which indexes both bitmaps by the reference's
    // dimensions.
    ASSERT_EQ(gb->sizlBitmap.cx, ref.size.cx);
    ASSERT_EQ(gb->sizlBitmap.cy, ref.size.cy);
    // Glyph rows are padded to whole bytes and no further: 17 pixels take 3 bytes.
    LONG row = (gb->sizlBitmap.cx + 7) / 8;
    for (LONG y = 0; y < ref.size.cy; ++y)
      for (LONG x = 0; x < ref.size.cx; ++x)
        ASSERT_EQ(((gb->aj[y * row + x / 8] >> (7 - x % 8)) & 1) != 0, ref.px[y][x])
            << c.code << " at " << x << "," << y;
    // The ink box is the bitmap; the advance runs along the baseline.
    EXPECT_EQ(gd->rclInk.left, gb->ptlOrigin.x);
    EXPECT_EQ(gd->rclInk.bottom, gb->ptlOrigin.y + gb->sizlBitmap.cy);
    // ptqD holds the advance vector with 32 fraction bits, so dividing by 2^32 gives pixels. Its
    // length must match fxD, which has 4 fraction bits, to within one sixteenth. Using the length
    // makes the check hold for turned text too.
    double adv = std::hypot(gd->ptqD.x / 4294967296.0, gd->ptqD.y / 4294967296.0);
    EXPECT_NEAR(gd->fxD / 16.0, adv, 1.0 / 16);
    // These two distances are measured upwards from the baseline, so top is the larger, unlike in
    // rclInk.
    EXPECT_GT(gd->fxInkTop, gd->fxInkBottom);
    // Asked again, the same record: the engine keeps its glyphs for the font's life.
    GLYPHDATA* again = nullptr;
    FONTOBJ_cGetGlyphs(font.fo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&again));
    // The addresses are compared, not the contents, so a second rendering of the same glyph would
    // fail.
    EXPECT_EQ(again, gd);
  }
}

// A glyph without ink still has a bitmap of its own, so code that draws glyphs never meets an
// empty size.
TEST(EngFont, BlankGlyphIsOneClearPixel) {
  EngFontHolder font(VXP_FACE_SANS, Em(24));
  HGLYPH hg = GlyphOf(VXP_FACE_SANS, ' ');
  GLYPHDATA* gd = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(font.fo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)), 1u);
  EXPECT_EQ(gd->gdf.pgb->sizlBitmap.cx, 1);
  EXPECT_EQ(gd->gdf.pgb->sizlBitmap.cy, 1);
  EXPECT_EQ(gd->gdf.pgb->aj[0], 0);
  // fxD counts sixteenths of a pixel, so this asks for more than five pixels.
  EXPECT_GT(gd->fxD, 16 * 5);  // a space still advances
}

TEST(EngFont, OutlinesEnumerateAsClosedSubpaths) {
  struct Case {
    ULONG face;
    ULONG code;
    // The number of contours: "O" has an outer and an inner one, "B" an outer one and two holes.
    int subpaths;
  } cases[] = {{VXP_FACE_SANS, 'O', 2}, {VXP_FACE_SERIF, 'B', 3}, {VXP_FACE_SANS, 'l', 1},
               {VXP_FACE_MINCHO, 0x53E3, 2}};  // the kanji "mouth": a box in a box
  for (const Case& c : cases) {
    EngFontHolder font(c.face, Em(48));
    HGLYPH hg = GlyphOf(c.face, c.code);
    GLYPHDATA* bits = nullptr;
    GLYPHDATA* gd = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(font.fo, FO_PATHOBJ, 1, &hg, reinterpret_cast<PVOID*>(&gd)), 1u);
    // The outline is requested first and used after this call, so asking for the bitmap must not
    // invalidate the path record.
    ASSERT_EQ(FONTOBJ_cGetGlyphs(font.fo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&bits)),
              1u);
    PATHOBJ* po = gd->gdf.ppo;
    ASSERT_NE(po, nullptr);
    // The path keeps its own position, so enumeration has to be rewound before the first record.
    PATHOBJ_vEnumStart(po);
    PATHDATA pd;
    int begun = 0, closed = 0;
    BOOL more;
    // The last call fills in a record and returns false with it, so each record is handled before
    // the result is tested. Checking first would lose the end of the last subpath.
    do {
      more = PATHOBJ_bEnum(po, &pd);
      // A subpath may be spread over several records; counting its begin and end flags separately
      // gives the right total however it is split.
      if (pd.flags & PD_BEGINSUBPATH) ++begun;
      if (pd.flags & PD_ENDSUBPATH) {
        EXPECT_TRUE(pd.flags & PD_CLOSEFIGURE) << c.code;
        ++closed;
      }
    } while (more);
    EXPECT_EQ(begun, c.subpaths) << c.code;
    EXPECT_EQ(closed, c.subpaths) << c.code;
    // The outline, in 28.4 from the glyph's point, lies over the glyph's bitmap.
    RECTFX b;
    PATHOBJ_vGetBounds(po, &b);
    const GLYPHBITS* gb = bits->gdf.pgb;
    // The outline is exact to a sixteenth of a pixel while the bitmap has whole-pixel edges, so
    // the two may differ by up to a pixel and a half.
    EXPECT_NEAR(b.xLeft / 16.0, gb->ptlOrigin.x, 1.5) << c.code;
    EXPECT_NEAR(b.yTop / 16.0, gb->ptlOrigin.y, 1.5) << c.code;
    EXPECT_NEAR(b.xRight / 16.0, gb->ptlOrigin.x + gb->sizlBitmap.cx, 1.5) << c.code;
    EXPECT_NEAR(b.yBottom / 16.0, gb->ptlOrigin.y + gb->sizlBitmap.cy, 1.5) << c.code;
  }
}

TEST(EngFont, SimulationsWidenAndSlant) {
  HGLYPH hg = GlyphOf(VXP_FACE_SERIF, 'I');
  // One glyph in three fonts that differ by nothing but the simulation flag, so any change in size
  // or advance comes from the simulation.
  EngFontHolder plain(VXP_FACE_SERIF, Em(40)), bold(VXP_FACE_SERIF, Em(40), FO_SIM_BOLD),
      italic(VXP_FACE_SERIF, Em(40), FO_SIM_ITALIC);
  GLYPHDATA *p = nullptr, *b = nullptr, *i = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(plain.fo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&p)), 1u);
  ASSERT_EQ(FONTOBJ_cGetGlyphs(bold.fo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&b)), 1u);
  ASSERT_EQ(FONTOBJ_cGetGlyphs(italic.fo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&i)), 1u);
  EXPECT_EQ(bold.fo->flFontType & FO_SIM_BOLD, FO_SIM_BOLD);
  EXPECT_EQ(italic.fo->flFontType & FO_SIM_ITALIC, FO_SIM_ITALIC);
  EXPECT_GT(b->gdf.pgb->sizlBitmap.cx, p->gdf.pgb->sizlBitmap.cx);
  // Emboldening also widens the advance, whereas slanting leaves it as it was.
  EXPECT_GT(b->fxD, p->fxD);
  // The slant leans the top right: the italic ink reaches further right above the baseline.
  EXPECT_GT(i->rclInk.right, p->rclInk.right);
  EXPECT_EQ(i->fxD, p->fxD);
}

// Tests give a font other names and embedding bits; everything else of the font stays.
TEST(EngFont, SetFontInfoRenamesAndKeepsTheRest) {
  EngFontHolder font(VXP_FACE_SANS, Em(24));
  ASSERT_NE(font.fo, nullptr);
  // A copy, because renaming may replace the record that the pointer refers to. It covers just the
  // fixed part, so the names are saved separately as strings below.
  const IFIMETRICS before = *FONTOBJ_pifi(font.fo);
  const IFIMETRICS* m = FONTOBJ_pifi(font.fo);
  const std::u16string style = Name(m, m->dpwszStyleName), face = Name(m, m->dpwszFaceName),
                       unique = Name(m, m->dpwszUniqueName);
  const ULONG uniq = font.fo->iUniq;
  HGLYPH a = GlyphOf(VXP_FACE_SANS, 'A');
  // The address of the glyph record is kept to show later that renaming does not throw away glyphs
  // already rendered.
  PVOID bits_before = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(font.fo, FO_GLYPHBITS, 1, &a, &bits_before), 1u);

  // A name longer than the face's own (the record grows) with characters beyond Latin-1.
  std::u16string long_face(300, u'\uFF24');
  long_face += u"\u5916\u5B57";
  // The cases build on one another, so their order matters: a null name keeps the current one,
  // which is why the second case still expects the family "EUDC" set by the first.
  struct Case {
    const char16_t* family;
    const char16_t* face;
    USHORT fs_type;
    std::u16string want_family, want_face;
  } cases[] = {
      {u"EUDC", nullptr, FM_READONLY_EMBED, u"EUDC", face},
      {nullptr, long_face.c_str(), FM_EDITABLE_EMBED | FM_NO_EMBEDDING, u"EUDC", long_face},
      {u"", u"x", 0, u"", u"x"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(VxpEngSetFontInfo(font.fo, c.family, c.face, c.fs_type));
    // The record is fetched again after each change, since an earlier pointer may no longer be the
    // current one.
    m = FONTOBJ_pifi(font.fo);
    EXPECT_EQ(Name(m, m->dpwszFamilyName), c.want_family);
    EXPECT_EQ(Name(m, m->dpwszFaceName), c.want_face);
    EXPECT_EQ(Name(m, m->dpwszStyleName), style);
    EXPECT_EQ(Name(m, m->dpwszUniqueName), unique);
    EXPECT_EQ(m->fsType, c.fs_type);
    // Every name lies inside the record's length.
    EXPECT_LE(size_t(m->dpwszFaceName) + (c.want_face.size() + 1) * sizeof(WCHAR), m->cjThis);
    // The unique name did not change, but its offset may have moved when the face name grew, so
    // its end is checked against the new length.
    EXPECT_LE(size_t(m->dpwszUniqueName) + (unique.size() + 1) * sizeof(WCHAR), m->cjThis);
    // The metrics, the transform and the glyphs stay.
    EXPECT_EQ(m->fwdUnitsPerEm, before.fwdUnitsPerEm);
    EXPECT_EQ(m->fwdWinAscender, before.fwdWinAscender);
    EXPECT_EQ(m->fwdAveCharWidth, before.fwdAveCharWidth);
    EXPECT_EQ(m->jWinCharSet, before.jWinCharSet);
    EXPECT_EQ(m->wcDefaultChar, before.wcDefaultChar);
    EXPECT_EQ(font.fo->iUniq, uniq);
    PVOID bits = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(font.fo, FO_GLYPHBITS, 1, &a, &bits), 1u);
    EXPECT_EQ(bits, bits_before);
    XFORML x;
    ASSERT_NE(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font.fo), &x), DDI_ERROR);
    EXPECT_FLOAT_EQ(x.eM11, 24.0f / 2048);
  }

  // A FONTOBJ that the engine did not create has to be recognised as foreign and refused.
  FONTOBJ stranger{};
  SetLastError(0);
  EXPECT_FALSE(VxpEngSetFontInfo(&stranger, u"EUDC", nullptr, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(VxpEngSetFontInfo(nullptr, nullptr, nullptr, 0));
}

TEST(EngFont, Errors) {
  XFORML em = Em(24);
  // Both axes map onto the same line: the determinant 24 * 0 - 0 * 24 is zero, so no glyph could
  // have an area.
  XFORML singular{24, 0, 24, 0, 0, 0};
  struct Bad {
    // Each row spoils one argument and keeps the others valid: the face number, then the em, then
    // the simulation flags, where a font type bit is not a simulation.
    ULONG face;
    const XFORML* em;
    FLONG sim;
  } bad[] = {{0, &em, 0}, {4, &em, 0}, {VXP_FACE_SANS, nullptr, 0},
             {VXP_FACE_SANS, &singular, 0}, {VXP_FACE_SANS, &em, FO_TYPE_RASTER}};
  for (const Bad& b : bad) {
    SetLastError(0);
    EXPECT_EQ(VxpEngCreateFont(b.face, b.em, b.sim), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  char path[256];
  // The path has 49 characters and needs 50 bytes with its terminator, so 8 are too few and the
  // call must fail instead of cutting it short.
  EXPECT_FALSE(VxpEngGetFaceFile(VXP_FACE_MINCHO, path, 8));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_TRUE(VxpEngGetFaceFile(VXP_FACE_MINCHO, path, sizeof path));
  EXPECT_EQ(std::string(path), "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf");

  EngFontHolder font(VXP_FACE_SANS, em);
  HGLYPH good = 36, out_of_range = 0x7FFFFFFF;
  PVOID data = nullptr;
  // Refused requests return a count of 0: first a form other than bits or paths, then more than
  // one glyph at a time, then an index beyond the font's glyphs in either form.
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font.fo, FO_HGLYPHS, 1, &good, &data), 0u);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font.fo, FO_GLYPHBITS, 2, &good, &data), 0u);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font.fo, FO_GLYPHBITS, 1, &out_of_range, &data), 0u);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font.fo, FO_PATHOBJ, 1, &out_of_range, &data), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  FONTOBJ stranger{};
  EXPECT_EQ(FONTOBJ_cGetGlyphs(&stranger, FO_GLYPHBITS, 1, &good, &data), 0u);
  EXPECT_EQ(FONTOBJ_pifi(&stranger), nullptr);
  EXPECT_EQ(FONTOBJ_pxoGetXform(nullptr), nullptr);
  VxpEngDeleteFont(&stranger);  // not the engine's: left alone
}
