// The driver's path page against the engine: the drawing host's path page is played once to the
// driver's path hooks (the job goes to a fake spool entry, is decoded and drawn the way the
// printer would print it) and once to the engine's own path calls on a bitmap; the two pictures
// must agree up to edges shifted by a pixel.
#include <string>
#include <vector>

#include "gr64/gr_document.h"
#include "gr64/gr_path.h"
#include "tests/render/page_compare.h"
#include "tests/render/printed_page.h"
#include "tests/render/render_fixture.h"
#include "tools/drawhost/dh_host.h"
#include "tools/jobdecode/jd_render.h"
#include "vxp/eng.h"

namespace vrax_render_test {
namespace {

constexpr MIX kCopyPen = R2_COPYPEN | (R2_COPYPEN << 8);
// The engine's page must be this much inked, or the comparison proves little.
constexpr double kMinInk = 0.01;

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
  EnginePage engine_page(cx, cy);
  SURFOBJ* engine = engine_page.get();
  ASSERT_NE(engine, nullptr);
  RECTL page{0, 0, cx, cy};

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

  JdPageImage printed;
  ASSERT_NO_FATAL_FAILURE(DrawOnlyPage(fake_.Joined(), &printed));
  ASSERT_EQ(printed.width, cx);
  ASSERT_EQ(printed.height, cy);

  const uint64_t pixels = static_cast<uint64_t>(cx) * cy;
  ExpectSamePage(engine, printed, static_cast<uint64_t>(pixels * kMinInk), "gr_path_png");
}

}  // namespace
}  // namespace vrax_render_test
