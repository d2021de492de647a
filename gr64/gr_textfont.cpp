// The font description of the vector-font route: kind, angle, names and the font transform.
#include <cstring>

#include "gr64/gr_pdev.h"
#include "gr64/gr_text.h"

// Placeholders: the font selection is being built.
int GrFontXform(FONTOBJ*, XFORML*) { return 0; }
bool GrIsMirrored(const XFORML&) { return false; }
int GrSelectVectorFont(GrPdev*, STROBJ*, FONTOBJ*, CLIPOBJ*, const IFIMETRICS&, const XFORML&,
                       const GrTextGeometry&, GrTextFont*) {
  return 0;
}
void GrFillFontCommon(FONTOBJ*, STROBJ*, const IFIMETRICS&, const XFORML&,
                      const GrTextGeometry&, GrTextFont*) {}
void GrConvertFaceNames(const IFIMETRICS&, GrTextFont*) {}
size_t GrAppendFontIdSuffix(char name[kGrFontNameField], uint32_t) {
  return name ? std::strlen(name) : 0;
}
