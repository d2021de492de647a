// The built-in control hook, run-time flags, list refreshers and tray labels.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_context.h"
#include "tests/ui/ui_fixture.h"
#include "tests/ui/ui_page_fixture.h"
#include "ui64/engine/ui_dispatch_testing.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/engine/ui_page_refresh.h"
#include "ui64/engine/ui_tray_labels.h"

namespace {

using UiBuiltInHookTest = ui_test::UiPageTest;

// Holds at most 255 characters plus the terminator. The buffer starts zeroed, so a window without
// text gives an empty string rather than leftover stack contents.
std::u16string WindowText(HWND window) {
  WCHAR text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

// Loads the expected text through the same context the hook gets, so the tests compare against
// string ids instead of fixed wording. If the load writes nothing, the result is empty, and two
// such results would compare equal.
std::u16string String(DriverContext* ctx, UINT id) {
  WCHAR text[kUiTextBufferChars] = {};
  UiLoadString(ctx, id, text, kUiTextBufferChars, 1);
  return text;
}

TEST_F(UiBuiltInHookTest, NeverEndsTheChain) {
  // Page and control are both null here, so the hook must cope with having nothing to act on and
  // still return 0, the value that lets the rest of the chain run.
  EXPECT_EQ(UiBuiltInControlHook(ctx_, nullptr, nullptr, WM_INITDIALOG, 0, 0), 0);
}

TEST_F(UiBuiltInHookTest, OptionsPageFeedLabelsFollowTheFeedType) {
  PageDesc* page = OpenPage(1011);
  ASSERT_NE(page, nullptr);
  HWND first = GetDlgItem(page->window, 2173);
  HWND second = GetDlgItem(page->window, 2175);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Guards the cases below: if both ids gave the same text, or both gave none, swapped labels
  // could not be told from correct ones.
  ASSERT_NE(String(ctx_, 13724), String(ctx_, 13725));
  // Feed 0 puts 13725 on control 2173 and 13724 on 2175; feeds 1 and 2 put them the other way
  // round. The rows run on one open page, so the step from feed 0 to feed 1 also shows that texts
  // already set are replaced.
  const struct {
    uint64_t feed;
    UINT first, second;
  } cases[] = {{0, 13725, 13724}, {1, 13724, 13725}, {2, 13724, 13725}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.feed);
    ItmSetValue(ctx_, kItmId_vdmMachineTypeFeed, c.feed);
    EXPECT_EQ(UiBuiltInControlHook(ctx_, page, nullptr, WM_INITDIALOG, 0, 0), 0);
    EXPECT_EQ(WindowText(first), String(ctx_, c.first));
    EXPECT_EQ(WindowText(second), String(ctx_, c.second));
  }
}

TEST_F(UiBuiltInHookTest, OnlyPageLevelInitDialogFillsTexts) {
  PageDesc* page = OpenPage(1011);
  ASSERT_NE(page, nullptr);
  HWND first = GetDlgItem(page->window, 2173);
  // A marker text that none of the calls below may overwrite. The feed type is set to 0, a value
  // for which a page-level WM_INITDIALOG does write this label, so an unchanged marker means that
  // the call was ignored.
  SetWindowTextW(first, u"untouched");
  ItmSetValue(ctx_, kItmId_vdmMachineTypeFeed, 0);
  EXPECT_EQ(UiBuiltInControlHook(ctx_, page, nullptr, WM_PAINT, 0, 0), 0);
  // The right message, but addressed to a control instead of the page: a non-null control must
  // keep the hook from filling the page's texts, even when it is the label itself.
  EXPECT_EQ(UiBuiltInControlHook(ctx_, page, UiFindControl(ctx_, page, 2173), WM_INITDIALOG, 0,
                                 0),
            0);
  EXPECT_EQ(UiBuiltInControlHook(ctx_, page, nullptr, 101, 0, 0), 0);
  EXPECT_EQ(WindowText(first), u"untouched");
}

TEST_F(UiBuiltInHookTest, EditPageStampCheckBoxGetsItsText) {
  PageDesc* page = OpenPage(1003);
  ASSERT_NE(page, nullptr);
  HWND stamp = GetDlgItem(page->window, 2088);
  ASSERT_NE(stamp, nullptr);
  // The marker replaces whatever opening the page put there, so the final comparison passes
  // through the explicit hook call and not through an earlier one.
  SetWindowTextW(stamp, u"untouched");
  UiBuiltInControlHook(ctx_, page, nullptr, WM_INITDIALOG, 0, 0);
  EXPECT_EQ(WindowText(stamp), String(ctx_, 563));
}

// ---- Run-time flags ----

using UiRuntimeFlagsTest = ui_test::UiContextTest;

TEST_F(UiRuntimeFlagsTest, ItemNotifyFlags) {
  ItmFindById(ctx_, kItmId_dmCopies)->notifyFlags = 0x00020000;  // stale: cleared first
  UiSetRuntimeFlags(ctx_);
  const struct {
    uint32_t item;
    uint64_t flags;
  } cases[] = {
      {kItmId_dmOrientation, 0x01030000},
      {kItmId_dmDefaultSource, 0x01030000},
      {55, 0x01030000},
      {kItmId_vdmTrayOrient0 + 31, 0x01030000},
      {kItmId_vdmTray1Paper + 31, 0x01030000},   // 10206: the last tray paper
      {kItmId_vdmTray1Media, 0},
      {kItmId_vdmOutputOptionTypeRemote, 0x01130000},
      {kItmId_vdmOutputOptionTypeHDD, 0x01130000},
      {kItmId_vdmShiftMarginX, 0x80000000},
      {kItmId_vdmCreepMarginOutside, 0x80000000},
      {kItmId_dmCopies, 0},
      {57, 0},
  };
  // The whole flag value is compared, so an extra bit fails as well as a missing one. The rows
  // expecting 0 are items that must end without flags; dmCopies is among them and proves that its
  // stale 0x00020000 was wiped.
  for (const auto& c : cases) {
    EXPECT_EQ(ItmFindById(ctx_, c.item)->notifyFlags, c.flags) << c.item;
  }
}

TEST_F(UiRuntimeFlagsTest, AWriteRaisesItsRefreshRequests) {
  UiSetRuntimeFlags(ctx_);
  // Cleared after the set-up, so the bits read below come from the single write that follows. They
  // equal the notify flags the test above expects for this item, 0x01130000: a write passes its
  // item's flags on to the work block's state.
  ctx_->work->stateFlags = 0;
  ItmSetValue(ctx_, kItmId_vdmOutputOptionTypeHDD, 1);
  EXPECT_EQ(ctx_->work->stateFlags & kUiCtlRefreshMask, 0x01130000u);
}

TEST_F(UiRuntimeFlagsTest, ControlFlags) {
  const struct {
    uint16_t page, control;
    uint32_t set, clear;
  } cases[] = {
      {1004, 2100, 0x08010000, 0},           // replaced, then the bitmap-list bit added
      {1003, 2085, 0x08000000, 0},
      {1002, 2036, 0x04000000, 0},
      {1038, 2263, 0x00200000, 0},
      {1001, 2007, 0, 0x0F300000},           // no rule names it
  };
  for (const auto& c : cases) {
    ControlDesc* control = UiFindControl(ctx_, UiFindPage(ctx_, c.page), c.control);
    if (!control) {
      // A missing control is reported and skipped instead of ending the test, so the remaining
      // rows still run and the null pointer is not used.
      ADD_FAILURE() << "no control " << c.control << " on " << c.page;
      continue;
    }
    control->flags |= c.clear ? 0 : 0x00000001;  // kept when a rule adds
    UiSetRuntimeFlags(ctx_);
    EXPECT_EQ(control->flags & c.set, c.set) << c.control;
    EXPECT_EQ(control->flags & c.clear, 0u) << c.control;
  }
}

TEST_F(UiRuntimeFlagsTest, PresetChoicesShareOneSetting) {
  UiSetRuntimeFlags(ctx_);
  // The control on page 1002 is the reference: the preset controls on the other pages must carry
  // its uiNumber, which ties them to one setting. The number is read after the set-up has run.
  const ControlDesc* source = UiFindControl(ctx_, UiFindPage(ctx_, 1002), 2036);
  ASSERT_NE(source, nullptr);
  const struct {
    uint16_t page, control;
  } cases[] = {{1003, 2078}, {1004, 2095}, {1005, 2109}, {1042, 2713}, {4016, 2921},
               {4030, 3112}};
  for (const auto& c : cases) {
    const ControlDesc* control = UiFindControl(ctx_, UiFindPage(ctx_, c.page), c.control);
    if (!control) continue;  // not every page is in the table
    EXPECT_EQ(control->uiNumber, source->uiNumber) << c.control;
  }
  const SettingItem* name = ItmFindById(ctx_, kItmId_wdmPresetName);
  EXPECT_EQ(name->stateBits & kItmStatePresetMask, kItmStatePreset);
}

TEST_F(UiRuntimeFlagsTest, AliasesReadTheFirstItemsBytes) {
  UiSetRuntimeFlags(ctx_);
  const struct {
    uint32_t first, alias;
  } cases[] = {{kItmId_vdmNUPType, kItmId_wdmNUPType},
               {kItmId_vdmStapleType, kItmId_wdmStapleType},
               {kItmId_vdmPaperFreeSizeOrient, kItmId_wdmPaperFreeSizeOrient3},
               {kItmId_wdmFreeSizeOrient, kItmId_wdmFreeSizeOrient2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alias);
    // Checks the sharing in both directions: 1 goes in through the first item and comes out of the
    // alias, then 2 goes in through the alias and comes out of the first. The two values differ so
    // that the second check cannot pass on what the first write left.
    ItmSetValue(ctx_, c.first, 1);
    EXPECT_EQ(ItmGetValue(ctx_, c.alias, nullptr), 1u);
    ItmSetValue(ctx_, c.alias, 2);
    EXPECT_EQ(ItmGetValue(ctx_, c.first, nullptr), 2u);
  }
}

TEST_F(UiRuntimeFlagsTest, PictureDependencyLists) {
  UiSetRuntimeFlags(ctx_);
  const ControlDesc* balance = UiFindControl(ctx_, UiFindPage(ctx_, 1038), 2249);
  ASSERT_NE(balance, nullptr);
  const uint16_t* picture = UiGetKindExtra(balance, kUiKindDataPicture);
  ASSERT_NE(picture, nullptr);
  const uint16_t expected[] = {kItmId_vdmBrightness, kItmId_vdmContrast, kItmId_vdmSaturation,
                               kItmId_vdmColorBalanceR, kItmId_vdmColorBalanceG,
                               kItmId_vdmColorBalanceB};
  // The six item ids start at index 3 of the list, so they fill picture[3] to picture[8], in the
  // order given above.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(picture[3 + i], expected[i]) << i;

  const struct {
    uint16_t page, control;
  } holders[] = {{1001, 2001}, {1007, 2139}, {1002, 2039}, {1003, 2039}, {1005, 2039}};
  const uint16_t* shared = nullptr;
  for (const auto& h : holders) {
    const ControlDesc* control = UiFindControl(ctx_, UiFindPage(ctx_, h.page), h.control);
    ASSERT_NE(control, nullptr) << h.control;
    const uint16_t* stamp = UiGetKindExtra(control, kUiKindDataStamp);
    ASSERT_NE(stamp, nullptr) << h.page << "/" << h.control;
    // The first holder supplies the address and the later ones are compared with it. Pointers are
    // compared, not contents: the five controls must refer to one and the same buffer.
    if (!shared) shared = stamp;
    EXPECT_EQ(stamp, shared);
  }
  EXPECT_EQ(shared[1], kItmId_wdmWmChar);
  EXPECT_EQ(shared[2], kItmId_wdmWmFontName);
  EXPECT_EQ(shared[14], kItmId_wdmWmPage);
}

// The dependency buffers are process-wide: contexts on several threads set up at once must all
// end with the same, complete contents.
TEST_F(UiRuntimeFlagsTest, DependencyListsBuiltFromSeveralThreads) {
  std::vector<DriverContext*> contexts{ctx_};
  // Three more contexts besides the fixture's, created here before a thread starts, so that what
  // runs concurrently is the flag set-up and not context creation.
  for (int i = 0; i < 3; ++i) {
    DriverContext* ctx = EnvCreateContext(printer_, printer_, kEnvFlagUi);
    ASSERT_NE(ctx, nullptr);
    contexts.push_back(ctx);
  }
  std::vector<std::thread> threads;
  for (DriverContext* ctx : contexts) {
    // The context pointer is captured by value because the loop variable changes while earlier
    // threads are running. Each thread works on its own context, which leaves the process-wide
    // lists as the state they share.
    threads.emplace_back([ctx] {
      for (int i = 0; i < 20; ++i) UiSetRuntimeFlags(ctx);
    });
  }
  // The checks below read the shared buffers without a lock, so all threads must have finished
  // first.
  for (std::thread& t : threads) t.join();
  std::set<const uint16_t*> buffers;
  for (DriverContext* ctx : contexts) {
    const ControlDesc* preview = UiFindControl(ctx, UiFindPage(ctx, 1002), kUiCtlStampPreview);
    const uint16_t* stamp = UiGetKindExtra(preview, kUiKindDataStamp);
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp[2], kItmId_wdmWmFontName);
    buffers.insert(stamp);
  }
  // A set of addresses: size 1 means that the four contexts ended up with the same buffer.
  EXPECT_EQ(buffers.size(), 1u);
  // Starts at 1 because contexts[0] is ctx_, which belongs to the fixture and is released there.
  for (size_t i = 1; i < contexts.size(); ++i) EnvReleaseContext(contexts[i]);
}

