// The device description: device values read from a printer's settings, the GDIINFO and DEVINFO
// the engine gets, the default palette and the character-set table. PDEVs are built by hand on a
// context of the sample printer, so each case sets exactly the values it is about.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/store/env_context.h"
#include "common/store/env_context_cache.h"
#include "gr64/gr_devinfo.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_pool.h"
#include "tests/render/render_fixture.h"
#include "vxp/eng.h"
#include "vxp/machine.h"

namespace {

// Holds one renderer context, a PDEV on it and that PDEV's pool. Tests either set PDEV fields
// directly or write settings to the context and call GrReadDeviceValues, then fill the engine's
// records from the PDEV.
class DevInfoTest : public vrax_render_test::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ctx_ = EnvCreateContext(printer_, nullptr, kEnvFlagRenderer);
    ASSERT_NE(ctx_, nullptr);
    pdev_.reset(new GrPdev());  // value-initialised: every field zero
    pdev_->context = ctx_;
    pdev_->pool = GrPoolCreate();
    ASSERT_NE(pdev_->pool, nullptr);
  }
  // Runs even when SetUp stopped at a failed assertion, hence the null checks. The palette that
  // GrFillDevInfo stored in the PDEV is deleted here, and palette and pool go before the context.
  void TearDown() override {
    if (pdev_) {
      if (pdev_->defaultPalette) EngDeletePalette(pdev_->defaultPalette);
      if (pdev_->pool) GrPoolDestroy(pdev_->pool);
    }
    if (ctx_) EnvReleaseContext(ctx_);
    // Clears the injected failures, so a test that stopped early cannot make the next one fail.
    VxpEngInjectFailure(0, 0, 0);
    GrPoolFailAfter(0);
    RenderTest::TearDown();
  }

  // A PDEV as the device values would leave it: vector mode, colour, the default font on.
  void SetVector(uint16_t resolution) {
    pdev_->resolution = resolution;
    pdev_->rasterMode = 0;
    pdev_->colorProcess = 2;
    pdev_->color = 2;
    pdev_->defaultFontSwitch = 1;
    pdev_->language = 0;
  }
  // Leaves the font switch and language as they were; a test that needs them must set them itself.
  void SetMonoRaster(uint16_t resolution) {
    pdev_->resolution = resolution;
    pdev_->rasterMode = 1;
    pdev_->colorProcess = 1;
    pdev_->color = 1;
  }
  GDIINFO FillGdi() {
    GDIINFO gdi;
    // The fill pattern makes a field that was never written differ from one that was set to zero.
    std::memset(&gdi, 0xCC, sizeof(gdi));
    GrFillGdiInfo(pdev_.get(), sizeof(gdi), reinterpret_cast<ULONG*>(&gdi));
    return gdi;
  }
  // The halftone argument is the pattern code from the GDIINFO, so FillGdi normally runs first. A
  // successful call also leaves a palette in the PDEV.
  DEVINFO FillDev(ULONG halftone) {
    DEVINFO dev;
    std::memset(&dev, 0xCC, sizeof(dev));
    EXPECT_EQ(GrFillDevInfo(pdev_.get(), sizeof(dev), &dev, halftone), 1);
    return dev;
  }

  DriverContext* ctx_ = nullptr;
  std::unique_ptr<GrPdev> pdev_;
};

// The palette's kind and, for an indexed one, its colours.
struct PaletteSeen {
  USHORT mode = 0;
  std::vector<ULONG> colours;
};
// A palette handle is opaque, so its contents are read through a translation object made from it.
// If that cannot be made the mode stays 0, which is neither PAL_INDEXED nor PAL_BGR.
PaletteSeen ReadPalette(HPALETTE palette) {
  PaletteSeen seen;
  XLATEOBJ* x = VxpEngCreateXlate(palette, nullptr);
  if (!x) return seen;
  seen.mode = x->iSrcType;
  // A count of zero with no buffer asks for the number of entries; the second call then copies
  // them.
  seen.colours.resize(XLATEOBJ_cGetPalette(x, XO_SRCPALETTE, 0, nullptr));
  if (!seen.colours.empty())
    XLATEOBJ_cGetPalette(x, XO_SRCPALETTE, static_cast<ULONG>(seen.colours.size()),
                         seen.colours.data());
  VxpEngDeleteXlate(x);
  return seen;
}

