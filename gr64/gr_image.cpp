// Image writers: engine bitmaps sent as printer image commands (command 32). A bitmap in a
// printer format whose whole area is used goes out from its own rows; anything else is drawn
// by the engine into a temporary bitmap first. Every temporary bitmap and palette buffer is
// released before the call returns. A writer that reserves in several steps fills each part
// completely before the next reservation (which may write the buffer out), and never reads a
// source row outside its bitmap.
#include "gr64/gr_image.h"

#include <algorithm>
#include <cstring>

#include "gr64/gr_blit.h"
#include "gr64/gr_encode.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_pool.h"
#include "gr64/gr_state.h"
#include "gr64/gr_stream.h"
#include "vxp/eng.h"

namespace {

// Returned by the writers that reserve in several steps: their header may already be written
// out, so callers only test the result for null.
uint8_t g_imageSent[4];

bool IsPrinterFormat(ULONG format) {
  return format == BMF_1BPP || format == BMF_4BPP || format == BMF_8BPP || format == BMF_24BPP;
}

uint32_t PaletteEntries(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 2;
    case BMF_4BPP: return 16;
    case BMF_8BPP: return 256;
    default: return 0;
  }
}

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

// A size that the engine and the command fields can hold (positive, below 2^31).
bool FitsSize(int64_t v) { return v > 0 && v <= INT32_MAX; }

uint32_t HostIcmFlag(const XLATEOBJ* xlate) {
  return xlate && (xlate->flXlate & XO_HOST_ICM) ? kGrImageHostIcm : 0;
}

bool BottomUp(const SURFOBJ* so) { return !(so->fjBitmap & BMF_TOPDOWN); }

int32_t RowStep(const SURFOBJ* so) {
  return so->lDelta < 0 ? -so->lDelta : so->lDelta;
}

const uint8_t* RowOf(const SURFOBJ* so, int64_t y) {
  return static_cast<const uint8_t*>(so->pvScan0) + y * static_cast<int64_t>(so->lDelta);
}

// The ordered corner and absolute size of a rectangle; false when a side does not fit.
struct Box {
  int32_t x, y, w, h;
};
bool BoxOf(const RECTL& r, Box* out) {
  const int64_t w = Abs64(int64_t{r.right} - r.left), h = Abs64(int64_t{r.bottom} - r.top);
  if (w > INT32_MAX || h > INT32_MAX) return false;
  *out = Box{std::min(r.left, r.right), std::min(r.top, r.bottom), static_cast<int32_t>(w),
             static_cast<int32_t>(h)};
  return true;
}

// The 56-byte header of an image command, filled as the printer reads it.
struct ImageHeader {
  Box dest;
  int32_t sx, sy;
  uint32_t width, rows;
  uint8_t byte1, byte2, byte3;
};
void PutHeader(uint8_t* p, const ImageHeader& h, uint64_t length) {
  p[0] = kGrCmdImage;
  p[1] = h.byte1;
  p[2] = h.byte2;
  p[3] = h.byte3;
  GrPutU32(p + 4, static_cast<uint32_t>(length));
  const uint32_t fields[12] = {
      static_cast<uint32_t>(h.dest.x),        static_cast<uint32_t>(h.dest.y),
      static_cast<uint32_t>(h.dest.x + h.dest.w), static_cast<uint32_t>(h.dest.y + h.dest.h),
      static_cast<uint32_t>(h.sx),            static_cast<uint32_t>(h.sy),
      h.width,                                h.rows,
      static_cast<uint32_t>(h.dest.x),        static_cast<uint32_t>(h.dest.y),
      static_cast<uint32_t>(h.dest.w),        static_cast<uint32_t>(h.dest.h)};
  for (int i = 0; i < 12; ++i) GrPutU32(p + 8 + 4 * i, fields[i]);
}

uint8_t* ReserveZeroed(GrJobWriter* w, uint64_t n) {
  uint8_t* p = n <= kGrMaxReservation ? GrReserveCommand(w, static_cast<uint32_t>(n)) : nullptr;
  if (p) std::memset(p, 0, static_cast<size_t>(n));
  return p;
}

