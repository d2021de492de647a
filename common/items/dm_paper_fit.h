// Output paper fit and paper-change rules: which paper the output fit codes of vdmOutPaperSize
// stand for, whether a document paper must be fitted onto it, and what a change of paper
// implies for the geometry, the scales and the custom-size items. Owns no state. The fit
// answers write nothing; DmApplyPaperChange writes only through the setting store.
#pragma once

#include <cstdint>

#include "common/items/itm_ids.h"

struct DriverContext;

// Paper codes the fit rules use.
constexpr int32_t kDmPaperLetter = 1;
constexpr int32_t kDmPaperTabloid = 3;
constexpr int32_t kDmPaperA3 = 8;
constexpr int32_t kDmPaperA4 = 9;
constexpr int32_t kDmOutPaperSameAsDoc = 1024;  // output paper = document paper
constexpr int32_t kDmOutPaperFitFirst = 1025;   // 1025-1028: fit to the model's target paper
constexpr int32_t kDmOutPaperFitLast = 1028;
constexpr int32_t kDmCustomPaperFirst = 384;    // the ten stored custom sizes
constexpr int32_t kDmCustomPaperLast = 393;

constexpr uint64_t kDmFrontFuncOutputFit = 0x8;   // bit 3 of vdmFrontFunc
constexpr uint64_t kDmScaleTypeFit = 2;           // the scale type that fits to the paper

// Kinds of DmApplyPaperChange (the built-in function numbers that ask for it).
enum DmPaperChangeKind : int {
  kDmPaperChangeGeometry = 1,    // document paper or output size changed
  kDmPaperChangeDocCustom = 3,   // load the custom size chosen as document paper
  kDmPaperChangeOutCustom = 4,   // load the custom size chosen as output paper
};

// 1 when the fit targets are Letter and Tabloid, 0 for A4 and A3.
int CapUsesLetterPaperFamily(const DriverContext* ctx);
// The fit target: asks the feature modules (event 54) whether the small paper of the family
// (Letter or A4) is the target, else the large one (Tabloid or A3).
int32_t CapGetFitPaperSize(DriverContext* ctx);
// Non-zero when output paper "same as document" must be turned into the fit target.
int CapIsOutputFitNeeded(DriverContext* ctx);
// The output paper code in force: the fit codes resolved, any other value as it is.
int32_t CapGetOutputPaperSize(DriverContext* ctx);

// Recomputes what a paper change of the kind implies (geometry and scales for kind 1, a
// stored custom size for kinds 3 and 4). Other kinds and a null context: nothing.
void DmApplyPaperChange(DriverContext* ctx, int kind);
