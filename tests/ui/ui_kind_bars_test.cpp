// Scroll bars (plain and drawn), track bars and spins: ranges, shown positions, scroll requests
// and what they store, mirrored bars, greyed controls and the length spins' display unit.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "tests/ui/ui_control_proc_fixture.h"
#include "ui64/engine/ui_controls.h"
#include "vxp/commctrl.h"
#include "vxp/prsht.h"
#include "vxp/user.h"

namespace {

constexpr uint16_t kPagePreset = 1001;
constexpr uint16_t kPageFreeSize = 1017;
constexpr uint16_t kPageBalance = 1038;
constexpr uint16_t kBarBrightness = 2264;   // kind 84 on 1038
constexpr uint16_t kBarSaturation = 2270;   // kind 82 on 1038, bound to nothing
constexpr uint16_t kSpinCopies = 2030;      // kind 23 on 1001, beside edit 2029
constexpr uint16_t kEditCopies = 2029;
constexpr uint16_t kSpinFreeLength = 2221;  // kind 23 on 1017, a length control

// What the test module answers and saw.
struct ModuleState {
  int64_t mirror = 0;         // answer to event 58
  bool answerRange = false;   // answer event 46 with the range below
  int64_t rangeMin = 0;
  int64_t rangeMax = 0;
  std::vector<int64_t> spinValues;  // event 43
  std::vector<UINT> sheetMessages;  // what the sheet window received
};
ModuleState g_state;

int AnswerEvent(DriverContext*, uint32_t code, void* record, void*) {
  if (code == kUcfEvMirroredBar) {
    static_cast<UcfControlValueRecord*>(record)->value = g_state.mirror;
  } else if (code == kUcfEvSpinRange && g_state.answerRange) {
    auto* r = static_cast<UcfSpinRangeRecord*>(record);
    r->minimum = g_state.rangeMin;
    r->maximum = g_state.rangeMax;
    r->answered = 1;
  } else if (code == kUcfEvSpinValue) {
    g_state.spinValues.push_back(static_cast<UcfControlValueRecord*>(record)->value);
  }
  return 0;
}

WNDPROC g_sheetProc = nullptr;
LRESULT RecordSheet(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == PSM_CHANGED) g_state.sheetMessages.push_back(message);
  return CallWindowProcW(g_sheetProc, window, message, wparam, lparam);
}

WPARAM Request(uint16_t code, int16_t position = 0) {
  return static_cast<WPARAM>(code) |
         (static_cast<WPARAM>(static_cast<uint16_t>(position)) << 16);
}

class BarsTest : public ui_test::UiControlProcTest {
 protected:
  void SetUp() override {
    UiControlProcTest::SetUp();
    if (HasFatalFailure()) return;
    g_state = ModuleState{};
    UiTermUcfModules(ctx_);
    static const UcfModule kModules[] = {{0, nullptr, nullptr, nullptr, &AnswerEvent}};
    UiInitUcfModulesFrom(ctx_, kModules, 1);
  }

  // A real scroll bar (or track bar) in the control's place, so that it keeps a range.
  static HWND Place(PageDesc* page, ControlDesc* control, const char16_t* window_class,
                    DWORD style) {
    control->window = CreateWindowExW(0, window_class, u"", WS_CHILD | WS_VISIBLE | style, 10,
                                      10, style == SBS_VERT ? 17 : 200, style == SBS_VERT ? 40 : 17,
                                      page->window, nullptr, nullptr, nullptr);
    EXPECT_NE(control->window, nullptr);
    return control->window;
  }
  static void Range(HWND window, int* low, int* high) {
    SendMessageW(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(low),
                 reinterpret_cast<LPARAM>(high));
  }
  static int Pos(HWND window) { return static_cast<int>(SendMessageW(window, SBM_GETPOS, 0, 0)); }
  void SetShown(const ControlDesc* control, int32_t value) {
    ItmSetItemShownValue(ctx_, const_cast<SettingItem*>(control->row),
                         static_cast<uint32_t>(value));
  }

