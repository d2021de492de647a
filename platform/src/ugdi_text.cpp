// Text of user-mode GDI: fonts realised on the machine's faces through the engine (FreeType),
// TextOutW / ExtTextOutW / DrawTextW drawn by the engine's text output, the metrics and
// extents measured from the same glyph advances the drawing uses (so a measured width is the
// drawn width), and the enumeration of the installed faces.
//
// Face names: the dialog faces ("MS Shell Dlg", "MS Shell Dlg 2", "Tahoma", "MS Sans Serif",
// "Microsoft Sans Serif", "Arial", "System") and "Courier New" map to DejaVu Sans, the serif
// names ("Times New Roman", "MS Serif") to DejaVu Serif, the Mincho names to IPAMincho; an
// unknown name goes by character set (Shift-JIS: Mincho) and family (roman: serif), else sans.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/src/internal.h"
#include "platform/src/ugdi_internal.h"

namespace vxp {
namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

// Pairs a face name an application may ask for with the engine face that stands in for it. FaceFor
// compares the names without regard to case.
struct FaceAlias {
  const char16_t* name;
  ULONG face;
};
constexpr FaceAlias kAliases[] = {
    {u"MS Shell Dlg", VXP_FACE_SANS},        {u"MS Shell Dlg 2", VXP_FACE_SANS},
    {u"Tahoma", VXP_FACE_SANS},              {u"MS Sans Serif", VXP_FACE_SANS},
    {u"Microsoft Sans Serif", VXP_FACE_SANS}, {u"Arial", VXP_FACE_SANS},
    {u"System", VXP_FACE_SANS},              {u"Courier New", VXP_FACE_SANS},
    {u"DejaVu Sans", VXP_FACE_SANS},         {u"Times New Roman", VXP_FACE_SERIF},
    {u"MS Serif", VXP_FACE_SERIF},           {u"DejaVu Serif", VXP_FACE_SERIF},
    {u"MS Mincho", VXP_FACE_MINCHO},         {u"MS PMincho", VXP_FACE_MINCHO},
    {u"\uFF2D\uFF33 \u660E\u671D", VXP_FACE_MINCHO},         // MS Mincho in Japanese
    {u"\uFF2D\uFF33 \uFF30\u660E\u671D", VXP_FACE_MINCHO},  // MS PMincho in Japanese
    {u"IPAMincho", VXP_FACE_MINCHO},
};

// What a face's font file tells once: its cell in ems and its names and metrics.
struct FaceInfo {
  // Stays false if the face could not be opened or measured. FaceFor then falls back to the sans
  // face, and Installed leaves the face out.
  bool ok = false;
  double ascent = 0, descent = 0;  // ems
  std::u16string family;
  BYTE charset = ANSI_CHARSET, pitch_family = VARIABLE_PITCH | FF_SWISS;
  double ave = 0.5, max = 1;  // ems
  WCHAR first = 32, last = 255, def = 32, brk = 32;
};

// InfoOf hands out references into this map. A std::map keeps them valid when further faces are
// added, so a container that moves its elements would not do here.
std::map<ULONG, FaceInfo>& Faces() {  // guarded by UgLock()
  static auto* faces = new std::map<ULONG, FaceInfo>;
  return *faces;
}

// Measures a face on first request by opening it at 64 pixels and keeping its values relative to
// the em, so that one record serves all sizes. A failed attempt is stored too, with ok false, and
// is not repeated.
const FaceInfo& InfoOf(ULONG face) {
  auto it = Faces().find(face);
  if (it != Faces().end()) return it->second;
  FaceInfo fi;
  // The second scale is negative because surface coordinates grow downwards while font coordinates
  // grow upwards.
  XFORML probe{64, 0, 0, -64, 0, 0};
  if (FONTOBJ* fo = VxpEngCreateFont(face, &probe, 0)) {
    XFORML em;
    if (EngFontCell(fo, &em, &fi.ascent, &fi.descent)) {
      const IFIMETRICS* m = FONTOBJ_pifi(fo);
      fi.ok = m != nullptr;
      if (m) {
        // The name is stored at a byte offset from the start of the metrics record. It is copied
        // into the string here, before the probe font is deleted.
        fi.family = reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(m) +
                                                      m->dpwszFamilyName);
        fi.charset = m->jWinCharSet;
        fi.pitch_family = m->jWinPitchAndFamily;
        // Font units are divided by the em size to get ems: an average width of 1024 in an em of
        // 2048 becomes 0.5. The substitute value avoids a division by zero.
        const double upem = m->fwdUnitsPerEm > 0 ? m->fwdUnitsPerEm : 2048;
        fi.ave = m->fwdAveCharWidth / upem;
        fi.max = m->fwdMaxCharInc / upem;
        fi.first = m->wcFirstChar, fi.last = m->wcLastChar;
        fi.def = m->wcDefaultChar, fi.brk = m->wcBreakChar;
      }
    }
    VxpEngDeleteFont(fo);
  }
  return Faces()[face] = fi;
}

