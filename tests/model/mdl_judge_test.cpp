// Judge compiler: token scanner, block headers, references, compilation without precedence,
// the stack check and its limits, Judges inlined by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/model/mdl_judge.h"

namespace {

// Symbols and options of the item tables used as operands.
constexpr const char* kA = "QLX_vdmOSKind";      // item 707
constexpr uint16_t kAItem = 707;
constexpr const char* kB = "QLX_OptionFinMF";    // item 10082
constexpr uint16_t kBItem = 10082;

using Code = std::vector<std::pair<uint16_t, uint16_t>>;

Code Item(uint16_t id) { return {{kJudgePushItem, id}}; }
Code Const(uint16_t value) { return {{kJudgePushConst, value}}; }
Code Op(uint16_t op) { return {{kJudgeOperator, op}}; }
Code Seq(std::initializer_list<Code> parts) {
  Code all;
  for (const Code& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
const Code kEnd = Op(kJudgeOpEnd);

// A parse state and a statement record, with the handlers called the way the dispatcher does.
class JudgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = MdlNewParseState(nullptr);
    statement_ = MdlNewStatement();
    ASSERT_NE(state_, nullptr);
    ASSERT_NE(statement_, nullptr);
  }
  void TearDown() override {
    MdlFreeParseState(state_);
    MdlFreeStatement(statement_);
  }

  int32_t Run(MdlKeywordHandler handler, const char* option1, const char* value) {
    EXPECT_EQ(MdlSetBufferText(&statement_->option1, option1), 0);
    EXPECT_EQ(MdlSetBufferText(&statement_->value, value), 0);
    return handler(state_, statement_);
  }
  int32_t Judge(const char* header, const char* value) { return Run(MdlOnJudge, header, value); }

  // The compiled code of an expression, or nullopt-like {false, {}} when it does not compile.
  bool Compile(const char* expression, Code* code) {
    EXPECT_EQ(MdlSetBufferText(&statement_->value, expression), 0);
    uint32_t size = 0;
    JudgeCode* compiled = MdlCompileJudge(state_, &statement_->value, &size);
    code->clear();
    if (compiled == nullptr) return false;
    for (uint32_t i = 0; i < size / kJudgeInstrSize; ++i) {
      code->emplace_back(compiled[i].kind, compiled[i].value);
    }
    MdlFree(compiled);
    return true;
  }

  static Code CodeOf(const RuleBlock* block) {
    Code code;
    for (uint32_t i = 0; i < block->codeSize / kJudgeInstrSize; ++i) {
      code.emplace_back(block->code[i].kind, block->code[i].value);
    }
    return code;
  }

  int CountJudges() const {
    int count = 0;
    for (const RuleBlock* block = state_->judges; block != nullptr; block = block->next) ++count;
    return count;
  }

  ModelParseState* state_ = nullptr;
  MdlStatement* statement_ = nullptr;
};

// Replaces the stand-alone letters A and B by the two symbols.
std::string Expr(const char* text) {
  auto isWordByte = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  std::string out;
  for (size_t i = 0; text[i] != 0; ++i) {
    char c = text[i];
    bool alone = (i == 0 || !isWordByte(text[i - 1])) && !isWordByte(text[i + 1]);
    if (alone && c == 'A') {
      out += kA;
    } else if (alone && c == 'B') {
      out += kB;
    } else {
      out += c;
    }
  }
  return out;
}

// ---- The edge case of the format's description ----

TEST_F(JudgeTest, SymbolAndNumberCompileAndRegisterTheName) {
  ASSERT_EQ(Judge("3=Duplex", "QLX_vdmOSKind == 2"), 1);
  ASSERT_NE(state_->judges, nullptr);
  EXPECT_EQ(state_->judges->number, 3);
  EXPECT_EQ(state_->judges->codeSize, 16u);
  EXPECT_EQ(CodeOf(state_->judges), Seq({Item(707), Const(2), Op(kJudgeOpEqual), kEnd}));
  EXPECT_EQ(MdlLookupBlockName(state_, "Duplex", kMdlBlockJudge), 3);
  EXPECT_EQ(MdlFindJudgeByName(state_, "Duplex"), state_->judges);
}

// ---- Compilation: no precedence, parentheses group ----

struct CompileCase {
  const char* expression;  // A and B stand for two symbols
  bool compiles;
  Code code;
};

TEST_F(JudgeTest, CompilesInTheOrderWritten) {
  const Code a1 = Seq({Item(kAItem), Const(1), Op(kJudgeOpEqual)});
  const Code b2 = Seq({Item(kBItem), Const(2), Op(kJudgeOpEqual)});
  const CompileCase cases[] = {
      // ((A == 1) && B) == 2: the conjunction of two comparisons needs parentheses.
      {"A == 1 && B == 2", true,
       Seq({a1, Item(kBItem), Op(kJudgeOpAnd), Const(2), Op(kJudgeOpEqual), kEnd})},
      {"A == 1 && (B == 2)", true, Seq({a1, b2, Op(kJudgeOpAnd), kEnd})},
      {"(A == 1 && (B == 2))", true, Seq({a1, b2, Op(kJudgeOpAnd), kEnd})},
      {"(A == 1) && (B == 2)", true, Seq({a1, b2, Op(kJudgeOpAnd), kEnd})},
      {"A == 1 && B", true, Seq({a1, Item(kBItem), Op(kJudgeOpAnd), kEnd})},
      // Operators written without blanks are still separate tokens.
      {"A==1&&(B==2)", true, Seq({a1, b2, Op(kJudgeOpAnd), kEnd})},
      {"A >= 1 || B <= 2", true,
       Seq({Item(kAItem), Const(1), Op(kJudgeOpGreaterEqual), Item(kBItem), Op(kJudgeOpOr),
            Const(2), Op(kJudgeOpLessEqual), kEnd})},
      {"A != 1", true, Seq({Item(kAItem), Const(1), Op(kJudgeOpNotEqual), kEnd})},
      {"A > 1", true, Seq({Item(kAItem), Const(1), Op(kJudgeOpGreater), kEnd})},
      {"A < 1", true, Seq({Item(kAItem), Const(1), Op(kJudgeOpLess), kEnd})},
      {"A ! B", true, Seq({Item(kAItem), Item(kBItem), Op(kJudgeOpNot), kEnd})},
      {"!A", true, Seq({Item(kAItem), Op(kJudgeOpNot), kEnd})},
      // An option name is a constant: its option id.
      {"A == IDS_COLOR_COLOR", true, Seq({Item(kAItem), Const(40202), Op(kJudgeOpEqual), kEnd})},
      // Constants keep their low 16 bits.
      {"65537", true, Seq({Const(1), kEnd})},
      // `-` is a byte of no class: the expression ends there. An operator left without its
      // right operand fails the expression.
      {"A == -1", false, {}},
      {"-1", true, kEnd},
      {"A ==", false, {}},
      {"A == 1 &&", false, {}},
      // A run of operator bytes that is no operator leaves none pending.
      {"A &&! B", true, Seq({Item(kAItem), Item(kBItem), kEnd})},
      // Braces end the expression.
      {"A == 1 { B }", true, Seq({a1, kEnd})},
      {"", true, kEnd},
      // A name that is no symbol, option or earlier Judge.
      {"NoSuchName == 1", false, {}},
      {"A == 12abc", false, {}},
      // A group never closed, a `)` with nothing open.
      {"(A == 1", false, {}},
      {"A == (B == 2", false, {}},
      {"(A == 1 {)", false, {}},
      {"A == 1)", false, {}},
  };
  for (const CompileCase& c : cases) {
    std::string expression = Expr(c.expression);
    Code code;
    EXPECT_EQ(Compile(expression.c_str(), &code), c.compiles) << c.expression;
    EXPECT_EQ(code, c.code) << c.expression;
  }
}

TEST_F(JudgeTest, CheckDecidesWhichCompiledJudgesAreKept) {
  struct CheckCase {
    const char* expression;
    int32_t accepted;
  } cases[] = {
      {"A == 1", 1},
      {"A ! B", 1},  // "!" is accepted only where two values precede it
      {"!A", 0},
      {"A B", 0},    // two values left
      {"A ==", 0},   // a dangling operator
      {"A == 1 &&", 0},
      {"A == -1", 0},
      {"A == (1 &&)", 0},  // the group's operator has one value below it
      {"", 0},
      {"{A}", 0},
      {"-1", 0},
  };
  int32_t number = 1;
  for (const CheckCase& c : cases) {
    std::string header = std::to_string(number++);
    std::string expression = Expr(c.expression);
    EXPECT_EQ(Judge(header.c_str(), expression.c_str()), c.accepted) << c.expression;
  }
}

TEST_F(JudgeTest, CheckOfHandMadePrograms) {
  const JudgeCode valid[] = {{kJudgePushItem, 1}, {kJudgeOperator, kJudgeOpEnd}};
  EXPECT_EQ(MdlCheckJudgeCode(valid, sizeof(valid)), 1);
  EXPECT_EQ(MdlCheckJudgeCode(nullptr, 8), 0);
  // No end instruction within the size.
  EXPECT_EQ(MdlCheckJudgeCode(valid, 4), 0);
  // The group marker never stands in a finished program; unknown kinds and operators fail.
  const JudgeCode group[] = {{kJudgePushItem, 1}, {kJudgeGroupEnd, 0}, {kJudgeOperator, 10}};
  EXPECT_EQ(MdlCheckJudgeCode(group, sizeof(group)), 0);
  const JudgeCode kind9[] = {{kJudgePushItem, 1}, {9, 0}, {kJudgeOperator, 10}};
  EXPECT_EQ(MdlCheckJudgeCode(kind9, sizeof(kind9)), 0);
  const JudgeCode op11[] = {{kJudgePushItem, 1}, {kJudgePushItem, 1}, {kJudgeOperator, 11},
                            {kJudgeOperator, 10}};
  EXPECT_EQ(MdlCheckJudgeCode(op11, sizeof(op11)), 0);
  // What follows the end instruction is not looked at.
  const JudgeCode tail[] = {{kJudgePushConst, 1}, {kJudgeOperator, 10}, {77, 77}};
  EXPECT_EQ(MdlCheckJudgeCode(tail, sizeof(tail)), 1);
}

// ---- Limits ----

// n values pending before the first operator: 1 == (1 == (... (1 == 1) ...)).
std::string PendingValues(int n) {
  std::string text;
  for (int i = 1; i < n; ++i) text += "1 == (";
  text += "1";
  text.append(static_cast<size_t>(n - 1), ')');
  return text;
}

std::string Nested(int depth) {
  return std::string(static_cast<size_t>(depth), '(') + "1 == 1" +
         std::string(static_cast<size_t>(depth), ')');
}

TEST_F(JudgeTest, AtMost127PendingValues) {
  EXPECT_EQ(Judge("1", PendingValues(127).c_str()), 1);
  EXPECT_EQ(Judge("2", PendingValues(128).c_str()), 0);
  ASSERT_EQ(CountJudges(), 1);
  // 127 constants, then 126 operators reducing them to one, then the end.
  EXPECT_EQ(state_->judges->codeSize, (127u + 126u + 1u) * kJudgeInstrSize);
}

TEST_F(JudgeTest, AtMost127NestedGroups) {
  EXPECT_EQ(Judge("1", Nested(127).c_str()), 1);
  EXPECT_EQ(Judge("2", Nested(128).c_str()), 0);
  // Far deeper nesting is refused the same way, without exhausting the stack.
  EXPECT_EQ(Judge("3", Nested(100000).c_str()), 0);
  EXPECT_EQ(CountJudges(), 1);
}

TEST_F(JudgeTest, LongExpressionsGrowTheCode) {
  // 2,000 terms need more room than the value buffer's capacity gives at first.
  std::string text = std::string(kA) + " == 1";
  for (int i = 0; i < 2000; ++i) text += " && " + std::string(kB);
  ASSERT_EQ(Judge("1", text.c_str()), 1);
  EXPECT_EQ(state_->judges->codeSize, (3u + 2u * 2000u + 1u) * kJudgeInstrSize);
}

TEST_F(JudgeTest, ArbitraryTokenSoupNeverKeepsUnsoundCode) {
  // Random sequences over the token alphabet: whatever compiles and is kept has sound code,
  // and nothing reads or writes outside its buffers (the sanitizer build checks that).
  const char* pieces[] = {"(", ")", "{", "}", "==", "!", "&&", "||", ">=", "&&!", "-", ",",
                          "\"", "1", "65536", "12abc", kA, kB, "IDS_COLOR_COLOR", "J1", " ",
                          "\r\n"};
  ASSERT_EQ(Judge("1=J1", Expr("A == 1").c_str()), 1);
  uint32_t seed = 12345;
  int accepted = 0;
  int refused = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    int length = 1 + static_cast<int>(seed % 24);
    for (int i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      text += pieces[(seed >> 16) % std::size(pieces)];
      text += ' ';
    }
    std::string header = std::to_string(2 + round);
    if (Judge(header.c_str(), text.c_str()) == 1) {
      ++accepted;
      const RuleBlock* kept = MdlFindJudgeByNumber(state_, 2 + round);
      ASSERT_NE(kept, nullptr) << text;
      EXPECT_EQ(MdlCheckJudgeCode(kept->code, kept->codeSize), 1) << text;
    } else {
      ++refused;
      EXPECT_EQ(MdlFindJudgeByNumber(state_, 2 + round), nullptr) << text;
    }
  }
  // Both outcomes were exercised.
  EXPECT_GT(accepted, 100);
  EXPECT_GT(refused, 100);
}