// A fresh printer's settings (print quality 0) describe the 600-dpi device; only what does not
// depend on the printer's paper and colour defaults is checked.
TEST_F(DevInfoTest, DefaultSettingsDescribeTheSixHundredDpiDevice) {
  // Must run before FillGdi, which describes the device from the PDEV fields this call sets.
  ASSERT_EQ(GrReadDeviceValues(pdev_.get()), 1);
  EXPECT_EQ(pdev_->resolution, 600);
  GDIINFO gdi = FillGdi();
  EXPECT_EQ(gdi.ulVersion, 0x500u);
  EXPECT_EQ(gdi.ulTechnology, 2u);
  EXPECT_EQ(gdi.ulLogPixelsX, 600u);
  EXPECT_EQ(gdi.ulLogPixelsY, 600u);
  EXPECT_EQ(gdi.ulAspectX, 600u);
  EXPECT_EQ(gdi.ulAspectY, 600u);
  // The diagonal is 600 x 1.414 = 848.4, cut to 848.
  EXPECT_EQ(gdi.ulAspectXY, 848u);
  EXPECT_EQ(gdi.xStyleStep, 1);
  EXPECT_EQ(gdi.yStyleStep, 1);
  // One style step per 25 dots: 600 / 25 = 24.
  EXPECT_EQ(gdi.denStyleStep, 24);
  EXPECT_EQ(gdi.flTextCaps, 0x581Fu);
  EXPECT_EQ(gdi.ulDevicePelsDPI, 0u);
  EXPECT_EQ(gdi.ulPrimaryOrder, 4u);
  EXPECT_EQ(gdi.ulHTPatternSize, 7u);
  EXPECT_EQ(gdi.flHTFlags, 2u);
  EXPECT_EQ(gdi.ulVRefresh, 0u);  // fields the driver does not describe are zero, not garbage
  EXPECT_EQ(gdi.pHTPatA, nullptr);
  EXPECT_EQ(gdi.ulPhysicalPixelGamma, 0u);
  // Colour coordinates are whole numbers in ten-thousandths, so 6380 means 0.638 and a gamma of
  // 12500 means 1.25. The alignment white 3127, 3290 is the D65 white point.
  const COLORINFO& c = gdi.ciDevice;
  EXPECT_EQ(c.Red.x, 6380);
  EXPECT_EQ(c.Red.y, 3350);
  EXPECT_EQ(c.Red.Y, 0);
  EXPECT_EQ(c.Green.x, 2345);
  EXPECT_EQ(c.Blue.y, 932);
  EXPECT_EQ(c.Cyan.x, 2000);
  EXPECT_EQ(c.Magenta.x, 5210);
  EXPECT_EQ(c.Yellow.y, 5100);
  EXPECT_EQ(c.AlignmentWhite.x, 3127);
  EXPECT_EQ(c.AlignmentWhite.y, 3290);
  EXPECT_EQ(c.RedGamma, 12500);
  EXPECT_EQ(c.GreenGamma, 12500);
  EXPECT_EQ(c.BlueGamma, 12500);
  // The dye impurities use the same scale: 585 is 0.0585 and 10000 is 1.
  EXPECT_EQ(c.MagentaInCyanDye, 585);
  EXPECT_EQ(c.YellowInCyanDye, 120);
  EXPECT_EQ(c.CyanInMagentaDye, 0);
  EXPECT_EQ(c.MagentaInYellowDye, 10000);

  DEVINFO dev = FillDev(gdi.ulHTPatternSize);
  EXPECT_EQ(dev.cFonts, 0u);
  EXPECT_NE(dev.hpalDefault, nullptr);
  // The record and the PDEV hold the same handle, not two palettes, so it must be deleted only
  // once.
  EXPECT_EQ(dev.hpalDefault, pdev_->defaultPalette);
}

// The same through the enable path with no device mode, and with an engine that passes a
// GDIINFO buffer of only 100 bytes: those bytes are the record's first 100, the rest untouched.
TEST_F(DevInfoTest, EnablingWithoutADeviceModeDescribesSixHundredDpi) {
  char16_t device_name[] = u"Sample";
  HDEV engine_device = reinterpret_cast<HDEV>(&device_name);
  // The GDIINFO is kept as raw bytes so that the part beyond a short size can be checked byte by
  // byte.
  struct Enabled {
    uint8_t gdi[sizeof(GDIINFO)];
    DEVINFO dev;
  };
  auto enable = [&](ULONG gdi_size, Enabled* out) {
    std::memset(out, 0xCC, sizeof(*out));
    HSURF patterns[HS_DDI_MAX];
    // The slots start out non-null, so finding null afterwards proves that the enable call cleared
    // them.
    for (HSURF& p : patterns) p = reinterpret_cast<HSURF>(&device_name);
    DHPDEV pdev = DrvEnablePDEV(nullptr, nullptr, HS_DDI_MAX, patterns, gdi_size,
                                reinterpret_cast<ULONG*>(out->gdi), sizeof(DEVINFO), &out->dev,
                                engine_device, device_name, printer_);
    for (HSURF p : patterns) EXPECT_EQ(p, nullptr);
    return pdev;
  };
  Enabled full;
  DHPDEV pdev = enable(sizeof(GDIINFO), &full);
  ASSERT_NE(pdev, nullptr);
  GDIINFO gdi;
  std::memcpy(&gdi, full.gdi, sizeof(gdi));
  EXPECT_EQ(gdi.ulVersion, 0x500u);
  EXPECT_EQ(gdi.ulLogPixelsX, 600u);
  EXPECT_EQ(gdi.ulAspectXY, 848u);
  EXPECT_EQ(gdi.denStyleStep, 24);
  EXPECT_EQ(gdi.flTextCaps, 0x581Fu);
  EXPECT_EQ(gdi.ulHTPatternSize, 7u);
  EXPECT_EQ(gdi.ciDevice.MagentaInYellowDye, 10000);
  EXPECT_EQ(full.dev.cFonts, 0u);
  EXPECT_NE(full.dev.hpalDefault, nullptr);

  Enabled short_gdi;
  DHPDEV second = enable(100, &short_gdi);
  ASSERT_NE(second, nullptr);
  // The full record from the first enable is the reference. Both calls use the same printer and no
  // device mode, so their leading bytes must agree.
  EXPECT_EQ(std::memcmp(short_gdi.gdi, full.gdi, 100), 0);
  for (size_t i = 100; i < sizeof(GDIINFO); ++i) ASSERT_EQ(short_gdi.gdi[i], 0xCC) << "byte " << i;
  DrvDisablePDEV(second);
  DrvDisablePDEV(pdev);
}

