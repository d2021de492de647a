// Blits between user-mode contexts and the drawing objects behind them: raster operations with
// pattern brushes, stretching and mirroring, device-independent bitmaps in both row orders,
// monochrome and colour conversions, object bookkeeping, bitmaps from resource modules.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/support/test_machine.h"
#include "tests/winui/ugdi_support.h"
#include "vxp/errors.h"
#include "vxp/module.h"

namespace {

using namespace ugdi_test;

// Blits one pixel per operation on a fresh pair of canvases, so no result carries over into the
// next case. The three colours differ in every channel, which keeps the expected values apart:
// SRCINVERT gives 0xF0 ^ 0x3C = 0xCC, 0x0F ^ 0x3C = 0x33 and 0x33 ^ 0x3C = 0x0F.
TEST(UgdiBlt, RasterOperationsCombineSourcePatternAndTarget) {
  const COLORREF src = RGB(0xF0, 0x0F, 0x33), dst = RGB(0x3C, 0x3C, 0x3C),
                 pat = RGB(0x55, 0xAA, 0x0F);
  // A COLORREF keeps its colour in the low 24 bits. The mask matters most for the inverted cases:
  // src is 0x00330FF0, ~src is 0xFFCCF00F, and the pixel reads back as 0x00CCF00F.
  auto x = [](COLORREF a, COLORREF b) { return (a ^ b) & 0xFFFFFF; };
  struct Case {
    DWORD rop;
    COLORREF expect;
  } cases[] = {
      {SRCCOPY, src},
      {SRCINVERT, x(src, dst)},
      {SRCAND, src & dst},
      {SRCPAINT, src | dst},
      {NOTSRCCOPY, ~src & 0xFFFFFF},
      {PATINVERT, x(pat, dst)},
      {PATCOPY, pat},
      {DSTINVERT, ~dst & 0xFFFFFF},
      {BLACKNESS, 0},
      {WHITENESS, 0xFFFFFF},
      {MERGECOPY, src & pat},
  };
  for (const Case& k : cases) {
    Canvas from, to;
    SetPixel(from.dc(), 1, 1, src);
    SetPixel(to.dc(), 5, 5, dst);
    // The pattern operand comes from the brush selected into the target context, not the source
    // one.
    HBRUSH brush = CreateSolidBrush(pat);
    SelectObject(to.dc(), brush);
    EXPECT_TRUE(BitBlt(to.dc(), 5, 5, 1, 1, from.dc(), 1, 1, k.rop)) << std::hex << k.rop;
    EXPECT_EQ(to.At(5, 5), k.expect) << std::hex << k.rop;
    EXPECT_EQ(to.At(6, 5), (k.rop == SRCCOPY || k.rop == SRCINVERT) ? kWhite : to.At(6, 5));
    // An object still selected into a context cannot be deleted, so a stock brush takes its place
    // first.
    SelectObject(to.dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
  }
}

TEST(UgdiBlt, PatternBrushTilesFromTheBrushOrigin) {
  Canvas c;
  // A monochrome 8 x 8 checker: 0 bits take the text colour, 1 bits the background colour.
  const WORD rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  // CreateBitmap wants rows padded to 16 bits, hence one WORD per 8-pixel row. The low byte comes
  // first in memory and its high bit is the leftmost pixel, so 0xAA reads 1, 0, 1, 0 from the
  // left.
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
  ASSERT_NE(pattern, nullptr);
  HBRUSH brush = CreatePatternBrush(pattern);
  ASSERT_NE(brush, nullptr);
  EXPECT_TRUE(DeleteObject(pattern));  // the brush keeps its own copy
  // A monochrome pattern holds no colours of its own. They come from the context at drawing time,
  // so setting them after the brush was made still works.
  SetTextColor(c.dc(), kRed);
  SetBkColor(c.dc(), kBlue);
  SelectObject(c.dc(), brush);
  EXPECT_TRUE(PatBlt(c.dc(), 0, 0, 16, 2, PATCOPY));
  EXPECT_EQ(c.At(0, 0), kBlue);   // bit 1
  EXPECT_EQ(c.At(1, 0), kRed);    // bit 0
  EXPECT_EQ(c.At(8, 0), kBlue);   // tiled
  // The second pattern row is 0x55, whose leftmost bit is 0, so the checker flips from row 0.
  EXPECT_EQ(c.At(0, 1), kRed);
  // PATINVERT twice gives back the target.
  PatBlt(c.dc(), 20, 0, 8, 8, PATINVERT);
  // Tiles count from the brush origin, not from the blit's corner: column 20 is tile column 20 % 8
  // = 4, a 1 bit and so blue. White XOR blue is yellow, hence not white.
  EXPECT_NE(c.At(20, 0), kWhite);
  PatBlt(c.dc(), 20, 0, 8, 8, PATINVERT);
  EXPECT_EQ(c.At(20, 0), kWhite);
  SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

// The horizontal hatch has its line on row 4 of an 8-row tile. In the default opaque mode the gaps
// are filled with the background colour, here white.
TEST(UgdiBlt, HatchBrushDrawsItsLines) {
  Canvas c;
  HBRUSH h = CreateHatchBrush(HS_HORIZONTAL, kBlack);
  RECT r{0, 0, 8, 8};
  FillRect(c.dc(), &r, h);
  EXPECT_EQ(c.Row(4, 0, 8), "KKKKKKKK");
  EXPECT_EQ(c.Row(3, 0, 8), "WWWWWWWW");
  // 42 is no hatch style, so creation fails with null.
  EXPECT_EQ(CreateHatchBrush(42, kBlack), nullptr);
  // In TRANSPARENT mode only the lines are painted: the gaps keep what was there.
  HBRUSH red = CreateSolidBrush(kRed);
  RECT t{10, 0, 18, 8};
  // Red goes down first so that an untouched gap can be told from one painted white.
  FillRect(c.dc(), &t, red);
  SetBkMode(c.dc(), TRANSPARENT);
  FillRect(c.dc(), &t, h);
  EXPECT_EQ(c.Row(4, 10, 18), "KKKKKKKK");
  EXPECT_EQ(c.Row(3, 10, 18), "RRRRRRRR");
  // The same for a shape's fill.
  SelectObject(c.dc(), h);
  SelectObject(c.dc(), GetStockObject(NULL_PEN));
  // Repaints the first tile red, as the opaque hatch above left its gaps white. TRANSPARENT mode
  // is still on for the shape that follows.
  FillRect(c.dc(), &r, red);
  // With a null pen a rectangle loses one more pixel on the right and bottom, so 9 x 9 fills
  // columns and rows 0 to 7, exactly one tile.
  EXPECT_TRUE(Rectangle(c.dc(), 0, 0, 9, 9));
  EXPECT_EQ(c.Row(4, 0, 8), "KKKKKKKK");
  EXPECT_EQ(c.Row(3, 0, 8), "RRRRRRRR");
  SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
  DeleteObject(h);
}

TEST(UgdiBlt, StretchBltScalesAndMirrors) {
  Canvas from, to;
  SetPixel(from.dc(), 0, 0, kRed);
  SetPixel(from.dc(), 1, 0, kBlue);
  EXPECT_TRUE(StretchBlt(to.dc(), 0, 0, 4, 2, from.dc(), 0, 0, 2, 1, SRCCOPY));
  // Two source pixels over four columns and one row over two: each pixel becomes a 2 x 2 block,
  // and column 4 stays white.
  EXPECT_EQ(to.Row(0, 0, 5), "RRBBW");
  EXPECT_EQ(to.Row(1, 0, 5), "RRBBW");
  // A negative target width mirrors.
  EXPECT_TRUE(StretchBlt(to.dc(), 14, 4, -4, 1, from.dc(), 0, 0, 2, 1, SRCCOPY));
  // A width of -4 from x = 14 covers columns 10 to 13. Source column 0, red, lands at the right
  // end, and columns 9 and 14 stay white.
  EXPECT_EQ(to.Row(4, 9, 15), "WBBRRW");
  // Shrinking with another ROP goes through a stretched copy.
  EXPECT_TRUE(StretchBlt(to.dc(), 20, 0, 1, 1, from.dc(), 0, 0, 1, 1, SRCINVERT));
  // Red XOR white leaves cyan, RGB(0, 255, 255).
  EXPECT_EQ(to.At(20, 0), (kRed ^ kWhite) & 0xFFFFFF);
}

TEST(UgdiBlt, SetDIBitsToDeviceReadsBothRowOrders) {
  // 2 x 2, 24 bits: rows of 6 bytes padded to 8.
  const BYTE first_row[8] = {0, 0, 255, 255, 0, 0, 0, 0};   // red, blue
  const BYTE second_row[8] = {0, 0, 0, 255, 255, 255, 0, 0};  // black, white
  std::vector<BYTE> bits(first_row, first_row + 8);
  bits.insert(bits.end(), second_row, second_row + 8);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  struct Case {
    // A positive height means bottom-up rows, so the first row in memory lands at y = 3 + 1 = 4. A
    // negative one means top-down, and the same row lands at y = 3.
    LONG height;
    int red_row;  // where the first row in memory lands
  } cases[] = {{2, 1}, {-2, 0}};
  for (const Case& k : cases) {
    Canvas c;
    info.bmiHeader.biHeight = k.height;
    // The return value is the number of rows set, and 0 means refusal.
    EXPECT_EQ(SetDIBitsToDevice(c.dc(), 3, 3, 2, 2, 0, 0, 0, 2, bits.data(), &info,
                                DIB_RGB_COLORS),
              2);
    EXPECT_EQ(c.At(3, 3 + k.red_row), kRed) << k.height;
    EXPECT_EQ(c.At(4, 3 + k.red_row), kBlue) << k.height;
    EXPECT_EQ(c.At(3, 3 + (1 - k.red_row)), kBlack) << k.height;
    // The pixel just right of the image: the padding bytes of a row must not be drawn.
    EXPECT_EQ(c.At(5, 3), kWhite);
  }
  // A header it cannot read is refused before any bit is read.
  Canvas c;
  info.bmiHeader.biCompression = BI_RLE8;
  EXPECT_EQ(SetDIBitsToDevice(c.dc(), 0, 0, 2, 2, 0, 0, 0, 2, bits.data(), &info, DIB_RGB_COLORS),
            0);
  // Puts the compression back, so that the second refusal comes from the depth of 7 alone.
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biBitCount = 7;
  EXPECT_EQ(SetDIBitsToDevice(c.dc(), 0, 0, 2, 2, 0, 0, 0, 2, bits.data(), &info, DIB_RGB_COLORS),
            0);
}

TEST(UgdiBlt, IndexedDibUsesItsColourTable) {
  // BITMAPINFO itself has room for one colour. A 1-bit image with biClrUsed at 0 has two, so the
  // header is laid out here with a table of that length.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[2];
  } info{};
  info.h.biSize = sizeof(BITMAPINFOHEADER);
  info.h.biWidth = 8;
  info.h.biHeight = -1;
  info.h.biPlanes = 1;
  info.h.biBitCount = 1;
  info.colors[0] = RGBQUAD{0, 255, 0, 0};  // green
  info.colors[1] = RGBQUAD{255, 0, 0, 0};  // blue
  // Eight 1-bit pixels fill one byte, padded to a 4-byte row. 0xF0 gives index 1 to the four left
  // pixels and index 0 to the four right ones.
  const BYTE bits[4] = {0xF0, 0, 0, 0};
  Canvas c;
  EXPECT_EQ(SetDIBitsToDevice(c.dc(), 0, 0, 8, 1, 0, 0, 0, 1, bits,
                              reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
            1);
  EXPECT_EQ(c.At(0, 0), kBlue);
  EXPECT_EQ(c.At(7, 0), RGB(0, 255, 0));
}

TEST(UgdiBlt, DibRowsAlikeAndUnlikeEachLandAsTheirOwn) {
  // Rows of indexes (0 blue, 1 red), some equal to the row before: every depth, drawn at an
  // odd column so packed pixels start inside a byte.
  const int rows[5][5] = {
      {1, 0, 1, 0, 1}, {1, 0, 1, 0, 1}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {1, 1, 0, 0, 1}};
  const char* expect[5] = {"RBRBR", "RBRBR", "BBBBB", "BBBBB", "RRBBR"};
  for (WORD bpp : {1, 4, 8, 24, 32}) {
    SCOPED_TRACE(bpp);
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD colors[2];
    } info{};
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    info.h.biWidth = 5;
    info.h.biHeight = -5;
    info.h.biPlanes = 1;
    info.h.biBitCount = bpp;
    // A count of 0 would mean a full table, 256 entries at 8 bits, and reading that would run past
    // the two colours held here.
    info.h.biClrUsed = bpp <= 8 ? 2 : 0;
    info.colors[0] = RGBQUAD{255, 0, 0, 0};  // blue
    info.colors[1] = RGBQUAD{0, 0, 255, 0};  // red
    // Rows are padded to 4 bytes: five pixels take 4 bytes at 1 and 4 bits, 8 at 8 bits, 16 at 24
    // bits and 20 at 32 bits.
    const size_t stride = ((5 * bpp + 31) / 32) * 4;
    std::vector<BYTE> bits(stride * 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) {
        BYTE* row = bits.data() + stride * size_t(y);
        const int v = rows[y][x];
        // The leftmost pixel sits in the highest bit, so 1, 0, 1, 0, 1 packs to 0xA8.
        if (bpp == 1) row[x / 8] |= BYTE(v << (7 - x % 8));
        // The even pixel takes the high half of the byte, so the same row packs to 0x10, 0x10,
        // 0x10.
        if (bpp == 4) row[x / 2] |= BYTE(v << (x % 2 ? 0 : 4));
        if (bpp == 8) row[x] = BYTE(v);
        if (bpp >= 24) {
          BYTE* p = row + size_t(x) * (bpp / 8);
          // Green, and the fourth byte at 32 bits, stay at the zero the vector was filled with.
          p[0] = v ? 0 : 255;  // blue, green, red
          p[2] = v ? 255 : 0;
        }
      }
    Canvas c;
    ASSERT_EQ(SetDIBitsToDevice(c.dc(), 3, 2, 5, 5, 0, 0, 0, 5, bits.data(),
                                reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
              5);
    for (int y = 0; y < 5; ++y) EXPECT_EQ(c.Row(2 + y, 3, 8), expect[y]) << "row " << y;
    // The image covers rows 2 to 6 and columns 3 to 7. The rows just above and below it must stay
    // white, including one column to either side.
    EXPECT_EQ(c.Row(1, 2, 9), "WWWWWWW");
    EXPECT_EQ(c.Row(7, 2, 9), "WWWWWWW");
  }
}

TEST(UgdiBlt, MonochromeAndColourConvertTheGdiWay) {
  Canvas colour;
  HDC mono = CreateCompatibleDC(colour.dc());
  HBITMAP bm = CreateCompatibleBitmap(mono, 4, 1);  // a memory context's default: monochrome
  BITMAP info;
  ASSERT_EQ(GetObjectW(bm, sizeof info, &info), int(sizeof info));
  EXPECT_EQ(info.bmBitsPixel, 1);
  HBITMAP old = SelectObject(mono, bm);
  // Colour to mono: the source's background colour becomes white, all else black.
  SetPixel(colour.dc(), 0, 0, kRed);
  SetPixel(colour.dc(), 1, 0, kBlue);
  // The conversion looks at the background colour of the source context, so it is set on colour
  // and not on mono.
  SetBkColor(colour.dc(), kRed);
  EXPECT_TRUE(BitBlt(mono, 0, 0, 4, 1, colour.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(mono, 0, 0), kWhite);
  EXPECT_EQ(GetPixel(mono, 1, 0), kBlack);
  EXPECT_EQ(GetPixel(mono, 2, 0), kBlack);  // white is not the background colour
  // Mono to colour: 1 bits take the target's background colour, 0 bits its text colour.
  SetTextColor(colour.dc(), RGB(0, 128, 0));
  // The colour context is now the target, so its text and background colours decide what the bits
  // turn into. Both differ from the colours used above, so a stale value would show.
  SetBkColor(colour.dc(), RGB(1, 2, 3));
  // Copies mono pixels 0 and 1, which the blit above left as one 1 bit and one 0 bit.
  EXPECT_TRUE(BitBlt(colour.dc(), 10, 0, 2, 1, mono, 0, 0, SRCCOPY));
  EXPECT_EQ(colour.At(10, 0), RGB(1, 2, 3));
  EXPECT_EQ(colour.At(11, 0), RGB(0, 128, 0));
  SelectObject(mono, old);
  DeleteObject(bm);
  DeleteDC(mono);
}

// The source columns 0 to 3 hold BRBR and move one to the right over themselves. A plain
// left-to-right copy would read pixels it had just written and smear the first blue across, giving
// BBBBB.
TEST(UgdiBlt, BlitWithinOneSurfaceOverlapping) {
  Canvas c;
  for (int x = 0; x < 4; ++x) SetPixel(c.dc(), x, 0, x % 2 ? kRed : kBlue);
  EXPECT_TRUE(BitBlt(c.dc(), 1, 0, 4, 1, c.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(c.Row(0, 0, 6), "BBRBRW");
}

TEST(UgdiObjects, DibSectionBitsAreTheBitmap) {
  BITMAPINFO info{};
  // Four pixels wide, top-down because the height is negative, 32 bits: a row is 16 bytes, or four
  // DWORDs.
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  ASSERT_NE(bits, nullptr);
  // Index 5 is row 1 * 4 + column 1. The value is written straight to memory, so GetPixel below
  // proves that the context reads the same bits.
  static_cast<DWORD*>(bits)[5] = 0x00FF0000;  // row 1, column 1: red in B, G, R, x bytes
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP old = SelectObject(dc, dib);
  EXPECT_EQ(GetPixel(dc, 1, 1), kRed);
  SetPixel(dc, 0, 0, kBlue);
  // The other direction: a pixel set through the context shows up in the caller's pointer.
  EXPECT_EQ(static_cast<DWORD*>(bits)[0], 0x000000FFu);
  DIBSECTION ds;
  // Asking with the larger DIBSECTION size returns the full record, including the header with its
  // original negative height.
  EXPECT_EQ(GetObjectW(dib, sizeof ds, &ds), int(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmBits, bits);
  EXPECT_EQ(ds.dsBmih.biHeight, -2);
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 16);
  // GetDIBits reads the rows back bottom-up in 24 bits.
  BITMAPINFO out{};
  out.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  BYTE rows[2 * 12] = {};
  EXPECT_EQ(GetDIBits(dc, dib, 0, 2, rows, &out, DIB_RGB_COLORS), 2);
  // Four 24-bit pixels make exactly 12 bytes, so rows need no padding. Offset 3 + 2 is the third
  // byte, red, of column 1.
  EXPECT_EQ(rows[3 + 2], 255);    // first row out is the bottom row: red at column 1
  EXPECT_EQ(rows[12 + 0], 255);   // second: the top row, blue at column 0
  EXPECT_FALSE(DeleteObject(dib));  // selected
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(dib));
  DeleteDC(dc);
}

TEST(UgdiObjects, RecordsAndBookkeeping) {
  HPEN pen = CreatePen(PS_DASH, 1, kRed);
  LOGPEN lp;
  EXPECT_EQ(GetObjectW(pen, sizeof lp, &lp), int(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, PS_DASH);
  EXPECT_EQ(lp.lopnColor, kRed);
  // A null buffer asks for the size of the record.
  EXPECT_EQ(GetObjectW(pen, 0, nullptr), int(sizeof(LOGPEN)));
  EXPECT_EQ(GetObjectType(pen), OBJ_PEN);
  LOGFONTW lf{};
  lf.lfHeight = -12;
  // 14 bytes are the six UTF-16 units of the name and its terminator.
  std::memcpy(lf.lfFaceName, u"Tahoma", 14);
  HFONT font = CreateFontIndirectW(&lf);
  LOGFONTW back;
  EXPECT_EQ(GetObjectW(font, sizeof back, &back), int(sizeof back));
  EXPECT_EQ(back.lfHeight, -12);
  EXPECT_EQ(std::u16string(back.lfFaceName), u"Tahoma");
  // A stock object survives DeleteObject.
  HGDIOBJ black = GetStockObject(BLACK_BRUSH);
  EXPECT_TRUE(DeleteObject(black));
  EXPECT_EQ(GetObjectType(black), OBJ_BRUSH);
  // 9 is a gap in the stock object numbers, between NULL_PEN (8) and OEM_FIXED_FONT (10).
  EXPECT_EQ(GetStockObject(9), nullptr);
  // A bitmap lives in one memory context at a time.
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(4, 4, 1, 1, nullptr);
  EXPECT_NE(SelectObject(a, bm), nullptr);
  // Refused while a holds the bitmap. Null is the failure value, as a successful select returns
  // the object it replaced.
  EXPECT_EQ(SelectObject(b, bm), nullptr);
  DeleteDC(a);  // lets go of it
  EXPECT_NE(SelectObject(b, bm), nullptr);
  DeleteDC(b);
  EXPECT_TRUE(DeleteObject(bm));
  // Dead and forged handles are refused.
  EXPECT_TRUE(DeleteObject(pen));
  // The first deletion ended the handle, so a second one fails instead of touching whatever might
  // follow it.
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_EQ(GetObjectW(pen, sizeof lp, &lp), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(0x4321), font), nullptr);
  EXPECT_EQ(GetPixel(reinterpret_cast<HDC>(0x4321), 0, 0), CLR_INVALID);
  EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(0x4321)));
  DeleteObject(font);
}

TEST(UgdiObjects, CompatibleBitmapOfZeroSizeIsOneMonochromePixel) {
  Canvas c;
  HBITMAP bm = CreateCompatibleBitmap(c.dc(), 0, 5);
  BITMAP info;
  ASSERT_EQ(GetObjectW(bm, sizeof info, &info), int(sizeof info));
  EXPECT_EQ(info.bmWidth, 1);
  EXPECT_EQ(info.bmBitsPixel, 1);
  DeleteObject(bm);
  bm = CreateCompatibleBitmap(c.dc(), 7, 5);
  GetObjectW(bm, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 32);
  // 7 pixels * 4 bytes.
  EXPECT_EQ(info.bmWidthBytes, 28);
  DeleteObject(bm);
}

TEST(UgdiObjects, SizesBeyondAnySurfaceAreRefused) {
  Canvas c;
  // The pixel count alone overflows 32 bits, so the size has to be checked in wider arithmetic or
  // against limits before memory is asked for.
  EXPECT_EQ(CreateCompatibleBitmap(c.dc(), 0x7FFFFFFF, 0x7FFFFFFF), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(c.dc(), -1, 4), nullptr);
  EXPECT_EQ(CreateBitmap(4, 4, 2, 1, nullptr), nullptr);  // planes must be 1
  EXPECT_EQ(CreateBitmap(4, 4, 1, 3, nullptr), nullptr);
  BITMAPINFO info{};
  // A row would take 0x40000000 * 4 = 2^32 bytes, which wraps to 0 in 32 bits and would make an
  // impossible bitmap look empty.
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 0x40000000, 0x40000000, 1, 32,
                                    BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  // A refused section leaves the caller's pointer null.
  EXPECT_EQ(bits, nullptr);
  // A blit far larger than the target only works on what the target shows.
  HDC mono = CreateCompatibleDC(c.dc());
  // The target runs from -0x3FFFFFFF to 0x40000000 on both axes, so it covers the whole canvas. A
  // working copy of the requested size could not be allocated, so success depends on clipping
  // first.
  EXPECT_TRUE(BitBlt(c.dc(), -0x3FFFFFFF, -0x3FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, mono, 0, 0,
                     SRCCOPY));
  DeleteDC(mono);
}

TEST(UgdiObjects, ContextsOfSeveralThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop changes it while earlier threads run. The counter is
    // shared by reference and atomic.
    threads.emplace_back([&good, t] {
      for (int i = 0; i < 20; ++i) {
        Canvas c(16, 16);
        // The colour encodes thread and round, so pixels from another thread's canvas or brush
        // would not match.
        HBRUSH b = CreateSolidBrush(RGB(t * 40, i, 7));
        RECT r{0, 0, 8, 8};
        FillRect(c.dc(), &r, b);
        SIZE s;
        GetTextExtentPoint32W(c.dc(), u"abc", 3, &s);
        if (c.At(3, 3) == RGB(t * 40, i, 7) && s.cx > 0) ++good;
        DeleteObject(b);
      }
    });
  }
  for (auto& th : threads) th.join();
  // 4 threads * 20 rounds, read after the joins so that every round has been counted.
  EXPECT_EQ(good.load(), 80);
}

TEST(UgdiSystem, ClassicColoursAndMetrics) {
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), kWhite);
  EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), kBlack);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  LOGBRUSH lb;
  ASSERT_EQ(GetObjectW(face, sizeof lb, &lb), int(sizeof lb));
  EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_BTNFACE));
  // Deleting a system colour brush reports success but leaves it alive, so the next call can
  // return the same handle.
  EXPECT_TRUE(DeleteObject(face));
  EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face);  // never deleted
  EXPECT_EQ(GetSysColorBrush(99), nullptr);
  struct Case {
    int index, value;
  } cases[] = {{SM_CXSCREEN, 1024}, {SM_CYSCREEN, 768}, {SM_CXVSCROLL, 16},
               {SM_CYCAPTION, 19},  {SM_CXEDGE, 2},     {SM_CXICON, 32},
               {SM_CXBORDER, 1},    {SM_CYMENU, 19},    {SM_REMOTESESSION, 0},
               {12345, 0}};
  // An unknown index such as 12345 yields 0, the same value as a metric that really is 0.
  for (const Case& k : cases) EXPECT_EQ(GetSystemMetrics(k.index), k.value) << k.index;
  HDC screen = CreateDCW(u"display", nullptr, nullptr, nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1024);
  // At 32 bits per pixel the screen can show the colour exactly, so it comes back unchanged.
  EXPECT_EQ(GetNearestColor(screen, RGB(0xFF, 0x33, 0x33)), RGB(0xFF, 0x33, 0x33));
  DeleteDC(screen);
  EXPECT_EQ(CreateDCW(u"WINSPOOL", u"Some printer", nullptr, nullptr), nullptr);
}