// ---- Judges inside Judges ----

TEST_F(JudgeTest, JudgeNamedInsideAnotherIsCopiedIn) {
  ASSERT_EQ(Judge("1=IsOne", Expr("A == 1").c_str()), 1);
  ASSERT_EQ(Judge("2=Both", Expr("IsOne && (B == 2)").c_str()), 1);
  // Used by name, a Judge behaves as if its expression stood there in parentheses.
  ASSERT_EQ(Judge("3=Both2", Expr("B == 2 && IsOne").c_str()), 1);
  const RuleBlock* both = MdlFindJudgeByNumber(state_, 2);
  const RuleBlock* both2 = MdlFindJudgeByNumber(state_, 3);
  ASSERT_NE(both, nullptr);
  ASSERT_NE(both2, nullptr);
  const Code a1 = Seq({Item(kAItem), Const(1), Op(kJudgeOpEqual)});
  const Code b2 = Seq({Item(kBItem), Const(2), Op(kJudgeOpEqual)});
  EXPECT_EQ(CodeOf(both), Seq({a1, b2, Op(kJudgeOpAnd), kEnd}));
  EXPECT_EQ(CodeOf(both2), Seq({b2, a1, Op(kJudgeOpAnd), kEnd}));
}

TEST_F(JudgeTest, SelfReferenceAndLaterJudgesDropTheStatement) {
  EXPECT_EQ(Judge("5=Self", "Self == 1"), 0);
  EXPECT_EQ(Judge("6=Early", "Later == 1"), 0);
  EXPECT_EQ(Judge("7=Later", Expr("A == 1").c_str()), 1);
  EXPECT_EQ(CountJudges(), 1);
  // The failed Judge's name stays registered; it names a number no Judge carries.
  EXPECT_EQ(MdlLookupBlockName(state_, "Self", kMdlBlockJudge), 5);
  EXPECT_EQ(MdlFindJudgeByName(state_, "Self"), nullptr);
}

