// The interface's actions on the colour-profile and chapter lists, and the window-less chapter
// editors behind them. What matters: an unknown action touches nothing; a merge either takes
// the pages in order or leaves the list exactly as it was; a delete or clear keeps the old
// count for a cancel; chapters read back from the settings ini give the end of their range.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/base/api_state.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "exclude/api_checks.h"
#include "tests/api/api_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_color_profiles.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/file.h"
#include "vxp/memory.h"
#include "vxp/user.h"

namespace {

constexpr int32_t kMax = 5;
// Stored tray values of two distinct trays of the sample model's chapter tray list.
constexpr uint16_t kTrayA = 2;
constexpr uint16_t kTrayB = 3;

class PgListActionTest : public api_test::ApiModelContext {
 protected:
  void SetUp() override {
    ApiModelContext::SetUp();
    if (HasFatalFailure()) return;
    if (ctx_->work->chapters) GlobalFree(ctx_->work->chapters);
    ctx_->work->chapters = nullptr;
    Set(kItmId_wdmChapterMax, kMax);
    Set(kItmId_wdmChapterTrayMax, 8);
    Set(kItmId_wdmChapterNum, 0);
    Choose(0, kTrayA, 0);
    Set(kItmId_vdmFuncSelectCover, 0);
    state_.listIndex = -1;
    ctx_->work->apiHandleState = &state_;
  }
  void TearDown() override {
    if (ctx_ && ctx_->work) ctx_->work->apiHandleState = nullptr;
    ApiModelContext::TearDown();
  }

  void Set(uint32_t id, int64_t v) { ItmSetValue(ctx_, id, static_cast<uint64_t>(v)); }
  int32_t Count() {
    return static_cast<int16_t>(ItmGetValue(ctx_, kItmId_wdmChapterNum, nullptr));
  }
  // The dialog's current choices that a merge takes over.
  void Choose(int kind, uint16_t tray, int print) {
    Set(kItmId_wdmChapterKind, kind);
    Set(kItmId_wdmChapterTray, tray);
    Set(kItmId_wdmChapterPrint, print);
  }
  int Merge(uint32_t page, const char16_t* range = nullptr) {
    const uint32_t pages[2] = {page, 0};
    WCHAR texts[1][kPgChapterRangeChars] = {};
    if (range) std::char_traits<char16_t>::copy(texts[0], range, std::char_traits<char16_t>::length(range));
    return PgMergeChapters(ctx_, nullptr, pages, nullptr, texts);
  }
  std::vector<uint16_t> Pages() {
    std::vector<uint16_t> pages;
    for (int32_t i = 0; i < Count(); ++i) pages.push_back(ctx_->work->chapters[i].page);
    return pages;
  }
  std::vector<uint8_t> Snapshot() {
    const auto* p = reinterpret_cast<const uint8_t*>(ctx_->work->chapters);
    return p ? std::vector<uint8_t>(p, p + sizeof(ChapterEntry) * (kMax + 1))
             : std::vector<uint8_t>();
  }

