// Fonts of the graphics engine: a FONTOBJ is one face of Debian's font packages at one
// transform, read through FreeType. Each font owns its FreeType library and face, so fonts in
// different threads never share FreeType state; its metrics record and every glyph rendered
// (bitmap or outline) live until the font is deleted, because drivers keep the pointers the
// engine gave them for the length of a text call. Never reads a font file outside the fixed
// Debian paths.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SFNT_NAMES_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>

#include "platform/src/eng_internal.h"
#include "platform/src/internal.h"

namespace vxp {
namespace {

struct FaceFile {
  ULONG face;
  const char* path;     // where the Debian package puts it
};
constexpr FaceFile kFaceFiles[] = {
    {VXP_FACE_SANS, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},         // fonts-dejavu-core
    {VXP_FACE_SERIF, "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"},       // fonts-dejavu-core
    {VXP_FACE_MINCHO, "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf"},  // fonts-ipafont-mincho
};

const FaceFile* FaceFileOf(ULONG face) {
  for (const FaceFile& f : kFaceFiles)
    if (f.face == face) return &f;
  return nullptr;
}

// Slant of the simulated italic: tan 12 degrees, as synthetic obliques are usually drawn.
constexpr double kItalicShear = 0.2126;

std::atomic<ULONG> g_next_font_uniq{1};

struct EngGlyph {
  GLYPHDATA bits_data{};  // FO_GLYPHBITS: gdf.pgb into bits
  GLYPHDATA path_data{};  // FO_PATHOBJ: gdf.ppo the outline
  std::vector<ULONGLONG> bits;  // the GLYPHBITS, 8-byte aligned
  PATHOBJ* path = nullptr;
  bool have_bits = false, have_path = false;
};

struct EngFont {
  FONTOBJ fo;
  std::mutex lock;  // guards face and glyphs: FreeType faces are not thread-safe
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  XFORML em{};             // one em (y up) to device pixels, italic shear included
  double em_height = 0;    // pixels of the em along the ascender direction
  XFORMOBJ* notional = nullptr;
  std::vector<ULONGLONG> ifi;  // the IFIMETRICS and its names
  std::map<HGLYPH, EngGlyph> glyphs;
};

EngFont* FontFrom(FONTOBJ* fo) {
  return EngObjLive(fo) ? reinterpret_cast<EngFont*>(fo) : nullptr;
}

void DestroyFont(EngFont* f) {
  for (auto& g : f->glyphs)
    if (g.second.path) EngDeletePath(g.second.path);
  if (f->notional) VxpEngDeleteXform(f->notional);
  if (f->face) FT_Done_Face(f->face);
  if (f->lib) FT_Done_FreeType(f->lib);
  delete f;
}

// ---- Metrics ----
// A name of the face's naming table (Windows platform, Unicode), US English first.
std::u16string SfntName(FT_Face face, FT_UShort id) {
  std::u16string best;
  bool english = false;
  FT_UInt n = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < n; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) || name.platform_id != 3 || name.encoding_id != 1 ||
        name.name_id != id)
      continue;
    if (english && name.language_id != 0x409) continue;
    std::u16string s;
    for (FT_UInt k = 0; k + 1 < name.string_len; k += 2)
      s.push_back(char16_t((name.string[k] << 8) | name.string[k + 1]));
    best = s;
    english = name.language_id == 0x409;
  }
  return best;
}

std::u16string Latin1(const char* s) {
  std::u16string out;
  for (; s && *s; ++s) out.push_back(char16_t(static_cast<unsigned char>(*s)));
  return out;
}

