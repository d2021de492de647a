// A recording fake of a printer graphics driver, for the drawing host's tests until the real
// renderer exists. Installed under a Windows name as a printer's driver file. It logs every call
// it receives with the arguments that matter, one line each, to the file named by
// VRAX_FAKE_DRV_LOG (no log when unset). Its behaviour is chosen by the environment when
// DrvEnableDriver runs:
//   VRAX_FAKE_DRV_RASTER=1   a banding bitmap surface (hooks blits and text only) that the
//                            fake draws into itself; else a device surface hooking the paths too
//   VRAX_FAKE_DRV_CAPS=HEX   the DEVINFO graphics capabilities (default: Beziers, both fill
//                            modes, geometric wide lines)
//   VRAX_FAKE_DRV_FAIL=NAME  the entry NAME answers failure (FALSE or null) every time;
//                            NAME@N only on its Nth call
//   VRAX_FAKE_DRV_FONTS=1    the device holds one resident font, Mincho (named in its own
//                            script), and DEVINFO asks the engine to query the count; else
//                            it reports no device fonts
// It answers FALSE by design for calls it leaves to the engine: styled (dashed) lines, text
// under a rotated font, stretched blits; so the engine's fallback is exercised.
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vxp/eng.h"
#include "vxp/font.h"
#include "vxp/icm.h"
#include "vxp/module.h"