  // The brightness bar (kind 84) bound to a 16-bit item of a 0..200 Numeric range, set up.
  ControlDesc* BrightnessBar(PageDesc** page_out) {
    PageDesc* page = OpenPage(kPageBalance);
    EXPECT_NE(page, nullptr);
    if (!page) return nullptr;
    ControlDesc* bar = Control(page, kBarBrightness);
    if (!bar) return nullptr;
    Place(page, bar, u"SCROLLBAR", SBS_HORZ);
    bar->row = Row(kItmId_vdmHFFontPoint);
    bar->feature = NumericFeature(0, 200);
    EXPECT_EQ(UiScrollBarSetup(ctx_, page, bar), 1);
    *page_out = page;
    return bar;
  }
};

// Set-up takes the Numeric range of the feature, else 0..200; a control bound to no item is
// left alone by every set-up.
TEST_F(BarsTest, SetupRangesAndControlsWithoutAnItem) {
  PageDesc* page = OpenPage(kPageBalance);
  ASSERT_NE(page, nullptr);
  ControlDesc* bar = Control(page, kBarSaturation);
  ASSERT_NE(bar, nullptr);
  HWND window = Place(page, bar, u"SCROLLBAR", SBS_HORZ);
  SendMessageW(window, SBM_SETRANGE, 3, 7);
  using Setup = int (*)(DriverContext*, PageDesc*, ControlDesc*);
  for (Setup setup : {&UiScrollBarSetup, &UiTrackBarSetup, &UiSpinSetup}) {
    EXPECT_EQ(setup(ctx_, page, bar), 0);
    int low = 0, high = 0;
    Range(window, &low, &high);
    EXPECT_EQ(low, 3);
    EXPECT_EQ(high, 7);
  }

  bar->row = Row(kItmId_vdmHFFontPoint);
  struct Case {
    const FeatureNode* feature;
    int low, high;
  };
  const Case cases[] = {{nullptr, 0, 200}, {NumericFeature(-50, 50), -50, 50},
                        {StringFeature(0), 0, 200}};
  for (const Case& c : cases) {
    bar->feature = c.feature;
    EXPECT_EQ(UiScrollBarSetup(ctx_, page, bar), 1);
    int low = 0, high = 0;
    Range(window, &low, &high);
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
  }
}

// Every request moves the position it names (SB_LEFT and SB_RIGHT by one, not to the ends),
// held in the range; a mirrored bar stores 200 - position.
TEST_F(BarsTest, ScrollRequestsStoreThePositionOrItsMirror) {
  PageDesc* page = nullptr;
  ControlDesc* bar = BrightnessBar(&page);
  ASSERT_NE(bar, nullptr);
  struct Case {
    int64_t mirror;
    int start;
    WPARAM request;
    int stored;
  };
  const Case cases[] = {
      {0, 100, Request(SB_LEFT), 99},          {0, 100, Request(SB_RIGHT), 101},
      {0, 100, Request(SB_LINELEFT), 99},      {0, 100, Request(SB_LINERIGHT), 101},
      {0, 100, Request(SB_PAGELEFT), 90},      {0, 100, Request(SB_PAGERIGHT), 110},
      {0, 100, Request(SB_THUMBTRACK, 150), 150},
      {0, 100, Request(SB_THUMBPOSITION, -1), 0},
      {0, 100, Request(SB_ENDSCROLL), 100},    {0, 0, Request(SB_LEFT), 0},
      {0, 195, Request(SB_PAGERIGHT), 200},    {0, 5, Request(SB_PAGELEFT), 0},
      {1, 30, Request(SB_LINERIGHT), 169},     {1, 30, Request(SB_LEFT), 171},
      {1, 30, Request(SB_THUMBTRACK, 0), 200}, {1, 30, Request(SB_THUMBTRACK, 200), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mirror " << c.mirror << " start " << c.start
                                    << " request " << (c.request & 0xFFFF));
    g_state.mirror = c.mirror;
    SendMessageW(bar->window, SBM_SETPOS, c.start, FALSE);
    ASSERT_EQ(Pos(bar->window), c.start);
    SetShown(bar, -7);
    EXPECT_EQ(UiScrollBarOnMessage(ctx_, page, bar, WM_HSCROLL, c.request,
                                   reinterpret_cast<LPARAM>(bar->window)),
              1);
    EXPECT_EQ(Shown(bar), c.stored);
  }
}

