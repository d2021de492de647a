// Drawing services and context help of the control framework: the bevelled button with its
// caption rules, filled rectangles, text measuring and the help calls.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/ui_page_fixture.h"
#include "ui64/engine/ui_controls.h"
#include "vxp/gdi_user.h"
#include "vxp/text.h"

namespace {

using ui_test::UiPageTest;

// A 32-bit memory canvas filled with one colour.
class Canvas {
 public:
  // Fills pixel by pixel through the DC, so a test can tell by colour which pixels the drawing
  // code never touched.
  Canvas(int width, int height, COLORREF fill) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, with row 0 first in memory.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The DC's original bitmap is kept because a bitmap must not be deleted while it is still
    // selected.
    old_ = SelectObject(dc_, bitmap_);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) SetPixel(dc_, x, y, fill);
    }
  }
  ~Canvas() {
    // Order matters: deselect the bitmap, delete it, then delete the DC.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  // A copy would own the same handles and delete them a second time.
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  // The mask leaves 24 bits of colour. A point outside the bitmap gives CLR_INVALID, which the
  // mask turns into 0xFFFFFF, the same as white.
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y) & 0xFFFFFF; }
  // Pixels of the rectangle (right and bottom excluded) that differ from colour.
  int CountOther(const RECT& r, COLORREF colour) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) n += At(x, y) != colour ? 1 : 0;
    }
    return n;
  }
  // Uses the same half-open rectangle as CountOther, but counts the pixels that pass a predicate,
  // for cases where no exact colour is known.
  int Count(const RECT& r, bool (*test)(COLORREF)) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) n += test(At(x, y)) ? 1 : 0;
    }
    return n;
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HBITMAP old_ = nullptr;
};

bool IsWhite(COLORREF c) { return c == RGB(255, 255, 255); }
// Darker than the grey text colour in some channel.
bool IsDark(COLORREF c) {
  // One low channel is enough, so RGB(200, 10, 20) counts as dark too.
  return GetRValue(c) < 100 || GetGValue(c) < 100 || GetBValue(c) < 100;
}

// Masked like Canvas::At, so the two results compare directly.
COLORREF Sys(int index) { return GetSysColor(index) & 0xFFFFFF; }

