// Raster operations on page pixels, bit by bit as the printer applies them.
#include "tools/jobdecode/jd_rop.h"

uint32_t JdApplyRop3(uint8_t rop3, uint32_t source, uint32_t brush, uint32_t page) {
  // The printer's constants: the driver sends a black fill as 0xFF and a white one as 0x00.
  if (rop3 == 0xFF) return 0x000000;
  if (rop3 == 0x00) return 0xFFFFFF;
  constexpr uint32_t kBits = 0xFFFFFF;
  uint32_t out = 0;
  // Bit idx of the code is the result where (brush, source, page) bits are (idx>>2, idx>>1, idx)&1.
  for (unsigned idx = 0; idx < 8; ++idx) {
    if (!(rop3 >> idx & 1)) continue;
    const uint32_t p = idx & 4 ? brush : ~brush;
    const uint32_t s = idx & 2 ? source : ~source;
    const uint32_t d = idx & 1 ? page : ~page;
    out |= p & s & d;
  }
  return out & kBits;
}
