// The settings summaries: which lines the document summary (2148, page 1007) and the
// print-quality summary (2248, page 1020) show for given settings, the value each line shows,
// the label conditions, the room marker, the texts without a list, the module's paint hook and
// that an unchanged text is not set again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "tests/ui/ui_page_fixture.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pages.h"
#include "ui64/pages/pg_summary.h"
#include "vxp/commctrl.h"
#include "vxp/memory.h"
#include "vxp/user.h"

namespace {

constexpr uint16_t kDocumentPage = 1007;
constexpr uint16_t kDocumentSummary = 2148;
constexpr uint16_t kVersionPage = 4027;
constexpr uint16_t kVersionText = 3086;
constexpr uint16_t kHeading = 1202;      // a label without a condition, shown alone
constexpr uint16_t kHeading2 = 1112;
constexpr uint16_t kHeading3 = 1121;
constexpr uint16_t kOutputTrayLabel = 1003;
constexpr uint16_t kDeviceNameUi = 10;   // a text setting the model formats as its text
constexpr const char16_t* kCrLf = u"\r\n";

using Settings = std::vector<std::pair<uint32_t, uint64_t>>;

// Every function the document summary's conditions look at, off; the shift direction and scale
// type name none of the conditional lines; the system kind shows the metafile line.
const Settings kAllOff = {
    {kItmId_vdmFuncSelectScale, 0},        {kItmId_vdmScaleType, 0},
    {kItmId_vdmFuncSelectCover, 0},        {kItmId_vdmFuncSelectMark, 0},
    {kItmId_vdmFuncSelectReverseCover, 0}, {kItmId_vdmFuncSelectBack, 0},
    {kItmId_vdmFuncSelectChapter, 0},      {kItmId_vdmFuncSelectNup, 0},
    {kItmId_vdmFuncSelectDuplex, 0},       {kItmId_vdmFuncSelectWaterMark, 0},
    {kItmId_vdmWmKind, 0},                 {kItmId_vdmFuncSelectMargin, 0},
    {kItmId_vdmHFFuncSelectDate, 0},       {kItmId_vdmHFFuncSelectPage, 0},
    {kItmId_vdmHFFuncSelectString, 0},     {kItmId_vdmShiftDir, 0},
    {kItmId_vdmFuncSelectCopyProtect, 0},  {kItmId_vdmFuncSelectSort, 0},
    {kItmId_vdmExtOutput2SeparationSheet, 0}, {kItmId_vdmFuncSelectStaple, 0},
    {kItmId_vdmFuncSelectPunch, 0},        {kItmId_vdmFuncSelectFold, 0},
    {kItmId_vdmOSKind, 1},
};

// Entry numbers (from 1) of the document summary shown with every function off: the lines
// without conditions, the function switches, the chapter media type and the output options.
const std::vector<int> kAllOffEntries = {1,  2,  3,  4,  5,  9,   13,  17,  22,  23,  24, 28, 29, 54,
                                         77, 93, 94, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105};

std::vector<int> With(std::vector<int> base, int first, int last) {
  for (int n = first; n <= last; ++n) base.push_back(n);
  std::sort(base.begin(), base.end());
  return base;
}

std::vector<std::u16string> SplitLines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (size_t at = text.find(kCrLf); at != std::u16string::npos; at = text.find(kCrLf, start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + 2;
  }
  lines.push_back(text.substr(start));
  return lines;
}

// Counts WM_SETTEXT reaching a subclassed window.
int g_setTexts = 0;
WNDPROC g_previous = nullptr;
LRESULT CountSetText(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_SETTEXT) ++g_setTexts;
  return CallWindowProcW(g_previous, window, message, wparam, lparam);
}