TEST_F(JudgeTest, TokenLongerThanItsRoomDropsTheStatement) {
  // Cut to its room, "0...07" of 150 digits would read 0: a rule other than the one written.
  auto digits = [](size_t count) { return std::string(count - 1, '0') + "7"; };
  std::string fits = Expr("A == ") + digits(kMdlRuleTokenChars);
  std::string cut = Expr("A == ") + digits(150);
  EXPECT_EQ(Judge("1", fits.c_str()), 1);
  ASSERT_NE(state_->judges, nullptr);
  EXPECT_EQ(CodeOf(state_->judges), Seq({Item(kAItem), Const(7), Op(kJudgeOpEqual), kEnd}));
  EXPECT_EQ(Judge("2", cut.c_str()), 0);
  EXPECT_EQ(state_->dropReason, kMdlDropLongToken);
  EXPECT_EQ(CountJudges(), 1);

  // The same in the rule blocks, for numbers and names alike.
  std::string action = "{ QLX_IDC_PRESET_EDIT_COPIES " + digits(kMdlRuleTokenChars) + " }";
  EXPECT_EQ(Run(MdlOnAction, "1", action.c_str()), 1);
  ASSERT_NE(state_->actions, nullptr);
  EXPECT_EQ(state_->actions->actionEntries->value, 7);
  action = "{ QLX_IDC_PRESET_EDIT_COPIES " + digits(150) + " }";
  EXPECT_EQ(Run(MdlOnAction, "2", action.c_str()), 0);
  EXPECT_EQ(state_->dropReason, kMdlDropLongToken);
  std::string transact = "{ {" + std::string(150, 'J') + " Action1} }";
  EXPECT_EQ(Run(MdlOnTransact, "1", transact.c_str()), 0);
  EXPECT_EQ(state_->actions->next, nullptr);
  EXPECT_EQ(state_->transacts, nullptr);
}