// The tag-3 record's steps count only when it names a track picture; otherwise 1 and 10.
TEST_F(BarsTest, StepsOfTheKindDataWithATrackPicture) {
  PageDesc* page = nullptr;
  ControlDesc* bar = BrightnessBar(&page);
  ASSERT_NE(bar, nullptr);
  static const uint16_t kPictured[] = {3, 1, 2, 6162};
  static const uint16_t kPlain[] = {3, 5, 7, 0};
  static const uint16_t kOtherTag[] = {4, 5, 7, 6162};
  struct Case {
    const uint16_t* data;
    uint16_t request;
    int stored;
  };
  const Case cases[] = {
      {kPictured, SB_PAGERIGHT, 102}, {kPictured, SB_LINELEFT, 99},
      {kPlain, SB_PAGERIGHT, 110},    {kPlain, SB_LINERIGHT, 101},
      {kOtherTag, SB_PAGELEFT, 90},   {nullptr, SB_PAGELEFT, 90},
  };
  for (const Case& c : cases) {
    bar->kindData = c.data;
    SendMessageW(bar->window, SBM_SETPOS, 100, FALSE);
    UiScrollBarOnMessage(ctx_, page, bar, WM_HSCROLL, Request(c.request),
                         reinterpret_cast<LPARAM>(bar->window));
    EXPECT_EQ(Shown(bar), c.stored) << (c.data ? c.data[0] : 0) << " " << c.request;
  }
  bar->kindData = nullptr;
}

// A greyed bar ignores scrolling and is disabled by its display; a request from another
// window is not this bar's.
TEST_F(BarsTest, GreyedBarAndOtherWindowsScrollNothing) {
  PageDesc* page = nullptr;
  ControlDesc* bar = BrightnessBar(&page);
  ASSERT_NE(bar, nullptr);
  SetShown(bar, 40);
  SendMessageW(bar->window, SBM_SETPOS, 40, FALSE);
  EXPECT_EQ(UiScrollBarOnMessage(ctx_, page, bar, WM_HSCROLL, Request(SB_LINERIGHT),
                                 reinterpret_cast<LPARAM>(page->window)),
            0);
  EXPECT_EQ(Shown(bar), 40);

  bar->state = 1 << kUiStateGreyShift;
  EXPECT_EQ(UiScrollBarOnMessage(ctx_, page, bar, WM_HSCROLL, Request(SB_LINERIGHT),
                                 reinterpret_cast<LPARAM>(bar->window)),
            0);
  EXPECT_EQ(Shown(bar), 40);
  EXPECT_TRUE(IsWindowEnabled(bar->window));
  UiScrollBarShowDrawn(ctx_, page, bar);
  EXPECT_FALSE(IsWindowEnabled(bar->window));
  // The display never enables it again, greyed or not.
  bar->state = 0;
  UiScrollBarShowDrawn(ctx_, page, bar);
  EXPECT_FALSE(IsWindowEnabled(bar->window));

  // The plain bar (kind 82) is disabled the same way.
  ControlDesc* plain = Control(page, kBarSaturation);
  ASSERT_NE(plain, nullptr);
  Place(page, plain, u"SCROLLBAR", SBS_HORZ);
  plain->row = Row(kItmId_vdmHFFontPoint);
  plain->state = 1 << kUiStateGreyShift;
  UiScrollBarSetup(ctx_, page, plain);
  UiScrollBarShow(ctx_, page, plain);
  EXPECT_EQ(Pos(plain->window), 40);
  EXPECT_FALSE(IsWindowEnabled(plain->window));
  plain->state = 0;
}

