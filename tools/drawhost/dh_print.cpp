// The drawing host's engine side: loads a printer's renderer, enables it, and plays a document
// through its hooks as the engine does. Routing per call: a hook the surface was associated with
// and the driver exports gets the call; when it is not hooked or answers FALSE the engine draws
// the call itself: on a bitmap surface (banded raster mode) with the Eng* call on the band; on
// a device surface (vector mode) by rendering the call's pixels into a 1-bit mask that reaches
// the driver as DrvBitBlt of the brush through the mask, or a stretched image as DrvCopyBits.
// Owns every engine object it creates; releases them, and makes the driver's disable calls,
// on every path.
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "tools/drawhost/dh_host.h"
#include "vxp/file.h"
#include "vxp/icm.h"
#include "vxp/module.h"
#include "vxp/printui.h"
#include "vxp/rights.h"
#include "vxp/spool.h"
#include "vxp/sync.h"

namespace {

constexpr MIX kCopyPen = R2_COPYPEN | (R2_COPYPEN << 8);
constexpr ROP4 kSrcCopy = 0xCCCC;
constexpr ROP4 kSrcThroughMask = 0xAACC;    // source where the mask is 1, the target elsewhere
constexpr ROP4 kBrushThroughMask = 0xAAF0;  // the brush where the mask is 1

// The driver's hooks, and what the engine knows of the device they draw on.
struct Hooks {
  PFN fn[INDEX_DrvQueryDeviceSupport + 1] = {};
  DHPDEV pdev = nullptr;  // null: the engine's own drawing, no device behind it
  DEVINFO devinfo{};
  std::vector<std::string>* calls = nullptr;  // DhResult::calls; null records nothing
  // DrvDitherColor's answers for this PDEV by colour: GDI keeps a realised brush, so a colour
  // is dithered once, not once a call or a band.
  struct Dither {
    ULONG answer = 0;
    std::vector<ULONG> cells;
  };
  mutable std::map<ULONG, Dither> dithers;
  template <typename T>
  T Get(ULONG index) const {
    return reinterpret_cast<T>(fn[index]);
  }
  void Note(const std::string& line) const {
    if (calls) calls->push_back(line);
  }
};

// The 8 x 8 ordered-dither thresholds (0 to 63) of the engine's halftone.
const BYTE kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

// UTF-8 of a name, for the call log.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

// The pixel value of an RGB colour (0x00BBGGRR) in a surface format: BGR bytes for the direct
// formats, white 1 and black 0 for one bit, a grey level for eight.
ULONG DhDeviceColor(ULONG rgb, ULONG format) {
  ULONG r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  switch (format) {
    case BMF_1BPP:
      return (r * 30 + g * 59 + b * 11) / 100 > 127 ? 1 : 0;
    case BMF_8BPP:
      return (r * 30 + g * 59 + b * 11) / 100;
    default:
      return (r << 16) | (g << 8) | b;
  }
}

namespace {

RECTL Intersect(const RECTL& a, const RECTL& b) {
  return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}
bool Empty(const RECTL& r) { return r.right <= r.left || r.bottom <= r.top; }
RECTL Offset(const RECTL& r, POINTL d) {
  return RECTL{r.left + d.x, r.top + d.y, r.right + d.x, r.bottom + d.y};
}

LONG Stride(ULONG format, LONG cx) {
  ULONG bpp = format == BMF_1BPP ? 1 : format == BMF_8BPP ? 8 : 24;
  return LONG(((cx * bpp + 31) / 32) * 4);
}

// The pixels the figures may touch, `pad` pixels wider on each side (page coordinates).
RECTL PathBounds(const std::vector<DhFigure>& figures, LONG pad) {
  RECTL b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  auto add = [&](POINTFIX p) {
    b.left = std::min<LONG>(b.left, (p.x >> 4) - pad);
    b.top = std::min<LONG>(b.top, (p.y >> 4) - pad);
    b.right = std::max<LONG>(b.right, (p.x >> 4) + 1 + pad);
    b.bottom = std::max<LONG>(b.bottom, (p.y >> 4) + 1 + pad);
  };
  for (const DhFigure& f : figures) {
    add(f.start);
    for (POINTFIX p : f.points) add(p);
  }
  return b;
}

// Engine bitmaps of the document's images, made once per document.
struct ImageSet {
  struct Entry {
    HBITMAP handle = nullptr;
    SURFOBJ* so = nullptr;
    HPALETTE palette = nullptr;
    XLATEOBJ* xlate = nullptr;  // to the target's palette; null when the formats agree
  };
  std::vector<Entry> entries;
  ~ImageSet() {
    for (Entry& e : entries) {
      if (e.xlate) VxpEngDeleteXlate(e.xlate);
      if (e.so) EngUnlockSurface(e.so);
      if (e.handle) EngDeleteSurface(e.handle);
      if (e.palette) EngDeletePalette(e.palette);
    }
  }
  bool Make(DhDocument& doc, HPALETTE target_palette, ULONG target_format) {
    entries.resize(doc.images.size());
    for (size_t i = 0; i < doc.images.size(); ++i) {
      DhImage& img = doc.images[i];
      Entry& e = entries[i];
      LONG stride = Stride(img.format, img.cx);
      if (img.cx <= 0 || img.cy <= 0 || img.bits.size() < size_t(stride) * size_t(img.cy))
        return false;
      e.handle =
          EngCreateBitmap(SIZEL{img.cx, img.cy}, stride, img.format, BMF_TOPDOWN, img.bits.data());
      e.so = e.handle ? EngLockSurface(e.handle) : nullptr;
      if (!e.so) return false;
      if (!img.palette.empty()) {
        e.palette =
            EngCreatePalette(PAL_INDEXED, ULONG(img.palette.size()), img.palette.data(), 0, 0, 0);
        if (!e.palette) return false;
      }
      if (e.palette || img.format != target_format) {
        HPALETTE source = e.palette;
        if (!source) source = e.palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
        e.xlate = VxpEngCreateXlate(source, target_palette);
        if (!e.xlate) return false;
      }
    }
    return true;
  }
};

// The engine's fonts of a document, one per face and em transform, made on first use and kept
// to the document's end: the engine realises a font once, not once per call, and loading a
// face is most of a text call's cost.
class FontSet {
 public:
  FontSet() = default;
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;
  ~FontSet() {
    for (Entry& e : entries_) VxpEngDeleteFont(e.font);
  }
  // Null when the engine cannot make the font.
  FONTOBJ* Get(ULONG face, const XFORML& em) {
    for (const Entry& e : entries_)
      if (e.face == face && std::memcmp(&e.em, &em, sizeof em) == 0) return e.font;
    XFORML copy = em;
    FONTOBJ* font = VxpEngCreateFont(face, &copy, 0);
    if (font) entries_.push_back({face, em, font});
    return font;
  }

 private:
  struct Entry {
    ULONG face;
    XFORML em;
    FONTOBJ* font;
  };
  std::vector<Entry> entries_;
};

// Everything the engine builds for one call, at one offset from page to surface coordinates.
class OpObjects {
 public:
  OpObjects() = default;
  OpObjects(const OpObjects&) = delete;
  OpObjects& operator=(const OpObjects&) = delete;
  CLIPOBJ* clip = nullptr;
  PATHOBJ* path = nullptr;
  BRUSHOBJ* brush = nullptr;
  BRUSHOBJ* stroke = nullptr;
  XFORMOBJ* xform = nullptr;
  FONTOBJ* font = nullptr;
  STROBJ* string = nullptr;
  LINEATTRS line{};
  RECTL bounds{};  // what the call may touch, in surface coordinates

  ~OpObjects() {
    if (string) VxpEngDeleteString(string);
    if (font && !fonts_) VxpEngDeleteFont(font);
    if (xform) VxpEngDeleteXform(xform);
    if (path) EngDeletePath(path);
    if (clip) EngDeleteClip(clip);
    for (BrushParts& b : brushes_) {
      if (b.brush) VxpEngDeleteBrush(b.brush);
      if (b.borrowed) continue;
      if (b.xlate) VxpEngDeleteXlate(b.xlate);
      if (b.so) EngUnlockSurface(b.so);
      if (b.pattern) EngDeleteSurface(b.pattern);
      if (b.palette) EngDeletePalette(b.palette);
    }
  }

