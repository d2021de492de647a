// The value checks and model queries of the interface's handlers: feature and option rules over
// small model texts, the load-share rows shared by every handle (re-evaluated per printer), the
// per-object colour fields, numeric limits, the rule texts of an item, and on the sample printer
// the option lists, the snapshots a set takes and the shared job-action store name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/items/dm_fields.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_validate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_paths.h"
#include "exclude/api_checks.h"
#include "tests/api/api_fixture.h"
#include "tests/model/mdl_eval_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/profile.h"

namespace {

using eval_test::ModelContext;
using eval_test::OptionOf;
using mdl_test::ItemOf;
using mdl_test::UiOf;

// The texts of these names serve two ways: ItemOf turns one into the item id that the rule calls
// take, and the model texts below spell the same name after a star to open the feature. A change
// here must be matched in those texts, or the id and the feature no longer meet.
constexpr char kStaple[] = "QLX_IDC_FINISH_CHOICE_STAPLETYPE";
constexpr char kColor[] = "QLX_IDC_PRESET_CHOICE_COLOR";
constexpr char kCopies[] = "QLX_IDC_PRESET_EDIT_COPIES";
constexpr char kFinisher[] = "QLX_OptionFinMF";

// ---- Feature and option rules ----

TEST(ApiOptionRules, FeatureOptionHiddenFollowsTheItemEntries) {
  // Option 0 in the table asks about the feature itself, the other ids about one option of it. The
  // two calls part ways on an option without an Item entry: for two_l the feature rule answers
  // hidden (1), while the exclusive rule has nothing to judge by and answers 0.
  std::unique_ptr<ModelContext> m(eval_test::NewStapleModel());
  const uint16_t staple = ItemOf(kStaple);
  const uint16_t one_a = OptionOf("IDB_E_STP_1_A_P");
  const uint16_t off = OptionOf("IDB_E_STP_OFF_P");
  const uint16_t two_l = OptionOf("IDB_E_STP_2L_P");
  struct Case {
    uint64_t copies, finisher;
    uint16_t option;
    int32_t feature_rule, exclusive_rule;
  } cases[] = {
      {1, 1, 0, 0, 0},      {5, 1, 0, 1, 1},      // the feature: hidden while copies is 5
      {1, 1, one_a, 0, 0},  {1, 0, one_a, 1, 1},  // 1_A: hidden while the finisher is off
      {1, 0, off, 0, 0},                          // an entry without Judges hides nothing
      {1, 1, two_l, 1, 0},                        // no entry: only the feature rule hides it
  };
  // One context serves every row, so both inputs are set each time; a row that set only one would
  // be judged with the other left over from the row before.
  for (const Case& c : cases) {
    m->Set(ItemOf(kCopies), c.copies);
    m->Set(ItemOf(kFinisher), c.finisher);
    SCOPED_TRACE(testing::Message() << c.copies << c.finisher << " option " << c.option);
    EXPECT_EQ(ExcIsFeatureOptionHidden(staple, c.option, &m->ctx), c.feature_rule);
    EXPECT_EQ(ExcIsExclusiveOptionHidden(staple, c.option, &m->ctx), c.exclusive_rule);
  }
  // Colour has a node but no Exclusive record; load share no node at all.
  for (uint16_t item : {ItemOf(kColor), static_cast<uint16_t>(kItmId_vdmLoadShare)}) {
    // The answer has three states: 1 hidden, 0 not hidden, and -1 when there is no rule to ask. A
    // caller that tests for non-zero would take -1 for hidden.
    EXPECT_EQ(ExcIsFeatureOptionHidden(item, 0, &m->ctx), -1) << item;
    EXPECT_EQ(ExcIsExclusiveOptionHidden(item, 0, &m->ctx), -1) << item;
  }
  // A missing context gives the same -1 as a missing record, so the two causes can't be told apart
  // by the answer; ExcHasFeatureNode below separates only whether a node exists.
  EXPECT_EQ(ExcIsFeatureOptionHidden(staple, 0, nullptr), -1);
  EXPECT_EQ(ExcHasFeatureNode(&m->ctx, 0, staple), 1);
  EXPECT_EQ(ExcHasFeatureNode(&m->ctx, 0, kItmId_vdmLoadShare), 0);
}

// The flags choose which of the option's Judges count, and a rule that was not asked for is
// ignored even when it holds. With the finisher off, 1_A is hidden, yet flags 0 and the grey flag
// alone both answer usable. Copies 5 with the hide flag also answers 1, although the test above
// has the feature itself hidden at 5 copies: the hide flag goes by the option's own entry.
TEST(ApiOptionRules, UsableTestsOnlyTheRulesAskedFor) {
  std::unique_ptr<ModelContext> m(eval_test::NewStapleModel());
  const uint16_t staple = ItemOf(kStaple);
  const uint16_t one_a = OptionOf("IDB_E_STP_1_A_P");
  struct Case {
    uint64_t copies, finisher;
    uint32_t flags;
    int32_t usable;
  } cases[] = {
      {1, 0, 0, 1},
      {1, 0, kApiUsableHide, 0},                   // 1_A hidden while the finisher is off
      {1, 0, kApiUsableGrey, 1},
      {5, 1, kApiUsableHide, 1},
      {5, 1, kApiUsableGrey, 0},                   // greyed while copies is 5
      {5, 0, kApiUsableHide | kApiUsableGrey, 0},
      {1, 1, kApiUsableHide | kApiUsableGrey, 1},
  };
  for (const Case& c : cases) {
    m->Set(ItemOf(kCopies), c.copies);
    m->Set(ItemOf(kFinisher), c.finisher);
    EXPECT_EQ(ApiIsItemUsable(&m->ctx, staple, one_a, c.flags), c.usable)
        << c.copies << c.finisher << " flags " << c.flags;
  }
  // Flags 0 switch off the rules but not the need for a feature: an item without a node answers 0
  // with no rule asked for, and so does a null context.
  EXPECT_EQ(ApiIsItemUsable(&m->ctx, kItmId_vdmLoadShare, 0, 0), 0);
  EXPECT_EQ(ApiIsItemUsable(nullptr, staple, one_a, 0), 0);
  // Without pages no main control governs: the item's own node does.
  EXPECT_EQ(ApiGetGoverningNode(staple, &m->ctx), MdlGetEffectiveFeatureNode(staple, &m->ctx));
  EXPECT_EQ(ApiGetGoverningNode(kItmId_vdmLoadShare, &m->ctx), nullptr);
}

TEST(ApiOptionRules, JudgeUsesTheEffectiveNode) {
  // In an Item entry the name after the option is its hide Judge and the next one its grey Judge;
  // NULL means no such rule. Here monochrome is hidden without a finisher and greyed at five
  // copies, while colour has no rule and stays allowed.
  ModelContext m({
      "*Judge 1=NoFinisher: QLX_OptionFinMF == 0",
      "*Judge 2=FiveCopies: QLX_IDC_PRESET_EDIT_COPIES == 5",
      "*Item 1: { {IDS_COLOR_MONOCHROME NoFinisher FiveCopies NULL} "
      "{IDS_COLOR_COLOR NULL NULL NULL} }",
      "*Exclusive: { QLX_IDC_PRESET_CHOICE_COLOR NULL NULL Item1 NULL NULL NULL NULL }",
      "*OpenUI *QLX_IDC_PRESET_CHOICE_COLOR: PickOne",
      "*QLX_IDC_PRESET_CHOICE_COLOR IDS_COLOR_MONOCHROME: \"MONO\"",
      "*QLX_IDC_PRESET_CHOICE_COLOR IDS_COLOR_COLOR: \"COLOR\"",
      "*CloseUI: *QLX_IDC_PRESET_CHOICE_COLOR",
      "*OpenUI *QLX_OptionFinMF: Boolean",
      "*DefaultQLX_OptionFinMF: True",
      "*CloseUI: *QLX_OptionFinMF",
      "*OpenUI *QLX_IDC_PRESET_EDIT_COPIES: Numeric",
      "*NumericValue: 0 \"1 7 1 999 1 10\"",
      "*CloseUI: *QLX_IDC_PRESET_EDIT_COPIES",
  });
  // The call under test takes the stored value rather than an option id, so the value must first
  // be matched to an option; one that matches none is refused before any Judge matters.
  const uint16_t color = ItemOf(kColor);
  // Stored colour values: 1 monochrome, 2 colour; 3 names no option.
  struct Case {
    uint64_t copies, finisher, value;
    int32_t judgement;
  } cases[] = {
      {1, 1, 1, kDmJudgeAllowed}, {1, 0, 1, kDmJudgeHidden}, {5, 1, 1, kDmJudgeGrayed},
      {5, 0, 1, kDmJudgeHidden},  {1, 0, 2, kDmJudgeAllowed}, {1, 1, 3, kDmJudgeRefused},
  };
  // When both Judges hold, hiding wins: copies 5 with finisher 0 makes FiveCopies and NoFinisher
  // both true for value 1, and the answer is hidden, not greyed.
  for (const Case& c : cases) {
    m.Set(ItemOf(kCopies), c.copies);
    m.Set(ItemOf(kFinisher), c.finisher);
    EXPECT_EQ(ExcJudgeItemValue(nullptr, color, c.value, &m.ctx), c.judgement)
        << c.copies << c.finisher << " value " << c.value;
  }
  // Without a context the answer is refused, so a caller can't mistake a failed lookup for an
  // allowed value, though it can't tell it from an unknown value either.
  EXPECT_EQ(ExcJudgeItemValue(nullptr, color, 1, nullptr), kDmJudgeRefused);
}

TEST(ApiOptionRules, ShownNeedsAControlAndAVisibleFeature) {
  std::unique_ptr<ModelContext> m(eval_test::NewStapleModel());
  const uint16_t staple = ItemOf(kStaple);
  EXPECT_EQ(ApiIsItemShown(&m->ctx, staple), 0) << "no page holds a control of it";
  // A page's controls are matched to the item by UI number, not by item id, which is why UiOf is
  // used here and ItemOf for the calls. The staple control is second, so the search has to go past
  // the first entry to find it.
  ControlDesc controls[2] = {};
  controls[0].uiNumber = static_cast<int16_t>(UiOf(kColor));
  controls[1].uiNumber = static_cast<int16_t>(UiOf(kStaple));
  PageDesc page{};
  page.dialogId = 1004;
  page.controls = controls;
  page.controlCount = 2;
  // The table holds a pointer to the page, so the later change to controlCount is seen through the
  // context without setting the table again.
  PageTable table{1, &page};
  m->ctx.pageTable = &table;
  m->Set(ItemOf(kCopies), 1);
  EXPECT_EQ(ApiIsItemShown(&m->ctx, staple), 1);
  m->Set(ItemOf(kCopies), 5);  // the feature's hide Judge holds
  EXPECT_EQ(ApiIsItemShown(&m->ctx, staple), 0);
  // The staple entry is still in the array at index 1; lowering the count to 1 puts it out of
  // reach, which shows that the count bounds the search.
  page.controlCount = 1;       // only the colour control is left
  // Copies goes back to 1 so that the feature is visible again. Left at 5, the hide Judge alone
  // would give the 0 below and the missing control would prove nothing.
  m->Set(ItemOf(kCopies), 1);
  EXPECT_EQ(ApiIsItemShown(&m->ctx, staple), 0);
  EXPECT_EQ(ApiIsItemShown(&m->ctx, kItmId_vdmLoadShare), 0);
  // The table, page and controls are locals declared after the model, so they are destroyed before
  // it. Clearing the pointer keeps the context from holding a dangling one while it is torn down.
  m->ctx.pageTable = nullptr;
}

TEST(ApiOptionRules, ProbeKeepsTheValueOnlyWithoutTheAlert) {
  // The only rule is an Alert on the copies feature that fires while copies is 5. Its message is
  // what the probe is asked about, by string id.
  ModelContext m({
      "*Judge 1=FiveCopies: QLX_IDC_PRESET_EDIT_COPIES == 5",
      "*Alert 1: { {FiveCopies QLX_DuplexOnMessage MB_ICONQUESTION MB_YESNO AlertAtOnce "
      "NULL} }",
      "*Exclusive: { QLX_IDC_PRESET_EDIT_COPIES NULL NULL NULL Alert1 NULL NULL NULL }",
      "*OpenUI *QLX_IDC_PRESET_EDIT_COPIES: Numeric",
      "*NumericValue: 0 \"1 1 1 999 1 10\"",
      "*CloseUI: *QLX_IDC_PRESET_EDIT_COPIES",
  });
  const uint16_t copies = ItemOf(kCopies);
  constexpr uint32_t kDuplexOnString = 10019;  // QLX_DuplexOnMessage
  // With try_value set, the probe stores the value, looks for an Alert with the given message, and
  // puts the old value back only if it finds one. Starting at 1 and trying 5 gives answer 1 and
  // copies 1 again. With the next string id the same Alert doesn't match, so the answer is 0 and
  // copies stays 5. Without try_value the value argument is ignored: 5 is probed although 3 was
  // passed.
  struct Case {
    uint64_t before, value;
    int32_t try_value;
    uint32_t string_id;
    int32_t answer;
    uint64_t after;
  } cases[] = {
      {1, 5, 1, kDuplexOnString, 1, 1},      // the Alert fires: the value is taken back
      {1, 3, 1, kDuplexOnString, 0, 3},      // no Alert: the value stays
      {1, 5, 1, kDuplexOnString + 1, 0, 5},  // another message: the value stays
      {5, 3, 0, kDuplexOnString, 1, 5},      // without trying, the current value is probed
      {1, 5, 0, kDuplexOnString, 0, 1},
  };
  for (const Case& c : cases) {
    // The probe can leave a new value behind, as the second and third rows do, so the starting
    // value is set again for each row.
    m.Set(copies, c.before);
    EXPECT_EQ(ApiProbeDefaultValue(&m.ctx, copies, c.string_id, c.value, c.try_value), c.answer)
        << c.before << " " << c.value << " " << c.try_value << " " << c.string_id;
    EXPECT_EQ(m.Get(copies), c.after);
  }
}

TEST(ApiOptionRules, SessionRestrictions) {
  ModelContext m;
  struct Case {
    uint32_t tse, admin;
    int32_t session, user;
  } cases[] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 1, 1}, {1, 1, 1, 0}};
  // The session answer follows the TSE mark alone; the user answer also needs the admin mark to be
  // clear. An administrator in a terminal session, row 1 and 1, is therefore in a session but not
  // a restricted user.
  for (const Case& c : cases) {
    DmSetVdmTSE(&m.ctx, c.tse);
    DmSetVdmAdmin(&m.ctx, c.admin);
    EXPECT_EQ(ApiIsTerminalServerSession(&m.ctx), c.session) << c.tse << c.admin;
    EXPECT_EQ(ApiIsTerminalServerUser(&m.ctx), c.user) << c.tse << c.admin;
  }
  struct Macro {
    uint64_t use, macro;
    int32_t answer;
  } macros[] = {{1, 160, 1}, {0, 160, 0}, {1, 159, 0}, {1, 0, 0}};
  // Both items must agree: the use switch has to be on and the macro number has to be exactly 160.
  // A stored 160 with the switch off answers 0, and so does 159 with it on.
  for (const Macro& c : macros) {
    m.Set(kItmId_vdmUseUserMacro, c.use);
    m.Set(kItmId_vdmUserPrintMacro, c.macro);
    EXPECT_EQ(ApiIsUserMacro160(&m.ctx), c.answer) << c.use << " " << c.macro;
  }
  EXPECT_EQ(ApiIsTerminalServerSession(nullptr), 0);
  EXPECT_EQ(ApiIsTerminalServerUser(nullptr), 0);
}

