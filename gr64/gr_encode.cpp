// The printer's command records, built in place in the command buffer. Every encoder computes
// its length in 64 bits, checks it against the field that carries it and the largest
// reservation, reserves once, zeroes the reservation (reserved bytes and padding must be 0) and
// fills it. Never keeps a pointer across a second reservation: the second may flush the first.
#include "gr64/gr_encode.h"

#include <cstring>

#include "gr64/gr_pdev.h"
#include "gr64/gr_state.h"
#include "gr64/gr_stream.h"
#include "gr64/gr_text.h"

namespace {

constexpr uint64_t RoundUp4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

// One zeroed reservation of `length` bytes; null when the length cannot be reserved or does not
// fit the field that will carry it (`field_max`).
uint8_t* ReserveZeroed(GrJobWriter* w, uint64_t length, uint64_t field_max = UINT32_MAX) {
  if (length == 0 || length > field_max || length > kGrMaxReservation) return nullptr;
  uint8_t* p = GrReserveCommand(w, static_cast<uint32_t>(length));
  if (p) std::memset(p, 0, static_cast<size_t>(length));
  return p;
}

// A four-byte state command {opcode, value, 0, 0}.
uint8_t* EncodeByteCommand(GrJobWriter* w, uint8_t opcode, uint8_t value) {
  uint8_t* p = ReserveZeroed(w, 4);
  if (!p) return nullptr;
  p[0] = opcode;
  p[1] = value;
  return p;
}

void PutI32(uint8_t* p, int32_t v) { GrPutU32(p, static_cast<uint32_t>(v)); }

void PutRect(uint8_t* p, const RECTL& r) {
  PutI32(p, r.left);
  PutI32(p + 4, r.top);
  PutI32(p + 8, r.right);
  PutI32(p + 12, r.bottom);
}

// The low 24 bits of a colour, low byte first.
uint8_t* PutColor(uint8_t* p, uint32_t color) {
  p[0] = static_cast<uint8_t>(color);
  p[1] = static_cast<uint8_t>(color >> 8);
  p[2] = static_cast<uint8_t>(color >> 16);
  return p + 3;
}

}  // namespace

uint8_t* GrEncodeBeginPage(GrJobWriter* w, int32_t width, int32_t length, uint16_t res_x,
                           uint16_t res_y) {
  uint8_t* p = GrReserveCommand(w, kGrBeginPageBytes);
  if (!p) return nullptr;
  std::memset(p, 0, kGrBeginPageBytes);
  p[0] = kGrCmdBeginPage;
  GrPutU32(p + 4, static_cast<uint32_t>(width));
  GrPutU32(p + 8, static_cast<uint32_t>(length));
  GrPutU16(p + 12, res_x);
  GrPutU16(p + 14, res_y);
  return p;
}

uint8_t* GrEncodeEndPage(GrJobWriter* w) {
  uint8_t* p = GrReserveCommand(w, kGrEndPageBytes);
  if (!p) return nullptr;
  std::memset(p, 0, kGrEndPageBytes);
  p[0] = kGrCmdEndPage;
  return p;
}

uint8_t GrRop2ToRop3(uint8_t rop2) {
  // Black (1) gives 0xFF and white (16) gives 0x00: the printer's sense, not the other way round.
  static constexpr uint8_t kRop3[17] = {0xCC, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                        0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x00};
  return rop2 > 16 ? 0xCC : kRop3[rop2];
}

uint8_t* GrEncodeRect(GrJobWriter* w, const RECTL& rect, const RECTL& second, uint8_t kind) {
  const bool one = kind == kGrRectClip || kind == 6;
  const uint32_t length = one ? kGrRectOneBytes : kGrRectBytes;
  uint8_t* p = ReserveZeroed(w, length);
  if (!p) return nullptr;
  p[0] = kGrCmdRect;
  p[2] = kind;
  GrPutU32(p + 4, length);
  PutRect(p + 8, rect);
  if (!one) PutRect(p + 24, second);
  return p;
}

uint8_t* GrEncodeClipRect(GrJobWriter* w, const RECTL& rect) {
  return GrEncodeRect(w, rect, rect, kGrRectClip);
}

uint8_t* GrEncodeColors(GrJobWriter* w, const GrPaint& paint) {
  uint8_t flags = kGrColorsBase;
  if (paint.mode == 2) flags |= kGrColorsOpaque;
  if (paint.thirdColor) flags |= kGrColorsThird;
  if (paint.colorSpace == 2) flags |= kGrColorsSpace2;
  if (paint.hostIcm) flags |= kGrColorsHostIcm;
  const uint32_t colours = 1 + ((flags & kGrColorsOpaque) ? 1 : 0) + ((flags & kGrColorsThird) ? 1 : 0);
  const uint64_t length = RoundUp4(4 + 3 * colours);
  uint8_t* p = ReserveZeroed(w, length, UINT8_MAX);
  if (!p) return nullptr;
  p[0] = kGrCmdColors;
  p[1] = static_cast<uint8_t>(length);
  p[2] = flags;
  // Each colour comes right after what precedes it: a third colour without a background
  // follows the foreground.
  uint8_t* q = PutColor(p + 4, paint.color1);
  if (flags & kGrColorsOpaque) q = PutColor(q, paint.color2);
  if (flags & kGrColorsThird) PutColor(q, paint.color3);
  return p;
}

