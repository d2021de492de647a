// The parse index and the builder's keyed lookups: a parse with the index gives exactly what
// the list walks give (duplicate names and numbers, names of dropped blocks, Exclusive records
// after a dropped statement), an index that runs out of memory changes nothing, the image
// takes the first block, string and Exclusive record of a key, and the reader's shortcuts
// (whole runs, buffers that grow ahead of their capacity, lead bytes asked for lazily) read
// what byte-by-byte reading reads.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "common/model/mdl_dump.h"
#include "common/model/mdl_judge.h"
#include "common/model/mdl_parse_index.h"
#include "tests/model/mdl_image_test_util.h"
#include "tests/model/mdl_test_util.h"
#include "tests/support/test_machine.h"
#include "vxp/machine.h"

namespace {

using mdl_image_test::BytesOf;
using mdl_image_test::HeaderOf;
using mdl_image_test::ImagePtr;
using mdl_image_test::ReadAt;
using mdl_image_test::ReadBytes;
using mdl_test::StatePtr;

// The statement loop of MdlParseModelBuffer, run by hand: with or without an index.
StatePtr ParseByHand(const std::string& text, bool withIndex, bool* indexKept = nullptr) {
  MdlReader* reader = MdlOpenMemoryReader(text.data(), static_cast<uint32_t>(text.size()));
  MdlStatement* statement = MdlNewStatement();
  StatePtr state(MdlNewParseState(nullptr));
  EXPECT_NE(reader, nullptr);
  EXPECT_NE(statement, nullptr);
  EXPECT_NE(state, nullptr);
  MdlBeginNameLists(state.get());
  if (withIndex) MdlOpenParseIndex(state.get());
  int32_t status = kMdlReadOk;
  while (status == kMdlReadOk || status == kMdlReadBad) {
    status = MdlReadStatement(statement, reader);
    if (status == kMdlReadOk) status = MdlDispatchStatement(state.get(), statement);
  }
  EXPECT_EQ(status, kMdlReadEnd);
  if (indexKept != nullptr) *indexKept = MdlHasParseIndex(state.get());
  MdlCloseParseIndex(state.get());
  MdlEndNameLists(state.get());
  MdlFreeStatement(statement);
  MdlCloseReader(reader);
  return state;
}

std::string DumpOf(const ModelParseState* state) {
  std::string text;
  MdlDumpModel(state, &text);
  return text;
}

// Enough blocks, names and features that every table of the index grows more than once,
// with the cases where "first" matters.
std::string RichRules() {
  std::string text = ReadBytes(mdl_image_test::kSamplePath);
  for (int n = 1; n <= 40; ++n) {
    std::string k = std::to_string(n);
    text += "*Judge " + k + "=J" + k + ": QLX_OptionFinMF == " + k + "\n";
    text += "*CommandString " + k + ": \"S" + k + "\"\n";
    text += "*Action " + k + "=A" + k + ": { {QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX " + k +
            "} }\n";
    text += "*Transact " + k + "=T" + k + ": { {J" + k + " A" + k + "} {NULL A1} }\n";
    text += "*Item " + k + "=I" + k + ": { {IDB_E_STP_1_A_P J" + k + " NULL NULL} }\n";
    text += "*Exclusive: { {QLX_IDC_FINISH_CHOICE_STAPLETYPE J" + k + " NULL I" + k +
            " NULL T" + k + " NULL NULL} }\n";
  }
  text +=
      // A second name J1 and a second number 1: the first of each stays.
      "*Judge 200=J1: QLX_OptionFinMF == 99\n"
      "*Judge 1=Second: QLX_OptionFinMF == 98\n"
      "*Judge 65537=Wrap: QLX_OptionFinMF == 97\n"
      "*Judge 300=UsesWrap: Wrap && J1\n"
      "*Judge 301=UsesSecond: Second\n"
      // Dropped blocks keep their names.
      "*Judge 400=DroppedJudge: NoSuchName == 1\n"
      "*Transact 401=UsesDropped: { {DroppedJudge A2} }\n"
      "*Item 402=DroppedItem: IDB_E_STP_1_A_P J1 NULL NULL\n"
      "*Action 403=DroppedAction: QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX 1\n"
      "*Transact 404=UsesDroppedAction: { {J3 DroppedAction} }\n"
      // Exclusive statements dropped with and without records of their own.
      "*Exclusive: QLX_OptionPunchUnit J1 NULL NULL NULL NULL NULL NULL\n"
      "*Exclusive: QLX_OptionFinMF\n"
      "*Exclusive: { {QLX_OptionPunchUnit NULL NULL DroppedItem NULL T404 NULL NULL} }\n"
      "*CommandString 3: \"later S3\"\n"
      "*CommandGroup: JobEnd {\n  Type : StringType 3\n}\n";
  return text;
}

int CountExclusives(const ModelParseState* state) {
  int count = 0;
  for (const ExclusiveRecord* r = state->exclusives; r != nullptr; r = r->next) ++count;
  return count;
}

const RuleBlock* BlockOf(const RuleBlock* list, int32_t number) {
  for (; list != nullptr; list = list->next) {
    if (list->number == number) return list;
  }
  return nullptr;
}

// ---- The parse index against the list walks ----

TEST(MdlParseIndex, IndexedParseEqualsTheWalks) {
  std::string text = RichRules();
  bool kept = false;
  StatePtr walked = ParseByHand(text, false);
  StatePtr indexed = ParseByHand(text, true, &kept);
  StatePtr parsed = mdl_test::Parse(text);
  ASSERT_NE(parsed, nullptr);
  EXPECT_TRUE(kept);
  std::string expected = DumpOf(walked.get());
  EXPECT_EQ(DumpOf(indexed.get()), expected);
  EXPECT_EQ(DumpOf(parsed.get()), expected);
  // The state handed out carries no index: later edits by hand cannot leave it stale.
  EXPECT_FALSE(MdlHasParseIndex(parsed.get()));
}

TEST(MdlParseIndex, FirstNameAndFirstNumberWin) {
  StatePtr state = mdl_test::Parse(RichRules());
  ASSERT_NE(state, nullptr);
  const RuleBlock* first = BlockOf(state->judges, 1);
  ASSERT_NE(first, nullptr);
  // "J1" names Judge 1, not 200; "Wrap" names 65537, which as 16 bits is 1: Judge 1 again.
  const RuleBlock* usesWrap = BlockOf(state->judges, 300);
  ASSERT_NE(usesWrap, nullptr);
  ASSERT_EQ(usesWrap->codeSize, 2 * first->codeSize);
  for (uint32_t i = 0; i + 1 < first->codeSize / kJudgeInstrSize; ++i) {
    EXPECT_EQ(usesWrap->code[i].kind, first->code[i].kind) << i;
    EXPECT_EQ(usesWrap->code[i].value, first->code[i].value) << i;
  }
  // "Second" is registered for 1 as well, so it copies the first Judge 1, not its own code.
  const RuleBlock* usesSecond = BlockOf(state->judges, 301);
  ASSERT_NE(usesSecond, nullptr);
  ASSERT_EQ(usesSecond->codeSize, first->codeSize);
  EXPECT_EQ(usesSecond->code[1].value, first->code[1].value);
}

TEST(MdlParseIndex, DroppedBlocksKeepTheirNames) {
  StatePtr state = mdl_test::Parse(RichRules());
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(BlockOf(state->judges, 400), nullptr);
  EXPECT_EQ(BlockOf(state->items, 402), nullptr);
  EXPECT_EQ(BlockOf(state->actions, 403), nullptr);
  const RuleBlock* usesDropped = BlockOf(state->transacts, 401);
  ASSERT_NE(usesDropped, nullptr);
  EXPECT_EQ(usesDropped->transactEntries->judge, 400u);
  const RuleBlock* usesAction = BlockOf(state->transacts, 404);
  ASSERT_NE(usesAction, nullptr);
  EXPECT_EQ(usesAction->transactEntries->actionsRef, 403u);
  const ExclusiveRecord* last = state->exclusives;
  while (last != nullptr && last->next != nullptr) last = last->next;
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->itemRules, 402u);
}