// ---- Load share ----

// Load-share options of a model: every option with an Item entry whose hide Judge is given
// ("NULL": never hidden); no entry at all hides an option.
std::unique_ptr<ModelContext> LoadShareModel(const char* group_hide, bool entries) {
  // The group Judge goes into the hide place of the three GROUP options only. The first use is
  // wrapped in std::string because two character pointers can't be added; from there on the left
  // side is a string and plain pointers can be appended.
  std::string items = "*Item 1: { {IDC_LOADSHARE_OFF NULL NULL NULL} "
                      "{IDC_LOADSHARE_AUTO NULL NULL NULL} {IDC_LOADSHARE_FIXED NULL NULL NULL} "
                      "{IDC_LOADSHARE_GROUP " + std::string(group_hide) + " NULL NULL} "
                      "{IDC_LOADSHARE_GROUP_AUTO " + group_hide + " NULL NULL} "
                      "{IDC_LOADSHARE_GROUP_FIXED " + group_hide + " NULL NULL} }";
  // Without entries the Item 1 text is still in the model, but the Exclusive record no longer
  // names it, so the options exist and none of them has an entry. The parentheses are needed since
  // + binds tighter than the conditional operator.
  std::string exclusive = std::string("*Exclusive: { QLX_RADIOLIST_30 NULL NULL ") +
                          (entries ? "Item1" : "NULL") + " NULL NULL NULL NULL }";
  std::string text;
  for (const std::string& line :
       {std::string("*Judge 1=NoFinisher: QLX_OptionFinMF == 0"), items, exclusive,
        std::string("*OpenUI *QLX_RADIOLIST_30: PickOne"),
        std::string("*QLX_RADIOLIST_30 IDC_LOADSHARE_OFF: \"OFF\""),
        std::string("*QLX_RADIOLIST_30 IDC_LOADSHARE_AUTO: \"AUTO\""),
        std::string("*QLX_RADIOLIST_30 IDC_LOADSHARE_FIXED: \"FIXED\""),
        std::string("*QLX_RADIOLIST_30 IDC_LOADSHARE_GROUP: \"GROUP\""),
        std::string("*QLX_RADIOLIST_30 IDC_LOADSHARE_GROUP_AUTO: \"GAUTO\""),
        std::string("*QLX_RADIOLIST_30 IDC_LOADSHARE_GROUP_FIXED: \"GFIXED\""),
        std::string("*CloseUI: *QLX_RADIOLIST_30"), std::string("*OpenUI *QLX_OptionFinMF: Boolean"),
        std::string("*DefaultQLX_OptionFinMF: True"), std::string("*CloseUI: *QLX_OptionFinMF")}) {
    text += line + "\r\n";
  }
  return std::make_unique<ModelContext>(eval_test::WholeText{text});
}

