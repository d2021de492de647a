// A job of text pages as the printer reads it: one font select a page, each glyph downloaded
// once a page and referred to after that, turned text as kept glyphs with references, mirrored
// text as glyphs for one use or as outlines. The job goes through a fake spool entry and is read
// back with the job decoder, which checks every command and notes glyphs used before they were
// sent or sent twice.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "gr64/gr_document.h"
#include "gr64/gr_text.h"
#include "tests/render/printed_page.h"
#include "tests/render/render_fixture.h"
#include "tools/jobdecode/jd_opcodes.h"
#include "tools/jobdecode/jd_reader.h"
#include "vxp/eng.h"
#include "vxp/font.h"

namespace vrax_render_test {
namespace {

constexpr MIX kCopyPen = R2_COPYPEN | (R2_COPYPEN << 8);

// Ems of 48 pixels in the engine's form (y up): upright, turned 30 degrees counter-clockwise
// (48 cos 30 = 41.569), mirrored.
constexpr XFORML kUpright{48, 0, 0, -48, 0, 0};
constexpr XFORML kTurned{41.569219f, -24, -24, -41.569219f, 0, 0};
constexpr XFORML kMirrored{-48, 0, 0, -48, 0, 0};

// A text command as the decoder listed it, with its named fields.
struct Sent {
  int opcode;
  std::map<std::string, int64_t> fields;
  std::string face;
};

class TextJobTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    char path[256];
    if (!VxpEngGetFaceFile(VXP_FACE_SANS, path, sizeof path))
      GTEST_SKIP() << path << " is missing (fonts-dejavu-core)";
    pdev_ = EnablePdev();
    ASSERT_NE(pdev_, nullptr);
    BindFake(pdev_->writer);
    surface_.dhpdev = pdev_;
    surface_.sizlBitmap = SIZEL{pdev_->printableDots[0], pdev_->printableDots[1]};
    black_ = VxpEngCreateSolidBrush(0, 0);
    ASSERT_NE(black_, nullptr);
  }
  void TearDown() override {
    for (FONTOBJ* f : fonts_) VxpEngDeleteFont(f);
    if (black_) VxpEngDeleteBrush(black_);
    RenderTest::TearDown();
  }
  // DejaVu Sans under `em`: one font object for one em over the whole job, as an application
  // keeps its font (a new object is a new font to the driver).
  FONTOBJ* Font(const XFORML& em) {
    for (size_t i = 0; i < ems_.size(); ++i)
      if (ems_[i].eM11 == em.eM11 && ems_[i].eM12 == em.eM12 && ems_[i].eM21 == em.eM21 &&
          ems_[i].eM22 == em.eM22)
        return fonts_[i];
    FONTOBJ* f = VxpEngCreateFont(VXP_FACE_SANS, &em, 0);
    if (f) ems_.push_back(em), fonts_.push_back(f);
    return f;
  }
  // One page of `calls`: each the text in DejaVu Sans under `em` at its baseline point.
  struct Call {
    XFORML em;
    std::u16string text;
    POINTL origin;
  };
  void Page(const std::vector<Call>& calls) {
    ASSERT_TRUE(DrvStartPage(&surface_));
    for (const Call& c : calls) {
      FONTOBJ* font = Font(c.em);
      ASSERT_NE(font, nullptr);
      STROBJ* string = VxpEngCreateString(font, c.text.data(), static_cast<ULONG>(c.text.size()),
                                          c.origin, nullptr, 0);
      ASSERT_NE(string, nullptr);
      EXPECT_EQ(DrvTextOut(&surface_, string, font, nullptr, nullptr, nullptr, black_, nullptr,
                           nullptr, kCopyPen),
                TRUE)
          << "error " << GetLastError();
      VxpEngDeleteString(string);
    }
    ASSERT_TRUE(DrvSendPage(&surface_));
  }
  // The text commands of each page (begin page to end page), read back by the decoder.
  std::vector<std::vector<Sent>> Pages(JdResult* decoded) {
    std::vector<uint8_t> job = fake_.Joined();
    EXPECT_TRUE(JdDecode(job.data(), job.size(), decoded))
        << decoded->error_reason << " at " << decoded->error_offset;
    std::vector<std::vector<Sent>> pages;
    for (const JdRecord& r : decoded->records)
      for (const JdCommand& c : r.commands) {
        if (c.opcode == kJdOpBeginPage) pages.emplace_back();
        if (c.opcode < kJdOpFontSelect || c.opcode > kJdOpGlyphOnce || pages.empty()) continue;
        Sent s{c.opcode, {}, c.face};
        for (int i = 0; i < c.field_count; ++i) s.fields[c.fields[i].name] = c.fields[i].value;
        pages.back().push_back(std::move(s));
      }
    return pages;
  }

  GrPdev* pdev_ = nullptr;
  SURFOBJ surface_{};
  BRUSHOBJ* black_ = nullptr;
  std::vector<XFORML> ems_;
  std::vector<FONTOBJ*> fonts_;
};

std::vector<int> Ops(const std::vector<Sent>& page) {
  std::vector<int> ops;
  for (const Sent& s : page) ops.push_back(s.opcode);
  return ops;
}

// The codes of the page's commands of one opcode, in order.
std::u16string Codes(const std::vector<Sent>& page, int opcode) {
  std::u16string codes;
  for (const Sent& s : page)
    if (s.opcode == opcode) codes += static_cast<char16_t>(s.fields.at("code"));
  return codes;
}

