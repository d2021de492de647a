// Combo boxes, tab controls and the tree view of the property pages: filling, selection and
// its events, the drawn combo items, the tab groups and the tree of every page and control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "tests/ui/ui_page_fixture.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_kind_common.h"
#include "ui64/engine/ui_page_refresh.h"
#include "ui64/pages/pg_pictures.h"
#include "vxp/commctrl.h"
#include "vxp/gdi.h"
#include "vxp/user.h"

namespace {

using ui_test::UiPageTest;

constexpr uint16_t kPresetPage = 1001;
constexpr uint16_t kSourceCombo = 2007;  // kind 48, bound to dmDefaultSource (16-bit)
// String id put into a combo's markMessageId. The message box shown on a refused choice must carry
// exactly the text that Label loads for this id.
constexpr uint16_t kMarkMessage = 19006;

// Every feature-module event raised while a test's recorder is installed.
std::vector<uint32_t> g_codes;
// Copies of the records that came with kUcfEvComboChanged, so a test can inspect them after the
// event call has returned.
std::vector<UcfControlValueRecord> g_comboChanges;

// Answers 0 to every event. A combo change that comes without a record still adds its code to
// g_codes but nothing to g_comboChanges, so the two lists can differ in length.
int RecordEvent(DriverContext*, uint32_t code, void* record, void*) {
  g_codes.push_back(code);
  if (code == kUcfEvComboChanged && record)
    g_comboChanges.push_back(*static_cast<UcfControlValueRecord*>(record));
  return 0;
}
const UcfModule kRecorder[1] = {{0, nullptr, nullptr, nullptr, &RecordEvent}};

// Shared base of the combo, tab and tree tests. SourceCombo has to run before Choose, because it
// opens the page that Choose passes to the handler and collects the option ids that tests compare
// against.
class ComboKindTest : public UiPageTest {
 protected:
  void TearDown() override {
    // The modules are ended before the base class tears down, since the call still needs ctx_. The
    // flag limits this to tests that installed the recorder through Record.
    if (recording_) UiTermUcfModules(ctx_);
    UiPageTest::TearDown();
  }