uint8_t* GrEncodeRop(GrJobWriter* w, uint8_t rop3) {
  // Pattern copy is drawn by the printer as source copy: the brush is its source.
  return EncodeByteCommand(w, kGrCmdRop, rop3 == 0xF0 ? 0xCC : rop3);
}

uint8_t* GrEncodeBackMode(GrJobWriter* w, uint8_t mode) {
  return EncodeByteCommand(w, kGrCmdBackMode, mode);
}

uint8_t* GrEncodeLineWidth(GrJobWriter* w, uint16_t width, uint32_t dash_mask, uint8_t dash_unit) {
  uint8_t* p = ReserveZeroed(w, 8);
  if (!p) return nullptr;
  p[0] = kGrCmdLineWidth;
  p[1] = dash_unit;
  GrPutU16(p + 2, width);
  GrPutU32(p + 4, dash_mask);
  return p;
}

uint8_t* GrEncodeLineStyleOffset(GrJobWriter* w, uint8_t offset) {
  return EncodeByteCommand(w, kGrCmdLineStyleOffset, offset);
}

uint8_t* GrEncodeLineCap(GrJobWriter* w, uint8_t cap) {
  return EncodeByteCommand(w, kGrCmdLineCap, cap);
}

uint8_t* GrEncodeLineJoin(GrJobWriter* w, uint8_t join, uint32_t miter_limit) {
  uint8_t* p = ReserveZeroed(w, 8);
  if (!p) return nullptr;
  p[0] = kGrCmdLineJoin;
  p[1] = join;
  GrPutU32(p + 4, miter_limit);
  return p;
}

uint8_t* GrEncodeClipReset(GrJobWriter* w) { return EncodeByteCommand(w, kGrCmdClipReset, 0); }

uint8_t* GrEncodeBrush(GrJobWriter* w, const GrBrush& brush) {
  uint8_t flags = 0;
  uint64_t count = 0;
  const uint64_t size = brush.patternSize;
  if (brush.kind != kGrBrushSolid) {
    // The printer knows three tile sizes; any other size has no byte count it could read.
    if (size != 16 && size != 32 && size != 64) return nullptr;
    if (brush.kind == kGrBrushOneColour ||
        (brush.kind == kGrBrushOwnColours && brush.bitsPerPixel == 1)) {
      flags = kGrBrushPattern;
      count = size * size / 8;
    } else if (brush.kind == kGrBrushOwnColours && brush.bitsPerPixel == 24) {
      flags = kGrBrushPattern | kGrBrush24Bit;
      count = size * size * 3;
    } else {
      return nullptr;
    }
  }
  if (brush.hostIcm) flags |= kGrBrushHostIcm;
  uint8_t* p = ReserveZeroed(w, (count + 9) & ~uint64_t{3});
  if (!p) return nullptr;
  p[0] = kGrCmdBrush;
  p[1] = flags;
  p[2] = count ? static_cast<uint8_t>(size) : 0;
  p[3] = 1;
  GrPutU16(p + 4, static_cast<uint16_t>(count));
  if (count) std::memcpy(p + 6, brush.bits, static_cast<size_t>(count));
  return p;
}

int GrEncodeBrushOrigin(GrJobWriter*, const GrBrush&) {
  // The printer tiles every pattern from the page origin: the origin is kept, never sent.
  return 1;
}
uint8_t* GrEncodeImageRows(GrPdev*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                           uint32_t, uint32_t, uint32_t, const uint8_t*, const uint8_t*, bool,
                           int32_t) {
  return nullptr;
}
uint8_t* GrEncodeImage(GrPdev*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t,
                       uint32_t, uint32_t, const uint8_t*, const uint8_t*, bool, int32_t) {
  return nullptr;
}
uint8_t* GrEncodeFontSelect(GrJobWriter*, const GrTextFont&) { return nullptr; }
uint8_t* GrEncodeDownloadFontSelect(GrJobWriter*, const GrTextFont&) { return nullptr; }
uint8_t* GrEncodeChar(GrJobWriter*, const RECTL&, int32_t, int32_t, uint16_t) { return nullptr; }
uint8_t* GrEncodeCharPath(GrJobWriter*, const RECTL&, int32_t, int32_t, uint16_t, const uint8_t*,
                          uint32_t) {
  return nullptr;
}
uint8_t* GrEncodeString(GrJobWriter*, const RECTL&, int32_t, int32_t, const uint16_t*,
                        const int16_t*, uint16_t, uint16_t) {
  return nullptr;
}
uint8_t* GrEncodeGlyph(GrJobWriter*, bool, const RECTL&, uint8_t, uint16_t, int32_t, int32_t,
                       int32_t, int32_t, uint32_t, uint32_t, const uint8_t*, uint32_t, int32_t,
                       uint8_t) {
  return nullptr;
}
uint8_t* GrEncodeGlyphDefine(GrJobWriter*, uint8_t, uint16_t, uint32_t, uint32_t, const uint8_t*,
                             uint32_t, uint32_t, uint8_t) {
  return nullptr;
}
uint8_t* GrEncodeGlyphString(GrJobWriter*, const RECTL&, uint8_t, int32_t, int32_t,
                             const GrGlyphStringEntry*, uint16_t) {
  return nullptr;
}