// ---- List refreshers ----

TEST_F(UiBuiltInHookTest, PresetIconListFallsBackToTheFirstPresetOnlyWhenOpen) {
  UiSetRuntimeFlags(ctx_);
  // In this item's numbering 118 stands for the current settings and 119 for the first preset, so
  // 125 lies six places past the first. With the page open, the refresh must bring it back to 119.
  ItmSetShownValue(ctx_, kItmId_vdmPresetNo, 125);  // preset 6 of a list that has none
  UiRefreshPresetLists(ctx_);                      // page 1001 closed: nothing happens
  EXPECT_EQ(ItmGetShownValue(ctx_, kItmId_vdmPresetNo, nullptr), 125u);
  PageDesc* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  UiRefreshPresetLists(ctx_);
  EXPECT_EQ(ItmGetShownValue(ctx_, kItmId_vdmPresetNo, nullptr), 119u);
  ItmSetShownValue(ctx_, kItmId_vdmPresetNo, 118);  // current settings stay
  UiRefreshPresetLists(ctx_);
  EXPECT_EQ(ItmGetShownValue(ctx_, kItmId_vdmPresetNo, nullptr), 118u);
}

// Controls set up again, as the head of the control-message chain sees them (WM_INITDIALOG for
// a control).
std::vector<std::pair<uint16_t, uint16_t>> g_setups;
// Stands in for the built-in hook and notes page and control ids in call order. Page-level
// messages arrive with a null control and are left out. It returns 0 so that the chain goes on to
// the normal set-up.
int RecordSetup(DriverContext*, PageDesc* page, ControlDesc* control, uint32_t message, WPARAM,
                LPARAM) {
  if (message == WM_INITDIALOG && page && control) {
    g_setups.emplace_back(page->dialogId, control->controlId);
  }
  return 0;
}

