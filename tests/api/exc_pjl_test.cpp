// The settings session's line syntax and the lookup of its PJL variables.
#include <cstring>
#include <string>

#include "common/items/itm_store.h"
#include "exclude/exc_pjl.h"
#include "tests/api/exc_fixture.h"

namespace exc_test {
namespace {

// Buffers with a guard byte right after the kExcTokenBuffer bytes a token may use.
struct Tokens {
  // No filler or input in these tests uses this character, so a one-byte overrun, even by a
  // terminator, changes the guard.
  static constexpr char kGuard = '\x5a';
  char name[kExcTokenBuffer + 1];
  char value[kExcTokenBuffer + 1];
  // The buffers start without a NUL. A terminator found later must have been written by the call
  // under test, and an untouched buffer cannot pass for an empty token.
  Tokens() {
    std::memset(name, 'n', sizeof name);
    std::memset(value, 'v', sizeof value);
    name[kExcTokenBuffer] = kGuard;
    value[kExcTokenBuffer] = kGuard;
  }
  bool GuardsIntact() const {
    return name[kExcTokenBuffer] == kGuard && value[kExcTokenBuffer] == kGuard;
  }
};

TEST(ExcSetLineSyntax, AcceptsTheExactFormAndRefusesEverythingElse) {
  // 271 characters is the longest name accepted and 272 the shortest refused; the 300-byte strings
  // are well past the limit. The strings stand before the table because its rows keep pointers
  // from c_str().
  const std::string n271(271, 'N'), n272(272, 'N'), n300(300, 'N'), v300(300, '7');
  struct Case {
    const char* what;
    std::string text;
    int32_t result;  // -2: the length of the text
    // Null in refused rows: what a refused line leaves in the buffers is not part of the contract,
    // only that the guards survive.
    const char* name;
    const char* value;
  };
  // A name ends at a blank, not at "=" (ExcCopyToken reads "A=B C" as "A=B"), so "COPIES= 2" has
  // no separate "=" and is refused, while "=2" is fine. The two-line row returns 16, the bytes of
  // "@PJL SET A = 1\r\n" with its line end, so a caller can add the result to its pointer to reach
  // the next line.
  const Case cases[] = {
      {"plain", "@PJL SET COPIES = 2 \r\n", -2, "COPIES", "2"},
      {"no blank before CR LF", "@PJL SET COPIES = 2\r\n", -2, "COPIES", "2"},
      {"leading blanks counted", " \t @PJL SET DUPLEX = ON\r\n", -2, "DUPLEX", "ON"},
      {"tabs are blanks", "@PJL\tSET\tTRAY\t=\tTRAY1\t\r\n", -2, "TRAY", "TRAY1"},
      {"SET joined to @PJL", "@PJLSET COPIES = 2\r\n", -2, "COPIES", "2"},
      {"name joined to SET", "@PJL SETCOPIES = 2\r\n", -2, "COPIES", "2"},
      {"value joined to =", "@PJL SET COPIES =2\r\n", -2, "COPIES", "2"},
      {"quotes kept", "@PJL SET USERCODE = \"12\"\r\n", -2, "USERCODE", "\"12\""},
      {"empty value", "@PJL SET COPIES = \r\n", -2, "COPIES", ""},
      {"271-byte name", "@PJL SET " + n271 + " = 1\r\n", -2, n271.c_str(), "1"},
      {"only the first line", "@PJL SET A = 1\r\n@PJL SET B = 2\r\n", 16, "A", "1"},
      {"empty text", "", 0, "", ""},
      {"blanks only", " \t  \t", 0, "", ""},
      {"name joined to =", "@PJL SET COPIES= 2\r\n", -1, nullptr, nullptr},
      {"lower case @pjl", "@pjl SET COPIES = 2\r\n", -1, nullptr, nullptr},
      {"lower case set", "@PJL set COPIES = 2\r\n", -1, nullptr, nullptr},
      {"LF alone", "@PJL SET COPIES = 2\n", -1, nullptr, nullptr},
      {"CR alone", "@PJL SET COPIES = 2\r", -1, nullptr, nullptr},
      {"no line end", "@PJL SET COPIES = 2", -1, nullptr, nullptr},
      {"blank in value", "@PJL SET COPIES = 2 3\r\n", -1, nullptr, nullptr},
      {"no =", "@PJL SET COPIES 2\r\n", -1, nullptr, nullptr},
      {"no SET", "@PJL COPIES = 2\r\n", -1, nullptr, nullptr},
      {"truncated @PJ", "@PJ", -1, nullptr, nullptr},
      {"line starts elsewhere", "X@PJL SET COPIES = 2\r\n", -1, nullptr, nullptr},
      {"blank line", "\r\n", -1, nullptr, nullptr},
      {"272-byte name", "@PJL SET " + n272 + " = 1\r\n", -1, nullptr, nullptr},
      {"300-byte name", "@PJL SET " + n300 + " = 1\r\n", -1, nullptr, nullptr},
      {"300-byte value", "@PJL SET COPIES = " + v300 + "\r\n", -1, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tokens t;
    // The result counts everything consumed: " \t @PJL SET DUPLEX = ON\r\n" gives 3 leading blanks
    // + 20 characters + CR LF = 25.
    const int32_t want = c.result == -2 ? static_cast<int32_t>(c.text.size()) : c.result;
    EXPECT_EQ(ExcParseSetLine(c.text.c_str(), t.name, t.value), want);
    // Checked for refused rows as well, since an overlong name or value is where a copy would run
    // past its buffer.
    EXPECT_TRUE(t.GuardsIntact());
    if (c.name) {
      EXPECT_STREQ(t.name, c.name);
      EXPECT_STREQ(t.value, c.value);
    }
  }
}

TEST(ExcSetLineSyntax, NullTextIsTheEndAndNullBuffersAreAllowed) {
  Tokens t;
  // Null text answers like empty text: 0 for nothing left to read, with the name cleared, so a
  // loop over lines can end on it.
  EXPECT_EQ(ExcParseSetLine(nullptr, t.name, t.value), 0);
  EXPECT_STREQ(t.name, "");
  const char line[] = "@PJL SET COPIES = 2\r\n";
  // 19 characters plus CR LF make 21. A null buffer drops that token only; the line is still
  // checked and measured in full.
  EXPECT_EQ(ExcParseSetLine(line, nullptr, t.value), 21);
  EXPECT_STREQ(t.value, "2");
  EXPECT_EQ(ExcParseSetLine(line, t.name, nullptr), 21);
  EXPECT_STREQ(t.name, "COPIES");
}

// Blank, tab, CR and LF each end a token. Leading blanks are not skipped, so " ABC" yields length
// 0. A token that is too long gives -1 and an empty buffer, not a shortened copy that could match
// some other name.
TEST(ExcSetLineSyntax, CopyTokenStopsAtTheTokenEndAndRefusesLongTokens) {
  struct Case {
    std::string text;
    int32_t result;
    std::string copied;
  };
  const Case cases[] = {
      {"ABC DEF", 3, "ABC"},   {"ABC\tX", 3, "ABC"},   {"ABC\r\n", 3, "ABC"},
      {"ABC\nX", 3, "ABC"},    {"A=B C", 3, "A=B"},    {" ABC", 0, ""},
      {"", 0, ""},             {std::string(271, 'x'), 271, std::string(271, 'x')},
      {std::string(272, 'x'), -1, ""}, {std::string(5000, 'x') + " y", -1, ""},
  };
  for (const Case& c : cases) {
    // Cut to 20 characters to keep the 5000-byte row from flooding a failure message.
    SCOPED_TRACE(c.text.substr(0, 20));
    Tokens t;
    EXPECT_EQ(ExcCopyToken(c.text.c_str(), t.name), c.result);
    EXPECT_EQ(std::string(t.name), c.copied);
    EXPECT_TRUE(t.GuardsIntact());
  }
}

TEST(ExcSetLineSyntax, FindLineValueTakesTheFirstLineOfTheName) {
  const std::string text =
      "@PJL SET TRAY = TRAY1\r\n"
      "  @PJL SET COPIES = 3\r\n"
      "@PJL SET COPIES = 4\r\n";
  Tokens t;
  // The result is the byte offset where the line starts, leading blanks included: the TRAY line
  // takes 23 bytes, so COPIES is found at 23 and not at its "@" at 25.
  EXPECT_EQ(ExcFindLineValue(text.c_str(), "COPIES", t.value), 23);
  EXPECT_STREQ(t.value, "3");
  // Offset 0 is a real hit, which is why absence has to be reported as -1 and callers must not
  // test the result for zero.
  EXPECT_EQ(ExcFindLineValue(text.c_str(), "TRAY", t.value), 0);
  EXPECT_STREQ(t.value, "TRAY1");

  // Names are compared byte for byte: no prefix or case match.
  for (const char* absent : {"DUPLEX", "COPIE", "copies", "COPIES2", ""}) {
    SCOPED_TRACE(absent);
    // Planted so that a miss which leaves the previous value in the buffer is caught.
    std::strcpy(t.value, "stale");
    EXPECT_EQ(ExcFindLineValue(text.c_str(), absent, t.value), -1);
    EXPECT_STREQ(t.value, "");
  }
  EXPECT_TRUE(t.GuardsIntact());
}

// The search parses line by line and gives up at the first one that breaks the syntax. COPIES is
// well formed but stands behind "DUPLEX= ON" and is not found; TRAY stands before it and is.
TEST(ExcSetLineSyntax, FindLineValueStopsAtAMalformedLine) {
  const std::string text =
      "@PJL SET TRAY = TRAY1\r\n"
      "@PJL SET DUPLEX= ON\r\n"
      "@PJL SET COPIES = 4\r\n";
  Tokens t;
  std::strcpy(t.value, "stale");
  EXPECT_EQ(ExcFindLineValue(text.c_str(), "COPIES", t.value), -1);
  EXPECT_STREQ(t.value, "");
  EXPECT_EQ(ExcFindLineValue(text.c_str(), "TRAY", t.value), 0);
  EXPECT_STREQ(t.value, "TRAY1");
  EXPECT_EQ(ExcFindLineValue(nullptr, "TRAY", t.value), -1);
  EXPECT_STREQ(t.value, "");
}

TEST(ExcSetLineSyntax, ParseDecimalIsOverflowCheckedAndStrict) {
  struct Case {
    const char* text;
    int ok;
    int32_t value;
  };
  // The range check is on the value, not on the number of digits: 24 digits with leading zeros
  // still give INT32_MAX. The negative side reaches one further than the positive, so -2147483648
  // passes while 2147483648 does not.
  const Case cases[] = {
      {"0", 1, 0},
      {"2", 1, 2},
      {"+5", 1, 5},
      {"-17", 1, -17},
      {"007", 1, 7},
      {"2147483647", 1, INT32_MAX},
      {"-2147483648", 1, INT32_MIN},
      {"000000000000002147483647", 1, INT32_MAX},
      {"2147483648", 0, 0},
      {"-2147483649", 0, 0},
      {"99999999999999999999999", 0, 0},
      {"12a", 0, 0},
      {"a12", 0, 0},
      {"", 0, 0},
      {"-", 0, 0},
      {"+", 0, 0},
      {"+-1", 0, 0},
      {" 1", 0, 0},
      {"1 ", 0, 0},
      {"1.5", 0, 0},
      {"\"1\"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A value no row expects, so a write on refusal shows up.
    int32_t v = 12345;
    EXPECT_EQ(ExcParseDecimal(c.text, &v), c.ok);
    EXPECT_EQ(v, c.ok ? c.value : 12345);  // untouched on refusal
  }
  int32_t v = 0;
  EXPECT_EQ(ExcParseDecimal(nullptr, &v), 0);
  EXPECT_EQ(ExcParseDecimal("1", nullptr), 0);
}

// The kinds are combined as bits, and a lookup mask may name several at once.
constexpr uint64_t kC = kPjlKindCommand;
constexpr uint64_t kO = kPjlKindPrinterOption;
constexpr uint64_t kV = kPjlKindPrinterValue;

// STAPLE is gated by the model's finisher support items; clear them for a known start.
class ExcPjlLookupTest : public ExcSessionTest {
 protected:
  void SetUp() override {
    ExcSessionTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function; going on would use a
    // context that may not exist.
    if (HasFatalFailure()) return;
    SetFinishers(0, 0);
  }
  void SetFinishers(int fin100, int finmf) {
    ItmSetValue(s_.context, kItmId_vdmOutOption2SupportFin100, fin100);
    ItmSetValue(s_.context, kItmId_vdmOutOption2SupportFinMF, finmf);
  }
};

TEST_F(ExcPjlLookupTest, NamesAndIdsAreFoundOnlyUnderTheirKinds) {
  struct Case {
    const char* name;
    uint32_t id;
    // One shared bit is enough for a match: TRAY, with kC | kO, is found under kO or kO | kV but
    // not under kV alone.
    uint64_t kinds;  // the kinds the row answers to
  };
  // FORCEFEED has id 0, and the lookup by id 0 must still return its row, so zero cannot serve as
  // "no id" here.
  const Case cases[] = {
      {"COPIES", kItmId_dmCopies, kC},
      {"MEMORYSIZE", kItmId_vdmPrinterMemory, kV},
      {"TRAY", kItmId_dmDefaultSource, kC | kO},
      {"PUNCHHOLE", kExcSlotPunchHole, kC | kO},
      {"BOOKLET", kExcSlotBooklet, kC},
      {"FORCEFEED", 0, kC},
      {"TRAYPAPERMEDIA7", kItmId_vdmTray7Media, kV},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint64_t mask : {kC, kO, kV, kC | kO, kO | kV, kC | kO | kV}) {
      SCOPED_TRACE(testing::Message() << "mask " << mask);
      const PjlVariable* want = nullptr;
      if (c.kinds & mask) {
        // The row found under all kinds is the reference. Comparing pointers afterwards proves
        // that name and id lead to the same table entry, not merely to equal contents.
        want = ExcFindVariable(&s_, c.name, kC | kO | kV);
        ASSERT_NE(want, nullptr);
        EXPECT_STREQ(want->name, c.name);
        EXPECT_EQ(want->itemId, c.id);
      }
      EXPECT_EQ(ExcFindVariable(&s_, c.name, mask), want);
      EXPECT_EQ(ExcFindVariableById(s_.context, c.id, mask), want);
    }
  }
}

TEST_F(ExcPjlLookupTest, UnknownNamesAndIdsFindNothing) {
  // "SEF" and "ON" are values, not variable names, and "COPIES " shows that a trailing blank is
  // not trimmed.
  for (const char* name : {"copies", "COPIES ", "COPY", "", "SEF", "ON"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ExcFindVariable(&s_, name, kC | kO | kV), nullptr);
  }
  EXPECT_EQ(ExcFindVariable(&s_, nullptr, kC), nullptr);
  // Items without a row, and the sort switch that only has a slot mapping.
  for (uint32_t id : {1u, kExcIdFuncSelectSort, 725u, 0x10000u + kItmId_dmCopies}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(ExcFindVariableById(s_.context, id, kC | kO | kV), nullptr);
  }
}

TEST_F(ExcPjlLookupTest, StapleNeedsTheFin100OrFinMFFinisher) {
  struct Case {
    int fin100, finmf;
    bool found;
  };
  const Case cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}, {1, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Fin100 " << c.fin100 << ", FinMF " << c.finmf);
    SetFinishers(c.fin100, c.finmf);
    const PjlVariable* by_name = ExcFindVariable(&s_, "STAPLE", kC);
    const PjlVariable* by_id = ExcFindVariableById(s_.context, kItmId_vdmStapleType, kC | kO);
    EXPECT_EQ(by_name != nullptr, c.found);
    // Holds for the closed row too, where both are null: the condition has to apply to the lookup
    // by id as well as by name.
    EXPECT_EQ(by_id, by_name);
    if (by_name) {
      EXPECT_EQ(by_name->itemId, kItmId_vdmStapleType);
    }
  }
  // The installed-option items themselves do not open the row: only the support items do.
  SetFinishers(0, 0);
  ItmSetValue(s_.context, kItmId_vdmOutputOption2TypeFin100, 1);
  ItmSetValue(s_.context, kItmId_vdmOutputOption2TypeFinMF, 1);
  EXPECT_EQ(ExcFindVariable(&s_, "STAPLE", kC | kO), nullptr);
  // Without a context the condition cannot hold.
  EXPECT_EQ(ExcFindVariable(nullptr, "STAPLE", kC | kO), nullptr);
  // COPIES has no condition and so needs no session, which shows that the null above comes from
  // STAPLE's condition and not from a general refusal of null sessions.
  EXPECT_NE(ExcFindVariable(nullptr, "COPIES", kC), nullptr);
}

TEST_F(ExcPjlLookupTest, StapleOnTheSampleModelFollowsItsSupportItems) {
  // The sample printer as installed (today its model supports neither finisher, so STAPLE is
  // absent); the answer must follow the support items as the model sets them.
  ExcSession fresh{};
  fresh.context = EnvCreateContext(printer_, printer_, kEnvFlagSession);
  ASSERT_NE(fresh.context, nullptr);
  // The expected answer is read from the context, so the test stays valid if the model gains a
  // finisher.
  const bool supported = ItmGetValue(fresh.context, kItmId_vdmOutOption2SupportFin100, nullptr) ||
                         ItmGetValue(fresh.context, kItmId_vdmOutOption2SupportFinMF, nullptr);
  EXPECT_EQ(ExcFindVariable(&fresh, "STAPLE", kC | kO) != nullptr, supported);
  EXPECT_NE(ExcFindVariable(&fresh, "PUNCH", kC | kO), nullptr);  // PUNCH has no row condition
  // The checks above are EXPECTs, which do not leave the function, so the context is released even
  // when one fails.
  EnvReleaseContext(fresh.context);
}

TEST(ExcSlotMap, OnlyTheSortSwitchIsSpokenFor) {
  EXPECT_EQ(ExcMapSlotId(kExcIdFuncSelectSort), kExcIdSortType);
  // 0 means "no mapping", for the id 0 itself too. The last id again guards against a comparison
  // that drops the upper 16 bits.
  for (uint32_t id : {0u, 1u, 60u, 62u, 63u, 119u, 722u, 723u, 724u, 61u + 0x10000u}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(ExcMapSlotId(id), 0u);
  }
}

}  // namespace
}  // namespace exc_test