ULONG FaceFor(const LOGFONTW& lf) {
  std::u16string_view name(lf.lfFaceName, WLen(lf.lfFaceName));
  ULONG face = 0;
  for (const FaceAlias& a : kAliases)
    if (WEqualNoCase(name, a.name)) face = a.face;
  // Face 0 stands for "no alias found", so the engine's face numbers must not be 0. The upper four
  // bits of lfPitchAndFamily hold the family and the lower ones the pitch, hence the mask.
  if (!face) {
    face = lf.lfCharSet == SHIFTJIS_CHARSET              ? VXP_FACE_MINCHO
           : (lf.lfPitchAndFamily & 0xF0) == FF_ROMAN ? VXP_FACE_SERIF
                                                      : VXP_FACE_SANS;
  }
  // If the chosen face is not usable on this machine, text still appears in the sans face.
  if (!InfoOf(face).ok) face = VXP_FACE_SANS;
  return face;
}

// Escapement is given in tenths of a degree, counted anticlockwise: 900 is 90 degrees, or half of
// pi.
double Radians(const LOGFONTW& lf) { return lf.lfEscapement / 10.0 * M_PI / 180.0; }

// Advances as the engine places them: summed exactly, rounded at each glyph.
LONG Total(const std::vector<double>& adv) {
  // Three advances of 5.4 give 16.2 and so a width of 16; rounding each one first would give 15
  // and drift away from the drawn text.
  double s = 0;
  for (double a : adv) s += a;
  return LONG(std::lround(s));
}

// Runs f with the lock held and the context resolved. The local reference keeps the context alive
// until f returns, and an unknown context gives FALSE without calling f.
template <class F>
BOOL WithDC(HDC dc, F&& f) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    if (!d) return FALSE;
    return f(*d);
  });
}

// A null text is accepted for a count of 0. A negative count is refused, so -1 for a terminated
// string works in DrawTextW but not in the functions that use this test.
bool TextArgs(LPCWSTR text, int count) { return count >= 0 && (count == 0 || text); }

// Adds the glyph outlines of the text to the context's open path.
BOOL TextToPath(UgDC& d, FONTOBJ* fo, POINT origin, const WCHAR* s, UINT n,
                const std::vector<double>& adv, double bx, double by) {
  // The distance along the baseline, in pixels. It stays unrounded between glyphs, so rounding
  // errors do not add up.
  double x = 0;
  for (UINT i = 0; i < n; ++i) {
    GLYPHDATA* gd = EngFontGlyph(fo, EngFontGlyphOf(fo, s[i]), FO_PATHOBJ);
    if (gd && gd->gdf.ppo) {
      // Path coordinates count sixteenths of a pixel. An origin at 10 with an advance of 5.5 gives
      // 15.5 * 16 = 248. The direction (bx, by) turns the distance along a rotated baseline.
      const FIX ox = FIX(std::lround((origin.x + x * bx) * 16)),
                oy = FIX(std::lround((origin.y + x * by) * 16));
      PATHDATA pd;
      PATHOBJ_vEnumStart(gd->gdf.ppo);
      BOOL more;
      do {
        // The call that answers "no more" can still deliver points, so the data is handled before
        // the loop condition is looked at.
        more = PATHOBJ_bEnum(gd->gdf.ppo, &pd);
        if (!pd.count) continue;
        // The points are copied before they are shifted, because the originals belong to the
        // glyph's own outline, which other calls use as well.
        std::vector<POINTFIX> pts(pd.pptfx, pd.pptfx + pd.count);
        for (POINTFIX& p : pts) p.x += ox, p.y += oy;
        size_t k = 0;
        // The first point of a subpath is used up by the move, so the lines or curves start at
        // index 1. In a continuing record the points start at index 0.
        if (pd.flags & PD_BEGINSUBPATH) {
          if (!PATHOBJ_bMoveTo(d.path, pts[0])) return FALSE;
          k = 1;
        }
        if (k < pts.size()) {
          BOOL ok = (pd.flags & PD_BEZIERS)
                        ? PATHOBJ_bPolyBezierTo(d.path, pts.data() + k, ULONG(pts.size() - k))
                        : PATHOBJ_bPolyLineTo(d.path, pts.data() + k, ULONG(pts.size() - k));
          if (!ok) return FALSE;
        }
        if ((pd.flags & PD_CLOSEFIGURE) && !PATHOBJ_bCloseFigure(d.path)) return FALSE;
      } while (more);
    }
    x += adv[i];
  }
  d.path_has_point = false;
  return TRUE;
}

