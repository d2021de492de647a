// Small helpers of the engine tests: a locked bitmap that frees itself, the formats table and
// pixel access through the surface's own rows.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "vxp/eng.h"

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
