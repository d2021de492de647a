// The page refresh: leaving a user preset, incremental visits, hide and grey states, windows,
// lock marks, values and focus.
#include <gtest/gtest.h>

#include <string>

#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_query.h"
#include "tests/ui/ui_fixture.h"
#include "tests/ui/ui_page_fixture.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/engine/ui_page_refresh.h"
#include "vxp/commctrl.h"

namespace {

using UiPageRefreshTest = ui_test::UiContextTest;

// With a null page the call has to return with pageRefreshState at 0; a state left at 1 would turn
// away later refreshes on the same context.
TEST_F(UiPageRefreshTest, NullPageIsLeftAlone) {
  UiRefreshPage(ctx_, nullptr, 1);
  EXPECT_EQ(ctx_->work->pageRefreshState, 0);
}

// Opens on the page fixture and adds helpers that work on the live item table. Tests usually
// prepare a known preset and clean change marks, write one item or control state, run the refresh
// and then read back items, descriptors and windows.
class UiRefreshPageTest : public ui_test::UiPageTest {
 protected:
  void SetUp() override {
    UiPageTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the runtime flags would be set on a context that is not fully prepared.
    if (HasFatalFailure()) return;
    UiSetRuntimeFlags(ctx_);
  }

  // Binds the controls of the page to their items and features, as page initialisation does.
  void Bind(PageDesc* page) {
    // The loop ends at the first null control, so it relies on UiGetPageControl returning null
    // past the last index.
    for (int i = 0; ControlDesc* c = UiGetPageControl(page, i); ++i) {
      c->row = ItmFindByUiNumber(ctx_, static_cast<uint16_t>(c->uiNumber));
      // The feature stays null when no model is loaded or the control has no item number.
      c->feature = ctx_->modelImage && c->uiNumber
                       ? MdlGetFeatureByItem(ctx_, static_cast<uint16_t>(c->uiNumber))
                       : nullptr;
    }
  }

  // Wipes the marks of every row as well as the global flag, so that the next refresh sees only
  // what the test writes afterwards.
  void ClearChanges() {
    for (int64_t i = 0; i < ctx_->itemTable->count; ++i) {
      ctx_->itemTable->rows[i].stateBits &= ~kItmStateChangedMask;
    }
    ctx_->work->settingsChanged = 0;
  }

  // An id without a row also reads as unchanged, so a test that expects false proves more if it
  // has first seen true for the same id.
  bool Changed(uint32_t id) {
    const SettingItem* row = ItmFindById(ctx_, id);
    return row && (row->stateBits & kItmStateChangedMask) != 0;
  }

  std::u16string PresetName() {
    // Zero-filled, so the result is an empty string if nothing is copied into it.
    WCHAR text[64] = {};
    ItmGetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmPresetName), text, 64);
    return text;
  }

  // User preset 2 (shown 121) with a name, nothing marked changed.
  void SelectUserPreset() {
    ItmSetShownValue(ctx_, kItmId_vdmPresetNo, 121);
    ItmSetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmPresetName), u"Office");
    // Has to come last, so that marks left by the two writes above do not count as the change
    // under test.
    ClearChanges();
  }

  RECT RectOnPage(PageDesc* page, HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    // GetWindowRect answers in screen coordinates. The null source window means the screen, and
    // the RECT is passed as two points, so both corners end up in client coordinates of the page.
    MapWindowPoints(nullptr, page->window, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
};

// One write made under a user preset. When leaves is true, the refresh must move the preset to
// shown value 118 and empty its name; otherwise 121 and the name must survive.
struct PresetCase {
  uint16_t page;
  uint32_t item;
  bool leaves;
};

TEST_F(UiRefreshPageTest, ChangeUnderUserPresetSelectsCurrentSettings) {
  const PresetCase cases[] = {
      {1002, kItmId_vdmMediaType, true},
      {1003, kItmId_dmOrientation, true},
      {1007, kItmId_vdmMediaType, false},    // the preset maintenance page edits presets
      {1032, kItmId_vdmMediaType, false},    // the save-preset dialog
      {1002, kItmId_vdmUIModeChange, false},
      {1002, kItmId_vdmLogCode, false},
      {1002, kItmId_wdmChapterNum, false},
      {1002, kItmId_wdmPresetName, false},
  };
  for (const PresetCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " item " << c.item);
    PageDesc* page = UiFindPage(ctx_, c.page);
    ASSERT_NE(page, nullptr);
    SelectUserPreset();
    // Kept so that the item can be put back at the end of the pass; several cases use the same
    // media type item.
    const uint64_t before = ItmGetValue(ctx_, c.item, nullptr);
    if (c.item == kItmId_wdmPresetName) {
      // The same text is written again, so the name expected below is Office whether or not this
      // write had an effect on it.
      ItmSetItemText(ctx_, ItmFindById(ctx_, c.item), u"Office");
    } else {
      // Always picks a value other than the present one: 1 becomes 2, while 0 or 5 becomes 1.
      ItmSetValue(ctx_, c.item, before == 1 ? 2 : 1);
    }
    UiRefreshPage(ctx_, page, 0);
    EXPECT_EQ(ItmGetShownValue(ctx_, kItmId_vdmPresetNo, nullptr), c.leaves ? 118u : 121u);
    EXPECT_EQ(PresetName(), c.leaves ? u"" : u"Office");
    ItmSetValue(ctx_, c.item, before);
  }
}

