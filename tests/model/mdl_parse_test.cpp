// The model description parser: the statement loop, the keyword table and its shortcut, the
// header keywords, failure only for want of memory or a file, and parse states that do not
// share anything.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/model/mdl_dump.h"
#include "common/model/mdl_parse.h"
#include "tests/model/mdl_test_util.h"
#include "tests/support/test_machine.h"

using mdl_test::Parse;
using mdl_test::StatePtr;

namespace {

std::u16string Version(const StatePtr& state) { return state->header->fileVersion; }

TEST(MdlParse, EmptyAndCommentOnlyFilesGiveAnEmptyState) {
  for (const char* text : {"", "*% only a comment\n# another\n\n"}) {
    StatePtr state = Parse(text);
    ASSERT_NE(state, nullptr) << text;
    EXPECT_EQ(state->header->features, nullptr);
    EXPECT_EQ(Version(state), u"");
    EXPECT_EQ(state->header->uiResDllName, nullptr);
    EXPECT_EQ(state->commandStrings, nullptr);
    EXPECT_EQ(state->judges, nullptr);
  }
}

TEST(MdlParse, FileVersion) {
  struct Case {
    const char* text;
    std::u16string version;
  } cases[] = {
      {"*FileVersion: 7.60\n", u"7.60"},
      {"*FileVersion: \"7.60\"\n", u"\"7.60\""},
      {"*FileVersion: 12345678901234567890\n", u"12345678901234"},
      {"*FileVersion: 7.50\n*FileVersion: 7.60\n", u"7.60"},
      {"*FileVersion: 7.60", u""},  // no line end: not executed, the parse still succeeds
      {"*FileVersion\n", u""},
  };
  for (const Case& c : cases) {
    StatePtr state = Parse(c.text);
    ASSERT_NE(state, nullptr) << c.text;
    EXPECT_EQ(Version(state), c.version) << c.text;
  }
}

TEST(MdlParse, TypeAndGroupNamesAreReadAndDumpedFromOneTable) {
  // Every type the parser reads by name is dumped by the same name (flags aside).
  for (const MdlNameValue* row = g_MdlUiTypeNames; row->name != nullptr; ++row) {
    if (row->value & kMdlUiFlags) continue;
    StatePtr state = Parse(std::string("*OpenUI *QLX_IDC_PRESET_CHOICE_COLOR: ") + row->name +
                           "|TypeUnknown\n");
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->header->features, nullptr) << row->name;
    EXPECT_EQ(state->header->features->uiType, row->value | kMdlUiTypeUnknown) << row->name;
    std::string dump;
    MdlDumpFeatures(state.get(), &dump);
    EXPECT_NE(dump.find(std::string("(") + row->name + ")"), std::string::npos) << dump;
  }
  EXPECT_STREQ(MdlUiTypeName(kMdlUiTypeUnknown), "other");
  // Every group the parser reads by name is dumped by the same name.
  for (const MdlNameValue* row = g_MdlCommandGroupNames; row->name != nullptr; ++row) {
    StatePtr state = Parse(std::string("*CommandGroup: ") + row->name + " { Type : FontType }\n");
    ASSERT_NE(state, nullptr);
    EXPECT_NE(*MdlCommandGroupField(state->header, row->value), nullptr) << row->name;
    std::string dump;
    MdlDumpCommands(state.get(), &dump);
    EXPECT_NE(dump.find(std::string("CommandGroup ") + row->name + "\n"), std::string::npos)
        << dump;
  }
  EXPECT_STREQ(MdlCommandGroupName(0), "?");
}

class MdlParseFile : public vrax_test::MachineTest {};

TEST_F(MdlParseFile, HeaderKeepsTheLastVersionTheShortcutTheFirst) {
  vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\m.vmd"),
                                    "*FileVersion: 7.50\r\n*FileVersion: 7.60\r\n");
  ModelParseState* state = MdlParseModelFile(u"C:\\m.vmd");
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(std::u16string(state->header->fileVersion), u"7.60");
  MdlFreeParseState(state);
  WCHAR alone[16] = {};
  MdlReadFileVersion(u"C:\\m.vmd", alone, 16);
  EXPECT_EQ(std::u16string(alone), u"7.50");
}

