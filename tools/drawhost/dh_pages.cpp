// Documents the drawing host draws: the built-in two-page test page, a plain-text file and a PNG
// or JPEG image. Only describes pages in page pixels; the engine objects are made when they
// are drawn.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <jpeglib.h>  // after <cstddef> and <cstdio>: it needs size_t and FILE
#include <jerror.h>

#include "tools/drawhost/dh_host.h"

namespace {

POINTFIX Fx(double x, double y) {
  return POINTFIX{FIX(std::lround(x * 16)), FIX(std::lround(y * 16))};
}

DhFigure Polygon(const std::vector<POINTL>& pts) {
  DhFigure f;
  f.start = Fx(pts[0].x, pts[0].y);
  for (size_t i = 1; i < pts.size(); ++i) {
    f.points.push_back(Fx(pts[i].x, pts[i].y));
    f.bezier.push_back(false);
  }
  f.closed = true;
  return f;
}

DhFigure Rect(LONG l, LONG t, LONG r, LONG b) { return Polygon({{l, t}, {r, t}, {r, b}, {l, b}}); }

// An open figure of one Bezier segment.
DhFigure Curve(POINTFIX start, POINTFIX c1, POINTFIX c2, POINTFIX end) {
  DhFigure f;
  f.start = start;
  f.points = {c1, c2, end};
  f.bezier = {true};
  return f;
}

// The five points of a star drawn in one stroke (each enclosing the centre twice), around
// (cx, cy) at radius r, in layout units times scale.
std::vector<POINTL> Star(double cx, double cy, double r, double scale) {
  std::vector<POINTL> star;
  for (int i = 0; i < 5; ++i) {
    double a = (90 + i * 144) * M_PI / 180;
    star.push_back(POINTL{LONG(std::lround((cx + r * std::cos(a)) * scale)),
                          LONG(std::lround((cy - r * std::sin(a)) * scale))});
  }
  return star;
}

// A pie slice: centre, radius, start and sweep in degrees (counter-clockwise, y down), with a
// Bezier per quarter turn or less.
DhFigure Pie(double cx, double cy, double r, double start, double sweep) {
  DhFigure f;
  f.start = Fx(cx, cy);
  auto at = [&](double deg) {
    double a = deg * M_PI / 180;
    return std::pair<double, double>{cx + r * std::cos(a), cy - r * std::sin(a)};
  };
  auto p0 = at(start);
  f.points.push_back(Fx(p0.first, p0.second));
  f.bezier.push_back(false);
  int parts = int(std::ceil(std::fabs(sweep) / 90));
  double step = sweep / parts;
  for (int i = 0; i < parts; ++i) {
    double a0 = (start + i * step) * M_PI / 180, a1 = (start + (i + 1) * step) * M_PI / 180;
    double k = 4.0 / 3 * std::tan((a1 - a0) / 4);
    f.points.push_back(
        Fx(cx + r * (std::cos(a0) - k * std::sin(a0)), cy - r * (std::sin(a0) + k * std::cos(a0))));
    f.points.push_back(
        Fx(cx + r * (std::cos(a1) + k * std::sin(a1)), cy - r * (std::sin(a1) - k * std::cos(a1))));
    f.points.push_back(Fx(cx + r * std::cos(a1), cy - r * std::sin(a1)));
    f.bezier.push_back(true);
  }
  f.closed = true;
  return f;
}

DhImage GreyImage(LONG cx, LONG cy) {
  DhImage img;
  img.format = BMF_8BPP;
  img.cx = cx, img.cy = cy;
  LONG stride = (cx + 3) / 4 * 4;
  img.bits.assign(size_t(stride) * cy, 0);
  for (LONG y = 0; y < cy; ++y)
    for (LONG x = 0; x < cx; ++x) img.bits[size_t(y * stride + x)] = BYTE(x * 255 / (cx - 1));
  for (ULONG i = 0; i < 256; ++i) img.palette.push_back(i | (i << 8) | (i << 16));
  return img;
}

DhImage ColourImage(LONG cx, LONG cy) {
  DhImage img;
  img.cx = cx, img.cy = cy;
  LONG stride = (cx * 3 + 3) / 4 * 4;
  img.bits.assign(size_t(stride) * cy, 0);
  for (LONG y = 0; y < cy; ++y)
    for (LONG x = 0; x < cx; ++x) {
      BYTE* p = &img.bits[size_t(y * stride + x * 3)];
      p[0] = BYTE(y * 255 / (cy - 1));  // blue
      p[1] = BYTE(128);                 // green
      p[2] = BYTE(x * 255 / (cx - 1));  // red
    }
  return img;
}

// A 1-bit disc: the mask of the masked blit.
DhImage DiscMask(LONG size) {
  DhImage img;
  img.format = BMF_1BPP;
  img.cx = img.cy = size;
  LONG stride = (size + 31) / 32 * 4;
  img.bits.assign(size_t(stride) * size, 0);
  double r = size / 2.0;
  for (LONG y = 0; y < size; ++y)
    for (LONG x = 0; x < size; ++x)
      if ((x + 0.5 - r) * (x + 0.5 - r) + (y + 0.5 - r) * (y + 0.5 - r) <= r * r)
        img.bits[size_t(y * stride + x / 8)] |= BYTE(0x80 >> (x % 8));
  img.palette = {0x000000, 0xFFFFFF};
  return img;
}

DhImage Checker() {
  DhImage img;
  img.cx = img.cy = 8;
  img.bits.assign(8 * 24, 0xFF);
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x)
      if ((x < 4) != (y < 4)) {
        BYTE* p = &img.bits[size_t(y * 24 + x * 3)];
        p[0] = 0xC0, p[1] = 0x40, p[2] = 0x00;  // a blue
      }
  return img;
}