TEST_F(UiRefreshPageTest, CurrentSettingsStoreMinusOne) {
  ItmSetShownValue(ctx_, kItmId_vdmPresetNo, 118);
  // The stored value is read as a signed byte, so a low byte of 0xFF counts as -1. Shown and
  // stored numbers lie 119 apart: -1 is shown as 118, and user preset 2 as 121.
  EXPECT_EQ(static_cast<int8_t>(ItmGetValue(ctx_, kItmId_vdmPresetNo, nullptr)), -1);
  EXPECT_EQ(ItmGetShownValue(ctx_, kItmId_vdmPresetNo, nullptr), 118u);
}

TEST_F(UiRefreshPageTest, OptionsDialogLeavesPresetOnlyOverAPage) {
  PageDesc* options = OpenPage(1011);
  ASSERT_NE(options, nullptr);
  SelectUserPreset();
  ItmSetValue(ctx_, kItmId_vdmMediaType, ItmGetValue(ctx_, kItmId_vdmMediaType, nullptr) + 1);
  UiRefreshPage(ctx_, options, 0);  // its parent is the stand-in sheet, not a page
  EXPECT_EQ(ItmGetShownValue(ctx_, kItmId_vdmPresetNo, nullptr), 121u);
}

TEST_F(UiRefreshPageTest, RefreshClearsChangeBitsAndTakesTheChangedFlag) {
  PageDesc* page = UiFindPage(ctx_, 1002);
  ItmSetValue(ctx_, kItmId_vdmMediaType, 3);
  // Proves that the write set the bit, so that the false result after the refresh can only mean
  // that the refresh cleared it.
  ASSERT_TRUE(Changed(kItmId_vdmMediaType));
  UiRefreshPage(ctx_, page, 0);
  EXPECT_FALSE(Changed(kItmId_vdmMediaType));
  EXPECT_EQ(ctx_->work->settingsChanged, 0);
  EXPECT_EQ(ctx_->work->pageRefreshState, 0);
}

// Each pass sets one of the two guards alone: first pageBuilding, then pageRefreshState. Either
// must stop the refresh before it touches the preset or takes the change.
TEST_F(UiRefreshPageTest, NothingHappensWhileBuildingOrInsideAnotherRefresh) {
  PageDesc* page = UiFindPage(ctx_, 1002);
  for (int building : {1, 0}) {
    SCOPED_TRACE(building ? "building" : "re-entered");
    SelectUserPreset();
    ctx_->work->pageBuilding = building;
    ctx_->work->pageRefreshState = building ? 0 : 1;
    ItmSetValue(ctx_, kItmId_vdmMediaType, ItmGetValue(ctx_, kItmId_vdmMediaType, nullptr) + 1);
    UiRefreshPage(ctx_, page, 1);
    EXPECT_EQ(ItmGetShownValue(ctx_, kItmId_vdmPresetNo, nullptr), 121u);
    // The change bit and settingsChanged must both survive, so that the change is still there for
    // a refresh that does run.
    EXPECT_TRUE(Changed(kItmId_vdmMediaType));
    EXPECT_EQ(ctx_->work->settingsChanged, 1);
    // The state has to stay as it was found. If the refused call reset it to 0, the guard of the
    // outer refresh would be gone while that one is still running.
    EXPECT_EQ(ctx_->work->pageRefreshState, building ? 0 : 1);
  }
  // The last pass ends with pageRefreshState at 1, which would block any later refresh on this
  // context.
  ctx_->work->pageBuilding = 0;
  ctx_->work->pageRefreshState = 0;
}