  ApiState state_{};
};

TEST_F(PgListActionTest, UnknownActionsAndMissingRecordsTouchNothing) {
  ASSERT_EQ(Merge(4), 0);
  const std::vector<uint8_t> before = Snapshot();
  for (int32_t action : {7, 8, 100, -1}) {
    SCOPED_TRACE(action);
    PgListChapterBlock block;
    memset(&block, 0xA5, sizeof block);
    const PgListChapterBlock untouched = block;
    EXPECT_EQ(PgListAction(ctx_, action, &block), 0);
    EXPECT_EQ(0, memcmp(&block, &untouched, sizeof block));
  }
  for (int32_t action = 0; action <= 6; ++action) {
    SCOPED_TRACE(action);
    EXPECT_EQ(PgListAction(ctx_, action, nullptr), 0);
    EXPECT_EQ(PgListAction(nullptr, action, &state_), 0);
  }
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(state_.listIndex, -1);
}

TEST_F(PgListActionTest, RangeTextIsOnePageWhenTheLastIsZeroOrTheFirst) {
  struct Case {
    uint32_t first;
    uint32_t last;
    const char16_t* text;
  };
  const Case cases[] = {
      {5, 0, u"5"}, {5, 5, u"5"}, {5, 9, u"5-9"}, {30000, 0, u"30000"}, {12, 30000, u"12-30000"},
  };
  for (const Case& c : cases) {
    WCHAR text[kPgChapterRangeChars];
    memset(text, 0x55, sizeof text);
    PgFormatChapterRange(text, c.first, c.last);
    EXPECT_EQ(std::u16string(text), std::u16string(c.text)) << c.first << "-" << c.last;
  }
}

// Without the chapters page an add merges nothing and reports the refusal.
TEST_F(PgListActionTest, AddWithoutTheChaptersPageIsRefused) {
  PgListChapterBlock block = {{7, 0, 9, 0}};
  PageDesc* chapters = UiFindPage(ctx_, 1044);
  ASSERT_NE(chapters, nullptr);
  chapters->dialogId = 0;  // this context's copy no longer has the page
  EXPECT_EQ(PgListAction(ctx_, kPgListAddChapter, &block), 1);
  EXPECT_EQ(block.word[3], 1u);
  EXPECT_EQ(Count(), 0);
  chapters->dialogId = 1044;
}

// With the chapters page the add merges the first page into the list.
TEST_F(PgListActionTest, AddMergesThroughTheChaptersPage) {
  ASSERT_EQ(Merge(3), 0);
  PgListChapterBlock block = {{7, 0, 0, 0}};
  EXPECT_EQ(PgListAction(ctx_, kPgListAddChapter, &block), 1);
  EXPECT_EQ(block.word[3], 0u);
  EXPECT_EQ(Pages(), (std::vector<uint16_t>{3, 7}));
}

TEST_F(PgListActionTest, MergeKeepsPagesInOrderAndReplacesAPageAddedAgain) {
  for (uint32_t page : {30u, 10u, 20u}) ASSERT_EQ(Merge(page), 0) << page;
  EXPECT_EQ(Pages(), (std::vector<uint16_t>{10, 20, 30}));
  EXPECT_EQ(ctx_->work->chapters[3].page, 0) << "the entry after the last ends the list";

  Choose(1, kTrayB, 2);  // a kind without tray and print
  ASSERT_EQ(Merge(20), 0);
  EXPECT_EQ(Pages(), (std::vector<uint16_t>{10, 20, 30}));
  const ChapterEntry& replaced = ctx_->work->chapters[1];
  EXPECT_EQ(replaced.kind, 1);
  EXPECT_EQ(replaced.tray, 0);
  EXPECT_EQ(replaced.print, 0);

  Choose(kPgChapterKindRange, kTrayA, 1);
  ASSERT_EQ(Merge(40, u"40-45"), 0);
  EXPECT_EQ(std::u16string(ctx_->work->chapters[3].rangeText), u"40-45");
  EXPECT_EQ(ctx_->work->chapters[3].tray, kTrayA);
  EXPECT_EQ(Count(), 4);
}

// Every refusal leaves the array byte for byte and the count as they were.
TEST_F(PgListActionTest, RefusedMergesLeaveTheListAsItWas) {
  Choose(kPgChapterKindRange, kTrayA, 0);
  ASSERT_EQ(Merge(15, u"15-25"), 0);
  Choose(0, kTrayA, 0);
  ASSERT_EQ(Merge(40), 0);

  struct Case {
    const char* what;
    int kind;
    uint32_t page;
    const char16_t* range;
    int cover;
  };
  const Case cases[] = {
      {"range overlapping a range", kPgChapterKindRange, 10, u"10-20", 0},
      {"range covering a chapter", kPgChapterKindRange, 30, u"30-45", 0},
      {"range from page 1 with a front cover", kPgChapterKindRange, 1, u"1-3", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Choose(c.kind, kTrayA, 0);
    Set(kItmId_vdmFuncSelectCover, c.cover);
    Set(kItmId_vdmCoverType, 0);
    const std::vector<uint8_t> before = Snapshot();
    EXPECT_EQ(Merge(c.page, c.range), 1);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Count(), 2);
  }
}

TEST_F(PgListActionTest, MergeRefusesAChapterBeyondTheMaximumOrOneTrayTooMany) {
  for (uint32_t page = 1; page <= kMax; ++page) ASSERT_EQ(Merge(page * 2), 0);
  std::vector<uint8_t> before = Snapshot();
  EXPECT_EQ(Merge(3), 1);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(Count(), kMax);

  ASSERT_EQ(PgClearChapters(ctx_), 0);
  Set(kItmId_wdmChapterTrayMax, 1);
  ASSERT_EQ(Merge(2), 0);
  Choose(0, kTrayB, 0);
  before = Snapshot();
  EXPECT_EQ(Merge(4), 1) << "a second tray above wdmChapterTrayMax 1";
  EXPECT_EQ(Snapshot(), before);
}

// An array made before wdmChapterMax was raised grows to the limit, keeping its chapters; a
// count beyond the array reads no further than the limit.
TEST_F(PgListActionTest, AnArrayMadeUnderASmallerLimitGrowsToTheMaximum) {
  constexpr int32_t kHeld = 3;  // two chapters and the ending entry
  ctx_->work->chapters =
      static_cast<ChapterEntry*>(GlobalAlloc(GPTR, kHeld * sizeof(ChapterEntry)));
  ASSERT_NE(ctx_->work->chapters, nullptr);
  ctx_->work->chapters[0].page = 4;
  ctx_->work->chapters[1].page = 8;
  Set(kItmId_wdmChapterNum, 2);
  ASSERT_EQ(Merge(6), 0);
  EXPECT_EQ(Pages(), (std::vector<uint16_t>{4, 6, 8}));
  EXPECT_GE(GlobalSize(ctx_->work->chapters), (kMax + 1) * sizeof(ChapterEntry));
  EXPECT_EQ(ctx_->work->chapters[kMax].page, 0);
  Set(kItmId_wdmChapterNum, 1000);  // a count beyond the array
  EXPECT_EQ(PgRemoveChapterAt(ctx_, 0), 0);
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(PgClearChapters(ctx_), 0);
  EXPECT_EQ(ctx_->work->chapters[0].page, 0);
}

// Without windows a refusal shows nothing: the result code is the answer.
TEST_F(PgListActionTest, RefusalsShowNoMessage) {
  VxpClearRecordedMessageBoxes();
  for (uint32_t page = 1; page <= kMax; ++page) ASSERT_EQ(Merge(page), 0);
  EXPECT_EQ(Merge(9), 1);
  EXPECT_EQ(VxpGetRecordedMessageBoxes(nullptr, 0), 0u);
}

TEST_F(PgListActionTest, DeleteStoresTheIndexAndRemovesOnlyThatEntry) {
  for (uint32_t page : {2u, 4u, 6u}) ASSERT_EQ(Merge(page), 0);

  // Through the action: the index is kept; the window-less delete needs the chapters page.
  PageDesc* chapters = UiFindPage(ctx_, 1044);
  ASSERT_NE(chapters, nullptr);
  chapters->dialogId = 0;  // this context's copy no longer has the page
  PgListChapterBlock block = {{1, 0, 0, 0}};
  EXPECT_EQ(PgListAction(ctx_, kPgListDeleteChapter, &block), 1);
  EXPECT_EQ(state_.listIndex, 1);
  EXPECT_EQ(block.word[1], 1u);
  EXPECT_EQ(Pages(), (std::vector<uint16_t>{2, 4, 6}));
  chapters->dialogId = 1044;

  // With the page the action removes the entry at the index; put it back for what follows.
  block = {{1, 0, 0, 0}};
  EXPECT_EQ(PgListAction(ctx_, kPgListDeleteChapter, &block), 1);
  EXPECT_EQ(block.word[1], 0u);
  EXPECT_EQ(Pages(), (std::vector<uint16_t>{2, 6}));
  ASSERT_EQ(Merge(4), 0);
  ASSERT_EQ(Pages(), (std::vector<uint16_t>{2, 4, 6}));

  // The removal itself.
  ASSERT_EQ(PgRemoveChapterAt(ctx_, 1), 0);
  EXPECT_EQ(Pages(), (std::vector<uint16_t>{2, 6}));
  EXPECT_EQ(ctx_->work->savedChapterCount, 3);
  for (int32_t i = 2; i <= kMax; ++i) {
    EXPECT_EQ(ctx_->work->chapters[i].page, 0) << i;
    EXPECT_EQ(ctx_->work->chapters[i].rangeText[0], 0) << i;
  }
  // Indexes outside the list remove nothing.
  for (int32_t index : {-1, 2, kMax, 1000}) {
    SCOPED_TRACE(index);
    const std::vector<uint8_t> before = Snapshot();
    EXPECT_EQ(PgRemoveChapterAt(ctx_, index), 1);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Count(), 2);
  }
}

