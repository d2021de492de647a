// The decoder's view of every command: the named fields of the listings, and the pages drawn the
// way the printer would print them (hand-built page data, so the decoder is checked against the
// format and not against the encoders).
#include "tools/jobdecode/jd_render.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/host_fixture.h"
#include "tests/tools/job_stream.h"
#include "tests/tools/json_reader.h"
#include "tools/jobdecode/jd_opcodes.h"
#include "tools/jobdecode/jd_reader.h"

namespace {

using job_test::Bytes;
using job_test::Cmd;
using job_test::Job;
using job_test::Json;
using job_test::JsonReader;

Cmd Rect(uint8_t kind, int32_t l, int32_t t, int32_t r, int32_t b) {
  const size_t length = kind == 5 || kind == 6 ? 24 : 40;
  Cmd c(16, length);
  c.U8(2, kind).U32(4, static_cast<uint32_t>(length));
  for (size_t at = 8; at < length; at += 16)
    c.U32(at, l).U32(at + 4, t).U32(at + 8, r).U32(at + 12, b);
  return c;
}

// A path command of the given subpaths, each a start point and line points (pixel coordinates,
// written in 28.4); flags byte as given.
Cmd LinePath(uint8_t flags, const std::vector<std::vector<std::pair<int, int>>>& subpaths) {
  Bytes body;
  for (const auto& sub : subpaths) {
    size_t at = body.size();
    job_test::Put(body, at, sub.size() - 1, 4);
    job_test::Put(body, at + 4, static_cast<uint32_t>(sub[0].first * 16), 4);
    job_test::Put(body, at + 8, static_cast<uint32_t>(sub[0].second * 16), 4);
    for (size_t i = 1; i < sub.size(); ++i) {
      at = body.size();
      job_test::Put(body, at, 0, 4);
      job_test::Put(body, at + 4, static_cast<uint32_t>(sub[i].first * 16), 4);
      job_test::Put(body, at + 8, static_cast<uint32_t>(sub[i].second * 16), 4);
    }
  }
  Cmd c(18, 28 + body.size());
  c.U8(2, flags).U32(4, static_cast<uint32_t>(28 + body.size()));
  for (size_t i = 0; i < body.size(); ++i) c.U8(28 + i, body[i]);
  return c;
}

Cmd Fixed(uint8_t op, uint8_t byte1) { return Cmd(op, op == 51 || op == 54 ? 8 : 4).U8(1, byte1); }

Cmd Glyph(uint8_t op) {
  Cmd c(op, 72);
  c.U8(2, 0x08).U32(4, 72).U32(24, 11).U32(28, 12).U32(32, 64).U32(36, 13).U32(40, 14);
  c.U32(44, 8).U32(48, 6).U32(52, 6).U16(60, 0x41);
  return c;
}

struct FieldCase {
  Cmd cmd;
  std::vector<std::string> says;  // substrings of the command's listing line
};

std::vector<FieldCase> EveryCommand() {
  Cmd download(86, 40);
  download.U8(1, 128).U16(4, 0x2000).U16(14, 40);
  for (int i = 0; i < 5; ++i) download.U8(32 + i, static_cast<uint8_t>('A' + i));
  Cmd grey(32, 60);  // 3 grey pixels in one row, raster mode
  grey.U8(2, 0x32).U8(3, 0x04).U32(4, 60).U32(32, 3).U32(36, 1).U32(40, 7).U32(48, 30);
  return {
      {job_test::BeginPage(100, 100, 600, 600), {"width 100 length 100 res 600x600"}},
      {Rect(1, 10, 20, 30, 40), {"len 40 kind=1 left=10 top=20 right=30 bottom=40"}},
      {Rect(1, 10, 20, 30, 40).U32(24, 11), {"left2=11 top2=20 right2=30 bottom2=40"}},
      {Rect(5, 1, 2, 3, 4), {"len 24 kind=5 left=1 top=2 right=3 bottom=4"}},
      {LinePath(0x1A, {{{1, 2}, {3, 4}}, {{5, 6}, {7, 8}, {9, 10}}}),
       {"kind=2 closed=1 subpaths=2", "segments=3 per_subpath=1,2"}},
      {job_test::Path(17, {0, 1}),
       {"kind=1 closed=0 subpaths=1 left=0 top=0 right=300 bottom=400 estimate=64 segments=2"}},
      {job_test::Image1Bit(),
       {"format=0x0 no_palette=0 raster=0 bpp=1 x=0 y=0 width=16 height=2 src_x=0 src_y=0 "
        "src_width=16 rows=2"}},
      {grey, {"format=0x12 no_palette=1 raster=1 bpp=8 x=7 y=0 width=30"}},
      {job_test::Colours(0x19), {"flags=0x19 fg=0x101112 bg=0x131415 third=0x161718"}},
      {job_test::Colours(0x11), {"flags=0x11 fg=0x101112 third=0x131415"}},
      {Fixed(49, 0xCC), {"rop=0xCC"}},
      {Fixed(50, 2), {"mode=2"}},
      {Fixed(51, 3).U16(2, 5).U32(4, 0xFFFFFF00), {"unit=3 width=5 mask=0xFFFFFF00"}},
      {Fixed(52, 7), {"offset=7"}},
      {Fixed(53, 2), {"cap=2"}},
      {Fixed(54, 2).U32(4, 2560), {"join=2 miter=2560"}},
      {job_test::Brush16(), {"flags=0x80 size=16 bytes=32"}},
      {job_test::FontSelect("ABCDE").U8(2, 128).U16(4, 0x2008).U16(12, 100),
       {"charset=128 pitch=0x0 flags=0x2008", "height=100", "face=\"ABCDE\""}},
      {download, {"charset=128", "flags=0x2000", "face=\"ABCDE\""}},
      {Cmd(81, 36).U32(4, 36).U32(24, 5).U32(28, 6).U16(32, 0x8140),
       {"path=0 x=5 y=6 code=0x8140"}},
      {Cmd(82, 48).U8(2, 0x80).U32(4, 48).U32(24, 5).U32(28, 6).U16(32, 3),
       {"x=5 y=6 codes=3 per_code=1"}},
      {Glyph(83),
       {"flags=0x8 x=11 y=12 left=13 top=14 width=8 height=6 code=0x41 compression=0 data=6"}},
      {Cmd(84, 36).U8(2, 8).U32(4, 36).U32(8, 5).U32(12, 8).U32(16, 5).U16(24, 0x41),
       {"code=0x41 width=8 height=5 compression=0 data=5"}},
      {Cmd(85, 48).U8(2, 8).U32(4, 48).U32(24, 5).U32(28, 6).U16(32, 2), {"x=5 y=6 count=2"}},
      {Glyph(87), {"glyph once", "code=0x41"}},
      {Cmd(55, 4), {"clip reset\n"}},
      {job_test::EndPage(), {"end page\n"}},
  };
}

std::vector<std::string> CommandLines(const std::string& listing) {
  std::vector<std::string> lines;
  for (size_t at = 0; (at = listing.find("          +", at)) != std::string::npos;) {
    size_t end = listing.find('\n', at);
    lines.push_back(listing.substr(at, end + 1 - at));
    at = end;
  }
  return lines;
}

TEST(JobDecodeFields, EveryCommandListsItsFields) {
  std::vector<FieldCase> cases = EveryCommand();
  std::vector<Cmd> cmds;
  for (const FieldCase& c : cases) cmds.push_back(c.cmd);
  Job j;
  j.OpenPage().Data(cmds).Rec(241, std::string());
  JdResult r;
  ASSERT_TRUE(JdDecode(j.b.data(), j.b.size(), &r)) << r.error_reason << " at " << r.error_offset;
  std::vector<std::string> lines = CommandLines(JdListText(j.b.data(), j.b.size(), r));
  ASSERT_EQ(lines.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i)
    for (const std::string& s : cases[i].says)
      EXPECT_NE(lines[i].find(s), std::string::npos) << "wants " << s << "\n" << lines[i];

  // The JSON listing carries the same values, the face as a string and the subpaths as a list.
  std::string listing = JdListJson(j.b.data(), j.b.size(), r);
  Json doc;
  ASSERT_TRUE(JsonReader(listing).Read(&doc)) << listing;
  const Json& json = doc["records"].items[3]["commands"];
  ASSERT_EQ(json.items.size(), cases.size());
  EXPECT_EQ(json.items[8]["fields"]["fg"].number, 0x101112);
  EXPECT_EQ(json.items[4]["per_subpath"].items.size(), 2u);
  EXPECT_EQ(json.items[4]["per_subpath"].items[1].number, 2);
  EXPECT_EQ(json.items[17]["face"].text, "ABCDE");
  EXPECT_EQ(json.items[6]["fields"]["src_width"].number, 16);
}

// A face name with bytes a terminal cannot show is escaped in the text and in the JSON.
TEST(JobDecodeFields, FaceNameBytesAreEscaped) {
  Job j;
  j.OpenPage().Data({job_test::FontSelect("\x82\x6C\"Q")}).Rec(241, std::string());
  JdResult r;
  ASSERT_TRUE(JdDecode(j.b.data(), j.b.size(), &r)) << r.error_reason;
  EXPECT_NE(JdListText(j.b.data(), j.b.size(), r).find("face=\"\\x82l\"Q\""), std::string::npos);
  Json doc;
  std::string listing = JdListJson(j.b.data(), j.b.size(), r);
  ASSERT_TRUE(JsonReader(listing).Read(&doc)) << listing;
  EXPECT_EQ(doc["records"].items[3]["commands"].items[0]["face"].text, "\x82l\"Q");
}

// ---- pages drawn ----

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kGreen = 0x00FF00,
                   kBlue = 0x0000FF;

// A colour record: foreground, then background and third colour when given (0x00RRGGBB).
Cmd ColoursOf(uint32_t fg, int64_t bg = -1, int64_t third = -1) {
  std::vector<uint32_t> colours{fg};
  uint8_t flags = 0x01;
  if (bg >= 0) flags |= 0x08, colours.push_back(static_cast<uint32_t>(bg));
  if (third >= 0) flags |= 0x10, colours.push_back(static_cast<uint32_t>(third));
  const size_t length = (4 + 3 * colours.size() + 3) & ~size_t{3};
  Cmd c(48, length);
  c.U8(1, static_cast<uint8_t>(length)).U8(2, flags);
  for (size_t i = 0; i < colours.size(); ++i)
    c.U8(4 + 3 * i, colours[i] >> 16 & 0xFF)
        .U8(5 + 3 * i, colours[i] >> 8 & 0xFF)
        .U8(6 + 3 * i, colours[i] & 0xFF);
  return c;
}

Cmd Pen(uint16_t width, uint32_t mask, uint8_t unit) {
  return Cmd(51, 8).U8(1, unit).U16(2, width).U32(4, mask);
}

// A one-page job of 100 x 100 dots holding `cmds`.
Bytes Page(const std::vector<Cmd>& cmds) {
  std::vector<Cmd> all{job_test::BeginPage(100, 100, 600, 600)};
  all.insert(all.end(), cmds.begin(), cmds.end());
  all.push_back(job_test::EndPage());
  return Job().OpenPage().Data(all).Rec(241, std::string()).b;
}

std::vector<JdPageImage> Render(const Bytes& job) {
  JdResult r;
  JdDecode(job.data(), job.size(), &r);
  std::vector<JdPageImage> pages;
  EXPECT_TRUE(JdRenderJob(job.data(), job.size(), r, JdRenderOptions(), &pages));
  return pages;
}

uint32_t Pixel(const JdPageImage& page, int x, int y) {
  return page.argb[static_cast<size_t>(y) * page.width + x] & 0xFFFFFF;
}

struct Probe {
  int x, y;
  uint32_t rgb;
};

struct DrawCase {
  const char* name;
  std::vector<Cmd> cmds;
  std::vector<Probe> probes;
};

// A five-pointed star drawn in one stroke: its centre is enclosed twice.
Cmd Star(uint8_t kind) {
  return LinePath(kind, {{{50, 10}, {74, 82}, {12, 37}, {88, 37}, {26, 82}}});
}

Cmd Square(uint8_t kind, int l, int t, int r, int b) {
  return LinePath(kind, {{{l, t}, {r, t}, {r, b}, {l, b}}});
}

// A 16 x 16 one-bit pattern: the left 8 pixels of every row set.
Cmd HalfBrush() {
  Cmd c(64, 40);
  c.U8(1, 0x80).U8(2, 16).U8(3, 1).U16(4, 32);
  for (size_t row = 0; row < 16; ++row) c.U8(6 + 2 * row, 0xFF);
  return c;
}

// A 16 x 2 one-bit image with a red (0) / blue (1) palette, drawn twice its size at (10, 10):
// row 0 blue for its first 4 pixels, row 1 red for them; the rest the other colour.
Cmd TwoRowImage() {
  Cmd c(32, 72);
  c.U32(4, 72).U32(8, 10).U32(12, 10).U32(16, 42).U32(20, 14);
  c.U32(32, 16).U32(36, 2).U32(40, 10).U32(44, 10).U32(48, 32).U32(52, 4);
  c.U8(58, 0xFF).U8(59, 0xFF);  // palette (blue, green, red an entry): red, blue
  c.U8(62, 0xF0).U8(63, 0x00);  // row 0 (4 row bytes)
  c.U8(66, 0x0F).U8(67, 0xFF);  // row 1
  return c;
}

const DrawCase kDraw[] = {
    {"FilledRectangle",
     {ColoursOf(kRed), Rect(1, 20, 20, 80, 80)},
     {{50, 50, kRed}, {20, 20, kRed}, {79, 79, kRed}, {80, 50, kWhite}, {5, 5, kWhite}}},
    {"ClipRectangleKeepsTheFillInside",
     {ColoursOf(kRed), Rect(5, 40, 40, 60, 60), Rect(1, 0, 0, 100, 100)},
     {{50, 50, kRed}, {39, 50, kWhite}, {60, 50, kWhite}, {50, 70, kWhite}}},
    {"ClipResetGivesTheWholePage",
     {ColoursOf(kRed), Rect(5, 40, 40, 60, 60), Cmd(55, 4), Rect(1, 0, 0, 100, 100)},
     {{50, 50, kRed}, {5, 5, kRed}, {95, 95, kRed}}},
    {"ClipPath",
     {ColoursOf(kBlue), Square(5, 10, 10, 30, 30), Rect(1, 0, 0, 100, 100)},
     {{20, 20, kBlue}, {10, 10, kBlue}, {29, 29, kBlue}, {30, 20, kWhite}, {50, 50, kWhite}}},
    {"EvenOddStarHasAHole",
     {ColoursOf(kBlue), Star(1)},
     {{50, 50, kWhite}, {50, 15, kBlue}, {20, 40, kBlue}}},
    {"WindingStarIsFull",
     {ColoursOf(kBlue), Star(2)},
     {{50, 50, kBlue}, {50, 15, kBlue}, {5, 5, kWhite}}},
    {"DashedStroke",  // 16 steps on, 16 off, butt ends: pixels 0-15 on, 16-31 off, 32-47 on
     {ColoursOf(kBlack), Pen(1, 0xFFFF0000, 1), Cmd(53, 4).U8(1, 1),
      LinePath(0, {{{0, 50}, {99, 50}}})},
     {{0, 50, kBlack},
      {15, 50, kBlack},
      {16, 50, kWhite},
      {31, 50, kWhite},
      {32, 50, kBlack},
      {47, 50, kBlack},
      {48, 50, kWhite},
      {15, 49, kWhite},
      {15, 51, kWhite}}},
    {"DashStartOffset",  // the same pattern started 8 steps in
     {ColoursOf(kBlack), Pen(1, 0xFFFF0000, 1), Cmd(53, 4).U8(1, 1), Cmd(52, 4).U8(1, 8),
      LinePath(0, {{{0, 50}, {99, 50}}})},
     {{0, 50, kBlack}, {7, 50, kBlack}, {8, 50, kWhite}, {23, 50, kWhite}, {24, 50, kBlack}}},
    {"WideStrokeWithSquareCaps",
     {ColoursOf(kRed), Pen(5, 0xFFFFFFFF, 1), Cmd(53, 4).U8(1, 2),
      LinePath(0, {{{20, 50}, {80, 50}}})},
     {{50, 48, kRed},
      {50, 52, kRed},
      {50, 53, kWhite},
      {18, 50, kRed},
      {82, 50, kRed},
      {84, 50, kWhite}}},
    {"NoStepsDrawNothing",
     {ColoursOf(kRed), Pen(1, 0, 1), LinePath(0, {{{0, 50}, {99, 50}}})},
     {{10, 50, kWhite}, {60, 50, kWhite}}},
    {"FillAndStrokeOutlinesInTheThirdColour",
     {ColoursOf(kBlue, -1, kRed), Square(3 | 0x08, 20, 20, 80, 80)},
     {{50, 50, kBlue}, {20, 50, kRed}, {80, 50, kRed}, {50, 20, kRed}, {19, 50, kWhite}}},
    {"PatternClearBitsTransparent",
     {ColoursOf(kGreen), Rect(1, 0, 0, 100, 100), ColoursOf(kRed), HalfBrush(),
      Rect(1, 0, 0, 100, 100)},
     {{3, 3, kRed}, {11, 3, kGreen}, {19, 3, kRed}, {27, 90, kGreen}}},
    {"PatternClearBitsInTheBackgroundWhenOpaque",
     {HalfBrush(), Cmd(50, 4).U8(1, 2), ColoursOf(kRed, kBlue), Rect(1, 0, 0, 100, 100)},
     {{3, 3, kRed}, {11, 3, kBlue}, {19, 90, kRed}}},
    {"TwentyFourBitPatternInItsOwnColours",  // blue, green, red bytes a pixel
     {[] {
        Cmd c(64, 776);
        c.U8(1, 0x81).U8(2, 16).U8(3, 1).U16(4, 768);
        for (size_t px = 0; px < 256; ++px) c.U8(6 + 3 * px + (px % 16 < 8 ? 0 : 1), 0xFF);
        return c;
      }(),
      ColoursOf(kRed), Rect(1, 0, 0, 100, 100)},
     {{3, 3, kBlue}, {11, 3, kGreen}, {19, 90, kBlue}}},
    // The printer's constants: 0xFF paints black, 0x00 white (a black fill goes out as 0xFF).
    {"RopBlackAndWhite",
     {ColoursOf(kRed), Cmd(49, 4).U8(1, 0xFF), Rect(1, 0, 0, 50, 100), Cmd(49, 4).U8(1, 0x00),
      Rect(1, 10, 10, 20, 20), Cmd(49, 4).U8(1, 0xFF), Square(1, 60, 60, 70, 70)},
     {{5, 5, kBlack}, {15, 15, kWhite}, {65, 65, kBlack}, {80, 80, kWhite}}},
    {"OneBitImageScaledThroughItsPalette",
     {TwoRowImage()},
     {{10, 10, kBlue},
      {17, 11, kBlue},
      {18, 10, kRed},
      {41, 11, kRed},
      {10, 12, kRed},
      {17, 13, kRed},
      {18, 13, kBlue},
      {9, 10, kWhite},
      {42, 10, kWhite},
      {10, 14, kWhite}}},
    {"TwentyFourBitAndGreyImages",  // 24-bit pixels are blue, green, red bytes
     {Cmd(32, 60)
          .U8(2, 0x23)
          .U32(4, 60)
          .U32(32, 1)
          .U32(36, 1)
          .U32(40, 5)
          .U32(44, 5)
          .U32(48, 2)
          .U32(52, 2)
          .U8(58, 0xFF),
      Cmd(32, 60)
          .U8(2, 0x32)
          .U32(4, 60)
          .U32(32, 1)
          .U32(36, 1)
          .U32(40, 8)
          .U32(44, 5)
          .U32(48, 1)
          .U32(52, 1)
          .U8(56, 0x80)},
     {{5, 5, kRed}, {6, 6, kRed}, {7, 5, kWhite}, {8, 5, 0x808080}}},
};

void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class PageDrawing : public ::testing::TestWithParam<DrawCase> {};

TEST_P(PageDrawing, PixelsAsThePrinterWouldPrint) {
  Bytes job = Page(GetParam().cmds);
  JdResult r;
  ASSERT_TRUE(JdDecode(job.data(), job.size(), &r)) << r.error_reason << " at " << r.error_offset;
  std::vector<JdPageImage> pages = Render(job);
  ASSERT_EQ(pages.size(), 1u);
  const JdPageImage& page = pages[0];
  ASSERT_EQ(page.width, 100);
  ASSERT_EQ(page.height, 100);
  for (const Probe& p : GetParam().probes)
    EXPECT_EQ(Pixel(page, p.x, p.y), p.rgb) << "at " << p.x << ", " << p.y;
  EXPECT_TRUE(page.notes.empty()) << page.notes[0];
}

INSTANTIATE_TEST_SUITE_P(Jd, PageDrawing, ::testing::ValuesIn(kDraw),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JdRender, AnImageSplitOverTwoRecordsDrawsAsOne) {
  Cmd image = TwoRowImage();
  Bytes whole = Page({image});
  Job split;
  split.OpenPage().Data({job_test::BeginPage(100, 100, 600, 600)});
  split.Rec(245, Bytes(image.b.begin(), image.b.begin() + 60));
  split.Rec(245, Bytes(image.b.begin() + 60, image.b.end()));
  split.Data({job_test::EndPage()}).Rec(241, std::string());
  std::vector<JdPageImage> a = Render(whole), b = Render(split.b);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(Pixel(b[0], 10, 10), kBlue);
  EXPECT_TRUE(a[0].argb == b[0].argb);
}

TEST(JdRender, ApproximationsAreNoted) {
  // Paths are drawn by Cairo: a code other than copy and the two constants is drawn as a copy.
  std::vector<JdPageImage> pages =
      Render(Page({Cmd(49, 4).U8(1, 0x66), Square(1, 0, 0, 10, 10), Square(1, 0, 0, 10, 10),
                   job_test::FontSelect("A")}));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(Pixel(pages[0], 5, 5), kBlack);  // drawn as a copy
  EXPECT_EQ(pages[0].notes,
            (std::vector<std::string>{"raster operation 0x66 drawn as a copy (2 commands)"}));
}

// Each page starts from the printer's initial state; a page cut by a malformed byte is still
// drawn up to it, with a note.
TEST(JdRender, PagesStartAfreshAndAMalformedPageIsDrawnUpToTheFault) {
  Job j;
  j.OpenPage().Data({job_test::BeginPage(100, 50, 600, 600), ColoursOf(kRed), Rect(5, 0, 0, 10, 10),
                     job_test::EndPage()});
  j.Rec(241, std::string()).Rec(244, std::string("P")).Rec(240, Bytes());
  j.Data({job_test::BeginPage(60, 40, 600, 600), Rect(1, 0, 0, 60, 40), Cmd(0, 4)});
  JdResult r;
  ASSERT_FALSE(JdDecode(j.b.data(), j.b.size(), &r));
  std::vector<JdPageImage> pages;
  ASSERT_TRUE(JdRenderJob(j.b.data(), j.b.size(), r, JdRenderOptions(), &pages));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].page, 1);
  EXPECT_EQ(pages[0].height, 50);
  EXPECT_TRUE(pages[0].notes.empty());
  EXPECT_EQ(pages[1].page, 2);
  EXPECT_EQ(pages[1].width, 60);
  // Black and unclipped: the first page's colour and clip are gone.
  EXPECT_EQ(Pixel(pages[1], 30, 30), kBlack);
  EXPECT_EQ(pages[1].notes, (std::vector<std::string>{"the job is malformed after this point"}));
}

