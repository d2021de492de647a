// Bitmap files: what is read of them and what is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/test_machine.h"
#include "tests/ui/pg_bitmap_builder.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/file.h"
#include "vxp/gdi_user.h"
#include "vxp/memory.h"
#include "vxp/sync.h"

namespace {

// RGB puts red in the low byte while a bitmap file stores blue first, so a load that mixed up the
// two orders would turn red into blue and fail the checks.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Offsets of the info header's fields in a file.
constexpr size_t kAtSize = 14;
// The file header takes 14 bytes and the width lies 4 bytes into the info header, hence 18; the
// other offsets are made the same way, such as 14 + 32 = 46 for the used colours.
constexpr size_t kAtWidth = 18;
constexpr size_t kAtHeight = 22;
constexpr size_t kAtBitCount = 28;
constexpr size_t kAtClrUsed = 46;

class PgDibFileTest : public vrax_test::MachineTest {
 protected:
  // The letter comes from count_, so a test's first file is filea.bmp and its second fileb.bmp,
  // and a later write does not replace an earlier one. The names stay letters for 26 calls in one
  // test.
  std::u16string Write(const std::string& bytes) {
    const std::u16string path = u"C:\\pictures\\file" + std::u16string(1, static_cast<char16_t>(u'a' + count_++)) +
                                u".bmp";
    vrax_test::TestMachine::WriteFile(machine_.Map(path.c_str()), bytes);
    return path;
  }
  // The pixel of a loaded bitmap.
  static COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bitmap));
    const COLORREF color = GetPixel(dc, x, y);
    // The bitmap has to leave the DC before the DC goes: callers read several pixels and then
    // delete the bitmap, which fails while it is still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    return color;
  }

  int count_ = 0;
};

// Rows are given top first: red, blue, red above blue, blue, red. The table has two entries
// although 8 bits could index 256.
pg_test::BmpLayout TwoColours() {
  return {3, 2, 8, {kRed, kBlue}, {{0, 1, 0}, {1, 1, 0}}, 2, 0};
}

TEST_F(PgDibFileTest, MissingFileGivesNoBitmap) {
  // Starting at -1 shows that the failed load itself sets both sides to 0.
  int32_t width = -1;
  int32_t height = -1;
  EXPECT_EQ(PgLoadDibFile(u"C:\\no such folder\\none.bmp", &width, &height), nullptr);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
}

TEST_F(PgDibFileTest, ReadsPixelsThroughTheFileHeadersOffsetAndUsedColours) {
  pg_test::BmpLayout layout = TwoColours();
  layout.gap = 10;   // the pixels do not follow the table directly
  int32_t width = 0, height = 0;
  HBITMAP bitmap = PgLoadDibFile(Write(pg_test::BuildBmp(layout)).c_str(), &width, &height);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(PixelOf(bitmap, 0, 0), kRed);
  EXPECT_EQ(PixelOf(bitmap, 1, 0), kBlue);
  EXPECT_EQ(PixelOf(bitmap, 0, 1), kBlue);
  EXPECT_EQ(PixelOf(bitmap, 2, 1), kRed);
  DeleteObject(bitmap);
}

TEST_F(PgDibFileTest, ReadsTrueColourAndFourBitFiles) {
  int32_t width = 0, height = 0;
  // There is no colour table at 24 bits, and the 6 bytes of a row are padded to 8, so the second
  // row is right only if the padding is skipped.
  pg_test::BmpLayout deep{2, 2, 24, {}, {{kRed, kWhite}, {kBlue, kRed}}};
  HBITMAP bitmap = PgLoadDibFile(Write(pg_test::BuildBmp(deep)).c_str(), &width, &height);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(PixelOf(bitmap, 1, 0), kWhite);
  EXPECT_EQ(PixelOf(bitmap, 0, 1), kBlue);
  DeleteObject(bitmap);
  // Two pixels share a byte with the left one in the high half: indexes 2, 0, 1 are stored as 0x20
  // 0x10.
  pg_test::BmpLayout nibbles{3, 1, 4, {kWhite, kRed, kBlue}, {{2, 0, 1}}};
  bitmap = PgLoadDibFile(Write(pg_test::BuildBmp(nibbles)).c_str(), &width, &height);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(PixelOf(bitmap, 0, 0), kBlue);
  EXPECT_EQ(PixelOf(bitmap, 2, 0), kRed);
  DeleteObject(bitmap);
}

// A file of a few bytes with large sides: the missing rows are zero (the table's first
// colour) and the load converts whole rows, so it takes no longer than the pixels need.
TEST_F(PgDibFileTest, ASmallFileWithLargeSidesLoadsItsRowsAndZeroFillsTheRest) {
  pg_test::BmpLayout one{1, 1, 4, {kWhite, kRed}, {{1}}, 2};
  std::string bytes = pg_test::BuildBmp(one);
  // At 4 bits a row of 9991 pixels takes 4996 bytes, so 2047 rows claim about 10 MB while the file
  // holds a single 4-byte row.
  const int32_t kWidth = 9991, kHeight = 2047;
  std::memcpy(&bytes[kAtWidth], &kWidth, 4);
  std::memcpy(&bytes[kAtHeight], &kHeight, 4);
  int32_t width = 0, height = 0;
  HBITMAP bitmap = PgLoadDibFile(Write(bytes).c_str(), &width, &height);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, kHeight);
  EXPECT_EQ(PixelOf(bitmap, 0, kHeight - 1), kRed);  // the file's one row is the bottom one
  // This pixel does come from the file: it is the low half of the byte 0x10, whose high half is
  // the red pixel beside it.
  EXPECT_EQ(PixelOf(bitmap, 1, kHeight - 1), kWhite);
  EXPECT_EQ(PixelOf(bitmap, 0, 0), kWhite);
  EXPECT_EQ(PixelOf(bitmap, kWidth - 1, kHeight / 2), kWhite);
  DeleteObject(bitmap);
}