TEST(MdlParseIndex, ExclusiveRecordsAfterDroppedStatementsFollowTheKeptOnes) {
  StatePtr sample = mdl_test::Parse(ReadBytes(mdl_image_test::kSamplePath));
  StatePtr state = mdl_test::Parse(RichRules());
  ASSERT_NE(sample, nullptr);
  ASSERT_NE(state, nullptr);
  // After the sample's records: 40 kept statements of one record each, two dropped ones,
  // then one more kept.
  int before = CountExclusives(sample.get());
  ASSERT_EQ(CountExclusives(state.get()), before + 41);
  const ExclusiveRecord* r = state->exclusives;
  for (int i = 0; i < before + 40; ++i) r = r->next;
  EXPECT_EQ(r->uiItem, mdl_test::UiOf("QLX_OptionPunchUnit"));
  EXPECT_EQ(r->hideJudge, 0u);
  EXPECT_EQ(r->next, nullptr);

  // A dropped statement first in the file, then kept ones: the list starts with the kept ones.
  StatePtr first = mdl_test::Parse(
      "*Exclusive: QLX_OptionPunchUnit NULL NULL NULL NULL NULL NULL NULL\n"
      "*Exclusive: { {QLX_OptionFinMF NULL NULL NULL NULL NULL NULL NULL} }\n"
      "*Exclusive: QLX_OptionPunchUnit NULL NULL NULL NULL NULL NULL NULL\n"
      "*Exclusive: { {QLX_OptionPunchUnit NULL NULL NULL NULL NULL NULL NULL} }\n");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(CountExclusives(first.get()), 2);
  EXPECT_EQ(first->exclusives->uiItem, mdl_test::UiOf("QLX_OptionFinMF"));
  EXPECT_EQ(first->exclusives->next->uiItem, mdl_test::UiOf("QLX_OptionPunchUnit"));
}

