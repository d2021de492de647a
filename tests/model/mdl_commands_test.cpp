// Command groups, command strings and font lists: trees with ElseIf/Else, entry and type words,
// the nesting limit, nodes of kind 0 (dropped), hex-coded command strings and font lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/model/mdl_dump.h"
#include "common/model/mdl_parse.h"
#include "tests/model/mdl_test_util.h"

using namespace mdl_test;

namespace {

// The dump of the command trees and lists alone.
std::string Commands(const StatePtr& state) {
  std::string text;
  MdlDumpCommands(state.get(), &text);
  return text;
}

// The blocks are numbered 3 and 4, so a command can refer to one by number or by name: Judge3 and
// Duplex both come out as "judge 3" in the dump, Judge4 and Color as "judge 4".
const char kJudges[] =
    "*Judge 3=Duplex: QLX_vdmOSKind == 2\n"
    "*Judge 4=Color: QLX_vdmOSKind == 3\n";

// The name doubles as the last part of the gtest name, so it must be unique among the cases and
// hold only letters, digits and underscores.
struct TreeCase {
  const char* name;
  std::string group;     // the CommandGroup value
  std::string expected;  // the dump of the JobStart group, "" for none
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of TreeCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class MdlCommandTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(MdlCommandTree, Builds) {
  const TreeCase& c = GetParam();
  // The judges come first, so the names used by the cases are defined by the time the group is
  // parsed.
  StatePtr state = Parse(std::string(kJudges) + "*CommandGroup: " + c.group + "\n");
  ASSERT_NE(state, nullptr);
  std::string dump = Commands(state);
  // The font lists follow the groups in the dump and are cut off here. With no tree the dump
  // starts at "DeviceFonts", find returns 0 and the result is "", which is what the cases without
  // a group expect.
  std::string tree = dump.substr(0, dump.find("DeviceFonts"));
  EXPECT_EQ(tree, c.expected);
}

// Each case compares the whole dump, so an entry lost or added shows up. An ElseIf becomes a
// Command inside the else list of the branch before it: Judge3, Color, Judge5 nest three deep, and
// the closing Else belongs to Judge5. Judge5 is defined nowhere, yet its number is kept, while the
// unknown name NotYet gives judge 0. After a NULL reference, Else counts as an unknown entry kind
// and ends the list, so the StringType 2 behind it is missing. StringType 0 and an unknown type
// word only lose their own entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, MdlCommandTree,
    ::testing::Values(
        TreeCase{"OneStringEntry", "JobStart { Type : StringType 7 }",
                 "CommandGroup JobStart\n  judge 0\n  then\n    StringType 7\n"},
        TreeCase{"AllTypeEntries",
                 "JobStart {\n Type : GroupType QLX_IDC_PRESET_CHOICE_PAPERSIZE\n"
                 " Type : GroupType QLX_IDC_PRESET_CHOICE_PAPERSIZE 2\n"
                 " Type : FontType\n Type : StringType x-12\n}",
                 "CommandGroup JobStart\n  judge 0\n  then\n"
                 "    GroupType QLX_IDC_PRESET_CHOICE_PAPERSIZE ui=461 base=0\n"
                 "    GroupType QLX_IDC_PRESET_CHOICE_PAPERSIZE ui=461 base=2\n"
                 "    FontType\n    StringType -12\n"},
        TreeCase{"KindWordAgainstItsColonSkipsToTheNextColon",
                 "JobStart { Type: FontType Type : StringType 2 }",
                 "CommandGroup JobStart\n  judge 0\n  then\n    StringType 2\n"},
        TreeCase{"UnknownFieldSkipsTheLine",
                 "JobStart {\n Type : GroupType Nothing 3 Type : FontType\n Type : StringType 1\n}",
                 "CommandGroup JobStart\n  judge 0\n  then\n    StringType 1\n"},
        TreeCase{"StringZeroAndUnknownTypeMakeNoNode",
                 "JobStart { Type : StringType 0\n Type : Other\n Type : FontType }",
                 "CommandGroup JobStart\n  judge 0\n  then\n    FontType\n"},
        TreeCase{"UnknownEntryKindEndsTheList",
                 "JobStart { Type : FontType Print : x Type : StringType 1 }",
                 "CommandGroup JobStart\n  judge 0\n  then\n    FontType\n"},
        TreeCase{"EmptyGroupIsNull", "JobStart { }", ""},
        TreeCase{"UnknownGroupName", "JobBegin { Type : FontType }", ""},
        TreeCase{"BraceAgainstTheNameIsGone", "JobStart{ Type : FontType }", ""},
        TreeCase{"NullReferenceHasNoElse",
                 "JobStart { Command : NULL { Type : FontType }\n Else { Type : StringType 1 }\n"
                 " Type : StringType 2 }",
                 "CommandGroup JobStart\n  judge 0\n  then\n    Command\n      judge 0\n"
                 "      then\n        FontType\n"},
        TreeCase{"JudgeByNumberByNameAndUnknownName",
                 "JobStart { Command : Judge4 { Type : FontType }\n"
                 " Command : Duplex { Type : StringType 1 }\n"
                 " Command : NotYet { Type : StringType 2 } }",
                 "CommandGroup JobStart\n  judge 0\n  then\n"
                 "    Command\n      judge 4\n      then\n        FontType\n"
                 "    Command\n      judge 3\n      then\n        StringType 1\n"
                 "    Command\n      judge 0\n      then\n        StringType 2\n"},
        TreeCase{"ElseIfChainWithElse",
                 "JobStart {\n Command : Judge3 { Type : StringType 1 }\n"
                 " ElseIf : Color { Type : StringType 2 }\n"
                 " ElseIf : Judge5 { Type : StringType 3 }\n"
                 " Else { Type : StringType 4 }\n"
                 " Type : FontType\n}",
                 "CommandGroup JobStart\n  judge 0\n  then\n"
                 "    Command\n      judge 3\n      then\n        StringType 1\n      else\n"
                 "        Command\n          judge 4\n          then\n            StringType 2\n"
                 "          else\n            Command\n              judge 5\n"
                 "              then\n                StringType 3\n              else\n"
                 "                StringType 4\n"
                 "    FontType\n"},
        TreeCase{"ElseListOfSeveralEntries",
                 "JobStart { Command : Duplex { Type : StringType 1 } Else {\n"
                 " Type : StringType 2\n Type : FontType } }",
                 "CommandGroup JobStart\n  judge 0\n  then\n"
                 "    Command\n      judge 3\n      then\n        StringType 1\n"
                 "      else\n        StringType 2\n        FontType\n"},
        TreeCase{"NoElseAtTheTop",
                 "JobStart { Type : FontType } Else { Type : StringType 1 }",
                 "CommandGroup JobStart\n  judge 0\n  then\n    FontType\n"},
        TreeCase{"EmptyNestedBranchIsLeftOut",
                 "JobStart { Command : Duplex { } Type : FontType }",
                 "CommandGroup JobStart\n  judge 0\n  then\n    FontType\n"}),
    [](const ::testing::TestParamInfo<TreeCase>& info) { return info.param.name; });

TEST(MdlCommands, GroupsGoToTheirHeaderFields) {
  StatePtr state = Parse(
      "*CommandGroup: JobStart { Type : StringType 1 }\n"
      "*CommandGroup: JobEnd { Type : StringType 2 }\n"
      "*CommandGroup: PageStart { Type : StringType 3 }\n"
      "*CommandGroup: PageEnd { Type : StringType 4 }\n"
      "*CommandGroup: DocReset { Type : StringType 5 }\n"
      "*CommandGroup: JobStart { Type : StringType 6 }\n");  // replaces the first tree
  ASSERT_NE(state, nullptr);
  const ModelImageHeader* h = state->header;
  // This order pairs with the numbers below. JobStart expects 6 and not 1, because its second
  // statement must win.
  CommandBranch* const groups[] = {h->jobStart, h->jobEnd, h->pageStart, h->pageEnd, h->docReset};
  const int64_t numbers[] = {6, 2, 3, 4, 5};
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(groups[i], nullptr) << i;
    // The root of a group carries no condition, so its judge is 0 and its entries sit in trueList.
    EXPECT_EQ(groups[i]->judge, 0u);
    ASSERT_NE(groups[i]->trueList, nullptr);
    EXPECT_EQ(groups[i]->trueList->stringNumber, numbers[i]);
  }
}