// Draws n characters with their baseline origin placed by align from ref (surface
// coordinates); opaque (surface) is filled first with the background colour, clip_to (surface)
// narrows the clip. Answers the advance in *width.
BOOL DrawString(UgDC& d, UgFont& f, POINT ref, UINT align, const WCHAR* s, UINT n,
                const INT* dx, const RECT* opaque, const RECT* clip_to, LONG* width) {
  // The glyphs come from the rotated font, while UgAdvances and UgCell measure the upright one.
  // Positions are then turned by the baseline direction computed below.
  FONTOBJ* fo = UgFontObj(&f, false);
  if (!fo) return Fail(ERROR_INVALID_HANDLE);
  std::vector<double> adv = UgAdvances(&f, s, n);
  // Distances given by the caller replace the font's advances, and the total used for alignment
  // follows them.
  if (dx)
    for (UINT i = 0; i < n; ++i) adv[i] = dx[i];
  const LONG total = Total(adv);
  if (width) *width = total;
  const UgTextCell cell = UgCell(&f);
  // The direction of the baseline, with y growing downwards. At 90 degrees it is (0, -1), so the
  // text climbs the surface, and the direction up the glyphs is (-1, 0), to the left.
  const double a = Radians(f.lf), bx = std::cos(a), by = -std::sin(a);
  const double ux = -std::sin(a), uy = -std::cos(a);  // up the glyphs
  double ox = ref.x, oy = ref.y;
  // TA_BASELINE contains the bit of TA_BOTTOM, so the masked value has to be compared as a whole;
  // testing single bits would confuse the two. TA_CENTER and TA_RIGHT overlap in the same way.
  const UINT v = align & TA_BASELINE;
  // Moves from the reference point to the baseline. With ref.y 100, ascent 12 and descent 3,
  // unrotated text gets its baseline at 97 for TA_BOTTOM and at 112 for top alignment.
  if (v == TA_BOTTOM) ox += cell.descent * ux, oy += cell.descent * uy;
  else if (v != TA_BASELINE) ox -= cell.ascent * ux, oy -= cell.ascent * uy;
  const UINT h = align & TA_CENTER;
  if (h == TA_CENTER) ox -= total / 2.0 * bx, oy -= total / 2.0 * by;
  else if (h == TA_RIGHT) ox -= total * bx, oy -= total * by;
  POINT origin{LONG(std::lround(ox)), LONG(std::lround(oy))};
  // With an open path nothing is painted: the outlines join the path, and the opaque rectangle and
  // the clip are not used. The width has already been stored for the caller.
  if (d.path_open) return TextToPath(d, fo, origin, s, n, adv, bx, by);

  std::vector<RECT> rects = UgClipRects(d);
  UgEngBrush back;
  if (opaque || d.st.bk_mode == OPAQUE)
    if (!UgRealiseSolid(d.st.bk, *d.st.bitmap, back)) return FALSE;
  // The rectangle is filled under the context's full clip, before clip_to narrows it for the text.
  // 0xF0F0 is the raster operation that copies the brush.
  if (opaque && !EngRectEmpty(*opaque)) {
    UgClip clip(rects);
    RECT r = *opaque;
    if (clip.ok && !EngBitBlt(d.st.bitmap->so, nullptr, nullptr, clip.co, nullptr, &r, nullptr,
                              nullptr, back.brush, nullptr, 0xF0F0))
      return FALSE;
  }
  if (clip_to) {
    std::vector<RECT> cut;
    for (const RECT& r : rects)
      if (!EngRectEmpty(EngIntersect(r, *clip_to))) cut.push_back(EngIntersect(r, *clip_to));
    rects = cut;
  }
  UgClip clip(rects);
  // Nothing visible counts as success. An empty string still gets here after its opaque rectangle
  // was filled, so ExtTextOutW can be used just to fill a rectangle.
  if (!clip.ok || !n) return TRUE;
  std::vector<LONG> ladv;
  if (dx) ladv.assign(dx, dx + n);
  STROBJ* str = VxpEngCreateString(fo, s, n, origin, dx ? ladv.data() : nullptr, 0);
  if (!str) return FALSE;
  BOOL ok = TRUE;
  // The box behind the text is painted just when no opaque rectangle was given; a given one has
  // already been filled with the same colour.
  if (d.st.bk_mode == OPAQUE && !opaque) {
    RECT bg = str->rclBkGround;
    ok = EngBitBlt(d.st.bitmap->so, nullptr, nullptr, clip.co, nullptr, &bg, nullptr, nullptr,
                   back.brush, nullptr, 0xF0F0);
  }
  UgEngBrush fore;
  ok = ok && UgRealiseSolid(d.st.text, *d.st.bitmap, fore);
  // Underline and strike-out as bars along an upright baseline.
  RECT extra[3] = {};
  // At most two bars are stored in the three places, so a zero rectangle follows the last one. The
  // engine needs it, because it reads the list up to an empty rectangle.
  int ne = 0;
  if (a == 0) {
    // The thickness follows the size and is at least one pixel: an em of 28 gives 2. The underline
    // lies half the descent below the baseline and the strike-out 0.3 of the ascent above it.
    const LONG t = std::max<LONG>(1, LONG(std::lround(f.em / 14)));
    if (f.lf.lfUnderline) {
      LONG y = origin.y + std::max<LONG>(1, cell.descent / 2);
      extra[ne++] = RECT{origin.x, y, origin.x + total, y + t};
    }
    if (f.lf.lfStrikeOut) {
      LONG y = origin.y - LONG(std::lround(cell.ascent * 0.3));
      extra[ne++] = RECT{origin.x, y, origin.x + total, y + t};
    }
  }
  // Glyphs and bars go out in one call, with the same brush and clip. The string object is deleted
  // afterwards whether or not the drawing worked.
  ok = ok && EngTextOut(d.st.bitmap->so, str, fo, clip.co, ne ? extra : nullptr, nullptr,
                        fore.brush, nullptr, nullptr, UgMix(R2_COPYPEN));
  VxpEngDeleteString(str);
  return ok;
}

RECT DeviceRect(const UgDC& d, const RECT& r) {
  POINT a = UgToDevice(d, r.left, r.top), b = UgToDevice(d, r.right, r.bottom);
  return RECT{a.x, a.y, b.x, b.y};
}

// ---- DrawTextW ----
struct TextLine {
  std::u16string text;
  std::vector<bool> mark;  // the prefix character to underline
};

// Goes through UgAdvances and Total like DrawString, so wrapping, alignment and ellipses in
// DrawTextW agree with what is drawn.
LONG Width(UgFont& f, const std::u16string& s) {
  return Total(UgAdvances(&f, s.data(), s.size()));
}

