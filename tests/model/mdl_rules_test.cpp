// Rule blocks: Item, Action, Transact, AlertAction, Alert and Exclusive statements, their
// field rules, references by number and by name, and what a dropped statement leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/model/mdl_judge.h"
#include "common/model/mdl_rules.h"
#include "ui64/engine/common/ui_services.h"

namespace {

// A model text of CRLF lines, parsed the way the driver parses a model file.
class ParsedModel {
 public:
  // One element is one text line, and adjacent string literals in a test's list join into one
  // element, so a statement split over several literals still reaches the parser as a single line.
  // A literal may carry its own CRLF to spread a statement over several lines. The state can come
  // back null, so tests assert on get() before they use operator->, which does not check.
  explicit ParsedModel(std::initializer_list<const char*> lines) {
    for (const char* line : lines) text_ += std::string(line) + "\r\n";
    state_ = MdlParseModelBuffer(text_.data(), static_cast<uint32_t>(text_.size()));
  }
  ~ParsedModel() { MdlFreeParseState(state_); }
  // The object owns its parse state, and a copy would make two destructors free the same one.
  ParsedModel(const ParsedModel&) = delete;
  ParsedModel& operator=(const ParsedModel&) = delete;
  ModelParseState* operator->() const { return state_; }
  ModelParseState* get() const { return state_; }

 private:
  std::string text_;
  ModelParseState* state_ = nullptr;
};

// Returns the first block with the number, so where a number is declared twice, as Action 5 is in
// one test, the earlier statement wins. Callers dereference the result directly, so ask for
// numbers the model text surely declares.
const RuleBlock* FindBlock(const RuleBlock* list, int32_t number) {
  for (; list != nullptr; list = list->next) {
    if (list->number == number) return list;
  }
  return nullptr;
}

int Count(const RuleBlock* list) {
  int count = 0;
  for (; list != nullptr; list = list->next) ++count;
  return count;
}

// Works for block entries and for Exclusive records alike, since it needs nothing but a next link.
// The pointers are borrowed from the model and die with it; a null list gives an empty vector.
template <typename Entry>
std::vector<const Entry*> Entries(const Entry* first) {
  std::vector<const Entry*> all;
  for (; first != nullptr; first = first->next) all.push_back(first);
  return all;
}

// A state and a statement record for calling handlers directly (values the reader would never
// deliver, allocation failures).
class RuleTest : public ::testing::Test {
 protected:
  // A fatal assertion here keeps the test body from running, so the bodies may use both pointers
  // unchecked.
  void SetUp() override {
    state_ = MdlNewParseState(nullptr);
    statement_ = MdlNewStatement();
    ASSERT_NE(state_, nullptr);
    ASSERT_NE(statement_, nullptr);
  }
  void TearDown() override {
    // Ends any simulated allocation failure first, so the setting cannot leak into the tests that
    // follow.
    MdlTestFailAllocAfter(-1);
    MdlFreeParseState(state_);
    MdlFreeStatement(statement_);
  }
  // Stands in for the reader: option1 is the header such as "1=Kept", value is the text after the
  // colon. The keyword stays unset because the caller picks the handler itself. The one statement
  // record is reused, so both texts are replaced on every call. Handlers answer 1 when the
  // statement was kept and 0 when it was dropped.
  int32_t Run(MdlKeywordHandler handler, const char* option1, const char* value) {
    EXPECT_EQ(MdlSetBufferText(&statement_->option1, option1), 0);
    EXPECT_EQ(MdlSetBufferText(&statement_->value, value), 0);
    return handler(state_, statement_);
  }
  ModelParseState* state_ = nullptr;
  MdlStatement* statement_ = nullptr;
};

// ---- Transact: grouped or flat entries ----

TEST(RuleBlocks, TransactEntriesWithAndWithoutInnerBraces) {
  // Fields are dealt out by count, two to a Transact entry, so the inner braces are optional and
  // may nest around a single field. The third text also shows that line ends inside the outer
  // braces do not end the statement.
  const char* values[] = {
      "*Transact 4=OnDuplex: { {Judge3 Action7} {NULL Action8} }",
      "*Transact 4=OnDuplex: { Judge3 Action7 NULL Action8 }",
      "*Transact 4=OnDuplex: {\r\n  {Judge3 Action7}\r\n  {{NULL} Action8}\r\n}",
  };
  for (const char* line : values) {
    ParsedModel model({line});
    ASSERT_NE(model.get(), nullptr);
    ASSERT_EQ(Count(model->transacts), 1) << line;
    EXPECT_EQ(model->transacts->number, 4);
    std::vector<const TransactEntry*> entries = Entries(model->transacts->transactEntries);
    ASSERT_EQ(entries.size(), 2u) << line;
    // A reference by number carries the block kind in the high half and the number in the low
    // half: Judge is kind 1, so Judge3 becomes 0x10003, and Action is kind 3, so Action7 becomes
    // 0x30007.
    EXPECT_EQ(entries[0]->judge, 0x10003u);
    EXPECT_EQ(entries[0]->actionsRef, 0x30007u);
    // NULL stands for no reference and is stored as 0, with or without braces of its own.
    EXPECT_EQ(entries[1]->judge, 0u);
    EXPECT_EQ(entries[1]->actionsRef, 0x30008u);
  }
}

TEST(RuleBlocks, ReferenceByNameOnlyFindsEarlierBlocks) {
  ParsedModel model({
      "*Transact 1=Early: { {NULL Action1} }",
      "*AlertAction 1: { {IDOKBUTTON Late 0 0} {IDOKBUTTON Transact2 0 0} "
      "{IDOKBUTTON Early 0 0} {IDOKBUTTON Judge1 0 0} }",
      "*Transact 2=Late: { {NULL Action1} }",
  });
  ASSERT_NE(model.get(), nullptr);
  // A name is looked up while its entry is read and leaves the bare block number, so Early gives
  // 1. A number keeps its kind tag, so Transact2 gives 0x40002 although that block comes later in
  // the text.
  std::vector<const AlertActionEntry*> entries =
      Entries(model->alertActions->alertActionEntries);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0]->transactsRef, 0u);        // by name, defined later: empty
  EXPECT_EQ(entries[1]->transactsRef, 0x40002u);  // by number: resolved when building
  EXPECT_EQ(entries[2]->transactsRef, 1u);        // by name, defined earlier
  EXPECT_EQ(entries[3]->transactsRef, 0u);        // a Judge where a Transact is expected
}