// A "Command" entry whose reference has no list is a node of kind 0: the statement is dropped
// and the group keeps its earlier tree.
TEST(MdlCommands, KindZeroNodeDropsTheStatement) {
  std::string first = "*CommandGroup: JobStart { Type : StringType 1 }\n";
  // The FontType ahead of the faulty reference is well formed. If a partial tree were kept, the
  // first node would be FontType and no longer the StringType of the earlier statement.
  std::string bad = "*CommandGroup: JobStart { Type : FontType Command : Duplex }\n";
  StatePtr state = Parse(std::string(kJudges) + first + bad);
  ASSERT_NE(state->header->jobStart, nullptr);
  EXPECT_EQ(state->header->jobStart->trueList->kind, kMdlCmdStringType);
  // Also deep inside a tree.
  StatePtr deep = Parse(std::string(kJudges) + first +
                        "*CommandGroup: JobStart { Command : Duplex { Type : FontType } "
                        "ElseIf : Color { Command : NULL } }\n");
  // The faulty node sits in the ElseIf branch, below a sound Duplex branch. One bad node anywhere
  // costs the whole statement, not just its own branch.
  EXPECT_EQ(deep->header->jobStart->trueList->kind, kMdlCmdStringType);
}

// Nested(1) gives "JobStart { Command : NULL { Type : FontType } }": one Command per level, with a
// single FontType at the bottom.
std::string Nested(int levels) {
  std::string text = "*CommandGroup: JobStart {";
  for (int i = 0; i < levels; ++i) text += " Command : NULL {";
  text += " Type : FontType";
  // One more brace than levels, for the group itself. An unbalanced text would be dropped by the
  // reader, and the tests for trees that are too deep would then pass for the wrong reason.
  for (int i = 0; i <= levels; ++i) text += " }";
  return text + "\n";
}

