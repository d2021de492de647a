// The chapter and cover pages: default-tray marks of the tray combos, the chapter rows' texts
// and colours, the delete button's grey state, the printer's chapter default trays (events 8,
// 9, 10) and the media-type copies (303-307).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_query.h"
#include "common/store/env_paths.h"
#include "tests/ui/ui_page_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_kind_common.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pages.h"
#include "ui64/setup/common/bidi_codemap.h"
#include "vxp/commctrl.h"
#include "vxp/gdi.h"
#include "vxp/memory.h"
#include "vxp/profile.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

using ui_test::UiPageTest;

// Tray options (their ids) and the tray index each selects.
constexpr uint32_t kTray1 = 2;       // index 0, chapter tray stored value 1
// Stored tray numbers do not follow the index order: index 1 is stored as 3 and index 2 as 2. A
// chapter entry with tray 3 therefore shows kTray2, not kTray3.
constexpr uint32_t kTray2 = 3;       // index 1, stored 3
constexpr uint32_t kTray3 = 5;       // index 2, stored 2
// The remote trays have indexes of 32 and above, so a 32-bit tray mask has no bit for them;
// several tests rely on this.
constexpr uint32_t kRemoteA = 13551;  // index 286: no per-tray items, no tray bit
constexpr uint32_t kRemoteB = 13552;  // index 299

// Shared ground for the tests below. TrayCombo() or the test itself sets page_, and Start() then
// sends WM_INITDIALOG to the handler for that page, so page_ must be set first. The helpers read
// the result back from the real combo window, or ask the page code for a row's text.
class ChapterPagesTest : public UiPageTest {
 protected:
  // The combo of the page, bound as page initialisation binds it, with a feature whose
  // options are the given trays (the sample model has no feature for these items).
  ControlDesc* TrayCombo(uint16_t page_id, uint16_t control_id,
                         std::vector<uint32_t> trays = {kTray1, kTray2, kTray3, kRemoteA,
                                                        kRemoteB}) {
    // Start() hands this page to the handler, so a later OpenPage() in the same test has to
    // replace page_ as well.
    page_ = OpenPage(page_id);
    if (!page_) return nullptr;
    ControlDesc* combo = UiFindControl(ctx_, page_, control_id);
    EXPECT_NE(combo, nullptr);
    const FeatureNode* real = MdlGetFeatureNode(kItmId_dmDefaultSource, ctx_);
    EXPECT_NE(real, nullptr);
    if (!combo || !real) return nullptr;
    // The vector gets its full size before any address is taken. The links below are raw addresses
    // into it, so growing it afterwards would leave them dangling.
    options_.assign(trays.size(), ImgOption{});
    for (size_t i = 0; i < trays.size(); ++i) {
      options_[i].optionId = trays[i];
      // Chains the options as the walk expects: with five trays, entries 0 to 3 hold the address
      // of their successor and entry 4 holds 0, which ends the list.
      options_[i].next = i + 1 < trays.size() ? reinterpret_cast<uintptr_t>(&options_[i + 1]) : 0;
    }
    // Starts from a copy of the default source's feature so that its other fields hold real
    // values; only the option list is replaced.
    std::memcpy(&feature_, real, sizeof feature_);
    feature_.options = reinterpret_cast<uintptr_t>(options_.data());
    // The descriptor now points into this fixture, which is why the combo is remembered and
    // unbound again in TearDown().
    combo->feature = reinterpret_cast<const FeatureNode*>(&feature_);
    combos_.push_back(combo);
    return combo;
  }
  void TearDown() override {
    // Unbinds before the base class tears down, so that no descriptor still points at feature_
    // from there on. A combo bound in several loop passes may be listed more than once, and
    // clearing it again does no harm.
    for (ControlDesc* c : combos_) c->feature = nullptr;
    UiPageTest::TearDown();
  }

