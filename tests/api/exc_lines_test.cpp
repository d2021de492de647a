// The settings session's lines: the standard line, the configuration text of the set slots,
// the FORCEFEED line, the change list, the rewritten base and the watermark command lines.
#include <cstring>
#include <string>

#include "common/base/context.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_image.h"
#include "exclude/exc_engine.h"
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

// The line syntax and the lookups come from the vocabulary; these tests need them working.
bool VocabularyReady() {
  char name[kExcTokenBuffer] = {};
  char value[kExcTokenBuffer] = {};
  return ExcParseSetLine("@PJL SET A = B \r\n", name, value) > 0 &&
         ExcFindVariableById(nullptr, kExcIdSortType, kPjlKindCommand) != nullptr &&
         ExcMapSlotId(kExcIdFuncSelectSort) == kExcIdSortType;
}
#define NEED_VOCABULARY() \
  if (!VocabularyReady()) FAIL() << "needs the line syntax and the variable lookup"

std::string Line(const std::string& name, const std::string& value) {
  return "@PJL SET " + name + " = " + value + " \r\n";
}

TEST(ExcLines, TheStandardLine) {
  ScopedText t;
  ExcEmitSetLine(&t.t, "COPIES", "2");
  EXPECT_EQ(t.str(), "@PJL SET COPIES = 2 \r\n");
  ExcEmitSetLine(&t.t, nullptr, "2");
  EXPECT_EQ(t.str(), "@PJL SET COPIES = 2 \r\n");
}

TEST_F(ExcSessionTest, NoSetSlotGivesJustTheNul) {
  ScopedText t;
  ASSERT_EQ(ExcEmitAllLines(&t.t, &s_), 0);
  EXPECT_EQ(t.t.length, 1);
  EXPECT_EQ(t.t.text[0], '\0');
  // A session without slots has no configuration.
  ExcSession bare{};
  EXPECT_EQ(ExcEmitAllLines(&t.t, &bare), -1);
  EXPECT_EQ(ExcEmitAllLines(&t.t, nullptr), -1);
}

TEST_F(ExcSessionTest, OwnListLinesAreTakenBackWhenTheValueHasNoName) {
  ScopedText t;
  ExcEmitListLine(&t.t, &s_, Row("DUPLEX"), 1);
  EXPECT_EQ(t.str(), Line("DUPLEX", "ON"));
  ExcEmitListLine(&t.t, &s_, Row("DUPLEX"), 7);
  ExcEmitListLine(&t.t, &s_, Row("TRAY"), 999);
  EXPECT_EQ(t.str(), Line("DUPLEX", "ON"));
  EXPECT_EQ(t.t.text[t.t.length], '\0');
}

TEST_F(ExcSessionTest, AValueFormattedAcrossTheStepBoundaryGrowsTheText) {
  // Each fill leaves less room than the name or the value needs, so the formatter is asked
  // again after the text grew.
  for (int32_t room : {1, 2, 5, 12, 14, 20}) {
    ScopedText t;
    const std::string fill(kExcTextStep - room, '.');
    ASSERT_EQ(ExcTextAppend(&t.t, fill.c_str()), 0);
    ExcEmitListLine(&t.t, &s_, Row("PAPER"), 6);
    EXPECT_EQ(t.str(), fill + Line("PAPER", "HALFLETTER")) << room;
    EXPECT_EQ(t.t.text[t.t.length], '\0');
  }
}

TEST_F(ExcSessionTest, ASetSortSlotWritesCollateOnce) {
  NEED_VOCABULARY();
  // vdmFuncSelectSort alone: COLLATE is written from its own, unset slot (0: OFF, which agrees
  // with vdmFuncSelectSort = 0).
  HoldSlot(kExcIdFuncSelectSort, 0);
  {
    ScopedText t;
    ASSERT_EQ(ExcEmitAllLines(&t.t, &s_), 0);
    EXPECT_EQ(t.str(), Line("COLLATE", "OFF") + std::string(1, '\0'));
  }
  // Both set: one line, in item order after the lower ids.
  HoldSlot(kExcIdFuncSelectSort, 1);
  HoldSlot(kExcIdSortType, 1);
  HoldSlot(kItmId_dmDefaultSource, 1);
  HoldSlot(kItmId_vdmOutPaperSize, 9);
  ScopedText t;
  ASSERT_EQ(ExcEmitAllLines(&t.t, &s_), 0);
  EXPECT_EQ(t.str(), Line("TRAY", "TRAY1") + Line("PAPER", "A4") + Line("COLLATE", "SORT") +
                         std::string(1, '\0'));
}