// Splits a line at spaces so that each part fits the width; a word longer than the width
// stays whole.
std::vector<TextLine> Wrap(UgFont& f, const TextLine& line, LONG width) {
  // Takes one word at a time together with the spaces before it. If five characters fit, "ab cd
  // ef" grows to "ab cd", then " ef" no longer fits and starts the next line as "ef".
  if (Width(f, line.text) <= width) return {line};
  std::vector<TextLine> out;
  TextLine cur;
  size_t i = 0;
  const size_t n = line.text.size();
  while (i < n) {
    size_t j = i;
    while (j < n && line.text[j] == u' ') ++j;
    while (j < n && line.text[j] != u' ') ++j;
    TextLine word;
    word.text = line.text.substr(i, j - i);
    // The marks have one element for each character of the text, so every cut or join of the text
    // has to be repeated on them.
    word.mark.assign(line.mark.begin() + long(i), line.mark.begin() + long(j));
    // The test for an empty line lets a word that is too long by itself go through, so the loop
    // moves on and does not push empty lines in front of it.
    if (!cur.text.empty() && Width(f, cur.text + word.text) > width) {
      while (!cur.text.empty() && cur.text.back() == u' ') cur.text.pop_back(), cur.mark.pop_back();
      out.push_back(cur);
      size_t k = 0;
      while (k < word.text.size() && word.text[k] == u' ') ++k;
      cur.text = word.text.substr(k);
      cur.mark.assign(word.mark.begin() + long(k), word.mark.end());
    } else {
      cur.text += word.text;
      cur.mark.insert(cur.mark.end(), word.mark.begin(), word.mark.end());
    }
    i = j;
  }
  out.push_back(cur);
  return out;
}

}  // namespace

// ---- Fonts ----
FONTOBJ* UgFontObj(UgFont* f, bool upright) {
  // Fonts are realised on first use and then kept, with upright serving as the sign that it is
  // done. Later changes to lf would therefore have no effect on the font.
  if (!f->upright) {
    f->face = FaceFor(f->lf);
    const FaceInfo& fi = InfoOf(f->face);
    if (!fi.ok) return nullptr;
    LONG h = f->lf.lfHeight;
    // A negative height is the em itself: -13 gives 13. A positive one is the cell height and is
    // divided by the cell's size in ems: with ascent 0.9 and descent 0.3, a height of 24 gives an
    // em of 20. Zero is taken as a cell of 16.
    double em = h < 0 ? -double(h) : (h ? h : 16) / (fi.ascent + fi.descent);
    // The em is a whole number of pixels from 1 to 2000, which bounds the glyph sizes asked of the
    // engine.
    f->em = std::max(1.0, std::round(std::min(em, 2000.0)));
    // Bold and italic are produced by the engine from the regular face, with bold starting at a
    // weight of FW_SEMIBOLD.
    FLONG sim = (f->lf.lfWeight >= LONG(FW_SEMIBOLD) ? FO_SIM_BOLD : 0) |
                (f->lf.lfItalic ? FO_SIM_ITALIC : 0);
    XFORML m{FLOATL(f->em), 0, 0, FLOATL(-f->em), 0, 0};
    f->upright = VxpEngCreateFont(f->face, &m, sim);
    if (!f->upright) return nullptr;
    const double a = Radians(f->lf);
    // Unrotated text uses one engine font for measuring and drawing, and the destructor of UgFont
    // allows for that. With rotation a second font is made, and its matrix becomes the upright one
    // again at angle 0.
    if (a == 0) {
      f->drawn = f->upright;
    } else {
      const double c = std::cos(a) * f->em, s = std::sin(a) * f->em;
      XFORML r{FLOATL(c), FLOATL(-s), FLOATL(-s), FLOATL(-c), 0, 0};
      f->drawn = VxpEngCreateFont(f->face, &r, sim);
    }
  }
  return upright ? f->upright : f->drawn;
}

UgTextCell UgCell(UgFont* f) {
  UgTextCell c;
  if (!UgFontObj(f, true)) return c;
  const FaceInfo& fi = InfoOf(f->face);
  c.ascent = LONG(std::lround(fi.ascent * f->em));
  c.descent = LONG(std::lround(fi.descent * f->em));
  // The height is the sum of the two rounded parts, so ascent and descent add up to it exactly.
  // Rounding it by itself could differ by a pixel.
  c.height = c.ascent + c.descent;
  return c;
}

// Measures with the upright font even for rotated text, so the values are distances along the
// baseline. If the font cannot be realised, the advances are zero.
std::vector<double> UgAdvances(UgFont* f, const WCHAR* text, size_t count) {
  std::vector<double> adv(count, 0);
  FONTOBJ* fo = UgFontObj(f, true);
  if (!fo) return adv;
  for (size_t i = 0; i < count; ++i) {
    GLYPHDATA* gd = EngFontGlyph(fo, EngFontGlyphOf(fo, text[i]), FO_GLYPHBITS);
    // A character whose glyph cannot be loaded takes the width of glyph 0, the font's sign for a
    // missing character.
    if (!gd) gd = EngFontGlyph(fo, 0, FO_GLYPHBITS);
    // The advance is a fixed-point number with 32 fraction bits, and dividing by 2 to the power 32
    // gives pixels with their fraction.
    if (gd) adv[i] = gd->ptqD.x / 4294967296.0;
  }
  return adv;
}

}  // namespace vxp

using namespace vxp;