TEST_F(JudgeTest, CopiedJudgeDoesNotFollowALaterRedefinition) {
  ASSERT_EQ(Judge("1=Base", Expr("A == 1").c_str()), 1);
  ASSERT_EQ(Judge("2=User", "Base"), 1);
  // A second block with the first one's number: lookups keep taking the first.
  ASSERT_EQ(Judge("1=Base", Expr("B == 2").c_str()), 1);
  EXPECT_EQ(CodeOf(MdlFindJudgeByNumber(state_, 2)),
            Seq({Item(kAItem), Const(1), Op(kJudgeOpEqual), kEnd}));
  EXPECT_EQ(MdlFindJudgeByNumber(state_, 1), state_->judges);
  ASSERT_EQ(Judge("3=User2", "Base"), 1);
  EXPECT_EQ(CodeOf(MdlFindJudgeByNumber(state_, 3)), CodeOf(state_->judges));
}

TEST_F(JudgeTest, OutOfMemoryDropsTheJudgeAndKeepsTheState) {
  ASSERT_EQ(Judge("1=Kept", Expr("A == 1").c_str()), 1);
  for (int32_t allowed = 0; allowed < 4; ++allowed) {
    MdlTestFailAllocAfter(allowed);
    int32_t result = Judge("2", Expr("Kept && (B == 2)").c_str());
    MdlTestFailAllocAfter(-1);
    if (result == 1) break;  // enough memory from here on
    EXPECT_EQ(CountJudges(), 1) << allowed;
  }
  EXPECT_EQ(CodeOf(state_->judges), Seq({Item(kAItem), Const(1), Op(kJudgeOpEqual), kEnd}));
}

