// The questions the interface's handlers share: is a setting item offered by the model and
// shown, does a restriction of the session apply, which options may be offered. Each works on
// the handle's DriverContext and keeps no state of its own, except the load-share rows.
#pragma once

#include <cstdint>

#include "common/base/context.h"

struct FeatureNode;

// ---- Availability and rule checks (api_value_checks.cpp) ----

// 1 when the item has an effective feature node.
int32_t ExcHasFeatureNode(DriverContext* ctx, int32_t unused, uint16_t item);
// 1 when the item's node exists, a control of it is on some page, and option 0 is not hidden.
int32_t ApiIsItemShown(DriverContext* ctx, uint16_t item);
// The node that governs item (its main control's, or its own effective node), or null.
const FeatureNode* ApiGetGoverningNode(uint16_t item, DriverContext* ctx);
// Bits of ApiIsItemUsable's flags: also test the option hidden / greyed.
constexpr uint32_t kApiUsableHide = 0x1;
constexpr uint32_t kApiUsableGrey = 0x2;
int32_t ApiIsItemUsable(DriverContext* ctx, uint16_t item, uint16_t option, uint32_t flags);
// 1 in a terminal-server session (not on the 9x platform and the private byte set).
int32_t ApiIsTerminalServerSession(DriverContext* ctx);

// ---- Load share (api_value_checks.cpp) ----

// Re-evaluates which load-share choices this printer offers.
void ApiRefreshLoadShareOptions(DriverContext* ctx);

// ---- Further checks and model queries the capability handlers ask ----
// (api_checks_pending.cpp until the value-check files build them)

// ApiIsItemShown with the control looked for on the page of that dialog id only.
int32_t ApiIsItemShownOnPage(DriverContext* ctx, uint16_t item, uint16_t page_id);
// The maximum of the Numeric copies feature, else the model record's maximum copy count.
uint32_t ApiGetMaxCopies(DriverContext* ctx);
// Limits of the Numeric features vdmScaleH/vdmScaleV: min = {H, V}, max = {H, V}. 1 done; 0
// (nothing written) when both outputs are null or either feature is not Numeric with a value
// record.
int32_t ExcGetScaleLimits(DriverContext* ctx, int16_t* min_hv, int16_t* max_hv);
// Limits of the odd and even page margins, as the model holds them (1/1200 inch); each output
// may be null and only a feature with an output asked for is looked up. 1 done; 0 (nothing
// written) when all are null or a feature asked for has no Numeric value record.
int32_t ExcGetMarginLimits(DriverContext* ctx, int32_t* min_odd, int32_t* max_odd,
                           int32_t* min_even, int32_t* max_even);
// The same for the shift margins X (first pair) and Y (second pair).
int32_t ExcGetShiftMarginLimits(DriverContext* ctx, int32_t* min_x, int32_t* max_x,
                                int32_t* min_y, int32_t* max_y);
// The same for the creep margins inside (first pair) and outside (second pair).
int32_t ExcGetCreepMarginLimits(DriverContext* ctx, int32_t* min_inside, int32_t* max_inside,
                                int32_t* min_outside, int32_t* max_outside);
