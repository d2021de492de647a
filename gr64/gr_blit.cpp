// Image hooks: bit-block transfers, copies and stretches. In raster mode the engine draws them
// into the band; in vector mode a source becomes an image command (gr_image) and a fill without
// one a rectangle command with the brush. Every state command a drawing needs is sent before
// it, and a state the printer did not get fails the drawing.
#include "gr64/gr_blit.h"

#include <algorithm>
#include <iterator>

#include "gr64/gr_encode.h"
#include "gr64/gr_image.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_state.h"
#include "vxp/eng.h"

namespace {

// ROP3 codes that use only the brush and the page, in ROP2 order (ROP2 1 ... 16).
constexpr uint8_t kBrushOnlyRops[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                        0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};

constexpr uint8_t kTransparent = 1;  // background mode: the page shows where the mask is 0
constexpr uint8_t kOpaque = 2;
constexpr uint8_t kRopDest = 0xAA;       // ROP3 that keeps the page
constexpr uint8_t kRopDestInvert = 0x55;
constexpr int16_t kImageColorSpace = 4;
constexpr uint32_t kWhite = 0xFFFFFF;

// The colour adjustment of a monochrome stretch when the caller gives none: neutral gamma,
// full range, nothing else changed.
constexpr COLORADJUSTMENT kFixedAdjustment = {24, 0, 0, 10000, 10000, 10000,
                                              0,  10000, 0, 0, 0, 0};

uint8_t LowRop(ROP4 rop4) { return static_cast<uint8_t>(rop4); }
uint8_t HighRop(ROP4 rop4) { return static_cast<uint8_t>(rop4 >> 8); }

// The common entry of the hooks: the PDEV to draw with, or null with the hook's answer in
// `answer` (an invalid PDEV or a failed write: FALSE; drawing switched off: TRUE).
GrPdev* BlitEntry(SURFOBJ* target, BOOL* answer) {
  *answer = FALSE;
  GrPdev* pdev = GrCheckedSurfacePdev(target);
  if (!pdev) return nullptr;
  if (pdev->skipDrawingSwitch) {
    *answer = TRUE;
    return nullptr;
  }
  return pdev->flags & kGrFlagWriteFailed ? nullptr : pdev;
}

uint32_t HostIcm(const BRUSHOBJ* brush) {
  return brush && (brush->flColorType & BR_HOST_ICM) ? 1 : 0;
}

// The state an image drawn through a ROP needs: the brush and its colours (white without one),
// the background mode (transparent where a ROP4 keeps the page under mask 0), the ROP, the clip.
int SendImageState(GrPdev* pdev, SURFOBJ* target, CLIPOBJ* clip, BRUSHOBJ* brush,
                   POINTL* brush_origin, ROP4 rop4) {
  GrPaint paint{};
  paint.rop2 = R2_NOP;
  const GrBrush* device_brush = nullptr;
  if (brush) {
    device_brush = GrGetBrush(pdev, target, brush, brush_origin);
    if (device_brush && !GrSetBrush(pdev, *device_brush)) return 0;
  }
  paint.color1 = device_brush ? device_brush->color1 : kWhite;
  paint.color2 = device_brush ? device_brush->color2 : kWhite;
  paint.mode = HighRop(rop4) == kRopDest ? kTransparent : kOpaque;
  if (!GrSetBackMode(pdev, static_cast<uint8_t>(paint.mode)) || !GrSetRop(pdev, LowRop(rop4)))
    return 0;
  GrSwapPaintColors(&paint);
  paint.colorSpace = kImageColorSpace;
  paint.hostIcm = HostIcm(brush);
  return GrSetColors(pdev, paint) && GrSetClip(pdev, clip) >= 0;
}

// A brush drawn through a mask without a source (what the engine hands over for drawing the
// driver declined): the mask whitens the pixels to draw, then the brush, drawn by the engine on
// white, is ANDed onto them.
int GrMaskedFill(GrPdev* pdev, SURFOBJ* mask, POINTL* mask_point, CLIPOBJ* clip,
                 RECTL* target_rect, BRUSHOBJ* brush, POINTL* brush_origin) {
  if (GrSetClip(pdev, clip) < 0) return 0;
  return GrMaskedBrushToImage(pdev, mask, mask_point, target_rect, brush, brush_origin);
}

// A fill without a source: the brush (black or white for the printer's two constants) in a
// rectangle command.
int GrFillWithBrush(GrPdev* pdev, SURFOBJ* target, CLIPOBJ* clip, RECTL* target_rect,
                    BRUSHOBJ* brush, POINTL* brush_origin, ROP4 rop4) {
  const uint8_t low = LowRop(rop4);
  const GrBrush* device_brush;
  // Black and white, and an inversion without a brush, use the PDEV's solid brush; the printer
  // draws black with ROP 0xFF and white with 0x00 (GrRop2ToRop3).
  if (low == 0x00 || low == 0xFF || (low == kRopDestInvert && !brush)) {
    GrBrush& solid = pdev->solidBrush;
    solid.kind = kGrBrushSolid;
    solid.originX = solid.originY = 0;
    solid.color1 = low == 0x00 ? 0 : kWhite;
    solid.color2 = kWhite;
    device_brush = &solid;
  } else {
    device_brush = GrGetBrush(pdev, target, brush, brush_origin);
  }
  if (!device_brush || !GrSetBrush(pdev, *device_brush)) return 0;
  GrPaint paint{};
  GrSetMix(pdev, GrRop4ToMix(rop4), &paint, 0);
  paint.color1 = device_brush->color1;
  paint.color2 = device_brush->color2;
  GrSwapPaintColors(&paint);
  paint.hostIcm = HostIcm(brush);
  if (!GrSetColors(pdev, paint) || !GrSetBackMode(pdev, static_cast<uint8_t>(paint.mode)) ||
      !GrSetRop(pdev, GrRop2ToRop3(GrRop3ToRop2(low))) || GrSetClip(pdev, clip) < 0)
    return 0;
  return GrEncodeRect(&pdev->writer, *target_rect, *target_rect, 1) ? 1 : 0;
}

}  // namespace