FWORD Fw(long v) { return FWORD(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// Family, style, face and unique name, in the order the record stores them.
struct IfiNames {
  std::u16string family, style, face, unique;
};

// Stores the record `fixed` followed by its names as the font's IFIMETRICS, with cjThis and
// the name offsets set.
IFIMETRICS* LayOutIfi(EngFont* f, const IFIMETRICS& fixed, const IfiNames& n) {
  const std::u16string* names[4] = {&n.family, &n.style, &n.face, &n.unique};
  size_t bytes = sizeof(IFIMETRICS);
  PTRDIFF offsets[4];
  for (int i = 0; i < 4; ++i) {
    offsets[i] = PTRDIFF(bytes);
    bytes += (names[i]->size() + 1) * sizeof(WCHAR);
  }
  bytes = (bytes + 7) & ~size_t(7);
  f->ifi.assign(bytes / 8, 0);
  auto* base = reinterpret_cast<BYTE*>(f->ifi.data());
  std::memcpy(base, &fixed, sizeof fixed);
  for (int i = 0; i < 4; ++i)
    std::memcpy(base + offsets[i], names[i]->c_str(), (names[i]->size() + 1) * sizeof(WCHAR));
  IFIMETRICS* m = reinterpret_cast<IFIMETRICS*>(base);
  m->cjThis = ULONG(bytes);
  m->dpwszFamilyName = offsets[0];
  m->dpwszStyleName = offsets[1];
  m->dpwszFaceName = offsets[2];
  m->dpwszUniqueName = offsets[3];
  return m;
}

// The name at a record offset.
std::u16string IfiName(const IFIMETRICS* m, PTRDIFF offset) {
  return std::u16string(reinterpret_cast<const char16_t*>(
      reinterpret_cast<const BYTE*>(m) + offset));
}

// The IFIMETRICS of the face, from its OS/2, hhea, head and post tables.
void BuildIfi(EngFont* f) {
  FT_Face face = f->face;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));

  std::u16string family = SfntName(face, 1), style = SfntName(face, 2),
                 full = SfntName(face, 4), unique = SfntName(face, 3);
  if (family.empty()) family = Latin1(face->family_name);
  if (style.empty()) style = Latin1(face->style_name);
  if (full.empty()) full = family;
  if (unique.empty()) unique = full;
  IFIMETRICS* m = LayOutIfi(f, IFIMETRICS{}, {family, style, full, unique});
  m->fwdUnitsPerEm = Fw(face->units_per_EM);

  bool fixed = FT_IS_FIXED_WIDTH(face) || (os2 && os2->panose[3] == 9);
  bool sans = os2 && os2->panose[1] >= 11 && os2->panose[1] <= 13;
  m->jWinPitchAndFamily = BYTE((fixed ? FIXED_PITCH : VARIABLE_PITCH) |
                               (FT_IS_FIXED_WIDTH(face) && !sans && os2 && os2->panose[0] != 2
                                    ? FF_MODERN
                                : sans ? FF_SWISS
                                       : FF_ROMAN));
  m->flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP |
              FM_INFO_RETURNS_OUTLINES | FM_INFO_RETURNS_BITMAPS | FM_INFO_RIGHT_HANDED;
  if (fixed) m->flInfo |= FM_INFO_OPTICALLY_FIXED_PITCH;
  if (FT_IS_FIXED_WIDTH(face)) m->flInfo |= FM_INFO_CONSTANT_WIDTH;

  if (os2) {
    // Code page bit 17 is JIS (932): such a face is a Japanese font; bit 31 a symbol font.
    m->jWinCharSet = BYTE((os2->ulCodePageRange1 & (1ul << 17))   ? SHIFTJIS_CHARSET
                          : (os2->ulCodePageRange1 & (1ul << 31)) ? SYMBOL_CHARSET
                                                                  : ANSI_CHARSET);
    if (m->jWinCharSet == SHIFTJIS_CHARSET && fixed) m->flInfo |= FM_INFO_DBCS_FIXED_PITCH;
    m->usWinWeight = os2->usWeightClass;
    m->fsSelection = USHORT(os2->fsSelection & 0x7F);  // same bits as FM_SEL_*
    m->fsType = USHORT(os2->fsType & (FM_TYPE_LICENSED | FM_READONLY_EMBED | FM_EDITABLE_EMBED));
    m->fwdWinAscender = Fw(os2->usWinAscent);
    m->fwdWinDescender = Fw(os2->usWinDescent);
    m->fwdTypoAscender = Fw(os2->sTypoAscender);
    m->fwdTypoDescender = Fw(os2->sTypoDescender);
    m->fwdTypoLineGap = Fw(os2->sTypoLineGap);
    m->fwdAveCharWidth = Fw(os2->xAvgCharWidth);
    if (os2->version >= 2) {
      m->fwdCapHeight = Fw(os2->sCapHeight);
      m->fwdXHeight = Fw(os2->sxHeight);
      m->wcDefaultChar = WCHAR(os2->usDefaultChar);
      m->wcBreakChar = WCHAR(os2->usBreakChar);
    }
    m->fwdSubscriptXSize = Fw(os2->ySubscriptXSize);
    m->fwdSubscriptYSize = Fw(os2->ySubscriptYSize);
    m->fwdSubscriptXOffset = Fw(os2->ySubscriptXOffset);
    m->fwdSubscriptYOffset = Fw(os2->ySubscriptYOffset);
    m->fwdSuperscriptXSize = Fw(os2->ySuperscriptXSize);
    m->fwdSuperscriptYSize = Fw(os2->ySuperscriptYSize);
    m->fwdSuperscriptXOffset = Fw(os2->ySuperscriptXOffset);
    m->fwdSuperscriptYOffset = Fw(os2->ySuperscriptYOffset);
    m->fwdStrikeoutSize = Fw(os2->yStrikeoutSize);
    m->fwdStrikeoutPosition = Fw(os2->yStrikeoutPosition);
    std::memcpy(m->achVendId, os2->achVendID, 4);
    std::memcpy(&m->panose, os2->panose, sizeof(PANOSE));
  } else {
    m->usWinWeight = FW_NORMAL;
    m->fsSelection = FM_SEL_REGULAR;
    m->fwdWinAscender = Fw(face->ascender);
    m->fwdWinDescender = Fw(-face->descender);
  }
  if (hhea) {
    m->fwdMacAscender = Fw(hhea->Ascender);
    m->fwdMacDescender = Fw(hhea->Descender);
    m->fwdMacLineGap = Fw(hhea->Line_Gap);
    m->fwdMaxCharInc = Fw(hhea->advance_Width_Max);
    m->ptlCaret = POINTL{hhea->caret_Slope_Run, hhea->caret_Slope_Rise};
  } else {
    m->fwdMaxCharInc = Fw(face->max_advance_width);
    m->ptlCaret = POINTL{0, 1};
  }
  if (head) m->fwdLowestPPEm = Fw(head->Lowest_Rec_PPEM);
  if (post) {
    m->lItalicAngle = LONG(std::lround(post->italicAngle / 65536.0 * 10));
    m->fwdUnderscoreSize = Fw(post->underlineThickness);
    m->fwdUnderscorePosition = Fw(post->underlinePosition);
  }
  // Without a font's own choice the space stands in for a missing character and breaks words.
  if (!m->wcBreakChar) m->wcBreakChar = u' ';
  if (!m->wcDefaultChar) m->wcDefaultChar = u' ';
  FT_UInt gi = 0;
  FT_ULong first = FT_Get_First_Char(face, &gi), last = first;
  // The record holds UTF-16 code units: the range ends at the last character of the BMP.
  for (FT_ULong c = first; gi && c <= 0xFFFF; c = FT_Get_Next_Char(face, c, &gi)) last = c;
  m->wcFirstChar = WCHAR(first > 0xFFFF ? 0xFFFF : first);
  m->wcLastChar = WCHAR(last > 0xFFFF ? 0xFFFF : last);
  m->chFirstChar = BYTE(first > 0xFF ? 0xFF : first);
  m->chLastChar = BYTE(last > 0xFF ? 0xFF : last);
  m->chDefaultChar = BYTE(m->wcDefaultChar > 0xFF ? '?' : m->wcDefaultChar);
  m->chBreakChar = BYTE(m->wcBreakChar > 0xFF ? ' ' : m->wcBreakChar);
  m->ptlBaseline = POINTL{1, 0};
  m->ptlAspect = POINTL{1, 1};
  m->rclFontBox = RECTL{LONG(face->bbox.xMin), LONG(face->bbox.yMax), LONG(face->bbox.xMax),
                        LONG(face->bbox.yMin)};
  m->ulPanoseCulture = FM_PANOSE_CULTURE_LATIN;
}