  // The combo of the preset page bound as page initialisation binds it, filled.
  ControlDesc* SourceCombo() {
    page_ = OpenPage(kPresetPage);
    if (!page_) return nullptr;
    // Failures in here are noted with EXPECT because gtest's ASSERT macros work only in functions
    // returning void. The null result is what stops the caller, through its own ASSERT_NE.
    ControlDesc* combo = UiFindControl(ctx_, page_, kSourceCombo);
    EXPECT_NE(combo, nullptr);
    if (!combo) return nullptr;
    combo->feature = MdlGetFeatureNode(kItmId_dmDefaultSource, ctx_);
    EXPECT_NE(combo->feature, nullptr);
    ids_.clear();
    UiKindForEachOption(ctx_, combo, [&](uint32_t id) { ids_.push_back(id); });
    EXPECT_EQ(ids_.size(), 4u);  // AUTO, TRAY1, TRAY2, BYPASS
    return combo->feature && ids_.size() == 4 ? combo : nullptr;
  }
  // Tray 2 holds A3 while the output paper is A4: its option (ids_[2]) is greyed.
  void GreyTrayTwo() {
    // The output and tray 1 both get paper 9 (A4), so of the two trays only tray 2 with paper 8
    // (A3) disagrees with it. Tests that rely on the grey state confirm it with MdlIsOptionGrayed
    // first.
    ItmSetValue(ctx_, kItmId_vdmOutPaperSize, 9);
    ItmSetValue(ctx_, kItmId_dmPaperSize, 9);
    ItmSetValue(ctx_, kItmId_vdmTray1Paper, 9);
    ItmSetValue(ctx_, kItmId_vdmTray2Paper, 8);
  }
  // Replaces the running modules with the recorder alone. The lists are cleared last, so events
  // raised while the modules are swapped do not count. Call it after the preparation steps whose
  // events a test does not want to see.
  void Record() {
    UiTermUcfModules(ctx_);
    UiInitUcfModulesFrom(ctx_, kRecorder, 1);
    recording_ = true;
    g_codes.clear();
    g_comboChanges.clear();
  }
  // Chooses the combo's item at index as the user would.
  int Choose(ControlDesc* combo, int index) {
    // CB_SETCURSEL moves the selection without sending CBN_SELCHANGE, so the handler has to be
    // called by hand afterwards. By then the combo already shows the new row, as it would after a
    // real click.
    SendMessageW(combo->window, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    return UiOnComboSelChange(ctx_, page_, combo, MAKEWPARAM(kSourceCombo, CBN_SELCHANGE), 0);
  }
  std::u16string Label(uint32_t id) {
    WCHAR text[kUiKindTextChars];
    UiLoadString(ctx_, id, text, kUiKindTextChars, 1);
    return text;
  }
  // Widens a char string to UTF-16 one byte at a time, which is right only for ASCII text. A null
  // pointer gives an empty string.
  static std::u16string Narrow(const char* text) {
    std::u16string out;
    for (; text && *text; ++text) out.push_back(static_cast<char16_t>(*text));
    return out;
  }

  PageDesc* page_ = nullptr;
  // Option ids in the order the feature lists them. An index here is also the row in the filled
  // combo: choosing row 3 must store ids_[3].
  std::vector<uint32_t> ids_;
  bool recording_ = false;
};

// ---- Fill and selection ----

TEST_F(ComboKindTest, FeatureWhoseFirstOptionIdIsZeroFillsAnEmptyCombo) {
  ControlDesc* combo = SourceCombo();
  ASSERT_NE(combo, nullptr);
  // A feature of two options, the first with id 0: nothing after it is offered.
  ImgOption second{0, ids_[1], 0};
  ImgOption first{reinterpret_cast<uintptr_t>(&second), 0, 0};
  ImgFeature feature{};
  // Starting from a copy of the real feature keeps its other fields valid; only the option list is
  // exchanged, and the real feature stays as it was.
  std::memcpy(&feature, combo->feature, sizeof feature);
  feature.options = reinterpret_cast<uintptr_t>(&first);
  combo->feature = reinterpret_cast<const FeatureNode*>(&feature);
  // A selected leftover row shows whether the fill really empties the combo. Without it, a fill
  // that did nothing at all would also end with count 0 and selection -1.
  SendMessageW(combo->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"stale"));
  SendMessageW(combo->window, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(UiFillComboFromOptions(ctx_, page_, combo), 0);
  EXPECT_EQ(SendMessageW(combo->window, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(combo->window, CB_GETCURSEL, 0, 0), -1);
  // The pointer leads to a local variable, so it is cleared before the function returns and the
  // page teardown cannot follow it.
  combo->feature = nullptr;
}

// The bound item is 16 bits wide, so 0xFFFF read as signed would be -1 and would not equal the row
// data 65535. Row 0 holds 1, so ending on row 1 takes a real match and not just a fall back to the
// first row.
TEST_F(ComboKindTest, SixteenBitItemMatchesItsDataAsAnUnsignedWord) {
  ControlDesc* combo = SourceCombo();
  ASSERT_NE(combo, nullptr);
  HWND w = combo->window;
  SendMessageW(w, CB_RESETCONTENT, 0, 0);
  SendMessageW(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"first"));
  SendMessageW(w, CB_SETITEMDATA, 0, 1);
  SendMessageW(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"all ones"));
  SendMessageW(w, CB_SETITEMDATA, 1, 65535);
  ItmSetControlShownValue(ctx_, combo, 0xFFFF);
  UiSelectComboValue(ctx_, page_, combo);
  EXPECT_EQ(SendMessageW(w, CB_GETCURSEL, 0, 0), 1);
}

// ---- Selection change ----

TEST_F(ComboKindTest, GreyedOptionIsRefusedOnlyWithRuleAndMarkMessage) {
  ControlDesc* combo = SourceCombo();
  ASSERT_NE(combo, nullptr);
  GreyTrayTwo();
  ASSERT_NE(MdlIsOptionGrayed(combo->feature, ids_[2], ctx_), 0);
  ASSERT_EQ(MdlIsOptionGrayed(combo->feature, ids_[3], ctx_), 0);
  // After the tag come two words that form one rule flag, low word first: {1, 0} is 1 and {0, 1}
  // is 0x10000. Both count as on, so a check of the low word alone would miss the second.
  static const uint16_t kRuleOn[] = {kUiKindDataList, 1, 0, 0};
  static const uint16_t kRuleOff[] = {kUiKindDataList, 0, 0, 0};
  static const uint16_t kRuleHigh[] = {kUiKindDataList, 0, 1, 0};  // rule in the high word
  // A refusal needs three things together: the rule on, a mark message and a greyed option. Each
  // case that expects no refusal takes away one of them.
  const struct {
    const char* name;
    const uint16_t* data;
    uint16_t mark;
    int pick;
    bool refused;
  } kCases[] = {
      {"rule and mark", kRuleOn, kMarkMessage, 2, true},
      {"rule high word", kRuleHigh, kMarkMessage, 2, true},
      {"no mark message", kRuleOn, 0, 2, false},
      {"rule off", kRuleOff, kMarkMessage, 2, false},
      {"no list data", nullptr, kMarkMessage, 2, false},
      {"option not greyed", kRuleOn, kMarkMessage, 3, false},
  };
  ctx_->pageId = kPresetPage;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    combo->kindData = c.data;
    combo->markMessageId = c.mark;
    // Each case starts again from ids_[0] and a fresh fill, so row 0 is the previous choice that a
    // refusal must bring back, whatever the case before it stored.
    ItmSetControlShownValue(ctx_, combo, ids_[0]);
    UiFillComboFromOptions(ctx_, page_, combo);
    ASSERT_EQ(SendMessageW(combo->window, CB_GETCURSEL, 0, 0), 0);
    VxpClearRecordedMessageBoxes();
    // The handler answers 1 whether it takes or refuses the choice. The two outcomes are told
    // apart by the message box, the selected row and the stored value.
    EXPECT_EQ(Choose(combo, c.pick), 1);
    VxpMessageBoxRecord box{};
    const size_t boxes = VxpGetRecordedMessageBoxes(&box, 1);
    if (c.refused) {
      ASSERT_EQ(boxes, 1u);
      EXPECT_EQ(std::u16string(box.caption), u"Information");
      EXPECT_EQ(std::u16string(box.text), Label(kMarkMessage));
      EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
      EXPECT_EQ(SendMessageW(combo->window, CB_GETCURSEL, 0, 0), 0) << "previous choice back";
      EXPECT_EQ(ItmGetControlShownValue(ctx_, combo), ids_[0]);
    } else {
      EXPECT_EQ(boxes, 0u);
      EXPECT_EQ(ItmGetControlShownValue(ctx_, combo), ids_[c.pick]);
    }
  }
  combo->kindData = nullptr;
  combo->markMessageId = 0;
}

