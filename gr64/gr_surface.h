// The drawing surface of a PDEV: a device surface in vector mode, a band bitmap in raster mode.
#pragma once

#include <cstdint>

#include "vxp/gdi.h"

struct GrPdev;

// Drawing the driver takes over: a band bitmap hooks the image and text calls only, a device
// surface also paths and copies (plus HOOK_STRETCHBLTROP unless the settings turn it off).
constexpr FLONG kGrRasterHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT;
constexpr FLONG kGrVectorHooks = kGrRasterHooks | HOOK_STROKEPATH | HOOK_FILLPATH |
                                 HOOK_STROKEANDFILLPATH | HOOK_COPYBITS;
// A band holds this many bytes of 1-bit rows, rounded to a step of 32 rows and one step more.
constexpr uint32_t kGrBandBudget = 307200;
constexpr int32_t kGrBandStep = 32;
constexpr int32_t kGrNoBand = -1;  // both coordinates of the band origin after the last band
constexpr uint64_t kGrMaxBandBytes = 64ull << 20;

HSURF DrvEnableSurface(DHPDEV pdev);
void DrvDisableSurface(DHPDEV pdev);
BOOL DrvStartBanding(SURFOBJ* surface, POINTL* origin);
BOOL DrvNextBand(SURFOBJ* surface, POINTL* origin);

// The band bitmap of a page `width` pixels wide and `length` high.
struct GrBandSize {
  uint32_t monoRowBytes;  // bytes of one 1-bit row, rounded up to 4
  int32_t height;         // rows of a band; 0 when the page cannot be banded
  int32_t stride;         // bytes of one row in the band's format, rounded up to 4
  uint64_t bytes;         // stride * height
};
GrBandSize GrBandGeometry(int32_t width, int32_t length, ULONG format);
// BMF_1BPP for a monochrome job on a monochrome colour process, else BMF_24BPP.
ULONG GrBandFormat(const GrPdev* pdev);