uint8_t GrRop3OfRop(uint32_t rop) { return static_cast<uint8_t>(rop >> 16); }

uint8_t GrRop3ToRop2(uint8_t rop3) {
  const uint8_t* at = std::find(std::begin(kBrushOnlyRops), std::end(kBrushOnlyRops), rop3);
  return at == std::end(kBrushOnlyRops) ? 0 : static_cast<uint8_t>(at - kBrushOnlyRops + 1);
}

MIX GrRop4ToMix(ROP4 rop4) {
  return MIX{GrRop3ToRop2(HighRop(rop4))} << 8 | GrRop3ToRop2(LowRop(rop4));
}

int GrHasAlpha(const SURFOBJ* so) {
  if (!so || so->iBitmapFormat != BMF_32BPP || !so->pvBits) return 0;
  const auto* bytes = static_cast<const uint8_t*>(so->pvBits);
  for (ULONG i = 3; i < so->cjBits; i += 4)
    if (bytes[i] != 0xFF) return 1;
  return 0;
}

BOOL DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
               RECTL* target_rect, POINTL* source_point, POINTL* mask_point, BRUSHOBJ* brush,
               POINTL* brush_origin, ROP4 rop4) {
  BOOL answer;
  GrPdev* pdev = BlitEntry(target, &answer);
  if (!pdev) return answer;
  if (pdev->rasterMode)
    return EngBitBlt(target, source, mask, clip, xlate, target_rect, source_point, mask_point,
                     brush, brush_origin, rop4);
  if (rop4 == kGrRop4Nop) return TRUE;
  if (!target_rect) return FALSE;
  const uint8_t low = LowRop(rop4);
  if (source && low != 0x00 && low != 0xFF) {
    if (!SendImageState(pdev, target, clip, brush, brush_origin, rop4)) return FALSE;
    return GrBitBltToImage(pdev, xlate, source, target_rect, source_point, mask, mask_point,
                           rop4)
               ? TRUE
               : FALSE;
  }
  // High byte 0xAA: the page stays where the mask is 0.
  if (!source && mask && HighRop(rop4) == kRopDest)
    return GrMaskedFill(pdev, mask, mask_point, clip, target_rect, brush, brush_origin) ? TRUE
                                                                                          : FALSE;
  return GrFillWithBrush(pdev, target, clip, target_rect, brush, brush_origin, rop4) ? TRUE
                                                                                      : FALSE;
}