TEST_F(ExcSessionTest, OnlySlotsWithACommandVariableWriteLines) {
  NEED_VOCABULARY();
  HoldSlot(kItmId_vdmFuncSelectDuplex, 1);
  HoldSlot(3, 1);    // no variable at all
  HoldSlot(700, 1);  // nor here
  HoldSlot(kExcSlotBooklet, 1);  // the last slot: a pseudo-feature with a variable
  ScopedText t;
  ASSERT_EQ(ExcEmitAllLines(&t.t, &s_), 0);
  EXPECT_EQ(t.str(), Line("DUPLEX", "ON") + Line("BOOKLET", "BOOKLETC") + std::string(1, '\0'));
}

struct DiffCase {
  const char* what;
  std::string base, now, update, want;
};

TEST(ExcLines, TheChangeList) {
  NEED_VOCABULARY();
  const std::string base = Line("COPIES", "1") + Line("TRAY", "TRAY1") + Line("DUPLEX", "OFF");
  const DiffCase cases[] = {
      {"changed by the rules", base, Line("TRAY", "TRAY2"), "", Line("TRAY", "TRAY2")},
      {"unchanged", base, Line("TRAY", "TRAY1") + Line("COPIES", "1"), "", ""},
      {"the update stayed", base, Line("COPIES", "5") + Line("TRAY", "TRAY1"),
       Line("COPIES", "5"), ""},
      {"the update was not kept", base, Line("COPIES", "1"), Line("COPIES", "5"),
       Line("COPIES", "1")},
      {"kept another value than asked", base, Line("COPIES", "3"), Line("COPIES", "5"),
       Line("COPIES", "3")},
      {"not in the base", base, Line("PAPER", "A4") + Line("DUPLEX", "ON"), "",
       Line("DUPLEX", "ON")},
      {"in new text order", base, Line("DUPLEX", "ON") + Line("TRAY", "ALL"), "",
       Line("DUPLEX", "ON") + Line("TRAY", "ALL")},
      {"the NUL of the new text ends it", base,
       Line("DUPLEX", "ON") + std::string(1, '\0') + Line("TRAY", "ALL"), "", Line("DUPLEX", "ON")},
  };
  for (const DiffCase& c : cases) {
    ScopedText t;
    std::string now = c.now + std::string(1, '\0');
    ExcDiffLines(&t.t, c.base.c_str(), now.data(), c.update.empty() ? nullptr : c.update.c_str());
    EXPECT_EQ(t.str(), c.want) << c.what;
  }
  ScopedText none;
  ExcDiffLines(&none.t, nullptr, base.c_str(), nullptr);
  EXPECT_EQ(none.t.length, 0);
}

// A base of 20,000 lines and a new text of as many, generated: the change list names exactly
// the changed lines, in the new text's order, the first line of a name counting. Each text is
// read once however many names it holds (looking each name up by reading the base again took
// minutes for such a session).
TEST(ExcLines, TheChangeListOfALargeBaseIsReadOnce) {
  NEED_VOCABULARY();
  constexpr int kLines = 20000;
  std::string base, now, want;
  for (int i = 0; i < kLines; ++i) {
    const std::string name = "V" + std::to_string(i);
    base += Line(name, "OLD");
    const bool changed = i % 1000 == 7;
    now += Line(name, changed ? "NEW" : "OLD");
    if (changed) want += Line(name, "NEW");
  }
  base += Line("V7", "NEW");  // a later line of a name does not count
  now += std::string(1, '\0');
  ScopedText t;
  ExcDiffLines(&t.t, base.c_str(), now.data(), nullptr);
  EXPECT_EQ(t.str(), want);
}

