// The job header and command-string expander: the walk over hand-made command groups, the
// generated lines (scaled numbers, fonts, chapters, log file), the cleaning of outside texts,
// the failures, and the two calls of the record writer giving the same bytes.
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/model/mdl_fonts.h"
#include "common/store/env_memory.h"
#include "common/store/env_lang.h"
#include "common/store/env_prndata.h"
#include "gr64/gr_cmdstring.h"
#include "gr64/gr_escape.h"
#include "gr64/gr_stream.h"
#include "tests/model/mdl_eval_fixture.h"
#include "tests/model/mdl_test_util.h"
#include "tests/render/render_fixture.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/memory.h"
#include "vxp/machine.h"

namespace vrax_render_test {
namespace {

using eval_test::ModelContext;

// Result of one measure-and-write pair. measured and written hold the return values (negative
// means failure), while the byte counts arrive separately through the length pointers.
struct Expanded {
  int32_t measured = 0;
  int32_t written = 0;
  uint32_t measured_length = 0;
  uint32_t written_length = 0;
  std::string text;
};

// The two calls as the record writer makes them.
Expanded Expand(DriverContext* ctx, GrTextGenerator gen) {
  Expanded e;
  e.measured = gen(ctx, 0, nullptr, &e.measured_length);
  // After a failed measuring call no write is tried, so written stays 0 and text stays empty. A
  // test for failure therefore has to look at measured.
  if (e.measured < 0) return e;
  // The 16 extra bytes keep the buffer non-empty when the measured length is 0, so data() still
  // points at real storage. The generator is told only the measured length, not the larger size.
  std::vector<char> buffer(e.measured_length + 16, '\x55');
  e.written = gen(ctx, e.measured_length, buffer.data(), &e.written_length);
  // The cap means text can never show more bytes than were measured. A writing call that reports a
  // different length is caught only by comparing written_length with measured_length.
  e.text.assign(buffer.data(), std::min(e.written_length, e.measured_length));
  return e;
}

// A model whose JobStart is the given node lines, plus the features of `features`.
std::vector<std::string> Model(const std::string& features, const std::string& nodes) {
  // Every model gets the same two literals, ESC A as string 1 and B CR LF as string 2, and the
  // condition Never. The tests count on Never being false: they leave the duplex item alone or set
  // it to 0 or 1, not 7.
  return {"*FileVersion: 7.60", features, "*CommandString 1: \"<1B>A\"",
          "*CommandString 2: \"B<0D><0A>\"", "*Judge 1=Never: QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX == 7",
          "*CommandGroup: JobStart {", nodes, "}"};
}

std::unique_ptr<ModelContext> Context(const std::vector<std::string>& parts) {
  std::string text;
  // Each part ends in CR LF, so an empty features string simply becomes a blank line in the model
  // text.
  for (const std::string& p : parts) text += p + "\r\n";
  return std::make_unique<ModelContext>(eval_test::WholeText{text});
}

// Numeric feature whose option command holds a prefix and a suffix for the number. The seventh and
// eighth figures of NumericValue are the multiplier and the divisor, both 1 here, so they leave
// the value unchanged.
constexpr const char* kMarginFeature =
    "*OpenUI *QLX_IDC_EDIT_EDIT_MARGINODD: Numeric\r\n"
    "*NumericValue: 0 \"0 1 1 999 1 10 1 1\"\r\n"
    "*OptionCommand: { \"@PJL SET MARGIN=\" \"<0D><0A>\" }\r\n"
    "*CloseUI: *QLX_IDC_EDIT_EDIT_MARGINODD";

TEST(GrCmdString, LiteralsAndAFalseBranchWithoutElse) {
  // The literal stands before the branch and string 2 only inside it. Since Never is false and
  // there is no else part, just the two bytes of string 1 may come out.
  auto m = Context(Model("", "  Type : StringType 1\r\n  Command : Never {\r\n    Type : StringType 2\r\n  }"));
  Expanded e = Expand(&m->ctx, GrExpandJobStart);
  // Literals keep the walk's result: measuring answers 1 because a byte was counted.
  EXPECT_EQ(e.measured, 1);
  // The writing call answers 0 for the same literal that made measuring answer 1. The number of
  // bytes must be taken from the length, not from the return value.
  EXPECT_EQ(e.written, 0);
  // The literal is split because a hex escape takes in every hex digit that follows; unsplit, the
  // A would be read as part of the escape.
  EXPECT_EQ(e.text, "\x1B" "A");
  EXPECT_EQ(e.written_length, e.measured_length);

  auto empty = Context(Model("", "  Command : Never {\r\n    Type : StringType 2\r\n  }"));
  e = Expand(&empty->ctx, GrExpandJobStart);
  EXPECT_EQ(e.measured, 0);
  EXPECT_EQ(e.measured_length, 0u);
  // No group at all, or no model: an empty group.
  EXPECT_EQ(Expand(&empty->ctx, GrExpandPageStart).measured_length, 0u);
  // A context built without model text stands for the case of no model: expansion answers 0, not a
  // failure.
  ModelContext none;
  EXPECT_EQ(Expand(&none.ctx, GrExpandJobStart).measured, 0);
}

TEST(GrCmdString, ScaledMarginsAndShiftDirections) {
  const std::string shift_x =
      "*OpenUI *QLX_IDC_EDIT_EDIT_SHIFTMARGINX: Numeric\r\n*NumericValue: 0 \"0 1 1 999 1 10 1 1\"\r\n"
      "*OptionCommand: { \"X=\" \";\" }\r\n*CloseUI: *QLX_IDC_EDIT_EDIT_SHIFTMARGINX\r\n"
      "*OpenUI *QLX_IDC_MARGIN_EDIT_SHIFTMARGINY: Numeric\r\n*NumericValue: 0 \"0 1 1 999 1 10 1 1\"\r\n"
      "*OptionCommand: { \"Y=\" \";\" }\r\n*CloseUI: *QLX_IDC_MARGIN_EDIT_SHIFTMARGINY";
  // All three nodes sit in one group, so a single expansion shows that the shift direction changes
  // the signs of X and Y but leaves the margin alone.
  auto m = Context(Model(std::string(kMarginFeature) + "\r\n" + shift_x,
                         "  Type : GroupType QLX_IDC_EDIT_EDIT_MARGINODD\r\n"
                         "  Type : GroupType QLX_IDC_EDIT_EDIT_SHIFTMARGINX\r\n"
                         "  Type : GroupType QLX_IDC_MARGIN_EDIT_SHIFTMARGINY"));
  m->Set(kItmId_vdmMarginOdd, 600);
  m->Set(kItmId_vdmShiftMarginX, 600);
  m->Set(kItmId_vdmShiftMarginY, 600);
  struct Case {
    uint64_t resolution;
    uint64_t direction;
    const char* expected;
  };
  // The stored 600 is scaled by resolution / 1200: 600 * 600 / 1200 = 300, and at 1200 it stays
  // 600. Direction 1 keeps both signs, 2 negates X, 3 negates Y and 4 negates both.
  const Case cases[] = {
      {600, 1, "@PJL SET MARGIN=300\r\nX=300;Y=300;"},
      {1200, 1, "@PJL SET MARGIN=600\r\nX=600;Y=600;"},
      {600, 2, "@PJL SET MARGIN=300\r\nX=-300;Y=300;"},
      {600, 3, "@PJL SET MARGIN=300\r\nX=300;Y=-300;"},
      {600, 4, "@PJL SET MARGIN=300\r\nX=-300;Y=-300;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The context is reused for all cases, so resolution and direction are both set again each
    // round and nothing carries over from the case before.
    m->Set(kItmId_vdmDstResolutionW, c.resolution);
    m->Set(kItmId_vdmShiftDir, c.direction);
    EXPECT_EQ(Expand(&m->ctx, GrExpandJobStart).text, c.expected);
  }
}

TEST(GrCmdString, ZeroMultiplierOrDivisorWritesNothingForThatNodeOnly) {
  // The first string has 0 as its multiplier, the second has 0 as its divisor. The other six
  // figures are the same in both.
  for (const char* numbers : {"0 1 1 999 1 10 0 1", "0 1 1 999 1 10 1 0"}) {
    SCOPED_TRACE(numbers);
    std::string features = std::string("*OpenUI *QLX_IDC_PRESET_EDIT_COPIES: Numeric\r\n*NumericValue: 0 \"") +
                           numbers +
                           "\"\r\n*OptionCommand: { \"C=\" }\r\n*CloseUI: *QLX_IDC_PRESET_EDIT_COPIES\r\n" +
                           kMarginFeature;
    // The copies node comes first, followed by a healthy margin node and a literal. Their output
    // proves that the walk went on after the node that wrote nothing.
    auto m = Context(Model(features,
                           "  Type : GroupType QLX_IDC_PRESET_EDIT_COPIES\r\n"
                           "  Type : GroupType QLX_IDC_EDIT_EDIT_MARGINODD\r\n  Type : StringType 2"));
    m->Set(kItmId_dmCopies, 5);
    m->Set(kItmId_vdmMarginOdd, 600);
    m->Set(kItmId_vdmDstResolutionW, 600);
    Expanded e = Expand(&m->ctx, GrExpandJobStart);
    EXPECT_GE(e.written, 0);
    // Even the prefix C= is absent: a node without a usable number drops its whole text, not just
    // the digits.
    EXPECT_EQ(e.text, "@PJL SET MARGIN=300\r\nB\r\n");
  }
}

// Device fonts handed in as the settings' font buffer.
void SetDeviceFonts(ModelContext& m, const std::vector<std::pair<uint32_t, std::u16string>>& fonts) {
  // One zeroed entry more than the list needs is allocated, so the block ends in an empty entry
  // and is not of size zero for an empty list.
  auto* block = static_cast<DeviceFontEntry*>(
      EnvAllocZeroed(static_cast<int32_t>(sizeof(DeviceFontEntry) * (fonts.size() + 1))));
  for (size_t k = 0; k < fonts.size(); ++k) {
    block[k].fontId = fonts[k].first;
    // Only the characters are copied, two bytes each; the zeroed block supplies the terminator.
    // Names given here must therefore be shorter than the name field.
    std::memcpy(block[k].name, fonts[k].second.c_str(), 2 * fonts[k].second.size());
  }
  // The item carries a handle to the attached block, not its address. The count goes into a
  // separate item and leaves out the spare entry.
  uint32_t handle = ItmAttachFontBuffer(&m.ctx, block);
  ASSERT_NE(handle, 0u);
  m.Set(kItmId_vdmDeviceFont, handle);
  m.Set(kItmId_vdmDeviceFontNum, fonts.size());
}

TEST(GrCmdString, DeviceFontLine) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, std::u16string>> fonts;
    const char* expected;
  };
  // Fonts are written as id+name joined by a slash. An empty list gives no line at all, whereas a
  // list in which no font qualifies still gives the line with a single quote. The id 0x1FFFF is
  // left out like 0xFFFF. In the last case the quote, CR and LF of the name each turn into one
  // space.
  const Case cases[] = {
      {"skips 0xFFFF", {{1, u"Courier"}, {0xFFFF, u"X"}, {3, u"Times"}},
       "@PJL SET DEVFONTID = \"1+Courier/3+Times\" \r\n"},
      // The opening quote itself is replaced by the closing one.
      {"none qualifies", {{0xFFFF, u"A"}, {0x1FFFF, u"B"}}, "@PJL SET DEVFONTID = \" \r\n"},
      {"none", {}, ""},
      {"a name cannot break the line", {{7, u"A\"B\r\n@PJL"}}, "@PJL SET DEVFONTID = \"7+A B  @PJL\" \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = Context(Model("", "  Type : FontType"));
    SetDeviceFonts(*m, c.fonts);
    EXPECT_EQ(Expand(&m->ctx, GrExpandJobStart).text, c.expected);
    ItmFreeAllFontBuffers(&m->ctx);  // the test context does not own a font table
  }
}

TEST(GrCmdString, StringItemTextIsCleanedModelTextsAreNot) {
  auto m = Context(Model("*OpenUI *QLX_IDC_INIT_EDIT_USERID: String\r\n*StringValue: 8 ASCII\r\n"
                         "*OptionCommand: { \"@PJL SET USERID=%\"\" \"%\"<0D><0A>\" }\r\n"
                         "*CloseUI: *QLX_IDC_INIT_EDIT_USERID",
                         "  Type : GroupType QLX_IDC_INIT_EDIT_USERID"));
  // The user's quote, CR and LF become spaces, so a"b CR LF c is written as a b, two spaces, c.
  // The quotes and the line end that come from the model's own command survive.
  m->SetText(kItmId_vdmUserID, u"a\"b\r\nc");
  EXPECT_EQ(Expand(&m->ctx, GrExpandJobStart).text, "@PJL SET USERID=\"a b  c\"\r\n");
  m->SetText(kItmId_vdmUserID, u"");
  // An empty text suppresses the model's prefix and suffix too, so no USERID line with empty
  // quotes is sent.
  EXPECT_EQ(Expand(&m->ctx, GrExpandJobStart).text, "");
}

TEST(GrCmdString, CleaningReplacesControlBytesQuoteAndDelete) {
  // The four bytes 01, 1F, 22 and 7F become four spaces, while 80 and FE stay because they may
  // belong to multi-byte characters. The literal is split before b, which is itself a hex digit.
  // Each byte is replaced in place, so the length does not change.
  std::string text = "a\x01\x1F\"\x7F" "b\x80\xFE";
  GrPjlCleanText(text.data(), text.size());
  EXPECT_EQ(text, "a    b\x80\xFE");
}

TEST(GrCmdString, FailuresEndTheWalk) {
  // A GroupType node whose UI item has no feature.
  auto m = Context(Model("", "  Type : StringType 1\r\n  Type : GroupType QLX_IDC_EDIT_EDIT_MARGINODD"));
  uint32_t length = 99;
  // The literal ahead of the bad node has already been walked by then, yet the whole call answers
  // -1. Callers must not use the length after a negative result.
  EXPECT_EQ(GrExpandJobStart(&m->ctx, 0, nullptr, &length), -1);

  // A node of an unknown kind (hand-built list).
  struct {
    // These members imitate a string node as it lies in the model image: head, byte count, text
    // address. Links are addresses held in 64-bit integers, so the order and size of the members
    // matter.
    ImgCommandHead literal;
    uint64_t length;
    uint64_t text;
    ImgCommandHead unknown;
  } nodes{};
  static const char kText[] = "ok";
  nodes.literal = {reinterpret_cast<uint64_t>(&nodes.unknown), kMdlCmdStringType};
  // The size is 3 because it includes the terminating zero. The sink's count of 2 further down
  // shows that this zero is not part of the output.
  nodes.length = sizeof(kText);
  nodes.text = reinterpret_cast<uint64_t>(kText);
  nodes.unknown = {0, 5};
  std::string out;
  GrTextSink sink{&out, 0, false};
  EXPECT_EQ(GrExpandNodes(&m->ctx, &nodes.literal, &sink), -1);
  // With the link to the unknown node cut, the same literal succeeds. This shows that the failure
  // came from the unknown node and not from the hand-made string node.
  nodes.literal.next = 0;
  GrTextSink again{&out, 0, false};
  EXPECT_EQ(GrExpandNodes(&m->ctx, &nodes.literal, &again), 0);
  EXPECT_EQ(again.count, 2u);

  // A branch nested into itself (a damaged image) stops at the depth limit.
  struct {
    ImgBranch branch;
    ImgNestedNode nested;
  } loop{};
  // The branch leads to a nested node whose branch is the same one again, so only the depth limit
  // can end this walk.
  loop.branch = {0, reinterpret_cast<uint64_t>(&loop.nested), 0};
  loop.nested.head = {0, kMdlCmdNested};
  loop.nested.branch = reinterpret_cast<uint64_t>(&loop.branch);
  // A sink without a string to append to is enough here, since only the return value is checked.
  GrTextSink counting{};
  EXPECT_EQ(GrExpandBranch(&m->ctx, &loop.branch, &counting), -1);
}

TEST(GrCmdString, ChapterLines) {
  auto m = Context(Model(
      "*OpenUI *QLX_IDC_CVRMARK_CHOICE_CHAPTER: Boolean\r\n*DefaultQLX_IDC_CVRMARK_CHOICE_CHAPTER: False\r\n"
      "*QLX_IDC_CVRMARK_CHOICE_CHAPTER True: \"CH=ON<0D><0A>\"\r\n"
      "*QLX_IDC_CVRMARK_CHOICE_CHAPTER False: \"CH=OFF<0D><0A>\"\r\n"
      "*CloseUI: *QLX_IDC_CVRMARK_CHOICE_CHAPTER\r\n"
      "*OpenUI *QLX_IDC_CHAPTER_CHOICE_TRAY: PickOne\r\n"
      "*QLX_IDC_CHAPTER_CHOICE_TRAY IDS_BIN_TRAY2: \"TRAY2\"\r\n"
      "*QLX_IDC_CHAPTER_CHOICE_TRAY IDS_BIN_MANUAL: \"BYPASS\"\r\n"
      "*CloseUI: *QLX_IDC_CHAPTER_CHOICE_TRAY",
      "  Type : GroupType QLX_IDC_CVRMARK_CHOICE_CHAPTER"));
  // Chapter entries hold stored tray values, while the model's options are known by their shown
  // ids. The row of the tray item is needed to map the two options back.
  SettingItem* tray_row = ItmFindById(&m->ctx, kItmId_wdmChapterTray);
  ASSERT_NE(tray_row, nullptr);
  // The stored tray values whose shown values are the two options.
  uint64_t tray2 = ItmMapToStoredValue(&m->ctx, tray_row, mdl_test::OptionId("IDS_BIN_TRAY2"));
  uint64_t bypass = ItmMapToStoredValue(&m->ctx, tray_row, mdl_test::OptionId("IDS_BIN_MANUAL"));
  // The context's array is a block of wdmChapterMax + 1 entries, as the store makes it.
  m->Set(kItmId_wdmChapterMax, 3);
  // Four entries are wdmChapterMax (3) plus one, and GPTR returns them zeroed. The block has to be
  // released with GlobalFree, as is done at the end of the test.
  auto* chapters = static_cast<ChapterEntry*>(GlobalAlloc(GPTR, 4 * sizeof(ChapterEntry)));
  ASSERT_NE(chapters, nullptr);
  // The first two chapters share a tray, so they yield one CHAPTERPRINTTRAY1 entry that both refer
  // to, and the third chapter's tray becomes number 2. The flag 1 gives COPY for chapter 1, and 0
  // gives BLANK for chapter 2.
  chapters[0] = {1, static_cast<uint16_t>(tray2), 0, 1, {}};
  chapters[1] = {5, static_cast<uint16_t>(tray2), 0, 0, {}};
  chapters[2] = {9, static_cast<uint16_t>(bypass), 3, 0, {}};
  // Eight bytes are the four characters 9-12, and the cleared rest of the field ends the text. The
  // output splits it into PAGESTART3 = 9 and PAGEEND3 = 12.
  std::memcpy(chapters[2].rangeText, u"9-12", 8);
  m->ctx.work->chapters = chapters;
  m->Set(kItmId_wdmChapterNum, 3);
  m->Set(kItmId_wdmChapterTrayMax, 8);
  m->Set(kItmId_vdmFuncSelectDuplex, 0);
  m->Set(kItmId_vdmFuncSelectChapter, 0);
  // The chapters are already in place, but while the chapter function is off only the option's own
  // text is written.
  EXPECT_EQ(Expand(&m->ctx, GrExpandJobStart).text, "CH=OFF\r\n");
  m->Set(kItmId_vdmFuncSelectChapter, 1);
  EXPECT_EQ(Expand(&m->ctx, GrExpandJobStart).text,
            "CH=ON\r\n"
            "@PJL SET CHAPTERPRINTTRAY1 = TRAY2 \r\n"
            "@PJL SET CHAPTERPRINTDUPLEX1 = OFF \r\n"
            "@PJL SET CHAPTERPRINTTRAY2 = BYPASS \r\n"
            "@PJL SET CHAPTERPRINTDUPLEX2 = OFF \r\n"
            "@PJL SET CHAPTERPAGENUMBER1 = 1 \r\n"
            "@PJL SET CHAPTERPAGE1 = COPY \r\n"
            "@PJL SET CHAPTERPAGETRAY1 = CHAPTERPRINTTRAY1 \r\n"
            "@PJL SET CHAPTERPAGENUMBER2 = 5 \r\n"
            "@PJL SET CHAPTERPAGE2 = BLANK \r\n"
            "@PJL SET CHAPTERPAGETRAY2 = CHAPTERPRINTTRAY1 \r\n"
            "@PJL SET CHAPTERPAGESTART3 = 9 \r\n"
            "@PJL SET CHAPTERPAGEEND3 = 12 \r\n"
            "@PJL SET CHAPTERPAGETRAY3 = CHAPTERPRINTTRAY2 \r\n");
  // Duplex on: only the tray whose print flag is 1 prints both sides.
  m->Set(kItmId_vdmFuncSelectDuplex, 1);
  // Only the two duplex lines depend on this switch, so the test searches for them and does not
  // compare the whole text again. Tray 1 has a chapter with flag 1, while the only chapter of tray
  // 2 has flag 0.
  std::string text = Expand(&m->ctx, GrExpandJobStart).text;
  EXPECT_NE(text.find("CHAPTERPRINTDUPLEX1 = ON "), std::string::npos);
  EXPECT_NE(text.find("CHAPTERPRINTDUPLEX2 = OFF "), std::string::npos);
  // The array was put into the context by hand, so it is freed by hand and the pointer cleared,
  // leaving no stale address for the context's own cleanup.
  GlobalFree(m->ctx.work->chapters);
  m->ctx.work->chapters = nullptr;
}

// ---- On the sample printer's renderer context ----

class CmdStringPrinterTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // Clock and time zone are fixed before the PDEV is made, so texts that contain the time do not
    // depend on the host.
    ASSERT_TRUE(VxpSetMachineValue("FixedTime", "2026-12-14 10:20:30"));
    ASSERT_TRUE(VxpSetMachineValue("TimeZoneBias", "0"));
    pdev_ = EnablePdev();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use pdev_ and
    // ctx_ without checking them.
    ASSERT_NE(pdev_, nullptr);
    ctx_ = pdev_->context;
  }
  void TearDown() override {
    VxpSetMachineValue("FixedTime", "");
    RenderTest::TearDown();
  }
  GrPdev* pdev_ = nullptr;
  // Taken from pdev_, so it must be read again whenever pdev_ is replaced.
  DriverContext* ctx_ = nullptr;
};