TEST_F(UiBuiltInHookTest, RefreshListSetsUpOnlyControlsOfOpenPages) {
  ASSERT_NE(OpenPage(1001), nullptr);  // 1002 stays closed
  g_setups.clear();
  // Installed after the page is open, so the set-ups made while opening are not recorded, and a
  // failed assertion above leaves no replacement behind. It is taken out again right after the two
  // refreshes because it outlasts the test otherwise.
  UiTestReplaceBuiltInControlHook(&RecordSetup);
  UiRefreshSourceTrayLists(ctx_);
  UiRefreshPaperSizeLists(ctx_);
  UiTestReplaceBuiltInControlHook(nullptr);
  const std::vector<std::pair<uint16_t, uint16_t>> expected = {
      {1001, 2007}, {1001, 2017}, {1001, 2023}};
  // Compares order as well as content. An entry for the closed page 1002 would show up here as an
  // extra pair.
  EXPECT_EQ(g_setups, expected);
}

// ---- Tray labels ----

TEST(UiTrayLabelTable, FiftyEightRowsWithTheirTrays) {
  const UiTrayLabel* table = UiGetTrayLabelTable();
  int rows = 0;
  int no_mark = 0;
  std::set<uint16_t> ids;
  // The table ends at a row whose control id is 0, so that row is not counted. Collecting the ids
  // in a set lets the size check below reveal duplicates.
  for (; table[rows].controlId != 0; ++rows) {
    ids.insert(table[rows].controlId);
    EXPECT_LE(table[rows].trayIndex, 31);
    if (table[rows].trayIndex == kUiTrayNoMark) ++no_mark;
  }
  EXPECT_EQ(rows, kUiTrayLabelCount);
  EXPECT_EQ(ids.size(), static_cast<size_t>(kUiTrayLabelCount));
  EXPECT_EQ(no_mark, 4);  // 2809, 2810, 2812, 2811
  EXPECT_EQ(table[0].controlId, 2410);
  EXPECT_EQ(table[3].trayIndex, 28);
  EXPECT_EQ(table[kUiTrayLabelCount - 1].controlId, 2811);
}

