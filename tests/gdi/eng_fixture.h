// Small helpers of the engine tests: a locked bitmap that frees itself, the formats table,
// pixel access through the surface's own rows, and the comparison with golden images
// (VRAX_UPDATE_GOLDEN=1 rewrites them).
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vxp/eng.h"
#include "vxp/font.h"

struct EngFormat {
  ULONG format;
  ULONG bpp;
  const char* name;
};
inline constexpr EngFormat kEngFormats[] = {{BMF_1BPP, 1, "1bpp"},   {BMF_4BPP, 4, "4bpp"},
                                            {BMF_8BPP, 8, "8bpp"},   {BMF_16BPP, 16, "16bpp"},
                                            {BMF_24BPP, 24, "24bpp"}, {BMF_32BPP, 32, "32bpp"}};

inline ULONG EngMaskOf(ULONG bpp) { return bpp == 32 ? 0xFFFFFFFFu : (1u << bpp) - 1; }

// An engine bitmap, locked for its life.
class EngBitmap {
 public:
  EngBitmap(LONG w, LONG h, ULONG format, bool top_down = true) {
    handle_ = EngCreateBitmap(SIZEL{w, h}, 0, format, top_down ? BMF_TOPDOWN : 0, nullptr);
    so_ = handle_ ? EngLockSurface(handle_) : nullptr;
  }
  ~EngBitmap() {
    if (so_) EngUnlockSurface(so_);
    if (handle_) EngDeleteSurface(handle_);
  }
  EngBitmap(const EngBitmap&) = delete;
  EngBitmap& operator=(const EngBitmap&) = delete;
  SURFOBJ* so() const { return so_; }
  HBITMAP handle() const { return handle_; }

  // Pixel values read straight from the rows, independent of the engine's own accessors.
  ULONG Get(LONG x, LONG y) const {
    const BYTE* row = static_cast<const BYTE*>(so_->pvScan0) + ptrdiff_t(y) * so_->lDelta;
    switch (so_->iBitmapFormat) {
      case BMF_1BPP: return (row[x / 8] >> (7 - x % 8)) & 1;
      case BMF_4BPP: return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
      case BMF_8BPP: return row[x];
      case BMF_16BPP: return row[2 * x] | (row[2 * x + 1] << 8);
      case BMF_24BPP: return row[3 * x] | (row[3 * x + 1] << 8) | (ULONG(row[3 * x + 2]) << 16);
      default:
        return row[4 * x] | (row[4 * x + 1] << 8) | (ULONG(row[4 * x + 2]) << 16) |
               (ULONG(row[4 * x + 3]) << 24);
    }
  }
  void Set(LONG x, LONG y, ULONG v) {
    BYTE* row = static_cast<BYTE*>(so_->pvScan0) + ptrdiff_t(y) * so_->lDelta;
    switch (so_->iBitmapFormat) {
      case BMF_1BPP:
        row[x / 8] = BYTE((row[x / 8] & ~(0x80 >> x % 8)) | ((v & 1) << (7 - x % 8)));
        break;
      case BMF_4BPP:
        row[x / 2] = x % 2 ? BYTE((row[x / 2] & 0xF0) | (v & 15))
                           : BYTE((row[x / 2] & 0x0F) | ((v & 15) << 4));
        break;
      case BMF_8BPP: row[x] = BYTE(v); break;
      case BMF_16BPP: row[2 * x] = BYTE(v), row[2 * x + 1] = BYTE(v >> 8); break;
      case BMF_24BPP:
        row[3 * x] = BYTE(v), row[3 * x + 1] = BYTE(v >> 8), row[3 * x + 2] = BYTE(v >> 16);
        break;
      default:
        for (int i = 0; i < 4; ++i) row[4 * x + i] = BYTE(v >> (8 * i));
    }
  }

 private:
  HBITMAP handle_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

inline POINTFIX Fx(double x, double y) { return POINTFIX{FIX(x * 16), FIX(y * 16)}; }

// The transform of one em (y up) turned counter-clockwise on the page, whose y runs down;
// quarter turns are exact, as a device's are.
inline XFORML Em(double size, double degrees = 0) {
  double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
  c = std::fabs(c) < 1e-9 ? 0 : c, s = std::fabs(s) < 1e-9 ? 0 : s;
  return XFORML{FLOATL(size * c), FLOATL(-size * s), FLOATL(-size * s), FLOATL(-size * c), 0, 0};
}

// An engine font that frees itself.
struct EngFontHolder {
  FONTOBJ* fo;
  EngFontHolder(ULONG face, const XFORML& em, FLONG sim = 0)
      : fo(VxpEngCreateFont(face, &em, sim)) {}
  ~EngFontHolder() { VxpEngDeleteFont(fo); }
  EngFontHolder(const EngFontHolder&) = delete;
  EngFontHolder& operator=(const EngFontHolder&) = delete;
};

// Counts the pixels of a 24-bit bitmap that differ from a golden PNG by more than a small
// amount in some component.
inline int Differences(const EngBitmap& bm, const std::string& golden) {
  cairo_surface_t* img = cairo_image_surface_create_from_png(golden.c_str());
  if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(img);
    return -1;
  }
  LONG w = bm.so()->sizlBitmap.cx, h = bm.so()->sizlBitmap.cy;
  if (cairo_image_surface_get_width(img) != w || cairo_image_surface_get_height(img) != h) {
    cairo_surface_destroy(img);
    return -2;
  }
  int diff = 0;
  const BYTE* data = cairo_image_surface_get_data(img);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      uint32_t g;
      std::memcpy(&g, data + y * cairo_image_surface_get_stride(img) + 4 * x, 4);
      ULONG v = bm.Get(x, y);  // BGR bytes: 0x00RRGGBB, as Cairo's RGB24
      for (int c = 0; c < 3; ++c) {
        int a = int((g >> (8 * c)) & 0xFF), b = int((v >> (8 * c)) & 0xFF);
        if (std::abs(a - b) > 8) {
          ++diff;
          break;
        }
      }
    }
  cairo_surface_destroy(img);
  return diff;
}

inline void CheckGolden(const EngBitmap& bm, const char* name, int tolerance = 3) {
  std::string path = std::string(VRAX_SOURCE_DIR) + "/tests/gdi/golden/" + name + ".png";
  const char* update = std::getenv("VRAX_UPDATE_GOLDEN");
  if (update && *update == '1') {
    ASSERT_TRUE(VxpEngWriteSurfacePng(bm.so(), nullptr, path.c_str()));
    return;
  }
  // Edge pixels may fall either way with another Cairo or FreeType build: allow a few.
  EXPECT_LE(Differences(bm, path), tolerance) << name;
  EXPECT_GE(Differences(bm, path), 0) << "missing or misfit golden image " << path;
}
