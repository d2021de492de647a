// libFuzzer target: arbitrary bytes as a glyph bitmap, packed and unpacked again.
#include <cstddef>
#include <cstdint>

#include "gr64/gr_glyphpack.h"
#include "tools/jobdecode/jd_glyph.h"

// Placeholder: the round trip is being built.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