// Reads the enabled column of the shared table in row order. It shows the result of the last
// ApiRefreshLoadShareOptions call, whichever context that was for, so a test must refresh before
// it relies on the answer.
std::vector<int32_t> EnabledRows() {
  ApiLoadShareRow rows[kApiLoadShareRows];
  ApiCopyLoadShareTable(rows);
  std::vector<int32_t> enabled;
  for (const ApiLoadShareRow& row : rows) enabled.push_back(row.enabled);
  return enabled;
}

TEST(ApiLoadShare, RowsAreReevaluatedForEveryPrinter) {
  auto offers_all = LoadShareModel("NULL", true);
  auto hides_all = LoadShareModel("NULL", false);  // no option has an entry
  auto no_feature = std::make_unique<ModelContext>();
  const std::vector<int32_t> all(6, 1), none(6, 0);
  // The table outlives a single test, so the first refresh brings it to a known state. The steps
  // then alternate between models, because a refresh that only switched rows on, and did not clear
  // them, would pass once and fail at the second none.
  ApiRefreshLoadShareOptions(&hides_all->ctx);
  EXPECT_EQ(EnabledRows(), none);
  ApiRefreshLoadShareOptions(&offers_all->ctx);
  EXPECT_EQ(EnabledRows(), all);
  // A printer that offers nothing must not see the choices of the printer enabled before it.
  ApiRefreshLoadShareOptions(&hides_all->ctx);
  EXPECT_EQ(EnabledRows(), none);
  // The rows are all enabled again before the model without the feature, and once more before the
  // null context. Each none that follows must then come from that refresh and can't be left over
  // from the one before.
  ApiRefreshLoadShareOptions(&offers_all->ctx);
  ApiRefreshLoadShareOptions(&no_feature->ctx);
  EXPECT_EQ(EnabledRows(), none);
  ApiRefreshLoadShareOptions(&offers_all->ctx);
  ApiRefreshLoadShareOptions(nullptr);
  EXPECT_EQ(EnabledRows(), none);
  // A handle asks for its own printer's rows, whatever printer was enabled last.
  ApiRefreshLoadShareOptions(&offers_all->ctx);
  ApiLoadShareRow own[kApiLoadShareRows];
  // ApiEvalLoadShareRows writes to the caller's rows and leaves the shared table alone: own is all
  // 0 for the hiding model, while the shared rows still show the offering model's 1s.
  ApiEvalLoadShareRows(&hides_all->ctx, own);
  for (const ApiLoadShareRow& row : own) EXPECT_EQ(row.enabled, 0);
  EXPECT_EQ(EnabledRows(), all);
}

