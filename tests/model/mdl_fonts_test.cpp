// Device-font and font-table copies: the persisted record layouts, list order and counts, names
// cut at 31 characters, the first FontTbl option with pairs, and what missing lists, a missing
// image and a failed allocation give.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "common/model/mdl_fonts.h"
#include "common/model/mdl_reader.h"
#include "tests/model/mdl_eval_fixture.h"

namespace {

using eval_test::ModelContext;

// Reads up to the terminating zero, so it relies on the copied names being terminated even when
// they were cut.
std::u16string Name(const WCHAR* name) { return std::u16string(name); }

// The copies come from the library's own allocator, so the smart pointer must release them with
// MdlFree and not with delete.
struct FreeArray {
  void operator()(void* p) const { MdlFree(p); }
};
// The pointer type is T and not T[], so it has no index operator and elements are reached through
// get()[i].
template <typename T>
using Array = std::unique_ptr<T, FreeArray>;

// The id is stored with its low byte first, so 0x01020304 starts with 0x04, and the name follows
// directly at byte 4. The sizes are 4 + 32 * 2 = 68 bytes for a font and 2 * 32 * 2 = 128 for a
// pair. Any change to fields or packing would make records already stored unreadable.
TEST(FontRecords, LayoutIsTheStoredFormat) {
  DeviceFontEntry font{};
  font.fontId = 0x01020304;
  font.name[0] = u'A';
  uint8_t bytes[sizeof font];
  std::memcpy(bytes, &font, sizeof font);
  EXPECT_EQ(bytes[0], 0x04);
  EXPECT_EQ(bytes[3], 0x01);
  EXPECT_EQ(bytes[4], 'A');
  EXPECT_EQ(sizeof(DeviceFontEntry), 68u);
  EXPECT_EQ(sizeof(FontSubstEntry), 128u);
}

TEST(FontCopies, ListsInOrderWithTheirCounts) {
  ModelContext m({
      "*DeviceFonts: IDList { {\"Courier\" 1} {\"Helvetica\" 2} {\"Times\" 3} }",
      "*FontCartridge: IDList { {\"A\" 101} {\"B\" 102} {\"C\" 103} {\"D\" 104} {\"E\" 105} }",
  });
  // Starting at -1, a value no copy returns, shows whether the call wrote the count at all.
  int32_t count = -1;
  Array<DeviceFontEntry> fonts(MdlCopyDeviceFonts(&m.ctx, &count));
  ASSERT_NE(fonts, nullptr);
  ASSERT_EQ(count, 3);
  const char16_t* names[] = {u"Courier", u"Helvetica", u"Times"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(fonts.get()[i].fontId, static_cast<uint32_t>(i + 1));
    EXPECT_EQ(Name(fonts.get()[i].name), names[i]);
  }
  Array<DeviceFontEntry> cartridges(MdlCopyFontCartridges(&m.ctx, &count));
  ASSERT_NE(cartridges, nullptr);
  ASSERT_EQ(count, 5);
  EXPECT_EQ(cartridges.get()[4].fontId, 105u);
  EXPECT_EQ(Name(cartridges.get()[4].name), u"E");
  // The count is optional.
  Array<DeviceFontEntry> again(MdlCopyDeviceFonts(&m.ctx, nullptr));
  EXPECT_NE(again, nullptr);
}

// With an image present, a list that the model does not have is reported as a count of 0 together
// with the null result.
TEST(FontCopies, MissingListGivesNullAndZero) {
  ModelContext m({"*DeviceFonts: IDList { {\"Courier\" 1} {\"Helvetica\" 2} }"});
  int32_t count = -1;
  EXPECT_EQ(MdlCopyFontCartridges(&m.ctx, &count), nullptr);
  EXPECT_EQ(count, 0);
  Array<DeviceFontEntry> fonts(MdlCopyDeviceFonts(&m.ctx, &count));
  EXPECT_EQ(count, 2);
}

// Without an image, or without a context, the calls return before touching the count. A caller
// therefore cannot rely on the count after a null result unless it set the count beforehand.
TEST(FontCopies, NoImageLeavesTheCountAlone) {
  ModelContext m;
  int32_t count = -1;
  EXPECT_EQ(MdlCopyDeviceFonts(&m.ctx, &count), nullptr);
  EXPECT_EQ(MdlCopyFontCartridges(&m.ctx, &count), nullptr);
  EXPECT_EQ(MdlCopyFontTable(&m.ctx, &count), nullptr);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(MdlCopyDeviceFonts(nullptr, &count), nullptr);
  EXPECT_EQ(count, -1);
}

TEST(FontCopies, LongNamesKeepTheirFirst31Characters) {
  // All three names are 40 characters long, so each one passes the limit of 31.
  const std::string forty(40, 'x');
  const std::string face = "Face" + std::string(36, 'f');
  const std::string device = "Dev" + std::string(37, 'd');
  std::string fonts = "*DeviceFonts: IDList { {\"" + forty + "\" 7} }";
  std::string pairs = "*TTFS x IDS_PAPER_A4: IDList { {\"" + face + "\" \"" + device + "\"} }";
  ModelContext m({fonts.c_str(), "*OpenUI *QLX_IDC_EDIT_CHOICE_STAMP: FontTbl",
                  "*QLX_IDC_EDIT_CHOICE_STAMP IDS_PAPER_A4: \"t\"", pairs.c_str(),
                  "*CloseUI: *QLX_IDC_EDIT_CHOICE_STAMP"});
  int32_t count = 0;
  Array<DeviceFontEntry> list(MdlCopyDeviceFonts(&m.ctx, &count));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Name(list.get()[0].name), std::u16string(31, u'x'));
  // The last of the 32 places must hold the terminator.
  EXPECT_EQ(list.get()[0].name[31], 0);
  Array<FontSubstEntry> table(MdlCopyFontTable(&m.ctx, &count));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(count, 1);
  // The cut counts the whole name: 4 + 27 characters here and 3 + 28 below both make 31.
  EXPECT_EQ(Name(table.get()[0].trueTypeFace), u"Face" + std::u16string(27, u'f'));
  EXPECT_EQ(Name(table.get()[0].deviceFont), u"Dev" + std::u16string(28, u'd'));
}

