// The chapter store and the page list of the chapters page: what a typed page list becomes,
// how it merges into the chapter array or is refused with the array left byte for byte,
// delete and clear with their confirmations and list selection, the ini keys, the array
// following its limit, the distinct trays, and the chapters following nested settings
// transactions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "common/store/stg_device.h"
#include "tests/ui/ui_page_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/commctrl.h"
#include "vxp/file.h"
#include "vxp/memory.h"
#include "vxp/user.h"

namespace {

// Control ids on the chapters page. SetUp opens the page and looks both controls up in its window,
// so a changed id stops each fixture test before its own steps begin.
constexpr uint16_t kChapterPage = 1044;
constexpr uint16_t kPageListEdit = 2776;
constexpr uint16_t kChapterList = 2800;

// ---- The parser, without a context ----

struct ParseCase {
  // The text, the kind and the limit go to the parser unchanged.
  const char16_t* text;
  // Kind 0 yields one value per page and kind 3 one value per range, so "5-3" is three values
  // under kind 0 and a single value 3 under kind 3.
  int32_t kind;
  // The limit counts values, not page numbers: with 5, "1-5" passes and "1-6" is refused, while
  // "30000" is one value and passes.
  int32_t max;
  int32_t result;                        // count, or -1
  uint16_t message;                      // string of a refusal
  // Compared with exactly the first result values of the list, so an accepted row must name as
  // many values here as its result says.
  std::vector<uint32_t> values;          // after sorting
  // Compared by index after sorting, so texts[k] must describe the range that begins at values[k].
  // Kind 0 rows leave it empty and skip that comparison.
  std::vector<std::u16string> texts;     // range texts, kind 3 only
};

TEST(PgChapterPageList, ParsesSortsAndRefusesAsTyped) {
  const ParseCase cases[] = {
      {u"3,1,2", 0, 20, 3, 0, {1, 2, 3}, {}},
      {u"5-3", 0, 20, 3, 0, {3, 4, 5}, {}},
      {u"5-3", 3, 20, 1, 0, {3}, {u"3-5"}},
      {u"7-7", 3, 20, 1, 0, {7}, {u"7"}},
      {u"1,2,", 0, 20, 2, 0, {1, 2}, {}},
      {u"", 0, 20, 0, 0, {}, {}},
      // A range cut out of the middle and the end of the text; pages named twice count once.
      {u"9,2-4,3,1", 0, 20, 5, 0, {1, 2, 3, 4, 9}, {}},
      {u"12,20-18", 3, 20, 2, 0, {12, 18}, {u"12", u"18-20"}},
      {u"4-5,1-2", 3, 20, 2, 0, {1, 4}, {u"1-2", u"4-5"}},
      {u"30000", 0, 20, 1, 0, {30000}, {}},
      {u"1-2-3", 0, 20, -1, kPgStrChapterBadPages, {}, {}},
      {u"-5", 0, 20, -1, kPgStrChapterBadPages, {}, {}},
      {u"5-", 0, 20, -1, kPgStrChapterBadPages, {}, {}},
      {u"5-,6", 0, 20, -1, kPgStrChapterBadPages, {}, {}},
      {u"0", 0, 20, -1, kPgStrChapterBadPages, {}, {}},
      {u"30001", 0, 20, -1, kPgStrChapterBadPages, {}, {}},
      {u"1,,2", 0, 20, -1, kPgStrChapterBadPages, {}, {}},
      {u"1-30001", 0, 20, -1, kPgStrChapterBadPages, {}, {}},
      {u",5-6", 0, 20, -1, kPgStrChapterBadPages, {}, {}},
      {u",", 0, 20, -1, kPgStrChapterBadPages, {}, {}},
      {u"0-3", 0, 20, -1, kPgStrChapterBadPages, {}, {}},
      {u"99999999999999999999", 0, 20, -1, kPgStrChapterBadPages, {}, {}},
      // Too many pages for the limit; kind 3 counts one value per range.
      {u"1-6", 0, 5, -1, kPgStrChapterTooMany, {}, {}},
      {u"1-5", 0, 5, 5, 0, {1, 2, 3, 4, 5}, {}},
      {u"1-2,4-5", 3, 1, -1, kPgStrChapterTooMany, {}, {}},
      // The values have 512 slots whatever the limit says.
      {u"1-513", 0, 1000, -1, kPgStrChapterTooMany, {}, {}},
  };
  for (const ParseCase& c : cases) {
    // Narrowing each character to char loses nothing here, because the table holds ASCII text
    // only.
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) +
                 " kind " + std::to_string(c.kind));
    PgChapterPageList list;
    // Garbage fill: a zero found later must have been written by the parser or the sort, and
    // cannot be left over from initialisation.
    memset(&list, 0x5A, sizeof list);
    // Starts at a value no row expects, so the 0 of an accepted text proves that the parser writes
    // the message on success too.
    uint16_t message = 0xFFFF;
    const int32_t n = PgParseChapterPageList(c.text, c.kind, c.max, &list, &message);
    ASSERT_EQ(n, c.result);
    EXPECT_EQ(message, c.message);
    // A refused row ends here, because -1 cannot serve as the length of the value range built
    // below.
    if (n < 0) {
      EXPECT_EQ(list.values[0], 0u) << "a refused text leaves no values";
      continue;
    }
    // The parser may leave the values in typed order, so they are compared only after this call.
    // For kind 3 the order is by first page: "4-5,1-2" becomes 1, then 4.
    PgSortChapterPages(&list, n);
    EXPECT_EQ(std::vector<uint32_t>(list.values, list.values + n), c.values);
    // The loop includes index kPgChapterListValues itself, so the array has one slot more than its
    // limit and even a full list ends in a zero.
    for (int32_t k = n; k <= kPgChapterListValues; ++k) ASSERT_EQ(list.values[k], 0u) << k;
    for (size_t k = 0; k < c.texts.size(); ++k) EXPECT_EQ(std::u16string(list.texts[k]), c.texts[k]);
  }
}

