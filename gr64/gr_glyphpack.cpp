// The packed glyph format.
#include "gr64/gr_glyphpack.h"

// Placeholders: the packer is being built; every glyph goes unpacked.
int32_t GrPackGlyph(const uint8_t*, size_t, uint8_t*, size_t) { return kGrPackFailed; }
int32_t GrPackGlyphBits(const uint8_t*, uint8_t*, size_t, uint32_t, uint32_t) { return 0; }
