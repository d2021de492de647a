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

// ---- Declared for the composite status records until the path checks and model queries
// merge (their bodies: api_composite_pending.cpp) ----

// 1 for a drive letter followed by ":\" or a leading "\\", else 0.
int32_t ExcIsAbsolutePath(const WCHAR* path);
// The hide rule of an option of the item's effective node: 1 hidden, 0 shown, -1 without one.
int32_t ExcIsFeatureOptionHidden(uint16_t item, uint16_t option, DriverContext* ctx);
// The work-area settings into the device-settings store; 1 done.
int32_t ExcSaveWdmItems(DriverContext* ctx);
// The allowed texts of the item's option rule, each with its NUL, the list with one more;
// *needed gets the bytes (0: no text). 0 written or nothing to write, 1 buffer too small,
// -1 no memory. Never writes more than buffer_size bytes.
int32_t ApiListRuleValueTexts(DriverContext* ctx, uint16_t item, uint32_t buffer_size,
                              char* buffer, uint32_t* needed);
// Tray codes by tray position 0-31; 0 = no tray at that position.
constexpr int32_t kApiTrayPositions = 32;
extern const int32_t ApiTrayCodeTable[kApiTrayPositions];
