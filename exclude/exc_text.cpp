// The growable text of the settings session.
#include "exclude/exc_text.h"

// Placeholder until the settings session is built.
int ExcTextInit(ExcText*) { return -1; }
void ExcTextFree(ExcText*) {}
int ExcTextReserve(ExcText*, int32_t) { return -1; }
int ExcTextAppend(ExcText*, const char*) { return -1; }
int ExcTextAppendChar(ExcText*, char) { return -1; }
