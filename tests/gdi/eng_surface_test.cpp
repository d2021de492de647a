// Engine surfaces and palettes: layouts of every format top-down and bottom-up, locking and
// deferred deletion, erasing, injected allocation failures, the PNG writer and the small
// services.
#include <cairo.h>
#include <unistd.h>

#include <cstring>

#include "tests/gdi/eng_fixture.h"
#include "vxp/errors.h"

// Creates surfaces and palettes, then checks their fields, pixels and last-error codes. A surface
// is reached through its handle: create, lock to get the SURFOBJ, use it, unlock, delete;
// EngBitmap supplies the SURFOBJ directly where a test needs only a bitmap. The last error and the
// injected failure counts outlast a single call, so tests clear the error before the call they
// examine and switch injection off at the end. This first test ties stride, row direction and scan
// 0 together for each format.
TEST(EngSurface, EveryFormatLaysOutRowsTopDownAndBottomUp) {
  for (const EngFormat& f : kEngFormats) {
    for (bool top_down : {true, false}) {
      SCOPED_TRACE(std::string(f.name) + (top_down ? " top-down" : " bottom-up"));
      EngBitmap bm(13, 5, f.format, top_down);
      SURFOBJ* so = bm.so();
      ASSERT_NE(so, nullptr);
      // Bits are rounded up to whole bytes, then to a multiple of 4. At 1bpp 13 pixels take 2
      // bytes and become 4; at 24bpp 39 become 40.
      LONG stride = LONG(((13 * f.bpp + 7) / 8 + 3) & ~3u);
      EXPECT_EQ(so->iBitmapFormat, f.format);
      EXPECT_EQ(so->iType, STYPE_BITMAP);
      EXPECT_EQ(so->cjBits, ULONG(stride * 5));
      EXPECT_EQ(so->sizlBitmap.cx, 13);
      EXPECT_EQ(so->fjBitmap & BMF_TOPDOWN, top_down ? BMF_TOPDOWN : 0u);
      // The negative delta lets pvScan0 + y * lDelta reach row y in either layout.
      EXPECT_EQ(so->lDelta, top_down ? stride : -stride);
      // Row 0 of a bottom-up bitmap is the last row in memory.
      BYTE* expect_scan0 = static_cast<BYTE*>(so->pvBits) + (top_down ? 0 : 4 * stride);
      EXPECT_EQ(so->pvScan0, expect_scan0);
      EXPECT_EQ(static_cast<BYTE*>(so->pvBits)[0], 0);  // cleared
    }
  }
}