TEST_F(UiRefreshPageTest, CopiesAloneDoNotRedrawTheIconList) {
  PageDesc* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  Bind(page);
  ControlDesc* icons = UiFindControl(ctx_, page, kUiCtlPresetIconList);
  ASSERT_NE(icons, nullptr);
  ASSERT_NE(icons->window, nullptr);
  ItmSetShownValue(ctx_, kItmId_vdmPresetNo, 118);  // no user preset to leave
  // Takes the changes pending from the setup and from the preset write, so that each pass below
  // starts with its own item as the only change.
  UiRefreshPage(ctx_, page, 1);
  const struct {
    uint32_t item;
    bool redrawn;
  } cases[] = {{kItmId_dmCopies, false}, {kItmId_vdmMediaType, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    // Empties the update region, so a region found after the refresh was invalidated during this
    // pass and is not left over from opening the page or from the pass before.
    ValidateRect(icons->window, nullptr);
    ItmSetValue(ctx_, c.item, ItmGetValue(ctx_, c.item, nullptr) + 1);
    UiRefreshPage(ctx_, page, 0);
    EXPECT_EQ(GetUpdateRect(icons->window, nullptr, FALSE) != 0, c.redrawn);
  }
}

TEST_F(UiRefreshPageTest, RefreshRequestsAreConsumedOnlyForTheirControls) {
  PageDesc* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDesc* trays = UiFindControl(ctx_, page, kUiCtlSourceTrayCombo);
  ASSERT_NE(trays, nullptr);
  // The flags of the tray control are overwritten to hold just the bit requested below. The
  // refresh must then clear 0x00010000 from stateFlags and leave 0x01000000 pending.
  trays->flags = 0x00010000;
  ctx_->work->stateFlags |= 0x00010000 | 0x01000000;
  UiRefreshPage(ctx_, page, 0);
  EXPECT_EQ(ctx_->work->stateFlags & 0x00010000, 0u);
  EXPECT_EQ(ctx_->work->stateFlags & 0x01000000, 0x01000000u);  // no control of 1001 asks
}

// A greyed control with a mark message gets a 20 x 20 mark at its left, right after it in Z
// order, and loses it when enabled again.
TEST_F(UiRefreshPageTest, GreyedControlWithMarkMessageGetsALockMark) {
  PageDesc* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDesc* label = UiFindControl(ctx_, page, 2006);
  ASSERT_NE(label, nullptr);
  ASSERT_NE(label->window, nullptr);
  // A control whose mark message is 0 would get no mark, so the cases below would test nothing.
  ASSERT_NE(label->markMessageId, 0);
  // The mark goes to x - 20 and not below 0: 100 gives 80, and 8 gives -12, hence 0. A control of
  // height 30 gives the mark its top, 60. At height 12 the mark top is y + 12 - 20: 60 gives 52,
  // 10 gives 2, and 4 gives -4, hence 0.
  const struct {
    int x, y, height;
    int markX, markY;
  } cases[] = {
      {100, 60, 30, 80, 60},  // taller than the mark: at its top
      {100, 60, 12, 80, 52},  // not taller: bottom minus 20
      {8, 10, 12, 0, 2},      // never left of the page
      {40, 4, 12, 20, 0},     // never above it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " h " << c.height);
    // SWP_NOZORDER makes the null insert-after handle ignored, so the label keeps its place in the
    // Z order on which the neighbour check below depends.
    SetWindowPos(label->window, nullptr, c.x, c.y, 60, c.height, SWP_NOZORDER);
    label->state = static_cast<uint16_t>(1 << kUiStateGreyShift);  // no node: the bits decide
    UiRefreshPage(ctx_, page, 1);
    EXPECT_FALSE(IsWindowEnabled(label->window));
    HWND mark = UiFindLockMark(page, label);
    ASSERT_NE(mark, nullptr);
    const RECT r = RectOnPage(page, mark);
    EXPECT_EQ(r.left, c.markX);
    EXPECT_EQ(r.top, c.markY);
    EXPECT_EQ(r.right - r.left, 20);
    EXPECT_EQ(r.bottom - r.top, 20);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(mark, GWL_STYLE)), kUiLockMarkStyle);
    EXPECT_EQ(GetWindow(label->window, GW_HWNDNEXT), mark);
    // With the id of the label, a lookup by control id on the page could find the mark in place of
    // the label.
    EXPECT_NE(GetDlgCtrlID(mark), label->controlId);

    UiRefreshPage(ctx_, page, 1);  // still greyed: still one mark
    int marks = 0;
    // Walks all direct children of the page and counts those whose attached descriptor is the
    // label. The window of the label itself must not resolve to it, or the count would be 2.
    for (HWND w = GetWindow(page->window, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      if (UiControlOfAttachedWindow(page, w) == label) ++marks;
    }
    EXPECT_EQ(marks, 1);

    // Clearing the bits must enable the window and remove the mark, which also gives the next case
    // a start without one.
    label->state = 0;
    UiRefreshPage(ctx_, page, 1);
    EXPECT_TRUE(IsWindowEnabled(label->window));
    EXPECT_EQ(UiFindLockMark(page, label), nullptr);
  }
}