TEST(MdlParseIndex, IndexOutOfMemoryChangesNothing) {
  std::string text = RichRules();
  std::string expected = DumpOf(ParseByHand(text, false).get());
  bool droppedOnce = false;
  bool keptOnce = false;
  for (int32_t allowed = 0; allowed < 60 && !keptOnce; ++allowed) {
    bool kept = false;
    MdlTestFailIndexAllocAfter(allowed);
    StatePtr indexed = ParseByHand(text, true, &kept);
    StatePtr parsed = mdl_test::Parse(text);
    MdlTestFailIndexAllocAfter(-1);
    ASSERT_NE(parsed, nullptr) << allowed;
    EXPECT_EQ(DumpOf(indexed.get()), expected) << allowed;
    EXPECT_EQ(DumpOf(parsed.get()), expected) << allowed;
    (kept ? keptOnce : droppedOnce) = true;
  }
  EXPECT_TRUE(droppedOnce);
  EXPECT_TRUE(keptOnce);  // the loop reached an index that never ran out
}

TEST(MdlParseIndex, NamesClearedWhileIndexedAreForgotten) {
  StatePtr state(MdlNewParseState(nullptr));
  ASSERT_NE(state, nullptr);
  MdlBeginNameLists(state.get());
  ASSERT_TRUE(MdlOpenParseIndex(state.get()));
  MdlRegisterBlockName(state.get(), "Dup", 3, kMdlBlockJudge);
  MdlRegisterBlockName(state.get(), "Dup", 4, kMdlBlockJudge);
  MdlRegisterBlockName(state.get(), "Dup", 5, kMdlBlockAction);
  EXPECT_EQ(MdlLookupBlockName(state.get(), "Dup", kMdlBlockJudge), 3);
  EXPECT_EQ(MdlLookupBlockName(state.get(), "Dup", kMdlBlockAction), 5);
  EXPECT_EQ(MdlLookupBlockName(state.get(), "Dup", kMdlBlockItem), 0);
  // Freed names leave no key behind; names registered afterwards are found again.
  MdlBeginNameLists(state.get());
  EXPECT_EQ(MdlLookupBlockName(state.get(), "Dup", kMdlBlockJudge), 0);
  MdlRegisterBlockName(state.get(), "Dup", 6, kMdlBlockJudge);
  EXPECT_EQ(MdlLookupBlockName(state.get(), "Dup", kMdlBlockJudge), 6);
  ASSERT_NE(state->blockNames[kMdlBlockJudge], nullptr);
  EXPECT_EQ(state->blockNames[kMdlBlockJudge]->next, nullptr);
  EXPECT_TRUE(MdlHasParseIndex(state.get()));
  // Closing the index keeps the lists; lookups walk them from then on.
  MdlCloseParseIndex(state.get());
  EXPECT_EQ(MdlLookupBlockName(state.get(), "Dup", kMdlBlockJudge), 6);
}

