// Font queries: the answers of a printer without device fonts, and the device-font table's
// readers on a hand-built table.
#include "gr64/gr_fontquery.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gr64/gr_pool.h"
#include "tests/render/render_fixture.h"
#include "vxp/font.h"

namespace vrax_render_test {
namespace {

constexpr DWORD kUnchanged = 0x1234;  // the last error before each call

XFORML Em24() { return XFORML{24, 0, 0, -24, 0, 0}; }

class FontQueryTest : public RenderTest {
 protected:
  void TearDown() override {
    if (font_) VxpEngDeleteFont(font_);
    RenderTest::TearDown();
  }
  FONTOBJ* Font() {
    XFORML em = Em24();
    if (!font_) font_ = VxpEngCreateFont(VXP_FACE_SANS, &em, 0);
    return font_;
  }
  FONTOBJ* font_ = nullptr;
};

// Every hook as the engine calls it on a printer that reports no device fonts.
TEST_F(FontQueryTest, AnswersWithoutDeviceFonts) {
  GrPdev* pdev = EnablePdev();
  ASSERT_NE(pdev, nullptr);
  ASSERT_NE(Font(), nullptr);
  ASSERT_EQ(font_->iFace, 1u);  // a face number the empty table does not have
  EXPECT_EQ(pdev->fontTable, nullptr);
  EXPECT_EQ(pdev->deviceFontCount, 0u);
  GrPdev bad{};  // no magic words
  HGLYPH glyphs[3] = {0x41, 0x42, 0x43};
  USHORT widths[3] = {0x7777, 0x7777, 0x7777};
  FONTOBJ face0{};
  ULONG_PTR id = 0x55;

  enum Result { kNull, kKerning, kFdError, kTrue, kFalse };
  struct Case {
    const char* name;
    std::function<uint64_t()> call;
    Result result;
    DWORD error;
    bool sets_id;
  } cases[] = {
      {"font face 0", [&] { return uint64_t(uintptr_t(DrvQueryFont(pdev, 0, 0, &id))); }, kNull,
       ERROR_INVALID_PARAMETER, true},
      {"font face 1", [&] { return uint64_t(uintptr_t(DrvQueryFont(pdev, 0, 1, &id))); }, kNull,
       ERROR_INVALID_PARAMETER, true},
      {"font bad pdev", [&] { return uint64_t(uintptr_t(DrvQueryFont(&bad, 0, 1, &id))); },
       kNull, ERROR_INVALID_PARAMETER, true},
      {"tree kerning pairs",
       [&] { return uint64_t(uintptr_t(DrvQueryFontTree(pdev, 0, 1, QFT_KERNPAIRS, &id))); },
       kKerning, kUnchanged, true},
      {"tree glyph set",
       [&] { return uint64_t(uintptr_t(DrvQueryFontTree(pdev, 0, 1, QFT_GLYPHSET, &id))); },
       kNull, kUnchanged, true},
      {"tree ligatures",
       [&] { return uint64_t(uintptr_t(DrvQueryFontTree(pdev, 0, 1, QFT_LIGATURES, &id))); },
       kNull, ERROR_INVALID_PARAMETER, true},
      {"tree bad pdev",
       [&] { return uint64_t(uintptr_t(DrvQueryFontTree(&bad, 0, 1, QFT_KERNPAIRS, &id))); },
       kNull, ERROR_INVALID_PARAMETER, true},
      {"data extents",
       [&] {
         return uint64_t(uint32_t(
             DrvQueryFontData(pdev, font_, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0)));
       },
       kFdError, ERROR_INVALID_PARAMETER, false},
      {"data glyph and bitmap, null font",
       [&] {
         return uint64_t(uint32_t(
             DrvQueryFontData(pdev, nullptr, QFD_GLYPHANDBITMAP, 0, nullptr, nullptr, 0)));
       },
       kFdError, ERROR_INVALID_PARAMETER, false},
      {"widths count 0",
       [&] { return uint64_t(DrvQueryAdvanceWidths(pdev, font_, 0, glyphs, widths, 0)); },
       kTrue, kUnchanged, false},
      {"widths count 0, null font",
       [&] { return uint64_t(DrvQueryAdvanceWidths(pdev, nullptr, 1, nullptr, nullptr, 0)); },
       kTrue, kUnchanged, false},
      {"widths count 3",
       [&] { return uint64_t(DrvQueryAdvanceWidths(pdev, font_, 0, glyphs, widths, 3)); },
       kFalse, ERROR_INVALID_PARAMETER, false},
      {"widths face 0",
       [&] { return uint64_t(DrvQueryAdvanceWidths(pdev, &face0, 1, glyphs, widths, 3)); },
       kFalse, ERROR_INVALID_PARAMETER, false},
      {"widths null font",
       [&] { return uint64_t(DrvQueryAdvanceWidths(pdev, nullptr, 0, glyphs, widths, 3)); },
       kFalse, ERROR_INVALID_PARAMETER, false},
      // The mode is checked before the count.
      {"widths mode 2",
       [&] { return uint64_t(DrvQueryAdvanceWidths(pdev, font_, 2, glyphs, widths, 0)); },
       kFalse, ERROR_INVALID_PARAMETER, false},
      // The one hook that refuses a bad PDEV without a last error.
      {"widths bad pdev",
       [&] { return uint64_t(DrvQueryAdvanceWidths(&bad, font_, 0, glyphs, widths, 3)); },
       kFalse, kUnchanged, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    id = 0x55;
    SetLastError(kUnchanged);
    const uint64_t got = c.call();
    EXPECT_EQ(GetLastError(), c.error);
    if (c.sets_id) {
      EXPECT_EQ(id, 0u);
    }
    switch (c.result) {
      case kNull: EXPECT_EQ(got, 0u); break;
      case kKerning: {
        ASSERT_NE(got, 0u);
        const auto* pair = reinterpret_cast<const FD_KERNINGPAIR*>(uintptr_t(got));
        EXPECT_EQ(pair->wcFirst, 0);
        EXPECT_EQ(pair->wcSecond, 0);
        EXPECT_EQ(pair->fwdKern, 0);
        break;
      }
      case kFdError: EXPECT_EQ(got, FD_ERROR); break;
      case kTrue: EXPECT_EQ(got, uint64_t(TRUE)); break;
      case kFalse: EXPECT_EQ(got, uint64_t(FALSE)); break;
    }
  }
  for (USHORT w : widths) EXPECT_EQ(w, 0x7777);  // no failing call wrote a width
  // The id pointer is optional.
  EXPECT_NE(DrvQueryFontTree(pdev, 0, 0, QFT_KERNPAIRS, nullptr), nullptr);
  EXPECT_EQ(DrvQueryFont(pdev, 0, 1, nullptr), nullptr);
  EXPECT_EQ(pdev->fontTable, nullptr);
}

// A font record as the model's resources lay it out: {size, offset of the IFIMETRICS}, then
// the metrics, in a pool block the table owns.
uint8_t* MakeRecord(GrPool* pool, int16_t average, int16_t widest) {
  constexpr uint32_t kOffset = 16;
  const uint32_t size = kOffset + sizeof(IFIMETRICS);
  auto* record = static_cast<uint8_t*>(GrPoolAlloc(pool, size));
  if (!record) return nullptr;
  std::memset(record, 0, size);
  std::memcpy(record, &size, 4);
  std::memcpy(record + 4, &kOffset, 4);
  IFIMETRICS ifi{};
  ifi.fwdAveCharWidth = average;
  ifi.fwdMaxCharInc = widest;
  std::memcpy(record + kOffset, &ifi, sizeof ifi);
  return record;
}

TEST(GrFontQuery, GlyphWidthByHandleRange) {
  std::vector<uint8_t> record(16 + sizeof(IFIMETRICS));
  const uint32_t size = uint32_t(record.size()), offset = 16;
  std::memcpy(record.data(), &size, 4);
  std::memcpy(record.data() + 4, &offset, 4);
  IFIMETRICS ifi{};
  ifi.fwdAveCharWidth = 500;
  ifi.fwdMaxCharInc = 1000;
  std::memcpy(record.data() + offset, &ifi, sizeof ifi);
  const struct {
    HGLYPH glyph;
    int16_t width;
  } cases[] = {{0x00, 500},   {0x41, 500},   {0xFF, 500},    {0x100, 1000},
               {0x8640, 500}, {0x8641, 1000}, {0x85A0, 500},  {0x8500, 500},
               {0x84FF, 1000}, {0x8600, 1000}, {0x185A0, 500}, {0x18641, 1000}};
  for (const auto& c : cases)
    EXPECT_EQ(GrGlyphWidth(record.data(), c.glyph), c.width) << std::hex << c.glyph;
  // A record whose metrics offset leaves no room for them is not read.
  const uint32_t short_size = offset + 8;
  std::memcpy(record.data(), &short_size, 4);
  EXPECT_EQ(GrGlyphWidth(record.data(), 0x41), 0);
  EXPECT_EQ(GrGlyphWidth(nullptr, 0x41), 0);
}

TEST(GrFontQuery, FloatBits) {
  const struct {
    int32_t a, b;
    uint32_t bits;
  } cases[] = {{1, 2, 0x3F000000u},  {-3, 4, 0xBF400000u}, {1, 0, 0u},
               {0, 5, 0u},           {4096, 1, 0x45800000u}, {INT32_MIN, 0, 0u}};
  for (const auto& c : cases) EXPECT_EQ(GrFloatBits(c.a, c.b), c.bits) << c.a << "/" << c.b;
}

// A table as a model with device fonts would give it: faces numbered from 1, glyph sets loaded
// into their slots on first use (types 0 and 1 share one set), everything freed once.
TEST_F(FontQueryTest, HandBuiltTable) {
  GrPdev* pdev = EnablePdev();
  ASSERT_NE(pdev, nullptr);
  auto* table = static_cast<GrFontTable*>(GrPoolAlloc(pdev->pool, sizeof(GrFontTable)));
  ASSERT_NE(table, nullptr);
  std::memset(table, 0, sizeof *table);
  table->count = 3;
  const uint32_t types[3] = {1, 2, 3};
  for (int i = 0; i < 3; ++i) {
    uint8_t* record = MakeRecord(pdev->pool, int16_t(100 * (i + 1)), 2000);
    ASSERT_NE(record, nullptr);
    table->fonts[i] = GrFontEntry{types[i], record};
  }
  void* shared = GrPoolAlloc(pdev->pool, 16);
  void* third = GrPoolAlloc(pdev->pool, 16);
  ASSERT_TRUE(shared && third);
  table->glyphSets[0] = shared;  // as if loaded already
  table->glyphSets[2] = third;

  for (ULONG face : {0u, 4u, 5u}) EXPECT_EQ(GrGetFontEntry(table, face), nullptr) << face;
  EXPECT_EQ(GrGetFontEntry(nullptr, 1), nullptr);
  for (ULONG face = 1; face <= 3; ++face)
    EXPECT_EQ(GrGetFontEntry(table, face), table->fonts[face - 1].record) << face;

  // Type 1 answers slot 0's set and keeps it in slot 1 too; type 2 its own slot.
  EXPECT_EQ(GrGetGlyphSet(pdev, table, 1), shared);
  EXPECT_EQ(table->glyphSets[1], shared);
  EXPECT_EQ(GrGetGlyphSet(pdev, table, 2), third);
  EXPECT_EQ(GrGetGlyphSet(pdev, table, 4), nullptr);
  EXPECT_EQ(GrGetGlyphSet(pdev, nullptr, 1), nullptr);

  pdev->fontTable = table;
  const uint32_t blocks = GrPoolCountBlocks(pdev->pool);
  ULONG_PTR id = 0x55;
  const auto* ifi = DrvQueryFont(pdev, 0, 2, &id);
  ASSERT_NE(ifi, nullptr);
  EXPECT_EQ(ifi->fwdAveCharWidth, 200);
  EXPECT_EQ(id, 0u);
  SetLastError(kUnchanged);
  EXPECT_EQ(DrvQueryFont(pdev, 0, 4, &id), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(DrvQueryFontTree(pdev, 0, 1, QFT_GLYPHSET, &id), shared);

  // Two glyph sets (one shared by two slots), three records and the table go back.
  GrFreeFontTable(pdev);
  EXPECT_EQ(pdev->fontTable, nullptr);
  EXPECT_EQ(GrPoolCountBlocks(pdev->pool), blocks - 6);
  GrFreeFontTable(pdev);  // without a table: nothing
  EXPECT_EQ(pdev->fontTable, nullptr);
}

// A device font of the table: the record's notional widths at the font's size, rounded to
// whole pixels in 12.4; a turned font advances as far along its own baseline.
TEST_F(FontQueryTest, WidthsOfATableFont) {
  GrPdev* pdev = EnablePdev();
  ASSERT_NE(pdev, nullptr);
  auto* table = static_cast<GrFontTable*>(GrPoolAlloc(pdev->pool, sizeof(GrFontTable)));
  ASSERT_NE(table, nullptr);
  std::memset(table, 0, sizeof *table);
  table->count = 1;
  table->fonts[0] = GrFontEntry{0, MakeRecord(pdev->pool, 500, 1000)};
  ASSERT_NE(table->fonts[0].record, nullptr);
  pdev->fontTable = table;
  pdev->deviceFontCount = 1;

  XFORML turned_em{0, -24, -24, 0, 0, 0};  // the baseline runs up the page
  FONTOBJ* turned = VxpEngCreateFont(VXP_FACE_SANS, &turned_em, 0);
  ASSERT_NE(Font(), nullptr);
  ASSERT_NE(turned, nullptr);
  ASSERT_EQ(turned->iFace, 1u);
  // 24 pixels an em of 2048 units: 500 units are 5.86 pixels -> 6, 1000 units 11.7 -> 12.
  HGLYPH glyphs[4] = {0x41, 0x8641, 0x85A0, 0x100};
  const USHORT want[4] = {6 * 16, 12 * 16, 6 * 16, 12 * 16};
  for (FONTOBJ* font : {font_, turned}) {
    for (ULONG mode : {QAW_GETWIDTHS, QAW_GETEASYWIDTHS}) {
      USHORT widths[4] = {};
      ASSERT_TRUE(DrvQueryAdvanceWidths(pdev, font, mode, glyphs, widths, 4));
      for (int i = 0; i < 4; ++i) EXPECT_EQ(widths[i], want[i]) << i << " mode " << mode;
    }
  }
  SetLastError(kUnchanged);
  USHORT width = 0x7777;
  EXPECT_FALSE(DrvQueryAdvanceWidths(pdev, font_, 0, nullptr, &width, 1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  pdev->deviceFontCount = 0;  // the face is beyond the count again
  EXPECT_FALSE(DrvQueryAdvanceWidths(pdev, font_, 0, glyphs, &width, 1));
  EXPECT_EQ(width, 0x7777);
  VxpEngDeleteFont(turned);
}

}  // namespace
}  // namespace vrax_render_test
