// Path hooks. Will send paths as printer commands; until then every path is refused, so the
// engine draws it. One worker makes the check for all three.
#include "gr64/gr_path.h"

#include "gr64/gr_pdev.h"
#include "vxp/errors.h"

namespace {

BOOL PathWorker(SURFOBJ* surface) {
  if (!GrCheckedSurfacePdev(surface)) return static_cast<BOOL>(DDI_ERROR);
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

}  // namespace

BOOL DrvStrokePath(SURFOBJ* surface, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*,
                   LINEATTRS*, MIX) {
  return PathWorker(surface);
}

BOOL DrvFillPath(SURFOBJ* surface, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
  return PathWorker(surface);
}

BOOL DrvStrokeAndFillPath(SURFOBJ* surface, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*,
                          LINEATTRS*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
  return PathWorker(surface);
}
