// The PDEV's drawing state: the clip cache lives in the PDEV's pool.
#include "gr64/gr_state.h"

#include <cstring>

#include "gr64/gr_pdev.h"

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

int GrSetRop(GrPdev*, uint8_t) { return 0; }
int GrSetBackMode(GrPdev*, uint8_t) { return 0; }
int GrSetBrush(GrPdev*, const GrBrush&) { return 0; }
int GrSetColors(GrPdev*, const GrPaint&) { return 0; }
int GrSetClip(GrPdev*, CLIPOBJ*) { return -1; }
GrBrush* GrGetBrush(GrPdev*, SURFOBJ*, BRUSHOBJ*, POINTL*) { return nullptr; }
int GrSetMix(GrPdev*, MIX, GrPaint*, int) { return 1; }
void GrSwapPaintColors(GrPaint*) {}
uint32_t GrSwapRedBlue(uint32_t color) { return color; }
uint32_t GrXformScale(XFORMOBJ*) { return 0xFFFFFFFF; }
void GrClipCacheInvalidate(GrPdev*) {}
const GrClipCache* GrClipCacheLookup(GrPdev*, ULONG, ULONG, const RECTL*) { return nullptr; }
void GrClipCacheStore(GrPdev*, ULONG, uint32_t, ULONG, const RECTL*) {}
