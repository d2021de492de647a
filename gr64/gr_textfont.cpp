// The font description of the vector-font route: what the font select tells the printer (kind,
// angle, sizes, names) and when it must be sent again. Reads names only inside the metrics
// record and writes them only inside their 260-byte fields.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gr64/gr_encode.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_text.h"
#include "gr64/gr_trig.h"

namespace {

// From this OS major version only read-only embedding keeps a font off the printer.
constexpr DWORD kGrOsVersionNewEmbedding = 6;
constexpr char kEudcName[] = "EUDC";
// "ＤＦＧ" in Shift-JIS: a face of the font maker whose names start so is drawn as outlines.
constexpr uint8_t kDfgPrefix[] = {0x82, 0x63, 0x82, 0x65, 0x82, 0x66};
// "外字" (end-user characters) in a wide name.
constexpr WCHAR kGaijiFirst = 0x5916;
constexpr WCHAR kGaijiSecond = 0x5B57;
constexpr WCHAR kPrivateUseFirst = 0xE000;
constexpr WCHAR kPrivateUseLast = 0xF8FF;

// A name of the metrics record and the code units it may have before the record ends; null
// when the offset points outside the record.
const WCHAR* NameAt(const IFIMETRICS& ifi, PTRDIFF offset, size_t* room) {
  *room = 0;
  if (offset < static_cast<PTRDIFF>(sizeof(IFIMETRICS)) ||
      static_cast<ULONG>(offset) >= ifi.cjThis)
    return nullptr;
  *room = (ifi.cjThis - static_cast<ULONG>(offset)) / sizeof(WCHAR);
  return reinterpret_cast<const WCHAR*>(reinterpret_cast<const uint8_t*>(&ifi) + offset);
}

// Code units before the zero, never more than room.
size_t BoundedLength(const WCHAR* name, size_t room) {
  size_t n = 0;
  while (name && n < room && name[n]) ++n;
  return n;
}

void ConvertName(const IFIMETRICS& ifi, PTRDIFF offset, char field[kGrFontNameField]) {
  std::memset(field, 0, kGrFontNameField);
  size_t room = 0;
  const WCHAR* name = NameAt(ifi, offset, &room);
  size_t n = BoundedLength(name, room);
  if (n > kGrFontNameChars) n = kGrFontNameChars;
  const size_t bytes = GrWideToShiftJis(field, kGrFontNameField - 1, name,
                                        static_cast<ULONG>(n * sizeof(WCHAR)),
                                        kGrShiftJisCharset);
  field[bytes] = '\0';
}

bool HasGaiji(const IFIMETRICS& ifi, PTRDIFF offset) {
  size_t room = 0;
  const WCHAR* name = NameAt(ifi, offset, &room);
  const size_t n = BoundedLength(name, room);
  for (size_t i = 0; i + 1 < n; ++i)
    if (name[i] == kGaijiFirst && name[i + 1] == kGaijiSecond) return true;
  return false;
}

// trunc(e x 5000), the product in single precision; non-finite gives 0. Only its sign and
// whether it is zero are used, so it needs no 16-bit cut.
double Trunc5000(float e) {
  const float p = e * 5000.0f;
  return std::isfinite(p) ? std::trunc(static_cast<double>(p)) : 0.0;
}

// The kind after the name rules of one converted name (family, then face).
uint8_t NameRules(uint8_t kind, const char* name, bool eudc_switch, bool gaiji) {
  if (std::strcmp(name, kEudcName) == 0)
    kind = eudc_switch ? kGrTextKindOutline
                       : (kind == kGrTextKindOutline ? kGrTextKindDevice : kind);
  if (kind != kGrTextKindOutline && std::memcmp(name, kDfgPrefix, sizeof kDfgPrefix) == 0)
    kind = kGrTextKindOutline;
  if (eudc_switch && gaiji) kind = kGrTextKindOutline;
  return kind;
}

}  // namespace

// The engine's design space has y up; the printer's rules take it with y down.
int GrFontXform(FONTOBJ* font, XFORML* out) {
  if (!font || !out) return 0;
  XFORMOBJ* xo = FONTOBJ_pxoGetXform(font);
  if (!xo || XFORMOBJ_iGetXform(xo, out) == DDI_ERROR) return 0;
  out->eM21 = -out->eM21;
  out->eM22 = -out->eM22;
  return 1;
}

bool GrIsMirrored(const XFORML& m) {
  const double x11 = Trunc5000(m.eM11);
  const double x22 = Trunc5000(m.eM22);
  return x11 != 0 && x22 != 0 && (x11 < 0) != (x22 < 0);
}