TEST_F(MdlParseFile, MissingFileFails) {
  EXPECT_EQ(MdlParseModelFile(u"C:\\missing.vmd"), nullptr);
  EXPECT_EQ(MdlParseModelFile(nullptr), nullptr);
}

TEST(MdlParse, DllNames) {
  StatePtr state = Parse(
      "*UIResDLLName: \"QX19R1us.DLL\"\n"
      "*ExcDepDLLName: x \"QX19E1.DLL\" \"second\"\n");
  ASSERT_NE(state, nullptr);
  ASSERT_NE(state->header->uiResDllName, nullptr);
  EXPECT_EQ(std::u16string(state->header->uiResDllName), u"QX19R1us.DLL");
  ASSERT_NE(state->header->excDepDllName, nullptr);
  EXPECT_EQ(std::u16string(state->header->excDepDllName), u"QX19E1.DLL");
  // Without a quoted name the field becomes null; the last statement counts.
  state = Parse("*UIResDLLName: \"A.DLL\"\n*UIResDLLName: name\n");
  EXPECT_EQ(state->header->uiResDllName, nullptr);
  state = Parse("*UIResDLLName: \"A.DLL\"\n*UIResDLLName: \"\"\n*UIResDLLName: \"B.DLL\"\n");
  EXPECT_EQ(std::u16string(state->header->uiResDllName), u"B.DLL");
}

TEST(MdlParse, UnknownKeywordChangesNothing) {
  std::string before = "*FileVersion: 7.60\n*UIResDLLName: \"A.DLL\"\n";
  std::string after = "*FileVersion: 7.60\n*NoSuchKeyword x: \"B\"\n*fileversion: 9\n"
                      "*UIResDLLName: \"A.DLL\"\n";
  std::string dumpBefore, dumpAfter;
  MdlDumpModel(Parse(before).get(), &dumpBefore);
  MdlDumpModel(Parse(after).get(), &dumpAfter);
  EXPECT_EQ(dumpBefore, dumpAfter);
}

// Builds a statement by hand for MdlDispatchStatement.
struct HandStatement {
  MdlStatement* s = MdlNewStatement();
  HandStatement(const char* keyword, const char* option1, const char* value) {
    MdlSetBufferText(&s->keyword, keyword);
    MdlSetBufferText(&s->option1, option1);
    MdlSetBufferText(&s->value, value);
  }
  ~HandStatement() { MdlFreeStatement(s); }
};

// Every keyword finds its own row; texts that share a keyword's first byte and length, or are
// one byte short or long, find none.
TEST(MdlParse, KeywordLookupFindsEachRowAndNothingElse) {
  for (int32_t i = 0; i < kMdlKeywordCount; ++i) {
    std::string keyword = g_MdlKeywordTable[i].keyword;
    EXPECT_EQ(MdlFindKeywordRow(keyword.c_str()), i) << keyword;
    std::string changed = keyword;
    changed.back() = static_cast<char>(changed.back() ^ 0x20);
    EXPECT_EQ(MdlFindKeywordRow(changed.c_str()), -1) << changed;
    EXPECT_EQ(MdlFindKeywordRow(keyword.substr(0, keyword.size() - 1).c_str()), -1) << keyword;
    EXPECT_EQ(MdlFindKeywordRow((keyword + "s").c_str()), -1) << keyword;
  }
  EXPECT_EQ(MdlFindKeywordRow(""), -1);
  EXPECT_EQ(MdlFindKeywordRow(nullptr), -1);
}