TEST_F(PgDibFileTest, RefusesHeadersThatDoNotFit) {
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
    size_t truncate;   // 0: keep the whole file
  } cases[] = {
      {"core header (12)", kAtSize, 12, 0},
      {"version 5 header (124)", kAtSize, 124, 0},
      {"negative height", kAtHeight, static_cast<uint32_t>(-2), 0},
      {"zero width", kAtWidth, 0, 0},
      {"negative width", kAtWidth, static_cast<uint32_t>(-3), 0},
      {"absurd width", kAtWidth, 1000000, 0},
      {"absurd height", kAtHeight, 0x7FFFFFFF, 0},
      {"row size x height beyond any picture", kAtWidth, 0x4000, 0},
      {"one-bit sides of more pixels than a picture may have", kAtWidth, 0x3FFF, 0},
      {"more used colours than the bit count has", kAtClrUsed, 300, 0},
      {"unknown bit count", kAtBitCount, 7, 0},
      {"colour table longer than the file", kAtClrUsed, 200, 0},
      {"file ends inside the header", kAtSize, 40, 30},
      {"file ends before the pixels", kAtSize, 40, 54 + 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pg_test::BmpLayout layout = TwoColours();
    std::string bytes = pg_test::BuildBmp(layout);
    // The bit count is a two-byte field; a four-byte write would run into the compression field at
    // offset 30.
    if (c.at == kAtBitCount) {
      pg_test::PutU16(&bytes, c.at, static_cast<uint16_t>(c.value));
    } else {
      pg_test::PutU32(&bytes, c.at, c.value);
    }
    // 16384 pixels of 4 bytes make a 65536-byte row, and 16384 such rows make 1 GiB. The colour
    // count is cleared because the layout's two entries belong to its 8-bit form.
    if (c.at == kAtWidth && c.value == 0x4000) {
      pg_test::PutU32(&bytes, kAtHeight, 0x4000);
      pg_test::PutU16(&bytes, kAtBitCount, 32);
      pg_test::PutU32(&bytes, kAtClrUsed, 0);
    }
    if (c.at == kAtWidth && c.value == 0x3FFF) {  // 32 MiB of bits, a gigabyte when loaded
      pg_test::PutU32(&bytes, kAtHeight, 0x4000);
      pg_test::PutU16(&bytes, kAtBitCount, 1);
      pg_test::PutU32(&bytes, kAtClrUsed, 2);
    }
    // The truncation cases write the header size 40 that is already there, so only the cut can
    // cause the refusal. 62 bytes keep the 54 of headers and both table entries but no pixel.
    if (c.truncate) bytes.resize(c.truncate);
    int32_t width = -1, height = -1;
    HBITMAP bitmap = PgLoadDibFile(Write(bytes).c_str(), &width, &height);
    EXPECT_EQ(bitmap, nullptr);
    if (bitmap) DeleteObject(bitmap);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
  }
}

TEST_F(PgDibFileTest, OpenAcceptsOnlyTheFortyByteHeader) {
  std::string bytes = pg_test::BuildBmp(TwoColours());
  // On success the caller owns the handle and closes it. The variable keeps its old value after
  // that, so the null checked at the end must come from the refused call.
  HANDLE file = nullptr;
  ASSERT_EQ(PgOpenBitmapFile(Write(bytes).c_str(), &file), 1);
  ASSERT_NE(file, nullptr);
  CloseHandle(file);
  pg_test::PutU32(&bytes, kAtSize, 108);
  EXPECT_EQ(PgOpenBitmapFile(Write(bytes).c_str(), &file), 0);
  EXPECT_EQ(file, nullptr);
}

TEST_F(PgDibFileTest, ReadToMemoryTakesLargeCountsInChunksAndRefusesTooSmallMemory) {
  std::string bytes(40000, '\0');
  // i * 7 alone repeats every 256 bytes; adding i / 251 shifts the pattern, so byte 0 is 0 but
  // byte 32768 is 130, and a chunk read twice or put in the wrong place shows up.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  const std::u16string path = Write(bytes);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(PgReadFileToMemory(file, memory, static_cast<DWORD>(bytes.size())), 1);
  // The block is moveable, so its address holds only until GlobalUnlock; the comparison is made
  // before that.
  const auto* read = static_cast<const char*>(GlobalLock(memory));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(std::string(read, bytes.size()), bytes);
  GlobalUnlock(memory);
  // More than the memory holds, or more than the file has: refused / reported.
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  EXPECT_EQ(PgReadFileToMemory(file, memory, static_cast<DWORD>(bytes.size() + 1)), 0);
  // Only 1000 bytes are left from here, while 2000 fit the memory easily, so the short read alone
  // must give the 0.
  SetFilePointer(file, 39000, nullptr, FILE_BEGIN);
  EXPECT_EQ(PgReadFileToMemory(file, memory, 2000), 0);
  GlobalFree(memory);
  CloseHandle(file);
}

}  // namespace
