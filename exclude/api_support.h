// Routines the interface's handlers share: the job-information transfers and the small model
// questions several items ask.
#pragma once

#include <cstdint>

#include "common/base/context.h"

// ---- Declared for the composite status records until the job-identity routines merge
// (their bodies: api_composite_pending.cpp) ----

// Refreshes the identity settings of the kinds in mask from the job-information plug-in.
int32_t ApiJcReadItems(DriverContext* ctx, uint32_t mask);
// 1 when the application stamp is stored in the settings ini.
int32_t ApiHasAppStamp(DriverContext* ctx);
// 1 when the control of the page is not hidden (flag 1) and not greyed (flag 2).
int32_t ApiIsPageControlUsable(DriverContext* ctx, uint16_t page_id, uint16_t control_id,
                               uint32_t flags);
