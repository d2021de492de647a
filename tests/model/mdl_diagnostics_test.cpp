// What a parse reports about the statements it drops: the line and the reason of each, from
// the reader (malformed statements, text outside statements, a file cut short) and from the
// handlers; the bounded list; the sample model's deliberate bad lines; and `mdltool check`
// with the usage text that lists every command.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "common/model/mdl_block_check.h"
#include "common/model/mdl_dump.h"
#include "common/model/mdl_parse.h"
#include "tests/model/mdl_test_util.h"
#include "tests/support/build_paths.h"

using mdl_test::Parse;
using mdl_test::StatePtr;

namespace {

using Notes = std::vector<std::pair<uint32_t, int32_t>>;  // line, MdlDropReason

Notes NotesOf(const std::string& text) {
  StatePtr state = Parse(text);
  Notes notes;
  EXPECT_NE(state, nullptr) << text;
  if (state == nullptr) return notes;
  for (uint32_t i = 0; i < state->diagnostics.count; ++i) {
    notes.emplace_back(state->diagnostics.entries[i].line, state->diagnostics.entries[i].reason);
  }
  EXPECT_EQ(state->diagnostics.missed, 0u) << text;
  return notes;
}

TEST(MdlDiagnostics, EveryDroppedStatementWithItsLineAndReason) {
  struct Case {
    const char* text;
    Notes notes;
  } cases[] = {
      // Nothing to report: statements, comments, blank lines, a keyword alone on its line.
      {"*FileVersion: 7.60\n*% comment\n\n   \n\t\n*CloseUI\n", {}},
      {"", {}},
      // Lines the reader passes over.
      {"*FileVersion: 7.60\nhello\n", {{2, kMdlDropTextOutside}}},
      {"  *FileVersion: 7.60\n  *% an indented comment\n", {{1, kMdlDropIndented}}},
      // Statements the reader drops.
      {"*\n*: x\n", {{1, kMdlDropNoKeyword}, {2, kMdlDropNoKeyword}}},
      {"*CloseUI  \n", {{1, kMdlDropNoColon}}},
      {"*Judge 31/x: QLX_OptionFinMF == 1\n", {{1, kMdlDropOptionByte}}},
      {"*PageValue a b c: 1\n", {{1, kMdlDropTooManyOptions}}},
      {"*X: (\"(\")\n", {{1, kMdlDropBracketInQuotes}}},
      {"*X: a)\n*Y: }\n", {{1, kMdlDropUnbalanced}, {2, kMdlDropUnbalanced}}},
      {"*X: ({)\n", {{1, kMdlDropBraceInParens}}},
      {"*X: \"a%\n\"\n", {{1, kMdlDropPercentAtLineEnd}}},
      {"*FileVersion: 7.60\n*CommandString 1: \"x\"", {{2, kMdlDropUnfinished}}},
      {"*DeviceFonts: IDList {\n {\"a\" 1}\n", {{1, kMdlDropUnfinished}}},
      // What follows a statement dropped mid-value belongs to it: one report.
      {"*DeviceFonts: IDList {\n {\"a(\" 1}\n {\"b\" 2}\n}\n*FileVersion: 7.60\nstray\n",
       {{1, kMdlDropBracketInQuotes}, {6, kMdlDropTextOutside}}},
      // ... but a statement dropped on its own line leaves no wreck.
      {"*CloseUI  \nstray\n*X: a)\nstray\n",
       {{1, kMdlDropNoColon}, {2, kMdlDropTextOutside}, {3, kMdlDropUnbalanced},
        {4, kMdlDropTextOutside}}},
      // Statements the parser drops.
      {"*NoSuchKeyword: 1\n", {{1, kMdlDropUnknownKeyword}}},
      {"*Judge 0: QLX_OptionFinMF == 1\n", {{1, kMdlDropBlockNumber}}},
      {"*Judge 1: NoSuchSetting == 1\n", {{1, kMdlDropJudgeName}}},
      {"*Judge 1: QLX_OptionFinMF ==\n", {{1, kMdlDropJudgeForm}}},
      {"*Judge 1: QLX_OptionFinMF 1\n", {{1, kMdlDropJudgeForm}}},
      {"*Action 1: QLX_OptionFinMF 1\n", {{1, kMdlDropNoClosingBrace}}},
      {"*CommandString 1: no quotes\n", {{1, kMdlDropNoText}}},
      {"*OpenUI QLX_OptionFinMF: Boolean\n*OpenUI *NoSuchField: Boolean\n",
       {{1, kMdlDropBadField}, {2, kMdlDropBadField}}},
      {"*OpenUI *QLX_OptionFinMF: Boolean\n*OpenUI *QLX_OptionPunchUnit: Boolean\n",
       {{2, kMdlDropFeatureOpen}}},
      {"*OpenUI *QLX_OptionFinMF: ABCDEFGHIJKLMNOPQRSTUVWX\n", {{1, kMdlDropLongTypeWord}}},
      {"*OpenUI *QLX_IDC_PRESET_EDIT_COPIES: Numeric\n*QLX_IDC_PRESET_EDIT_COPIES True: \"x\"\n",
       {{2, kMdlDropNoOptionRecords}}},
      {"*CommandGroup: JobStart { Command : Judge1 }\n", {{1, kMdlDropCommandForm}}},
      // CR LF, CR and LF each end one line.
      {"a\r\n*X: 1\r\nb\rc\n\n*Y: 2\n",
       {{1, kMdlDropTextOutside},
        {2, kMdlDropUnknownKeyword},
        {3, kMdlDropTextOutside},
        {4, kMdlDropTextOutside},
        {6, kMdlDropUnknownKeyword}}},
  };
  for (const Case& c : cases) EXPECT_EQ(NotesOf(c.text), c.notes) << c.text;
}

TEST(MdlDiagnostics, ListIsBoundedAndCountsWhatItCannotHold) {
  std::string text;
  for (int i = 0; i < kMdlMaxDiagnostics + 6; ++i) text += "*NoSuchKeyword: 1\n";
  StatePtr state = Parse(text);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->diagnostics.count, static_cast<uint32_t>(kMdlMaxDiagnostics));
  EXPECT_EQ(state->diagnostics.missed, 6u);
  EXPECT_EQ(state->diagnostics.entries[kMdlMaxDiagnostics - 1].line,
            static_cast<uint32_t>(kMdlMaxDiagnostics));
  std::string out;
  EXPECT_EQ(MdlDumpDiagnostics(state.get(), "m.vmd", &out), kMdlMaxDiagnostics + 6u);
  EXPECT_EQ(out.substr(0, 26), "m.vmd:1: unknown keyword\nm");
  const std::string last = "\nm.vmd: 6 more dropped statements\n";
  EXPECT_EQ(out.substr(out.size() - last.size()), last);
}

