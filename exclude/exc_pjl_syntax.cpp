// The line syntax of the settings session.
#include "exclude/exc_pjl.h"

// Placeholder until the settings session is built.
int32_t ExcParseSetLine(const char*, char*, char*) { return -1; }
int32_t ExcCopyToken(const char*, char*) { return -1; }
int32_t ExcFindLineValue(const char*, const char*, char*) { return 0; }
int ExcParseDecimal(const char*, int32_t*) { return 0; }
