// Hints: the pending hint window, its timer and its place inside the work area.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/ui_control_proc_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/engine/ui_controls.h"
#include "vxp/commctrl.h"
#include "vxp/file.h"

namespace {

using UiHintTest = ui_test::UiContextTest;
class UiHintPageTest : public ui_test::UiControlProcTest {
 protected:
  // As if the page had shown the hint (its timer fired), then the mouse left: no hint.
  void ForgetHint(HWND page_window) {
    KillTimer(page_window, kUiHintTimerId);
    ctx_->work->hintTimer = nullptr;
    UiShowHint(ctx_, nullptr, page_window, 0, 0, -1);
    EXPECT_EQ(ctx_->work->hintWindow, nullptr);
  }
};

constexpr uint16_t kPageBalance = 1038;
constexpr uint16_t kButtonWithHint = 2502;

TEST_F(UiHintTest, NoControlLeavesNoHint) {
  UiShowHint(ctx_, nullptr, nullptr, 0, 0, -1);
  EXPECT_EQ(ctx_->work->hintWindow, nullptr);
}

// A taskbar stand-in: a top-level window of the shell's tray class.
class TrayWindow {
 public:
  explicit TrayWindow(RECT r) {
    static ATOM atom = [] {
      WNDCLASSW cls{};
      cls.lpfnWndProc = &DefWindowProcW;
      cls.lpszClassName = u"Shell_TrayWnd";
      return RegisterClassW(&cls);
    }();
    EXPECT_NE(atom, 0);
    window_ = CreateWindowExW(0, u"Shell_TrayWnd", u"", WS_POPUP, r.left, r.top,
                              r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr,
                              nullptr);
    EXPECT_NE(window_, nullptr);
  }
  ~TrayWindow() {
    if (window_) DestroyWindow(window_);
  }
  TrayWindow(const TrayWindow&) = delete;
  TrayWindow& operator=(const TrayWindow&) = delete;

