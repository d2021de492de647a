// The decoder's text drawing on hand-built pages: downloaded glyphs where their bits say, glyph
// strings entry by entry, outlines filled, the printer's own fonts through FreeType.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cairo.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/host_fixture.h"
#include "tests/tools/job_stream.h"
#include "tools/jobdecode/jd_reader.h"
#include "tools/jobdecode/jd_render.h"
#include "tools/jobdecode/jd_render_text.h"

namespace {

using job_test::Bytes;
using job_test::Cmd;
using job_test::Job;

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000;

// A 3 x 2 glyph: row 0 "X.X", row 1 ".X.".
const Bytes kRows{0xA0, 0x40};

Cmd Define(uint16_t code, const Bytes& rows, uint32_t w, uint32_t h, uint8_t compression) {
  const size_t length = 28 + ((rows.size() + 3) & ~size_t{3});
  Cmd c(84, length);
  c.U8(2, 8).U32(4, static_cast<uint32_t>(length)).U32(8, static_cast<uint32_t>(rows.size()));
  c.U32(12, w).U32(16, h).U16(24, code).U8(26, compression);
  for (size_t i = 0; i < rows.size(); ++i) c.U8(28 + i, rows[i]);
  return c;
}

// A glyph string from (x, y): entries {dx, dy, code}.
Cmd String(int32_t x, int32_t y, const std::vector<std::array<int16_t, 3>>& entries) {
  const size_t length = 36 + ((6 * entries.size() + 3) & ~size_t{3});
  Cmd c(85, length);
  c.U8(2, 8).U32(4, static_cast<uint32_t>(length)).U32(24, static_cast<uint32_t>(x));
  c.U32(28, static_cast<uint32_t>(y)).U16(32, static_cast<uint16_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i)
    c.U16(36 + 6 * i, static_cast<uint16_t>(entries[i][0]))
        .U16(38 + 6 * i, static_cast<uint16_t>(entries[i][1]))
        .U16(40 + 6 * i, static_cast<uint16_t>(entries[i][2]));
  return c;
}

// A glyph 83 (kept) or 87 at (left, top): with rows, or a reference (flags 0x48) without.
Cmd Glyph(uint8_t op, uint16_t code, int32_t left, int32_t top, const Bytes& rows,
          uint8_t compression = 0) {
  const size_t length = 64 + ((rows.size() + 3) & ~size_t{3});
  Cmd c(op, length);
  c.U8(2, rows.empty() ? 0x48 : 0x08).U32(4, static_cast<uint32_t>(length));
  c.U32(32, rows.empty() ? 0 : 64).U32(36, static_cast<uint32_t>(left));
  c.U32(40, static_cast<uint32_t>(top)).U32(44, 3).U32(48, 2);
  c.U32(52, static_cast<uint32_t>(rows.size())).U16(60, code).U8(62, compression);
  for (size_t i = 0; i < rows.size(); ++i) c.U8(64 + i, rows[i]);
  return c;
}

Cmd Colour(uint32_t rgb) {
  return Cmd(48, 8).U8(1, 8).U8(2, 1).U8(4, rgb >> 16 & 0xFF).U8(5, rgb >> 8 & 0xFF).U8(6, rgb & 0xFF);
}

Cmd ClipRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  return Cmd(16, 24).U8(2, 5).U32(4, 24).U32(8, static_cast<uint32_t>(l)).U32(12, static_cast<uint32_t>(t))
      .U32(16, static_cast<uint32_t>(r)).U32(20, static_cast<uint32_t>(b));
}

// A font select of `face` with the given flags, angle and em size in dots.
Cmd Font(const std::string& face, uint16_t flags, uint16_t angle, uint16_t size) {
  return job_test::FontSelect(face).U16(4, flags).U16(8, angle).U16(10, size).U16(12, size);
}

struct Page {
  JdResult decoded;
  JdPageImage image;
};

Page Draw(const std::vector<Cmd>& cmds, uint32_t w = 100, uint32_t h = 100) {
  std::vector<Cmd> all{job_test::BeginPage(w, h, 600, 600), job_test::FontSelect("A")};
  all.insert(all.end(), cmds.begin(), cmds.end());
  all.push_back(job_test::EndPage());
  Job j;
  j.OpenPage().Data(all).Rec(241, std::string());
  Page p;
  EXPECT_TRUE(JdDecode(j.b.data(), j.b.size(), &p.decoded)) << p.decoded.error_reason;
  std::vector<JdPageImage> pages;
  EXPECT_TRUE(JdRenderJob(j.b.data(), j.b.size(), p.decoded, JdRenderOptions(), &pages));
  if (pages.size() == 1) p.image = pages[0];
  return p;
}

