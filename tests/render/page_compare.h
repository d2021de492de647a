// The comparison of a page the decoder drew (as the printer would print the driver's job) with
// the engine's own rendering of the same calls on a bitmap: the two pictures must agree up to
// edges shifted by a pixel. Shared by the page tests of paths and text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tools/jobdecode/jd_render.h"
#include "vxp/eng.h"

namespace vrax_render_test {

// A pixel differs when a channel differs by more than this.
constexpr int kChannelTolerance = 40;
// Differing pixels forgiven as shifted edges (a pixel within one that matches), at most this
// share of the engine's inked pixels.
constexpr double kEdgeShare = 0.02;
// Pages of text: the printer places a string from its own face's ascent and fills outlines by
// pixel centres, so a whole string may stand a pixel off, and a one-pixel notch the engine's
// glyph keeps open (the V of "Mirror", three pixels deep) may close. Edges are forgiven within
// three pixels and up to a quarter of the inked pixels.
constexpr int kTextReach = 3;
constexpr double kTextEdgeShare = 0.25;

constexpr uint32_t kPageWhite = 0xFFFFFF;

inline bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
    if (d > kChannelTolerance || d < -kChannelTolerance) return false;
  }
  return true;
}

// A page picture as 0x00RRGGBB, rows top-down.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
  // A pixel of this picture within `reach` of (x, y) close to `rgb`.
  bool NearAround(int x, int y, uint32_t rgb, int reach) const {
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx) {
        int nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < w && ny < h && Near(At(nx, ny), rgb)) return true;
      }
    return false;
  }
};

// The engine's 24-bit bitmap: pixel values 0x00RRGGBB stored blue, green, red.
inline Picture FromSurface(SURFOBJ* so) {
  Picture p{so->sizlBitmap.cx, so->sizlBitmap.cy, {}};
  p.px.resize(static_cast<size_t>(p.w) * p.h);
  for (int y = 0; y < p.h; ++y) {
    const auto* row =
        static_cast<const uint8_t*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
    for (int x = 0; x < p.w; ++x)
      p.px[static_cast<size_t>(y) * p.w + x] =
          static_cast<uint32_t>(row[3 * x + 2]) << 16 | row[3 * x + 1] << 8 | row[3 * x];
  }
  return p;
}

struct Comparison {
  uint64_t inked = 0, differing = 0, forgiven = 0, unforgiven = 0;
  JdPageImage diff;  // white; forgiven pixels yellow, unforgiven red
};

// Differing pixels are forgiven as shifted edges when each picture has the other's colour within
// `reach` pixels.
inline Comparison Compare(const Picture& engine, const Picture& printer, int reach = 1) {
  Comparison c;
  c.diff.page = 1;
  c.diff.width = engine.w;
  c.diff.height = engine.h;
  c.diff.argb.assign(engine.px.size(), kPageWhite);
  for (int y = 0; y < engine.h; ++y)
    for (int x = 0; x < engine.w; ++x) {
      const uint32_t e = engine.At(x, y), d = printer.At(x, y);
      if (e != kPageWhite) ++c.inked;
      if (Near(e, d)) continue;
      ++c.differing;
      const bool shifted = printer.NearAround(x, y, e, reach) && engine.NearAround(x, y, d, reach);
      ++(shifted ? c.forgiven : c.unforgiven);
      c.diff.argb[static_cast<size_t>(y) * engine.w + x] = shifted ? 0xFFFF00 : 0xFF0000;
    }
  return c;
}

// The engine's white page of cx x cy pixels (24 bits, rows top-down) to draw the reference on;
// freed with the object. Null when the engine could not make it.
class EnginePage {
 public:
  EnginePage(LONG cx, LONG cy)
      : bitmap_(EngCreateBitmap(SIZEL{cx, cy}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr)) {
    if (bitmap_) surface_ = EngLockSurface(reinterpret_cast<HSURF>(bitmap_));
    RECTL page{0, 0, cx, cy};
    if (surface_ && !EngEraseSurface(surface_, &page, kPageWhite)) {
      EngUnlockSurface(surface_);
      surface_ = nullptr;
    }
  }
  ~EnginePage() {
    if (surface_) EngUnlockSurface(surface_);
    if (bitmap_) EngDeleteSurface(reinterpret_cast<HSURF>(bitmap_));
  }
  EnginePage(const EnginePage&) = delete;
  EnginePage& operator=(const EnginePage&) = delete;
  SURFOBJ* get() const { return surface_; }

 private:
  HBITMAP bitmap_;
  SURFOBJ* surface_ = nullptr;
};

// The decoder's page as a picture.
inline Picture FromPage(const JdPageImage& page) {
  Picture p{page.width, page.height, {}};
  p.px.reserve(page.argb.size());
  for (uint32_t v : page.argb) p.px.push_back(v & 0xFFFFFF);
  return p;
}

// Compares the engine's bitmap with the decoder's page by the rule above (the engine's page
// inked at least `min_inked` pixels, or the comparison proves little; edges shifted within
// `reach`, at most `edge_share` of the inked pixels); on a failure writes the two pictures and
// the difference under the temp folder's `name`.
inline void ExpectSamePage(SURFOBJ* engine, const JdPageImage& printed, uint64_t min_inked,
                           const std::string& name, int reach = 1,
                           double edge_share = kEdgeShare) {
  Comparison c = Compare(FromSurface(engine), FromPage(printed), reach);
  EXPECT_GE(c.inked, min_inked);
  EXPECT_EQ(c.unforgiven, 0u);
  EXPECT_LE(c.forgiven, static_cast<uint64_t>(c.inked * edge_share));
  if (::testing::Test::HasFailure()) {
    // Pictures a person can look at.
    std::string dir = (std::filesystem::temp_directory_path() / name).string();
    std::filesystem::create_directories(dir);
    VxpEngWriteSurfacePng(engine, nullptr, (dir + "/engine.png").c_str());
    JdWritePng(printed, dir + "/printer.png");
    JdWritePng(c.diff, dir + "/difference.png");
    ADD_FAILURE() << c.inked << " inked, " << c.differing << " differing, " << c.forgiven
                  << " forgiven, " << c.unforgiven << " not; pictures in " << dir;
  }
}

}  // namespace vrax_render_test