// The common way out for TextOutW and direct callers. Points and rectangle are turned into surface
// coordinates here, since DrawString works in those.
VXP_API BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                         UINT count, const INT* dx) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    if ((count && !text) || count > 0x100000 ||
        ((options & (ETO_OPAQUE | ETO_CLIPPED)) && !rect))
      return Fail(ERROR_INVALID_PARAMETER);
    RECT box = rect ? DeviceRect(d, *rect) : RECT{0, 0, 0, 0};
    POINT ref = UgToDevice(d, x, y);
    // With TA_UPDATECP the x and y arguments are ignored and the text starts at the current
    // position. After left-aligned text that position moves on by the advance, so the next call
    // continues where this one ended.
    if (d.st.align & TA_UPDATECP) ref = UgToDevice(d, d.st.pos.x, d.st.pos.y);
    LONG width = 0;
    BOOL ok = DrawString(d, *d.st.font, ref, d.st.align, text, count, dx,
                         (options & ETO_OPAQUE) ? &box : nullptr,
                         (options & ETO_CLIPPED) ? &box : nullptr, &width);
    if (ok && (d.st.align & TA_UPDATECP) && (d.st.align & TA_CENTER) == TA_LEFT)
      d.st.pos.x += width;
    return ok;
  });
}

VXP_API BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
  if (!TextArgs(text, count)) return Fail(ERROR_INVALID_PARAMETER);
  // The conversion to UINT relies on TextArgs having refused negative counts.
  return ExtTextOutW(dc, x, y, 0, nullptr, text, UINT(count), nullptr);
}

VXP_API BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    if (!TextArgs(text, count) || !size) return Fail(ERROR_INVALID_PARAMETER);
    if (!UgFontObj(d.st.font.get(), true)) return Fail(ERROR_INVALID_HANDLE);
    // The extent is taken along the baseline, so it does not change with the escapement.
    size->cx = Total(UgAdvances(d.st.font.get(), text, size_t(count)));
    size->cy = UgCell(d.st.font.get()).height;
    return TRUE;
  });
}

VXP_API BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int max_extent, LPINT fit,
                                   LPINT extents, LPSIZE size) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    if (!TextArgs(text, count) || !size) return Fail(ERROR_INVALID_PARAMETER);
    if (!UgFontObj(d.st.font.get(), true)) return Fail(ERROR_INVALID_HANDLE);
    std::vector<double> adv = UgAdvances(d.st.font.get(), text, size_t(count));
    double sum = 0;
    int fits = 0;
    for (int i = 0; i < count; ++i) {
      sum += adv[size_t(i)];
      // The running sum is rounded at each character, not the single advances. With advances of
      // 6.4 the extents are 6, 13 and 19.
      LONG at = LONG(std::lround(sum));
      if (extents) extents[i] = at;
      // Counts an unbroken run from the start: once a character does not fit, "fits" stays behind
      // i and later ones cannot be counted. With the extents 6, 13 and 19 and a limit of 13, the
      // answer is 2.
      if (at <= max_extent && fits == i) fits = i + 1;
    }
    if (fit) *fit = fits;
    // This is the size of the whole string, not just of the part that fits.
    size->cx = LONG(std::lround(sum));
    size->cy = UgCell(d.st.font.get()).height;
    return TRUE;
  });
}

VXP_API BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* tm) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    if (!tm) return Fail(ERROR_INVALID_PARAMETER);
    UgFont& f = *d.st.font;
    if (!UgFontObj(&f, true)) return Fail(ERROR_INVALID_HANDLE);
    const FaceInfo& fi = InfoOf(f.face);
    const UgTextCell c = UgCell(&f);
    *tm = TEXTMETRICW{};
    tm->tmHeight = c.height;
    tm->tmAscent = c.ascent;
    tm->tmDescent = c.descent;
    // The part of the cell height beyond the em. It is kept at 0 for fonts whose cell is smaller
    // than their em.
    tm->tmInternalLeading = std::max<LONG>(0, c.height - LONG(f.em));
    tm->tmAveCharWidth = std::max<LONG>(1, LONG(std::lround(fi.ave * f.em)));
    tm->tmMaxCharWidth = std::max<LONG>(1, LONG(std::lround(fi.max * f.em)));
    tm->tmWeight = f.lf.lfWeight ? f.lf.lfWeight : LONG(FW_NORMAL);
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = fi.first, tm->tmLastChar = fi.last;
    tm->tmDefaultChar = fi.def, tm->tmBreakChar = fi.brk;
    tm->tmItalic = f.lf.lfItalic ? 1 : 0;
    tm->tmUnderlined = f.lf.lfUnderline ? 1 : 0;
    tm->tmStruckOut = f.lf.lfStrikeOut ? 1 : 0;
    // The pitch bit is set for a variable pitch, as GDI has always reported it.
    tm->tmPitchAndFamily = BYTE((fi.pitch_family & 0xF0) | TMPF_VECTOR | TMPF_TRUETYPE |
                                ((fi.pitch_family & 3) == FIXED_PITCH ? 0 : TMPF_FIXED_PITCH));
    tm->tmCharSet = fi.charset;
    return TRUE;
  });
}