// Sizes read from the job bound nothing that is allocated: a page Cairo cannot hold is noted and
// not drawn (the job's other pages still are), and an image is sampled only where it falls on the
// page, however large its rows or its destination.
TEST(JdRender, HugePagesAreNotedAndImagesAreDrawnOnlyWhereTheyFall) {
  Cmd red(32, 60);  // one red pixel stretched far past the page
  red.U8(2, 0x23).U32(4, 60).U32(32, 1).U32(36, 1).U32(48, 40000).U32(52, 40000).U8(58, 0xFF);
  Cmd wide(32, 56 + 160000);  // a row of 160000 grey pixels, black then white, in 10 x 10
  wide.U8(2, 0x32).U32(4, 56 + 160000).U32(32, 160000).U32(36, 1).U32(40, 10).U32(48, 10);
  wide.U32(52, 10);
  for (size_t i = 56 + 80000; i < 56 + 160000; ++i) wide.U8(i, 0xFF);
  Job j;
  j.OpenPage().Data({job_test::BeginPage(40000, 10, 600, 600), job_test::EndPage()});
  j.Rec(241, std::string()).Rec(244, std::string("P")).Rec(240, Bytes());
  j.Data({job_test::BeginPage(20, 20, 600, 600), red, wide, job_test::EndPage()});
  j.Rec(241, std::string());
  std::vector<JdPageImage> pages = Render(j.b);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].width, 0);
  EXPECT_TRUE(pages[0].argb.empty());
  EXPECT_EQ(pages[0].notes, (std::vector<std::string>{"page of 40000 x 10 dots not drawn"}));
  EXPECT_FALSE(JdWritePng(pages[0], "/nonexistent/never.png"));
  ASSERT_EQ(pages[1].width, 20);
  EXPECT_TRUE(pages[1].notes.empty()) << pages[1].notes[0];
  EXPECT_EQ(Pixel(pages[1], 0, 0), kRed);
  EXPECT_EQ(Pixel(pages[1], 19, 19), kRed);
  EXPECT_EQ(Pixel(pages[1], 10, 0), kBlack);
  EXPECT_EQ(Pixel(pages[1], 14, 9), kBlack);
  EXPECT_EQ(Pixel(pages[1], 15, 0), kWhite);
  EXPECT_EQ(Pixel(pages[1], 19, 9), kWhite);
  EXPECT_EQ(Pixel(pages[1], 15, 10), kRed);
}