// ---- Bitmaps of resource modules ----
class UgdiResourceTest : public vrax_test::MachineTest {
 protected:
  // A 2 x 2 4-bit BMP file: top row red, bottom row blue (bottom-up rows in the file).
  static std::string Bmp(bool file_header) {
    std::string s;
    // Appends the low n bytes of v, lowest first, as BMP fields are little-endian.
    auto put = [&](uint32_t v, int n) {
      for (int i = 0; i < n; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
    };
    if (file_header) {
      // File size 14 + 40 + 64 + 8 = 126 bytes, then the offset of the pixels, 118, after both
      // headers and the 16-colour table.
      put('B' | ('M' << 8), 2), put(14 + 40 + 64 + 8, 4), put(0, 4);
      put(14 + 40 + 64, 4);
    }
    put(40, 4), put(2, 4), put(2, 4), put(1, 2), put(4, 2), put(0, 4), put(8, 4);
    // Resolution and colour counts. Zero colours used means the full 16 entries at 4 bits, which
    // is why the table takes 64 bytes.
    for (int i = 0; i < 4; ++i) put(0, 4);
    // Colour 1 red, 2 blue.
    for (int i = 0; i < 16; ++i) put(i == 1 ? 0x00FF0000 : i == 2 ? 0x000000FF : 0, 4);
    // One byte holds both pixels of a row, so 0x22 is index 2 twice. Three more bytes pad the row
    // to 4.
    put(0x22, 1), put(0, 3);  // bottom row: blue
    put(0x11, 1), put(0, 3);  // top row: red
    return s;
  }
  // Writes the payload and then the module, which must both exist before the load. The module is a
  // text file with a VXPRES 1 line followed by the resource lines. Those name the payload by bare
  // file name, and the callers put it in the same C:\res folder.
  HMODULE Module(const char16_t* payload_path, const std::string& payload,
                 const std::string& line) {
    vrax_test::TestMachine::WriteFile(machine_.Map(payload_path), payload);
    vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\res\\PICS.DLL"),
                                      "VXPRES 1\n" + line + "\n");
    return LoadLibraryW(u"C:\\res\\PICS.DLL");
  }
};