// A default palette the engine cannot make fails the enable, and nothing of it is left behind.
TEST_F(DevInfoTest, EnablingFailsWhenThePaletteCannotBeMade) {
  // Cached contexts would count as live, so the cache is emptied before the first count and again
  // before the second. Without that, a context kept for reuse would look like a leak.
  EnvPurgeContextCache(1);
  int32_t live = EnvGetLiveContextCount();
  char16_t device_name[] = u"Sample";
  GDIINFO gdi;
  DEVINFO dev;
  VxpEngInjectFailure(VXP_ENG_FAIL_PALETTE, 0, 1);
  EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof(gdi), reinterpret_cast<ULONG*>(&gdi),
                          sizeof(dev), &dev, nullptr, device_name, printer_),
            nullptr);
  // The failure is lifted before the counts are compared, so later engine calls work normally.
  VxpEngInjectFailure(0, 0, 0);
  EnvPurgeContextCache(1);
  EXPECT_EQ(EnvGetLiveContextCount(), live);
}

TEST_F(DevInfoTest, ResolutionSetsAspectStyleHalftoneDitherAndFontCell) {
  struct Case {
    uint16_t resolution;
    ULONG aspect_xy;
    LONG style_den;
    ULONG halftone;
    USHORT dither_side;
    LONG font_height, font_width;
  };
  // The diagonal uses the factor 1.414 and not the exact root: 1200 gives 1696.8, cut to 1696,
  // where the root would give 1697. Font heights match resolution x 10.5 / 72, cut: 600 gives 87.5
  // and so 87. The width is half the cut height, 87 / 2 = 43. At 179 dpi the same steps give 253,
  // 26 and 13, and the style step is 179 / 25 = 7.
  const Case cases[] = {
      {600, 848, 24, 7, 8, 87, 43},
      {300, 424, 12, 5, 6, 43, 21},
      {1200, 1696, 48, 11, 12, 175, 87},
      {179, 253, 7, 3, 4, 26, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resolution);
    SetVector(c.resolution);
    GDIINFO gdi = FillGdi();
    EXPECT_EQ(gdi.ulAspectXY, c.aspect_xy);
    EXPECT_EQ(gdi.denStyleStep, c.style_den);
    EXPECT_EQ(gdi.ulHTPatternSize, c.halftone);
    DEVINFO dev = FillDev(gdi.ulHTPatternSize);
    EXPECT_EQ(dev.lfDefaultFont.lfHeight, c.font_height);
    EXPECT_EQ(dev.lfDefaultFont.lfWidth, c.font_width);

    // Of the two modes only monochrome raster has a dither cell. Its side is the halftone code
    // plus one in these rows: code 7 gives 8 and code 11 gives 12.
    SetMonoRaster(c.resolution);
    gdi = FillGdi();
    dev = FillDev(gdi.ulHTPatternSize);
    EXPECT_EQ(dev.cxDither, c.dither_side);
    EXPECT_EQ(dev.cyDither, c.dither_side);
  }
}

TEST(GrHalftonePatternSize, TheSmallerResolutionPicksTheCode) {
  struct Case {
    ULONG x, y;
    int one_smaller;
    ULONG code;
  };
  // The rows come in pairs on either side of each limit: 2400, 1800, 1200, 900, 400 and 180. A
  // resolution equal to the limit already gets the higher code. With 600 x 300 in either order the
  // 300 decides, giving 5. The one-smaller switch steps down by two, from 7 to 5 at 600 and from 3
  // to 1 at 179, because the codes here are odd.
  const Case cases[] = {
      {2400, 2400, 0, 15}, {2399, 2399, 0, 13}, {1800, 1800, 0, 13}, {1799, 1799, 0, 11},
      {1200, 1200, 0, 11}, {1199, 1199, 0, 9},  {900, 900, 0, 9},    {899, 899, 0, 7},
      {400, 400, 0, 7},    {399, 399, 0, 5},    {180, 180, 0, 5},    {179, 179, 0, 3},
      {0, 0, 0, 3},        {600, 300, 0, 5},    {300, 600, 0, 5},    {600, 600, 1, 5},
      {179, 179, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " x " << c.y << " one smaller " << c.one_smaller);
    EXPECT_EQ(GrHalftonePatternSize(c.x, c.y, c.one_smaller), c.code);
  }
}