  // Builds the objects; mono gives a 1-bit mask's objects (every brush draws 1).
  // Fonts come from `fonts` (borrowed) when given, else are made for the call alone.
  bool Build(const DhOp& op, POINTL offset, const RECTL& surface_rect, SURFOBJ* target,
             HPALETTE target_palette, const ImageSet& images, const Hooks& hooks, bool mono,
             FontSet* fonts) {
    fonts_ = fonts;
    offset_ = offset;
    target_ = target;
    hooks_ = &hooks;
    clip = EngCreateClip();
    if (!clip || !DhSetClip(op, offset, surface_rect, clip)) return false;
    RECTL clip_bounds = surface_rect;
    if (!op.clip_rects.empty())
      clip_bounds = clip->iDComplexity == DC_TRIVIAL ? RECTL{} : clip->rclBounds;
    else if (!op.clip_path.empty())
      clip_bounds = Intersect(clip->rclBounds, surface_rect);
    RECTL drawn{};
    switch (op.kind) {
      case DH_TEXT: {
        double c = std::cos(op.angle * M_PI / 180), s = std::sin(op.angle * M_PI / 180);
        if (std::fabs(c) < 1e-9) c = 0;
        if (std::fabs(s) < 1e-9) s = 0;
        XFORML em{
            FLOATL(op.em * c), FLOATL(-op.em * s), FLOATL(-op.em * s), FLOATL(-op.em * c), 0, 0};
        font = fonts ? fonts->Get(op.face, em) : VxpEngCreateFont(op.face, &em, 0);
        if (!font) return false;
        string = VxpEngCreateString(
            font, reinterpret_cast<const WCHAR*>(op.text.data()), ULONG(op.text.size()),
            POINTL{op.origin.x + offset.x, op.origin.y + offset.y}, nullptr, 0);
        if (!string) return false;
        drawn = string->rclBkGround;
        if (!(brush = MakeBrush(op.brush, target_palette, images, mono))) return false;
        break;
      }
      case DH_FILL:
      case DH_STROKE:
      case DH_STROKE_FILL: {
        if (!(path = DhMakePath(op.path, offset_))) return false;
        RECTFX b;
        PATHOBJ_vGetBounds(path, &b);
        LONG pad = op.kind == DH_FILL ? 1 : op.line_width / 2 + 2;
        drawn = RECTL{(b.xLeft >> 4) - pad, (b.yTop >> 4) - pad, (b.xRight >> 4) + 1 + pad,
                      (b.yBottom >> 4) + 1 + pad};
        if (op.kind != DH_STROKE && !(brush = MakeBrush(op.brush, target_palette, images, mono)))
          return false;
        if (op.kind != DH_FILL) {
          if (!(stroke = MakeBrush(op.stroke, target_palette, images, mono))) return false;
          XFORML identity{1, 0, 0, 1, 0, 0};
          if (!(xform = VxpEngCreateXform(&identity))) return false;
          DhMakeLineAttrs(op, &line, &styles_);
        }
        break;
      }
      case DH_BLIT:
        drawn = Offset(op.target, offset);
        break;
      case DH_STRETCH:
        drawn = Offset(op.target, offset);
        if (op.rop && !(brush = MakeBrush(op.brush, target_palette, images, mono))) return false;
        break;
    }
    bounds = Intersect(Intersect(drawn, clip_bounds), surface_rect);
    // A call that reaches past the surface (a band's edge) is clipped to it, as the engine
    // clips every call to its surface.
    if (clip->iDComplexity == DC_TRIVIAL &&
        (drawn.left < surface_rect.left || drawn.top < surface_rect.top ||
         drawn.right > surface_rect.right || drawn.bottom > surface_rect.bottom))
      if (!VxpEngSetClipRects(clip, 1, &surface_rect)) return false;
    return true;
  }

 private:
  struct BrushParts {
    BRUSHOBJ* brush = nullptr;
    HSURF pattern = nullptr;
    SURFOBJ* so = nullptr;
    HPALETTE palette = nullptr;
    XLATEOBJ* xlate = nullptr;
    ULONG hatch = HS_DDI_MAX;
    OpObjects* owner = nullptr;
    bool borrowed = false;  // so and xlate belong to the document's images
  };

  // The engine's realiser: hands the pattern to the driver's DrvRealizeBrush.
  static BOOL Realize(BRUSHOBJ* brush, void* context) {
    auto* parts = static_cast<BrushParts*>(context);
    auto realize = parts->owner->hooks_->Get<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush);
    if (!realize) return FALSE;
    return realize(brush, parts->owner->target_, parts->so, nullptr, parts->xlate, parts->hatch);
  }

  BRUSHOBJ* MakeBrush(const DhBrush& wanted, HPALETTE target_palette, const ImageSet& images,
                      bool mono) {
    brushes_.emplace_back();
    BrushParts& parts = brushes_.back();
    parts.owner = this;
    if (!mono && wanted.kind == DH_BRUSH_SOLID) {
      bool failed = false;
      if (BRUSHOBJ* dithered = Dither(wanted.rgb, target_palette, parts, &failed))
        return dithered;
      if (failed) return nullptr;
    }
    if (mono || wanted.kind == DH_BRUSH_SOLID) {
      ULONG color = mono ? 1 : DhDeviceColor(wanted.rgb, target_->iBitmapFormat);
      return parts.brush = VxpEngCreateSolidBrush(color, mono ? 0xFFFFFF : wanted.rgb);
    }
    if (wanted.kind == DH_BRUSH_HATCH) {
      BYTE rows[8 * 4] = {};
      for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 8; ++x) {
          bool on = false;
          switch (wanted.hatch) {
            case HS_HORIZONTAL:
              on = y == 4;
              break;
            case HS_VERTICAL:
              on = x == 4;
              break;
            case HS_FDIAGONAL:
              on = x == y;
              break;
            case HS_BDIAGONAL:
              on = x == 7 - y;
              break;
            case HS_CROSS:
              on = x == 4 || y == 4;
              break;
            default:
              on = x == y || x == 7 - y;
              break;
          }
          if (on) rows[y * 4] |= BYTE(0x80 >> x);
        }
      parts.pattern = EngCreateBitmap(SIZEL{8, 8}, 4, BMF_1BPP, BMF_TOPDOWN, nullptr);
      parts.so = parts.pattern ? EngLockSurface(parts.pattern) : nullptr;
      if (!parts.so) return nullptr;
      std::memcpy(parts.so->pvScan0, rows, sizeof rows);
      ULONG colors[2] = {0xFFFFFF, wanted.rgb};
      parts.palette = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
      parts.xlate = parts.palette ? VxpEngCreateXlate(parts.palette, target_palette) : nullptr;
      if (!parts.xlate) return nullptr;
      parts.hatch = wanted.hatch;
      parts.brush = VxpEngCreatePatternBrush(parts.so, parts.xlate);
    } else {
      if (wanted.image < 0 || size_t(wanted.image) >= images.entries.size()) return nullptr;
      const ImageSet::Entry& e = images.entries[size_t(wanted.image)];
      parts.so = e.so;  // the document's image and translation: borrowed
      parts.xlate = e.xlate;
      parts.borrowed = true;
      parts.brush = VxpEngCreatePatternBrush(e.so, e.xlate);
    }
    if (parts.brush) VxpEngSetBrushRealizer(parts.brush, &Realize, &parts);
    return parts.brush;
  }

