// Rendered windows against golden PNGs in tests/winui/golden (VRAX_UPDATE_GOLDEN=1 rewrites
// them from the rendering).
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace win_test {

// The pixel at x, y of a PNG as 0x00RRGGBB; -1 when outside or unreadable.
inline long PngPixel(const std::string& png, int x, int y) {
  cairo_surface_t* img = cairo_image_surface_create_from_png(png.c_str());
  long v = -1;
  if (cairo_surface_status(img) == CAIRO_STATUS_SUCCESS && x >= 0 && y >= 0 &&
      x < cairo_image_surface_get_width(img) && y < cairo_image_surface_get_height(img)) {
    cairo_surface_flush(img);
    uint32_t p;
    std::memcpy(&p, cairo_image_surface_get_data(img) + y * cairo_image_surface_get_stride(img) +
                        4 * x,
                4);
    v = static_cast<long>(p & 0xFFFFFF);
  }
  cairo_surface_destroy(img);
  return v;
}

// Pixels that differ by more than a small amount in some component; -1 unreadable, -2 sizes.
inline int PngDifferences(const std::string& a, const std::string& b) {
  cairo_surface_t* x = cairo_image_surface_create_from_png(a.c_str());
  cairo_surface_t* y = cairo_image_surface_create_from_png(b.c_str());
  int diff = 0;
  if (cairo_surface_status(x) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_status(y) != CAIRO_STATUS_SUCCESS) {
    diff = -1;
  } else if (cairo_image_surface_get_width(x) != cairo_image_surface_get_width(y) ||
             cairo_image_surface_get_height(x) != cairo_image_surface_get_height(y)) {
    diff = -2;
  } else {
    int w = cairo_image_surface_get_width(x), h = cairo_image_surface_get_height(x);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        uint32_t p, q;
        std::memcpy(&p, cairo_image_surface_get_data(x) + r * cairo_image_surface_get_stride(x) + 4 * c, 4);
        std::memcpy(&q, cairo_image_surface_get_data(y) + r * cairo_image_surface_get_stride(y) + 4 * c, 4);
        for (int k = 0; k < 3; ++k)
          if (std::abs(int((p >> (8 * k)) & 0xFF) - int((q >> (8 * k)) & 0xFF)) > 8) {
            ++diff;
            break;
          }
      }
  }
  cairo_surface_destroy(x);
  cairo_surface_destroy(y);
  return diff;
}

// Compares a rendered PNG (a Linux path) with its golden image; a few edge pixels may differ
// with another Cairo or FreeType build.
inline void CheckGoldenPng(const std::string& rendered, const char* name, int tolerance = 40) {
  std::string golden = std::string(VRAX_SOURCE_DIR) + "/tests/winui/golden/" + name + ".png";
  const char* update = std::getenv("VRAX_UPDATE_GOLDEN");
  if (update && *update == '1') {
    std::filesystem::copy_file(rendered, golden, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  int diff = PngDifferences(rendered, golden);
  EXPECT_GE(diff, 0) << "missing or misfit golden image " << golden;
  EXPECT_LE(diff, tolerance) << name;
}

}  // namespace win_test
