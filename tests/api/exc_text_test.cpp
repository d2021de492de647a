// The settings session's texts: the growable buffer, own-list values and model values
// (feature node lookup, the four kinds, scale words, limits, quoted strings).
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_image.h"
#include "exclude/exc_pjl.h"
#include "tests/api/exc_fixture.h"
#include "tests/model/mdl_image_test_util.h"

namespace exc_test {
namespace {

const PjlVariable* Row(const char* name) {
  const PjlRuleTable* table = MdlGetOptionRuleTable(nullptr);
  for (uint64_t i = 0; i < table->count; ++i) {
    if (std::strcmp(table->rows[i].name, name) == 0) return &table->rows[i];
  }
  ADD_FAILURE() << name;
  return nullptr;
}

// ---- The buffer ----

TEST(ExcText, GrowingPastAStepKeepsTheFirstLine) {
  ScopedText t;
  ASSERT_EQ(t.t.capacity, kExcTextStep);
  const std::string first = "@PJL SET TRAY = TRAY1 \r\n";
  ASSERT_EQ(ExcTextAppend(&t.t, first.c_str()), 0);
  const std::string filler(5000, 'x');
  ASSERT_EQ(ExcTextAppend(&t.t, filler.c_str()), 0);
  EXPECT_EQ(t.t.length, static_cast<int32_t>(first.size() + filler.size()));
  EXPECT_EQ(t.t.capacity, 2 * kExcTextStep);
  EXPECT_EQ(t.str().substr(0, first.size()), first);
  EXPECT_EQ(t.t.text[t.t.length], '\0');  // written, not counted
  // A request of several steps at once grows by whole steps.
  ASSERT_EQ(ExcTextReserve(&t.t, 3 * kExcTextStep), 0);
  EXPECT_EQ(t.t.capacity % kExcTextStep, 0);
  EXPECT_GE(t.t.capacity, t.t.length + 3 * kExcTextStep);
  EXPECT_EQ(t.str().substr(0, first.size()), first);
}

TEST(ExcText, ARequestBeyond32BitsLeavesTheTextAsItWas) {
  ScopedText t;
  ASSERT_EQ(ExcTextAppend(&t.t, "kept"), 0);
  const char* block = t.t.text;
  EXPECT_EQ(ExcTextReserve(&t.t, INT32_MAX), -1);
  EXPECT_EQ(ExcTextReserve(&t.t, -1), -1);
  EXPECT_EQ(t.t.text, block);
  EXPECT_EQ(t.t.capacity, kExcTextStep);
  EXPECT_EQ(t.str(), "kept");
}

TEST(ExcText, AppendCharCountsTheByteEvenANul) {
  ScopedText t;
  ASSERT_EQ(ExcTextAppendChar(&t.t, 'a'), 0);
  ASSERT_EQ(ExcTextAppendChar(&t.t, '\0'), 0);
  EXPECT_EQ(t.t.length, 2);
  // Filling exactly to the step, then one more byte, grows once.
  ExcText u{};
  ASSERT_EQ(ExcTextInit(&u), 0);
  for (int i = 0; i < kExcTextStep; ++i) ASSERT_EQ(ExcTextAppendChar(&u, 'y'), 0);
  EXPECT_EQ(u.capacity, kExcTextStep);
  ASSERT_EQ(ExcTextAppendChar(&u, 'z'), 0);
  EXPECT_EQ(u.capacity, 2 * kExcTextStep);
  EXPECT_EQ(u.text[kExcTextStep], 'z');
  ExcTextFree(&u);
  EXPECT_EQ(u.text, nullptr);
}

// ---- Own values ----

TEST_F(ExcSessionTest, OwnValuesFollowTheListAndTheSessionsSlots) {
  const PjlVariable* collate = Row("COLLATE");
  const PjlVariable* duplex = Row("DUPLEX");
  ASSERT_TRUE(collate && duplex);
  struct Case {
    const PjlVariable* var;
    uint64_t value;
    int sort_slot;  // -1: vdmFuncSelectSort not held
    const char* want;  // null: no text
  };
  const Case cases[] = {
      {collate, 1, -1, "SORT"},
      {collate, 6, 1, "ROTATEALL"},
      {collate, 0, 0, "OFF"},       // the off entry matches any value...
      {collate, 0, 1, nullptr},     // ...but its linked setting must agree with the slot
      {collate, 1, 0, "OFF"},       // SORT needs vdmFuncSelectSort = 1: the off entry speaks
      {collate, 0xFFFFFFFF00000001, -1, "SORT"},  // compared as the item's 32 bits
      {duplex, 1, -1, "ON"},
      {duplex, 7, -1, nullptr},     // no such value, no off entry
  };
  for (const Case& c : cases) {
    s_.slotSet[kExcIdFuncSelectSort - 1] = c.sort_slot >= 0;
    s_.slotValue[kExcIdFuncSelectSort - 1] = c.sort_slot;
    char buffer[32] = {};
    int32_t needed = ExcFormatOwnValue(c.var, c.value, sizeof buffer, buffer, &s_);
    SCOPED_TRACE(std::string(c.var->name) + " " + std::to_string(c.value));
    if (c.want == nullptr) {
      EXPECT_EQ(needed, 0);
    } else {
      EXPECT_EQ(needed, static_cast<int32_t>(std::strlen(c.want) + 1));
      EXPECT_STREQ(buffer, c.want);
    }
  }
  // Without a session the slots are not checked.
  s_.slotSet[kExcIdFuncSelectSort - 1] = 1;
  s_.slotValue[kExcIdFuncSelectSort - 1] = 1;
  char off[8] = {};
  EXPECT_EQ(ExcFormatOwnValue(collate, 0, sizeof off, off, nullptr), 4);
  EXPECT_STREQ(off, "OFF");
}

TEST(ExcOwnValue, ASmallBufferGetsTheSizeAndNoBytes) {
  char buffer[4] = {'#', '#', '#', '#'};
  const PjlVariable* paper = Row("PAPER");
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(ExcFormatOwnValue(paper, 6, sizeof buffer, buffer, nullptr), 11);  // HALFLETTER
  EXPECT_EQ(std::string(buffer, 4), "####");
}

TEST(ExcOwnValue, ParsingTakesTheFirstEntryOfTheName) {
  struct Case {
    const char* var;
    const char* text;
    int result;
    uint64_t value;
  };
  const Case cases[] = {
      {"PAPER", "CUSTOM", 0, 256},     // the first of ten CUSTOM entries
      {"COLLATE", "OFF", 0, 0},
      {"TRAY", "TRAY4", 0, 256},
      {"COLLATE", "sort", -1, 0},      // names are compared byte for byte
      {"COLLATE", "", -1, 0},
      {"DUPLEX", "ONX", -1, 0},
  };
  for (const Case& c : cases) {
    uint64_t value = 12345;
    EXPECT_EQ(ExcParseOwnValue(nullptr, Row(c.var), c.text, &value), c.result) << c.var << c.text;
    if (c.result == 0) {
      EXPECT_EQ(value, c.value) << c.var << c.text;
    }
  }
}

TEST(ExcOwnValue, QuotableTextRefusesBytesThatEndTheQuoteOrTheLine) {
  EXPECT_EQ(ExcIsQuotableText("CONFIDENTIAL Copy 1"), 1);
  EXPECT_EQ(ExcIsQuotableText("\xE5\xA4\xA7"), 1);  // ANSI bytes above 0x7F pass
  for (const char* bad : {"A\r\n@PJL SET COPIES = 9", "A\"B", "A\nB", "\x1B%-12345X", "A\x7F"}) {
    EXPECT_EQ(ExcIsQuotableText(bad), 0) << bad;
  }
}

// ---- Model values, on a small model of our own ----

// Compiles text and lends it to the session's context for the test.
class ExcModelTest : public ExcSessionTest {
 protected:
  void Use(const std::string& text) {
    image_ = mdl_image_test::Build("*FileVersion: 7.60\n" + text);
    ASSERT_NE(image_, nullptr);
    MdlRelocateImage(image_.get());
    saved_ = s_.context->modelImage;
    s_.context->modelImage = image_.get();
  }
  void TearDown() override {
    if (saved_ != nullptr) s_.context->modelImage = saved_;
    ExcSessionTest::TearDown();
  }
  const FeatureNode* Node(uint32_t item) { return ExcFindFeatureNode(s_.context, item, 0); }
  std::string Format(uint32_t item, uint64_t value, uint64_t type) {
    char buffer[256] = {};
    int32_t needed =
        ExcFormatModelValue(s_.context, Node(item), value, type, sizeof buffer, buffer);
    if (needed == 0) return "<none>";
    EXPECT_EQ(needed, static_cast<int32_t>(std::strlen(buffer) + 1));
    return buffer;
  }
  // The parsed value, or -1 for a refusal.
  int64_t Parse(uint32_t item, const char* text, uint64_t type) {
    uint64_t value = 0;
    if (ExcParseModelValue(s_.context, Node(item), type, text, &value) != 0) return -1;
    return static_cast<int64_t>(value);
  }

