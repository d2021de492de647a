// Page renderer of the job decoder: draws the commands of each page the way the printer would
// print them, with Cairo and no antialiasing (the engine's own rasteriser uses none, and the
// driver's pages are compared with it pixel by pixel). The printer's drawing state (colours,
// raster operation, background mode, pen, brush, clip) lives for one page.
//
// Reads only commands the reader has checked (JdResult), and reads them through JdStream: a
// command may continue in the next page-data record. Never allocates by a length it has not
// bounded: images and pages larger than Cairo can hold are noted, not drawn.
#include "tools/jobdecode/jd_render.h"

#include <cairo.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "platform/png/png_rows.h"
#include "tools/jobdecode/jd_brush.h"
#include "tools/jobdecode/jd_image.h"
#include "tools/jobdecode/jd_opcodes.h"
#include "tools/jobdecode/jd_rop.h"
#include "tools/jobdecode/jd_render_text.h"

namespace {

constexpr int kMaxSide = 32767;                     // Cairo's largest image side
constexpr uint64_t kMaxPixels = uint64_t{1} << 28;  // 1 GiB of RGB24 a page

// ROP3 codes Cairo draws exactly on paths; any other is drawn there as a copy and noted.
// Rectangle fills and images go through every code pixel by pixel. The printer's constants are
// the other way round from the truth table: 0xFF paints black and 0x00 white.
constexpr uint8_t kRopBlack = 0xFF;
constexpr uint8_t kRopSourceCopy = 0xCC;
constexpr uint8_t kRopPatternCopy = 0xF0;
constexpr uint8_t kRopWhite = 0x00;
// Widest image row the renderer decodes (a row of colours is held at a time).
constexpr uint32_t kMaxImageWidth = 1u << 20;

constexpr uint8_t kBackTransparent = 1;
constexpr uint8_t kBackOpaque = 2;

struct CairoSurface {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoContext {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct CairoPattern {
  void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
struct CairoPath {
  void operator()(cairo_path_t* p) const { cairo_path_destroy(p); }
};
using PathPtr = std::unique_ptr<cairo_path_t, CairoPath>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurface>;
using ContextPtr = std::unique_ptr<cairo_t, CairoContext>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, CairoPattern>;

// 0x00RRGGBB from red, green, blue.
uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}

void SetRgb(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, (rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

// An image surface of w x h with its pixels filled by `pixel(x, y)` (0xAARRGGBB; RGB24 ignores
// the alpha byte). Null when Cairo cannot make it.
template <typename Pixel>
SurfacePtr MakeSurface(cairo_format_t format, int w, int h, Pixel pixel) {
  SurfacePtr s(cairo_image_surface_create(format, w, h));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(s.get());
  uint8_t* data = cairo_image_surface_get_data(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x) row[x] = pixel(x, y);
  }
  cairo_surface_mark_dirty(s.get());
  return s;
}

// The printer's drawing state of one page.
struct State {
  uint32_t fg = 0x000000, bg = 0xFFFFFF, third = 0x000000;
  uint8_t rop = kRopSourceCopy;
  uint8_t back = kBackTransparent;
  int width = 1;
  uint32_t mask = 0xFFFFFFFF;
  unsigned unit = 1, offset = 0;
  uint8_t cap = 0, join = 0;  // round, round
  double miter = 10.0;
  JdBrush brush;  // solid until a pattern comes
};

// The clip in force, kept apart from Cairo's so that pixels drawn in software obey it too.
enum class Clip { kNone, kRect, kPath };

// Draws the commands of one page into its image.
class PageRenderer {
 public:
  // A page of dots_w x dots_h printer dots drawn at `scale` pixels a dot.
  PageRenderer(JdPageImage* page, double scale, uint64_t dots_w, uint64_t dots_h)
      : page_(page),
        scale_(scale),
        dots_w_(static_cast<int64_t>(dots_w)),
        dots_h_(static_cast<int64_t>(dots_h)) {}
  // False when Cairo cannot make the page surface.
  bool Begin();
  // Draws the command at stream offset `at` of `s` (the run of page-data records it is in).
  void Command(const JdStream& s, uint64_t at, const JdCommand& c);
  void End();

 private:
  uint8_t U8(uint64_t at) const { return s_->U8(at); }
  uint32_t U32(uint64_t at) const { return s_->U32(at); }
  int32_t I32(uint64_t at) const { return static_cast<int32_t>(s_->U32(at)); }
  void Note(std::string text) { page_->notes.push_back(std::move(text)); }

  // The source for a fill or a stroke under the raster operation: black and white replace it.
  void Source(const std::function<void()>& source) {
    if (st_.rop == kRopBlack) {
      SetRgb(cr_.get(), 0x000000);
    } else if (st_.rop == kRopWhite) {
      SetRgb(cr_.get(), 0xFFFFFF);
    } else {
      if (st_.rop != kRopSourceCopy && st_.rop != kRopPatternCopy) ++approximated_[st_.rop];
      source();
    }
  }
  void BrushSource();
  void AddPath(uint64_t at, uint64_t length, double shift, bool close);
  void Stroke(uint64_t at, uint64_t length, uint32_t colour);
  void Path(uint64_t at, const JdCommand& c);
  void Image(uint64_t at);
  void FillRect(int32_t l, int32_t t, int32_t r, int32_t b);
  // Calls paint(pixel, u, v) for every page pixel whose centre (u, v), in dots, lies in
  // [l, r) x [t, b) and inside the clip in force.
  template <typename Paint>
  void ForEachPixel(double l, double t, double r, double b, Paint paint);
  bool Opaque() const { return st_.back == kBackOpaque; }

  const JdStream* s_ = nullptr;  // the stream of the command being drawn
  JdPageImage* page_;
  double scale_;
  int64_t dots_w_, dots_h_;
  SurfacePtr surface_;
  ContextPtr cr_;
  State st_;
  Clip clip_ = Clip::kNone;
  double clip_l_ = 0, clip_t_ = 0, clip_r_ = 0, clip_b_ = 0;  // kRect: the rectangle in dots
  PathPtr clip_path_;                                          // kPath: the region's outline
  std::vector<uint8_t> mask_;  // coverage of the clip path over one drawing's pixels
  std::vector<uint32_t> row_;  // one decoded image row
  std::map<uint8_t, uint64_t> approximated_;  // ROP3 drawn as a copy -> commands
  JdTextRenderer text_;                       // the page's font select and glyphs
};

bool PageRenderer::Begin() {
  page_->argb.assign(static_cast<size_t>(page_->width) * page_->height, 0x00FFFFFF);
  surface_.reset(cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(page_->argb.data()), CAIRO_FORMAT_RGB24, page_->width,
      page_->height, page_->width * 4));
  if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) return false;
  cr_.reset(cairo_create(surface_.get()));
  if (cairo_status(cr_.get()) != CAIRO_STATUS_SUCCESS) return false;
  cairo_set_antialias(cr_.get(), CAIRO_ANTIALIAS_NONE);
  cairo_scale(cr_.get(), scale_, scale_);
  return true;
}

void PageRenderer::End() {
  cairo_surface_flush(surface_.get());
  for (const auto& [rop, count] : approximated_)
    Note(JdFormat("raster operation 0x%02X drawn as a copy (%" PRIu64 " command%s)", rop, count,
                  count == 1 ? "" : "s"));
  cr_.reset();
  surface_.reset();
}

// The brush as the source: solid in the foreground colour; a 1-bit pattern draws its set bits
// in the foreground and its clear bits in the background (opaque mode) or not at all; a 24-bit
// pattern its own colours (blue, green, red a pixel). Patterns tile from the page origin: the
// brush origin never reaches the printer.
void PageRenderer::BrushSource() {
  cairo_t* cr = cr_.get();
  if (!st_.brush.pattern || st_.brush.size == 0) {
    SetRgb(cr, st_.fg);
    return;
  }
  const int n = static_cast<int>(st_.brush.size);
  // The tile's pixels are the brush's colours at the page origin's phase; unpainted ones clear.
  SurfacePtr tile = MakeSurface(CAIRO_FORMAT_ARGB32, n, n, [&](int x, int y) {
    uint32_t rgb = 0;
    return JdBrushColour(st_.brush, st_.fg, st_.bg, Opaque(), x, y, &rgb) ? 0xFF000000u | rgb
                                                                          : 0u;
  });
  if (!tile) {
    SetRgb(cr, st_.fg);
    return;
  }
  PatternPtr pattern(cairo_pattern_create_for_surface(tile.get()));
  cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_NEAREST);
  cairo_set_source(cr, pattern.get());
}

// The subpaths of a path command (28.4 coordinates) as the current Cairo path, moved by `shift`
// pixels; every subpath closed when `close`.
void PageRenderer::AddPath(uint64_t at, uint64_t length, double shift, bool close) {
  cairo_new_path(cr_.get());
  JdAddSubpaths(cr_.get(), *s_, at + 28, at + length, shift, shift, close);
}

// Strokes the path with the pen, through pixel centres as the engine strokes.
void PageRenderer::Stroke(uint64_t at, uint64_t length, uint32_t colour) {
  cairo_t* cr = cr_.get();
  std::vector<double> dashes;
  if (!JdDashes(st_.mask, st_.unit, &dashes)) return;  // a mask of no steps draws nothing
  AddPath(at, length, 0.5, (U8(at + 2) & kJdPathClosed) != 0);
  cairo_set_line_width(cr, st_.width);
  cairo_set_line_cap(cr, st_.cap == 1   ? CAIRO_LINE_CAP_BUTT
                         : st_.cap == 2 ? CAIRO_LINE_CAP_SQUARE
                                        : CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, st_.join == 1   ? CAIRO_LINE_JOIN_BEVEL
                          : st_.join == 2 ? CAIRO_LINE_JOIN_MITER
                                          : CAIRO_LINE_JOIN_ROUND);
  cairo_set_miter_limit(cr, std::max(1.0, st_.miter));
  cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()),
                 static_cast<double>(st_.offset) * st_.unit);
  Source([&] { SetRgb(cr, colour); });
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
}

