// Image commands decoded into pixels. Not built yet: every image is refused.
#include "tools/jobdecode/jd_image.h"

JdCheck JdReadImage(const JdStream&, uint64_t, JdImage*, uint8_t*) {
  JdCheck c;
  c.verdict = kJdBad;
  c.reason = "image decoding not built";
  return c;
}

uint32_t JdImagePixel(const JdStream&, uint64_t, const JdImage&, const uint8_t*, uint32_t,
                      uint32_t) {
  return 0xFFFFFF;
}
