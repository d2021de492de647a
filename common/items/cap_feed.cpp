// Feed edge, orientation and bin rules. Placeholder until the rules are built: every answer is
// the neutral 0 (portrait-wise). Writes nothing.
#include "common/items/cap_feed.h"

int32_t CapGetPrintPaperOrient(const DriverContext*) { return 0; }