namespace {

constexpr LONG kPageCx = 1240;  // A4 at 150 dpi
constexpr LONG kPageCy = 1754;
constexpr ULONG kDpi = 150;
constexpr LONG kBandCy = 512;

struct FakePdev {
  HDEV dev = nullptr;
  HSURF surface = nullptr;
  HPALETTE palette = nullptr;
  POINTL band{0, 0};
  int page = 0;
};

FILE* g_log = nullptr;
bool g_raster = false;
FLONG g_caps = 0;
bool g_fonts = false;
std::string g_fail_name;
int g_fail_call = 0;   // 0: every call
int g_call_count = 0;  // calls of g_fail_name so far

void Log(const char* format, ...) {
  if (!g_log) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(g_log, format, args);
  va_end(args);
  std::fputc('\n', g_log);
  std::fflush(g_log);
}

// True when this call of the entry is to fail.
bool Fails(const char* name) {
  if (g_fail_name != name) return false;
  ++g_call_count;
  return g_fail_call == 0 || g_fail_call == g_call_count;
}

const char* Result(BOOL ok) { return ok ? "TRUE" : "FALSE"; }

std::string Rect(const RECTL* r) {
  if (!r) return "-";
  char buf[80];
  std::snprintf(buf, sizeof buf, "(%d,%d,%d,%d)", r->left, r->top, r->right, r->bottom);
  return buf;
}

std::string Clip(const CLIPOBJ* clip) {
  if (!clip) return "none";
  static const char* const kinds[] = {"trivial", "rect", "?", "complex"};
  if (clip->iDComplexity == DC_TRIVIAL) return "trivial";
  return std::string(kinds[clip->iDComplexity & 3]) + Rect(&clip->rclBounds);
}

std::string Brush(BRUSHOBJ* brush) {
  if (!brush) return "none";
  char buf[40];
  if (brush->iSolidColor != 0xFFFFFFFFu) {
    std::snprintf(buf, sizeof buf, "solid:%06X", brush->iSolidColor);
    return buf;
  }
  // A pattern: realising it makes the engine call DrvRealizeBrush, as a real driver does.
  void* realised = BRUSHOBJ_pvGetRbrush(brush);
  return realised ? "pattern" : "pattern-unrealised";
}

std::string Surface(const SURFOBJ* so) {
  if (!so) return "-";
  char buf[60];
  std::snprintf(buf, sizeof buf, "%dx%d/%u", so->sizlBitmap.cx, so->sizlBitmap.cy,
                so->iBitmapFormat);
  return buf;
}

FakePdev* PdevOf(SURFOBJ* so) { return so ? static_cast<FakePdev*>(so->dhpdev) : nullptr; }

bool IsBitmap(const SURFOBJ* so) { return so && so->iType == STYPE_BITMAP && so->pvScan0; }

// ---- PDEV and surface ----

DHPDEV FakeEnablePDEV(DEVMODEW* devmode, LPWSTR, ULONG pattern_count, HSURF* patterns,
                      ULONG caps_size, ULONG* caps, ULONG devinfo_size, DEVINFO* devinfo, HDEV,
                      LPWSTR, HANDLE printer) {
  bool fail = Fails("DrvEnablePDEV");
  Log("DrvEnablePDEV devmode=%s printer=%s patterns=%u -> %s",
      devmode ? (devmode->dmSize ? "given" : "empty") : "none", printer ? "given" : "none",
      pattern_count, fail ? "null" : "pdev");
  if (fail || caps_size < sizeof(GDIINFO) || devinfo_size < sizeof(DEVINFO)) return nullptr;
  for (ULONG i = 0; i < pattern_count && patterns; ++i) patterns[i] = nullptr;
  auto* pdev = new FakePdev;
  GDIINFO gdi{};
  gdi.ulVersion = 0x5000;
  gdi.ulTechnology = DT_RASPRINTER;
  gdi.ulHorzSize = 210;
  gdi.ulVertSize = 297;
  gdi.ulHorzRes = kPageCx;
  gdi.ulVertRes = kPageCy;
  gdi.cBitsPixel = 24;
  gdi.cPlanes = 1;
  gdi.ulLogPixelsX = gdi.ulLogPixelsY = kDpi;
  gdi.szlPhysSize = SIZEL{kPageCx, kPageCy};
  gdi.ulDevicePelsDPI = kDpi;
  std::memcpy(caps, &gdi, sizeof gdi);
  DEVINFO info{};
  info.flGraphicsCaps = g_caps;
  info.cFonts = g_fonts ? ULONG(-1) : 0;
  info.iDitherFormat = BMF_24BPP;
  pdev->palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  info.hpalDefault = pdev->palette;
  *devinfo = info;
  return pdev;
}

void FakeCompletePDEV(DHPDEV dhpdev, HDEV dev) {
  Log("DrvCompletePDEV");
  static_cast<FakePdev*>(dhpdev)->dev = dev;
}

void FakeDisablePDEV(DHPDEV dhpdev) {
  Log("DrvDisablePDEV");
  auto* pdev = static_cast<FakePdev*>(dhpdev);
  if (pdev->palette) EngDeletePalette(pdev->palette);
  delete pdev;
}

HSURF FakeEnableSurface(DHPDEV dhpdev) {
  auto* pdev = static_cast<FakePdev*>(dhpdev);
  bool fail = Fails("DrvEnableSurface");
  HSURF surface = nullptr;
  FLONG hooks;
  if (!fail && g_raster) {
    surface = EngCreateBitmap(SIZEL{kPageCx, kBandCy}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
    if (surface) EngMarkBandingSurface(surface);
    hooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT;
  } else {
    if (!fail) surface = EngCreateDeviceSurface(pdev, SIZEL{kPageCx, kPageCy}, BMF_24BPP);
    hooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
            HOOK_STROKEANDFILLPATH | HOOK_COPYBITS;
  }
  if (surface && !EngAssociateSurface(surface, pdev->dev, hooks)) {
    EngDeleteSurface(surface);
    surface = nullptr;
  }
  Log("DrvEnableSurface %s hooks=%04X -> %s", g_raster ? "banding" : "device", hooks,
      surface ? "surface" : "null");
  pdev->surface = surface;
  return surface;
}

void FakeDisableSurface(DHPDEV dhpdev) {
  Log("DrvDisableSurface");
  auto* pdev = static_cast<FakePdev*>(dhpdev);
  if (pdev->surface) EngDeleteSurface(pdev->surface);
  pdev->surface = nullptr;
}

// ---- Document and pages ----

BOOL FakeStartDoc(SURFOBJ*, LPWSTR doc_name, DWORD job_id) {
  BOOL ok = !Fails("DrvStartDoc");
  std::string name;
  for (const WCHAR* p = doc_name; p && *p; ++p) name += *p < 0x80 ? char(*p) : '?';
  Log("DrvStartDoc name=\"%s\" job=%u -> %s", name.c_str(), job_id, Result(ok));
  return ok;
}

BOOL FakeEndDoc(SURFOBJ*, FLONG flags) {
  Log("DrvEndDoc flags=%u", flags);
  return TRUE;
}

BOOL FakeStartPage(SURFOBJ* so) {
  BOOL ok = !Fails("DrvStartPage");
  if (FakePdev* pdev = PdevOf(so)) ++pdev->page;
  Log("DrvStartPage -> %s", Result(ok));
  return ok;
}

BOOL FakeSendPage(SURFOBJ*) {
  BOOL ok = !Fails("DrvSendPage");
  Log("DrvSendPage -> %s", Result(ok));
  return ok;
}

BOOL FakeStartBanding(SURFOBJ* so, POINTL* origin) {
  BOOL ok = !Fails("DrvStartBanding");
  *origin = POINTL{0, 0};
  if (FakePdev* pdev = PdevOf(so)) pdev->band = *origin;
  RECTL all{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
  EngEraseSurface(so, &all, 0xFFFFFF);
  Log("DrvStartBanding band=%s -> %s", Surface(so).c_str(), Result(ok));
  return ok;
}

// Bands top to bottom; the band after the one that reaches the page's end answers (-1, -1).
BOOL FakeNextBand(SURFOBJ* so, POINTL* origin) {
  BOOL ok = !Fails("DrvNextBand");
  FakePdev* pdev = PdevOf(so);
  POINTL next{-1, -1};
  if (pdev && pdev->band.y + so->sizlBitmap.cy < kPageCy)
    next = POINTL{0, pdev->band.y + so->sizlBitmap.cy};
  Log("DrvNextBand at=%d,%d -> %s next=%d,%d", pdev ? pdev->band.x : 0, pdev ? pdev->band.y : 0,
      Result(ok), next.x, next.y);
  if (pdev) pdev->band = next;
  RECTL all{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
  EngEraseSurface(so, &all, 0xFFFFFF);
  *origin = next;
  return ok;
}

// ---- Drawing hooks ----

BOOL FakeBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                RECTL* rect, POINTL* source_point, POINTL* mask_point, BRUSHOBJ* brush,
                POINTL* brush_origin, ROP4 rop4) {
  BOOL ok = !Fails("DrvBitBlt");
  std::string brush_text = (rop4 & 0xF0F0) != ((rop4 & 0x0F0F) << 4) ? Brush(brush) : "none";
  if (ok && IsBitmap(target))
    ok = EngBitBlt(target, source, mask, clip, xlate, rect, source_point, mask_point, brush,
                   brush_origin, rop4);
  Log("DrvBitBlt rect=%s src=%s mask=%s clip=%s brush=%s rop4=%04X -> %s", Rect(rect).c_str(),
      Surface(source).c_str(), Surface(mask).c_str(), Clip(clip).c_str(), brush_text.c_str(), rop4,
      Result(ok));
  return ok;
}

BOOL FakeCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* rect,
                  POINTL* source_point) {
  BOOL ok = !Fails("DrvCopyBits");
  if (ok && IsBitmap(target)) ok = EngCopyBits(target, source, clip, xlate, rect, source_point);
  Log("DrvCopyBits rect=%s src=%s clip=%s -> %s", Rect(rect).c_str(), Surface(source).c_str(),
      Clip(clip).c_str(), Result(ok));
  return ok;
}

BOOL FakeStretchBlt(SURFOBJ*, SURFOBJ* source, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ*, COLORADJUSTMENT*,
                    POINTL*, RECTL* rect, RECTL* source_rect, POINTL*, ULONG mode) {
  Fails("DrvStretchBlt");
  Log("DrvStretchBlt rect=%s src=%s from=%s clip=%s mode=%u -> FALSE", Rect(rect).c_str(),
      Surface(source).c_str(), Rect(source_rect).c_str(), Clip(clip).c_str(), mode);
  return FALSE;  // left to the engine
}

std::string Path(PATHOBJ* path) {
  RECTFX b;
  PATHOBJ_vGetBounds(path, &b);
  char buf[100];
  std::snprintf(buf, sizeof buf, "curves=%u bounds=(%d,%d,%d,%d)", path->cCurves, b.xLeft >> 4,
                b.yTop >> 4, b.xRight >> 4, b.yBottom >> 4);
  return buf;
}

std::string Line(const LINEATTRS* line) {
  if (!line) return "-";
  char buf[80];
  if (line->fl & LA_GEOMETRIC)
    std::snprintf(buf, sizeof buf, "geometric:%g styles=%u", double(line->elWidth.e), line->cstyle);
  else
    std::snprintf(buf, sizeof buf, "cosmetic:%d styles=%u", line->elWidth.l, line->cstyle);
  return buf;
}

BOOL FakeStrokePath(SURFOBJ*, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ*, BRUSHOBJ* brush, POINTL*,
                    LINEATTRS* line, MIX mix) {
  BOOL ok = !Fails("DrvStrokePath") && !(line && line->cstyle);
  Log("DrvStrokePath %s clip=%s brush=%s line=%s mix=%04X -> %s", Path(path).c_str(),
      Clip(clip).c_str(), Brush(brush).c_str(), Line(line).c_str(), mix, Result(ok));
  return ok;
}

BOOL FakeFillPath(SURFOBJ*, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL*, MIX mix,
                  FLONG options) {
  BOOL ok = !Fails("DrvFillPath");
  Log("DrvFillPath %s clip=%s brush=%s mix=%04X mode=%u -> %s", Path(path).c_str(),
      Clip(clip).c_str(), Brush(brush).c_str(), mix, options, Result(ok));
  return ok;
}

BOOL FakeStrokeAndFillPath(SURFOBJ*, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ*,
                           BRUSHOBJ* stroke_brush, LINEATTRS* line, BRUSHOBJ* fill_brush, POINTL*,
                           MIX mix, FLONG options) {
  BOOL ok = !Fails("DrvStrokeAndFillPath");
  Log("DrvStrokeAndFillPath %s clip=%s stroke=%s fill=%s line=%s mix=%04X mode=%u -> %s",
      Path(path).c_str(), Clip(clip).c_str(), Brush(stroke_brush).c_str(),
      Brush(fill_brush).c_str(), Line(line).c_str(), mix, options, Result(ok));
  return ok;
}

BOOL FakeTextOut(SURFOBJ* so, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                 RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaque_brush, POINTL* brush_origin,
                 MIX mix) {
  XFORML m{};
  XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font), &m);
  bool rotated = m.eM12 != 0 || m.eM21 != 0;
  IFIMETRICS* ifi = FONTOBJ_pifi(font);
  std::string face;
  if (ifi)
    for (const WCHAR* p = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) +
                                                         ifi->dpwszFaceName);
         *p; ++p)
      face += *p < 0x80 ? char(*p) : '?';
  BOOL ok = !Fails("DrvTextOut") && !rotated;
  if (ok && IsBitmap(so))
    ok = EngTextOut(so, string, font, clip, extra, opaque, fore, opaque_brush, brush_origin, mix);
  Log("DrvTextOut glyphs=%u face=\"%s\" box=%s clip=%s fore=%s -> %s", string->cGlyphs,
      face.c_str(), Rect(&string->rclBkGround).c_str(), Clip(clip).c_str(), Brush(fore).c_str(),
      Result(ok));
  return ok;
}