DhOp Text(ULONG face, double em, POINTL origin, const std::u16string& text, double angle = 0) {
  DhOp op;
  op.kind = DH_TEXT;
  op.face = face;
  op.em = em;
  op.origin = origin;
  op.text = text;
  op.angle = angle;
  return op;
}

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Starts a built-in document, laid out for 150 dpi on a page of at least 600 x 800 pixels and
// scaled to the device (*scale: device pixels a layout unit). False for a smaller page.
bool StartLayout(const DhPageGeometry& page, const char16_t* name, DhDocument& doc,
                 double* scale) {
  if (page.cx < 600 || page.cy < 800 || page.dpi == 0) return false;
  doc = DhDocument{};
  doc.name = name;
  *scale = page.dpi / 150.0;
  return true;
}

// The test page's layouts, in layout units (150 dpi) with their margins. The text goes in one
// column on a tall page and in two on a wide one; the graphics stack on a tall page and set the
// star beside the rest on a wide one. Each page takes the layout that needs the least shrinking.
constexpr double kTextOneColumn[2] = {1180, 1720};
constexpr double kTextTwoColumns[2] = {1920, 960};
constexpr double kTextColumnPitch = 900;  // the widest line (12pt serif) is 830 units
constexpr double kGraphicsStacked[2] = {1180, 1720};
constexpr double kGraphicsSideBySide[2] = {1660, 1260};

// The factor (at most 1) a layout of w x h units is shrunk by to fit the page.
double Fit(const DhPageGeometry& page, double scale, const double (&size)[2]) {
  return std::min({1.0, page.cx / (size[0] * scale), page.cy / (size[1] * scale)});
}

}  // namespace

