// The PDEV's drawing state: what was last sent to the printer on this page (clip, raster
// operation, background mode, brush, colours), so a command goes out only when its value
// changes, and the small routines that prepare those values for the drawing hooks. The state is
// forgotten at every page start (GrForgetPageState); a command-buffer flush keeps it. A value is
// stored only once its command is in the buffer, so a failed send is tried again next time.
#include "gr64/gr_state.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gr64/gr_encode.h"
#include "gr64/gr_path.h"
#include "gr64/gr_pdev.h"
#include "vxp/eng.h"

namespace {

constexpr uint32_t kClipKindNone = 0;
constexpr uint32_t kClipKindRect = 1;
constexpr uint32_t kClipKindPath = 3;
constexpr uint32_t kClipInForce = 1;  // the cached value of a clip that was sent
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kPatternColor = 0xFFFFFFFF;  // iSolidColor of a pattern brush
constexpr int kBrushOriginModulo = 256;

bool SameRect(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A one-byte state (ROP, background mode): sent when not valid or different, stored once sent.
int SetByteState(GrJobWriter* w, int16_t& valid, uint8_t& stored, uint8_t value,
                 uint8_t* (*encode)(GrJobWriter*, uint8_t)) {
  if (valid && stored == value) return 1;
  if (!encode(w, value)) return 0;
  stored = value;
  valid = 1;
  return 1;
}

}  // namespace

GrClipCache* GrClipCacheCreate(GrPdev* pdev) {
  auto* cache = static_cast<GrClipCache*>(GrPoolAlloc(pdev->pool, sizeof(GrClipCache)));
  if (cache) std::memset(cache, 0, sizeof *cache);  // invalid: the first clip is always sent
  return cache;
}

void GrClipCacheFree(GrPdev* pdev) {
  if (!pdev->clipCache) return;
  GrPoolFree(pdev->pool, pdev->clipCache);
  pdev->clipCache = nullptr;
}

void GrClipCacheInvalidate(GrPdev* pdev) {
  // Only the valid flag: the recorded kind says what the printer still has in force.
  if (pdev && pdev->clipCache) pdev->clipCache->valid = 0;
}

const GrClipCache* GrClipCacheLookup(GrPdev* pdev, ULONG kind, ULONG clip_id, const RECTL* bounds) {
  const GrClipCache* c = pdev ? pdev->clipCache : nullptr;
  if (!c || !c->valid || c->kind != kind) return nullptr;
  if (kind == kClipKindRect) return bounds && SameRect(c->bounds, *bounds) ? c : nullptr;
  return c->clipId == clip_id ? c : nullptr;
}

void GrClipCacheStore(GrPdev* pdev, ULONG clip_id, uint32_t value, ULONG kind,
                      const RECTL* bounds) {
  GrClipCache* c = pdev ? pdev->clipCache : nullptr;
  if (!c) return;
  c->clipId = clip_id;
  c->value = value;
  c->kind = kind;
  c->bounds = bounds ? *bounds : RECTL{};
  c->valid = 1;
}

int GrSetRop(GrPdev* pdev, uint8_t rop3) {
  if (!pdev) return 0;
  GrDrawState& s = pdev->drawState;
  // Compared as given: 0xF0 and 0xCC are two states, though both go out as 0xCC.
  return SetByteState(&pdev->writer, s.ropValid, s.rop, rop3, GrEncodeRop);
}

int GrSetBackMode(GrPdev* pdev, uint8_t mode) {
  if (!pdev) return 0;
  GrDrawState& s = pdev->drawState;
  return SetByteState(&pdev->writer, s.backValid, s.backMode, mode, GrEncodeBackMode);
}

int GrSetColors(GrPdev* pdev, const GrPaint& paint) {
  if (!pdev) return 0;
  GrDrawState& s = pdev->drawState;
  // The host-ICM flag alone does not resend; the background is compared even when mode 1 does
  // not send it. The printer has always been driven this way.
  if (s.colorsValid && s.colorSpace == paint.colorSpace && s.mode == paint.mode &&
      s.thirdColor == paint.thirdColor && s.color2 == paint.color2 && s.color1 == paint.color1 &&
      (!paint.thirdColor || s.color3 == paint.color3))
    return 1;
  if (!GrEncodeColors(&pdev->writer, paint)) return 0;
  s.mode = paint.mode;
  s.thirdColor = paint.thirdColor;
  s.color2 = paint.color2;
  s.color1 = paint.color1;
  s.color3 = paint.color3;
  s.colorSpace = paint.colorSpace;
  s.hostIcm = paint.hostIcm;
  s.colorsValid = 1;
  return 1;
}

int GrSetBrush(GrPdev* pdev, const GrBrush& brush) {
  if (!pdev) return 0;
  GrDrawState& s = pdev->drawState;
  GrJobWriter* w = &pdev->writer;
  if (!s.brushValid) {
    if (!GrEncodeBrush(w, brush)) return 0;
    s.brushKind = static_cast<int16_t>(brush.kind);
    GrEncodeBrushOrigin(w, brush);
    s.brushOriginX = brush.originX;
    s.brushOriginY = brush.originY;
    s.brushValid = 1;
    return 1;
  }
  // A solid brush's colour travels in the colour record: a solid brush is sent again only to
  // replace a pattern; a pattern is sent on every call.
  if (brush.kind != 0 || s.brushKind != 0) {
    if (!GrEncodeBrush(w, brush)) return 0;
    s.brushKind = static_cast<int16_t>(brush.kind);
  }
  if (s.brushOriginX != brush.originX || s.brushOriginY != brush.originY) {
    if (!GrEncodeBrushOrigin(w, brush)) return 0;
    s.brushOriginX = brush.originX;
    s.brushOriginY = brush.originY;
  }
  return 1;
}

int GrSetClip(GrPdev* pdev, CLIPOBJ* clip) {
  if (!pdev) return -1;
  GrJobWriter* w = &pdev->writer;
  if (clip && clip->iDComplexity == DC_RECT) {
    if (const GrClipCache* hit =
            GrClipCacheLookup(pdev, kClipKindRect, clip->iUniq, &clip->rclBounds))
      return static_cast<int>(hit->value);
    // A clip that did not reach the printer fails the call: drawing on unclipped would put
    // ink where the application asked for none.
    if (!GrEncodeClipRect(w, clip->rclBounds)) return -1;
    GrClipCacheStore(pdev, clip->iUniq, kClipInForce, kClipKindRect, &clip->rclBounds);
    return kClipInForce;
  }
  if (clip && clip->iDComplexity == DC_COMPLEX) {
    // Clip id 0 marks a region the engine does not keep: it is always sent.
    if (clip->iUniq != 0) {
      if (const GrClipCache* hit = GrClipCacheLookup(pdev, kClipKindPath, clip->iUniq, nullptr))
        return static_cast<int>(hit->value);
    }
    PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
    if (!path) return -1;
    const bool sent = GrSendPath(pdev, path, kGrPathClip) != nullptr;
    EngDeletePath(path);
    if (!sent) return -1;
    GrClipCacheStore(pdev, clip->iUniq, kClipInForce, kClipKindPath, &clip->rclBounds);
    return kClipInForce;
  }
  // No clip wanted. The recorded kind is read even when the cache was invalidated at the page
  // start, so a page that follows a clipped one starts with a reset. Without a cache nothing is
  // known of the printer's clip: reset every time.
  GrClipCache* c = pdev->clipCache;
  const bool other_complexity = clip && clip->iDComplexity != DC_TRIVIAL;
  if (other_complexity || !c || c->kind != kClipKindNone) {
    if (!GrEncodeClipReset(w)) return -1;
    if (c) c->kind = kClipKindNone;
  }
  return 0;
}

GrBrush* GrGetBrush(GrPdev* pdev, SURFOBJ* /*surface*/, BRUSHOBJ* bo, POINTL* origin) {
  if (!pdev || !bo) return nullptr;
  GrBrush* brush;
  if (bo->iSolidColor == kPatternColor) {
    brush = static_cast<GrBrush*>(BRUSHOBJ_pvGetRbrush(bo));
    if (!brush) return nullptr;
    // Truncating remainder: a negative origin keeps its sign. The printer tiles from the page
    // origin anyway; the value only decides whether the origin changed.
    brush->originX = static_cast<int16_t>(origin ? origin->x % kBrushOriginModulo : 0);
    brush->originY = static_cast<int16_t>(origin ? origin->y % kBrushOriginModulo : 0);
  } else {
    brush = &pdev->solidBrush;
    brush->kind = kGrBrushSolid;
    brush->originX = 0;
    brush->originY = 0;
    brush->color1 = bo->iSolidColor;
    brush->color2 = kWhite;
  }
  brush->hostIcm = (bo->flColorType & BR_HOST_ICM) ? 1 : 0;
  return brush;
}

int GrSetMix(GrPdev* /*pdev*/, MIX mix, GrPaint* paint, int third_color_switch) {
  if (!paint) return 0;
  paint->rop2 = static_cast<int16_t>(mix & 0xFF);
  // The high byte is the background ROP2: leaving the background alone is a transparent one.
  paint->mode = ((mix >> 8) & 0xFF) == R2_NOP ? 1 : 2;
  paint->thirdColor = third_color_switch == 1 ? 1 : 0;
  return 1;
}

uint32_t GrSwapRedBlue(uint32_t color) {
  return (color & 0xFF00FF00u) | ((color & 0xFFu) << 16) | ((color >> 16) & 0xFFu);
}

void GrSwapPaintColors(GrPaint* paint) {
  if (!paint) return;
  paint->color1 = GrSwapRedBlue(paint->color1);
  paint->color2 = GrSwapRedBlue(paint->color2);
  if (paint->color3 != 0) paint->color3 = GrSwapRedBlue(paint->color3);
}

int32_t GrTruncToInt32(float value) {
  if (std::isnan(value)) return 0;
  // Out-of-range float to integer conversion is undefined: clamp first.
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483647.0f) return -INT32_MAX;
  return static_cast<int32_t>(value);
}

uint32_t GrXformScale(XFORMOBJ* xform) {
  XFORML m{};
  if (XFORMOBJ_iGetXform(xform, &m) == DDI_ERROR) return 0xFFFFFFFF;
  const int64_t x = std::llabs(GrTruncToInt32(m.eM11 * 256.0f));
  const int64_t y = std::llabs(GrTruncToInt32(m.eM22 * 256.0f));
  return static_cast<uint32_t>((x + y) / 2);
}