// A tree exactly at the limit is built in full. One level more drops the statement entirely; it is
// not cut back to the limit.
TEST(MdlCommands, NestingLimit) {
  StatePtr ok = Parse(Nested(kMdlMaxCommandDepth));
  ASSERT_NE(ok->header->jobStart, nullptr);
  int depth = 0;
  // Each level holds a single Command, so following the first entry of every trueList visits them
  // all. The walk stops at the innermost FontType, whose kind is not kMdlCmdNested.
  for (CommandGroupNode* n = ok->header->jobStart->trueList; n != nullptr && n->kind == kMdlCmdNested;
       n = n->branch->trueList) {
    ++depth;
  }
  EXPECT_EQ(depth, kMdlMaxCommandDepth);
  StatePtr tooDeep = Parse(Nested(kMdlMaxCommandDepth + 1));
  ASSERT_NE(tooDeep, nullptr);
  EXPECT_EQ(tooDeep->header->jobStart, nullptr);
  // Far deeper input is refused the same way, without exhausting the stack.
  StatePtr huge = Parse(Nested(20000));
  ASSERT_NE(huge, nullptr);
  EXPECT_EQ(huge->header->jobStart, nullptr);
  // Here the braces never go deeper than two, but every ElseIf lands in the else list of the one
  // before. The tree therefore grows one level per ElseIf and meets the same limit.
  std::string chain = std::string(kJudges) + "*CommandGroup: JobStart { Command : Duplex { Type : FontType }";
  for (int i = 0; i < 5000; ++i) chain += " ElseIf : Duplex { Type : FontType }";
  StatePtr longChain = Parse(chain + " }\n");
  ASSERT_NE(longChain, nullptr);
  EXPECT_EQ(longChain->header->jobStart, nullptr);
}