TEST(UiTrayLabelLayoutTest, MarkRoomExceptForTheTrayWithoutMark) {
  // The widths are taken off the right edge of 200: a tail of 30 starts at 170, and a mark of 16
  // in front of it starts at 154, where the paper text ends. Without a tail the mark starts at
  // 184. Without a mark the paper text runs on to 170 or 200.
  const RECT client{0, 0, 200, 20};
  const struct {
    bool mark;
    int tail;
    int paperRight, markLeft, tailLeft;
  } cases[] = {
      {true, 0, 184, 184, 0},
      {false, 0, 200, 0, 0},    // tray 29: no mark, no room kept
      {true, 30, 154, 154, 170},
      {false, 30, 170, 0, 170},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mark << " " << c.tail);
    UiTrayLabelLayout layout{};
    UiLayoutTrayLabel(client, 50, 16, c.tail, true, c.mark, &layout);
    EXPECT_EQ(layout.name.right, 50);
    EXPECT_EQ(layout.paper.left, 50);
    EXPECT_EQ(layout.paper.right, c.paperRight);
    EXPECT_EQ(layout.mark.right - layout.mark.left, c.mark ? 16 : 0);
    // In rows without a mark or a tail, the expected left edge is just a filler 0 and is not
    // compared.
    if (c.mark) {
      EXPECT_EQ(layout.mark.left, c.markLeft);
    }
    if (c.tail) {
      EXPECT_EQ(layout.tail.left, c.tailLeft);
    }
  }
  UiTrayLabelLayout narrow{};
  // The name takes 55 of 60 pixels, while mark and tail want 46. Plain subtraction would put the
  // paper's right edge at 14, left of its start, so the layout has to limit it.
  UiLayoutTrayLabel(RECT{0, 0, 60, 20}, 55, 16, 30, true, true, &narrow);
  EXPECT_GE(narrow.paper.right, narrow.paper.left);  // never a negative width
}

