// Surfaces and bands: the band bitmap's geometry, the surface each page mode gets and its hooks,
// and raster pages shipped band by band as image commands, up to the A4 page at 600 dpi.
#include "gr64/gr_surface.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "gr64/gr_document.h"
#include "gr64/gr_pool.h"
#include "gtest/gtest.h"
#include "tests/render/band_sink.h"
#include "tests/render/draw_support.h"
#include "tests/render/render_fixture.h"
#include "vxp/eng.h"
#include "vxp/errors.h"

namespace {

using vrax_render_test::BandSink;
using vrax_render_test::RenderTest;
using vrax_render_test::StarveBuffer;

constexpr uint8_t kOpImage = BandSink::kImage;
constexpr uint8_t kOpRop = 49;
constexpr size_t kImageHeader = 56;

bool AllBytes(const SURFOBJ* so, uint8_t value) {
  const auto* p = static_cast<const uint8_t*>(so->pvBits);
  for (ULONG i = 0; i < so->cjBits; ++i)
    if (p[i] != value) return false;
  return true;
}

TEST(BandGeometry, BandsHoldTheBudgetOfOneBitRowsAndOneStepMore) {
  struct Row {
    int32_t width, length;
    ULONG format;
    uint32_t monoRow;
    int32_t height, stride;
  } rows[] = {
      {4960, 7016, BMF_24BPP, 620, 512, 14880},  // A4 at 600 dpi
      {4960, 7016, BMF_1BPP, 620, 512, 620},
      {4760, 6818, BMF_24BPP, 596, 544, 14280},  // the sample printer's printable A4
      {2480, 3508, BMF_24BPP, 312, 992, 7440},
      {4960, 300, BMF_24BPP, 620, 300, 14880},  // a page lower than one band
      {33, 10000, BMF_1BPP, 8, 10000, 8},       // 38432 rows of budget, cut to the page
      {1, 1, BMF_24BPP, 4, 1, 4},
      {0, 7016, BMF_24BPP, 0, 0, 0},
      {4960, 0, BMF_24BPP, 0, 0, 0},
      {-8, 100, BMF_1BPP, 0, 0, 0},
      // 32 rows of 0x7FFFFFFF pixels would be far above any band the engine can hold.
      {0x7FFFFFFF, 7016, BMF_24BPP, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.width << " x " << r.length << " format " << r.format);
    const GrBandSize band = GrBandGeometry(r.width, r.length, r.format);
    EXPECT_EQ(band.height, r.height);
    if (r.height == 0) continue;
    EXPECT_EQ(band.monoRowBytes, r.monoRow);
    EXPECT_EQ(band.stride, r.stride);
    EXPECT_EQ(band.bytes, static_cast<uint64_t>(r.stride) * r.height);
  }
}

class SurfaceTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    pdev_ = EnablePdev();
    ASSERT_NE(pdev_, nullptr);
    DrvCompletePDEV(pdev_, engine_);
    BindFake(pdev_->writer);
    pdev_->writer.writeEntry = &BandSink::Write;
    pdev_->writer.spoolHandle = &sink_;
    pdev_->color = kGrColorColour;
    pdev_->colorMachine = 1;
    pdev_->colorProcess = 2;
    pdev_->emfSpoolSwitch = 0;
    pdev_->printableDots[0] = pdev_->bandPageSize[0] = 4960;
    pdev_->printableDots[1] = pdev_->bandPageSize[1] = 7016;
  }
  void TearDown() override {
    GrPoolFailAfter(0);
    VxpEngInjectFailure(0, 0, 0);
    if (band_) EngUnlockSurface(band_);
    if (pdev_) DrvDisableSurface(pdev_);
    RenderTest::TearDown();
  }

  // The band surface as the engine hands it to the band hooks: locked and tied to the PDEV.
  SURFOBJ* EnableBands() {
    pdev_->rasterMode = 1;
    HSURF surface = DrvEnableSurface(pdev_);
    if (!surface) return nullptr;
    band_ = EngLockSurface(surface);
    if (band_) band_->dhpdev = pdev_;
    return band_;
  }
  // Plays one banded page: the band hooks until the driver says the page is done. The band is
  // filled with 0x00 before each call so that the driver's whitening shows. Returns the origins
  // the driver gave, the last one included.
  std::vector<POINTL> PlayBands(BOOL* last_answer, bool* always_white) {
    std::vector<POINTL> origins;
    POINTL origin{7, 7};
    std::memset(band_->pvBits, 0, band_->cjBits);
    *last_answer = DrvStartBanding(band_, &origin);
    *always_white = AllBytes(band_, 0xFF);
    if (!*last_answer) return origins;
    origins.push_back(origin);
    for (int guard = 0; origin.x != -1 && guard < 64; ++guard) {
      std::memset(band_->pvBits, 0, band_->cjBits);
      *last_answer = DrvNextBand(band_, &origin);
      *always_white = *always_white && AllBytes(band_, 0xFF);
      origins.push_back(origin);
      if (!*last_answer) break;
    }
    return origins;
  }

  GrPdev* pdev_ = nullptr;
  SURFOBJ* band_ = nullptr;
  BandSink sink_{kImageHeader + 8};
  HDEV engine_ = reinterpret_cast<HDEV>(&sink_);
};

