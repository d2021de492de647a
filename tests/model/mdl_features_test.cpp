// Features and options: "OpenUI" type words and flags, variants and Identity features sharing
// options, option and default lines, the value statements, and the forms that have no
// defined meaning (dropped instead of corrupting a record).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/model/mdl_dump.h"
#include "common/model/mdl_parse.h"
#include "tests/model/mdl_test_util.h"

using namespace mdl_test;

namespace {

// "*OpenUI *<field>: <type>" ... "*CloseUI" around the body lines.
std::string Block(const char* field, const char* type, const std::string& body,
                  bool close = true) {
  // The body is appended as it stands, so each of its lines must bring its own newline, as those
  // from Line do. With close set to false the block has no "CloseUI", which leaves the feature
  // open when parsing ends.
  std::string text = std::string("*OpenUI *") + field + ": " + type + "\n" + body;
  if (close) text += std::string("*CloseUI: *") + field + "\n";
  return text;
}

// An empty option also drops the space before it: Line("OptionCommand", "", "{ \"a\" }") gives
// "*OptionCommand: { "a" }". The field may itself hold a first option word, as in "PageValue x",
// so that the line carries two. The option must not be null, since its first character is read.
std::string Line(const char* field, const char* option, const char* value) {
  return std::string("*") + field + (option[0] != 0 ? " " : "") + option + ": " + value + "\n";
}

// Gives the whole model as text, so two parses can be compared with one string comparison. Only
// what the dump prints takes part in such a comparison.
std::string Dump(const StatePtr& state) {
  std::string text;
  MdlDumpModel(state.get(), &text);
  return text;
}

TEST(MdlFeatures, OpenUiPickPageTakesItsSlot) {
  StatePtr state = Parse("*OpenUI *QLX_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n");
  ASSERT_NE(state, nullptr);
  FeatureNode* node = Feature(state, kPaper);
  ASSERT_NE(node, nullptr);
  // 0x101 is the list type 1 of "PickOne" with 0x100 added for pages, just as "PickSlot" is 0x201
  // and "FontTbl" 0x401.
  EXPECT_EQ(node->uiType, 0x101);
  EXPECT_EQ(node->itemId, 8);
  EXPECT_EQ(node->uiItem, UiOf(kPaper));
  EXPECT_EQ(node->baseId, 0);
  // The slot is found through the item id, not the UI id, and holds the same node as the feature
  // list rather than a copy.
  EXPECT_EQ(state->header->slots[MdlFeatureSlotIndex(8)], node);
  // Still open at the end of the file: it simply stays in the list.
  EXPECT_STREQ(state->openFeatureName, "QLX_IDC_PRESET_CHOICE_PAPERSIZE");
}

// The result is the type word's number with the flag word's bits added: "PickOne | TypeUnknown" is
// 1 + 0x2000 = 0x2001. An unknown type word falls back to 1 and an unknown flag word adds nothing,
// so "PickMany|Foo" stays 3. The 23 character limit holds for each word by itself, and a word over
// it drops the whole statement instead of being cut.
TEST(MdlFeatures, TypeWordsAndFlags) {
  struct Case {
    const char* value;
    int32_t type;  // -1: the statement is dropped
  } cases[] = {
      {"PickOne", 1},
      {"Foo", 1},
      {"PickOne | TypeUnknown", 0x2001},
      {"PickMany|Foo", 3},
      {"PickOne|Identity", 0x1001},
      {"Boolean", 4},
      {"Numeric", 8},
      {"String", 16},
      {"PickSlot", 0x201},
      {"FontTbl", 0x401},
      {"PickOne x |TypeUnknown", 0x2001},    // the bar may come later
      {"PickOne | Type|Unknown", 1},         // a second bar belongs to the flag word
      {"PickOne ||TypeUnknown", 1},          // ... also right after the first: "|TypeUnknown"
      {"PickOne||TypeUnknown", 1},
      {"PickOne |", 1},                      // an empty flag word is not in the table
      {"PickOne", 1},
      {"ABCDEFGHIJKLMNOPQRSTUVW", 1},        // 23 characters fit
      {"ABCDEFGHIJKLMNOPQRSTUVWX", -1},      // 24 do not
      {"PickOne|ABCDEFGHIJKLMNOPQRSTUVW", 1},
      {"PickOne|ABCDEFGHIJKLMNOPQRSTUVWX", -1},
      {"PickOne|TypeUnknownTypeUnknownTypeUnknown", -1},
  };
  for (const Case& c : cases) {
    // No "CloseUI" follows, so the open feature name also shows whether the statement was taken.
    StatePtr state = Parse(std::string("*OpenUI *QLX_IDC_PRESET_CHOICE_COLOR: ") + c.value + "\n");
    ASSERT_NE(state, nullptr);
    FeatureNode* node = Feature(state, kColor);
    // A dropped statement must leave neither a node nor an open name; a name without a node would
    // make later lines belong to a feature that does not exist.
    if (c.type < 0) {
      EXPECT_EQ(node, nullptr) << c.value;
      EXPECT_EQ(state->openFeatureName, nullptr) << c.value;
    } else {
      ASSERT_NE(node, nullptr) << c.value;
      EXPECT_EQ(node->uiType, c.type) << c.value;
    }
  }
}

TEST(MdlFeatures, OpenUiDropsWhatItCannotName) {
  // The three forms are a field without its star, a field name that is not known, and no field at
  // all. Each leaves the header in place with an empty feature list.
  for (const char* text : {"*OpenUI QLX_IDC_PRESET_CHOICE_COLOR: PickOne\n",
                           "*OpenUI *NoSuchField: PickOne\n", "*OpenUI: PickOne\n"}) {
    StatePtr state = Parse(text);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->header->features, nullptr) << text;
  }
  // Features do not nest: the open one stays open.
  StatePtr state = Parse(Block(kColor, "Boolean", "*OpenUI *QLX_IDC_PRESET_EDIT_COPIES: Numeric\n",
                               false));
  EXPECT_EQ(CountFeatures(state), 1);
  EXPECT_STREQ(state->openFeatureName, kColor);
}

