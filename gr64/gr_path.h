// Path hooks: stroking and filling of paths as printer commands.
#pragma once

#include <cstdint>

#include "vxp/gdi.h"

// The last line attributes sent: valid flag first.
struct GrPenState {
  uint32_t valid;
  uint32_t width;
  uint32_t color;
  uint32_t endCap;
  uint32_t join;
  uint32_t style;
};

BOOL DrvStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                   BRUSHOBJ* brush, POINTL* brush_origin, LINEATTRS* line, MIX mix);
BOOL DrvFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                 POINTL* brush_origin, MIX mix, FLONG options);
BOOL DrvStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                          BRUSHOBJ* stroke_brush, LINEATTRS* line, BRUSHOBJ* fill_brush,
                          POINTL* brush_origin, MIX fill_mix, FLONG options);
