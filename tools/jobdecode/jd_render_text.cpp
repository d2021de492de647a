// Text of the decoder's page renderer. Glyph bitmaps are drawn as one-bit masks in the text
// colour: only their set bits mark the page (an opaque box is a rectangle command of its own).
// Downloaded glyphs live for the page; sizes read from the job bound every allocation.
#include "tools/jobdecode/jd_render_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <type_traits>
#include <vector>

#include "tools/jobdecode/jd_glyph.h"
#include "tools/jobdecode/jd_render.h"

namespace {

constexpr int kMaxSide = 32767;                          // Cairo's largest image side
constexpr uint64_t kMaxGlyphBytes = uint64_t{1} << 24;   // one glyph's rows
constexpr uint64_t kMaxStoreBytes = uint64_t{1} << 28;   // the glyphs of one page
constexpr uint16_t kMaxEm = 8192;  // device text: FreeType renders a glyph of about an em square

constexpr const char* kSansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kSerifFile = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
constexpr const char* kMinchoFile = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";

// The printer's faces by name (Shift-JIS bytes, a leading '@' for vertical writing removed).
struct FaceName {
  const char* name;
  const char* file;
};
constexpr FaceName kFaces[] = {
    {"DejaVu Sans", kSansFile},
    {"DejaVu Serif", kSerifFile},
    {"IPAMincho", kMinchoFile},
    {"IPA\x96\xBE\x92\xA9", kMinchoFile},  // IPA Mincho's Japanese name
    {"\x96\xBE\x92\xA9", kMinchoFile},     // the resident Mincho
};

struct Glyph {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rows;  // height rows of (width + 7) / 8 bytes, leftmost pixel the MSB
};

// The last font select of the page.
struct Font {
  bool set = false;
  uint16_t flags = 0;
  uint16_t angle = 0, width = 0, height = 0;
  std::string face;
};

struct FaceDeleter {
  void operator()(FT_Face f) const { FT_Done_Face(f); }
};
using FacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

}  // namespace

const char* JdDeviceFaceFile(const std::string& face, bool* held) {
  const std::string name = !face.empty() && face[0] == '@' ? face.substr(1) : face;
  for (const FaceName& f : kFaces)
    if (name == f.name) {
      *held = true;
      return f.file;
    }
  *held = false;
  return kSansFile;
}

struct JdTextRenderer::Impl {
  ~Impl() {
    faces.clear();
    if (lib) FT_Done_FreeType(lib);
  }

  void Command(const JdStream& s, uint64_t at, const JdCommand& c, const JdTextPage& page);
  void Once(const JdTextPage& page, const std::string& text) {
    if (noted.insert(text).second) page.note(text);
  }
  // Draws `h` rows of `w` one-bit pixels (rows `pitch` bytes apart) with their top-left pixel at
  // (left, top) in dots: the set bits in the text colour, only where they fall on the page.
  void Bits(const JdTextPage& page, int64_t left, int64_t top, uint64_t w, uint64_t h,
            const uint8_t* rows, uint64_t pitch);
  // A glyph command's bits (plain or packed) at stream offset `at`; false (with a note) when
  // they cannot be held.
  bool ReadGlyph(const JdTextPage& page, const JdStream& s, uint64_t at, uint64_t data,
                 uint32_t w, uint32_t h, uint8_t compression, Glyph* g);
  void Store(const JdTextPage& page, uint64_t key, Glyph g);
  const Glyph* Find(uint64_t key) const {
    auto it = glyphs.find(key);
    return it == glyphs.end() ? nullptr : &it->second;
  }
  void Draw(const JdTextPage& page, const Glyph& g, int64_t left, int64_t top) {
    Bits(page, left, top, g.width, g.height, g.rows.data(), (uint64_t{g.width} + 7) / 8);
  }
  // Device text: `codes` drawn from the cell's top-left corner (x, y), the pen moved by
  // `advance(i)` dots after code i.
  void DeviceText(const JdTextPage& page, int32_t x, int32_t y, const std::vector<uint16_t>& codes,
                  const std::function<int32_t(size_t)>& advance);
  FT_Face FaceFor(const JdTextPage& page);
  void Outline(const JdTextPage& page, const JdStream& s, uint64_t at, uint64_t length);

