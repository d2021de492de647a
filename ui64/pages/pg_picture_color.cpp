// Colour adjustment of palette pictures (brightness, contrast, saturation and colour balance)
// and the palette kept for displays of 256 colours.
#include "common/base/context.h"
#include "ui64/pages/pg_pictures.h"

// Placeholder until colour adjustment is built: colours stay as they are.
COLORREF PgAdjustColor(DriverContext*, COLORREF color, int) { return color; }

// Placeholder until the display palette is built: a true-colour display.
uintptr_t PgUseDisplayPalette(HDC, int, COLORREF) { return 0; }
