// Surface and band hooks: the device surface of a vector page, or the band bitmap the engine
// draws a raster page into, one band at a time, each finished band shipped as an image command.
// Owns pdev->surface and the band origin and count. Never requests or sends a band wholly below
// the page, and never loses a band silently: a band that cannot be sent fails the page.
#include "gr64/gr_surface.h"

#include <cstring>

#include "gr64/gr_document.h"
#include "gr64/gr_image.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_state.h"
#include "vxp/eng.h"
#include "vxp/errors.h"

namespace {

constexpr uint8_t kRopSourceCopy = 0xCC;

// White: the engine draws on a blank band, and rows it never touches go out white.
void WhitenBand(SURFOBJ* band) {
  if (band->pvBits && band->cjBits) std::memset(band->pvBits, 0xFF, band->cjBits);
}

// The PDEV of a band hook, or null with ERROR_INVALID_PARAMETER: the engine always passes the
// origin to fill, but a null one is refused rather than written through.
GrPdev* BandPdev(SURFOBJ* surface, POINTL* origin) {
  GrPdev* pdev = GrCheckedSurfacePdev(surface);
  if (pdev && !origin) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return pdev;
}

void StoreOrigin(GrPdev* pdev, POINTL* origin, LONG x, LONG y) {
  pdev->bandOrigin[0] = x;
  pdev->bandOrigin[1] = y;
  origin->x = x;
  origin->y = y;
}

HSURF MakeBandBitmap(GrPdev* pdev) {
  const ULONG format = GrBandFormat(pdev);
  const GrBandSize band = GrBandGeometry(pdev->bandPageSize[0], pdev->bandPageSize[1], format);
  if (band.height <= 0) return nullptr;
  auto surface = reinterpret_cast<HSURF>(EngCreateBitmap(
      SIZEL{pdev->bandPageSize[0], band.height}, band.stride, format, BMF_TOPDOWN, nullptr));
  if (!surface) return nullptr;
  // The engine routes a page to the bands by this mark: a surface without it is no band bitmap.
  if (!EngMarkBandingSurface(surface)) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  return surface;
}

HSURF MakeDeviceSurface(GrPdev* pdev) {
  const ULONG format =
      pdev->monoDeviceSurfaceSwitch != 0 && GrIsMonoJob(pdev) ? BMF_1BPP : BMF_24BPP;
  return EngCreateDeviceSurface(static_cast<DHSURF>(pdev),
                                SIZEL{pdev->printableDots[0], pdev->printableDots[1]}, format);
}

}  // namespace

ULONG GrBandFormat(const GrPdev* pdev) { return GrIsMonoJob(pdev) ? BMF_1BPP : BMF_24BPP; }

GrBandSize GrBandGeometry(int32_t width, int32_t length, ULONG format) {
  GrBandSize band{};
  if (width <= 0 || length <= 0) return band;
  const uint64_t bits = format == BMF_1BPP ? 1 : 24;
  const uint64_t mono_row = (static_cast<uint64_t>(width) + 31) / 32 * 4;
  const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 7) / 8 + 3) & ~uint64_t{3};
  // INTENDED: the budget counts 1-bit rows also for a 24-bit band, and the height is one step
  // above it.
  uint64_t height = kGrBandBudget / mono_row / kGrBandStep * kGrBandStep + kGrBandStep;
  if (height > static_cast<uint64_t>(length)) height = static_cast<uint64_t>(length);
  if (stride * height > kGrMaxBandBytes) return band;
  band.monoRowBytes = static_cast<uint32_t>(mono_row);
  band.height = static_cast<int32_t>(height);
  band.stride = static_cast<int32_t>(stride);
  band.bytes = stride * height;
  return band;
}

HSURF DrvEnableSurface(DHPDEV dhpdev) {
  GrPdev* pdev = GrCheckedPdev(dhpdev);
  if (!pdev) return nullptr;
  FLONG hooks = kGrRasterHooks;
  HSURF surface = nullptr;
  if (pdev->rasterMode != 0) {
    surface = MakeBandBitmap(pdev);
  } else {
    surface = MakeDeviceSurface(pdev);
    hooks = kGrVectorHooks | (pdev->noStretchBltRopSwitch == 0 ? HOOK_STRETCHBLTROP : 0);
  }
  if (!surface) return nullptr;
  if (!EngAssociateSurface(surface, pdev->engineDevice, hooks)) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  pdev->surface = surface;
  return surface;
}

void DrvDisableSurface(DHPDEV dhpdev) {
  // The engine's teardown: an invalid PDEV is refused without an error.
  auto* pdev = static_cast<GrPdev*>(dhpdev);
  if (!GrIsValidPdev(pdev)) return;
  if (pdev->surface) EngDeleteSurface(pdev->surface);
  pdev->surface = nullptr;
}

BOOL DrvStartBanding(SURFOBJ* surface, POINTL* origin) {
  GrPdev* pdev = BandPdev(surface, origin);
  if (!pdev) return FALSE;
  if (pdev->emfSpoolSwitch != 0 && pdev->startPageCalled == 0) {
    if (!DrvStartPage(surface)) return FALSE;
    // INTENDED: cleared again, so the next banded page starts itself as well.
    pdev->startPageCalled = 0;
  }
  StoreOrigin(pdev, origin, 0, 0);
  pdev->bandCount = 0;
  if (GrSetClip(pdev, nullptr) == -1 || !GrSetRop(pdev, kRopSourceCopy)) return FALSE;
  WhitenBand(surface);
  return TRUE;
}

BOOL DrvNextBand(SURFOBJ* surface, POINTL* origin) {
  GrPdev* pdev = BandPdev(surface, origin);
  if (!pdev) return FALSE;
  pdev->bandCount += 1;
  const LONG x = pdev->bandOrigin[0], y = pdev->bandOrigin[1];
  const int64_t bottom = static_cast<int64_t>(y) + surface->sizlBitmap.cy;
  RECTL band{x, y, static_cast<LONG>(static_cast<int64_t>(x) + surface->sizlBitmap.cx),
             static_cast<LONG>(bottom)};
  // The band that reaches the page's bottom is the last, so none wholly below the page is ever
  // asked for; a stale origin already below it ships nothing and ends the page.
  const bool last = bottom >= pdev->bandPageSize[1];
  if (y < pdev->bandPageSize[1]) {
    POINTL page_origin{x, y};
    if (!GrCopyToImage(pdev, nullptr, surface, &page_origin, &band)) {
      // The page would be short of a band: fail it rather than print it so.
      StoreOrigin(pdev, origin, kGrNoBand, kGrNoBand);
      return FALSE;
    }
  }
  WhitenBand(surface);
  if (last) {
    StoreOrigin(pdev, origin, kGrNoBand, kGrNoBand);
    return DrvSendPage(surface);
  }
  StoreOrigin(pdev, origin, x, static_cast<LONG>(bottom));
  return TRUE;
}