// The second IDS_PAPER_A4 line neither adds an option nor changes the text "A4", and the unknown
// name is skipped. The IDList then appends to the same list, where the repeated IDS_PAPER_LETTER
// counts once, which makes four options in the order of their first mention.
TEST(MdlFeatures, OptionLinesKeepTheFirstOfEachOption) {
  StatePtr state = Parse(Block(
      kPaper, "PickOne",
      Line(kPaper, "IDS_PAPER_A4", "\"A4\"") + Line(kPaper, "IDS_PAPER_A4", "\"again\"") +
          Line(kPaper, "IDS_PAPER_A3", "") + Line(kPaper, "NoSuchOption", "\"x\"") +
          Line(kPaper, "", "IDList { {IDS_PAPER_B5 \"B5\"} IDS_PAPER_LETTER IDS_PAPER_LETTER }")));
  FeatureNode* node = Feature(state, kPaper);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(OptionIds(node), (std::vector<uint64_t>{OptionId("IDS_PAPER_A4"), OptionId("IDS_PAPER_A3"),
                                                    OptionId("IDS_PAPER_B5"),
                                                    OptionId("IDS_PAPER_LETTER")}));
  // The options pointer carries no type of its own. The cast has to match the feature's type:
  // plain records for "PickOne" here, other records for pages, slots, font tables and single
  // values in the tests below.
  auto* first = static_cast<OptionRecord*>(node->options);
  EXPECT_STREQ(first->text, "A4");
  // An empty value gives a null text, not an empty string, so readers of the text have to check
  // for null.
  EXPECT_EQ(first->next->text, nullptr);
  EXPECT_STREQ(first->next->next->text, "B5");
}

// Names are taken one by one until something does not fit, and those already read are kept: "A4
// Nothing A3" gives A4 alone. An entry whose brace is not closed after its text still counts, but
// ends the list. Without the word IDList or its opening brace nothing is added.
TEST(MdlFeatures, IdListForms) {
  struct Case {
    const char* name;
    const char* value;
    std::vector<const char*> options;
  } cases[] = {
      {"Bare names", "IDList { IDS_PAPER_A4 IDS_PAPER_A3 }", {"IDS_PAPER_A4", "IDS_PAPER_A3"}},
      {"Brace against the word", "IDList{IDS_PAPER_A4 IDS_PAPER_A3}",
       {"IDS_PAPER_A4", "IDS_PAPER_A3"}},
      {"Over lines", "IDList {\n {IDS_PAPER_A4 \"A4\"}\n IDS_PAPER_A3\n}",
       {"IDS_PAPER_A4", "IDS_PAPER_A3"}},
      {"Stops at an unknown name", "IDList { IDS_PAPER_A4 Nothing IDS_PAPER_A3 }",
       {"IDS_PAPER_A4"}},
      {"Braced entry without text", "IDList { {IDS_PAPER_A4} {IDS_PAPER_A3 \"A3\"} }",
       {"IDS_PAPER_A4", "IDS_PAPER_A3"}},
      {"Not an IDList", "List { IDS_PAPER_A4 }", {}},
      {"IDList ending the value", "IDList", {}},
      {"No brace", "IDList IDS_PAPER_A4", {}},
      {"Braced entry not closed", "IDList { {IDS_PAPER_A4 \"A4\" IDS_PAPER_A3 } }",
       {"IDS_PAPER_A4"}},
  };
  for (const Case& c : cases) {
    // The empty option puts the list straight after the field name, which is what sets an IDList
    // line apart from a line for a single option.
    StatePtr state = Parse(Block(kPaper, "PickOne", Line(kPaper, "", c.value)));
    FeatureNode* node = Feature(state, kPaper);
    ASSERT_NE(node, nullptr) << c.name;
    std::vector<uint64_t> expected;
    // Names become ids in the order written, so the comparison checks order as well as content. An
    // empty list means that the feature exists but has no options.
    for (const char* option : c.options) expected.push_back(OptionId(option));
    EXPECT_EQ(OptionIds(node), expected) << c.name;
  }
}