// ---- Glyphs ----
// 26.6 FreeType units (y up) to 28.4 device units (y down).
POINTFIX Fx(const FT_Vector* v) {
  return POINTFIX{FIX(std::lround(v->x / 4.0)), FIX(std::lround(-v->y / 4.0))};
}

struct Outliner {
  PATHOBJ* po;
  bool open = false;
  bool ok = true;
  POINTFIX last{};
};

int MoveTo(const FT_Vector* to, void* user) {
  auto* o = static_cast<Outliner*>(user);
  if (o->open) o->ok = o->ok && PATHOBJ_bCloseFigure(o->po);
  o->last = Fx(to);
  o->ok = o->ok && PATHOBJ_bMoveTo(o->po, o->last);
  o->open = true;
  return o->ok ? 0 : 1;
}

int LineTo(const FT_Vector* to, void* user) {
  auto* o = static_cast<Outliner*>(user);
  o->last = Fx(to);
  o->ok = o->ok && PATHOBJ_bPolyLineTo(o->po, &o->last, 1);
  return o->ok ? 0 : 1;
}

// A quadratic arc as the cubic Bezier that traces it exactly.
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* o = static_cast<Outliner*>(user);
  POINTFIX c = Fx(control), e = Fx(to);
  POINTFIX pts[3] = {
      {o->last.x + FIX(std::lround((c.x - o->last.x) * 2 / 3.0)),
       o->last.y + FIX(std::lround((c.y - o->last.y) * 2 / 3.0))},
      {e.x + FIX(std::lround((c.x - e.x) * 2 / 3.0)), e.y + FIX(std::lround((c.y - e.y) * 2 / 3.0))},
      e};
  o->last = e;
  o->ok = o->ok && PATHOBJ_bPolyBezierTo(o->po, pts, 3);
  return o->ok ? 0 : 1;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* o = static_cast<Outliner*>(user);
  POINTFIX pts[3] = {Fx(c1), Fx(c2), Fx(to)};
  o->last = pts[2];
  o->ok = o->ok && PATHOBJ_bPolyBezierTo(o->po, pts, 3);
  return o->ok ? 0 : 1;
}