TEST(ApiLoadShare, RowsFollowTheOptionRulesInRowOrder) {
  auto m = LoadShareModel("NoFinisher", true);
  // With the finisher at 0 the NoFinisher Judge holds, so the three GROUP options are hidden and
  // their rows, the second, fourth and last, are disabled.
  m->Set(ItemOf(kFinisher), 0);  // the group choices need the finisher
  ApiRefreshLoadShareOptions(&m->ctx);
  ApiLoadShareRow rows[kApiLoadShareRows];
  ApiCopyLoadShareTable(rows);
  struct Row {
    int32_t apiValue, kind, enabled;
  } expected[] = {{0, 0, 1}, {0, 16, 0}, {1, 1, 1}, {1, 17, 0}, {2, 2, 1}, {3, 18, 0}};
  // The apiValue doesn't identify a row: 0 and 1 each stand in two of them. Only the kind is
  // unique, and a group kind is the plain one plus 16, as 17 is GROUP_AUTO beside 1 for AUTO.
  for (int i = 0; i < kApiLoadShareRows; ++i) {
    EXPECT_EQ(rows[i].apiValue, expected[i].apiValue) << i;
    EXPECT_EQ(rows[i].kind, expected[i].kind) << i;
    EXPECT_EQ(rows[i].enabled, expected[i].enabled) << i;
  }
  m->Set(ItemOf(kFinisher), 1);
  ApiRefreshLoadShareOptions(&m->ctx);
  EXPECT_EQ(EnabledRows(), std::vector<int32_t>(6, 1));
  // Each kind's option, as the stored values of vdmLoadShare name them.
  struct Kind {
    int32_t kind;
    const char* option;
  } kinds[] = {{0, "IDC_LOADSHARE_OFF"},   {16, "IDC_LOADSHARE_GROUP"},
               {1, "IDC_LOADSHARE_AUTO"},  {17, "IDC_LOADSHARE_GROUP_AUTO"},
               {2, "IDC_LOADSHARE_FIXED"}, {18, "IDC_LOADSHARE_GROUP_FIXED"}};
  for (const Kind& k : kinds) EXPECT_EQ(ApiLoadShareOptionOfKind(k.kind), OptionOf(k.option));
  // A number that is no kind answers option 0. The 3 is valid as an apiValue, in the last row, but
  // that row's kind is 18, so the two numberings must not be mixed.
  EXPECT_EQ(ApiLoadShareOptionOfKind(3), 0);
}