DWORD DhBuildTestPage(const DhPageGeometry& page, DhDocument& doc) {
  double base = 0;
  if (!StartLayout(page, u"Test page", doc, &base)) return ERROR_INVALID_PARAMETER;

  // Page 1: 61 lines of text in two faces and three sizes, and a rotated line. A line names the
  // size it is printed at (to half a point) when the page shrinks it.
  const double one = Fit(page, base, kTextOneColumn), two = Fit(page, base, kTextTwoColumns);
  const int columns = two > one ? 2 : 1;
  const double fit = std::max(one, two);
  double scale = base * fit;
  auto px = [&](double v) { return LONG(std::lround(v * scale)); };
  LONG margin = px(60);
  DhPage text;
  static const double kSizes[] = {8, 10, 12};  // points
  constexpr int kLines = 61;
  const int per_column = (kLines + columns - 1) / columns;
  LONG y = margin;
  double last_em = 0;
  for (int i = 0; i < kLines; ++i) {
    if (i % per_column == 0) y = margin, last_em = 0;
    const LONG x = margin + px(kTextColumnPitch * (i / per_column));
    double em = kSizes[i % 3] * page.dpi / 72.0 * fit;
    y += LONG(std::lround(std::max(em, last_em) * 1.1));  // room for the taller neighbour
    last_em = em;
    ULONG face = i % 2 ? VXP_FACE_SERIF : VXP_FACE_SANS;
    char line[96];
    std::snprintf(line, sizeof line,
                  "Line %02d: %s %gpt - The quick brown fox jumps over the lazy dog", i + 1,
                  face == VXP_FACE_SANS ? "sans" : "serif",
                  std::round(kSizes[i % 3] * fit * 2) / 2);
    text.ops.push_back(Text(face, em, POINTL{x, y}, Ascii(line)));
  }
  text.ops.push_back(Text(VXP_FACE_SANS, 14 * page.dpi / 72.0 * fit,
                          POINTL{page.cx - margin, page.cy - margin},
                          u"Rotated text, a quarter turn", 90));
  doc.pages.push_back(text);

  // Page 2: graphics.
  const double stacked = Fit(page, base, kGraphicsStacked),
               beside = Fit(page, base, kGraphicsSideBySide);
  const bool side_by_side = beside > stacked;
  scale = base * std::max(stacked, beside);
  // The grey image goes 1:1 (64 x 48 device pixels); the others are drawn at a size a reader
  // sees: the colour image stretched, the masked one as large as its disc.
  const LONG disc = std::max<LONG>(px(120), 8);
  doc.images = {GreyImage(64, 48), ColourImage(64, 48), DiscMask(disc), Checker(),
                ColourImage(disc, disc)};
  DhPage g;
  DhOp bezier;
  bezier.kind = DH_STROKE;
  bezier.path = {
      Curve(Fx(px(80), px(300)), Fx(px(180), px(80)), Fx(px(300), px(420)), Fx(px(420), px(160)))};
  bezier.stroke.rgb = 0x0000C0;  // dark red
  bezier.line_width = px(3);
  g.ops.push_back(bezier);

  DhOp arc;
  arc.kind = DH_FILL;
  arc.path = {Pie(px(640), px(200), px(120), 30, 250)};
  arc.brush.rgb = 0x00A000;  // green
  g.ops.push_back(arc);

  DhOp dashed;
  dashed.kind = DH_STROKE;
  DhFigure dl;
  dl.start = Fx(px(80), px(480));
  dl.points = {Fx(px(1100), px(480))};
  dl.bezier = {false};
  dashed.path = {dl};
  dashed.line_width = px(2);
  dashed.dashes = {float(px(18)), float(px(8))};
  dashed.end_cap = ENDCAP_BUTT;
  g.ops.push_back(dashed);

  DhOp wide = dashed;
  wide.path[0].start = Fx(px(80), px(540));
  wide.path[0].points = {Fx(px(1100), px(560))};
  wide.dashes.clear();
  wide.line_width = px(16);
  wide.end_cap = ENDCAP_ROUND;
  wide.stroke.rgb = 0x804000;
  // Clipped to two rectangles: the line shows a gap in its middle.
  wide.clip_rects = {RECTL{px(60), px(520), px(560), px(580)},
                     RECTL{px(640), px(520), px(1120), px(580)}};
  g.ops.push_back(wide);

  DhOp hatch;
  hatch.kind = DH_STROKE_FILL;
  hatch.path = {Rect(px(80), px(600), px(500), px(820))};
  hatch.brush = DhBrush{DH_BRUSH_HATCH, 0xC00000, HS_DIAGCROSS, -1};
  hatch.stroke.rgb = 0x000000;
  g.ops.push_back(hatch);

  DhOp pattern;
  pattern.kind = DH_FILL;
  pattern.path = {Rect(px(600), px(600), px(1100), px(820))};
  pattern.brush = DhBrush{DH_BRUSH_PATTERN, 0, 0, 3};
  g.ops.push_back(pattern);

  DhOp grey;
  grey.kind = DH_BLIT;
  grey.image = 0;
  grey.target = RECTL{px(80), px(880), px(80) + 64, px(880) + 48};
  g.ops.push_back(grey);

  // The colour image stretched with a raster operation: the source ANDed with a yellow brush
  // (MERGECOPY), which takes its blue out.
  DhOp colour;
  colour.kind = DH_STRETCH;
  colour.image = 1;
  colour.source = RECTL{0, 0, 64, 48};
  colour.target = RECTL{px(240), px(880), px(400), px(1000)};
  colour.rop = 0xC0C0;
  colour.brush.rgb = 0x00FFFF;
  g.ops.push_back(colour);

  DhOp masked;
  masked.kind = DH_BLIT;
  masked.image = 4;
  masked.mask = 2;
  masked.target = RECTL{px(440), px(880), px(440) + disc, px(880) + disc};
  g.ops.push_back(masked);

  DhOp stretched;
  stretched.kind = DH_STRETCH;
  stretched.image = 1;
  stretched.source = RECTL{0, 0, 64, 48};
  stretched.target = RECTL{px(600), px(880), px(1100), px(1200)};
  g.ops.push_back(stretched);

  // Clipping to a complex region: a star (alternate fill) over a filled rectangle; below the
  // rest on a tall page, beside it on a wide one.
  DhOp clipped;
  clipped.kind = DH_FILL;
  clipped.path = {side_by_side ? Rect(px(1200), px(400), px(1620), px(860))
                               : Rect(px(80), px(1260), px(1100), px(1660))};
  clipped.brush.rgb = 0xA000A0;
  clipped.clip_path = {side_by_side ? Polygon(Star(1410, 620, 200, scale))
                                    : Polygon(Star(590, 1460, 200, scale))};
  g.ops.push_back(clipped);
  doc.pages.push_back(g);
  return ERROR_SUCCESS;
}