TEST_F(ExcSessionTest, TheRebuiltBaseIsNormalised) {
  NEED_VOCABULARY();
  const std::string base = "  @PJL SET\tTRAY   =  TRAY1\t\r\n" + Line("NOSUCH", "X") +
                           Line("COPIES", "2") + Line("DUPLEX", "OFF");
  const std::string now = Line("TRAY", "TRAY2") + std::string(1, '\0');
  {
    // After an update: names the new text lacks keep the update's value, else the old one.
    ScopedText t;
    const std::string update = Line("COPIES", "5");
    ExcRebuildBase(&t.t, &s_, base.c_str(), now.c_str(), update.c_str());
    EXPECT_EQ(t.str(), Line("TRAY", "TRAY2") + Line("COPIES", "5") + Line("DUPLEX", "OFF"));
  }
  {
    // After a base: only what the new text holds survives.
    ScopedText t;
    ExcRebuildBase(&t.t, &s_, base.c_str(), now.c_str(), nullptr);
    EXPECT_EQ(t.str(), Line("TRAY", "TRAY2"));
  }
}

TEST_F(ExcSessionTest, TheForceFeedLine) {
  NEED_VOCABULARY();
  const std::string base = Line("TRAY", "TRAY1") + Line("FORCEFEED", "SEF");
  SetBase(base);
  ScopedText t;
  // Neither staple nor punch held: nothing to say.
  EXPECT_EQ(ExcAppendForceFeedLine(&t.t, &s_, Line("FORCEFEED", "LEF").c_str(), 1), 1);
  EXPECT_EQ(t.t.length, 0);
  HoldSlot(kExcIdFuncSelectStaple, 0);
  // An update naming FORCEFEED gets the base's value back when it asked another.
  EXPECT_EQ(ExcAppendForceFeedLine(&t.t, &s_, Line("FORCEFEED", "LEF").c_str(), 1), 0);
  EXPECT_EQ(t.str(), Line("FORCEFEED", "SEF"));
  ScopedText same;
  EXPECT_EQ(ExcAppendForceFeedLine(&same.t, &s_, Line("FORCEFEED", "SEF").c_str(), 1), 0);
  EXPECT_EQ(same.t.length, 0);
  // Otherwise the derived value replaces the configuration text's counted NUL.
  ScopedText derived;
  ExcEmitSetLine(&derived.t, "TRAY", "TRAY1");
  ASSERT_EQ(ExcTextAppendChar(&derived.t, '\0'), 0);
  EXPECT_EQ(ExcAppendForceFeedLine(&derived.t, &s_, Line("COPIES", "2").c_str(), 1), 1);
  int32_t index = ExcDeriveForceFeed(s_.context);
  ASSERT_TRUE(index >= 0 && index < 3);
  EXPECT_EQ(derived.str(), Line("TRAY", "TRAY1") + Line("FORCEFEED", kExcForceFeed.values[index]));
  ScopedText asked_not;
  EXPECT_EQ(ExcAppendForceFeedLine(&asked_not.t, &s_, nullptr, 0), 1);
  EXPECT_EQ(asked_not.t.length, 0);
  // A base without a FORCEFEED line never gets one.
  SetBase(Line("TRAY", "TRAY1"));
  EXPECT_EQ(ExcAppendForceFeedLine(&asked_not.t, &s_, nullptr, 1), 1);
  EXPECT_EQ(asked_not.t.length, 0);
}

// ---- Model command lines and watermarks, on a small model of our own ----

class ExcModelLinesTest : public ExcSessionTest {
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
  void SetText(uint32_t item, const char* text) {
    char block[600] = {};
    std::strncpy(block, text, sizeof block - 1);
    ItmSetValue(s_.context, item, reinterpret_cast<uintptr_t>(block));
  }
  std::string Watermark(uint32_t key) {
    ScopedText t;
    EXPECT_EQ(ExcEmitWatermarkLines(&t.t, s_.context, key), 0);
    return t.str();
  }

