// Image writers: engine bitmaps sent as printer image commands (command 32). A bitmap the printer
// can take as it is (1, 4, 8 or 24 bits, the whole bitmap used) goes out from its own rows; any
// other is first drawn by the engine into a temporary top-down bitmap of a printer format. The
// temporaries and palette buffers live for one call and are released before it returns.
#pragma once

#include <cstdint>

#include "vxp/gdi.h"

struct GrPdev;
struct GrJobWriter;

// Bits of the flags word handed to the image encoders (low byte: the format code).
constexpr uint32_t kGrImageFromBitBlt = 0x80;  // drawn by a bit-block transfer: never greyed
constexpr uint32_t kGrImageHostIcm = 0x800;    // the translation carries host-managed colours
constexpr uint32_t kGrImageReduced = 0x20000;  // reduced on the host (divisor or halving)
constexpr FLONG kGrTempBitmapFlags = BMF_TOPDOWN | BMF_NOZEROINIT;
// A 32-bit image whose 24-bit data would pass this many bytes is sent at half size.
constexpr uint64_t kGrHalveAbove = 10485760;

// One call's temporary bitmap: the handle and its locked surface.
struct GrTempBitmap {
  HSURF handle = nullptr;
  SURFOBJ* so = nullptr;
};

// A locked top-down bitmap of width x height in `format`, associated with the PDEV's engine
// device without hooks; null (nothing left behind) on failure or a non-positive size.
SURFOBJ* GrCreateTempBitmap(GrPdev* pdev, HSURF* out_handle, LONG width, LONG height,
                            ULONG format);
void GrReleaseTempBitmap(SURFOBJ* so, HSURF handle);  // unlock, delete; nulls are fine
// Bytes of one row of `width` pixels in `format`, rounded up to 4 (32 bits: exactly 4 per
// pixel; an unknown format counts 1 bit per pixel). 0 for a width the engine cannot hold.
LONG GrBitmapStride(ULONG format, LONG width);

// The image writers of the blit hooks: 1 when an image command was appended, else 0.
int GrStretchToImage(GrPdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, COLORADJUSTMENT* adjustment,
                     POINTL* halftone_origin, RECTL* dest, RECTL* source_rect);
int GrCopyToImage(GrPdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, POINTL* source_point,
                  RECTL* dest);
int GrBitBltToImage(GrPdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, RECTL* dest,
                    POINTL* source_point, SURFOBJ* mask, POINTL* mask_point, ROP4 rop4);
// A brush drawn through a mask at `dest` as two images: the mask (1-bit, 1 = white) ORed onto
// the page, then the brush drawn by the engine on white ANDed onto it. Leaves ROP 0x88 set.
int GrMaskedBrushToImage(GrPdev* pdev, SURFOBJ* mask, POINTL* mask_point, RECTL* dest,
                         BRUSHOBJ* brush, POINTL* brush_origin);

// An image command without grey conversion and without the raster mark; rows of zero bytes are
// accepted. `first_row` is the image's top row; rows follow `source_stride` bytes apart, upward
// in memory when `bottom_up`. Null when a reservation fails or the length does not fit.
uint8_t* GrEncodeImagePlain(GrJobWriter* w, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                            int32_t sx, int32_t sy, uint32_t source_width, uint32_t rows,
                            uint32_t flags, const uint8_t* first_row, const uint8_t* palette,
                            bool bottom_up, int32_t source_stride);
// The part of a 24-bit source at `source_point` the size of `dest`, copied into one command;
// null for another format or a part that leaves the bitmap.
uint8_t* GrEncodeImagePart(GrPdev* pdev, SURFOBJ* source, POINTL* source_point, RECTL* dest);
// An 8-, 24- or 32-bit source sent row by row without a temporary bitmap (32 bits converted
// one row at a time, halved when large); null for other formats or on failure.
uint8_t* GrSendImageRows(GrPdev* pdev, SURFOBJ* source, RECTL* source_rect, RECTL* dest,
                         XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* halftone_origin,
                         int grey);

// The image format code of a bitmap format: 0 1-bit, 1 4-bit, 2 8-bit, 4 for everything else.
uint32_t GrImageFormatCode(ULONG format);
// The format of the temporary bitmap a source of `format` is converted into.
ULONG GrTempFormat(ULONG format);
// 1 when the translation is exactly the 2, 16 or 256 evenly spaced greys of a 1-, 4- or 8-bit
// format (such a palette is not sent).
int GrIsGreyPalette(const XLATEOBJ* xlate, ULONG format);
// The palette of a 1-, 4- or 8-bit image: the format's entry count, B, G, R per entry, entries
// past the translation's 0. A pool block the caller frees; null for another format or when the
// pool is out of memory.
uint8_t* GrMakePalette(GrPdev* pdev, const XLATEOBJ* xlate, ULONG format);
// Sends an image through the encoder, falling back to the plain form when the encoder gives
// none; 1 when a command was appended.
int GrSendImage(GrPdev* pdev, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                int32_t sy, uint32_t source_width, uint32_t rows, uint32_t flags,
                const uint8_t* first_row, const uint8_t* palette, bool bottom_up,
                int32_t source_stride);