TEST(EngSurface, RefusesBadBitmapsWithAnError) {
  // In order: zero width, negative height, a format with no plain pixel layout, no format, a
  // stride of 8 where 16 pixels of 8bpp need 16 bytes, and a width of 0x100001 pixels.
  struct Case {
    SIZEL size;
    LONG stride;
    ULONG format;
  } cases[] = {{{0, 5}, 0, BMF_8BPP},  {{5, -1}, 0, BMF_8BPP}, {{5, 5}, 0, BMF_JPEG},
               {{5, 5}, 0, 0},         {{16, 2}, 8, BMF_8BPP}, {{0x100001, 1}, 0, BMF_1BPP}};
  for (const Case& c : cases) {
    // Cleared so that the code read below must come from this call and not an earlier case.
    SetLastError(0);
    EXPECT_EQ(EngCreateBitmap(c.size, c.stride, c.format, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST(EngSurface, CallerBitsAreUsedInPlace) {
  // Two rows of 12 bytes: three pixels take 9, padded to a multiple of 4. The surface draws
  // straight into this array, so the array must outlive it.
  BYTE bits[2 * 12] = {};
  HBITMAP h = EngCreateBitmap(SIZEL{3, 2}, 12, BMF_24BPP, BMF_TOPDOWN, bits);
  ASSERT_NE(h, nullptr);
  SURFOBJ* so = EngLockSurface(h);
  // Covers the single pixel (1, 1), whose three bytes start at 12 + 3 = 15.
  RECTL r{1, 1, 2, 2};
  EXPECT_TRUE(EngEraseSurface(so, &r, 0x112233));
  EXPECT_EQ(bits[12 + 3], 0x33);  // row 1, pixel 1: blue byte first
  EXPECT_EQ(bits[12 + 5], 0x11);
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(h));
}

// Erasing touches exactly the rectangle: pixels sharing an edge byte keep their value, in every
// format, for rectangles starting and ending inside a byte, within one byte, and whole rows.
TEST(EngSurface, EraseSetsTheRectangleAndNothingBesideIt) {
  // At 1bpp, columns 3 to 20 start inside byte 0, fill byte 1 and end inside byte 2; columns 8 to
  // 15 are exactly byte 1. The last rectangle overhangs the surface on all sides, so every pixel
  // must change.
  struct Case {
    ULONG format;
    RECTL rect;
  } cases[] = {
      {BMF_1BPP, {3, 1, 21, 4}},  {BMF_1BPP, {2, 0, 6, 5}},   {BMF_1BPP, {0, 0, 24, 5}},
      {BMF_1BPP, {8, 2, 16, 3}},  {BMF_4BPP, {1, 1, 8, 4}},   {BMF_4BPP, {3, 0, 4, 5}},
      {BMF_8BPP, {5, 1, 19, 4}},  {BMF_16BPP, {1, 2, 23, 5}}, {BMF_24BPP, {7, 0, 9, 3}},
      {BMF_32BPP, {0, 1, 24, 4}}, {BMF_24BPP, {-4, -2, 40, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " rect " << c.rect.left << ","
                                    << c.rect.top << "," << c.rect.right << ","
                                    << c.rect.bottom);
    HBITMAP h = EngCreateBitmap(SIZEL{24, 5}, 0, c.format, BMF_TOPDOWN, nullptr);
    ASSERT_NE(h, nullptr);
    SURFOBJ* so = EngLockSurface(h);
    RECTL all{0, 0, 24, 5};
    ASSERT_TRUE(EngEraseSurface(so, &all, 0));
    RECTL r = c.rect;
    // All ones sets every bit of a pixel at any depth, so an erased pixel differs from the zero
    // background.
    ASSERT_TRUE(EngEraseSurface(so, &r, 0xFFFFFFFF));
    for (LONG y = 0; y < 5; ++y)
      for (LONG x = 0; x < 24; ++x) {
        // The loops stay within the surface, so the uncut rectangle can be compared as it is.
        const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        EXPECT_EQ(VxpEngGetPixelRgb(so, nullptr, x, y) != 0, inside) << x << ", " << y;
      }
    EngUnlockSurface(so);
    EngDeleteSurface(h);
  }
}

TEST(EngSurface, LockedSurfaceOutlivesItsDeletion) {
  HBITMAP h = EngCreateBitmap(SIZEL{4, 4}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* so = EngLockSurface(h);
  ASSERT_NE(so, nullptr);
  // Deleting while locked succeeds but only retires the handle; the surface itself lasts until the
  // unlock below.
  EXPECT_TRUE(EngDeleteSurface(h));
  EXPECT_EQ(EngLockSurface(h), nullptr);  // the handle is gone at once
  RECTL r{0, 0, 4, 4};
  EXPECT_TRUE(EngEraseSurface(so, &r, 7));  // the SURFOBJ is still usable until unlocked
  EngUnlockSurface(so);
  SetLastError(0);
  // Unlocking does not revive the handle: a second delete is an error.
  EXPECT_FALSE(EngDeleteSurface(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(EngSurface, DeviceSurfaceHasNoBitsAndTakesHooks) {
  // Only the address matters; it stands for the driver's own handle and is compared, never read
  // through.
  int pdev = 0;
  HSURF h = EngCreateDeviceSurface(&pdev, SIZEL{100, 200}, BMF_24BPP);
  ASSERT_NE(h, nullptr);
  SURFOBJ* so = EngLockSurface(h);
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  EXPECT_EQ(so->dhsurf, &pdev);
  EXPECT_EQ(so->pvScan0, nullptr);
  auto* dev = reinterpret_cast<HDEV>(&pdev);
  EXPECT_TRUE(EngAssociateSurface(h, dev, 0x24EB));
  EXPECT_EQ(so->hdev, dev);
  EXPECT_FALSE(EngAssociateSurface(h, dev, 0x80000000u));  // not a hook flag
  EXPECT_TRUE(EngMarkBandingSurface(h));
  RECTL r{0, 0, 1, 1};
  // The rectangle lies inside the surface, so the refusal comes from the missing bits and not from
  // an empty area.
  EXPECT_FALSE(EngEraseSurface(so, &r, 0));  // nothing to erase on the device's surface
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(h));
}

TEST(EngSurface, EraseIsCutToTheSurface) {
  EngBitmap bm(6, 3, BMF_4BPP, false);
  // Cut to the 6 x 3 surface this leaves x 4 to 5 and y 0 to 1, four pixels. Both the negative top
  // and the oversized right edge have to be clamped.
  RECTL r{4, -5, 60, 2};
  EXPECT_TRUE(EngEraseSurface(bm.so(), &r, 0xA));
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 6; ++x) EXPECT_EQ(bm.Get(x, y), (x >= 4 && y < 2) ? 0xAu : 0u);
}

TEST(EngSurface, InjectedFailuresSkipThenFail) {
  // Lets one bitmap allocation through, fails the next one, then stops: first and third succeed,
  // second does not.
  VxpEngInjectFailure(VXP_ENG_FAIL_BITMAP, 1, 1);
  HBITMAP first = EngCreateBitmap(SIZEL{2, 2}, 0, BMF_8BPP, 0, nullptr);
  SetLastError(0);
  HBITMAP second = EngCreateBitmap(SIZEL{2, 2}, 0, BMF_8BPP, 0, nullptr);
  // Read before the third creation, which could change the last error.
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  HBITMAP third = EngCreateBitmap(SIZEL{2, 2}, 0, BMF_8BPP, 0, nullptr);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  EngDeleteSurface(first);
  EngDeleteSurface(third);

  // Each kind fails on its own; other kinds go on working.
  VxpEngInjectFailure(VXP_ENG_FAIL_PALETTE | VXP_ENG_FAIL_DEVSURF | VXP_ENG_FAIL_PATH, 0, 3);
  // The three kinds share one count of 3: this palette, the device surface and the first path use
  // it up. The bitmap in between is not in the mask, so it neither fails nor spends any.
  EXPECT_EQ(EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(EngCreateDeviceSurface(nullptr, SIZEL{1, 1}, BMF_1BPP), nullptr);
  HBITMAP ok = EngCreateBitmap(SIZEL{2, 2}, 0, BMF_8BPP, 0, nullptr);
  EXPECT_NE(ok, nullptr);
  EngDeleteSurface(ok);
  EXPECT_EQ(EngCreatePath(), nullptr);
  PATHOBJ* path = EngCreatePath();  // the count is used up
  EXPECT_NE(path, nullptr);
  EngDeletePath(path);
  // An empty mask keeps leftover failures from reaching later tests.
  VxpEngInjectFailure(0, 0, 0);
}

TEST(EngPalette, CreatesIndexedBgrAndBitfieldsAndRefusesBadOnes) {
  ULONG two[2] = {0x000000, 0xFFFFFF};
  HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 2, two, 0, 0, 0);
  HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  HPALETTE fields = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
  EXPECT_NE(indexed, nullptr);
  EXPECT_NE(bgr, nullptr);
  EXPECT_NE(fields, nullptr);
  // Refused in turn: no entries, no colour table, an empty red mask, and an unknown mode.
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, two, 0, 0, 0), nullptr);
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 2, nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0, 0x07E0, 0x001F), nullptr);
  EXPECT_EQ(EngCreatePalette(0x40, 0, nullptr, 0, 0, 0), nullptr);
  EXPECT_TRUE(EngDeletePalette(indexed));
  EXPECT_TRUE(EngDeletePalette(bgr));
  EXPECT_TRUE(EngDeletePalette(fields));
  EXPECT_FALSE(EngDeletePalette(nullptr));
}

TEST(EngSurface, WritesPngWithThePalettesColours) {
  // Pixels not set below keep index 0 from the cleared bitmap and come out white.
  EngBitmap bm(3, 2, BMF_8BPP, false);
  bm.Set(0, 0, 1);
  bm.Set(2, 1, 2);
  ULONG colors[3] = {0xFFFFFF, 0x0000FF, 0xFF0000};  // white, red, blue (0x00BBGGRR)
  HPALETTE pal = EngCreatePalette(PAL_INDEXED, 3, colors, 0, 0, 0);
  // The process id keeps parallel runs from overwriting each other's file.
  std::string path = testing::TempDir() + "eng_png_" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(VxpEngWriteSurfacePng(bm.so(), pal, path.c_str()));
  cairo_surface_t* img = cairo_image_surface_create_from_png(path.c_str());
  // Cairo reports a failed load through the status of the surface it returns, not by a null
  // pointer, so this must come before any pixel is read.
  ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_image_surface_get_width(img), 3);
  auto px = [&](int x, int y) {
    const BYTE* d = cairo_image_surface_get_data(img);
    uint32_t v;
    // Cairo stores each pixel as a native-endian 32-bit word; the mask drops the top byte, which
    // is not colour.
    std::memcpy(&v, d + y * cairo_image_surface_get_stride(img) + 4 * x, 4);
    return v & 0xFFFFFF;  // 0x00RRGGBB
  };
  // Index 1 is 0x0000FF in the palette's order, so red moves to the high byte here.
  EXPECT_EQ(px(0, 0), 0xFF0000u);
  EXPECT_EQ(px(1, 0), 0xFFFFFFu);
  EXPECT_EQ(px(2, 1), 0x0000FFu);
  cairo_surface_destroy(img);
  unlink(path.c_str());
  EXPECT_FALSE(VxpEngWriteSurfacePng(bm.so(), pal, "/nonexistent-dir/x.png"));
  EngDeletePalette(pal);
}

TEST(EngServices, CodePageAndTextConversion) {
  USHORT oem = 0, ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  EXPECT_NE(ansi, 0);
  // The fourth x is a guard: with a limit of 3 it must survive.
  char out[4] = {'x', 'x', 'x', 'x'};
  ULONG written = 99;
  WCHAR text[] = u"ABCDEF";
  // The last argument counts bytes, so 12 covers all six characters; the output limit of 3 cuts
  // the result to ABC.
  EngUnicodeToMultiByteN(out, 3, &written, text, 12);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(std::string(out, 4), "ABCx");  // cut at the buffer, no terminator added
  ENG_TIME_FIELDS t{};
  EngQueryLocalTime(&t);
  // 1601 is the earliest year Windows system time can express, and months count from 1, so a
  // zeroed structure would fail.
  EXPECT_GE(t.usYear, 1601);
  EXPECT_GE(t.usMonth, 1);
  EXPECT_LE(t.usMonth, 12);
}
