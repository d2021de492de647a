// A memory canvas for the user-mode drawing tests: a 32-bit bitmap in a memory context, white,
// with helpers that read back what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "vxp/gdi_user.h"

namespace ugdi_test {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class Canvas {
 public:
  explicit Canvas(int width = 64, int height = 64) : w_(width), h_(height) {
    screen_ = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    dc_ = CreateCompatibleDC(screen_);
    bitmap_ = CreateCompatibleBitmap(screen_, width, height);
    old_ = SelectObject(dc_, bitmap_);
    PatBlt(dc_, 0, 0, width, height, WHITENESS);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    DeleteDC(screen_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  HDC screen() const { return screen_; }
  HBITMAP bitmap() const { return bitmap_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
  // The smallest rectangle around every pixel that is not white; empty when none.
  RECT Ink() const {
    RECT r{w_, h_, 0, 0};
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (At(x, y) != kWhite) {
          r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    if (r.right == 0) r = RECT{0, 0, 0, 0};
    return r;
  }
  // A row or column as letters: W white, K black, R red, B blue, '?' anything else, '-' a
  // pixel the context cannot read (outside its clip).
  std::string Row(int y, int x0, int x1) const {
    std::string s;
    for (int x = x0; x < x1; ++x) s += Letter(At(x, y));
    return s;
  }
  std::string Column(int x, int y0, int y1) const {
    std::string s;
    for (int y = y0; y < y1; ++y) s += Letter(At(x, y));
    return s;
  }
  static char Letter(COLORREF c) {
    return c == kWhite ? 'W' : c == kBlack ? 'K' : c == kRed ? 'R' : c == kBlue ? 'B'
           : c == CLR_INVALID ? '-' : '?';
  }

 private:
  int w_, h_;
  HDC screen_ = nullptr, dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HBITMAP old_ = nullptr;
};

}  // namespace ugdi_test
