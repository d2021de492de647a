// Image hooks. Will write images as printer commands; until then they refuse, so the engine
// draws them.
#include "gr64/gr_blit.h"

#include "gr64/gr_pdev.h"
#include "vxp/errors.h"

namespace {

BOOL NotYet(SURFOBJ* target) {
  if (GrCheckedSurfacePdev(target)) SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

}  // namespace

BOOL DrvBitBlt(SURFOBJ* target, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*,
               POINTL*, BRUSHOBJ*, POINTL*, ROP4) {
  return NotYet(target);
}

BOOL DrvCopyBits(SURFOBJ* target, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) {
  return NotYet(target);
}

BOOL DrvStretchBlt(SURFOBJ* target, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                   POINTL*, RECTL*, RECTL*, POINTL*, ULONG) {
  return NotYet(target);
}

BOOL DrvStretchBltROP(SURFOBJ* target, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*,
                      COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*, ULONG, BRUSHOBJ*,
                      DWORD) {
  return NotYet(target);
}

uint8_t GrRop3OfRop(uint32_t rop) { return static_cast<uint8_t>(rop >> 16); }

uint8_t GrRop3ToRop2(uint8_t) { return 0; }

MIX GrRop4ToMix(ROP4) { return 0; }

int GrHasAlpha(const SURFOBJ*) { return 0; }
