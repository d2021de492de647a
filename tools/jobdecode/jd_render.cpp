// Page renderer of the job decoder (Cairo).
#include "tools/jobdecode/jd_render.h"

#include <cairo.h>

bool JdRenderJob(const uint8_t*, size_t, const JdResult&, const JdRenderOptions&,
                 std::vector<JdPageImage>* pages) {
  if (pages) pages->clear();
  return false;
}

bool JdWritePng(const JdPageImage&, const std::string&) { return false; }