TEST(MdlParse, KeywordShortcutFollowsTheLastRow) {
  ModelParseState* state = MdlNewParseState(nullptr);
  ASSERT_NE(state, nullptr);
  HandStatement judge1("Judge", "3=Duplex", "QLX_vdmOSKind == 2");
  HandStatement judge2("Judge", "4", "Duplex && QLX_vdmOSKind");
  HandStatement version("FileVersion", "", "7.60");
  HandStatement unknown("Nothing", "", "x");
  EXPECT_EQ(MdlDispatchStatement(state, judge1.s), kMdlReadOk);
  EXPECT_EQ(state->lastKeyword, 15u);
  EXPECT_EQ(MdlDispatchStatement(state, judge2.s), kMdlReadOk);  // through the shortcut
  EXPECT_EQ(state->lastKeyword, 15u);
  EXPECT_EQ(MdlDispatchStatement(state, version.s), kMdlReadOk);  // full search
  EXPECT_EQ(state->lastKeyword, 1u);
  EXPECT_EQ(MdlDispatchStatement(state, unknown.s), kMdlReadBad);
  EXPECT_EQ(state->lastKeyword, 0u);
  ASSERT_NE(state->judges, nullptr);
  ASSERT_NE(state->judges->next, nullptr);
  EXPECT_EQ(state->judges->next->number, 4);
  EXPECT_EQ(std::u16string(state->header->fileVersion), u"7.60");
  MdlFreeParseState(state);
}

TEST(MdlParse, FileEndingInsideABraceKeepsWhatCameBefore) {
  StatePtr state = Parse(
      "*FileVersion: 1\n"
      "*CommandGroup: JobStart {\n Type : FontType\n");
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(Version(state), u"1");
  EXPECT_EQ(state->header->jobStart, nullptr);
}

TEST(MdlParse, SlotIndexLayout) {
  struct Case {
    uint32_t itemId;
    int32_t index;
  } cases[] = {{0, -1},    {1, 0},       {8, 7},       {696, 695},     {697, 1130},
               {1542, 1975}, {1543, -1}, {10000, -1},  {10001, 696},   {10434, 1129},
               {10435, -1}, {0xFFFFFFFF, -1}};
  for (const Case& c : cases) EXPECT_EQ(MdlFeatureSlotIndex(c.itemId), c.index) << c.itemId;
  // The slot of id n lies where the image layout puts it.
  EXPECT_EQ(offsetof(ModelImageHeader, slots) + 8 * size_t(MdlFeatureSlotIndex(8)), 40u + 8 * 8);
  EXPECT_EQ(offsetof(ModelImageHeader, slots) + 8 * size_t(MdlFeatureSlotIndex(10001)), 5616u);
  EXPECT_EQ(offsetof(ModelImageHeader, slots) + 8 * size_t(MdlFeatureSlotIndex(697)), 9088u);
}