TEST_F(UiRefreshPageTest, NoMarksForAUserWithoutPermissionFromTheApplication) {
  PageDesc* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDesc* label = UiFindControl(ctx_, page, 2006);
  ASSERT_NE(label, nullptr);
  // The three items are set together; the test covers only this combination.
  ItmSetValue(ctx_, kItmId_vdmOSKind, 2);
  ItmSetValue(ctx_, kItmId_vdmNoPermission, 1);
  ItmSetValue(ctx_, kItmId_vdmCallSrc, 1);
  label->state = static_cast<uint16_t>(1 << kUiStateGreyShift);
  UiRefreshPage(ctx_, page, 1);
  EXPECT_FALSE(IsWindowEnabled(label->window));
  EXPECT_EQ(UiFindLockMark(page, label), nullptr);
  // The refresh zeroes the message id in the descriptor itself, so the control stays without a
  // mark message afterwards. The greying still takes effect.
  EXPECT_EQ(label->markMessageId, 0);
}

TEST_F(UiRefreshPageTest, AttachedWindowIsOnlyAControlOfThePage) {
  PageDesc* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  HWND child = CreateWindowExW(0, u"STATIC", nullptr, WS_CHILD, 0, 0, 5, 5, page->window,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  ControlDesc* first = UiGetPageControl(page, 0);
  // None of these is the start of a descriptor of this page: zero, an address inside the first
  // descriptor, the address just past the last one, and an unrelated object. The lookup must
  // therefore check both the range and the alignment to a whole element.
  const uintptr_t values[] = {0, reinterpret_cast<uintptr_t>(first) + 1,
                              reinterpret_cast<uintptr_t>(first + page->controlCount),
                              reinterpret_cast<uintptr_t>(ctx_)};
  for (uintptr_t v : values) {
    SetWindowLongPtrW(child, GWLP_USERDATA, static_cast<LONG_PTR>(v));
    EXPECT_EQ(UiControlOfAttachedWindow(page, child), nullptr) << v;
  }
  SetWindowLongPtrW(child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(first + 1));
  EXPECT_EQ(UiControlOfAttachedWindow(page, child), first + 1);
}

// A control on a tab other than the selected one is hidden and greyed until its tab shows.
TEST_F(UiRefreshPageTest, ControlOnAnotherTabIsHidden) {
  PageDesc* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDesc* tab = UiFindControl(ctx_, page, 2008);
  ControlDesc* member = UiFindControl(ctx_, page, 2010);
  ASSERT_NE(tab, nullptr);
  ASSERT_NE(member, nullptr);
  HWND tabs = CreateWindowExW(0, WC_TABCONTROLW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 200, 30,
                              page->window, nullptr, nullptr, nullptr);
  ASSERT_NE(tabs, nullptr);
  // Two tabs are needed so that index 1 can be selected below; their text does not matter.
  for (int i = 0; i < 2; ++i) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<WCHAR*>(u"t");
    SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  // The first tab lists control 2016 and the second 2010, so selecting one must hide the control
  // of the other. The data is static because the descriptor keeps a pointer to it after this
  // function returns.
  static constexpr uint16_t kFirst[] = {2016};
  static constexpr uint16_t kSecond[] = {2010};
  static constexpr UiTabRecord kRecords[] = {{1, 1, kFirst}, {2, 1, kSecond}};
  static constexpr UiTabPageList kList{kUiKindDataTabs, 2, kRecords};
  // Control 2008 is turned into a tab control in place by replacing its kind, its data and its
  // window.
  tab->kind = kUiKindTab;
  tab->kindData = &kList;
  tab->window = tabs;

  // TCM_SETCURSEL sends no selection notification to the parent, so the page follows the new tab
  // only through the explicit refresh.
  SendMessageW(tabs, TCM_SETCURSEL, 0, 0);
  UiRefreshPage(ctx_, page, 1);
  EXPECT_EQ(member->state & kUiStateHideMask, 1);
  EXPECT_NE(member->state & kUiStateGreyMask, 0);
  // The style bit is read because IsWindowVisible also returns false when a parent is hidden,
  // which would say nothing about this control.
  EXPECT_FALSE(GetWindowLongW(member->window, GWL_STYLE) & WS_VISIBLE);

  SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
  UiRefreshPage(ctx_, page, 1);
  EXPECT_EQ(member->state & kUiStateHideMask, 0);
  EXPECT_TRUE(GetWindowLongW(member->window, GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(UiFindControl(ctx_, page, 2016)->state & kUiStateHideMask, 1);
}

// The Settings page names the trays of the whole range; the sample model hides the labels of
// the trays the sample printer lacks and keeps trays 1 and 2 and the bypass.
TEST_F(UiRefreshPageTest, SettingsPageShowsOnlyTheTraysOfThePrinter) {
  PageDesc* page = OpenPage(1010);
  ASSERT_NE(page, nullptr);
  // Without this step the controls would not be tied to their item rows and model features here,
  // and the model could not decide which labels to hide.
  Bind(page);
  UiRefreshPage(ctx_, page, 1);
  const struct {
    uint16_t label;
    int hidden;
  } kCases[] = {{2410, 0}, {2412, 0}, {2411, 0}, {2413, 1}, {2538, 1},
                {2770, 1}, {2539, 1}, {2566, 1}, {2540, 1}};
  for (const auto& c : kCases) {
    const ControlDesc* label = UiFindControl(ctx_, page, c.label);
    ASSERT_NE(label, nullptr) << c.label;
    EXPECT_EQ(label->state & kUiStateHideMask, c.hidden) << c.label;
    // The state is checked for each label, but the visible style only where a window exists.
    if (label->window) {
      EXPECT_EQ((GetWindowLongW(label->window, GWL_STYLE) & WS_VISIBLE) != 0, c.hidden == 0)
          << c.label;
    }
  }
}

TEST_F(UiRefreshPageTest, FocusLeavesADisabledControl) {
  PageDesc* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDesc* button = UiFindControl(ctx_, page, 2003);
  ASSERT_NE(button, nullptr);
  ShowWindow(page->window, SW_SHOW);
  SetFocus(button->window);
  // Confirms that the button really holds the focus; otherwise the checks after the refresh would
  // pass without any focus having moved.
  ASSERT_EQ(GetFocus(), button->window);
  button->state = static_cast<uint16_t>(1 << kUiStateGreyShift);
  UiRefreshPage(ctx_, page, 1);
  EXPECT_FALSE(IsWindowEnabled(button->window));
  HWND focus = GetFocus();
  EXPECT_NE(focus, button->window);
  // Losing the focus altogether is not enough: it must land on another window, and that one must
  // be enabled, or keyboard input would have nowhere to go.
  EXPECT_NE(focus, nullptr);
  if (focus) {
    EXPECT_TRUE(IsWindowEnabled(focus));
  }
}

}  // namespace