TEST(MdlDiagnostics, EveryReasonHasItsOwnText) {
  for (int32_t a = 0; a < kMdlDropReasonCount; ++a) {
    ASSERT_NE(MdlDropReasonText(a)[0], 0) << a;
    for (int32_t b = 0; b < a; ++b) EXPECT_STRNE(MdlDropReasonText(a), MdlDropReasonText(b));
  }
  EXPECT_STREQ(MdlDropReasonText(kMdlDropReasonCount), MdlDropReasonText(kMdlDropNone));
}

// ---- The sample model and mdltool ----

const std::string kSamplePath = std::string(VRAX_SOURCE_DIR) + "/data/QX19M170.VMD";
const std::string kGoldenDump = std::string(VRAX_SOURCE_DIR) + "/tests/model/golden/QX19M170.dump";

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.good()) << path;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The sample without its block of deliberate bad lines.
std::string CleanSample() {
  std::string text = ReadBytes(kSamplePath);
  size_t from = text.find("*% ---- Lines the reader passes over ----");
  size_t to = text.find("*% ---- Judges ----");
  EXPECT_NE(from, std::string::npos);
  EXPECT_NE(to, std::string::npos);
  if (from != std::string::npos && to != std::string::npos) text.erase(from, to - from);
  return text;
}

