// The status verify handlers: after a set and its dependent changes, each tells whether the
// values asked for still hold. 1 holds; anything else fails the set.
#pragma once

#include "exclude/api_set_rows.h"

// Placeholder until they are built: no row.
inline constexpr ApiVerifyHandlerRow kApiVerifyHandlers[] = {
    {0, nullptr},
};