  // A solid colour on a one-bit surface, which shows only black and white: the engine asks the
  // driver's DrvDitherColor, as GDI does for a device that dithers (its dither size is not
  // zero), once for each colour, and paints what it answers: the driver's own pattern, or the
  // engine's halftone of the colour's grey. Null when the colour stays solid (*failed false) or
  // the pattern could not be made (*failed true).
  BRUSHOBJ* Dither(ULONG rgb, HPALETTE target_palette, BrushParts& parts, bool* failed) {
    *failed = false;
    const Hooks& h = *hooks_;
    auto dither = h.Get<PFN_DrvDitherColor>(INDEX_DrvDitherColor);
    const ULONG colour = rgb & 0xFFFFFF;
    const LONG cx = h.devinfo.cxDither, cy = h.devinfo.cyDither;
    // A dither larger than 64 x 64 is not asked for: the engine holds no pattern that large.
    if (!dither || !h.pdev || target_->iBitmapFormat != BMF_1BPP ||
        !(h.devinfo.flGraphicsCaps & (GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER)) || cx <= 0 ||
        cy <= 0 || cx > 64 || cy > 64 || colour == 0 || colour == 0xFFFFFF)
      return nullptr;
    auto known = h.dithers.find(colour);
    if (known == h.dithers.end()) {
      Hooks::Dither asked;
      asked.cells.assign(size_t(cx) * size_t(cy), 0);
      asked.answer = dither(h.pdev, DM_MONOCHROME, colour, asked.cells.data());
      char line[64];
      std::snprintf(line, sizeof line, "DrvDitherColor 0x%06X → %u", colour, asked.answer);
      h.Note(line);
      known = h.dithers.emplace(colour, std::move(asked)).first;
    }
    const ULONG answer = known->second.answer;
    const std::vector<ULONG>& cells = known->second.cells;
    if (answer != DCR_DRIVER && answer != DCR_HALFTONE) return nullptr;  // DCR_SOLID
    const LONG stride = (cx + 31) / 32 * 4;
    parts.pattern = EngCreateBitmap(SIZEL{cx, cy}, stride, BMF_1BPP, BMF_TOPDOWN, nullptr);
    parts.so = parts.pattern ? EngLockSurface(parts.pattern) : nullptr;
    if (!parts.so) return *failed = true, nullptr;
    const ULONG grey = DhDeviceColor(rgb, BMF_8BPP);
    auto* rows = static_cast<BYTE*>(parts.so->pvScan0);
    for (LONG y = 0; y < cy; ++y) {
      BYTE* row = rows + ptrdiff_t(y) * parts.so->lDelta;
      for (LONG x = 0; x < cx; ++x) {
        // The driver's cells are device pixels; the engine's halftone lights a pixel (white)
        // where the grey passes the threshold, so its ink follows the colour's darkness.
        const bool white = answer == DCR_DRIVER ? (cells[size_t(y) * cx + x] & 1) != 0
                                                : grey >= ULONG(kBayer[y % 8][x % 8]) * 4 + 2;
        if (white) row[x / 8] |= BYTE(0x80 >> (x % 8));
      }
    }
    if (answer == DCR_HALFTONE) {
      ULONG colors[2] = {0x000000, 0xFFFFFF};
      parts.palette = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
      parts.xlate = parts.palette ? VxpEngCreateXlate(parts.palette, target_palette) : nullptr;
      if (!parts.xlate) return *failed = true, nullptr;
    }
    parts.brush = VxpEngCreatePatternBrush(parts.so, parts.xlate);
    if (!parts.brush) return *failed = true, nullptr;
    VxpEngSetBrushRealizer(parts.brush, &Realize, &parts);
    return parts.brush;
  }

  FontSet* fonts_ = nullptr;
  POINTL offset_{};
  SURFOBJ* target_ = nullptr;
  const Hooks* hooks_ = nullptr;
  std::vector<FLOAT_LONG> styles_;
  std::deque<BrushParts> brushes_;  // stable addresses: the realiser keeps a pointer
};

// The engine's own drawing of a text or path call on a bitmap surface.
BOOL EngDrawShape(SURFOBJ* target, const DhOp& op, OpObjects& obj, POINTL* org) {
  switch (op.kind) {
    case DH_TEXT:
      return EngTextOut(target, obj.string, obj.font, obj.clip, nullptr, nullptr, obj.brush,
                        nullptr, org, kCopyPen);
    case DH_FILL:
      return EngFillPath(target, obj.path, obj.clip, obj.brush, org, kCopyPen, op.fill_mode);
    case DH_STROKE:
      return EngStrokePath(target, obj.path, obj.clip, obj.xform, obj.stroke, org, &obj.line,
                           kCopyPen);
    case DH_STROKE_FILL:
      return EngStrokeAndFillPath(target, obj.path, obj.clip, obj.xform, obj.stroke, &obj.line,
                                  obj.brush, org, kCopyPen, op.fill_mode);
    default:
      return FALSE;
  }
}

// One document being drawn on one surface.
struct Player {
  SURFOBJ* so = nullptr;
  FLONG hooked = 0;
  FLONG caps = 0;  // DEVINFO flGraphicsCaps
  const Hooks* hooks = nullptr;
  HPALETTE palette = nullptr;
  ImageSet* images = nullptr;
  FontSet* fonts = nullptr;
  std::string failed;  // the call that failed

  std::map<std::u16string, ULONG> device_fonts;  // by family: the device's face, or 0

  bool Hooked(FLONG bit, ULONG index) const { return (hooked & bit) && hooks->fn[index]; }