uint32_t Pixel(const JdPageImage& page, int x, int y) {
  return page.argb[static_cast<size_t>(y) * page.width + x] & 0xFFFFFF;
}

// The inked pixels of a page, as (x, y) pairs in reading order.
std::vector<std::pair<int, int>> Ink(const JdPageImage& page) {
  std::vector<std::pair<int, int>> ink;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (Pixel(page, x, y) != kWhite) ink.push_back({x, y});
  return ink;
}

// The set bits of kRows with their top-left pixel at (x, y).
std::vector<std::pair<int, int>> GlyphAt(int x, int y) {
  return {{x, y}, {x + 2, y}, {x + 1, y + 1}};
}

std::vector<std::pair<int, int>> Joined(std::vector<std::vector<std::pair<int, int>>> parts) {
  std::vector<std::pair<int, int>> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  std::sort(all.begin(), all.end(), [](auto a, auto b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
  return all;
}

TEST(JdRenderText, GlyphsPaintExactlyTheirSetBits) {
  const Bytes packed{0x00, 0xA0, 0x00, 0x40};  // the same rows packed: two literals
  const struct {
    const char* name;
    std::vector<Cmd> cmds;
    std::vector<std::pair<int, int>> ink;
  } kCases[] = {
      {"a defined glyph drawn by a glyph string", {Define(0x41, kRows, 3, 2, 0), String(10, 20, {{0, 0, 0x41}})},
       GlyphAt(10, 20)},
      {"string entries move from the glyph before",
       {Define(0x41, kRows, 3, 2, 0), String(10, 20, {{0, 0, 0x41}, {5, 0, 0x41}, {-15, 7, 0x41}})},
       Joined({GlyphAt(10, 20), GlyphAt(15, 20), GlyphAt(0, 27)})},
      {"packed rows", {Define(0x41, packed, 3, 2, 2), String(10, 20, {{0, 0, 0x41}})},
       GlyphAt(10, 20)},
      {"a kept glyph drawn, then referred to elsewhere",
       {Glyph(83, 0x42, 30, 40, kRows), Glyph(83, 0x42, 50, 60, {}), String(0, 0, {{70, 80, 0x42}})},
       Joined({GlyphAt(30, 40), GlyphAt(50, 60), GlyphAt(70, 80)})},
      {"a glyph for one use", {Glyph(87, 0x43, 5, 6, packed, 2)}, GlyphAt(5, 6)},
      {"a glyph across the page's corner is drawn where it falls",
       {Define(0x41, kRows, 3, 2, 0), String(-1, -1, {{0, 0, 0x41}, {98, 99, 0x41}})},
       {{0, 0}, {97, 98}, {99, 98}, {98, 99}}},
      {"the clip holds for glyphs",
       {ClipRect(0, 0, 12, 100), Define(0x41, kRows, 3, 2, 0), String(10, 20, {{0, 0, 0x41}})},
       {{10, 20}, {11, 21}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Page p = Draw(c.cmds);
    ASSERT_EQ(p.image.width, 100);
    EXPECT_EQ(Ink(p.image), c.ink);
    EXPECT_TRUE(p.image.notes.empty()) << p.image.notes[0];
    EXPECT_TRUE(p.decoded.notes.empty()) << p.decoded.notes[0].text;
  }
}

// Glyph bits take the foreground colour under the raster operation (the printer's constant 0xFF
// paints black); clear bits leave the page, whatever the background mode.
TEST(JdRenderText, GlyphBitsInTheTextColourOnly) {
  Page p = Draw({Cmd(50, 4).U8(1, 2), Colour(kRed), Define(0x41, kRows, 3, 2, 0),
                 String(10, 20, {{0, 0, 0x41}}), Cmd(49, 4).U8(1, 0xFF), String(30, 20, {{0, 0, 0x41}})});
  EXPECT_EQ(Pixel(p.image, 10, 20), kRed);
  EXPECT_EQ(Pixel(p.image, 11, 20), kWhite);
  EXPECT_EQ(Pixel(p.image, 30, 20), kBlack);
}

// A glyph the page never received draws nothing and is named once.
TEST(JdRenderText, AGlyphNeverSentIsNotedAndNotDrawn) {
  Page p = Draw({Glyph(83, 0x44, 10, 10, {}), String(0, 0, {{20, 20, 0x44}, {5, 0, 0x44}})});
  EXPECT_TRUE(Ink(p.image).empty());
  EXPECT_EQ(p.image.notes, (std::vector<std::string>{"glyph 0x0044 not drawn: never sent"}));
  // The glyph of the page before is gone: each page starts without glyphs.
  Job j;
  j.OpenPage().Data({job_test::BeginPage(50, 50, 600, 600), job_test::FontSelect("A"),
                     Define(0x41, kRows, 3, 2, 0), job_test::EndPage()});
  j.Rec(241, std::string()).Rec(244, std::string("P")).Rec(240, Bytes());
  j.Data({job_test::BeginPage(50, 50, 600, 600), job_test::FontSelect("A"),
          String(10, 10, {{0, 0, 0x41}}), job_test::EndPage()});
  j.Rec(241, std::string());
  JdResult r;
  ASSERT_TRUE(JdDecode(j.b.data(), j.b.size(), &r));
  std::vector<JdPageImage> pages;
  ASSERT_TRUE(JdRenderJob(j.b.data(), j.b.size(), r, JdRenderOptions(), &pages));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(Ink(pages[1]).empty());
  EXPECT_EQ(pages[1].notes, (std::vector<std::string>{"glyph 0x0041 not drawn: never sent"}));
}

// Sizes from the job bound nothing allocated: a glyph of 2^31 x 2^31 dots packed into a few
// bytes is noted, not unpacked.
TEST(JdRenderText, HugeGlyphsAreNotedNotUnpacked) {
  const Bytes packed{0x80, 0xFF};  // a run of two 0xFF bytes: the top-left 16 pixels
  Cmd huge = Glyph(87, 0x42, 0, 0, packed, 2).U32(44, 0x80000000u).U32(48, 0x80000000u);
  Page q = Draw({huge});
  EXPECT_TRUE(Ink(q.image).empty());
  EXPECT_EQ(q.image.notes, (std::vector<std::string>{"glyph of 2147483648 x 2147483648 dots not drawn"}));
}

// A character outline: path records relative to the cell's corner in 1/16 dot, filled with
// the winding rule (a square drawn twice the same way round stays filled).
TEST(JdRenderText, CharacterOutlinesFillFromTheCellCorner) {
  Bytes path;
  auto put = [&](uint32_t v) { job_test::Put(path, path.size(), v, 4); };
  for (int round = 0; round < 2; ++round) {
    put(3), put(0), put(0);  // three lines from (0, 0)
    put(0), put(10 * 16), put(0);
    put(0), put(10 * 16), put(10 * 16);
    put(0), put(0), put(10 * 16);
  }
  const size_t length = 40 + path.size();
  Cmd c(81, length);
  c.U8(2, 1).U32(4, static_cast<uint32_t>(length)).U32(8, 20).U32(12, 30).U32(16, 30).U32(20, 40);
  c.U32(24, 20).U32(28, 30).U16(32, 0x41).U32(36, static_cast<uint32_t>(path.size()));
  for (size_t i = 0; i < path.size(); ++i) c.U8(40 + i, path[i]);
  Page p = Draw({Colour(kRed), c});
  EXPECT_EQ(Pixel(p.image, 20, 30), kRed);
  EXPECT_EQ(Pixel(p.image, 25, 35), kRed);
  EXPECT_EQ(Pixel(p.image, 29, 39), kRed);
  EXPECT_EQ(Pixel(p.image, 30, 35), kWhite);
  EXPECT_EQ(Pixel(p.image, 19, 35), kWhite);
  EXPECT_EQ(Pixel(p.image, 25, 40), kWhite);
  EXPECT_EQ(Ink(p.image).size(), 100u);
}

TEST(JdRenderText, DeviceFacesByName) {
  const struct {
    std::string face;
    const char* file;
    bool held;
  } kCases[] = {
      {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", true},
      {"DejaVu Serif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", true},
      {"IPAMincho", "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf", true},
      {"\x96\xBE\x92\xA9", "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf", true},
      {"@\x96\xBE\x92\xA9", "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf", true},
      {"\xBA\xDE\xBC\xAF\xB8", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false},
      {"dejavu sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false},
      {"", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false},
  };
  for (const auto& c : kCases) {
    bool held = !c.held;
    EXPECT_STREQ(JdDeviceFaceFile(c.face, &held), c.file) << c.face;
    EXPECT_EQ(held, c.held) << c.face;
  }
}

bool HaveFile(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

// The ink box of a page.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Box InkBox(const JdPageImage& page) {
  Box b;
  for (auto [x, y] : Ink(page)) {
    b.left = std::min(b.left, x), b.top = std::min(b.top, y);
    b.right = std::max(b.right, x + 1), b.bottom = std::max(b.bottom, y + 1);
  }
  return b;
}

// Device text: the cell's corner is the top of the ascent, the advances move the pen; a turned
// font turns the line; a face the printer does not hold is drawn in DejaVu Sans, with a note.
TEST(JdRenderText, DeviceTextFromTheCellCorner) {
  if (!HaveFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
    GTEST_SKIP() << "fonts-dejavu-core is not installed";
  // "HH" at 40 dots with an advance of 30. DejaVu Sans (2048 units an em, ascent 1901): the H's
  // stems span 201 to 1339 units from its point, it stands 1493 high on the baseline.
  auto string = [](int32_t x, int32_t y, int16_t advance) {
    return Cmd(82, 44).U32(4, 44).U32(24, static_cast<uint32_t>(x)).U32(28, static_cast<uint32_t>(y))
        .U16(32, 2).U16(36, static_cast<uint16_t>(advance)).U16(38, 'H').U16(40, 'H');
  };
  Page up = Draw({Font("DejaVu Sans", 0x0008, 0, 40), string(20, 100, 30)}, 200, 200);
  Box b = InkBox(up.image);
  EXPECT_TRUE(up.image.notes.empty()) << up.image.notes[0];
  EXPECT_NEAR(b.bottom, 100 + 37, 1);  // the baseline: round(1901 * 40 / 2048) below
  EXPECT_NEAR(b.top, 100 + 37 - 29, 2);
  EXPECT_NEAR(b.left, 20 + 4, 2);
  EXPECT_NEAR(b.right, 20 + 30 + 26, 2);
  // A pixel of the first H's left stem, none between the two letters.
  EXPECT_NE(Pixel(up.image, 26, 120), kWhite);
  EXPECT_EQ(Pixel(up.image, 49, 120), kWhite);

  // Turned 90 degrees counter-clockwise: the line runs up the page from the baseline's point.
  Page turned = Draw({Font("DejaVu Sans", 0x0008, 90, 40), string(20, 180, 30)}, 200, 200);
  Box t = InkBox(turned.image);
  EXPECT_NEAR(t.right, 20 + 37, 1);
  EXPECT_NEAR(t.bottom, 180 - 4, 2);
  EXPECT_NEAR(t.top, 180 - 30 - 26, 2);

  // One character at its cell, in a face the printer does not hold.
  Page other = Draw({Font("Gothic", 0x0008, 0, 40),
                     Cmd(81, 36).U32(4, 36).U32(24, 20).U32(28, 100).U16(32, 'H')},
                    200, 200);
  Box o = InkBox(other.image);
  EXPECT_NEAR(o.bottom, 137, 1);
  EXPECT_NEAR(o.right, 20 + 26, 2);
  EXPECT_EQ(other.image.notes,
            (std::vector<std::string>{"face \"Gothic\" not held by the printer, drawn in DejaVu Sans"}));

  // An em far beyond any page is not rendered (FreeType would make a bitmap of its size).
  Page huge = Draw({Font("DejaVu Sans", 0x0008, 0, 60000), string(20, 100, 30)}, 200, 200);
  EXPECT_TRUE(Ink(huge.image).empty());
  EXPECT_EQ(huge.image.notes,
            (std::vector<std::string>{"device text of 60000 x 60000 dots not drawn"}));
}

// vraxhost decode --png draws text pages as the renderer does.
using host_test::Host;
using host_test::HostRun;
using host_test::HostTest;

TEST_F(HostTest, DecodeDrawsTextPagesAsTheRendererDoes) {
  Job j;
  j.OpenPage().Data({job_test::BeginPage(40, 30, 600, 600), job_test::FontSelect("A"),
                     Define(0x41, kRows, 3, 2, 0), String(10, 20, {{0, 0, 0x41}, {7, 1, 0x41}}),
                     job_test::EndPage()});
  j.Rec(241, std::string());
  const std::string job = dir_ + "/text.spl", out = dir_ + "/pages";
  std::ofstream(job, std::ios::binary)
      .write(reinterpret_cast<const char*>(j.b.data()), static_cast<std::streamsize>(j.b.size()));
  HostRun run = Host("decode '" + job + "' --png '" + out + "'");
  EXPECT_EQ(run.status, 0) << run.out;

  JdResult r;
  ASSERT_TRUE(JdDecode(j.b.data(), j.b.size(), &r));
  std::vector<JdPageImage> pages;
  ASSERT_TRUE(JdRenderJob(j.b.data(), j.b.size(), r, JdRenderOptions(), &pages));
  ASSERT_EQ(pages.size(), 1u);
  cairo_surface_t* png = cairo_image_surface_create_from_png((out + "/page-1.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_image_surface_get_width(png), 40);
  ASSERT_EQ(cairo_image_surface_get_height(png), 30);
  const uint8_t* data = cairo_image_surface_get_data(png);
  const int stride = cairo_image_surface_get_stride(png);
  int differing = 0, inked = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const uint32_t v = *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x) & 0xFFFFFF;
      differing += v != Pixel(pages[0], x, y);
      inked += v != kWhite;
    }
  cairo_surface_destroy(png);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(inked, 6);
}

}  // namespace