void PageRenderer::Path(uint64_t at, const JdCommand& c) {
  cairo_t* cr = cr_.get();
  const uint8_t kind = U8(at + 2) & kJdPathKindMask;
  const bool winding = kind == kJdPathFillWinding || kind == kJdPathBothWinding;
  cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  switch (kind) {
    case kJdPathStroke: Stroke(at, c.length, st_.fg); break;
    case kJdPathFillAlternate:
    case kJdPathFillWinding:
    case kJdPathBothAlternate:
    case kJdPathBothWinding:
      AddPath(at, c.length, 0, true);
      Source([&] { BrushSource(); });
      cairo_fill(cr);
      // The outline goes over the fill in the third colour: the stroke is shifted to pixel
      // centres, so its path is built again rather than kept from the fill.
      if (kind == kJdPathBothAlternate || kind == kJdPathBothWinding)
        Stroke(at, c.length, st_.third);
      break;
    case kJdPathClip:
      cairo_reset_clip(cr);
      AddPath(at, c.length, 0, true);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      {
        // Kept for the pixels drawn in software; its bounds narrow their loops.
        double l = 0, t = 0, r = 0, b = 0;
        cairo_path_extents(cr, &l, &t, &r, &b);
        clip_ = Clip::kPath;
        clip_path_.reset(cairo_copy_path(cr));
        clip_l_ = std::floor(l), clip_t_ = std::floor(t), clip_r_ = std::ceil(r) + 1,
        clip_b_ = std::ceil(b) + 1;
      }
      cairo_clip(cr);
      break;
    default:
      Note(JdFormat("path kind %u not drawn", kind));  // impossible: the reader refuses it
      break;
  }
  cairo_new_path(cr);
}