TEST_F(SurfaceTest, EachPageModeGetsItsSurfaceAndHooks) {
  struct Row {
    const char* what;
    int16_t raster, process;
    uint32_t color;
    int16_t monoSwitch, noStretchRop;
    FLONG hooks;
    BOOL banding;
    ULONG iType, format;
    LONG cx, cy, stride;
  } rows[] = {
      {"raster colour", 1, 2, 2, 0, 0, 0x000B, TRUE, STYPE_BITMAP, BMF_24BPP, 4960, 512, 14880},
      {"raster mono", 1, 1, 1, 0, 0, 0x000B, TRUE, STYPE_BITMAP, BMF_1BPP, 4960, 512, 620},
      // A colour job on a mono process still bands in colour.
      {"raster mono process", 1, 1, 2, 0, 0, 0x000B, TRUE, STYPE_BITMAP, BMF_24BPP, 4960, 512,
       14880},
      {"vector colour", 0, 2, 2, 0, 0, 0x24EB, FALSE, STYPE_DEVICE, BMF_24BPP, 4760, 6818, 0},
      {"vector mono, switches on", 0, 1, 1, 1, 1, 0x04EB, FALSE, STYPE_DEVICE, BMF_1BPP, 4760,
       6818, 0},
      {"vector mono, mono switch off", 0, 1, 1, 0, 0, 0x24EB, FALSE, STYPE_DEVICE, BMF_24BPP,
       4760, 6818, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    pdev_->rasterMode = r.raster;
    pdev_->colorProcess = r.process;
    pdev_->color = r.color;
    pdev_->monoDeviceSurfaceSwitch = r.monoSwitch;
    pdev_->noStretchBltRopSwitch = r.noStretchRop;
    pdev_->printableDots[0] = 4760;
    pdev_->printableDots[1] = 6818;
    HSURF surface = DrvEnableSurface(pdev_);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(pdev_->surface, surface);
    HDEV dev = nullptr;
    FLONG hooks = 0;
    BOOL banding = -1;
    ASSERT_TRUE(VxpEngGetSurfaceHooks(surface, &dev, &hooks, &banding));
    EXPECT_EQ(dev, engine_);
    EXPECT_EQ(hooks, r.hooks);
    EXPECT_EQ(banding, r.banding);
    SURFOBJ* so = EngLockSurface(surface);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->iType, r.iType);
    EXPECT_EQ(so->iBitmapFormat, r.format);
    EXPECT_EQ(so->sizlBitmap.cx, r.cx);
    EXPECT_EQ(so->sizlBitmap.cy, r.cy);
    if (r.raster) {
      EXPECT_EQ(so->lDelta, r.stride);  // positive: the band is top-down
      EXPECT_NE(so->fjBitmap & BMF_TOPDOWN, 0);
    }
    EngUnlockSurface(so);
    DrvDisableSurface(pdev_);
    EXPECT_EQ(pdev_->surface, nullptr);
    EXPECT_FALSE(VxpEngGetSurfaceHooks(surface, nullptr, nullptr, nullptr));
  }
}

