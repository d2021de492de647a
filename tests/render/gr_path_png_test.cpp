// The driver's path page against the engine: the drawing host's path page is played once to the
// driver's path hooks (the job goes to a fake spool entry, is decoded and drawn the way the
// printer would print it) and once to the engine's own path calls on a bitmap; the two pictures
// must agree up to edges shifted by a pixel.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gr64/gr_document.h"
#include "gr64/gr_path.h"
#include "tests/render/render_fixture.h"
#include "tools/drawhost/dh_host.h"
#include "tools/jobdecode/jd_reader.h"
#include "tools/jobdecode/jd_render.h"
#include "vxp/eng.h"

namespace vrax_render_test {
namespace {

constexpr MIX kCopyPen = R2_COPYPEN | (R2_COPYPEN << 8);
// A pixel differs when a channel differs by more than this.
constexpr int kChannelTolerance = 40;
// Differing pixels forgiven as shifted edges (a pixel within one that matches), at most this
// share of the engine's inked pixels.
constexpr double kEdgeShare = 0.02;
// The engine's page must be this much inked, or the comparison proves little.
constexpr double kMinInk = 0.01;

constexpr uint32_t kWhite = 0xFFFFFF;

bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
    if (d > kChannelTolerance || d < -kChannelTolerance) return false;
  }
  return true;
}

// A page picture as 0x00RRGGBB, rows top-down.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
  // A pixel of this picture within one of (x, y) close to `rgb`.
  bool NearAround(int x, int y, uint32_t rgb) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        int nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < w && ny < h && Near(At(nx, ny), rgb)) return true;
      }
    return false;
  }
};

// The engine's 24-bit bitmap: pixel values 0x00RRGGBB stored blue, green, red.
Picture FromSurface(SURFOBJ* so) {
  Picture p{so->sizlBitmap.cx, so->sizlBitmap.cy, {}};
  p.px.resize(static_cast<size_t>(p.w) * p.h);
  for (int y = 0; y < p.h; ++y) {
    const auto* row =
        static_cast<const uint8_t*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
    for (int x = 0; x < p.w; ++x)
      p.px[static_cast<size_t>(y) * p.w + x] =
          static_cast<uint32_t>(row[3 * x + 2]) << 16 | row[3 * x + 1] << 8 | row[3 * x];
  }
  return p;
}

struct Comparison {
  uint64_t inked = 0, differing = 0, forgiven = 0, unforgiven = 0;
  JdPageImage diff;  // white; forgiven pixels yellow, unforgiven red
};

Comparison Compare(const Picture& engine, const Picture& printer) {
  Comparison c;
  c.diff.page = 1;
  c.diff.width = engine.w;
  c.diff.height = engine.h;
  c.diff.argb.assign(engine.px.size(), kWhite);
  for (int y = 0; y < engine.h; ++y)
    for (int x = 0; x < engine.w; ++x) {
      const uint32_t e = engine.At(x, y), d = printer.At(x, y);
      if (e != kWhite) ++c.inked;
      if (Near(e, d)) continue;
      ++c.differing;
      const bool shifted = printer.NearAround(x, y, e) && engine.NearAround(x, y, d);
      ++(shifted ? c.forgiven : c.unforgiven);
      c.diff.argb[static_cast<size_t>(y) * engine.w + x] = shifted ? 0xFFFF00 : 0xFF0000;
    }
  return c;
}

// The engine objects of one op of the page (solid brushes in the 24-bit device colours).
struct OpCall {
  CLIPOBJ* clip = nullptr;
  PATHOBJ* path = nullptr;
  BRUSHOBJ* fill = nullptr;
  BRUSHOBJ* stroke = nullptr;
  XFORMOBJ* xform = nullptr;
  LINEATTRS line{};
  std::vector<FLOAT_LONG> styles;

  bool Build(const DhOp& op, const RECTL& page) {
    XFORML identity{1, 0, 0, 1, 0, 0};
    clip = EngCreateClip();
    path = DhMakePath(op.path);
    fill = VxpEngCreateSolidBrush(DhDeviceColor(op.brush.rgb, BMF_24BPP), op.brush.rgb);
    stroke = VxpEngCreateSolidBrush(DhDeviceColor(op.stroke.rgb, BMF_24BPP), op.stroke.rgb);
    xform = VxpEngCreateXform(&identity);
    DhMakeLineAttrs(op, &line, &styles);
    return clip && path && fill && stroke && xform && DhSetClip(op, POINTL{0, 0}, page, clip);
  }
  ~OpCall() {
    if (xform) VxpEngDeleteXform(xform);
    if (stroke) VxpEngDeleteBrush(stroke);
    if (fill) VxpEngDeleteBrush(fill);
    if (path) EngDeletePath(path);
    if (clip) EngDeleteClip(clip);
  }
};

