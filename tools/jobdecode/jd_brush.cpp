// The page renderer's brush. Not built yet: no brush is read and nothing is painted.
#include "tools/jobdecode/jd_brush.h"

bool JdReadBrush(const JdStream&, uint64_t, JdBrush*) { return false; }

bool JdBrushColour(const JdBrush&, uint32_t, uint32_t, bool, int32_t, int32_t, uint32_t*) {
  return false;
}