BOOL FakeRealizeBrush(BRUSHOBJ* brush, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ*,
                      ULONG hatch) {
  BOOL ok = !Fails("DrvRealizeBrush");
  if (ok) ok = BRUSHOBJ_pvAllocRbrush(brush, 16) != nullptr;
  Log("DrvRealizeBrush pattern=%s hatch=%u -> %s", Surface(pattern).c_str(), hatch, Result(ok));
  return ok;
}

// ---- Device fonts (VRAX_FAKE_DRV_FONTS=1) ----

// The metrics of the one resident face with its names behind them.
struct FakeFace {
  IFIMETRICS ifi;
  char16_t family[3];
};

const FakeFace* Face() {
  static FakeFace face = [] {
    FakeFace f{};
    f.ifi.cjThis = sizeof f;
    f.ifi.dpwszFamilyName = f.ifi.dpwszStyleName = f.ifi.dpwszFaceName =
        f.ifi.dpwszUniqueName = PTRDIFF(offsetof(FakeFace, family));
    f.family[0] = u'\u660E';
    f.family[1] = u'\u671D';
    return f;
  }();
  return &face;
}

// Face 0 answers the count of faces, as the engine asks when DEVINFO's count is -1.
PIFIMETRICS FakeQueryFont(DHPDEV, ULONG_PTR, ULONG face, ULONG_PTR* id) {
  if (id) *id = 0;
  PIFIMETRICS answer = face == 0   ? reinterpret_cast<PIFIMETRICS>(ULONG_PTR{1})
                       : face == 1 ? const_cast<IFIMETRICS*>(&Face()->ifi)
                                   : nullptr;
  Log("DrvQueryFont face=%u -> %s", face, face == 0 ? "1" : answer ? "metrics" : "null");
  return answer;
}

