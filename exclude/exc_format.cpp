// Formatting and parsing of session values: from a variable's own list or from the model.
#include "exclude/exc_text.h"

// Placeholder until the settings session is built.
const FeatureNode* ExcFindFeatureNode(DriverContext*, uint32_t, uint32_t) { return nullptr; }
int32_t ExcFormatModelValue(DriverContext*, const FeatureNode*, uint64_t, uint64_t, int32_t,
                            char*) {
  return 0;
}
int32_t ExcFormatOwnValue(const PjlVariable*, uint64_t, int32_t, char*, ExcSession*) { return 0; }
int ExcParseModelValue(DriverContext*, const FeatureNode*, uint64_t, const char*, uint64_t*) {
  return -1;
}
int ExcParseOwnValue(DriverContext*, const PjlVariable*, const char*, uint64_t*) { return -1; }