  // The device's font of the family a text call names, as GDI's font mapper finds it when a
  // font is realised: DEVINFO's count (-1: DrvQueryFont answers it for face 0), each face's
  // metrics from DrvQueryFont, the chosen face's glyph set from DrvQueryFontTree, and the
  // realised font's extents from DrvQueryFontData. 0 when the device holds no such font (or
  // cannot give its extents); the text is then drawn in the engine's face.
  ULONG DeviceFont(const DhOp& op) {
    const std::u16string& family = op.device_face;
    auto known = device_fonts.find(family);
    if (known != device_fonts.end()) return known->second;
    ULONG found = 0;
    auto query = hooks->Get<PFN_DrvQueryFont>(INDEX_DrvQueryFont);
    auto tree = hooks->Get<PFN_DrvQueryFontTree>(INDEX_DrvQueryFontTree);
    if (query && hooks->pdev) {
      ULONG_PTR id = 0;
      ULONG count = hooks->devinfo.cFonts;
      if (count == ULONG(-1)) {
        count = ULONG(reinterpret_cast<ULONG_PTR>(query(hooks->pdev, 0, 0, &id)));
        hooks->Note("DrvQueryFont 0 → " + std::to_string(count) + " fonts");
      }
      for (ULONG face = 1; face <= std::min<ULONG>(count, 1024) && !found; ++face) {
        const IFIMETRICS* ifi = query(hooks->pdev, 0, face, &id);
        std::u16string name;
        if (ifi && ifi->dpwszFamilyName > 0)
          name = reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) +
                                                   ifi->dpwszFamilyName);
        hooks->Note("DrvQueryFont " + std::to_string(face) + " → " +
                    (ifi ? "\"" + Narrow(name) + "\"" : std::string("none")));
        if (ifi && name == family) found = face;
      }
      if (found) {
        PVOID glyphs = tree ? tree(hooks->pdev, 0, found, QFT_GLYPHSET, &id) : nullptr;
        hooks->Note("DrvQueryFontTree " + std::to_string(found) + " glyph set → " +
                    (glyphs ? "given" : "none"));
        if (!glyphs) found = 0;
      }
      if (found && !Extents(op, found)) found = 0;
    }
    hooks->Note("device font \"" + Narrow(family) + "\" → " +
                (found ? "face " + std::to_string(found)
                       : std::string("not held, drawn in the engine's face")));
    device_fonts[family] = found;
    return found;
  }

  // The realised device font's extents: GDI's font object of the device face (its index, the
  // device type) at the call's size, given to DrvQueryFontData without a buffer, which answers
  // the size of the device metrics it holds. False when the driver has no answer.
  bool Extents(const DhOp& op, ULONG face) {
    auto data = hooks->Get<PFN_DrvQueryFontData>(INDEX_DrvQueryFontData);
    if (!data) return false;
    XFORML em{FLOATL(op.em), 0, 0, FLOATL(-op.em), 0, 0};
    FONTOBJ* font = VxpEngCreateFont(op.face, &em, 0);
    if (!font) return false;
    font->iFace = face;
    font->flFontType = FO_TYPE_DEVICE;
    const LONG size = data(hooks->pdev, font, QFD_MAXEXTENTS, HGLYPH_INVALID, nullptr, nullptr, 0);
    VxpEngDeleteFont(font);
    hooks->Note("DrvQueryFontData " + std::to_string(face) + " max extents → " +
                (ULONG(size) == FD_ERROR ? std::string("error") : std::to_string(size)));
    return ULONG(size) != FD_ERROR && size > 0;
  }

  // A path goes to the driver's path hooks only when the driver said it handles what the path
  // holds: Bezier curves, the fill mode, geometric wide lines; else the engine draws it.
  bool PathFits(const DhOp& op, const OpObjects& obj) const {
    for (const DhFigure& f : op.path)
      for (bool bezier : f.bezier)
        if (bezier && !(caps & GCAPS_BEZIERS)) return false;
    if (op.kind != DH_STROKE &&
        !(caps & (op.fill_mode == FP_WINDINGMODE ? GCAPS_WINDINGFILL : GCAPS_ALTERNATEFILL)))
      return false;
    if (op.kind != DH_FILL && (obj.line.fl & LA_GEOMETRIC) && !(caps & GCAPS_GEOMETRICWIDE))
      return false;
    return true;
  }

  // Draws one call with the surface at offset from the page; false when it could not be drawn.
  bool Draw(const DhOp& op, POINTL offset) {
    RECTL surface_rect{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
    // A path clipped to a region that lies wholly off this band is skipped before the engine
    // makes the region: it would make it for every band of the page.
    if (!op.clip_path.empty() && !op.path.empty() && Empty(Intersect(
            Offset(PathBounds(op.path, op.line_width / 2 + 2), offset), surface_rect)))
      return true;
    if (op.kind == DH_TEXT && !op.device_face.empty()) DeviceFont(op);
    OpObjects obj;
    if (!obj.Build(op, offset, surface_rect, so, palette, *images, *hooks, false, fonts)) {
      failed = "building a drawing call";
      return false;
    }
    if (Empty(obj.bounds)) return true;  // nothing of it falls on this surface
    POINTL org = offset;
    const ImageSet::Entry* img = nullptr;
    const ImageSet::Entry* mask = nullptr;
    if (op.kind == DH_BLIT || op.kind == DH_STRETCH) {
      if (op.image < 0 || size_t(op.image) >= images->entries.size()) return Fail("an image");
      img = &images->entries[size_t(op.image)];
      if (op.mask >= 0 && size_t(op.mask) < images->entries.size())
        mask = &images->entries[size_t(op.mask)];
    }
    RECTL target = Offset(op.target, offset);
    RECTL source = op.source;
    POINTL zero{0, 0};
    BOOL done = FALSE;
    switch (op.kind) {
      case DH_TEXT:
        if (Hooked(HOOK_TEXTOUT, INDEX_DrvTextOut))
          done = hooks->Get<PFN_DrvTextOut>(INDEX_DrvTextOut)(so, obj.string, obj.font, obj.clip,
                                                              nullptr, nullptr, obj.brush, nullptr,
                                                              &org, kCopyPen);
        break;
      case DH_FILL:
        if (Hooked(HOOK_FILLPATH, INDEX_DrvFillPath) && PathFits(op, obj))
          done = hooks->Get<PFN_DrvFillPath>(INDEX_DrvFillPath)(so, obj.path, obj.clip, obj.brush,
                                                                &org, kCopyPen, op.fill_mode);
        break;
      case DH_STROKE:
        if (Hooked(HOOK_STROKEPATH, INDEX_DrvStrokePath) && PathFits(op, obj))
          done = hooks->Get<PFN_DrvStrokePath>(INDEX_DrvStrokePath)(
              so, obj.path, obj.clip, obj.xform, obj.stroke, &org, &obj.line, kCopyPen);
        break;
      case DH_STROKE_FILL:
        if (Hooked(HOOK_STROKEANDFILLPATH, INDEX_DrvStrokeAndFillPath) && PathFits(op, obj))
          done = hooks->Get<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath)(
              so, obj.path, obj.clip, obj.xform, obj.stroke, &obj.line, obj.brush, &org, kCopyPen,
              op.fill_mode);
        break;
      case DH_BLIT:
        if (Hooked(HOOK_BITBLT, INDEX_DrvBitBlt))
          done = hooks->Get<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(
              so, img->so, mask ? mask->so : nullptr, obj.clip, img->xlate, &target, &zero,
              mask ? &zero : nullptr, nullptr, &org, mask ? kSrcThroughMask : kSrcCopy);
        break;
      case DH_STRETCH:
        // A raster operation other than a copy goes to DrvStretchBltROP, with the brush.
        if (Rop(op)) {
          if (Hooked(HOOK_STRETCHBLTROP, INDEX_DrvStretchBltROP))
            done = hooks->Get<PFN_DrvStretchBltROP>(INDEX_DrvStretchBltROP)(
                so, img->so, nullptr, obj.clip, img->xlate, nullptr, &org, &target, &source,
                nullptr, COLORONCOLOR, obj.brush, op.rop);
        } else if (Hooked(HOOK_STRETCHBLT, INDEX_DrvStretchBlt)) {
          done = hooks->Get<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt)(
              so, img->so, nullptr, obj.clip, img->xlate, nullptr, &org, &target, &source, nullptr,
              COLORONCOLOR);
        }
        break;
    }
    if (done) return true;
    if (op.kind == DH_STROKE_FILL) {
      // Broken down as the engine does: the fill, then the outline, each routed on its own.
      DhOp part = op;
      part.kind = DH_FILL;
      if (!Draw(part, offset)) return false;
      part.kind = DH_STROKE;
      return Draw(part, offset);
    }
    return so->iType == STYPE_BITMAP ? DrawOnBitmap(op, obj, img, mask, target, source, org)
                                     : DrawOnDevice(op, offset, obj, img, target, source);
  }

  bool Fail(const char* what) {
    failed = std::string("drawing ") + what;
    return false;
  }

  static bool Rop(const DhOp& op) { return op.rop != 0 && op.rop != kSrcCopy; }

  // The engine's own drawing on a bitmap surface.
  bool DrawOnBitmap(const DhOp& op, OpObjects& obj, const ImageSet::Entry* img,
                    const ImageSet::Entry* mask, RECTL& target, RECTL& source, POINTL& org) {
    POINTL zero{0, 0};
    BOOL ok = FALSE;
    switch (op.kind) {
      case DH_BLIT:
        ok = EngBitBlt(so, img->so, mask ? mask->so : nullptr, obj.clip, img->xlate, &target, &zero,
                       mask ? &zero : nullptr, nullptr, &org, mask ? kSrcThroughMask : kSrcCopy);
        break;
      case DH_STRETCH:
        if (Rop(op)) {
          // Stretched first, then combined with the brush and the band by the operation.
          SIZEL tsize{target.right - target.left, target.bottom - target.top};
          HBITMAP tmp = EngCreateBitmap(tsize, 0, so->iBitmapFormat, BMF_TOPDOWN, nullptr);
          SURFOBJ* t = tmp ? EngLockSurface(tmp) : nullptr;
          RECTL all{0, 0, tsize.cx, tsize.cy};
          ok = t && EngStretchBlt(t, img->so, nullptr, nullptr, img->xlate, nullptr, &zero, &all,
                                  &source, nullptr, COLORONCOLOR) &&
               EngBitBlt(so, t, nullptr, obj.clip, nullptr, &target, &zero, nullptr, obj.brush,
                         &org, op.rop);
          if (t) EngUnlockSurface(t);
          if (tmp) EngDeleteSurface(tmp);
          break;
        }
        ok = EngStretchBlt(so, img->so, nullptr, obj.clip, img->xlate, nullptr, &org, &target,
                           &source, nullptr, COLORONCOLOR);
        break;
      default:
        ok = EngDrawShape(so, op, obj, &org);
        break;
    }
    return ok ? true : Fail("on the band");
  }

  // The engine's own drawing on a device surface: the driver still puts the pixels down,
  // through the simpler calls every printer driver hooks.
  bool DrawOnDevice(const DhOp& op, POINTL offset, OpObjects& obj, const ImageSet::Entry* img,
                    RECTL& target, RECTL& source) {
    POINTL zero{0, 0};
    if (op.kind == DH_BLIT) return Fail("a blit the driver refused");
    SIZEL size{obj.bounds.right - obj.bounds.left, obj.bounds.bottom - obj.bounds.top};
    if (op.kind == DH_STRETCH) {
      // Stretch into a bitmap of the target's format, then copy that to the device.
      SIZEL tsize{target.right - target.left, target.bottom - target.top};
      HBITMAP tmp = EngCreateBitmap(tsize, 0, so->iBitmapFormat, BMF_TOPDOWN, nullptr);
      SURFOBJ* t = tmp ? EngLockSurface(tmp) : nullptr;
      RECTL all{0, 0, tsize.cx, tsize.cy};
      BOOL ok = t && EngStretchBlt(t, img->so, nullptr, nullptr, img->xlate, nullptr, &zero, &all,
                                   &source, nullptr, COLORONCOLOR);
      POINTL src{0, 0};
      POINTL org = offset;
      if (ok && Rop(op))
        ok = Hooked(HOOK_BITBLT, INDEX_DrvBitBlt) &&
             hooks->Get<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(so, t, nullptr, obj.clip, nullptr, &target,
                                                        &src, nullptr, obj.brush, &org, op.rop);
      else if (ok && Hooked(HOOK_COPYBITS, INDEX_DrvCopyBits))
        ok =
            hooks->Get<PFN_DrvCopyBits>(INDEX_DrvCopyBits)(so, t, obj.clip, nullptr, &target, &src);
      else if (ok && Hooked(HOOK_BITBLT, INDEX_DrvBitBlt))
        ok = hooks->Get<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(so, t, nullptr, obj.clip, nullptr, &target,
                                                        &src, nullptr, nullptr, &zero, kSrcCopy);
      else
        ok = FALSE;
      if (t) EngUnlockSurface(t);
      if (tmp) EngDeleteSurface(tmp);
      return ok ? true : Fail("a stretched image");
    }
    if (!Hooked(HOOK_BITBLT, INDEX_DrvBitBlt)) return Fail("without DrvBitBlt");
    // The call's pixels as a 1-bit mask over its bounds.
    HBITMAP mh = EngCreateBitmap(size, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* m = mh ? EngLockSurface(mh) : nullptr;
    bool ok = m != nullptr;
    if (ok) {
      RECTL all{0, 0, size.cx, size.cy};
      EngEraseSurface(m, &all, 0);
      POINTL moff{offset.x - obj.bounds.left, offset.y - obj.bounds.top};
      OpObjects mono;
      ok = mono.Build(op, moff, all, m, nullptr, *images, *hooks, true, fonts);
      ok = ok && EngDrawShape(m, op, mono, &zero);
    }
    if (ok) {
      BRUSHOBJ* brush = op.kind == DH_STROKE ? obj.stroke : obj.brush;
      POINTL org = offset;
      ok = hooks->Get<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(so, nullptr, m, obj.clip, nullptr,
                                                      &obj.bounds, nullptr, &zero, brush, &org,
                                                      kBrushThroughMask);
    }
    if (m) EngUnlockSurface(m);
    if (mh) EngDeleteSurface(mh);
    return ok ? true : Fail("through a mask");
  }
};