// ---- Item ----

TEST(RuleBlocks, ItemEntries) {
  ParsedModel model({
      "*Judge 1=NoFinisher: QLX_OptionFinMF == 0",
      "*Item 1=Staple: { {IDB_E_STP_OFF_P NULL NULL NULL} {IDB_E_STP_1_A_P NoFinisher Judge7 "
      "Judge1} {NoSuchOption Judge2 NULL NULL} }",
      "*Item 2: { {IDB_E_STP_2L_P Judge1 Judge2} }",
  });
  ASSERT_NE(model.get(), nullptr);
  // Blocks are fetched by number here because the model holds two Item statements.
  std::vector<const ItemRuleEntry*> first = Entries(FindBlock(model->items, 1)->itemEntries);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0]->optionId, 7000);
  EXPECT_EQ(first[0]->hideJudge, 0u);
  EXPECT_EQ(first[1]->optionId, 7001);
  // NoFinisher was found by name and gives plain 1, while Judge7 in the next field gives 0x10007
  // although this model declares no Judge 7: a reference by number is not checked while parsing.
  EXPECT_EQ(first[1]->hideJudge, 1u);
  EXPECT_EQ(first[1]->greyJudge, 0x10007u);
  EXPECT_EQ(first[1]->lockJudge, 0x10001u);
  // An unknown option name does not drop the entry. It keeps its place with option id 0 and its
  // remaining fields are still read.
  EXPECT_EQ(first[2]->optionId, 0);  // not an option name
  EXPECT_EQ(first[2]->hideJudge, 0x10002u);
  // Three fields only: the entry is kept with an empty lock Judge.
  std::vector<const ItemRuleEntry*> second = Entries(FindBlock(model->items, 2)->itemEntries);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0]->optionId, 7067);
  EXPECT_EQ(second[0]->hideJudge, 0x10001u);
  EXPECT_EQ(second[0]->greyJudge, 0x10002u);
  EXPECT_EQ(second[0]->lockJudge, 0u);
}