TEST_F(ComboKindTest, NewChoiceRaisesOneValueEventAndReChoosingNone) {
  ControlDesc* combo = SourceCombo();
  ASSERT_NE(combo, nullptr);
  ItmSetControlShownValue(ctx_, combo, ids_[1]);
  UiFillComboFromOptions(ctx_, page_, combo);
  ctx_->pageId = kPresetPage;
  // Recording starts only after the value is stored and the combo filled, so whatever is heard
  // from here on comes from the two choices below.
  Record();
  // The current option again: the rules run once more, the value stays, no event 67.
  EXPECT_EQ(Choose(combo, 1), 1);
  EXPECT_NE(std::find(g_codes.begin(), g_codes.end(), kUcfEvChangeActionsBegin), g_codes.end())
      << "the change was not applied again";
  EXPECT_TRUE(g_comboChanges.empty());
  EXPECT_EQ(ItmGetControlShownValue(ctx_, combo), ids_[1]);
  // Another option: stored, and the modules hear the new value once.
  EXPECT_EQ(Choose(combo, 3), 1);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, combo), ids_[3]);
  ASSERT_EQ(g_comboChanges.size(), 1u);
  EXPECT_EQ(g_comboChanges[0].control, combo);
  EXPECT_EQ(g_comboChanges[0].value, static_cast<int64_t>(ids_[3]));
}

// ---- Drawn items ----

class DrawnComboTest : public ComboKindTest {
 protected:
  static constexpr int kWidth = 300;
  // Also the side of the square kept for the picture: a marked item's text must end 20 pixels
  // further right than the same text without the mark.
  static constexpr int kHeight = 20;

