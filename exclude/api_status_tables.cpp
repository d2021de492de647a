// The status tables of the interface and the build masks. Placeholder until the tables are
// built: no status id has a record and the build offers nothing.
#include "exclude/api_internal.h"

const ApiItemRecord* ApiFindStatusItem(uint32_t) { return nullptr; }

const uint8_t* ApiBuildItemMask(int32_t) {
  static const uint8_t kNone[kApiMaskBytes] = {};
  return kNone;
}