TEST(MdlFeatures, BracedIdListEntryTakesOnlyItsOwnText) {
  // The text is the quote after the name inside the entry's braces, never a later entry's.
  struct Case {
    // In the last value the comma stands where a quote or a closing brace is expected.
    // IDS_PAPER_A4 has been added by then and stays without text, while IDS_PAPER_A3 is no longer
    // read.
    const char* value;
    std::vector<const char*> texts;  // per option in list order; null: no text
  } cases[] = {
      {"IDList { {IDS_PAPER_A4} {IDS_PAPER_A3 \"A3\"} }", {nullptr, "A3"}},
      {"IDList { {IDS_PAPER_A4 }{IDS_PAPER_A3 \"A3\"} }", {nullptr, "A3"}},
      {"IDList { {IDS_PAPER_A4\n} {IDS_PAPER_A3 \"A3\"} }", {nullptr, "A3"}},
      {"IDList { {IDS_PAPER_A4 \"A4\"}{IDS_PAPER_A3 \"A3\"} }", {"A4", "A3"}},
      {"IDList { {IDS_PAPER_A4\"A4\"} {IDS_PAPER_A3 \"A3\"} }", {"A4", "A3"}},
      {"IDList { {IDS_PAPER_A4\n \"A4\"\n} }", {"A4"}},
      {"IDList { {IDS_PAPER_A4 , \"A4\"} IDS_PAPER_A3 }", {nullptr}},  // no text: the list ends
  };
  for (const Case& c : cases) {
    StatePtr state = Parse(Block(kPaper, "PickOne", Line(kPaper, "", c.value)));
    FeatureNode* node = Feature(state, kPaper);
    ASSERT_NE(node, nullptr) << c.value;
    std::vector<std::string> texts;
    for (auto* r = static_cast<OptionRecord*>(node->options); r != nullptr; r = r->next) {
      // A std::string cannot be built from a null pointer, so a null text gets a marker. The
      // marker also keeps "no text" apart from an empty text.
      texts.push_back(r->text != nullptr ? r->text : "(none)");
    }
    std::vector<std::string> expected;
    for (const char* text : c.texts) expected.push_back(text != nullptr ? text : "(none)");
    EXPECT_EQ(texts, expected) << c.value;
  }
}

// While the block is open the default is held as an option id; "CloseUI" replaces it by the
// zero-based place of that option in the list. With A4 and A3 declared, IDS_PAPER_A3 becomes 1.
// Only the first word of the value counts.
TEST(MdlFeatures, DefaultBecomesAPositionOnClose) {
  std::string options = Line(kPaper, "IDS_PAPER_A4", "\"A4\"") + Line(kPaper, "IDS_PAPER_A3", "\"A3\"");
  struct Case {
    const char* value;
    uint16_t position;
  } cases[] = {{"IDS_PAPER_A3", 1}, {"IDS_PAPER_A4 trailing words", 0}, {"IDS_PAPER_LETTER", 0},
               {"Nothing", 0}};
  for (const Case& c : cases) {
    StatePtr state = Parse(Block(kPaper, "PickPage", options + Line("DefaultQLX_IDC_PRESET_CHOICE_PAPERSIZE", "", c.value)));
    // Position 0 has two meanings: the first option was named, or the name was not found in the
    // list. IDS_PAPER_LETTER is a known option but not declared here, so it gives 0 just as
    // "Nothing" does.
    EXPECT_EQ(Feature(state, kPaper)->defaultOption, c.position) << c.value;
  }
  // Without "CloseUI" the default stays an option id.
  StatePtr state = Parse(Block(kPaper, "PickPage",
                               options + Line("DefaultQLX_IDC_PRESET_CHOICE_PAPERSIZE", "", "IDS_PAPER_A3"),
                               false));
  // The same field holds an id before the close and a position after it, so code that reads it
  // must know whether the block was closed.
  EXPECT_EQ(Feature(state, kPaper)->defaultOption, OptionId("IDS_PAPER_A3"));
}