  // Calls the handler directly instead of sending the message to a window, so a test can check the
  // return value: 1 when the message is taken, 0 when the control is left to its kind.
  int Start(ControlDesc* control) {
    return PgChapterControlHandler(ctx_, page_, control, WM_INITDIALOG, 0, 0, nullptr);
  }
  std::u16string Text(uint32_t id) {
    WCHAR text[kUiTextBufferChars];
    UiLoadString(ctx_, id, text, kUiTextBufferChars, 1);
    return text;
  }
  // The combo's entries: item data -> text.
  std::vector<std::pair<uint32_t, std::u16string>> Entries(ControlDesc* combo) {
    // A vector of pairs rather than a map keeps the list order and any duplicate ids, both of
    // which the tests need to see.
    std::vector<std::pair<uint32_t, std::u16string>> out;
    // On an error CB_GETCOUNT gives a negative value, and the loop then does not run.
    const LRESULT n = SendMessageW(combo->window, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      WCHAR text[kUiTextBufferChars] = {};
      SendMessageW(combo->window, CB_GETLBTEXT, static_cast<WPARAM>(i),
                   reinterpret_cast<LPARAM>(text));
      out.emplace_back(static_cast<uint32_t>(SendMessageW(combo->window, CB_GETITEMDATA, i, 0)),
                       text);
    }
    return out;
  }
  // The options whose entry carries the mark (exactly: name, three spaces, mark).
  std::vector<uint32_t> Marked(ControlDesc* combo, uint32_t mark) {
    std::vector<uint32_t> out;
    for (const auto& [id, text] : Entries(combo)) {
      // An entry has to match one of two exact forms. The marked form puts the id in the result;
      // anything else must be the bare name, so a wrong mark or wrong spacing fails in the else
      // branch instead of passing as unmarked.
      if (text == Text(id) + u"   " + Text(mark)) {
        out.push_back(id);
      } else {
        EXPECT_EQ(text, Text(id)) << "option " << id;
      }
    }
    return out;
  }
  // Converts an option id to the number kept for a chapter tray, through the chapter tray item's
  // own mapping: shown 3 (kTray2) becomes 3, shown 5 (kTray3) becomes 2.
  uint64_t Stored(uint32_t shown) {
    return ItmMapToStoredValue(ctx_, ItmFindById(ctx_, kItmId_wdmChapterTray), shown);
  }

  // Puts chapters into the context's array through the store's load from an ini file; while
  // the store cannot load yet, the context is handed an array of its own.
  void PutChapters(const std::vector<ChapterEntry>& entries) {
    // Also sizes the fallback array below, so a test may pass at most eight entries.
    constexpr int kMax = 8;
    ItmSetValue(ctx_, kItmId_wdmChapterMax, kMax);
    ItmSetValue(ctx_, kItmId_wdmChapterNum, entries.size());
    const WCHAR* ini = u"C:\\chapters.ini";
    const WCHAR* section = EnvGetPrinterSectionName(ctx_);
    // A failed ASSERT here leaves only this helper; the calling test runs on without its chapters.
    ASSERT_NE(section, nullptr);
    for (size_t i = 0; i < entries.size(); ++i) {
      const ChapterEntry& e = entries[i];
      const int32_t values[][2] = {{kPgChapterFieldPage, e.page},
                                   {kPgChapterFieldKind, e.kind},
                                   {kPgChapterFieldTray, e.tray},
                                   {kPgChapterFieldPrint, e.print}};
      WCHAR key[40];
      WCHAR value[16];
      for (const auto& v : values) {
        // Each number gets a key of its own, formed from the zero-based chapter index and the
        // field. The keys come from the page code's own formatter, so they match what the load
        // looks for.
        PgFormatChapterKey(key, 40, static_cast<int32_t>(i), v[0]);
        VxpFormatW(value, 16, u"%d", v[1]);
        WritePrivateProfileStringW(section, key, value, ini);
      }
      // The range is text such as "9-12", so it is written as it stands instead of going through
      // the number format above.
      PgFormatChapterKey(key, 40, static_cast<int32_t>(i), kPgChapterFieldRange);
      WritePrivateProfileStringW(section, key, e.rangeText, ini);
    }
    PgLoadChapters(ctx_, ini);
    const ChapterEntry* first = PgGetChapterEntry(ctx_, 0);
    // The load counts as done when the first entry's page came back; the other entries are not
    // compared. An empty list has nothing to compare and returns at once.
    if (entries.empty() || (first && first->page == entries[0].page)) return;
    // GPTR gives zeroed memory, so the slots after the last entry, including the extra one beyond
    // kMax, read as empty chapters.
    auto* array = static_cast<ChapterEntry*>(GlobalAlloc(GPTR, sizeof(ChapterEntry) * (kMax + 1)));
    ASSERT_NE(array, nullptr);
    for (size_t i = 0; i < entries.size(); ++i) array[i] = entries[i];
    // The context's previous array is released before it is replaced. The new one also comes from
    // GlobalAlloc, so it can be freed the same way.
    if (ctx_->work->chapters) GlobalFree(ctx_->work->chapters);
    ctx_->work->chapters = array;
  }
  static ChapterEntry Entry(uint16_t page, uint8_t kind, uint16_t tray, uint8_t print,
                            const char16_t* range = u"") {
    ChapterEntry e{};
    e.page = page;
    e.kind = kind;
    e.tray = tray;
    e.print = print;
    // Stops one character short of the limit. Together with the zeroed entry this leaves a
    // terminator even when the text is cut.
    for (int i = 0; range[i] && i + 1 < kPgChapterRangeChars; ++i) e.rangeText[i] = range[i];
    return e;
  }
  std::u16string Row(int32_t index, int column) {
    // The '?' reveals a call that returns 0 without writing: text[0] would still be nonzero, and
    // the check below would fail. The return value must be nonzero exactly when the text is not
    // empty.
    WCHAR text[kUiTextBufferChars] = {u'?'};
    const int shown = PgGetChapterRowText(ctx_, index, column, text, kUiTextBufferChars);
    EXPECT_EQ(shown != 0, text[0] != 0) << "row " << index << " column " << column;
    return text;
  }

