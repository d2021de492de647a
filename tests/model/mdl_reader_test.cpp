// The model description reader: byte classes, statement splitting, multi-line values, quoting,
// DBCS lead bytes, data that ends anywhere, and the value readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/model/mdl_reader.h"
#include "tests/model/mdl_test_util.h"
#include "tests/support/test_machine.h"
#include "vxp/machine.h"

using mdl_test::Buffer;
using mdl_test::RawStatement;
using mdl_test::ReadAll;

namespace {

// Short names for three of the reader's statuses keep the expected tables readable. A bad
// statement is not the end: the reader drops it and the next call goes on with a later line, so
// kBad and kEnd have to stay apart in every expected list.
constexpr int32_t kOk = kMdlReadOk;
constexpr int32_t kEnd = kMdlReadEnd;
constexpr int32_t kBad = kMdlReadBad;

// The masks are compared whole, so a class bit too many fails as surely as one too few. The
// overlaps matter to the parser: '/' is a separator and a keyword byte but no option byte, so it
// may stand in a keyword yet ends an option, while '*', '{' and '"' are separators that an option
// may still contain.
TEST(MdlByteClass, RepresentativeBytes) {
  constexpr uint8_t S = kMdlClassSeparator, K = kMdlClassKeyword, O = kMdlClassOption,
                    B = kMdlClassBlank, L = kMdlClassLineEnd, H = kMdlClassHexLetter,
                    D = kMdlClassDigit;
  struct Case {
    // An int rather than a char, because it indexes the table and has to reach 0xFF without
    // turning negative.
    int byte;
    uint8_t bits;
  } cases[] = {
      {' ', S | B},  {'\t', S | B}, {'\n', S | L}, {'\r', S | L},     {'"', S | O},
      {'/', S | K},  {':', S},      {'*', S | O},  {'%', S | O},      {'|', S | O},
      {'{', S | O},  {'}', S | O},  {'A', K | O | H}, {'f', K | O | H}, {'g', K | O},
      {'Z', K | O},  {'5', K | O | D}, {'@', K | O}, {'_', K | O},     {'`', K | O},
      {'\\', K | O}, {'!', O},      {'-', O},      {'~', O},          {'+', O},
      {0, 0},        {0x7F, 0},     {0x80, 0},     {0xFF, 0},         {0x0B, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(g_MdlByteClass[c.byte], c.bits) << "byte " << c.byte;
  }
}

// One input text and the full list of results it must give. Each list runs up to and including the
// end-of-data entry, so a missing, extra or wrongly resumed statement shows up as a difference.
struct SplitCase {
  // Also used as the test's name by the lambda at the end of the instantiation, so it has to be
  // unique among the cases and made of letters and digits.
  const char* name;
  // A std::string and not a C string, since one case carries a zero byte in the middle of its
  // text.
  std::string text;
  std::vector<RawStatement> expected;
};

// GoogleTest finds this overload by argument lookup and prints the name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

// The parameterized cases run under the prefixed suite name Cases/MdlStatementSplit; the plain
// TESTs further down share only the bare name and do not use this class.
class MdlStatementSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(MdlStatementSplit, Reads) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(ReadAll(c.text), c.expected);
}

// The fields are status, keyword, first option, second option and value. For an end or a bad
// statement the four texts are expected to be empty, so nothing of a half-read statement may show
// through.
const RawStatement kEndOfData{kEnd, "", "", "", ""};
const RawStatement kBadStatement{kBad, "", "", "", ""};

// Many cases put a good "*B: c" or similar after a bad statement to show where reading resumes.
// "*CloseUI" straight before a line end is a statement without a value, but with blanks before the
// line end it is bad. For "%" plus a line end inside quotes, the leftover quote on the next line
// starts with no star and is skipped. The zero-byte case gives its length, 8, because the
// constructor would otherwise stop at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, MdlStatementSplit,
    ::testing::Values(
        SplitCase{"Empty", "", {kEndOfData}},
        SplitCase{"CommentsAndNonStarLinesSkipped",
                  "*% a comment: with colon\n# hash\n%percent\n  *Indented: x\ntext\n*A: b\n",
                  {{kOk, "A", "", "", "b"}, kEndOfData}},
        SplitCase{"OpenUiLine",
                  "*OpenUI *QLX_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n",
                  {{kOk, "OpenUI", "*QLX_IDC_PRESET_CHOICE_PAPERSIZE", "", "PickPage"},
                   kEndOfData}},
        SplitCase{"KeywordAlone", "*CloseUI\n*B: c\n",
                  {{kOk, "CloseUI", "", "", ""}, {kOk, "B", "", "", "c"}, kEndOfData}},
        SplitCase{"KeywordThenBlanksIsBad", "*CloseUI  \n*B: c\n",
                  {kBadStatement, {kOk, "B", "", "", "c"}, kEndOfData}},
        SplitCase{"TwoOptions", "*PageValue *x\tIDS_PAPER_A4 : v w\n",
                  {{kOk, "PageValue", "*x", "IDS_PAPER_A4", "v w"}, kEndOfData}},
        SplitCase{"ThreeOptionsIsBad", "*A a b c: v\n*B: c\n",
                  {kBadStatement, {kOk, "B", "", "", "c"}, kEndOfData}},
        SplitCase{"SlashEndsOptionBadly", "*A a/b: v\n",
                  {kBadStatement, kEndOfData}},
        SplitCase{"StarBlankIsBad", "* A: v\n*B: c\n",
                  {kBadStatement, {kOk, "B", "", "", "c"}, kEndOfData}},
        SplitCase{"StarColonIsBad", "*: v\n", {kBadStatement, kEndOfData}},
        SplitCase{"BlanksAfterColonSkippedTrailingKept", "*A:   x y  \n",
                  {{kOk, "A", "", "", "x y  "}, kEndOfData}},
        SplitCase{"CrLf", "*A: x\r\n*B: y\r\n",
                  {{kOk, "A", "", "", "x"}, {kOk, "B", "", "", "y"}, kEndOfData}},
        SplitCase{"BraceOverLines", "*G: JobStart {\r\n Type : FontType\r\n}\r\n*N: x\n",
                  {{kOk, "G", "", "", "JobStart {\r\n Type : FontType\r\n}"},
                   {kOk, "N", "", "", "x"},
                   kEndOfData}},
        SplitCase{"ParenthesesOverLines", "*A: (x\ny)\n",
                  {{kOk, "A", "", "", "(x\ny)"}, kEndOfData}},
        SplitCase{"QuoteOverLines", "*A: \"ab\ncd\" e\n",
                  {{kOk, "A", "", "", "\"ab\ncd\" e"}, kEndOfData}},
        SplitCase{"ParenInsideQuotesIsBad", "*A: (\"(\")\n*B: c\n",
                  {kBadStatement, {kOk, "B", "", "", "c"}, kEndOfData}},
        SplitCase{"EscapedParenInsideQuotes", "*A: (\"%(\")\n",
                  {{kOk, "A", "", "", "(\"%(\")"}, kEndOfData}},
        SplitCase{"EscapedQuote", "*A: \"a%\"b\"\n",
                  {{kOk, "A", "", "", "\"a%\"b\""}, kEndOfData}},
        SplitCase{"PercentLineEndInQuotesIsBad", "*A: \"a%\n\"\n",
                  {kBadStatement, kEndOfData}},
        SplitCase{"PercentOutsideQuotesIsPlain", "*A: 50%\n",
                  {{kOk, "A", "", "", "50%"}, kEndOfData}},
        SplitCase{"CloseWithoutOpenIsBad", "*A: x)\n*B: {}}\n*C: ok\n",
                  {kBadStatement, kBadStatement, {kOk, "C", "", "", "ok"}, kEndOfData}},
        SplitCase{"BraceInsideParensIsBad", "*A: ({)\n", {kBadStatement, kEndOfData}},
        SplitCase{"BraceInsideQuotesIsBad", "*A: \"{\"\n", {kBadStatement, kEndOfData}},
        SplitCase{"NulByteIsCollected", std::string("*A: x\0y\n", 8),
                  {{kOk, "A", "", "", std::string("x\0y", 3)}, kEndOfData}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// Data that ends anywhere inside a statement: the statement is not delivered, nothing is
// read past the end (the asan build checks the bounds of the exact-size copy).
TEST(MdlStatementSplit, DataEndingAnywhereIsEndOfData) {
  // Each text fails to finish for its own reason. "*A: x" looks complete but lacks the line end
  // that would deliver it; in `"%"` the percent sign takes the second quote, so the string stays
  // open; after `{"x"` the brace is still open, so the line end belongs to the value. "*%comment"
  // and "xx" hold no statement at all.
  const char* texts[] = {"*",        "*A",        "*A ",       "*A b",     "*A b ",
                         "*A: x",    "*A: ",      "*A:",       "*A: {x\n", "*A: (x\n",
                         "*A: \"ab", "*A: \"a%",  "*A: \"<4",  "*A b c",   "*%comment",
                         "xx",       "*A: \"%\"", "*A: {\"x\"\n"};
  for (const char* text : texts) {
    std::string exact(text);
    std::vector<char> bytes(exact.begin(), exact.end());  // no terminator after the data
    MdlReader* reader = MdlOpenMemoryReader(bytes.data(), static_cast<uint32_t>(bytes.size()));
    MdlStatement* statement = MdlNewStatement();
    int32_t status = MdlReadStatement(statement, reader);
    EXPECT_EQ(status, kEnd) << text;
    MdlFreeStatement(statement);
    MdlCloseReader(reader);
  }
}

// Pins down how far the buffer grows: 3000 bytes have to end in a capacity of exactly 3072, with
// 72 to spare. The length leaves out the terminator, yet the text must have one, since the last
// check reads it as a C string.
TEST(MdlStatementSplit, LongValueGrowsBuffer) {
  std::string value(3000, 'v');
  MdlReader* reader = nullptr;
  std::string text = "*A: " + value + "\n";
  reader = MdlOpenMemoryReader(text.data(), static_cast<uint32_t>(text.size()));
  MdlStatement* statement = MdlNewStatement();
  ASSERT_EQ(MdlReadStatement(statement, reader), kOk);
  EXPECT_EQ(statement->value.length, 3000u);
  EXPECT_EQ(statement->value.capacity, 3072u);
  EXPECT_EQ(std::string(statement->value.text), value);
  MdlFreeStatement(statement);
  MdlCloseReader(reader);
}

// Values are scanned for their stops many bytes at a time: a stop is seen wherever it falls in
// a run, at the start, on either side of a step and at the end of the data.
TEST(MdlStatementSplit, StopsAnywhereInLongRuns) {
  // The run length k shifts every stop by one more byte per round. The value has seven runs and
  // eight stop bytes, so it is 7k + 8 bytes long: for k = 2 it is `vv(vv)vv"vv%"vv"vv{vv}`, 22
  // bytes.
  for (size_t k = 0; k <= 40; ++k) {
    std::string run(k, 'v');
    for (const char* lineEnd : {"\n", "\r"}) {
      std::string value =
          run + "(" + run + ")" + run + "\"" + run + "%\"" + run + "\"" + run + "{" + run + "}";
      // The second statement shows that the scan stopped right at the line end and took nothing of
      // the next line. With k = 0 its value is empty, which is still a good statement.
      EXPECT_EQ(ReadAll("*A: " + value + lineEnd + "*B: " + run + "\n"),
                (std::vector<RawStatement>{{kOk, "A", "", "", value},
                                           {kOk, "B", "", "", run},
                                           kEndOfData}))
          << k;
    }
    // A ')' that closes nothing, after a run: the statement is dropped, the next one is read.
    EXPECT_EQ(ReadAll("*A: " + run + ")\n*B: y\n"),
              (std::vector<RawStatement>{kBadStatement, {kOk, "B", "", "", "y"}, kEndOfData}))
        << k;
  }
}

// Keywords and options are read many bytes at a time too: a run of every length ends at the
// first byte outside its class, on either side of a step, and a byte of 0x80 or more is outside.
TEST(MdlStatementSplit, KeywordAndOptionRunsOfEveryLength) {
  // Repeats the given bytes until the run has the wanted length: "abc" with length 5 gives
  // "abcab". The bytes must not be empty, as their count is the divisor of the index.
  auto cycled = [](const std::string& bytes, size_t length) {
    std::string run;
    for (size_t i = 0; i < length; ++i) run += bytes[i % bytes.size()];
    return run;
  };
  // Starts at 1 because a star followed by no keyword byte is bad, as the StarColonIsBad case
  // shows.
  for (size_t k = 1; k <= 40; ++k) {
    // This set mixes letters and digits with the less obvious keyword bytes, such as '/', '@' and
    // the backquote. A scan that took only letters and digits would stop early from k = 4 on, at
    // the '/'.
    std::string keyword = cycled("Kz9/@[\\]^_`0", k);
    // Inside an option '*', '{' and '"' are plain bytes: they open no brace or quote, although
    // they do in a value. For k = 3 the first line below is "*Kz9 o!~", a tab, then "o!~:v".
    std::string option = cycled("o!~=a*{0\"", k);
    EXPECT_EQ(ReadAll("*" + keyword + " " + option + "\t" + option + ":v\n"),
              (std::vector<RawStatement>{{kOk, keyword, option, option, "v"}, kEndOfData}))
        << k;
    // '/' and ':' end an option; a byte of 0x80 or more ends both runs and is no option byte.
    EXPECT_EQ(ReadAll("*" + keyword + " " + option + "/x:v\n*B: y\n"),
              (std::vector<RawStatement>{kBadStatement, {kOk, "B", "", "", "y"}, kEndOfData}))
        << k;
    // With only one option given, the second field must come back empty and not repeat the first.
    EXPECT_EQ(ReadAll("*" + keyword + " " + option + ":v\n"),
              (std::vector<RawStatement>{{kOk, keyword, option, "", "v"}, kEndOfData}))
        << k;
    EXPECT_EQ(ReadAll("*" + keyword + "\x81: v\n*B: y\n"),
              (std::vector<RawStatement>{kBadStatement, {kOk, "B", "", "", "y"}, kEndOfData}))
        << k;
    // Here the byte 0x81 follows the option instead of the keyword, so the option scan has to find
    // it.
    EXPECT_EQ(ReadAll("*" + keyword + " " + option + "\x81: v\n*B: y\n"),
              (std::vector<RawStatement>{kBadStatement, {kOk, "B", "", "", "y"}, kEndOfData}))
        << k;
    // A run that the data ends.
    EXPECT_EQ(ReadAll("*" + keyword + " " + option), (std::vector<RawStatement>{kEndOfData}))
        << k;
  }
}

// ---- DBCS lead bytes under code page 932 ----

class MdlReaderDbcs : public vrax_test::MachineTest {};

// The same text is read twice with only the code page changed, so the reader has to follow the
// current machine value and not keep an earlier one. Under 1252 the open quote takes in the line
// end and the whole "*B" line, and so the only result is the end of the data.
TEST_F(MdlReaderDbcs, LeadByteTakesTheQuoteUnder932Only) {
  const std::string text = "*A: \x81\"\n*B: x\n";
  ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", "932"));
  EXPECT_EQ(ReadAll(text), (std::vector<RawStatement>{{kOk, "A", "", "", "\x81\""},
                                                      {kOk, "B", "", "", "x"},
                                                      kEndOfData}));
  // Under 1252 the same quote opens a string that never closes.
  ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", "1252"));
  EXPECT_EQ(ReadAll(text), (std::vector<RawStatement>{kEndOfData}));
}

TEST_F(MdlReaderDbcs, LeadByteAnywhereInALongRunTakesItsTrail) {
  ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", "932"));
  for (size_t k = 0; k <= 40; ++k) {
    // The lead byte takes the quote after it; the other bytes of 0x80 and up are no lead
    // bytes under 932 and go in as they stand.
    std::string value = std::string(k, 'v') + "\x81\"\xA0\xDF" + std::string(k, 'w');
    // With k = 0 the byte 0xDF stands right before the line end. Were it taken for a lead byte, it
    // would swallow that line end and "*B: y" would become part of the first value.
    EXPECT_EQ(ReadAll("*A: " + value + "\n*B: y\n"),
              (std::vector<RawStatement>{{kOk, "A", "", "", value},
                                         {kOk, "B", "", "", "y"},
                                         kEndOfData}))
        << k;
  }
}

TEST_F(MdlReaderDbcs, TrailBytesMeanNothingUnder932) {
  // In the first text 0x82 takes "(" and 0x83 takes "}", then a real quote opens the string.
  // Inside it 0x81 takes "%", so the percent sign does not escape the last quote, which closes the
  // string as it should.
  ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", "932"));
  // Trail bytes equal to `(`, `%` and `}` change no state; a lead byte at the end of the data
  // ends it cleanly.
  EXPECT_EQ(ReadAll("*A: \x82(\x83}\"a\x81%\"\n"),
            (std::vector<RawStatement>{{kOk, "A", "", "", "\x82(\x83}\"a\x81%\""},
                                       kEndOfData}));
  EXPECT_EQ(ReadAll("*A: x\x81"), (std::vector<RawStatement>{kEndOfData}));
  // Even a line end is taken as a trail byte: the first one goes into the value and only the
  // second one ends the statement.
  EXPECT_EQ(ReadAll("*A: \x81\n\n*B: y\n"),
            (std::vector<RawStatement>{{kOk, "A", "", "", "\x81\n"},
                                       {kOk, "B", "", "", "y"},
                                       kEndOfData}));
}

// ---- Buffers, statements and memory ----

TEST(MdlBuffer, AppendFullGrowAndOutOfMemory) {
  MdlTextBuffer b{};
  ASSERT_EQ(MdlInitBuffer(&b), 1);
  EXPECT_EQ(b.capacity, kMdlBufferStep);
  // The capacity counts text bytes without the terminator: exactly kMdlBufferStep characters fit,
  // and the full buffer still reads back as a C string of that length.
  for (uint32_t i = 0; i < kMdlBufferStep; ++i) ASSERT_EQ(MdlAppendChar(&b, 'x'), kOk);
  EXPECT_EQ(MdlAppendChar(&b, 'y'), kMdlReadNoMemory);  // full: the caller grows it
  // The argument is the number of allocations that may still succeed, so 0 makes the next one
  // fail. The setting lasts until it is changed, and -1 switches it off; leaving it on would make
  // later allocations fail too.
  MdlTestFailAllocAfter(0);
  EXPECT_EQ(MdlGrowBuffer(&b), kMdlReadNoMemory);
  MdlTestFailAllocAfter(-1);
  EXPECT_EQ(b.capacity, kMdlBufferStep);  // the old text stays
  EXPECT_EQ(std::string(b.text), std::string(kMdlBufferStep, 'x'));
  ASSERT_EQ(MdlGrowBuffer(&b), kOk);
  EXPECT_EQ(b.capacity, 2 * kMdlBufferStep);
  EXPECT_EQ(MdlAppendChar(&b, 'y'), kOk);
  EXPECT_EQ(std::string(b.text), std::string(kMdlBufferStep, 'x') + "y");
  MdlFreeBufferText(&b);
}

TEST(MdlBuffer, NewStatementFailsCleanlyAtEveryAllocation) {
  // Each budget lets one more allocation through before the failure. Since all five rounds expect
  // null, MdlNewStatement has to make at least five allocations; when it gains or loses one, this
  // limit has to change with it.
  for (int32_t budget = 0; budget < 5; ++budget) {
    MdlTestFailAllocAfter(budget);
    EXPECT_EQ(MdlNewStatement(), nullptr) << budget;  // the asan build checks nothing leaks
  }
  MdlTestFailAllocAfter(-1);
}

TEST(MdlBuffer, ValueThatCannotGrowIsOutOfMemory) {
  std::string text = "*A: " + std::string(2000, 'v') + "\n";
  MdlReader* reader = MdlOpenMemoryReader(text.data(), static_cast<uint32_t>(text.size()));
  MdlStatement* statement = MdlNewStatement();
  // Set only once the reader and the statement exist, so that the growth of the value buffer is
  // what meets the failure. The 2000 bytes have to be more than a new buffer holds, or no
  // allocation would be tried.
  MdlTestFailAllocAfter(0);
  EXPECT_EQ(MdlReadStatement(statement, reader), kMdlReadNoMemory);
  MdlTestFailAllocAfter(-1);
  // After running out of memory the statement and the reader still belong to the caller and are
  // released as usual.
  MdlFreeStatement(statement);
  MdlCloseReader(reader);
}

// ---- Files ----

class MdlReaderFile : public vrax_test::MachineTest {
 protected:
  // Takes the path as the tested code sees it, such as C:\m.vmd, and maps it to the place where
  // the test machine keeps that file.
  void Write(const char16_t* path, const std::string& bytes) {
    vrax_test::TestMachine::WriteFile(machine_.Map(path), bytes);
  }
};

TEST_F(MdlReaderFile, OpenMissingEmptyAndPresent) {
  EXPECT_EQ(MdlOpenReader(u"C:\\missing.vmd"), nullptr);
  Write(u"C:\\empty.vmd", "");
  MdlReader* reader = MdlOpenReader(u"C:\\empty.vmd");
  ASSERT_NE(reader, nullptr);
  // A value no file here contains, so the check after the read shows that reaching the end leaves
  // the output byte alone. In the same way 'b' is still there after the final read of "ab".
  uint8_t byte = 7;
  EXPECT_EQ(MdlReadByte(reader, &byte), kEnd);
  EXPECT_EQ(byte, 7);
  MdlCloseReader(reader);
  Write(u"C:\\one.vmd", "ab");
  reader = MdlOpenReader(u"C:\\one.vmd");
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(MdlReadByte(reader, &byte), kOk);
  EXPECT_EQ(byte, 'a');
  EXPECT_EQ(MdlReadByte(reader, &byte), kOk);
  EXPECT_EQ(MdlReadByte(reader, &byte), kEnd);
  EXPECT_EQ(byte, 'b');
  MdlCloseReader(reader);
}

TEST_F(MdlReaderFile, FileVersionAlone) {
  struct Case {
    const char* name;
    std::string text;
    std::u16string expected;  // u"unchanged" when the buffer must stay as it was
  } cases[] = {
      {"First of two", "*Judge 1: x\n*FileVersion: 7.60\n*FileVersion: 8.00\n", u"7.60"},
      {"Bad statements passed over", "* bad\n*FileVersion  \n*FileVersion: 1.2\n", u"1.2"},
      {"Long value cut at 14", "*FileVersion: 12345678901234567890\n", u"12345678901234"},
      {"Quotes kept", "*FileVersion: \"7.60\"\n", u"\"7.60\""},
      {"None", "*OpenUI *x: PickOne\n", u"unchanged"},
      {"No line end", "*FileVersion: 7.60", u"unchanged"},
  };
  // The same path is written anew for each case, so each result has to come from the current
  // contents of the file.
  for (const Case& c : cases) {
    Write(u"C:\\m.vmd", c.text);
    // Filled beforehand, because the function returns 1 whether it finds a version or not; the
    // buffer is the only sign. A "*FileVersion" line without a line end is never delivered as a
    // statement and so leaves it unchanged. The long value stops at 14 characters although 16
    // elements would hold 15 and a terminator, so that limit is not the buffer's.
    WCHAR out[16] = u"unchanged";
    EXPECT_EQ(MdlReadFileVersion(u"C:\\m.vmd", out, 16), 1);
    EXPECT_EQ(std::u16string(out), c.expected) << c.name;
  }
  WCHAR out[16] = u"unchanged";
  EXPECT_EQ(MdlReadFileVersion(u"C:\\missing.vmd", out, 16), 1);
  EXPECT_EQ(std::u16string(out), u"unchanged");
  // A smaller buffer is never overrun.
  Write(u"C:\\m.vmd", "*FileVersion: 7.60.1234\n");
  // Five elements, of which only four are announced: the fifth is a guard. "7.60.1234" is cut to
  // "7.6" and a terminator, and the comparison takes all four elements so that the terminator is
  // checked as well.
  WCHAR small[5] = {u'x', u'x', u'x', u'x', u'x'};
  MdlReadFileVersion(u"C:\\m.vmd", small, 4);
  EXPECT_EQ(std::u16string(small, 4), std::u16string(u"7.6\0", 4));
  EXPECT_EQ(small[4], u'x');
}

// ---- Value readers ----

TEST(MdlValueReaders, ReadWord) {
  struct Case {
    const char* text;
    const char* word;  // null: no word
    // The separator that ended the word, or 0 when the data ended it. That separator is consumed:
    // from " *Name, rest" the blank and the star are skipped, "Name" is returned with ',' and the
    // rest starts after the comma.
    uint8_t ending;
    const char* rest;
  } cases[] = {
      {" *Name, rest", "Name", ',', " rest"},
      {"", nullptr, 0, ""},
      {" \r\n\t", nullptr, 0, ""},
      {"abc", "abc", 0, ""},
      {"abc\ndef", "abc", '\n', "def"},
      {",x", "", ',', "x"},
      {"*", "", 0, ""},
      {"a{b", "a", '{', "b"},
      {"\x81\x40x y", "\x81\x40x", ' ', "y"},  // bytes of no class belong to the word
  };
  for (const Case& c : cases) {
    Buffer buffer(c.text);
    uint8_t ending = 99;
    char* word = MdlReadWord(&buffer.b, &ending);
    // Null and an empty word differ. Null means that only blanks and line ends, or nothing, were
    // left; ",x" and "*" give an empty word instead, so a caller can tell an empty list item from
    // the end of the value.
    if (c.word == nullptr) {
      EXPECT_EQ(word, nullptr) << c.text;
    } else {
      ASSERT_NE(word, nullptr) << c.text;
      EXPECT_STREQ(word, c.word);
    }
    EXPECT_EQ(ending, c.ending) << c.text;
    EXPECT_EQ(buffer.Rest(), c.rest) << c.text;
  }
}

TEST(MdlValueReaders, ReadIntAndParseInt) {
  struct Case {
    const char* text;
    int32_t value;
    // The byte after the number is only reported and stays in the buffer, unlike the separator in
    // ReadWord. With "--3" the first sign is consumed and the second stops the number, which gives
    // 0 with "-3" left over. With "abc" nothing is consumed, so a value of 0 alone does not prove
    // that a number was there.
    uint8_t next;
    const char* rest;
  } cases[] = {
      {"  -12x", -12, 'x', "x"}, {"", 0, 0, ""},      {"abc", 0, 'a', "abc"},
      {"-", 0, 0, ""},           {"42", 42, 0, ""},   {"\n 7 8", 7, ' ', " 8"},
      {"--3", 0, '-', "-3"},     {"0012", 12, 0, ""},
  };
  for (const Case& c : cases) {
    Buffer buffer(c.text);
    uint8_t next = 99;
    EXPECT_EQ(MdlReadInt(&buffer.b, &next), c.value) << c.text;
    EXPECT_EQ(next, c.next) << c.text;
    EXPECT_EQ(buffer.Rest(), c.rest) << c.text;
  }
  // Receives the count of bytes used: a lone sign counts as one although it gives no digits, and a
  // text that starts with no number counts as zero.
  int32_t used = -1;
  EXPECT_EQ(MdlParseInt("-", &used), 0);
  EXPECT_EQ(used, 1);
  EXPECT_EQ(MdlParseInt("x", &used), 0);
  EXPECT_EQ(used, 0);
  // Overlong digit runs wrap without undefined behaviour (checked by the asan/ubsan build).
  EXPECT_EQ(MdlParseInt("4294967297", &used), 1);
  // The magnitude 2147483648 is one more than the largest int32_t, so it cannot be built up as a
  // positive signed number and negated afterwards.
  EXPECT_EQ(MdlParseInt("-2147483648", &used), INT32_MIN);
}

TEST(MdlValueReaders, SkipPastChar) {
  Buffer buffer("ab:cd:e");
  EXPECT_TRUE(MdlSkipPastChar(&buffer.b, ':'));
  EXPECT_EQ(buffer.Rest(), "cd:e");
  EXPECT_TRUE(MdlSkipPastChar(&buffer.b, ':'));
  // The search fails on the "e" that is left, and a failed search still uses up the rest of the
  // buffer.
  EXPECT_FALSE(MdlSkipPastChar(&buffer.b, ':'));
  EXPECT_EQ(buffer.Rest(), "");
}

TEST(MdlValueReaders, QuotedStrings) {
  struct Case {
    const char* name;
    // Between '<' and '>' two adjacent hex digits make one byte, and anything else forgets a lone
    // digit: "<1 B>" gives nothing, while "<41 42>" gives "AB". In "<414" the pair 41 gives 'A',
    // the last 4 has no partner, and the quote ends both the run and the string.
    std::string text;
    std::string decoded;     // "" when null is expected
    uint32_t decodedLength;  // terminator included; 0 for an empty result
    uint8_t next;
  } cases[] = {
      {"Escaped quote", "\"a%\"b\"", "a\"b", 4, 0},
      {"Hex run", "\"<41 42>c\"", "ABc", 4, 0},
      {"Hex bytes", "\"<1B45>\"z", "\x1B\x45", 3, 'z'},
      {"Split hex digits give nothing", "\"<1 B>\"", "", 0, 0},
      {"Broken hex run", "\"<414\"", "A", 2, 0},
      {"Non-hex resets the pair", "\"<4G1>x\"", "x", 2, 0},
      {"Percent protects hex", "\"%<41>\"", "<41>", 5, 0},
      {"Empty", "\"\"", "", 0, 0},
      {"Line ends dropped", "\"ab\r\ncd\"", "abcd", 5, 0},
      {"Text before the quote skipped", "x \"y\" z", "y", 2, ' '},
      {"No closing quote", "\"ab", "ab", 3, 0},
      {"No quote at all", "abc", "", 0, 0},
      {"Percent at the end", "\"a%", "a", 2, 0},
      {"Closing quote inside a hex run", "\"<41\"b", "A", 2, 'b'},
  };
  for (const Case& c : cases) {
    // A separate copy, so that the read further down starts from the original text whatever the
    // scan does.
    std::string scan = c.text;
    uint32_t length = 99, consumed = 0;
    uint8_t next = 99;
    // The scan gives the decoded size and the number of source bytes used without producing the
    // string. The read below has to agree with it: its cursor must end at the same consumed count.
    MdlScanQuoted(scan.data(), &length, &consumed, &next);
    EXPECT_EQ(length, c.decodedLength) << c.name;
    EXPECT_EQ(next, c.next) << c.name;
    Buffer buffer(c.text);
    char* text = MdlReadQuotedString(&buffer.b, nullptr);
    if (c.decoded.empty()) {
      EXPECT_EQ(text, nullptr) << c.name;
      EXPECT_EQ(buffer.b.cursor, 0u) << c.name;  // cursor stays where it was
    } else {
      ASSERT_NE(text, nullptr) << c.name;
      EXPECT_EQ(std::string(text), c.decoded) << c.name;
      EXPECT_EQ(buffer.b.cursor, consumed) << c.name;
    }
    // Also reached with null in the empty cases, so MdlFree has to accept null.
    MdlFree(text);
  }
  // A zero byte from a hex run ends the string for every later use.
  std::string zero = "\"a<00>b\"";
  uint32_t length = 0, consumed = 0;
  MdlScanQuoted(zero.data(), &length, &consumed, nullptr);
  // Counts 'a', the zero byte, 'b' and the terminator, although the result reads as just "a" when
  // used as a C string.
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(consumed, zero.size());
  Buffer buffer("\"a<00>b\" \"c\"");
  char* text = MdlReadQuotedString(&buffer.b, nullptr);
  EXPECT_STREQ(text, "a");
  MdlFree(text);
  // The second read starts after the first string's closing quote, so "c" is found even though the
  // first result was cut short by its zero byte.
  text = MdlReadQuotedString(&buffer.b, nullptr);
  EXPECT_STREQ(text, "c");
  MdlFree(text);
}

// The wide variant follows the same rules as the narrow one: text before the quote is skipped, the
// byte after the closing quote is reported, and an empty string gives null. The result is released
// with MdlFree.
TEST(MdlValueReaders, QuotedWideString) {
  Buffer buffer(" \"QX19R1us.DLL\" tail");
  uint8_t next = 0;
  WCHAR* wide = MdlReadQuotedWideString(&buffer.b, &next);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::u16string(wide), u"QX19R1us.DLL");
  EXPECT_EQ(next, ' ');
  MdlFree(wide);
  Buffer empty("\"\"");
  EXPECT_EQ(MdlReadQuotedWideString(&empty.b, nullptr), nullptr);
}

TEST(MdlValueReaders, SmallLookups) {
  struct Hex {
    uint8_t byte;
    int32_t value;
  } hex[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15}, {'G', 16}, {'!', -22}};
  for (const Hex& h : hex) EXPECT_EQ(MdlHexDigitValue(h.byte), h.value) << h.byte;

  // The entry with the null name ends the table and also holds the default, here -7, which is
  // returned for an unknown, empty or null name.
  static const MdlNameValue table[] = {{"One", 1}, {"Two", 2}, {nullptr, -7}};
  EXPECT_EQ(MdlLookupNameValue(table, "Two"), 2);
  EXPECT_EQ(MdlLookupNameValue(table, "two"), -7);  // case matters
  EXPECT_EQ(MdlLookupNameValue(table, ""), -7);
  EXPECT_EQ(MdlLookupNameValue(table, nullptr), -7);

  // The empty text passes both the digit and the alphanumeric check, since it has no byte that
  // breaks the rule; callers that need at least one digit must test for that themselves. "False"
  // gives the same 0 as any text other than "True", so the bool lookup cannot report a misspelled
  // value.
  struct Text {
    const char* text;
    int32_t isBool, isDigits, isAlnum;
  } texts[] = {{"True", 1, 0, 1}, {"true", 0, 0, 1}, {"False", 0, 0, 1}, {"", 0, 1, 1},
               {"0123", 0, 1, 1}, {"12a", 0, 0, 1},  {"a_b", 0, 0, 0},   {"\xE9", 0, 0, 0}};
  for (const Text& t : texts) {
    EXPECT_EQ(MdlLookupBoolName(t.text), t.isBool) << t.text;
    EXPECT_EQ(MdlIsDigitText(t.text), t.isDigits) << t.text;
    EXPECT_EQ(MdlIsAlphanumericText(t.text), t.isAlnum) << t.text;
  }
}

}  // namespace
