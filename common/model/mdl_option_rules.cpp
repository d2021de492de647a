// The static option-rule table. Holds a neutral body until the table is built here: no item
// has a rule row yet, so every list is empty.
#include "common/model/mdl_option_rules.h"

// Will find the item's rule row and test each of its values against the settings.
int MdlListAllowedValues(DriverContext*, uint32_t, int32_t, int32_t*, int32_t* out_count) {
  if (out_count) *out_count = 0;
  return kMdlListOk;
}