// The order of the blocks decides the result. An Identity feature takes type, options and default
// from its base when it is opened, so a base that comes later in the text gives it nothing but the
// base id.
TEST(MdlFeatures, IdentitySharesTheOptionsOfAFieldDeclaredBefore) {
  std::string paper = Block(kPaper, "PickPage",
                            Line(kPaper, "IDS_PAPER_A4", "\"A4\"") + Line(kPaper, "IDS_PAPER_A3", "\"A3\"") +
                                Line("DefaultQLX_IDC_PRESET_CHOICE_PAPERSIZE", "", "IDS_PAPER_A3"));
  std::string identity = "*OpenUI *QLX_IDC_PRESET_CHOICE_OUTPAPERSIZE: Identity  *QLX_IDC_PRESET_CHOICE_PAPERSIZE\n"
                         "*CloseUI: *QLX_IDC_PRESET_CHOICE_OUTPAPERSIZE\n";
  StatePtr after = Parse(paper + identity);
  FeatureNode* base = Feature(after, kPaper);
  FeatureNode* shared = Feature(after, "QLX_IDC_PRESET_CHOICE_OUTPAPERSIZE");
  ASSERT_NE(shared, nullptr);
  // The Identity flag 0x1000 is added to the base's type 0x101.
  EXPECT_EQ(shared->uiType, 0x1101);
  EXPECT_EQ(shared->baseId, UiOf(kPaper));
  // Both nodes point to one list, not to equal copies. A change made through one is seen through
  // the other, and the list must be released only once.
  EXPECT_EQ(shared->options, base->options);
  // The Identity block has no default line of its own; 1 is the position of IDS_PAPER_A3, already
  // worked out when the base was closed.
  EXPECT_EQ(shared->defaultOption, 1);
  // Unlike a variant, an Identity feature is a field of its own with its own item id, here 46, and
  // so takes its own slot.
  EXPECT_EQ(after->header->slots[MdlFeatureSlotIndex(46)], shared);

  // With the base still unknown, only the flag 0x1000 is set and there are no options. The base id
  // is still filled in, because it comes from the field's name and not from a node.
  StatePtr before = Parse(identity + paper);
  shared = Feature(before, "QLX_IDC_PRESET_CHOICE_OUTPAPERSIZE");
  EXPECT_EQ(shared->uiType, 0x1000);
  EXPECT_EQ(shared->options, nullptr);
  EXPECT_EQ(shared->baseId, UiOf(kPaper));
}

TEST(MdlFeatures, VariantSharesOptionsButKeepsItsOwnDefaultAndCommand) {
  // The number after the field name, here 2, makes the second block a variant. Its type text is
  // ignored, so "whatever the value" still ends up as the base's 0x101.
  std::string text =
      Block(kPaper, "PickPage",
            Line(kPaper, "IDS_PAPER_A4", "\"A4\"") + Line(kPaper, "IDS_PAPER_A3", "\"A3\"") +
                Line("DefaultQLX_IDC_PRESET_CHOICE_PAPERSIZE", "", "IDS_PAPER_A4") +
                Line("OptionCommand", "", "{ \"first\" \"second\" }")) +
      "*OpenUI *QLX_IDC_PRESET_CHOICE_PAPERSIZE 2: whatever the value\n" +
      Line(kPaper, "IDS_PAPER_LETTER", "\"Letter\"") +  // goes to the first node's list
      Line("DefaultQLX_IDC_PRESET_CHOICE_PAPERSIZE", "", "IDS_PAPER_A3") +
      Line("OptionCommand", "", "{ \"variant\" }") +
      "*CloseUI: *QLX_IDC_PRESET_CHOICE_PAPERSIZE\n";
  StatePtr state = Parse(text);
  // Variant number 0 asks for the first node of the field and 2 for the one opened with that
  // number; both have the same UI id.
  FeatureNode* base = MdlFindParsedFeatureVariant(UiOf(kPaper), 0, state.get());
  FeatureNode* variant = MdlFindParsedFeatureVariant(UiOf(kPaper), 2, state.get());
  ASSERT_NE(base, nullptr);
  ASSERT_NE(variant, nullptr);
  EXPECT_EQ(variant->options, base->options);
  EXPECT_EQ(variant->uiType, 0x101);
  // Two options come from the first block and the third, IDS_PAPER_LETTER, was written inside the
  // variant's block but went to the shared list.
  EXPECT_EQ(OptionIds(base).size(), 3u);
  EXPECT_EQ(base->defaultOption, 0);
  // Each node keeps its own position in the shared list: the base stays at IDS_PAPER_A4 (0) while
  // the variant has IDS_PAPER_A3 (1).
  EXPECT_EQ(variant->defaultOption, 1);
  // A command line inside the variant's block gives the variant a command of its own and must not
  // alter the base's.
  EXPECT_STREQ(base->command->firstCommand, "first");
  EXPECT_STREQ(variant->command->firstCommand, "variant");
  // The variant takes no slot; the first node keeps it.
  EXPECT_EQ(state->header->slots[MdlFeatureSlotIndex(8)], base);
}

// Found by fuzzing: a variant whose base number is no number gets base id 0, so a later block
// of the field replaces the first node's command while the variant still uses the old one.
TEST(MdlFeatures, ReplacedCommandStaysWithTheVariantThatSharesIt) {
  // The first block sets "a" and the variant, which has no command line, shares it. The third
  // block repeats the field, and its two lines set "b" and then "c" on the first node.
  std::string text = Block(kPaper, "PickPage", Line("OptionCommand", "", "{ \"a\" }")) +
                     "*OpenUI *QLX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPER_A3: x\n"
                     "*CloseUI: *QLX_IDC_PRESET_CHOICE_PAPERSIZE\n" +
                     Block(kPaper, "PickPage", Line("OptionCommand", "", "{ \"b\" }") +
                                                   Line("OptionCommand", "", "{ \"c\" }"));
  StatePtr state = Parse(text);
  ASSERT_EQ(CountFeatures(state), 3);
  FeatureNode* first = state->header->features;
  FeatureNode* variant = first->next;
  EXPECT_EQ(variant->baseId, 0);
  EXPECT_STREQ(first->command->firstCommand, "c");
  // The variant still points to the record holding "a", so replacing the first node's command must
  // neither release nor overwrite a record that another node uses.
  EXPECT_STREQ(variant->command->firstCommand, "a");
  // The third node gets no command although both lines stood in its block, because they were
  // applied to the first node.
  EXPECT_EQ(first->next->next->command, nullptr);
  // The dump follows the variant's pointer, so this also checks that the old record can still be
  // read after two replacements.
  EXPECT_NE(Dump(state).find("command first=\"a\""), std::string::npos);
}

