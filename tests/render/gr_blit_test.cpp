// The blit hooks: fills as rectangles with the brush (the printer's black and white constants),
// the common entry, images through a ROP and a mask, copies with alpha, stretches, the raster
// mode hand-over to the engine, a brush through a mask, and state that cannot be sent.
#include "gr64/gr_blit.h"

#include <cstring>
#include <vector>

#include "gr64/gr_document.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_pool.h"
#include "gr64/gr_state.h"
#include "gr64/gr_stream.h"
#include "tests/render/image_support.h"
#include "tests/render/render_fixture.h"
#include "vxp/eng.h"
#include "vxp/errors.h"

namespace vrax_render_test {
namespace {

// Takes the left operand by value, so a chain such as header + I32(10) + I32(20) grows a copy and
// leaves the named constants it starts from unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Least significant byte first, as the expected commands hold their coordinates: 220 gives DC 00
// 00 00. The value goes through uint32_t so that the shifts are also well defined for a negative
// coordinate.
Bytes I32(int32_t v) {
  auto u = static_cast<uint32_t>(v);
  return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}
// Flattens a command list so that one comparison covers contents and order; where one command ends
// and the next begins is not compared. No commands give an empty result, which the cases that must
// send nothing expect.
Bytes Joined(const std::vector<Bytes>& commands) {
  Bytes all;
  for (const Bytes& c : commands) all = all + c;
  return all;
}

// Draws on a device surface tied to the fixture's PDEV. Each test starts with the page state
// forgotten, so the first drawing has to send the state it depends on and the expected bytes do
// not hang on what the setup sent.
class BlitTest : public ImagePdevTest {
 protected:
  void SetUp() override {
    ImagePdevTest::SetUp();
    device_.dhpdev = pdev_;
    device_.iType = STYPE_DEVICE;
    GrForgetPageState(pdev_);
  }
  // Has no pixels of its own: pvBits stays null, so whatever is drawn here can only show up as
  // commands.
  SURFOBJ device_{};
};

// A brush whose realisation always asks the engine for memory (and fails when that fails).
BOOL AllocatingRealizer(BRUSHOBJ* brush, void*) {
  // The block is left unfilled, because this realiser serves only the case where the allocation
  // fails and the null becomes FALSE.
  return BRUSHOBJ_pvAllocRbrush(brush, sizeof(GrBrush)) != nullptr;
}

TEST_F(BlitTest, FillsAreRectanglesWithTheBrushAndThePrintersBlackAndWhiteRops) {
  // The bounds appear twice, eight coordinates of 4 bytes after an 8-byte header: 8 + 32 = 40, the
  // 0x28 in the fifth byte.
  const Bytes rect = Bytes{0x10, 0x00, 0x01, 0x00, 0x28, 0x00, 0x00, 0x00} +
                     I32(10) + I32(20) + I32(110) + I32(220) + I32(10) + I32(20) + I32(110) +
                     I32(220);
  const Bytes solid_brush{0x40, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
  const Bytes opaque{0x32, 0x02, 0x00, 0x00};
  // One colour in two byte orders: 0x12 is the high byte of the first argument and the low byte of
  // the second. The brush colour command must carry it as 12 34 56.
  BRUSHOBJ* colour = VxpEngCreateSolidBrush(0x123456, 0x563412);
  TestBitmap pattern(8, 8, BMF_1BPP);
  BRUSHOBJ* unrealisable = VxpEngCreatePatternBrush(pattern.so(), nullptr);
  VxpEngSetBrushRealizer(unrealisable, &AllocatingRealizer, nullptr);
  // `expected` is the whole output of the call, state commands included and in order; empty means
  // that nothing may be sent, whether the answer is TRUE or FALSE.
  struct Case {
    const char* name;
    ROP4 rop4;
    BRUSHOBJ* brush;
    bool fail_realisation;
    BOOL answer;
    Bytes expected;
  } cases[] = {
      {"nothing to do", 0xAAAA, nullptr, false, TRUE, {}},
      // Black goes out with ROP 0xFF and white with 0x00: the printer's constants.
      {"blackness", 0x0000, nullptr, false, TRUE,
       solid_brush + Bytes{0x30, 0x0C, 0x09, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0} +
           opaque + Bytes{0x31, 0xFF, 0x00, 0x00} + rect},
      {"whiteness", 0xFFFF, nullptr, false, TRUE,
       solid_brush + Bytes{0x30, 0x0C, 0x09, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0} +
           opaque + Bytes{0x31, 0x00, 0x00, 0x00} + rect},
      // Inverting the page without a brush uses a white brush.
      {"invert without a brush", 0x5555, nullptr, false, TRUE,
       solid_brush + Bytes{0x30, 0x0C, 0x09, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0} +
           opaque + Bytes{0x31, 0x55, 0x00, 0x00} + rect},
      {"pattern copy with a solid colour", 0xF0F0, colour, false, TRUE,
       solid_brush + Bytes{0x30, 0x0C, 0x09, 0x00, 0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF, 0, 0} +
           opaque + Bytes{0x31, 0xCC, 0x00, 0x00} + rect},
      {"a brush that cannot be realised", 0xF0F0, unrealisable, true, FALSE, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this a case would omit state the previous one left in place: whiteness, for
    // instance, shares its solid brush and opaque background commands with blackness.
    GrForgetPageState(pdev_);
    if (c.fail_realisation) VxpEngInjectFailure(VXP_ENG_FAIL_RBRUSH, 0, 1);
    RECTL r{10, 20, 110, 220};
    EXPECT_EQ(DrvBitBlt(&device_, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr,
                        c.brush, nullptr, c.rop4),
              c.answer);
    EXPECT_EQ(Joined(Commands()), c.expected);
  }
  // The same fill twice: the second sends only the rectangle, the state is unchanged.
  GrForgetPageState(pdev_);
  RECTL r{10, 20, 110, 220};
  ASSERT_TRUE(DrvBitBlt(&device_, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr,
                        colour, nullptr, 0xF0F0));
  // Called to empty the buffer; the result is dropped. Otherwise the first fill's commands would
  // still be there when the second's are compared.
  Commands();
  ASSERT_TRUE(DrvBitBlt(&device_, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr,
                        colour, nullptr, 0xF0F0));
  EXPECT_EQ(Joined(Commands()), rect);
  // Both brushes go before `pattern` leaves scope, since the second was made from its surface.
  VxpEngDeleteBrush(colour);
  VxpEngDeleteBrush(unrealisable);
}

TEST_F(BlitTest, EveryHookRefusesAnInvalidPdevSkipsWhenToldAndStopsAfterAFailedWrite) {
  TestBitmap source(4, 2, BMF_24BPP);
  ASSERT_NE(source.so(), nullptr);
  RECTL r{0, 0, 4, 2};
  POINTL zero{0, 0};
  using Hook = BOOL (*)(SURFOBJ*, SURFOBJ*, RECTL*, POINTL*);
  // Brings the four entry points to one signature so that the same sequence of checks runs on
  // each. The stretches pass r as both target and source rectangle, a one-to-one stretch, and have
  // no use for the point.
  struct HookCase {
    const char* name;
    Hook call;
  } hooks[] = {
      {"bit-block transfer",
       [](SURFOBJ* t, SURFOBJ* s, RECTL* r, POINTL* p) {
         return DrvBitBlt(t, s, nullptr, nullptr, nullptr, r, p, nullptr, nullptr, nullptr,
                          0xCCCC);
       }},
      {"copy",
       [](SURFOBJ* t, SURFOBJ* s, RECTL* r, POINTL* p) {
         return DrvCopyBits(t, s, nullptr, nullptr, r, p);
       }},
      {"stretch",
       [](SURFOBJ* t, SURFOBJ* s, RECTL* r, POINTL*) {
         return DrvStretchBlt(t, s, nullptr, nullptr, nullptr, nullptr, nullptr, r, r, nullptr,
                              COLORONCOLOR);
       }},
      {"stretch through a ROP",
       [](SURFOBJ* t, SURFOBJ* s, RECTL* r, POINTL*) {
         return DrvStretchBltROP(t, s, nullptr, nullptr, nullptr, nullptr, nullptr, r, r,
                                 nullptr, COLORONCOLOR, nullptr, 0xCCCC);
       }},
  };
  for (const HookCase& h : hooks) {
    SCOPED_TRACE(h.name);
    // The handle points at readable memory, the SURFOBJ itself, that is not a PDEV, so the refusal
    // has to come from looking at the contents and not from a null test.
    SURFOBJ stranger = device_;
    stranger.dhpdev = &stranger;
    // Cleared first, so the code read afterwards was set by this call and not by an earlier hook.
    SetLastError(0);
    EXPECT_FALSE(h.call(&stranger, source.so(), &r, &zero));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Skipping counts as success, while a failed write answers FALSE. Each condition is undone
    // before the next call so that every answer has a single cause.
    pdev_->skipDrawingSwitch = 1;
    EXPECT_TRUE(h.call(&device_, source.so(), &r, &zero));
    pdev_->skipDrawingSwitch = 0;
    pdev_->flags |= kGrFlagWriteFailed;
    EXPECT_FALSE(h.call(&device_, source.so(), &r, &zero));
    pdev_->flags &= ~kGrFlagWriteFailed;
    // Covers the three calls above together: refused, skipped and stopped drawings all leave the
    // buffer empty.
    EXPECT_TRUE(Commands().empty());

    // A drawing hook that can draw does.
    GrForgetPageState(pdev_);
    EXPECT_TRUE(h.call(&device_, source.so(), &r, &zero));
    // Reading also empties the buffer, which the next hook's check for no commands relies on.
    EXPECT_FALSE(Commands().empty());
  }
}

TEST_F(BlitTest, CopiesAreTheDriversOnlyToTheDeviceAndAReadBackIsWhite) {
  TestBitmap source(4, 2, BMF_24BPP), target(8, 8, BMF_24BPP);
  RECTL r{2, 2, 6, 4};
  POINTL zero{0, 0};
  // To a bitmap: not the driver's (no error code, the PDEV is not even looked at).
  EXPECT_FALSE(DrvCopyBits(target.so(), source.so(), nullptr, nullptr, &r, &zero));
  // From the device surface: the driver has no pixels to give back.
  EXPECT_TRUE(DrvCopyBits(target.so(), &device_, nullptr, nullptr, &r, &zero));
  // The right and bottom edges are exclusive: {2, 2, 6, 4} covers x 2 to 5 and y 2 to 3. So (5, 3)
  // is the last pixel whitened and (6, 3) keeps its initial 0.
  EXPECT_EQ(VxpEngGetPixelRgb(target.so(), nullptr, 2, 2), 0xFFFFFFu);
  EXPECT_EQ(VxpEngGetPixelRgb(target.so(), nullptr, 5, 3), 0xFFFFFFu);
  EXPECT_EQ(VxpEngGetPixelRgb(target.so(), nullptr, 6, 3), 0u);
  EXPECT_FALSE(DrvCopyBits(target.so(), nullptr, nullptr, nullptr, &r, &zero));
  EXPECT_TRUE(Commands().empty());
}

TEST_F(BlitTest, ImagesAreDrawnThroughTheRopWithTheBackgroundTheRopAsks) {
  TestBitmap source(4, 2, BMF_24BPP);
  // The first two bytes of each pixel are its own x and y, so swapped, shifted or repeated pixels
  // would change the bytes compared below.
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 4; ++x) source.Set24(x, y, uint8_t(x), uint8_t(y), 0x55);
  struct Case {
    const char* name;
    ROP4 rop4;
    Bytes state;
  } cases[] = {
      {"source copy", 0xCCCC,
       {0x32, 0x02, 0x00, 0x00, 0x31, 0xCC, 0x00, 0x00, 0x30, 0x0C, 0x09, 0x00, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      // High byte 0xAA keeps the page where a mask would be 0: a transparent background.
      {"source copy, page kept under the mask", 0xAACC,
       {0x32, 0x01, 0x00, 0x00, 0x31, 0xCC, 0x00, 0x00, 0x30, 0x08, 0x01, 0x00, 0xFF, 0xFF,
        0xFF, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrForgetPageState(pdev_);
    RECTL r{0, 0, 4, 2};
    POINTL zero{0, 0};
    ASSERT_TRUE(DrvBitBlt(&device_, source.so(), nullptr, nullptr, nullptr, &r, &zero, nullptr,
                          nullptr, nullptr, c.rop4));
    std::vector<Bytes> commands = Commands();
    // Three state commands, then the image. The state has to come first because the image is drawn
    // with whatever is set when it arrives.
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0] + commands[1] + commands[2], c.state);
    const ImageCommand m = ReadImage(commands[3]);
    EXPECT_EQ((Bytes{32, m.byte1, m.byte2, m.byte3}), (Bytes{0x20, 0x00, 0xA4, 0x00}));
    // Two rows of four 3-byte pixels are 24 bytes, which leaves 56 for the rest of the command: 56
    // + 24 = 80.
    EXPECT_EQ(m.length, 80u);
    EXPECT_EQ((std::vector<int32_t>{m.rect[0], m.rect[1], m.rect[2], m.rect[3], m.sx, m.sy,
                                    int32_t(m.width), int32_t(m.rows), m.dx, m.dy, m.dw, m.dh}),
              (std::vector<int32_t>{0, 0, 4, 2, 0, 0, 4, 2, 0, 0, 4, 2}));
    EXPECT_EQ(m.after, Bytes(source.Row(0), source.Row(0) + 12) +
                           Bytes(source.Row(1), source.Row(1) + 12));
  }
}

// Two ROPs do the masking. 0xEE ORs the mask onto the page and 0x88 then ANDs the image. For a
// drawn pixel the page byte D becomes D | FF = FF, then FF & 10 = 10, the source. For any other
// pixel D | 00 = D, then D & FF = D. Swapping the steps would leave the drawn pixels white.
TEST_F(BlitTest, MaskedImageWhitensUnderTheMaskThenIsAndedOntoThePage) {
  TestBitmap source(4, 2, BMF_24BPP), mask(4, 2, BMF_1BPP);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 4; ++x) source.Set24(x, y, 0x10, 0x20, 0x30);
  mask.Row(0)[0] = 0xA0;  // pixels 0 and 2 of the top row are drawn
  mask.Row(1)[0] = 0x10;  // pixel 3 of the bottom row
  RECTL r{40, 50, 44, 52};
  POINTL zero{0, 0};
  ASSERT_TRUE(DrvBitBlt(&device_, source.so(), mask.so(), nullptr, nullptr, &r, &zero, &zero,
                        nullptr, nullptr, 0xAACC));
  std::vector<Bytes> commands = Commands();
  // Three state commands, then ROP, mask, ROP, image.
  ASSERT_EQ(commands.size(), 7u);
  EXPECT_EQ(commands[3], (Bytes{0x31, 0xEE, 0x00, 0x00}));
  const ImageCommand ones = ReadImage(commands[4]);
  EXPECT_EQ(ones.byte2, 0xA0);  // 1-bit, from a bit-block transfer, no palette: 1 is white
  EXPECT_EQ((std::vector<int32_t>{ones.dx, ones.dy, ones.dw, ones.dh}),
            (std::vector<int32_t>{40, 50, 4, 2}));
  // Four 1-bit pixels fill half a byte, but rows are padded to 4 bytes, so the bottom row starts
  // at byte 4.
  EXPECT_EQ((Bytes{ones.after[0], ones.after[4]}), (Bytes{0xA0, 0x10}));
  EXPECT_EQ(commands[5], (Bytes{0x31, 0x88, 0x00, 0x00}));
  const ImageCommand image = ReadImage(commands[6]);
  EXPECT_EQ(image.byte2, 0xA4);
  // Drawn pixels carry the source, the others white (they leave the page as it is).
  EXPECT_EQ(Bytes(image.after.begin(), image.after.begin() + 6),
            (Bytes{0x10, 0x20, 0x30, 0xFF, 0xFF, 0xFF}));
  // The bottom row starts at byte 12 and its pixel 3 lies 3 * 3 = 9 bytes further on: bytes 21 to
  // 23.
  EXPECT_EQ(Bytes(image.after.begin() + 12 + 9, image.after.begin() + 12 + 12),
            (Bytes{0x10, 0x20, 0x30}));
}

TEST_F(BlitTest, BrushThroughAMaskIsTheMaskThenTheBrushDrawnOnWhite) {
  TestBitmap mask(4, 2, BMF_1BPP);
  mask.Row(0)[0] = 0x80;  // only pixel (0, 0) is drawn
  // Red in both notations; in the image below it comes out as the bytes 00 00 FF, blue first.
  BRUSHOBJ* red = VxpEngCreateSolidBrush(0xFF0000, 0x0000FF);
  RECTL r{10, 10, 14, 12};
  POINTL zero{0, 0};
  ASSERT_TRUE(DrvBitBlt(&device_, nullptr, mask.so(), nullptr, nullptr, &r, nullptr, &zero, red,
                        &zero, kGrRop4BrushThroughMask));
  std::vector<Bytes> commands = Commands();
  // The same OR and AND pair as for a masked image, but with no background or brush colour command
  // in front: the brush reaches the printer as the pixels of the second image.
  ASSERT_EQ(commands.size(), 4u);
  EXPECT_EQ(commands[0], (Bytes{0x31, 0xEE, 0x00, 0x00}));
  EXPECT_EQ(ReadImage(commands[1]).byte2, 0xA0);
  EXPECT_EQ(commands[2], (Bytes{0x31, 0x88, 0x00, 0x00}));
  const ImageCommand image = ReadImage(commands[3]);
  EXPECT_EQ(image.byte2, 0xA4);
  EXPECT_EQ((std::vector<int32_t>{image.dx, image.dy, image.dw, image.dh}),
            (std::vector<int32_t>{10, 10, 4, 2}));
  EXPECT_EQ(Bytes(image.after.begin(), image.after.begin() + 6),
            (Bytes{0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
  VxpEngDeleteBrush(red);
}

TEST_F(BlitTest, CopyOfABitmapWithAlphaIsAndedOntoThePage) {
  struct Case {
    const char* name;
    // Byte 7 is the fourth byte of pixel (1, 0), since 4 * 1 + 3 = 7. A single alpha of 0xFE is
    // enough to switch the whole copy from source copy to AND.
    uint8_t byte7;
    uint8_t rop;
  } cases[] = {{"opaque", 0xFF, 0xCC}, {"one pixel not opaque", 0xFE, 0x88}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrForgetPageState(pdev_);
    TestBitmap source(4, 2, BMF_32BPP);
    for (ULONG i = 0; i < source.so()->cjBits; ++i)
      static_cast<uint8_t*>(source.so()->pvBits)[i] = i % 4 == 3 ? 0xFF : uint8_t(i);
    static_cast<uint8_t*>(source.so()->pvBits)[7] = c.byte7;
    RECTL r{0, 0, 4, 2};
    POINTL zero{0, 0};
    ASSERT_TRUE(DrvCopyBits(&device_, source.so(), nullptr, nullptr, &r, &zero));
    std::vector<Bytes> commands = Commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], (Bytes{0x31, c.rop, 0x00, 0x00}));
    const ImageCommand m = ReadImage(commands[1]);
    // The 0x80 bit that the images sent by DrvBitBlt carry in this byte is absent for a copy.
    EXPECT_EQ(m.byte2, 0x24);
    // Same length as a 24-bit image of this size: the 32 source bytes shrink to 24 because each
    // pixel's alpha is left out.
    EXPECT_EQ(m.length, 80u);
    const uint8_t* row0 = source.Row(0);
    EXPECT_EQ(Bytes(m.after.begin(), m.after.begin() + 6),
              (Bytes{row0[0], row0[1], row0[2], row0[4], row0[5], row0[6]}));
  }
}

TEST_F(BlitTest, RopHelpersFollowTheBrushOnlyTable) {
  const struct {
    ROP4 rop4;
    MIX mix;
  } mixes[] = {{0xAAF0, 0x0B0D}, {0x0000, 0x0101}, {0xFFFF, 0x1010},
               {0xCCCC, 0x0000}, {0xF0F0, 0x0D0D}, {0x5A5A, 0x0707}};
  // Each byte of the ROP4 is converted separately, the low one to the foreground mix and the high
  // one to the background mix: in 0xAAF0, F0 gives 0D (copy the pen) and AA gives 0B (leave the
  // page). CC needs a source, which no mix can express, and gives 0.
  for (const auto& m : mixes) EXPECT_EQ(GrRop4ToMix(m.rop4), m.mix) << std::hex << m.rop4;
  // The ROP3 index is the third byte of the Windows code: SRCCOPY is 0x00CC0020, hence 0xCC.
  EXPECT_EQ(GrRop3OfRop(SRCCOPY), 0xCC);
  EXPECT_EQ(GrRop3OfRop(BLACKNESS), 0x00);

  // Alpha is looked for in the bits the surface has and no further.
  uint8_t opaque[8] = {1, 2, 3, 0xFF, 4, 5, 6, 0xFF};
  uint8_t translucent[8] = {1, 2, 3, 0xFF, 4, 5, 6, 0xFE};
  SURFOBJ so{};
  so.iBitmapFormat = BMF_32BPP;
  so.cjBits = sizeof opaque;
  so.pvBits = opaque;
  EXPECT_EQ(GrHasAlpha(&so), 0);
  so.pvBits = translucent;
  EXPECT_EQ(GrHasAlpha(&so), 1);
  // The same bytes again, with 0xFE still in place: in a 24-bit surface it is colour and not
  // alpha.
  so.iBitmapFormat = BMF_24BPP;
  EXPECT_EQ(GrHasAlpha(&so), 0);
  so.iBitmapFormat = BMF_32BPP;
  // Null bits must answer 0 without being read, although cjBits still says 8.
  so.pvBits = nullptr;
  EXPECT_EQ(GrHasAlpha(&so), 0);
}

TEST_F(BlitTest, StretchSendsSourceCopyFirstAndRefusesWhatIsNotABitmap) {
  TestBitmap source(10, 10, BMF_24BPP);
  pdev_->noEnlargementFlag = 1;
  RECTL from{0, 0, 10, 10}, to{0, 0, 5, 5};
  ASSERT_TRUE(DrvStretchBlt(&device_, source.so(), nullptr, nullptr, nullptr, nullptr, nullptr,
                            &to, &from, nullptr, COLORONCOLOR));
  std::vector<Bytes> commands = Commands();
  // The length checked below tells who reduced: 5 x 5 pixels of 3 bytes are 75 bytes and fit in
  // 136, while the full 10 x 10 source would need 300.
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], (Bytes{0x31, 0xCC, 0x00, 0x00}));
  // Source copy was sent just before: the host reduces.
  EXPECT_EQ(ReadImage(commands[1]).length, 136u);

  // A copy of the device surface: a source without pixels that the driver could stretch.
  SURFOBJ device_source = device_;
  EXPECT_FALSE(DrvStretchBlt(&device_, &device_source, nullptr, nullptr, nullptr, nullptr,
                             nullptr, &to, &from, nullptr, COLORONCOLOR));
  EXPECT_FALSE(DrvStretchBltROP(&device_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                &to, &from, nullptr, COLORONCOLOR, nullptr, 0xCCCC));
  // A monochrome job on a monochrome device surface is halftoned by the engine onto the
  // surface, which has no bits here: the engine's answer, and no command.
  pdev_->monoDeviceSurfaceSwitch = 1;
  pdev_->colorProcess = 1;
  pdev_->color = kGrColorMono;
  EXPECT_FALSE(DrvStretchBlt(&device_, source.so(), nullptr, nullptr, nullptr, nullptr, nullptr,
                             &to, &from, nullptr, COLORONCOLOR));
  // Holds for the two refused sources as well, since nothing has emptied the buffer since the
  // first stretch was read.
  EXPECT_TRUE(Commands().empty());
}

TEST_F(BlitTest, RasterModeLeavesTheDrawingToTheEngine) {
  pdev_->rasterMode = 1;
  TestBitmap band(8, 8, BMF_24BPP);
  // White to begin with, so that the black fill shows and the pixels outside it can be told apart.
  std::memset(band.so()->pvBits, 0xFF, band.so()->cjBits);
  band.so()->dhpdev = pdev_;
  RECTL r{2, 2, 4, 4};
  ASSERT_TRUE(DrvBitBlt(band.so(), nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr,
                        nullptr, nullptr, 0x0000));
  EXPECT_EQ(VxpEngGetPixelRgb(band.so(), nullptr, 2, 2), 0u);
  // (4, 4) is the first pixel past the exclusive corner, so it stays white.
  EXPECT_EQ(VxpEngGetPixelRgb(band.so(), nullptr, 4, 4), 0xFFFFFFu);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(BlitTest, AStateCommandThatCannotBeSentFailsTheDrawing) {
  TestBitmap source(4, 2, BMF_24BPP);
  // Fill the buffer's first chunk so that the next command needs a new one, and refuse it.
  GrJobWriter* w = &pdev_->writer;
  const uint32_t room = static_cast<uint32_t>(w->last->end - w->last->cursor);
  ASSERT_NE(GrReserveCommand(w, room - 4), nullptr);
  // Taken after the filler, so the comparison below measures only what the drawing added.
  const uint32_t pending = w->pending;
  // Armed only once the filler has its space; armed earlier, the failure could hit the filler's
  // reservation instead of the drawing's.
  GrPoolFailAfter(1);
  RECTL r{0, 0, 4, 2};
  POINTL zero{0, 0};
  EXPECT_FALSE(DrvBitBlt(&device_, source.so(), nullptr, nullptr, nullptr, &r, &zero, nullptr,
                         nullptr, nullptr, 0xCCCC));
  // Nothing was drawn with a state the printer did not get.
  EXPECT_EQ(w->pending, pending);
  // The filler was reserved but never written as a command, so it is discarded here and not left
  // for the teardown.
  GrResetCommandBuffer(w);
}

}  // namespace
}  // namespace vrax_render_test
