// Pattern brushes against the engine: three rectangles filled through the driver's path hook with
// a hatch, an 8 x 8 two-colour pattern and an 8 x 8 colour pattern (realised by the driver into
// its 32-dot printer patterns), decoded as the printer would print them, and compared with the
// engine's own fill of the same calls. The driver zooms a hatch by 4 and a two-colour pattern
// by 2, so decoded pixel (x, y) must equal the engine's pattern pixel ((x / k) mod 8,
// (y / k) mod 8) of the same brush, exactly.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gr64/gr_brush.h"
#include "gr64/gr_document.h"
#include "gr64/gr_path.h"
#include "tests/render/printed_page.h"
#include "tests/render/render_fixture.h"
#include "tools/drawhost/dh_host.h"
#include "tools/jobdecode/jd_render.h"
#include "vxp/eng.h"

namespace vrax_render_test {
namespace {

constexpr MIX kCopyPen = R2_COPYPEN | (R2_COPYPEN << 8);
constexpr uint32_t kWhite = 0xFFFFFF;
// The engine's bitmap: the three areas and white around them.
constexpr LONG kEngineWidth = 1000, kEngineHeight = 400;

// One brush of the page: an 8 x 8 pattern bitmap, its translation to the device, the driver's
// zoom, and two brush objects over it (one the driver realises, one the engine samples).
struct PatternBrush {
  HSURF handle = nullptr;
  SURFOBJ* so = nullptr;
  HPALETTE palette = nullptr;
  XLATEOBJ* xlate = nullptr;
  BRUSHOBJ* driver = nullptr;
  BRUSHOBJ* engine = nullptr;
  SURFOBJ* target = nullptr;
  ULONG hatch = HS_DDI_MAX;
  int zoom = 1;

  // rows: 8 rows of `row_bytes` each; colours: the palette (0x00BBGGRR) of a 1-bit pattern.
  bool Make(ULONG format, const std::vector<uint8_t>& rows, size_t row_bytes,
            std::vector<ULONG> colours, HPALETTE device) {
    handle = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{8, 8}, 0, format, BMF_TOPDOWN, nullptr));
    so = handle ? EngLockSurface(handle) : nullptr;
    if (!so) return false;
    for (LONG y = 0; y < 8; ++y)
      std::memcpy(static_cast<uint8_t*>(so->pvScan0) + y * so->lDelta, &rows[y * row_bytes],
                  row_bytes);
    if (!colours.empty()) {
      palette = EngCreatePalette(PAL_INDEXED, ULONG(colours.size()), colours.data(), 0, 0, 0);
      xlate = palette ? VxpEngCreateXlate(palette, device) : nullptr;
      if (!xlate) return false;
    }
    driver = VxpEngCreatePatternBrush(so, xlate);
    engine = VxpEngCreatePatternBrush(so, xlate);
    if (!driver || !engine) return false;
    VxpEngSetBrushRealizer(driver, &Realize, this);
    return true;
  }
  static BOOL Realize(BRUSHOBJ* brush, void* context) {
    auto* b = static_cast<PatternBrush*>(context);
    return DrvRealizeBrush(brush, b->target, b->so, nullptr, b->xlate, b->hatch);
  }
  ~PatternBrush() {
    if (engine) VxpEngDeleteBrush(engine);
    if (driver) VxpEngDeleteBrush(driver);
    if (xlate) VxpEngDeleteXlate(xlate);
    if (palette) EngDeletePalette(palette);
    if (so) EngUnlockSurface(so);
    if (handle) EngDeleteSurface(handle);
  }
};

// The rectangle (l, t, r, b) as one closed figure.
DhFigure Rect(LONG l, LONG t, LONG r, LONG b) {
  auto fix = [](LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; };
  DhFigure f;
  f.start = fix(l, t);
  f.points = {fix(r, t), fix(r, b), fix(l, b)};
  f.bezier = {false, false, false};
  f.closed = true;
  return f;
}

// The engine's 24-bit pixel as 0x00RRGGBB (stored blue, green, red).
uint32_t EnginePixel(SURFOBJ* so, LONG x, LONG y) {
  const auto* p = static_cast<const uint8_t*>(so->pvScan0) + y * so->lDelta + 3 * x;
  return static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
}

class RenderCompareTest : public RenderTest {};

