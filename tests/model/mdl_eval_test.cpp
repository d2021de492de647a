// The Judge evaluator and rule state: operators on the operand stack, item pushes (shown
// values, text lengths, the cached last push, pseudo-items), stack faults and nesting, and the
// hide, grey and lock answers, effective nodes and control states over a built image.
#include <gtest/gtest.h>

#include <vector>

#include "common/model/mdl_eval.h"
#include "common/model/mdl_judge.h"
#include "tests/model/mdl_eval_fixture.h"
#include "ui64/pages/common/pg_services.h"

namespace {

using eval_test::ItemOf;
using eval_test::ModelContext;
using eval_test::NewStapleModel;
using eval_test::OptionOf;

constexpr uint16_t kUnknownItem = 5000; // not in the item table

using Program = std::vector<JudgeCode>;

JudgeCode Item(uint16_t id) { return {kJudgePushItem, id}; }
JudgeCode Const(uint16_t value) { return {kJudgePushConst, value}; }
JudgeCode Op(uint16_t code) { return {kJudgeOperator, code}; }
JudgeCode End() { return Op(kJudgeOpEnd); }

int32_t Eval(ModelContext& m, const Program& code) {
  return MdlEvalJudgeCode(code.data(), code.size() * sizeof(JudgeCode), &m.ctx);
}

// Restores the real pseudo-item dispatchers whatever a test does.
class EvalTest : public ::testing::Test {
 protected:
  void TearDown() override { MdlTestSetPseudoItemHook(nullptr); }
};

TEST_F(EvalTest, OperatorsOnConstants) {
  struct Case {
    const char* name;
    Program code;
    int32_t expected;
  } cases[] = {
      {"==", {Const(3), Const(3), Op(kJudgeOpEqual), End()}, 1},
      {"== no", {Const(3), Const(4), Op(kJudgeOpEqual), End()}, 0},
      {"!=", {Const(3), Const(4), Op(kJudgeOpNotEqual), End()}, 1},
      {"&& one false", {Const(0), Const(1), Op(kJudgeOpAnd), End()}, 0},
      {"&& both", {Const(2), Const(7), Op(kJudgeOpAnd), End()}, 1},
      {"|| pops both", {Const(0), Const(1), Op(kJudgeOpOr), End()}, 1},
      {"|| none", {Const(0), Const(0), Op(kJudgeOpOr), End()}, 0},
      {"! of 0", {Const(0), Op(kJudgeOpNot), End()}, 1},
      {"! of 5", {Const(5), Op(kJudgeOpNot), End()}, 0},
      {">", {Const(6), Const(5), Op(kJudgeOpGreater), End()}, 1},
      {"<", {Const(6), Const(5), Op(kJudgeOpLess), End()}, 0},
      {">= equal", {Const(5), Const(5), Op(kJudgeOpGreaterEqual), End()}, 1},
      {"<= equal", {Const(5), Const(5), Op(kJudgeOpLessEqual), End()}, 1},
      {"left is below", {Const(1), Const(9), Op(kJudgeOpLess), End()}, 1},
      {"constant zero-extended", {Const(0xFFFF), End()}, 0xFFFF},
      {"end returns the value", {Const(42), End()}, 42},
      // "A ! B": the check counts ! as binary; at run time it negates B and A stays behind.
      {"A ! B", {Const(7), Const(0), Op(kJudgeOpNot), End()}, 1},
      {"unknown operator and kinds ignored",
       {Const(3), Op(0), Op(11), {kJudgeGroupEnd, 0}, {9, 9}, End()}, 3},
      {"nothing after the end is read", {Const(8), End(), Op(kJudgeOpNot)}, 8},
  };
  for (const Case& c : cases) {
    ModelContext m;
    EXPECT_EQ(Eval(m, c.code), c.expected) << c.name;
    EXPECT_EQ(m.Depth(), 0) << c.name;
  }
}

TEST_F(EvalTest, ComparisonsAreUnsigned) {
  ModelContext m;
  m.Set(kItmId_vdmFrontFunc, 0xFFFFFFFFu);
  EXPECT_EQ(Eval(m, {Item(kItmId_vdmFrontFunc), Const(5), Op(kJudgeOpGreater), End()}), 1);
  EXPECT_EQ(Eval(m, {Item(kItmId_vdmFrontFunc), Const(5), Op(kJudgeOpLess), End()}), 0);
  EXPECT_EQ(Eval(m, {Item(kItmId_vdmFrontFunc), End()}), -1);  // the value comes back as i32
}

TEST_F(EvalTest, TextItemsPushTheirLength) {
  ModelContext m;
  m.SetText(kItmId_vdmUserID, u"ABC");
  m.SetText(kItmId_dmDeviceName, u"Printer One");
  EXPECT_EQ(Eval(m, {Item(kItmId_vdmUserID), End()}), 3);
  EXPECT_EQ(Eval(m, {Item(kItmId_dmDeviceName), End()}), 11);
  m.SetText(kItmId_vdmUserID, u"");
  EXPECT_EQ(Eval(m, {Item(kItmId_vdmUserID), Const(0), Op(kJudgeOpEqual), End()}), 1);
  // A text longer than the item keeps what fits (8 characters and the terminator).
  m.SetText(kItmId_vdmUserID, u"ABCDEFGHIJKL");
  EXPECT_EQ(Eval(m, {Item(kItmId_vdmUserID), End()}), 8);
}

TEST_F(EvalTest, FaultsAnswerZeroAndRestoreTheDepth) {
  Program overflow;
  for (int i = 0; i < kMdlEvalStackEntries + 40; ++i) overflow.push_back(Const(1));
  overflow.push_back(End());
  Program noEnd = {Const(1), Const(1), Op(kJudgeOpEqual)};
  struct Case {
    const char* name;
    Program code;
  } cases[] = {
      {"end on an empty stack", {End()}},
      {"operator with one value", {Const(1), Op(kJudgeOpEqual), End()}},
      {"! on an empty stack", {Op(kJudgeOpNot), End()}},
      {"no end instruction", noEnd},
      {"unknown item", {Const(1), Item(kUnknownItem), Op(kJudgeOpOr), End()}},
      {"overflow", overflow},
  };
  for (const Case& c : cases) {
    ModelContext m;
    // A caller's value below the evaluation is neither taken nor overwritten.
    ASSERT_EQ(MdlPushOperand(&m.ctx, 77), 1);
    EXPECT_EQ(Eval(m, c.code), 0) << c.name;
    EXPECT_EQ(m.Depth(), 1) << c.name;
    EXPECT_EQ(MdlPopOperand(&m.ctx), 77) << c.name;
  }
}

TEST_F(EvalTest, CodeIsReadOnlyWithinItsSize) {
  ModelContext m;
  Program code = {Const(1), Const(1), Op(kJudgeOpEqual), End()};
  // The end instruction lies past the size given: the program has no end.
  EXPECT_EQ(MdlEvalJudgeCode(code.data(), 3 * sizeof(JudgeCode), &m.ctx), 0);
  EXPECT_EQ(MdlEvalJudgeCode(code.data(), 4 * sizeof(JudgeCode) - 1, &m.ctx), 0);
  EXPECT_EQ(MdlEvalJudgeCode(code.data(), 4 * sizeof(JudgeCode), &m.ctx), 1);
  // Image Judges are bounded by the image: code that is not in it is not run.
  EXPECT_EQ(MdlEvalJudge(code.data(), &m.ctx), 0);
  EXPECT_EQ(MdlEvalJudge(nullptr, &m.ctx), 0);
}

TEST_F(EvalTest, NoStackNoEvaluation) {
  ModelContext m;
  MdlFreeEvalStack(&m.ctx);
  EXPECT_EQ(Eval(m, {Const(5), End()}), 0);
  EXPECT_EQ(MdlPushOperand(&m.ctx, 1), -1);
  EXPECT_EQ(MdlPopOperand(&m.ctx), 0);
  EXPECT_EQ(MdlEvalJudgeCode(nullptr, 0, nullptr), 0);
  EXPECT_EQ(MdlAllocEvalStack(nullptr), -1);
}

TEST_F(EvalTest, OperandStackBounds) {
  ModelContext m;
  for (int i = 1; i <= kMdlEvalStackEntries; ++i) ASSERT_EQ(MdlPushOperand(&m.ctx, i), i);
  EXPECT_EQ(MdlPushOperand(&m.ctx, 999), -1);
  EXPECT_EQ(m.Depth(), kMdlEvalStackEntries);
  EXPECT_EQ(MdlPopOperand(&m.ctx), kMdlEvalStackEntries);
  while (m.Depth() > 0) MdlPopOperand(&m.ctx);
  EXPECT_EQ(MdlPopOperand(&m.ctx), 0);
  EXPECT_EQ(m.Depth(), 0);
}

// ---- Pseudo-items ----

int g_hookCalls = 0;
int32_t g_hookValue = 0;
int32_t CountingHook(DriverContext*, uint16_t) {
  ++g_hookCalls;
  return g_hookValue++;  // another answer each time
}

TEST_F(EvalTest, ConsecutivePushesOfOneItemReadItOnce) {
  ModelContext m;
  g_hookCalls = 0;
  g_hookValue = 10;
  MdlTestSetPseudoItemHook(CountingHook);
  // The rule would answer 11 the second time; the remembered 10 is pushed again.
  EXPECT_EQ(
      Eval(m, {Item(kItmId_CapBit723), Item(kItmId_CapBit723), Op(kJudgeOpEqual), End()}), 1);
  EXPECT_EQ(g_hookCalls, 1);
  // A constant in between does not forget the item; another item does.
  EXPECT_EQ(Eval(m, {Item(kItmId_CapBit723), Const(0), Op(kJudgeOpOr), Item(kItmId_CapBit723),
                     Op(kJudgeOpAnd), End()}),
            1);
  EXPECT_EQ(g_hookCalls, 2);
  EXPECT_EQ(Eval(m, {Item(kItmId_CapBit723), Item(kItmId_wdmJudgeHookUcf20),
                     Item(kItmId_CapBit723), Op(kJudgeOpEqual), Op(kJudgeOpAnd), End()}),
            0);
  EXPECT_EQ(g_hookCalls, 5);
}

TEST_F(EvalTest, PseudoItemRangesUseTheirDispatchers) {
  ModelContext m;
  // The real dispatchers: capability rules and module hooks answer 0 until built; the core
  // hooks beyond the first always 0.
  for (uint16_t id : {uint16_t{723}, uint16_t{914}, uint16_t{1259}, uint16_t{1418},
                      uint16_t{1420}, uint16_t{1450}}) {
    EXPECT_EQ(Eval(m, {Item(id), End()}), 0) << id;
  }
}

struct CoreCase {
  const char* name;
  uint32_t front, api, bindery, preview, installed;
  int32_t expected;
};

TEST_F(EvalTest, CoreJudgeHookZero) {
  const CoreCase cases[] = {
      {"all hold", 0x100, 0, 0, 1, 1, 1},
      {"other front bits do not matter", 0x1FF, 0, 2, 0x11, 0x80, 1},
      {"front bit clear", 0xFF, 0, 0, 1, 1, 0},
      {"api use", 0x100, 1, 0, 1, 1, 0},
      {"bindery bit 0", 0x100, 0, 1, 1, 1, 0},
      {"no preview", 0x100, 0, 0, 0, 1, 0},
      {"no printer language", 0x100, 0, 0, 1, 0, 0},
  };
  for (const CoreCase& c : cases) {
    ModelContext m;
    m.Set(kItmId_vdmFrontFunc, c.front);
    m.Set(kItmId_vdmAPIUseFlag, c.api);
    m.Set(kItmId_vdmBindery, c.bindery);
    m.Set(kItmId_vdmPreviewPrint, c.preview);
    m.Set(kItmId_vdmPLInstalled, c.installed);
    EXPECT_EQ(MdlEvalCoreJudgeHook(&m.ctx, 1419), c.expected) << c.name;
    EXPECT_EQ(Eval(m, {Item(1419), End()}), c.expected) << c.name;
    EXPECT_EQ(MdlEvalCoreJudgeHook(&m.ctx, 1420), 0) << c.name;
  }
}

// A rule that evaluates a Judge reading the same pseudo-item: the nesting limit ends it.
Program g_nestedProgram;
int32_t NestingHook(DriverContext* ctx, uint16_t) {
  ++g_hookCalls;
  return MdlEvalJudgeCode(g_nestedProgram.data(), g_nestedProgram.size() * sizeof(JudgeCode),
                          ctx) + 1;
}

TEST_F(EvalTest, NestedEvaluationsAreBounded) {
  ModelContext m;
  g_nestedProgram = {Item(kItmId_CapBit723), End()};
  g_hookCalls = 0;
  MdlTestSetPseudoItemHook(NestingHook);
  // Every running level's rule adds 1 to the evaluation below it; the evaluation one level
  // too deep is refused and answers 0.
  EXPECT_EQ(Eval(m, g_nestedProgram), kMdlEvalMaxNesting);
  EXPECT_EQ(g_hookCalls, kMdlEvalMaxNesting);
  EXPECT_EQ(m.Depth(), 0);
}

TEST_F(EvalTest, NestedEvaluationsCannotOverrunTheStack) {
  ModelContext m;
  // 126 values pending, then a pseudo-item whose rule runs the same program: the second level
  // fits (253 entries), the third runs out of room and answers 0.
  Program program;
  for (int i = 0; i < kMdlJudgeMaxPending - 1; ++i) program.push_back(Const(1));
  program.push_back(Item(kItmId_CapBit723));
  for (int i = 0; i < kMdlJudgeMaxPending - 1; ++i) program.push_back(Op(kJudgeOpAnd));
  program.push_back(End());
  ASSERT_EQ(MdlCheckJudgeCode(program.data(),
                              static_cast<uint32_t>(program.size() * sizeof(JudgeCode))),
            1);
  g_nestedProgram = program;
  g_hookCalls = 0;
  MdlTestSetPseudoItemHook(NestingHook);
  EXPECT_EQ(Eval(m, program), 1);
  EXPECT_GE(g_hookCalls, 2);
  EXPECT_EQ(m.Depth(), 0);
}

// ---- Rules over a built image ----


constexpr const char* kStaple = "QLX_IDC_FINISH_CHOICE_STAPLETYPE";
constexpr const char* kCopies = "QLX_IDC_PRESET_EDIT_COPIES";
constexpr const char* kFinMF = "QLX_OptionFinMF";

TEST_F(EvalTest, HideGreyLockAnswers) {
  std::unique_ptr<ModelContext> m(NewStapleModel());
  const FeatureNode* staple = m->Node(kStaple);
  ASSERT_NE(staple, nullptr);
  const uint16_t oneA = OptionOf("IDB_E_STP_1_A_P");
  const uint16_t off = OptionOf("IDB_E_STP_OFF_P");
  const uint16_t twoL = OptionOf("IDB_E_STP_2L_P");
  struct Case {
    uint32_t copies, finisher;
    uint32_t option;
    int32_t hidden, grey, locked;
  } cases[] = {
      {5, 1, 0, 1, 0, 0},      // no grey Judge: never greyed as a whole
      {4, 1, 0, 0, 0, 0},
      {4, 0, 0, 0, 0, 1},
      {5, 1, oneA, 0, 1, 1},
      {4, 0, oneA, 1, 0, 0},
      {5, 0, off, 0, 0, 0},    // an Item entry without Judges
      {5, 0, twoL, 0, 0, 0},   // no Item entry: never greyed, hidden or locked
  };
  for (const Case& c : cases) {
    m->Set(ItemOf(kCopies), c.copies);
    m->Set(ItemOf(kFinMF), c.finisher);
    SCOPED_TRACE(testing::Message() << "copies " << c.copies << " finisher " << c.finisher
                                    << " option " << c.option);
    EXPECT_EQ(MdlIsOptionHidden(staple, c.option, &m->ctx), c.hidden);
    EXPECT_EQ(MdlIsOptionGrayed(staple, c.option, &m->ctx), c.grey);
    EXPECT_EQ(MdlIsOptionLocked(staple, c.option, &m->ctx), c.locked);
    const ExclusiveRecord* record = m->Record(kStaple);
    EXPECT_EQ(MdlEvalHideJudge(record, c.option, &m->ctx), c.hidden);
    EXPECT_EQ(MdlEvalGrayJudge(record, c.option, &m->ctx), c.grey);
    EXPECT_EQ(MdlEvalLockJudge(record, c.option, &m->ctx), c.locked);
    EXPECT_EQ(m->Depth(), 0);
  }
}

TEST_F(EvalTest, MissingRecordNodeOrJudgeCountsAsZero) {
  std::unique_ptr<ModelContext> m(NewStapleModel());
  m->Set(ItemOf(kCopies), 5);
  m->Set(ItemOf(kFinMF), 0);
  const FeatureNode* color = m->Node("QLX_IDC_PRESET_CHOICE_COLOR");
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(m->Record("QLX_IDC_PRESET_CHOICE_COLOR"), nullptr);
  for (uint32_t option : {0u, uint32_t{OptionOf("IDS_COLOR_MONOCHROME")}}) {
    EXPECT_EQ(MdlIsOptionHidden(color, option, &m->ctx), 0);
    EXPECT_EQ(MdlIsOptionGrayed(color, option, &m->ctx), 0);
    EXPECT_EQ(MdlIsOptionLocked(color, option, &m->ctx), 0);
    EXPECT_EQ(MdlIsOptionHidden(nullptr, option, &m->ctx), 0);
    EXPECT_EQ(MdlIsOptionLocked(nullptr, option, &m->ctx), 0);
    EXPECT_EQ(MdlEvalGrayJudge(nullptr, option, &m->ctx), 0);
  }
}

TEST_F(EvalTest, ItemHiddenByUiNumber) {
  std::unique_ptr<ModelContext> m(NewStapleModel());
  m->Set(ItemOf(kCopies), 5);
  EXPECT_EQ(MdlIsItemHidden(&m->ctx, eval_test::UiOf(kStaple)), 1);
  EXPECT_EQ(MdlIsItemHidden(&m->ctx, 0), 0);
  EXPECT_EQ(MdlIsItemHidden(&m->ctx, eval_test::UiOf("QLX_IDC_PRESET_CHOICE_COLOR")), 0);
  m->Set(ItemOf(kCopies), 6);
  EXPECT_EQ(MdlIsItemHidden(&m->ctx, eval_test::UiOf(kStaple)), 0);
}

TEST_F(EvalTest, VisibleVariantAndEffectiveNode) {
  ModelContext m({
      "*Judge 1=PaperCustom: QLX_InputFreeSizeType == 1",
      "*Exclusive: { QLX_IDC_FREE_EDIT_WIDTH1 PaperCustom NULL NULL NULL NULL NULL NULL }",
      "*OpenUI *QLX_IDC_FREE_EDIT_WIDTH1: Numeric",
      "*NumericValue: 0 \"1 100 10 2000 1 10\"",
      "*CloseUI: *QLX_IDC_FREE_EDIT_WIDTH1",
  });
  const uint16_t width = ItemOf("QLX_IDC_FREE_EDIT_WIDTH1");
  ASSERT_EQ(width, kItmId_vdmPaperFreeSizeWidth);
  const FeatureNode* node = MdlGetFeatureNode(width, &m.ctx);
  ASSERT_NE(node, nullptr);
  m.Set(kItmId_wdmInputFreeSizeType, 3);
  EXPECT_EQ(MdlFindVisibleFeatureVariant(width, &m.ctx, 0), node);
  EXPECT_EQ(MdlFindVisibleFeatureVariant(width, &m.ctx, kMdlTestHide), node);
  EXPECT_EQ(MdlFindVisibleFeatureVariant(width, &m.ctx, kMdlTestGrey), node);
  EXPECT_EQ(MdlFindVisibleFeatureVariant(kUnknownItem, &m.ctx, kMdlTestHide), nullptr);

  // The rule is judged with the input type 1: the only node is hidden then.
  m.ClearChangeMarks();
  EXPECT_EQ(MdlGetEffectiveFeatureNode(width, &m.ctx), nullptr);
  EXPECT_EQ(m.Get(kItmId_wdmInputFreeSizeType), 3u);
  EXPECT_EQ(m.ChangeState(kItmId_wdmInputFreeSizeType), 1u);
  EXPECT_EQ(MdlGetEffectiveFeatureNode(ItemOf(kCopies), &m.ctx), nullptr);

  // By table position.
  int32_t position = -1;
  for (int64_t k = 0; k < m.ctx.itemTable->count; ++k) {
    if (m.ctx.itemTable->rows[k].id == width) position = static_cast<int32_t>(k);
  }
  ASSERT_GE(position, 0);
  EXPECT_EQ(MdlGetFeatureNodeAt(&m.ctx, position), nullptr);
  m.Set(kItmId_wdmInputFreeSizeType, 1);
  EXPECT_EQ(MdlFindVisibleFeatureVariant(width, &m.ctx, kMdlTestHide), nullptr);
  EXPECT_EQ(MdlGetFeatureNodeAt(&m.ctx, -1), nullptr);
  EXPECT_EQ(MdlGetFeatureNodeAt(&m.ctx, static_cast<int32_t>(m.ctx.itemTable->count)), nullptr);
}

// ---- Control state ----

TEST_F(EvalTest, ControlHideState) {
  std::unique_ptr<ModelContext> m(NewStapleModel());
  const FeatureNode* staple = m->Node(kStaple);
  const FeatureNode* color = m->Node("QLX_IDC_PRESET_CHOICE_COLOR");
  m->Set(ItemOf(kCopies), 4);
  m->Set(ItemOf(kFinMF), 0);
  EXPECT_EQ(MdlGetControlHideState(&m->ctx, nullptr, kMdlEmfSpoolControlId), 0);
  EXPECT_EQ(MdlGetControlHideState(&m->ctx, color, kMdlEmfSpoolControlId), 1);
  EXPECT_EQ(MdlGetControlHideState(&m->ctx, color, 1000), 0);
  // An option control of the list feature: the option's hide Judge.
  EXPECT_EQ(MdlGetControlHideState(&m->ctx, staple, OptionOf("IDB_E_STP_1_A_P")), 1);
  EXPECT_EQ(MdlGetControlHideState(&m->ctx, staple, OptionOf("IDB_E_STP_2L_P")), 0);
  m->Set(ItemOf(kCopies), 5);  // the feature itself hidden
  EXPECT_EQ(MdlGetControlHideState(&m->ctx, staple, OptionOf("IDB_E_STP_2L_P")), 1);
}

// A module that decides the grey state of every control itself.
int DecidingModule(DriverContext*, uint32_t code, void* record, void*) {
  if (code != kUcfEvGreyState) return 0;
  auto* r = static_cast<UcfGreyStateRecord*>(record);
  r->control->state = static_cast<uint16_t>((r->control->state & ~kMdlControlGreyMask) | 0x8);
  r->handled = 1;
  return 1;
}

TEST_F(EvalTest, ControlGreyStateStoredOrLeftToAModule) {
  std::unique_ptr<ModelContext> m(NewStapleModel());
  ControlDesc control{};
  control.feature = m->Node(kStaple);
  control.controlId = OptionOf("IDB_E_STP_1_A_P");
  control.state = 0x1;  // a hide bit the grey state must keep
  m->Set(ItemOf(kCopies), 5);
  EXPECT_EQ(MdlGetControlGrayState(&m->ctx, nullptr, &control), 1);
  EXPECT_EQ(control.state, 0x1 | 0x4);
  m->Set(ItemOf(kCopies), 4);
  EXPECT_EQ(MdlGetControlGrayState(&m->ctx, nullptr, &control), 0);
  EXPECT_EQ(control.state, 0x1);

  ControlDesc unbound{};
  unbound.state = 0xC;
  EXPECT_EQ(MdlGetControlGrayState(&m->ctx, nullptr, &unbound), 3);
  EXPECT_EQ(MdlGetControlGrayState(&m->ctx, nullptr, nullptr), 0);

  static const UcfModule kModule = {0, nullptr, PgNoBuiltInFunc, PgNoControlHandler,
                                    DecidingModule};
  UiInitUcfModulesFrom(&m->ctx, &kModule, 1);
  m->Set(ItemOf(kCopies), 5);
  EXPECT_EQ(MdlGetControlGrayState(&m->ctx, nullptr, &control), 2);
  EXPECT_EQ(control.state, 0x1 | 0x8);
}

TEST_F(EvalTest, GreyAndHideChanges) {
  std::unique_ptr<ModelContext> m(NewStapleModel());
  ControlDesc control{};
  control.feature = m->Node(kStaple);
  control.controlId = OptionOf("IDB_E_STP_2L_P");
  m->Set(ItemOf(kCopies), 4);
  m->Set(ItemOf(kFinMF), 1);
  m->ClearChangeMarks();
  EXPECT_EQ(MdlCheckGrayChange(&m->ctx, nullptr, &control), 0);
  EXPECT_EQ(MdlCheckHideChange(&m->ctx, &control), 0);

  // The stored hide bits differ from the rules: a change, and nothing is stored.
  control.state = 0x1;
  EXPECT_EQ(MdlCheckHideChange(&m->ctx, &control), 1);
  EXPECT_EQ(control.state, 0x1);
  control.state = 0;

  // An item the Judges read changed (still the same answers): the rules must be refreshed.
  m->Set(ItemOf(kFinMF), 1);  // read by the option's hide Judge and the feature's lock Judge
  EXPECT_EQ(MdlCheckHideChange(&m->ctx, &control), 1);
  EXPECT_EQ(MdlCheckGrayChange(&m->ctx, nullptr, &control), 0);  // no grey Judge reads it
  m->ClearChangeMarks();
  m->Set(ItemOf(kCopies), 6);  // read by the feature's hide and the option's grey Judge
  EXPECT_EQ(MdlCheckGrayChange(&m->ctx, nullptr, &control), 1);
  EXPECT_EQ(MdlCheckHideChange(&m->ctx, &control), 1);

  // The grey answer itself changes: stored by the check.
  m->ClearChangeMarks();
  control.controlId = OptionOf("IDB_E_STP_1_A_P");
  m->Set(ItemOf(kCopies), 5);
  m->ClearChangeMarks();
  EXPECT_EQ(MdlCheckGrayChange(&m->ctx, nullptr, &control), 1);
  EXPECT_EQ(control.state & kMdlControlGreyMask, 0x4);
  EXPECT_EQ(MdlCheckGrayChange(&m->ctx, nullptr, &control), 0);

  // No node, or a node without an Exclusive record.
  ControlDesc unbound{};
  EXPECT_EQ(MdlCheckGrayChange(&m->ctx, nullptr, &unbound), 0);
  unbound.feature = m->Node("QLX_IDC_PRESET_CHOICE_COLOR");
  unbound.state = 0xF;
  EXPECT_EQ(MdlCheckGrayChange(&m->ctx, nullptr, &unbound), 0);
  EXPECT_EQ(MdlCheckHideChange(&m->ctx, &unbound), 0);
}

TEST_F(EvalTest, JudgeReadsChangedItemStopsAtTheEnd) {
  std::unique_ptr<ModelContext> m(NewStapleModel());
  ImgExclusive r = MdlImgRead<ImgExclusive>(m->Record(kStaple));
  const JudgeCode* fiveCopies = eval_test::At<JudgeCode>(r.hideJudge);
  m->ClearChangeMarks();
  EXPECT_EQ(MdlJudgeReadsChangedItem(&m->ctx, fiveCopies), 0);
  m->Set(ItemOf(kFinMF), 0);
  EXPECT_EQ(MdlJudgeReadsChangedItem(&m->ctx, fiveCopies), 0);
  m->Set(ItemOf(kCopies), 1);
  EXPECT_EQ(MdlJudgeReadsChangedItem(&m->ctx, fiveCopies), 1);
  EXPECT_EQ(MdlJudgeReadsChangedItem(&m->ctx, nullptr), 0);
  // Code outside the image is not walked.
  Program code = {Item(ItemOf(kCopies)), End()};
  EXPECT_EQ(MdlJudgeReadsChangedItem(&m->ctx, code.data()), 0);
}

}  // namespace