// Paints tray labels into a real window and judges the result by its pixels. Label() lends the
// page's first control a static window, and Columns() then scans that window for an exact colour.
class UiTrayLabelPaintTest : public ui_test::UiPageTest {
 protected:
  // A label control of the page, its window a plain static of the page.
  ControlDesc* Label(PageDesc* page) {
    ControlDesc* control = UiGetPageControl(page, 0);
    HWND window = CreateWindowExW(0, u"STATIC", nullptr, WS_CHILD | WS_VISIBLE, 10, 10, 300, 20,
                                  page->window, nullptr, nullptr, nullptr);
    // Overwrites the window of the page's own descriptor, so the caller gets a borrowed control,
    // not a new one. The static is a child of the page window and is destroyed along with it.
    control->window = window;
    return control;
  }

  // Columns of the label that hold a pixel of the colour.
  std::set<int> Columns(HWND window, COLORREF color) {
    std::set<int> columns;
    HDC dc = GetDC(window);
    // The bounds match the 300 by 20 window made by Label(). One matching pixel settles a column,
    // so the inner loop stops there.
    for (int x = 0; x < 300; ++x) {
      for (int y = 0; y < 20; ++y) {
        if (GetPixel(dc, x, y) == color) {
          columns.insert(x);
          break;
        }
      }
    }
    ReleaseDC(window, dc);
    return columns;
  }
};