// This check looks at characters alone and not at their order: ",-" passes here, although the
// parser refuses even a lone comma. Empty text passes because it holds no wrong character. The
// full-width digit U+FF11 must fail, so a general Unicode digit test would not do.
TEST(PgChapterPageList, OnlyDigitsCommasAndDashesPass) {
  const struct {
    const char16_t* text;
    int ok;
  } cases[] = {{u"", 1}, {u"1-2,3", 1}, {u",-", 1}, {u"1a", 0}, {u"1 2", 0}, {u"1.5", 0},
               {u"\uFF11", 0}};
  for (const auto& c : cases) EXPECT_EQ(PgCheckChapterPageChars(c.text), c.ok);
}

TEST(PgChapterPageList, SortingCarriesTheRangeTextsAndFillsTheRest) {
  PgChapterPageList list{};
  // The 7 stands twice on purpose: the sort has to keep equal values, since dropping repeated
  // pages is the parser's work.
  const uint32_t values[] = {40, 7, 7, 300, 1, 22};
  for (size_t k = 0; k < std::size(values); ++k) {
    list.values[k] = values[k];
    // Each text is made from its own value, as the range from v to v + 1, so the loop below can
    // rebuild the right text from a sorted value and notice a text that stayed behind when its
    // value moved.
    PgFormatChapterRange(list.texts[k], values[k], values[k] + 1);
  }
  list.values[6] = 99;  // beyond the count: not sorted in, cleared
  PgSortChapterPages(&list, 6);
  const uint32_t sorted[] = {1, 7, 7, 22, 40, 300};
  for (size_t k = 0; k < std::size(sorted); ++k) {
    EXPECT_EQ(list.values[k], sorted[k]);
    WCHAR expected[kPgChapterRangeChars];
    PgFormatChapterRange(expected, sorted[k], sorted[k] + 1);
    EXPECT_EQ(std::u16string(list.texts[k]), std::u16string(expected));
  }
  EXPECT_EQ(list.values[6], 0u);
}

// Tests both ends of the id range from inside and outside: 995 and 1010 are out, 996 and 1009 are
// in. The literal numbers make the test fail if an inserted id shifts the range.
TEST(PgChapterStore, ChapterItemsAreTheIdsOfTheChapterRange) {
  EXPECT_EQ(PgIsChapterItem(kItmId_wdmChapterNum - 1), 0);
  EXPECT_EQ(PgIsChapterItem(kItmId_wdmChapterNum), 1);
  EXPECT_EQ(PgIsChapterItem(kItmId_wdmChapterUseTray8), 1);
  EXPECT_EQ(PgIsChapterItem(kItmId_wdmChapterUseTray8 + 1), 0);
  EXPECT_EQ(kItmId_wdmChapterNum, 996u);
  EXPECT_EQ(kItmId_wdmChapterUseTray8, 1009u);
}

// ---- On the sample printer's context, with the chapters page open ----

class PgChapterStoreTest : public ui_test::UiPageTest {
 protected:
  // Brings each test to the same start: page open, no chapter array, at most 5 chapters and 8
  // trays, no cover, and page kind 0 on trayA_ with print 0. Tests that need other limits set them
  // before their first Add.
  void SetUp() override {
    UiPageTest::SetUp();
    // A fatal failure in the base SetUp leaves only that function, so without this check the lines
    // below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    page_ = OpenPage(kChapterPage);
    ASSERT_NE(page_, nullptr);
    list_ = GetDlgItem(page_->window, kChapterList);
    edit_ = GetDlgItem(page_->window, kPageListEdit);
    ASSERT_NE(list_, nullptr);
    ASSERT_NE(edit_, nullptr);
    // Each test makes its own array under the limits it sets.
    if (ctx_->work->chapters) GlobalFree(ctx_->work->chapters);
    // Null makes the next access allocate afresh instead of using the freed block. The size then
    // follows the limit in force at that moment, for instance 4 entries for a limit of 3.
    ctx_->work->chapters = nullptr;
    trayA_ = StoredTray(2);      // tray index 0
    trayB_ = StoredTray(3);      // tray index 1
    Set(kItmId_wdmChapterMax, 5);
    Set(kItmId_wdmChapterTrayMax, 8);
    Set(kItmId_wdmChapterNum, 0);
    // With a cover chosen, a range that begins at page 1 can be refused, so tests start without
    // one.
    Set(kItmId_vdmFuncSelectCover, 0);
    Choose(0, trayA_, 0);
    // Boxes recorded while the page was opened would otherwise show up in the first Boxes() of the
    // test.
    VxpClearRecordedMessageBoxes();
  }
  void TearDown() override {
    // Answers that were scripted but not used must not reach a box of a later test.
    VxpScriptMessageBoxAnswers(nullptr, 0);
    VxpClearRecordedMessageBoxes();
    UiPageTest::TearDown();
  }