// IDS_PAPER_A4 comes first but has no pairs, so the search moves on to IDS_PAPER_A3 and copies its
// four pairs.
TEST(FontCopies, FontTableFromTheFirstOptionWithPairs) {
  ModelContext m({
      "*OpenUI *QLX_IDC_EDIT_CHOICE_STAMP: FontTbl",
      "*QLX_IDC_EDIT_CHOICE_STAMP IDS_PAPER_A4: \"none\"",
      "*QLX_IDC_EDIT_CHOICE_STAMP IDS_PAPER_A3: \"four\"",
      "*TTFS x IDS_PAPER_A3: IDList { {\"Arial\" \"Helvetica\"} {\"Times New Roman\" \"Times\"} "
      "{\"Courier New\" \"Courier\"} {\"Wingdings\" \"Symbol\"} }",
      "*CloseUI: *QLX_IDC_EDIT_CHOICE_STAMP",
  });
  int32_t count = -1;
  Array<FontSubstEntry> table(MdlCopyFontTable(&m.ctx, &count));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(Name(table.get()[0].trueTypeFace), u"Arial");
  EXPECT_EQ(Name(table.get()[0].deviceFont), u"Helvetica");
  EXPECT_EQ(Name(table.get()[3].trueTypeFace), u"Wingdings");
  EXPECT_EQ(Name(table.get()[3].deviceFont), u"Symbol");
}