TEST_F(PgListActionTest, DeleteWithoutApiStateFailsCleanly) {
  ASSERT_EQ(Merge(2), 0);
  ctx_->work->apiHandleState = nullptr;
  PgListChapterBlock block = {{0, 0, 0, 0}};
  EXPECT_EQ(PgListAction(ctx_, kPgListDeleteChapter, &block), 1);
  EXPECT_EQ(block.word[1], 1u);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(state_.listIndex, -1);
}

TEST_F(PgListActionTest, ClearEmptiesTheListAndKeepsTheOldCount) {
  for (uint32_t page : {3u, 5u}) ASSERT_EQ(Merge(page), 0);
  PgListChapterBlock block = {{0xFFFFFFFFu, 0, 0, 0}};
  EXPECT_EQ(PgListAction(ctx_, kPgListClearChapters, &block), 1);
  EXPECT_EQ(block.word[0], 0u);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(ctx_->work->savedChapterCount, 2);
  for (int32_t i = 0; i < kMax; ++i) EXPECT_EQ(ctx_->work->chapters[i].page, 0) << i;
}

TEST_F(PgListActionTest, ReadChapterGivesTheEndOfItsRange) {
  MakeSettingsFolder();
  const WCHAR* ini = EnvGetSettingsIniPath(ctx_);
  const WCHAR* section = EnvGetPrinterSectionName(ctx_);
  ASSERT_TRUE(ini && ini[0] && section);
  struct Case {
    const char16_t* page;
    int32_t pageValue;
    const char16_t* kind;
    const char16_t* range;  // null: no key
    int32_t lastPage;
  };
  const Case cases[] = {
      {u"5", 5, u"3", u"5-9", 9},
      {u"7", 7, u"3", u"", 7},
      {u"8", 8, u"3", nullptr, 8},
      {u"12", 12, u"3", u"12", 12},
      {u"4", 4, u"0", u"4-6", 0},
  };
  for (size_t n = 0; n < std::size(cases); ++n) {
    const std::u16string i = std::u16string(1, static_cast<char16_t>(u'1' + n));
    const Case& c = cases[n];
    ASSERT_TRUE(EnvIniWriteString(section, (u"wdmChapterPage" + i).c_str(), c.page, ini));
    EnvIniWriteString(section, (u"wdmChapterKind" + i).c_str(), c.kind, ini);
    EnvIniWriteString(section, (u"wdmChapterTray" + i).c_str(), u"13", ini);
    EnvIniWriteString(section, (u"wdmChapterPrint" + i).c_str(), u"2", ini);
    if (c.range) EnvIniWriteString(section, (u"wdmChapterPageRange" + i).c_str(), c.range, ini);
  }
  for (size_t n = 0; n < std::size(cases); ++n) {
    SCOPED_TRACE(n);
    PgListChapterReadArgs args{static_cast<int32_t>(n), -1, -1, -1, -1, -1};
    EXPECT_EQ(PgListAction(ctx_, kPgListReadChapter, &args), 1);
    EXPECT_EQ(args.page, cases[n].pageValue);
    EXPECT_EQ(args.kind, cases[n].kind[0] - u'0');
    EXPECT_EQ(args.tray, 13);
    EXPECT_EQ(args.print, 2);
    EXPECT_EQ(args.lastPage, cases[n].lastPage);
  }
}