// A reservation failed after part of a command was reserved: the page data can no longer be
// read by the printer (an earlier part may already be written out), so the job fails from here.
uint8_t* Broken(GrJobWriter* w) {
  w->pdev->flags |= kGrFlagWriteFailed;
  return nullptr;
}

bool NeedsPalette(const XLATEOBJ* xlate, ULONG format) {
  return xlate && PaletteEntries(format) && !GrIsGreyPalette(xlate, format);
}

// The common tail of the writers: a whole bitmap (`image`, the source or a temporary) as one
// image command at `dest`, with the palette of `xlate` for its format.
int SendBitmap(GrPdev* pdev, const XLATEOBJ* xlate, const SURFOBJ* image, const Box& dest,
               int32_t sx, int32_t sy, uint32_t flags) {
  uint8_t* palette = nullptr;
  if (NeedsPalette(xlate, image->iBitmapFormat)) {
    palette = GrMakePalette(pdev, xlate, image->iBitmapFormat);
    if (!palette) return 0;
  }
  const int ok = GrSendImage(pdev, dest.x, dest.y, dest.w, dest.h, sx, sy,
                             static_cast<uint32_t>(image->sizlBitmap.cx),
                             static_cast<uint32_t>(image->sizlBitmap.cy), flags,
                             static_cast<const uint8_t*>(image->pvScan0), palette,
                             BottomUp(image), RowStep(image));
  if (palette) GrPoolFree(pdev->pool, palette);
  return ok;
}

// A temporary bitmap released when the writer returns.
struct Temp {
  HSURF handle = nullptr;
  SURFOBJ* so = nullptr;
  Temp() = default;
  Temp(const Temp&) = delete;
  Temp& operator=(const Temp&) = delete;
  ~Temp() { GrReleaseTempBitmap(so, handle); }
  SURFOBJ* Make(GrPdev* pdev, int64_t w, int64_t h, ULONG format) {
    if (!FitsSize(w) || !FitsSize(h)) return nullptr;
    so = GrCreateTempBitmap(pdev, &handle, static_cast<LONG>(w), static_cast<LONG>(h), format);
    return so;
  }
};

// The whole of a temporary bitmap, left and right exchanged to mirror across, top and bottom
// to mirror down.
RECTL TargetRect(const SURFOBJ* so, bool mirror_x, bool mirror_y) {
  RECTL r{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
  if (mirror_x) std::swap(r.left, r.right);
  if (mirror_y) std::swap(r.top, r.bottom);
  return r;
}

// The mask of a masked blit, sent before its image: a 1-bit image (1 = white) ORed onto the
// page turns the pixels to be drawn white, so the image ANDed after it lands on white there
// only and leaves the rest of the page as it was.
int SendMask(GrPdev* pdev, SURFOBJ* mask, POINTL* mask_point, const Box& to) {
  Temp ones;
  if (!ones.Make(pdev, to.w, to.h, BMF_1BPP)) return 0;
  RECTL all{0, 0, to.w, to.h};
  return EngBitBlt(ones.so, mask, nullptr, nullptr, nullptr, &all, mask_point, nullptr, nullptr,
                   nullptr, kGrRop4SrcCopy) &&
         GrSetRop(pdev, kGrRopSrcPaint) &&
         SendBitmap(pdev, nullptr, ones.so, to, 0, 0,
                    GrImageFormatCode(BMF_1BPP) | kGrImageFromBitBlt) &&
         GrSetRop(pdev, kGrRopSrcAnd);
}

}  // namespace

LONG GrBitmapStride(ULONG format, LONG width) {
  if (width <= 0) return 0;
  uint64_t bits;
  switch (format) {
    case BMF_4BPP: bits = 4; break;
    case BMF_8BPP: bits = 8; break;
    case BMF_16BPP: bits = 16; break;
    case BMF_24BPP: bits = 24; break;
    case BMF_32BPP: bits = 32; break;
    default: bits = 1; break;  // 1 bit, and any format the printer has no depth for
  }
  bits *= static_cast<uint64_t>(width);
  // 32-bit rows are whole words already; the others round their bytes up to 4.
  const uint64_t stride = format == BMF_32BPP ? (bits + 7) / 8 : ((bits + 7) / 8 + 3) & ~uint64_t{3};
  return stride <= INT32_MAX ? static_cast<LONG>(stride) : 0;
}