class SummaryTest : public ui_test::UiPageTest {
 protected:
  void SetUp() override {
    UiPageTest::SetUp();
    if (HasFatalFailure()) return;
    docPage_ = OpenPage(kDocumentPage);
    ASSERT_NE(docPage_, nullptr);
    doc_ = UiFindControl(ctx_, docPage_, kDocumentSummary);
    ASSERT_NE(doc_, nullptr);
    ASSERT_NE(doc_->window, nullptr);
    qualityPage_ = OpenPage(kPgPageQualitySummary);
    ASSERT_NE(qualityPage_, nullptr);
    quality_ = UiFindControl(ctx_, qualityPage_, kPgCtlQualitySummary);
    ASSERT_NE(quality_, nullptr);
    ASSERT_NE(quality_->window, nullptr);
  }
  void TearDown() override {
    VxpInjectGlobalAllocFailure(0, 0);
    UiPageTest::TearDown();
  }

  void Apply(const Settings& settings) {
    for (const auto& [item, value] : settings) ItmSetValue(ctx_, item, value);
  }

  std::u16string Label(uint16_t id) {
    WCHAR text[kPgSummaryPlainChars];
    UiLoadString(ctx_, id, text, kPgSummaryPlainChars, 1);
    return text;
  }

  std::u16string Value(uint16_t ui) {
    WCHAR text[kPgSummaryPlainChars];
    ItmFormatValueText(ctx_, ui, text, kPgSummaryPlainChars);
    return text;
  }

  static std::u16string Text(HWND window) {
    std::vector<WCHAR> text(kPgSummaryListChars + 16);
    GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    return text.data();
  }

  static const UiSummaryList* ListOf(const ControlDesc* control) {
    return reinterpret_cast<const UiSummaryList*>(UiGetKindExtra(control, kUiKindDataList));
  }

  uint16_t UiOf(uint32_t item) {
    const SettingItem* row = ItmFindById(ctx_, item);
    return row ? static_cast<uint16_t>(row->uiNumber) : 0;
  }

  // The summary of the quality control's window built from these lines instead of its own.
  std::u16string BuildWith(const std::vector<UiSummaryEntry>& entries) {
    const UiSummaryList list{kUiKindDataList, static_cast<uint16_t>(entries.size()),
                             entries.data()};
    ControlDesc control = *quality_;
    control.kindData = &list;
    PgBuildSettingsSummary(ctx_, qualityPage_, &control);
    return Text(quality_->window);
  }

  // The text's lines are those of the given entries (positions in entries), in order: each
  // starts with the entry's label. A hidden last entry leaves the break of the line before it.
  void ExpectLines(const std::u16string& text, const UiSummaryEntry* entries,
                   const std::vector<int>& shown, int base) {
    std::vector<std::u16string> lines = SplitLines(text);
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    ASSERT_EQ(lines.size(), shown.size()) << "text:\n" << ToUtf8(text);
    for (size_t k = 0; k < shown.size(); ++k) {
      const std::u16string label = Label(entries[shown[k] - base].label);
      EXPECT_EQ(lines[k].substr(0, label.size()), label)
          << "line " << k << " should be entry " << shown[k];
    }
  }

  static std::string ToUtf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
  }

  PageDesc* docPage_ = nullptr;
  ControlDesc* doc_ = nullptr;
  PageDesc* qualityPage_ = nullptr;
  ControlDesc* quality_ = nullptr;
};

// ---- The shipped lists ----

TEST_F(SummaryTest, ListsHaveTheirEntriesAndNameTheirSettings) {
  const UiSummaryList* doc = ListOf(doc_);
  const UiSummaryList* quality = ListOf(quality_);
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(quality, nullptr);
  EXPECT_EQ(doc->count, 105);
  EXPECT_EQ(quality->count, 28);
  // A sample of lines across both lists, by what they name.
  struct Row {
    const UiSummaryList* list;
    int entry;
    uint16_t label;
    uint32_t switchItem;
    uint32_t valueItem;
  } rows[] = {
      {doc, 1, 1001, 0, kItmId_dmDefaultSource},
      {doc, 5, 253, kItmId_vdmFuncSelectScale, kItmId_vdmScaleType},
      {doc, 23, 1145, 0, kItmId_vdmChapterMediaType},
      {doc, 44, 1021, 0, kItmId_vdmWmID},
      {doc, 63, 1044, 0, kItmId_vdmHFPageForm},
      {doc, 79, 13167, kItmId_vdmCopyProtectFuncSelectMaskPattern, kItmId_wdmCopyProtectTileMask},
      {doc, 105, 1135, kItmId_vdmExtOutputShiftPrint, 0},
      {quality, 1, 240, 0, kItmId_vdmDstResolutionW},
      {quality, 11, 1202, 0, 0},
      {quality, 28, 1115, 0, kItmId_wdmContrastImage},
  };
  for (const Row& r : rows) {
    const UiSummaryEntry& e = r.list->entries[r.entry - 1];
    EXPECT_EQ(e.label, r.label) << "entry " << r.entry;
    EXPECT_EQ(e.switchUi, r.switchItem ? UiOf(r.switchItem) : 0) << "entry " << r.entry;
    EXPECT_EQ(e.valueUi, r.valueItem ? UiOf(r.valueItem) : 0) << "entry " << r.entry;
  }
  // Every number of both lists finds its setting.
  for (const UiSummaryList* list : {doc, quality}) {
    for (int i = 0; i < list->count; ++i) {
      for (uint16_t ui : {list->entries[i].switchUi, list->entries[i].valueUi}) {
        if (ui) {
          EXPECT_NE(ItmFindByUiNumber(ctx_, ui), nullptr) << "entry " << i + 1;
        }
      }
    }
  }
}