  PageDesc* page_ = nullptr;
  // Holds the nodes that feature_ links to, so it must stay unchanged for as long as a combo is
  // bound.
  std::vector<ImgOption> options_;
  ImgFeature feature_{};
  std::vector<ControlDesc*> combos_;
};

// ---- Default-tray marks of the cover pages ----

TEST_F(ChapterPagesTest, CoverTrayMarkNeedsItsBidiBitAndTheDefaultTray) {
  // Each case pairs a page's tray combo with its default-tray item, its bidi bit and its mark
  // text. The first case sets 2 and 64 but not 1, which shows that the bits of the other pages do
  // not count for the cover.
  const struct {
    const char* name;
    uint16_t page, combo;
    uint32_t defaultItem;
    uint64_t bidi;
    uint32_t defaultShown;  // the tray the printer reported
    uint32_t mark;
    std::vector<uint32_t> marked;
  } kCases[] = {
      {"cover, bit 1 clear", 1030, 2440, kItmId_vdmCoverDefTray, 2 | 64, kTray2, 916, {}},
      {"cover, bit 1 set", 1030, 2440, kItmId_vdmCoverDefTray, 1, kTray2, 916, {kTray2}},
      {"back cover shares the cover tray", 1043, 2752, kItmId_vdmCoverDefTray, 1, kTray3, 916,
       {kTray3}},
      {"mark sheet, bit 2", 1031, 2443, kItmId_vdmMPDefTray, 2, kTray1, 911, {kTray1}},
      {"mark sheet, only the cover bit", 1031, 2443, kItmId_vdmMPDefTray, 1, kTray1, 911, {}},
      {"reverse cover, bit 64", 4014, 2846, kItmId_vdmReverseCoverDefTray, 64, kTray2, 919,
       {kTray2}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ControlDesc* combo = TrayCombo(c.page, c.combo);
    ASSERT_NE(combo, nullptr);
    const SettingItem* row = UiKindBoundRow(ctx_, combo);
    ASSERT_NE(row, nullptr);
    // The bit and the default tray have to be in place before Start(), because the marks are
    // written into the texts while the combo is filled.
    ItmSetValue(ctx_, kItmId_vdmBidiFunc, c.bidi);
    // The default is kept as a stored value, so the shown tray is first mapped through the row
    // bound to this combo.
    ItmSetValue(ctx_, c.defaultItem, ItmMapToStoredValue(ctx_, row, c.defaultShown));
    EXPECT_EQ(Start(combo), 1);
    EXPECT_EQ(Marked(combo, c.mark), c.marked);
    EXPECT_EQ(SendMessageW(combo->window, CB_GETCOUNT, 0, 0), 5);
  }
}

TEST_F(ChapterPagesTest, TrayComboListsTheOptionsAndSelectsTheItemsValue) {
  ControlDesc* combo = TrayCombo(1030, 2440);
  ASSERT_NE(combo, nullptr);
  ItmSetControlShownValue(ctx_, combo, kTray3);
  // A leftover entry shows that filling starts by emptying the combo: the count must be 5
  // afterwards, not 6.
  SendMessageW(combo->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"stale"));
  EXPECT_EQ(Start(combo), 1);
  const auto entries = Entries(combo);
  ASSERT_EQ(entries.size(), 5u);
  const uint32_t order[] = {kTray1, kTray2, kTray3, kRemoteA, kRemoteB};
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].first, order[i]);
  // The selection is a position in the list: kTray3 is the third option, hence 2.
  EXPECT_EQ(SendMessageW(combo->window, CB_GETCURSEL, 0, 0), 2);

  // Without options or a bound item the combo is emptied and the message still taken.
  options_[0].optionId = 0;  // an option id 0 ends the walk
  // The first node still links to the four others, but its id 0 ends the walk before anything is
  // added, so the count is 0.
  EXPECT_EQ(Start(combo), 1);
  EXPECT_EQ(SendMessageW(combo->window, CB_GETCOUNT, 0, 0), 0);
  combo->feature = nullptr;
  EXPECT_EQ(PgFillDefaultTrayCombo(ctx_, page_, combo, kItmId_vdmCoverDefTray, 1, 916), 1);
}

