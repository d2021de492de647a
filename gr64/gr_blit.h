// Image hooks: bit-block transfers and stretched images as printer commands.
#pragma once

#include <cstdint>

#include "vxp/gdi.h"

// ROP3 codes the image hooks send.
constexpr uint8_t kGrRopSrcCopy = 0xCC;
constexpr uint8_t kGrRopSrcAnd = 0x88;    // source AND page
constexpr uint8_t kGrRopSrcPaint = 0xEE;  // source OR page
// ROP4 codes (background ROP3 in the high byte, used where the mask is 0).
constexpr ROP4 kGrRop4Nop = 0xAAAA;
constexpr ROP4 kGrRop4SrcCopy = 0xCCCC;
constexpr ROP4 kGrRop4SrcThroughMask = 0xAACC;
constexpr ROP4 kGrRop4BrushThroughMask = 0xAAF0;

BOOL DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
               RECTL* target_rect, POINTL* source_point, POINTL* mask_point, BRUSHOBJ* brush,
               POINTL* brush_origin, ROP4 rop4);
BOOL DrvCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                 RECTL* target_rect, POINTL* source_point);
BOOL DrvStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                   XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* halftone_origin,
                   RECTL* target_rect, RECTL* source_rect, POINTL* mask_point, ULONG mode);
BOOL DrvStretchBltROP(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                      XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* halftone_origin,
                      RECTL* target_rect, RECTL* source_rect, POINTL* mask_point, ULONG mode,
                      BRUSHOBJ* brush, DWORD rop4);

// The ROP3 of a 32-bit raster-operation code (bits 16-23).
uint8_t GrRop3OfRop(uint32_t rop);
// The ROP2 of a ROP3 that uses only the brush and the page (1 ... 16), else 0.
uint8_t GrRop3ToRop2(uint8_t rop3);
// The mix of a ROP4: the ROP2 of its high byte in bits 8-15, of its low byte in bits 0-7.
MIX GrRop4ToMix(ROP4 rop4);
// 1 for a 32-bit bitmap with some alpha byte other than 0xFF.
int GrHasAlpha(const SURFOBJ* so);
