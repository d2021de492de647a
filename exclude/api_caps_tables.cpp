// The capability tables of the interface. Placeholder until the capability items are built:
// no capability has a record.
#include "exclude/api_caps.h"

const ApiItemRecord* ApiFindCapsItem(uint32_t) { return nullptr; }
