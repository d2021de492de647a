// Image commands (32) decoded into pixels: the header, the palette and one pixel at a time from
// the rows, which stay in the page's command stream (a band spans many records).
#pragma once

#include <cstdint>

#include "tools/jobdecode/jd_opcodes.h"

struct JdImage {
  int32_t dx = 0, dy = 0, dw = 0, dh = 0;  // destination
  int32_t sx = 0, sy = 0;                  // source origin in the image
  uint32_t width = 0, rows = 0;            // source width in pixels, rows
  uint32_t format = 0;                     // 0 1-bit, 1 4-bit, 2 8-bit, else 24-bit
  bool grey = false;                       // 8-bit grey levels made by the driver
  bool palette = false;                    // a palette follows the header
  bool reduced = false, hostIcm = false, rasterMark = false;
  uint32_t bits = 0;       // bits a pixel: 1, 4, 8 or 24
  uint64_t rowBytes = 0;   // each row padded to 4 bytes
  uint64_t data = 0;       // stream offset of the first row (right after the palette)
};

// Reads the header and palette (B, G, R per entry) of the image command at `start`, and checks
// that its rows fit its length.
JdCheck JdReadImage(const JdStream& s, uint64_t start, JdImage* out, uint8_t palette[768]);
// The colour (0x00RRGGBB) of image pixel (i, j). An indexed image without palette holds grey
// levels: index i of b bits is i * 255 / (2^b - 1), so a 1-bit 1 is white.
// `data_start` is the stream offset of the first row (right after the palette).
uint32_t JdImagePixel(const JdStream& s, uint64_t data_start, const JdImage& image,
                      const uint8_t* palette, uint32_t i, uint32_t j);
// The colours of the `image.width` pixels of row j into `out` (a row at a time: a band is read
// once, not pixel by pixel).
void JdImageRow(const JdStream& s, const JdImage& image, const uint8_t* palette, uint32_t j,
                uint32_t* out);
