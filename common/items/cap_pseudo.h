// The capability pseudo-item dispatcher: maps each id of 723-914 to the rule that computes its
// value from the current settings when a Judge reads it. Owns only the id-to-rule switch; the
// rules live with the finisher, feed, resolution and tray rules. Never stores a value (except
// the forced-resolution rule's own rewrite) and never evaluates a Judge itself.
#pragma once

#include <cstdint>

struct DriverContext;

// Capability pseudo-items.
constexpr uint16_t kCapPseudoFirst = 723;
constexpr uint16_t kCapPseudoLast = 914;

// The value of the pseudo-item: 1 true, 0 false; 0 for an id without a rule or outside the
// range, and for a null context.
int32_t CapGetPseudoItemValue(DriverContext* ctx, uint16_t item_id);