// ---- The chapter tray combo ----

TEST_F(ChapterPagesTest, ChapterTrayMarks) {
  // A mark has two independent sources. A default tray counts when its position is within trayMax
  // and its bidi bit is set: 4, 8 and 16 for the first, second and third. The sep masks mark trays
  // by index, whatever trayMax is: 1 in the first and 2 in the third give bits 0 and 1, so kTray1
  // and kTray2.
  const struct {
    const char* name;
    uint64_t trayMax, bidi;
    uint32_t def[3];       // shown values; 0 = none
    uint64_t sep[3];
    std::vector<uint32_t> marked;
  } kCases[] = {
      {"nothing reported", 3, 0, {0, 0, 0}, {0, 0, 0}, {}},
      {"Sep2 bit 2 without a default tray", 3, 0, {0, 0, 0}, {0, 1u << 2, 0}, {kTray3}},
      {"Sep1 bit 0 and Sep3 bit 1", 0, 0, {0, 0, 0}, {1, 0, 2}, {kTray1, kTray2}},
      // Remote trays (286, 299) have no bit: a full mask marks the first three trays only.
      {"full masks", 0, 0, {0, 0, 0}, {0xFFFFFFFFu, 0, 0}, {kTray1, kTray2, kTray3}},
      {"defaults with their bits", 3, 4 | 8 | 16, {kTray1, kTray2, 0}, {0, 0, 0},
       {kTray1, kTray2}},
      {"tray max 1: only the first default", 1, 4 | 8 | 16, {kTray1, kTray2, kTray3}, {0, 0, 0},
       {kTray1}},
      {"default without its bit", 3, 8, {kTray1, kTray2, kTray3}, {0, 0, 0}, {kTray2}},
      {"tray max 0: no default marks", 0, 4 | 8 | 16, {kTray1, kTray2, kTray3}, {0, 0, 0}, {}},
  };
  const uint32_t def_items[] = {kItmId_vdmChapterDefTray1, kItmId_vdmChapterDefTray2,
                                kItmId_vdmChapterDefTray3};
  const uint32_t sep_items[] = {kItmId_vdmTrayChapterSep1, kItmId_vdmTrayChapterSep2,
                                kItmId_vdmTrayChapterSep3};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ControlDesc* combo = TrayCombo(1044, 2771);
    ASSERT_NE(combo, nullptr);
    ItmSetValue(ctx_, kItmId_wdmChapterTrayMax, c.trayMax);
    ItmSetValue(ctx_, kItmId_vdmBidiFunc, c.bidi);
    for (int t = 0; t < 3; ++t) {
      // All three defaults and masks are written in each pass, zeros included, so nothing carries
      // over from the case before.
      ItmSetValue(ctx_, def_items[t], c.def[t] ? Stored(c.def[t]) : 0);
      ItmSetShownValue(ctx_, sep_items[t], c.sep[t]);
    }
    ItmSetControlShownValue(ctx_, combo, kTray2);
    EXPECT_EQ(Start(combo), 1);
    EXPECT_EQ(Marked(combo, 921), c.marked);
    // The marks must not disturb the selection: kTray2 stays at position 1 in every case.
    EXPECT_EQ(SendMessageW(combo->window, CB_GETCURSEL, 0, 0), 1);
  }
}

// ---- Chapter rows ----