// The drawn bar shows the value, or max - value held in the bar's own range when mirrored.
TEST_F(BarsTest, DrawnBarShowsTheMirroredPosition) {
  PageDesc* page = nullptr;
  ControlDesc* bar = BrightnessBar(&page);
  ASSERT_NE(bar, nullptr);
  struct Case {
    int64_t mirror;
    int barHigh;
    int value;
    int shown;
  };
  const Case cases[] = {{0, 200, 50, 50}, {1, 200, 50, 150}, {1, 200, 0, 200},
                        {1, 100, 50, 100}, {0, 100, 70, 70}};
  for (const Case& c : cases) {
    g_state.mirror = c.mirror;
    SendMessageW(bar->window, SBM_SETRANGE, 0, c.barHigh);
    SetShown(bar, c.value);
    UiScrollBarShowDrawn(ctx_, page, bar);
    EXPECT_EQ(Pos(bar->window), c.shown) << c.mirror << " " << c.barHigh << " " << c.value;
  }
}

// Only a drawn bar with a track picture keeps its track transparent (the stock null brush).
TEST_F(BarsTest, TrackPictureMakesTheTrackTransparent) {
  PageDesc* page = nullptr;
  ControlDesc* bar = BrightnessBar(&page);
  ASSERT_NE(bar, nullptr);
  static const uint16_t kPictured[] = {3, 1, 10, 6162};
  static const uint16_t kPlain[] = {3, 1, 10, 0};
  const auto null_brush = reinterpret_cast<LONG_PTR>(GetStockObject(NULL_BRUSH));
  struct Case {
    uint16_t kind;
    const uint16_t* data;
    int handled;
  };
  const Case cases[] = {{84, kPictured, 1}, {84, kPlain, 0}, {84, nullptr, 0}, {82, kPictured, 0}};
  for (const Case& c : cases) {
    bar->kind = c.kind;
    bar->kindData = c.data;
    SetWindowLongPtrW(page->window, DWLP_MSGRESULT, 0);
    EXPECT_EQ(UiScrollBarOnMessage(ctx_, page, bar, WM_CTLCOLORSCROLLBAR, 0,
                                   reinterpret_cast<LPARAM>(bar->window)),
              c.handled);
    EXPECT_EQ(GetWindowLongPtrW(page->window, DWLP_MSGRESULT), c.handled ? null_brush : 0);
  }
  bar->kind = 84;
  bar->kindData = nullptr;
}

// A press on an arrow of a drawn bar gets a popup over that arrow; a press on the track none.
TEST_F(BarsTest, PressOnAnArrowOpensThePopupOverIt) {
  PageDesc* page = nullptr;
  ControlDesc* bar = BrightnessBar(&page);
  ASSERT_NE(bar, nullptr);
  RECT r{};
  GetWindowRect(bar->window, &r);
  const int arrow = GetSystemMetrics(SM_CXHSCROLL);
  const int width = r.right - r.left;
  ASSERT_GT(width, 2 * arrow + 2);
  struct Case {
    int x;
    bool popup;
    int left;
  };
  const Case cases[] = {{width / 2, false, 0}, {arrow + 1, false, 0},
                        {arrow, true, r.left},  {1, true, r.left},
                        {width - arrow - 1, false, 0}, {width - 2, true, r.right - arrow}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    PageDesc scratch = *page;
    scratch.window = nullptr;
    EXPECT_EQ(UiScrollBarOnMessage(ctx_, &scratch, bar, WM_LBUTTONDOWN, MK_LBUTTON,
                                   MAKELPARAM(c.x, 3)),
              0);
    EXPECT_EQ(scratch.window != nullptr, c.popup);
    if (!scratch.window) continue;
    RECT p{};
    GetWindowRect(scratch.window, &p);
    EXPECT_EQ(p.left, c.left);
    EXPECT_EQ(p.right - p.left, arrow);
    EXPECT_EQ(p.top, r.top);
    EXPECT_EQ(p.bottom - p.top, r.bottom - r.top);
    EXPECT_TRUE(IsWindowVisible(scratch.window));
    DestroyWindow(scratch.window);
  }
}