// ---- Action ----

TEST(RuleBlocks, ActionTargetsAndValues) {
  ParsedModel model({
      "*Action 1: { {QLX_IDC_PRESET_EDIT_COPIES 12} {QLX_IDC_PRESET_CHOICE_COLOR "
      "IDS_COLOR_MONOCHROME} {NoSuchField 3} {QLX_IDC_PRESET_CHOICE_COLOR Monochrome} }",
      // A negative value cannot be written: the `-` takes the value field and the number
      // starts the next entry.
      "*Action 2: { QLX_IDC_PRESET_EDIT_COPIES -5 }",
  });
  ASSERT_NE(model.get(), nullptr);
  // isCommand is 0 in every expected row because these targets are controls or unknown names; a
  // page target is what sets it to 1.
  struct Expected {
    uint16_t target;
    uint16_t isCommand;
    int32_t value;
  };
  // A value is either a number or a known symbol: 12 stays 12 and IDS_COLOR_MONOCHROME gives
  // 40201, while the unknown word Monochrome gives 0. An unknown target becomes 0 but its value 3
  // is kept.
  const std::vector<Expected> first = {{12, 0, 12}, {15, 0, 40201}, {0, 0, 3}, {15, 0, 0}};
  // The three tokens after the brace fill two entries: the copies field with `-`, which reads as
  // 0, then `5` as a target. `5` names no field, so that target is 0, and its missing value is 0
  // too.
  const std::vector<Expected> second = {{12, 0, 0}, {0, 0, 0}};
  const std::pair<int32_t, const std::vector<Expected>*> blocks[] = {{1, &first}, {2, &second}};
  for (const auto& [number, expected] : blocks) {
    std::vector<const ActionEntry*> entries =
        Entries(FindBlock(model->actions, number)->actionEntries);
    // Fatal on purpose, since the loop below indexes the expected rows by the number of parsed
    // entries.
    ASSERT_EQ(entries.size(), expected->size()) << number;
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i]->targetId, (*expected)[i].target) << number << "/" << i;
      EXPECT_EQ(entries[i]->isCommand, (*expected)[i].isCommand) << number << "/" << i;
      EXPECT_EQ(entries[i]->value, (*expected)[i].value) << number << "/" << i;
    }
  }
}

// Default is replaced by a value at the moment the Action is read, so the same text gives
// different results before, inside and after the OpenUI group of its feature.
TEST(RuleBlocks, DefaultIsTheModelDefaultDeclaredSoFar) {
  ParsedModel model({
      "*Action 1: { QLX_IDC_FINISH_CHOICE_STAPLETYPE Default }",
      "*OpenUI *QLX_IDC_FINISH_CHOICE_STAPLETYPE: PickOne",
      "*QLX_IDC_FINISH_CHOICE_STAPLETYPE IDB_E_STP_OFF_P: \"NONE\"",
      "*QLX_IDC_FINISH_CHOICE_STAPLETYPE IDB_E_STP_1_A_P: \"LEFTTOP\"",
      "*DefaultQLX_IDC_FINISH_CHOICE_STAPLETYPE: IDB_E_STP_1_A_P",
      // While the feature is open its default is still an option id, not a position.
      "*Action 2: { QLX_IDC_FINISH_CHOICE_STAPLETYPE Default }",
      "*CloseUI: *QLX_IDC_FINISH_CHOICE_STAPLETYPE",
      "*OpenUI *QLX_OptionFinMF: Boolean",
      "*DefaultQLX_OptionFinMF: True",
      "*CloseUI: *QLX_OptionFinMF",
      "*OpenUI *QLX_IDC_PRESET_EDIT_COPIES: Numeric",
      "*NumericValue: 0 \"3 7 1 999 1 10\"",
      "*CloseUI: *QLX_IDC_PRESET_EDIT_COPIES",
      "*OpenUI *QLX_IDC_INIT_EDIT_USERID: String",
      "*StringValue: 8 ASCII",
      "*DefaultQLX_IDC_INIT_EDIT_USERID: IDS_NONE",
      "*CloseUI: *QLX_IDC_INIT_EDIT_USERID",
      "*Action 3: { {QLX_IDC_FINISH_CHOICE_STAPLETYPE Default} {QLX_OptionFinMF Default} "
      "{QLX_IDC_PRESET_EDIT_COPIES Default} {QLX_IDC_INIT_EDIT_USERID Default} "
      "{QLX_IDC_PRESET_CHOICE_COLOR Default} {NoSuchField Default} }",
  });
  ASSERT_NE(model.get(), nullptr);
  EXPECT_EQ(FindBlock(model->actions, 1)->actionEntries->value, 0);  // no feature yet
  // The stored default is taken as a position in the option list. While the group is open it still
  // holds the id 7001, and walking that far in a list of two options ends with nothing, hence 0.
  EXPECT_EQ(FindBlock(model->actions, 2)->actionEntries->value, 0);  // 7001 steps: past the end
  std::vector<const ActionEntry*> entries = Entries(FindBlock(model->actions, 3)->actionEntries);
  // In order: the staple default, turned from its position back into option id 7001; True of the
  // Boolean as 1; the 7 from the quoted numbers of NumericValue; IDS_NONE of the String feature as
  // 96; 0 for the color field, which has no feature in this model; and 0 for an unknown field.
  const int32_t expected[] = {7001, 1, 7, 96, 0, 0};
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i]->value, expected[i]) << i;
}

