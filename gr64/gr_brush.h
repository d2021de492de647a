// Brushes and colour management.
#pragma once

#include <cstdint>

#include "vxp/gdi.h"

struct GrPdev;

// Every pattern the driver realises is a 32 x 32 printer pattern: 1-bit rows of 4 bytes (bit 7
// leftmost) or 24-bit rows of 96 bytes.
constexpr uint32_t kGrPatternSide = 32;
constexpr uint32_t kGrMonoPatternBytes = 128;
constexpr uint32_t kGrColourPatternBytes = 3072;
constexpr uint32_t kGrColourRowBytes = 96;

BOOL DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                     XLATEOBJ* xlate, ULONG hatch);
ULONG DrvDitherColor(DHPDEV pdev, ULONG mode, ULONG rgb, ULONG* dither);
// The transform from the logical colour space to the destination profile (the source and
// target profiles are not used); null when the profile or the transform cannot be made.
HANDLE DrvIcmCreateColorTransform(DHPDEV pdev, LOGCOLORSPACEW* color_space, PVOID source,
                                  ULONG source_size, PVOID dest_profile, ULONG dest_size,
                                  PVOID target, ULONG target_size, DWORD reserved);
BOOL DrvIcmDeleteColorTransform(DHPDEV pdev, HANDLE transform);

// Deletes the kept colour transform and closes the kept profile, each when present.
void GrReleaseColorTransform(GrPdev* pdev);
// Fills a 24-bit 32 x 32 pattern by scaling a pattern that is not 8 x 8; 1 when it did, 0 for
// an 8 x 8 pattern, no temporary bitmap or a failed stretch.
int GrStretchPatternToBrush(GrPdev* pdev, SURFOBJ* pattern, XLATEOBJ* xlate,
                            uint8_t out[kGrColourPatternBytes]);
// 1 when the 64 pixels of an 8 x 8 24-bit pattern hold at most two values (first pixel's value
// in colours[0], the other or 0 in colours[1]); 0 otherwise.
int GrIsTwoColourPattern(const SURFOBJ* pattern, uint32_t colours[2]);
