// Brush realisation and colour transforms. Will realise brushes as printer patterns and keep
// the ICM transform; until then the engine realises brushes and no transform is made.
#include "gr64/gr_brush.h"

#include "gr64/gr_pdev.h"
#include "vxp/errors.h"

BOOL DrvRealizeBrush(BRUSHOBJ*, SURFOBJ* target, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
  if (GrCheckedSurfacePdev(target)) SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

// The engine halftones every colour; reads no PDEV, so there is nothing to check.
ULONG DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG*) { return DCR_HALFTONE; }

HANDLE DrvIcmCreateColorTransform(DHPDEV dhpdev, LOGCOLORSPACEW*, PVOID, ULONG, PVOID, ULONG,
                                  PVOID, ULONG, DWORD) {
  if (GrCheckedPdev(dhpdev)) SetLastError(ERROR_NOT_SUPPORTED);
  return nullptr;
}

BOOL DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE) {
  if (GrCheckedPdev(dhpdev)) SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

void GrReleaseColorTransform(GrPdev*) {}

int GrStretchPatternToBrush(GrPdev*, SURFOBJ*, XLATEOBJ*, uint8_t*) { return 0; }

int GrIsTwoColourPattern(const SURFOBJ*, uint32_t*) { return 0; }