  FT_Library lib = nullptr;
  bool lib_failed = false;
  std::map<std::string, FacePtr> faces;  // by file; null when it did not load
  Font font;
  JdPageFonts fonts;
  uint64_t font_number = 0;  // of the font in force (JdPageFonts)
  std::map<uint64_t, Glyph> glyphs;
  uint64_t glyph_bytes = 0;
  std::set<std::string> noted;
};

JdTextRenderer::JdTextRenderer() : impl_(std::make_unique<Impl>()) {}
JdTextRenderer::~JdTextRenderer() = default;

void JdTextRenderer::Command(const JdStream& s, uint64_t at, const JdCommand& c,
                             const JdTextPage& page) {
  impl_->Command(s, at, c, page);
}

void JdTextRenderer::Impl::Bits(const JdTextPage& page, int64_t left, int64_t top, uint64_t w,
                                uint64_t h, const uint8_t* rows, uint64_t pitch) {
  const int64_t x0 = std::max<int64_t>(left, 0), y0 = std::max<int64_t>(top, 0);
  const int64_t x1 = std::min<int64_t>(left + static_cast<int64_t>(w), page.dots_w);
  const int64_t y1 = std::min<int64_t>(top + static_cast<int64_t>(h), page.dots_h);
  if (x1 <= x0 || y1 <= y0) return;
  const int64_t mw = x1 - x0, mh = y1 - y0;
  if (mw > kMaxSide || mh > kMaxSide) {
    Once(page, "glyph larger than Cairo can hold not drawn");
    return;
  }
  cairo_surface_t* mask =
      cairo_image_surface_create(CAIRO_FORMAT_A1, static_cast<int>(mw), static_cast<int>(mh));
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    Once(page, "glyph not drawn: Cairo could not hold its mask");
    return;
  }
  cairo_surface_flush(mask);
  uint8_t* data = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  // Cairo's one-bit pixels run from the low bit of each 32-bit word: in memory, from the low
  // bit of each byte on a little-endian machine; glyph rows run from the high bit.
  constexpr bool kLowFirst = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
  for (int64_t y = 0; y < mh; ++y) {
    const uint8_t* src = rows + static_cast<uint64_t>(y0 - top + y) * pitch;
    uint8_t* dst = data + static_cast<size_t>(y) * stride;
    for (int64_t x = 0; x < mw; ++x) {
      const uint64_t sx = static_cast<uint64_t>(x0 - left + x);
      if (!(src[sx / 8] >> (7 - sx % 8) & 1)) continue;
      dst[x / 8] |= static_cast<uint8_t>(kLowFirst ? 1u << (x % 8) : 0x80u >> (x % 8));
    }
  }
  cairo_surface_mark_dirty(mask);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask);
  cairo_matrix_t m;
  cairo_matrix_init_translate(&m, -static_cast<double>(x0), -static_cast<double>(y0));
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  page.source();
  cairo_mask(page.cr, pattern);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(mask);
}

bool JdTextRenderer::Impl::ReadGlyph(const JdTextPage& page, const JdStream& s, uint64_t at,
                                     uint64_t data, uint32_t w, uint32_t h, uint8_t compression,
                                     Glyph* g) {
  const uint64_t size = uint64_t{h} * ((uint64_t{w} + 7) / 8);
  if (size > kMaxGlyphBytes) {
    Once(page, JdFormat("glyph of %u x %u dots not drawn", w, h));
    return false;
  }
  std::vector<uint8_t> bytes(data);  // bytes present in the stream
  for (uint64_t i = 0; i < data; ++i) bytes[i] = s.U8(at + i);
  g->width = w;
  g->height = h;
  if (compression == kJdGlyphPacked) {
    g->rows.resize(size);
    // The reader checked the data; a walk that fails leaves zero rows.
    JdUnpackGlyph(bytes.data(), bytes.size(), g->rows.data(), g->rows.size());
  } else {
    bytes.resize(size);
    g->rows = std::move(bytes);
  }
  return true;
}