void SetStatus(DhResult& result, DhStatus status, const std::string& what) {
  result.status = status;
  result.error = GetLastError();
  result.what = what;
}

// The application's device context: the renderer's surface and escape hook behind it, and the
// lines the document events and escapes are recorded in.
struct DocumentContext {
  PFN_DrvEscape escape = nullptr;  // the renderer's; null when it has none
  std::vector<std::string>* log = nullptr;
};

// Device contexts of the sessions printing now, by the surface their escapes carry.
std::mutex g_contexts_lock;
std::map<const SURFOBJ*, DocumentContext*> g_contexts;  // guarded by g_contexts_lock

// The device context's escape hook: the renderer's DrvEscape, recorded.
ULONG RecordedEscape(SURFOBJ* surface, ULONG escape, ULONG in_size, PVOID in, ULONG out_size,
                     PVOID out) {
  DocumentContext* context = nullptr;
  {
    std::lock_guard<std::mutex> g(g_contexts_lock);
    auto it = g_contexts.find(surface);
    if (it != g_contexts.end()) context = it->second;
  }
  if (!context) return 0;
  ULONG answer = context->escape ? context->escape(surface, escape, in_size, in, out_size, out) : 0;
  context->log->push_back("escape " + std::to_string(escape) + " (" + std::to_string(in_size) +
                          " bytes) → " + std::to_string(LONG(answer)));
  return answer;
}

// Frees whatever of the printing session exists, in the engine's order.
struct Session {
  HANDLE printer = nullptr;
  HMODULE module = nullptr;
  bool driver_enabled = false;
  Hooks hooks;
  DHPDEV pdev = nullptr;
  HSURF surface = nullptr;
  SURFOBJ* so = nullptr;
  HSURF page = nullptr;  // raster mode: the page assembled from its bands
  SURFOBJ* page_so = nullptr;
  // Document events (DhOptions::documentEvents): the printer's user-interface library, its
  // event entry and the device context the application would hold.
  HMODULE ui = nullptr;
  PFN_DrvDocumentEvent document_event = nullptr;
  DocumentContext context;
  HDC dc = nullptr;

  // Sends a document event to the user-interface library, when there is one, and records it.
  void Event(INT code) {
    if (!document_event) return;
    INT answer = document_event(printer, dc, code, 0, nullptr, 0, nullptr);
    context.log->push_back("document event " + std::to_string(code) + " → " +
                           std::to_string(answer));
  }
  // The device context over the renderer's surface, once the surface exists.
  void MakeContext() {
    if (!document_event) return;
    context.escape = hooks.Get<PFN_DrvEscape>(INDEX_DrvEscape);
    {
      std::lock_guard<std::mutex> g(g_contexts_lock);
      g_contexts[so] = &context;
    }
    dc = VxpCreatePrinterDC(so, &RecordedEscape);
  }

  // Lets go of the surface before a reset: its device context, its lock and DrvDisableSurface.
  void DropSurface() {
    if (document_event) {
      std::lock_guard<std::mutex> g(g_contexts_lock);
      g_contexts.erase(so);
    }
    if (dc) DeleteDC(dc);
    dc = nullptr;
    if (so) EngUnlockSurface(so);
    so = nullptr;
    if (surface) hooks.Get<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(pdev);
    surface = nullptr;
  }

  ~Session() {
    if (dc) {
      Event(DOCUMENTEVENT_DELETEDC);
      DeleteDC(dc);
    }
    if (document_event) {
      std::lock_guard<std::mutex> g(g_contexts_lock);
      g_contexts.erase(so);
    }
    if (page_so) EngUnlockSurface(page_so);
    if (page) EngDeleteSurface(page);
    if (so) EngUnlockSurface(so);
    if (surface) hooks.Get<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(pdev);
    if (pdev) hooks.Get<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(pdev);
    if (driver_enabled) {
      auto disable = hooks.Get<PFN_DrvDisableDriver>(INDEX_DrvDisableDriver);
      if (!disable)
        disable =
            reinterpret_cast<PFN_DrvDisableDriver>(GetProcAddress(module, "DrvDisableDriver"));
      if (disable) disable();
    }
    if (module) FreeLibrary(module);
    if (ui) FreeLibrary(ui);
    if (printer) ClosePrinter(printer);
  }
};

