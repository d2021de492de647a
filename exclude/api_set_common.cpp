// What every status set handler shares. Placeholder until the set handlers are built: every
// test refuses and the readers read nothing.
#include "exclude/api_set_common.h"

int32_t ApiCheckSetLevel(DriverContext*, uint32_t, const void*) { return 0; }

int32_t ApiTrySwitchOn(DriverContext*, uint32_t, uint16_t, uint16_t, int32_t) { return 0; }

uint32_t ApiRecordU32(const void*, size_t) { return 0; }

int32_t ApiRecordI32(const void*, size_t) { return 0; }

int16_t ApiRecordI16(const void*, size_t) { return 0; }

size_t ApiRecordText(const void*, size_t, size_t, char* out, size_t out_size) {
  if (out && out_size) out[0] = '\0';
  return 0;
}