TEST_F(DevInfoTest, ColourModesSetBitsPaletteAndCapabilities) {
  struct Case {
    int16_t raster, process;
    uint32_t color;
    int16_t mono_surface;
    uint32_t emf;
    uint8_t matching, icm;
    ULONG bits, planes, colours, registers, ht_format;
    FLONG caps;
    ULONG dither_format;
    USHORT dither_side;
    USHORT palette_mode;
  };
  // In raster mode the colour value decides the depth: 1 gives one bit, 2 gives three planes of 8
  // bits, whatever the process. In vector mode the process decides: 1 gives one bit, 2 gives 24
  // bits in one plane, 0 gives three planes of 8. Halftone format 0 is 1 bpp and 6 is 24 bpp. EMF
  // spooling drops 0x2000 from the capabilities. The ICM bit 0x2000000 needs matching 1, ICM type
  // 1 and colour 2 together; the last two rows break one condition each.
  const Case cases[] = {
      {1, 1, 1, 0, 0, 0, 0, 1, 1, 2, 2, 0, 0x802430, BMF_1BPP, 8, PAL_INDEXED},
      {1, 1, 2, 0, 0, 0, 0, 8, 3, 0xFFFFFF, 0xFFFFFF, 6, 0x2430, BMF_24BPP, 0, PAL_BGR},
      {1, 2, 2, 0, 0, 0, 0, 8, 3, 0xFFFFFF, 0xFFFFFF, 6, 0x2430, BMF_24BPP, 0, PAL_BGR},
      {0, 1, 2, 0, 0, 0, 0, 1, 1, 8, 20, 6, 0x201F, BMF_24BPP, 0, PAL_BGR},
      // Vector mono process without the mono-surface switch: 1 bit, yet 24-bit halftoning.
      {0, 1, 1, 0, 0, 0, 0, 1, 1, 2, 2, 6, 0x201F, BMF_24BPP, 0, PAL_BGR},
      {0, 1, 1, 1, 0, 0, 0, 1, 1, 2, 2, 0, 0x201F, BMF_24BPP, 0, PAL_BGR},
      {0, 2, 1, 0, 0, 0, 0, 24, 1, 0xFFFFFF, 0xFFFFFF, 6, 0x201F, BMF_24BPP, 0, PAL_BGR},
      {0, 0, 1, 0, 0, 0, 0, 8, 3, 0xFFFFFF, 0xFFFFFF, 6, 0x201F, BMF_24BPP, 0, PAL_BGR},
      // EMF spooling lets the engine journal; colour matching by the host adds ICM.
      {0, 2, 2, 0, 1, 0, 0, 24, 1, 0xFFFFFF, 0xFFFFFF, 6, 0x1F, BMF_24BPP, 0, PAL_BGR},
      {0, 2, 2, 0, 0, 1, 1, 24, 1, 0xFFFFFF, 0xFFFFFF, 6, 0x200201F, BMF_24BPP, 0, PAL_BGR},
      {0, 2, 2, 0, 0, 1, 2, 24, 1, 0xFFFFFF, 0xFFFFFF, 6, 0x201F, BMF_24BPP, 0, PAL_BGR},
      {0, 2, 1, 0, 0, 1, 1, 24, 1, 0xFFFFFF, 0xFFFFFF, 6, 0x201F, BMF_24BPP, 0, PAL_BGR},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << row++);
    // Every field the table varies is written for each row, so no row depends on the one before.
    // The font switch stays zero, which leaves the fonts out of this test.
    pdev_->resolution = 600;
    pdev_->rasterMode = c.raster;
    pdev_->colorProcess = c.process;
    pdev_->color = c.color;
    pdev_->monoDeviceSurfaceSwitch = c.mono_surface;
    pdev_->emfSpoolSwitch = c.emf;
    pdev_->colorMatching = c.matching;
    pdev_->icmType = c.icm;
    GDIINFO gdi = FillGdi();
    EXPECT_EQ(gdi.cBitsPixel, c.bits);
    EXPECT_EQ(gdi.cPlanes, c.planes);
    EXPECT_EQ(gdi.ulNumColors, c.colours);
    EXPECT_EQ(gdi.ulNumPalReg, c.registers);
    EXPECT_EQ(gdi.ulHTOutputFormat, c.ht_format);
    DEVINFO dev = FillDev(gdi.ulHTPatternSize);
    EXPECT_EQ(dev.flGraphicsCaps, c.caps);
    EXPECT_EQ(dev.iDitherFormat, c.dither_format);
    EXPECT_EQ(dev.cxDither, c.dither_side);
    EXPECT_EQ(dev.cyDither, c.dither_side);
    ASSERT_NE(dev.hpalDefault, nullptr);
    EXPECT_EQ(dev.hpalDefault, pdev_->defaultPalette);
    PaletteSeen palette = ReadPalette(dev.hpalDefault);
    EXPECT_EQ(palette.mode, c.palette_mode);
    // Only monochrome raster output has an indexed palette. Black must be entry 0 and white entry
    // 1, since the pixel bits are indexes into it.
    if (c.palette_mode == PAL_INDEXED) {
      EXPECT_EQ(palette.colours, (std::vector<ULONG>{0x000000, 0xFFFFFF}));
    }
  }
}