TEST_F(CmdStringPrinterTest, LogFileAndItsDriverName) {
  static const WCHAR kLog[] = u"C:\\log\\job.txt";
  // The size is in bytes and includes the terminating zero of the UTF-16 path.
  ASSERT_TRUE(EnvSetPrinterDataString(printer_, kLog, sizeof(kLog), u"LogFileName"));
  auto m = Context(Model("*OpenUI *QLX_DriverFileName: String\r\n*StringValue: 8 ASCII\r\n"
                         "*OptionCommand: { \"[\" \"]\" }\r\n*CloseUI: *QLX_DriverFileName",
                         "  Type : GroupType QLX_DriverFileName"));
  // The context only borrows the fixture's printer handle. It is taken back at the end, before the
  // context is destroyed.
  m->ctx.printer = printer_;
  // The directory and base name of the log file are kept and only the extension changes: job.txt
  // becomes job.DLL.
  EXPECT_EQ(Expand(&m->ctx, GrExpandJobStart).text, "[C:\\log\\job.DLL]");
  m->ctx.printer = nullptr;
}

// The page form takes the localized text of the override row whose key is the option's id.
// No option name of the item tables carries a key of the override table (731, 733, 735), so
// the model's second option is given key 733 in the built image, and the item's value map
// shows stored 1 as 733.
TEST_F(CmdStringPrinterTest, PageFormTakesTheOverrideTextOfItsOptionsKey) {
  // The driver's resource module with the string of key 733's row, holding bytes that
  // would end the job-header line.
  std::string strings = vrax_test::TestMachine::ReadFile(std::string(VRAX_SOURCE_DIR) +
                                                         "/data/strings_us.res");
  // The shipped text of that row goes first: a module holds one string per id.
  const size_t shipped = strings.find("STRING 15001 ");
  if (shipped != std::string::npos)
    strings.erase(shipped, strings.find('\n', shipped) + 1 - shipped);
  // The backslashes are doubled so that the resource file holds the escapes as text. Once loaded,
  // the string contains real quotes and a real line end, which the expander has to clean.
  strings += "STRING 15001 \"Page \\\"n\\\"\\r\\n@PJL X\"\n";
  const std::u16string dir = vrax_test::SampleDriverDirectory() + u"\\";
  // The module must be in place before the first expansion, because the override text is loaded
  // from it. The us in its name matches the language set on the context below.
  vrax_test::TestMachine::WriteFile(machine_.Map((dir + u"QX19R1us.DLL").c_str()), strings);

  auto m = Context(Model("*OpenUI *QLX_IDC_MARGIN_CHOICE_HFPAGEFORM: PickOne\r\n"
                         "*QLX_IDC_MARGIN_CHOICE_HFPAGEFORM IDS_HFPAGEFORM_0: \"P0\"\r\n"
                         "*QLX_IDC_MARGIN_CHOICE_HFPAGEFORM IDS_HFPAGEFORM_1: \"P1\"\r\n"
                         "*OptionCommand: { \"@PJL SET PAGEFORM=\" \"<0D><0A>\" }\r\n"
                         "*CloseUI: *QLX_IDC_MARGIN_CHOICE_HFPAGEFORM",
                         "  Type : GroupType QLX_IDC_MARGIN_CHOICE_HFPAGEFORM"));
  std::copy(dir.begin(), dir.end(), m->ctx.work->driverDirectory);
  m->Set(kItmId_vdmLanguageID, EnvFindLanguageByCode(u"us"));
  const FeatureNode* feature = m->Node("QLX_IDC_MARGIN_CHOICE_HFPAGEFORM");
  ASSERT_NE(feature, nullptr);
  auto at = [](uint64_t address) {
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
  };
  // The feature gives the head of its option list, and the next link of that first option leads to
  // the second one.
  uint64_t second = MdlImgRead<ImgOption>(at(MdlImgRead<ImgFeature>(feature).options)).next;
  ASSERT_NE(second, 0u);
  const uint64_t key = 733;
  // The id is overwritten directly in the built image, so from here on a lookup of 733 finds the
  // option whose own text is P1.
  std::memcpy(at(second) + offsetof(ImgOption, optionId), &key, sizeof key);
  static const ItemValueMap kMap[] = {
      {0, mdl_test::OptionId("IDS_HFPAGEFORM_0")}, {1, 733}, {0, 0}};
  SettingItemRefs refs{kMap, nullptr};
  SettingItem* row = ItmFindById(&m->ctx, kItmId_vdmHFPageForm);
  ASSERT_NE(row, nullptr);
  // The row now points to a local object, so the pointer has to be cleared before the test
  // returns.
  row->refs = &refs;

  m->Set(kItmId_vdmHFPageForm, 1);
  // The row's text is reloaded from the module, whatever an application sent before.
  EscTextEntry sent[4] = {{731, 15000, {}}, {733, 15001, {}}, {735, 15002, {}}, {0, 0, {}}};
  // Five units are the four letters and the terminating zero.
  for (EscTextEntry& r : sent) std::memcpy(r.text, u"sent", 5 * sizeof(WCHAR));
  SURFOBJ surface{};
  surface.dhpdev = pdev_;
  ASSERT_EQ(DrvEscape(&surface, kGrEscOverrideTexts, sizeof sent, sent, 0, nullptr), 1u);
  // Traced from the module's string: the space and quote before n give two spaces, and the quote,
  // CR and LF after it give three. Neither the sent text nor the option's own P1 may appear.
  EXPECT_EQ(Expand(&m->ctx, GrExpandJobStart).text, "@PJL SET PAGEFORM=Page  n   @PJL X\r\n");
  // Without a row for the option's id: the option's own text.
  m->Set(kItmId_vdmHFPageForm, 0);
  EXPECT_EQ(Expand(&m->ctx, GrExpandJobStart).text, "@PJL SET PAGEFORM=P0\r\n");
  row->refs = nullptr;
  // Expansion loaded the resource module through this context, so it is released while the context
  // still exists.
  UiFreeResourceModules(&m->ctx);
}