// ---- Which lines the document summary shows ----

struct DocumentCase {
  const char* name;
  Settings settings;  // over every function off
  std::vector<int> entries;
};

TEST_F(SummaryTest, DocumentSummaryShowsTheLinesOfTheFunctionsInForce) {
  const DocumentCase cases[] = {
      {"every function off", {}, kAllOffEntries},
      {"text stamp", {{kItmId_vdmFuncSelectWaterMark, 1}, {kItmId_vdmWmKind, 1}},
       With(kAllOffEntries, 30, 43)},
      {"image stamp", {{kItmId_vdmFuncSelectWaterMark, 1}, {kItmId_vdmWmKind, 2}},
       With(kAllOffEntries, 44, 50)},
      {"combined stamp", {{kItmId_vdmFuncSelectWaterMark, 1}, {kItmId_vdmWmKind, 3}},
       With(kAllOffEntries, 51, 53)},
      {"stamp kind without the stamp on", {{kItmId_vdmWmKind, 1}}, kAllOffEntries},
      {"margins with the page number only",
       {{kItmId_vdmFuncSelectMargin, 1}, {kItmId_vdmHFFuncSelectPage, 1}},
       With(With(With(With(kAllOffEntries, 55, 58), 61, 64), 67, 68), 73, 76)},
      {"cover on: its lines and media type", {{kItmId_vdmFuncSelectCover, 1}},
       With(kAllOffEntries, 10, 12)},
      {"N-up on: both page order lines and the border lines", {{kItmId_vdmFuncSelectNup, 1}},
       With(kAllOffEntries, 25, 27)},
      {"linked scale", {{kItmId_vdmScaleType, 1}}, With(kAllOffEntries, 8, 8)},
      {"separate scales", {{kItmId_vdmScaleType, 3}}, With(kAllOffEntries, 6, 7)},
  };
  const UiSummaryList* list = ListOf(doc_);
  ASSERT_NE(list, nullptr);
  for (const DocumentCase& c : cases) {
    SCOPED_TRACE(c.name);
    Apply(kAllOff);
    Apply(c.settings);
    PgBuildSettingsSummary(ctx_, docPage_, doc_);
    const std::u16string text = Text(doc_->window);
    ExpectLines(text, list->entries, c.entries, 1);
    // The last entry is shown: no line break after it, no marker.
    EXPECT_NE(text.substr(text.size() - 2), kCrLf);
    EXPECT_EQ(text.find(kPgSummaryMarker), std::u16string::npos);
  }
}