TEST_F(DevInfoTest, PageSizesAreMillimetresOnlyForPrintAreaKindTwo) {
  // At the default 600 dpi, 4760 dots are 4760 x 254 / 600 = 2015.07 tenths of a millimetre, kept
  // as 2015; 6816 dots give 2885.
  ItmSetValue(ctx_, kItmId_vdmSrcPaperPrnWidthDot, 4760);
  ItmSetValue(ctx_, kItmId_vdmSrcPaperPrnLengthDot, 6816);
  ItmSetValue(ctx_, kItmId_vdmSrcPaperWidthDot, 4960);
  ItmSetValue(ctx_, kItmId_vdmSrcPaperLengthDot, 7016);
  ItmSetValue(ctx_, kItmId_vdmSrcXOffset, 100);
  ItmSetValue(ctx_, kItmId_vdmSrcYOffset, 120);
  struct Case {
    uint64_t kind;
    ULONG horz, vert;
  };
  // Kind 2 gets whole millimetres, 2015 / 10 cut to 201. The other kinds get a negative number of
  // micrometres, which is how GDIINFO marks that unit: 2015 x 100 = 201500, and -201500 as an
  // unsigned 32-bit value is 0xFFFCECE4. The height goes the same way, with -288500 as 0xFFFB990C.
  const Case cases[] = {{2, 201, 288}, {0, 0xFFFCECE4u, 0xFFFB990Cu}, {1, 0xFFFCECE4u, 0xFFFB990Cu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ItmSetValue(ctx_, kItmId_vdmExtPrintArea, c.kind);
    // The print area kind is a setting, so the device values have to be read again after each
    // change.
    ASSERT_EQ(GrReadDeviceValues(pdev_.get()), 1);
    EXPECT_EQ(pdev_->printableTenthsMm[0], 2015);
    EXPECT_EQ(pdev_->printableTenthsMm[1], 2885);
    GDIINFO gdi = FillGdi();
    EXPECT_EQ(gdi.ulHorzSize, c.horz);
    EXPECT_EQ(gdi.ulVertSize, c.vert);
    EXPECT_EQ(gdi.ulHorzRes, 4760u);
    EXPECT_EQ(gdi.ulVertRes, 6816u);
    EXPECT_EQ(gdi.ptlPhysOffset.x, 100);
    EXPECT_EQ(gdi.ptlPhysOffset.y, 120);
    EXPECT_EQ(gdi.szlPhysSize.cx, 4960);
    EXPECT_EQ(gdi.szlPhysSize.cy, 7016);
    // The band page takes the printable area, 4760 dots wide, and not the paper's 4960.
    EXPECT_EQ(pdev_->bandPageSize[0], 4760);
    EXPECT_EQ(pdev_->bandPageSize[1], 6816);
  }
}

// The engine may pass a smaller record than ours: only that many bytes are written.
TEST_F(DevInfoTest, ShortCallerBuffersReceiveOnlyTheirSize) {
  SetMonoRaster(600);
  // A printable width puts a recognisable non-zero value among the first 100 bytes.
  pdev_->printableDots[0] = 4760;
  pdev_->defaultFontSwitch = 1;
  GDIINFO full = FillGdi();
  uint8_t buf[sizeof(GDIINFO)];
  std::memset(buf, 0xCC, sizeof(buf));
  GrFillGdiInfo(pdev_.get(), 100, reinterpret_cast<ULONG*>(buf));
  EXPECT_EQ(std::memcmp(buf, &full, 100), 0);
  for (size_t i = 100; i < sizeof(buf); ++i) ASSERT_EQ(buf[i], 0xCC) << "byte " << i;

  SetVector(600);
  DEVINFO dev_full = FillDev(7);
  uint8_t dev_buf[sizeof(DEVINFO)];
  std::memset(dev_buf, 0xCC, sizeof(dev_buf));
  // 200 bytes end inside the third font, so the cut need not fall on a field boundary. The palette
  // handle lies beyond it and does not reach the caller, yet the call succeeds and the PDEV still
  // holds the palette.
  ASSERT_EQ(GrFillDevInfo(pdev_.get(), 200, reinterpret_cast<DEVINFO*>(dev_buf), 7), 1);
  EXPECT_EQ(std::memcmp(dev_buf, &dev_full, 200), 0);
  for (size_t i = 200; i < sizeof(dev_buf); ++i) ASSERT_EQ(dev_buf[i], 0xCC) << "byte " << i;

  // A size of zero writes nothing even without a buffer; a null buffer with a size is refused.
  GrFillGdiInfo(pdev_.get(), 0, nullptr);
  // This function has no result to test, so the check is that it returns without touching the null
  // buffer.
  GrFillGdiInfo(pdev_.get(), sizeof(GDIINFO), nullptr);
  EXPECT_EQ(GrFillDevInfo(pdev_.get(), 0, nullptr, 7), 1);
  EXPECT_EQ(GrFillDevInfo(pdev_.get(), sizeof(DEVINFO), nullptr, 7), 0);
}

TEST_F(DevInfoTest, DefaultFontIsTenPointMinchoInTheMachinesCharset) {
  struct Case {
    const char* code_page;
    BYTE charset;
  };
  // Page 437 has no entry in the character-set table and falls back to 0, the ANSI set, the same
  // value 1252 gets.
  const Case cases[] = {{"1252", 0}, {"932", 128}, {"1361", 130}, {"874", 222}, {"437", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code_page);
    // The code page changes between passes on the same PDEV, so it must be looked up on each fill
    // and not remembered from the first.
    ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", c.code_page));
    SetVector(600);
    DEVINFO dev = FillDev(7);
    const LOGFONTW& f = dev.lfDefaultFont;
    EXPECT_EQ(f.lfCharSet, c.charset);
    EXPECT_EQ(f.lfWeight, 400);
    EXPECT_EQ(f.lfEscapement, 0);
    EXPECT_EQ(f.lfItalic, 0);
    EXPECT_EQ(f.lfOutPrecision, 1);
    EXPECT_EQ(f.lfClipPrecision, 2);
    EXPECT_EQ(f.lfQuality, 0);
    // 0x11 is fixed pitch combined with the roman family.
    EXPECT_EQ(f.lfPitchAndFamily, 0x11);
    EXPECT_EQ(std::u16string(f.lfFaceName), u"\u660E\u671D");
    // The ANSI fonts are the same cell in the ANSI character set.
    for (const LOGFONTW* ansi : {&dev.lfAnsiVarFont, &dev.lfAnsiFixFont}) {
      LOGFONTW expected = f;
      expected.lfCharSet = 0;
      // Comparing whole records also covers the face name behind its terminator, so those
      // characters must be filled alike in the three fonts.
      EXPECT_EQ(std::memcmp(ansi, &expected, sizeof(expected)), 0);
    }
  }
}

// Raster mode, another language or the switch off leave the fonts empty; the default font still
// takes the machine's character set.
TEST_F(DevInfoTest, WithoutADefaultFontOnlyTheCharsetIsSet) {
  ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", "932"));
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(which);
    // Restores the three conditions for a default font: vector mode, language 0 and the switch on.
    // Each pass then breaks exactly one of them, which shows that each is required on its own.
    SetVector(600);
    if (which == 0) pdev_->rasterMode = 1;
    if (which == 1) pdev_->language = 1;
    if (which == 2) pdev_->defaultFontSwitch = 0;
    DEVINFO dev = FillDev(7);
    // Since FillDev starts from a non-zero pattern, the zeros expected here must really have been
    // written.
    LOGFONTW expected{};
    expected.lfCharSet = 128;
    EXPECT_EQ(std::memcmp(&dev.lfDefaultFont, &expected, sizeof(expected)), 0);
    LOGFONTW zero{};
    EXPECT_EQ(std::memcmp(&dev.lfAnsiVarFont, &zero, sizeof(zero)), 0);
    EXPECT_EQ(std::memcmp(&dev.lfAnsiFixFont, &zero, sizeof(zero)), 0);
  }
}

