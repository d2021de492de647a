// The page renderer's brush: the pattern of command 64 tiled from the page origin (the brush
// origin never reaches the printer).
#include "tools/jobdecode/jd_brush.h"

bool JdReadBrush(const JdStream& s, uint64_t start, JdBrush* out) {
  if (!out || s.End() < start + 6) return false;
  const uint8_t flags = s.U8(start + 1);
  const uint32_t size = s.U8(start + 2);
  const uint64_t n = s.U16(start + 4);
  JdBrush b;
  b.pattern = (flags & kJdBrushPattern) != 0;
  b.colour24 = (flags & kJdBrush24Bit) != 0;
  b.hostIcm = (flags & 0x40) != 0;
  b.size = b.pattern ? size : 0;
  if (b.pattern) {
    const uint64_t need = b.colour24 ? uint64_t{size} * size * 3 : uint64_t{size} * size / 8;
    if (size == 0 || size % 8 != 0 || n != need || s.End() < start + 6 + n) return false;
    b.bits.resize(n);
    for (uint64_t i = 0; i < n; ++i) b.bits[i] = s.U8(start + 6 + i);
  }
  *out = std::move(b);
  return true;
}

bool JdBrushColour(const JdBrush& brush, uint32_t fg, uint32_t bg, bool opaque, int32_t x,
                   int32_t y, uint32_t* rgb) {
  if (!brush.pattern || brush.size == 0) {
    *rgb = fg;
    return true;
  }
  const int64_t n = brush.size;
  // Euclidean remainder: pixels left of or above the page origin keep the tiling's phase.
  const uint64_t px = static_cast<uint64_t>(((x % n) + n) % n);
  const uint64_t py = static_cast<uint64_t>(((y % n) + n) % n);
  if (brush.colour24) {
    const uint64_t at = (py * n + px) * 3;
    if (at + 3 > brush.bits.size()) return false;
    const uint8_t* p = brush.bits.data() + at;
    *rgb = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    return true;
  }
  const uint64_t at = py * (n / 8) + px / 8;
  if (at >= brush.bits.size()) return false;
  if (brush.bits[at] >> (7 - px % 8) & 1) {
    *rgb = fg;
    return true;
  }
  if (!opaque) return false;
  *rgb = bg;
  return true;
}