// Loads the glyph's outline at the font's size and transform into the face's slot, bold
// simulation applied; false when FreeType refuses the glyph.
bool LoadOutline(EngFont* f, HGLYPH hg) {
  if (hg >= ULONG(f->face->num_glyphs)) return false;
  if (FT_Load_Glyph(f->face, hg, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO)) return false;
  FT_GlyphSlot slot = f->face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  if (f->fo.flFontType & FO_SIM_BOLD) {
    // A stroke of a 24th of the em on each side, and the advance widened by as much.
    FT_Pos strength = FT_Pos(std::lround(f->em_height * 64 / 24));
    FT_Outline_Embolden(&slot->outline, strength);
    double len = std::hypot(double(slot->advance.x), double(slot->advance.y));
    if (len > 0) {
      slot->advance.x += FT_Pos(std::lround(slot->advance.x * strength / len));
      slot->advance.y += FT_Pos(std::lround(slot->advance.y * strength / len));
    }
  }
  return true;
}

// Fills the metrics of a glyph data record from the loaded slot; ink is the ink box in device
// pixels relative to the glyph's point.
void FillGlyphData(EngFont* f, HGLYPH hg, const RECTL& ink, GLYPHDATA* gd) {
  FT_GlyphSlot slot = f->face->glyph;
  gd->hg = hg;
  double ax = slot->advance.x / 64.0, ay = -slot->advance.y / 64.0;
  gd->ptqD.x = LONGLONG(std::llround(ax * 4294967296.0));
  gd->ptqD.y = LONGLONG(std::llround(ay * 4294967296.0));
  gd->fxD = FIX(std::lround(std::hypot(ax, ay) * 16));
  gd->rclInk = ink;
  // Ink extents along the baseline and the ascender direction of the transform.
  double bx = f->em.eM11, by = f->em.eM12, ux = f->em.eM21, uy = f->em.eM22;
  double bl = std::hypot(bx, by), ul = std::hypot(ux, uy);
  bx /= bl, by /= bl, ux /= ul, uy /= ul;
  double a0 = 1e300, a1 = -1e300, u0 = 1e300, u1 = -1e300;
  const LONG xs[2] = {ink.left, ink.right}, ys[2] = {ink.top, ink.bottom};
  for (LONG x : xs)
    for (LONG y : ys) {
      double along = x * bx + y * by, up = x * ux + y * uy;
      a0 = std::min(a0, along), a1 = std::max(a1, along);
      u0 = std::min(u0, up), u1 = std::max(u1, up);
    }
  gd->fxA = FIX(std::lround(a0 * 16));
  gd->fxAB = FIX(std::lround(a1 * 16));
  gd->fxInkTop = FIX(std::lround(u1 * 16));
  gd->fxInkBottom = FIX(std::lround(u0 * 16));
}