TEST(GrMapCodePageCharset, EveryPairMapsBothWays) {
  // The character set comes first and the code page second.
  const UINT pairs[][2] = {{0, 1252},   {128, 932},  {129, 949},  {130, 1361}, {134, 936},
                           {136, 950},  {177, 1255}, {178, 1256}, {161, 1253}, {162, 1254},
                           {186, 1257}, {238, 1250}, {204, 1251}, {222, 874}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(testing::Message() << p[0] << "/" << p[1]);
    UINT out[2] = {7, 7};
    ASSERT_EQ(GrMapCodePageCharset(p[0], out, kGrCharsetToCodePage), 1);
    EXPECT_EQ(out[0], p[0]);
    EXPECT_EQ(out[1], p[1]);
    // Whichever way the lookup goes, the result keeps the same layout: slot 0 is the character set
    // and slot 1 the page. Looking up 128 one way and 932 the other both give {128, 932}.
    UINT back[2] = {7, 7};
    ASSERT_EQ(GrMapCodePageCharset(p[1], back, kGrCodePageToCharset), 1);
    EXPECT_EQ(back[0], p[0]);
    EXPECT_EQ(back[1], p[1]);
  }
  // One buffer serves all the failing lookups, so the two checks at the end prove that none of
  // them wrote to it.
  UINT untouched[2] = {7, 7};
  EXPECT_EQ(GrMapCodePageCharset(2, untouched, kGrCharsetToCodePage), 0);  // SYMBOL_CHARSET
  EXPECT_EQ(GrMapCodePageCharset(437, untouched, kGrCodePageToCharset), 0);
  EXPECT_EQ(GrMapCodePageCharset(932, untouched, kGrCharsetToCodePage), 0);  // a page, not a set
  // A direction other than the two constants is refused even for a value the table knows.
  EXPECT_EQ(GrMapCodePageCharset(128, untouched, 3), 0);
  EXPECT_EQ(GrMapCodePageCharset(128, untouched, 0), 0);
  EXPECT_EQ(untouched[0], 7u);
  EXPECT_EQ(untouched[1], 7u);
}