// The one rule both the read-back and the merge use for the last page of a range text.
TEST(PgChapterRangeEndTest, TheNumberAfterTheDashOrTheSinglePageItself) {
  struct Case {
    const char16_t* text;  // null: no text
    int32_t start;
    int32_t end;
  };
  const Case cases[] = {
      {u"5-9", 5, 9},
      {u"12", 12, 12},
      {u"7", 3, 7},  // a single page ends on itself, whatever the entry's page
      {u"", 7, 7},
      {nullptr, 8, 8},
      {u"5-", 5, 0},
      {u"30-30000", 30, 30000},
      {u"0000000000000012-9", 4, 12},  // the dash lies past the field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text))
                        : std::string("(null)"));
    EXPECT_EQ(PgChapterRangeEnd(c.text, c.start), c.end);
  }
}

// A kind-3 entry whose text is a single page other than its own covers up to that page: a new
// chapter inside it is refused.
TEST_F(PgListActionTest, MergeReadsASinglePageRangeTextAsItsOwnEnd) {
  Choose(kPgChapterKindRange, kTrayA, 0);
  ASSERT_EQ(Merge(10, u"10-12"), 0);
  ctx_->work->chapters[0].rangeText[0] = u'1';
  ctx_->work->chapters[0].rangeText[1] = u'4';
  ctx_->work->chapters[0].rangeText[2] = 0;  // "14": the range is now 10-14
  const std::vector<uint8_t> before = Snapshot();
  EXPECT_EQ(Merge(13, u"13-20"), 1);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(Count(), 1);
}