template <typename Paint>
void PageRenderer::ForEachPixel(double l, double t, double r, double b, Paint paint) {
  if (clip_ != Clip::kNone) {
    l = std::max(l, clip_l_), t = std::max(t, clip_t_);
    r = std::min(r, clip_r_), b = std::min(b, clip_b_);
  }
  if (!(l < r && t < b)) return;
  const int W = page_->width, H = page_->height;
  const int x0 = static_cast<int>(std::clamp(std::floor(l * scale_), 0.0, double(W)));
  const int x1 = static_cast<int>(std::clamp(std::ceil(r * scale_), 0.0, double(W)));
  const int y0 = static_cast<int>(std::clamp(std::floor(t * scale_), 0.0, double(H)));
  const int y1 = static_cast<int>(std::clamp(std::ceil(b * scale_), 0.0, double(H)));
  if (x0 >= x1 || y0 >= y1) return;
  const int mw = x1 - x0;
  const bool masked = clip_ == Clip::kPath;
  if (masked) {
    // The clip region's coverage of these pixels, rasterised as Cairo clips the paths.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, mw);
    mask_.assign(static_cast<size_t>(stride) * (y1 - y0), 0);
    SurfacePtr m(cairo_image_surface_create_for_data(mask_.data(), CAIRO_FORMAT_A8, mw, y1 - y0,
                                                     stride));
    ContextPtr mc(cairo_create(m.get()));
    if (cairo_status(mc.get()) != CAIRO_STATUS_SUCCESS) {
      Note("clipped drawing not done: Cairo could not hold its mask");
      return;
    }
    cairo_set_antialias(mc.get(), CAIRO_ANTIALIAS_NONE);
    cairo_translate(mc.get(), -x0, -y0);
    cairo_scale(mc.get(), scale_, scale_);
    cairo_append_path(mc.get(), clip_path_.get());
    cairo_set_fill_rule(mc.get(), CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(mc.get());
    cairo_surface_flush(m.get());
    for (int y = y0; y < y1; ++y) {
      const double v = (y + 0.5) / scale_;
      if (v < t || v >= b) continue;
      const uint8_t* mrow = mask_.data() + static_cast<size_t>(y - y0) * stride;
      uint32_t* row = page_->argb.data() + static_cast<size_t>(y) * W;
      for (int x = x0; x < x1; ++x) {
        const double u = (x + 0.5) / scale_;
        if (u >= l && u < r && mrow[x - x0]) paint(row[x], u, v);
      }
    }
    return;
  }
  for (int y = y0; y < y1; ++y) {
    const double v = (y + 0.5) / scale_;
    if (v < t || v >= b) continue;
    uint32_t* row = page_->argb.data() + static_cast<size_t>(y) * W;
    for (int x = x0; x < x1; ++x) {
      const double u = (x + 0.5) / scale_;
      if (u >= l && u < r) paint(row[x], u, v);
    }
  }
}

// A rectangle filled with the brush through the raster operation: source and brush are both
// the brush's colour; pixels a transparent pattern leaves are not touched.
void PageRenderer::FillRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  cairo_surface_flush(surface_.get());
  const uint8_t rop = st_.rop;
  ForEachPixel(l, t, r, b, [&](uint32_t& px, double u, double v) {
    uint32_t colour = 0;
    if (!JdBrushColour(st_.brush, st_.fg, st_.bg, Opaque(), static_cast<int32_t>(std::floor(u)),
                       static_cast<int32_t>(std::floor(v)), &colour))
      return;
    px = JdApplyRop3(rop, colour, colour, px & 0xFFFFFF);
  });
  cairo_surface_mark_dirty(surface_.get());
}