// A model that touches every handler of this subsystem, for the memory tests below.
const char kRichModel[] =
    "*FileVersion: 7.60\n"
    "*UIResDLLName: \"QX19R1us.DLL\"\n"
    "*OpenUI *QLX_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n"
    "*QLX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPER_A4: \"A4\"\n"
    "*QLX_IDC_PRESET_CHOICE_PAPERSIZE: IDList { {IDS_PAPER_A3 \"A3\"} IDS_PAPER_LETTER }\n"
    "*DefaultQLX_IDC_PRESET_CHOICE_PAPERSIZE: IDS_PAPER_A3\n"
    "*PageMMValue x IDS_PAPER_A4: \"2100 2970\"\n"
    "*PageValue x IDS_PAPER_A4: DMRESO_600 IDC_ORIENTATION_PORTRAIT \"1 2 3 4 5 6\"\n"
    "*OptionCommand: { \"@PJL SET PAPER=\" \"<0D0A>\" }\n"
    "*CloseUI: *QLX_IDC_PRESET_CHOICE_PAPERSIZE\n"
    "*OpenUI *QLX_IDC_PRESET_CHOICE_PAPERSIZE 2: PickPage\n"
    "*OptionCommand: { \"variant\" }\n"
    "*CloseUI: *QLX_IDC_PRESET_CHOICE_PAPERSIZE\n"
    "*OpenUI *QLX_IDC_PRESET_CHOICE_DEFAULTSOURCE: PickSlot\n"
    "*QLX_IDC_PRESET_CHOICE_DEFAULTSOURCE: IDList { IDS_BIN_TRAY1 IDS_BIN_TRAY2 }\n"
    "*SlotPaper x IDS_BIN_TRAY1: { IDS_PAPER_A4 IDS_PAPER_A3 }\n"
    "*CloseUI: *QLX_IDC_PRESET_CHOICE_DEFAULTSOURCE\n"
    "*OpenUI *QLX_IDC_PRESET_CHOICE_COLOR: Boolean\n"
    "*QLX_IDC_PRESET_CHOICE_COLOR True: \"Colour\"\n"
    "*QLX_IDC_PRESET_CHOICE_COLOR False: \"Mono\"\n"
    "*DefaultQLX_IDC_PRESET_CHOICE_COLOR: True\n"
    "*CloseUI: *QLX_IDC_PRESET_CHOICE_COLOR\n"
    "*OpenUI *QLX_IDC_PRESET_EDIT_COPIES: Numeric\n"
    "*NumericValue: 12 \"3 1 1 999 1 10\"\n"
    "*CloseUI: *QLX_IDC_PRESET_EDIT_COPIES\n"
    "*OpenUI *QLX_IDC_BASIC_EDIT_NAME: String\n"
    "*StringValue: 31 ASCII |Password\n"
    "*CloseUI: *QLX_IDC_BASIC_EDIT_NAME\n"
    "*OpenUI *QLX_IDC_EDIT_CHOICE_STAMP: FontTbl\n"
    "*QLX_IDC_EDIT_CHOICE_STAMP IDS_PAPER_A4: \"t\"\n"
    "*TTFS x IDS_PAPER_A4: IDList { {\"Arial\" \"Helvetica\"} {\"Times New Roman\" \"Times\"} }\n"
    "*CloseUI: *QLX_IDC_EDIT_CHOICE_STAMP\n"
    "*OpenUI *QLX_IDC_PRESET_CHOICE_OUTPAPERSIZE: Identity *QLX_IDC_PRESET_CHOICE_PAPERSIZE\n"
    "*CloseUI: *QLX_IDC_PRESET_CHOICE_OUTPAPERSIZE\n"
    "*CommandString 1: \"<1B>%%-12345X@PJL<0D0A>\"\n"
    "*CommandString 2: \"@PJL ENTER LANGUAGE=VRAX<0D0A>\"\n"
    "*Judge 3=Duplex: QLX_vdmOSKind == 2\n"
    "*CommandGroup: JobStart {\n"
    "  Type : StringType 1\n"
    "  Command : Duplex { Type : GroupType QLX_IDC_PRESET_CHOICE_PAPERSIZE 2\n }\n"
    "  ElseIf : Judge3 { Type : FontType }\n"
    "  Else { Type : StringType 2 }\n"
    "}\n"
    "*DeviceFonts: IDList { {\"Courier\" 1} {\"Letter Gothic\" 2} }\n"
    "*FontCartridge: IDList { {\"Cart\" 7} }\n";

TEST(MdlParse, RichModelParses) {
  StatePtr state = Parse(kRichModel);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(mdl_test::CountFeatures(state), 8);
  EXPECT_NE(state->header->jobStart, nullptr);
  EXPECT_EQ(state->header->deviceFontCount, 2);
}

// Memory running out anywhere: the parse either fails (null, nothing kept) or drops what it
// could not build; it never crashes and never leaks (the asan build checks).
TEST(MdlParse, OutOfMemoryAtEveryAllocation) {
  std::string full;
  MdlDumpModel(Parse(kRichModel).get(), &full);
  int failures = 0;
  int32_t budget = 0;
  for (; budget < 5000; ++budget) {
    MdlTestFailAllocAfter(budget);
    StatePtr state = Parse(kRichModel);
    MdlTestFailAllocAfter(-1);
    if (state == nullptr) {
      ++failures;
      continue;
    }
    std::string text;
    MdlDumpModel(state.get(), &text);
    if (text == full) break;  // every allocation was granted
  }
  EXPECT_LT(budget, 5000);
  EXPECT_GT(failures, 0);
}