  // Item values are unsigned 64-bit numbers; the casts here and in Get let the tests write and
  // compare plain signed ones.
  void Set(uint32_t id, int64_t v) { ItmSetValue(ctx_, id, static_cast<uint64_t>(v)); }
  int64_t Get(uint32_t id) { return static_cast<int64_t>(ItmGetValue(ctx_, id, nullptr)); }
  // Chapters hold the value the tray item stores, not the paper source, so the source is mapped
  // through that item's row first and then cut to 16 bits.
  uint16_t StoredTray(uint32_t paper_source) {
    const SettingItem* row = ItmFindById(ctx_, kItmId_wdmChapterTray);
    return static_cast<uint16_t>(ItmMapToStoredValue(ctx_, row, paper_source));
  }
  // Sets the three items an Add reads for its new chapters. They stay in force for later Adds
  // until the next Choose.
  void Choose(int kind, uint16_t tray, int print) {
    Set(kItmId_wdmChapterKind, kind);
    Set(kItmId_wdmChapterTray, tray);
    Set(kItmId_wdmChapterPrint, print);
  }
  // Types the page list and presses the add button.
  void Add(const char16_t* text) {
    // An ASSERT in a helper leaves only the helper; the calling test goes on and then fails at its
    // own checks.
    ASSERT_NE(ItmSetTextByControlId(ctx_, kPageListEdit, text), nullptr);
    // Number 300 is the add button. It returns 1 for a refused text as well, so callers must look
    // at Boxes() or the array to tell success from refusal.
    EXPECT_EQ(PgChapterBuiltInFunc(ctx_, 300, nullptr), 1);
  }
  // Walks until PgGetChapterEntry gives null, so the result is bounded by the count item and by
  // the limit: a count of 10 under a limit of 4 gives four pages.
  std::vector<uint16_t> Pages() {
    std::vector<uint16_t> pages;
    for (int32_t i = 0; const ChapterEntry* e = PgGetChapterEntry(ctx_, i); ++i) {
      pages.push_back(e->page);
    }
    return pages;
  }
  // A raw image of max + 1 entries, the ending one included. A refused merge that changed only a
  // print value, a range text or the unused tail still shows as a difference. No array gives an
  // empty vector.
  std::vector<uint8_t> Bytes() {
    int32_t max = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(PgGetChapterArray(ctx_, &max));
    return p ? std::vector<uint8_t>(p, p + sizeof(ChapterEntry) * (max + 1))
             : std::vector<uint8_t>();
  }
  // Loads the expected text from the string table, so the tests follow a reworded message without
  // being edited.
  std::u16string String(uint16_t id) {
    WCHAR text[kUiTextBufferChars] = {};
    UiLoadString(ctx_, id, text, kUiTextBufferChars, 1);
    return text;
  }
  // The boxes shown since the last clear: their texts.
  std::vector<std::u16string> Boxes() {
    std::vector<VxpMessageBoxRecord> records(8);
    const DWORD n = VxpGetRecordedMessageBoxes(records.data(), 8);
    std::vector<std::u16string> texts;
    // Two bounds, because the reported number may exceed the eight records there is room for.
    for (DWORD k = 0; k < n && k < 8; ++k) {
      // Checked here for each box, so every test that calls Boxes() also proves the printer name
      // as caption and the page window as owner.
      EXPECT_EQ(std::u16string(records[k].caption), std::u16string(EnvGetPrinterName(ctx_)));
      EXPECT_EQ(records[k].owner, page_->window);
      texts.push_back(records[k].text);
    }
    // Clearing makes consecutive calls cover separate steps, which the table loops depend on.
    VxpClearRecordedMessageBoxes();
    return texts;
  }
  void FillListRows(int32_t rows, int32_t selected) {
    SendMessageW(list_, LB_RESETCONTENT, 0, 0);
    for (int32_t k = 0; k < rows; ++k) SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
    // Must follow the adding of the rows, since a list box can select only a row that exists.
    SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  }
  // Creates the folder part of the ini path, everything before the last backslash. Tests that
  // write the ini call this first. The result is ignored because the folder may already be there.
  void MakeSettingsFolder() {
    std::u16string folder = EnvGetSettingsIniPath(ctx_);
    folder.resize(folder.rfind(u'\\'));
    CreateDirectoryW(folder.c_str(), nullptr);
  }
  // The number is appended as one character, so it works for 0 to 9 only; 10 would give a colon.
  std::u16string Key(const char16_t* name, int n) {
    WCHAR text[64] = {};
    EnvIniGetString(EnvGetPrinterSectionName(ctx_),
                    (std::u16string(name) + std::u16string(1, static_cast<char16_t>(u'0' + n))).c_str(),
                    u"<none>", text, 64, EnvGetSettingsIniPath(ctx_));
    return text;
  }

  PageDesc* page_ = nullptr;
  HWND list_ = nullptr;
  HWND edit_ = nullptr;
  uint16_t trayA_ = 0;
  uint16_t trayB_ = 0;
};

