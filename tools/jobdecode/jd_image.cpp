// Image commands decoded into pixels. The rows are read through the stream, never by pointer:
// a band image continues over many page-data records.
#include "tools/jobdecode/jd_image.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint64_t kHeader = 56;  // the fixed part; the palette or the rows follow

uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}

// The colour of index `v` of an indexed image: its palette entry (blue, green, red), or without
// a palette the grey level v * 255 / (2^bits - 1): the driver's white-filled bands and masks are
// 1 for white.
uint32_t IndexColour(const JdImage& img, const uint8_t* pal, uint32_t v) {
  if (img.palette && !img.grey) {
    const uint8_t* e = pal + 3 * v;
    return Rgb(e[2], e[1], e[0]);
  }
  const uint32_t g = v * 255 / ((1u << img.bits) - 1);
  return Rgb(static_cast<uint8_t>(g), static_cast<uint8_t>(g), static_cast<uint8_t>(g));
}

// Pixel i of a row whose byte k is byte(k).
template <class Byte>
uint32_t PixelOf(Byte byte, const JdImage& img, const uint8_t* pal, uint32_t i) {
  switch (img.bits) {
    case 1: return IndexColour(img, pal, byte(i / 8) >> (7 - i % 8) & 1);
    case 4: return IndexColour(img, pal, byte(i / 2) >> (i % 2 ? 0 : 4) & 0x0F);
    case 8: return IndexColour(img, pal, byte(i));
    default: {
      const uint64_t p = uint64_t{i} * 3;
      return Rgb(byte(p + 2), byte(p + 1), byte(p));
    }
  }
}

JdCheck Bad(uint64_t at, std::string reason) {
  JdCheck c;
  c.verdict = kJdBad;
  c.at = at;
  c.reason = std::move(reason);
  return c;
}

}  // namespace

JdCheck JdReadImage(const JdStream& s, uint64_t start, JdImage* out, uint8_t palette[768]) {
  if (!out || !palette) return Bad(0, "no place for the image");
  if (start > s.End() || s.End() - start < kHeader) {
    JdCheck c;
    c.verdict = kJdNeedMore;
    c.need = kHeader;
    return c;
  }
  auto i32 = [&](uint64_t at) { return static_cast<int32_t>(s.U32(start + at)); };
  JdImage img;
  const uint8_t b1 = s.U8(start + 1), b2 = s.U8(start + 2), b3 = s.U8(start + 3);
  img.format = b2 & 0x0F;
  img.grey = (b2 & kJdImageGrey) != 0;
  img.palette = !(b2 & kJdImageNoPalette);
  img.reduced = (b1 & 0x02) != 0;
  img.hostIcm = (b3 & 0x08) != 0;
  img.rasterMark = (b3 & kJdImageRaster) != 0;
  img.sx = i32(24);
  img.sy = i32(28);
  img.width = s.U32(start + 32);
  img.rows = s.U32(start + 36);
  img.dx = i32(40);
  img.dy = i32(44);
  img.dw = i32(48);
  img.dh = i32(52);
  uint64_t entries = 0;
  switch (img.format) {
    case 0: img.bits = 1, entries = 2; break;
    case 1: img.bits = 4, entries = 16; break;
    case 2: img.bits = 8, entries = 256; break;
    default: img.bits = 24; break;
  }
  const uint64_t pal_bytes = img.palette ? entries * 3 : 0;
  img.rowBytes = (uint64_t{img.width} * img.bits + 31) / 32 * 4;
  img.data = start + kHeader + pal_bytes;
  const uint64_t length = s.U32(start + 4);
  // Below 2^32 rows of below 2^32 bytes: the sum cannot wrap in 64 bits.
  if (kHeader + pal_bytes + img.rowBytes * img.rows > length)
    return Bad(4, JdFormat("image rows overrun its length %llu",
                           static_cast<unsigned long long>(length)));
  if (s.End() - start < length) {
    JdCheck c;
    c.verdict = kJdNeedMore;
    c.need = length;
    return c;
  }
  std::memset(palette, 0, 768);
  for (uint64_t i = 0; i < pal_bytes; ++i) palette[i] = s.U8(start + kHeader + i);
  *out = img;
  JdCheck c;
  c.length = length;
  return c;
}

uint32_t JdImagePixel(const JdStream& s, uint64_t data_start, const JdImage& image,
                      const uint8_t* palette, uint32_t i, uint32_t j) {
  if (i >= image.width || j >= image.rows) return 0xFFFFFF;
  const uint64_t row = data_start + uint64_t{j} * image.rowBytes;
  return PixelOf([&](uint64_t k) { return s.U8(row + k); }, image, palette, i);
}

void JdImageRow(const JdStream& s, const JdImage& image, const uint8_t* palette, uint32_t j,
                uint32_t* out) {
  if (j >= image.rows) {
    for (uint32_t i = 0; i < image.width; ++i) out[i] = 0xFFFFFF;
    return;
  }
  // The row's bytes in one piece first: a stream lookup per byte cost more than the colours.
  // JdReadImage checked that every row is in the stream.
  static thread_local std::vector<uint8_t> bytes;
  bytes.resize((uint64_t{image.width} * image.bits + 7) / 8);
  s.Copy(image.data + uint64_t{j} * image.rowBytes, bytes.size(), bytes.data());
  const uint8_t* b = bytes.data();
  for (uint32_t i = 0; i < image.width; ++i)
    out[i] = PixelOf([b](uint64_t k) { return b[k]; }, image, palette, i);
}
