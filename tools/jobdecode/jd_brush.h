// The brush the page renderer holds (command 64) and the colour it paints at a page pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/jobdecode/jd_opcodes.h"

struct JdBrush {
  bool pattern = false;   // a pattern follows; else the foreground colour is the brush
  bool colour24 = false;  // 24-bit pattern (B, G, R); else 1-bit, bit 7 leftmost
  bool hostIcm = false;
  uint32_t size = 0;      // pattern side: 16, 32 or 64
  std::vector<uint8_t> bits;
};

// Reads the brush command at `start` (already checked by the listing).
bool JdReadBrush(const JdStream& s, uint64_t start, JdBrush* out);
// Whether the brush paints page pixel (x, y), and with which colour. Patterns are anchored at
// the page origin; a 1-bit pattern's 0 bits paint the background only when it is opaque.
bool JdBrushColour(const JdBrush& brush, uint32_t fg, uint32_t bg, bool opaque, int32_t x,
                   int32_t y, uint32_t* rgb);