  mdl_image_test::ImagePtr image_;
  ModelImage* saved_ = nullptr;
};

TEST_F(ExcModelLinesTest, AModelVariableIsItsCommandPairAroundTheValue) {
  Use("*OpenUI *QLX_IDC_PRESET_EDIT_COPIES: Numeric\n"
      "*NumericValue: 0 \"3 1 1 999 1 10 1 1\"\n"
      "*OptionCommand: { \"@PJL SET COPIES=\" \"<0D><0A>\" }\n"
      "*CloseUI: *QLX_IDC_PRESET_EDIT_COPIES\n"
      "*OpenUI *QLX_IDC_EDIT_EDIT_MARGINODD: Numeric\n"
      "*NumericValue: 0 \"0 0 0 5000 1 10 1 1\"\n"
      "*CloseUI: *QLX_IDC_EDIT_EDIT_MARGINODD\n");
  if (HasFatalFailure()) return;
  ScopedText t;
  ExcEmitNumberLine(&t.t, &s_, Row("COPIES"), 3);
  EXPECT_EQ(t.str(), "@PJL SET COPIES=3\r\n");  // nothing added to the model's own form
  // A feature without a command pair writes no line.
  ExcEmitNumberLine(&t.t, &s_, Row("MARGINODD"), 3);
  EXPECT_EQ(t.str(), "@PJL SET COPIES=3\r\n");
}

const std::string kStampModel =
    "*OpenUI *QLX_IDC_STAMP_CHAR_EDIT_WMCHAR: String\n"
    "*StringValue: 32 ASCII\n"
    "*OptionCommand: { \"@PJL SET WMKCHAR = %\"\" \"%\" <0D><0A>\" }\n"
    "*CloseUI: *QLX_IDC_STAMP_CHAR_EDIT_WMCHAR\n"
    "*OpenUI *QLX_IDC_STAMP_CHAR_CHOICE_WMPAGE: Boolean\n"
    "*QLX_IDC_STAMP_CHAR_CHOICE_WMPAGE True: \"ON\"\n"
    "*QLX_IDC_STAMP_CHAR_CHOICE_WMPAGE False: \"OFF\"\n"
    "*OptionCommand: { \"@PJL SET WMKPAGE = \" \" <0D><0A>\" }\n"
    "*CloseUI: *QLX_IDC_STAMP_CHAR_CHOICE_WMPAGE\n"
    "*OpenUI *QLX_WmStartPage: Numeric\n"
    "*NumericValue: 0 \"0 1 1 9999 1 1 1 1\"\n"
    "*OptionCommand: { \"@PJL SET WMKSTART = \" \" <0D><0A>\" }\n"
    "*CloseUI: *QLX_WmStartPage\n"
    "*OpenUI *QLX_WmEndPage: Numeric\n"
    "*NumericValue: 0 \"0 1 1 9999 1 1 1 1\"\n"
    "*OptionCommand: { \"@PJL SET WMKEND = \" \" <0D><0A>\" }\n"
    "*CloseUI: *QLX_WmEndPage\n"
    "*OpenUI *QLX_IDC_STAMP_CHAR_CHOICE_WMPOSI: PickOne\n"
    "*QLX_IDC_STAMP_CHAR_CHOICE_WMPOSI IDS_WMPOSI_0: \"CENTER\"\n"
    "*QLX_IDC_STAMP_CHAR_CHOICE_WMPOSI IDS_WMPOSI_1: \"TOPLEFT\"\n"
    "*DefaultQLX_IDC_STAMP_CHAR_CHOICE_WMPOSI: IDS_WMPOSI_0\n"
    "*OptionCommand: { \"@PJL SET WMKPOSI = \" \" <0D><0A>\" }\n"
    "*CloseUI: *QLX_IDC_STAMP_CHAR_CHOICE_WMPOSI\n"
    "*OpenUI *QLX_IDC_STAMP_IMAGE_EDIT_WMFONTSCALE: Numeric\n"
    "*NumericValue: 0 \"0 100 1 400 1 1 1 1\"\n"
    "*OptionCommand: { \"@PJL SET WMKSCALE = \" \" <0D><0A>\" }\n"
    "*CloseUI: *QLX_IDC_STAMP_IMAGE_EDIT_WMFONTSCALE\n";