namespace {

// A page of the reset document, laid out for its size once the reset made it: a frame a
// quarter inch inside the printable area, the page's number and size, a line in a device font
// chosen by name, and (page 1) a stretched blit with a raster operation.
template <int kNumber>
DWORD LayOutResetPage(const DhPageGeometry& page, DhPage& out) {
  const LONG dpi = LONG(page.dpi), inset = dpi / 4;
  if (dpi <= 0 || page.cx <= 4 * inset || page.cy <= 4 * inset) return ERROR_INVALID_PARAMETER;
  DhOp frame;
  frame.kind = DH_STROKE;
  frame.path = {Rect(inset, inset, page.cx - inset, page.cy - inset)};
  frame.line_width = std::max<LONG>(dpi / 100, 1);
  out.ops.push_back(frame);
  const double em = 18 * page.dpi / 72.0;
  char label[96];
  std::snprintf(label, sizeof label, "Page %d: %s, %ld x %ld pixels", kNumber,
                page.cx > page.cy ? "landscape" : "portrait", long(page.cx), long(page.cy));
  out.ops.push_back(Text(VXP_FACE_SANS, em, POINTL{2 * inset, 2 * inset + LONG(em)}, Ascii(label)));
  DhOp device = Text(VXP_FACE_SERIF, em * 0.75, POINTL{2 * inset, 2 * inset + LONG(2.5 * em)},
                     u"A line in the device font Mincho, by name");
  device.device_face = u"\u660E\u671D";  // the printer's resident Mincho
  out.ops.push_back(device);
  if (kNumber == 1) {
    DhOp rop;
    rop.kind = DH_STRETCH;
    rop.image = 0;
    rop.source = RECTL{0, 0, 64, 48};
    rop.target = RECTL{2 * inset, 2 * inset + LONG(3.5 * em), 2 * inset + dpi * 2,
                       2 * inset + LONG(3.5 * em) + dpi * 3 / 2};
    rop.rop = 0xC0C0;  // MERGECOPY: the source ANDed with the brush
    rop.brush.rgb = 0x00FFFF;
    out.ops.push_back(rop);
  }
  return ERROR_SUCCESS;
}

}  // namespace

DWORD DhBuildResetDocument(const DhPageGeometry& page, DhDocument& doc) {
  if (page.dpi == 0) return ERROR_INVALID_PARAMETER;
  doc = DhDocument{};
  doc.name = u"Reset document";
  doc.images = {ColourImage(64, 48)};
  DhPage first, second, third;
  first.layout = &LayOutResetPage<1>;
  second.layout = &LayOutResetPage<2>;
  second.orientation = DMORIENT_LANDSCAPE;
  third.layout = &LayOutResetPage<3>;
  third.orientation = DMORIENT_PORTRAIT;
  third.paper = DMPAPER_LETTER;
  doc.pages = {first, second, third};
  return ERROR_SUCCESS;
}