// The glyph's bitmap as FreeType renders it in monochrome. A blank glyph (a space) is one
// clear pixel at its point, so every glyph has a bitmap to walk.
bool RenderBits(EngFont* f, HGLYPH hg, EngGlyph& g) {
  if (!LoadOutline(f, hg) || FT_Render_Glyph(f->face->glyph, FT_RENDER_MODE_MONO)) return false;
  const FT_Bitmap& b = f->face->glyph->bitmap;
  bool blank = b.width == 0 || b.rows == 0;
  LONG cx = blank ? 1 : LONG(b.width), cy = blank ? 1 : LONG(b.rows);
  size_t row = size_t(cx + 7) / 8;
  size_t bytes = std::max(sizeof(GLYPHBITS), offsetof(GLYPHBITS, aj) + row * size_t(cy));
  g.bits.assign((bytes + 7) / 8, 0);
  auto* gb = reinterpret_cast<GLYPHBITS*>(g.bits.data());
  gb->ptlOrigin = blank ? POINTL{0, 0} : POINTL{f->face->glyph->bitmap_left,
                                                -f->face->glyph->bitmap_top};
  gb->sizlBitmap = SIZEL{cx, cy};
  if (!blank) {
    for (LONG y = 0; y < cy; ++y) {
      const unsigned char* src =
          b.pitch >= 0 ? b.buffer + size_t(y) * size_t(b.pitch)
                       : b.buffer + size_t(cy - 1 - y) * size_t(-b.pitch);
      std::memcpy(gb->aj + size_t(y) * row, src, row);
    }
  }
  RECTL ink{gb->ptlOrigin.x, gb->ptlOrigin.y, gb->ptlOrigin.x + cx, gb->ptlOrigin.y + cy};
  if (blank) ink = RECTL{0, 0, 0, 0};
  FillGlyphData(f, hg, ink, &g.bits_data);
  g.bits_data.gdf.pgb = gb;
  g.have_bits = true;
  return true;
}

bool MakeOutline(EngFont* f, HGLYPH hg, EngGlyph& g) {
  if (!LoadOutline(f, hg)) return false;
  PATHOBJ* po = EngCreatePath();
  if (!po) return false;
  Outliner o{po};
  FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
  FT_Outline* outline = &f->face->glyph->outline;
  bool ok = FT_Outline_Decompose(outline, &funcs, &o) == 0 && o.ok;
  if (ok && o.open) ok = PATHOBJ_bCloseFigure(po);
  if (!ok) {
    EngDeletePath(po);
    return false;
  }
  FT_BBox box;
  FT_Outline_Get_CBox(outline, &box);
  RECTL ink{LONG(std::floor(box.xMin / 64.0)), LONG(std::floor(-box.yMax / 64.0)),
            LONG(std::ceil(box.xMax / 64.0)), LONG(std::ceil(-box.yMin / 64.0))};
  if (outline->n_points == 0) ink = RECTL{0, 0, 0, 0};
  FillGlyphData(f, hg, ink, &g.path_data);
  g.path = po;
  g.path_data.gdf.ppo = po;
  g.have_path = true;
  return true;
}

}  // namespace