// A track bar takes the feature's range, shows the value and stores its position as it is.
TEST_F(BarsTest, TrackBarRangePositionAndStore) {
  PageDesc* page = OpenPage(kPageBalance);
  ASSERT_NE(page, nullptr);
  ControlDesc track{};
  track.kind = kUiKindTrackBar;
  track.controlId = 4999;
  track.row = Row(kItmId_vdmHFFontPoint);
  HWND window = Place(page, &track, TRACKBAR_CLASSW, TBS_HORZ);
  ASSERT_NE(window, nullptr);
  struct Case {
    const FeatureNode* feature;
    int low, high, value;
  };
  const Case cases[] = {{nullptr, 0, 200, 120}, {NumericFeature(10, 300), 10, 300, 250}};
  for (const Case& c : cases) {
    track.feature = c.feature;
    SetShown(&track, c.value);
    EXPECT_EQ(UiTrackBarSetup(ctx_, page, &track), 1);
    EXPECT_EQ(SendMessageW(window, TBM_GETRANGEMIN, 0, 0), c.low);
    EXPECT_EQ(SendMessageW(window, TBM_GETRANGEMAX, 0, 0), c.high);
    EXPECT_EQ(SendMessageW(window, TBM_GETPOS, 0, 0), c.value);
  }
  SendMessageW(window, TBM_SETPOS, FALSE, 77);
  EXPECT_EQ(UiTrackBarOnMessage(ctx_, page, &track, WM_HSCROLL, 0,
                                reinterpret_cast<LPARAM>(page->window)),
            0);
  EXPECT_EQ(Shown(&track), 250);
  EXPECT_EQ(UiTrackBarOnMessage(ctx_, page, &track, WM_HSCROLL, Request(SB_THUMBTRACK, 77),
                                reinterpret_cast<LPARAM>(window)),
            1);
  EXPECT_EQ(Shown(&track), 77);
  SetShown(&track, 33);
  UiTrackBarShow(ctx_, page, &track);
  EXPECT_EQ(SendMessageW(window, TBM_GETPOS, 0, 0), 33);
}

// A spin's range: the Numeric record, -100..100 without a feature, or a module's answer.
TEST_F(BarsTest, SpinRangeFromTheFeatureOrAModule) {
  PageDesc* page = OpenPage(kPagePreset);
  ASSERT_NE(page, nullptr);
  ControlDesc* spin = Control(page, kSpinCopies);
  ASSERT_NE(spin, nullptr);
  HWND window = Place(page, spin, u"SCROLLBAR", SBS_VERT);
  spin->row = Row(kItmId_dmCopies);
  struct Case {
    const FeatureNode* feature;
    bool answer;
    int low, high;
  };
  const Case cases[] = {{NumericFeature(1, 999), false, 1, 999},
                        {nullptr, false, -100, 100},
                        {NumericFeature(1, 999), true, 5, 50}};
  for (const Case& c : cases) {
    spin->feature = c.feature;
    g_state.answerRange = c.answer;
    g_state.rangeMin = 5;
    g_state.rangeMax = 50;
    SetShown(spin, 7);
    EXPECT_EQ(UiSpinSetup(ctx_, page, spin), 0);
    int low = 0, high = 0;
    Range(window, &low, &high);
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
    EXPECT_EQ(Pos(window), 7);  // shown by the set-up
  }
}

