// Offer rules of shipped presets: condition expressions read strictly left to right over the
// hide Judges of the condition-option feature, condition groups in a file, the driver's
// "disable" switch, the stamp rule and the entry the rules let through.
#include "common/store/stg_preset_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <cstring>
#include <string>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/store/env_context.h"
#include "common/store/env_file.h"
#include "common/store/env_lang.h"
#include "common/store/env_paths.h"
#include "common/store/stg_presets.h"
#include "tests/model/mdl_eval_fixture.h"
#include "tests/store/stg_list_fixture.h"
#include "vxp/profile.h"

namespace {

using eval_test::ItemOf;
using eval_test::ModelContext;

// Options A, B, C of the condition feature: each hidden (the condition holds) when its
// Boolean item is 1.
constexpr const char* kA = "IDB_E_STP_1_A_P";
constexpr const char* kB = "IDB_E_STP_OFF_P";
constexpr const char* kC = "IDB_E_STP_2L_P";

ModelContext* NewConditionModel() {
  return new ModelContext({
      "*Judge 1=FinOn: QLX_OptionFinMF == 1",
      "*Judge 2=PunchOn: QLX_OptionPunchUnit == 1",
      "*Judge 3=LctOn: QLX_OptionLCT1 == 1",
      "*Item 1: { {IDB_E_STP_1_A_P FinOn NULL NULL} {IDB_E_STP_OFF_P PunchOn NULL NULL} "
      "{IDB_E_STP_2L_P LctOn NULL NULL} }",
      "*Exclusive: { QLX_ConditionOption NULL NULL Item1 NULL NULL NULL NULL }",
      "*OpenUI *QLX_ConditionOption: PickOne",
      "*QLX_ConditionOption IDB_E_STP_1_A_P: \"A\"",
      "*QLX_ConditionOption IDB_E_STP_OFF_P: \"B\"",
      "*QLX_ConditionOption IDB_E_STP_2L_P: \"C\"",
      "*DefaultQLX_ConditionOption: IDB_E_STP_OFF_P",
      "*CloseUI: *QLX_ConditionOption",
      "*OpenUI *QLX_OptionFinMF: Boolean",
      "*DefaultQLX_OptionFinMF: False",
      "*CloseUI: *QLX_OptionFinMF",
      "*OpenUI *QLX_OptionPunchUnit: Boolean",
      "*DefaultQLX_OptionPunchUnit: False",
      "*CloseUI: *QLX_OptionPunchUnit",
      "*OpenUI *QLX_OptionLCT1: Boolean",
      "*DefaultQLX_OptionLCT1: False",
      "*CloseUI: *QLX_OptionLCT1",
  });
}

class ConditionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_.reset(NewConditionModel());
    node_ = m_->Node("QLX_ConditionOption");
    ASSERT_NE(node_, nullptr);
  }
  void Hold(int a, int b, int c) {
    m_->Set(ItemOf("QLX_OptionFinMF"), a);
    m_->Set(ItemOf("QLX_OptionPunchUnit"), b);
    m_->Set(ItemOf("QLX_OptionLCT1"), c);
  }
  int Eval(const std::string& expression) {
    std::string text;
    // The letters stand for the option names.
    for (char ch : expression) {
      if (ch == 'A') text += kA;
      else if (ch == 'B') text += kB;
      else if (ch == 'C') text += kC;
      else text += ch;
    }
    return StgEvalConditionExpression(text.c_str(), node_, &m_->ctx);
  }
  std::unique_ptr<ModelContext> m_;
  const FeatureNode* node_ = nullptr;
};

