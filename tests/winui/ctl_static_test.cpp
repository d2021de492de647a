// STATIC: clicks reach the parent only with SS_NOTIFY; the parent's WM_CTLCOLORSTATIC answer
// paints the control; bitmaps come and go through STM_SETIMAGE.
#include "tests/winui/ctl_fixture.h"
#include "tests/winui/win_golden.h"

using namespace ctl_test;

namespace {

class StaticTest : public CtlTest {};

TEST_F(StaticTest, OnlyANotifyingStaticTakesClicks) {
  HWND quiet = Control(u"Static", u"quiet", SS_LEFT, 10, 10, 80, 20, 60);
  HWND loud = Control(u"Static", u"loud", SS_LEFT | SS_NOTIFY, 10, 40, 80, 20, 61);
  int parentDowns = 0;
  // Counts the presses that reach the parent and returns false, so the messages still get their
  // usual handling.
  Script().hook = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_LBUTTONDOWN) ++parentDowns;
    return false;
  };
  Click(quiet);
  EXPECT_EQ(parentDowns, 1) << "a plain static lets the click through to what lies under it";
  // With SS_NOTIFY the static keeps the click and reports it as a command, so parentDowns plays no
  // part from here on.
  Click(loud);
  Click(loud, -1, -1, VXP_MOUSE_LEFT | VXP_MOUSE_DOUBLE);
  // The double click is down, up, double, up.
  EXPECT_EQ(Take(), (Notes{N("cmd", 61, STN_CLICKED), N("cmd", 61, STN_CLICKED), N("cmd", 61, STN_DBLCLK),
                           N("cmd", 61, STN_CLICKED)}));
  EXPECT_EQ(SendMessageW(loud, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(StaticTest, TheParentsColourAnswerPaintsTheStatic) {
  Control(u"Static", u"", SS_LEFT, 10, 10, 80, 20, 62);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // Returning true makes the brush in *out the answer to WM_CTLCOLORSTATIC; other messages pass
  // through.
  Script().hook = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* out) {
    if (m != WM_CTLCOLORSTATIC) return false;
    *out = reinterpret_cast<LRESULT>(red);
    return true;
  };
  ASSERT_TRUE(VxpRenderWindow(parent_, u"C:\\static.png")) << GetLastError();
  std::string png = machine_.Map(u"C:\\static.png");
  // The static covers 10 to 90 across and 10 to 30 down, so (50, 20) is inside it and (150, 150)
  // on the bare parent. Pixels read as 0xRRGGBB, so red is 0xFF0000.
  EXPECT_EQ(win_test::PngPixel(png, 50, 20), 0xFF0000);
  EXPECT_NE(win_test::PngPixel(png, 150, 150), 0xFF0000);
  // The hook hands out the brush, so it must go before the brush is deleted.
  Script().hook = nullptr;
  DeleteObject(red);
}

TEST_F(StaticTest, ImagesAreSwappedAndHandedBack) {
  HWND s = Control(u"Static", u"", SS_BITMAP, 10, 10, 40, 40, 63);
  HDC screen = CreateCompatibleDC(nullptr);
  HBITMAP one = CreateCompatibleBitmap(screen, 8, 8);
  HBITMAP two = CreateCompatibleBitmap(screen, 8, 8);
  // Each set returns the image it replaces: 0 at first, then the handle of the first bitmap, which
  // is the caller's to delete.
  EXPECT_EQ(SendMessageW(s, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(one)), 0);
  EXPECT_EQ(SendMessageW(s, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(two)), reinterpret_cast<LRESULT>(one));
  EXPECT_EQ(SendMessageW(s, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(two));
  // The static holds a bitmap, so a request for an icon gets 0 and not the wrong kind of handle.
  EXPECT_EQ(SendMessageW(s, STM_GETIMAGE, IMAGE_ICON, 0), 0);
  EXPECT_TRUE(VxpRenderWindow(parent_, u"C:\\bitmap.png"));
  // The control goes before the bitmaps it was showing; the test owns both and deletes them
  // itself.
  DestroyWindow(s);
  DeleteObject(one);
  DeleteObject(two);
  DeleteDC(screen);
}

}  // namespace
