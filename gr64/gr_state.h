// Drawing state the PDEV keeps between calls: the clip cache, the solid brush and the last
// drawing attributes sent to the printer, so unchanged attributes are not sent again.
#pragma once

#include <cstdint>

#include "vxp/gdi.h"

struct GrPdev;

// The last clip sent: valid flag first; the clip object's id, its value and kind and bounds.
struct GrClipCache {
  uint32_t valid;
  ULONG clipId;
  uint32_t value;
  uint32_t kind;
  RECTL bounds;
};

// The brush the driver realises for solid fills.
struct GrBrush {
  uint32_t valid;
  uint32_t style;
  uint32_t color;
  uint32_t hatch;
};

// The last ROP, background mode, brush and colours sent.
struct GrDrawState {
  uint32_t valid;
  uint32_t rop;
  uint32_t backgroundMode;
  uint32_t brushId;
  uint32_t foreColor;
  uint32_t backColor;
};

GrClipCache* GrClipCacheCreate(GrPdev* pdev);  // a pool block, invalid; null when out of memory
void GrClipCacheFree(GrPdev* pdev);            // returns the cache to the pool