TEST_F(DevInfoTest, DevInfoFailsWhenThePaletteCannotBeMade) {
  SetVector(600);
  VxpEngInjectFailure(VXP_ENG_FAIL_PALETTE, 0, 1);
  DEVINFO dev;
  EXPECT_EQ(GrFillDevInfo(pdev_.get(), sizeof(dev), &dev, 7), 0);
  // The field must stay null after a failure, because TearDown deletes whatever handle it finds
  // there.
  EXPECT_EQ(pdev_->defaultPalette, nullptr);
  VxpEngInjectFailure(0, 0, 0);

  // Monochrome raster output also needs a pool block for the two colours.
  SetMonoRaster(600);
  // Counted before the failing call, so a block left behind by either the failed or the successful
  // call would show.
  uint32_t blocks = GrPoolCountBlocks(pdev_->pool);
  GrPoolFailAfter(1);
  EXPECT_EQ(GrFillDevInfo(pdev_.get(), sizeof(dev), &dev, 7), 0);
  GrPoolFailAfter(0);
  EXPECT_EQ(pdev_->defaultPalette, nullptr);
  // ... and gives the block back once the engine has its copy.
  ASSERT_EQ(GrFillDevInfo(pdev_.get(), sizeof(dev), &dev, 7), 1);
  EXPECT_EQ(GrPoolCountBlocks(pdev_->pool), blocks);
}

// ---- Device values read from the settings ----

struct ItemSet {
  uint32_t id;
  uint64_t value;
};

