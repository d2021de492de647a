// Output paper fit and paper-change rules. The fit target is the feature modules' choice
// (event 54), so every answer that depends on it asks again: a module may change its answer
// between calls.
#include "common/items/dm_paper_fit.h"

#include <cstdint>

#include "common/items/cap_tray_rules.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_paper_geometry.h"
#include "common/items/itm_store.h"
#include "common/items/itm_units.h"
#include "common/store/stg_free_size.h"
#include "ui64/engine/common/ui_services.h"

namespace {

int32_t ValueI16(const DriverContext* ctx, uint32_t item_id) {
  return static_cast<int16_t>(ItmGetValue(ctx, item_id, nullptr));
}

bool IsFitCode(int32_t out_size) {
  return out_size >= kDmOutPaperFitFirst && out_size <= kDmOutPaperFitLast;
}

bool IsCustomPaper(int32_t paper) {
  return paper >= kDmCustomPaperFirst && paper <= kDmCustomPaperLast;
}

bool ScalingOn(const DriverContext* ctx) {
  return ItmGetValue(ctx, kItmId_vdmFuncSelectScale, nullptr) != 0;
}

// 100 x destination / source for one dimension; -1 when the ratio cannot be a scale (a
// source of 0, a length too large for the arithmetic, or a result outside 1-65535).
int32_t ScaleRatio(DriverContext* ctx, uint32_t dst_item, uint32_t src_item) {
  const uint64_t dst = ItmGetShownValue(ctx, dst_item, nullptr);
  const uint64_t src = ItmGetShownValue(ctx, src_item, nullptr);
  if (src == 0 || src > INT32_MAX || dst > INT32_MAX) return -1;
  const int32_t ratio = ItmMulDiv(100, static_cast<int32_t>(dst), static_cast<int32_t>(src));
  return ratio >= 1 && ratio <= 0xFFFF ? ratio : -1;
}

void SetBothScales(DriverContext* ctx, int32_t scale) {
  ItmSetShownValue(ctx, kItmId_vdmScaleH, static_cast<uint64_t>(scale));
  ItmSetShownValue(ctx, kItmId_vdmScaleV, static_cast<uint64_t>(scale));
}

void ApplyGeometryChange(DriverContext* ctx) {
  DEVMODEW* devmode = DmGetDevmode(ctx);
  DmSetSrcPaperGeometryOriented(ValueI16(ctx, kItmId_dmPaperSize), kItmId_dmPaperSize, ctx,
                                devmode);
  const int32_t out_size = ValueI16(ctx, kItmId_vdmOutPaperSize);
  const int32_t dst_paper = IsFitCode(out_size) ? CapGetFitPaperSize(ctx) : out_size;
  DmSetDstPaperGeometryOriented(dst_paper, kItmId_vdmOutPaperSize, ctx, devmode);

  const bool scaling = ScalingOn(ctx);
  const bool fit_scale = ItmGetValue(ctx, kItmId_vdmScaleType, nullptr) == kDmScaleTypeFit;
  if (IsFitCode(out_size) || (scaling && fit_scale)) {
    // The page must fit both ways, so the smaller ratio wins. A geometry that gives no usable
    // ratio leaves the scales as they are rather than storing a nonsense percentage.
    const int32_t by_width =
        ScaleRatio(ctx, kItmId_vdmDstPaperWidthDot, kItmId_vdmSrcPaperWidthDot);
    const int32_t by_length =
        ScaleRatio(ctx, kItmId_vdmDstPaperLengthDot, kItmId_vdmSrcPaperLengthDot);
    if (by_width < 0 || by_length < 0) return;
    SetBothScales(ctx, by_width < by_length ? by_width : by_length);
  } else if (out_size == kDmOutPaperSameAsDoc && (!scaling || fit_scale)) {
    SetBothScales(ctx, 100);
  }
}

void LoadCustomPaper(DriverContext* ctx, uint32_t paper_item) {
  const int32_t paper = ValueI16(ctx, paper_item);
  if (IsCustomPaper(paper)) StgLoadFreeSize(ctx, paper - kDmCustomPaperFirst);
}

}  // namespace

int CapUsesLetterPaperFamily(const DriverContext* ctx) {
  if (!ctx) return 0;
  const bool letter = ItmGetValue(ctx, kItmId_vdmDriverType, nullptr) != 0 &&
                      ItmGetValue(ctx, kItmId_vdmLocaleID, nullptr) != 0;
  // The hidden switch turns the family round for printers sold outside their home market.
  if (ItmGetValue(ctx, kItmId_vdmHiddenFunc16, nullptr) == 1) return letter ? 0 : 1;
  return letter ? 1 : 0;
}

int32_t CapGetFitPaperSize(DriverContext* ctx) {
  UcfAnswerRecord answer = {0};
  UiRaiseUcfEvent(ctx, kUcfEvFitPaper, &answer);
  const bool small = answer.answer == 1;
  if (CapUsesLetterPaperFamily(ctx)) return small ? kDmPaperLetter : kDmPaperTabloid;
  return small ? kDmPaperA4 : kDmPaperA3;
}

int CapIsOutputFitNeeded(DriverContext* ctx) {
  if (!ctx) return 0;
  if ((ItmGetValue(ctx, kItmId_vdmFrontFunc, nullptr) & kDmFrontFuncOutputFit) == 0) return 0;
  if (ItmGetValue(ctx, kItmId_vdmExtOutput2A4Fit, nullptr) == 0) return 0;
  const int32_t out_size = ValueI16(ctx, kItmId_vdmOutPaperSize);
  if (out_size < kDmOutPaperSameAsDoc || out_size > kDmOutPaperFitLast) return 0;
  // Print methods 5 and 7 hand the job to the printer's own storage untouched, and a fixed
  // scale would be undone by a fit.
  const uint64_t method = ItmGetValue(ctx, kItmId_vdmPrnMethod, nullptr);
  if (method == 5 || method == 7) return 0;
  if (ScalingOn(ctx) && ItmGetValue(ctx, kItmId_vdmScaleType, nullptr) != kDmScaleTypeFit) return 0;
  const int32_t target = CapGetFitPaperSize(ctx);
  const int32_t paper = ValueI16(ctx, kItmId_dmPaperSize);
  if (target == paper) return 0;
  return CapIsFitPaperListed(ctx, paper);
}

int32_t CapGetOutputPaperSize(DriverContext* ctx) {
  const int32_t out_size = ValueI16(ctx, kItmId_vdmOutPaperSize);
  if (out_size == kDmOutPaperSameAsDoc) {
    return CapIsOutputFitNeeded(ctx) ? CapGetFitPaperSize(ctx) : ValueI16(ctx, kItmId_dmPaperSize);
  }
  if (IsFitCode(out_size)) return CapGetFitPaperSize(ctx);
  return out_size;
}

void DmApplyPaperChange(DriverContext* ctx, int kind) {
  if (!ctx) return;
  switch (kind) {
    case kDmPaperChangeGeometry:
      ApplyGeometryChange(ctx);
      break;
    case kDmPaperChangeDocCustom:
      LoadCustomPaper(ctx, kItmId_dmPaperSize);
      break;
    case kDmPaperChangeOutCustom:
      LoadCustomPaper(ctx, kItmId_vdmOutPaperSize);
      break;
    default:
      break;
  }
}