// An image: its pixels [sx, width) x [sy, rows) scaled onto the destination, nearest pixel, each
// through the raster operation with the brush at that pixel; the clip in force applies.
void PageRenderer::Image(uint64_t at) {
  JdImage img;
  uint8_t palette[768];
  const JdCheck c = JdReadImage(*s_, at, &img, palette);
  if (c.verdict != kJdOk) {
    Note("image not drawn: " + c.reason);
    return;
  }
  const int64_t dw = std::abs(int64_t{img.dw}), dh = std::abs(int64_t{img.dh});
  if (img.width == 0 || img.rows == 0 || dw == 0 || dh == 0) return;
  if (img.sx < 0 || img.sy < 0 || static_cast<uint32_t>(img.sx) >= img.width ||
      static_cast<uint32_t>(img.sy) >= img.rows) {
    Note(JdFormat("image source origin (%d, %d) outside its %u x %u pixels", img.sx, img.sy,
                  img.width, img.rows));
    return;
  }
  if (img.width > kMaxImageWidth) {
    Note(JdFormat("image of %u pixels a row too wide to draw", img.width));
    return;
  }
  // Multiplied before dividing: a pixel centre mapped onto a source pixel edge lands exactly.
  const double sw = img.width - static_cast<double>(img.sx);
  const double sh = img.rows - static_cast<double>(img.sy);
  const uint8_t rop = st_.rop;
  // Whether the code reads the brush: its result differs between brush bits 0 and 1.
  const bool uses_brush = (rop >> 4 & 0x0F) != (rop & 0x0F);
  row_.resize(img.width);
  int64_t loaded = -1;
  cairo_surface_flush(surface_.get());
  if (rop == kRopSourceCopy && scale_ == 1.0 && clip_ != Clip::kPath && dw == sw && dh == sh) {
    // A band: copied a row at a time, each source row decoded once.
    double l = img.dx, t = img.dy, r = img.dx + sw, b = img.dy + sh;
    if (clip_ == Clip::kRect) {
      l = std::max(l, clip_l_), t = std::max(t, clip_t_);
      r = std::min(r, clip_r_), b = std::min(b, clip_b_);
    }
    const int64_t x0 = std::max<int64_t>(static_cast<int64_t>(l), 0);
    const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(r), page_->width);
    const int64_t y0 = std::max<int64_t>(static_cast<int64_t>(t), 0);
    const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(b), page_->height);
    for (int64_t y = y0; y < y1 && x0 < x1; ++y) {
      JdImageRow(*s_, img, palette, static_cast<uint32_t>(img.sy + (y - img.dy)), row_.data());
      const uint32_t* from = row_.data() + img.sx + (x0 - img.dx);
      std::copy(from, from + (x1 - x0), page_->argb.data() + y * page_->width + x0);
    }
    cairo_surface_mark_dirty(surface_.get());
    return;
  }
  ForEachPixel(img.dx, img.dy, img.dx + static_cast<double>(dw), img.dy + static_cast<double>(dh),
               [&](uint32_t& px, double u, double v) {
                 const int64_t j = std::min<int64_t>(
                     img.sy + static_cast<int64_t>((v - img.dy) * sh / dh), img.rows - 1);
                 const int64_t i = std::min<int64_t>(
                     img.sx + static_cast<int64_t>((u - img.dx) * sw / dw), img.width - 1);
                 if (j != loaded) {
                   JdImageRow(*s_, img, palette, static_cast<uint32_t>(j), row_.data());
                   loaded = j;
                 }
                 const uint32_t src = row_[static_cast<size_t>(i)];
                 if (rop == kRopSourceCopy) {
                   px = src;
                   return;
                 }
                 // Where a transparent pattern paints nothing the brush counts as white.
                 uint32_t brush = 0xFFFFFF;
                 if (uses_brush)
                   JdBrushColour(st_.brush, st_.fg, st_.bg, Opaque(),
                                 static_cast<int32_t>(std::floor(u)),
                                 static_cast<int32_t>(std::floor(v)), &brush);
                 px = JdApplyRop3(rop, src, brush, px & 0xFFFFFF);
               });
  cairo_surface_mark_dirty(surface_.get());
}