DWORD DhBuildPathPage(const DhPageGeometry& page, DhDocument& doc) {
  double scale = 0;
  if (!StartLayout(page, u"Path page", doc, &scale)) return ERROR_INVALID_PARAMETER;
  auto px = [&](double v) { return LONG(std::lround(v * scale)); };
  auto line = [&](std::vector<POINTL> pts) {
    DhFigure f = Polygon(pts);
    f.closed = false;
    return f;
  };
  DhPage g;

  // A cosmetic zig-zag.
  DhOp zigzag;
  zigzag.kind = DH_STROKE;
  zigzag.path = {line({{px(60), px(120)},
                       {px(160), px(60)},
                       {px(260), px(120)},
                       {px(360), px(60)},
                       {px(460), px(120)}})};
  zigzag.stroke.rgb = 0x000000;
  g.ops.push_back(zigzag);

  // A wide curve with butt ends.
  DhOp curve;
  curve.kind = DH_STROKE;
  curve.path = {
      Curve(Fx(px(540), px(200)), Fx(px(620), px(40)), Fx(px(760), px(260)), Fx(px(860), px(80)))};
  curve.stroke.rgb = 0x0000C0;  // dark red
  curve.line_width = px(3);
  curve.end_cap = ENDCAP_BUTT;
  g.ops.push_back(curve);

  // A one-pixel dashed line: its period divides the printer's 32 dash steps, so the printer
  // repeats it exactly as the engine does.
  DhOp dashed;
  dashed.kind = DH_STROKE;
  dashed.path = {line({{px(60), px(260)}, {px(1000), px(260)}})};
  dashed.line_width = 1;
  dashed.dashes = {float(px(12)), float(px(4))};
  dashed.end_cap = ENDCAP_BUTT;
  g.ops.push_back(dashed);

  // A wide round-ended line clipped by two rectangles: a gap in its middle.
  DhOp wide;
  wide.kind = DH_STROKE;
  wide.path = {line({{px(80), px(330)}, {px(1000), px(350)}})};
  wide.line_width = px(16);
  wide.stroke.rgb = 0x804000;
  wide.clip_rects = {RECTL{px(60), px(300), px(480), px(380)},
                     RECTL{px(600), px(300), px(1020), px(380)}};
  g.ops.push_back(wide);

  // One star filled even-odd (a hole in the middle) and one filled winding (no hole).
  std::vector<POINTL> star = Star(220, 580, 150, scale);
  DhOp alternate;
  alternate.kind = DH_FILL;
  alternate.path = {Polygon(star)};
  alternate.brush.rgb = 0xA000A0;
  alternate.fill_mode = FP_ALTERNATEMODE;
  g.ops.push_back(alternate);
  DhOp winding = alternate;
  for (POINTL& pt : star) pt.x += px(360);
  winding.path = {Polygon(star)};
  winding.fill_mode = FP_WINDINGMODE;
  winding.brush.rgb = 0x00A000;
  g.ops.push_back(winding);

  // Two closed rectangles stroked as one path.
  DhOp frames;
  frames.kind = DH_STROKE;
  frames.path = {Rect(px(800), px(450), px(950), px(550)),
                 Rect(px(820), px(600), px(1000), px(700))};
  frames.line_width = px(2);
  frames.stroke.rgb = 0x0060C0;
  g.ops.push_back(frames);

  // Filled and outlined at once, mitred corners.
  DhOp both;
  both.kind = DH_STROKE_FILL;
  both.path = {Rect(px(80), px(800), px(480), px(1000))};
  both.brush.rgb = 0xFF0000;  // blue
  both.stroke.rgb = 0x000000;
  both.line_width = px(5);
  both.join = JOIN_MITER;
  g.ops.push_back(both);

  // A pie cut by a clip rectangle, then a fill under the same rectangle.
  DhOp pie;
  pie.kind = DH_FILL;
  pie.path = {Pie(px(760), px(900), px(160), 30, 250)};
  pie.brush.rgb = 0x00A0A0;
  pie.clip_rects = {RECTL{px(560), px(780), px(1000), px(960)}};
  g.ops.push_back(pie);
  DhOp under = pie;
  under.path = {Rect(px(540), px(940), px(1040), px(1100))};
  under.brush.rgb = 0x404040;
  g.ops.push_back(under);

  doc.pages.push_back(g);
  return ERROR_SUCCESS;
}