// ---- Block headers, names and references ----

TEST(BlockHeader, NumberAndName) {
  struct Case {
    const char* text;
    int32_t number;
    const char* name;  // null: none
  } cases[] = {
      {"12=Name", 12, "Name"}, {"x1-2", -12, nullptr}, {"0", 0, nullptr},
      {"7", 7, nullptr},       {"12=", 12, ""},        {"3 9", 3, nullptr},
      {"4=a=b", 4, "a=b"},     {"--5", -5, nullptr},   {"", 0, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MdlParseBlockNumber(c.text), c.number) << c.text;
    const char* name = MdlFindBlockName(c.text);
    if (c.name == nullptr) {
      EXPECT_EQ(name, nullptr) << c.text;
    } else {
      ASSERT_NE(name, nullptr) << c.text;
      EXPECT_STREQ(name, c.name) << c.text;
    }
  }
}

TEST_F(JudgeTest, NumberZeroDropsTheBlockAndEmptyNamesAreNotRegistered) {
  EXPECT_EQ(Judge("0=Zero", Expr("A == 1").c_str()), 0);
  EXPECT_EQ(MdlLookupBlockName(state_, "Zero", kMdlBlockJudge), 0);
  EXPECT_EQ(Judge("12=", Expr("A == 1").c_str()), 1);
  EXPECT_EQ(state_->blockNames[kMdlBlockJudge], nullptr);
  EXPECT_EQ(Judge("x1-2", Expr("A == 1").c_str()), 1);
  EXPECT_EQ(MdlFindJudgeByNumber(state_, -12), state_->judges->next);
}