void GrFillFontCommon(FONTOBJ* font, STROBJ* string, const IFIMETRICS& ifi, const XFORML& m,
                      const GrTextGeometry& g, GrTextFont* out) {
  const FLONG type = font ? font->flFontType : 0;
  out->italic = (type & FO_SIM_ITALIC) ? 1 : 0;
  out->bold = (type & FO_SIM_BOLD) ? 1 : 0;
  out->boldAgain = out->bold;
  out->vertical = string && (string->flAccel & SO_VERTICAL) ? 1 : 0;
  out->spareSwitch = 0;
  out->weight = static_cast<int16_t>(ifi.usWinWeight);
  out->charSet = ifi.jWinCharSet;
  out->pitchAndFamily = ifi.jWinPitchAndFamily;
  out->defaultChar = ifi.wcDefaultChar;
  out->angle = GrFontAngle(m);
  out->height = static_cast<int16_t>(g.height);
  out->width = static_cast<int16_t>(g.width);
  out->internalLeading = g.leading;
}

void GrConvertFaceNames(const IFIMETRICS& ifi, GrTextFont* out) {
  ConvertName(ifi, ifi.dpwszFamilyName, out->familyName);
  ConvertName(ifi, ifi.dpwszFaceName, out->faceName);
}

size_t GrAppendFontIdSuffix(char name[kGrFontNameField], uint32_t id) {
  char suffix[10];
  const int suffix_length = std::snprintf(suffix, sizeof suffix, "_%x", id);
  const size_t limit = kGrFontNameField - 1 - static_cast<size_t>(suffix_length);
  // Keep whole characters only: a lead byte is never left without its trail byte.
  size_t keep = 0;
  for (size_t i = 0; i < kGrFontNameField - 1 && name[i];) {
    const auto lead = static_cast<uint8_t>(name[i]);
    const size_t width = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 2 : 1;
    if (i + width > limit) break;
    i += width;
    keep = i;
  }
  std::memcpy(name + keep, suffix, static_cast<size_t>(suffix_length) + 1);
  return keep + static_cast<size_t>(suffix_length);
}

int GrSelectVectorFont(GrPdev* pdev, STROBJ* string, FONTOBJ* font,
                       [[maybe_unused]] CLIPOBJ* clip, const IFIMETRICS& ifi, const XFORML& m,
                       const GrTextGeometry& g, GrTextFont* out) {
  if (!pdev || !string || !font || !out) return 0;
  GrTextFont& tf = *out;
  GrFillFontCommon(font, string, ifi, m, g, &tf);
  // Embedding: a font that may not be installed on the printer goes as outlines. Before
  // version 6 editable embedding counted as well.
  const USHORT embed = pdev->osVersion.dwMajorVersion >= kGrOsVersionNewEmbedding
                           ? FM_READONLY_EMBED
                           : FM_READONLY_EMBED | FM_EDITABLE_EMBED;
  uint8_t kind = (ifi.fsType & embed) ? kGrTextKindOutline : kGrTextKindDevice;
  if (GrIsMirrored(m)) kind = kGrTextKindOutline;  // the printer cannot mirror its fonts

  GrConvertFaceNames(ifi, &tf);
  const bool eudc = pdev->eudcSwitch != 0;
  kind = NameRules(kind, tf.familyName, eudc, HasGaiji(ifi, ifi.dpwszFamilyName));
  kind = NameRules(kind, tf.faceName, eudc, HasGaiji(ifi, ifi.dpwszFaceName));

  tf.codeMode = kGrCodeModeChars;
  if (string->flAccel & SO_GLYPHINDEX_TEXTOUT) {
    kind = kGrTextKindOutline;
    tf.codeMode = kGrCodeModeGlyphIndices;
  }

  // End-user characters: the printer keeps such a font apart under the font's own id.
  bool marked = false;
  if (eudc) {
    for (ULONG k = 0; string->pwszOrg && k < string->cGlyphs && !marked; ++k)
      marked = string->pwszOrg[k] >= kPrivateUseFirst && string->pwszOrg[k] <= kPrivateUseLast;
    if (marked) kind = kGrTextKindOutline;
    if (std::strcmp(tf.familyName, kEudcName) == 0 || std::strcmp(tf.faceName, kEudcName) == 0)
      marked = true;
  }
  tf.kind = kind;
  if (marked && kind == kGrTextKindOutline) {
    GrAppendFontIdSuffix(tf.familyName, font->iUniq);
    GrAppendFontIdSuffix(tf.faceName, font->iUniq);
  }

  // A marked call is sent every time and leaves the cache invalid, so the plain name of the
  // same font is selected again after it.
  GrLastFont& last = pdev->lastFont;
  if (!marked && last.valid && last.fontId == font->iUniq && last.codeMode == tf.codeMode)
    return 1;
  last.fontId = font->iUniq;
  last.codeMode = tf.codeMode;
  last.valid = marked ? 0 : 1;
  if (!GrEncodeFontSelect(&pdev->writer, tf)) {
    last.valid = 0;  // not on the printer: the next call must try again
    return 0;
  }
  return 1;
}