// A Boolean has one value record instead of an option list. Each text line picks the side by its
// word, so "True" sets the true text and "Off" the false one.
TEST(MdlFeatures, BooleanTextsAndDefault) {
  StatePtr state = Parse(Block(kColor, "Boolean",
                               Line(kColor, "True", "\"Colour\"") + Line(kColor, "Off", "\"Mono\"") +
                                   Line(kColor, "True", "\"Color\"") +
                                   Line("DefaultQLX_IDC_PRESET_CHOICE_COLOR", "", "True")));
  auto* value = static_cast<BooleanValueRecord*>(Feature(state, kColor)->options);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->value, 1);
  EXPECT_STREQ(value->trueText, "Color");  // a later text replaces the earlier one
  EXPECT_STREQ(value->falseText, "Mono");
  state = Parse(Block(kColor, "Boolean", Line("DefaultQLX_IDC_PRESET_CHOICE_COLOR", "", "Yes")));
  // "Yes" is not taken as a true word and leaves the value at 0. The record is there even though
  // the block has no text lines.
  EXPECT_EQ(static_cast<BooleanValueRecord*>(Feature(state, kColor)->options)->value, 0);
}

// The value is a length, then an optional class word, then an optional flag after a bar. Without a
// class word the class is 0, while a word such as "Foo" gives 1. An unknown flag such as "Nothing"
// leaves the flags at 0 and does not drop the statement.
TEST(MdlFeatures, StringValue) {
  struct Case {
    const char* value;
    uint16_t maxLength, charClass, showFlags;
  } cases[] = {
      {"64 ASCII |Password", 64, 2, 0x100},
      {"64 ASCII | ShowSmall", 64, 2, 0x400},
      {"64 MultiByte|Password", 64, 1, 0},  // the bar went with the class word
      {"32", 32, 0, 0},
      {"10 Foo", 10, 1, 0},
      {"8 Capital |Nothing", 8, 8, 0},
  };
  for (const Case& c : cases) {
    StatePtr state = Parse(Block(kName, "String", Line("StringValue", "", c.value)));
    auto* value = static_cast<StringValueRecord*>(Feature(state, kName)->options);
    ASSERT_NE(value, nullptr) << c.value;
    EXPECT_EQ(value->maxLength, c.maxLength) << c.value;
    EXPECT_EQ(value->charClass, c.charClass) << c.value;
    EXPECT_EQ(value->showFlags, c.showFlags) << c.value;
  }
  // The default text id survives a later "StringValue".
  StatePtr state = Parse(Block(kName, "String",
                               Line("DefaultQLX_IDC_BASIC_EDIT_NAME", "", "IDS_PAPER_A4") +
                                   Line("StringValue", "", "20 ASCII")));
  auto* value = static_cast<StringValueRecord*>(Feature(state, kName)->options);
  // "StringValue" has to update its own fields in the existing record; clearing the record first,
  // as "NumericValue" does, would lose the default given one line earlier.
  EXPECT_EQ(value->defaultId, OptionId("IDS_PAPER_A4"));
  EXPECT_EQ(value->maxLength, 20);
}

