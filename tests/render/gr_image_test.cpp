// The image writers: row strides, the plain image form with the 1-bit shifted layout, the
// sub-rectangle copy, rows sent without a temporary bitmap, palettes, the host's reductions and
// the fallbacks when no temporary bitmap can be had.
#include "gr64/gr_image.h"

#include <cstring>
#include <vector>

#include "gr64/gr_encode.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_pool.h"
#include "gr64/gr_stream.h"
#include "tests/render/image_support.h"
#include "tests/render/render_fixture.h"
#include "vxp/eng.h"

namespace vrax_render_test {
namespace {

class ImageWriterTest : public ImagePdevTest {
 protected:
  // The one image command the call wrote.
  ImageCommand OnlyImage() {
    std::vector<Bytes> commands = Commands();
    EXPECT_EQ(commands.size(), 1u);
    return commands.empty() ? ImageCommand{} : ReadImage(commands[0]);
  }
};

TEST(ImageStride, RowsRoundToWordsExceptThirtyTwoBitRowsWhichAreWordsAlready) {
  struct Case {
    ULONG format;
    LONG width, stride;
  } cases[] = {{BMF_1BPP, 1, 4},  {BMF_1BPP, 33, 8}, {BMF_4BPP, 3, 4},  {BMF_8BPP, 5, 8},
               {BMF_16BPP, 3, 8}, {BMF_24BPP, 5, 16}, {BMF_32BPP, 5, 20}, {BMF_8RLE, 9, 4},
               {BMF_24BPP, 0, 0}, {BMF_24BPP, -4, 0}, {BMF_32BPP, 0x40000000, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(GrBitmapStride(c.format, c.width), c.stride) << c.format << " " << c.width;
}

TEST_F(ImageWriterTest, PlainOneBitImageCarriesItsFirstTwoBytesInTheHeader) {
  // Three rows of 16 pixels, 4 bytes apart; the palette bytes P0 ... P5.
  const uint8_t rows[12] = {0xAA, 0xBB, 0, 0, 0xCC, 0xDD, 0, 0, 0xEE, 0xFF, 0, 0};
  const uint8_t palette[6] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
  struct Case {
    const char* name;
    const uint8_t* first_row;
    const uint8_t* palette;
    bool bottom_up;
    uint32_t width;
    uint32_t length;
    uint8_t byte2;
    Bytes after;
  } cases[] = {
      {"with palette", rows, palette, false, 16, 76, 0x00,
       {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xAA, 0xBB, 0, 0, 0xCC, 0xDD, 0, 0, 0xEE, 0xFF, 0, 0,
        0, 0}},
      {"without palette", rows, nullptr, false, 16, 68, 0x20,
       {0xAA, 0xBB, 0, 0, 0xCC, 0xDD, 0, 0, 0xEE, 0xFF, 0, 0}},
      // Bottom-up: the first row given is the last in memory; the image keeps its order.
      {"bottom-up", rows + 8, nullptr, true, 16, 68, 0x20,
       {0xEE, 0xFF, 0, 0, 0xCC, 0xDD, 0, 0, 0xAA, 0xBB, 0, 0}},
      // Rows of no bytes: no first row to take two bytes from.
      {"zero width with palette", rows, palette, false, 0, 64, 0x00,
       {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0, 0}},
  };
  pdev_->rasterMode = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(GrEncodeImagePlain(&pdev_->writer, 5, 6, 32, 3, 0, 0, c.width, 3, 0, c.first_row,
                                 c.palette, c.bottom_up, 4),
              nullptr);
    const ImageCommand m = OnlyImage();
    EXPECT_EQ(m.length, c.length);
    EXPECT_EQ(m.byte2, c.byte2);
    // Never the raster mark, even in raster mode: only the encoder proper sets it.
    EXPECT_EQ(m.byte3, 0);
    EXPECT_EQ((std::vector<int32_t>{m.rect[0], m.rect[1], m.rect[2], m.rect[3]}),
              (std::vector<int32_t>{5, 6, 37, 9}));
    EXPECT_EQ(m.after, c.after);
  }
}

TEST_F(ImageWriterTest, PlainImageThatFailsAfterItsHeaderFailsTheJob) {
  // Rows of 4100 bytes: the third no longer fits the first chunk and needs the pool.
  std::vector<uint8_t> bits(4100 * 4, 0x11);
  GrPoolFailAfter(1);
  EXPECT_EQ(GrEncodeImagePlain(&pdev_->writer, 0, 0, 1366, 4, 0, 0, 1366, 4, 4, bits.data(),
                               nullptr, false, 4100),
            nullptr);
  // Half a command is in the page data: nothing after it could be read.
  EXPECT_NE(pdev_->flags & kGrFlagWriteFailed, 0u);
}

TEST_F(ImageWriterTest, PartOfATwentyFourBitBitmapIsCopiedOnlyFromInsideIt) {
  TestBitmap source(8, 4, BMF_24BPP);
  ASSERT_NE(source.so(), nullptr);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 8; ++x) source.Set24(x, y, uint8_t(x), uint8_t(y), 0x80);
  RECTL dest{100, 200, 103, 202};
  POINTL at{2, 1};
  ASSERT_NE(GrEncodeImagePart(pdev_, source.so(), &at, &dest), nullptr);
  const ImageCommand m = OnlyImage();
  EXPECT_EQ(m.length, 80u);
  EXPECT_EQ(m.byte2, 0x24);
  EXPECT_EQ((std::vector<int32_t>{m.rect[0], m.rect[1], m.rect[2], m.rect[3], m.sx, m.sy,
                                  int32_t(m.width), int32_t(m.rows), m.dx, m.dy, m.dw, m.dh}),
            (std::vector<int32_t>{100, 200, 103, 202, 0, 0, 3, 2, 100, 200, 3, 2}));
  EXPECT_EQ(Bytes(m.after.begin(), m.after.begin() + 24),
            (Bytes{2, 1, 0x80, 3, 1, 0x80, 4, 1, 0x80, 0, 0, 0, 2, 2, 0x80, 3, 2, 0x80, 4, 2, 0x80,
                   0, 0, 0}));

  TestBitmap eight(8, 4, BMF_8BPP);
  struct Refused {
    const char* name;
    SURFOBJ* so;
    POINTL at;
  } refused[] = {{"leaves the bitmap", source.so(), {6, 3}},
                 {"negative point", source.so(), {-1, 0}},
                 {"8-bit source", eight.so(), {0, 0}}};
  for (const Refused& r : refused) {
    POINTL point = r.at;
    EXPECT_EQ(GrEncodeImagePart(pdev_, r.so, &point, &dest), nullptr) << r.name;
  }
  EXPECT_TRUE(Commands().empty());
}

TEST_F(ImageWriterTest, ThirtyTwoBitRowsAreHalvedForAReductionAndCutToTheBitmap) {
  TestBitmap source(8, 4, BMF_32BPP);
  ASSERT_NE(source.so(), nullptr);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 8; ++x) {
      uint8_t* p = source.Row(y) + 4 * x;
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = 0x40;
      p[3] = 0xFF;
    }
  struct Case {
    const char* name;
    RECTL source_rect, dest;
    uint8_t byte1;
    uint32_t width, rows, length;
    std::vector<std::vector<int>> pixels;  // per image row: the source (x, y) of each pixel
  } cases[] = {
      {"reduced: every second pixel of every second row", {0, 0, 8, 4}, {0, 0, 4, 2}, 0x02, 4, 2,
       80, {{0, 0, 2, 0, 4, 0, 6, 0}, {0, 2, 2, 2, 4, 2, 6, 2}}},
      {"enlarged: every row", {0, 0, 8, 4}, {0, 0, 16, 8}, 0, 8, 4, 152,
       {{0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0}}},
      // Only what lies inside the bitmap is read.
      {"source rectangle past the bitmap", {4, 2, 12, 8}, {0, 0, 16, 16}, 0, 4, 2, 80,
       {{4, 2, 5, 2, 6, 2, 7, 2}, {4, 3, 5, 3, 6, 3, 7, 3}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(GrSendImageRows(pdev_, source.so(), &c.source_rect, &c.dest, nullptr, nullptr,
                              nullptr, 0),
              nullptr);
    const ImageCommand m = OnlyImage();
    EXPECT_EQ(m.byte1, c.byte1);
    EXPECT_EQ(m.byte2, 0x24);
    EXPECT_EQ(m.width, c.width);
    EXPECT_EQ(m.rows, c.rows);
    EXPECT_EQ(m.length, c.length);
    const size_t row_bytes = (3 * c.width + 3) & ~3u;
    for (size_t j = 0; j < c.pixels.size(); ++j)
      for (size_t i = 0; i < c.pixels[j].size() / 2; ++i) {
        const size_t at = j * row_bytes + 3 * i;
        ASSERT_LT(at + 2, m.after.size());
        EXPECT_EQ((Bytes{m.after[at], m.after[at + 1], m.after[at + 2]}),
                  (Bytes{uint8_t(c.pixels[j][2 * i]), uint8_t(c.pixels[j][2 * i + 1]), 0x40}))
            << "pixel " << i << " of row " << j;
      }
  }
}

TEST_F(ImageWriterTest, PaletteHoldsTheFormatsEntriesAndGreysAndHostColoursAreMarked) {
  TestBitmap eight(4, 2, BMF_8BPP), one(16, 2, BMF_1BPP);
  std::vector<ULONG> greys(256);
  for (ULONG i = 0; i < 256; ++i) greys[i] = i | i << 8 | i << 16;
  TestXlate four({0x030201, 0x060504, 0x090807, 0x0C0B0A});
  TestXlate grey(greys), mono({0, 0xFFFFFF}), icm({0x112233, 0x445566}, XO_TABLE | XO_HOST_ICM);
  // A pool block of the palette's size that held something before: a palette built in a
  // reused block must clear the entries the translation lacks.
  void* used = GrPoolAlloc(pdev_->pool, 768);
  std::memset(used, 0x5A, 768);
  GrPoolFree(pdev_->pool, used);
  struct Case {
    const char* name;
    SURFOBJ* source;
    XLATEOBJ* xlate;
    uint8_t byte2, byte3;
    Bytes palette;  // expected palette bytes (empty: none)
  } cases[] = {
      {"8-bit, four entries", eight.so(), &four.xlate, 0x02, 0, [] {
         Bytes p(768, 0);
         const uint8_t first[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
         std::memcpy(p.data(), first, 12);
         return p;
       }()},
      {"8-bit grey", eight.so(), &grey.xlate, 0x22, 0, {}},
      {"1-bit black and white", one.so(), &mono.xlate, 0x20, 0, {}},
      {"1-bit, host colours", one.so(), &icm.xlate, 0x00, 0x08,
       {0x33, 0x22, 0x11, 0x66, 0x55, 0x44}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RECTL dest{0, 0, c.source->sizlBitmap.cx, c.source->sizlBitmap.cy};
    POINTL origin{0, 0};
    ASSERT_EQ(GrCopyToImage(pdev_, c.xlate, c.source, &origin, &dest), 1);
    const ImageCommand m = OnlyImage();
    EXPECT_EQ(m.byte2, c.byte2);
    EXPECT_EQ(m.byte3, c.byte3);
    if (!c.palette.empty()) {
      ASSERT_GE(m.after.size(), c.palette.size());
      EXPECT_EQ(Bytes(m.after.begin(), m.after.begin() + c.palette.size()), c.palette);
    }
  }
}

// The source bitmap of the scaling cases: 10 x 10, 24 bits, pixel (x, y) = (x, y, 0x33).
class StretchTest : public ImageWriterTest {
 protected:
  void SetUp() override {
    ImageWriterTest::SetUp();
    for (LONG y = 0; y < 10; ++y)
      for (LONG x = 0; x < 10; ++x) source_.Set24(x, y, uint8_t(x), uint8_t(y), 0x33);
    // Source copy was the last ROP sent, as the stretch hook sends it first.
    pdev_->drawState.ropValid = 1;
    pdev_->drawState.rop = 0xCC;
  }
  TestBitmap source_{10, 10, BMF_24BPP};
};

TEST_F(StretchTest, EnlargementsGoToThePrinterAndReductionsAreMadeOnTheHost) {
  struct Case {
    const char* name;
    uint32_t no_enlargement;
    RECTL dest;
    uint32_t width, rows;
    int32_t dx, dw, dh;
    uint32_t length;
    uint8_t first_x;  // source x of the image's pixel (0, 0)
  } cases[] = {
      {"enlarged by the printer", 1, {0, 0, 20, 20}, 10, 10, 0, 20, 20, 376, 0},
      // The engine's nearest pixel of a halving is the second of each pair.
      {"reduced on the host", 1, {0, 0, 5, 5}, 5, 5, 0, 5, 5, 136, 1},
      {"flag off, enlarged", 0, {0, 0, 20, 20}, 10, 10, 0, 20, 20, 376, 0},
      {"flag off, reduced by the printer", 0, {0, 0, 5, 5}, 10, 10, 0, 5, 5, 376, 0},
      {"mirrored: converted at source size", 1, {20, 0, 0, 20}, 10, 10, 0, 20, 20, 376, 9},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    pdev_->noEnlargementFlag = c.no_enlargement;
    RECTL source_rect{0, 0, 10, 10};
    ASSERT_EQ(GrStretchToImage(pdev_, nullptr, source_.so(), nullptr, nullptr, &c.dest,
                               &source_rect),
              1);
    const ImageCommand m = OnlyImage();
    EXPECT_EQ(m.byte2, 0x24);
    EXPECT_EQ(m.width, c.width);
    EXPECT_EQ(m.rows, c.rows);
    EXPECT_EQ(m.dx, c.dx);
    EXPECT_EQ(m.dw, c.dw);
    EXPECT_EQ(m.dh, c.dh);
    EXPECT_EQ(m.length, c.length);
    ASSERT_GE(m.after.size(), 3u);
    EXPECT_EQ(m.after[0], c.first_x);
  }
}

TEST_F(StretchTest, WithoutATemporaryBitmapRowsGoFromTheSourceOrASmallerBitmapIsUsed) {
  // 24 bits: the reduction's bitmap fails, the rows go as they are and the printer reduces.
  pdev_->noEnlargementFlag = 1;
  RECTL source_rect{0, 0, 10, 10}, dest{0, 0, 5, 5};
  VxpEngInjectFailure(VXP_ENG_FAIL_BITMAP, 0, 1);
  ASSERT_EQ(GrStretchToImage(pdev_, nullptr, source_.so(), nullptr, nullptr, &dest,
                             &source_rect),
            1);
  ImageCommand m = OnlyImage();
  EXPECT_EQ(m.byte1, 0);
  EXPECT_EQ(m.byte2, 0x24);
  EXPECT_EQ(m.width, 10u);
  EXPECT_EQ(m.rows, 10u);
  EXPECT_EQ(m.dw, 5);
  EXPECT_EQ(m.length, 376u);

  // 1 bit, mirrored: no rows to send as they are, so half the size.
  TestBitmap one(10, 10, BMF_1BPP);
  TestXlate mono({0x0000FF, 0xFFFFFF});
  RECTL mirrored{10, 0, 0, 10};
  VxpEngInjectFailure(VXP_ENG_FAIL_BITMAP, 0, 1);
  ASSERT_EQ(GrStretchToImage(pdev_, &mono.xlate, one.so(), nullptr, nullptr, &mirrored,
                             &source_rect),
            1);
  m = OnlyImage();
  EXPECT_EQ(m.byte1, 0x02);
  EXPECT_EQ(m.byte2, 0x00);
  EXPECT_EQ(m.width, 5u);
  EXPECT_EQ(m.rows, 5u);
  EXPECT_EQ(m.dw, 10);
}

TEST_F(ImageWriterTest, FormatsThePrinterLacksAreConvertedToTwentyFourBits) {
  // 16 bits, used whole and at its own size: converted all the same.
  TestBitmap source(2, 2, BMF_16BPP);
  ASSERT_NE(source.so(), nullptr);
  RECTL source_rect{0, 0, 2, 2}, dest{30, 40, 32, 42};
  ASSERT_EQ(GrStretchToImage(pdev_, nullptr, source.so(), nullptr, nullptr, &dest, &source_rect),
            1);
  const ImageCommand m = OnlyImage();
  EXPECT_EQ(m.byte2, 0x24);
  EXPECT_EQ(m.width, 2u);
  EXPECT_EQ(m.rows, 2u);
  EXPECT_EQ((std::vector<int32_t>{m.dx, m.dy, m.dw, m.dh}),
            (std::vector<int32_t>{30, 40, 2, 2}));
  EXPECT_EQ(m.length, 56u + 2 * 8);
}

TEST_F(ImageWriterTest, BlitFromInsideABitmapSendsOnlyThePixelsItHas) {
  // A blit the size of its bitmap but from (1, 0): sent whole, the image would start one pixel
  // in and read past the bitmap's end.
  TestBitmap source(4, 2, BMF_24BPP);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 4; ++x) source.Set24(x, y, uint8_t(0x10 + x), uint8_t(y), 0x77);
  RECTL dest{0, 0, 3, 2};
  POINTL from{1, 0};
  ASSERT_EQ(GrBitBltToImage(pdev_, nullptr, source.so(), &dest, &from, nullptr, nullptr, 0xCCCC),
            1);
  const ImageCommand m = OnlyImage();
  EXPECT_EQ(m.byte2, 0xA4);  // from a bit-block transfer: never greyed
  EXPECT_EQ(m.sx, 0);
  EXPECT_EQ(m.width, 3u);
  EXPECT_EQ(m.rows, 2u);
  EXPECT_EQ((Bytes{m.after[0], m.after[1], m.after[2]}), (Bytes{0x11, 0, 0x77}));

  RECTL whole{0, 0, 4, 2};
  ASSERT_EQ(GrBitBltToImage(pdev_, nullptr, source.so(), &whole, &from, nullptr, nullptr, 0xCCCC),
            1);
  const ImageCommand n = OnlyImage();
  EXPECT_EQ(n.sx, 0);
  EXPECT_EQ(n.width, 4u);
  EXPECT_EQ((Bytes{n.after[0], n.after[1], n.after[2]}), (Bytes{0x11, 0, 0x77}));
}

TEST_F(ImageWriterTest, BandGoesOutWholeFromItsOwnRowsWhateverItsPageOrigin) {
  // As the band writer calls it: no translation, the band's page origin as source point.
  pdev_->rasterMode = 1;
  TestBitmap band(8, 4, BMF_24BPP);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 8; ++x) band.Set24(x, y, uint8_t(x), uint8_t(y), 0xEE);
  RECTL dest{0, 512, 8, 516};
  POINTL page_origin{0, 512};
  ASSERT_EQ(GrCopyToImage(pdev_, nullptr, band.so(), &page_origin, &dest), 1);
  const ImageCommand m = OnlyImage();
  EXPECT_EQ((Bytes{m.byte1, m.byte2, m.byte3}), (Bytes{0x00, 0x24, 0x04}));
  EXPECT_EQ((std::vector<int32_t>{m.sx, m.sy, int32_t(m.width), int32_t(m.rows), m.dx, m.dy,
                                  m.dw, m.dh}),
            (std::vector<int32_t>{0, 0, 8, 4, 0, 512, 8, 4}));
  EXPECT_EQ(Bytes(m.after.begin() + 3 * 24, m.after.end()),
            Bytes(band.Row(3), band.Row(3) + 24));
}

TEST_F(ImageWriterTest, ThirtyTwoBitCopyIsConvertedToTwentyFourBits) {
  TestBitmap source(4, 2, BMF_32BPP);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 4; ++x) {
      uint8_t* p = source.Row(y) + 4 * x;
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = 0x99;
      p[3] = 0xFF;
    }
  RECTL dest{10, 10, 14, 12};
  POINTL origin{0, 0};
  ASSERT_EQ(GrCopyToImage(pdev_, nullptr, source.so(), &origin, &dest), 1);
  const ImageCommand m = OnlyImage();
  EXPECT_EQ(m.byte2, 0x24);
  EXPECT_EQ(m.length, 80u);
  EXPECT_EQ(Bytes(m.after.begin(), m.after.begin() + 12),
            (Bytes{0, 0, 0x99, 1, 0, 0x99, 2, 0, 0x99, 3, 0, 0x99}));
  EXPECT_EQ(Bytes(m.after.begin() + 12, m.after.begin() + 15), (Bytes{0, 1, 0x99}));
}

TEST_F(ImageWriterTest, TemporaryBitmapsAreRefusedForSizesTheyCannotHave) {
  HSURF handle = reinterpret_cast<HSURF>(1);
  EXPECT_EQ(GrCreateTempBitmap(pdev_, &handle, 0, 5, BMF_24BPP), nullptr);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(GrCreateTempBitmap(pdev_, &handle, 5, -1, BMF_24BPP), nullptr);
  // 24-bit rows of 0x7FFFFFFF pixels do not fit a stride.
  EXPECT_EQ(GrCreateTempBitmap(pdev_, &handle, 0x7FFFFFFF, 1, BMF_24BPP), nullptr);
  SURFOBJ* so = GrCreateTempBitmap(pdev_, &handle, 3, 2, BMF_24BPP);
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(so->lDelta, 12);
  EXPECT_NE(so->fjBitmap & BMF_TOPDOWN, 0);
  GrReleaseTempBitmap(so, handle);
  GrReleaseTempBitmap(nullptr, nullptr);
}

}  // namespace
}  // namespace vrax_render_test