TEST(MdlParseIndex, NamesAroundTheHeldLengthAreTold) {
  // The index holds names of up to eight bytes in its slots and points at longer ones: names
  // on both sides of that length, and their prefixes and extensions, find what a walk finds.
  const char* const kRegistered[] = {"J1", "J10", "ABCDEFGH", "ABCDEFGHI", "ABCDEFGHIJKLMNOP"};
  const char* const kProbes[] = {"J1",        "J10",        "J100",     "J",
                                 "ABCDEFG",   "ABCDEFGH",   "ABCDEFGHI", "ABCDEFGHIJ",
                                 "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOPQ", ""};
  StatePtr state(MdlNewParseState(nullptr));
  ASSERT_NE(state, nullptr);
  MdlBeginNameLists(state.get());
  ASSERT_TRUE(MdlOpenParseIndex(state.get()));
  int32_t number = 1;
  for (const char* name : kRegistered) {
    MdlRegisterBlockName(state.get(), name, number++, kMdlBlockTransact);
  }
  std::vector<int32_t> indexed;
  for (const char* probe : kProbes) {
    indexed.push_back(MdlLookupBlockName(state.get(), probe, kMdlBlockTransact));
    // A token ended by its length finds the same, whatever follows it.
    std::string followed = std::string(probe) + " J1}";
    followed[std::strlen(probe)] = 0;
    EXPECT_EQ(MdlResolveBlockRefBytes(state.get(), followed.c_str(), std::strlen(probe),
                                      kMdlBlockTransact),
              static_cast<uint64_t>(static_cast<uint16_t>(indexed.back())))
        << probe;
  }
  EXPECT_EQ(indexed, (std::vector<int32_t>{1, 2, 0, 0, 0, 3, 4, 0, 0, 5, 0, 0}));
  MdlCloseParseIndex(state.get());
  for (size_t i = 0; i < std::size(kProbes); ++i) {
    EXPECT_EQ(MdlLookupBlockName(state.get(), kProbes[i], kMdlBlockTransact), indexed[i])
        << kProbes[i];
  }
}

