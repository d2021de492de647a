// Paper limits and the forced resolution. All products are taken in 64 bits: a scaled or
// poster size can exceed 32 bits in dots and must not wrap into a size that "fits".
#include "common/items/cap_paper_limits.h"

#include "common/base/context.h"
#include "common/items/cap_switches.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_paper_geometry.h"
#include "common/items/dm_propagate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/store/stg_admin_locks.h"
#include "ui64/engine/common/ui_services.h"

namespace {

uint64_t Get(DriverContext* ctx, uint32_t id) { return ItmGetValue(ctx, id, nullptr); }

bool Above(DriverContext* ctx, uint32_t width_id, uint32_t length_id, int64_t limit) {
  return static_cast<uint32_t>(Get(ctx, width_id)) > limit ||
         static_cast<uint32_t>(Get(ctx, length_id)) > limit;
}

constexpr uint8_t kScaleFit = 2;       // vdmScaleType: fit to the paper, no scale factors
constexpr uint8_t kNupPoster = 9;      // vdmNUPPOSTKind
constexpr uint16_t kPosterBase = 0x8000;  // vdmNUPType above it: poster of n sheets
constexpr int16_t kSameAsDocument = 1024;

}  // namespace

int32_t CapIsDstPaperInLimit(DriverContext* ctx) {
  if (!ctx) return 0;
  return !Above(ctx, kItmId_vdmDstPaperWidthDot, kItmId_vdmDstPaperLengthDot, kCapDotLimit);
}

int32_t CapIsDstPaperInWideLimit(DriverContext* ctx) {
  if (!ctx) return 0;
  return !Above(ctx, kItmId_vdmDstPaperWidthDot, kItmId_vdmDstPaperLengthDot, kCapWideDotLimit);
}

int32_t CapIsSrcPaperInWideLimit(DriverContext* ctx) {
  if (!ctx) return 0;
  return !Above(ctx, kItmId_vdmSrcPaperWidthDot, kItmId_vdmSrcPaperLengthDot, kCapWideDotLimit);
}

int32_t CapIsScaledSrcPaperInLimit(DriverContext* ctx) {
  if (!ctx) return 0;
  int64_t width = static_cast<int32_t>(Get(ctx, kItmId_vdmSrcPaperWidthDot));
  int64_t length = static_cast<int32_t>(Get(ctx, kItmId_vdmSrcPaperLengthDot));
  auto scaleType = static_cast<uint8_t>(Get(ctx, kItmId_vdmScaleType));
  auto nup = static_cast<uint16_t>(Get(ctx, kItmId_vdmNUPType));
  if (Get(ctx, kItmId_vdmFuncSelectScale) && scaleType != kScaleFit) {
    // Scale factors are percent, signed; type 1 scales both axes by the horizontal factor.
    int64_t h = static_cast<int16_t>(Get(ctx, kItmId_vdmScaleH));
    int64_t v = scaleType == 1 ? h : static_cast<int16_t>(Get(ctx, kItmId_vdmScaleV));
    width = width * h / 100;
    length = length * v / 100;
  } else if (Get(ctx, kItmId_vdmFuncSelectNup) &&
             static_cast<uint8_t>(Get(ctx, kItmId_vdmNUPPOSTKind)) == kNupPoster &&
             nup > kPosterBase) {
    // A two-sheet poster doubles only the shorter side; n sheets multiply both.
    int64_t sheets = nup - kPosterBase;
    if (sheets == 1) {
      if (width < length) width *= 2;
      else length *= 2;
    } else {
      width *= sheets;
      length *= sheets;
    }
  }
  return width <= kCapDotLimit && length <= kCapDotLimit;
}

uint16_t CapComputeForcedResolution(DriverContext* ctx, int32_t selector, int32_t mode) {
  if (!ctx) return 0;
  // The administrator's resolution lock; a lock naming no resolution is not in force.
  uint16_t locked = 0;
  if (PgIsFeatureSupported(ctx, kPgFeatureAdminLocks, 0) &&
      StgGetVdmLock000InfoBitResolution(ctx)) {
    auto code = static_cast<uint16_t>(Get(ctx, kItmId_vdmLockDstResolutionBoth));
    if (const ResolutionEntry* entry = UiFindResolutionEntry(code)) locked = entry->xDpi;
  }
  uint32_t fields = static_cast<uint32_t>(Get(ctx, kItmId_dmFields));
  uint32_t target = selector == 0 ? kItmId_dmPrintQuality : kItmId_vdmDstResolutionW;
  uint32_t before = 0;
  if (locked) {
    before = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(Get(ctx, target))));
    if (selector == 0) DmSetPrintQuality(ctx, locked);
    else DmSetDstResolutionW(ctx, locked);
  }
  DEVMODEW* devmode = DmGetDevmode(ctx);
  if (selector == 0) DmSyncResolutionFromQuality(devmode, ctx);
  else DmSyncQualityFromResolution(devmode, ctx);
  constexpr uint32_t kPublicSize = DM_PAPERLENGTH | DM_PAPERWIDTH;
  if (selector == 0 && (fields & kPublicSize) == kPublicSize) {
    DmSetSrcGeometryFromPublicSize(devmode, ctx);
  } else {
    DmSetSrcPaperGeometry(static_cast<int16_t>(Get(ctx, kItmId_dmPaperSize)), kItmId_dmPaperSize,
                          ctx, devmode);
  }
  auto outPaper = static_cast<int16_t>(Get(ctx, kItmId_vdmOutPaperSize));
  DmSetDstPaperGeometry(outPaper, kItmId_vdmOutPaperSize, ctx, devmode);

  bool fits = true;
  if (static_cast<int16_t>(DmGetPrintQuality(ctx)) > kCapForcedResolution) {
    // Load sharing 0-2 prints on one engine with its wide page memory; beyond that both
    // engines' plain limit applies, to the scaled source as well.
    if (static_cast<uint8_t>(Get(ctx, kItmId_vdmLoadShare)) <= 2) {
      fits = outPaper == kSameAsDocument ? CapIsSrcPaperInWideLimit(ctx)
                                         : CapIsDstPaperInWideLimit(ctx);
    } else {
      fits = CapIsDstPaperInLimit(ctx) && CapIsScaledSrcPaperInLimit(ctx);
    }
  }
  uint16_t candidate = fits ? 0 : kCapForcedResolution;
  if (!locked) return candidate;
  if (mode == 0 ? before == candidate : before <= candidate) return 0;
  return locked < candidate ? locked : candidate;
}

uint16_t CapGetForcedResolution(DriverContext* ctx, int32_t selector) {
  return CapComputeForcedResolution(ctx, selector, 0);
}

uint16_t CapGetForcedResolutionMin(DriverContext* ctx, int32_t selector) {
  return CapComputeForcedResolution(ctx, selector, 1);
}
