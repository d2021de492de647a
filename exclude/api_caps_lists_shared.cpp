// The list functions every capability list item shares. Placeholder until they are built:
// each answers -1 and writes nothing.
#include "exclude/api_caps_lists.h"

int32_t ApiListRuleValues(DriverContext*, uint32_t*, uint16_t) { return -1; }

int32_t ApiListRuleValueNames(DriverContext*, char*, uint16_t, int32_t, ApiIdLister,
                              ApiNameLister) {
  return -1;
}

int32_t ApiWidenIdList(DriverContext*, uint32_t*, uint16_t, ApiIdLister) { return -1; }

int32_t ApiConvertNameList(DriverContext*, char*, int32_t, uint16_t, ApiNameLister) { return -1; }

int32_t ApiListOptionLabels(DriverContext*, char*, uint16_t, int32_t, int32_t) { return -1; }

const ApiControlLabel ApiControlLabelTable[] = {{0, 0}};

uint16_t ApiFindControlLabel(uint16_t) { return 0; }

int32_t ApiListCapacity(DriverContext*, int32_t count) { return count; }
