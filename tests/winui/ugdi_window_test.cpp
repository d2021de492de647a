// Contexts of windows: each draws into its top-level window's surface, clipped to its own
// visible area; the surface follows the window's size and is written as a PNG.
#include <cairo.h>
#include <gtest/gtest.h>

#include "tests/winui/win_fixture.h"
#include "vxp/file.h"
#include "vxp/gdi_user.h"

namespace {

using win_test::WinTest;

constexpr COLORREF kBlack = RGB(0, 0, 0);

class UgdiWindowTest : public WinTest {
 protected:
  void FillAll(HDC dc, COLORREF color) {
    HBRUSH b = CreateSolidBrush(color);
    RECT huge{-1000, -1000, 1000, 1000};
    EXPECT_TRUE(FillRect(dc, &huge, b));
    DeleteObject(b);
  }
};

TEST_F(UgdiWindowTest, ChildContextIsClippedToTheChild) {
  HWND top = Make("top", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 100, 80);
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, top, 10, 20, 30, 15);
  HDC top_dc = GetDC(top);
  FillAll(top_dc, RGB(255, 255, 255));
  HDC dc = GetDC(child);
  ASSERT_NE(dc, nullptr);
  FillAll(dc, kBlack);
  // The child's client (0, 0) is (10, 20) of the parent; nothing spilled outside it.
  EXPECT_EQ(GetPixel(top_dc, 10, 20), kBlack);
  EXPECT_EQ(GetPixel(top_dc, 39, 34), kBlack);
  EXPECT_EQ(GetPixel(top_dc, 9, 20), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(top_dc, 40, 20), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(top_dc, 10, 35), RGB(255, 255, 255));
  // Reading through the child's context sees its own coordinates, and only its area.
  EXPECT_EQ(GetPixel(dc, 0, 0), kBlack);
  EXPECT_EQ(GetPixel(dc, 30, 0), CLR_INVALID);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 30);
  EXPECT_EQ(box.bottom, 15);
  ReleaseDC(child, dc);
  ReleaseDC(top, top_dc);
}

TEST_F(UgdiWindowTest, SurfaceFollowsTheWindowAndOldContextsStaySafe) {
  HWND top = Make("top", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 40, 30);
  HDC dc = GetDC(top);
  FillAll(dc, RGB(255, 0, 0));
  EXPECT_TRUE(MoveWindow(top, 0, 0, 80, 60, FALSE));
  HDC after = GetDC(top);
  EXPECT_EQ(GetPixel(after, 5, 5), RGB(255, 0, 0));  // kept where it still fits
  EXPECT_NE(GetPixel(after, 60, 50), RGB(255, 0, 0));
  EXPECT_NE(GetPixel(after, 60, 50), CLR_INVALID);
  // The context made before the resize draws on the old surface, never on freed memory.
  FillAll(dc, kBlack);
  EXPECT_EQ(GetPixel(after, 5, 5), RGB(255, 0, 0));
  ReleaseDC(top, dc);
  DestroyWindow(top);
  FillAll(after, kBlack);  // the window is gone; its context still draws safely
  ReleaseDC(top, after);
}

TEST_F(UgdiWindowTest, RenderedWindowIsWrittenAsPng) {
  HWND top = Make("top", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 50, 40);
  HDC dc = GetDC(top);
  FillAll(dc, RGB(0, 0, 255));
  ReleaseDC(top, dc);
  ASSERT_TRUE(CreateDirectoryW(u"C:\\out", nullptr));
  ASSERT_TRUE(VxpRenderWindow(top, u"C:\\out\\top.png")) << GetLastError();
  cairo_surface_t* png =
      cairo_image_surface_create_from_png(machine_.Map(u"C:\\out\\top.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 50);
  EXPECT_EQ(cairo_image_surface_get_height(png), 40);
  cairo_surface_flush(png);
  const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(png));
  EXPECT_EQ(px[0] & 0xFFFFFF, 0x0000FFu);  // blue, as Cairo keeps it
  cairo_surface_destroy(png);
  // A path that leaves the machine is refused.
  EXPECT_FALSE(VxpRenderWindow(top, u"C:\\..\\..\\escape.png"));
}

}  // namespace