TEST_F(ChapterPagesTest, ChapterRowTexts) {
  // The third argument is the stored tray, so 3, 2 and 1 appear in the rows as kTray2, kTray3 and
  // kTray1. The third entry has a range, which is shown in place of its page 9.
  PutChapters({Entry(3, 0, 3, 1), Entry(5, 1, 0, 0), Entry(9, 3, 2, 2, u"9-12"),
               Entry(14, 2, 0, 0), Entry(20, 0, 1, 0)});
  const std::u16string tray2 = Text(kTray2), tray3 = Text(kTray3), tray1 = Text(kTray1);
  const struct {
    int32_t index;
    std::u16string cols[kPgChapterColumns];
  } kRows[] = {
      {0, {u"1", u"3", Text(906), tray2, Text(909)}},
      {1, {u"2", u"5", Text(907), u"", u""}},  // kind 1: no tray, no print setting
      {2, {u"3", u"9-12", Text(13535), tray3, Text(910)}},
      {3, {u"4", u"14", Text(908), u"", u""}},
      {4, {u"5", u"20", Text(906), tray1, Text(915)}},
      {5, {u"6", u"", u"", u"", u""}},  // past the chapters: the number only
  };
  for (const auto& r : kRows) {
    for (int c = 0; c < kPgChapterColumns; ++c) {
      EXPECT_EQ(Row(r.index, c), r.cols[c]) << "row " << r.index << " column " << c;
    }
  }
  // A column past the last one gives empty text and, through the check in Row(), a return of 0.
  EXPECT_EQ(Row(0, kPgChapterColumns), u"");
  WCHAR small[3];
  // Three characters of room hold two and the terminator, so "9-12" becomes "9-"; a cut text still
  // counts as shown.
  EXPECT_EQ(PgGetChapterRowText(ctx_, 2, 1, small, 3), 1);
  EXPECT_EQ(std::u16string(small), u"9-");  // cut to the buffer
}

// Adds an off-screen drawing of one list row. DrawRow() returns the background colour and leaves
// the column line's colour in line_, so line_ is valid only after a call.
class ChapterRowDrawTest : public ChapterPagesTest {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 16;
  // Draws row 0 of the page's chapter list into a bitmap and returns the colour at a spot
  // inside the first column's free space.
  COLORREF DrawRow(uint16_t page_id, uint16_t list_id, UINT state) {
    page_ = OpenPage(page_id);
    if (!page_) return CLR_INVALID;
    ControlDesc* list = UiFindControl(ctx_, page_, list_id);
    EXPECT_NE(list, nullptr);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC because a new memory DC holds a monochrome bitmap; a bitmap
    // compatible with that would lose the colours under test.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
    HBITMAP old = SelectObject(dc, bitmap);
    // Zeroing leaves itemID at 0, and that selects row 0.
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = list_id;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hDC = dc;
    item.rcItem = RECT{0, 0, kWidth, kHeight};
    EXPECT_EQ(PgChapterControlHandler(ctx_, page_, list, WM_DRAWITEM, list_id,
                                      reinterpret_cast<LPARAM>(&item), nullptr),
              1);
    // The column edges scale with the row width over 320. Here the spot is at x = 320 * 24 / 320 -
    // 4 = 20, and the line below is read at x = 50 - 1 = 49, halfway down the row.
    const COLORREF spot = GetPixel(dc, kWidth * 24 / 320 - 4, 1);
    line_ = GetPixel(dc, kWidth * 50 / 320 - 1, kHeight / 2);
    // The old bitmap goes back first, since a bitmap must not be deleted while it is selected into
    // a DC.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return spot;
  }
  COLORREF line_ = CLR_INVALID;
};

TEST_F(ChapterRowDrawTest, SelectedRowStandsOutExceptOnTheCoverAndMarksPage) {
  PutChapters({Entry(3, 0, 3, 1)});
  const struct {
    uint16_t page, list;
    UINT state;
    int back, fore;
  } kCases[] = {
      {1044, 2800, 0, COLOR_WINDOW, COLOR_MENUTEXT},
      {1044, 2800, ODS_SELECTED, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT},
      {1042, 2813, 0, COLOR_BTNFACE, COLOR_GRAYTEXT},
      {1042, 2813, ODS_SELECTED, COLOR_BTNFACE, COLOR_GRAYTEXT},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.page << " " << c.state);
    // DrawRow() must run before the next check, which reads the line colour it recorded.
    EXPECT_EQ(DrawRow(c.page, c.list, c.state), GetSysColor(c.back));
    EXPECT_EQ(line_, GetSysColor(c.fore)) << "column line";
  }
}

// ---- Delete button ----

