// Support routines the interface's handlers and device-mode calls share: the job-information
// values and the resolution questions. Each works on the handle's DriverContext.
#pragma once

#include <cstdint>

#include "common/base/context.h"

// Refreshes the job-information items of the kinds in mask from the plug-in (one session);
// the plug-in's answer, which callers ignore.
uint32_t ApiJcReadItems(DriverContext* ctx, uint32_t mask);
// 1 when the model needs the 600-dpi fallback of the resolution pair, else 0.
int32_t ApiNeedsResolutionFallback(DriverContext* ctx);
// The kind of the resolution feature: 0 a list, 1 numeric, -1 neither.
int32_t ApiGetResolutionKind(DriverContext* ctx);