TEST_F(TextJobTest, GlyphsGoOnceAPageWithReferencesOnReuse) {
  pdev_->textBitmapSwitch = 1;
  const std::vector<Call> twice{{kUpright, u"Hello hello", {300, 400}},
                                {kUpright, u"Hello hello", {300, 500}}};
  Page(twice);
  Page(twice);
  Page({{kTurned, u"lolo", {300, 900}}});
  Page({{kMirrored, u"Mirror", {1400, 1700}}});
  pdev_->textBitmapSwitch = 0;
  Page({{kMirrored, u"Mirror", {1400, 1700}}});

  JdResult decoded;
  std::vector<std::vector<Sent>> pages = Pages(&decoded);
  // The decoder checked every glyph (packed ones unpack to their size) and found none used
  // before it was sent nor sent twice on a page.
  for (const JdNote& n : decoded.notes) ADD_FAILURE() << "decoder note: " << n.text;
  ASSERT_EQ(pages.size(), 5u);

  // Pages 1 and 2: one download select, each glyph defined once, one glyph string a call; the
  // second page downloads again.
  for (size_t p = 0; p < 2; ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const std::vector<Sent>& page = pages[p];
    EXPECT_EQ(Ops(page), (std::vector<int>{86, 84, 84, 84, 84, 84, 84, 85, 85}));
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page[0].face, "DejaVu Sans");
    EXPECT_EQ(page[0].fields.at("flags"), 0x2000);
    EXPECT_EQ(page[0].fields.at("height"), 48);
    EXPECT_EQ(page[0].fields.at("width"), 48);
    EXPECT_EQ(page[0].fields.at("angle"), 0);
    EXPECT_EQ(Codes(page, 84), u"Helo h");
    for (const Sent& s : page)
      if (s.opcode == 85) {
        EXPECT_EQ(s.fields.at("count"), 11);
      }
  }

  // Page 3, turned: kept glyphs, sent with their bits the first time and by reference after.
  {
    const std::vector<Sent>& page = pages[2];
    EXPECT_EQ(Ops(page), (std::vector<int>{86, 83, 83, 83, 83}));
    ASSERT_EQ(page.size(), 5u);
    EXPECT_EQ(page[0].fields.at("angle"), 30);
    EXPECT_EQ(Codes(page, 83), u"lolo");
    const int64_t flags[] = {0x08, 0x08, 0x48, 0x48};
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(page[1 + i].fields.at("flags"), flags[i]) << i;
      EXPECT_EQ(page[1 + i].fields.at("data") > 0, flags[i] == 0x08) << i;
    }
  }

  // Page 4, mirrored through glyphs: each glyph for one use, with its bits.
  EXPECT_EQ(Ops(pages[3]), (std::vector<int>{86, 87, 87, 87, 87, 87, 87}));
  EXPECT_EQ(Codes(pages[3], 87), u"Mirror");
  for (const Sent& s : pages[3])
    if (s.opcode == 87) {
      EXPECT_EQ(s.fields.at("flags"), 0x08);
      EXPECT_GT(s.fields.at("data"), 0);
    }

  // Page 5, mirrored on the vector route: an outline font select and each character's outline.
  EXPECT_EQ(Ops(pages[4]), (std::vector<int>{80, 81, 81, 81, 81, 81, 81}));
  ASSERT_FALSE(pages[4].empty());
  EXPECT_EQ(pages[4][0].fields.at("flags"), 0x2200);
  EXPECT_EQ(Codes(pages[4], 81), u"Mirror");
  for (const Sent& s : pages[4])
    if (s.opcode == 81) {
      EXPECT_EQ(s.fields.at("path"), 1);
    }
}

// The printer keeps a font's glyphs for the whole page: a font selected again after another
// draws from the glyphs sent under it before, and the driver sends none of them again. The
// decoder's glyph table follows the printer's (no glyph referred to before it was sent), and its
// preview draws the third line as it drew the first.
TEST_F(TextJobTest, AFontSelectedAgainDrawsTheGlyphsSentBefore) {
  pdev_->textBitmapSwitch = 1;
  constexpr XFORML kSmall{32, 0, 0, -32, 0, 0};
  Page({{kUpright, u"Hello", {300, 400}}, {kSmall, u"world", {300, 600}},
        {kUpright, u"Hello", {300, 800}}});
  JdResult decoded;
  std::vector<std::vector<Sent>> pages = Pages(&decoded);
  for (const JdNote& n : decoded.notes) ADD_FAILURE() << "decoder note: " << n.text;
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(Ops(pages[0]), (std::vector<int>{86, 84, 84, 84, 84, 85, 86, 84, 84, 84, 84, 84, 85,
                                             86, 85}));

  JdPageImage image;
  DrawOnlyPage(fake_.Joined(), &image);  // fails on a note: a glyph not drawn
  ASSERT_GT(image.width, 0);
  // The first inked row is the top of line 1; line 3 lies 400 dots below it.
  auto ink_rows = [&](int from, int to) {
    int ink = 0;
    for (int y = std::max(from, 0); y < std::min(to, image.height); ++y)
      for (int x = 0; x < image.width; ++x)
        ink += (image.argb[size_t(y) * size_t(image.width) + size_t(x)] & 0xFFFFFF) != 0xFFFFFF;
    return ink;
  };
  int top = 0;
  while (top < image.height && ink_rows(top, top + 1) == 0) ++top;
  const int line1 = ink_rows(top, top + 100), line3 = ink_rows(top + 400, top + 500);
  EXPECT_GT(line1, 200);
  EXPECT_EQ(line3, line1);
}

}  // namespace
}  // namespace vrax_render_test