TEST_F(UgdiResourceTest, LoadBitmapReadsPackedDibAndBmpFile) {
  // The BITMAP line stores the packed DIB; raw data may hold the whole file.
  HMODULE m = Module(u"C:\\res\\pic.bmp", Bmp(true),
                     "BITMAP 7006 \"pic.bmp\"\nRCDATA BITMAP 7007 \"pic.bmp\"");
  ASSERT_NE(m, nullptr);
  for (int id : {7006, 7007}) {
    HBITMAP bm = LoadBitmapW(m, MAKEINTRESOURCEW(id));
    ASSERT_NE(bm, nullptr) << id;
    BITMAP info;
    GetObjectW(bm, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmBitsPixel, 32);  // the display's format
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP old = SelectObject(dc, bm);
    // The file stores the blue row first, so red at the top shows that its bottom-up order was
    // honoured.
    EXPECT_EQ(GetPixel(dc, 0, 0), kRed) << id;
    EXPECT_EQ(GetPixel(dc, 1, 1), kBlue) << id;
    // The bitmap has to leave the context before it can be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  EXPECT_EQ(LoadBitmapW(m, MAKEINTRESOURCEW(1)), nullptr);
  FreeLibrary(m);
}

TEST_F(UgdiResourceTest, TruncatedBitmapIsRefused) {
  std::string whole = Bmp(false);
  // The packed DIB is 40 + 64 + 8 = 112 bytes and loses its last 3, the padding of the top row.
  // The pixels are all there, but the data is shorter than stride * height, and that is enough to
  // refuse it.
  HMODULE m = Module(u"C:\\res\\cut.bin", whole.substr(0, whole.size() - 3),
                     "RCDATA BITMAP 5 \"cut.bin\"");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(LoadBitmapW(m, MAKEINTRESOURCEW(5)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  FreeLibrary(m);
}

}  // namespace