// ---- Fields, limits and rule texts ----

TEST(ApiModelQueries, ObjectFieldsOfTheColourItems) {
  ModelContext m;
  struct Case {
    uint16_t field;
    uint32_t object;
    uint16_t mapped;
  } cases[] = {
      {kItmId_vdmBrightness, 1, kItmId_wdmBrightnessLine},
      {kItmId_vdmBrightness, 0, kItmId_wdmBrightnessText},
      {kItmId_vdmBrightness, 2, kItmId_wdmBrightnessImage},
      {kItmId_vdmDitherType, 2, kItmId_wdmDitherTypeImage},
      {kItmId_vdmICMIntent, 0, kItmId_wdmICMIntentText},
      {kItmId_vdmQualityFuncColorRevision, 1, kItmId_wdmQualityFuncLineColorRevision},
      {kItmId_vdmColorBalanceB, 2, kItmId_wdmColorBalanceBImage},
      {kItmId_vdmBrightness, 3, kItmId_vdmBrightness},  // no such object
      {kItmId_dmCopies, 1, kItmId_dmCopies},            // no variants
  };
  // Object 0 selects the text field, 1 the line field and 2 the image field. An object out of
  // range, or an item without such variants, gives the field back unchanged, so the result can be
  // used as a field in either case.
  for (const Case& c : cases) {
    EXPECT_EQ(ApiMapObjectField(&m.ctx, c.field, c.object), c.mapped) << c.field << "/" << c.object;
  }
  // Per-object adjustment: only mode 1 maps, by vdmAdjustObject.
  struct Adjust {
    uint64_t mode, object;
    uint16_t mapped;
  } adjust[] = {{1, 1, kItmId_wdmContrastLine}, {1, 2, kItmId_wdmContrastImage},
                {0, 1, kItmId_vdmContrast},     {2, 1, kItmId_vdmContrast},
                {1, 5, kItmId_vdmContrast}};
  // Mode and object are both read from the model's items here, not passed in. Outside mode 1 the
  // object is ignored, and in mode 1 an unknown object such as 5 falls back to the common contrast
  // field.
  for (const Adjust& c : adjust) {
    m.Set(kItmId_vdmAdjustMode, c.mode);
    m.Set(kItmId_vdmAdjustObject, c.object);
    EXPECT_EQ(ApiMapAdjustField(&m.ctx, kItmId_vdmContrast), c.mapped) << c.mode << c.object;
  }
}

