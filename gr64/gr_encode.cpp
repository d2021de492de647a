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

// A command that carries its length as a u32 at offset 4: reserved, zeroed, opcode and length.
uint8_t* ReserveCommandWithLength(GrJobWriter* w, uint8_t opcode, uint64_t length) {
  uint8_t* p = ReserveZeroed(w, length);
  if (!p) return nullptr;
  p[0] = opcode;
  GrPutU32(p + 4, static_cast<uint32_t>(length));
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
  uint8_t* p = ReserveZeroed(w, kGrBeginPageBytes);
  if (!p) return nullptr;
  p[0] = kGrCmdBeginPage;
  GrPutU32(p + 4, static_cast<uint32_t>(width));
  GrPutU32(p + 8, static_cast<uint32_t>(length));
  GrPutU16(p + 12, res_x);
  GrPutU16(p + 14, res_y);
  return p;
}

uint8_t* GrEncodeEndPage(GrJobWriter* w) { return EncodeByteCommand(w, kGrCmdEndPage, 0); }

uint8_t GrRop2ToRop3(uint8_t rop2) {
  // Black (1) gives 0xFF and white (16) gives 0x00: the printer's sense, not the other way round.
  static constexpr uint8_t kRop3[17] = {0xCC, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                        0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x00};
  return rop2 > 16 ? 0xCC : kRop3[rop2];
}