TEST_F(ChapterPagesTest, DeleteButtonGreyedWithoutASelectedChapter) {
  PutChapters({Entry(3, 0, 3, 1), Entry(5, 1, 0, 0)});
  page_ = OpenPage(1044);
  ASSERT_NE(page_, nullptr);
  ControlDesc* button = UiFindControl(ctx_, page_, 2802);
  ControlDesc* list = UiFindControl(ctx_, page_, 2800);
  ASSERT_NE(button, nullptr);
  ASSERT_NE(list, nullptr);
  // Replaces the maximum of 8 set by PutChapters(). The list gets one row per possible chapter, so
  // with two chapters rows 0 and 1 are filled, while row 2 exists but has no chapter.
  ItmSetValue(ctx_, kItmId_wdmChapterMax, 4);
  ASSERT_EQ(PgChapterControlHandler(ctx_, page_, list, WM_INITDIALOG, 0, 0, nullptr), 1);
  EXPECT_EQ(SendMessageW(list->window, LB_GETCOUNT, 0, 0), 4);
  const struct {
    int row;
    bool greyed;
  } kCases[] = {{0, false}, {1, false}, {2, true}, {-1, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.row);
    // Row -1 clears the selection, the case of no chapter chosen at all.
    SendMessageW(list->window, LB_SETCURSEL, static_cast<WPARAM>(c.row), 0);
    // Clears the grey bits of the previous case, which would otherwise hide a handler that does
    // nothing.
    button->state = 0;
    UcfGreyStateRecord record{button, page_, 0};
    // The event returns nonzero in every case; whether the button was greyed shows only in
    // record.handled and in the state bits.
    EXPECT_EQ(UiRaiseUcfEvent(ctx_, kUcfEvGreyState, &record) != 0, true);
    EXPECT_EQ(record.handled, c.greyed ? 1u : 0u);
    EXPECT_EQ((button->state & kUiStateGreyMask) >> kUiStateGreyShift, c.greyed ? 1 : 0);
  }
  // Another control is not the module's; a page without the list leaves the button alone.
  UcfGreyStateRecord other{list, page_, 0};
  EXPECT_EQ(PgGreyChapterDeleteButton(ctx_, &other), 0);
  UcfGreyStateRecord no_page{button, nullptr, 0};
  button->state = 0;
  // The button is recognised even without a page, hence 1, but with no list to ask neither handled
  // nor the state changes.
  EXPECT_EQ(PgGreyChapterDeleteButton(ctx_, &no_page), 1);
  EXPECT_EQ(no_page.handled, 0u);
  EXPECT_EQ(button->state, 0);
}

// ---- Switching chapters on ----