TEST_F(SurfaceTest, ASurfaceThatCannotBeMadeIsNone) {
  struct Row {
    const char* what;
    int16_t raster;
    ULONG inject;
    int32_t width;
  } rows[] = {
      {"no band bitmap", 1, VXP_ENG_FAIL_BITMAP, 4960},
      {"no device surface", 0, VXP_ENG_FAIL_DEVSURF, 4960},
      {"a page without width", 1, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    pdev_->rasterMode = r.raster;
    pdev_->bandPageSize[0] = r.width;
    VxpEngInjectFailure(r.inject, 0, 1);
    EXPECT_EQ(DrvEnableSurface(pdev_), nullptr);
    EXPECT_EQ(pdev_->surface, nullptr);
    VxpEngInjectFailure(0, 0, 0);
  }
}

TEST_F(SurfaceTest, DisablingThePdevDeletesASurfaceTheEngineLeft) {
  pdev_->rasterMode = 0;
  HSURF surface = DrvEnableSurface(pdev_);
  ASSERT_NE(surface, nullptr);
  Unbind(pdev_->writer);
  DrvDisablePDEV(pdev_);
  pdevs_.clear();
  pdev_ = nullptr;
  EXPECT_FALSE(VxpEngGetSurfaceHooks(surface, nullptr, nullptr, nullptr));
}

TEST_F(SurfaceTest, AnA4PageAt600DotsGoesOutIn512RowBands) {
  ASSERT_NE(EnableBands(), nullptr);
  ASSERT_TRUE(DrvStartPage(band_));
  BOOL answer = FALSE;
  bool white = false;
  const std::vector<POINTL> origins = PlayBands(&answer, &white);
  EXPECT_TRUE(answer);  // the last band's answer is the page end's
  EXPECT_TRUE(white) << "the band is white after the start and after every band";
  ASSERT_EQ(origins.size(), 15u);
  for (size_t i = 0; i + 1 < origins.size(); ++i) {
    EXPECT_EQ(origins[i].x, 0);
    EXPECT_EQ(origins[i].y, static_cast<LONG>(512 * i));
  }
  EXPECT_EQ(origins.back().x, -1);
  EXPECT_EQ(origins.back().y, -1);
  EXPECT_EQ(pdev_->bandCount, 14);
  EXPECT_EQ(pdev_->bandOrigin[0], -1);
  EXPECT_EQ(pdev_->bandOrigin[1], -1);

  ASSERT_EQ(sink_.fault, "");
  std::vector<uint8_t> expected_ops = {kJdOpBeginPage, kOpRop};
  expected_ops.insert(expected_ops.end(), 14, kOpImage);
  expected_ops.push_back(kJdOpEndPage);
  ASSERT_EQ(sink_.Opcodes(), expected_ops);
  EXPECT_EQ(sink_.commands[1].head, (std::vector<uint8_t>{0x31, 0xCC, 0x00, 0x00}));
  EXPECT_EQ(sink_.records.back(), kGrRecPageTrailer);
  const auto images = sink_.Of(kOpImage);
  for (size_t k = 0; k < images.size(); ++k) {
    SCOPED_TRACE(k);
    const BandSink::Command& c = *images[k];
    const std::vector<uint8_t>& h = c.head;
    ASSERT_GE(h.size(), kImageHeader);
    const int32_t y = static_cast<int32_t>(512 * k);
    EXPECT_EQ(h[1], 0x00);
    EXPECT_EQ(h[2], 0x24);  // 24 bits, no palette
    EXPECT_EQ(h[3], 0x04);  // the raster mark
    EXPECT_EQ(c.length, 7618616u);
    EXPECT_EQ(c.U32(4), 7618616u);
    EXPECT_EQ((std::vector<int32_t>{c.I32(8), c.I32(12), c.I32(16), c.I32(20)}),
              (std::vector<int32_t>{0, y, 4960, y + 512}));
    EXPECT_EQ(c.I32(24), 0);
    EXPECT_EQ(c.I32(28), 0);
    EXPECT_EQ(c.U32(32), 4960u);
    EXPECT_EQ(c.U32(36), 512u);  // the last band too, though it reaches below the page
    EXPECT_EQ((std::vector<int32_t>{c.I32(40), c.I32(44), c.I32(48), c.I32(52)}),
              (std::vector<int32_t>{0, y, 4960, 512}));
  }
}

// What the engine drew into a band reaches the printer in that band's command, at its rows.
TEST_F(SurfaceTest, EachBandCarriesWhatTheEngineDrewIntoIt) {
  sink_ = BandSink{};
  pdev_->bandPageSize[0] = 64;
  pdev_->bandPageSize[1] = 40000;  // bands of 38432 rows (8 bytes a 1-bit row): two of them
  pdev_->colorProcess = 1;
  pdev_->color = kGrColorMono;
  ASSERT_NE(EnableBands(), nullptr);
  ASSERT_EQ(band_->iBitmapFormat, static_cast<ULONG>(BMF_1BPP));
  ASSERT_EQ(band_->sizlBitmap.cy, 38432);
  POINTL origin{};
  ASSERT_TRUE(DrvStartBanding(band_, &origin));
  auto* bits = static_cast<uint8_t*>(band_->pvScan0);
  bits[0] = 0x11;                    // first row, first byte
  bits[5 * band_->lDelta + 7] = 0x22;  // row 5, last byte
  ASSERT_TRUE(DrvNextBand(band_, &origin));
  ASSERT_EQ(origin.y, 38432);
  bits[band_->lDelta] = 0x33;  // row 1 of the second band
  ASSERT_TRUE(DrvNextBand(band_, &origin));
  ASSERT_EQ(origin.x, -1);

  ASSERT_EQ(sink_.fault, "");
  const auto images = sink_.Of(kOpImage);
  ASSERT_EQ(images.size(), 2u);
  for (const auto* image : images) {
    EXPECT_EQ(image->head[2], 0x20);  // 1 bit, no palette: 1 is white
    EXPECT_EQ(image->head[3], 0x04);
    EXPECT_EQ(image->U32(36), 38432u);
    ASSERT_EQ(image->length, kImageHeader + 8u * 38432);
  }
  const std::vector<uint8_t>& first = images[0]->head;
  EXPECT_EQ(first[kImageHeader], 0x11);
  EXPECT_EQ(first[kImageHeader + 5 * 8 + 7], 0x22);
  EXPECT_EQ(first[kImageHeader + 8], 0xFF);
  const std::vector<uint8_t>& second = images[1]->head;
  EXPECT_EQ(images[1]->I32(12), 38432);
  EXPECT_EQ(second[kImageHeader], 0xFF);  // whitened after the first band
  EXPECT_EQ(second[kImageHeader + 8], 0x33);
}

// The band that reaches the page's bottom is the last: no band wholly below the page is asked
// for or sent, and a partly covered last band still goes out whole.
TEST_F(SurfaceTest, NoBandIsSentBelowThePage) {
  struct Row {
    int32_t length;
    int bands;
    int32_t lastRows;
  } rows[] = {
      {1024, 2, 512},  // a multiple of the band height
      {300, 1, 300},   // a page lower than one band
      {513, 2, 512},   // one row into the second band
      {7016, 14, 512},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.length);
    sink_ = BandSink{kImageHeader};
    pdev_->bandPageSize[1] = r.length;
    ASSERT_NE(EnableBands(), nullptr);
    BOOL answer = FALSE;
    bool white = false;
    const std::vector<POINTL> origins = PlayBands(&answer, &white);
    EXPECT_TRUE(answer);
    ASSERT_EQ(origins.size(), static_cast<size_t>(r.bands) + 1);
    EXPECT_EQ(origins.back().x, -1);
    EXPECT_EQ(pdev_->bandCount, r.bands);
    const auto images = sink_.Of(kOpImage);
    ASSERT_EQ(images.size(), static_cast<size_t>(r.bands));
    EXPECT_EQ(images.back()->U32(36), static_cast<uint32_t>(r.lastRows));
    EXPECT_EQ(sink_.Of(kJdOpEndPage).size(), 1u);
    EngUnlockSurface(band_);
    band_ = nullptr;
    DrvDisableSurface(pdev_);
  }
}

