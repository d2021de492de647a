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

// ---- Further checks the capability handlers ask (api_value_checks.cpp) ----

// ApiIsItemShown with the control searched on the page of that dialog id only.
int32_t ApiIsItemShownOnPage(DriverContext* ctx, uint16_t item, uint16_t page_id);
// The hide Judge of the option in the Exclusive record of the UI item number: 1/0, -1 without
// record.
int32_t ExcIsExclusiveOptionHidden(uint32_t ui_number, uint16_t option, DriverContext* ctx);