SURFOBJ* GrCreateTempBitmap(GrPdev* pdev, HSURF* out_handle, LONG width, LONG height,
                            ULONG format) {
  if (out_handle) *out_handle = nullptr;
  if (!pdev || !out_handle || width <= 0 || height <= 0) return nullptr;
  const LONG stride = GrBitmapStride(format, width);
  if (stride == 0 || uint64_t(stride) * uint64_t(height) > UINT32_MAX) return nullptr;
  HBITMAP bitmap = EngCreateBitmap(SIZEL{width, height}, stride, format, kGrTempBitmapFlags,
                                   nullptr);
  if (!bitmap) return nullptr;
  HSURF handle = reinterpret_cast<HSURF>(bitmap);
  SURFOBJ* so = nullptr;
  if (EngAssociateSurface(handle, pdev->engineDevice, 0)) so = EngLockSurface(handle);
  if (!so) {
    EngDeleteSurface(handle);
    return nullptr;
  }
  *out_handle = handle;
  return so;
}

void GrReleaseTempBitmap(SURFOBJ* so, HSURF handle) {
  if (so) EngUnlockSurface(so);
  if (handle) EngDeleteSurface(handle);
}

uint32_t GrImageFormatCode(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 0;
    case BMF_4BPP: return 1;
    case BMF_8BPP: return 2;
    default: return 4;
  }
}

ULONG GrTempFormat(ULONG format) { return IsPrinterFormat(format) ? format : BMF_24BPP; }

int GrIsGreyPalette(const XLATEOBJ* xlate, ULONG format) {
  const uint32_t n = PaletteEntries(format);
  if (!xlate || !n || xlate->cEntries != n || !xlate->pulXlate) return 0;
  for (uint32_t i = 0; i < n; ++i) {
    const ULONG g = i * 255 / (n - 1);
    if (xlate->pulXlate[i] != (g | g << 8 | g << 16)) return 0;
  }
  return 1;
}

uint8_t* GrMakePalette(GrPdev* pdev, const XLATEOBJ* xlate, ULONG format) {
  const uint32_t n = PaletteEntries(format);
  if (!pdev || !xlate || !n) return nullptr;
  auto* palette = static_cast<uint8_t*>(GrPoolAlloc(pdev->pool, 3 * n));
  if (!palette) return nullptr;
  // The encoder sends the format's whole count: entries the translation lacks are black.
  std::memset(palette, 0, 3 * n);
  const uint32_t have = xlate->pulXlate ? std::min<uint32_t>(xlate->cEntries, n) : 0;
  for (uint32_t i = 0; i < have; ++i) {
    const ULONG c = xlate->pulXlate[i];
    palette[3 * i] = static_cast<uint8_t>(c);
    palette[3 * i + 1] = static_cast<uint8_t>(c >> 8);
    palette[3 * i + 2] = static_cast<uint8_t>(c >> 16);
  }
  return palette;
}

