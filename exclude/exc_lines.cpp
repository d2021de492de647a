// The "@PJL SET" lines of the settings session: one variable, the whole configuration, the
// FORCEFEED line, the change list and the rewritten base.
#include "exclude/exc_text.h"

// Placeholder until the settings session is built.
void ExcEmitSetLine(ExcText*, const char*, const char*) {}
void ExcEmitListLine(ExcText*, ExcSession*, const PjlVariable*, uint64_t) {}
void ExcEmitNumberLine(ExcText*, ExcSession*, const PjlVariable*, uint64_t) {}
int ExcEmitAllLines(ExcText*, ExcSession*) { return -1; }
int ExcAppendForceFeedLine(ExcText*, ExcSession*, const char*, int) { return 1; }
void ExcDiffLines(ExcText*, const char*, const char*, const char*) {}
void ExcRebuildBase(ExcText*, ExcSession*, const char*, const char*, const char*) {}