TEST(BlockReference, PrefixesKindsAndNumbers) {
  struct Case {
    const char* token;
    uint32_t value;
  } cases[] = {
      {"Judge7", 0x10007},       {"Item12", 0x2000C},     {"Action1", 0x30001},
      {"Transact4", 0x40004},    {"Alert2", 0x50002},     {"AlertAction2", 0x60002},
      {"NULL", 0},               {"Duplex", 0x70000},     {"Judge", 0x10000},
      {"Name3", 0x70003},
  };
  for (const Case& c : cases) EXPECT_EQ(MdlParseBlockRef(c.token), c.value) << c.token;
}

TEST_F(JudgeTest, ReferencesByNumberAndByName) {
  MdlRegisterBlockName(state_, "OnDuplex", 4, kMdlBlockTransact);
  MdlRegisterBlockName(state_, "OnDuplex", 9, kMdlBlockTransact);  // the first one wins
  MdlRegisterBlockName(state_, "Shared", 2, kMdlBlockAction);
  struct Case {
    const char* token;
    int32_t kind;
    uint64_t stored;
  } cases[] = {
      {"Transact4", kMdlBlockTransact, 0x40004},
      {"Transact77", kMdlBlockTransact, 0x4004D},  // a later block, resolved when building
      {"OnDuplex", kMdlBlockTransact, 4},
      {"Shared", kMdlBlockTransact, 0},            // registered for another kind
      {"Shared", kMdlBlockAction, 2},
      {"Unknown", kMdlBlockTransact, 0},
      {"NULL", kMdlBlockTransact, 0},
      {"Action2", kMdlBlockTransact, 0},           // another kind: no reference
      {"AlertAction2", kMdlBlockAlert, 0},
      {"AlertAction2", kMdlBlockAlertAction, 0x60002},
      {"Alert2", kMdlBlockAlert, 0x50002},
      {"", kMdlBlockTransact, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MdlResolveBlockRef(state_, c.token, c.kind), c.stored) << c.token;
  }
}