void PageRenderer::Command(const JdStream& s, uint64_t at, const JdCommand& c) {
  s_ = &s;
  cairo_t* cr = cr_.get();
  switch (c.opcode) {
    case kJdOpRect: {
      const uint8_t kind = U8(at + 2);
      const int32_t l = I32(at + 8), t = I32(at + 12), r = I32(at + 16), b = I32(at + 20);
      cairo_new_path(cr);
      if (kind == kJdRectFill) {
        FillRect(l, t, r, b);
      } else if (kind == kJdRectClip) {
        cairo_rectangle(cr, l, t, static_cast<double>(r) - l, static_cast<double>(b) - t);
        cairo_reset_clip(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_clip(cr);
        clip_ = Clip::kRect;
        clip_path_.reset();
        clip_l_ = l, clip_t_ = t, clip_r_ = r, clip_b_ = b;
      } else {
        Note(JdFormat("rectangle kind %u not drawn", kind));
      }
      cairo_new_path(cr);
      break;
    }
    case kJdOpPathCurves:
    case kJdOpPathLines: Path(at, c); break;
    case kJdOpImage: Image(at); break;
    case kJdOpColours: {
      const uint8_t flags = U8(at + 2);
      uint64_t p = at + 4;
      st_.fg = Rgb(U8(p), U8(p + 1), U8(p + 2));
      if (flags & kJdColoursOpaque) p += 3, st_.bg = Rgb(U8(p), U8(p + 1), U8(p + 2));
      if (flags & kJdColoursThird) p += 3, st_.third = Rgb(U8(p), U8(p + 1), U8(p + 2));
      break;
    }
    case kJdOpRop: st_.rop = U8(at + 1); break;
    case kJdOpBackMode: st_.back = U8(at + 1); break;
    case kJdOpLineWidth:
      st_.unit = U8(at + 1);
      st_.width = s_->U16(at + 2);
      st_.mask = U32(at + 4);
      break;
    case kJdOpDashOffset: st_.offset = U8(at + 1); break;
    case kJdOpLineCap: st_.cap = U8(at + 1); break;
    case kJdOpLineJoin:
      st_.join = U8(at + 1);
      st_.miter = U32(at + 4) / 256.0;
      break;
    case kJdOpClipReset:
      cairo_reset_clip(cr);
      clip_ = Clip::kNone;
      clip_path_.reset();
      break;
    case kJdOpBrush: {
      // The reader checked the size (16, 32 or 64) against the byte count.
      if (!JdReadBrush(*s_, at, &st_.brush)) Note("brush not read: the solid brush stays");
      break;
    }
    case kJdOpFontSelect:
    case kJdOpChar:
    case kJdOpString:
    case kJdOpGlyph:
    case kJdOpGlyphDefine:
    case kJdOpGlyphString:
    case kJdOpDownloadFont:
    case kJdOpGlyphOnce: {
      JdTextPage page;
      page.cr = cr;
      page.dots_w = dots_w_;
      page.dots_h = dots_h_;
      page.source = [&] { Source([&] { SetRgb(cr, st_.fg); }); };
      page.note = [&](std::string text) { Note(std::move(text)); };
      text_.Command(s, at, c, page);
      break;
    }
    default: break;  // begin and end page: the page itself
  }
}

// The page data of one run of consecutive 245 records: one command stream (a command may
// continue in the next record of the run).
struct Run {
  JdStream stream;
  std::vector<std::pair<uint64_t, uint64_t>> bodies;  // file offset of a body -> stream offset
  // The stream offset of a command that starts at `file_offset` in one of the run's bodies.
  uint64_t At(uint64_t file_offset) const {
    for (size_t i = bodies.size(); i-- > 0;)
      if (bodies[i].first <= file_offset) return bodies[i].second + (file_offset - bodies[i].first);
    return 0;  // impossible: the command's home record is in the run
  }
};

}  // namespace