TEST_F(PgChapterStoreTest, TypedPagesBecomeChaptersWithTheDialogsChoices) {
  // Differs from the choices made in SetUp in both tray and print, so leftovers of the set-up
  // cannot satisfy the checks below.
  Choose(0, trayB_, 2);
  Add(u"3,1,2");
  EXPECT_EQ(Pages(), (std::vector<uint16_t>{1, 2, 3}));
  for (int32_t i = 0; i < 3; ++i) {
    const ChapterEntry* e = PgGetChapterEntry(ctx_, i);
    EXPECT_EQ(e->tray, trayB_);
    EXPECT_EQ(e->print, 2);
    EXPECT_EQ(e->kind, 0);
    EXPECT_EQ(e->rangeText[0], 0);
  }
  EXPECT_EQ(ctx_->work->chapterSelection, 2) << "the last chapter is selected";
  EXPECT_TRUE(Boxes().empty());

  Choose(kPgChapterKindRange, trayA_, 1);
  // Typed backwards and after three single pages: the range is turned to 10-12 and lands at index
  // 3, because its first page sorts behind 3.
  Add(u"12-10");
  const ChapterEntry* range = PgGetChapterEntry(ctx_, 3);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->page, 10);
  EXPECT_EQ(std::u16string(range->rangeText), u"10-12");
  EXPECT_EQ(range->tray, trayA_);
  EXPECT_EQ(range->print, 1);

  // Kinds 1 and 2 keep neither tray nor print.
  Choose(1, trayB_, 2);
  Add(u"20");
  const ChapterEntry* insert = PgGetChapterEntry(ctx_, 4);
  ASSERT_NE(insert, nullptr);
  // The dialog held trayB_ and print 2 at this moment, so the zeros show that the choices were
  // dropped and not merely unset.
  EXPECT_EQ(insert->tray, 0);
  EXPECT_EQ(insert->print, 0);
}

TEST_F(PgChapterStoreTest, BadTextIsRefusedWithItsMessageAndTheFocusOnTheEdit) {
  // Gives the array something to lose, so that comparing the bytes after each refusal means
  // something.
  Add(u"4,8");
  const std::vector<uint8_t> before = Bytes();
  const struct {
    const char16_t* text;
    uint16_t message;
  } cases[] = {
      {u"5a", kPgStrChapterBadCharacters},
      {u"1-2-3", kPgStrChapterBadPages},
      {u"30001", kPgStrChapterBadPages},
      {u"1-6", kPgStrChapterTooMany},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Moves the focus off the edit first; finding it there afterwards then proves that the refusal
    // put it back.
    SetFocus(list_);
    Add(c.text);
    // Comparing with a one-element vector also proves that a single box was shown.
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{String(c.message)});
    EXPECT_EQ(GetFocus(), edit_);
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(Get(kItmId_wdmChapterNum), 2);
  }
}

// Builds the list 2, 15-25, 40, replaces page 2, then runs one refusal per merge rule against the
// same array. Because each refusal has to leave the list untouched, the table rows do not depend
// on one another.
TEST_F(PgChapterStoreTest, MergeReplacesAPageOrIsRefusedLeavingEverythingAsItWas) {
  Add(u"2");
  Choose(kPgChapterKindRange, trayA_, 0);
  Add(u"15-25");
  Choose(0, trayA_, 1);
  // Print 1 now stands beside the print 0 of the range on the same tray. The last table row shows
  // that print 2 does not join them.
  Add(u"40");

  // The same page again takes the dialog's current kind, tray and print.
  Choose(0, trayB_, 2);
  // The new record takes the place of the old one, so the count stays at 3. It also brings trayB_
  // into the list, which the tray limit case below relies on.
  Add(u"2");
  EXPECT_EQ(Pages(), (std::vector<uint16_t>{2, 15, 40}));
  EXPECT_EQ(PgGetChapterEntry(ctx_, 0)->tray, trayB_);
  EXPECT_EQ(PgGetChapterEntry(ctx_, 0)->print, 2);

  struct Case {
    const char* what;
    int kind;
    uint16_t tray;
    int print;
    const char16_t* text;
    // Cover and tray limit are set anew for each row, so a row does not inherit them from the one
    // before.
    int cover;
    int tray_max;
    uint16_t message;
  };
  // Worked cases against 2, 15-25, 40: 10-20 meets 15-25 at its end, 16 lies inside it, and 50-52
  // would make 3 + 3 = 6 chapters under a limit of 5. In the tray case page 30 uses trayA_, which
  // is already in the list, but trayA_ and trayB_ together are two against a limit of 1.
  const Case cases[] = {
      {"range over a range", kPgChapterKindRange, trayA_, 0, u"10-20", 0, 8,
       kPgStrChapterRangeOverlap},
      {"page inside a range", 0, trayA_, 0, u"16", 0, 8, kPgStrChapterRangeOverlap},
      {"range from page 1 under a front cover", kPgChapterKindRange, trayA_, 0, u"1-1", 1, 8,
       kPgStrChapterRangeOnCover},
      {"beyond wdmChapterMax 5", 0, trayA_, 0, u"50-52", 0, 8, kPgStrChapterTooMany},
      {"a second tray above wdmChapterTrayMax 1", 0, trayA_, 0, u"30", 0, 1,
       kPgStrChapterTooManyTrays},
      {"both sides on a tray printed one side", 0, trayA_, 2, u"30", 0, 8,
       kPgStrChapterPrintConflict},
  };
  const std::vector<uint8_t> before = Bytes();
  // The tray items are derived from the chapters, so a refused merge has to leave them alone as
  // well as the array.
  const int64_t tray_num = Get(kItmId_wdmChapterTrayNum);
  const int64_t use_tray2 = Get(kItmId_wdmChapterUseTray2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Choose(c.kind, c.tray, c.print);
    Set(kItmId_vdmFuncSelectCover, c.cover);
    // Type 0 keeps the cover rule for page 1 in force; the last step of this test shows that type
    // 1 lifts it.
    Set(kItmId_vdmCoverType, 0);
    Set(kItmId_wdmChapterTrayMax, c.tray_max);
    Add(c.text);
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{String(c.message)});
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(Get(kItmId_wdmChapterNum), 3);
    EXPECT_EQ(Get(kItmId_wdmChapterTrayNum), tray_num);
    EXPECT_EQ(Get(kItmId_wdmChapterUseTray2), use_tray2);
  }
  // The cover type 1 leaves page 1 free for a range.
  Choose(kPgChapterKindRange, trayA_, 0);
  Set(kItmId_vdmFuncSelectCover, 1);
  Set(kItmId_vdmCoverType, 1);
  Set(kItmId_wdmChapterTrayMax, 8);
  Add(u"1");
  EXPECT_EQ(Pages(), (std::vector<uint16_t>{1, 2, 15, 40}));
}

