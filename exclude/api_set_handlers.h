// The SET and VERIFY handler of a status id, from the groups' rows; the status table takes its
// columns from here, so a group names its handlers in one place.
#pragma once

#include "exclude/api_set_color.h"
#include "exclude/api_set_job.h"
#include "exclude/api_set_layout.h"
#include "exclude/api_set_simple.h"
#include "exclude/api_verify.h"

constexpr ApiSetHandler ApiSetHandlerOf(uint32_t id, ApiSetHandler fallback) {
  for (const ApiSetHandlerRow& row : kApiSimpleSetHandlers)
    if (row.id != 0 && row.id == id) return row.set;
  for (const ApiSetHandlerRow& row : kApiLayoutSetHandlers)
    if (row.id != 0 && row.id == id) return row.set;
  for (const ApiSetHandlerRow& row : kApiJobSetHandlers)
    if (row.id != 0 && row.id == id) return row.set;
  for (const ApiSetHandlerRow& row : kApiColorSetHandlers)
    if (row.id != 0 && row.id == id) return row.set;
  return fallback;
}

constexpr ApiVerifyHandler ApiVerifyHandlerOf(uint32_t id, ApiVerifyHandler fallback) {
  for (const ApiVerifyHandlerRow& row : kApiVerifyHandlers)
    if (row.id != 0 && row.id == id) return row.verify;
  return fallback;
}