TEST(RuleBlocks, PageTargetIsACommand) {
  // The expected dialog id is taken from the page table itself, so without the page there is
  // nothing to compare and the test is skipped instead of failing.
  if (UiFindPageByName(nullptr, "QLX_IDD_FINISH") == nullptr) {
    GTEST_SKIP() << "the page table of the property-sheet engine is not built yet";
  }
  ParsedModel model({"*Action 4: { QLX_IDD_FINISH 0 }"});
  ASSERT_NE(model.get(), nullptr);
  const ActionEntry* entry = model->actions->actionEntries;
  // The flag tells a page from a control: targetId is then a dialog id and not an item id.
  EXPECT_EQ(entry->isCommand, 1);
  EXPECT_EQ(entry->targetId, UiFindPageByName(nullptr, "QLX_IDD_FINISH")->dialogId);
}

// ---- Alert and AlertAction ----

TEST(AlertTables, NamesAndUnknownNames) {
  // The values are those of the Windows message box flags, but the names are a closed,
  // case-sensitive list: MB_ICONWARNING is unknown although Windows defines it as the same 0x30 as
  // MB_ICONEXCLAMATION. Unknown names give -1 because 0 is a real value, that of MB_OK and
  // AlertAtOnce.
  struct Case {
    int32_t (*lookup)(const char*);
    const char* name;
    int32_t value;
  } cases[] = {
      {MdlLookupAlertIcon, "MB_ICONEXCLAMATION", 0x30},
      {MdlLookupAlertIcon, "MB_ICONINFORMATION", 0x40},
      {MdlLookupAlertIcon, "MB_ICONQUESTION", 0x20},
      {MdlLookupAlertIcon, "MB_ICONSTOP", 0x10},
      {MdlLookupAlertIcon, "MB_ICONWARNING", -1},
      {MdlLookupAlertIcon, "mb_iconstop", -1},
      {MdlLookupAlertButtons, "MB_ABORTRETRYIGNORE", 2},
      {MdlLookupAlertButtons, "MB_OK", 0},
      {MdlLookupAlertButtons, "MB_OKCANCEL", 1},
      {MdlLookupAlertButtons, "MB_RETRYCANCEL", 5},
      {MdlLookupAlertButtons, "MB_YESNO", 4},
      {MdlLookupAlertButtons, "MB_YESNOCANCEL", 3},
      {MdlLookupAlertButtons, "MB_CANCELTRYCONTINUE", -1},
      {MdlLookupAlertTiming, "AlertAtOnce", 0},
      {MdlLookupAlertTiming, "AlertProperty", 1},
      {MdlLookupAlertTiming, "AlertOkApply", 2},
      {MdlLookupAlertTiming, "AlertDialog", 3},
      {MdlLookupAlertTiming, "AlertLater", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.lookup(c.name), c.value) << c.name;
}

// The AlertAction statement stands before the Alert so that the name Answer can be resolved. The
// second and third alerts mix valid and unknown fields to show that a bad field is neutralised on
// its own, without dropping its entry or shifting its neighbours.
TEST(RuleBlocks, AlertEntries) {
  ParsedModel model({
      "*Judge 3=Duplex: QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX == 1",
      "*AlertAction 1=Answer: { "
      "{IDYESBUTTON Transact4 QLX_IDD_EDIT QLX_IDC_EDIT_CHOICE_DUPLEXTYPE} "
      "{IDNOBUTTON NULL NoSuchPage NoSuchControl} {Maybe NULL NULL NULL} }",
      "*Alert 1: { {Duplex QLX_DuplexOnMessage MB_ICONQUESTION MB_YESNO AlertAtOnce Answer} "
      "{Judge5 NoSuchMessage MB_ICONWARNING MB_OKCANCEL AlertDialog AlertAction9} "
      "{NULL QLX_StaplePunchOffMessage MB_ICONSTOP Yes Never Alert1} }",
  });
  ASSERT_NE(model.get(), nullptr);
  std::vector<const AlertEntry*> alerts = Entries(model->alerts->alertEntries);
  ASSERT_EQ(alerts.size(), 3u);
  // Duplex is a name, so the plain number 3 is stored; Judge5 in the next alert is a number and
  // keeps its tag as 0x10005.
  EXPECT_EQ(alerts[0]->judge, 3u);
  EXPECT_EQ(alerts[0]->messageId, 329);
  EXPECT_EQ(alerts[0]->icon, 0x20);
  EXPECT_EQ(alerts[0]->buttons, 4);
  EXPECT_EQ(alerts[0]->timing, 0);
  EXPECT_EQ(alerts[0]->alertActionsRef, 1u);
  EXPECT_EQ(alerts[1]->judge, 0x10005u);
  // Unknown messages fall back to 0, whereas icon, buttons and timing use kMdlAlertUnknown, since
  // 0 would read as MB_OK or AlertAtOnce.
  EXPECT_EQ(alerts[1]->messageId, 0);
  EXPECT_EQ(alerts[1]->icon, kMdlAlertUnknown);
  EXPECT_EQ(alerts[1]->buttons, 1);
  EXPECT_EQ(alerts[1]->timing, 3);
  // AlertAction is kind 6, and number 9 is accepted although no such block exists in this model.
  EXPECT_EQ(alerts[1]->alertActionsRef, 0x60009u);
  EXPECT_EQ(alerts[2]->judge, 0u);
  EXPECT_EQ(alerts[2]->messageId, 352);
  EXPECT_EQ(alerts[2]->icon, 0x10);
  EXPECT_EQ(alerts[2]->buttons, kMdlAlertUnknown);
  EXPECT_EQ(alerts[2]->timing, kMdlAlertUnknown);
  EXPECT_EQ(alerts[2]->alertActionsRef, 0u);  // an Alert where an AlertAction is expected

  std::vector<const AlertActionEntry*> answers = Entries(model->alertActions->alertActionEntries);
  ASSERT_EQ(answers.size(), 3u);
  // The answers are the Windows button ids, 6 for IDYES and 7 for IDNO.
  EXPECT_EQ(answers[0]->answer, 6);
  EXPECT_EQ(answers[0]->transactsRef, 0x40004u);
  EXPECT_EQ(answers[1]->answer, 7);
  EXPECT_EQ(answers[1]->pageId, 0);
  EXPECT_EQ(answers[1]->controlId, 0);
  EXPECT_EQ(answers[2]->answer, 0);  // not a symbol
  const PageDesc* page = UiFindPageByName(nullptr, "QLX_IDD_EDIT");
  // Written to hold with or without the page in the engine's table: a name that is not found must
  // leave 0.
  EXPECT_EQ(answers[0]->pageId, page != nullptr ? page->dialogId : 0);
}

// ---- Exclusive ----

TEST(RuleBlocks, TwoExclusiveStatementsMakeOneList) {
  // Exclusive has neither number nor name. A record takes eight fields in this order: UI item,
  // hide Judge, grey Judge, Item rules, Alert list, two Transact lists and the lock Judge.
  ParsedModel model({
      "*Judge 2=NoFinisher: QLX_OptionFinMF == 0",
      "*Exclusive: { {QLX_IDC_FINISH_CHOICE_STAPLETYPE NoFinisher NULL Item1 Alert2 Transact3 "
      "Transact4 Judge5} {QLX_IDC_FINISH_CHOICE_PUNCHTYPE NULL Judge6 NULL NULL NULL NULL NULL} }",
      "*Transact 1: { NULL Action1 }",
      "*Exclusive: { QLX_ConvertDevmode NULL NULL NULL NULL Transact5 NULL NULL }",
  });
  ASSERT_NE(model.get(), nullptr);
  std::vector<const ExclusiveRecord*> records = Entries(model->exclusives);
  // Two records from the first statement plus one from the second; the Transact between them does
  // not start a new list.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0]->uiItem, 600);
  EXPECT_EQ(records[0]->hideJudge, 2u);
  EXPECT_EQ(records[0]->greyJudge, 0u);
  EXPECT_EQ(records[0]->itemRules, 0x20001u);
  // The kind tag shows which list a field points into: 2 for Item, 5 for Alert, 4 for both
  // Transact fields and 1 for the Judges.
  EXPECT_EQ(records[0]->alertList, 0x50002u);
  EXPECT_EQ(records[0]->changeTransacts, 0x40003u);
  EXPECT_EQ(records[0]->secondTransacts, 0x40004u);
  EXPECT_EQ(records[0]->lockJudge, 0x10005u);
  EXPECT_EQ(records[1]->uiItem, 604);
  EXPECT_EQ(records[1]->greyJudge, 0x10006u);
  // The later statement is appended, so records stay in file order.
  EXPECT_EQ(records[2]->uiItem, 320);
  EXPECT_EQ(records[2]->changeTransacts, 0x40005u);
}

// ---- What every block statement shares ----

TEST(RuleBlocks, FieldsTakeAnyTokenAndTrailingTokensAreIgnored) {
  ParsedModel model({
      // A comma takes a field of its own.
      "*Transact 1: { Judge1 , Action2 }",
      // Tokens after the closing brace are ignored.
      "*Transact 2: { Judge1 Action2 } Judge3 Action4",
  });
  ASSERT_NE(model.get(), nullptr);
  std::vector<const TransactEntry*> first =
      Entries(FindBlock(model->transacts, 1)->transactEntries);
  // The four tokens would have been one pair and a separator, but the comma counts as a field: the
  // pairs are Judge1 with the comma, then Action2 with nothing.
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0]->judge, 0x10001u);
  EXPECT_EQ(first[0]->actionsRef, 0u);
  EXPECT_EQ(first[1]->judge, 0u);  // an Action where a Judge is expected
  EXPECT_EQ(first[1]->actionsRef, 0u);
  // Judge3 and Action4 would have made a second entry if they had been read.
  EXPECT_EQ(Entries(FindBlock(model->transacts, 2)->transactEntries).size(), 1u);
}

