// Surface and band hooks. Will create the device surface or the band bitmap; until then no
// surface is made and a host stops before any document.
#include "gr64/gr_surface.h"

#include "gr64/gr_pdev.h"
#include "vxp/errors.h"

HSURF DrvEnableSurface(DHPDEV dhpdev) {
  if (GrCheckedPdev(dhpdev)) SetLastError(ERROR_NOT_SUPPORTED);
  return nullptr;
}

void DrvDisableSurface(DHPDEV dhpdev) {
  // The engine's teardown: an invalid PDEV is refused without an error.
  if (!GrIsValidPdev(static_cast<GrPdev*>(dhpdev))) return;
}

BOOL DrvStartBanding(SURFOBJ* surface, POINTL*) {
  if (GrCheckedSurfacePdev(surface)) SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

BOOL DrvNextBand(SURFOBJ* surface, POINTL*) {
  if (GrCheckedSurfacePdev(surface)) SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

GrBandSize GrBandGeometry(int32_t, int32_t, ULONG) { return GrBandSize{}; }

ULONG GrBandFormat(const GrPdev*) { return BMF_24BPP; }