// The lists are dropped without a walk only while every entry is the state's arena's: an
// entry taken from the C library (no arena in use) makes the end of the lists free each one
// (the asan build sees a leak otherwise).
TEST(MdlParseIndex, NamesOutsideTheArenaAreFreedOneByOne) {
  StatePtr state(MdlNewParseState(nullptr));
  ASSERT_NE(state, nullptr);
  state->arena = MdlNewArena();
  ASSERT_NE(state->arena, nullptr);
  MdlBeginNameLists(state.get());
  ASSERT_TRUE(MdlOpenParseIndex(state.get()));
  EXPECT_TRUE(MdlIndexNamesInArena(state.get()));  // no entry yet
  MdlArena* outer = MdlUseArena(state->arena);
  MdlRegisterBlockName(state.get(), "InArena", 1, kMdlBlockJudge);
  MdlUseArena(outer);
  EXPECT_TRUE(MdlArenaHolds(state->arena, state->blockNames[kMdlBlockJudge]));
  EXPECT_TRUE(MdlIndexNamesInArena(state.get()));
  MdlRegisterBlockName(state.get(), "Library", 2, kMdlBlockAction);
  EXPECT_FALSE(MdlArenaHolds(state->arena, state->blockNames[kMdlBlockAction]));
  EXPECT_FALSE(MdlIndexNamesInArena(state.get()));
  EXPECT_EQ(MdlLookupBlockName(state.get(), "Library", kMdlBlockAction), 2);
  // Emptied lists vouch for themselves again.
  outer = MdlUseArena(state->arena);
  MdlEndNameLists(state.get());
  MdlUseArena(outer);
  EXPECT_EQ(state->blockNames[kMdlBlockJudge], nullptr);
  EXPECT_EQ(state->blockNames[kMdlBlockAction], nullptr);
  EXPECT_TRUE(MdlIndexNamesInArena(state.get()));
  // A state without an arena holds only the C library's entries.
  StatePtr plain(MdlNewParseState(nullptr));
  ASSERT_NE(plain, nullptr);
  MdlBeginNameLists(plain.get());
  ASSERT_TRUE(MdlOpenParseIndex(plain.get()));
  MdlRegisterBlockName(plain.get(), "Plain", 3, kMdlBlockItem);
  EXPECT_FALSE(MdlIndexNamesInArena(plain.get()));
}

// Tables sized for a large text from the start find what tables grown step by step find,
// first entries included.
TEST(MdlParseIndex, TablesSizedForTheTextFindWhatGrownOnesFind) {
  for (uint64_t textBytes : {uint64_t{0}, uint64_t{1} << 20, ~uint64_t{0}}) {
    StatePtr state(MdlNewParseState(nullptr));
    ASSERT_NE(state, nullptr);
    MdlBeginNameLists(state.get());
    ASSERT_TRUE(MdlOpenParseIndex(state.get()));
    MdlIndexExpectText(state.get(), textBytes);
    for (int32_t n = 1; n <= 3000; ++n) {
      std::string name = "N" + std::to_string(n % 2500);  // the last 500 come again
      MdlRegisterBlockName(state.get(), name.c_str(), n, kMdlBlockJudge);
    }
    EXPECT_TRUE(MdlHasParseIndex(state.get())) << textBytes;
    std::vector<int32_t> indexed;
    for (int32_t n = 0; n <= 2600; n += 13) {
      std::string name = "N" + std::to_string(n);
      indexed.push_back(MdlLookupBlockName(state.get(), name.c_str(), kMdlBlockJudge));
    }
    EXPECT_EQ(indexed.front(), 2500) << textBytes;  // "N0" first came as block 2500
    EXPECT_EQ(indexed[1], 13) << textBytes;
    EXPECT_EQ(indexed.back(), 0) << textBytes;  // "N2600" was never registered
    MdlCloseParseIndex(state.get());
    size_t i = 0;
    for (int32_t n = 0; n <= 2600; n += 13, ++i) {
      std::string name = "N" + std::to_string(n);
      EXPECT_EQ(MdlLookupBlockName(state.get(), name.c_str(), kMdlBlockJudge), indexed[i])
          << name;
    }
  }
}

