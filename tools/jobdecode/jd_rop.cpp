// Raster operations on page pixels. Not built yet: every operation leaves the page as it is.
#include "tools/jobdecode/jd_rop.h"

uint32_t JdApplyRop3(uint8_t, uint32_t, uint32_t, uint32_t page) { return page; }
