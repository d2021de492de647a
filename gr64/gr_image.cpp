// Image writers. Not built yet: every writer refuses, so the hooks that call them fail.
#include "gr64/gr_image.h"

SURFOBJ* GrCreateTempBitmap(GrPdev*, HSURF* out_handle, LONG, LONG, ULONG) {
  if (out_handle) *out_handle = nullptr;
  return nullptr;
}

void GrReleaseTempBitmap(SURFOBJ*, HSURF) {}

LONG GrBitmapStride(ULONG, LONG) { return 0; }

int GrStretchToImage(GrPdev*, XLATEOBJ*, SURFOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*) {
  return 0;
}

int GrCopyToImage(GrPdev*, XLATEOBJ*, SURFOBJ*, POINTL*, RECTL*) { return 0; }

int GrBitBltToImage(GrPdev*, XLATEOBJ*, SURFOBJ*, RECTL*, POINTL*, SURFOBJ*, POINTL*, ROP4) {
  return 0;
}

uint8_t* GrEncodeImagePlain(GrJobWriter*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                            uint32_t, uint32_t, uint32_t, const uint8_t*, const uint8_t*, bool,
                            int32_t) {
  return nullptr;
}

uint8_t* GrEncodeImagePart(GrPdev*, SURFOBJ*, POINTL*, RECTL*) { return nullptr; }

uint8_t* GrSendImageRows(GrPdev*, SURFOBJ*, RECTL*, RECTL*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                         int) {
  return nullptr;
}

uint32_t GrImageFormatCode(ULONG) { return 0; }

ULONG GrTempFormat(ULONG) { return 0; }

int GrIsGreyPalette(const XLATEOBJ*, ULONG) { return 0; }

uint8_t* GrMakePalette(GrPdev*, const XLATEOBJ*, ULONG) { return nullptr; }

int GrSendImage(GrPdev*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t,
                uint32_t, const uint8_t*, const uint8_t*, bool, int32_t) {
  return 0;
}