uint8_t* GrEncodeImagePlain(GrJobWriter* w, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                            int32_t sx, int32_t sy, uint32_t source_width, uint32_t rows,
                            uint32_t flags, const uint8_t* first_row, const uint8_t* palette,
                            bool bottom_up, int32_t source_stride) {
  const uint32_t code = flags & 0x7F;
  const uint32_t bits = code == 0 ? 1 : code == 1 ? 4 : code == 2 ? 8 : 24;
  const uint32_t palette_bytes = !palette ? 0 : code == 0 ? 6 : code == 1 ? 48 : code == 2 ? 768 : 0;
  const uint64_t header = (palette_bytes + 59) & ~uint64_t{3};
  const uint64_t row = ((uint64_t{source_width} * bits + 31) >> 5) * 4;
  const uint64_t length = header + row * rows;
  if (!w || length > UINT32_MAX || row > kGrMaxReservation || (!first_row && row && rows))
    return nullptr;
  // A 1-bit image with its 6-byte palette starts its rows in the header's last two bytes.
  const uint32_t shift = code == 0 && palette_bytes ? 2 : 0;
  const int64_t step = bottom_up ? -int64_t{source_stride} : int64_t{source_stride};
  auto source_row = [&](uint32_t i) { return first_row + step * i; };

  uint8_t* p = ReserveZeroed(w, header);
  if (!p) return nullptr;
  const ImageHeader h{Box{dx, dy, dw, dh}, sx, sy, source_width, rows,
                      static_cast<uint8_t>(flags >> 16),
                      static_cast<uint8_t>(flags | (palette_bytes ? 0 : kGrImageNoPalette)),
                      static_cast<uint8_t>(flags >> 8)};
  PutHeader(p, h, length);
  if (palette_bytes) std::memcpy(p + kGrImageHeaderBytes, palette, palette_bytes);
  // No rows, or rows of no bytes: the two header bytes stay 0 (there is no first row to read).
  if (shift && rows && row) std::memcpy(p + header - shift, first_row, shift);
  if (!row) return p;
  for (uint32_t i = 0; i < rows; ++i) {
    uint8_t* q = ReserveZeroed(w, row);
    if (!q) return Broken(w);
    if (shift) {
      std::memcpy(q, source_row(i) + shift, static_cast<size_t>(row - shift));
      if (i + 1 < rows) std::memcpy(q + row - shift, source_row(i + 1), shift);
    } else {
      std::memcpy(q, source_row(i), static_cast<size_t>(row));
    }
  }
  return g_imageSent;
}

int GrSendImage(GrPdev* pdev, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                int32_t sy, uint32_t source_width, uint32_t rows, uint32_t flags,
                const uint8_t* first_row, const uint8_t* palette, bool bottom_up,
                int32_t source_stride) {
  GrJobWriter* w = &pdev->writer;
  const uint32_t pending = w->pending;
  if (GrEncodeImage(pdev, dx, dy, dw, dh, sx, sy, source_width, rows, flags, first_row, palette,
                    bottom_up, source_stride))
    return 1;
  // The encoder failed part-way: a second command after half of one would be misread.
  if (w->pending != pending) {
    Broken(w);
    return 0;
  }
  return GrEncodeImagePlain(w, dx, dy, dw, dh, sx, sy, source_width, rows, flags, first_row,
                            palette, bottom_up, source_stride)
             ? 1
             : 0;
}

uint8_t* GrEncodeImagePart(GrPdev* pdev, SURFOBJ* source, POINTL* source_point, RECTL* dest) {
  if (!pdev || !source || !source_point || !dest || source->iBitmapFormat != BMF_24BPP)
    return nullptr;
  Box box;
  if (!BoxOf(*dest, &box) || box.w == 0 || box.h == 0) return nullptr;
  // Only a part that lies wholly inside the bitmap is copied.
  const POINTL sp = *source_point;
  if (sp.x < 0 || sp.y < 0 || int64_t{sp.x} + box.w > source->sizlBitmap.cx ||
      int64_t{sp.y} + box.h > source->sizlBitmap.cy)
    return nullptr;
  const uint64_t row = (3 * uint64_t(box.w) + 3) & ~uint64_t{3};
  const uint64_t length = kGrImageHeaderBytes + row * uint64_t(box.h);
  uint8_t* p = ReserveZeroed(&pdev->writer, length);
  if (!p) return nullptr;
  PutHeader(p, ImageHeader{box, 0, 0, uint32_t(box.w), uint32_t(box.h), 0,
                           static_cast<uint8_t>(4 | kGrImageNoPalette), 0},
            length);
  uint8_t* q = p + kGrImageHeaderBytes;
  for (int32_t i = 0; i < box.h; ++i, q += row)
    std::memcpy(q, RowOf(source, int64_t{sp.y} + i) + 3 * int64_t{sp.x}, 3 * size_t(box.w));
  return p;
}

