// The Transact and Action runner and the Alerts over built images: entries without Judges,
// Judges evaluated once while they fail, commands ending the run, built-in functions in the
// non-UI build, Alert lookup, AlertActions by answer and Alerts shown as message boxes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/model/mdl_transact.h"
#include "tests/model/mdl_eval_fixture.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/user.h"

namespace {

using eval_test::At;
using eval_test::ItemOf;
using eval_test::ModelContext;

constexpr const char* kCopies = "QLX_IDC_PRESET_EDIT_COPIES";
constexpr const char* kFinMF = "QLX_OptionFinMF";
constexpr const char* kColor = "QLX_IDC_PRESET_CHOICE_COLOR";
constexpr uint16_t kSameSizeAuto = 820;  // QLX_SameSizeAuto, a capability pseudo-item

int g_judgeReads = 0;
int32_t g_pseudoAnswer = 0;
int32_t CountingHook(DriverContext*, uint16_t id) {
  if (id == kSameSizeAuto) ++g_judgeReads;
  return g_pseudoAnswer;
}

class TransactTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_judgeReads = 0;
    g_pseudoAnswer = 0;
    MdlTestSetPseudoItemHook(CountingHook);
    VxpClearRecordedMessageBoxes();
    VxpScriptMessageBoxAnswers(nullptr, 0);
  }
  void TearDown() override {
    MdlTestSetPseudoItemHook(nullptr);
    VxpScriptMessageBoxAnswers(nullptr, 0);
  }
};

// The change list of the Exclusive record of a feature.
const TransactEntry* ChangeList(const ModelContext& m, const char* symbol) {
  const ExclusiveRecord* record = m.Record(symbol);
  if (record == nullptr) return nullptr;
  return At<TransactEntry>(MdlImgRead<ImgExclusive>(record).changeTransacts);
}

const AlertEntry* AlertList(const ModelContext& m, const char* symbol) {
  const ExclusiveRecord* record = m.Record(symbol);
  if (record == nullptr) return nullptr;
  return At<AlertEntry>(MdlImgRead<ImgExclusive>(record).alertList);
}

// The parser cannot name a page until the page table exists, so a command Action is made by
// turning an item Action of the built image into one.
void MakeCommand(const TransactEntry* entry, int index, uint16_t page) {
  uint64_t at = MdlImgRead<ImgTransact>(entry).actions;
  for (int k = 0; k < index && at != 0; ++k) at = MdlImgRead<ImgAction>(At<void>(at)).next;
  ASSERT_NE(at, 0u);
  auto* record = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(at));
  ImgAction action = MdlImgRead<ImgAction>(record);
  action.isCommand = 1;
  action.targetId = page;
  MdlImgWrite(record, action);
}