TEST(ApiModelQueries, NumericLimitsNeedTheirFeatures) {
  // In a NumericValue text the third and fourth numbers are the minimum and maximum, so 1 7 25 400
  // 1 10 limits the horizontal scale to 25 to 400. The two axes differ so that swapped slots would
  // show.
  ModelContext m({
      "*OpenUI *QLX_IDC_PRESET_EDIT_SCALEH: Numeric", "*NumericValue: 0 \"1 7 25 400 1 10\"",
      "*CloseUI: *QLX_IDC_PRESET_EDIT_SCALEH",
      "*OpenUI *QLX_IDC_PRESET_EDIT_SCALEV: Numeric", "*NumericValue: 0 \"1 7 50 200 1 10\"",
      "*CloseUI: *QLX_IDC_PRESET_EDIT_SCALEV",
      "*OpenUI *QLX_IDC_EDIT_EDIT_MARGINODD: Numeric", "*NumericValue: 0 \"1 7 -30 30 1 10\"",
      "*CloseUI: *QLX_IDC_EDIT_EDIT_MARGINODD",
      "*OpenUI *QLX_IDC_PRESET_EDIT_COPIES: Numeric", "*NumericValue: 0 \"1 7 1 50 1 10\"",
      "*CloseUI: *QLX_IDC_PRESET_EDIT_COPIES",
  });
  int16_t min_hv[2] = {0, 0}, max_hv[2] = {0, 0};
  EXPECT_EQ(ExcGetScaleLimits(&m.ctx, min_hv, max_hv), 1);
  EXPECT_EQ(min_hv[0], 25);
  EXPECT_EQ(min_hv[1], 50);
  EXPECT_EQ(max_hv[0], 400);
  EXPECT_EQ(max_hv[1], 200);
  // At least one output must be given: two nulls answer 0, while a single null is just skipped, as
  // the next call shows.
  EXPECT_EQ(ExcGetScaleLimits(&m.ctx, nullptr, nullptr), 0);
  int16_t only_max[2] = {0, 0};
  EXPECT_EQ(ExcGetScaleLimits(&m.ctx, nullptr, only_max), 1);
  EXPECT_EQ(only_max[1], 200);

  int32_t low = 0, high = 0, even_low = 7, even_high = 7;
  // A null output means that value is not asked for. The odd limits alone therefore succeed,
  // although the model has no feature for the even side; naming any even output makes the whole
  // call fail.
  EXPECT_EQ(ExcGetMarginLimits(&m.ctx, &low, &high, nullptr, nullptr), 1);
  EXPECT_EQ(low, -30);
  EXPECT_EQ(high, 30);
  // The even pair has no feature: asking for it fails.
  EXPECT_EQ(ExcGetMarginLimits(&m.ctx, &low, &high, &even_low, &even_high), 0);
  EXPECT_EQ(ExcGetMarginLimits(&m.ctx, nullptr, nullptr, nullptr, &even_high), 0);
  EXPECT_EQ(ExcGetMarginLimits(&m.ctx, nullptr, nullptr, nullptr, nullptr), 0);
  // The model opens no feature for the shift and creep margins, so one requested limit is enough
  // to make these calls answer 0.
  EXPECT_EQ(ExcGetShiftMarginLimits(&m.ctx, &low, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ExcGetCreepMarginLimits(&m.ctx, &low, nullptr, nullptr, nullptr), 0);

  EXPECT_EQ(ApiGetMaxCopies(&m.ctx), 50u);
  ModelContext without;
  EXPECT_EQ(ApiGetMaxCopies(&without.ctx), 999u);  // the model record's maximum
  ModelContext scale_h_only({"*OpenUI *QLX_IDC_PRESET_EDIT_SCALEH: Numeric",
                             "*NumericValue: 0 \"1 7 25 400 1 10\"",
                             "*CloseUI: *QLX_IDC_PRESET_EDIT_SCALEH"});
  // Scale limits need both features. With only the horizontal one the call fails as a whole and
  // does not hand out half a result.
  EXPECT_EQ(ExcGetScaleLimits(&scale_h_only.ctx, min_hv, max_hv), 0);
}

// The length is passed because the texts hold zero bytes between the names; building the string
// from the pointer alone would stop after the first name.
std::string Texts(const std::vector<char>& buffer, uint32_t size) {
  return std::string(buffer.data(), size);
}

TEST(ApiModelQueries, RuleTextsListTheAllowedValues) {
  ModelContext m;
  uint32_t needed = 0;
  // Names end in a zero and one more zero closes the list: SORT takes 5 bytes, ROTATEALL 10, OFF 4
  // and the closing zero 1, which makes 20. The explicit length keeps the embedded zeros in the
  // string.
  const std::string sort("SORT\0ROTATEALL\0OFF\0\0", 20);
  EXPECT_EQ(ApiListRuleValueTexts(&m.ctx, kItmId_vdmSortType, 0, nullptr, &needed), 1);
  EXPECT_EQ(needed, sort.size());
  // One byte short: nothing is written.
  std::vector<char> buffer(64, '#');
  // An answer of 1 means the buffer is too small, and 0 that the call is done. With 19 of the 20
  // bytes the first character is still the filler, so a caller never gets a cut list.
  EXPECT_EQ(ApiListRuleValueTexts(&m.ctx, kItmId_vdmSortType, 19, buffer.data(), &needed), 1);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(ApiListRuleValueTexts(&m.ctx, kItmId_vdmSortType, 20, buffer.data(), &needed), 0);
  EXPECT_EQ(Texts(buffer, 20), sort);
  // The byte after the list keeps its filler, so exactly the needed size is written even though
  // the vector is longer.
  EXPECT_EQ(buffer[20], '#');
  // A finisher allows the shifted sort too.
  m.Set(kItmId_vdmOutputOption2TypeFin100, 1);
  const std::string shifted("SORT\0ROTATEALL\0SHIFT\0OFF\0\0", 26);
  EXPECT_EQ(ApiListRuleValueTexts(&m.ctx, kItmId_vdmSortType, 64, buffer.data(), &needed), 0);
  EXPECT_EQ(needed, shifted.size());
  EXPECT_EQ(Texts(buffer, 26), shifted);
  // No rule row: nothing, and no error.
  needed = 7;
  // The 7 stored beforehand has to be overwritten with 0. As the answer is 0 here as well as after
  // a successful list, the needed size is what tells an empty result from a filled one.
  EXPECT_EQ(ApiListRuleValueTexts(&m.ctx, kItmId_dmCopies, 64, buffer.data(), &needed), 0);
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(ApiListRuleValueTexts(nullptr, kItmId_vdmSortType, 64, buffer.data(), nullptr), 0);
}

TEST(ApiModelQueries, StaticTables) {
  const ApiStampColor* yellow = ApiFindStampColor(6);
  ASSERT_NE(yellow, nullptr);
  EXPECT_EQ(yellow->red, 255);
  EXPECT_EQ(yellow->green, 255);
  EXPECT_EQ(yellow->blue, 0);
  // A colour number without a row answers null, so the result has to be tested before its parts
  // are read.
  EXPECT_EQ(ApiFindStampColor(7), nullptr);
  EXPECT_EQ(ApiTrayCodeTable[27], 4);
  EXPECT_EQ(ApiTrayCodeTable[28], 4);
}

// ---- On the sample printer ----

using ApiSampleQueries = api_test::ApiModelContext;

TEST_F(ApiSampleQueries, OptionListsOfPickOneFeaturesOnly) {
  // Colour: COLOR (stored 2), then GRAYSCALE (stored 1).
  std::vector<uint16_t> values(4, 0xAAAA);
  // A null buffer asks for the count alone, so a caller can size its array first. The second call
  // fills it in the model's option order, not by value, and the two filler entries behind the
  // count stay as they were.
  EXPECT_EQ(ApiListOptionValues(ctx_, nullptr, kItmId_dmColor), 2);
  EXPECT_EQ(ApiListOptionValues(ctx_, values.data(), kItmId_dmColor), 2);
  EXPECT_EQ(values, (std::vector<uint16_t>{2, 1, 0xAAAA, 0xAAAA}));
  EXPECT_EQ(ApiFindOptionByValue(ctx_, kItmId_dmColor, 1), OptionOf("IDS_COLOR_MONOCHROME"));
  EXPECT_EQ(ApiFindOptionByValue(ctx_, kItmId_dmColor, 2), OptionOf("IDS_COLOR_COLOR"));
  EXPECT_EQ(ApiFindOptionByValue(ctx_, kItmId_dmColor, 3), 0);
  // Copies is Numeric: no options.
  EXPECT_EQ(ApiListOptionValues(ctx_, values.data(), kItmId_dmCopies), -1);
  // An item that is not a PickOne feature answers -1 from both list calls, which keeps it apart
  // from a count; the lookup by value has no such mark and answers 0, as for an unknown value.
  EXPECT_EQ(ApiListOptionNames(ctx_, nullptr, 8, kItmId_dmCopies), -1);
  EXPECT_EQ(ApiFindOptionByValue(ctx_, kItmId_dmCopies, 1), 0);
  // Names: one zeroed slot per option, never beyond them.
  std::vector<WCHAR> names(3 * 16, u'#');
  // The buffer has three slots of 16 characters for two options. Indexes 15 and 31 are the last
  // characters of the used slots and must be zero; index 32 begins the third slot and must keep
  // its filler.
  EXPECT_EQ(ApiListOptionNames(ctx_, names.data(), 16, kItmId_dmColor), 2);
  EXPECT_EQ(names[15], 0);
  EXPECT_EQ(names[31], 0);
  EXPECT_EQ(names[32], u'#');
  EXPECT_EQ(ApiGetMaxCopies(ctx_), 999u);
}

TEST_F(ApiSampleQueries, PaperGeometryFollowsThePublicSizeOnlyWhenBothFieldsAreNamed) {
  DEVMODEW* devmode = DmGetDevmode(ctx_);
  ASSERT_NE(devmode, nullptr);
  // The horizontal resolution leads: after the recompute the 600 set here is expected in both the
  // vertical resolution item and dmPrintQuality, replacing the 300.
  ItmSetValue(ctx_, kItmId_vdmDstResolutionW, 600);
  devmode->dmPrintQuality = 300;
  devmode->dmPaperSize = 9;  // A4
  struct Case {
    DWORD fields;
    bool publicSize;
  } cases[] = {{0, false}, {DM_PAPERWIDTH, false}, {DM_PAPERLENGTH, false},
               {DM_PAPERWIDTH | DM_PAPERLENGTH, true}};
  uint64_t a4_width = 0;
  for (const Case& c : cases) {
    // Both size bits are cleared before the row's own are added, so the row decides alone and
    // other field bits keep their state. One bit without the other leaves the A4 size in force.
    devmode->dmFields = (devmode->dmFields & ~(DM_PAPERWIDTH | DM_PAPERLENGTH)) | c.fields;
    devmode->dmPaperWidth = 1000;  // 100 x 150 mm (the A4 geometry writes its own back)
    devmode->dmPaperLength = 1500;
    const int32_t fits = ApiRecomputePaperGeometry(ctx_);
    EXPECT_TRUE(fits == 0 || fits == 1);
    EXPECT_EQ(devmode->dmPrintQuality, 600) << c.fields;
    EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmDstResolutionH, nullptr), 600u);
    const uint64_t width = ItmGetValue(ctx_, kItmId_vdmSrcPaperWidthDot, nullptr);
    if (!c.publicSize) {
      // The first pass without the public size supplies the reference width for the next two. Its
      // comparison with itself proves nothing, so the check after the loop makes sure that the
      // reference is really A4-sized.
      if (a4_width == 0) a4_width = width;
      EXPECT_EQ(width, a4_width) << c.fields;
    } else {
      // 100 mm at 600 dpi is about 2362 dots, A4's 210 mm about 4960.
      EXPECT_LT(width, 2400u);
      EXPECT_GT(width, 2000u);
    }
  }
  EXPECT_GT(a4_width, 4000u);
  EXPECT_EQ(ApiRecomputePaperGeometry(nullptr), 0);
}

