// Paper limits of the printer's page memory: the dot limits of the source and destination
// paper, the scaled and poster sizes, and the resolution the printer is forced down to when the
// page does not fit at the chosen one.
#pragma once

#include <cstdint>

struct DriverContext;

constexpr int64_t kCapDotLimit = 30708;      // page memory limit when sharing the load
constexpr int64_t kCapWideDotLimit = 32124;  // page memory limit of one engine
constexpr uint16_t kCapForcedResolution = 600;

// 1 unless the destination paper width or length in dots is above the plain limit.
int32_t CapIsDstPaperInLimit(DriverContext* ctx);
// 1 unless either destination dimension is above the wide limit.
int32_t CapIsDstPaperInWideLimit(DriverContext* ctx);
// 1 unless either source dimension is above the wide limit.
int32_t CapIsSrcPaperInWideLimit(DriverContext* ctx);
// 1 when the source paper, scaled or enlarged into a poster, stays within the plain limit.
int32_t CapIsScaledSrcPaperInLimit(DriverContext* ctx);

// The resolution the page must be printed at: 0 when it fits as set, else 600 (or the
// administrator's locked resolution when that is lower). Selector 0 works on dmPrintQuality,
// any other on vdmDstResolutionW. Under a resolution lock the target is first set to the
// locked value and the result compares against the value before: mode 0 answers 0 when equal,
// mode 1 when not above. Writes the target, its mirrored resolution items and the geometry.
uint16_t CapComputeForcedResolution(DriverContext* ctx, int32_t selector, int32_t mode);
uint16_t CapGetForcedResolution(DriverContext* ctx, int32_t selector);     // mode 0
uint16_t CapGetForcedResolutionMin(DriverContext* ctx, int32_t selector);  // mode 1