// Three pages alone fit the limit of 5, so the parser has no reason to refuse them; the refusal
// has to come from the merge, which counts 4 + 3 = 7. One more page makes exactly 5 and passes.
TEST_F(PgChapterStoreTest, MergeAtFourOfFiveRefusesThreeMorePages) {
  Add(u"1,2,3,4");
  const std::vector<uint8_t> before = Bytes();
  Add(u"10-12");
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{String(kPgStrChapterTooMany)});
  EXPECT_EQ(Bytes(), before);
  Add(u"10");
  EXPECT_EQ(Pages(), (std::vector<uint16_t>{1, 2, 3, 4, 10}));
}

TEST_F(PgChapterStoreTest, DeleteAsksThenKeepsTheRowOrSelectsTheOneBefore) {
  struct Case {
    const char* what;
    int32_t selected;
    int answer;
    std::vector<uint16_t> pages;
    int32_t selection;
  };
  // Each row starts from 2, 4, 6. Deleting row 1 leaves the selection at 1, now on page 6;
  // deleting row 2 leaves no such row, so the selection falls to 1.
  const Case cases[] = {
      {"the last row", 2, IDOK, {2, 4}, 1},
      {"a middle row", 1, IDOK, {2, 6}, 1},
      {"the first row", 0, IDOK, {4, 6}, 0},
      {"cancelled", 2, IDCANCEL, {2, 4, 6}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The row before may have left two or three chapters behind, and Add would merge into them.
    PgClearChapters(ctx_);
    Add(u"2,4,6");
    FillListRows(3, c.selected);
    VxpClearRecordedMessageBoxes();
    // The answer has to be scripted before the call, because the box opens and is answered inside
    // it.
    VxpScriptMessageBoxAnswers(&c.answer, 1);
    EXPECT_EQ(PgChapterBuiltInFunc(ctx_, 301, nullptr), 1);
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{String(kPgStrChapterConfirmDelete)});
    EXPECT_EQ(Pages(), c.pages);
    EXPECT_EQ(SendMessageW(list_, LB_GETCURSEL, 0, 0), c.selection);
    if (c.answer == IDOK) {
      // The count before the deletion, which is 3 and not the 2 that remain.
      EXPECT_EQ(ctx_->work->savedChapterCount, 3);
    }
  }
  // The only chapter: row 0 stays selected.
  PgClearChapters(ctx_);
  Add(u"9");
  FillListRows(1, 0);
  const int ok = IDOK;
  VxpScriptMessageBoxAnswers(&ok, 1);
  PgChapterBuiltInFunc(ctx_, 301, nullptr);
  EXPECT_TRUE(Pages().empty());
  EXPECT_EQ(ctx_->work->chapterSelection, 0);
}

TEST_F(PgChapterStoreTest, ClearAsksThenEmptiesAndKeepsTheCountForCancel) {
  Add(u"3,5");
  // Used in order: the first press is cancelled and the second confirmed, so one test covers both
  // outcomes on the same list.
  const int answers[] = {IDCANCEL, IDOK};
  VxpScriptMessageBoxAnswers(answers, 2);
  PgChapterBuiltInFunc(ctx_, 302, nullptr);
  EXPECT_EQ(Pages(), (std::vector<uint16_t>{3, 5}));
  PgChapterBuiltInFunc(ctx_, 302, nullptr);
  EXPECT_EQ(Boxes(), (std::vector<std::u16string>{String(kPgStrChapterConfirmClear),
                                                  String(kPgStrChapterConfirmClear)}));
  EXPECT_TRUE(Pages().empty());
  EXPECT_EQ(ctx_->work->savedChapterCount, 2);
  EXPECT_EQ(ctx_->work->chapterSelection, 0);
  EXPECT_EQ(PgGetChapterArray(ctx_, nullptr)[0].page, 0);

  // Cancel on the chapters page gives the count back (the records come with the transaction).
  UcfSubDialogCommandRecord cancel{page_, nullptr, IDCANCEL};
  PgChapterEventHook(ctx_, kUcfEvSubDialogCommand, &cancel, nullptr);
  // Only the count is checked. No settings transaction was opened here, so nothing brings the
  // cleared records back.
  EXPECT_EQ(Get(kItmId_wdmChapterNum), 2);
}