TEST(JdRender, DashArraysFromTheMask) {
  struct {
    uint32_t mask;
    unsigned unit;
    bool draws;
    std::vector<double> dashes;
  } const kCases[] = {
      {0xFFFFFF00, 3, true, {72, 24}},
      {0xF8F8F8F8, 1, true, {5, 3, 5, 3, 5, 3, 5, 3}},
      // Starts with a gap: an empty "on" first; the count kept even so every repeat is in phase.
      {0x00FFFFFF, 1, true, {0, 8, 24, 0}},
      {0xFF0000FF, 2, true, {16, 32, 16, 0}},
      {0xFFFFFFFF, 5, true, {}},
      {0x00000000, 1, false, {}},
  };
  for (const auto& c : kCases) {
    std::vector<double> dashes{99};
    EXPECT_EQ(JdDashes(c.mask, c.unit, &dashes), c.draws) << std::hex << c.mask;
    EXPECT_EQ(dashes, c.dashes) << std::hex << c.mask;
  }
}

// ---- vraxhost decode --png ----
using host_test::Host;
using host_test::HostRun;
using host_test::HostTest;

TEST_F(HostTest, DecodeWritesOnePngAPage) {
  Job j;
  j.OpenPage().Data({job_test::BeginPage(120, 80, 600, 600), ColoursOf(kRed), Rect(1, 0, 0, 10, 10),
                     job_test::EndPage()});
  j.Rec(241, std::string()).Rec(244, std::string("P")).Rec(240, Bytes());
  j.Data({job_test::BeginPage(64, 32, 600, 600), job_test::EndPage()}).Rec(241, std::string());
  const std::string job = dir_ + "/job.spl", out = dir_ + "/pages/new";
  std::ofstream(job, std::ios::binary)
      .write(reinterpret_cast<const char*>(j.b.data()), static_cast<std::streamsize>(j.b.size()));

  HostRun run = Host("decode '" + job + "' --png '" + out + "'");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("clean: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(out + "/page-2.png\n"), std::string::npos) << run.out;
  const struct {
    const char* file;
    int w, h;
  } kPages[] = {{"/page-1.png", 120, 80}, {"/page-2.png", 64, 32}};
  for (const auto& p : kPages) {
    cairo_surface_t* png = cairo_image_surface_create_from_png((out + p.file).c_str());
    EXPECT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS) << p.file;
    EXPECT_EQ(cairo_image_surface_get_width(png), p.w);
    EXPECT_EQ(cairo_image_surface_get_height(png), p.h);
    cairo_surface_destroy(png);
  }

  // A folder that cannot be made: the listing is still written, the exit code says 1 (the
  // usage's failure; 2 is for a command line or a job that cannot be read).
  std::ofstream(dir_ + "/file") << "x";
  HostRun bad = Host("decode '" + job + "' --json --png '" + dir_ + "/file/sub'");
  EXPECT_EQ(bad.status, 1) << bad.out;
  EXPECT_NE(bad.out.find("\"records\""), std::string::npos) << bad.out;
  EXPECT_NE(bad.out.find("cannot make"), std::string::npos) << bad.out;
  EXPECT_EQ(Host("decode '" + job + "' --png").status, 2);
}

}  // namespace