// A feature with every list filled in (copies), fed by small Judge and Action blocks.
const std::initializer_list<const char*> kModel = {
    "*Judge 1=SameSize: QLX_SameSizeAuto == 1",
    "*Judge 2=FiveCopies: QLX_IDC_PRESET_EDIT_COPIES == 5",
    "*Judge 3=FinisherOn: QLX_OptionFinMF == 1",
    "*Action 1: { {QLX_IDC_PRESET_EDIT_COPIES 7} }",
    "*Action 2: { {QLX_OptionFinMF 1} }",
    "*Action 3: { {QLX_IDC_PRESET_EDIT_COPIES 9} {QLX_OptionFinMF 1} "
    "{QLX_IDC_PRESET_CHOICE_COLOR 2} }",
    "*Action 4: { {QLX_BuiltInFunc 2} }",
    "*Action 5: { {QLX_IDC_PRESET_CHOICE_COLOR 3} }",
    // 1: one entry without a Judge; 2: two entries with the same Judge; 3: a command in the
    // middle of the first entry, a second entry that must not run; 4: the built-in function;
    // 5: a Judge that sees what the entry before it set.
    "*Transact 1: { {NULL Action1} }",
    "*Transact 2: { {SameSize Action1} {SameSize Action2} }",
    "*Transact 3: { {NULL Action3} {NULL Action5} }",
    "*Transact 4: { {NULL Action4} }",
    "*Transact 5: { {NULL Action2} {FinisherOn Action1} }",
    "*AlertAction 1=Answer: { {IDYESBUTTON Transact1 NULL NULL} {IDNOBUTTON Transact5 NULL "
    "NULL} }",
    "*Alert 1: { {NULL QLX_DuplexOnMessage MB_ICONQUESTION MB_YESNO AlertAtOnce Answer} "
    "{FiveCopies QLX_DuplexOnMessage MB_ICONQUESTION MB_YESNO AlertAtOnce Answer} "
    "{FinisherOn QLX_StaplePunchOffMessage MB_ICONSTOP MB_OK AlertAtOnce Answer} }",
    "*Alert 2: { {FiveCopies QLX_DuplexOnMessage MB_ICONWARNING Never AlertAtOnce Answer} }",
    "*Exclusive: { {QLX_IDC_PRESET_EDIT_COPIES NULL NULL NULL Alert1 Transact1 Transact2 NULL} "
    "{QLX_IDC_PRESET_CHOICE_COLOR NULL NULL NULL Alert2 Transact2 NULL NULL} "
    "{QLX_OptionFinMF NULL NULL NULL NULL Transact3 NULL NULL} "
    "{QLX_IDC_PRESET_CHOICE_DEFAULTSOURCE NULL NULL NULL NULL Transact4 NULL NULL} "
    "{QLX_ConvertDevmode NULL NULL NULL NULL Transact5 NULL NULL} }",
    "*OpenUI *QLX_IDC_PRESET_EDIT_COPIES: Numeric",
    "*NumericValue: 0 \"1 1 1 999 1 10\"",
    "*CloseUI: *QLX_IDC_PRESET_EDIT_COPIES",
    "*OpenUI *QLX_IDC_PRESET_CHOICE_COLOR: PickOne",
    "*QLX_IDC_PRESET_CHOICE_COLOR IDS_COLOR_MONOCHROME: \"MONO\"",
    "*CloseUI: *QLX_IDC_PRESET_CHOICE_COLOR",
    "*OpenUI *QLX_OptionFinMF: Boolean",
    "*DefaultQLX_OptionFinMF: True",
    "*CloseUI: *QLX_OptionFinMF",
    "*OpenUI *QLX_IDC_PRESET_CHOICE_DEFAULTSOURCE: PickOne",
    "*QLX_IDC_PRESET_CHOICE_DEFAULTSOURCE IDS_COLOR_MONOCHROME: \"X\"",
    "*CloseUI: *QLX_IDC_PRESET_CHOICE_DEFAULTSOURCE",
};

TEST_F(TransactTest, EntryWithoutJudgeAlwaysRuns) {
  ModelContext m(kModel);
  m.Set(ItemOf(kCopies), 1);
  EXPECT_EQ(MdlRunChangeTransacts(m.Node(kCopies), &m.ctx), 0);
  EXPECT_EQ(m.Get(ItemOf(kCopies)), 7u);
  EXPECT_EQ(m.Depth(), 0);
}

TEST_F(TransactTest, SameFailingJudgeIsEvaluatedOnce) {
  ModelContext m(kModel);
  const TransactEntry* list = At<TransactEntry>(
      MdlImgRead<ImgExclusive>(m.Record(kCopies)).secondTransacts);
  ASSERT_NE(list, nullptr);
  m.Set(ItemOf(kCopies), 1);
  m.Set(ItemOf(kFinMF), 0);
  g_pseudoAnswer = 0;
  EXPECT_EQ(MdlRunTransactList(list, &m.ctx), 0);
  EXPECT_EQ(g_judgeReads, 1);
  EXPECT_EQ(m.Get(ItemOf(kCopies)), 1u);
  EXPECT_EQ(m.Get(ItemOf(kFinMF)), 0u);

  // A Judge that holds is evaluated again after the first entry's actions ran.
  g_judgeReads = 0;
  g_pseudoAnswer = 1;
  EXPECT_EQ(MdlRunTransactList(list, &m.ctx), 0);
  EXPECT_EQ(g_judgeReads, 2);
  EXPECT_EQ(m.Get(ItemOf(kCopies)), 7u);
  EXPECT_EQ(m.Get(ItemOf(kFinMF)), 1u);
}

TEST_F(TransactTest, LaterJudgesSeeEarlierActions) {
  ModelContext m(kModel);
  m.Set(ItemOf(kCopies), 1);
  m.Set(ItemOf(kFinMF), 0);
  EXPECT_EQ(MdlRunItemChangeTransacts(eval_test::UiOf("QLX_ConvertDevmode"), nullptr, &m.ctx),
            0);
  EXPECT_EQ(m.Get(ItemOf(kFinMF)), 1u);
  EXPECT_EQ(m.Get(ItemOf(kCopies)), 7u);
  EXPECT_EQ(MdlRunItemChangeTransacts(0x7FFF, nullptr, &m.ctx), 0);
}