// The numbers are no keys: 5 appears twice and both entries stay, and 0 is accepted as well as the
// negative -2 written as x-2.
TEST(MdlCommands, CommandStrings) {
  StatePtr state = Parse(
      "*CommandString 5: \"@PJL<0D0A>\"\n"
      "*CommandString 6: \"ab\ncd\"\n"
      "*CommandString 0: \"zero\"\n"
      "*CommandString 5: \"again\"\n"
      "*CommandString 7: \"\"\n"        // empty: dropped
      "*CommandString 8: no quotes\n"   // dropped
      "*CommandString x-2: \"<1B>%%-12345X\"\n"
      "*CommandString 9: \"a<00>b\"\n");
  ASSERT_NE(state, nullptr);
  struct Entry {
    int32_t number;
    uint32_t length;
    std::string text;
    // The defaulted comparison lets the two vectors be compared as a whole, so order, count and
    // every field are checked at once.
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> entries;
  for (CommandStringEntry* e = state->commandStrings; e != nullptr; e = e->next) {
    entries.push_back({e->number, e->length, e->text});
  }
  // The length includes the terminating zero: "@PJL" plus CR and LF is 6 bytes, stored as 7. A
  // line break inside the quotes vanishes ("abcd"), "%%" becomes one "%", and a <00> ends the
  // text, so "a<00>b" has length 2. The entries stand in the order of their statements.
  EXPECT_EQ(entries, (std::vector<Entry>{{5, 7, "@PJL\r\n"},
                                         {6, 5, "abcd"},
                                         {0, 5, "zero"},
                                         {5, 6, "again"},
                                         {-2, 10, "\x1B%-12345X"},
                                         {9, 2, "a"}}));
}

TEST(MdlCommands, FontLists) {
  // The list ends at the first entry with an empty name, so "Gothic" after it is lost while
  // "Courier" before it stays. Entries behind the closing brace are ignored, and a missing id
  // reads as 0.
  struct Case {
    const char* value;
    std::vector<std::pair<uint32_t, std::string>> fonts;
  } cases[] = {
      {"IDList { {\"Courier\" 1} {\"Letter Gothic\" 22} {\"Line Printer\" 3} }",
       {{1, "Courier"}, {22, "Letter Gothic"}, {3, "Line Printer"}}},
      {"IDList {\n {\"Courier\"\n 1}\n}", {{1, "Courier"}}},
      {"IDList { {\"Courier\" 1} {\"\" 2} {\"Gothic\" 3} }", {{1, "Courier"}}},
      {"IDList { {\"Courier\" 1} } {\"Later\" 2}", {{1, "Courier"}}},
      {"IDList { {\"NoId\"} }", {{0, "NoId"}}},
      {"IDList { }", {}},
      {"IDList", {}},
      {"List { {\"Courier\" 1} }", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    // The "Old" list is parsed first so that a value without fonts has something to clear:
    // afterwards deviceFonts must be null and not still hold "Old". The cartridge list gets the
    // same value with no earlier list.
    StatePtr state = Parse(std::string("*DeviceFonts: IDList { {\"Old\" 9} }\n*DeviceFonts: ") + c.value +
                           "\n*FontCartridge: " + c.value + "\n");
    ASSERT_NE(state, nullptr) << c.value;
    const ModelImageHeader* h = state->header;
    for (int which = 0; which < 2; ++which) {
      IdListEntry** list = which == 0 ? h->deviceFonts : h->fontCartridges;
      int32_t count = which == 0 ? h->deviceFontCount : h->fontCartridgeCount;
      std::vector<std::pair<uint32_t, std::string>> fonts;
      for (int32_t i = 0; list != nullptr && i < count; ++i) fonts.emplace_back(list[i]->fontId, list[i]->name);
      EXPECT_EQ(fonts, c.fonts) << c.value << " list " << which;
      // An empty list is a null pointer, never an array of length zero, which is why the loop
      // above tests the pointer before it reads entries.
      EXPECT_EQ(list == nullptr, c.fonts.empty()) << c.value;
    }
  }
}

// Every kind of dropped command statement gives its memory back (checked by the asan build).
TEST(MdlCommands, DroppedStatementsFreeTheirMemory) {
  std::string text = std::string(kJudges);
  for (int i = 0; i < 50; ++i) {
    // The fault comes last, in the ElseIf of Judge4 inside Judge3, so several nodes and branches
    // already exist when the statement is dropped and all have to be released.
    text += "*CommandGroup: PageStart { Type : FontType Command : Judge3 { Type : StringType 1 "
            "Command : Judge4 { Type : FontType } ElseIf : Duplex { Command : NULL } } }\n";
    // This one fails at the limit instead, with a chain of open levels above the point of failure.
    text += Nested(kMdlMaxCommandDepth + 1);
    text += "*CommandString 1: \"\"\n";
  }
  StatePtr state = Parse(text);
  ASSERT_NE(state, nullptr);
  // The null results confirm that every statement really took the dropping path; a tree that was
  // kept would make the memory check meaningless.
  EXPECT_EQ(state->header->pageStart, nullptr);
  EXPECT_EQ(state->header->jobStart, nullptr);
  EXPECT_EQ(state->commandStrings, nullptr);
}

}  // namespace