uint8_t* GrEncodeRect(GrJobWriter* w, const RECTL& rect, const RECTL& second, uint8_t kind) {
  const bool one = kind == kGrRectClip || kind == kGrRectKind6;
  const uint32_t length = one ? kGrRectOneBytes : kGrRectBytes;
  uint8_t* p = ReserveCommandWithLength(w, kGrCmdRect, length);
  if (!p) return nullptr;
  p[2] = kind;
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
  const uint32_t colours =
      1 + ((flags & kGrColorsOpaque) ? 1 : 0) + ((flags & kGrColorsThird) ? 1 : 0);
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
namespace {

constexpr uint64_t kImageGroupBytes = 1048576;  // row data per reservation of an image

// Returned by GrEncodeImage when an early write took the header out of the buffer: callers
// only test the result for null.
uint8_t g_imageSentMarker[4];

// Where an image's fields come from; the header is the same for both image encoders.
struct ImageHead {
  int32_t dx, dy, dw, dh, sx, sy;
  uint32_t sourceWidth, rows, format;
};

uint32_t ImageBits(uint32_t format) {
  switch (format & kGrImageDepthMask) {
    case kGrImageDepth1:
      return 1;
    case kGrImageDepth4:
      return 4;
    case kGrImageDepth8:
      return 8;
    default:
      return 24;
  }
}

uint32_t ImagePaletteBytes(uint32_t bits) {
  return bits == 1 ? 6 : bits == 4 ? 48 : bits == 8 ? 768 : 0;
}

uint64_t ImageRowBytes(uint32_t width, uint32_t bits) {
  return (uint64_t{width} * bits + 31) / 32 * 4;
}

void PutImageHead(uint8_t* p, const GrPdev* pdev, const ImageHead& h, uint32_t palette_bytes,
                  uint64_t length) {
  p[0] = kGrCmdImage;
  p[1] = static_cast<uint8_t>(h.format >> 16);
  p[2] = static_cast<uint8_t>(h.format | (palette_bytes ? 0 : kGrImageNoPalette));
  p[3] = static_cast<uint8_t>((h.format >> 8) | (pdev->rasterMode ? kGrImageRaster : 0));
  GrPutU32(p + 4, static_cast<uint32_t>(length));
  PutRect(p + 8, RECTL{h.dx, h.dy, h.dx + h.dw, h.dy + h.dh});
  PutI32(p + 24, h.sx);
  PutI32(p + 28, h.sy);
  GrPutU32(p + 32, h.sourceWidth);
  GrPutU32(p + 36, h.rows);
  PutI32(p + 40, h.dx);
  PutI32(p + 44, h.dy);
  PutI32(p + 48, h.dw);
  PutI32(p + 52, h.dh);
}

// Row i of the source: one stride further per row, or back for a bottom-up bitmap.
const uint8_t* SourceRow(const uint8_t* first_row, uint32_t i, bool bottom_up, int32_t stride) {
  const int64_t step = bottom_up ? -int64_t{stride} : int64_t{stride};
  return first_row + static_cast<ptrdiff_t>(step * i);
}

}  // namespace

uint8_t* GrEncodeImageRows(GrPdev* pdev, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                           int32_t sy, uint32_t source_width, uint32_t rows, uint32_t format,
                           const uint8_t* first_row, const uint8_t* palette, bool bottom_up,
                           int32_t source_stride) {
  const ImageHead h{dx, dy, dw, dh, sx, sy, source_width, rows, format};
  const uint32_t bits = ImageBits(format);
  const uint64_t row = ImageRowBytes(source_width, bits);
  const uint32_t palette_bytes = palette ? ImagePaletteBytes(bits) : 0;
  if (row > kGrMaxReservation || (!first_row && row && rows)) return nullptr;
  const uint64_t length = RoundUp4(kGrImageHeaderBytes + palette_bytes + row * rows);
  uint8_t* p = ReserveZeroed(&pdev->writer, length);
  if (!p) return nullptr;
  PutImageHead(p, pdev, h, palette_bytes, length);
  uint8_t* q = p + kGrImageHeaderBytes;
  if (palette_bytes) std::memcpy(q, palette, palette_bytes);
  q += palette_bytes;
  for (uint32_t i = 0; i < rows && row; ++i, q += row)
    std::memcpy(q, SourceRow(first_row, i, bottom_up, source_stride), static_cast<size_t>(row));
  return p;
}

uint8_t* GrEncodeImage(GrPdev* pdev, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                       int32_t sy, uint32_t source_width, uint32_t rows, uint32_t format,
                       const uint8_t* first_row, const uint8_t* palette, bool bottom_up,
                       int32_t source_stride) {
  if (pdev->printMethod == kGrPrintMethod5 || pdev->apiUseFlag || pdev->method7Flag)
    return GrEncodeImageRows(pdev, dx, dy, dw, dh, sx, sy, source_width, rows, format, first_row,
                             palette, bottom_up, source_stride);
  ImageHead h{dx, dy, dw, dh, sx, sy, source_width, rows, format};
  const bool grey = format == 4 && (!pdev->colorMachine || pdev->color == kGrColorMono);
  const uint32_t bits = ImageBits(format);
  const uint64_t source_row = ImageRowBytes(source_width, bits);
  if (source_row == 0) return nullptr;
  uint32_t palette_bytes = palette ? ImagePaletteBytes(bits) : 0;
  uint64_t row = source_row;
  if (grey) {
    // 24-bit data on a monochrome job goes as 8-bit grey, converted while copying.
    h.format = (format & 0xE0) | kGrImageGrey | kGrImageDepth8;
    row = ImageRowBytes(source_width, 8);
    palette_bytes = 0;
  }
  // A 1-bit image's rows start right after its 6-byte palette, inside the header reservation.
  const uint32_t shift = bits == 1 && palette_bytes ? 2 : 0;
  const uint64_t header = RoundUp4(kGrImageHeaderBytes + palette_bytes);
  const uint64_t length = header + row * rows;
  if (row > kGrMaxReservation || length > UINT32_MAX || (!first_row && rows)) return nullptr;

  GrJobWriter* w = &pdev->writer;
  uint8_t* p = ReserveZeroed(w, header);
  if (!p) return nullptr;
  // The whole header is filled now: a group reservation below may write it out and free it.
  PutImageHead(p, pdev, h, palette_bytes, length);
  if (palette_bytes) std::memcpy(p + kGrImageHeaderBytes, palette, palette_bytes);
  if (shift && rows) std::memcpy(p + kGrImageHeaderBytes + palette_bytes, first_row, shift);
  bool written_out = false;

  const uint64_t per_group = row <= kImageGroupBytes ? kImageGroupBytes / row : 1;
  for (uint32_t start = 0; start < rows;) {
    const uint32_t count =
        static_cast<uint32_t>(rows - start < per_group ? rows - start : per_group);
    const uint32_t pending = w->pending;
    uint8_t* q = ReserveZeroed(w, row * count);
    if (!q) return nullptr;
    if (w->pending <= pending) written_out = true;
    for (uint32_t i = start; i < start + count; ++i, q += row) {
      const uint8_t* src = SourceRow(first_row, i, bottom_up, source_stride);
      if (grey) {
        for (uint32_t x = 0; x < source_width; ++x, src += 3)
          q[x] = static_cast<uint8_t>((306u * src[2] + 601u * src[1] + 117u * src[0]) >> 10);
      } else if (shift) {
        // Each slot: this row from its third byte, then the next row's first two bytes; the
        // last slot ends in the two zero bytes of the padding.
        std::memcpy(q, src + shift, static_cast<size_t>(row - shift));
        if (i + 1 < rows)
          std::memcpy(q + row - shift, SourceRow(first_row, i + 1, bottom_up, source_stride),
                      shift);
      } else {
        std::memcpy(q, src, static_cast<size_t>(row));
      }
    }
    start += count;
  }
  return written_out ? g_imageSentMarker : p;
}

namespace {

constexpr uint32_t kFaceUnits = sizeof(GrTextFont::faceName) / 2;

// Name bytes sent: whole 16-bit units before the first zero unit, never past the field (a name
// that fills the field has no zero unit). An odd-length name keeps its zero in the last unit.
uint32_t FaceBytes(const GrTextFont& font) {
  uint32_t units = 0;
  while (units < kFaceUnits && (font.faceName[2 * units] != 0 || font.faceName[2 * units + 1] != 0))
    ++units;
  return 2 * units;
}

uint16_t FontFlags(const GrTextFont& font) {
  uint16_t flags = 0;
  if (font.italic) flags |= kGrFontItalic;
  if (font.bold) flags |= kGrFontBold;
  if (font.boldAgain) flags |= kGrFontBoldAgain;
  switch (font.kind) {
    case 1:
      flags |= kGrFontKind1;
      break;
    case 2:
      flags |= kGrFontKind2;
      break;
    case 3:
      flags |= kGrFontKind3;
      break;
    case 4:
      flags |= kGrFontKind4;
      break;
    default:
      break;  // downloaded glyphs (5) carry no kind bit
  }
  if (font.codeMode == 3) flags |= kGrFontKind3;  // glyph indices
  if (font.spareSwitch == 1) flags |= kGrFontSpare;
  if (font.vertical) flags |= kGrFontVertical;
  if (font.kind != 2) flags |= kGrFontNotDevice;
  return flags;
}

// The font fields both select commands share, from offset 4 to 23; the name at `name_at`.
uint8_t* EncodeFont(GrJobWriter* w, const GrTextFont& font, uint32_t name_at) {
  const uint32_t name = FaceBytes(font);
  // The length rounds down, but name + its zero byte always fit: name is even, name_at is 4k.
  const uint64_t length = (uint64_t{name} + name_at + 4) & ~uint64_t{3};
  uint8_t* p = ReserveZeroed(w, length, UINT16_MAX);
  if (!p) return nullptr;
  GrPutU16(p + 4, FontFlags(font));
  GrPutU16(p + 6, static_cast<uint16_t>(font.weight));
  GrPutU16(p + 8, static_cast<uint16_t>(font.angle));
  GrPutU16(p + 10, static_cast<uint16_t>(font.width));
  GrPutU16(p + 12, static_cast<uint16_t>(font.height));
  GrPutU16(p + 14, static_cast<uint16_t>(length));
  GrPutU16(p + 20, static_cast<uint16_t>(font.internalLeading));
  GrPutU16(p + 22, font.defaultChar);
  std::memcpy(p + name_at, font.faceName, name);  // the zero byte after it is already there
  return p;
}

}  // namespace

uint8_t* GrEncodeFontSelect(GrJobWriter* w, const GrTextFont& font) {
  uint8_t* p = EncodeFont(w, font, 24);
  if (!p) return nullptr;
  p[0] = kGrCmdFontSelect;
  p[2] = font.charSet;
  p[3] = font.pitchAndFamily;
  return p;
}

uint8_t* GrEncodeDownloadFontSelect(GrJobWriter* w, const GrTextFont& font) {
  uint8_t* p = EncodeFont(w, font, 32);
  if (!p) return nullptr;
  p[0] = kGrCmdDownloadFontSelect;
  p[1] = font.charSet;
  p[2] = font.pitchAndFamily;
  return p;
}

namespace {

// The header of a one-character command: cell and position; the caller sets byte 2 and what
// follows offset 36.
uint8_t* EncodeCharHead(GrJobWriter* w, uint64_t length, const RECTL& cell, int32_t x, int32_t y,
                        uint16_t code) {
  uint8_t* p = ReserveCommandWithLength(w, kGrCmdChar, length);
  if (!p) return nullptr;
  PutRect(p + 8, cell);
  PutI32(p + 24, x);
  PutI32(p + 28, y);
  GrPutU16(p + 32, code);
  return p;
}

}  // namespace

uint8_t* GrEncodeChar(GrJobWriter* w, const RECTL& cell, int32_t x, int32_t y, uint16_t code) {
  return EncodeCharHead(w, 36, cell, x, y, code);
}

uint8_t* GrEncodeCharPath(GrJobWriter* w, const RECTL& cell, int32_t x, int32_t y, uint16_t code,
                          const uint8_t* path_records, uint32_t path_bytes) {
  if (!path_records && path_bytes) return nullptr;
  uint8_t* p = EncodeCharHead(w, (uint64_t{path_bytes} + 39) & ~uint64_t{3}, cell, x, y, code);
  if (!p) return nullptr;
  p[2] = 1;  // an outline follows
  if (path_bytes) std::memcpy(p + 36, path_records, path_bytes);
  return p;
}

uint8_t* GrEncodeString(GrJobWriter* w, const RECTL& background, int32_t x, int32_t y,
                        const uint16_t* codes, const int16_t* advances, uint16_t code_count,
                        uint16_t advance_count) {
  if ((!codes && code_count) || (!advances && advance_count)) return nullptr;
  // The printer reads one common advance or one per code: any other count would be misread.
  if (advance_count != 1 && advance_count != code_count) return nullptr;
  const uint64_t length = 36 + RoundUp4(2 * (uint64_t{advance_count} + code_count));
  uint8_t* p = ReserveCommandWithLength(w, kGrCmdString, length);
  if (!p) return nullptr;
  // With one code and one advance both forms read the same; it is marked per code.
  if (advance_count == code_count) p[2] = kGrStringPerCode;
  PutRect(p + 8, background);
  PutI32(p + 24, x);
  PutI32(p + 28, y);
  GrPutU16(p + 32, code_count);
  uint8_t* q = p + 36;
  for (uint16_t i = 0; i < advance_count; ++i, q += 2)
    GrPutU16(q, static_cast<uint16_t>(advances[i]));
  for (uint16_t i = 0; i < code_count; ++i, q += 2) GrPutU16(q, codes[i]);
  return p;
}

uint8_t* GrEncodeGlyph(GrJobWriter* w, bool registered, const RECTL& bitmap_rect, uint8_t flags,
                       uint16_t code, int32_t cell_x, int32_t cell_y, int32_t left, int32_t top,
                       uint32_t width, uint32_t height, const uint8_t* data, uint32_t padded_length,
                       int32_t data_length, uint8_t compression) {
  const uint64_t length = 64 + RoundUp4(padded_length);
  uint8_t* p =
      ReserveCommandWithLength(w, registered ? kGrCmdGlyphRegistered : kGrCmdGlyphOnce, length);
  if (!p) return nullptr;
  p[2] = flags;
  PutRect(p + 8, bitmap_rect);
  PutI32(p + 24, cell_x);
  PutI32(p + 28, cell_y);
  const bool bits = data && padded_length;
  if (bits) GrPutU32(p + 32, 64);
  PutI32(p + 36, left);
  PutI32(p + 40, top);
  GrPutU32(p + 44, width);
  GrPutU32(p + 48, height);
  PutI32(p + 52, data_length);
  GrPutU16(p + 60, code);
  p[62] = compression;
  // The caller's buffer may hold only the data, not its padding: copy no more than both say.
  if (bits && data_length > 0) {
    const uint32_t copy = static_cast<uint32_t>(data_length) < padded_length
                              ? static_cast<uint32_t>(data_length)
                              : padded_length;
    std::memcpy(p + 64, data, copy);
  }
  return p;
}

uint8_t* GrEncodeGlyphDefine(GrJobWriter* w, uint8_t flags, uint16_t code, uint32_t width,
                             uint32_t height, const uint8_t* data, uint32_t padded_length,
                             uint32_t data_length, uint8_t compression) {
  // No data, no record: callers tell this null from a failed write by the arguments.
  if (!padded_length || !data || !data_length) return nullptr;
  const uint64_t length = (uint64_t{padded_length} + 31) & ~uint64_t{3};
  uint8_t* p = ReserveCommandWithLength(w, kGrCmdGlyphDefine, length);
  if (!p) return nullptr;
  p[2] = flags;
  GrPutU32(p + 8, data_length);
  GrPutU32(p + 12, width);
  GrPutU32(p + 16, height);
  GrPutU16(p + 24, code);
  p[26] = compression;
  std::memcpy(p + 28, data, data_length < padded_length ? data_length : padded_length);
  return p;
}

uint8_t* GrEncodeGlyphString(GrJobWriter* w, const RECTL& background, uint8_t flags,
                             int32_t start_x, int32_t start_y, const GrGlyphStringEntry* entries,
                             uint16_t count) {
  if (!entries && count) return nullptr;
  const uint64_t length = 36 + RoundUp4(6 * uint64_t{count});
  uint8_t* p = ReserveCommandWithLength(w, kGrCmdGlyphString, length);
  if (!p) return nullptr;
  p[2] = flags;
  PutRect(p + 8, background);
  PutI32(p + 24, start_x);
  PutI32(p + 28, start_y);
  GrPutU16(p + 32, count);
  uint8_t* q = p + 36;
  for (uint16_t i = 0; i < count; ++i, q += 6) {
    GrPutU16(q, static_cast<uint16_t>(entries[i].dx));
    GrPutU16(q + 2, static_cast<uint16_t>(entries[i].dy));
    GrPutU16(q + 4, entries[i].code);
  }
  return p;
}
