// The shipped sample model description data/QX19M170.VMD: its form, what it declares, and its
// dump against the checked-in golden file tests/model/golden/QX19M170.dump (made with mdltool).
// When the sample or a dump format changes on purpose, regenerate the golden file with
//   mdltool data/QX19M170.VMD > tests/model/golden/QX19M170.dump
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/model/mdl_dump.h"
#include "common/model/mdl_judge.h"
#include "common/model/mdl_reader.h"
#include "tests/support/test_machine.h"

namespace {

const std::string kSamplePath = std::string(VRAX_SOURCE_DIR) + "/data/QX19M170.VMD";
const std::string kGoldenPath =
    std::string(VRAX_SOURCE_DIR) + "/tests/model/golden/QX19M170.dump";
constexpr const WCHAR* kMachineModel = u"C:\\VRAX\\QX19M170.VMD";

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.good()) << path;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The dump of a model file placed into the machine under its Windows path.
class SampleTest : public vrax_test::MachineTest {
 protected:
  std::string DumpOf(const std::string& bytes) {
    vrax_test::TestMachine::WriteFile(machine_.Map(kMachineModel), bytes);
    ModelParseState* state = MdlParseModelFile(kMachineModel);
    EXPECT_NE(state, nullptr);
    std::string text;
    MdlDumpModel(state, &text);
    MdlFreeParseState(state);
    return text;
  }
};

TEST(SampleFile, IsAnsiTextWithCrlfLines) {
  std::string bytes = ReadBytes(kSamplePath);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.compare(0, 2, "*%"), 0);  // a comment line first
  EXPECT_NE(bytes.find("\r\n*FileVersion: 7.60\r\n"), std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");  // the last statement is complete
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\n') {
      ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at " << i;
    }
    if (byte == '\r') {
      ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare CR at " << i;
    }
    ASSERT_NE(byte, 0) << "zero byte at " << i;
  }
}

TEST_F(SampleTest, DumpEqualsTheGoldenFile) {
  std::string dump = DumpOf(ReadBytes(kSamplePath));
  std::string golden = ReadBytes(kGoldenPath);
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(dump, golden);
}

// The dumps format their fields themselves for the common conversions and leave the rest to
// vsnprintf: either way a field reads as printf writes it, after what the text already holds.
template <typename... Args>
void ExpectAsPrintf(const char* format, Args... args) {
  std::string out = "before|";
  MdlDumpPrintf(&out, format, args...);
  std::vector<char> want(1024);
  std::snprintf(want.data(), want.size(), format, args...);
  EXPECT_EQ(out, "before|" + std::string(want.data())) << format;
}

TEST(DumpPrintf, WritesWhatPrintfWrites) {
  ExpectAsPrintf("Feature %s ui=%u base=%u type=0x%04X(%s) default=%d", "QLX_X", 263u, 0u,
                 0x101u, "PickPage", -1);
  ExpectAsPrintf("%d %d %d", 0, INT32_MIN, INT32_MAX);
  ExpectAsPrintf("%lld|%lld|%llu|%llx", LLONG_MIN, 42LL, ULLONG_MAX, 0x1234567890abcdefULL);
  ExpectAsPrintf("%ld|%lu|%lx", -7L, 7UL, 0xffUL);
  ExpectAsPrintf("\\x%02X \\u%04X %04x %x %X", 0x0Du, 0xABu, 0xbeefu, 0u, 0x12345u);
  ExpectAsPrintf("[%5d][%05d][%3u][%03u][%1u]", -42, -42, 7u, 7u, 12345u);
  ExpectAsPrintf("[%8s][%2s][%s]", "ab", "abcd", "");
  ExpectAsPrintf("no conversion %s", "at the end");
  // Left to vsnprintf: a character, a float, a percent sign, a null string, a long field.
  ExpectAsPrintf("%c%s", 'A', "z");
  ExpectAsPrintf("%.2f|%d%%", 1.5, 5);
  ExpectAsPrintf("%s", static_cast<const char*>(nullptr));
  ExpectAsPrintf("%u:%s", 1u, std::string(700, 'w').c_str());
  ExpectAsPrintf("%-6d|", 3);
}