// Saving writes the keys of the counted chapters and does not remove higher ones. Readers of the
// ini therefore have to rely on the count, not on which keys exist.
TEST_F(PgChapterStoreTest, SavingThreeLeavesTheKeysOfALongerListInTheFile) {
  MakeSettingsFolder();
  Add(u"1,2,3,4,5");
  PgSaveChapters(ctx_, nullptr);
  EXPECT_EQ(Key(u"wdmChapterPage", 5), u"5");

  PgClearChapters(ctx_);
  Choose(kPgChapterKindRange, trayB_, 1);
  // Under kind 3 the single pages 20 and 30 are ranges of one page each, so this makes three
  // chapters.
  Add(u"7-9,20,30");
  PgSaveChapters(ctx_, nullptr);
  EXPECT_EQ(Key(u"wdmChapterPage", 1), u"7");
  EXPECT_EQ(Key(u"wdmChapterKind", 1), u"3");
  const std::string tray = std::to_string(trayB_);
  // The tray is written as a decimal number; its ASCII digits are widened for the comparison.
  EXPECT_EQ(Key(u"wdmChapterTray", 1), std::u16string(tray.begin(), tray.end()));
  EXPECT_EQ(Key(u"wdmChapterPrint", 1), u"1");
  EXPECT_EQ(Key(u"wdmChapterPageRange", 1), u"7-9");
  EXPECT_EQ(Key(u"wdmChapterPage", 3), u"30");
  EXPECT_EQ(Key(u"wdmChapterPage", 4), u"4") << "key 4 of the longer list stays";
  EXPECT_EQ(Key(u"wdmChapterPage", 5), u"5");

  // A count past the list: the first empty entry is written too and ends the list.
  Set(kItmId_wdmChapterNum, 5);
  PgSaveChapters(ctx_, nullptr);
  EXPECT_EQ(Key(u"wdmChapterPage", 4), u"0");
  EXPECT_EQ(Key(u"wdmChapterPage", 5), u"5");
  // Entries count from 0 and keys from 1, so the empty entry 3 went to key 4 and ended the save.
  // The count item was brought back from 5 to the 3 chapters found.
  EXPECT_EQ(Get(kItmId_wdmChapterNum), 3);
}

TEST_F(PgChapterStoreTest, LoadingReadsTheCountedChaptersOnly) {
  MakeSettingsFolder();
  Choose(kPgChapterKindRange, trayB_, 2);
  Add(u"3-4,8");
  PgSaveChapters(ctx_, nullptr);
  // A range text longer than the field is cut to its 15 characters.
  EnvIniWriteString(EnvGetPrinterSectionName(ctx_), u"wdmChapterPageRange2",
                    u"12345678901234567890", EnvGetSettingsIniPath(ctx_));
  // Garbage in the five usable entries, so that each zero found below was written by the load. The
  // sixth, ending entry is left alone.
  memset(PgGetChapterArray(ctx_, nullptr), 0x11, 5 * sizeof(ChapterEntry));

  Set(kItmId_wdmChapterNum, 0);
  // With a count of 0 the array is still emptied, although the file holds two chapters.
  EXPECT_EQ(PgLoadChapters(ctx_, nullptr), 0);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(PgGetChapterArray(ctx_, nullptr)[i].page, 0) << i;

  memset(PgGetChapterArray(ctx_, nullptr), 0x11, 5 * sizeof(ChapterEntry));
  Set(kItmId_wdmChapterNum, 2);
  EXPECT_EQ(PgLoadChapters(ctx_, nullptr), 2);
  const ChapterEntry* a = PgGetChapterArray(ctx_, nullptr);
  EXPECT_EQ(a[0].page, 3);
  EXPECT_EQ(a[0].kind, 3);
  EXPECT_EQ(a[0].tray, trayB_);
  EXPECT_EQ(a[0].print, 2);
  EXPECT_EQ(std::u16string(a[0].rangeText), u"3-4");
  // Twenty characters were written; fifteen and the closing zero fill the field.
  EXPECT_EQ(std::u16string(a[1].rangeText), u"123456789012345");
  // Runs to index 5, so the ending entry is checked along with the unused ones.
  for (int32_t i = 2; i <= 5; ++i) {
    EXPECT_EQ(a[i].page, 0) << i;
    EXPECT_EQ(a[i].rangeText[0], 0) << i;
  }
}