TEST_F(SurfaceTest, ABandStartingBelowThePageShipsNothingAndEndsIt) {
  pdev_->bandPageSize[1] = 1024;
  ASSERT_NE(EnableBands(), nullptr);
  POINTL origin{};
  ASSERT_TRUE(DrvStartBanding(band_, &origin));
  pdev_->bandOrigin[1] = 1024;  // a stale origin, at the page's bottom
  EXPECT_TRUE(DrvNextBand(band_, &origin));
  EXPECT_EQ(origin.x, -1);
  EXPECT_EQ(origin.y, -1);
  EXPECT_EQ(sink_.Of(kOpImage).size(), 0u);
  EXPECT_EQ(sink_.Of(kJdOpEndPage).size(), 1u);
}

TEST_F(SurfaceTest, ABandThatCannotBeSentFailsThePage) {
  ASSERT_NE(EnableBands(), nullptr);
  POINTL origin{};
  ASSERT_TRUE(DrvStartBanding(band_, &origin));
  ASSERT_TRUE(DrvNextBand(band_, &origin));
  ASSERT_EQ(origin.y, 512);
  GrPoolFailAfter(1);  // the command buffer cannot grow for the second band
  EXPECT_FALSE(DrvNextBand(band_, &origin));
  GrPoolFailAfter(0);
  EXPECT_EQ(origin.x, -1);
  EXPECT_EQ(origin.y, -1);
  EXPECT_EQ(pdev_->bandOrigin[0], -1);
  EXPECT_EQ(pdev_->bandOrigin[1], -1);
  // What went out early of the second band can never be completed: the job is failed.
  EXPECT_NE(pdev_->flags & kGrFlagWriteFailed, 0u);
  ASSERT_EQ(sink_.fault, "");
  size_t whole = 0;
  for (const auto* image : sink_.Of(kOpImage)) whole += image->received == image->length;
  EXPECT_EQ(whole, 1u);
}