TEST_F(UiTrayLabelPaintTest, GreyedLabelPaintsInGreyText) {
  PageDesc* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDesc* label = Label(page);
  ItmSetShownValue(ctx_, kItmId_vdmPresetNo, 118);
  for (bool greyed : {false, true}) {
    SCOPED_TRACE(greyed);
    label->state = static_cast<uint16_t>(greyed ? 1 << kUiStateGreyShift : 0);
    EXPECT_EQ(UiDrawTrayLabelNameOnly(ctx_, page, label, WM_PAINT, 0), 1);
    const COLORREF text = GetSysColor(greyed ? COLOR_GRAYTEXT : COLOR_MENUTEXT);
    const COLORREF other = GetSysColor(greyed ? COLOR_MENUTEXT : COLOR_GRAYTEXT);
    EXPECT_FALSE(Columns(label->window, text).empty());
    // Both passes draw into the same window, normal first and greyed second. The greyed pass
    // therefore also requires the repaint to cover the text drawn before it.
    EXPECT_TRUE(Columns(label->window, other).empty());
  }
}

TEST_F(UiTrayLabelPaintTest, EraseAsksForAPaintAndOtherMessagesPassOn) {
  PageDesc* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDesc* label = Label(page);
  MSG msg{};
  // Empties the label's queue first, so a WM_PAINT found afterwards stems from the erase call and
  // not from creating the window.
  while (PeekMessageW(&msg, label->window, 0, 0, PM_REMOVE)) {
  }
  EXPECT_EQ(UiDrawTrayLabelWithMedia(ctx_, page, label, WM_ERASEBKGND, 0), 1);
  EXPECT_TRUE(PeekMessageW(&msg, label->window, WM_PAINT, WM_PAINT, PM_REMOVE));
  EXPECT_EQ(UiDrawTrayLabelWithPaper(ctx_, page, label, WM_LBUTTONDOWN, 0), 0);
}

TEST_F(UiTrayLabelPaintTest, ByTableOnlyForListedShownControls) {
  PageDesc* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDesc* label = Label(page);  // not a control id of the table
  EXPECT_EQ(UiDrawTrayLabelByTable(ctx_, page, label, WM_PAINT), 0);
  EXPECT_EQ(UiDrawTrayLabelByTable(ctx_, page, nullptr, WM_PAINT), 0);
  EXPECT_EQ(UiDrawTrayLabelByTable(ctx_, page, nullptr, WM_ERASEBKGND), 0);  // none on 1001
  // The descriptor belongs to the page, so its id is saved here and put back at the end. In
  // between it borrows 2809, an id the table lists, which is enough to make the same control
  // paint.
  const uint16_t id = label->controlId;
  label->controlId = 2809;
  EXPECT_EQ(UiDrawTrayLabelByTable(ctx_, page, label, WM_PAINT), 1);
  label->state = 1;  // hidden
  EXPECT_EQ(UiDrawTrayLabelByTable(ctx_, page, label, WM_PAINT), 0);
  label->state = 0;
  label->controlId = id;
}

}  // namespace