 private:
  HWND window_ = nullptr;
};

// Near a screen edge or a taskbar on any side the hint keeps 16 pixels (across) and 12
// (down) inside the work area; a hint larger than the area starts at its top-left margins.
TEST_F(UiHintPageTest, HintStaysInsideTheWorkArea) {
  PageDesc* page = OpenPage(kPageBalance);
  ASSERT_NE(page, nullptr);
  ControlDesc* control = Control(page, kButtonWithHint);
  ASSERT_NE(control, nullptr);
  ASSERT_NE(control->hintId, 0);
  const int sx = GetSystemMetrics(SM_CXSCREEN), sy = GetSystemMetrics(SM_CYSCREEN);
  POINT origin{0, 0};
  ClientToScreen(page->window, &origin);
  HFONT normal = reinterpret_cast<HFONT>(SendMessageW(page->window, WM_GETFONT, 0, 0));
  HFONT huge = CreateFontW(-sy, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, u"DejaVu Sans");
  ASSERT_NE(huge, nullptr);
  struct Case {
    const char* name;
    RECT tray;        // empty: no taskbar
    RECT area;        // the work area that results
    POINT at;         // screen point asked for
    bool hugeFont;
  };
  const Case cases[] = {
      {"away from the edges", {}, {0, 0, sx, sy}, {200, 200}, false},
      {"right edge", {}, {0, 0, sx, sy}, {sx - 5, 200}, false},
      {"bottom edge", {}, {0, 0, sx, sy}, {200, sy - 3}, false},
      {"taskbar right", {sx - 90, 0, sx, sy}, {0, 0, sx - 90, sy}, {sx - 100, 200}, false},
      {"taskbar bottom", {0, sy - 40, sx, sy}, {0, 0, sx, sy - 40}, {200, sy - 45}, false},
      {"taskbar left", {0, 0, 90, sy}, {90, 0, sx, sy}, {200, 200}, true},
      {"taskbar top", {0, 0, sx, 50}, {0, 50, sx, sy}, {200, 200}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TrayWindow> tray;
    if (c.tray.right > c.tray.left) tray = std::make_unique<TrayWindow>(c.tray);
    SendMessageW(page->window, WM_SETFONT, reinterpret_cast<WPARAM>(c.hugeFont ? huge : normal),
                 FALSE);
    ForgetHint(page->window);
    UiShowHint(ctx_, control, page->window, c.at.x - origin.x, c.at.y - origin.y, -1);
    HWND hint = ctx_->work->hintWindow;
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(IsWindowVisible(hint)) << "shown only when the timer fires";
    RECT r{};
    GetWindowRect(hint, &r);
    const int text_w = r.right - r.left - 8, text_h = r.bottom - r.top - 6;
    ASSERT_GT(text_w, 0);
    if (c.hugeFont) {
      EXPECT_EQ(r.left, c.area.left + 16);
      EXPECT_EQ(r.top, c.area.top + 12);
    } else {
      EXPECT_LE(r.left + text_w + 16, c.area.right);
      EXPECT_LE(r.top + text_h + 12, c.area.bottom);
      EXPECT_GE(r.left, c.area.left + 16);
      EXPECT_GE(r.top, c.area.top + 12);
      // Where it fits, the hint stays at the point asked for.
      if (c.at.x + text_w + 16 <= c.area.right) {
        EXPECT_EQ(r.left, c.at.x);
      }
      if (c.at.y + text_h + 12 <= c.area.bottom) {
        EXPECT_EQ(r.top, c.at.y);
      }
    }
  }
  SendMessageW(page->window, WM_SETFONT, reinterpret_cast<WPARAM>(normal), FALSE);
  ForgetHint(page->window);
  DeleteObject(huge);
}

// The same control and key keep the pending hint (and its timer); another key or control
// makes a new one; no control while pending changes nothing; a shown hint goes with a repaint
// of the page.
TEST_F(UiHintPageTest, PendingHintIsKeptForTheSameControlAndKey) {
  PageDesc* page = OpenPage(kPageBalance);
  ASSERT_NE(page, nullptr);
  ControlDesc* control = Control(page, kButtonWithHint);
  ControlDesc* other = Control(page, 2503);
  ASSERT_TRUE(control && other);
  WorkBlock* work = ctx_->work;
  UiShowHint(ctx_, control, page->window, 10, 20, -1);
  HWND first = work->hintWindow;
  ASSERT_NE(first, nullptr);
  EXPECT_NE(work->hintTimer, nullptr);
  EXPECT_EQ(work->hintControlId, static_cast<int16_t>(kButtonWithHint));
  EXPECT_EQ(work->hintKey, 10);
  EXPECT_EQ(work->hintControlWindow, control->window);

  UiShowHint(ctx_, control, page->window, 10, 99, -1);  // the key is x: same hint
  EXPECT_EQ(work->hintWindow, first);
  UiShowHint(ctx_, nullptr, page->window, 0, 0, -1);  // pending: kept
  EXPECT_EQ(work->hintWindow, first);
  EXPECT_TRUE(IsWindow(first));

  UiShowHint(ctx_, control, page->window, 11, 20, -1);  // another key
  EXPECT_FALSE(IsWindow(first));
  HWND second = work->hintWindow;
  ASSERT_NE(second, nullptr);
  UiShowHint(ctx_, other, page->window, 11, 20, -1);  // another control
  EXPECT_FALSE(IsWindow(second));
  EXPECT_EQ(work->hintControlId, static_cast<int16_t>(2503));

  // The page procedure showed it (timer fired and cleared): removing it repaints the page.
  KillTimer(page->window, kUiHintTimerId);
  work->hintTimer = nullptr;
  MSG msg{};
  while (PeekMessageW(&msg, page->window, WM_PAINT, WM_PAINT, PM_REMOVE)) {
  }
  ValidateRect(page->window, nullptr);
  UiShowHint(ctx_, nullptr, page->window, 0, 0, -1);
  EXPECT_EQ(work->hintWindow, nullptr);
  EXPECT_EQ(work->hintControlId, 0);
  EXPECT_TRUE(PeekMessageW(&msg, page->window, WM_PAINT, WM_PAINT, PM_REMOVE));
}

// A combo's hint is its item's text, keyed by the item: moving within the item keeps it.
TEST_F(UiHintPageTest, ComboHintFollowsTheItem) {
  PageDesc* page = OpenPage(1002);
  ASSERT_NE(page, nullptr);
  ControlDesc* combo = Control(page, kUiCtlSourceTrayCombo);
  ASSERT_NE(combo, nullptr);
  ASSERT_TRUE(combo->kind == kUiKindCombo || combo->kind == kUiKindDrawnCombo);
  const uint16_t hint_id = combo->hintId;
  combo->hintId = 0;
  SendMessageW(combo->window, CB_RESETCONTENT, 0, 0);
  const char16_t* items[] = {u"First tray", u"Second tray"};
  for (int i = 0; i < 2; ++i) {
    SendMessageW(combo->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i]));
    SendMessageW(combo->window, CB_SETITEMDATA, i, 0xFFF0 + i);  // no option picture row
  }
  WCHAR text[64] = {};
  UiShowHint(ctx_, combo, page->window, 5, 5, 1);
  HWND hint = ctx_->work->hintWindow;
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(ctx_->work->hintKey, 1);
  GetWindowTextW(hint, text, 64);
  EXPECT_EQ(std::u16string(text), u"Second tray");
  UiShowHint(ctx_, combo, page->window, 40, 7, 1);
  EXPECT_EQ(ctx_->work->hintWindow, hint) << "same item: the timer is not restarted";
  UiShowHint(ctx_, combo, page->window, 40, 7, 0);
  ASSERT_NE(ctx_->work->hintWindow, nullptr);
  EXPECT_NE(ctx_->work->hintWindow, hint);
  GetWindowTextW(ctx_->work->hintWindow, text, 64);
  EXPECT_EQ(std::u16string(text), u"First tray");
  // Without an item index the current selection is used (none: no hint).
  SendMessageW(combo->window, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  UiShowHint(ctx_, combo, page->window, 41, 7, -1);
  EXPECT_EQ(ctx_->work->hintWindow, nullptr);
  SendMessageW(combo->window, CB_SETCURSEL, 0, 0);
  UiShowHint(ctx_, combo, page->window, 41, 7, -1);
  ASSERT_NE(ctx_->work->hintWindow, nullptr);
  GetWindowTextW(ctx_->work->hintWindow, text, 64);
  EXPECT_EQ(std::u16string(text), u"First tray");
  EXPECT_EQ(ctx_->work->hintKey, 41) << "the key stays x";
  UiShowHint(ctx_, nullptr, page->window, 0, 0, -1);
  combo->hintId = hint_id;
}

// The icon list's hint is the comment of the preset under the mouse, "\n" making a new line,
// placed at the centre of its cell.
TEST_F(UiHintPageTest, IconListHintIsThePresetCommentOnItsLines) {
  PageDesc* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDesc* list = Control(page, kUiCtlPresetIconList);
  ASSERT_NE(list, nullptr);
  const ItemSizeEntry* cell = UiFindItemGeometry(kUiCtlPresetIconList);
  ASSERT_NE(cell, nullptr);
  RECT r{};
  GetWindowRect(list->window, &r);
  POINT at{r.left, r.top};
  ScreenToClient(page->window, &at);
  MoveWindow(list->window, at.x, at.y, 3 * cell->width, 2 * cell->height, FALSE);
  // A hint id of its own would win over the comment (the control table gives 2001 one): the
  // comment is the hint of an icon list without one.
  const uint16_t hint_id = list->hintId;
  list->hintId = 0;
  // The list lives in the settings ini of the data folder, which the sample install does not
  // make.
  CreateDirectoryW(u"C:\\_vrax", nullptr);
  PgClearPresetList(ctx_);
  PgAddPresetEntry(ctx_, u"C:\\p0.ini", u"Zero", u"Only one line");
  PgAddPresetEntry(ctx_, u"C:\\p1.ini", u"One", u"First line\\nSecond line");
  // The list's items carry their entries' keys, as the option strings of the list give them.
  SendMessageW(list->window, LB_RESETCONTENT, 0, 0);
  for (const char16_t* text : {u"PresetList0", u"PresetList1"})
    SendMessageW(list->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  WCHAR comment[64] = {};
  PgReadPresetEntryValue(ctx_, list, 1, 2, comment, 64);
  ASSERT_EQ(std::u16string(comment), u"First line\\nSecond line");
  // In the second cell of the first row, left of its centre.
  UiShowHint(ctx_, list, page->window, at.x + cell->width + 3, at.y + 5, -1);
  HWND hint = ctx_->work->hintWindow;
  ASSERT_NE(hint, nullptr);
  WCHAR text[64] = {};
  GetWindowTextW(hint, text, 64);
  EXPECT_EQ(std::u16string(text), u"First line\r\nSecond line");
  RECT h{};
  GetWindowRect(hint, &h);
  EXPECT_EQ(h.left, r.left + cell->width + cell->width / 2);
  // Two lines high.
  // Measured in the page's font, the one the hint is measured in.
  HDC dc = GetDC(page->window);
  auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(page->window, WM_GETFONT, 0, 0));
  HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  if (old_font) SelectObject(dc, old_font);
  ReleaseDC(page->window, dc);
  EXPECT_GE(h.bottom - h.top - 6, 2 * metrics.tmHeight - 2);
  // Below the first row of cells there is no hint.
  ForgetHint(page->window);
  UiShowHint(ctx_, list, page->window, at.x + 3, at.y + cell->height + 5, -1);
  EXPECT_EQ(ctx_->work->hintWindow, nullptr);
  list->hintId = hint_id;
}

TEST_F(UiHintPageTest, AControlWithoutHintGetsNone) {
  PageDesc* page = OpenPage(kPageBalance);
  ASSERT_NE(page, nullptr);
  ControlDesc* control = Control(page, kButtonWithHint);
  ASSERT_NE(control, nullptr);
  const uint16_t hint = control->hintId;
  control->hintId = 0;
  UiShowHint(ctx_, control, page->window, 10, 20, -1);
  EXPECT_EQ(ctx_->work->hintWindow, nullptr);
  EXPECT_EQ(ctx_->work->hintTimer, nullptr);
  control->hintId = hint;
}

// The hint window is painted pale yellow with its text on it.
TEST_F(UiHintPageTest, PaintFillsPaleYellowWithTheText) {
  PageDesc* page = OpenPage(kPageBalance);
  ASSERT_NE(page, nullptr);
  ControlDesc* control = Control(page, kButtonWithHint);
  ASSERT_NE(control, nullptr);
  UiShowHint(ctx_, control, page->window, 10, 20, -1);
  HWND hint = ctx_->work->hintWindow;
  ASSERT_NE(hint, nullptr);
  WCHAR text[kUiTextBufferChars] = {};
  GetWindowTextW(hint, text, kUiTextBufferChars);
  EXPECT_GT(std::u16string(text).size(), 0u);
  ShowWindow(hint, SW_SHOWNOACTIVATE);
  UiPaintHintWindow(ctx_);
  HDC dc = GetDC(hint);
  EXPECT_EQ(GetPixel(dc, 1, 1) & 0xFFFFFF, kUiHintColor);
  // Somewhere in the text area a pixel is not the background: the text was drawn.
  RECT client{};
  GetClientRect(hint, &client);
  bool ink = false;
  for (int y = 2; y < client.bottom - 2 && !ink; ++y)
    for (int x = 2; x < client.right - 2 && !ink; ++x)
      ink = (GetPixel(dc, x, y) & 0xFFFFFF) != kUiHintColor;
  EXPECT_TRUE(ink);
  ReleaseDC(hint, dc);
  UiShowHint(ctx_, nullptr, page->window, 0, 0, -1);
}

}  // namespace
