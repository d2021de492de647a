// The resolution table: the driver's resolution codes (the values of vdmDstResolutionBoth and
// its lock and hidden copies) and the dots per inch each one prints at. Owns the static table
// only; the engine's lookups walk it (UiFindResolutionEntry and its neighbours). Never written.
#pragma once

#include <cstdint>

#include "ui64/engine/common/ui_services.h"

constexpr int32_t kCapResolutionCount = 15;  // rows before the end row (code 0)

// The rows in the driver's order, ended by a row whose code is 0. Several codes share a dpi
// (the 600-dpi variants differ in how the printer renders, not in the grid).
const ResolutionEntry* CapGetResolutionTable();
