// The driver's text against the engine: a page of text lines (upright, turned, Japanese,
// mirrored) is played once to the driver's text hook (the job goes to a fake spool entry, is
// decoded and drawn the way the printer would print it) and once to the engine's own text call
// on a bitmap. Through downloaded glyphs the printer draws the engine's own glyph bitmaps, so
// the pictures must be the same; through the printer's fonts and outlines they must agree up to
// edges shifted by a pixel.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "gr64/gr_document.h"
#include "gr64/gr_text.h"
#include "tests/render/page_compare.h"
#include "tests/render/render_fixture.h"
#include "tools/jobdecode/jd_reader.h"
#include "tools/jobdecode/jd_render.h"
#include "vxp/eng.h"
#include "vxp/font.h"

namespace vrax_render_test {
namespace {

constexpr MIX kCopyPen = R2_COPYPEN | (R2_COPYPEN << 8);
// The page's glyphs ink at least this many pixels (about 9,000 with the Debian faces).
constexpr uint64_t kMinInked = 5000;

// One em of `size` pixels turned `degrees` counter-clockwise, in the engine's form (y up).
XFORML Em(float size, double degrees) {
  const double a = degrees * 3.14159265358979323846 / 180.0;
  const float c = static_cast<float>(size * std::cos(a)), s = static_cast<float>(size * std::sin(a));
  return {c, -s, -s, -c, 0, 0};
}

struct Line {
  ULONG face;
  XFORML em;
  std::u16string text;
  POINTL origin;
};

const Line kLines[] = {
    {VXP_FACE_SANS, Em(48, 0), u"Hello, VRAX text 0123", {300, 400}},
    {VXP_FACE_SERIF, Em(36, 30), u"Turned text", {300, 900}},
    {VXP_FACE_MINCHO, Em(40, 0), u"日本語のテキスト", {300, 1300}},
    {VXP_FACE_SANS, {-40, 0, 0, -40, 0, 0}, u"Mirror", {1400, 1700}},
};

class TextPngTest : public RenderTest {
 protected:
  // The page of kLines drawn by the driver (text bitmaps on or off) and by the engine.
  void PrintPage(BYTE text_bitmaps, const char* name) {
    for (const Line& line : kLines) {
      char path[256];
      if (!VxpEngGetFaceFile(line.face, path, sizeof path))
        GTEST_SKIP() << path << " is missing (fonts-dejavu-core, fonts-ipafont-mincho)";
    }
    GrPdev* pdev = EnablePdev();
    ASSERT_NE(pdev, nullptr);
    BindFake(pdev->writer);
    pdev->textBitmapSwitch = text_bitmaps;
    const LONG cx = pdev->printableDots[0], cy = pdev->printableDots[1];
    ASSERT_GT(cx, 2000);
    ASSERT_GT(cy, 2000);

    SURFOBJ surface{};
    surface.dhpdev = pdev;
    surface.sizlBitmap = SIZEL{cx, cy};
    EnginePage engine_page(cx, cy);
    SURFOBJ* engine = engine_page.get();
    ASSERT_NE(engine, nullptr);
    BRUSHOBJ* black = VxpEngCreateSolidBrush(0, 0);
    ASSERT_NE(black, nullptr);

    ASSERT_TRUE(DrvStartPage(&surface));
    for (const Line& line : kLines) {
      FONTOBJ* font = VxpEngCreateFont(line.face, &line.em, 0);
      ASSERT_NE(font, nullptr) << "face " << line.face << " error " << GetLastError();
      STROBJ* string = VxpEngCreateString(font, line.text.data(),
                                          static_cast<ULONG>(line.text.size()), line.origin,
                                          nullptr, 0);
      ASSERT_NE(string, nullptr);
      EXPECT_EQ(DrvTextOut(&surface, string, font, nullptr, nullptr, nullptr, black, nullptr,
                           nullptr, kCopyPen),
                TRUE)
          << "face " << line.face << " error " << GetLastError();
      // The driver enumerated the string: start it again for the engine.
      STROBJ_vEnumStart(string);
      POINTL brush_origin{0, 0};
      EXPECT_EQ(EngTextOut(engine, string, font, nullptr, nullptr, nullptr, black, nullptr,
                           &brush_origin, kCopyPen),
                TRUE);
      VxpEngDeleteString(string);
      VxpEngDeleteFont(font);
    }
    ASSERT_TRUE(DrvSendPage(&surface));
    VxpEngDeleteBrush(black);

    std::vector<uint8_t> job = fake_.Joined();
    JdResult decoded;
    ASSERT_TRUE(JdDecode(job.data(), job.size(), &decoded))
        << decoded.error_reason << " at " << decoded.error_offset;
    for (const JdNote& n : decoded.notes) ADD_FAILURE() << "decoder note: " << n.text;
    // Every text command of the route reached the printer.
    std::set<int> sent;
    for (const JdRecord& r : decoded.records)
      for (const JdCommand& c : r.commands) sent.insert(c.opcode);
    const std::set<int> route = text_bitmaps ? std::set<int>{83, 84, 85, 86, 87}
                                             : std::set<int>{80, 81, 82};
    for (int op : route) EXPECT_TRUE(sent.count(op)) << "no command " << op;
    std::vector<JdPageImage> pages;
    ASSERT_TRUE(JdRenderJob(job.data(), job.size(), decoded, JdRenderOptions(), &pages));
    ASSERT_EQ(pages.size(), 1u);
    const JdPageImage& printed = pages[0];
    for (const std::string& n : printed.notes) ADD_FAILURE() << "page note: " << n;
    ASSERT_EQ(printed.width, cx);
    ASSERT_EQ(printed.height, cy);
    if (text_bitmaps) {
      // The printer draws the engine's glyph bitmaps where the engine drew them.
      Comparison c = Compare(FromSurface(engine), FromPage(printed));
      EXPECT_GE(c.inked, kMinInked);
      EXPECT_EQ(c.differing, 0u) << c.forgiven << " forgiven, " << c.unforgiven << " not";
      ExpectSamePage(engine, printed, kMinInked, name);
    } else {
      ExpectSamePage(engine, printed, kMinInked, name, kTextReach, kTextEdgeShare);
    }
  }
};

TEST_F(TextPngTest, DownloadedGlyphsPrintAsTheEngineDrawsThem) { PrintPage(1, "gr_text_png_glyphs"); }

TEST_F(TextPngTest, PrinterFontsAndOutlinesPrintCloseToTheEngine) {
  PrintPage(0, "gr_text_png_vector");
}

}  // namespace
}  // namespace vrax_render_test