// Reads a level-2 record with the spooler's two-call size protocol.
template <typename F>
std::vector<BYTE> TwoCall(F call) {
  DWORD needed = 0;
  call(nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  if (!needed || !call(buf.data(), needed, &needed)) buf.clear();
  return buf;
}

// The device's colour profile for device colour management: the first colour profile (.icm,
// .icc or .vcm) among the files its driver installs, a bare name in the driver's folder. Empty
// when there is none or it cannot be read (up to 4 MB).
std::vector<BYTE> DeviceProfile(HANDLE printer) {
  std::vector<BYTE> info = TwoCall([&](BYTE* b, DWORD n, DWORD* need) {
    return GetPrinterDriverW(printer, nullptr, 3, b, n, need);
  });
  if (info.size() < sizeof(DRIVER_INFO_3W)) return {};
  const auto* d = reinterpret_cast<const DRIVER_INFO_3W*>(info.data());
  if (!d->pDependentFiles || !d->pDriverPath) return {};
  std::u16string folder = d->pDriverPath;
  const size_t slash = folder.find_last_of(u'\\');
  folder.resize(slash == std::u16string::npos ? 0 : slash + 1);
  for (const char16_t* f = d->pDependentFiles; *f; f += std::char_traits<char16_t>::length(f) + 1) {
    std::u16string name = f;
    std::u16string ext = name.size() > 4 ? name.substr(name.size() - 4) : u"";
    for (char16_t& c : ext) c = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    if (ext != u".icm" && ext != u".icc" && ext != u".vcm") continue;
    if (name.find(u'\\') == std::u16string::npos) name = folder + name;
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    std::vector<BYTE> bytes;
    const DWORD size = GetFileSize(file, nullptr);
    DWORD read = 0;
    if (size > 0 && size <= (DWORD(4) << 20)) {
      bytes.resize(size);
      if (!ReadFile(file, bytes.data(), size, &read, nullptr) || read != size) bytes.clear();
    }
    CloseHandle(file);
    if (!bytes.empty()) return bytes;
  }
  return {};
}

// What the engine holds of the device between two resets: what DrvEnablePDEV told of it, its
// palette, and the document's images in its format. Goes before its PDEV is disabled (the
// images translate to the PDEV's palette).
struct Device {
  GDIINFO gdi{};
  DEVINFO devinfo{};
  FLONG hooked = 0;
  BOOL banding = FALSE;
  HPALETTE palette = nullptr;
  struct OwnPalette {
    HPALETTE p = nullptr;
    ~OwnPalette() {
      if (p) EngDeletePalette(p);
    }
  } own_palette;   // declared before the images: freed after them
  ImageSet images;
  Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  DhPageGeometry Geometry() const {
    return DhPageGeometry{LONG(gdi.ulHorzRes), LONG(gdi.ulVertRes), gdi.ulLogPixelsX};
  }
};

// One print: the session, the document and the device it is drawn on now.
struct Printing {
  Session& s;
  DhDocument& doc;
  const DhOptions& options;
  DhResult& result;
  std::u16string printer;
  std::vector<BYTE> devmode;
  std::unique_ptr<Device> device;
  FontSet fonts;
  Hooks none;
  std::unique_ptr<Player> player, reference;
  // The device's colour profile (the first one its driver installs), for device colour
  // management; empty when it has none.
  std::vector<BYTE> device_profile;
  HANDLE icm = nullptr;  // the driver's colour transform while device ICM is on

  // DrvEnablePDEV and DrvCompletePDEV for the current device mode into `d`; null with the
  // status set.
  DHPDEV EnablePdev(Device& d) {
    HSURF patterns[HS_DDI_MAX] = {};
    HDEV hdev = reinterpret_cast<HDEV>(&s);  // the engine's device: this session
    DHPDEV pdev = s.hooks.Get<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)(
        devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr,
        HS_DDI_MAX, patterns, sizeof d.gdi, reinterpret_cast<ULONG*>(&d.gdi), sizeof d.devinfo,
        &d.devinfo, hdev, printer.data(), s.printer);
    if (!pdev) {
      SetStatus(result, DH_PDEV_FAILED, "DrvEnablePDEV answered null");
      return nullptr;
    }
    s.hooks.Get<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(pdev, hdev);
    return pdev;
  }

  // DrvEnableSurface of the session's PDEV, locked and tied to it, and its device context.
  bool EnableSurface() {
    Device& d = *device;
    s.surface = s.hooks.Get<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(s.pdev);
    if (!s.surface || !VxpEngGetSurfaceHooks(s.surface, nullptr, &d.hooked, &d.banding) ||
        !(s.so = EngLockSurface(s.surface))) {
      SetStatus(result, DH_SURFACE_FAILED, "DrvEnableSurface");
      return false;
    }
    s.so->dhpdev = s.pdev;  // the engine ties the surface to its PDEV
    s.hooks.pdev = s.pdev;
    s.hooks.devinfo = d.devinfo;
    s.hooks.dithers.clear();  // a new PDEV dithers anew
    s.MakeContext();
    return true;
  }

  // The device's mode and page size as the document needs them; false with the status set.
  bool CheckDevice() {
    const Device& d = *device;
    result.raster = d.banding;
    if (d.banding && (s.so->iType != STYPE_BITMAP || !s.hooks.fn[INDEX_DrvStartBanding] ||
                      !s.hooks.fn[INDEX_DrvNextBand])) {
      SetLastError(ERROR_INVALID_FUNCTION);
      SetStatus(result, DH_SURFACE_FAILED, "a banding surface without bits or band hooks");
      return false;
    }
    DhPageGeometry g = d.Geometry();
    if (g.cx <= 0 || g.cy <= 0) {
      SetLastError(ERROR_INVALID_DATA);
      SetStatus(result, DH_DOCUMENT_FAILED, "the driver's page size");
      return false;
    }
    return true;
  }

  // The device's palette, the document's images in its format, the page picture of its size
  // and the players that draw on it.
  bool Prepare() {
    Device& d = *device;
    d.palette = d.devinfo.hpalDefault;
    if (!d.palette) d.palette = d.own_palette.p = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    if (!d.images.Make(doc, d.palette, s.so->iBitmapFormat)) {
      SetStatus(result, DH_DOCUMENT_FAILED, "the document's images");
      return false;
    }
    if (s.page_so) EngUnlockSurface(s.page_so);
    if (s.page) EngDeleteSurface(s.page);
    s.page_so = nullptr;
    s.page = nullptr;
    if (!options.png_prefix.empty() || options.page_picture) {
      DhPageGeometry g = d.Geometry();
      s.page = EngCreateBitmap(SIZEL{g.cx, g.cy}, 0, s.so->iBitmapFormat, BMF_TOPDOWN, nullptr);
      if (!s.page || !(s.page_so = EngLockSurface(s.page))) {
        SetStatus(result, DH_OUTPUT_FAILED, "a page bitmap");
        return false;
      }
    }
    player = std::make_unique<Player>(Player{s.so, d.hooked, d.devinfo.flGraphicsCaps, &s.hooks,
                                             d.palette, &d.images, &fonts, {}, {}});
    reference = std::make_unique<Player>(
        Player{s.page_so, 0, 0, &none, d.palette, &d.images, &fonts, {}, {}});
    return true;
  }

  // Device colour management, as GDI turns it on for a device context whose device mode asks
  // the driver or the device to match colours and whose driver said it can (GCAPS_ICM):
  // DrvIcmCreateColorTransform from sRGB to the device's profile. The transform is the
  // driver's until the engine deletes it: at ResetDC (then made again from the new mode) and
  // when the device context goes.
  void StartIcm() {
    const auto* dm = devmode.size() >= sizeof(DEVMODEW)
                         ? reinterpret_cast<const DEVMODEW*>(devmode.data())
                         : nullptr;
    auto create =
        s.hooks.Get<PFN_DrvIcmCreateColorTransform>(INDEX_DrvIcmCreateColorTransform);
    if (!dm || !(dm->dmFields & DM_ICMMETHOD) ||
        (dm->dmICMMethod != DMICMMETHOD_DRIVER && dm->dmICMMethod != DMICMMETHOD_DEVICE) ||
        !(device->devinfo.flGraphicsCaps & GCAPS_ICM) || !create)
      return;
    if (device_profile.empty()) {
      s.hooks.Note("device colour management: no device profile");
      return;
    }
    LOGCOLORSPACEW srgb{};
    srgb.lcsSignature = LCS_SIGNATURE;
    srgb.lcsVersion = 0x400;
    srgb.lcsSize = sizeof srgb;
    srgb.lcsCSType = LCS_sRGB;
    srgb.lcsIntent = LCS_GM_IMAGES;
    icm = create(s.pdev, &srgb, nullptr, 0, device_profile.data(), ULONG(device_profile.size()),
                 nullptr, 0, 0);
    s.hooks.Note(std::string("DrvIcmCreateColorTransform → ") + (icm ? "given" : "none"));
  }
  void EndIcm() {
    auto remove =
        s.hooks.Get<PFN_DrvIcmDeleteColorTransform>(INDEX_DrvIcmDeleteColorTransform);
    if (!icm || !remove || !s.pdev) return;
    const BOOL done = remove(s.pdev, icm);
    s.hooks.Note("DrvIcmDeleteColorTransform → " + std::to_string(done));
    icm = nullptr;
  }
  ~Printing() { EndIcm(); }

  // The application's ResetDC before `page`, in GDI's order: the new PDEV, DrvResetPDEV, the
  // old surface and PDEV disabled, the new surface, and DrvStartDoc on it (the driver goes on
  // with the same job).
  bool Reset(const DhPage& page) {
    if (devmode.size() < sizeof(DEVMODEW)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      SetStatus(result, DH_PAGE_FAILED, "a reset without a device mode");
      return false;
    }
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    if (page.orientation) {
      dm->dmOrientation = page.orientation;
      dm->dmFields |= DM_ORIENTATION;
    }
    if (page.paper) {
      dm->dmPaperSize = page.paper;
      dm->dmFields = (dm->dmFields | DM_PAPERSIZE) & ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
    }
    s.Event(DOCUMENTEVENT_RESETDCPRE);
    auto next = std::make_unique<Device>();
    DHPDEV pdev = EnablePdev(*next);
    if (!pdev) return false;
    auto reset = s.hooks.Get<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
    BOOL carried = reset ? reset(s.pdev, pdev) : TRUE;
    if (reset) s.hooks.Note("DrvResetPDEV → " + std::to_string(carried));
    player.reset();
    reference.reset();
    device.reset();
    s.DropSurface();
    s.hooks.Get<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(s.pdev);
    s.pdev = pdev;
    device = std::move(next);
    if (!carried) {
      SetStatus(result, DH_PAGE_FAILED, "DrvResetPDEV answered FALSE");
      return false;
    }
    if (!EnableSurface() || !CheckDevice()) return false;
    // The reset device context's colour management follows the new mode: the transform the
    // driver carried to the new PDEV goes, and one is made again when the mode asks.
    EndIcm();
    StartIcm();
    s.Event(DOCUMENTEVENT_RESETDCPOST);
    auto start_doc = s.hooks.Get<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
    std::u16string doc_name = doc.name;
    if (start_doc && !start_doc(s.so, doc_name.data(), options.job_id)) {
      SetStatus(result, DH_PAGE_FAILED, "DrvStartDoc after the reset answered FALSE");
      return false;
    }
    return Prepare();
  }

  bool PlayPages();
};