TEST_F(TransactTest, CommandEndsTheRunWhateverItsPage) {
  // Page 0 is a command too: it ends the run and the actions after it stay unrun.
  for (uint16_t page : {uint16_t{4019}, uint16_t{0}}) {
    ModelContext m(kModel);
    const TransactEntry* list = ChangeList(m, kFinMF);
    ASSERT_NE(list, nullptr);
    MakeCommand(list, 1, page);
    m.Set(ItemOf(kCopies), 1);
    m.Set(ItemOf(kColor), 1);
    m.Set(ItemOf(kFinMF), 0);
    EXPECT_EQ(MdlRunChangeTransacts(m.Node(kFinMF), &m.ctx), page);
    EXPECT_EQ(m.Get(ItemOf(kCopies)), 9u) << page;  // set before the command
    EXPECT_EQ(m.Get(ItemOf(kFinMF)), 0u) << page;   // the command itself stores nothing
    EXPECT_EQ(m.Get(ItemOf(kColor)), 1u) << page;   // after it, in the entry and the next one
  }
}

int g_builtInCalls = 0;
int CountBuiltIn(DriverContext*, uint16_t, void*) {
  ++g_builtInCalls;
  return 1;
}

TEST_F(TransactTest, BuiltInFunctionActionInThisBuild) {
  ModelContext m(kModel);
  static const UcfModule kModule = {0, nullptr, CountBuiltIn, PgNoControlHandler, PgNoEvent};
  UiInitUcfModulesFrom(&m.ctx, &kModule, 1);
  g_builtInCalls = 0;
  EXPECT_EQ(MdlRunChangeTransacts(m.Node("QLX_IDC_PRESET_CHOICE_DEFAULTSOURCE"), &m.ctx), 0);
#if defined(VRAX_BUILD_UI)
  EXPECT_EQ(m.Get(kItmId_wdmBuiltInFunc), 0u);
  EXPECT_EQ(g_builtInCalls, 0);  // number 2 raises a state flag; no module hears it
#else
  // The non-UI builds run no built-in function: the Action stores its value.
  EXPECT_EQ(m.Get(kItmId_wdmBuiltInFunc), 2u);
  EXPECT_EQ(g_builtInCalls, 0);
#endif
}

TEST_F(TransactTest, MissingListsRunNothing) {
  ModelContext m(kModel);
  EXPECT_EQ(MdlRunTransactList(nullptr, &m.ctx), 0);
  EXPECT_EQ(MdlRunChangeTransacts(nullptr, &m.ctx), 0);
  ModelContext bare({"*OpenUI *QLX_IDC_PRESET_EDIT_COPIES: Numeric",
                     "*NumericValue: 0 \"1 1 1 999 1 10\"",
                     "*CloseUI: *QLX_IDC_PRESET_EDIT_COPIES"});
  EXPECT_EQ(MdlRunChangeTransacts(bare.Node(kCopies), &bare.ctx), 0);
  EXPECT_EQ(MdlGetActiveAlertId(bare.Node(kCopies), &bare.ctx), 0u);
  EXPECT_EQ(MdlRunItemChangeTransacts(eval_test::UiOf(kCopies), nullptr, &bare.ctx), 0);
}

// ---- Alerts ----

TEST_F(TransactTest, ActiveAlertIsTheFirstWhoseJudgeHolds) {
  ModelContext m(kModel);
  const AlertEntry* list = AlertList(m, kCopies);
  ASSERT_NE(list, nullptr);
  const MessageNameEntry* duplex = ItmFindMessageByName(&m.ctx, "QLX_DuplexOnMessage");
  const MessageNameEntry* staple = ItmFindMessageByName(&m.ctx, "QLX_StaplePunchOffMessage");
  ASSERT_NE(duplex, nullptr);
  ASSERT_NE(staple, nullptr);
  struct Case {
    uint32_t copies, finisher;
    int index;         // of the active entry, -1 none
    uint32_t message;
  } cases[] = {
      {1, 0, -1, 0},  // the entry without a Judge never holds
      {5, 0, 1, duplex->messageId},
      {5, 1, 1, duplex->messageId},
      {1, 1, 2, staple->messageId},
  };
  for (const Case& c : cases) {
    m.Set(ItemOf(kCopies), c.copies);
    m.Set(ItemOf(kFinMF), c.finisher);
    const AlertEntry* expected = nullptr;
    if (c.index >= 0) {
      uint64_t at = reinterpret_cast<uintptr_t>(list);
      for (int k = 0; k < c.index; ++k) at = MdlImgRead<ImgAlert>(At<void>(at)).next;
      expected = At<AlertEntry>(at);
    }
    EXPECT_EQ(MdlFindActiveAlert(list, &m.ctx), expected) << c.copies << " " << c.finisher;
    EXPECT_EQ(MdlFindAlertMessage(list, &m.ctx), c.message);
    EXPECT_EQ(MdlGetActiveAlertId(m.Node(kCopies), &m.ctx), c.message);
  }
  EXPECT_EQ(MdlFindActiveAlert(nullptr, &m.ctx), nullptr);
  EXPECT_EQ(MdlFindAlertMessage(nullptr, &m.ctx), 0u);
  EXPECT_EQ(MdlGetActiveAlertId(nullptr, &m.ctx), 0u);
}