void JdAddSubpaths(cairo_t* cr, const JdStream& s, uint64_t from, uint64_t end, double dx,
                   double dy, bool close) {
  auto I32 = [&](uint64_t p) { return static_cast<int32_t>(s.U32(p)); };
  auto X = [&](uint64_t p) { return I32(p) / 16.0 + dx; };
  auto Y = [&](uint64_t p) { return I32(p) / 16.0 + dy; };
  for (uint64_t p = from; p + 12 <= end;) {
    const uint32_t count = s.U32(p);
    cairo_move_to(cr, X(p + 4), Y(p + 8));
    p += 12;
    for (uint32_t i = 0; i < count && p + 4 <= end; ++i) {
      if (I32(p) == 1) {
        cairo_curve_to(cr, X(p + 4), Y(p + 8), X(p + 12), Y(p + 16), X(p + 20), Y(p + 24));
        p += 28;
      } else {
        cairo_line_to(cr, X(p + 4), Y(p + 8));
        p += 12;
      }
    }
    if (close) cairo_close_path(cr);
  }
}

bool JdDashes(uint32_t mask, unsigned unit, std::vector<double>* dashes) {
  dashes->clear();
  if (mask == 0) return false;
  if (mask == 0xFFFFFFFF) return true;
  if (unit == 0) unit = 1;
  // Runs from the highest bit; Cairo's array starts with an "on" length.
  if (!(mask & 0x80000000)) dashes->push_back(0);
  int bit = 31;
  while (bit >= 0) {
    const bool on = mask >> bit & 1;
    int run = 0;
    while (bit >= 0 && (mask >> bit & 1) == on) ++run, --bit;
    dashes->push_back(static_cast<double>(run) * unit);
  }
  // Cairo flips on and off on each repeat of an odd array: an odd count (the pattern ends in an
  // "on" run that joins the next period's first one) gets a zero "off" run.
  if (dashes->size() % 2) dashes->push_back(0);
  return true;
}