DWORD DhBuildTextDocument(const std::string& linux_path, const DhPageGeometry& page,
                          DhDocument& doc) {
  std::ifstream file(linux_path, std::ios::binary);
  if (!file) return ERROR_FILE_NOT_FOUND;
  if (page.dpi == 0 || page.cx <= 0 || page.cy <= 0) return ERROR_INVALID_PARAMETER;
  // Read up to the limit and no further: a device or pipe may never end.
  std::string all(kMaxTextBytes + 1, '\0');
  file.read(all.data(), std::streamsize(all.size()));
  if (file.bad()) return ERROR_READ_FAULT;
  if (size_t(file.gcount()) > kMaxTextBytes) return ERROR_FILE_TOO_LARGE;
  all.resize(size_t(file.gcount()));
  std::istringstream in(std::move(all));
  doc = DhDocument{};
  size_t slash = linux_path.rfind('/');
  doc.name = Ascii(linux_path.substr(slash == std::string::npos ? 0 : slash + 1));
  double em = 10 * page.dpi / 72.0;
  LONG pitch = LONG(std::lround(em * 1.2)), margin = LONG(page.dpi / 2);
  LONG rows = (page.cy - 2 * margin) / pitch;
  if (rows < 1) return ERROR_INVALID_PARAMETER;
  std::string line;
  LONG row = rows;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\f') != std::string::npos) row = rows;  // a form feed starts a page
    if (row == rows) {
      doc.pages.emplace_back();
      row = 0;
    }
    ++row;
    std::u16string text;
    for (char c : line)
      if (c != '\f')
        text += c == '\t' ? u' ' : char16_t(static_cast<unsigned char>(c) < 0x80 ? c : '?');
    if (!text.empty())
      doc.pages.back().ops.push_back(
          Text(VXP_FACE_SANS, em, POINTL{margin, margin + row * pitch}, text));
  }
  if (doc.pages.empty()) doc.pages.emplace_back();  // an empty file prints an empty page
  return ERROR_SUCCESS;
}

namespace {

// The largest image the host prints: its 24-bit rows must fit one engine bitmap (under 2 GB),
// and the decode, the copy and the stretch must stay in proportion to a page. 100 million
// pixels is more than a full A3 sheet at 600 dpi.
constexpr unsigned long long kMaxImagePixels = 100000000ull;

bool SidesFit(unsigned long long cx, unsigned long long cy) {
  return cx > 0 && cy > 0 && cx <= 0x100000 && cy <= 0x100000 && cx * cy <= kMaxImagePixels;
}

uint32_t BigEndian32(const BYTE* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A PNG through Cairo, composed over white, as 24-bit BGR rows. The sides in its header are
// checked before Cairo decodes a byte: a small file may declare a huge picture.
DWORD ReadPng(const std::string& linux_path, FILE* file, DhImage& img) {
  BYTE head[24] = {};
  static const BYTE kIhdr[4] = {'I', 'H', 'D', 'R'};
  if (std::fread(head, 1, sizeof head, file) != sizeof head || std::memcmp(head + 12, kIhdr, 4) ||
      !SidesFit(BigEndian32(head + 16), BigEndian32(head + 20)))
    return ERROR_INVALID_DATA;
  cairo_surface_t* png = cairo_image_surface_create_from_png(linux_path.c_str());
  if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(png);
    return ERROR_INVALID_DATA;
  }
  LONG w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
  img.cx = w, img.cy = h;
  LONG stride = (w * 3 + 3) / 4 * 4;
  img.bits.assign(size_t(stride) * h, 0);
  const BYTE* data = cairo_image_surface_get_data(png);
  int src_stride = cairo_image_surface_get_stride(png);
  bool alpha = cairo_image_surface_get_format(png) == CAIRO_FORMAT_ARGB32;
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      uint32_t v;
      std::memcpy(&v, data + y * src_stride + x * 4, 4);
      uint32_t a = alpha ? v >> 24 : 255;
      BYTE* p = &img.bits[size_t(y * stride + x * 3)];
      for (int c = 0; c < 3; ++c)  // premultiplied over white
        p[c] = BYTE(((v >> (8 * c)) & 0xFF) + (255 - a));
    }
  cairo_surface_destroy(png);
  return ERROR_SUCCESS;
}