TEST_F(SummaryTest, SwitchShowsTheValueWhenOnAndItsOwnTextWhenOff) {
  const UiSummaryList* list = ListOf(doc_);
  ASSERT_NE(list, nullptr);
  const UiSummaryEntry& nup = list->entries[23];  // N-up: switch and value
  ASSERT_EQ(nup.label, 254);
  ASSERT_NE(nup.switchUi, 0);
  ASSERT_NE(nup.valueUi, 0);
  for (uint64_t on : {1u, 0u}) {
    SCOPED_TRACE(on);
    Apply(kAllOff);
    ItmSetValue(ctx_, kItmId_wdmNUPType, 4);
    ItmSetValue(ctx_, kItmId_vdmFuncSelectNup, on);
    const std::u16string expected = Label(254) + Value(on ? nup.valueUi : nup.switchUi);
    const std::u16string text = BuildWith({nup});
    EXPECT_EQ(text, expected);
    EXPECT_NE(Value(nup.valueUi), Value(nup.switchUi)) << "the test cannot tell them apart";
  }
  // A line with neither shows its label alone.
  EXPECT_EQ(BuildWith({{kHeading, 0, 0}}), Label(kHeading));
}

// Text settings have no model feature: their lines show the text as typed, not a number.
TEST_F(SummaryTest, TextSettingsShowAsTyped) {
  struct Case {
    const char* name;
    Settings on;
    uint32_t item;
    uint16_t label;
    const char16_t* typed;
  };
  const Settings text_stamp = {{kItmId_vdmFuncSelectWaterMark, 1}, {kItmId_vdmWmKind, 1}};
  const Settings margins = {{kItmId_vdmFuncSelectMargin, 1}};
  const Settings protect = {{kItmId_vdmFuncSelectCopyProtect, 1}};
  const Case cases[] = {
      {"stamp text", text_stamp, kItmId_wdmWmChar, 1022, u"DRAFT copy 2"},
      {"stamp font", text_stamp, kItmId_wdmWmFontName, 1023, u"Serif Bold"},
      {"header font", margins, kItmId_vdmHFFontName, 1038, u"Gothic"},
      {"protect text", protect, kItmId_vdmCopyProtectChar, 13168, u"COPY"},
      {"empty stamp text", text_stamp, kItmId_wdmWmChar, 1022, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Apply(kAllOff);
    Apply(c.on);
    SettingItem* row = ItmFindById(ctx_, c.item);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(ItmSetItemText(ctx_, row, c.typed), nullptr);
    PgBuildSettingsSummary(ctx_, docPage_, doc_);
    const std::u16string text = Text(doc_->window);
    const std::u16string line = std::u16string(kCrLf) + Label(c.label) + c.typed + kCrLf;
    EXPECT_NE(text.find(line), std::u16string::npos) << "text:\n" << ToUtf8(text);
  }
}

TEST_F(SummaryTest, QualitySummaryShowsEveryLineAndHeadingsAlone) {
  ItmSetValue(ctx_, kItmId_vdmOSKind, 1);
  PgBuildSettingsSummary(ctx_, qualityPage_, quality_);
  const std::vector<std::u16string> lines = SplitLines(Text(quality_->window));
  const UiSummaryList* list = ListOf(quality_);
  ASSERT_EQ(lines.size(), 28u);
  for (int k = 0; k < 28; ++k) {
    const UiSummaryEntry& e = list->entries[k];
    const std::u16string value =
        e.switchUi == 0 && e.valueUi == 0 ? u"" : Value(e.valueUi ? e.valueUi : e.switchUi);
    EXPECT_EQ(lines[k], Label(e.label) + value) << k;
  }
  // The bold-text line needs a system kind of 1 or 2.
  ItmSetValue(ctx_, kItmId_vdmOSKind, 3);
  PgBuildSettingsSummary(ctx_, qualityPage_, quality_);
  EXPECT_EQ(SplitLines(Text(quality_->window)).size(), 27u);
}

// ---- The label conditions ----

struct ConditionCase {
  const char* name;
  Settings settings;
  std::vector<UiSummaryEntry> entries;  // filled in by the test where it needs UI numbers
  std::vector<int> shown;               // positions in entries
};

TEST_F(SummaryTest, LabelConditionsDecideEachLine) {
  const uint16_t cover_media = UiOf(kItmId_vdmCoverMediaType);
  const uint16_t chapter_media = UiOf(kItmId_vdmChapterMediaType);
  const std::vector<UiSummaryEntry> occurrences = {
      {kHeading, 0, 0}, {1033, 0, 0}, {kHeading2, 0, 0}, {1033, 0, 0}, {kHeading3, 0, 0},
      {1033, 0, 0}};
  const std::vector<UiSummaryEntry> heading_then = {{kHeading, 0, 0}};
  auto after_heading = [&](uint16_t label, uint16_t value = 0) {
    return std::vector<UiSummaryEntry>{{kHeading, 0, 0}, {label, 0, value}};
  };
  const ConditionCase cases[] = {
      // 1. equal
      {"equal holds", {{kItmId_vdmScaleType, 1}}, after_heading(1008), {0, 1}},
      {"equal fails", {{kItmId_vdmScaleType, 3}}, after_heading(1008), {0}},
      // 2. pair
      {"pair holds", {{kItmId_vdmFuncSelectWaterMark, 1}, {kItmId_vdmWmKind, 2}},
       after_heading(1034), {0, 1}},
      {"pair: other kind", {{kItmId_vdmFuncSelectWaterMark, 1}, {kItmId_vdmWmKind, 1}},
       after_heading(1034), {0}},
      {"pair: function off", {{kItmId_vdmFuncSelectWaterMark, 0}, {kItmId_vdmWmKind, 2}},
       after_heading(1034), {0}},
      // 3. by occurrence: the first, second and third 1033 each have their own pair
      {"occurrence 0", {{kItmId_vdmFuncSelectWaterMark, 1}, {kItmId_vdmWmKind, 1}},
       occurrences, {0, 1, 2, 4}},
      {"occurrence 1", {{kItmId_vdmFuncSelectWaterMark, 1}, {kItmId_vdmWmKind, 2}},
       occurrences, {0, 2, 3, 4}},
      {"occurrence 2", {{kItmId_vdmFuncSelectWaterMark, 1}, {kItmId_vdmWmKind, 3}},
       occurrences, {0, 2, 4, 5}},
      {"occurrence: function off", {{kItmId_vdmFuncSelectWaterMark, 0}, {kItmId_vdmWmKind, 3}},
       occurrences, {0, 2, 4}},
      // 4. either of two values
      {"either: first value", {{kItmId_vdmFuncSelectMargin, 1}, {kItmId_vdmShiftDir, 1}},
       after_heading(1047), {0, 1}},
      {"either: second value", {{kItmId_vdmFuncSelectMargin, 1}, {kItmId_vdmShiftDir, 3}},
       after_heading(1047), {0, 1}},
      {"either: other value", {{kItmId_vdmFuncSelectMargin, 1}, {kItmId_vdmShiftDir, 2}},
       after_heading(1047), {0}},
      {"either: margins off", {{kItmId_vdmFuncSelectMargin, 0}, {kItmId_vdmShiftDir, 1}},
       after_heading(1047), {0}},
      // 5. by the page of the value's control
      {"media type: cover on", {{kItmId_vdmFuncSelectCover, 1}},
       after_heading(1145, cover_media), {0, 1}},
      {"media type: cover off", {{kItmId_vdmFuncSelectCover, 0}},
       after_heading(1145, cover_media), {0}},
      {"media type: chapters, on no such page", {{kItmId_vdmFuncSelectChapter, 0}},
       after_heading(1145, chapter_media), {0, 1}},
      // 6. any of
      {"any of: 1", {{kItmId_vdmOSKind, 1}}, after_heading(1148), {0, 1}},
      {"any of: 2", {{kItmId_vdmOSKind, 2}}, after_heading(1148), {0, 1}},
      {"any of: 3", {{kItmId_vdmOSKind, 3}}, after_heading(1148), {0}},
      {"single any of: 2", {{kItmId_vdmOSKind, 2}}, after_heading(1057), {0}},
      // 7. not hidden: the sample model hides no printer language
      {"not hidden", {}, after_heading(1058, UiOf(kItmId_vdmEmulation)), {0, 1}},
      // no condition
      {"no condition", {}, heading_then, {0}},
  };
  for (const ConditionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Apply(kAllOff);
    Apply(c.settings);
    std::vector<int> shown;
    for (int s : c.shown) shown.push_back(s);
    ExpectLines(BuildWith(c.entries), c.entries.data(), shown, 0);
  }
  // A hidden last line leaves the break behind the line before it.
  ItmSetValue(ctx_, kItmId_vdmScaleType, 3);
  EXPECT_EQ(BuildWith(after_heading(1008)), Label(kHeading) + kCrLf);
}

// ---- Room ----

// The device-name line, then headings up to exactly `total` characters after a line break,
// then one more heading.
std::vector<UiSummaryEntry> FillTo(int total, int device_line, int heading_line) {
  std::vector<UiSummaryEntry> entries = {{kOutputTrayLabel, 0, kDeviceNameUi}};
  for (int at = device_line; at < total; at += heading_line) entries.push_back({kHeading, 0, 0});
  entries.push_back({kHeading, 0, 0});
  return entries;
}

TEST_F(SummaryTest, MarkerEndsTheTextWhenFewerThan256CharactersAreLeft) {
  SettingItem* name = ItmFindById(ctx_, kItmId_dmDeviceName);
  ASSERT_NE(name, nullptr);
  const int label = static_cast<int>(Label(kOutputTrayLabel).size());
  const int heading = static_cast<int>(Label(kHeading).size());
  ASSERT_GT(heading, 0);
  // The last line may start while 256 characters are left after the line break before it.
  const int boundary = kPgSummaryListChars - kPgSummaryLineRoom;
  const int fill = (boundary - label - 2) % (heading + 2);
  ASSERT_LT(fill + 1, 31) << "the device name holds 31 characters";
  const std::vector<UiSummaryEntry> entries =
      FillTo(boundary, label + fill + 2, heading + 2);

  // Just fits: every line, no marker, no break at the end.
  ItmSetItemText(ctx_, name, std::u16string(fill, u'n').c_str());
  ASSERT_EQ(Value(kDeviceNameUi), std::u16string(fill, u'n'));
  std::u16string text = BuildWith(entries);
  EXPECT_EQ(text.size(), static_cast<size_t>(boundary + heading));
  EXPECT_EQ(text.find(kPgSummaryMarker), std::u16string::npos);
  EXPECT_EQ(SplitLines(text).size(), entries.size());

  // One character more: the marker takes the last line's place behind the line break.
  ItmSetItemText(ctx_, name, std::u16string(fill + 1, u'n').c_str());
  text = BuildWith(entries);
  const std::u16string tail = std::u16string(kCrLf) + kPgSummaryMarker;
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(text.size(), static_cast<size_t>(boundary + 1) + tail.size() - 2);
  EXPECT_EQ(SplitLines(text).size(), entries.size());  // the marker is the last "line"
}

TEST_F(SummaryTest, MarkerIsFiveMiddleDotsThenEtc) {
  EXPECT_EQ(std::u16string(kPgSummaryMarker), u"\u30FB\u30FB\u30FB\u30FB\u30FBetc");
}

// ---- Setting the text ----

TEST_F(SummaryTest, UnchangedTextIsNotSetAgain) {
  Apply(kAllOff);
  g_setTexts = 0;
  g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      doc_->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountSetText)));
  ASSERT_NE(g_previous, nullptr);
  PgBuildSettingsSummary(ctx_, docPage_, doc_);
  EXPECT_EQ(g_setTexts, 1);
  PgBuildSettingsSummary(ctx_, docPage_, doc_);
  EXPECT_EQ(g_setTexts, 1) << "second paint with the same settings";
  ItmSetValue(ctx_, kItmId_vdmFuncSelectDuplex, 1);
  PgBuildSettingsSummary(ctx_, docPage_, doc_);
  EXPECT_EQ(g_setTexts, 2) << "a changed setting";
  SetWindowLongPtrW(doc_->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous));
}

