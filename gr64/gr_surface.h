// The drawing surface of a PDEV: a device surface in vector mode, a band bitmap in raster mode.
#pragma once

#include "vxp/gdi.h"

HSURF DrvEnableSurface(DHPDEV pdev);
void DrvDisableSurface(DHPDEV pdev);
BOOL DrvStartBanding(SURFOBJ* surface, POINTL* origin);
BOOL DrvNextBand(SURFOBJ* surface, POINTL* origin);