TEST_F(ChapterPagesTest, SwitchingChaptersOnWarnsWhenTheSourceIsAChaptersTray) {
  PutChapters({Entry(3, 0, 3, 1), Entry(5, 0, 2, 1)});
  page_ = OpenPage(1042);
  ASSERT_NE(page_, nullptr);
  ControlDesc* box = UiFindControl(ctx_, page_, 2726);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->window, nullptr);
  // A warning needs all of these at once: the box checked, chapters not yet on, the command coming
  // from this box, and a source equal to a chapter's tray. The chapters use trays 3 and 2, so
  // source 2 warns and source 1 does not. Each later case changes one condition of the first.
  const struct {
    const char* name;
    uint64_t source;
    uint64_t already_on;
    UINT check;
    WPARAM command_id;
    bool warns;
  } kCases[] = {
      {"source is chapter 2's tray", 2, 0, BST_CHECKED, 2726, true},
      {"automatic never warns", 7, 0, BST_CHECKED, 2726, false},
      {"no chapter on the source", 1, 0, BST_CHECKED, 2726, false},
      {"switching off", 2, 0, BST_UNCHECKED, 2726, false},
      {"already on", 2, 1, BST_CHECKED, 2726, false},
      {"another control's command", 2, 0, BST_CHECKED, 2727, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ItmSetValue(ctx_, kItmId_dmDefaultSource, c.source);
    ItmSetValue(ctx_, kItmId_vdmFuncSelectChapter, c.already_on);
    // The check state is set by hand because the command is passed straight to the handler, with
    // no click to toggle the box.
    SendMessageW(box->window, BM_SETCHECK, c.check, 0);
    // Recorded boxes add up, so they are cleared to make the count below belong to this case
    // alone.
    VxpClearRecordedMessageBoxes();
    VxpScriptMessageBoxAnswers(nullptr, 0);
    // The result is 0 with or without a warning: the warning informs the user but does not stop
    // the change.
    EXPECT_EQ(PgChapterControlHandler(ctx_, page_, box, WM_COMMAND, MAKEWPARAM(c.command_id, 0),
                                      0, nullptr),
              0);  // the value is stored as usual
    VxpMessageBoxRecord rec{};
    const DWORD boxes = VxpGetRecordedMessageBoxes(&rec, 1);
    ASSERT_EQ(boxes, c.warns ? 1u : 0u);
    if (c.warns) {
      EXPECT_EQ(std::u16string(rec.text), Text(10074));
      EXPECT_EQ(rec.type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    }
  }
}

// ---- The printer's chapter default trays ----

TEST_F(ChapterPagesTest, TrayFitsEventAnswersByKind) {
  // Kinds 1, 2 and 3 need attribute bits 0x20, 0x40 and 0x80 respectively; kind 0 accepts any of
  // the three, and higher kinds get 0 even with all of them set. 0x11F has bits on both sides of
  // that group but none inside it, so it fits nothing.
  const struct {
    uint64_t attributes, kind, answer;
  } kCases[] = {
      {0x20, 1, 1}, {0x40, 1, 0}, {0x40, 2, 1}, {0x80, 2, 0}, {0x80, 3, 1}, {0x20, 3, 0},
      {0x20, 0, 1}, {0x40, 0, 1}, {0x80, 0, 1}, {0x1F, 0, 0}, {0x11F, 0, 0}, {0xE0, 4, 0},
      {0xE0, 255, 0}, {0, 1, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.attributes << " kind " << c.kind);
    // The answer starts at 77, which is neither 0 nor 1, so an event that leaves the record
    // untouched fails every case.
    UcfTrayFitsRecord record{c.attributes, c.kind, 77};
    EXPECT_NE(UiRaiseUcfEvent(ctx_, kUcfEvBidiTrayFits, &record), 0);
    EXPECT_EQ(record.answer, c.answer);
  }
}

TEST_F(ChapterPagesTest, TrayReportSetsTheFirstTypesDefaultAndBit) {
  const uint32_t items[] = {kItmId_vdmChapterDefTray1, kItmId_vdmChapterDefTray2,
                            kItmId_vdmChapterDefTray3};
  // When several type bits are set, the lowest decides alone: 0x60 holds 0x20 and 0x40, yet only
  // the first default tray changes and only flag 4 is added.
  const struct {
    uint64_t attributes;
    int type;  // -1 none
    uint8_t bit;
  } kCases[] = {{0x20, 0, 4}, {0x60, 0, 4}, {0x40, 1, 8}, {0xC0, 1, 8}, {0x80, 2, 16},
                {0x10, -1, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.attributes);
    // All three start at 1 and the reported tray is 3, so a change to the wrong item is noticed.
    for (uint32_t id : items) ItmSetValue(ctx_, id, 1);
    // Starting with bit 0 set shows that the flag is added to the byte, not written over it: type
    // 0 gives 1 | 4 = 5.
    uint8_t byte = 0x01;
    UcfTrayReportRecord record{c.attributes, 3, &byte};
    EXPECT_NE(UiRaiseUcfEvent(ctx_, kUcfEvBidiTrayReport, &record), 0);
    for (int t = 0; t < 3; ++t) {
      EXPECT_EQ(ItmGetValue(ctx_, items[t], nullptr), t == c.type ? 3u : 1u) << t;
    }
    EXPECT_EQ(byte, static_cast<uint8_t>(0x01 | c.bit));
  }
  PgSetChapterDefaultTray(0x20, 2, nullptr, ctx_);  // no flag byte: the tray still set
  EXPECT_EQ(ItmGetValue(ctx_, items[0], nullptr), 2u);
}

TEST_F(ChapterPagesTest, RefreshResetsTheChapterDefaultTrays) {
  const uint32_t items[] = {kItmId_vdmChapterDefTray1, kItmId_vdmChapterDefTray2,
                            kItmId_vdmChapterDefTray3};
  const uint16_t expected = BidiMapTrayCode(3);
  ASSERT_NE(expected, 0);
  // Preset to a value that differs from the expected one, so the check cannot pass unless the
  // refresh really writes the items.
  for (uint32_t id : items) ItmSetValue(ctx_, id, expected == 1 ? 2 : 1);
  EXPECT_NE(UiRaiseUcfEvent(ctx_, kUcfEvBidiRefreshBegins, nullptr), 0);
  for (uint32_t id : items) EXPECT_EQ(ItmGetValue(ctx_, id, nullptr), expected) << id;
}

// ---- Media-type copies ----

TEST_F(ChapterPagesTest, MediaTypeCopiesFollowTheBuiltInsOrder) {
  // 303-307 name front cover, back cover, mark sheet, chapter, reverse cover in turn.
  const uint32_t items[] = {kItmId_vdmCoverMediaType, kItmId_vdmBackCoverMediaType,
                            kItmId_vdmMPInputMediaType, kItmId_vdmChapterMediaType,
                            kItmId_vdmReverseCoverMediaType};
  for (uint16_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(303 + k);
    // Five different values, 257 to 261, make the source recognisable: after 304 all five items
    // must hold 258, the back cover's value.
    for (size_t i = 0; i < 5; ++i) ItmSetValue(ctx_, items[i], 257 + i);
    // Read before the call, so the comparison uses the value the item had before anything was
    // copied.
    const uint64_t source = ItmGetValue(ctx_, items[k], nullptr);
    UiRunUcfBuiltInFunc(ctx_, static_cast<uint16_t>(303 + k));
    for (uint32_t id : items) EXPECT_EQ(ItmGetValue(ctx_, id, nullptr), source) << id;
  }
  // Neighbouring numbers copy nothing.
  for (size_t i = 0; i < 5; ++i) ItmSetValue(ctx_, items[i], 257 + i);
  // 308 is the first number after the group; all five values must survive it.
  UiRunUcfBuiltInFunc(ctx_, 308);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(ItmGetValue(ctx_, items[i], nullptr), 257 + i);
}

// ---- Tray labels of the remote trays ----

TEST_F(ChapterPagesTest, RemoteTrayLabelsPaintLikeNameOnly) {
  page_ = OpenPage(1030);
  ASSERT_NE(page_, nullptr);
  ControlDesc* label = UiFindControl(ctx_, page_, 2458);  // tray, paper, orientation, media
  ASSERT_NE(label, nullptr);
  ASSERT_NE(label->window, nullptr);
  // Paints the label one of two ways and returns every client pixel, row by row. Each call paints
  // and reads before it returns, so the two calls inside one comparison may run in either order.
  auto paint = [&](bool through_handler) {
    if (through_handler) {
      EXPECT_EQ(PgChapterControlHandler(ctx_, page_, label, WM_PAINT, 0, 0, nullptr), 1);
    } else {
      UiDrawTrayLabelNameOnly(ctx_, page_, label, WM_PAINT, 0);
    }
    std::vector<COLORREF> pixels;
    RECT rc{};
    GetClientRect(label->window, &rc);
    HDC dc = GetDC(label->window);
    for (int y = 0; y < rc.bottom; ++y)
      for (int x = 0; x < rc.right; ++x) pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(label->window, dc);
    return pixels;
  };
  for (uint32_t remote : {kRemoteA, kRemoteB}) {
    SCOPED_TRACE(remote);
    ASSERT_GE(PgGetTrayIndex(remote), 32);
    ItmSetControlShownValue(ctx_, label, remote);
    EXPECT_EQ(paint(true), paint(false));
  }
  // A tray with its own items shows more than its name.
  ItmSetControlShownValue(ctx_, label, kTray1);
  // Shows that the comparison above can fail at all: if both ways painted the same for every tray,
  // the remote tray checks would prove nothing.
  EXPECT_NE(paint(true), paint(false));
}

// ---- The command rule and the module table ----

TEST_F(ChapterPagesTest, HooksSitInTheModuleRowAndOtherPagesAreNotTaken) {
  const UcfModule* table = PgGetUcfModuleTable(nullptr);
  EXPECT_EQ(table[kPgModuleChapters].control, PgChapterControlHandler);
  EXPECT_EQ(table[kPgModuleChapters].event, PgChapterPageEventHook);
  EXPECT_EQ(table[kPgModuleChapters].builtInFunc, PgChapterPageBuiltInFunc);
  ControlDesc* combo = TrayCombo(1030, 2440);
  ASSERT_NE(combo, nullptr);
  // A copy that differs only in its dialog id, which shows that the handler goes by the id and not
  // by the control it is given.
  PageDesc other = *page_;
  other.dialogId = 1001;
  EXPECT_EQ(PgChapterControlHandler(ctx_, &other, combo, WM_INITDIALOG, 0, 0, nullptr), 0);
  EXPECT_EQ(PgChapterControlHandler(ctx_, nullptr, combo, WM_INITDIALOG, 0, 0, nullptr), 0);
  // The page list edit starts empty and is left to its kind.
  page_ = OpenPage(1044);
  ASSERT_NE(page_, nullptr);
  ControlDesc* edit = UiFindControl(ctx_, page_, 2776);
  ASSERT_NE(edit, nullptr);
  ItmSetTextByControlId(ctx_, 2776, u"3,5");
  // The handler returns 0, leaving the edit to its kind, yet it has already emptied the stored
  // text "3,5".
  EXPECT_EQ(Start(edit), 0);
  // Starts with a character so that a read which writes nothing does not pass for empty text.
  WCHAR text[16] = {u'x'};
  ItmGetTextByControlId(ctx_, 2776, text, 16);
  EXPECT_EQ(std::u16string(text), u"");
}

}  // namespace