VXP_API BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, ABC* widths) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    // Keeping last at 0xFFFF or below also ensures that the loop counter passes it without
    // wrapping round.
    if (!widths || last < first || last - first > 0xFFFF || last > 0xFFFF)
      return Fail(ERROR_INVALID_PARAMETER);
    FONTOBJ* fo = UgFontObj(d.st.font.get(), true);
    if (!fo) return Fail(ERROR_INVALID_HANDLE);
    for (UINT c = first; c <= last; ++c) {
      GLYPHDATA* gd = EngFontGlyph(fo, EngFontGlyphOf(fo, c), FO_GLYPHBITS);
      ABC& w = widths[c - first];
      w = ABC{0, 0, 0};
      if (!gd) continue;
      const LONG adv = LONG(std::lround(gd->ptqD.x / 4294967296.0));
      // Bearings are stored in sixteenths of a pixel, so 24 is 1.5.
      const LONG a = LONG(std::lround(gd->fxA / 16.0));
      const LONG b = std::max<LONG>(0, LONG(std::lround((gd->fxAB - gd->fxA) / 16.0)));
      // The third width takes what is left, so the three add up to the rounded advance: 7 with a
      // of 1 and b of 5 leaves 1. It can be negative for a glyph that reaches over its neighbour.
      w = ABC{a, UINT(b), adv - a - b};
    }
    return TRUE;
  });
}

VXP_API BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, LPINT widths) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    if (!widths || last < first || last > 0xFFFF) return Fail(ERROR_INVALID_PARAMETER);
    if (!UgFontObj(d.st.font.get(), true)) return Fail(ERROR_INVALID_HANDLE);
    for (UINT c = first; c <= last; ++c) {
      WCHAR ch = WCHAR(c);
      // Each width is rounded by itself, so their sum can differ by some pixels from the extent
      // measured for a whole string.
      widths[c - first] = LONG(std::lround(UgAdvances(d.st.font.get(), &ch, 1)[0]));
    }
    return TRUE;
  });
}

