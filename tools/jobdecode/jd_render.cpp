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

#include "tools/jobdecode/jd_opcodes.h"
#include "tools/jobdecode/jd_render_text.h"

namespace {

constexpr int kMaxSide = 32767;                     // Cairo's largest image side
constexpr uint64_t kMaxPixels = uint64_t{1} << 28;  // 1 GiB of RGB24 a page

// ROP3 codes drawn exactly; any other is drawn as a copy and noted.
constexpr uint8_t kRopBlack = 0x00;
constexpr uint8_t kRopSourceCopy = 0xCC;
constexpr uint8_t kRopPatternCopy = 0xF0;
constexpr uint8_t kRopWhite = 0xFF;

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
  uint8_t brush_size = 0;  // 0 solid
  bool brush_24bit = false;
  std::vector<uint8_t> pattern;  // the pattern bytes, rows top-down
};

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

  const JdStream* s_ = nullptr;  // the stream of the command being drawn
  JdPageImage* page_;
  double scale_;
  int64_t dots_w_, dots_h_;
  SurfacePtr surface_;
  ContextPtr cr_;
  State st_;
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
  if (st_.brush_size == 0) {
    SetRgb(cr, st_.fg);
    return;
  }
  const int n = st_.brush_size;
  const uint8_t* bits = st_.pattern.data();
  SurfacePtr tile;
  if (st_.brush_24bit) {
    tile = MakeSurface(CAIRO_FORMAT_RGB24, n, n, [&](int x, int y) {
      const uint8_t* p = bits + (static_cast<size_t>(y) * n + x) * 3;
      return Rgb(p[2], p[1], p[0]);
    });
  } else {
    const uint32_t clear = st_.back == kBackOpaque ? 0xFF000000 | st_.bg : 0;
    tile = MakeSurface(CAIRO_FORMAT_ARGB32, n, n, [&](int x, int y) {
      uint8_t byte = bits[static_cast<size_t>(y) * (n / 8) + x / 8];
      return (byte >> (7 - x % 8) & 1) ? 0xFF000000u | st_.fg : clear;
    });
  }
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
      cairo_clip(cr);
      break;
    default:
      Note(JdFormat("path kind %u not drawn", kind));  // impossible: the reader refuses it
      break;
  }
  cairo_new_path(cr);
}

// An image: palette entries red, green, blue; 24-bit pixels blue, green, red; rows top-down
// right after the palette; drawn scaled into the destination rectangle.
void PageRenderer::Image(uint64_t at) {
  const uint8_t format = U8(at + 2);
  const bool palette = !(format & kJdImageNoPalette);
  int bpp = 24;
  uint64_t entries = 0;
  switch (format & 0x0F) {
    case 0: bpp = 1, entries = 2; break;
    case 1: bpp = 4, entries = 16; break;
    case 2: bpp = 8, entries = 256; break;
    default: break;
  }
  const uint64_t w = U32(at + 32), h = U32(at + 36);
  const int64_t dx = I32(at + 40), dy = I32(at + 44), dw = I32(at + 48), dh = I32(at + 52);
  if (w == 0 || h == 0 || dw <= 0 || dh <= 0) return;
  // The part of the destination on the page: only that is sampled, so neither the image's nor
  // the destination's size (both read from the job) sizes an allocation.
  const int64_t x0 = std::max<int64_t>(dx, 0), y0 = std::max<int64_t>(dy, 0);
  const int64_t x1 = std::min<int64_t>(dx + dw, dots_w_), y1 = std::min<int64_t>(dy + dh, dots_h_);
  if (x1 <= x0 || y1 <= y0) return;
  const uint64_t pal = at + 56;
  const uint64_t rows = pal + (palette ? entries * 3 : 0);
  const uint64_t row_bytes = (w * bpp + 31) / 32 * 4;
  auto colour = [&](uint32_t index) -> uint32_t {
    if (palette) {
      uint64_t p = pal + uint64_t{index} * 3;
      return Rgb(U8(p), U8(p + 1), U8(p + 2));
    }
    // Indexed data without a palette: grey levels (made by the driver from colour), and
    // 1-bit data as black on white.
    uint32_t v = bpp == 1 ? index * 255 : bpp == 4 ? index * 17 : index;
    return Rgb(static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v));
  };
  auto pixel = [&](uint64_t x, uint64_t y) -> uint32_t {
    const uint64_t row = rows + y * row_bytes;
    switch (bpp) {
      case 1: return colour(U8(row + x / 8) >> (7 - x % 8) & 1);
      case 4: return colour(U8(row + x / 2) >> (x % 2 ? 0 : 4) & 0x0F);
      case 8: return colour(U8(row + x));
      default: {
        uint64_t p = row + x * 3;
        return Rgb(U8(p + 2), U8(p + 1), U8(p));
      }
    }
  };
  // Nearest source pixel of each destination pixel centre (Cairo's own scaling loses precision
  // when one source pixel covers thousands of page pixels).
  SurfacePtr img = MakeSurface(
      CAIRO_FORMAT_RGB24, static_cast<int>(x1 - x0), static_cast<int>(y1 - y0), [&](int x, int y) {
        const uint64_t sx = static_cast<uint64_t>(2 * (x0 + x - dx) + 1) * w / (2 * dw);
        const uint64_t sy = static_cast<uint64_t>(2 * (y0 + y - dy) + 1) * h / (2 * dh);
        return pixel(sx, sy);
      });
  if (!img) {
    Note("image not drawn: Cairo could not hold it");
    return;
  }
  cairo_t* cr = cr_.get();
  cairo_new_path(cr);
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  Source([&] { cairo_set_source_surface(cr, img.get(), x0, y0); });
  cairo_fill(cr);
}

void PageRenderer::Command(const JdStream& s, uint64_t at, const JdCommand& c) {
  s_ = &s;
  cairo_t* cr = cr_.get();
  switch (c.opcode) {
    case kJdOpRect: {
      const uint8_t kind = U8(at + 2);
      const int32_t l = I32(at + 8), t = I32(at + 12), r = I32(at + 16), b = I32(at + 20);
      cairo_new_path(cr);
      cairo_rectangle(cr, l, t, static_cast<double>(r) - l, static_cast<double>(b) - t);
      if (kind == kJdRectFill) {
        Source([&] { BrushSource(); });
        cairo_fill(cr);
      } else if (kind == kJdRectClip) {
        cairo_reset_clip(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_clip(cr);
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
    case kJdOpClipReset: cairo_reset_clip(cr); break;
    case kJdOpBrush: {
      // The reader checked the size (16, 32 or 64) against the byte count.
      st_.brush_size = (U8(at + 1) & kJdBrushPattern) ? U8(at + 2) : 0;
      st_.brush_24bit = (U8(at + 1) & kJdBrush24Bit) != 0;
      const uint16_t n = s_->U16(at + 4);
      st_.pattern.resize(n);
      for (uint16_t i = 0; i < n; ++i) st_.pattern[i] = U8(at + 6 + i);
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

bool JdWritePng(const JdPageImage& page, const std::string& linux_path) {
  if (page.width <= 0 || page.height <= 0 ||
      page.argb.size() != static_cast<size_t>(page.width) * page.height)
    return false;
  // Cairo reads the pixels only; the cast is for its signature.
  SurfacePtr s(cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(page.argb.data())), CAIRO_FORMAT_RGB24,
      page.width, page.height, page.width * 4));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return false;
  return cairo_surface_write_to_png(s.get(), linux_path.c_str()) == CAIRO_STATUS_SUCCESS;
}