  void SetUp() override {
    ComboKindTest::SetUp();
    // A failed ASSERT in the base SetUp leaves only that function, so the failure has to be asked
    // for here before going on with a half-built fixture.
    if (HasFatalFailure()) return;
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(display, nullptr);
    dc_ = CreateCompatibleDC(display);
    // Made from the display DC, because a new memory DC holds a 1 by 1 monochrome bitmap and a
    // bitmap compatible with it would be monochrome too.
    bitmap_ = CreateCompatibleBitmap(display, kWidth, kHeight);
    DeleteDC(display);
    ASSERT_TRUE(dc_ && bitmap_);
    old_ = SelectObject(dc_, reinterpret_cast<HGDIOBJ>(bitmap_));
  }
  void TearDown() override {
    if (dc_) {
      // The original bitmap goes back in first, as GDI objects should not be deleted while
      // selected into a DC. The checks on dc_ and bitmap_ cover a SetUp that stopped early.
      SelectObject(dc_, old_);
      DeleteDC(dc_);
    }
    if (bitmap_) DeleteObject(reinterpret_cast<HGDIOBJ>(bitmap_));
    ComboKindTest::TearDown();
  }
  // Draws the combo's item index with the action and state given.
  int Draw(ControlDesc* combo, int index, UINT action, UINT state) {
    RECT all{0, 0, kWidth, kHeight};
    HBRUSH brush = CreateSolidBrush(kUntouched);
    FillRect(dc_, &all, brush);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    // Filled in the way Windows does for an owner-drawn combo, including the row's item data, and
    // passed straight to the handler. The item rectangle is the whole bitmap, so a row's top is 0
    // whatever its index.
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_COMBOBOX;
    item.CtlID = kSourceCombo;
    item.itemID = static_cast<UINT>(index);
    item.itemAction = action;
    item.itemState = state;
    item.hwndItem = combo->window;
    item.hDC = dc_;
    item.rcItem = all;
    item.itemData = static_cast<ULONG_PTR>(
        SendMessageW(combo->window, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    return UiDrawComboItem(ctx_, page_, combo, WM_DRAWITEM, kSourceCombo,
                           reinterpret_cast<LPARAM>(&item));
  }
  // The leftmost column holding a pixel other than the colour; kWidth when none.
  int FirstColumnNot(COLORREF color, int from, int to) {
    // The column given as to is not scanned. The answer for none, kWidth, lies beyond the 20
    // columns of the picture square, so the less-than check on it fails when no picture was drawn.
    for (int x = from; x < to; ++x) {
      for (int y = 0; y < kHeight; ++y) {
        if (GetPixel(dc_, x, y) != color) return x;
      }
    }
    return kWidth;
  }

  // The rightmost column holding a pixel other than the colour; -1 when none.
  int LastColumnNot(COLORREF color) {
    for (int x = kWidth - 1; x >= 0; --x) {
      for (int y = 0; y < kHeight; ++y) {
        if (GetPixel(dc_, x, y) != color) return x;
      }
    }
    return -1;
  }

  // The bitmap is filled with this colour before each draw, so a pixel that still has it was not
  // painted.
  static constexpr COLORREF kUntouched = RGB(1, 2, 3);
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(DrawnComboTest, BackgroundFollowsTheStateAndTheDcIsLeftAsFound) {
  ControlDesc* combo = SourceCombo();
  ASSERT_NE(combo, nullptr);
  UiFillComboFromOptions(ctx_, page_, combo);
  // A greyed control wins over selection: with ODS_SELECTED set its background is still the button
  // face and not the highlight colour.
  const struct {
    const char* name;
    bool greyedControl;
    UINT state;
    int background;
  } kCases[] = {
      {"plain", false, 0, COLOR_WINDOW},
      {"selected", false, ODS_SELECTED, COLOR_HIGHLIGHT},
      {"greyed control", true, 0, COLOR_BTNFACE},
      {"greyed control, selected", true, ODS_SELECTED, COLOR_BTNFACE},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    combo->state = static_cast<uint16_t>(c.greyedControl ? 1 << kUiStateGreyShift : 0);
    // A marker colour that drawing must put back. The checks below read it after each draw, along
    // with a pixel at x 298, near the right edge and clear of the item's text, where only
    // background is expected.
    SetBkColor(dc_, RGB(9, 8, 7));
    for (UINT action : {ODA_DRAWENTIRE, ODA_SELECT}) {
      ASSERT_EQ(Draw(combo, 1, action, c.state), 1);
      EXPECT_EQ(GetPixel(dc_, kWidth - 2, kHeight / 2), GetSysColor(c.background));
      EXPECT_EQ(GetBkColor(dc_), RGB(9, 8, 7));
      EXPECT_EQ(GetTextColor(dc_), GetSysColor(COLOR_MENUTEXT));
    }
  }
  combo->state = 0;
  // A focus change alone paints no item; other messages are not the handler's.
  ASSERT_EQ(Draw(combo, 1, ODA_FOCUS, 0), 1);
  EXPECT_EQ(GetPixel(dc_, kWidth / 2, kHeight / 2), kUntouched);
  EXPECT_EQ(UiDrawComboItem(ctx_, page_, combo, WM_MEASUREITEM, kSourceCombo, 0), 0);
  // With lParam 0 there is no item structure to read, so even WM_DRAWITEM is answered with 0.
  EXPECT_EQ(UiDrawComboItem(ctx_, page_, combo, WM_DRAWITEM, kSourceCombo, 0), 0);
}

TEST_F(DrawnComboTest, GreyedOptionGetsTheListPictureBeforeItsText) {
  ControlDesc* combo = SourceCombo();
  ASSERT_NE(combo, nullptr);
  GreyTrayTwo();
  ASSERT_NE(MdlIsOptionGrayed(combo->feature, ids_[2], ctx_), 0);
  // Loaded only to prove that the picture exists and then freed. Otherwise a missing resource
  // would look like a drawing error in the first case below.
  HBITMAP mark = PgLoadBitmapById(ctx_, kUiBitmapLockMark);
  ASSERT_NE(mark, nullptr) << "the lock mark picture is missing";
  DeleteObject(reinterpret_cast<HGDIOBJ>(mark));
  UiFillComboFromOptions(ctx_, page_, combo);
  static const uint16_t kWithPicture[] = {kUiKindDataList, 1, 0, kUiBitmapLockMark};
  static const uint16_t kNoPicture[] = {kUiKindDataList, 1, 0, 0};
  static const uint16_t kRuleOff[] = {kUiKindDataList, 0, 0, kUiBitmapLockMark};
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  // The option must have no picture of its own; otherwise the text could be shifted even without
  // the lock mark and the measurements below would prove nothing.
  ASSERT_EQ(UiFindKindPicture(combo, static_cast<uint16_t>(ids_[2])), 0) << "option picture";
  const struct {
    const char* name;
    const uint16_t* data;
    int index;
    bool picture;
  } kCases[] = {
      {"greyed option, rule and picture", kWithPicture, 2, true},
      {"greyed option, no picture id", kNoPicture, 2, false},
      {"greyed option, rule off", kRuleOff, 2, false},
      {"option not greyed", kWithPicture, 1, false},
  };
  HANDLE published = ctx_->work->picturePaintDc;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The same item without list data: where its text ends.
    combo->kindData = nullptr;
    ASSERT_EQ(Draw(combo, c.index, ODA_DRAWENTIRE, 0), 1);
    // An unselected item of an enabled control has the window colour behind it, so the last column
    // of any other colour is where the text ends. Measuring each item this way makes the test
    // independent of font and wording.
    const int plain_end = LastColumnNot(window);
    ASSERT_GT(plain_end, 0) << "no text drawn";
    combo->kindData = c.data;
    ASSERT_EQ(Draw(combo, c.index, ODA_DRAWENTIRE, 0), 1);
    if (c.picture) {
      // The text moves right by the item height; the square it leaves holds the picture.
      EXPECT_EQ(LastColumnNot(window), plain_end + kHeight);
      EXPECT_LT(FirstColumnNot(window, 0, kHeight), kHeight) << "no picture";
    } else {
      EXPECT_EQ(LastColumnNot(window), plain_end);
    }
    EXPECT_EQ(ctx_->work->picturePaintDc, published);
  }
  combo->kindData = nullptr;
}

// The highlighted row of the open list gets its hint beside the list; nothing else does.
TEST_F(DrawnComboTest, SelectedRowOfTheOpenListShowsItsHint) {
  ControlDesc* combo = SourceCombo();
  ASSERT_NE(combo, nullptr);
  UiFillComboFromOptions(ctx_, page_, combo);
  WorkBlock* work = ctx_->work;
  // Puts the hint state back to none. The key becomes -1 because 0 is a real row. It runs first so
  // that no earlier hint is counted, and last so that neither the window nor its timer is left
  // behind.
  auto drop_hint = [&] {
    if (work->hintWindow) DestroyWindow(work->hintWindow);
    KillTimer(page_->window, kUiHintTimerId);
    work->hintWindow = nullptr;
    work->hintTimer = nullptr;
    work->hintControlId = 0;
    work->hintKey = -1;
  };
  drop_hint();
  // Closed list, or an unselected row: no hint.
  ASSERT_EQ(Draw(combo, 2, ODA_SELECT, ODS_SELECTED), 1);
  EXPECT_EQ(work->hintWindow, nullptr);
  SendMessageW(combo->window, CB_SHOWDROPDOWN, TRUE, 0);
  ASSERT_NE(SendMessageW(combo->window, CB_GETDROPPEDSTATE, 0, 0), 0);
  ASSERT_EQ(Draw(combo, 2, ODA_SELECT, 0), 1);
  EXPECT_EQ(work->hintWindow, nullptr);
  // ODS_COMBOBOXEDIT means the item is being painted in the combo's selection field and not in the
  // list, so no hint is due although the list is open and the item selected.
  ASSERT_EQ(Draw(combo, 2, ODA_SELECT, ODS_SELECTED | ODS_COMBOBOXEDIT), 1);
  EXPECT_EQ(work->hintWindow, nullptr);
  ASSERT_EQ(Draw(combo, 2, ODA_SELECT, ODS_SELECTED), 1);
  ASSERT_NE(work->hintWindow, nullptr);
  EXPECT_EQ(work->hintControlId, static_cast<int16_t>(kSourceCombo));
  EXPECT_EQ(work->hintKey, 2);
  RECT box{}, hint{};
  GetWindowRect(combo->window, &box);
  GetWindowRect(work->hintWindow, &hint);
  EXPECT_EQ(hint.left, box.right);
  EXPECT_EQ(hint.top, box.bottom);  // the row's top is 0
  SendMessageW(combo->window, CB_SHOWDROPDOWN, FALSE, 0);
  drop_hint();
}

// Drawing is painting only: whatever is drawn, the settings, the items' change marks and the
// feature modules are as before (no change actions, no transaction).
TEST_F(DrawnComboTest, DrawingChangesNothingOutsideThePicture) {
  ControlDesc* combo = SourceCombo();
  ASSERT_NE(combo, nullptr);
  GreyTrayTwo();
  static const uint16_t kWithPicture[] = {kUiKindDataList, 1, 0, kUiBitmapLockMark};
  // The rule, the picture and the mark message are all set and tray 2 is greyed, so drawing also
  // goes through the marked item, the case closest to the refusal logic of a real choice.
  combo->kindData = kWithPicture;
  combo->markMessageId = kMarkMessage;
  UiFillComboFromOptions(ctx_, page_, combo);
  const size_t size = DmGetSettingsSize();
  const std::vector<uint8_t> settings(ctx_->settings, ctx_->settings + size);
  std::vector<uint64_t> marks;
  for (int64_t i = 0; i < ctx_->itemTable->count; ++i)
    marks.push_back(ctx_->itemTable->rows[i].stateBits);
  const int32_t depth = ItmGetSettingsDepth(ctx_);
  Record();
  // Two control states, four rows and three item states make 24 draws. The comparisons after the
  // loops cover them all together.
  for (uint16_t grey : {0, 1 << kUiStateGreyShift}) {
    combo->state = grey;
    for (int index = 0; index < 4; ++index) {
      for (UINT state : {0u, static_cast<UINT>(ODS_SELECTED), static_cast<UINT>(ODS_FOCUS)}) {
        EXPECT_EQ(Draw(combo, index, ODA_DRAWENTIRE | ODA_SELECT, state), 1);
      }
    }
  }
  combo->state = 0;
  combo->kindData = nullptr;
  combo->markMessageId = 0;
  EXPECT_TRUE(std::equal(settings.begin(), settings.end(), ctx_->settings));
  for (int64_t i = 0; i < ctx_->itemTable->count; ++i)
    EXPECT_EQ(ctx_->itemTable->rows[i].stateBits, marks[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(ItmGetSettingsDepth(ctx_), depth);
  // gtest builds the message only when the check fails, so g_codes[0] is not read while the vector
  // is empty.
  EXPECT_TRUE(g_codes.empty()) << "first event " << g_codes[0];
  EXPECT_EQ(ctx_->work->picturePaintDc, nullptr);
}

// ---- Tabs ----

class TabKindTest : public ComboKindTest {
 protected:
  void SetUp() override {
    ComboKindTest::SetUp();
    if (HasFatalFailure()) return;
    page_ = OpenPage(kPresetPage);
    ASSERT_NE(page_, nullptr);
    // The tab control is created by the test and described by tab_, the test's own descriptor. As
    // a child window it is destroyed together with the page window.
    tab_window_ = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 200,
                                  100, page_->window, reinterpret_cast<HMENU>(kTabId), nullptr,
                                  nullptr);
    ASSERT_NE(tab_window_, nullptr);
    tab_.controlId = kTabId;
    tab_.kind = kUiKindTab;
    tab_.window = tab_window_;
  }
  bool Shown(uint16_t id) {
    // Reads the control's own style bit. IsWindowVisible would also need every parent to be
    // visible and so could report a shown control as hidden.
    HWND window = GetDlgItem(page_->window, id);
    EXPECT_NE(window, nullptr) << id;
    return window && (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
  }
  // All four controls start visible, so any that is hidden afterwards was hidden by the call under
  // test.
  void ShowAll() {
    for (uint16_t id : {2007, 2009, 2011, 2017}) ShowWindow(GetDlgItem(page_->window, id), SW_SHOW);
  }
  int Notify(HWND from, UINT code) {
    // The id stays kTabId whatever window is named as sender. A notification from another control
    // therefore differs only in its window handle, and the handler has to compare that.
    NMHDR header{from, kTabId, code};
    return UiOnTabSelChange(ctx_, page_, &tab_, WM_NOTIFY, kTabId,
                            reinterpret_cast<LPARAM>(&header));
  }

  static constexpr uint16_t kTabId = 4321;
  static constexpr uint16_t kFirstIds[2] = {2007, 2009};
  static constexpr uint16_t kSecondIds[2] = {2011, 2017};
  // Each record holds a caption string id, the number of controls and their ids. Tab 0 owns 2007
  // and 2009, tab 1 owns 2011 and 2017.
  static constexpr UiTabRecord kTabs[2] = {{19001, 2, kFirstIds}, {19002, 2, kSecondIds}};
  static constexpr UiTabPageList kList = {kUiKindDataTabs, 2, kTabs};
  HWND tab_window_ = nullptr;
  ControlDesc tab_{};
};

TEST_F(TabKindTest, TabsAreInsertedAndSwitchTheirControls) {
  tab_.kindData = &kList;
  ShowAll();
  EXPECT_EQ(UiSetupTabControl(ctx_, page_, &tab_), 0);
  ASSERT_EQ(SendMessageW(tab_window_, TCM_GETITEMCOUNT, 0, 0), 2);
  for (int i = 0; i < 2; ++i) {
    WCHAR text[kUiKindTextChars] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = text;
    item.cchTextMax = kUiKindTextChars;
    ASSERT_TRUE(SendMessageW(tab_window_, TCM_GETITEMW, static_cast<WPARAM>(i),
                             reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(std::u16string(text), Label(kTabs[i].captionId));
    EXPECT_EQ(item.lParam, reinterpret_cast<LPARAM>(ctx_));
  }
  // Tab 0 after set-up.
  EXPECT_TRUE(Shown(2007) && Shown(2009));
  EXPECT_FALSE(Shown(2011) || Shown(2017));
  // The user picks tab 1.
  SendMessageW(tab_window_, TCM_SETCURSEL, 1, 0);
  EXPECT_EQ(Notify(tab_window_, TCN_SELCHANGE), 0);
  EXPECT_FALSE(Shown(2007) || Shown(2009));
  EXPECT_TRUE(Shown(2011) && Shown(2017));
  // Other notifications, and another control's, switch nothing.
  SendMessageW(tab_window_, TCM_SETCURSEL, 0, 0);
  EXPECT_EQ(Notify(tab_window_, TCN_SELCHANGING), 0);
  EXPECT_EQ(Notify(GetDlgItem(page_->window, 2007), TCN_SELCHANGE), 0);
  EXPECT_FALSE(Shown(2007) || Shown(2009));
  EXPECT_TRUE(Shown(2011) && Shown(2017));
  EXPECT_EQ(Notify(tab_window_, TCN_SELCHANGE), 0);
  EXPECT_TRUE(Shown(2007) && Shown(2009));
  EXPECT_FALSE(Shown(2011) || Shown(2017));
}

TEST_F(TabKindTest, ShowAnswersTheShownCountOrTheForeignTag) {
  static const uint16_t kListData[] = {kUiKindDataList, 1, 0, 0};
  // Without a tab list nothing is hidden, and a foreign tag is itself the answer. With the list
  // the answer counts the shown controls: tab 1 shows 2011 and 2017 and gives 2, while index 5
  // shows none, hides both groups and gives 0.
  const struct {
    const char* name;
    const void* data;
    int index;
    int answer;
    bool firstShown;
    bool secondShown;
  } kCases[] = {
      {"no kind data", nullptr, 1, 0, true, true},
      {"other tag", kListData, 1, kUiKindDataList, true, true},
      {"tab 1", &kList, 1, 2, false, true},
      {"tab 0", &kList, 0, 2, true, false},
      {"no such tab", &kList, 5, 0, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ShowAll();
    tab_.kindData = c.data;
    EXPECT_EQ(UiShowTabControls(page_, &tab_, c.index), c.answer);
    EXPECT_EQ(Shown(2007), c.firstShown);
    EXPECT_EQ(Shown(2011), c.secondShown);
  }
}

TEST_F(TabKindTest, WithoutTabListNoTabsAndNothingHidden) {
  ShowAll();
  tab_.kindData = nullptr;
  // Set-up answers 0 here just as it does with a tab list, so the item count is what shows that no
  // tab was added.
  EXPECT_EQ(UiSetupTabControl(ctx_, page_, &tab_), 0);
  EXPECT_EQ(SendMessageW(tab_window_, TCM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_TRUE(Shown(2007) && Shown(2009) && Shown(2011) && Shown(2017));
}

// ---- Tree ----

TEST_F(ComboKindTest, TreeListsEveryPageAndControlWithItsValue) {
  PageDesc* page = OpenPage(1035);
  ASSERT_NE(page, nullptr);
  ControlDesc* tree = UiFindControl(ctx_, page, 2490);
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->kind, 105);
  // A control whose UI item number no symbol carries.
  PageDesc* first_page = &ctx_->pageTable->rows[0];
  ControlDesc* nameless = UiGetPageControl(first_page, 0);
  ASSERT_NE(nameless, nullptr);
  // The descriptor belongs to the page table in ctx_, so its number is saved here and put back at
  // the end of the test.
  const int16_t kept = nameless->uiNumber;
  nameless->uiNumber = 0x7FFE;
  ASSERT_EQ(ItmFindSymbolByUiNumber(0x7FFE), nullptr);
  // This control is looked up on the table's first page, although the test opens only page 1035.
  // The tree must therefore list pages from the table and not just those that have a window.
  ControlDesc* bound = UiFindControl(ctx_, first_page, kSourceCombo);
  ASSERT_NE(bound, nullptr);
  ItmSetControlShownValue(ctx_, bound, 3);
  HWND w = tree->window;
  // A leftover root row. If the fill did not clear the tree first, the count would be one too high
  // and the first root would not be the first page.
  TVINSERTSTRUCTW stale{};
  stale.hParent = TVI_ROOT;
  stale.hInsertAfter = TVI_LAST;
  stale.item.mask = TVIF_TEXT;
  stale.item.pszText = const_cast<WCHAR*>(u"stale");
  ASSERT_NE(SendMessageW(w, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&stale)), 0);
  for (int fill = 0; fill < 2; ++fill) {   // a second fill replaces the first
    SCOPED_TRACE(fill);
    EXPECT_EQ(UiFillTreeView(ctx_, page, tree), 0);
    // Each page gives one root and one child per control, so a page with three controls adds four
    // items.
    size_t expected = 0;
    for (int64_t p = 0; p < ctx_->pageTable->count; ++p)
      expected += 1 + static_cast<size_t>(ctx_->pageTable->rows[p].controlCount);
    EXPECT_EQ(static_cast<size_t>(SendMessageW(w, TVM_GETCOUNT, 0, 0)), expected);
    auto text_of = [&](HTREEITEM item, LPARAM* param) {
      WCHAR text[kUiKindTextChars] = {};
      TVITEMW query{};
      query.mask = TVIF_TEXT | TVIF_PARAM;
      query.hItem = item;
      query.pszText = text;
      query.cchTextMax = kUiKindTextChars;
      EXPECT_TRUE(SendMessageW(w, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query)));
      if (param) *param = query.lParam;
      return std::u16string(text);
    };
    auto top = reinterpret_cast<HTREEITEM>(SendMessageW(w, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    ASSERT_NE(top, nullptr);
    LPARAM param = 0;
    EXPECT_EQ(text_of(top, &param), Narrow(first_page->symbol));
    EXPECT_EQ(param, reinterpret_cast<LPARAM>(ctx_));
    std::vector<std::u16string> rows;
    for (auto child =
             reinterpret_cast<HTREEITEM>(SendMessageW(w, TVM_GETNEXTITEM, TVGN_CHILD,
                                                      reinterpret_cast<LPARAM>(top)));
         child; child = reinterpret_cast<HTREEITEM>(SendMessageW(
                    w, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)))) {
      rows.push_back(text_of(child, nullptr));
    }
    ASSERT_EQ(rows.size(), static_cast<size_t>(first_page->controlCount));
    // Control 0 is the one whose number has no symbol, so its row reads "none". Finding it in row
    // 0 also shows that the children start with the page's first control.
    EXPECT_EQ(rows[0], u"none");
    const SymbolEntry* symbol =
        ItmFindSymbolByUiNumber(static_cast<uint16_t>(bound->uiNumber));
    ASSERT_NE(symbol, nullptr);
    // A bound control's row is its symbol name, a full-width colon (U+FF1A) and the shown value,
    // here the 3 stored above.
    const std::u16string want = Narrow(symbol->name) + u"\uFF1A" + u"3";
    EXPECT_NE(std::find(rows.begin(), rows.end(), want), rows.end()) << "no row for 2007";
    // Walking the roots to the end checks that there is one per page, and that the last carries
    // the symbol of the table's last page.
    auto last_top = top;
    int tops = 0;
    for (auto at = top; at; at = reinterpret_cast<HTREEITEM>(SendMessageW(
                                w, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(at)))) {
      last_top = at;
      ++tops;
    }
    EXPECT_EQ(tops, ctx_->pageTable->count);
    EXPECT_EQ(text_of(last_top, nullptr),
              Narrow(ctx_->pageTable->rows[ctx_->pageTable->count - 1].symbol));
  }
  nameless->uiNumber = kept;
}

}  // namespace