TEST_F(SurfaceTest, StartingBandsSendsTheClipResetAndSourceCopy) {
  ASSERT_NE(EnableBands(), nullptr);
  RECTL clip{10, 10, 20, 20};
  std::unique_ptr<CLIPOBJ, void (*)(CLIPOBJ*)> co(EngCreateClip(), &EngDeleteClip);
  ASSERT_NE(co, nullptr);
  ASSERT_TRUE(VxpEngSetClipRects(co.get(), 1, &clip));
  ASSERT_EQ(GrSetClip(pdev_, co.get()), 1);  // a clip left from the previous page
  POINTL origin{};
  ASSERT_TRUE(DrvStartBanding(band_, &origin));
  ASSERT_TRUE(GrFlushCommandBuffer(&pdev_->writer));
  const std::vector<uint8_t> ops = sink_.Opcodes();
  ASSERT_GE(ops.size(), 3u);
  EXPECT_EQ(ops[ops.size() - 2], 55);  // the clip reset
  EXPECT_EQ(sink_.commands.back().head, (std::vector<uint8_t>{0x31, 0xCC, 0x00, 0x00}));

  // A state the buffer cannot take fails the start.
  GrForgetPageState(pdev_);
  StarveBuffer(pdev_->writer, 3);
  EXPECT_FALSE(DrvStartBanding(band_, &origin));
  GrPoolFailAfter(0);
}

TEST_F(SurfaceTest, WithEmfSpoolingTheFirstBandStartsThePage) {
  ASSERT_NE(EnableBands(), nullptr);
  pdev_->emfSpoolSwitch = 1;
  pdev_->startPageCalled = 0;
  POINTL origin{};
  ASSERT_TRUE(DrvStartBanding(band_, &origin));
  EXPECT_EQ(pdev_->startPageCalled, 0) << "the next page starts itself too";
  EXPECT_NE(std::find(sink_.records.begin(), sink_.records.end(), kGrRecPageHeader),
            sink_.records.end());

  // An engine that started the page itself: no second start.
  sink_ = BandSink{kImageHeader};
  pdev_->startPageCalled = 1;
  ASSERT_TRUE(DrvStartBanding(band_, &origin));
  EXPECT_TRUE(sink_.records.empty());

  // A page that cannot start fails the banding.
  pdev_->startPageCalled = 0;
  pdev_->flags |= kGrFlagWriteFailed;
  EXPECT_FALSE(DrvStartBanding(band_, &origin));
}

TEST_F(SurfaceTest, BandHooksRefuseANullOrigin) {
  ASSERT_NE(EnableBands(), nullptr);
  for (auto hook : {&DrvStartBanding, &DrvNextBand}) {
    SetLastError(0);
    EXPECT_FALSE(hook(band_, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(pdev_->bandCount, 0);
}

}  // namespace