TEST_F(CmdStringPrinterTest, TheWrittenTextIsTheMeasuredOneEvenWhenTheClockMoved) {
  auto m = Context(Model("*OpenUI *QLX_PrintMethodTime: String\r\n*StringValue: 8 ASCII\r\n"
                         "*OptionCommand: { \"@PJL SET TIME = \" \" <0D><0A>\" }\r\n"
                         "*CloseUI: *QLX_PrintMethodTime",
                         "  Type : GroupType QLX_PrintMethodTime"));
  uint32_t measured = 0;
  // The text is fixed by this measuring call. The clock is moved only afterwards, between the two
  // calls.
  ASSERT_EQ(GrExpandJobStart(&m->ctx, 0, nullptr, &measured), 1);
  ASSERT_TRUE(VxpSetMachineValue("FixedTime", "2027-01-02 03:04:05"));
  std::vector<char> buffer(measured + 1);
  uint32_t written = 0;
  ASSERT_GE(GrExpandJobStart(&m->ctx, measured, buffer.data(), &written), 0);
  EXPECT_EQ(written, measured);
  // Both clock values produce texts of equal length, so the length check alone would not notice a
  // second reading of the clock. Only this comparison does. The one node writes a DATE line as
  // well as the TIME line.
  EXPECT_EQ(std::string(buffer.data(), written),
            "@PJL SET DATE = \"2026/12/14\" \r\n@PJL SET TIME = \"10:20:30\" \r\n");
}