BOOL DrvStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                   XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* halftone_origin,
                   RECTL* target_rect, RECTL* source_rect, POINTL* mask_point, ULONG mode) {
  BOOL answer;
  GrPdev* pdev = BlitEntry(target, &answer);
  if (!pdev) return answer;
  if (pdev->rasterMode)
    return EngStretchBlt(target, source, mask, clip, xlate, adjustment, halftone_origin,
                         target_rect, source_rect, mask_point, GrIsMonoJob(pdev) ? HALFTONE : mode);
  if (!source || source->iType != STYPE_BITMAP) return FALSE;
  if (pdev->monoDeviceSurfaceSwitch && GrIsMonoJob(pdev)) {
    COLORADJUSTMENT fixed = kFixedAdjustment;
    return EngStretchBlt(target, source, mask, clip, xlate, adjustment ? adjustment : &fixed,
                         halftone_origin, target_rect, source_rect, mask_point, HALFTONE);
  }
  if (GrSetClip(pdev, clip) < 0 || !GrSetRop(pdev, kGrRopSrcCopy)) return FALSE;
  return GrStretchToImage(pdev, xlate, source, adjustment, halftone_origin, target_rect,
                          source_rect)
             ? TRUE
             : FALSE;
}

BOOL DrvStretchBltROP(SURFOBJ* target, SURFOBJ* source, SURFOBJ*, CLIPOBJ* clip,
                      XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* halftone_origin,
                      RECTL* target_rect, RECTL* source_rect, POINTL*, ULONG, BRUSHOBJ* brush,
                      DWORD rop4) {
  BOOL answer;
  GrPdev* pdev = BlitEntry(target, &answer);
  if (!pdev) return answer;
  if (!source || source->iType != STYPE_BITMAP) return FALSE;
  // The halftone origin is the brush origin here.
  if (!SendImageState(pdev, target, clip, brush, halftone_origin, rop4)) return FALSE;
  return GrStretchToImage(pdev, xlate, source, adjustment, halftone_origin, target_rect,
                          source_rect)
             ? TRUE
             : FALSE;
}

BOOL DrvCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                 RECTL* target_rect, POINTL* source_point) {
  if (source) {
    // A read-back from the device surface: the driver keeps no pixels, so the engine gets
    // white.
    if (source->iType != STYPE_BITMAP) return EngEraseSurface(target, target_rect, 0xFFFFFFFF);
    // The types are checked before the PDEV: a copy to anything but the device surface is not
    // the driver's.
    if (!target || target->iType != STYPE_DEVICE) return FALSE;
  }
  BOOL answer;
  GrPdev* pdev = BlitEntry(target, &answer);
  if (!pdev) return answer;
  if (!source) return FALSE;
  // A bitmap with alpha is ANDed onto the page instead of copied.
  if (!GrSetRop(pdev, GrHasAlpha(source) ? kGrRopSrcAnd : kGrRopSrcCopy) ||
      GrSetClip(pdev, clip) < 0)
    return FALSE;
  return GrCopyToImage(pdev, xlate, source, source_point, target_rect) ? TRUE : FALSE;
}
