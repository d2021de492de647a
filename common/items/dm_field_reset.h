// The field reset table: built-in defaults and checks of the private fields the model does not
// describe (items without a UI item number), applied in reset or check mode.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

// How a row decides in check mode (every kind but keep writes its default in reset mode).
enum class DmResetKind : uint8_t {
  kNone,       // inert row
  kFixed,      // always written
  kList,       // kept when in the item's allowed-value list
  kRange,      // kept when low <= value <= high (signed)
  kMachineId,  // kept when equal to the model record's machine id
  kLanguage,   // kept when a known language
  kKeep,       // never written
};

struct DmFieldResetRow {
  uint32_t itemId;
  DmResetKind kind;
  int32_t low;
  int32_t high;
  uint32_t defaultValue;
};

constexpr int32_t kDmFieldResetRows = 600;
constexpr int32_t kDmFieldResetModeReset = 1;
constexpr int32_t kDmFieldResetModeCheck = 2;

// The table (ascending ids, followed by an all-zero end row); *rows (may be null) receives
// the row count.
const DmFieldResetRow* DmGetFieldResetTable(int32_t* rows);

// Walks the private items 35-634: items the model describes are validated (and repaired) by
// DmValidateField; items without a UI item number are reset (mode 1) or checked (mode 2) by
// their table row. Other modes do nothing. The devmode is not read: the context's settings
// are walked.
void DmApplyFieldResetTable(DEVMODEW* devmode, DriverContext* ctx, int32_t mode);