TEST(MdlFeatures, NumericValue) {
  struct Case {
    const char* value;
    // The numbers are in record order, not in text order. For 12 "3 1 1 999 10 5 7 8" the record
    // starts with 12 and 3, then come the fifth to eighth quoted numbers (10 5 7 8), and last the
    // second to fourth (1 1 999). Numbers not given are 0. The leading fields keep 16 bits, so -2
    // is stored as 0xFFFE and 70000 as 4464, while -5 in a later field stays negative.
    NumericValueRecord expected;
  } cases[] = {
      {"\"6 100\"", {0, 6, 0, 0, 0, 0, 100, 0, 0}},
      {"12 \"3 1 1 999 10 5 7 8\"", {12, 3, 10, 5, 7, 8, 1, 1, 999}},
      {"12 \"3 1\n 1 999\"", {12, 3, 0, 0, 0, 0, 1, 1, 999}},
      {"12 \"3,1 1\"", {12, 3, 0, 0, 0, 0, 0, 0, 0}},  // another separator stops the numbers
      {"-2x \"4\"", {0xFFFE, 4, 0, 0, 0, 0, 0, 0, 0}},
      {"7 no quote", {7, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"1 \"70000 -5\"", {1, 70000 & 0xFFFF, 0, 0, 0, 0, -5, 0, 0}},
  };
  for (const Case& c : cases) {
    // An earlier statement's numbers never survive.
    StatePtr state = Parse(Block(kCopies, "Numeric",
                                 Line("NumericValue", "", "9 \"9 9 9 9 9 9 9 9\"") +
                                     Line("NumericValue", "", c.value)));
    auto* value = static_cast<NumericValueRecord*>(Feature(state, kCopies)->options);
    ASSERT_NE(value, nullptr) << c.value;
    // Comparing the raw bytes covers all fields at once, so a 9 left over from the first statement
    // would show. It would also compare padding, which matters if a field is added that brings
    // some.
    EXPECT_EQ(std::memcmp(value, &c.expected, sizeof(NumericValueRecord)), 0) << c.value;
  }
}

TEST(MdlFeatures, PageValueAndPageMMValue) {
  std::string options = Line(kPaper, "IDS_PAPER_A4", "\"A4\"");
  // A PageValue holds a resolution, an orientation, an optional condition of a field with its
  // value, and up to six quoted numbers. An entry is dropped as a whole if the orientation or
  // condition field is unknown, the resolution is 0, or the condition has no value. Of the nine
  // PageValue lines only the first three give entries.
  std::string body =
      options +
      Line("PageValue x", "IDS_PAPER_A4", "DMRESO_600 IDC_ORIENTATION_PORTRAIT \"10 20 30 40 50 60\"") +
      Line("PageValue x", "IDS_PAPER_A4", "1200 IDC_ORIENTATION_LANDSCAPE QLX_IDC_PRESET_CHOICE_COLOR True \"1 2\"") +
      Line("PageValue x", "IDS_PAPER_A4", "300 IDC_ORIENTATION_PORTRAIT QLX_IDC_PRESET_CHOICE_COLOR IDS_COLOR_MONOCHROME") +
      Line("PageValue x", "IDS_PAPER_A4", "DMRESO_600 Sideways \"1 2 3 4\"") +      // no entry
      Line("PageValue x", "IDS_PAPER_A4", "0 IDC_ORIENTATION_PORTRAIT \"1\"") +     // no entry
      Line("PageValue x", "IDS_PAPER_A4", "600 IDC_ORIENTATION_PORTRAIT Nothing True") +  // no entry
      Line("PageValue x", "IDS_PAPER_A4", "600 IDC_ORIENTATION_PORTRAIT QLX_IDC_PRESET_CHOICE_COLOR") +
      Line("PageValue x", "IDS_PAPER_A3", "600 IDC_ORIENTATION_PORTRAIT \"1\"") +   // not in the list
      Line("PageValue", "IDS_PAPER_A4", "600 IDC_ORIENTATION_PORTRAIT \"1\"") +     // one option only
      Line("PageMMValue x", "IDS_PAPER_A4", "\"2100 2970\"");
  StatePtr state = Parse(Block(kPaper, "PickPage", body));
  auto* option = static_cast<PageOptionRecord*>(Feature(state, kPaper)->options);
  ASSERT_NE(option, nullptr);
  // The two PageMMValue numbers belong to the option itself, apart from the entries that PageValue
  // adds to its list.
  EXPECT_EQ(option->paperWidth, 2100);
  EXPECT_EQ(option->paperLength, 2970);
  std::vector<PaperEntry> papers;
  for (PaperEntry* p = option->papers; p != nullptr; p = p->next) papers.push_back(*p);
  ASSERT_EQ(papers.size(), 3u);
  // The name DMRESO_600 and a plain number such as 1200 both end up as the number itself.
  EXPECT_EQ(papers[0].resolution, 600);
  EXPECT_EQ(papers[0].orientation, OptionId("IDC_ORIENTATION_PORTRAIT"));
  // Zero as the condition item means that the entry has no condition.
  EXPECT_EQ(papers[0].conditionItem, 0);
  EXPECT_EQ(papers[0].areaLeft, 10);
  EXPECT_EQ(papers[0].paperLength, 60);
  EXPECT_EQ(papers[1].resolution, 1200);
  EXPECT_EQ(papers[1].conditionItem, UiOf(kColor));
  // The condition value is 1 for the word "True", but an option id when an option is named, as in
  // the third entry. It can only be read together with the condition item.
  EXPECT_EQ(papers[1].conditionValue, 1);
  EXPECT_EQ(papers[1].areaTop, 2);
  // The second entry quotes only "1 2", so everything after the top edge stays 0.
  EXPECT_EQ(papers[1].areaWidth, 0);
  EXPECT_EQ(papers[2].conditionValue, OptionId("IDS_COLOR_MONOCHROME"));
  // The quoted numbers may be left out altogether; the entry is still added, with zeros.
  EXPECT_EQ(papers[2].areaLeft, 0);

  StatePtr one = Parse(Block(kPaper, "PickPage", options + Line("PageMMValue x", "IDS_PAPER_A4", "\"2100\"")));
  option = static_cast<PageOptionRecord*>(Feature(one, kPaper)->options);
  EXPECT_EQ(option->paperWidth, 2100);
  // A single number sets the width and leaves the length at 0 instead of dropping the statement.
  EXPECT_EQ(option->paperLength, 0);
}

// The list replaces the old one only if every name in it is known and there is at least one. Each
// case first stores IDS_PAPER_B5, so a refused list shows as B5 still standing. An IDList differs:
// it keeps the names read before a bad one.
TEST(MdlFeatures, SlotPaper) {
  std::string options = Line(kSource, "", "IDList { IDS_BIN_TRAY1 IDS_BIN_TRAY2 }");
  std::vector<uint16_t> both = {OptionId("IDS_PAPER_A4"), OptionId("IDS_PAPER_A3")};
  struct Case {
    const char* value;
    std::vector<uint16_t> papers;
  } cases[] = {
      {"{IDS_PAPER_A4 IDS_PAPER_A3}", both},
      {"{ IDS_PAPER_A4 IDS_PAPER_A3 }", both},
      {"{\n IDS_PAPER_A4\n IDS_PAPER_A3\n}", both},
      {"{ IDS_PAPER_A4 Nothing }", {OptionId("IDS_PAPER_B5")}},  // unchanged
      {"{ }", {OptionId("IDS_PAPER_B5")}},
      {"IDS_PAPER_A4", {OptionId("IDS_PAPER_B5")}},
  };
  for (const Case& c : cases) {
    StatePtr state = Parse(Block(kSource, "PickSlot",
                                 options + Line("SlotPaper x", "IDS_BIN_TRAY1", "{ IDS_PAPER_B5 }") +
                                     Line("SlotPaper x", "IDS_BIN_TRAY1", c.value)));
    auto* slot = static_cast<SlotOptionRecord*>(Feature(state, kSource)->options);
    ASSERT_NE(slot, nullptr) << c.value;
    // The ids are an array with a separate count and no end mark, so the count gives the range to
    // compare.
    EXPECT_EQ(std::vector<uint16_t>(slot->paperIds, slot->paperIds + slot->paperCount), c.papers)
        << c.value;
  }
}

// Hex digits in angle brackets stand for bytes, so "<0D0A>" becomes a carriage return and a line
// feed. A new statement replaces the whole record: after { "only" } the second command is null and
// not the "old" set before.
TEST(MdlFeatures, OptionCommand) {
  struct Case {
    const char* value;
    const char* first;
    const char* second;
  } cases[] = {
      {"{ \"@PJL SET A=\" \"<0D0A>\" }", "@PJL SET A=", "\r\n"},
      {"{ \"only\" }", "only", nullptr},
  };
  for (const Case& c : cases) {
    StatePtr state = Parse(Block(kPaper, "PickOne",
                                 Line("OptionCommand", "", "{ \"old\" \"old\" }") +
                                     Line("OptionCommand", "", c.value)));
    OptionCommandRecord* command = Feature(state, kPaper)->command;
    ASSERT_NE(command, nullptr) << c.value;
    EXPECT_STREQ(command->firstCommand, c.first) << c.value;
    if (c.second == nullptr) {
      EXPECT_EQ(command->secondCommand, nullptr) << c.value;
    } else {
      EXPECT_STREQ(command->secondCommand, c.second) << c.value;
    }
  }
  StatePtr state = Parse(Block(kPaper, "PickOne", Line("OptionCommand", "", "\"no brace\"")));
  // Without the opening brace no record is made at all, so the command stays null instead of
  // pointing to an empty one.
  EXPECT_EQ(Feature(state, kPaper)->command, nullptr);
}

// Forms with no defined meaning are dropped; the records stay exactly as they were.
TEST(MdlFeatures, UndefinedFormsAreDropped) {
  struct Case {
    const char* name;
    const char* field;
    const char* type;
    // The setup fills the feature's record before the bad line arrives. As the options pointer has
    // no type, a statement applied to the wrong kind of feature would write over these values and
    // show up in the dump.
    std::string setup;
    std::string line;
  } cases[] = {
      {"IDList in a Boolean", kColor, "Boolean", Line(kColor, "True", "\"On\""),
       Line(kColor, "", "IDList { IDS_PAPER_A4 }")},
      {"IDList in a Numeric", kCopies, "Numeric", Line("NumericValue", "", "1 \"2 3\""),
       Line(kCopies, "", "IDList { IDS_PAPER_A4 }")},
      {"IDList in a String", kName, "String", Line("StringValue", "", "8 ASCII"),
       Line(kName, "", "IDList { IDS_PAPER_A4 }")},
      {"Text line in a String", kName, "String", Line("StringValue", "", "8 ASCII"),
       Line(kName, "True", "\"x\"")},
      {"Text line in a Numeric", kCopies, "Numeric", Line("NumericValue", "", "1 \"2 3\""),
       Line(kCopies, "False", "\"x\"")},
      {"NumericValue in a list", kPaper, "PickOne", Line(kPaper, "IDS_PAPER_A4", "\"A4\""),
       Line("NumericValue", "", "1 \"2 3\"")},
      {"StringValue in a Boolean", kColor, "Boolean", Line(kColor, "True", "\"On\""),
       Line("StringValue", "", "8 ASCII")},
      {"PageValue in a PickOne", kPaper, "PickOne", Line(kPaper, "IDS_PAPER_A4", "\"A4\""),
       Line("PageValue x", "IDS_PAPER_A4", "600 IDC_ORIENTATION_PORTRAIT \"1\"")},
      {"PageMMValue in a PickSlot", kPaper, "PickSlot", Line(kPaper, "IDS_PAPER_A4", "\"A4\""),
       Line("PageMMValue x", "IDS_PAPER_A4", "\"1 2\"")},
      {"SlotPaper in a PickPage", kPaper, "PickPage", Line(kPaper, "IDS_PAPER_A4", "\"A4\""),
       Line("SlotPaper x", "IDS_PAPER_A4", "{ IDS_PAPER_A4 }")},
      {"TTFS in a PickMany", kPaper, "PickMany", Line(kPaper, "IDS_PAPER_A4", "\"A4\""),
       Line("TTFS x", "IDS_PAPER_A4", "IDList { {\"a\" \"b\"} }")},
      {"Boolean default of a list", kPaper, "PickMany|Boolean", Line(kPaper, "IDS_PAPER_A4", "\"A4\""),
       Line("DefaultQLX_IDC_PRESET_CHOICE_PAPERSIZE", "", "True")},
  };
  for (const Case& c : cases) {
    // The block is left open on purpose: the statement must meet a feature of the wrong type, not
    // the absence of an open feature.
    std::string open = std::string("*OpenUI *") + c.field + ": " + c.type + "\n";
    StatePtr before = Parse(open + c.setup);
    StatePtr after = Parse(open + c.setup + c.line);
    ASSERT_NE(after, nullptr) << c.name;
    // The two texts differ only in the tested line, so equal dumps mean that it left no trace in
    // what is dumped.
    EXPECT_EQ(Dump(after), Dump(before)) << c.name;
    // The statement itself is refused.
    ModelParseState* state = MdlParseModelBuffer((open + c.setup).data(),
                                                 static_cast<uint32_t>((open + c.setup).size()));
    ASSERT_NE(state, nullptr);
    MdlStatement* statement = MdlNewStatement();
    MdlReader* reader = MdlOpenMemoryReader(c.line.data(), static_cast<uint32_t>(c.line.size()));
    // Reading must succeed first. Only then does the result below show that the statement was
    // refused for its meaning and not for its syntax.
    ASSERT_EQ(MdlReadStatement(statement, reader), kMdlReadOk) << c.name;
    EXPECT_EQ(MdlDispatchStatement(state, statement), kMdlReadBad) << c.name;
    MdlCloseReader(reader);
    MdlFreeStatement(statement);
    MdlFreeParseState(state);
  }
}

// The pairs read before a bad entry are kept and replace the old list. An empty name or a lone
// string ends the reading, so {"c" "d"} after the bad entry is not reached. Each case starts from
// an "old" pair, which must be gone afterwards.
TEST(MdlFeatures, FontTablePairs) {
  // The option has to be declared before a "TTFS" line can attach pairs to it.
  std::string options = Line("QLX_IDC_EDIT_CHOICE_STAMP", "IDS_PAPER_A4", "\"t\"");
  struct Case {
    const char* value;
    std::vector<std::pair<std::string, std::string>> pairs;
  } cases[] = {
      {"IDList { {\"Arial\" \"Helvetica\"} {\"Times\" \"Roman\"} }",
       {{"Arial", "Helvetica"}, {"Times", "Roman"}}},
      {"IDList {\n {\"Arial\"\n \"Helvetica\"}\n}", {{"Arial", "Helvetica"}}},
      {"IDList { {\"Arial\" \"Helvetica\"} {\"\" \"x\"} {\"c\" \"d\"} }", {{"Arial", "Helvetica"}}},
      {"IDList { {\"Arial\" \"Helvetica\"} {\"Times\"} }", {{"Arial", "Helvetica"}}},
  };
  for (const Case& c : cases) {
    StatePtr state = Parse(Block("QLX_IDC_EDIT_CHOICE_STAMP", "FontTbl",
                                 options + Line("TTFS x", "IDS_PAPER_A4", "IDList { {\"old\" \"old\"} }") +
                                     Line("TTFS x", "IDS_PAPER_A4", c.value)));
    auto* option = static_cast<FontTblOptionRecord*>(Feature(state, "QLX_IDC_EDIT_CHOICE_STAMP")->options);
    ASSERT_NE(option, nullptr);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int32_t i = 0; i < option->fontCount; ++i) {
      // The names are held in two parallel arrays, where the same index in both makes one pair.
      pairs.emplace_back(option->trueTypeFaces[i], option->deviceFonts[i]);
    }
    EXPECT_EQ(pairs, c.pairs) << c.value;
  }
}

}  // namespace
