// Install times and driver versions as the install check compares them: a stamp is read as a
// date and compared as a time, a version as two numbers. Placeholders until the check is
// built: nothing parses, no version counts as older.
#include "ui64/setup/common/inst_events.h"

int InstParseInstallTime(const WCHAR*, uint64_t* out) {
  if (out) *out = 0;
  return 0;
}
int InstIsOlderDriverVersion(const WCHAR*, const WCHAR*) { return 0; }
int InstFormatInstallTime(const SYSTEMTIME&, WCHAR out[kInstTimeChars + 1]) {
  out[0] = 0;
  return 0;
}