  mdl_image_test::ImagePtr image_;
  ModelImage* saved_ = nullptr;
};

const std::string kNumbers =
    // COPIES: minimum 1, maximum 999, scale a = 2, b = 3.
    "*OpenUI *QLX_IDC_PRESET_EDIT_COPIES: Numeric\n"
    "*NumericValue: 0 \"3 1 1 999 1 10 2 3\"\n"
    "*OptionCommand: { \"@PJL SET COPIES = \" \" <0D><0A>\" }\n"
    "*CloseUI: *QLX_IDC_PRESET_EDIT_COPIES\n"
    // A margin: written at the output resolution.
    "*OpenUI *QLX_IDC_EDIT_EDIT_MARGINODD: Numeric\n"
    "*NumericValue: 0 \"0 0 0 5000 1 10 1 1\"\n"
    "*CloseUI: *QLX_IDC_EDIT_EDIT_MARGINODD\n"
    // Scale words omitted: 0.
    "*OpenUI *QLX_IDC_STAMP_CHAR_EDIT_WMANGLE: Numeric\n"
    "*NumericValue: 0 \"0 0 0 360\"\n"
    "*CloseUI: *QLX_IDC_STAMP_CHAR_EDIT_WMANGLE\n"
    // A large scale, to show the product is not cut to 32 bits.
    "*OpenUI *QLX_IDC_STAMP_CHAR_EDIT_WMFONTPOINT: Numeric\n"
    "*NumericValue: 0 \"0 0 0 2000000000 1 10 60000 1\"\n"
    "*CloseUI: *QLX_IDC_STAMP_CHAR_EDIT_WMFONTPOINT\n"
    // No value record at all.
    "*OpenUI *QLX_IDC_STAMP_CHAR_EDIT_WMDENSITY: Numeric\n"
    "*CloseUI: *QLX_IDC_STAMP_CHAR_EDIT_WMDENSITY\n";

TEST_F(ExcModelTest, NumbersAreScaledBothWaysIn64Bits) {
  Use(kNumbers);
  if (HasFatalFailure()) return;
  ItmSetValue(s_.context, kItmId_vdmDstResolutionW, 600);
  ASSERT_EQ(ItmGetValue(s_.context, kItmId_vdmDstResolutionW, nullptr), 600u);
  struct Case {
    uint32_t item;
    uint64_t value;
    const char* text;
  };
  const Case formats[] = {
      {kItmId_dmCopies, 9, "6"},            // 9 x 2 / 3
      {kItmId_dmCopies, 1, "1"},            // 2 / 3 rounds to 0, and 0 becomes 1
      {kItmId_dmCopies, 0, "0"},
      {kItmId_dmCopies, static_cast<uint64_t>(-3), "-2"},
      {kItmId_vdmMarginOdd, 1200, "600"},   // 1200 x 1 x 600 / (1 x 1200)
      {kItmId_wdmWmAngle, 0, "0"},          // zero needs no scale
      {kItmId_wdmWmAngle, 5, "<none>"},     // zero scale word: no text, no division
      {kItmId_wdmWmFontPoint, 100000, "6000000000"},
      {kItmId_wdmWmDensity, 77, "0"},       // no value record
  };
  for (const Case& c : formats) {
    EXPECT_EQ(Format(c.item, c.value, kPjlTypeNumeric), c.text) << c.item << " " << c.value;
  }
}

TEST_F(ExcModelTest, NumbersFromALineAreCheckedAgainstTheLimits) {
  int32_t probe = 0;
  if (!ExcParseDecimal("7", &probe)) FAIL() << "needs the decimal parser";
  Use(kNumbers);
  if (HasFatalFailure()) return;
  ItmSetValue(s_.context, kItmId_vdmDstResolutionW, 600);
  struct Case {
    uint32_t item;
    const char* text;
    int64_t want;  // -1 refused
  };
  const Case cases[] = {
      {kItmId_dmCopies, "6", 9},            // 6 x 3 / 2
      {kItmId_dmCopies, "666", 999},
      {kItmId_dmCopies, "667", -1},         // 1000 is past the maximum
      {kItmId_dmCopies, "999999999", -1},
      {kItmId_dmCopies, "99999999999", -1}, // not a 32-bit number
      {kItmId_dmCopies, "0", -1},           // below the minimum
      {kItmId_dmCopies, "-5", -1},
      {kItmId_dmCopies, "2x", -1},
      {kItmId_dmCopies, "", -1},
      {kItmId_vdmMarginOdd, "600", 1200},   // 600 x 1 x 1200 / (1 x 600)
      {kItmId_wdmWmAngle, "5", -1},         // zero scale word
      {kItmId_wdmWmDensity, "77", 77},      // no value record: no scale, no limits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parse(c.item, c.text, kPjlTypeNumeric), c.want) << c.item << " " << c.text;
  }
}

TEST_F(ExcModelTest, AMarginWithoutAnOutputResolutionIsRefused) {
  Use(kNumbers);
  if (HasFatalFailure()) return;
  ItmSetValue(s_.context, kItmId_vdmDstResolutionW, 0);
  EXPECT_EQ(Parse(kItmId_vdmMarginOdd, "600", kPjlTypeNumeric), -1);
  EXPECT_EQ(Format(kItmId_vdmMarginOdd, 1200, kPjlTypeNumeric), "<none>");
}

TEST_F(ExcModelTest, ListsAndTwoStatesByTheirNames) {
  Use("*OpenUI *QLX_IDC_STAMP_CHAR_CHOICE_WMPOSI: PickOne\n"
      "*QLX_IDC_STAMP_CHAR_CHOICE_WMPOSI IDS_WMPOSI_0: \"CENTER\"\n"
      "*QLX_IDC_STAMP_CHAR_CHOICE_WMPOSI IDS_WMPOSI_1: \"TOPLEFT\"\n"
      "*DefaultQLX_IDC_STAMP_CHAR_CHOICE_WMPOSI: IDS_WMPOSI_0\n"
      "*CloseUI: *QLX_IDC_STAMP_CHAR_CHOICE_WMPOSI\n"
      "*OpenUI *QLX_IDC_STAMP_CHAR_CHOICE_WMPAGE: Boolean\n"
      "*QLX_IDC_STAMP_CHAR_CHOICE_WMPAGE True: \"ON\"\n"
      "*QLX_IDC_STAMP_CHAR_CHOICE_WMPAGE False: \"OFF\"\n"
      "*CloseUI: *QLX_IDC_STAMP_CHAR_CHOICE_WMPAGE\n");
  if (HasFatalFailure()) return;
  const uint16_t topleft = ItmFindOptionByName("IDS_WMPOSI_1")->optionId;
  EXPECT_EQ(Format(kItmId_wdmWmPosi, topleft, kPjlTypeList), "TOPLEFT");
  EXPECT_EQ(Format(kItmId_wdmWmPosi, 0x10000u | topleft, kPjlTypeList), "TOPLEFT");  // low 16 bits
  EXPECT_EQ(Format(kItmId_wdmWmPosi, 7, kPjlTypeList), "<none>");
  EXPECT_EQ(Parse(kItmId_wdmWmPosi, "TOPLEFT", kPjlTypeList), topleft);
  EXPECT_EQ(Parse(kItmId_wdmWmPosi, "topleft", kPjlTypeList), -1);
  EXPECT_EQ(Format(kItmId_wdmWmPage, 1, kPjlTypeTwoState), "ON");
  EXPECT_EQ(Format(kItmId_wdmWmPage, 0, kPjlTypeTwoState), "OFF");
  EXPECT_EQ(Parse(kItmId_wdmWmPage, "ON", kPjlTypeTwoState), 1);
  EXPECT_EQ(Parse(kItmId_wdmWmPage, "OFF", kPjlTypeTwoState), 0);
  EXPECT_EQ(Parse(kItmId_wdmWmPage, "MAYBE", kPjlTypeTwoState), -1);
  // A kind asked of a feature of another kind reads no record of the wrong layout.
  EXPECT_EQ(Format(kItmId_wdmWmPage, 1, kPjlTypeList), "<none>");
  EXPECT_EQ(Format(kItmId_wdmWmPosi, 1, kPjlTypeTwoState), "<none>");
  EXPECT_EQ(Format(kItmId_wdmWmPosi, 1, kPjlTypeNumeric), "0");
}

TEST_F(ExcModelTest, StringValuesAreQuotedAndNeverEndTheLine) {
  Use("*OpenUI *QLX_IDC_STAMP_CHAR_EDIT_WMCHAR: String\n"
      "*StringValue: 32 ASCII\n"
      "*CloseUI: *QLX_IDC_STAMP_CHAR_EDIT_WMCHAR\n");
  if (HasFatalFailure()) return;
  auto stored = [&](const char* text) {
    char block[64] = {};
    std::strncpy(block, text, sizeof block - 1);
    ItmSetValue(s_.context, kItmId_wdmWmChar, reinterpret_cast<uintptr_t>(block));
    return Format(kItmId_wdmWmChar, ItmGetShownValue(s_.context, kItmId_wdmWmChar, nullptr),
                  kPjlTypeString);
  };
  EXPECT_EQ(stored("SECRET COPY"), "\"SECRET COPY\"");
  EXPECT_EQ(stored(""), "<none>");
  EXPECT_EQ(stored("A\r\n@PJL SET COPIES = 99"), "<none>");
  EXPECT_EQ(stored("say \"hi\""), "<none>");
  EXPECT_EQ(stored("\x1B%-12345X"), "<none>");
  // A parsed string value is the text itself.
  const char* text = "\"ABC\"";
  uint64_t value = 0;
  ASSERT_EQ(ExcParseModelValue(s_.context, Node(kItmId_wdmWmChar), kPjlTypeString, text, &value), 0);
  EXPECT_EQ(value, reinterpret_cast<uintptr_t>(text));
  EXPECT_EQ(Format(kItmId_wdmWmChar, reinterpret_cast<uintptr_t>("plain"), kPjlTypeString),
            "\"plain\"");
}

TEST_F(ExcModelTest, TheFeatureNodePrefersTheVariantWithACommandPair) {
  Use("*OpenUI *QLX_IDC_PRESET_EDIT_COPIES: Numeric\n"
      "*NumericValue: 0 \"3 1 1 999 1 10 1 1\"\n"
      "*CloseUI: *QLX_IDC_PRESET_EDIT_COPIES\n"
      "*OpenUI *QLX_IDC_PRESET_EDIT_COPIES 2: Numeric\n"
      "*CloseUI: *QLX_IDC_PRESET_EDIT_COPIES\n"
      "*OpenUI *QLX_IDC_PRESET_EDIT_COPIES 2: Numeric\n"
      "*OptionCommand: { \"@PJL SET COPIES = \" \" <0D><0A>\" }\n"
      "*CloseUI: *QLX_IDC_PRESET_EDIT_COPIES\n"
      "*OpenUI *QLX_IDC_PRESET_EDIT_COPIES 3: Numeric\n"
      "*CloseUI: *QLX_IDC_PRESET_EDIT_COPIES\n"
      "*OpenUI *QLX_IDC_PRESET_EDIT_COPIES 3: Numeric\n"
      "*CloseUI: *QLX_IDC_PRESET_EDIT_COPIES\n");
  if (HasFatalFailure()) return;
  // The nodes of the item in list order.
  std::vector<const FeatureNode*> nodes;
  for (const FeatureNode* n = image_->header.features; n != nullptr;) {
    ImgFeature f = MdlImgRead<ImgFeature>(n);
    if (f.itemId == kItmId_dmCopies) nodes.push_back(n);
    n = reinterpret_cast<const FeatureNode*>(static_cast<uintptr_t>(f.next));
  }
  // The image lists them last declared first: bases 3, 3, 2, 2 (with the pair), 0.
  ASSERT_EQ(nodes.size(), 5u);
  std::vector<int> bases;
  for (const FeatureNode* n : nodes) bases.push_back(MdlImgRead<ImgFeature>(n).baseId);
  ASSERT_EQ(bases, (std::vector<int>{3, 3, 2, 2, 0}));
  ASSERT_NE(MdlImgRead<ImgFeature>(nodes[3]).command, 0u);
  EXPECT_EQ(ExcFindFeatureNode(s_.context, kItmId_dmCopies, 0), nodes[4]);
  EXPECT_EQ(ExcFindFeatureNode(s_.context, kItmId_dmCopies, 2), nodes[3]);  // has the pair
  EXPECT_EQ(ExcFindFeatureNode(s_.context, kItmId_dmCopies, 3), nodes[1]);  // the last of 3
  EXPECT_EQ(ExcFindFeatureNode(s_.context, kItmId_dmCopies, 9), nodes[0]);  // the item's first
  EXPECT_EQ(ExcFindFeatureNode(s_.context, kItmId_dmCopies + 0x10000, 2), nodes[3]);
  EXPECT_EQ(ExcFindFeatureNode(s_.context, kItmId_vdmMarginOdd, 0), nullptr);
  EXPECT_EQ(ExcFindFeatureNode(nullptr, kItmId_dmCopies, 0), nullptr);
}

}  // namespace
}  // namespace exc_test