TEST_F(TransactTest, AlertActionByAnswer) {
  ModelContext m(kModel);
  const AlertEntry* alert = AlertList(m, kCopies);
  m.Set(ItemOf(kCopies), 1);
  m.Set(ItemOf(kFinMF), 0);
  // No entry for the answer: nothing runs.
  EXPECT_EQ(MdlRunAlertAction(alert, IDCANCEL, &m.ctx), 0);
  EXPECT_EQ(m.Get(ItemOf(kCopies)), 1u);
  EXPECT_EQ(MdlRunAlertAction(nullptr, IDYES, &m.ctx), 0);
  // Yes runs Transact 1, no runs Transact 5.
  EXPECT_EQ(MdlHandleAlertAnswer(nullptr, alert, IDYES, &m.ctx), 0);
  EXPECT_EQ(m.Get(ItemOf(kCopies)), 7u);
  EXPECT_EQ(m.Get(ItemOf(kFinMF)), 0u);
  EXPECT_EQ(MdlRunAlertAction(alert, IDNO, &m.ctx), 0);
  EXPECT_EQ(m.Get(ItemOf(kFinMF)), 1u);
}

std::vector<VxpMessageBoxRecord> Boxes() {
  std::vector<VxpMessageBoxRecord> boxes(8);
  DWORD n = VxpGetRecordedMessageBoxes(boxes.data(), static_cast<DWORD>(boxes.size()));
  boxes.resize(n < boxes.size() ? n : boxes.size());
  return boxes;
}

TEST_F(TransactTest, ShownAlertIsRecordedAndItsAnswerActs) {
  ModelContext m(kModel);
  m.Set(ItemOf(kCopies), 5);
  m.Set(ItemOf(kFinMF), 0);
  const int answers[] = {IDNO};
  VxpScriptMessageBoxAnswers(answers, 1);
  int32_t answer = -1;
  EXPECT_EQ(MdlShowActiveAlert(m.Node(kCopies), &m.ctx, nullptr, &answer), 0);
  EXPECT_EQ(answer, IDNO);
  std::vector<VxpMessageBoxRecord> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].type, MB_ICONQUESTION | MB_YESNO);
  EXPECT_EQ(boxes[0].answer, IDNO);
  EXPECT_EQ(m.Get(ItemOf(kFinMF)), 1u);  // the answer's Transact ran

  // No Alert holds: no box.
  VxpClearRecordedMessageBoxes();
  m.Set(ItemOf(kCopies), 1);
  m.Set(ItemOf(kFinMF), 0);
  EXPECT_EQ(MdlShowActiveAlert(m.Node(kCopies), &m.ctx, nullptr, &answer), 0);
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(MdlShowActiveAlert(nullptr, &m.ctx, nullptr, nullptr), 0);
}

TEST_F(TransactTest, UnknownIconAndButtonsShowAPlainOkBox) {
  ModelContext m(kModel);
  m.Set(ItemOf(kCopies), 5);
  int32_t answer = 0;
  MdlShowActiveAlert(m.Node(kColor), &m.ctx, nullptr, &answer);
  std::vector<VxpMessageBoxRecord> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].type, MB_OK);
  EXPECT_EQ(answer, IDOK);
}

TEST_F(TransactTest, FailedBoxRunsNoAction) {
  ModelContext m(kModel);
  m.Set(ItemOf(kCopies), 5);
  m.Set(ItemOf(kFinMF), 0);
  const int answers[] = {0};  // the box cannot be made
  VxpScriptMessageBoxAnswers(answers, 1);
  int32_t answer = -1;
  EXPECT_EQ(MdlShowActiveAlert(m.Node(kCopies), &m.ctx, nullptr, &answer), 0);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(m.Get(ItemOf(kCopies)), 5u);
  EXPECT_EQ(m.Get(ItemOf(kFinMF)), 0u);
}

}  // namespace