TEST_F(CmdStringPrinterTest, EmptyPageGroupStillWritesItsRecords) {
  // The fake has to be bound before anything is written, because the test inspects the calls it
  // records.
  BindFake(pdev_->writer);
  ASSERT_EQ(GrWriteTextRecord(&pdev_->writer, ctx_, kGrRecPageHeader, GrExpandPageEnd), 1);
  ASSERT_FALSE(fake_.calls.empty());
  // The first value of the first recorded call is the record type, so a header went out although
  // the group had no text.
  EXPECT_EQ(fake_.calls[0][0], kGrRecPageHeader);
}


// The golden file shows ESC as \x1B and CR LF as \r\n, one line per CR LF.
std::string ReadGolden(const char* name) {
  // If the file cannot be opened the result is an empty string, which the golden test rejects
  // before it compares anything.
  std::ifstream file(std::string(VRAX_SOURCE_DIR) + "/tests/render/golden/" + name, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string out;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text.compare(k, 4, "\\x1B") == 0) {
      out += '\x1B';
      // Three characters are skipped here and the loop's own step takes the fourth, so the whole
      // four-character escape is used up.
      k += 3;
    } else if (text.compare(k, 4, "\\r\\n") == 0) {
      out += "\r\n";
      k += 3;
    } else if (text[k] != '\n') {
      // Real newlines in the file are only layout and are dropped; a line end in the result comes
      // solely from the written escape.
      out += text[k];
    }
  }
  return out;
}