// Each test gets its own BUTTON window, never shown, to supply the caption's font and enabled
// state. Disabling it in one test therefore cannot affect another.
class UiButtonDrawTest : public UiPageTest {
 protected:
  void SetUp() override {
    UiPageTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
    // checked here before going on.
    if (HasFatalFailure()) return;
    caption_ = CreateWindowExW(0, u"BUTTON", u"", WS_OVERLAPPEDWINDOW, 0, 0, 60, 30, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(caption_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when the window may be null.
    if (caption_) DestroyWindow(caption_);
    UiPageTest::TearDown();
  }
  // Sets the caption id in the shared work area before each draw, since the button call takes no
  // id itself. The button covers the whole canvas, and the returned value is the caption width.
  int Draw(Canvas* canvas, uint16_t caption_id, int pressed, int focused) {
    ctx_->work->controlCaptionId = caption_id;
    const RECT r{0, 0, canvas->width(), canvas->height()};
    return UiDraw3DButton(ctx_, nullptr, nullptr, caption_, canvas->dc(), &r, 2, pressed,
                          focused);
  }
  HWND caption_ = nullptr;
};

TEST_F(UiButtonDrawTest, BevelColoursFollowThePress) {
  struct Case {
    int pressed;
    int outerTopLeft;
    int innerTopLeft;
    int outerBottomRight;
    int innerBottomRight;
  };
  // Pressing turns the light round: dark shades move to the top and left, light ones to the bottom
  // and right.
  const Case cases[] = {
      {0, COLOR_BTNHIGHLIGHT, COLOR_BTNFACE, COLOR_3DDKSHADOW, COLOR_BTNSHADOW},
      {1, COLOR_BTNSHADOW, COLOR_3DDKSHADOW, COLOR_BTNFACE, COLOR_BTNHIGHLIGHT},
  };
  for (const Case& c : cases) {
    Canvas canvas(48, 24, RGB(1, 2, 3));
    Draw(&canvas, kUiCaptionNone, c.pressed, 0);
    const int w = canvas.width(), h = canvas.height();
    EXPECT_EQ(canvas.At(0, 0), Sys(c.outerTopLeft)) << c.pressed;
    // With h = 24 this probes row 22, and the right edge is probed at row 1. The corners where the
    // two edge colours meet are left unasserted.
    EXPECT_EQ(canvas.At(0, h - 2), Sys(c.outerTopLeft)) << c.pressed;
    EXPECT_EQ(canvas.At(1, 1), Sys(c.innerTopLeft)) << c.pressed;
    EXPECT_EQ(canvas.At(w - 1, h - 1), Sys(c.outerBottomRight)) << c.pressed;
    EXPECT_EQ(canvas.At(w - 1, 1), Sys(c.outerBottomRight)) << c.pressed;
    EXPECT_EQ(canvas.At(w - 2, h - 2), Sys(c.innerBottomRight)) << c.pressed;
    // The face inside the bevel, and nothing left of the canvas's own colour.
    EXPECT_EQ(canvas.CountOther(RECT{2, 2, w - 2, h - 2}, Sys(COLOR_BTNFACE)), 0) << c.pressed;
  }
}

TEST_F(UiButtonDrawTest, CaptionRules) {
  // 65535: a picture button without text; 0 (not listed): "...".
  Canvas none(60, 24, RGB(1, 2, 3));
  EXPECT_EQ(Draw(&none, kUiCaptionNone, 0, 0), 0);
  EXPECT_EQ(none.CountOther(RECT{2, 2, 58, 22}, Sys(COLOR_BTNFACE)), 0);

  Canvas dots(60, 24, RGB(1, 2, 3));
  const int width = Draw(&dots, 0, 0, 0);
  EXPECT_GT(width, 0);
  EXPECT_GT(dots.CountOther(RECT{2, 2, 58, 22}, Sys(COLOR_BTNFACE)), 0);
  // The width is that of "..." in the caption window's font.
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(caption_, WM_GETFONT, 0, 0));
  // WM_GETFONT returns null when the window uses the system font; the DC then keeps the font it
  // has.
  HGDIOBJ old = font ? SelectObject(dots.dc(), font) : nullptr;
  SIZE size{};
  UiMeasureText(dots.dc(), u"...", &size);
  if (old) SelectObject(dots.dc(), old);
  EXPECT_EQ(width, size.cx);
}

TEST_F(UiButtonDrawTest, DisabledCaptionIsEmbossed) {
  // Enabled: dark text and no white. Disabled: a white copy and grey text, nothing dark.
  const RECT inner{2, 2, 58, 22};
  Canvas enabled(60, 24, RGB(1, 2, 3));
  Draw(&enabled, 0, 0, 0);
  // Must come between the two draws, as the enabled state is the only thing that differs between
  // them.
  EnableWindow(caption_, FALSE);
  Canvas disabled(60, 24, RGB(1, 2, 3));
  Draw(&disabled, 0, 0, 0);
  // The inner rectangle leaves out the two-pixel bevel, whose highlight may itself be white.
  EXPECT_EQ(enabled.Count(inner, IsWhite), 0);
  EXPECT_GT(enabled.Count(inner, IsDark), 0);
  EXPECT_GT(disabled.Count(inner, IsWhite), 0);
  EXPECT_EQ(disabled.Count(inner, IsDark), 0);
}

TEST_F(UiButtonDrawTest, FocusShrinksTheBevelAndMarksTheFace) {
  Canvas canvas(48, 24, RGB(1, 2, 3));
  Draw(&canvas, kUiCaptionNone, 0, 1);
  // The bevel starts one pixel in; the outermost ring is the face fill.
  EXPECT_EQ(canvas.At(1, 1), Sys(COLOR_BTNHIGHLIGHT));
  // The inner ring has the face colour when not pressed. Two pixels further in is row 4, searched
  // below from x = 4 to 43; any differing pixel will do, as a focus rectangle is dotted.
  EXPECT_EQ(canvas.At(2, 2), Sys(COLOR_BTNFACE));
  // The focus rectangle lies 2 pixels inside the inner ring.
  EXPECT_NE(canvas.CountOther(RECT{4, 4, 44, 5}, Sys(COLOR_BTNFACE)), 0);
}

TEST(UiFillRectangleTest, FillsAndOutlinesInOneColour) {
  Canvas canvas(20, 20, RGB(1, 2, 3));
  // Remembered to prove that the fill puts back the DC's pen and brush.
  HGDIOBJ pen = GetCurrentObject(canvas.dc(), OBJ_PEN);
  HGDIOBJ brush = GetCurrentObject(canvas.dc(), OBJ_BRUSH);
  const RECT r{4, 5, 12, 15};
  UiFillRectangle(canvas.dc(), &r, RGB(200, 10, 20));
  // Covers x 4 to 11 and y 5 to 14; the probes at x = 12 and y = 15 show that right and bottom are
  // excluded.
  EXPECT_EQ(canvas.CountOther(r, RGB(200, 10, 20)), 0);
  EXPECT_EQ(canvas.At(3, 5), RGB(1, 2, 3));
  EXPECT_EQ(canvas.At(12, 5), RGB(1, 2, 3));
  EXPECT_EQ(canvas.At(4, 15), RGB(1, 2, 3));
  EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PEN), pen);
  EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_BRUSH), brush);
}

