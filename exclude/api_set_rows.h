// The rows by which each group of status set and verify handlers names its handlers; the
// status table takes its SET and VERIFY columns from them (api_set_handlers.h).
#pragma once

#include <cstdint>

#include "exclude/api_internal.h"

struct ApiSetHandlerRow {
  uint32_t id;  // 0 ends nothing: a row of id 0 is never looked up
  ApiSetHandler set;
};

struct ApiVerifyHandlerRow {
  uint32_t id;
  ApiVerifyHandler verify;
};
