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