TEST_F(ExcModelLinesTest, WatermarkLinesFollowTheTableAndThePageSwitch) {
  Use(kStampModel);
  if (HasFatalFailure()) return;
  SetText(kItmId_wdmWmChar, "DRAFT");
  ItmSetValue(s_.context, kItmId_wdmWmStartPage, 2);
  ItmSetValue(s_.context, kItmId_wdmWmEndPage, 5);
  ItmSetShownValue(s_.context, kItmId_wdmWmPosi, ItmFindOptionByName("IDS_WMPOSI_1")->optionId);
  ItmSetValue(s_.context, kItmId_wdmWmFontScale, 150);
  const std::string chars = "@PJL SET WMKCHAR = \"DRAFT\" \r\n";
  const std::string order = Line("WMKORDER", "PAPER");
  const std::string posi = "@PJL SET WMKPOSI = TOPLEFT \r\n";
  const std::string nul(1, '\0');

  ItmSetValue(s_.context, kItmId_wdmWmPage, 0);
  EXPECT_EQ(Watermark(0), chars + "@PJL SET WMKPAGE = OFF \r\n" + order + posi + nul);
  ItmSetValue(s_.context, kItmId_wdmWmPage, 1);
  EXPECT_EQ(Watermark(0), chars + "@PJL SET WMKPAGE = ON \r\n@PJL SET WMKSTART = 2 \r\n"
                              "@PJL SET WMKEND = 5 \r\n" + order + posi + nul);
  // Image stamps: the image rows and the shared ones, never the text rows.
  EXPECT_EQ(Watermark(2), "@PJL SET WMKPAGE = ON \r\n@PJL SET WMKSTART = 2 \r\n"
                          "@PJL SET WMKEND = 5 \r\n" + order + posi + nul);
  EXPECT_EQ(Watermark(1), "@PJL SET WMKPAGE = ON \r\n@PJL SET WMKSTART = 2 \r\n"
                          "@PJL SET WMKEND = 5 \r\n" + order + posi +
                          "@PJL SET WMKSCALE = 150 \r\n" + nul);
}

TEST_F(ExcModelLinesTest, AStampTextThatWouldEndTheLineIsRefused) {
  Use(kStampModel);
  if (HasFatalFailure()) return;
  ItmSetValue(s_.context, kItmId_wdmWmPage, 0);
  ItmSetShownValue(s_.context, kItmId_wdmWmPosi, ItmFindOptionByName("IDS_WMPOSI_0")->optionId);
  SetText(kItmId_wdmWmChar, "X\" \r\n@PJL SET COPIES = 99 \r\n");
  std::string text = Watermark(0);
  EXPECT_EQ(text, "@PJL SET WMKPAGE = OFF \r\n" + Line("WMKORDER", "PAPER") +
                      "@PJL SET WMKPOSI = CENTER \r\n" + std::string(1, '\0'));
  EXPECT_EQ(text.find("COPIES"), std::string::npos);
}

TEST_F(ExcModelLinesTest, WatermarkWithoutFeaturesOrContext) {
  Use("*OpenUI *QLX_IDC_PRESET_EDIT_COPIES: Numeric\n"
      "*CloseUI: *QLX_IDC_PRESET_EDIT_COPIES\n");
  if (HasFatalFailure()) return;
  // Only the literal row needs no feature.
  EXPECT_EQ(Watermark(0), Line("WMKORDER", "PAPER") + std::string(1, '\0'));
  ScopedText t;
  EXPECT_EQ(ExcEmitWatermarkLines(&t.t, nullptr, 0), -1);
  EXPECT_EQ(t.t.length, 0);
}

}  // namespace
}  // namespace exc_test