TEST_F(JudgeTest, RegisteredNamesAreCopiesOfAnyLength) {
  std::string name(300, 'N');
  MdlRegisterBlockName(state_, name.c_str(), 7, kMdlBlockItem);
  char shortName[] = "Duplex";
  MdlRegisterBlockName(state_, shortName, 8, kMdlBlockItem);
  name[0] = 'x';  // the caller's text changes; the registered names do not
  shortName[0] = 'x';
  EXPECT_EQ(MdlLookupBlockName(state_, std::string(300, 'N').c_str(), kMdlBlockItem), 7);
  EXPECT_EQ(MdlLookupBlockName(state_, "Duplex", kMdlBlockItem), 8);
  EXPECT_EQ(MdlLookupBlockName(state_, "xuplex", kMdlBlockItem), 0);
  MdlFreeBlockNames(state_);  // each entry freed once with its name (the asan build checks)
  EXPECT_EQ(MdlLookupBlockName(state_, "Duplex", kMdlBlockItem), 0);
}

// ---- Token scanner ----

struct Token {
  int32_t tokenClass;
  std::string text;
  bool operator==(const Token& other) const = default;
};

std::vector<Token> ScanAll(const char* text, std::string* after) {
  MdlTextBuffer buffer{};
  EXPECT_EQ(MdlInitBuffer(&buffer), 1);
  EXPECT_EQ(MdlSetBufferText(&buffer, text), 0);
  std::vector<Token> tokens;
  MdlRuleToken token;
  for (int guard = 0; guard < 100; ++guard) {
    int32_t tokenClass = MdlScanRuleToken(&buffer, &token);
    if (token.text[0] == 0) {
      EXPECT_EQ(tokenClass, kMdlTokenOther);
      EXPECT_EQ(buffer.cursor, std::strlen(text));  // stays at the end
      break;
    }
    tokens.push_back({tokenClass, token.text});
  }
  if (after != nullptr) *after = buffer.text;
  MdlFreeBufferText(&buffer);
  return tokens;
}