TEST(MdlParseIndex, OpensOverAStateThatHoldsRecords) {
  // An index opened late takes over the lists as they stand: the first entries keep winning
  // and appends go after the last records.
  std::string head = "*Judge 1=A: QLX_OptionFinMF == 1\n*Judge 2=A: QLX_OptionFinMF == 2\n"
                     "*Exclusive: { {QLX_OptionFinMF A NULL NULL NULL NULL NULL NULL} }\n";
  std::string tail = "*Judge 3=B: A\n"
                     "*Exclusive: QLX_OptionFinMF NULL NULL NULL NULL NULL NULL NULL\n"
                     "*Exclusive: { {QLX_OptionPunchUnit B NULL NULL NULL NULL NULL NULL} }\n";
  StatePtr walked = ParseByHand(head + tail, false);
  StatePtr state(MdlNewParseState(nullptr));
  MdlStatement* statement = MdlNewStatement();
  MdlBeginNameLists(state.get());
  for (const std::string* part : {&head, &tail}) {
    MdlReader* reader = MdlOpenMemoryReader(part->data(), static_cast<uint32_t>(part->size()));
    int32_t status = kMdlReadOk;
    while (status == kMdlReadOk || status == kMdlReadBad) {
      status = MdlReadStatement(statement, reader);
      if (status == kMdlReadOk) MdlDispatchStatement(state.get(), statement);
    }
    MdlCloseReader(reader);
    if (part == &head) {
      EXPECT_TRUE(MdlOpenParseIndex(state.get()));
    }
  }
  EXPECT_TRUE(MdlHasParseIndex(state.get()));
  MdlFreeStatement(statement);
  MdlEndNameLists(state.get());  // frees the names; the index forgets them
  EXPECT_EQ(DumpOf(state.get()), DumpOf(walked.get()));
  // MdlFreeParseState frees the index still open.
}

// ---- The image's keyed lookups take the first record of a key ----

TEST(MdlImageKeys, FirstBlockStringAndExclusiveOfAKeyWin) {
  ImagePtr image = mdl_image_test::Build(
      "*FileVersion: 7.60\n"
      "*Action 5=First: { {QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX 1} }\n"
      "*Action 65541=Wrapped: { {QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX 2} }\n"
      "*Action 5=Again: { {QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX 3} }\n"
      "*Transact 1: { {NULL Action5} }\n"
      "*CommandString 7: \"first\"\n"
      "*CommandString 65543: \"wrapped\"\n"
      "*CommandString 7: \"again\"\n"
      "*CommandGroup: JobEnd {\n  Type : StringType 7\n}\n"
      "*OpenUI *QLX_OptionFinMF: Boolean\n"
      "*CloseUI: *QLX_OptionFinMF\n"
      "*Exclusive: { {QLX_OptionPunchUnit NULL NULL NULL NULL NULL NULL NULL}\n"
      "  {QLX_OptionFinMF NULL NULL NULL NULL Transact1 NULL NULL}\n"
      "  {QLX_OptionFinMF NULL NULL NULL NULL NULL NULL NULL} }\n");
  ASSERT_NE(image, nullptr);
  std::string bytes = BytesOf(image.get());
  ImgHeader header = HeaderOf(bytes);
  ImgExclusive punch = ReadAt<ImgExclusive>(bytes, header.exclusives);
  ImgExclusive fin = ReadAt<ImgExclusive>(bytes, punch.next);
  ImgTransact entry = ReadAt<ImgTransact>(bytes, MdlUntagOffset(fin.changeTransacts));
  ImgAction action = ReadAt<ImgAction>(bytes, MdlUntagOffset(entry.actions));
  EXPECT_EQ(action.value, 1);
  ImgStringNode node = ReadAt<ImgStringNode>(
      bytes, ReadAt<ImgBranch>(bytes, header.groups[kMdlImgJobEnd]).trueList);
  EXPECT_EQ(bytes.substr(node.text, node.length), std::string("first", 6));
  ImgFeature feature = ReadAt<ImgFeature>(bytes, header.features);
  EXPECT_EQ(feature.exclusive, punch.next);  // the first record of the item, not the third
}

// ---- Reader shortcuts ----