// The number is gathered from the text before the equals sign: x1-2 gives -12, so the letter is
// skipped, the digits join and the minus counts although it stands between them.
TEST(RuleBlocks, HeadersNumbersAndDuplicates) {
  ParsedModel model({
      "*Action 0=Zero: { QLX_IDC_PRESET_EDIT_COPIES 1 }",
      "*Action x1-2=Negative: { QLX_IDC_PRESET_EDIT_COPIES 2 }",
      "*Action 5=First: { QLX_IDC_PRESET_EDIT_COPIES 3 }",
      "*Action 5=Second: { QLX_IDC_PRESET_EDIT_COPIES 4 }",
      "*Action 6: { }",
      "*Transact 1: { {NULL Zero} {NULL Negative} {NULL Second} }",
  });
  ASSERT_NE(model.get(), nullptr);
  // Number 0 is refused, which leaves -12, 5, 5 and 6. A repeated number is not an error, and both
  // blocks stay in the list.
  ASSERT_EQ(Count(model->actions), 4);
  EXPECT_EQ(model->actions->number, -12);
  EXPECT_EQ(model->actions->next->actionEntries->value, 3);  // file order
  EXPECT_EQ(model->actions->next->next->actionEntries->value, 4);
  EXPECT_EQ(FindBlock(model->actions, 6)->actionEntries, nullptr);  // an empty list is a block
  std::vector<const TransactEntry*> refs = Entries(model->transacts->transactEntries);
  ASSERT_EQ(refs.size(), 3u);
  EXPECT_EQ(refs[0]->actionsRef, 0u);      // block 0 was dropped before its name was read
  // A name reference has no kind tag, so the upper half stays clear and 65536 - 12 = 65524 is
  // 0xFFF4.
  EXPECT_EQ(refs[1]->actionsRef, 0xFFF4u);  // -12 as a 16-bit block number
  // The reference stores just the number, so although it was written as Second it cannot be told
  // from one to First.
  EXPECT_EQ(refs[2]->actionsRef, 5u);
}