uint8_t* GrSendImageRows(GrPdev* pdev, SURFOBJ* source, RECTL* source_rect, RECTL* dest,
                         XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* halftone_origin,
                         int grey) {
  if (!pdev || !source || !source_rect || !dest) return nullptr;
  const ULONG format = source->iBitmapFormat;
  uint32_t in, out;
  switch (format) {
    case BMF_24BPP: in = out = 3; break;
    case BMF_8BPP: in = out = 1; break;
    case BMF_32BPP: in = 4, out = 3; break;
    default: return nullptr;
  }
  Box to, from;
  if (!BoxOf(*dest, &to) || !BoxOf(*source_rect, &from)) return nullptr;
  // The source rectangle is cut to the bitmap: no row or pixel outside it is read.
  const int64_t left = std::max<int64_t>(from.x, 0), top = std::max<int64_t>(from.y, 0);
  const int64_t right = std::min<int64_t>(int64_t{from.x} + from.w, source->sizlBitmap.cx);
  const int64_t bottom = std::min<int64_t>(int64_t{from.y} + from.h, source->sizlBitmap.cy);
  if (right <= left || bottom <= top) return nullptr;
  const int64_t sw = right - left, sh = bottom - top;

  // Large or reduced 32-bit images go at half size: every second pixel of every second row.
  const bool halve = format == BMF_32BPP &&
                     ((to.w < sw && to.h < sh) || uint64_t(sw) * uint64_t(sh) * 3 > kGrHalveAbove);
  const int64_t width = halve ? sw / 2 : sw, rows = halve ? sh / 2 : sh;
  if (width == 0 || rows == 0) return nullptr;
  const int step = halve ? 2 : 1;
  const uint32_t palette_bytes = format == BMF_8BPP && xlate && !grey ? 768 : 0;
  const uint64_t header = (palette_bytes + 59) & ~uint64_t{3};
  const uint64_t row = (uint64_t(width) * out + 3) & ~uint64_t{3};
  const uint64_t length = header + row * uint64_t(rows);
  if (length > UINT32_MAX || row > kGrMaxReservation) return nullptr;

  uint8_t* palette = nullptr;
  if (palette_bytes && !(palette = GrMakePalette(pdev, xlate, BMF_8BPP))) return nullptr;
  // 32-bit rows are converted by the engine one at a time into a one-row 24-bit bitmap.
  Temp line;
  if (format == BMF_32BPP && !line.Make(pdev, sw, 1, BMF_24BPP)) {
    if (palette) GrPoolFree(pdev->pool, palette);
    return nullptr;
  }
  GrJobWriter* w = &pdev->writer;
  uint8_t* p = ReserveZeroed(w, header);
  if (p) {
    const uint8_t byte2 = format == BMF_8BPP
                              ? static_cast<uint8_t>(2 | (palette_bytes ? 0 : kGrImageNoPalette))
                              : static_cast<uint8_t>(4 | kGrImageNoPalette);
    PutHeader(p,
              ImageHeader{to, 0, 0, uint32_t(width), uint32_t(rows),
                          static_cast<uint8_t>(halve ? kGrImageReduced >> 16 : 0), byte2, 0},
              length);
    if (palette_bytes) std::memcpy(p + kGrImageHeaderBytes, palette, palette_bytes);
  }
  if (palette) GrPoolFree(pdev->pool, palette);
  if (!p) return nullptr;

  for (int64_t i = 0; i < rows; ++i) {
    const int64_t y = top + i * step;
    const uint8_t* src;
    if (line.so) {
      RECTL one{0, 0, static_cast<LONG>(sw), 1};
      RECTL from_row{static_cast<LONG>(left), static_cast<LONG>(y), static_cast<LONG>(right),
                     static_cast<LONG>(y + 1)};
      if (!EngStretchBlt(line.so, source, nullptr, nullptr, xlate, adjustment, halftone_origin,
                         &one, &from_row, nullptr, COLORONCOLOR))
        return Broken(w);
      src = RowOf(line.so, 0);
    } else {
      src = RowOf(source, y) + left * in;
    }
    uint8_t* q = ReserveZeroed(w, row);
    if (!q) return Broken(w);
    if (halve) {
      for (int64_t x = 0; x < width; ++x) std::memcpy(q + 3 * x, src + 6 * x, 3);
    } else {
      std::memcpy(q, src, size_t(width) * out);
    }
  }
  return g_imageSent;
}

