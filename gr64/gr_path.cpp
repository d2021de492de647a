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

BOOL GrStrokePath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX) {
  return FALSE;
}
BOOL GrFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) { return FALSE; }
int GrFillThenStroke(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                     POINTL*, MIX, FLONG) {
  return 0;
}
uint8_t* GrSendPath(GrPdev*, PATHOBJ*, uint8_t) { return nullptr; }
uint8_t* GrSendSubpaths(GrPdev*, PATHOBJ*, uint8_t) { return nullptr; }
uint8_t* GrReservePath(GrPdev*, ULONG, uint32_t*) { return nullptr; }
uint8_t* GrPathFirstSubpath(uint8_t* header) { return header + kGrPathHeaderBytes; }
uint8_t* GrPutLinePoints(GrPdev*, uint8_t*, const PATHDATA&, int, int, int32_t, int32_t,
                         uint8_t*) {
  return nullptr;
}
uint8_t* GrPutBezierPoints(GrPdev*, uint8_t*, const PATHDATA&, int, int32_t, int32_t, uint8_t*) {
  return nullptr;
}
uint32_t GrPathRecords(GrPdev*, PATHOBJ*, int*, uint8_t*, int32_t, int32_t, uint32_t) { return 0; }
uint8_t* GrAllocPathBuffer(GrPdev*, ULONG, uint32_t*) { return nullptr; }