TEST_F(RuleTest, ValuesThatNeverCloseTheirListAreDropped) {
  // One good block goes in first, so that the final count shows the dropped statements neither
  // removed it nor added to it.
  ASSERT_EQ(Run(MdlOnTransact, "1=Kept", "{ Judge1 Action1 }"), 1);
  // The shapes are: no brace at all, an inner group closed but not the list, a closing brace ahead
  // of the opening one, an empty value, and a lone opening brace.
  const char* values[] = {"Judge1 Action2", "{ {Judge1 Action2}", "} Judge1 Action2 {", "",
                          "{"};
  int32_t number = 2;
  for (const char* value : values) {
    // Every round uses a fresh number and name, such as "2=Dropped2", so a lookup cannot succeed
    // through an earlier round.
    std::string header = std::to_string(number) + "=Dropped" + std::to_string(number);
    EXPECT_EQ(Run(MdlOnTransact, header.c_str(), value), 0) << value;
    // The name was registered before the body was read and stays.
    EXPECT_EQ(MdlLookupBlockName(state_, ("Dropped" + std::to_string(number)).c_str(),
                                 kMdlBlockTransact),
              number);
    ++number;
  }
  ASSERT_EQ(Count(state_->transacts), 1);
  EXPECT_EQ(state_->transacts->number, 1);
}