TEST(UiMeasureTextTest, WithoutTextTheFontsAverageCell) {
  Canvas canvas(4, 4, RGB(0, 0, 0));
  TEXTMETRICW metrics{};
  ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &metrics));
  // Starting from -1 shows that both fields are really written.
  SIZE size{-1, -1};
  UiMeasureText(canvas.dc(), nullptr, &size);
  EXPECT_EQ(size.cx, metrics.tmAveCharWidth);
  EXPECT_EQ(size.cy, metrics.tmHeight);
  SIZE one{}, two{};
  UiMeasureText(canvas.dc(), u"W", &one);
  UiMeasureText(canvas.dc(), u"WW", &two);
  EXPECT_GT(one.cx, 0);
  EXPECT_EQ(two.cx, 2 * one.cx);
}

// ---- Context help ----

class UiContextHelpTest : public UiPageTest {
 protected:
  // Returns the call log recorded since the last clear, cut to what the buffer holds.
  std::u16string Calls() {
    char16_t buffer[2048] = {};
    VxpGetRecordedCalls(buffer, 2048);
    return buffer;
  }
};

TEST_F(UiContextHelpTest, HelpKindFollowsTheMessage) {
  PageDesc* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDesc* control = UiFindControl(ctx_, page, kUiCtlSourceTrayCombo);
  ASSERT_NE(control, nullptr);
  ASSERT_NE(control->window, nullptr);
  struct Case {
    uint32_t message;
    uint16_t state;
    const char16_t* command;  // null: no help call
  };
  // The tabs around the command match a whole field, so 0xC cannot match inside a longer number.
  // States 1, 2 and 3 suppress help, while 0xC, whose two low bits are clear, does not.
  const Case cases[] = {
      {WM_HELP, 0, u"\t0xC\t"},      {WM_CONTEXTMENU, 0, u"\t0xA\t"},
      {WM_HELP, 0xC, u"\t0xC\t"},    {WM_HELP, 1, nullptr},
      {WM_CONTEXTMENU, 2, nullptr},  {WM_HELP, 3, nullptr},
  };
  for (const Case& c : cases) {
    control->state = c.state;
    // Without this, a WinHelpW call from an earlier case would satisfy or break the current one.
    VxpClearRecordedCalls();
    UiShowContextHelp(page->window, control->window, c.message);
    const std::u16string calls = Calls();
    if (c.command) {
      EXPECT_NE(calls.find(u"WinHelpW"), std::u16string::npos) << c.message << "/" << c.state;
      EXPECT_NE(calls.find(c.command), std::u16string::npos) << c.message << "/" << c.state;
    } else {
      EXPECT_EQ(calls.find(u"WinHelpW"), std::u16string::npos) << c.message << "/" << c.state;
    }
  }
  // Back to a state that allows help, so the silence expected below comes from the windows passed
  // and not from the state.
  control->state = 0;
  // A window that is no control of the page, and a page window without a context.
  VxpClearRecordedCalls();
  UiShowContextHelp(page->window, page->window, WM_HELP);
  UiShowContextHelp(page->window, nullptr, WM_HELP);
  // DWLP_USER holds the page's context; it is put back right after the call so that later messages
  // to the page find it again.
  const LONG_PTR saved = SetWindowLongPtrW(page->window, DWLP_USER, 0);
  UiShowContextHelp(page->window, control->window, WM_HELP);
  SetWindowLongPtrW(page->window, DWLP_USER, saved);
  // One check covers all three calls, since the log was not cleared between them.
  EXPECT_EQ(Calls().find(u"WinHelpW"), std::u16string::npos);
}

}  // namespace
