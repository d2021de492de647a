// Brushes and colour management.
#pragma once

#include "vxp/gdi.h"

BOOL DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                     XLATEOBJ* xlate, ULONG hatch);
ULONG DrvDitherColor(DHPDEV pdev, ULONG mode, ULONG rgb, ULONG* dither);
HANDLE DrvIcmCreateColorTransform(DHPDEV pdev, LOGCOLORSPACEW* color_space, PVOID source,
                                  ULONG source_size, PVOID target, ULONG target_size,
                                  PVOID proof, ULONG proof_size, DWORD reserved);
BOOL DrvIcmDeleteColorTransform(DHPDEV pdev, HANDLE transform);