TEST_F(RuleTest, DroppedExclusiveStatementKeepsEarlierRecords) {
  ASSERT_EQ(Run(MdlOnExclusive, "", "{ QLX_OptionFinMF NULL NULL NULL NULL NULL NULL NULL }"), 1);
  // The single record has its full eight fields and lacks just the closing brace, so a complete
  // record alone is not enough to be kept.
  EXPECT_EQ(Run(MdlOnExclusive, "", "{ QLX_OptionPunchUnit NULL NULL NULL NULL NULL NULL NULL"),
            0);
  EXPECT_EQ(Run(MdlOnExclusive, "", "QLX_OptionPunchUnit"), 0);
  ASSERT_NE(state_->exclusives, nullptr);
  EXPECT_EQ(state_->exclusives->uiItem, 263);
  EXPECT_EQ(state_->exclusives->next, nullptr);
  // From an empty list, a dropped statement leaves it empty.
  MdlFreeExclusives(state_->exclusives);
  // The freed records must be unlinked by hand, or the next handler call and the free in TearDown
  // would reach them again.
  state_->exclusives = nullptr;
  EXPECT_EQ(Run(MdlOnExclusive, "", "{ QLX_OptionPunchUnit NULL"), 0);
  EXPECT_EQ(state_->exclusives, nullptr);
}