void JdTextRenderer::Impl::Store(const JdTextPage& page, uint64_t key, Glyph g) {
  auto it = glyphs.find(key);
  if (it != glyphs.end()) {
    glyph_bytes -= it->second.rows.size();
    glyphs.erase(it);
  }
  if (glyph_bytes + g.rows.size() > kMaxStoreBytes) {
    Once(page, "glyphs past 256 MiB a page not kept");
    return;
  }
  glyph_bytes += g.rows.size();
  glyphs.emplace(key, std::move(g));
}

FT_Face JdTextRenderer::Impl::FaceFor(const JdTextPage& page) {
  bool held = false;
  const char* file = JdDeviceFaceFile(font.face, &held);
  if (!held) {
    std::string shown;
    for (unsigned char ch : font.face)
      shown += ch >= 0x20 && ch < 0x7F ? std::string(1, static_cast<char>(ch))
                                       : JdFormat("\\x%02X", ch);
    Once(page, "face \"" + shown + "\" not held by the printer, drawn in DejaVu Sans");
  }
  if (!lib && !lib_failed && FT_Init_FreeType(&lib) != 0) {
    lib = nullptr;
    lib_failed = true;
  }
  if (!lib) {
    Once(page, "device text not drawn: FreeType did not start");
    return nullptr;
  }
  auto it = faces.find(file);
  if (it == faces.end()) {
    FT_Face face = nullptr;
    if (FT_New_Face(lib, file, 0, &face) != 0 ||
        FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
      if (face) FT_Done_Face(face);
      face = nullptr;
    }
    it = faces.emplace(file, FacePtr(face)).first;
  }
  if (!it->second) Once(page, std::string("device text not drawn: cannot read ") + file);
  return it->second.get();
}

void JdTextRenderer::Impl::DeviceText(const JdTextPage& page, int32_t x, int32_t y,
                                      const std::vector<uint16_t>& codes,
                                      const std::function<int32_t(size_t)>& advance) {
  if (!font.set) {
    Once(page, "device text without a font select not drawn");
    return;
  }
  FT_Face face = FaceFor(page);
  if (!face) return;
  if (font.height == 0 || font.height > kMaxEm || font.width > kMaxEm ||
      FT_Set_Pixel_Sizes(face, font.width, font.height) != 0) {
    Once(page, JdFormat("device text of %u x %u dots not drawn", font.width, font.height));
    return;
  }
  // The angle turns the text counter-clockwise on the page (y down); FreeType's y points up.
  const double turn = (font.angle % 360) * std::numbers::pi / 180.0, sin_a = std::sin(turn),
               cos_a = std::cos(turn);
  FT_Matrix m{static_cast<FT_Fixed>(std::lround(cos_a * 65536)),
              static_cast<FT_Fixed>(std::lround(-sin_a * 65536)),
              static_cast<FT_Fixed>(std::lround(sin_a * 65536)),
              static_cast<FT_Fixed>(std::lround(cos_a * 65536))};
  FT_Set_Transform(face, &m, nullptr);
  // The cell's corner is the top of the ascent: the baseline lies the face's ascent below it.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const double ascender = os2 ? os2->usWinAscent : face->ascender;
  const double ascent = std::round(ascender * font.height / face->units_per_EM);
  double pen_x = x + ascent * sin_a, pen_y = y + ascent * cos_a;
  const bool indices = font.flags & kJdFontGlyphIndices;
  const bool vertical = font.flags & kJdFontVertical;
  for (size_t i = 0; i < codes.size(); ++i) {
    const FT_UInt index = indices ? codes[i] : FT_Get_Char_Index(face, codes[i]);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) == 0 &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) == 0) {
      const FT_Bitmap& b = face->glyph->bitmap;
      if (b.width > 0 && b.rows > 0 && b.pitch > 0)
        Bits(page, std::lround(pen_x) + face->glyph->bitmap_left,
             std::lround(pen_y) - face->glyph->bitmap_top, b.width, b.rows, b.buffer,
             static_cast<uint64_t>(b.pitch));
    }
    const int32_t d = advance(i);
    if (vertical) {
      pen_y += d;
    } else {
      pen_x += d * cos_a;
      pen_y -= d * sin_a;
    }
  }
}