TEST_F(RenderCompareTest, PatternFillsDecodeAsTheEngineDrawsThemAtTheDriversZoom) {
  GrPdev* pdev = EnablePdev();
  ASSERT_NE(pdev, nullptr);
  BindFake(pdev->writer);
  SURFOBJ surface{};
  surface.dhpdev = pdev;
  surface.iType = STYPE_DEVICE;
  surface.sizlBitmap = SIZEL{pdev->printableDots[0], pdev->printableDots[1]};
  ASSERT_GE(surface.sizlBitmap.cx, kEngineWidth);
  ASSERT_GE(surface.sizlBitmap.cy, kEngineHeight);
  HPALETTE device = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  ASSERT_NE(device, nullptr);

  // A red diagonal-cross hatch (its own rows), an asymmetric "F" in black on white (a wrong
  // phase or a mirror shows), and four colours in unequal parts.
  PatternBrush hatch, mono, colour;
  hatch.hatch = HS_DIAGCROSS;
  hatch.zoom = 4;
  ASSERT_TRUE(hatch.Make(BMF_1BPP,
                         {0x81, 0, 0, 0, 0x42, 0, 0, 0, 0x24, 0, 0, 0, 0x18, 0, 0, 0,
                          0x18, 0, 0, 0, 0x24, 0, 0, 0, 0x42, 0, 0, 0, 0x81, 0, 0, 0},
                         4, {0xFFFFFF, 0x0000FF}, device));
  mono.zoom = 2;
  ASSERT_TRUE(mono.Make(BMF_1BPP,
                        {0x07, 0, 0, 0, 0x7F, 0, 0, 0, 0x7F, 0, 0, 0, 0x0F, 0, 0, 0,
                         0x7F, 0, 0, 0, 0x7F, 0, 0, 0, 0x7F, 0, 0, 0, 0xFF, 0, 0, 0},
                        4, {0x000000, 0xFFFFFF}, device));
  std::vector<uint8_t> rgb(8 * 24);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint32_t c = x < 3 ? 0xFF0000 : y < 5 ? 0x00C000 : x < 6 ? 0x0000FF : 0x808000;
      rgb[y * 24 + 3 * x] = uint8_t(c), rgb[y * 24 + 3 * x + 1] = uint8_t(c >> 8);
      rgb[y * 24 + 3 * x + 2] = uint8_t(c >> 16);
    }
  ASSERT_TRUE(colour.Make(BMF_24BPP, rgb, 24, {}, device));
  PatternBrush* brushes[3] = {&hatch, &mono, &colour};
  const RECTL areas[3] = {{100, 100, 260, 260}, {400, 100, 560, 260}, {700, 100, 860, 260}};

  HBITMAP bitmap =
      EngCreateBitmap(SIZEL{kEngineWidth, kEngineHeight}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  ASSERT_NE(bitmap, nullptr);
  SURFOBJ* engine = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  ASSERT_NE(engine, nullptr);
  RECTL all{0, 0, kEngineWidth, kEngineHeight};
  ASSERT_TRUE(EngEraseSurface(engine, &all, DhDeviceColor(kWhite, BMF_24BPP)));

  ASSERT_TRUE(DrvStartPage(&surface));
  for (int i = 0; i < 3; ++i) {
    brushes[i]->target = &surface;
    const RECTL& a = areas[i];
    PATHOBJ* path = DhMakePath({Rect(a.left, a.top, a.right, a.bottom)});
    CLIPOBJ* clip = EngCreateClip();
    ASSERT_NE(path, nullptr);
    ASSERT_NE(clip, nullptr);
    POINTL origin{0, 0};
    EXPECT_EQ(DrvFillPath(&surface, path, clip, brushes[i]->driver, &origin, kCopyPen,
                          FP_ALTERNATEMODE),
              TRUE)
        << "area " << i << " error " << GetLastError();
    EXPECT_EQ(EngFillPath(engine, path, clip, brushes[i]->engine, &origin, kCopyPen,
                          FP_ALTERNATEMODE),
              TRUE)
        << "area " << i;
    EngDeleteClip(clip);
    EngDeletePath(path);
  }
  ASSERT_TRUE(DrvSendPage(&surface));

  JdPageImage printed;
  ASSERT_NO_FATAL_FAILURE(DrawOnlyPage(fake_.Joined(), &printed));
  ASSERT_EQ(printed.width, surface.sizlBitmap.cx);
  auto at = [&](LONG x, LONG y) { return printed.argb[size_t(y) * printed.width + x] & kWhite; };

  // Inside each area, one pixel in from its edges (path edges may differ by one pixel): the
  // engine's pixel of the same pattern phase, taken from the area's inside.
  for (int i = 0; i < 3; ++i) {
    const RECTL& a = areas[i];
    const int k = brushes[i]->zoom;
    uint64_t differing = 0, colours = 0;
    uint32_t first = at(a.left + 1, a.top + 1);
    for (LONG y = a.top + 1; y < a.bottom - 1; ++y)
      for (LONG x = a.left + 1; x < a.right - 1; ++x) {
        const LONG px = (x / k) % 8, py = (y / k) % 8;
        const LONG ex = a.left + 8 + ((px - a.left - 8) % 8 + 8) % 8;
        const LONG ey = a.top + 8 + ((py - a.top - 8) % 8 + 8) % 8;
        const uint32_t got = at(x, y), want = EnginePixel(engine, ex, ey);
        if (got != first) ++colours;
        if (got != want && differing++ == 0)
          ADD_FAILURE() << "area " << i << " first difference at " << x << ", " << y << ": "
                        << std::hex << got << " against the engine's " << want;
      }
    EXPECT_EQ(differing, 0u) << "area " << i;
    EXPECT_GT(colours, 0u) << "area " << i << " is one colour: no pattern to compare";
  }
  // White around and between the areas, on both pages.
  for (const POINTL p : {POINTL{50, 50}, POINTL{330, 180}, POINTL{630, 180}, POINTL{900, 300}}) {
    EXPECT_EQ(at(p.x, p.y), kWhite) << p.x << ", " << p.y;
    EXPECT_EQ(EnginePixel(engine, p.x, p.y), kWhite) << p.x << ", " << p.y;
  }
  if (HasFailure()) {
    std::string dir = (std::filesystem::temp_directory_path() / "gr_render_compare").string();
    std::filesystem::create_directories(dir);
    VxpEngWriteSurfacePng(engine, nullptr, (dir + "/engine.png").c_str());
    JdWritePng(printed, dir + "/printer.png");
    ADD_FAILURE() << "pictures in " << dir;
  }
  EngUnlockSurface(engine);
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
  EngDeletePalette(device);
}

}  // namespace
}  // namespace vrax_render_test