// The nine deliberate bad lines follow the marker line, in this order.
constexpr const char* kSampleBadLineReasons[] = {
    "text outside a statement (statement lines begin with '*')",
    "statement ignored: its '*' is not the first byte of the line",
    "'*' without a keyword",
    "no ':' after the keyword and its options",
    "unknown keyword",
    "a byte no option may hold (such as '/')",
    "block number missing or 0",
    "condition names no setting, option or earlier Judge",
    "condition incomplete or unbalanced",
};

// What check says of the sample's bad lines, each as FILE:LINE: reason; the lines are counted
// from the marker, so features added above it do not change the expectation.
std::string SampleReport(const std::string& file) {
  std::string text = ReadBytes(kSamplePath);
  size_t marker = text.find("*% ---- Lines the reader passes over ----");
  EXPECT_NE(marker, std::string::npos);
  if (marker == std::string::npos) return "";
  size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + marker, '\n'));
  std::string report;
  for (const char* reason : kSampleBadLineReasons) {
    report += file + ":" + std::to_string(++line) + ": " + reason + "\n";
  }
  return report;
}

TEST(MdlDiagnostics, SampleReportsItsNineBadLines) {
  StatePtr state = Parse(ReadBytes(kSamplePath));
  ASSERT_NE(state, nullptr);
  std::string out;
  EXPECT_EQ(MdlDumpDiagnostics(state.get(), "M", &out), 9u);
  EXPECT_EQ(out, SampleReport("M"));

  state = Parse(CleanSample());
  ASSERT_NE(state, nullptr);
  out.clear();
  EXPECT_EQ(MdlDumpDiagnostics(state.get(), "M", &out), 0u);
  EXPECT_EQ(out, "");
}

struct ToolRun {
  int status;
  std::string out;  // stdout only
};

// Runs mdltool; `streams` redirects its output (by default stderr is dropped: out is stdout).
ToolRun Tool(const std::string& args, const char* streams = "2>/dev/null") {
  std::string cmd = std::string(VRAX_MDLTOOL_EXE) + " " + args + " " + streams;
  ToolRun run{-1, ""};
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  size_t got;
  while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    run.out.append(buffer.data(), got);
  }
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(MdlToolCheck, ListsTheSampleBadLinesAndExitsOne) {
  ToolRun run = Tool("check '" + kSamplePath + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, SampleReport(kSamplePath));
}

TEST(MdlToolCheck, CleanModelPrintsNothingAndExitsZero) {
  // One file per process: the suite runs once per build, at the same time.
  std::string path = ::testing::TempDir() + "mdltool_clean." + std::to_string(getpid()) + ".vmd";
  {
    std::ofstream file(path, std::ios::binary);
    file << CleanSample();
  }
  ToolRun run = Tool("check '" + path + "'");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  std::remove(path.c_str());
  EXPECT_EQ(Tool("check '" + path + "'").status, 1);  // a file that cannot be read
}

// The text without every line that holds the needle.
std::string WithoutLines(std::string text, const std::string& needle) {
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle)) {
    size_t start = text.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    size_t end = text.find('\n', at);
    text.erase(start, end == std::string::npos ? std::string::npos : end + 1 - start);
  }
  return text;
}