TEST_F(SummaryTest, FailedAllocationLeavesTheTextAlone) {
  for (ULONG skip : {0u, 1u}) {
    SCOPED_TRACE(skip);
    SetWindowTextW(doc_->window, u"before");
    VxpInjectGlobalAllocFailure(skip, 1);
    PgBuildSettingsSummary(ctx_, docPage_, doc_);
    VxpInjectGlobalAllocFailure(0, 0);
    EXPECT_EQ(Text(doc_->window), u"before");
  }
  PgBuildSettingsSummary(ctx_, docPage_, doc_);
  EXPECT_NE(Text(doc_->window), u"before");
}

TEST_F(SummaryTest, NoControlOrContextDoesNothing) {
  SetWindowTextW(doc_->window, u"before");
  PgBuildSettingsSummary(ctx_, docPage_, nullptr);
  PgBuildSettingsSummary(nullptr, docPage_, doc_);
  EXPECT_EQ(Text(doc_->window), u"before");
}

// ---- Texts without a list ----

TEST_F(SummaryTest, WithoutListTheWindowTextGetsLineBreaksInAMultiLineEdit) {
  PageDesc* page = OpenPage(kVersionPage);
  ASSERT_NE(page, nullptr);
  ControlDesc* control = UiFindControl(ctx_, page, kVersionText);
  ASSERT_NE(control, nullptr);
  ASSERT_EQ(ListOf(control), nullptr);
  const LONG_PTR style = GetWindowLongPtrW(control->window, GWL_STYLE);
  for (bool multi : {true, false}) {
    SCOPED_TRACE(multi);
    SetWindowLongPtrW(control->window, GWL_STYLE,
                      multi ? (style | ES_MULTILINE) : (style & ~LONG_PTR{ES_MULTILINE}));
    SetWindowTextW(control->window, u"Version 1\\nBuild 2");
    PgBuildSettingsSummary(ctx_, page, control);
    EXPECT_EQ(Text(control->window), multi ? u"Version 1\r\nBuild 2" : u"Version 1\\nBuild 2");
  }
}