TEST_F(ApiSampleQueries, SnapshotsRestoreOnlyWhenAsked) {
  DEVMODEW* devmode = DmGetDevmode(ctx_);
  ASSERT_NE(devmode, nullptr);
  const int16_t copies = devmode->dmCopies;
  uint8_t* copy = ApiSaveDevmode(ctx_);
  ASSERT_NE(copy, nullptr);
  devmode->dmCopies = static_cast<int16_t>(copies + 3);
  ApiRestoreDevmode(ctx_, copy, 1);
  EXPECT_EQ(devmode->dmCopies, copies);
  // The copy is taken while copies holds its first value and the field is changed only afterwards.
  // A restore that ignored the 0 would bring that value back instead of leaving it 3 higher.
  copy = ApiSaveDevmode(ctx_);
  devmode->dmCopies = static_cast<int16_t>(copies + 3);
  ApiRestoreDevmode(ctx_, copy, 0);
  EXPECT_EQ(devmode->dmCopies, copies + 3);
  ApiRestoreDevmode(ctx_, nullptr, 1);  // no copy: nothing

  SettingItem* row = nullptr;
  const uint64_t before = ItmGetValue(ctx_, kItmId_wdmBrightnessLine, &row);
  ASSERT_NE(row, nullptr);
  // The brightness item must lie in area 3, the part that the next snapshot covers; for an item
  // stored elsewhere the restore below would have nothing to bring back.
  ASSERT_EQ(ItmDescArea(row->descriptor), 3u);
  uint8_t* area3 = ApiSaveArea3(ctx_);
  ASSERT_NE(area3, nullptr);
  ItmSetValue(ctx_, kItmId_wdmBrightnessLine, before + 7);
  ApiRestoreArea3(ctx_, area3, 1);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_wdmBrightnessLine, nullptr), before);
  EXPECT_EQ(ApiSaveDevmode(nullptr), nullptr);
  EXPECT_EQ(ApiSaveArea3(nullptr), nullptr);
}