void JdTextRenderer::Impl::Outline(const JdTextPage& page, const JdStream& s, uint64_t at,
                                   uint64_t length) {
  cairo_t* cr = page.cr;
  cairo_new_path(cr);
  // The outline is relative to the cell's corner; a size estimate comes before it.
  JdAddSubpaths(cr, s, at + 40, at + length, static_cast<int32_t>(s.U32(at + 24)),
                static_cast<int32_t>(s.U32(at + 28)), true);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  page.source();
  cairo_fill(cr);
}

void JdTextRenderer::Impl::Command(const JdStream& s, uint64_t at, const JdCommand& c,
                                   const JdTextPage& page) {
  auto i32 = [&](uint64_t p) { return static_cast<int32_t>(s.U32(at + p)); };
  auto i16 = [&](uint64_t p) { return static_cast<int16_t>(s.U16(at + p)); };
  switch (c.opcode) {
    case kJdOpFontSelect:
    case kJdOpDownloadFont:
      font_number = fonts.Select(s, at, c.length);
      font.set = true;
      font.flags = s.U16(at + 4);
      font.angle = s.U16(at + 8);
      font.width = s.U16(at + 10);
      font.height = s.U16(at + 12);
      font.face = c.face;
      break;
    case kJdOpChar:
      if (s.U8(at + 2) == kJdCharOutline)
        Outline(page, s, at, c.length);
      else
        DeviceText(page, i32(24), i32(28), {s.U16(at + 32)}, [](size_t) { return 0; });
      break;
    case kJdOpString: {
      const uint16_t count = s.U16(at + 32);
      const bool per_code = s.U8(at + 2) & kJdStringPerCode;
      const uint64_t codes_at = 36 + 2 * uint64_t{per_code ? count : uint16_t{1}};
      std::vector<uint16_t> codes(count);
      for (uint16_t i = 0; i < count; ++i) codes[i] = s.U16(at + codes_at + 2 * uint64_t{i});
      DeviceText(page, i32(24), i32(28), codes,
                 [&](size_t i) { return i16(36 + (per_code ? 2 * i : 0)); });
      break;
    }
    case kJdOpGlyph:
    case kJdOpGlyphOnce: {
      const uint8_t flags = s.U8(at + 2);
      const int64_t left = i32(36), top = i32(40);
      if (flags & kJdGlyphReference) {
        const Glyph* g = Find(JdGlyphKey(font_number, s.U16(at + 60), flags));
        if (g)
          Draw(page, *g, left, top);
        else
          Once(page, JdFormat("glyph 0x%04X not drawn: never sent", s.U16(at + 60)));
        break;
      }
      Glyph g;
      if (!ReadGlyph(page, s, at + 64, static_cast<uint32_t>(i32(52)), s.U32(at + 44),
                     s.U32(at + 48), s.U8(at + 62), &g))
        break;
      Draw(page, g, left, top);
      if (c.opcode == kJdOpGlyph)
        Store(page, JdGlyphKey(font_number, s.U16(at + 60), flags), std::move(g));
      break;
    }
    case kJdOpGlyphDefine: {
      Glyph g;
      if (ReadGlyph(page, s, at + 28, s.U32(at + 8), s.U32(at + 12), s.U32(at + 16),
                    s.U8(at + 26), &g))
        Store(page, JdGlyphKey(font_number, s.U16(at + 24), s.U8(at + 2)), std::move(g));
      break;
    }
    case kJdOpGlyphString: {
      const uint8_t flags = s.U8(at + 2);
      const uint16_t count = s.U16(at + 32);
      // Each glyph's top-left corner is the one before moved by its entry.
      int64_t x = i32(24), y = i32(28);
      for (uint16_t i = 0; i < count; ++i) {
        const uint64_t e = 36 + 6 * uint64_t{i};
        x += i16(e);
        y += i16(e + 2);
        const uint16_t code = s.U16(at + e + 4);
        const Glyph* g = Find(JdGlyphKey(font_number, code, flags));
        if (g)
          Draw(page, *g, x, y);
        else
          Once(page, JdFormat("glyph 0x%04X not drawn: never sent", code));
      }
      break;
    }
    default: break;
  }
}