TEST_F(SummaryTest, WithoutListABoundTextSettingIsShown) {
  SettingItem* name = ItmFindById(ctx_, kItmId_dmDeviceName);
  ASSERT_NE(name, nullptr);
  ItmSetItemText(ctx_, name, u"Office printer");
  ControlDesc control = *quality_;
  control.kindData = nullptr;
  control.row = name;
  SetWindowTextW(quality_->window, u"old");
  PgBuildSettingsSummary(ctx_, qualityPage_, &control);
  EXPECT_EQ(Text(quality_->window), u"Office printer");
  // Unbound: what the window shows stays.
  control.row = nullptr;
  control.uiNumber = 0;
  PgBuildSettingsSummary(ctx_, qualityPage_, &control);
  EXPECT_EQ(Text(quality_->window), u"Office printer");
}

// ---- The module's hooks ----

TEST_F(SummaryTest, PaintOfTheQualitySummaryBuildsItThroughTheModule) {
  int count = 0;
  const UcfModule* table = PgGetUcfModuleTable(&count);
  ASSERT_GT(count, kPgModuleSummary);
  EXPECT_EQ(table[kPgModuleSummary].control, &PgSummaryControlHandler);
  EXPECT_EQ(table[kPgModuleSummary].builtInFunc, &PgNoBuiltInFunc);
  EXPECT_EQ(table[kPgModuleSummary].event, &PgNoEvent);

  // Not a paint, another page, another control: nothing.
  SetWindowTextW(quality_->window, u"");
  SetWindowTextW(doc_->window, u"");
  EXPECT_EQ(PgSummaryControlHandler(ctx_, qualityPage_, quality_, WM_COMMAND, 0, 0, nullptr), 0);
  EXPECT_EQ(PgSummaryControlHandler(ctx_, docPage_, doc_, WM_PAINT, 0, 0, nullptr), 0);
  EXPECT_EQ(Text(quality_->window), std::u16string());
  EXPECT_EQ(Text(doc_->window), std::u16string());
  EXPECT_EQ(PgSummaryPaintHandler(ctx_, docPage_, doc_, WM_PAINT, 0), 0);
  EXPECT_EQ(Text(doc_->window), std::u16string());

  // The paint, through the module's handler: built, and 0 so the engine goes on.
  EXPECT_EQ(PgSummaryControlHandler(ctx_, qualityPage_, quality_, WM_PAINT, 0, 0, nullptr), 0);
  EXPECT_EQ(SplitLines(Text(quality_->window)).front(),
            Label(240) + Value(UiOf(kItmId_vdmDstResolutionW)));
}

}  // namespace
