// Whole-degree angles and sines from the printer's tangent and sine tables.
#include "gr64/gr_trig.h"

// Placeholders: the tables are being built.
int16_t GrAngle(int16_t, int16_t) { return 0; }
int16_t GrTanSearch(int16_t lo, int16_t, int16_t) { return lo; }
int32_t GrSin(int32_t) { return 0; }
int32_t GrCos(int32_t) { return 0; }
int16_t GrFontAngle(const XFORML&) { return 0; }