TEST_F(ConditionTest, ReadStrictlyLeftToRight) {
  struct Case {
    int a, b, c;
    int or_and;  // "A | B & C" = (A | B) & C
    int and_or;  // "A & B | C": ends at a false A whatever C is
  } cases[] = {
      {0, 0, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 1, 0, 0, 0}, {0, 1, 1, 1, 0},
      {1, 0, 0, 0, 0}, {1, 0, 1, 1, 1}, {1, 1, 0, 0, 1}, {1, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    Hold(c.a, c.b, c.c);
    SCOPED_TRACE(testing::Message() << c.a << c.b << c.c);
    EXPECT_EQ(Eval("A | B & C"), c.or_and);
    EXPECT_EQ(Eval("A & B | C"), c.and_or);
  }
}

TEST_F(ConditionTest, TermsAndSpelling) {
  struct Case {
    int a, b, c;
    const char* expression;
    int expected;
  } cases[] = {
      {1, 0, 1, "A | Zzz & C", 1},  // the term after a true '|' is skipped, unknown or not
      {0, 0, 0, "!Zzz", 0},         // an unknown name is 0, also negated
      {0, 0, 0, "!A", 1},
      {1, 0, 0, "!A", 0},
      {0, 1, 0, " \tA\t|  B", 1},   // blanks and tabs around names and joiners
      {1, 1, 0, "A&B", 1},          // joiners need no blanks
      {1, 0, 0, "A&B", 0},
      {0, 0, 0, "", 1},
  };
  for (const Case& c : cases) {
    Hold(c.a, c.b, c.c);
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(Eval(c.expression), c.expected);
  }
}

TEST(ConditionTokenizer, ConsumesOneTermAndStopsAtTheEnd) {
  char name[8];
  int negated = 0, and_joiner = 0;
  EXPECT_EQ(StgTokenizeCondition("  !abc & d", name, sizeof name, &negated, &and_joiner), 8);
  EXPECT_STREQ(name, "abc");
  EXPECT_EQ(negated, 1);
  EXPECT_EQ(and_joiner, 1);
  EXPECT_EQ(StgTokenizeCondition(" \t", name, sizeof name, &negated, &and_joiner), 0);
  // A name longer than the buffer names no option (never a cut prefix of another name).
  EXPECT_EQ(StgTokenizeCondition("abcdefghij|x", name, sizeof name, &negated, &and_joiner), 11);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(and_joiner, 0);
}

// Rules read from files, on a context of the sample printer.
class RulesTest : public list_test::ListTest {
 protected:
  int32_t Count() { return StgGetPresetCount(ctx_); }
};

TEST_F(RulesTest, ConditionGroupsOfAFile) {
  std::unique_ptr<ModelContext> m(NewConditionModel());
  m->Set(ItemOf("QLX_OptionPunchUnit"), 1);  // only B holds
  const std::u16string a(kA, kA + strlen(kA)), b(kB, kB + strlen(kB)), c(kC, kC + strlen(kC));
  const WCHAR* file = u"C:\\_vrax\\cond.vsd";
  struct Case {
    const char* what;
    std::initializer_list<std::pair<const char16_t*, std::u16string>> keys;
    int expected;
  } cases[] = {
      {"an alternative holds", {{u"ConditionOption0_0", a}, {u"ConditionOption0_1", b}}, 1},
      {"a group without its first alternative holds", {{u"ConditionOption1_1", c}}, 1},
      {"a group of one false alternative", {{u"ConditionOption2_0", c}}, 0},
      {"the first false group ends it", {{u"ConditionOption0_0", c}, {u"ConditionOption1_0", b}},
       0},
      {"no condition section", {}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    WritePrivateProfileStringW(u"condition", nullptr, nullptr, file);
    for (const auto& [key, value] : k.keys) Write(file, u"condition", key, value.c_str());
    EXPECT_EQ(StgEvalPresetCondition(file, &m->ctx), k.expected);
  }
  // The sample model has no condition options: every condition holds.
  Write(file, u"condition", u"ConditionOption0_0", c.c_str());
  EXPECT_EQ(StgEvalPresetCondition(file, ctx_), 1);
}

TEST_F(RulesTest, DisableAndStampRulesDecideTheEntry) {
  const WCHAR* file = u"C:\\_vrax\\x.vsr";
  const std::u16string driver = EnvGetDriverName(ctx_);
  Write(file, u"disable", driver.c_str(), u"1");
  EXPECT_EQ(StgAddPresetEntryIfAllowed(file, u"N", u"C", kStgOfferCheckRules, ctx_), 1);
  EXPECT_EQ(Count(), 0) << "withdrawn from this driver";
  Write(file, u"disable", driver.c_str(), u"0");
  Write(file, u"disable", u"Some Other Driver", u"1");
  StgAddPresetEntryIfAllowed(file, u"", u"C", kStgOfferCheckRules, ctx_);
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(ReadList(u"PresetList0Name"), u"NoName");
  EXPECT_EQ(ReadList(u"PresetList0"), file);

  // The stamp rule applies only while the tint-block UI is on.
  const std::u16string section = EnvGetPrinterSectionName(ctx_);
  struct Case {
    const WCHAR* path;
    const WCHAR* section;
    const WCHAR* value;
    int tint;
    int expected;
  } cases[] = {
      {u"C:\\_vrax\\s.vsr", section.c_str(), u"1", 0, 1},
      {u"C:\\_vrax\\s.vsr", section.c_str(), u"1", 1, 0},
      {u"C:\\_vrax\\t.vsr", section.c_str(), u"0", 1, 1},
      {u"C:\\_vrax\\u.VSR", nullptr, nullptr, 1, 1},  // missing key, extension of any case
      {u"C:\\_vrax\\s.vsd", u"us", u"1", 1, 0},
      {u"C:\\_vrax\\s.vst", section.c_str(), u"0", 1, 0},  // neither kind of preset file
      {nullptr, nullptr, nullptr, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.path ? "file" : "null") << " tint " << c.tint);
    if (c.section) Write(c.path, c.section, u"vdmFuncSelectWaterMark", c.value);
    ItmSetShownValue(ctx_, kItmId_vdmFunc2SelectTintBlockUI, c.tint);
    EXPECT_EQ(StgIsPresetWithoutStamp(c.path, ctx_), c.expected);
  }
}

}  // namespace
