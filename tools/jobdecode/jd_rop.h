// Raster operations as the printer applies them to page pixels (0x00RRGGBB).
#pragma once

#include <cstdint>

// The ROP3 of brush P, source S and page D, bit by bit over the 24 colour bits; the printer's
// two constants are the other way round from the truth table: 0xFF paints black, 0x00 white.
uint32_t JdApplyRop3(uint8_t rop3, uint32_t source, uint32_t brush, uint32_t page);
