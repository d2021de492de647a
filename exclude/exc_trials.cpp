// Trying values on a snapshot, and the value listings of the session.
#include "exclude/exc_engine.h"

// Placeholder until the settings session is built.
int32_t ExcTestValueRules(DriverContext*, const PjlVariable*, const PjlValueEntry*) { return 0; }
int32_t ExcTryValue(ExcSession*, const PjlVariable*, const PjlValueEntry*, uint64_t, const char*) {
  return 0;
}
int64_t ExcClampNumber(DriverContext*, const PjlVariable*, int64_t value) { return value; }
int ExcListListValues(ExcSession*, const PjlVariable*, const char*, int, ExcText*) { return 0; }
int ExcListTwoStateValues(ExcSession*, const PjlVariable*, const char*, int, ExcText*) {
  return 0;
}
int ExcListNumericValues(ExcSession*, const PjlVariable*, int, ExcText*) { return 0; }
int32_t ExcFormatPrinterValue(DriverContext*, const PjlVariable*, int32_t, char*,
                              int32_t* size_out) {
  if (size_out) *size_out = 0;
  return 0;
}