int GrStretchToImage(GrPdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, COLORADJUSTMENT* adjustment,
                     POINTL* halftone_origin, RECTL* dest, RECTL* source_rect) {
  if (!pdev || !source || !dest || !source_rect) return 0;
  const LONG cx = source->sizlBitmap.cx, cy = source->sizlBitmap.cy;
  // Each coordinate is clamped on its own: a reversed rectangle stays reversed.
  RECTL clamped{std::clamp<LONG>(source_rect->left, 0, cx), std::clamp<LONG>(source_rect->top, 0, cy),
                std::clamp<LONG>(source_rect->right, 0, cx),
                std::clamp<LONG>(source_rect->bottom, 0, cy)};
  Box to;
  if (!BoxOf(*dest, &to)) return 0;
  const int64_t dw = int64_t{dest->right} - dest->left, dh = int64_t{dest->bottom} - dest->top;
  const int64_t sw = int64_t{clamped.right} - clamped.left;
  const int64_t sh = int64_t{clamped.bottom} - clamped.top;
  const ULONG format = source->iBitmapFormat;
  bool convert = !IsPrinterFormat(format) || sw != cx || sh != cy || dw < 0 || dh < 0;
  int64_t cw = Abs64(sw), ch = Abs64(sh);
  // Enlargements of a copied photo are left to the printer; reductions are made on the host.
  if (pdev->noEnlargementFlag && pdev->drawState.ropValid && pdev->drawState.rop == kGrRopSrcCopy &&
      (format == BMF_24BPP || format == BMF_32BPP) && sw && sh && dw && dh &&
      !(Abs64(dw) >= Abs64(sw) && Abs64(dh) >= Abs64(sh))) {
    convert = true;
    cw = Abs64(dw);
    ch = Abs64(dh);
  }

  const SURFOBJ* image = source;
  uint32_t reduced = 0;
  Temp temp;
  if (convert) {
    const ULONG temp_format = GrTempFormat(format);
    if (!temp.Make(pdev, cw, ch, temp_format)) {
      // No bitmap of that size: rows straight from the source, else a smaller bitmap.
      if ((format == BMF_8BPP || format == BMF_24BPP || format == BMF_32BPP) && sw > 0 && sh > 0)
        return GrSendImageRows(pdev, source, source_rect, dest, xlate, adjustment,
                               halftone_origin, GrIsGreyPalette(xlate, format)) != nullptr;
      for (int k = 2; k <= 5 && !temp.so; ++k) {
        if (cw / k == 0 || ch / k == 0) return 0;
        temp.Make(pdev, cw / k, ch / k, temp_format);
      }
      if (!temp.so) return 0;
      reduced = kGrImageReduced;
    }
    RECTL target = TargetRect(temp.so, dw < 0, dh < 0);
    if (!EngStretchBlt(temp.so, source, nullptr, nullptr, temp_format != format ? xlate : nullptr,
                       adjustment, halftone_origin, &target, &clamped, nullptr, COLORONCOLOR))
      return 0;
    image = temp.so;
  }
  const int32_t sx = convert ? 0 : std::min(clamped.left, clamped.right);
  const int32_t sy = convert ? 0 : std::min(clamped.top, clamped.bottom);
  const uint32_t flags = GrImageFormatCode(image->iBitmapFormat) | HostIcmFlag(xlate) | reduced;
  return SendBitmap(pdev, xlate, image, to, sx, sy, flags);
}