TEST_F(SampleTest, ChangingOneStatementChangesTheDump) {
  const std::string original = ReadBytes(kSamplePath);
  const std::string baseline = DumpOf(original);
  struct Change {
    const char* from;
    const char* to;
    const char* seen;  // a line of the changed dump
  } changes[] = {
      {"*Judge 3=Duplex: QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX == 1",
       "*Judge 3=Duplex: QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX == 0", "Judge 3 size=16\n"
                                                                     "  0 item 58\n"
                                                                     "  1 const 0\n"},
      {"{IDB_E_STP_1_A_P NoPortraitStaple NULL NULL}", "{IDB_E_STP_1_A_P HasFinisher NULL NULL}",
       "  entry option=7001 hide=0x1 "},
      {"*Action 2=ResetStaple: { QLX_IDC_FINISH_CHOICE_STAPLETYPE Default }",
       "*Action 2=ResetStaple: { QLX_IDC_FINISH_CHOICE_STAPLETYPE IDB_E_STP_2L_P }",
       "Action 2\n  entry target=121 command=0 value=7067\n"},
      {"MB_ICONQUESTION MB_YESNO AlertAtOnce", "MB_ICONQUESTION MB_YESNOCANCEL AlertAtOnce",
       "icon=32 buttons=3 timing=0"},
      {"{QLX_ConvertDevmode NULL NULL NULL NULL ConvertScript NULL NULL}",
       "{QLX_ConvertDevmode NULL NULL NULL NULL ConvertScript TurnDuplexOff NULL}",
       "Exclusive uiItem=320 hide=0x0 grey=0x0 itemRules=0x0 alerts=0x0 change=0x5 second=0x3 "},
      {"*CommandString 10: \"<1B>E\"", "*CommandString 10: \"<1B>E<1B>E\"",
       "CommandString 10 length=5"},
  };
  for (const Change& change : changes) {
    std::string edited = original;
    size_t at = edited.find(change.from);
    ASSERT_NE(at, std::string::npos) << change.from;
    edited.replace(at, std::strlen(change.from), change.to);
    std::string dump = DumpOf(edited);
    EXPECT_NE(dump, baseline) << change.to;
    EXPECT_NE(dump.find(change.seen), std::string::npos) << change.to;
  }
}

TEST_F(SampleTest, DeclaresTheRulesOfTheModel) {
  vrax_test::TestMachine::WriteFile(machine_.Map(kMachineModel), ReadBytes(kSamplePath));
  ModelParseState* state = MdlParseModelFile(kMachineModel);
  ASSERT_NE(state, nullptr);
  // Judges 1-29 and the job header's 34 and 35 in file order; the bad lines (numbers 0, 30-33,
  // indented or broken) left nothing behind.
  std::vector<int32_t> numbers, expected;
  for (int32_t n = 1; n <= 29; ++n) expected.push_back(n);
  expected.push_back(34);
  expected.push_back(35);
  for (const RuleBlock* judge = state->judges; judge != nullptr; judge = judge->next) {
    numbers.push_back(judge->number);
    EXPECT_EQ(MdlCheckJudgeCode(judge->code, judge->codeSize), 1);
  }
  EXPECT_EQ(numbers, expected);
  // One Judge inlines another (StapleOn uses HasFinisher).
  const RuleBlock* stapleOn = MdlFindJudgeByNumber(state, 4);
  const RuleBlock* hasFinisher = MdlFindJudgeByNumber(state, 1);
  ASSERT_NE(stapleOn, nullptr);
  ASSERT_NE(hasFinisher, nullptr);
  size_t inlined = hasFinisher->codeSize / sizeof(JudgeCode) - 1;  // without its end
  bool found = false;
  for (size_t at = 0; !found && at + inlined <= stapleOn->codeSize / sizeof(JudgeCode); ++at) {
    found = std::memcmp(stapleOn->code + at, hasFinisher->code, inlined * sizeof(JudgeCode)) == 0;
  }
  EXPECT_TRUE(found);
  // Every rule kind is there, and the convert script hangs on QLX_ConvertDevmode.
  for (int32_t kind = kMdlBlockItem; kind <= kMdlBlockAlert; ++kind) {
    EXPECT_NE(*MdlRuleList(state, kind), nullptr) << kind;
  }
  const ExclusiveRecord* last = state->exclusives;
  int records = 1;
  while (last != nullptr && last->next != nullptr) {
    last = last->next;
    ++records;
  }
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(records, 64);
  EXPECT_EQ(last->uiItem, 320);
  EXPECT_EQ(last->changeTransacts, 5u);
  // The job header: all five command groups, device fonts and a cartridge.
  for (int32_t group = kMdlGroupJobStart; group <= kMdlGroupDocReset; ++group) {
    EXPECT_NE(*MdlCommandGroupField(state->header, group), nullptr) << group;
  }
  EXPECT_EQ(state->header->deviceFontCount, 4);
  EXPECT_EQ(state->header->fontCartridgeCount, 2);
  ASSERT_NE(state->header->uiResDllName, nullptr);
  EXPECT_EQ(std::u16string(state->header->uiResDllName), u"QX19R1us.DLL");
  MdlFreeParseState(state);

  WCHAR version[kMdlFileVersionChars] = {};
  MdlReadFileVersion(kMachineModel, version, kMdlFileVersionChars);
  EXPECT_EQ(std::u16string(version), u"7.60");
}

}  // namespace
