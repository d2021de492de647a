// The resolution table. The order is the driver's: lookups by dpi take the first row, so
// code 3 answers for 600 dpi before the later 600-dpi variants.
#include "common/items/cap_resolution.h"

namespace {

constexpr ResolutionEntry kResolutions[kCapResolutionCount + 1] = {
    {6, 200, 200},   {1, 300, 300},   {2, 400, 400},   {3, 600, 600},   {4, 1200, 1200},
    {5, 2400, 2400}, {17, 600, 600},  {18, 600, 600},  {19, 600, 600},  {33, 150, 150},
    {34, 300, 300},  {35, 300, 300},  {36, 600, 600},  {37, 1200, 1200}, {20, 600, 600},
    {0, 0, 0},
};

}  // namespace

const ResolutionEntry* CapGetResolutionTable() { return kResolutions; }