VXP_API int GetTextFaceW(HDC dc, int size, LPWSTR face) {
  return Guarded<int>(0, [&]() -> int {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    if (!d) return 0;
    std::u16string name(d->st.font->lf.lfFaceName, WLen(d->st.font->lf.lfFaceName));
    // The answer is the name the application asked for, not the face standing in for it. Just an
    // unnamed font reports the family name of the realised face.
    if (name.empty() && UgFontObj(d->st.font.get(), true))
      name = InfoOf(d->st.font->face).family;
    if (!face) return int(name.size() + 1);
    if (size <= 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // A name that is too long is cut and still terminated: "Tahoma" with a size of 5 gives "Taho"
    // and the answer 5, which counts the terminator.
    size_t n = std::min(name.size(), size_t(size - 1));
    std::memcpy(face, name.data(), n * sizeof(WCHAR));
    face[n] = 0;
    return int(n + 1);
  });
}

// Works in stages: expand prefixes and tabs, split into lines, wrap, shorten, measure, then draw
// line by line. With DT_CALCRECT it stops after measuring. The text keeps its underline marks in
// step through all the stages.
VXP_API int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  return Guarded<int>(0, [&]() -> int {
    Hold hold(UgLock());
    auto dp = UgDCOf(dc);
    if (!dp) return 0;
    UgDC& d = *dp;
    if (!rect || (count < -1) || (count > 0 && !text)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::u16string_view src;
    if (count == -1) {
      // With a count of -1 the length comes from the terminator. A null or unreadable text is
      // treated as empty.
      if (!text || !NameView(text, src)) src = {};
    } else {
      src = std::u16string_view(text ? text : u"", size_t(count));
    }
    UgFont& f = *d.st.font;
    if (!UgFontObj(&f, true)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    // '&' marks the next character (underlined); "&&" is one '&'.
    TextLine all;
    const bool prefix = !(format & DT_NOPREFIX);
    for (size_t i = 0; i < src.size(); ++i) {
      char16_t c = src[i];
      // "A && &B" becomes "A & B" with a mark on the B. A single '&' at the very end is dropped.
      if (prefix && c == u'&') {
        if (i + 1 < src.size() && src[i + 1] == u'&') {
          all.text.push_back(u'&'), all.mark.push_back(false), ++i;
          continue;
        }
        if (i + 1 < src.size()) {
          all.text.push_back(src[i + 1]);
          // DT_HIDEPREFIX still removes the '&' but leaves the character without a mark, so no
          // line is drawn under it.
          all.mark.push_back(!(format & DT_HIDEPREFIX));
          ++i;
        }
        continue;
      }
      if (c == u'\t' && (format & DT_EXPANDTABS)) {
        // To the next stop of eight average characters.
        const LONG stop = 8 * tm.tmAveCharWidth;
        // Tab stops count from the start of the current line, so the width is measured from the
        // last line break already in the expanded text.
        size_t line_start = all.text.find_last_of(u"\r\n");
        line_start = line_start == std::u16string::npos ? 0 : line_start + 1;
        LONG w = Width(f, all.text.substr(line_start));
        // The minimum of 1 keeps the loop below from running forever with a font whose space has
        // no width.
        const LONG space = std::max<LONG>(1, Width(f, u" "));
        // With an average width of 6 the stops are 48 pixels apart, and text 50 wide is filled to
        // 96. Text exactly on a stop moves to the next one. The filling is done with whole spaces,
        // so it can pass the stop by part of a space.
        LONG target = (w / stop + 1) * stop;
        for (; w < target; w += space) all.text.push_back(u' '), all.mark.push_back(false);
        continue;
      }
      all.text.push_back(c), all.mark.push_back(false);
    }
    // Lines.
    std::vector<TextLine> lines;
    TextLine cur;
    for (size_t i = 0; i < all.text.size(); ++i) {
      char16_t c = all.text[i];
      if (c == u'\r' || c == u'\n') {
        if (format & DT_SINGLELINE) continue;
        // A carriage return followed by a line feed is one break. Either character alone also ends
        // a line, and DT_SINGLELINE drops both.
        if (c == u'\r' && i + 1 < all.text.size() && all.text[i + 1] == u'\n') ++i;
        lines.push_back(cur);
        cur = TextLine{};
        continue;
      }
      cur.text.push_back(c), cur.mark.push_back(all.mark[i]);
    }
    // The last line is added even if it is empty, so there is at least one line and an empty text
    // still has the height of one.
    lines.push_back(cur);
    const LONG box_w = rect->right - rect->left;
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
      std::vector<TextLine> wrapped;
      for (const TextLine& l : lines)
        for (TextLine& p : Wrap(f, l, box_w)) wrapped.push_back(std::move(p));
      lines = std::move(wrapped);
    }
    if ((format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) &&
        !(format & DT_CALCRECT)) {
      for (TextLine& l : lines) {
        if (Width(f, l.text) <= box_w) continue;
        // Characters are taken from the end until the rest fits together with the dots. In a box
        // narrower than the dots the line becomes just "...".
        while (!l.text.empty() && Width(f, l.text + u"...") > box_w)
          l.text.pop_back(), l.mark.pop_back();
        l.text += u"...";
        l.mark.insert(l.mark.end(), 3, false);
      }
    }
    const LONG lh = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    const LONG total_h = lh * LONG(lines.size());
    LONG widest = 0;
    for (const TextLine& l : lines) widest = std::max(widest, Width(f, l.text));
    if (format & DT_CALCRECT) {
      // The left and top edges stay as given. The right edge follows the widest line after
      // wrapping and may lie on either side of the old one.
      rect->right = rect->left + widest;
      rect->bottom = rect->top + total_h;
      return int(total_h);
    }
    LONG y = rect->top;
    const bool single = (format & DT_SINGLELINE) != 0;
    // Vertical placement applies to single-line text. In a box 30 high, a line of 16 starts at (30
    // - 16) / 2 = 7.
    if (single && (format & DT_VCENTER)) y = rect->top + (rect->bottom - rect->top - lh) / 2;
    else if (single && (format & DT_BOTTOM)) y = rect->bottom - lh;
    RECT box = DeviceRect(d, *rect);
    for (const TextLine& l : lines) {
      const LONG w = Width(f, l.text);
      LONG x = rect->left;
      if (format & DT_CENTER) x = rect->left + (box_w - w) / 2;
      else if (format & DT_RIGHT) x = rect->right - w;
      POINT ref = UgToDevice(d, x, y);
      // Empty lines are skipped but still advance y below. The alignment is passed explicitly, so
      // the context's own text alignment does not shift the result.
      if (!l.text.empty() &&
          !DrawString(d, f, ref, TA_LEFT | TA_TOP, l.text.data(), UINT(l.text.size()), nullptr,
                      nullptr, (format & DT_NOCLIP) ? nullptr : &box, nullptr))
        return 0;
      for (size_t i = 0; i < l.mark.size() && !d.path_open; ++i) {
        if (!l.mark[i]) continue;
        // The position is the width of the text before the mark, and the bar's width is the
        // difference of two such sums. This keeps the bar under the glyph, where widths rounded
        // one at a time could drift.
        const LONG at = Width(f, l.text.substr(0, i));
        const LONG cw = Width(f, l.text.substr(0, i + 1)) - at;
        // One pixel high, placed just under the baseline and cut to the box unless DT_NOCLIP is
        // given.
        RECT bar{ref.x + at, ref.y + tm.tmAscent + 1, ref.x + at + cw, ref.y + tm.tmAscent + 2};
        if (!(format & DT_NOCLIP)) bar = EngIntersect(bar, box);
        UgEngBrush fore;
        if (!EngRectEmpty(bar) && UgRealiseSolid(d.st.text, *d.st.bitmap, fore))
          UgFillArea(d, bar, fore.brush, 0xF0);
      }
      y += lh;
    }
    // After the loop y is one line past the start, so this recovers where the line was drawn. The
    // answer is then the distance from the top of the box to the bottom of the text: 7 + 16 = 23
    // in a box 30 high with a line of 16.
    const LONG drawn_top = single && (format & (DT_VCENTER | DT_BOTTOM)) ? y - lh : rect->top;
    return int(single && (format & (DT_VCENTER | DT_BOTTOM)) ? drawn_top - rect->top + lh
                                                            : total_h);
  });
}

// ---- Enumeration ----
namespace {
// Holds everything a callback is shown, by value, so that Enumerate can release the lock before
// the callbacks run.
struct EnumEntry {
  ENUMLOGFONTEXW lf;
  NEWTEXTMETRICEXW tm;
};

// Cuts a long name to cap - 1 characters and terminates it; cap must be at least 1.
void Copy(WCHAR* out, size_t cap, const std::u16string& s) {
  size_t n = std::min(s.size(), cap - 1);
  std::memcpy(out, s.data(), n * sizeof(WCHAR));
  out[n] = 0;
}

// One entry per installed face and character set it is listed under; asked for every face in
// every character set (no face name, DEFAULT_CHARSET) each face comes once, under its own set.
std::vector<EnumEntry> Installed(const std::u16string* family, BYTE charset) {
  std::vector<EnumEntry> out;
  for (ULONG face : {VXP_FACE_SANS, VXP_FACE_SERIF, VXP_FACE_MINCHO}) {
    const FaceInfo& fi = InfoOf(face);
    // The wanted name is compared with the family name in the font file, not with the names in
    // kAliases.
    if (!fi.ok || (family && !WEqualNoCase(*family, fi.family))) continue;
    std::vector<BYTE> sets{fi.charset};
    if (fi.charset != ANSI_CHARSET && (family || charset != DEFAULT_CHARSET))
      sets.push_back(ANSI_CHARSET);
    for (BYTE cs : sets) {
      if (charset != DEFAULT_CHARSET && cs != charset) continue;
      EnumEntry e{};
      // The listed sizes are those of a sample em of 12 pixels: ascent 0.9 and descent 0.3 give a
      // height of 14, from 14.4 rounded.
      const double em = 12;
      LOGFONTW& lf = e.lf.elfLogFont;
      lf.lfHeight = LONG(std::lround((fi.ascent + fi.descent) * em));
      lf.lfWidth = LONG(std::lround(fi.ave * em));
      lf.lfWeight = FW_NORMAL;
      lf.lfCharSet = cs;
      lf.lfOutPrecision = OUT_TT_PRECIS;
      lf.lfQuality = DEFAULT_QUALITY;
      lf.lfPitchAndFamily = fi.pitch_family;
      Copy(lf.lfFaceName, LF_FACESIZE, fi.family);
      Copy(e.lf.elfFullName, LF_FULLFACESIZE, fi.family);
      Copy(e.lf.elfStyle, LF_FACESIZE, u"Regular");
      Copy(e.lf.elfScript, LF_FACESIZE, cs == SHIFTJIS_CHARSET ? u"Japanese" : u"Western");
      NEWTEXTMETRICW& tm = e.tm.ntmTm;
      tm.tmAscent = LONG(std::lround(fi.ascent * em));
      tm.tmDescent = LONG(std::lround(fi.descent * em));
      tm.tmHeight = tm.tmAscent + tm.tmDescent;
      tm.tmInternalLeading = tm.tmHeight - LONG(em);
      tm.tmAveCharWidth = lf.lfWidth;
      tm.tmMaxCharWidth = LONG(std::lround(fi.max * em));
      tm.tmWeight = FW_NORMAL;
      tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
      tm.tmFirstChar = fi.first, tm.tmLastChar = fi.last;
      tm.tmDefaultChar = fi.def, tm.tmBreakChar = fi.brk;
      tm.tmPitchAndFamily = BYTE((fi.pitch_family & 0xF0) | TMPF_VECTOR | TMPF_TRUETYPE |
                                 ((fi.pitch_family & 3) == FIXED_PITCH ? 0 : TMPF_FIXED_PITCH));
      tm.tmCharSet = cs;
      tm.ntmFlags = NTM_REGULAR;
      // These fields describe the face in design units, independent of the sample size, on an em
      // of 2048 units.
      tm.ntmSizeEM = 2048;
      tm.ntmCellHeight = UINT(std::lround((fi.ascent + fi.descent) * 2048));
      tm.ntmAvgWidth = UINT(std::lround(fi.ave * 2048));
      out.push_back(e);
    }
  }
  return out;
}

// Collects the entries under the lock and calls back without it. The context is checked but does
// not affect the list. An empty list answers 1, and an unknown context 0.
int Enumerate(HDC dc, const std::u16string* family, BYTE charset, FONTENUMPROCW proc,
              LPARAM data) {
  std::vector<EnumEntry> entries;
  {
    Hold hold(UgLock());
    if (!UgDCOf(dc)) return 0;
    entries = Installed(family, charset);
  }
  // The callback runs without the lock: it may draw, or wait on another thread that does.
  int answer = 1;
  for (const EnumEntry& e : entries) {
    // The callback reads the text metrics that begin the record, as on Windows.
    answer = proc(&e.lf.elfLogFont, reinterpret_cast<const TEXTMETRICW*>(&e.tm.ntmTm),
                  TRUETYPE_FONTTYPE, data);
    // A callback ends the enumeration by returning 0, and that 0 becomes the result. Otherwise the
    // value of the last callback is returned.
    if (!answer) break;
  }
  return answer;
}
}  // namespace

VXP_API int EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM data) {
  return Guarded<int>(0, [&]() -> int {
    if (!proc) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string_view name;
    if (family && !NameView(family, name)) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string f(name);
    // A null family lists the installed faces of every family, and DEFAULT_CHARSET puts no limit
    // on the character set.
    return Enumerate(dc, family ? &f : nullptr, DEFAULT_CHARSET, proc, data);
  });
}

VXP_API int EnumFontFamiliesExW(HDC dc, LOGFONTW* font, FONTENUMPROCW proc, LPARAM data,
                                DWORD flags) {
  return Guarded<int>(0, [&]() -> int {
    if (!proc || !font || flags) return Fail(ERROR_INVALID_PARAMETER);
    // The caller's face name may fill its field without a terminator.
    size_t n = 0;
    while (n < LF_FACESIZE && font->lfFaceName[n]) ++n;
    std::u16string f(font->lfFaceName, n);
    // An empty face name means every family here, and lfCharSet narrows the list unless it is
    // DEFAULT_CHARSET.
    return Enumerate(dc, f.empty() ? nullptr : &f, font->lfCharSet, proc, data);
  });
}