TEST_F(RuleTest, OutOfMemoryDropsOnlyTheStatement) {
  ASSERT_EQ(Run(MdlOnAlert, "1", "{ {Judge1 QLX_DuplexOnMessage MB_ICONSTOP MB_OK AlertAtOnce "
                                 "AlertAction1} }"),
            1);
  ASSERT_EQ(Run(MdlOnExclusive, "", "{ QLX_OptionFinMF NULL NULL NULL NULL NULL NULL NULL }"), 1);
  // Both texts hold two entries, so an allocation can fail after the first entry is already built,
  // and a half-built list would show in the counts below.
  const char* alert = "{ {Judge1 QLX_DuplexOnMessage MB_ICONSTOP MB_OK AlertAtOnce AlertAction1} "
                      "{Judge2 QLX_DuplexOnMessage MB_ICONSTOP MB_OK AlertAtOnce AlertAction1} }";
  const char* exclusive = "{ QLX_OptionPunchUnit NULL NULL NULL NULL NULL NULL NULL "
                          "QLX_OptionPunchUnit NULL NULL NULL NULL NULL NULL NULL }";
  // Each round lets one more allocation through before the failures start, moving the failure
  // point step by step through the handlers until both statements succeed.
  for (int32_t allowed = 0; allowed < 6; ++allowed) {
    MdlTestFailAllocAfter(allowed);
    int32_t alertResult = Run(MdlOnAlert, "2=Later", alert);
    // Armed again because the Alert call has used up part of the allowance; both handlers start
    // from the same count.
    MdlTestFailAllocAfter(allowed);
    int32_t exclusiveResult = Run(MdlOnExclusive, "", exclusive);
    MdlTestFailAllocAfter(-1);
    if (alertResult == 1 && exclusiveResult == 1) break;
    // All or nothing: a second block on success, otherwise just the one from the setup.
    EXPECT_EQ(Count(state_->alerts), alertResult == 1 ? 2 : 1) << allowed;
    int records = 0;
    for (const ExclusiveRecord* r = state_->exclusives; r != nullptr; r = r->next) ++records;
    // Success adds both records, 1 + 2 = 3, and failure adds none. A count of 2 would mean that a
    // partly read statement was linked in.
    EXPECT_EQ(records, exclusiveResult == 1 ? 3 : 1) << allowed;
    EXPECT_EQ(state_->exclusives->uiItem, 263) << allowed;
    if (alertResult == 1) {
      // Takes a successful result back out, so the next round starts again from one block and its
      // counts hold. The link is cleared as well, because it would otherwise point at freed
      // memory.
      MdlFreeRuleBlock(state_->alerts->next, kMdlBlockAlert);
      state_->alerts->next = nullptr;
    }
    if (exclusiveResult == 1) {
      MdlFreeExclusives(state_->exclusives->next);
      state_->exclusives->next = nullptr;
    }
  }
}

// The form table describes each record by field offsets and widths, apart from the struct
// definitions. Whoever adds, moves or resizes a field in an entry struct has to change both, and
// this test ties them together.
TEST(RuleForms, TableMatchesTheRecords) {
  struct Case {
    int32_t kind;
    const char* keyword;
    int32_t fields;
    uint32_t size;
  } cases[] = {
      {kMdlBlockItem, "Item", 4, sizeof(ItemRuleEntry)},
      {kMdlBlockAction, "Action", 2, sizeof(ActionEntry)},
      {kMdlBlockTransact, "Transact", 2, sizeof(TransactEntry)},
      {kMdlBlockAlertAction, "AlertAction", 4, sizeof(AlertActionEntry)},
      {kMdlBlockAlert, "Alert", 6, sizeof(AlertEntry)},
      {kMdlFormExclusive, "Exclusive", 8, sizeof(ExclusiveRecord)},
  };
  for (const Case& c : cases) {
    const MdlRuleForm* form = MdlGetRuleForm(c.kind);
    ASSERT_NE(form, nullptr) << c.keyword;
    EXPECT_STREQ(form->keyword, c.keyword);
    EXPECT_EQ(form->fieldCount, c.fields);
    EXPECT_EQ(form->entrySize, c.size);
    for (int32_t i = 0; i < form->fieldCount; ++i) {
      const MdlRuleFieldSlot& slot = form->fields[i];
      // The records begin with their next pointer, 8 bytes on a 64-bit build. A slot below that
      // would overlay the link the list walks follow, and one ending beyond the entry size would
      // reach outside the record.
      EXPECT_GE(slot.offset, 8) << c.keyword << " " << slot.name;  // after the link
      EXPECT_LE(slot.offset + slot.width, c.size) << c.keyword << " " << slot.name;
    }
  }
  // A Judge body is an expression such as QLX_OptionFinMF == 0 and not a braced list of fields, so
  // it has no form.
  EXPECT_EQ(MdlGetRuleForm(kMdlBlockJudge), nullptr);
}

}  // namespace