TEST_F(ApiSampleQueries, JobActionsShareOneStoredName) {
  const std::u16string ini = u"C:\\jobs\\actions.ini";
  vrax_test::TestMachine::WriteFile(machine_.Map(ini.c_str()), "");
  SettingItem* row = ItmFindById(ctx_, kItmId_vdmActionProof);
  ASSERT_NE(row, nullptr);
  // The write goes to a shared name, so the row's own key and descriptor are noted here and
  // compared afterwards: the call must leave the row as it found it for later reads of the item.
  const WCHAR* key = row->key;
  const uint64_t descriptor = row->descriptor;
  // The action items are the bits of one word: the whole word is stored, whichever is written.
  for (uint32_t id = kItmId_vdmActionSecurity; id <= kItmId_vdmActionPrintAndSave; ++id) {
    // Since the whole word is stored, an action bit that was already set on the sample printer
    // would add to the number. Clearing the range first leaves just the two bits set below.
    ItmSetValue(ctx_, id, 0);
  }
  ItmSetValue(ctx_, kItmId_vdmActionProof, 1);   // bit 1
  ItmSetValue(ctx_, kItmId_vdmActionMarge, 1);   // bit 4
  EXPECT_EQ(ApiWriteActionItem(nullptr, ctx_, kItmId_vdmActionProof, ini.c_str()), 1);
  EXPECT_EQ(row->key, key);
  EXPECT_EQ(row->descriptor, descriptor);
  const WCHAR* section = row->section ? row->section : kPrinter;
  // Only the proof item is written, yet the stored number is 2 + 16 = 18, from bit 1 and bit 4, so
  // the marge item comes along. The -1 default would show a missing entry.
  EXPECT_EQ(GetPrivateProfileIntW(section, u"vdmAction", -1, ini.c_str()), 18);
  // Nothing may be stored under the item's own key; the default of -1 coming back shows that the
  // entry doesn't exist.
  EXPECT_EQ(GetPrivateProfileIntW(section, key, -1, ini.c_str()), -1);
  EXPECT_EQ(ApiWriteActionItem(nullptr, ctx_, 0, ini.c_str()), 0);
}

}  // namespace