// Plays one op to a path hook of the driver (drv) or to the engine (on a bitmap surface).
BOOL Play(const DhOp& op, OpCall& call, SURFOBJ* so, bool driver) {
  POINTL origin{0, 0};
  switch (op.kind) {
    case DH_FILL:
      return (driver ? DrvFillPath : EngFillPath)(so, call.path, call.clip, call.fill, &origin,
                                                  kCopyPen, op.fill_mode);
    case DH_STROKE:
      return (driver ? DrvStrokePath : EngStrokePath)(so, call.path, call.clip, call.xform,
                                                      call.stroke, &origin, &call.line, kCopyPen);
    case DH_STROKE_FILL:
      return (driver ? DrvStrokeAndFillPath : EngStrokeAndFillPath)(
          so, call.path, call.clip, call.xform, call.stroke, &call.line, call.fill, &origin,
          kCopyPen, op.fill_mode);
    default: return FALSE;  // the path page holds path calls only
  }
}

class PathPngTest : public RenderTest {};

TEST_F(PathPngTest, DecodedPathPageMatchesTheEngineRendering) {
  GrPdev* pdev = EnablePdev();
  ASSERT_NE(pdev, nullptr);
  BindFake(pdev->writer);
  const LONG cx = pdev->printableDots[0], cy = pdev->printableDots[1];
  ASSERT_GT(cx, 0);
  ASSERT_GT(cy, 0);
  DhDocument doc;
  ASSERT_EQ(DhBuildPathPage(DhPageGeometry{cx, cy, pdev->resolution}, doc),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(doc.pages.size(), 1u);

  SURFOBJ surface{};
  surface.dhpdev = pdev;
  surface.sizlBitmap = SIZEL{cx, cy};
  HBITMAP bitmap = EngCreateBitmap(SIZEL{cx, cy}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  ASSERT_NE(bitmap, nullptr);
  SURFOBJ* engine = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  ASSERT_NE(engine, nullptr);
  RECTL page{0, 0, cx, cy};
  ASSERT_TRUE(EngEraseSurface(engine, &page, DhDeviceColor(kWhite, BMF_24BPP)));

  ASSERT_TRUE(DrvStartPage(&surface));
  for (size_t i = 0; i < doc.pages[0].ops.size(); ++i) {
    const DhOp& op = doc.pages[0].ops[i];
    OpCall call;
    ASSERT_TRUE(call.Build(op, page)) << "op " << i;
    // Every call of the path page is one the driver draws itself.
    EXPECT_EQ(Play(op, call, &surface, true), TRUE) << "op " << i << " error " << GetLastError();
    EXPECT_EQ(Play(op, call, engine, false), TRUE) << "op " << i;
  }
  ASSERT_TRUE(DrvSendPage(&surface));

  std::vector<uint8_t> job = fake_.Joined();
  JdResult decoded;
  ASSERT_TRUE(JdDecode(job.data(), job.size(), &decoded))
      << decoded.error_reason << " at " << decoded.error_offset;
  std::vector<JdPageImage> pages;
  ASSERT_TRUE(JdRenderJob(job.data(), job.size(), decoded, JdRenderOptions(), &pages));
  ASSERT_EQ(pages.size(), 1u);
  const JdPageImage& printed = pages[0];
  EXPECT_TRUE(printed.notes.empty()) << printed.notes[0];
  ASSERT_EQ(printed.width, cx);
  ASSERT_EQ(printed.height, cy);

  Picture expected = FromSurface(engine);
  Picture got{printed.width, printed.height, {}};
  got.px.reserve(printed.argb.size());
  for (uint32_t v : printed.argb) got.px.push_back(v & 0xFFFFFF);
  Comparison c = Compare(expected, got);
  const uint64_t pixels = static_cast<uint64_t>(cx) * cy;
  EXPECT_GE(c.inked, static_cast<uint64_t>(pixels * kMinInk));
  EXPECT_EQ(c.unforgiven, 0u);
  EXPECT_LE(c.forgiven, static_cast<uint64_t>(c.inked * kEdgeShare));
  if (HasFailure()) {
    // Pictures a person can look at.
    std::string dir = (std::filesystem::temp_directory_path() / "gr_path_png").string();
    std::filesystem::create_directories(dir);
    VxpEngWriteSurfacePng(engine, nullptr, (dir + "/engine.png").c_str());
    JdWritePng(printed, dir + "/printer.png");
    JdWritePng(c.diff, dir + "/difference.png");
    ADD_FAILURE() << c.inked << " inked, " << c.differing << " differing, " << c.forgiven
                  << " forgiven, " << c.unforgiven << " not; pictures in " << dir;
  }
  EngUnlockSurface(engine);
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
}

}  // namespace
}  // namespace vrax_render_test