TEST_F(PgListActionTest, CompareLooksAtPageKindTrayAndPrintOfCountedEntries) {
  ChapterEntry a[kMax + 1] = {};
  a[0] = ChapterEntry{3, kTrayA, 0, 1, u"3"};
  a[1] = ChapterEntry{9, kTrayB, 3, 0, u"9-12"};
  Set(kItmId_wdmChapterNum, 2);
  struct Case {
    const char* what;
    void (*change)(ChapterEntry*);
    int result;
  };
  const Case cases[] = {
      {"same", [](ChapterEntry*) {}, 0},
      {"page", [](ChapterEntry* e) { e[1].page = 10; }, 1},
      {"kind", [](ChapterEntry* e) { e[0].kind = 2; }, 1},
      {"tray", [](ChapterEntry* e) { e[1].tray = kTrayA; }, 1},
      {"print", [](ChapterEntry* e) { e[0].print = 2; }, 1},
      {"range text only", [](ChapterEntry* e) { e[1].rangeText[3] = u'5'; }, 0},
      {"beyond the count", [](ChapterEntry* e) { e[2].page = 40; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChapterEntry b[kMax + 1];
    memcpy(b, a, sizeof a);
    c.change(b);
    PgListCompareArgs args{a, b, -1};
    EXPECT_EQ(PgListAction(ctx_, kPgListCompareChapters, &args), 1);
    EXPECT_EQ(args.result, c.result);
  }
  EXPECT_EQ(PgCompareChapterArrays(ctx_, a, nullptr), 1);
  EXPECT_EQ(PgCompareChapterArrays(ctx_, nullptr, a), 1);
}

TEST_F(PgListActionTest, ProfileCountComesFromTheLanguageSection) {
  PgListCountArgs args{-1};
  EXPECT_EQ(PgListAction(ctx_, kPgListProfileCount, &args), 1);
  EXPECT_EQ(args.count, 0);
  MakeSettingsFolder();
  EnvIniWriteString(EnvGetLanguageSectionName(ctx_), u"CmmCount", u"3",
                    EnvGetSettingsIniPath(ctx_));
  EXPECT_EQ(PgListAction(ctx_, kPgListProfileCount, &args), 1);
  EXPECT_EQ(args.count, 3);

  // The name comes from the profile's section, cut to the caller's buffer; no page is needed.
  std::u16string section = u"ColorMatching0";
  section += EnvGetLanguageSectionName(ctx_);
  EnvIniWriteString(section.c_str(), u"vdmColorMatchingMode", u"Office colour",
                    EnvGetSettingsIniPath(ctx_));
  WCHAR name[8] = {u'x', 0};
  // A profile being edited keeps its texts while the list is read.
  WCHAR* edited = PgGetCurrentProfileName(ctx_);
  ASSERT_NE(edited, nullptr);
  edited[0] = u'e';
  edited[1] = 0;
  PgListProfileNameArgs name_args{0, 8, name};
  EXPECT_EQ(PgListAction(ctx_, kPgListProfileName, &name_args), 1);
  EXPECT_EQ(std::u16string(name), u"Office ");
  // Past the end: no profile, and never profile 0 in its place.
  for (int32_t index : {3, 4, -1}) {
    PgListProfileNameArgs past{index, 8, name};
    EXPECT_EQ(PgListAction(ctx_, kPgListProfileName, &past), 0) << index;
    EXPECT_EQ(name[0], 0) << index;
  }
  EXPECT_EQ(std::u16string(edited), u"e");

  // The interface's profile queries answer through these actions.
  EXPECT_EQ(ApiGetColorProfileCount(ctx_), 3);
  EXPECT_EQ(ApiGetColorProfileName(ctx_, 1, name, 8), 1);
  EXPECT_EQ(name[0], 0) << "profile 1 has no section";
}

// Functions 300-302 belong to the page list of the user interface: in this build no module
// answers them, so the offer reaches the end of the table.
int g_reached = 0;
int RecordReached(DriverContext*, uint16_t number, void*) {
  g_reached = number;
  return 1;
}

TEST_F(PgListActionTest, BuiltInFunctionsOfThePageListReachNoModule) {
  int count = 0;
  const UcfModule* table = PgGetUcfModuleTable(&count);
  ASSERT_NE(table, nullptr);
  std::vector<UcfModule> rows(table, table + count);
  UcfModule last{};
  last.builtInFunc = RecordReached;
  rows.push_back(last);
  UiTermUcfModules(ctx_);
  UiInitUcfModulesFrom(ctx_, rows.data(), static_cast<int>(rows.size()));
  ASSERT_EQ(Merge(2), 0);
  const std::vector<uint8_t> before = Snapshot();
  for (uint16_t number : {300, 301, 302}) {
    g_reached = 0;
    UiRunUcfBuiltInFunc(ctx_, number);
    EXPECT_EQ(g_reached, number);
  }
  EXPECT_EQ(Snapshot(), before);
  UiTermUcfModules(ctx_);
  UiInitUcfModules(ctx_);  // the context goes back as it was made
}

}  // namespace