TEST_F(DevInfoTest, DeviceValuesFollowTheSettings) {
  // Names the PDEV member a case checks, so one table can cover members of different types; each
  // is widened to 64 bits for the comparison.
  enum Field { kResolution, kOrientation, kRaster, kPassThrough, kProcess, kEudc, kTextBitmap,
               kMethod7, kNoEnlarge, kTenthsWidth };
  struct Case {
    const char* what;
    std::vector<ItemSet> items;
    Field field;
    int64_t expected;
  };
  // Tenths of a millimetre are dots x 254 / resolution, cut: 4760 gives 2015 at 600 dpi and 4030
  // at 300. For 2^31-1 dots the product is about 5.4 x 10^11, so it needs 64 bits before the
  // division brings it down to 909101410. The hidden text bitmap switch counts only where the
  // quality setting is unsupported. The no-enlargement flag is 1 in the baseline and drops to 0
  // for a larger destination, N-up kind 9, a scale above 100 or print methods 5 and 7.
  const Case cases[] = {
      {"print quality 0", {{kItmId_dmPrintQuality, 0}}, kResolution, 600},
      {"print quality 300", {{kItmId_dmPrintQuality, 300}}, kResolution, 300},
      {"orientation 2", {{kItmId_dmOrientation, 2}}, kOrientation, 1},
      {"image print", {{kItmId_vdmImagePrint, 1}, {kItmId_vdmBindery, 0}}, kRaster, 1},
      {"pass-through wins over image print", {{kItmId_vdmImagePrint, 1}, {kItmId_vdmBindery, 1}},
       kRaster, 0},
      {"pass-through bit", {{kItmId_vdmImagePrint, 1}, {kItmId_vdmBindery, 1}}, kPassThrough, 1},
      {"pass-through is bit 0 only", {{kItmId_vdmBindery, 2}}, kPassThrough, 0},
      {"vector process 0 with the switch",
       {{kItmId_vdmColorProcess, 0}, {kItmId_vdmImagePrint, 0}, {kItmId_vdmHidden2Func9, 1}},
       kProcess, 2},
      {"raster process 0 with the switch",
       {{kItmId_vdmColorProcess, 0}, {kItmId_vdmImagePrint, 1}, {kItmId_vdmHidden2Func9, 1}},
       kProcess, 0},
      {"vector process 1 with the switch",
       {{kItmId_vdmColorProcess, 1}, {kItmId_vdmHidden2Func9, 1}}, kProcess, 1},
      {"EUDC switch", {{kItmId_vdmHiddenFunc15, 1}}, kEudc, 1},
      {"EUDC front bit", {{kItmId_vdmFrontFunc, 0x80}}, kEudc, 1},
      {"EUDC other front bits", {{kItmId_vdmFrontFunc, 0x7F}}, kEudc, 0},
      {"text bitmap supported, off",
       {{kItmId_vdmQualityFuncTextBitmapSupport, 1}, {kItmId_vdmQualityFuncTextBitmap, 0},
        {kItmId_vdmHiddenFunc26, 1}},
       kTextBitmap, 0},
      {"text bitmap unsupported, hidden switch",
       {{kItmId_vdmQualityFuncTextBitmapSupport, 0}, {kItmId_vdmHiddenFunc26, 1}}, kTextBitmap, 1},
      {"text bitmap supported, on",
       {{kItmId_vdmQualityFuncTextBitmapSupport, 1}, {kItmId_vdmQualityFuncTextBitmap, 1}},
       kTextBitmap, 1},
      {"print method 7", {{kItmId_vdmPrnMethod, 7}}, kMethod7, 1},
      {"printable 4760 at 600", {{kItmId_vdmSrcPaperPrnWidthDot, 4760}}, kTenthsWidth, 2015},
      {"printable 2^31-1 at 600", {{kItmId_vdmSrcPaperPrnWidthDot, 0x7FFFFFFF}}, kTenthsWidth,
       909101410},
      {"printable at 300",
       {{kItmId_vdmSrcPaperPrnWidthDot, 4760}, {kItmId_dmPrintQuality, 300}}, kTenthsWidth, 4030},
      // The page may be enlarged only when nothing else changes its size.
      {"baseline", {}, kNoEnlarge, 1},
      {"longer destination",
       {{kItmId_vdmSrcPaperPrnLengthDot, 100}, {kItmId_vdmDstPaperPrnLengthDot, 101}}, kNoEnlarge,
       0},
      {"wider destination compares unsigned",
       {{kItmId_vdmSrcPaperPrnWidthDot, 10}, {kItmId_vdmDstPaperPrnWidthDot, 0xFFFFFFFF}},
       kNoEnlarge, 0},
      {"N-up kind 9", {{kItmId_vdmFuncSelectNup, 1}, {kItmId_vdmNUPPOSTKind, 9}}, kNoEnlarge, 0},
      {"N-up kind 8", {{kItmId_vdmFuncSelectNup, 1}, {kItmId_vdmNUPPOSTKind, 8}}, kNoEnlarge, 1},
      {"kind 9 without N-up", {{kItmId_vdmNUPPOSTKind, 9}}, kNoEnlarge, 1},
      {"horizontal scale 101", {{kItmId_vdmScaleH, 101}}, kNoEnlarge, 0},
      {"horizontal scale 100", {{kItmId_vdmScaleH, 100}}, kNoEnlarge, 1},
      {"vertical scale 101", {{kItmId_vdmScaleV, 101}}, kNoEnlarge, 0},
      {"print method 5", {{kItmId_vdmPrnMethod, 5}}, kNoEnlarge, 0},
      {"print method 7", {{kItmId_vdmPrnMethod, 7}}, kNoEnlarge, 0},
  };
  // Every item a case touches starts at 0, so each case sees only its own settings.
  std::vector<uint32_t> touched;
  for (const Case& c : cases)
    for (const ItemSet& s : c.items) touched.push_back(s.id);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The context is shared by the loop, so the reset must come before the case's own items are
    // written.
    for (uint32_t id : touched) ItmSetValue(ctx_, id, 0);
    for (const ItemSet& s : c.items) ItmSetValue(ctx_, s.id, s.value);
    // Stale values go in first to show that reading the device values clears both fields.
    pdev_->flags = 0xFFFF;
    pdev_->pageCount = 9;
    ASSERT_EQ(GrReadDeviceValues(pdev_.get()), 1);
    EXPECT_EQ(pdev_->flags, 0u);
    EXPECT_EQ(pdev_->pageCount, 0);
    int64_t got = 0;
    switch (c.field) {
      case kResolution: got = pdev_->resolution; break;
      case kOrientation: got = pdev_->orientationIndex; break;
      case kRaster: got = pdev_->rasterMode; break;
      case kPassThrough: got = pdev_->passThroughMode; break;
      case kProcess: got = pdev_->colorProcess; break;
      case kEudc: got = pdev_->eudcSwitch; break;
      case kTextBitmap: got = pdev_->textBitmapSwitch; break;
      case kMethod7: got = pdev_->method7Flag; break;
      case kNoEnlarge: got = pdev_->noEnlargementFlag; break;
      case kTenthsWidth: got = pdev_->printableTenthsMm[0]; break;
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(DevInfoTest, DeviceValuesNameTheSpoolLibraryAndLinkTheWriter) {
  ASSERT_EQ(GrReadDeviceValues(pdev_.get()), 1);
  // Building a string from a null pointer is undefined, so the test has to stop here if the name
  // was not set.
  ASSERT_NE(pdev_->spoolLibraryName, nullptr);
  EXPECT_EQ(std::u16string(pdev_->spoolLibraryName), u"QX19C124.DLL");
  // The writer sits inside the PDEV and points back at it. A PDEV copied to another address would
  // carry a writer that still refers to the old one.
  EXPECT_EQ(pdev_->writer.pdev, pdev_.get());
}

}  // namespace