TEST(RuleTokens, Classes) {
  struct Case {
    const char* text;
    std::vector<Token> tokens;
  } cases[] = {
      {"12abc 12( 34", {{1, "12abc"}, {2, "12"}, {4, "("}, {2, "34"}}},
      {"A==!B", {{1, "A"}, {3, "==!"}, {1, "B"}}},
      {"&&!x", {{3, "&&!"}, {1, "x"}}},
      {"{x}-1,\"q\"", {{4, "{"}, {1, "x"}, {4, "}"}, {0, "-"}, {2, "1"}, {0, ","}, {0, "\""},
                       {1, "q"}, {0, "\""}}},
      {"a/b@c[d\\e]f^g_h`i", {{1, "a/b@c[d\\e]f^g_h`i"}}},
      {" \r\n\t name\r\n", {{1, "name"}}},
      {"%\x80", {{0, "%"}, {0, "\x80"}}},
      {"7>=8", {{2, "7"}, {3, ">="}, {2, "8"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ScanAll(c.text, nullptr), c.tokens) << c.text;
}

TEST(RuleTokens, ConsumedBytesBecomeBlanks) {
  std::string after;
  ScanAll("A == (1)\r\n", &after);
  EXPECT_EQ(after, std::string(10, ' '));
}

TEST(RuleTokens, OverlongRunIsConsumedWholeAndCut) {
  std::string text(200, 'n');
  text += " next";
  std::vector<Token> tokens = ScanAll(text.c_str(), nullptr);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].text, std::string(kMdlRuleTokenChars, 'n'));
  EXPECT_EQ(tokens[1].text, "next");
}

// Names are found and copied many bytes at a time: every length, ended by each kind of byte
// just outside the keyword class, gives the whole name and blanks exactly what it consumed.
TEST(RuleTokens, NamesOfEveryLengthEndWhereTheClassEnds) {
  const char enders[] = {'.', ':', '?', ' ', '{', '(', '=', '\x80', '\x7F', '\0'};
  for (size_t length = 1; length <= 40; ++length) {
    std::string name;
    for (size_t i = 0; i < length; ++i) name += "Az_9/@`"[i % 7];
    for (char ender : enders) {
      std::string text = name + std::string(1, ender) + "tail";
      MdlTextBuffer buffer{};
      ASSERT_EQ(MdlInitBuffer(&buffer), 1);
      ASSERT_EQ(MdlSetBufferText(&buffer, text.c_str()), 0);
      MdlRuleToken token;
      EXPECT_EQ(MdlScanRuleToken(&buffer, &token), kMdlTokenName);
      EXPECT_EQ(std::string(token.text), name) << length << " " << int{ender};
      EXPECT_EQ(buffer.cursor, length);
      EXPECT_EQ(std::string(buffer.text, length), std::string(length, ' '));
      EXPECT_EQ(std::string(buffer.text + length), text.c_str() + length);
      MdlFreeBufferText(&buffer);
    }
  }
}

TEST(RuleTokens, NumberTokens) {
  struct Case {
    const char* text;
    int32_t number;
  } cases[] = {
      {"12", 1}, {"12 ", 1}, {"12(", 1}, {"12==", 1}, {"12abc", 0}, {"12_", 0},
      {"a12", 0}, {"", 0},   {"-1", 0},  {"0", 1},    {"1/", 0},    {"1-", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(MdlIsNumberToken(c.text), c.number) << c.text;
}

// ---- The opcode table ----

TEST(JudgeOpcodes, OperatorTokens) {
  struct Case {
    const char* token;
    int32_t code;
  } cases[] = {
      {"==", 1}, {"!=", 2}, {"&&", 3}, {"||", 4}, {"!", 5}, {">", 6},  {"<", 7},
      {">=", 8}, {"<=", 9}, {"=", 0},  {"=>", 0}, {"&&!", 0}, {"&", 0}, {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MdlLookupJudgeOperator(c.token), c.code) << c.token;
  EXPECT_EQ(MdlLookupJudgeOperator(nullptr), 0);
}

TEST(JudgeOpcodes, TableDescribesEveryInstruction) {
  // Every operator code 1-10 has one row; operand kinds match any value.
  for (uint16_t op = kJudgeOpEqual; op <= kJudgeOpEnd; ++op) {
    const JudgeOpcode* row = MdlFindJudgeOpcode(kJudgeOperator, op);
    ASSERT_NE(row, nullptr) << op;
    EXPECT_EQ(row->value, op);
    EXPECT_EQ(row->size, kJudgeInstrSize);
    EXPECT_TRUE(row->finished);
  }
  EXPECT_EQ(MdlFindJudgeOpcode(kJudgeOperator, 11), nullptr);
  EXPECT_EQ(MdlFindJudgeOpcode(kJudgePushItem, 12345)->operand, kJudgeOperandItem);
  EXPECT_EQ(MdlFindJudgeOpcode(kJudgePushConst, 0)->operand, kJudgeOperandConstant);
  EXPECT_FALSE(MdlFindJudgeOpcode(kJudgeGroupEnd, 0)->finished);
  EXPECT_EQ(MdlFindJudgeOpcode(0, 0), nullptr);
  // Dump names are unique.
  for (int32_t i = 0; i < g_MdlJudgeOpcodeCount; ++i) {
    for (int32_t j = i + 1; j < g_MdlJudgeOpcodeCount; ++j) {
      EXPECT_STRNE(g_MdlJudgeOpcodes[i].name, g_MdlJudgeOpcodes[j].name);
    }
  }
}

TEST(JudgeOpcodes, GrowCapacity) {
  struct Case {
    uint64_t needed, capacity, step, grown;
  } cases[] = {
      {1500, 1024, 1024, 2048}, {1024, 1024, 1024, 1024}, {5000, 1024, 1024, 5120},
      {10, 1024, 1024, 1024},   {3000, 0, 1000, 3000},    {77, 10, 0, 77},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MdlGrowCapacity(c.needed, c.capacity, c.step), c.grown) << c.needed;
  }
}

}  // namespace
