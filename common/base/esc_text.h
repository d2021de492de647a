// One row of the override-text table the user interface hands to the renderer with escape 122.
// Both DLLs read and write this layout, so it is fixed to the byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/types.h"

constexpr int kEscTextChars = 261;  // text units of a row, terminator included

#pragma pack(push, 2)
struct EscTextEntry {
  uint16_t key;  // 0 ends a table
  uint16_t stringId;
  WCHAR text[kEscTextChars];
};
#pragma pack(pop)

static_assert(sizeof(EscTextEntry) == 526, "escape 122 rows are 526 bytes");
static_assert(offsetof(EscTextEntry, text) == 4, "the text follows key and string id");
