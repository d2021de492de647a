// The watermark command lines of the stored stamps.
#include "exclude/exc_text.h"

// Placeholder until the settings session is built.
int ExcEmitWatermarkLines(ExcText*, DriverContext*, uint32_t) { return -1; }