// Block names live in each parse state: a name defined by one parse is unknown to the next,
// and two parses running at once do not disturb each other.
TEST(MdlParse, ParsesShareNoNames) {
  StatePtr first = Parse("*Judge 3=Duplex: QLX_vdmOSKind == 2\n");
  ASSERT_NE(first, nullptr);
  StatePtr second = Parse(
      "*CommandGroup: JobStart { Command : Duplex { Type : FontType } }\n");
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second->header->jobStart, nullptr);
  const CommandGroupNode* node = second->header->jobStart->trueList;
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->branch->judge, 0u);  // "Duplex" means nothing here

  ModelParseState* a = MdlNewParseState(nullptr);
  ModelParseState* b = MdlNewParseState(nullptr);
  MdlBeginNameLists(a);
  MdlBeginNameLists(b);
  MdlRegisterBlockName(a, "Duplex", 3, kMdlBlockJudge);
  EXPECT_EQ(MdlLookupBlockName(a, "Duplex", kMdlBlockJudge), 3);
  EXPECT_EQ(MdlLookupBlockName(b, "Duplex", kMdlBlockJudge), 0);
  MdlFreeParseState(a);
  MdlFreeParseState(b);
}

// A file parse takes its small records from the state's arena; records a caller adds later
// are the C library's. Freeing the state gives back each kind its own way (the asan build sees
// a wrong free or a leak), and a block freed while the arena is in use stays with it.
TEST(MdlParse, StateHoldsArenaAndLibraryRecords) {
  StatePtr state = Parse("*Judge 3=Duplex: QLX_vdmOSKind == 2\n*UIResDLLName: \"A.DLL\"\n");
  ASSERT_NE(state, nullptr);
  ASSERT_NE(state->arena, nullptr);
  ASSERT_NE(state->judges, nullptr);
  EXPECT_TRUE(MdlArenaHolds(state->arena, state->judges));
  EXPECT_TRUE(MdlArenaHolds(state->arena, state->header->uiResDllName));

  auto* added = static_cast<CommandStringEntry*>(MdlAllocZeroed(sizeof(CommandStringEntry)));
  ASSERT_NE(added, nullptr);
  EXPECT_FALSE(MdlArenaHolds(state->arena, added));
  added->text = MdlDupString("@PJL");
  added->number = 9;
  state->commandStrings = added;
  WCHAR* name = static_cast<WCHAR*>(MdlAllocZeroed(4 * sizeof(WCHAR)));
  ASSERT_NE(name, nullptr);
  MdlArena* outer = MdlUseArena(state->arena);
  MdlFree(state->header->uiResDllName);  // the arena's: stays with it
  MdlUseArena(outer);
  state->header->uiResDllName = name;
  state.reset();
}

// MdlFree remembers the chunk of the last arena block it passed over: blocks of several
// chunks freed in any order stay with the arena, and a block of the C library freed between
// them is still given back (the asan build sees a wrong free or a leak).
TEST(MdlParse, FreeTellsArenaBlocksOfEveryChunk) {
  MdlArena* arena = MdlNewArena();
  ASSERT_NE(arena, nullptr);
  MdlArena* outer = MdlUseArena(arena);
  std::vector<void*> blocks;
  for (int i = 0; i < 400; ++i) {  // 400 KB: the arena takes several chunks
    blocks.push_back(MdlAllocZeroed(kMdlArenaBlockLimit));
    ASSERT_NE(blocks.back(), nullptr);
  }
  for (size_t i = 0; i < blocks.size(); i += 2) MdlFree(blocks[i]);  // oldest chunk first
  for (size_t i = blocks.size() - 1; i < blocks.size(); i -= 2) {     // newest chunk first
    MdlFree(blocks[i]);
    void* library = MdlAllocZeroed(kMdlArenaBlockLimit + 1);
    ASSERT_NE(library, nullptr);
    EXPECT_FALSE(MdlArenaHolds(arena, library));
    MdlFree(library);
  }
  for (void* block : blocks) EXPECT_TRUE(MdlArenaHolds(arena, block));
  MdlUseArena(outer);
  MdlFreeArena(arena);
}

TEST(MdlParse, ConcurrentParsesGiveTheSameDump) {
  std::string expected;
  MdlDumpModel(Parse(kRichModel).get(), &expected);
  std::atomic<int> mismatches{0};
  std::thread threads[4];
  for (std::thread& thread : threads) {
    thread = std::thread([&] {
      for (int round = 0; round < 20; ++round) {
        std::string text;
        MdlDumpModel(Parse(kRichModel).get(), &text);
        if (text != expected) mismatches++;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