// Draws the pages; false with the status set.
bool Printing::PlayPages() {
  for (size_t n = 0; n < doc.pages.size(); ++n) {
    if (n > 0 && (doc.pages[n].orientation || doc.pages[n].paper) && !Reset(doc.pages[n]))
      return false;
    const DhPageGeometry geometry = device->Geometry();
    DhPage laid;
    const DhPage* page = &doc.pages[n];
    if (page->layout) {
      if (DWORD e = page->layout(geometry, laid); e != ERROR_SUCCESS) {
        SetLastError(e);
        SetStatus(result, DH_DOCUMENT_FAILED, "laying out page " + std::to_string(n + 1));
        return false;
      }
      page = &laid;
    }
    auto start_page = s.hooks.Get<PFN_DrvStartPage>(INDEX_DrvStartPage);
    auto send_page = s.hooks.Get<PFN_DrvSendPage>(INDEX_DrvSendPage);
    auto start_band = s.hooks.Get<PFN_DrvStartBanding>(INDEX_DrvStartBanding);
    auto next_band = s.hooks.Get<PFN_DrvNextBand>(INDEX_DrvNextBand);
    const HPALETTE palette = device->palette;
    const LONG page_cy = geometry.cy;
    s.Event(DOCUMENTEVENT_STARTPAGE);
    if (start_page && !start_page(s.so)) {
      SetStatus(result, DH_PAGE_FAILED, "DrvStartPage answered FALSE");
      return false;
    }
    if (s.page_so) {
      RECTL all{0, 0, s.page_so->sizlBitmap.cx, s.page_so->sizlBitmap.cy};
      EngEraseSurface(s.page_so, &all, DhDeviceColor(0xFFFFFF, s.page_so->iBitmapFormat));
    }
    if (!result.raster) {
      for (const DhOp& op : page->ops) {
        if (!player->Draw(op, POINTL{0, 0})) {
          SetStatus(result, DH_DRAW_FAILED, player->failed);
          return false;
        }
        // The engine's own rendering of the same call, for comparison with the device's.
        if (s.page_so && !reference->Draw(op, POINTL{0, 0})) {
          SetStatus(result, DH_DRAW_FAILED, reference->failed);
          return false;
        }
      }
      if (send_page && !send_page(s.so)) {
        SetStatus(result, DH_PAGE_FAILED, "DrvSendPage answered FALSE");
        return false;
      }
    } else {
      // The driver ends the page itself in its last DrvNextBand; a band origin of x = -1 says
      // the page is done. A driver that never says so is stopped after the page's height.
      POINTL origin{0, 0};
      if (!start_band(s.so, &origin)) {
        SetStatus(result, DH_PAGE_FAILED, "DrvStartBanding answered FALSE");
        return false;
      }
      LONG band_cy = std::max<LONG>(s.so->sizlBitmap.cy, 1);
      for (LONG guard = page_cy / band_cy + 3; origin.x != -1; --guard) {
        if (guard == 0) {
          SetStatus(result, DH_PAGE_FAILED, "DrvNextBand never ended the page");
          return false;
        }
        POINTL offset{-origin.x, -origin.y};
        for (const DhOp& op : page->ops)
          if (!player->Draw(op, offset)) {
            SetStatus(result, DH_DRAW_FAILED, player->failed);
            return false;
          }
        if (s.page_so) {
          RECTL band{origin.x, origin.y, origin.x + s.so->sizlBitmap.cx,
                     origin.y + s.so->sizlBitmap.cy};
          RECTL on_page =
              Intersect(band, RECTL{0, 0, s.page_so->sizlBitmap.cx, s.page_so->sizlBitmap.cy});
          POINTL src{on_page.left - origin.x, on_page.top - origin.y};
          if (!Empty(on_page)) EngCopyBits(s.page_so, s.so, nullptr, nullptr, &on_page, &src);
        }
        if (!next_band(s.so, &origin)) {
          SetStatus(result, DH_PAGE_FAILED, "DrvNextBand answered FALSE");
          return false;
        }
      }
    }
    s.Event(DOCUMENTEVENT_ENDPAGE);
    bool indexed = s.page_so && s.page_so->iBitmapFormat <= BMF_8BPP;
    if (s.page_so && !options.png_prefix.empty()) {
      std::string path = options.png_prefix + "-" + std::to_string(n + 1) + ".png";
      if (!VxpEngWriteSurfacePng(s.page_so, indexed ? palette : nullptr, path.c_str())) {
        SetStatus(result, DH_OUTPUT_FAILED, "writing " + path);
        return false;
      }
      result.images.push_back(path);
    }
    if (s.page_so && options.page_picture &&
        !options.page_picture(ULONG(n + 1), s.page_so, indexed ? palette : nullptr)) {
      SetStatus(result, DH_OUTPUT_FAILED, "the page picture of page " + std::to_string(n + 1));
      return false;
    }
    ++result.pages;
    result.geometries.push_back(geometry);
    if (options.progress) options.progress(result.pages);
  }
  return true;
}

}  // namespace

const char* DhStatusText(DhStatus status) {
  static const char* const kTexts[] = {"done",
                                       "no such printer",
                                       "the driver file cannot be loaded",
                                       "the driver lacks an entry point",
                                       "DrvEnableDriver failed",
                                       "DrvEnablePDEV failed",
                                       "DrvEnableSurface failed",
                                       "the document could not be started",
                                       "a page call failed",
                                       "a drawing call failed",
                                       "a page image could not be written"};
  return size_t(status) < sizeof kTexts / sizeof kTexts[0] ? kTexts[status] : "unknown";
}

