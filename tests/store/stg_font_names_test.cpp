// Font names of the current settings: numbering over device then option fonts, bounded and
// terminated copies, exact face matching with the first device font as the fallback, the kept
// table of the first substitution install, and the default face per resource language.
#include "common/store/stg_font_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_fonts.h"
#include "common/store/env_memory.h"
#include "tests/store/context_fixture.h"

namespace {

using env_test::OpenContextTest;

// 32 characters: fills the name field with no terminator.
constexpr char16_t kLongName[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";
static_assert(sizeof kLongName / sizeof(char16_t) == kStgFontNameChars + 1);

void CopyField(WCHAR* field, const std::u16string& name) {
  for (size_t i = 0; i < name.size() && i < static_cast<size_t>(kMdlFontNameChars); ++i) {
    field[i] = name[i];
  }
}

class FontNamesTest : public OpenContextTest {
 protected:
  // Attaches a font list as the settings' list item with its count item.
  void PutFonts(uint32_t list_item, uint32_t count_item, std::vector<std::u16string> names,
                int32_t count) {
    auto* block = static_cast<DeviceFontEntry*>(
        EnvAllocZeroed(static_cast<int32_t>(names.size() * sizeof(DeviceFontEntry))));
    ASSERT_TRUE(block || names.empty());
    for (size_t i = 0; i < names.size(); ++i) {
      block[i].fontId = 0xFFFFFFFF;  // a name without terminator would run into it
      CopyField(block[i].name, names[i]);
    }
    ItmSetValue(ctx_, list_item, block ? ItmAttachFontBuffer(ctx_, block) : 0);
    ItmSetValue(ctx_, count_item, static_cast<uint64_t>(count));
  }
  FontSubstEntry* Pairs(std::vector<std::pair<std::u16string, std::u16string>> pairs) {
    auto* list = static_cast<FontSubstEntry*>(
        EnvAllocZeroed(static_cast<int32_t>(pairs.size() * sizeof(FontSubstEntry))));
    for (size_t i = 0; i < pairs.size(); ++i) {
      CopyField(list[i].trueTypeFace, pairs[i].first);
      CopyField(list[i].deviceFont, pairs[i].second);
    }
    return list;
  }
  std::u16string Name(int32_t i, size_t capacity = 64) {
    std::vector<WCHAR> buffer(capacity, u'#');
    StgGetFontName(ctx_, i, buffer.data(), capacity);
    return buffer.data();
  }
  std::u16string Subst(const WCHAR* face) {
    WCHAR buffer[64] = {};
    StgFindFontSubst(ctx_, face, buffer, 64);
    return buffer;
  }
};

TEST_F(FontNamesTest, DeviceFontsThenOptionFonts) {
  PutFonts(kItmId_vdmDeviceFont, kItmId_vdmDeviceFontNum, {u"Courier", u"Helvetica", u"Times"}, 3);
  PutFonts(kItmId_vdmOptionFont, kItmId_vdmOptionFontNum, {u"Barcode 3of9", kLongName}, 2);
  EXPECT_EQ(StgGetFontNameCount(ctx_), 5);
  const struct {
    int32_t index;
    std::u16string name;
  } kCases[] = {
      {0, u"Courier"}, {2, u"Times"}, {3, u"Barcode 3of9"},
      {4, kLongName},  // whole and terminated, not running into the next entry
      {5, u""},        {-1, u""},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.index);
    EXPECT_EQ(Name(k.index), k.name);
  }
  // A short buffer gets a cut, terminated name.
  EXPECT_EQ(Name(1, 5), u"Helv");
}

// A count beyond the block reads only the block; a negative count counts 0.
TEST_F(FontNamesTest, CountsBoundedByTheirBlocks) {
  PutFonts(kItmId_vdmDeviceFont, kItmId_vdmDeviceFontNum, {u"Courier"}, 4);
  PutFonts(kItmId_vdmOptionFont, kItmId_vdmOptionFontNum, {u"OCR-B"}, 1);
  EXPECT_EQ(Name(0), u"Courier");
  EXPECT_EQ(Name(1), u"");  // counted, but beyond the block
  EXPECT_EQ(Name(4), u"OCR-B");
  ItmSetValue(ctx_, kItmId_vdmDeviceFontNum, static_cast<uint16_t>(-2));
  EXPECT_EQ(StgGetFontNameCount(ctx_), 1);
  EXPECT_EQ(Name(0), u"OCR-B");
}

TEST_F(FontNamesTest, SubstitutionMatchesWholeFaceWithCase) {
  PutFonts(kItmId_vdmDeviceFont, kItmId_vdmDeviceFontNum, {u"Courier", u"Helvetica", u"Times"}, 3);
  StgSetFontSubstList(ctx_, 3,
                      Pairs({{u"Arial", u"Helvetica"},
                             {u"Times New Roman", u"Times"},
                             {u"Arial", u"Courier"}}));
  const struct {
    const WCHAR* face;
    std::u16string device;
  } kCases[] = {
      {u"Arial", u"Helvetica"},  // the first pair wins
      {u"Times New Roman", u"Times"},
      {u"arial", u"Courier"},  // case counts: falls back to font 0
      {u"Times", u"Courier"},  // a prefix of a face is not the face
      {u"Arial Black", u"Courier"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(std::string(k.face, k.face + std::u16string(k.face).size()));
    EXPECT_EQ(Subst(k.face), k.device);
  }
  // Without any font the fallback is the empty text.
  PutFonts(kItmId_vdmDeviceFont, kItmId_vdmDeviceFontNum, {}, 0);
  PutFonts(kItmId_vdmOptionFont, kItmId_vdmOptionFontNum, {}, 0);
  EXPECT_EQ(Subst(u"Courier New"), u"");
}

// The first install keeps the table the settings held (the settings stack settles it); later
// installs replace only what an install put there.
TEST_F(FontNamesTest, FirstInstallKeepsTheOriginalTable) {
  PutFonts(kItmId_vdmDeviceFont, kItmId_vdmDeviceFontNum, {u"Courier", u"Times"}, 2);
  uint32_t original = ItmAttachFontBuffer(ctx_, Pairs({{u"Arial", u"Courier"}}));
  ASSERT_NE(original, 0u);
  ItmSetValue(ctx_, kItmId_vdmFontTable, original);
  ItmSetValue(ctx_, kItmId_vdmFontTableNum, 1);

  StgSetFontSubstList(ctx_, 1, Pairs({{u"Arial", u"Times"}}));
  EXPECT_EQ(ItmGetReplacedFontTable(ctx_), original);
  EXPECT_EQ(ctx_->work->fontSubstCount, 1);
  EXPECT_NE(ItmGetFontBuffer(ctx_, original), nullptr) << "the kept table is not freed";
  EXPECT_EQ(Subst(u"Arial"), u"Times");

  StgSetFontSubstList(ctx_, 2, Pairs({{u"Arial", u"Courier"}, {u"Symbol", u"Times"}}));
  EXPECT_EQ(ItmGetReplacedFontTable(ctx_), original);  // kept once
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmFontTableNum, nullptr), 2u);
  EXPECT_EQ(Subst(u"Symbol"), u"Times");
}

TEST_F(FontNamesTest, DefaultFacePerResourceLanguage) {
  const struct {
    uint64_t language;
    std::u16string face;
  } kCases[] = {
      {1, u"Arial"},                                                        // us
      {0, u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF"},                  // jp
  };
  for (const auto& k : kCases) {
    ItmSetValue(ctx_, kItmId_vdmLanguageID, k.language);
    WCHAR face[kStgFontNameChars] = {};
    StgGetDefaultFontName(ctx_, face, kStgFontNameChars);
    EXPECT_EQ(std::u16string(face), k.face) << k.language;
  }
}

}  // namespace