int GrCopyToImage(GrPdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, POINTL* source_point,
                  RECTL* dest) {
  if (!pdev || !source || !dest) return 0;
  Box to;
  if (!BoxOf(*dest, &to)) return 0;
  const int64_t cx = Abs64(source->sizlBitmap.cx), cy = Abs64(source->sizlBitmap.cy);
  const ULONG format = source->iBitmapFormat;
  bool convert = !IsPrinterFormat(format);
  if (to.w != cx || to.h != cy) {
    if (format == BMF_24BPP && cx > 0 && cy > 0 &&
        GrEncodeImagePart(pdev, source, source_point, dest))
      return 1;
    convert = true;
  }
  const SURFOBJ* image = source;
  Temp temp;
  if (convert) {
    const ULONG temp_format = GrTempFormat(format);
    if (!temp.Make(pdev, to.w, to.h, temp_format)) return 0;
    RECTL all{0, 0, to.w, to.h};
    if (!EngCopyBits(temp.so, source, nullptr, temp_format != format ? xlate : nullptr, &all,
                     source_point))
      return 0;
    image = temp.so;
  }
  // Without conversion the source point is not an offset into the bitmap (the band writer
  // passes the band's page origin): the whole bitmap is the image.
  return SendBitmap(pdev, xlate, image, to, 0, 0,
                    GrImageFormatCode(image->iBitmapFormat) | HostIcmFlag(xlate));
}

int GrBitBltToImage(GrPdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, RECTL* dest,
                    POINTL* source_point, SURFOBJ* mask, POINTL* mask_point, ROP4 rop4) {
  if (!pdev || !source || !source_point || !dest) return 0;
  Box to;
  if (!BoxOf(*dest, &to)) return 0;
  const ULONG format = source->iBitmapFormat;
  const bool masked = rop4 == kGrRop4SrcThroughMask && mask;
  // A source point inside the bitmap is converted too: sent whole, the image would ask for
  // pixels past the bitmap's end.
  const bool convert = !IsPrinterFormat(format) || to.w != source->sizlBitmap.cx ||
                       to.h != source->sizlBitmap.cy || masked || source_point->x != 0 ||
                       source_point->y != 0;
  if (masked && !SendMask(pdev, mask, mask_point, to)) return 0;
  const SURFOBJ* image = source;
  int32_t sx = source_point->x, sy = source_point->y;
  Temp temp;
  if (convert) {
    const ULONG temp_format = GrTempFormat(format);
    if (!temp.Make(pdev, to.w, to.h, temp_format)) return 0;
    RECTL all{0, 0, to.w, to.h};
    XLATEOBJ* x = temp_format != format ? xlate : nullptr;
    const BOOL ok =
        masked ? EngEraseSurface(temp.so, &all, 0xFFFFFF) &&
                     EngBitBlt(temp.so, source, mask, nullptr, x, &all, source_point, mask_point,
                               nullptr, nullptr, kGrRop4SrcThroughMask)
               : EngBitBlt(temp.so, source, nullptr, nullptr, x, &all, source_point, nullptr,
                           nullptr, nullptr, kGrRop4SrcCopy);
    if (!ok) return 0;
    image = temp.so;
    sx = sy = 0;
  }
  return SendBitmap(pdev, xlate, image, to, sx, sy,
                    GrImageFormatCode(image->iBitmapFormat) | kGrImageFromBitBlt |
                        HostIcmFlag(xlate));
}

int GrMaskedBrushToImage(GrPdev* pdev, SURFOBJ* mask, POINTL* mask_point, RECTL* dest,
                         BRUSHOBJ* brush, POINTL* brush_origin) {
  if (!pdev || !mask || !dest) return 0;
  Box to;
  if (!BoxOf(*dest, &to) || !SendMask(pdev, mask, mask_point, to)) return 0;
  Temp temp;
  if (!temp.Make(pdev, to.w, to.h, BMF_24BPP)) return 0;
  RECTL all{0, 0, to.w, to.h};
  // The brush keeps its phase on the page: its origin moves with the temporary's corner.
  POINTL origin{(brush_origin ? brush_origin->x : 0) - to.x,
                (brush_origin ? brush_origin->y : 0) - to.y};
  if (!EngEraseSurface(temp.so, &all, 0xFFFFFF) ||
      !EngBitBlt(temp.so, nullptr, mask, nullptr, nullptr, &all, nullptr, mask_point, brush,
                 &origin, kGrRop4BrushThroughMask))
    return 0;
  return SendBitmap(pdev, nullptr, temp.so, to, 0, 0,
                    GrImageFormatCode(BMF_24BPP) | kGrImageFromBitBlt);
}