GLYPHDATA* EngFontGlyph(FONTOBJ* font, HGLYPH hg, ULONG mode) {
  EngFont* f = FontFrom(font);
  if (!f || (mode != FO_GLYPHBITS && mode != FO_PATHOBJ)) return nullptr;
  std::lock_guard<std::mutex> hold(f->lock);
  auto it = f->glyphs.try_emplace(hg).first;
  EngGlyph& g = it->second;
  bool ok = mode == FO_GLYPHBITS ? g.have_bits || RenderBits(f, hg, g)
                                 : g.have_path || MakeOutline(f, hg, g);
  if (!ok) {
    // A glyph the face does not have leaves nothing behind, however often it is asked for.
    if (!g.have_bits && !g.have_path) f->glyphs.erase(it);
    return nullptr;
  }
  return mode == FO_GLYPHBITS ? &g.bits_data : &g.path_data;
}

HGLYPH EngFontGlyphOf(FONTOBJ* font, ULONG code) {
  EngFont* f = FontFrom(font);
  if (!f) return HGLYPH_INVALID;
  std::lock_guard<std::mutex> hold(f->lock);
  return FT_Get_Char_Index(f->face, code);
}

bool EngFontCell(FONTOBJ* font, XFORML* em, double* ascent, double* descent) {
  EngFont* f = FontFrom(font);
  if (!f) return false;
  *em = f->em;
  const auto* m = reinterpret_cast<const IFIMETRICS*>(f->ifi.data());
  *ascent = double(m->fwdWinAscender) / m->fwdUnitsPerEm;
  *descent = double(m->fwdWinDescender) / m->fwdUnitsPerEm;
  return true;
}

}  // namespace vxp

using namespace vxp;

VXP_API BOOL VxpEngGetFaceFile(ULONG face, char* linux_path, ULONG size) {
  const FaceFile* ff = FaceFileOf(face);
  if (!ff || !linux_path) return Fail(ERROR_INVALID_PARAMETER);
  size_t n = std::strlen(ff->path) + 1;
  if (n > size) return Fail(ERROR_INSUFFICIENT_BUFFER);
  // The path is given even when the file is missing, so the caller can name what to install.
  std::memcpy(linux_path, ff->path, n);
  struct stat st;
  if (stat(ff->path, &st) != 0 || !S_ISREG(st.st_mode)) return Fail(ERROR_FILE_NOT_FOUND);
  return TRUE;
}

