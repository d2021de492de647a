// Unpacking of the printer's packed glyph format.
#include "tools/jobdecode/jd_glyph.h"

// Placeholder: the unpacker is being built.
int64_t JdUnpackGlyph(const uint8_t*, size_t, uint8_t*, size_t) { return -1; }