bool JdRenderPages(const uint8_t* data, size_t size, const JdResult& result,
                   const JdRenderOptions& options, const std::function<bool(JdPageImage&)>& each) {
  const double scale = options.scale > 0 ? options.scale : 1.0;
  JdPageImage page;
  std::unique_ptr<PageRenderer> renderer;
  int pages = 0;
  bool ok = true, go_on = true;

  auto finish = [&](const char* note) {
    if (!renderer && page.page == 0) return;
    if (note) page.notes.push_back(note);
    if (renderer) renderer->End();
    renderer.reset();
    go_on = each(page);
    page = JdPageImage();
  };

  const std::vector<JdRecord>& records = result.records;
  for (size_t i = 0; i < records.size() && go_on;) {
    if (records[i].type != kJdRecPageData) {
      ++i;
      continue;
    }
    // The whole run first: a command listed in one record may end in a later one.
    Run run;
    run.stream.Reset(data);
    size_t end = i;
    for (; end < records.size() && records[end].type == kJdRecPageData; ++end) {
      const uint64_t body = records[end].offset + kJdRecordHeaderSize;
      if (body + records[end].length > size) break;  // impossible for JdDecode's own result
      run.bodies.push_back({body, run.stream.End()});
      run.stream.Append(body, records[end].length);
    }
    if (end == i) break;
    for (; i < end && go_on; ++i) {
      for (const JdCommand& c : records[i].commands) {
        if (!go_on) break;
        const uint64_t at = run.At(c.file_offset);
        if (c.opcode == kJdOpBeginPage) {
          finish("the page ends without its end-page command");
          page.page = ++pages;
          const uint64_t w = static_cast<uint64_t>(std::ceil(run.stream.U32(at + 4) * scale));
          const uint64_t h = static_cast<uint64_t>(std::ceil(run.stream.U32(at + 8) * scale));
          if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || w * h > kMaxPixels) {
            page.notes.push_back(
                JdFormat("page of %" PRIu64 " x %" PRIu64 " dots not drawn", w, h));
            continue;
          }
          page.width = static_cast<int>(w);
          page.height = static_cast<int>(h);
          renderer = std::make_unique<PageRenderer>(&page, scale, run.stream.U32(at + 4),
                                                    run.stream.U32(at + 8));
          if (!renderer->Begin()) {
            ok = false;
            renderer.reset();
            page.argb.clear();
            page.notes.push_back("Cairo could not make the page");
          }
          continue;
        }
        if (c.opcode == kJdOpEndPage) {
          finish(nullptr);
          continue;
        }
        if (renderer) renderer->Command(run.stream, at, c);
      }
    }
  }
  if (go_on)
    finish(result.malformed ? "the job is malformed after this point"
                            : "the job ends inside the page");
  return ok;
}

bool JdRenderJob(const uint8_t* data, size_t size, const JdResult& result,
                 const JdRenderOptions& options, std::vector<JdPageImage>* pages) {
  if (!pages) return false;
  pages->clear();
  return JdRenderPages(data, size, result, options, [&](JdPageImage& page) {
    pages->push_back(std::move(page));
    return true;
  });
}

namespace {

void FillPageRow(const void* context, uint32_t y, uint8_t* rgb) {
  const JdPageImage& page = *static_cast<const JdPageImage*>(context);
  const uint32_t* pixel = page.argb.data() + static_cast<size_t>(y) * page.width;
  for (int x = 0; x < page.width; ++x, ++pixel) {
    *rgb++ = static_cast<uint8_t>(*pixel >> 16);
    *rgb++ = static_cast<uint8_t>(*pixel >> 8);
    *rgb++ = static_cast<uint8_t>(*pixel);
  }
}

}  // namespace

bool JdWritePng(const JdPageImage& page, const std::string& linux_path) {
  if (page.width <= 0 || page.height <= 0 ||
      page.argb.size() != static_cast<size_t>(page.width) * page.height)
    return false;
  return PngWriteRgbRows(linux_path.c_str(), static_cast<uint32_t>(page.width),
                         static_cast<uint32_t>(page.height), FillPageRow, &page);
}