// The features of the two-block items (duplex, N-up, staple, punch types) must offer each
// choice with its portrait and its landscape picture; check names what is missing.
TEST(MdlToolCheck, TwoBlockFeaturesNeedBothPictures) {
  const std::string clean = CleanSample();
  const std::string nupLandscape =
      " {IDB_NUP_0_L \"1\"} {IDB_NUP_1_L \"2\"} {IDB_NUP_2_L \"4\"} {IDB_NUP_3_L \"8\"}";
  ASSERT_NE(clean.find(nupLandscape), std::string::npos);
  const struct {
    const char* name;
    std::string text;
    uint64_t count;
    const char* report;
  } kCases[] = {
      {"the shipped model", clean, 0, ""},
      {"duplex without landscape",
       WithoutLines(WithoutLines(clean, "DUPLEXTYPE IDB_E_DUP_1_L:"), "DUPLEXTYPE IDB_E_DUP_2_L:"),
       2, "M: QLX_IDC_EDIT_CHOICE_DUPLEXTYPE lacks the landscape options IDB_E_DUP_1_L "
          "IDB_E_DUP_2_L\n"},
      {"N-up without landscape", clean.substr(0, clean.find(nupLandscape)) +
                                     clean.substr(clean.find(nupLandscape) + nupLandscape.size()),
       4, "M: QLX_IDC_EDIT_CHOICE_NUPTYPE lacks the landscape options IDB_NUP_0_L IDB_NUP_1_L "
          "IDB_NUP_2_L IDB_NUP_3_L\n"},
      {"staple without one landscape picture", WithoutLines(clean, "STAPLETYPE IDB_E_STP_1_A_L:"),
       1, "M: QLX_IDC_FINISH_CHOICE_STAPLETYPE lacks the landscape options IDB_E_STP_1_A_L\n"},
      {"punch without one portrait picture", WithoutLines(clean, "PUNCHTYPE IDB_E_PUN3_L_P:"), 1,
       "M: QLX_IDC_FINISH_CHOICE_PUNCHTYPE lacks the portrait options IDB_E_PUN3_L_P\n"},
      {"an option of another item", WithoutLines(clean, "DUPLEXTYPE IDB_E_DUP_2_L:").replace(
           clean.find("*QLX_IDC_EDIT_CHOICE_DUPLEXTYPE IDB_E_DUP_2_P:"), 0,
           "*QLX_IDC_EDIT_CHOICE_DUPLEXTYPE IDB_NUP_1_P: \"ODD\"\r\n"),
       2, "M: QLX_IDC_EDIT_CHOICE_DUPLEXTYPE: option 6217 is in neither picture block of the item\n"
          "M: QLX_IDC_EDIT_CHOICE_DUPLEXTYPE lacks the landscape options IDB_E_DUP_2_L\n"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    StatePtr state = Parse(k.text);
    ASSERT_NE(state, nullptr);
    std::string out;
    EXPECT_EQ(MdlCheckTwoBlockOptions(state.get(), "M", &out), k.count);
    EXPECT_EQ(out, k.report);
  }

  // The tool reports it and fails, as for a dropped statement.
  std::string path = ::testing::TempDir() + "mdltool_portrait." + std::to_string(getpid()) + ".vmd";
  {
    std::ofstream file(path, std::ios::binary);
    file << WithoutLines(clean, "STAPLETYPE IDB_E_STP_1_A_L:");
  }
  ToolRun run = Tool("check '" + path + "'");
  std::remove(path.c_str());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, path + ": QLX_IDC_FINISH_CHOICE_STAPLETYPE lacks the landscape options "
                            "IDB_E_STP_1_A_L\n");
}

TEST(MdlToolCheck, DumpIsACommandAndTheBareFormStillDumps) {
  std::string golden = ReadBytes(kGoldenDump);
  for (const std::string& args : {"dump '" + kSamplePath + "'", "'" + kSamplePath + "'"}) {
    ToolRun run = Tool(args);
    EXPECT_EQ(run.status, 0) << args;
    EXPECT_EQ(run.out, golden) << args;
  }
}

TEST(MdlToolCheck, OneUsageTextListsEveryCommand) {
  for (const char* args : {"", "dump", "check", "compile", "dump-cache", "--help"}) {
    ToolRun run = Tool(args, "2>&1 >/dev/null");  // the usage goes to stderr
    EXPECT_EQ(run.status, std::string(args) == "--help" ? 0 : 2) << args;
    const std::string& usage = run.out;
    for (const char* form :
         {"mdltool [--code-page N] dump MODEL-FILE...",
          "mdltool [--code-page N] check MODEL-FILE...",
          "mdltool [--code-page N] compile MODEL-FILE", "mdltool dump-cache CACHE-FILE...",
          "mdltool verify-cache CACHE-FILE..."}) {
      EXPECT_NE(usage.find(form), std::string::npos) << args << " lacks " << form;
    }
  }
}

}  // namespace