// The glyph set is a stand-in record: the engine only asks whether the face has one.
PVOID FakeQueryFontTree(DHPDEV, ULONG_PTR, ULONG face, ULONG mode, ULONG_PTR* id) {
  static ULONG glyph_set[4] = {};
  if (id) *id = 0;
  PVOID answer = face == 1 && mode == QFT_GLYPHSET ? glyph_set : nullptr;
  Log("DrvQueryFontTree face=%u mode=%u -> %s", face, mode, answer ? "given" : "null");
  return answer;
}

// Answers the size of its device metrics (124 bytes) for the maximum extents; else an error.
LONG FakeQueryFontData(DHPDEV, FONTOBJ* font, ULONG mode, ULONG, GLYPHDATA*, PVOID, ULONG) {
  const ULONG face = font ? font->iFace : 0;
  const bool device = font && (font->flFontType & FO_TYPE_DEVICE);
  const LONG answer = face == 1 && device && mode == QFD_MAXEXTENTS ? 124 : LONG(FD_ERROR);
  Log("DrvQueryFontData face=%u device=%d mode=%u -> %d", face, device ? 1 : 0, mode, answer);
  return answer;
}

// ---- Device colour management (with GCAPS_ICM among VRAX_FAKE_DRV_CAPS) ----

int g_transform = 0;  // the one transform the fake hands out