DhStatus DhPrint(const char16_t* printer, DhBuildFunc build, void* context,
                 const DhOptions& options, DhResult& result) {
  result = DhResult{};
  Session s;
  std::u16string name = printer ? printer : u"";
  if (!OpenPrinterW(name.data(), &s.printer, nullptr)) {
    SetStatus(result, DH_NO_PRINTER, "opening the printer");
    return result.status;
  }
  std::vector<BYTE> driver = TwoCall([&](BYTE* b, DWORD n, DWORD* need) {
    return GetPrinterDriverW(s.printer, nullptr, 2, b, n, need);
  });
  if (driver.size() < sizeof(DRIVER_INFO_2W) ||
      !reinterpret_cast<DRIVER_INFO_2W*>(driver.data())->pDriverPath) {
    SetStatus(result, DH_NO_PRINTER, "reading the printer's driver");
    return result.status;
  }
  // The application's side of GDI: a library without the event entry just gets no events.
  s.context.log = &result.events;
  if (options.documentEvents) {
    if (LPWSTR config = reinterpret_cast<DRIVER_INFO_2W*>(driver.data())->pConfigFile)
      s.ui = LoadLibraryW(config);
    if (s.ui)
      s.document_event =
          reinterpret_cast<PFN_DrvDocumentEvent>(GetProcAddress(s.ui, "DrvDocumentEvent"));
    if (!s.document_event) result.events.push_back("no document events");
  }
  // The caller's device mode, else the printer's default: what the spooler gives until a merged
  // one exists.
  std::vector<BYTE> info =
      TwoCall([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(s.printer, 2, b, n, need); });
  std::vector<BYTE> devmode = options.devmode;
  if (!devmode.empty() &&
      (devmode.size() < sizeof(DEVMODEW) ||
       devmode.size() < size_t{reinterpret_cast<const DEVMODEW*>(devmode.data())->dmSize} +
                            reinterpret_cast<const DEVMODEW*>(devmode.data())->dmDriverExtra)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    SetStatus(result, DH_PDEV_FAILED, "a device mode shorter than it says");
    return result.status;
  }
  if (devmode.empty() && info.size() >= sizeof(PRINTER_INFO_2W))
    if (const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode)
      devmode.assign(reinterpret_cast<const BYTE*>(dm),
                     reinterpret_cast<const BYTE*>(dm) + dm->dmSize + dm->dmDriverExtra);

  s.module = LoadLibraryW(reinterpret_cast<DRIVER_INFO_2W*>(driver.data())->pDriverPath);
  if (!s.module) {
    SetStatus(result, DH_NO_DRIVER_FILE, "loading the driver file");
    return result.status;
  }
  auto enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(s.module, "DrvEnableDriver"));
  if (!enable) {
    SetStatus(result, DH_NO_ENTRY, "DrvEnableDriver");
    return result.status;
  }
  DRVENABLEDATA data{};
  if (!enable(DDI_DRIVER_VERSION_NT5_01_SP1, sizeof data, &data)) {
    SetStatus(result, DH_ENABLE_FAILED, "DrvEnableDriver answered FALSE");
    return result.status;
  }
  s.driver_enabled = true;
  for (ULONG i = 0; i < data.c && data.pdrvfn; ++i)
    if (data.pdrvfn[i].iFunc <= INDEX_DrvQueryDeviceSupport)
      s.hooks.fn[data.pdrvfn[i].iFunc] = data.pdrvfn[i].pfn;
  static const ULONG kNeeded[] = {INDEX_DrvEnablePDEV, INDEX_DrvCompletePDEV, INDEX_DrvDisablePDEV,
                                  INDEX_DrvEnableSurface, INDEX_DrvDisableSurface};
  for (ULONG index : kNeeded)
    if (!s.hooks.fn[index]) {
      SetLastError(ERROR_PROC_NOT_FOUND);
      SetStatus(result, DH_NO_ENTRY, "a hook of the PDEV or surface");
      return result.status;
    }

  DhDocument doc;
  Printing p{s, doc, options, result, name, std::move(devmode), std::make_unique<Device>(),
             {}, {}, nullptr, nullptr, {}, nullptr};
  s.hooks.calls = &result.calls;
  s.Event(DOCUMENTEVENT_CREATEDCPRE);  // no device context yet
  if (!(s.pdev = p.EnablePdev(*p.device))) return result.status;
  if (!p.EnableSurface()) return result.status;
  s.Event(DOCUMENTEVENT_CREATEDCPOST);
  if (!p.CheckDevice()) return result.status;
  p.device_profile = DeviceProfile(s.printer);
  p.StartIcm();
  if (!build) {
    SetLastError(ERROR_INVALID_DATA);
    SetStatus(result, DH_DOCUMENT_FAILED, "the driver's page size");
    return result.status;
  }
  if (DWORD e = build(p.device->Geometry(), context, doc); e != ERROR_SUCCESS) {
    SetLastError(e);
    SetStatus(result, DH_DOCUMENT_FAILED, "building the document");
    return result.status;
  }
  if (!p.Prepare()) return result.status;

  auto start_doc = s.hooks.Get<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
  auto end_doc = s.hooks.Get<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
  std::u16string doc_name = doc.name;
  s.Event(DOCUMENTEVENT_STARTDOC);
  if (start_doc && !start_doc(s.so, doc_name.data(), options.job_id)) {
    SetStatus(result, DH_DOCUMENT_FAILED, "DrvStartDoc answered FALSE");
    return result.status;
  }
  s.Event(DOCUMENTEVENT_STARTDOCPOST);
  bool ok = p.PlayPages();
  // A document that failed part-way is ended as cancelled; a reset that failed may have left
  // no surface to end it on.
  s.Event(ok ? DOCUMENTEVENT_ENDDOC : DOCUMENTEVENT_ABORTDOC);
  if (end_doc && s.so) end_doc(s.so, ok ? 0 : ED_ABORTDOC);
  if (ok) s.Event(DOCUMENTEVENT_ENDDOCPOST);
  p.EndIcm();  // the device context goes
  // The players and the device's images go before the session disables the PDEV.
  p.player.reset();
  p.reference.reset();
  p.device.reset();
  return result.status;
}

PATHOBJ* DhMakePath(const std::vector<DhFigure>& figures, POINTL offset) {
  PATHOBJ* p = EngCreatePath();
  if (!p) return nullptr;
  auto shift = [&](POINTFIX pt) { return POINTFIX{pt.x + offset.x * 16, pt.y + offset.y * 16}; };
  bool ok = true;
  for (const DhFigure& f : figures) {
    ok = ok && PATHOBJ_bMoveTo(p, shift(f.start));
    size_t i = 0;
    for (bool bezier : f.bezier) {
      size_t n = bezier ? 3 : 1;
      if (i + n > f.points.size()) {
        ok = false;
        break;
      }
      POINTFIX pts[3];
      for (size_t k = 0; k < n; ++k) pts[k] = shift(f.points[i + k]);
      ok = ok && (bezier ? PATHOBJ_bPolyBezierTo(p, pts, 3) : PATHOBJ_bPolyLineTo(p, pts, 1));
      i += n;
    }
    if (f.closed) ok = ok && PATHOBJ_bCloseFigure(p);
  }
  if (!ok) {
    EngDeletePath(p);
    return nullptr;
  }
  return p;
}

bool DhSetClip(const DhOp& op, POINTL offset, const RECTL& surface_rect, CLIPOBJ* clip) {
  if (!op.clip_rects.empty()) {
    std::vector<RECTL> rects;
    for (const RECTL& r : op.clip_rects)
      rects.push_back(Intersect(Offset(r, offset), surface_rect));
    return VxpEngSetClipRects(clip, ULONG(rects.size()), rects.data());
  }
  if (!op.clip_path.empty()) {
    PATHOBJ* region = DhMakePath(op.clip_path, offset);
    bool ok = region && VxpEngSetClipPath(clip, region, FP_ALTERNATEMODE);
    if (region) EngDeletePath(region);
    return ok;
  }
  return true;
}

void DhMakeLineAttrs(const DhOp& op, LINEATTRS* line, std::vector<FLOAT_LONG>* styles) {
  *line = LINEATTRS{};
  line->iJoin = op.join;
  line->iEndCap = op.end_cap;
  line->eMiterLimit = 10;
  if (op.line_width > 0 || !op.dashes.empty()) {
    line->fl = LA_GEOMETRIC;
    line->elWidth.e = FLOATL(std::max<LONG>(op.line_width, 1));
  } else {
    line->elWidth.l = 1;
  }
  styles->clear();
  for (float d : op.dashes) styles->push_back(FLOAT_LONG{d});
  if (!styles->empty()) {
    line->fl |= LA_STYLED;
    line->cstyle = ULONG(styles->size());
    line->pstyle = styles->data();
  }
}
