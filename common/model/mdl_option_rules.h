// The static option-rule table: which values of the finisher, paper and output items the
// current settings allow, shared with the settings sessions of the interface library.
#pragma once

#include <cstdint>

struct DriverContext;

// Results of MdlListAllowedValues.
constexpr int kMdlListOk = 0;         // count and values given (also 0 values)
constexpr int kMdlListTooSmall = 1;   // the count is given; no values copied
constexpr int kMdlListNoMemory = -1;

// The values of the item the rules allow now, in list order: the count always goes to
// out_count; the values only when values is given and capacity holds them all.
int MdlListAllowedValues(DriverContext* ctx, uint32_t item_id, int32_t capacity,
                         int32_t* values, int32_t* out_count);
