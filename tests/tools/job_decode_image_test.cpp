// The decoder's images, brushes and raster operations: pixels read from hand-built commands
// (written from the format, not through the driver's encoders), and pages drawn with them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/job_stream.h"
#include "tools/jobdecode/jd_brush.h"
#include "tools/jobdecode/jd_image.h"
#include "tools/jobdecode/jd_opcodes.h"
#include "tools/jobdecode/jd_reader.h"
#include "tools/jobdecode/jd_render.h"
#include "tools/jobdecode/jd_rop.h"

namespace {

using job_test::Bytes;
using job_test::Cmd;
using job_test::Job;

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kBlue = 0x0000FF;

// An image command: format byte, source size, destination; the palette (blue, green, red an
// entry) and the rows are put by the caller. `rows_at` is where the first row starts.
Cmd Image(uint8_t format, uint32_t w, uint32_t h, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
          size_t* rows_at = nullptr, size_t* row_bytes = nullptr) {
  const bool palette = !(format & 0x20);
  size_t bpp = 24, entries = 0;
  switch (format & 0x0F) {
    case 0: bpp = 1, entries = 2; break;
    case 1: bpp = 4, entries = 16; break;
    case 2: bpp = 8, entries = 256; break;
    default: break;
  }
  const size_t data = 56 + (palette ? 3 * entries : 0);
  const size_t rb = (w * bpp + 31) / 32 * 4;
  const size_t length = ((data + 3) & ~size_t{3}) + rb * h;
  Cmd c(32, length);
  c.U8(2, format).U32(4, static_cast<uint32_t>(length));
  c.U32(8, dx).U32(12, dy).U32(16, dx + dw).U32(20, dy + dh);
  c.U32(32, w).U32(36, h).U32(40, dx).U32(44, dy).U32(48, dw).U32(52, dh);
  if (rows_at) *rows_at = data;
  if (row_bytes) *row_bytes = rb;
  return c;
}

// The 16 x 3 one-bit image with palette red (0) / white (1) and rows AA BB, CC DD, EE FF: the
// rows start right after the 6-byte palette, inside the 64-byte header.
Cmd ShiftedOneBit() {
  size_t at = 0, rb = 0;
  Cmd c = Image(0x00, 16, 3, 0, 0, 16, 3, &at, &rb);
  c.U8(58, 0xFF).U8(59, 0xFF).U8(60, 0xFF).U8(61, 0xFF);
  const uint8_t rows[3][2] = {{0xAA, 0xBB}, {0xCC, 0xDD}, {0xEE, 0xFF}};
  for (size_t j = 0; j < 3; ++j) c.U8(at + j * rb, rows[j][0]).U8(at + j * rb + 1, rows[j][1]);
  return c;
}

struct Probe {
  uint32_t i, j, rgb;
};

struct PixelCase {
  const char* name;
  Cmd cmd;
  size_t split;  // > 0: the command goes as two pieces of the stream, cut here
  std::vector<Probe> probes;
};

std::vector<PixelCase> PixelCases() {
  size_t at = 0, rb = 0;
  Cmd bare = Image(0x20, 16, 1, 0, 0, 16, 1, &at);  // one bit, no palette
  bare.U8(at, 0xA0);
  Cmd four = Image(0x01, 4, 1, 0, 0, 4, 1, &at);  // entry 5 is red 3, green 2, blue 1
  four.U8(56 + 15, 1).U8(56 + 16, 2).U8(56 + 17, 3).U8(at, 0x05).U8(at + 1, 0x50);
  Cmd eight = Image(0x02, 2, 1, 0, 0, 2, 1, &at);  // entry 200 is red 0x30 ...
  eight.U8(56 + 600, 0x10).U8(56 + 601, 0x20).U8(56 + 602, 0x30).U8(at + 1, 200);
  Cmd grey = Image(0x32, 1, 1, 0, 0, 1, 1, &at);
  grey.U8(at, 0x80);
  Cmd rgb = Image(0x04, 2, 2, 0, 0, 2, 2, &at, &rb);
  rgb.U8(at, 0x10).U8(at + 1, 0x20).U8(at + 2, 0x30).U8(at + rb + 5, 0xFF);
  return {
      {"OneBitShiftedLayout",
       ShiftedOneBit(),
       0,
       {{0, 0, kWhite}, {1, 0, kRed}, {0, 1, kWhite}, {2, 1, kRed}, {8, 2, kWhite}}},
      // Cut in the middle of row 1: a band's rows run over many records.
      {"SplitInsideARow", ShiftedOneBit(), 67, {{1, 0, kRed}, {2, 1, kRed}, {9, 1, kWhite}}},
      // Without a palette the index is a grey level: a 1 is white, a 0 black.
      {"OneBitWithoutPalette", bare, 0, {{0, 0, kWhite}, {1, 0, kBlack}, {2, 0, kWhite}}},
      {"FourBitPalette", four, 0, {{1, 0, 0x030201}, {2, 0, 0x030201}, {0, 0, kBlack}}},
      {"EightBitPalette", eight, 0, {{1, 0, 0x302010}, {0, 0, kBlack}}},
      {"GreyLevels", grey, 0, {{0, 0, 0x808080}}},
      {"TwentyFourBitBlueGreenRed", rgb, 0, {{0, 0, 0x302010}, {1, 1, kRed}, {1, 0, kBlack}}},
  };
}

// The stream of `cmd`, split at `split` with bytes of another record between the pieces.
struct Stream {
  Bytes file;
  JdStream s;
  explicit Stream(const Cmd& cmd, size_t split = 0) {
    file = cmd.b;
    s.Reset(nullptr);
    if (split == 0) {
      s.Reset(file.data());
      s.Append(0, file.size());
      return;
    }
    file.insert(file.begin() + static_cast<ptrdiff_t>(split), 8, 0xEE);
    s.Reset(file.data());
    s.Append(0, split);
    s.Append(split + 8, cmd.b.size() - split);
  }
};

TEST(JdImage, PixelsOfEveryFormat) {
  for (const PixelCase& c : PixelCases()) {
    SCOPED_TRACE(c.name);
    Stream st(c.cmd, c.split);
    JdImage img;
    uint8_t palette[768];
    JdCheck check = JdReadImage(st.s, 0, &img, palette);
    ASSERT_EQ(check.verdict, kJdOk) << check.reason;
    EXPECT_EQ(check.length, c.cmd.b.size());
    for (const Probe& p : c.probes)
      EXPECT_EQ(JdImagePixel(st.s, img.data, img, palette, p.i, p.j), p.rgb)
          << "pixel " << p.i << ", " << p.j;
    // Every row read whole has the colours of its pixels read one by one (a split row too).
    std::vector<uint32_t> row(img.width);
    for (uint32_t j = 0; j < img.rows; ++j) {
      JdImageRow(st.s, img, palette, j, row.data());
      for (uint32_t i = 0; i < img.width; ++i)
        EXPECT_EQ(row[i], JdImagePixel(st.s, img.data, img, palette, i, j))
            << "pixel " << i << ", " << j;
    }
  }
}

// Bytes copied out of a stream of three record bodies come from their records, in order, in
// any piece and from any start; bytes past the stream's end read as 0.
TEST(JdImage, StreamCopyJoinsTheRecordBodies) {
  // File: [0..3] body A, [4..5] other bytes, [6..7] body B, [8] other, [9..12] body C.
  const Bytes file = {1, 2, 3, 4, 0xEE, 0xEE, 5, 6, 0xEE, 7, 8, 9, 10};
  JdStream s;
  s.Reset(file.data());
  s.Append(0, 4);
  s.Append(6, 2);
  s.Append(9, 4);
  ASSERT_EQ(s.End(), 10u);
  for (uint64_t at = 0; at <= 12; ++at) {
    for (uint64_t n = 0; at + n <= 14; ++n) {
      Bytes got(n, 0xAA);
      s.Copy(at, n, got.data());
      for (uint64_t k = 0; k < n; ++k)
        EXPECT_EQ(got[k], at + k < 10 ? at + k + 1 : 0) << "at " << at << ", n " << n;
    }
  }
  // Backwards after a forward read, as a renderer scaling an image down reads rows again.
  uint8_t b[3];
  s.Copy(7, 3, b);
  s.Copy(1, 3, b);
  EXPECT_EQ(b[0], 2);
  EXPECT_EQ(b[2], 4);
}

TEST(JdImage, HeaderFieldsAndFlags) {
  Cmd c = Image(0x32, 3, 2, 7, 9, 30, 20);
  c.U8(1, 0x02).U8(3, 0x0C).U32(24, 1).U32(28, 1);
  Stream st(c);
  JdImage img;
  uint8_t palette[768];
  ASSERT_EQ(JdReadImage(st.s, 0, &img, palette).verdict, kJdOk);
  EXPECT_EQ(img.format, 2u);
  EXPECT_TRUE(img.grey);
  EXPECT_FALSE(img.palette);
  EXPECT_TRUE(img.reduced);
  EXPECT_TRUE(img.hostIcm);
  EXPECT_TRUE(img.rasterMark);
  EXPECT_EQ(img.sx, 1);
  EXPECT_EQ(img.sy, 1);
  EXPECT_EQ(img.dx, 7);
  EXPECT_EQ(img.dy, 9);
  EXPECT_EQ(img.dw, 30);
  EXPECT_EQ(img.dh, 20);
  EXPECT_EQ(img.data, 56u);
  EXPECT_EQ(img.rowBytes, 4u);
}

// Rows that would run past the command's length are refused; a command not all in the stream
// yet asks for more, and nothing is read past the stream's end.
TEST(JdImage, RowsBeyondTheLengthOrTheStream) {
  Cmd c = ShiftedOneBit();
  JdImage img;
  uint8_t palette[768];
  {
    Cmd shorter = c;
    shorter.U32(4, 72);  // three rows of 4 bytes from 62 need 74
    Stream st(shorter);
    JdCheck check = JdReadImage(st.s, 0, &img, palette);
    EXPECT_EQ(check.verdict, kJdBad);
    EXPECT_EQ(check.at, 4u);
  }
  {
    Cmd rows = c;
    rows.U32(36, 0xFFFFFFFF);  // 2^32 - 1 rows: 64-bit sizes, no wrap
    Stream st(rows);
    EXPECT_EQ(JdReadImage(st.s, 0, &img, palette).verdict, kJdBad);
  }
  Bytes head(c.b.begin(), c.b.begin() + 60);
  JdStream s;
  s.Reset(head.data());
  s.Append(0, head.size());
  JdCheck check = JdReadImage(s, 0, &img, palette);
  EXPECT_EQ(check.verdict, kJdNeedMore);
  EXPECT_EQ(check.need, c.b.size());
  s.Reset(head.data());
  s.Append(0, 40);
  EXPECT_EQ(JdReadImage(s, 0, &img, palette).verdict, kJdNeedMore);
}

TEST(JdRop, TruthTableAndThePrintersConstants) {
  const uint32_t S = 0x00F0A050, D = 0x000F0A05, P = 0x00FF00FF;
  const struct {
    uint8_t rop;
    uint32_t want;
  } kCases[] = {
      {0xCC, S},
      {0x88, S & D},
      {0xEE, S | D},
      {0x66, S ^ D},
      {0x55, ~D & 0xFFFFFF},
      {0xAA, D},
      {0xF0, P},
      {0x5A, P ^ D},
      {0x33, ~S & 0xFFFFFF},
      // The printer's way round: a black fill is sent as 0xFF, a white one as 0x00.
      {0xFF, kBlack},
      {0x00, kWhite},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(JdApplyRop3(c.rop, S, P, D), c.want) << std::hex << int{c.rop};
}

// A 32 x 32 one-bit brush: row y has bit x set when x == y or x == 1 (bit 7 leftmost).
Cmd OneBitBrush32() {
  Cmd c(64, 136);
  c.U8(1, 0x80).U8(2, 32).U8(3, 1).U16(4, 128);
  for (size_t y = 0; y < 32; ++y)
    for (size_t x = 0; x < 32; ++x)
      if (x == y || x == 1) c.b[6 + y * 4 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  return c;
}

TEST(JdBrush, PatternTilesFromThePageOrigin) {
  Stream st(OneBitBrush32());
  JdBrush brush;
  ASSERT_TRUE(JdReadBrush(st.s, 0, &brush));
  EXPECT_TRUE(brush.pattern);
  EXPECT_FALSE(brush.colour24);
  EXPECT_EQ(brush.size, 32u);
  const struct {
    int32_t x, y;
    bool opaque, painted;
    uint32_t rgb;
  } kCases[] = {
      {1, 0, true, true, kRed},     {33, 0, true, true, kRed},   {2, 0, true, true, kBlue},
      {34, 64, true, true, kBlue},  {5, 5, false, true, kRed},   {6, 5, false, false, 0},
      {-31, 0, false, true, kRed},  // the tiling continues left of the origin
      {-1, -1, true, true, kRed},
  };
  for (const auto& c : kCases) {
    uint32_t rgb = 0x123456;
    EXPECT_EQ(JdBrushColour(brush, kRed, kBlue, c.opaque, c.x, c.y, &rgb), c.painted)
        << c.x << ", " << c.y;
    if (c.painted) {
      EXPECT_EQ(rgb, c.rgb) << c.x << ", " << c.y;
    }
  }

  // A 16 x 16 colour pattern: pixel (x, y) holds blue x, green y, red 7 (bytes blue, green, red).
  Cmd colour(64, 776);
  colour.U8(1, 0x81).U8(2, 16).U8(3, 1).U16(4, 768);
  for (size_t y = 0; y < 16; ++y)
    for (size_t x = 0; x < 16; ++x)
      colour.U8(6 + (y * 16 + x) * 3, static_cast<uint8_t>(x))
          .U8(7 + (y * 16 + x) * 3, static_cast<uint8_t>(y))
          .U8(8 + (y * 16 + x) * 3, 7);
  Stream cs(colour);
  ASSERT_TRUE(JdReadBrush(cs.s, 0, &brush));
  uint32_t rgb = 0;
  ASSERT_TRUE(JdBrushColour(brush, kRed, kBlue, false, 16 + 3, 32 + 5, &rgb));
  EXPECT_EQ(rgb, 0x070503u);

  // A solid brush paints the foreground everywhere.
  Cmd solid(64, 8);
  solid.U8(3, 1);
  Stream ss(solid);
  ASSERT_TRUE(JdReadBrush(ss.s, 0, &brush));
  ASSERT_TRUE(JdBrushColour(brush, kRed, kBlue, false, 1000, -3, &rgb));
  EXPECT_EQ(rgb, kRed);

  // A pattern whose byte count does not match its size is not taken.
  Cmd wrong = OneBitBrush32();
  wrong.U16(4, 64);
  Stream ws(wrong);
  EXPECT_FALSE(JdReadBrush(ws.s, 0, &brush));
}

// ---- pages ----

Cmd ColoursOf(uint32_t fg) {
  return Cmd(48, 8).U8(1, 8).U8(2, 0x01).U8(4, fg >> 16 & 0xFF).U8(5, fg >> 8 & 0xFF).U8(
      6, fg & 0xFF);
}
Cmd Rop(uint8_t rop) { return Cmd(49, 4).U8(1, rop); }
Cmd Fill(int32_t l, int32_t t, int32_t r, int32_t b) {
  return Cmd(16, 40).U8(2, 1).U32(4, 40).U32(8, l).U32(12, t).U32(16, r).U32(20, b).U32(24, l)
      .U32(28, t).U32(32, r).U32(36, b);
}
Cmd ClipRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  return Cmd(16, 24).U8(2, 5).U32(4, 24).U32(8, l).U32(12, t).U32(16, r).U32(20, b);
}

JdPageImage Draw(const std::vector<Cmd>& cmds, uint32_t w = 64, uint32_t h = 64) {
  std::vector<Cmd> all{job_test::BeginPage(w, h, 600, 600)};
  all.insert(all.end(), cmds.begin(), cmds.end());
  all.push_back(job_test::EndPage());
  Bytes job = Job().OpenPage().Data(all).Rec(241, std::string()).b;
  JdResult r;
  EXPECT_TRUE(JdDecode(job.data(), job.size(), &r)) << r.error_reason << " at " << r.error_offset;
  std::vector<JdPageImage> pages;
  EXPECT_TRUE(JdRenderJob(job.data(), job.size(), r, JdRenderOptions(), &pages));
  if (pages.size() != 1) {
    ADD_FAILURE() << pages.size() << " pages";
    return {};
  }
  EXPECT_TRUE(pages[0].notes.empty()) << pages[0].notes[0];
  return pages[0];
}

uint32_t At(const JdPageImage& page, int x, int y) {
  return page.argb[static_cast<size_t>(y) * page.width + x] & 0xFFFFFF;
}

// A 24-bit image of w x h, every pixel `rgb` except where `other(i, j)` says.
template <typename Other>
Cmd Rgb24(uint32_t w, uint32_t h, int32_t dx, int32_t dy, int32_t dw, int32_t dh, Other other) {
  size_t at = 0, rb = 0;
  Cmd c = Image(0x04, w, h, dx, dy, dw, dh, &at, &rb);
  for (uint32_t j = 0; j < h; ++j)
    for (uint32_t i = 0; i < w; ++i) {
      const uint32_t rgb = other(i, j);
      c.U8(at + j * rb + 3 * i, rgb & 0xFF)
          .U8(at + j * rb + 3 * i + 1, rgb >> 8 & 0xFF)
          .U8(at + j * rb + 3 * i + 2, rgb >> 16 & 0xFF);
    }
  return c;
}

// The masked blit as the driver sends it: the mask as a one-bit image without palette ORed
// onto the page (white where the mask draws), then the brush's image, white elsewhere, ANDed.
TEST(JdRenderImage, MaskedBlitPaintsOnlyInsideTheMask) {
  size_t at = 0, rb = 0;
  Cmd mask = Image(0x20, 16, 2, 0, 0, 16, 2, &at, &rb);
  mask.U8(at, 0xF0).U8(at + rb, 0x0F);  // row 0: pixels 0-3; row 1: pixels 4-7
  Cmd paint = Rgb24(16, 2, 0, 0, 16, 2, [](uint32_t i, uint32_t j) {
    return (j == 0 ? i < 4 : i >= 4 && i < 8) ? kRed : kWhite;
  });
  JdPageImage page =
      Draw({ColoursOf(kBlue), Fill(0, 0, 64, 64), Rop(0xEE), mask, Rop(0x88), paint});
  ASSERT_EQ(page.width, 64);
  EXPECT_EQ(At(page, 1, 0), kRed);
  EXPECT_EQ(At(page, 5, 0), kBlue);
  EXPECT_EQ(At(page, 1, 1), kBlue);
  EXPECT_EQ(At(page, 6, 1), kRed);
  EXPECT_EQ(At(page, 30, 30), kBlue);
}

TEST(JdRenderImage, PlacementScalingAndClips) {
  // 2 x 2 into 4 x 4 at (10, 10): each source pixel becomes 2 x 2.
  const uint32_t kQuad[4] = {kRed, kBlue, 0x00FF00, kBlack};
  Cmd quad = Rgb24(2, 2, 10, 10, 4, 4, [&](uint32_t i, uint32_t j) { return kQuad[j * 2 + i]; });
  JdPageImage page = Draw({quad});
  ASSERT_EQ(page.width, 64);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(At(page, 10 + x, 10 + y), kQuad[(y / 2) * 2 + x / 2]) << x << ", " << y;
  EXPECT_EQ(At(page, 9, 10), kWhite);
  EXPECT_EQ(At(page, 14, 13), kWhite);
  EXPECT_EQ(At(page, 10, 14), kWhite);

  // A source origin inside the image: only [sx, width) x [sy, rows) is stretched on.
  Cmd part = Rgb24(2, 2, 20, 20, 4, 4, [&](uint32_t i, uint32_t j) { return kQuad[j * 2 + i]; });
  part.U32(24, 1).U32(28, 1);
  page = Draw({part});
  EXPECT_EQ(At(page, 20, 20), kBlack);
  EXPECT_EQ(At(page, 23, 23), kBlack);

  // A clip rectangle, then a clip path (a triangle), cut the image.
  Cmd full = Rgb24(1, 1, 0, 0, 64, 64, [](uint32_t, uint32_t) { return kRed; });
  page = Draw({ClipRect(8, 8, 16, 16), full});
  EXPECT_EQ(At(page, 8, 8), kRed);
  EXPECT_EQ(At(page, 15, 15), kRed);
  EXPECT_EQ(At(page, 16, 8), kWhite);
  EXPECT_EQ(At(page, 7, 7), kWhite);
  // (0, 0), (40, 0), (0, 40) in 28.4.
  Cmd triangle = job_test::Path(18, {0, 0});
  triangle.U8(2, 5).U32(32, 0).U32(36, 0).U32(44, 40 * 16).U32(48, 0).U32(56, 0).U32(60, 40 * 16);
  page = Draw({triangle, full, Cmd(55, 4), Rgb24(1, 1, 60, 60, 4, 4, [](uint32_t, uint32_t) {
                 return kBlue;
               })});
  EXPECT_EQ(At(page, 2, 2), kRed);
  EXPECT_EQ(At(page, 30, 2), kRed);
  EXPECT_EQ(At(page, 30, 30), kWhite);  // beyond the diagonal
  EXPECT_EQ(At(page, 50, 5), kWhite);
  EXPECT_EQ(At(page, 62, 62), kBlue);  // the clip reset frees the page again
}

// A band reaching below the page is cut at the page's bottom; its raster mark changes nothing.
TEST(JdRenderImage, BandBelowThePageIsCut) {
  Cmd band = Rgb24(64, 32, 0, 48, 64, 32, [](uint32_t i, uint32_t j) {
    return j < 16 ? kRed : (i % 2 ? kBlue : kBlack);
  });
  band.U8(3, 0x04);
  JdPageImage page = Draw({band});
  ASSERT_EQ(page.height, 64);
  EXPECT_EQ(At(page, 0, 47), kWhite);
  EXPECT_EQ(At(page, 0, 48), kRed);
  EXPECT_EQ(At(page, 63, 63), kRed);

  // Under a clip rectangle a band row is cut to it as well.
  page = Draw({ClipRect(10, 50, 20, 200), band});
  EXPECT_EQ(At(page, 10, 50), kRed);
  EXPECT_EQ(At(page, 19, 63), kRed);
  EXPECT_EQ(At(page, 9, 50), kWhite);
  EXPECT_EQ(At(page, 20, 50), kWhite);
  EXPECT_EQ(At(page, 10, 49), kWhite);
}

// A fill goes through the raster operation with source and brush its colour; a transparent
// pattern leaves its 0 bits alone.
TEST(JdRenderImage, FillsThroughTheRasterOperation) {
  JdPageImage page = Draw({ColoursOf(0x00FF00), Fill(0, 0, 64, 64), ColoursOf(0x0000FF),
                           Rop(0xEE), Fill(0, 0, 32, 64), Rop(0x55), Fill(32, 0, 64, 32),
                           Rop(0xAA), Fill(0, 0, 64, 64), Rop(0xCC), OneBitBrush32(),
                           ColoursOf(kRed), Fill(0, 40, 64, 64)});
  ASSERT_EQ(page.width, 64);
  EXPECT_EQ(At(page, 10, 10), 0x00FFFFu);  // green OR blue
  EXPECT_EQ(At(page, 40, 10), 0xFF00FFu);  // NOT green
  EXPECT_EQ(At(page, 40, 35), 0x00FF00u);  // untouched; 0xAA changed nothing
  EXPECT_EQ(At(page, 1, 41), kRed);        // pattern bit set
  EXPECT_EQ(At(page, 5, 41), 0x00FFFFu);   // clear bit, transparent: the page stays
  EXPECT_EQ(At(page, 41, 41), kRed);       // the diagonal, tiled from the page origin
}

}  // namespace
