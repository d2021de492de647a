// Command-string expansion of the model's command groups.
#include "gr64/gr_cmdstring.h"

namespace {

// Will expand the model's command group; until then every group is empty, so the records
// still go out with an empty body.
int32_t EmptyGroup(uint32_t* out_length) {
  if (out_length) *out_length = 0;
  return 0;
}

}  // namespace

int32_t GrExpandJobStart(DriverContext*, uint32_t, char*, uint32_t* out_length) {
  return EmptyGroup(out_length);
}
int32_t GrExpandPageStart(DriverContext*, uint32_t, char*, uint32_t* out_length) {
  return EmptyGroup(out_length);
}
int32_t GrExpandPageEnd(DriverContext*, uint32_t, char*, uint32_t* out_length) {
  return EmptyGroup(out_length);
}