// The up arrow raises the value; page requests move only with a track picture's step; the
// buddy edit is repainted and the sheet told of the change; a greyed spin does nothing.
TEST_F(BarsTest, SpinStepsStoreAndTellTheSheet) {
  PageDesc* page = OpenPage(kPagePreset);
  ASSERT_NE(page, nullptr);
  ControlDesc* spin = Control(page, kSpinCopies);
  ASSERT_NE(spin, nullptr);
  HWND window = Place(page, spin, u"SCROLLBAR", SBS_VERT);
  spin->row = Row(kItmId_dmCopies);
  spin->feature = NumericFeature(1, 999);
  ASSERT_EQ(UiSpinSetup(ctx_, page, spin), 0);
  HWND sheet = GetParent(page->window);
  ASSERT_NE(sheet, nullptr);
  g_sheetProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordSheet)));

  static const uint16_t kPictured[] = {3, 1, 10, 6162};
  struct Case {
    const uint16_t* data;
    int start;
    WPARAM request;
    int stored;
  };
  const Case cases[] = {
      {nullptr, 5, Request(SB_LINEUP), 6},          {nullptr, 5, Request(SB_LINEDOWN), 4},
      {nullptr, 5, Request(SB_PAGEUP), 5},          {nullptr, 5, Request(SB_PAGEDOWN), 5},
      {nullptr, 5, Request(SB_THUMBTRACK, 900), 900},
      {nullptr, 5, Request(SB_THUMBPOSITION, 2000), 999},
      {nullptr, 5, Request(SB_TOP), 5},             {nullptr, 1, Request(SB_LINEDOWN), 1},
      {nullptr, 999, Request(SB_LINEUP), 999},      {kPictured, 5, Request(SB_PAGEUP), 15},
      {kPictured, 15, Request(SB_PAGEDOWN), 5},
  };
  HWND edit = Control(page, kEditCopies)->window;
  ASSERT_NE(edit, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " request " << (c.request & 0xFFFF));
    spin->kindData = c.data;
    SendMessageW(window, SBM_SETPOS, c.start, FALSE);
    SetShown(spin, -3);
    g_state.sheetMessages.clear();
    EXPECT_EQ(UiSpinOnMessage(ctx_, page, spin, WM_VSCROLL, c.request,
                              reinterpret_cast<LPARAM>(window)),
              1);
    EXPECT_EQ(Shown(spin), c.stored);
    EXPECT_EQ(g_state.sheetMessages.size(), 1u);
    MSG msg{};
    EXPECT_TRUE(PeekMessageW(&msg, edit, WM_PAINT, WM_PAINT, PM_REMOVE));
  }
  spin->kindData = nullptr;

  // The end-of-scroll request that follows every arrow click keeps what the click stored.
  SendMessageW(window, SBM_SETPOS, 5, FALSE);
  SetShown(spin, 5);
  for (WPARAM request : {Request(SB_LINEUP), Request(SB_ENDSCROLL)}) {
    EXPECT_EQ(UiSpinOnMessage(ctx_, page, spin, WM_VSCROLL, request,
                              reinterpret_cast<LPARAM>(window)),
              1);
  }
  EXPECT_EQ(Shown(spin), 6);
  EXPECT_EQ(Pos(window), 6);

  SetShown(spin, 9);
  spin->state = 1 << kUiStateGreyShift;
  EXPECT_EQ(UiSpinOnMessage(ctx_, page, spin, WM_VSCROLL, Request(SB_LINEUP),
                            reinterpret_cast<LPARAM>(window)),
            0);
  EXPECT_EQ(Shown(spin), 9);
  EXPECT_EQ(UiSpinOnMessage(ctx_, page, spin, WM_HSCROLL, Request(SB_LINEUP),
                            reinterpret_cast<LPARAM>(window)),
            0);
  UiSpinShow(ctx_, page, spin);
  EXPECT_EQ(Pos(window), 9);
  EXPECT_FALSE(IsWindowEnabled(window));
  spin->state = 0;
  SetWindowLongPtrW(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_sheetProc));
}