// Logs what the engine gives: the source colour space, the sizes of the source and target
// profiles, and whether the destination is an ICC profile (its "acsp" signature).
HANDLE FakeIcmCreateColorTransform(DHPDEV, LOGCOLORSPACEW* space, PVOID, ULONG source_size,
                                   PVOID dest, ULONG dest_size, PVOID, ULONG target_size, DWORD) {
  const bool icc =
      dest && dest_size >= 40 && std::memcmp(static_cast<const BYTE*>(dest) + 36, "acsp", 4) == 0;
  const bool fail = Fails("DrvIcmCreateColorTransform");
  Log("DrvIcmCreateColorTransform space=%s source=%u dest=%s target=%u -> %s",
      space && space->lcsCSType == LCS_sRGB ? "sRGB" : "other", source_size,
      icc ? "icc" : "none", target_size, fail ? "null" : "transform");
  return fail ? nullptr : &g_transform;
}

BOOL FakeIcmDeleteColorTransform(DHPDEV, HANDLE transform) {
  Log("DrvIcmDeleteColorTransform transform=%s -> TRUE", transform == &g_transform ? "ours" : "other");
  return TRUE;
}

// ---- Escapes (reached only through a device context of the drawing host) ----

ULONG FakeEscape(SURFOBJ* so, ULONG escape, ULONG in_size, PVOID, ULONG out_size, PVOID) {
  Log("DrvEscape escape=%u in=%u out=%u pdev=%s -> 1", escape, in_size, out_size,
      PdevOf(so) ? "yes" : "no");
  return 1;
}

#define FAKE_FN(index, fn) \
  DRVFN { index, reinterpret_cast<PFN>(fn) }
