// Rendering windows to PNG: the frame and caption, the children painted over their parent in
// Z order and clipped to it, and a whole dialog against its golden image.
#include "tests/winui/win_fixture.h"
#include "tests/winui/win_golden.h"
#include "vxp/gdi_user.h"

using namespace win_test;

namespace {

// Paints its client area in the colour kept in GWLP_USERDATA, with its text in black.
LRESULT Swatch(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_PAINT) return DefWindowProcW(h, m, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  // Read afresh on each paint, which is why the tests can set the colour after creating the
  // window, as long as they do so before rendering.
  HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(h, GWLP_USERDATA)));
  FillRect(dc, &r, b);
  // FillRect does not keep the brush, so it can go at once; otherwise each paint would leak one.
  DeleteObject(b);
  WCHAR text[64];
  int n = GetWindowTextW(h, text, 64);
  SetBkMode(dc, TRANSPARENT);
  // The text takes the parent's font, so a swatch in a dialog is drawn in the font its template
  // names.
  SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(GetParent(h), WM_GETFONT, 0, 0)));
  TextOutW(dc, 2, 2, text, n);
  EndPaint(h, &ps);
  return 0;
}

// SetUp registers the swatch class after the base is ready, so the windows and the dialog template
// below can name it.
class RenderTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Swatch;
    wc.lpszClassName = u"WinTestSwatch";
    RegisterClassExW(&wc);
  }
  // Writes the PNG to the test machine's C: drive and returns the mapped path, which the pixel and
  // golden checks take. A failed render is recorded as a test failure, but the path is still
  // returned.
  std::string Render(HWND h, const char16_t* name) {
    std::u16string path = std::u16string(u"C:\\") + name;
    EXPECT_TRUE(VxpRenderWindow(h, path.c_str())) << GetLastError();
    return machine_.Map(path.c_str());
  }
};

// This overload makes a child that the procedure above paints. For a WS_CHILD window the menu
// argument carries the control id, hence the cast.
HWND Swatch(HWND parent, int x, int y, int cx, int cy, COLORREF color, const char16_t* text,
            int id) {
  HWND h = CreateWindowExW(0, u"WinTestSwatch", text, WS_CHILD | WS_VISIBLE, x, y, cx, cy,
                           parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                           nullptr);
  SetWindowLongPtrW(h, GWLP_USERDATA, static_cast<LONG_PTR>(color));
  return h;
}

TEST_F(RenderTest, ChildrenArePaintedOverTheirParentInZOrderAndClippedToIt) {
  HWND top = CreateWindowExW(0, u"WinTestSwatch", u"", WS_POPUP | WS_VISIBLE, 50, 40, 100, 80,
                             nullptr, nullptr, nullptr, nullptr);
  made_.push_back(top);
  SetWindowLongPtrW(top, GWLP_USERDATA, RGB(255, 255, 255));
  Swatch(top, 10, 10, 40, 40, RGB(255, 0, 0), u"", 1);   // on top of the Z order
  Swatch(top, 30, 30, 40, 40, RGB(0, 0, 255), u"", 2);
  Swatch(top, 80, 60, 40, 40, RGB(0, 255, 0), u"", 3);   // hangs out of its parent
  std::string png = Render(top, u"z.png");
  // The popup has no border or caption, so image and client coordinates agree; (5, 5) lies outside
  // all three children.
  EXPECT_EQ(PngPixel(png, 5, 5), 0xFFFFFF);
  EXPECT_EQ(PngPixel(png, 15, 15), 0xFF0000);
  // This point is in both the red square, 10 to 49, and the blue one, 30 to 69, so it shows which
  // is painted last.
  EXPECT_EQ(PngPixel(png, 40, 40), 0xFF0000) << "the first child is above the second";
  EXPECT_EQ(PngPixel(png, 60, 60), 0x0000FF);
  EXPECT_EQ(PngPixel(png, 90, 70), 0x00FF00);
  // The green child would reach to 120 by 100, but its parent ends at 100 by 80, so this is the
  // last pixel of it left.
  EXPECT_EQ(PngPixel(png, 99, 79), 0x00FF00);
  EXPECT_EQ(PngPixel(png, 100, 80), -1) << "the image is the window's size";
  // A child rendered alone: its own rectangle.
  std::string one = Render(GetDlgItem(top, 2), u"one.png");
  EXPECT_EQ(PngPixel(one, 0, 0), 0x0000FF);
  EXPECT_EQ(PngPixel(one, 39, 39), 0x0000FF);
  EXPECT_EQ(PngPixel(one, 40, 40), -1);
  EXPECT_FALSE(VxpRenderWindow(reinterpret_cast<HWND>(0x4242), u"C:\\x.png"));
}

TEST_F(RenderTest, DialogWithFrameCaptionAndControlsMatchesItsGolden) {
  HMODULE m = Module(u"render.dll",
                     "VXPRES 1\n"
                     "DIALOG 1 0 0 160 70\n"
                     "  STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE\n"
                     "  CAPTION \"Rendered dialog\"\n"
                     "  FONT 8 \"MS Shell Dlg\"\n"
                     "  CONTROL \"Red\" 10 \"WinTestSwatch\" 0 7 7 60 20\n"
                     "  CONTROL \"Blue\" 11 \"WinTestSwatch\" 0 90 7 60 20 WS_EX_CLIENTEDGE\n"
                     "  CONTROL \"Yellow text\" 12 \"WinTestSwatch\" WS_BORDER 7 35 143 25\n"
                     "END\n");
  HWND d = CreateDialogParamW(m, MAKEINTRESOURCEW(1), nullptr, nullptr, 0);
  ASSERT_NE(d, nullptr) << GetLastError();
  made_.push_back(d);
  SetWindowLongPtrW(GetDlgItem(d, 10), GWLP_USERDATA, RGB(220, 60, 60));
  SetWindowLongPtrW(GetDlgItem(d, 11), GWLP_USERDATA, RGB(60, 60, 220));
  SetWindowLongPtrW(GetDlgItem(d, 12), GWLP_USERDATA, RGB(250, 240, 120));
  std::string png = Render(d, u"dialog.png");
  COLORREF c = GetSysColor(COLOR_ACTIVECAPTION);
  // A COLORREF is 0x00BBGGRR and PngPixel gives 0xRRGGBB, so red and blue change places: 0x123456
  // becomes 0x563412.
  long caption = static_cast<long>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
  RECT wr;
  GetWindowRect(d, &wr);
  // Measured from the window rectangle, not the client area, because the image includes the frame.
  EXPECT_EQ(PngPixel(png, wr.right - wr.left - 10, 10), caption) << "the caption bar";
  CheckGoldenPng(png, "win_dialog_frame");
  FreeLibrary(m);
}

}  // namespace