VXP_API FONTOBJ* VxpEngCreateFont(ULONG face, const XFORML* em_xform, FLONG sim) {
  const FaceFile* ff = FaceFileOf(face);
  if (!ff || !em_xform || (sim & ~(FO_SIM_BOLD | FO_SIM_ITALIC))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Guarded<FONTOBJ*>(nullptr, [&]() -> FONTOBJ* {
    XFORML em = *em_xform;
    if (sim & FO_SIM_ITALIC) {
      // The shear is applied in em space, so it slants along the baseline of any transform.
      em.eM21 += FLOATL(kItalicShear * em.eM11);
      em.eM22 += FLOATL(kItalicShear * em.eM12);
    }
    double h = std::hypot(double(em_xform->eM21), double(em_xform->eM22));
    double w = std::hypot(double(em.eM11), double(em.eM12));
    double det = double(em.eM11) * em.eM22 - double(em.eM12) * em.eM21;
    if (!(h >= 1.0 / 64) || !(w >= 1.0 / 64) || !(std::fabs(det) > 1e-9) || h > 32767) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    char path[256];
    if (!VxpEngGetFaceFile(face, path, sizeof path)) return nullptr;
    auto* f = new EngFont{};
    f->em = em;
    f->em_height = h;
    bool ok = FT_Init_FreeType(&f->lib) == 0 && FT_New_Face(f->lib, path, 0, &f->face) == 0 &&
              FT_IS_SCALABLE(f->face) &&
              FT_Set_Char_Size(f->face, 0, FT_F26Dot6(std::lround(h * 64)), 72, 72) == 0;
    if (!ok) {
      DestroyFont(f);
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    // FreeType draws y up at an em of h pixels; this maps that to the font's transform, with
    // the device's y axis downward.
    FT_Matrix t{FT_Fixed(std::lround(em.eM11 / h * 65536)),
                FT_Fixed(std::lround(em.eM21 / h * 65536)),
                FT_Fixed(std::lround(-em.eM12 / h * 65536)),
                FT_Fixed(std::lround(-em.eM22 / h * 65536))};
    FT_Set_Transform(f->face, &t, nullptr);
    BuildIfi(f);
    double upem = f->face->units_per_EM;
    XFORML notional{FLOATL(em.eM11 / upem), FLOATL(em.eM12 / upem), FLOATL(em.eM21 / upem),
                    FLOATL(em.eM22 / upem), 0, 0};
    f->notional = VxpEngCreateXform(&notional);
    if (!f->notional) {
      DestroyFont(f);
      return nullptr;
    }
    f->fo.iUniq = g_next_font_uniq++;
    f->fo.iFace = face;
    f->fo.cxMax = ULONG(std::ceil(f->face->max_advance_width * w / upem));
    f->fo.flFontType = FO_TYPE_TRUETYPE | sim;
    if (reinterpret_cast<IFIMETRICS*>(f->ifi.data())->jWinCharSet == SHIFTJIS_CHARSET)
      f->fo.flFontType |= FO_DBCS_FONT;
    f->fo.iTTUniq = f->fo.iUniq;
    f->fo.iFile = face;
    EngObjAdd(f);
    return &f->fo;
  });
}

VXP_API void VxpEngDeleteFont(FONTOBJ* font) {
  EngFont* f = FontFrom(font);
  if (!f) return;
  EngObjRemove(f);
  DestroyFont(f);
}

VXP_API BOOL VxpEngSetFontInfo(FONTOBJ* font, const WCHAR* family, const WCHAR* face,
                               USHORT fs_type) {
  EngFont* f = FontFrom(font);
  if (!f) return Fail(ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::lock_guard<std::mutex> hold(f->lock);
    const auto* old = reinterpret_cast<const IFIMETRICS*>(f->ifi.data());
    IfiNames names{IfiName(old, old->dpwszFamilyName), IfiName(old, old->dpwszStyleName),
                   IfiName(old, old->dpwszFaceName), IfiName(old, old->dpwszUniqueName)};
    if (family) names.family = family;
    if (face) names.face = face;
    IFIMETRICS fixed = *old;
    // All bits as given: tests make fonts of every embedding kind, not only the face's own.
    fixed.fsType = fs_type;
    LayOutIfi(f, fixed, names);
    return TRUE;
  });
}

VXP_API IFIMETRICS* FONTOBJ_pifi(FONTOBJ* font) {
  EngFont* f = FontFrom(font);
  if (!f) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return reinterpret_cast<IFIMETRICS*>(f->ifi.data());
}

VXP_API XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* font) {
  EngFont* f = FontFrom(font);
  if (!f) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return f->notional;
}

VXP_API ULONG FONTOBJ_cGetGlyphs(FONTOBJ* font, ULONG mode, ULONG count, HGLYPH* glyphs,
                                 PVOID* glyph_data) {
  if (!FontFrom(font) || count != 1 || !glyphs || !glyph_data ||
      (mode != FO_GLYPHBITS && mode != FO_PATHOBJ))
    return Fail(ERROR_INVALID_PARAMETER);
  return Guarded<ULONG>(0, [&]() -> ULONG {
    GLYPHDATA* gd = EngFontGlyph(font, glyphs[0], mode);
    if (!gd) return Fail(ERROR_INVALID_PARAMETER);
    *glyph_data = gd;
    return 1;
  });
}