// The search goes through the options of one feature but not on to the next, so the pair in the
// second FontTbl feature is not found. Unlike the device font lists, a table that is not found
// leaves the count as it was.
TEST(FontCopies, OnlyTheFirstFontTableFeatureIsSearched) {
  ModelContext m({
      "*OpenUI *QLX_IDC_EDIT_CHOICE_STAMP: FontTbl",
      "*QLX_IDC_EDIT_CHOICE_STAMP IDS_PAPER_A4: \"none\"",
      "*CloseUI: *QLX_IDC_EDIT_CHOICE_STAMP",
      "*OpenUI *QLX_RADIOLIST_17: FontTbl",
      "*QLX_RADIOLIST_17 IDC_TTFONT_SUBSTITUTE: \"Substitute\"",
      "*TTFS *QLX_RADIOLIST_17 IDC_TTFONT_SUBSTITUTE: IDList { {\"Arial\" \"Helvetica\"} }",
      "*CloseUI: *QLX_RADIOLIST_17",
  });
  int32_t count = -1;
  EXPECT_EQ(MdlCopyFontTable(&m.ctx, &count), nullptr);
  EXPECT_EQ(count, -1);
  ModelContext none({"*DeviceFonts: IDList { {\"Courier\" 1} }"});
  EXPECT_EQ(MdlCopyFontTable(&none.ctx, &count), nullptr);
  EXPECT_EQ(count, -1);
}

TEST(FontCopies, OutOfMemory) {
  ModelContext m({
      "*DeviceFonts: IDList { {\"Courier\" 1} }",
      "*OpenUI *QLX_IDC_EDIT_CHOICE_STAMP: FontTbl",
      "*QLX_IDC_EDIT_CHOICE_STAMP IDS_PAPER_A4: \"t\"",
      "*TTFS x IDS_PAPER_A4: IDList { {\"Arial\" \"Helvetica\"} }",
      "*CloseUI: *QLX_IDC_EDIT_CHOICE_STAMP",
  });
  int32_t count = -1;
  // Set only after the model is built, because building it allocates too. The failure stays in
  // force for both copies below.
  MdlTestFailAllocAfter(0);
  EXPECT_EQ(MdlCopyDeviceFonts(&m.ctx, &count), nullptr);
  // The two copies differ when memory runs out: the device font copy has already set the count to
  // 0, while the font table copy leaves it alone.
  EXPECT_EQ(count, 0);
  count = -1;
  EXPECT_EQ(MdlCopyFontTable(&m.ctx, &count), nullptr);
  EXPECT_EQ(count, -1);
  // Turns the failure off again; otherwise allocations in later tests of the same process would
  // fail too.
  MdlTestFailAllocAfter(-1);
}

TEST(FontCopies, SampleModel) {
  std::ifstream in(std::string(VRAX_SOURCE_DIR) + "/data/QX19M170.VMD", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string bytes = text.str();
  // A file that could not be opened reads as empty text, so this stops the test before the counts
  // below fail for a less clear reason.
  ASSERT_FALSE(bytes.empty());
  ModelContext m;
  // The steps build on each other: the text is parsed, the parse state is built into an image, and
  // the image is relocated before its lists can be read.
  ModelImage* image = MdlRelocateImage(
      MdlBuildImage(MdlParseModelBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()))));
  ASSERT_NE(image, nullptr);
  m.ctx.modelImage = image;
  int32_t count = 0;
  Array<DeviceFontEntry> fonts(MdlCopyDeviceFonts(&m.ctx, &count));
  EXPECT_EQ(count, 4);
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(Name(fonts.get()[3].name), u"Symbol");
  Array<DeviceFontEntry> cartridges(MdlCopyFontCartridges(&m.ctx, &count));
  EXPECT_EQ(count, 2);
  ASSERT_NE(cartridges, nullptr);
  EXPECT_EQ(cartridges.get()[1].fontId, 102u);
  Array<FontSubstEntry> table(MdlCopyFontTable(&m.ctx, &count));
  EXPECT_EQ(count, 3);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Name(table.get()[2].deviceFont), u"Courier");
  // The context must let go of the image before it is freed, or it would keep a dangling pointer.
  // The copied arrays are separate memory and are released only after this, when they go out of
  // scope.
  m.ctx.modelImage = nullptr;
  MdlFreeImage(image);
}

}  // namespace
