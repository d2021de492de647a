// Brush realisation and colour transforms. Every brush the engine hands the driver becomes a
// 32 x 32 printer pattern: two-colour (1 bit per pixel) for hatches, monochrome patterns and
// 24-bit 8 x 8 patterns of at most two colours, 24 bits per pixel for every other pattern.
// One colour transform per PDEV is kept for the engine's image colour management.
// Never reads a pattern pixel outside the pattern: every row is found through the pattern's
// own stride and every pixel is taken modulo the pattern's real size.
#include "gr64/gr_brush.h"

#include <cstddef>
#include <cstring>

#include "gr64/gr_image.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_state.h"
#include "vxp/eng.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/icm.h"

namespace {

// One byte per row, bit 7 leftmost, indexed by the hatch style.
constexpr uint8_t kHatchRows[HS_DDI_MAX][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr LONG kSide = LONG(kGrPatternSide);
constexpr LONG kMonoRowBytes = kSide / 8;
constexpr LONG kColourRowBytes = LONG(kGrColourRowBytes);

// Bits per pixel of the pattern formats the readers know; 0 for the others.
int PatternBits(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

// A pattern whose pixels can be read: a size, a first row and a stride that holds a row.
bool Readable(const SURFOBJ* p) {
  if (!p || !p->pvScan0 || p->sizlBitmap.cx <= 0 || p->sizlBitmap.cy <= 0) return false;
  int64_t row = (int64_t(p->sizlBitmap.cx) * PatternBits(p->iBitmapFormat) + 7) / 8;
  int64_t stride = p->lDelta < 0 ? -int64_t(p->lDelta) : int64_t(p->lDelta);
  return stride >= row;
}

bool IsEightByEight(const SURFOBJ* p) { return p->sizlBitmap.cx == 8 && p->sizlBitmap.cy == 8; }

// Image row y, top row first whichever way the rows lie in memory.
const uint8_t* Row(const SURFOBJ* p, LONG y) {
  return static_cast<const uint8_t*>(p->pvScan0) + ptrdiff_t(y) * p->lDelta;
}

int MonoPixel(const SURFOBJ* p, LONG x, LONG y) { return (Row(p, y)[x / 8] >> (7 - x % 8)) & 1; }

// The 24-bit pixel's bytes b0, b1, b2 read as b0 x 65536 + b1 x 256 + b2.
uint32_t Pixel24(const SURFOBJ* p, LONG x, LONG y) {
  const uint8_t* px = Row(p, y) + 3 * ptrdiff_t(x);
  return uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
}

// Entry i of a translation; 0 past its end or without a table.
ULONG Entry(const XLATEOBJ* xlate, ULONG i) {
  return xlate && xlate->pulXlate && i < xlate->cEntries ? xlate->pulXlate[i] : 0;
}

bool HasTwoEntries(const XLATEOBJ* xlate) {
  return xlate && xlate->pulXlate && xlate->cEntries >= 2;
}

void PutEntry(ULONG value, uint8_t* out) {
  out[0] = uint8_t(value);
  out[1] = uint8_t(value >> 8);
  out[2] = uint8_t(value >> 16);
}

// The first and third bytes exchanged: the pixel value as a solid brush's colour.
uint32_t SwapRedBlue(uint32_t v) { return (v & 0xFF) << 16 | (v & 0xFF00) | ((v >> 16) & 0xFF); }

// Writes pixel (x, y) of a known colour format as 3 bytes.
void ColourPixel(const SURFOBJ* p, const XLATEOBJ* xlate, LONG x, LONG y, uint8_t* out) {
  const uint8_t* row = Row(p, y);
  switch (p->iBitmapFormat) {
    case BMF_4BPP:
      PutEntry(Entry(xlate, (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF), out);
      break;
    case BMF_8BPP:
      PutEntry(Entry(xlate, row[x]), out);
      break;
    case BMF_16BPP: {
      uint32_t v = row[2 * x] | uint32_t(row[2 * x + 1]) << 8;
      // Divided by 32, not 31: full intensity gives 247, as the printer has always been sent.
      out[0] = uint8_t((v & 0x1F) * 255 / 32);
      out[1] = uint8_t(((v >> 5) & 0x1F) * 255 / 32);
      out[2] = uint8_t(((v >> 10) & 0x1F) * 255 / 32);
      break;
    }
    case BMF_24BPP:
      std::memcpy(out, row + 3 * ptrdiff_t(x), 3);
      break;
    default:  // BMF_32BPP: the first three bytes of the pixel
      std::memcpy(out, row + 4 * ptrdiff_t(x), 3);
      break;
  }
}

// Sets the bits of a 32 x 32 two-colour pattern where on(x, y) holds.
template <typename On>
void FillMono(uint8_t* bits, On on) {
  std::memset(bits, 0, kGrMonoPatternBytes);
  for (LONG y = 0; y < kSide; ++y)
    for (LONG x = 0; x < kSide; ++x)
      if (on(x, y)) bits[y * kMonoRowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
}

// Tiles the pattern at its own size into a 32 x 32 colour pattern.
void TileColour(const SURFOBJ* p, const XLATEOBJ* xlate, uint8_t* bits) {
  const LONG w = p->sizlBitmap.cx, h = p->sizlBitmap.cy;
  for (LONG y = 0; y < kSide; ++y)
    for (LONG x = 0; x < kSide; ++x)
      ColourPixel(p, xlate, x % w, y % h, bits + y * kColourRowBytes + 3 * x);
}

// The device brush of the engine's brush: a zeroed block of the header and n pattern bytes.
GrBrush* AllocBrush(BRUSHOBJ* brush, uint16_t kind, int16_t bpp, uint32_t n, uint8_t** bits) {
  const ULONG size = ULONG(offsetof(GrBrush, bits) + n);
  void* block = BRUSHOBJ_pvAllocRbrush(brush, size);
  if (!block) return nullptr;
  std::memset(block, 0, size);  // the engine does not clear its blocks
  auto* b = static_cast<GrBrush*>(block);
  b->kind = kind;
  b->bitsPerPixel = bpp;
  b->patternSize = kGrPatternSide;
  b->hostIcm = 0;  // set from the brush object each time the brush is sent
  *bits = static_cast<uint8_t*>(block) + offsetof(GrBrush, bits);
  return b;
}

BOOL RealizeHatch(BRUSHOBJ* brush, XLATEOBJ* xlate, ULONG hatch) {
  uint8_t* bits = nullptr;
  GrBrush* b = AllocBrush(brush, kGrBrushOneColour, 1, kGrMonoPatternBytes, &bits);
  if (!b) return FALSE;
  b->color1 = HasTwoEntries(xlate) ? Entry(xlate, 1) : 0;
  b->color2 = HasTwoEntries(xlate) ? Entry(xlate, 0) : kWhite;
  // Each hatch bit becomes 4 x 4 printer pixels: the printer's hatch is four times the size.
  const uint8_t* rows = kHatchRows[hatch];
  FillMono(bits, [&](LONG x, LONG y) { return (rows[y / 4] >> (7 - x / 4)) & 1; });
  return TRUE;
}

BOOL RealizeTwoColour(BRUSHOBJ* brush, const SURFOBJ* pattern, XLATEOBJ* xlate,
                      const uint32_t* colours) {
  uint8_t* bits = nullptr;
  GrBrush* b = AllocBrush(brush, kGrBrushOneColour, 1, kGrMonoPatternBytes, &bits);
  if (!b) return FALSE;
  const LONG w = pattern->sizlBitmap.cx, h = pattern->sizlBitmap.cy;
  if (colours) {  // a 24-bit 8 x 8 pattern of two colours: 1 where it holds the first
    b->color1 = SwapRedBlue(colours[0]);
    b->color2 = SwapRedBlue(colours[1]);
    FillMono(bits, [&](LONG x, LONG y) {
      return Pixel24(pattern, (x % 16) / 2, (y / 2) % 8) == colours[0];
    });
    return TRUE;
  }
  // 1-bit: a 0 source bit is painted with colour 1 (translation entry 0).
  b->color1 = HasTwoEntries(xlate) ? Entry(xlate, 0) : 0;
  b->color2 = HasTwoEntries(xlate) ? Entry(xlate, 1) : kWhite;
  if (IsEightByEight(pattern)) {
    // 8 x 8 patterns are zoomed by two into the printer's 32 x 32 pattern.
    FillMono(bits, [&](LONG x, LONG y) { return !MonoPixel(pattern, (x % 16) / 2, (y / 2) % 8); });
  } else {
    FillMono(bits, [&](LONG x, LONG y) { return !MonoPixel(pattern, x % w, y % h); });
  }
  return TRUE;
}

BOOL RealizeColour(GrPdev* pdev, BRUSHOBJ* brush, SURFOBJ* pattern, XLATEOBJ* xlate) {
  uint8_t* bits = nullptr;
  GrBrush* b = AllocBrush(brush, kGrBrushOwnColours, 24, kGrColourPatternBytes, &bits);
  if (!b) return FALSE;
  b->color1 = 0;
  b->color2 = kWhite;
  switch (pattern->iBitmapFormat) {
    case BMF_8BPP:
      if (!GrStretchPatternToBrush(pdev, pattern, xlate, bits)) TileColour(pattern, xlate, bits);
      break;
    case BMF_24BPP:
      if (!GrStretchPatternToBrush(pdev, pattern, nullptr, bits))
        TileColour(pattern, nullptr, bits);
      break;
    case BMF_4BPP:
    case BMF_16BPP:
    case BMF_32BPP:
      TileColour(pattern, xlate, bits);
      break;
    default:
      break;  // unknown formats stay black (the whole block was cleared)
  }
  return TRUE;
}

}  // namespace

int GrIsTwoColourPattern(const SURFOBJ* pattern, uint32_t colours[2]) {
  if (!colours || !Readable(pattern) || pattern->iBitmapFormat != BMF_24BPP ||
      !IsEightByEight(pattern))
    return 0;
  uint32_t first = Pixel24(pattern, 0, 0), second = 0;
  bool have_second = false;
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) {
      uint32_t v = Pixel24(pattern, x, y);
      if (v == first || (have_second && v == second)) continue;
      if (have_second) return 0;
      second = v;
      have_second = true;
    }
  colours[0] = first;
  colours[1] = second;
  return 1;
}

int GrStretchPatternToBrush(GrPdev* pdev, SURFOBJ* pattern, XLATEOBJ* xlate,
                            uint8_t out[kGrColourPatternBytes]) {
  if (!pdev || !out || !Readable(pattern) || IsEightByEight(pattern)) return 0;
  const LONG w = pattern->sizlBitmap.cx, h = pattern->sizlBitmap.cy;
  // The square's side follows the width alone; the height is stretched to it as well.
  const LONG side = w <= 2 ? 4 : w <= 4 ? 8 : w <= 10 ? 16 : kSide;
  HSURF handle = nullptr;
  SURFOBJ* temp = GrCreateTempBitmap(pdev, &handle, side, side, BMF_24BPP);
  if (!temp) return 0;
  RECTL to{0, 0, side, side};
  RECTL from{0, 0, w, h};
  // The engine reads the pattern by its image rows into a top-down temporary: the result is
  // upright whichever way the pattern's rows lie.
  BOOL ok = EngStretchBlt(temp, pattern, nullptr, nullptr, xlate, nullptr, nullptr, &to, &from,
                          nullptr, COLORONCOLOR);
  if (ok) {
    for (LONG y = 0; y < kSide; ++y)
      for (LONG x = 0; x < kSide; ++x)
        std::memcpy(out + y * kColourRowBytes + 3 * x, Row(temp, y % side) + 3 * (x % side), 3);
  }
  GrReleaseTempBitmap(temp, handle);
  return ok ? 1 : 0;
}

BOOL DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*,
                     XLATEOBJ* xlate, ULONG hatch) {
  GrPdev* pdev = GrCheckedSurfacePdev(target);
  if (!pdev) return FALSE;
  // A hatch style wins whatever pattern comes with it.
  if (hatch < HS_DDI_MAX) return RealizeHatch(brush, xlate, hatch);
  if (!pattern || (PatternBits(pattern->iBitmapFormat) && !Readable(pattern))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pattern->iBitmapFormat == BMF_1BPP) return RealizeTwoColour(brush, pattern, xlate, nullptr);
  uint32_t colours[2];
  if (GrIsTwoColourPattern(pattern, colours))
    return RealizeTwoColour(brush, pattern, xlate, colours);
  return RealizeColour(pdev, brush, pattern, xlate);
}

// The engine halftones every colour; reads no PDEV, so there is nothing to check.
ULONG DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG*) { return DCR_HALFTONE; }

void GrReleaseColorTransform(GrPdev* pdev) {
  if (!pdev) return;
  if (pdev->colorTransform) DeleteColorTransform(static_cast<HTRANSFORM>(pdev->colorTransform));
  if (pdev->colorProfile) CloseColorProfile(static_cast<HPROFILE>(pdev->colorProfile));
  pdev->colorTransform = nullptr;
  pdev->colorProfile = nullptr;
}

// Only the destination profile is used: the transform goes from the logical colour space
// straight to the printer's profile, without the source or a proofing target.
HANDLE DrvIcmCreateColorTransform(DHPDEV dhpdev, LOGCOLORSPACEW* color_space, PVOID, ULONG,
                                  PVOID dest_profile, ULONG dest_size, PVOID, ULONG, DWORD) {
  GrPdev* pdev = GrCheckedPdev(dhpdev);
  if (!pdev) return nullptr;
  // One transform per PDEV: a second create replaces the first rather than leaking it.
  GrReleaseColorTransform(pdev);
  PROFILE profile{PROFILE_MEMBUFFER, dest_profile, dest_size};
  HPROFILE opened = OpenColorProfileW(&profile, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
  pdev->colorProfile = opened;
  if (opened) pdev->colorTransform = CreateColorTransformW(color_space, opened, nullptr, BEST_MODE);
  return pdev->colorTransform;
}

// Releases the kept pair when the handle is the kept transform, or null (a caller that lost
// its handle still cleans up); a transform replaced by a later create was released then.
BOOL DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE transform) {
  GrPdev* pdev = GrCheckedPdev(dhpdev);
  if (!pdev) return FALSE;
  if (!transform || transform == pdev->colorTransform) GrReleaseColorTransform(pdev);
  return TRUE;
}