struct JpegError {
  jpeg_error_mgr mgr;  // first: libjpeg hands back its address
  jmp_buf jump;
  bool ran_out = false;
};

void JpegFail(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegQuiet(j_common_ptr info, int level) {
  // The data ran out (end of file, or a marker where entropy data should go on).
  if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER))
    reinterpret_cast<JpegError*>(info->err)->ran_out = true;
}

// A JPEG through libjpeg, grey or colour, as 24-bit BGR rows. A damaged stream is refused, not
// printed in part.
DWORD ReadJpeg(FILE* file, DhImage& img) {
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = &JpegFail;
  err.mgr.emit_message = &JpegQuiet;
  std::vector<BYTE> row;  // lives across the jump: made before it, freed after
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return ERROR_INVALID_DATA;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  // Refused by the header's sides, before a row is decoded.
  if (!SidesFit(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return ERROR_INVALID_DATA;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_components != 3 || !SidesFit(info.output_width, info.output_height)) {
    jpeg_destroy_decompress(&info);
    return ERROR_INVALID_DATA;
  }
  img.cx = LONG(info.output_width), img.cy = LONG(info.output_height);
  LONG stride = (img.cx * 3 + 3) / 4 * 4;
  img.bits.assign(size_t(stride) * size_t(img.cy), 0);
  row.resize(size_t(img.cx) * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    LONG y = LONG(info.output_scanline);
    // A stream that runs out is damaged: stop at the first warning instead of decoding
    // made-up rows to the declared height.
    if (jpeg_read_scanlines(&info, rows, 1) != 1 || err.ran_out) {
      jpeg_destroy_decompress(&info);
      return ERROR_INVALID_DATA;
    }
    BYTE* out = &img.bits[size_t(y) * size_t(stride)];
    for (LONG x = 0; x < img.cx; ++x) {  // RGB to BGR
      out[3 * x] = row[3 * x + 2];
      out[3 * x + 1] = row[3 * x + 1];
      out[3 * x + 2] = row[3 * x];
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return ERROR_SUCCESS;
}

}  // namespace

DWORD DhBuildImageDocument(const std::string& linux_path, const DhPageGeometry& page,
                           DhDocument& doc) {
  FILE* file = std::fopen(linux_path.c_str(), "rb");
  if (!file) return ERROR_FILE_NOT_FOUND;
  BYTE magic[8] = {};
  size_t got = std::fread(magic, 1, sizeof magic, file);
  std::rewind(file);
  DhImage img;
  DWORD e = ERROR_INVALID_DATA;
  static const BYTE kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got == 8 && std::memcmp(magic, kPng, 8) == 0)
    e = ReadPng(linux_path, file, img);
  else if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF)
    e = ReadJpeg(file, img);
  std::fclose(file);
  if (e != ERROR_SUCCESS) return e;
  LONG margin = LONG(page.dpi / 2);
  double room_w = page.cx - 2 * margin, room_h = page.cy - 2 * margin;
  if (room_w <= 0 || room_h <= 0) return ERROR_INVALID_PARAMETER;
  doc = DhDocument{};
  size_t slash = linux_path.rfind('/');
  doc.name = Ascii(linux_path.substr(slash == std::string::npos ? 0 : slash + 1));
  double s = std::min(room_w / img.cx, room_h / img.cy);
  LONG tw = std::max<LONG>(1, LONG(img.cx * s)), th = std::max<LONG>(1, LONG(img.cy * s));
  DhOp op;
  op.kind = DH_STRETCH;
  op.image = 0;
  op.source = RECTL{0, 0, img.cx, img.cy};
  op.target = RECTL{margin, margin, margin + tw, margin + th};
  doc.images.push_back(std::move(img));
  doc.pages.push_back(DhPage{{op}});
  return ERROR_SUCCESS;
}