// A custom-size spin shows and steps in the display unit (0.01 inch or 0.1 mm) and stores
// 1200-dpi dots; modules see the display value first.
TEST_F(BarsTest, LengthSpinShowsDisplayUnitsAndStoresDots) {
  PageDesc* page = OpenPage(kPageFreeSize);
  ASSERT_NE(page, nullptr);
  ControlDesc* spin = Control(page, kSpinFreeLength);
  ASSERT_NE(spin, nullptr);
  ASSERT_NE(spin->flags & kUiCtlLength, 0u);
  HWND window = Place(page, spin, u"SCROLLBAR", SBS_VERT);
  spin->row = Row(kItmId_wdmFreeSizeLength);
  spin->feature = NumericFeature(1200, 60000);
  struct Case {
    uint64_t unit;       // vdmDspUnit: 0 metric, 1 inch
    int32_t dots;
    int shown;           // in the display unit
    uint16_t request;
    int64_t stepped;     // display value after the step
    int32_t stored;      // dots
  };
  const Case cases[] = {
      {1, 10200, 850, SB_LINEUP, 851, 10212},   // 8.50 in -> 8.51 in
      {1, 10200, 850, SB_LINEDOWN, 849, 10188},
      {0, 9920, 2100, SB_LINEUP, 2101, 9924},   // 210.0 mm -> 210.1 mm
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "unit " << c.unit << " dots " << c.dots);
    ItmSetValue(ctx_, kItmId_vdmDspUnit, c.unit);
    SetShown(spin, c.dots);
    ASSERT_EQ(UiSpinSetup(ctx_, page, spin), 0);
    int low = 0, high = 0;
    Range(window, &low, &high);
    ASSERT_LT(low, c.shown);
    ASSERT_GT(high, c.shown);
    EXPECT_EQ(Pos(window), c.shown);
    g_state.spinValues.clear();
    EXPECT_EQ(UiSpinOnMessage(ctx_, page, spin, WM_VSCROLL, Request(c.request),
                              reinterpret_cast<LPARAM>(window)),
              1);
    EXPECT_EQ(g_state.spinValues, std::vector<int64_t>{c.stepped});
    EXPECT_EQ(Shown(spin), c.stored);
    UiSpinShow(ctx_, page, spin);
    EXPECT_EQ(Pos(window), c.stepped);
  }
}

}  // namespace

// The bars as the page table gives them: the brightness and contrast bars name their track
// pictures, so their tracks stay transparent and their own steps count; the colour-balance
// bar names none, and the copy-protect density bar's page step of 2 counts for nothing
// without a picture, so both page by 10. The bars are the pages' own windows.
TEST_F(BarsTest, TableRecordsOfTheDrawnBars) {
  struct Case {
    uint16_t page;
    uint16_t control;
    int transparent;
    int afterPageRight;   // from 100
  };
  const Case cases[] = {{kPageBalance, 2264, 1, 110},
                        {kPageBalance, 2267, 1, 110},
                        {kPageBalance, 2273, 0, 110},
                        {4017, 2934, 0, 110}};
  const auto null_brush = reinterpret_cast<LONG_PTR>(GetStockObject(NULL_BRUSH));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    PageDesc* page = OpenPage(c.page);
    ASSERT_NE(page, nullptr);
    ControlDesc* bar = Control(page, c.control);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(UiGetKindExtra(bar, kUiKindDataScrollBar), nullptr);
    // The page's own window: the template makes it a scroll bar that keeps a range.
    ASSERT_NE(bar->window, nullptr);
    bar->row = Row(kItmId_vdmHFFontPoint);
    bar->feature = NumericFeature(0, 200);
    ASSERT_EQ(UiScrollBarSetup(ctx_, page, bar), 1);

    SetWindowLongPtrW(page->window, DWLP_MSGRESULT, 0);
    EXPECT_EQ(UiScrollBarOnMessage(ctx_, page, bar, WM_CTLCOLORSCROLLBAR, 0,
                                   reinterpret_cast<LPARAM>(bar->window)),
              c.transparent);
    EXPECT_EQ(GetWindowLongPtrW(page->window, DWLP_MSGRESULT), c.transparent ? null_brush : 0);

    SendMessageW(bar->window, SBM_SETPOS, 100, FALSE);
    UiScrollBarOnMessage(ctx_, page, bar, WM_HSCROLL, Request(SB_PAGERIGHT),
                         reinterpret_cast<LPARAM>(bar->window));
    EXPECT_EQ(Pos(bar->window), c.afterPageRight);
    EXPECT_EQ(Shown(bar), c.afterPageRight);
  }
}