DRVFN g_hooks[] = {
    FAKE_FN(INDEX_DrvEnablePDEV, FakeEnablePDEV),
    FAKE_FN(INDEX_DrvCompletePDEV, FakeCompletePDEV),
    FAKE_FN(INDEX_DrvDisablePDEV, FakeDisablePDEV),
    FAKE_FN(INDEX_DrvEnableSurface, FakeEnableSurface),
    FAKE_FN(INDEX_DrvDisableSurface, FakeDisableSurface),
    FAKE_FN(INDEX_DrvStartDoc, FakeStartDoc),
    FAKE_FN(INDEX_DrvEndDoc, FakeEndDoc),
    FAKE_FN(INDEX_DrvStartPage, FakeStartPage),
    FAKE_FN(INDEX_DrvSendPage, FakeSendPage),
    FAKE_FN(INDEX_DrvStartBanding, FakeStartBanding),
    FAKE_FN(INDEX_DrvNextBand, FakeNextBand),
    FAKE_FN(INDEX_DrvBitBlt, FakeBitBlt),
    FAKE_FN(INDEX_DrvCopyBits, FakeCopyBits),
    FAKE_FN(INDEX_DrvStretchBlt, FakeStretchBlt),
    FAKE_FN(INDEX_DrvStrokePath, FakeStrokePath),
    FAKE_FN(INDEX_DrvFillPath, FakeFillPath),
    FAKE_FN(INDEX_DrvStrokeAndFillPath, FakeStrokeAndFillPath),
    FAKE_FN(INDEX_DrvTextOut, FakeTextOut),
    FAKE_FN(INDEX_DrvRealizeBrush, FakeRealizeBrush),
    FAKE_FN(INDEX_DrvEscape, FakeEscape),
    FAKE_FN(INDEX_DrvQueryFont, FakeQueryFont),
    FAKE_FN(INDEX_DrvQueryFontTree, FakeQueryFontTree),
    FAKE_FN(INDEX_DrvQueryFontData, FakeQueryFontData),
    FAKE_FN(INDEX_DrvIcmCreateColorTransform, FakeIcmCreateColorTransform),
    FAKE_FN(INDEX_DrvIcmDeleteColorTransform, FakeIcmDeleteColorTransform),
};
#undef FAKE_FN

}  // namespace

VRAX_EXPORT BOOL DrvEnableDriver(ULONG engine_version, ULONG size, DRVENABLEDATA* data) {
  if (!g_log)
    if (const char* path = std::getenv("VRAX_FAKE_DRV_LOG"); path && *path)
      g_log = std::fopen(path, "a");
  const char* raster = std::getenv("VRAX_FAKE_DRV_RASTER");
  g_raster = raster && *raster == '1';
  const char* caps = std::getenv("VRAX_FAKE_DRV_CAPS");
  g_caps = caps && *caps
               ? FLONG(std::strtoul(caps, nullptr, 16))
               : GCAPS_BEZIERS | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_GEOMETRICWIDE;
  const char* fonts = std::getenv("VRAX_FAKE_DRV_FONTS");
  g_fonts = fonts && *fonts == '1';
  const char* fail = std::getenv("VRAX_FAKE_DRV_FAIL");
  g_fail_name = fail ? fail : "";
  g_fail_call = 0;
  g_call_count = 0;
  if (size_t at = g_fail_name.find('@'); at != std::string::npos) {
    g_fail_call = std::atoi(g_fail_name.c_str() + at + 1);
    g_fail_name.resize(at);
  }
  bool ok = !Fails("DrvEnableDriver") && engine_version >= DDI_DRIVER_VERSION_NT5 &&
            size >= sizeof(DRVENABLEDATA);
  Log("DrvEnableDriver version=%05X -> %s", engine_version, Result(ok));
  if (!ok) return FALSE;
  data->iDriverVersion = DDI_DRIVER_VERSION_NT5_01_SP1;
  data->c = sizeof g_hooks / sizeof g_hooks[0];
  data->pdrvfn = g_hooks;
  return TRUE;
}

// The log is closed when the module goes, also after a failed enable that gets no disable call.
VRAX_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH && g_log) {
    std::fclose(g_log);
    g_log = nullptr;
  }
  return TRUE;
}

VRAX_EXPORT void DrvDisableDriver() {
  Log("DrvDisableDriver");
  if (g_log) std::fclose(g_log);
  g_log = nullptr;
}
