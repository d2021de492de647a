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

// ---- Needed by the status GET handlers; declared here until the checks above are built in
// full (the bodies meanwhile: api_get_pending.cpp) ----

struct ApiLoadShareRow {
  int32_t apiValue;
  int32_t kind;
  int32_t enabled;
};
constexpr int32_t kApiLoadShareRows = 6;
// A consistent copy of the six rows.
void ApiCopyLoadShareTable(ApiLoadShareRow out[kApiLoadShareRows]);
// Objects of ApiMapObjectField.
constexpr uint32_t kApiObjectText = 0;
constexpr uint32_t kApiObjectLine = 1;
constexpr uint32_t kApiObjectImage = 2;
// The per-object variant of a colour field (object 0 text, 1 line, 2 image); the field itself
// for another object or a field without variants.
uint16_t ApiMapObjectField(DriverContext* ctx, uint16_t field, uint32_t object);