TEST_F(PgChapterStoreTest, TheArrayFollowsARaisedLimit) {
  // Set before the first Add, because that is when the array is allocated.
  Set(kItmId_wdmChapterMax, 3);
  Add(u"5,6,7");
  const ChapterEntry* small = PgGetChapterArray(ctx_, nullptr);
  ASSERT_NE(small, nullptr);
  // Three chapters and the ending entry.
  EXPECT_EQ(GlobalSize(ctx_->work->chapters), 4 * sizeof(ChapterEntry));
  Add(u"8");
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{String(kPgStrChapterTooMany)});

  Set(kItmId_wdmChapterMax, 10);
  int32_t max = 0;
  // Asking for the array is what makes it grow. The block may move while growing, so the earlier
  // pointer is not used after this call.
  ChapterEntry* grown = PgGetChapterArray(ctx_, &max);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(max, 10);
  // Not an exact comparison, as an allocation may be larger than the size asked for.
  EXPECT_GE(GlobalSize(grown), 11 * sizeof(ChapterEntry));
  EXPECT_EQ(Pages(), (std::vector<uint16_t>{5, 6, 7}));
  for (int32_t i = 3; i <= 10; ++i) EXPECT_EQ(grown[i].page, 0) << i;
  // Seven new pages beside the three present fill the limit of 10 exactly.
  Add(u"1-4,8-10");
  EXPECT_EQ(Pages(), (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(ctx_->work->chapters[10].page, 0) << "the ending entry stays empty";

  // A lower limit uses the first entries only.
  Set(kItmId_wdmChapterMax, 4);
  Set(kItmId_wdmChapterNum, 10);
  EXPECT_EQ(Pages(), (std::vector<uint16_t>{1, 2, 3, 4}));
  Set(kItmId_wdmChapterMax, 0);
  // A limit of 0 gives no array at all, so callers have to be ready for null.
  EXPECT_EQ(PgGetChapterArray(ctx_, &max), nullptr);
  EXPECT_EQ(PgGetChapterEntry(ctx_, 0), nullptr);
}

TEST_F(PgChapterStoreTest, NineDistinctTraysRecordTheFirstEight) {
  // Stored tray values of nine distinct tray indexes, as the tray item maps them.
  const uint32_t sources[] = {2, 3, 5, 6, 439, 839, 837, 13364, 13738};
  std::vector<uint16_t> trays;
  for (uint32_t source : sources) {
    const uint16_t stored = StoredTray(source);
    // Confirms that the stored value leads to the same tray index as its source; if two of the
    // nine shared an index, the count of 8 below would prove nothing.
    ASSERT_EQ(PgGetChapterTrayIndex(ctx_, stored), PgGetTrayIndex(source)) << source;
    trays.push_back(stored);
  }
  Set(kItmId_wdmChapterMax, 20);
  int32_t max = 0;
  // The records are written straight into the array, because Add would apply the limit of 8 trays
  // and refuse the ninth.
  ChapterEntry* a = PgGetChapterArray(ctx_, &max);
  ASSERT_NE(a, nullptr);
  int32_t n = 0;
  for (uint16_t tray : trays) {
    a[n] = ChapterEntry{static_cast<uint16_t>(n * 2 + 1), tray, 0, 0, {}};
    ++n;
  }
  // A tray already seen and a tray of a kind-1 chapter add nothing.
  a[n++] = ChapterEntry{100, trays[2], 0, 0, {}};
  a[n++] = ChapterEntry{101, 0, 1, 0, {}};
  // Direct writes do not raise the count, so it has to be set by hand before the trays are
  // collected.
  Set(kItmId_wdmChapterNum, n);
  Set(kItmId_wdmChapterUseTray1, 0);

  PgCollectChapterTrays(ctx_);
  EXPECT_EQ(Get(kItmId_wdmChapterTrayNum), 8);
  const uint32_t items[] = {kItmId_wdmChapterUseTray1, kItmId_wdmChapterUseTray2,
                            kItmId_wdmChapterUseTray3, kItmId_wdmChapterUseTray4,
                            kItmId_wdmChapterUseTray5, kItmId_wdmChapterUseTray6,
                            kItmId_wdmChapterUseTray7, kItmId_wdmChapterUseTray8};
  for (size_t k = 0; k < std::size(items); ++k) EXPECT_EQ(Get(items[k]), trays[k]) << k;

  // OK on the chapters page collects them again.
  PgClearChapters(ctx_);
  Choose(0, trays[4], 0);
  Add(u"3");
  // Zeroed after the Add, so the value checked below can only come from the hook.
  Set(kItmId_wdmChapterUseTray1, 0);
  UcfSubDialogCommandRecord ok{page_, nullptr, IDOK};
  PgChapterEventHook(ctx_, kUcfEvSubDialogCommand, &ok, nullptr);
  EXPECT_EQ(Get(kItmId_wdmChapterTrayNum), 1);
  EXPECT_EQ(Get(kItmId_wdmChapterUseTray1), trays[4]);
}

TEST_F(PgChapterStoreTest, NestedTransactionsCancelToTheirOwnChapters) {
  ASSERT_NE(ctx_->work->ucfModules, nullptr);
  Set(kItmId_wdmChapterMax, 10);
  Add(u"100");
  // Five levels, more than the three the settings stack keeps in place. Each level puts a page
  // in front, so the records differ under the count the settings give back.
  const char16_t* added[] = {u"50", u"40", u"30", u"20", u"10"};
  std::vector<std::vector<uint16_t>> at_begin;
  for (const char16_t* page : added) {
    // Taken before the push, so element k is the list as level k found it: {100}, {50, 100}, {40,
    // 50, 100} and so on.
    at_begin.push_back(Pages());
    ASSERT_EQ(ItmPushSettings(ctx_), 1);
    // Each page sorts to the front and shifts the others. Restoring the count alone would show:
    // back at one chapter, the list would read 10 instead of 100.
    Add(page);
  }
  EXPECT_EQ(Pages(), (std::vector<uint16_t>{10, 20, 30, 40, 50, 100}));
  // The innermost is kept, the others cancelled one by one.
  ASSERT_EQ(ItmPopSettings(ctx_, 0), 1);
  // The kept level is never returned to on its own, so its snapshot is dropped. The next cancel
  // goes back to 30, 40, 50, 100 and takes the kept page 10 away together with 20.
  at_begin.pop_back();
  EXPECT_EQ(Pages(), (std::vector<uint16_t>{10, 20, 30, 40, 50, 100}));
  while (!at_begin.empty()) {
    SCOPED_TRACE(at_begin.size());
    ASSERT_EQ(ItmPopSettings(ctx_, 1), 1);
    EXPECT_EQ(Pages(), at_begin.back());
    at_begin.pop_back();
  }
}

TEST_F(PgChapterStoreTest, StoreEventsMoveTheChaptersThroughTheirFiles) {
  MakeSettingsFolder();
  Add(u"4,9");
  UcfStoreDoneRecord other{kStgClassWork, 0};
  UcfStoreDoneRecord save{kStgClassWork, 2};
  PgChapterEventHook(ctx_, kUcfEvStoreSaved, &other, nullptr);
  EXPECT_EQ(Key(u"wdmChapterPage", 2), u"<none>") << "only class 3 in mode 2";
  PgChapterEventHook(ctx_, kUcfEvStoreSaved, &save, nullptr);
  EXPECT_EQ(Key(u"wdmChapterPage", 2), u"9");
  PgClearChapters(ctx_);
  // Clearing set the count to 0, and loading reads only as many chapters as the count says.
  Set(kItmId_wdmChapterNum, 2);
  PgChapterEventHook(ctx_, kUcfEvStoreLoaded, &save, nullptr);
  EXPECT_EQ(Pages(), (std::vector<uint16_t>{4, 9}));

  // A settings file: read with flag 1, written with 2; a preset pass (4) only when the count
  // is a preset member.
  std::u16string file = EnvGetSettingsIniPath(ctx_);
  file.resize(file.rfind(u'\\'));
  file += u"\\chapters.vst";
  UcfFilePassRecord write{2, file.c_str()};
  PgChapterEventHook(ctx_, kUcfEvFilePassDone, &write, nullptr);
  PgClearChapters(ctx_);
  Set(kItmId_wdmChapterNum, 2);
  SettingItem* row = ItmFindById(ctx_, kItmId_wdmChapterNum);
  ASSERT_NE(row, nullptr);
  // The whole state word is saved, because the two steps below change the preset bits of the row
  // itself.
  const uint64_t bits = row->stateBits;
  row->stateBits &= ~kItmStatePresetMask;
  // 5 is 1 and 4 together: a read that is also a preset pass.
  UcfFilePassRecord preset_read{5, file.c_str()};
  PgChapterEventHook(ctx_, kUcfEvFilePassDone, &preset_read, nullptr);
  // The count is 2 and the file holds both chapters, so an entry still empty shows that the read
  // was skipped.
  EXPECT_EQ(PgGetChapterArray(ctx_, nullptr)[0].page, 0);
  row->stateBits |= kItmStatePreset;
  PgChapterEventHook(ctx_, kUcfEvFilePassDone, &preset_read, nullptr);
  EXPECT_EQ(Pages(), (std::vector<uint16_t>{4, 9}));
  row->stateBits = bits;
}

TEST_F(PgChapterStoreTest, SettingsLoadOncePerContext) {
  MakeSettingsFolder();
  const WCHAR* ini = EnvGetSettingsIniPath(ctx_);
  const WCHAR* section = EnvGetPrinterSectionName(ctx_);
  // The values differ from the 5 and 8 of SetUp, so finding 6 and 4 later proves that they came
  // from the file.
  EnvIniWriteString(section, u"ChapterMax", u"6", ini);
  EnvIniWriteString(section, u"ChapterTrayMax", u"4", ini);
  EnvIniWriteString(section, u"wdmChapterNum", u"2", ini);
  EnvIniWriteString(section, u"wdmChapterPage1", u"4", ini);
  EnvIniWriteString(section, u"wdmChapterPage2", u"9", ini);
  // SetUp has already opened the page; clearing the mark makes the next request load again.
  ctx_->work->chaptersLoaded = 0;
  // Starts at 7, so an answer of 1 must have been written by the hook. It is set back to 7 before
  // the second call for the same reason.
  UcfAnswerRecord answer{7};
  EXPECT_EQ(PgChapterEventHook(ctx_, kUcfEvChapterLimits, &answer, nullptr), 1);
  EXPECT_EQ(answer.answer, 1u);
  EXPECT_EQ(ctx_->work->chaptersLoaded, 1);
  EXPECT_EQ(Get(kItmId_wdmChapterMax), 6);
  EXPECT_EQ(Get(kItmId_wdmChapterTrayMax), 4);
  EXPECT_EQ(Pages(), (std::vector<uint16_t>{4, 9}));

  // Once loaded, the file is not read again.
  EnvIniWriteString(section, u"wdmChapterPage1", u"5", ini);
  answer.answer = 7;
  PgChapterEventHook(ctx_, kUcfEvChapterLimits, &answer, nullptr);
  EXPECT_EQ(answer.answer, 1u);
  EXPECT_EQ(Pages(), (std::vector<uint16_t>{4, 9}));
}

}  // namespace