void ReplaceLine(std::string* text, const std::string& line, const std::string& by) {
  size_t at = text->find(line);
  // A fatal assertion in a helper leaves only the helper. The text then stays unchanged and the
  // caller carries on with its comparison.
  ASSERT_NE(at, std::string::npos) << line;
  text->replace(at, line.size(), by);
}

TEST_F(CmdStringPrinterTest, SampleJobStartMatchesTheGoldenFile) {
  const std::string golden = ReadGolden("jobstart_sample.txt");
  ASSERT_FALSE(golden.empty());
  // Sets an item by its UI symbol and shown value. A null option means the shown value 1, which is
  // how the cases switch on items without named options.
  auto shown = [&](const char* symbol, const char* option) {
    SettingItem* row = ItmFindByUiNumber(ctx_, mdl_test::UiOf(symbol));
    ASSERT_NE(row, nullptr) << symbol;
    ItmSetItemShownValue(ctx_, row, option == nullptr ? 1 : mdl_test::OptionId(option));
  };
  struct Case {
    const char* name;
    std::function<void()> set;
    std::vector<std::pair<std::string, std::string>> changes;  // line of the golden text -> lines
  };
  // The lambdas capture by reference and read ctx_ only when called, so they change the PDEV made
  // for their own case. In the user id case the DEVFONTID text is replaced by a new line plus
  // itself, which amounts to an insertion before it.
  const Case cases[] = {
      {"defaults", [] {}, {}},
      {"duplex long edge",
       [&] {
         shown("QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX", nullptr);
         shown("QLX_IDC_EDIT_CHOICE_DUPLEXTYPE", "IDB_E_DUP_3_P");
       },
       {{"@PJL SET DUPLEX=OFF\r\n", "@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=LONGEDGE\r\n"}}},
      {"finisher with a staple",
       [&] {
         shown("QLX_OptionFinMF", nullptr);
         shown("QLX_IDC_FINISH_CHOICE_STAPLETYPE", "IDB_E_STP_1_A_P");
         // Punching is set to off explicitly, so the staple is the only finishing line that
         // differs from the golden text.
         shown("QLX_IDC_FINISH_CHOICE_PUNCHTYPE", "IDB_E_PUN_OFF_P");
       },
       {{"@PJL SET FINISHER=OFF\r\n", "@PJL SET FINISHER=ON\r\n@PJL SET STAPLE=LEFTTOP\r\n"}}},
      {"user id",
       [&] { ItmSetItemText(ctx_, ItmFindById(ctx_, kItmId_vdmUserID), u"u1"); },
       {{"@PJL SET DEVFONTID", "@PJL SET USERID=\"u1\"\r\n@PJL SET DEVFONTID"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case on a fresh PDEV (the settings of a fresh document).
    pdev_ = EnablePdev();
    ASSERT_NE(pdev_, nullptr);
    // ctx_ still refers to the previous PDEV at this point and must be refreshed before the case
    // changes any settings.
    ctx_ = pdev_->context;
    c.set();
    // Each case edits its own copy, so its changes are always relative to the untouched golden
    // text.
    std::string expected = golden;
    for (const auto& [line, by] : c.changes) ReplaceLine(&expected, line, by);
    Expanded e = Expand(ctx_, GrExpandJobStart);
    EXPECT_EQ(e.measured, 1);
    EXPECT_GE(e.written, 0);
    // The text helper cuts at the measured length, so equal lengths are checked separately from
    // the text.
    EXPECT_EQ(e.written_length, e.measured_length);
    EXPECT_EQ(e.text, expected);
  }
}

}  // namespace
}  // namespace vrax_render_test