TEST(MdlReaderRuns, LongValuesKeepTheStepCapacityAndEveryByte) {
  // Line ends inside braces go through the byte-by-byte rules, the rest in runs; the buffer
  // grows ahead of its capacity, which still grows by whole steps.
  for (int lines : {1, 7, 300, 20000}) {
    std::string value = "{";
    for (int i = 0; i < lines; ++i) value += " (x" + std::to_string(i) + ") \"q%\"\"\r\n";
    value += "}";
    std::vector<mdl_test::RawStatement> read =
        mdl_test::ReadAll("*A: " + value + "\n*B: tail\n");
    ASSERT_EQ(read.size(), 3u) << lines;
    EXPECT_EQ(read[0].value, value) << lines;
    EXPECT_EQ(read[1].value, "tail") << lines;
  }
  MdlStatement* statement = MdlNewStatement();
  for (uint32_t length : {1000u, 1024u, 1025u, 5000u, 100000u}) {
    std::string text = "*A: {" + std::string(length - 2, 'v') + "}\n";
    MdlReader* reader = MdlOpenMemoryReader(text.data(), static_cast<uint32_t>(text.size()));
    ASSERT_EQ(MdlReadStatement(statement, reader), kMdlReadOk);
    EXPECT_EQ(statement->value.length, length);
    uint32_t steps = (length + kMdlBufferStep - 1) / kMdlBufferStep;
    // The buffer keeps the largest capacity it reached for earlier values.
    EXPECT_GE(statement->value.capacity, steps * kMdlBufferStep) << length;
    EXPECT_EQ(statement->value.capacity % kMdlBufferStep, 0u) << length;
    MdlCloseReader(reader);
  }
  MdlFreeStatement(statement);
}

TEST(MdlReaderRuns, ValueThatCannotGrowFailsAtEveryAllocation) {
  std::string text = "*A: {" + std::string(20000, 'v') + "\r\n" + std::string(20000, 'w') +
                     "}\n";
  for (int32_t allowed = 0; allowed < 4; ++allowed) {
    MdlReader* reader = MdlOpenMemoryReader(text.data(), static_cast<uint32_t>(text.size()));
    MdlStatement* statement = MdlNewStatement();
    ASSERT_NE(statement, nullptr);
    MdlTestFailAllocAfter(allowed);
    int32_t status = MdlReadStatement(statement, reader);
    MdlTestFailAllocAfter(-1);
    if (status == kMdlReadOk) {
      EXPECT_EQ(statement->value.length, 40004u);
    } else {
      EXPECT_EQ(status, kMdlReadNoMemory) << allowed;
    }
    MdlFreeStatement(statement);
    MdlCloseReader(reader);
  }
}

class MdlReaderCodePages : public vrax_test::MachineTest {};

TEST_F(MdlReaderCodePages, LeadBytesFollowTheCodePageOfEachParse) {
  const std::string text = "*A: \x81\"\n*B: x\n";
  const std::vector<mdl_test::RawStatement> dbcs = {
      {kMdlReadOk, "A", "", "", "\x81\""}, {kMdlReadOk, "B", "", "", "x"},
      {kMdlReadEnd, "", "", "", ""}};
  const std::vector<mdl_test::RawStatement> single = {{kMdlReadEnd, "", "", "", ""}};
  for (const char* page : {"932", "1252", "932", "932", "1252"}) {
    ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", page));
    EXPECT_EQ(mdl_test::ReadAll(text), std::string(page) == "932" ? dbcs : single) << page;
  }
}

// ---- Judge opcodes ----

TEST(JudgeOpcodeIndex, AnswersWhatTheTableWalkAnswers) {
  for (uint32_t kind = 0; kind < 12; ++kind) {
    for (uint32_t value = 0; value <= 0xFFFF; ++value) {
      const JudgeOpcode* walked = nullptr;
      for (int32_t i = 0; i < g_MdlJudgeOpcodeCount && walked == nullptr; ++i) {
        const JudgeOpcode& row = g_MdlJudgeOpcodes[i];
        if (row.kind == kind && (row.operand != kJudgeOperandOperator || row.value == value)) {
          walked = &row;
        }
      }
      ASSERT_EQ(MdlFindJudgeOpcode(static_cast<uint16_t>(kind), static_cast<uint16_t>(value)),
                walked)
          << kind << " " << value;
    }
  }
}

}  // namespace
