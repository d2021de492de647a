// Device contexts of user-mode GDI: memory, display and window contexts, their state (saved
// and restored whole), origins, clip regions, and the realisation of that state as the
// engine's clip and brush objects for one drawing call. Also the fixed system colours and
// metrics. A context never draws outside its surface, its window's visible area or its clip.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "platform/src/internal.h"
#include "platform/src/ugdi_internal.h"
#include "platform/src/win_internal.h"

namespace vxp {
namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

// Sets the last error and hands back a value-initialised T: nullptr for the handle types, 0 for
// int. In the region calls that 0 is also RGN_ERROR, so one helper serves both kinds of failure.
template <class T>
T Refuse(DWORD err) {
  SetLastError(err);
  return T{};
}

RECT Whole(const SURFOBJ* so) { return RECT{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy}; }

// ---- Regions as sets of cells ----
bool Inside(const std::vector<RECT>& rs, LONG x, LONG y) {
  // Rectangles are half-open: left and top belong to them, right and bottom do not. Two bands that
  // share an edge therefore do not both contain a point on it.
  for (const RECT& r : rs)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

// a (mode) b over the grid of every edge of both, banded again.
std::vector<RECT> Combine(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode) {
  // A copy ignores b altogether, so CombineRgn can pass the same region twice for this mode.
  if (mode == RGN_COPY) return a;
  // Collects every distinct edge, sorted. For a = {0,0,10,10} and b = {5,0,15,10} the columns are
  // 0, 5, 10, 15 and the single row is 0 to 10; RGN_DIFF keeps just the cell 0 to 5 and gives
  // {0,0,5,10}.
  std::set<LONG> xs, ys;
  for (const auto* v : {&a, &b})
    for (const RECT& r : *v) xs.insert({r.left, r.right}), ys.insert({r.top, r.bottom});
  std::vector<LONG> gx(xs.begin(), xs.end()), gy(ys.begin(), ys.end());
  std::vector<RECT> out;
  for (size_t j = 0; j + 1 < gy.size(); ++j) {
    for (size_t i = 0; i + 1 < gx.size(); ++i) {
      // Testing the top left corner decides the whole cell, because no edge of either input runs
      // through the inside of a cell.
      bool ia = Inside(a, gx[i], gy[j]), ib = Inside(b, gx[i], gy[j]);
      // The last branch is RGN_DIFF, and a mode outside the known set would land there too, so the
      // public calls check the mode before they come here.
      bool in = mode == RGN_AND ? ia && ib : mode == RGN_OR ? ia || ib
              : mode == RGN_XOR ? ia != ib : ia && !ib;
      if (!in) continue;
      // Grows the previous rectangle when it ends where this cell starts. The test on top stops a
      // cell from joining one that belongs to the row above.
      if (!out.empty() && out.back().top == gy[j] && out.back().right == gx[i])
        out.back().right = gx[i + 1];
      else
        out.push_back(RECT{gx[i], gy[j], gx[i + 1], gy[j + 1]});
    }
  }
  // The grid cuts at edges that the result may not have: {0,0,10,10} OR {2,2,4,4} arrives here as
  // three stacked rows, 0 to 2, 2 to 4 and 4 to 10. KindOf counts bands, so what EngBands returns
  // decides the kind that callers report.
  return EngBands(ULONG(out.size()), out.data());
}

// The kind is read from the number of bands alone. This relies on empty rectangles being kept out
// of the list, which OneRect does for single rectangles.
int KindOf(const std::vector<RECT>& bands) {
  return bands.empty() ? NULLREGION : bands.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// An empty list gives a zero rectangle instead of reading bands[0]. Callers that shift the box
// afterwards must test for emptiness themselves, as GetClipBox does.
RECT Box(const std::vector<RECT>& bands) {
  if (bands.empty()) return RECT{0, 0, 0, 0};
  RECT b = bands[0];
  for (const RECT& r : bands) {
    b.left = std::min(b.left, r.left), b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right), b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

// Accepts corners in any order: (30, 40, 10, 20) becomes {10,20,30,40}.
RECT Norm(int l, int t, int r, int b) {
  return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

// An empty rectangle becomes an empty list, not a list with one empty band, so that KindOf answers
// NULLREGION for it.
std::vector<RECT> OneRect(const RECT& r) {
  if (EngRectEmpty(r)) return {};
  return {r};
}

// The context's own area in device units (the whole surface from its origin).
std::vector<RECT> DeviceArea(const UgDC& d) {
  const SURFOBJ* so = d.st.bitmap->so;
  RECT r = Whole(so);
  // The limit is in surface units, so it has to be applied before the origin is taken off. With
  // origin (100,50) and limit {100,50,300,250} on an 800 x 600 surface, the area comes out as
  // {0,0,200,200}.
  if (d.limit) r = EngIntersect(r, *d.limit);
  r = RECT{r.left - d.origin.x, r.top - d.origin.y, r.right - d.origin.x, r.bottom - d.origin.y};
  return OneRect(r);
}

// ---- Hatches: 8 x 8 rows, high bit left ----
const BYTE kHatch[HS_DDI_MAX][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// One row of the colour table. Rows are found by searching for the index, so their order in the
// table carries no meaning.
struct SysColor {
  int index;
  COLORREF color;
};
// The classic scheme.
constexpr SysColor kSysColors[] = {
    {COLOR_SCROLLBAR, RGB(212, 208, 200)},   {COLOR_BACKGROUND, RGB(58, 110, 165)},
    {COLOR_ACTIVECAPTION, RGB(10, 36, 106)}, {COLOR_INACTIVECAPTION, RGB(128, 128, 128)},
    {COLOR_MENU, RGB(212, 208, 200)},        {COLOR_WINDOW, RGB(255, 255, 255)},
    {COLOR_WINDOWFRAME, RGB(0, 0, 0)},       {COLOR_MENUTEXT, RGB(0, 0, 0)},
    {COLOR_WINDOWTEXT, RGB(0, 0, 0)},        {COLOR_CAPTIONTEXT, RGB(255, 255, 255)},
    {COLOR_ACTIVEBORDER, RGB(212, 208, 200)}, {COLOR_INACTIVEBORDER, RGB(212, 208, 200)},
    {COLOR_APPWORKSPACE, RGB(128, 128, 128)}, {COLOR_HIGHLIGHT, RGB(10, 36, 106)},
    {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)}, {COLOR_BTNFACE, RGB(212, 208, 200)},
    {COLOR_BTNSHADOW, RGB(128, 128, 128)},   {COLOR_GRAYTEXT, RGB(128, 128, 128)},
    {COLOR_BTNTEXT, RGB(0, 0, 0)},           {COLOR_INACTIVECAPTIONTEXT, RGB(212, 208, 200)},
    {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)}, {COLOR_3DDKSHADOW, RGB(64, 64, 64)},
    {COLOR_3DLIGHT, RGB(212, 208, 200)},     {COLOR_INFOTEXT, RGB(0, 0, 0)},
    {COLOR_INFOBK, RGB(255, 255, 225)},      {25, RGB(181, 181, 181)},
    {COLOR_HOTLIGHT, RGB(0, 0, 128)},        {COLOR_GRADIENTACTIVECAPTION, RGB(166, 202, 240)},
    {COLOR_GRADIENTINACTIVECAPTION, RGB(192, 192, 192)},
    {COLOR_MENUHILIGHT, RGB(10, 36, 106)},   {COLOR_MENUBAR, RGB(212, 208, 200)},
};

// The configured size is clamped to 64 through 8192, so a zero, negative or huge setting still
// yields a usable screen size.
LONG ScreenWidth() { return LONG(std::clamp(MachineGetInt("ScreenWidth", 1024), 64L, 8192L)); }
LONG ScreenHeight() { return LONG(std::clamp(MachineGetInt("ScreenHeight", 768), 64L, 8192L)); }

// Builds a context with its default objects but gives it no handle; callers finish setting it up
// and then pass it to UgInsert.
std::shared_ptr<UgDC> NewDC(std::shared_ptr<UgBitmap> bitmap, bool memory) {
  auto d = std::make_shared<UgDC>();
  d->memory = memory;
  // Objects go in through UgHold, not by plain assignment, so that the holds balance the
  // UgHoldState(st, -1) made by the destructor.
  UgHold(d->st.bitmap, std::move(bitmap));
  UgHold(d->st.pen, std::static_pointer_cast<UgPen>(UgStock(BLACK_PEN)));
  UgHold(d->st.brush, std::static_pointer_cast<UgBrush>(UgStock(WHITE_BRUSH)));
  UgHold(d->st.font, std::static_pointer_cast<UgFont>(UgStock(SYSTEM_FONT)));
  return d;
}

}  // namespace

int UgdiScreenWidth() { return static_cast<int>(ScreenWidth()); }
int UgdiScreenHeight() { return static_cast<int>(ScreenHeight()); }

// ---- Shared helpers ----
std::shared_ptr<UgDC> UgDCOf(HDC dc) {
  // Sets the last error itself on a bad handle, so callers just return their failure value. The
  // callers here take UgLock() first and keep it while they use the context.
  auto d = UgGet<UgDC>(dc, kUgDC);
  if (!d) SetLastError(ERROR_INVALID_HANDLE);
  return d;
}

// The current state and each saved state carry holds of their own, as SaveDC adds one set per
// save. All of them are given back here, whatever the save depth is at the time.
UgDC::~UgDC() {
  UgHoldState(st, -1);
  for (const UgState& s : saved) UgHoldState(s, -1);
  if (path) EngDeletePath(path);
}

bool UgdiDeleteDC(HDC dc) {
  std::shared_ptr<UgObj> doomed;  // dies after the lock is let go
  // Must stay declared after doomed: locals are destroyed in reverse order, so the lock is
  // released first and the context's destructor can run afterwards.
  Hold hold(UgLock());
  doomed = UgLookup(dc, kUgDC);
  if (!doomed) return false;
  UgRemove(dc);
  return true;
}

// Gives the drawable area in surface units, ready for the engine. The stored clip is in the
// context's device units, so the intersection comes first and the shift by the origin last. With
// origin (100,50), a clip of {10,10,50,50} inside the area ends as {110,60,150,100}.
std::vector<RECT> UgClipRects(const UgDC& d) {
  std::vector<RECT> area = DeviceArea(d);
  if (d.st.clip) area = Combine(area, *d.st.clip, RGN_AND);
  for (RECT& r : area) {
    r.left += d.origin.x, r.right += d.origin.x;
    r.top += d.origin.y, r.bottom += d.origin.y;
  }
  return area;
}

// With no rectangles there is no clip object at all. Callers must test ok before drawing, since a
// null clip object passed to the engine would not mean "draw nothing".
UgClip::UgClip(const std::vector<RECT>& rects) {
  if (rects.empty()) return;
  co = EngCreateClip();
  ok = co && VxpEngSetClipRects(co, ULONG(rects.size()), rects.data());
}

UgClip::~UgClip() {
  if (co) EngDeleteClip(co);
}

// The surface is unlocked before it is deleted. Either step is skipped when Make failed before
// reaching it.
UgSurface::~UgSurface() {
  if (so) EngUnlockSurface(so);
  if (h) EngDeleteSurface(h);
}

// Meant for one call per object, since h and so are overwritten without releasing earlier values.
// If the lock fails, h stays set and the destructor still deletes it.
bool UgSurface::Make(LONG width, LONG height, ULONG format) {
  h = EngCreateBitmap(SIZEL{width, height}, 0, format, BMF_TOPDOWN, nullptr);
  so = h ? EngLockSurface(h) : nullptr;
  return so != nullptr;
}

// The body runs before the pattern member is destroyed, so the engine brush goes first and the
// surface it was built from goes after it.
UgEngBrush::~UgEngBrush() {
  if (brush) VxpEngDeleteBrush(brush);
}

// The engine brush gets both the pixel value in the target's format and the plain colour, with the
// top byte of the COLORREF masked off.
bool UgRealiseSolid(COLORREF color, const UgBitmap& target, UgEngBrush& out) {
  out.brush = VxpEngCreateSolidBrush(target.PixelOf(color), color & 0xFFFFFF);
  return out.brush != nullptr;
}

// Success and "has a brush" are separate answers. BS_NULL and unhandled styles return true with
// out.brush left unset, meaning there is nothing to paint; false means that the brush could not be
// made. Callers must check both, as FillRgn does.
bool UgRealiseBrush(const UgBrush& b, const UgBitmap& target, const UgState& st,
                    UgEngBrush& out) {
  switch (b.lb.lbStyle) {
    case BS_NULL: return true;
    case BS_SOLID: {
      // The stock DC brush paints in the context's own brush colour.
      COLORREF c = b.stock && &b == UgStock(DC_BRUSH).get() ? st.dc_brush : b.lb.lbColor;
      return UgRealiseSolid(c, target, out);
    }
    // This form is opaque: the gaps between the lines are filled with the background colour
    // whatever bk_mode says. UgHatchPasses covers the transparent case.
    case BS_HATCHED: {
      if (!out.pattern.Make(8, 8, target.Format())) return false;
      const ULONG fg = target.PixelOf(b.lb.lbColor), bg = target.PixelOf(st.bk);
      // The high bit is the leftmost pixel. For HS_FDIAGONAL row 0 is 0x80: at x = 0 the shift by
      // 7 leaves 1, the line colour; at x = 1 the shift by 6 leaves 2, whose low bit is 0, the
      // background.
      for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 8; ++x)
          EngSetPixel(out.pattern.so, x, y, (kHatch[b.lb.lbHatch][y] >> (7 - x)) & 1 ? fg : bg);
      break;
    }
    case BS_PATTERN: {
      // A monochrome pattern takes the context's text colour for its 0 bits and the background
      // colour for its 1 bits. The last colour argument matters when a colour pattern goes to a
      // monochrome target: pixels equal to the background become 1.
      const SURFOBJ* p = b.pattern->so;
      if (!UgConvert(*b.pattern, Whole(p), target, st.text, st.bk, st.bk, out.pattern))
        return false;
      break;
    }
    default: return true;
  }
  out.brush = VxpEngCreatePatternBrush(out.pattern.so, nullptr);
  return out.brush != nullptr;
}

// Builds two patterns that draw a hatch without touching the gaps, for an AND pass followed by an
// OR pass. On a line, AND with 0 clears the pixel and OR puts the colour in; in a gap, AND with
// all ones and OR with 0 leave the pixel as it was.
bool UgHatchPasses(const UgBrush& b, const UgBitmap& target, const UgState& st,
                   UgEngBrush& clear, UgEngBrush& lines) {
  // False also means that the two passes do not apply, for example with an opaque background or
  // another rop2. It does not by itself signal an error.
  if (b.lb.lbStyle != BS_HATCHED || st.bk_mode != TRANSPARENT || st.rop2 != int(R2_COPYPEN))
    return false;
  if (!clear.pattern.Make(8, 8, target.Format()) || !lines.pattern.Make(8, 8, target.Format()))
    return false;
  const ULONG all = EngPixelMask(target.Format()), color = target.PixelOf(b.lb.lbColor);
  for (LONG y = 0; y < 8; ++y) {
    for (LONG x = 0; x < 8; ++x) {
      const bool on = (kHatch[b.lb.lbHatch][y] >> (7 - x)) & 1;
      EngSetPixel(clear.pattern.so, x, y, on ? 0 : all);
      EngSetPixel(lines.pattern.so, x, y, on ? color : 0);
    }
  }
  // Both brushes are needed: after the clearing pass alone, the lines would be left as zero
  // pixels.
  clear.brush = VxpEngCreatePatternBrush(clear.pattern.so, nullptr);
  lines.brush = VxpEngCreatePatternBrush(lines.pattern.so, nullptr);
  return clear.brush && lines.brush;
}

// Produces a new surface the size of area in the target's format. Parts of area that lie outside
// the source are not written and keep what Make gave them.
bool UgConvert(const UgBitmap& src, const RECT& area, const UgBitmap& target, COLORREF text,
               COLORREF bk, COLORREF src_bk, UgSurface& out) {
  const LONG w = area.right - area.left, h = area.bottom - area.top;
  if (w <= 0 || h <= 0 || !out.Make(w, h, target.Format())) return false;
  // A 1 bpp bitmap with a palette does not count as monochrome here; its pixels are converted
  // through their real colours like those of any other format.
  const bool mono_src = src.Format() == BMF_1BPP && !src.palette;
  const bool mono_dst = target.Format() == BMF_1BPP && !target.palette;
  // The GDI rule for monochrome sources: 1 bits take the background colour and 0 bits the text
  // colour.
  const ULONG on = target.PixelOf(bk), off = target.PixelOf(text);
  const COLORREF key = src_bk & 0xFFFFFF;
  // Monochrome to colour picks one of the two prepared pixels. Colour to monochrome gives 1 where
  // the source equals src_bk and 0 elsewhere, so with a white src_bk only white pixels become 1.
  // When both or neither are monochrome, the value goes through its colour.
  auto convert = [&](ULONG v) -> ULONG {
    if (mono_src && !mono_dst) return v ? on : off;
    if (mono_dst && !mono_src) return (src.ColorOf(v) & 0xFFFFFF) == key ? 1 : 0;
    return target.PixelOf(src.ColorOf(v));
  };
  // Colours are looked up once per index (indexed sources) or once per run of one value, and
  // each row is read and written as a whole: the cost follows the pixels, not the lookups.
  const ULONG sbpp = EngBitsPerPixel(src.Format());
  std::vector<ULONG> table;
  // Up to 8 bits per pixel the table holds every possible index: 2 entries at 1 bpp, 256 at 8 bpp.
  // Deeper sources leave it empty and use the run cache in the loop below.
  if (sbpp && sbpp <= 8) {
    table.resize(size_t(1) << sbpp);
    for (ULONG i = 0; i < table.size(); ++i) table[i] = convert(i);
  }
  const RECT all = Whole(src.so);
  // Clips the request to the source. For area {-2,0,6,4} on an 8 x 8 source, columns 0 to 6 are
  // read and written from column 2 of the result.
  const LONG x0 = std::max(area.left, all.left), x1 = std::min(area.right, all.right);
  const LONG y0 = std::max(area.top, all.top), y1 = std::min(area.bottom, all.bottom);
  // No overlap counts as success, with the result surface left unwritten.
  if (x0 >= x1 || y0 >= y1) return true;
  // A row whose bytes are those of the row before it (the zero rows a short file leaves, a
  // plain background) is written again as converted, not read and converted again.
  const LONG n = x1 - x0;
  // The span is widened to whole bytes. At 1 bpp, x0 = 3 and x1 = 13 give first byte 0 and (13 +
  // 7) / 8 - 0 = 2 bytes. Neighbouring pixels in those bytes can cause a needless conversion, but
  // not a false match.
  const size_t first_byte = size_t(x0) * sbpp / 8;
  const size_t row_bytes = (size_t(x1) * sbpp + 7) / 8 - first_byte;
  std::vector<ULONG> in(static_cast<size_t>(n)), row(static_cast<size_t>(n));
  // The cache starts as a true pair, 0 and its conversion, so a first pixel of value 0 can use it
  // at once.
  ULONG last_in = 0, last_out = convert(0);
  const BYTE* before = nullptr;
  for (LONG sy = y0; sy < y1; ++sy) {
    const BYTE* bytes = EngRow(src.so, sy) + first_byte;
    // On a match, row still holds the converted pixels of the previous row and is reused. A
    // row_bytes of 0, which happens when the format reports no bit depth, gives nothing to
    // compare, so such rows are converted every time.
    if (!before || row_bytes == 0 || std::memcmp(bytes, before, row_bytes) != 0) {
      EngGetRow(src.so, x0, sy, n, in.data());
      for (size_t i = 0; i < in.size(); ++i) {
        const ULONG v = in[i];
        if (!table.empty()) {
          // An index beyond the table falls back to entry 0 instead of reading past the end.
          row[i] = table[v < table.size() ? v : 0];
        } else if (v != last_in) {
          last_in = v;
          row[i] = last_out = convert(v);
        } else {
          row[i] = last_out;
        }
      }
    }
    // This points into the source surface itself, which stays unchanged during the loop because
    // the output is a separate surface.
    before = bytes;
    EngSetRow(out.so, x0 - area.left, sy - area.top, n, row.data());
  }
  return true;
}

// The rectangle is in surface units, with the context's origin already added by the caller; the
// clip built here is in the same units.
bool UgFillArea(UgDC& d, const RECT& device, BRUSHOBJ* brush, ULONG rop3) {
  UgClip clip(UgClipRects(d));
  if (!clip.ok) return true;  // nothing visible
  RECT r = device;
  // The brush origin moves with the context's origin, so a pattern stays aligned to the window and
  // not to the surface beneath it.
  POINT org{d.st.brush_org.x + d.origin.x, d.st.brush_org.y + d.origin.y};
  // The engine takes a four-way raster code with one byte for each mask state. Without a mask both
  // bytes are the same: 0xF0 becomes 0xF0F0.
  return EngBitBlt(d.st.bitmap->so, nullptr, nullptr, clip.co, nullptr, &r, nullptr, nullptr,
                   brush, &org, rop3 | (rop3 << 8)) != FALSE;
}

}  // namespace vxp

using namespace vxp;

// ---- Contexts ----
VXP_API HDC CreateCompatibleDC(HDC dc) {
  return Guarded<HDC>(nullptr, [&]() -> HDC {
    Hold hold(UgLock());
    // The given context is checked for validity and otherwise not used: the new one starts with
    // the default bitmap in either case.
    if (dc && !UgDCOf(dc)) return nullptr;
    auto bm = UgDefaultBitmap();
    if (!bm) return nullptr;
    return UgInsert(NewDC(bm, true));
  });
}

VXP_API HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* init) {
  (void)output, (void)init;
  return Guarded<HDC>(nullptr, [&]() -> HDC {
    std::u16string_view a, b;
    // Either the driver or the device argument may name the display, in any letter case.
    bool display = (NameView(driver, a) && WEqualNoCase(a, u"DISPLAY")) ||
                   (NameView(device, b) && WEqualNoCase(b, u"DISPLAY"));
    if (!display) return Refuse<HDC>(ERROR_INVALID_PARAMETER);
    Hold hold(UgLock());
    auto screen = UgScreenSurface();
    if (!screen) return nullptr;
    return UgInsert(NewDC(screen, false));
  });
}

HDC vxp::UgdiCreateWindowDC(HWND window, bool client) {
  return Guarded<HDC>(nullptr, [&]() -> HDC {
    // No window means the whole screen, so the result has neither an origin shift nor a limit.
    if (!window) return CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    HWND top = nullptr;
    POINT origin{0, 0};
    RECT visible{0, 0, 0, 0};
    // The window side is asked before UgLock() is taken, so the GDI lock is not held during that
    // call.
    if (!WinGetPaintTarget(window, client, &top, &origin, &visible))
      return Refuse<HDC>(ERROR_INVALID_WINDOW_HANDLE);
    Hold hold(UgLock());
    // Drawing goes to the surface of the top window that was returned; origin and visible place
    // the requested window within it.
    auto surface = UgWindowSurface(top);
    if (!surface) return Refuse<HDC>(ERROR_INVALID_WINDOW_HANDLE);
    auto d = NewDC(surface, false);
    d->origin = origin;
    d->limit = visible;
    return UgInsert(d);
  });
}

VXP_API int SaveDC(HDC dc) {
  return Guarded<int>(0, [&]() -> int {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    if (!d) return 0;
    // The copy needs its own set of holds, added on the next line, because the current state and
    // the saved one are released separately later.
    d->saved.push_back(d->st);
    UgHoldState(d->st, +1);
    // Levels count from 1, so the first save returns 1 and 0 is free to mean failure.
    return int(d->saved.size());
  });
}

VXP_API BOOL RestoreDC(HDC dc, int saved) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    if (!d) return FALSE;
    const int depth = int(d->saved.size());
    // Negative values count back from the latest save. At depth 3, -1 gives level 3 and -3 gives
    // level 1; -4 gives 0 and is refused, as is a plain 0.
    const int level = saved < 0 ? depth + saved + 1 : saved;
    if (level < 1 || level > depth) return Fail(ERROR_INVALID_PARAMETER);
    UgHoldState(d->st, -1);
    d->st = d->saved[size_t(level - 1)];  // its hold moves with it
    // Levels above the restored one are dropped for good. Restoring level 1 of 3 releases the
    // holds of levels 3 and 2 and empties the list; level 1 itself is not released, since the
    // current state now owns its hold.
    for (int i = depth - 1; i >= level; --i) UgHoldState(d->saved[size_t(i)], -1);
    d->saved.resize(size_t(level - 1));
    return TRUE;
  });
}

VXP_API int GetDeviceCaps(HDC dc, int index) {
  return Guarded<int>(0, [&]() -> int {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    if (!d) return 0;
    const UgBitmap& b = *d->st.bitmap;
    const bool screen = !d->memory;
    // Any context that is not a memory context reports the full screen size, even one made for a
    // small window.
    const LONG w = screen ? ScreenWidth() : b.so->sizlBitmap.cx;
    const LONG h = screen ? ScreenHeight() : b.so->sizlBitmap.cy;
    switch (index) {
      case TECHNOLOGY: return int(DT_RASDISPLAY);
      // Converts pixels to millimetres at 96 per inch: 25.4 / 96 is written as 254 / 960 to stay
      // in integers. A width of 1024 gives 270.
      case HORZSIZE: return int(w * 254 / 960);
      case VERTSIZE: return int(h * 254 / 960);
      case HORZRES: return int(w);
      case VERTRES: return int(h);
      case BITSPIXEL: return int(b.Bpp());
      case PLANES: return 1;
      // Up to 8 bits per pixel this is a power of two, such as 256 at 8 bpp; deeper formats answer
      // -1.
      case NUMCOLORS: return b.Bpp() <= 8 ? 1 << b.Bpp() : -1;
      case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP;
      case LOGPIXELSX:
      case LOGPIXELSY: return 96;
      case SIZEPALETTE: return 0;
      default: return 0;
    }
  });
}

VXP_API HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  return Guarded<HGDIOBJ>(nullptr, [&]() -> HGDIOBJ {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    if (!d) return nullptr;
    switch (type) {
      case OBJ_PEN: return static_cast<HGDIOBJ>(UgHandleOf(d->st.pen.get()));
      case OBJ_BRUSH: return static_cast<HGDIOBJ>(UgHandleOf(d->st.brush.get()));
      case OBJ_FONT: return static_cast<HGDIOBJ>(UgHandleOf(d->st.font.get()));
      case OBJ_BITMAP: return static_cast<HGDIOBJ>(UgHandleOf(d->st.bitmap.get()));
      case OBJ_PAL:
        // The palette slot may be empty, unlike the other objects that NewDC fills in, so the
        // stock palette stands in for it.
        return d->st.palette ? static_cast<HGDIOBJ>(UgHandleOf(d->st.palette.get()))
                             : static_cast<HGDIOBJ>(UgHandleOf(UgStock(DEFAULT_PALETTE).get()));
      default: return Refuse<HGDIOBJ>(ERROR_INVALID_PARAMETER);
    }
  });
}

VXP_API HBITMAP VxpGetDCBitmap(HDC dc) {
  return Guarded<HBITMAP>(nullptr, [&]() -> HBITMAP {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    // This is the engine's surface handle, not the GDI handle that GetCurrentObject returns for
    // OBJ_BITMAP.
    return d ? d->st.bitmap->surface : nullptr;
  });
}

// ---- Origins ----
namespace {
// Runs f on the context with the lock held throughout. A bad handle returns FALSE without calling
// f, so f can count on a valid context.
template <class F>
BOOL WithDC(HDC dc, F&& f) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    if (!d) return FALSE;
    return f(*d);
  });
}
// The old value is written out before the slot changes; previous may be null when the caller does
// not want it.
BOOL SetPoint(POINT& slot, int x, int y, LPPOINT previous) {
  if (previous) *previous = slot;
  slot = POINT{x, y};
  return TRUE;
}
}  // namespace

VXP_API BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  return WithDC(dc, [&](UgDC& d) { return SetPoint(d.st.viewport, x, y, previous); });
}
VXP_API BOOL GetViewportOrgEx(HDC dc, LPPOINT origin) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    if (!origin) return Fail(ERROR_INVALID_PARAMETER);
    *origin = d.st.viewport;
    return TRUE;
  });
}
VXP_API BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous) {
  return WithDC(dc, [&](UgDC& d) {
    return SetPoint(d.st.viewport, d.st.viewport.x + dx, d.st.viewport.y + dy, previous);
  });
}
VXP_API BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  return WithDC(dc, [&](UgDC& d) { return SetPoint(d.st.window, x, y, previous); });
}
VXP_API BOOL GetWindowOrgEx(HDC dc, LPPOINT origin) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    if (!origin) return Fail(ERROR_INVALID_PARAMETER);
    *origin = d.st.window;
    return TRUE;
  });
}
VXP_API BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  return WithDC(dc, [&](UgDC& d) { return SetPoint(d.st.brush_org, x, y, previous); });
}
VXP_API BOOL LPtoDP(HDC dc, LPPOINT points, int count) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    if (count < 0 || (count && !points)) return Fail(ERROR_INVALID_PARAMETER);
    for (int i = 0; i < count; ++i) {
      // Subtracts the window origin and adds the viewport origin. With window (10,10) and viewport
      // (100,50), the point (15,20) becomes (105,60). The context's own surface origin is not part
      // of this.
      points[i].x += d.st.viewport.x - d.st.window.x;
      points[i].y += d.st.viewport.y - d.st.window.y;
    }
    return TRUE;
  });
}
VXP_API BOOL DPtoLP(HDC dc, LPPOINT points, int count) {
  return WithDC(dc, [&](UgDC& d) -> BOOL {
    if (count < 0 || (count && !points)) return Fail(ERROR_INVALID_PARAMETER);
    for (int i = 0; i < count; ++i) {
      // The exact inverse of LPtoDP: with the same origins, (105,60) goes back to (15,20).
      points[i].x -= d.st.viewport.x - d.st.window.x;
      points[i].y -= d.st.viewport.y - d.st.window.y;
    }
    return TRUE;
  });
}

// ---- Attributes ----
namespace {
// The slot function must return a reference, hence the auto& on the lambdas that use it; a copy
// would be changed and thrown away. The value is stored in the slot's own type and the old one is
// returned as T.
template <class T, class F>
T Swap(HDC dc, T fail, F&& slot_of, T value) {
  return Guarded<T>(fail, [&]() -> T {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    if (!d) return fail;
    auto& slot = slot_of(*d);
    T old = static_cast<T>(slot);
    slot = static_cast<std::remove_reference_t<decltype(slot)>>(value);
    return old;
  });
}
// The counterpart of Swap. The slot is just read, so its function may return by value.
template <class T, class F>
T Read(HDC dc, T fail, F&& slot_of) {
  return Guarded<T>(fail, [&]() -> T {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    return d ? static_cast<T>(slot_of(*d)) : fail;
  });
}
}  // namespace

VXP_API COLORREF SetTextColor(HDC dc, COLORREF c) {
  return Swap<COLORREF>(dc, CLR_INVALID, [](UgDC& d) -> auto& { return d.st.text; }, c & 0xFFFFFF);
}
VXP_API COLORREF GetTextColor(HDC dc) {
  return Read<COLORREF>(dc, CLR_INVALID, [](UgDC& d) { return d.st.text; });
}
VXP_API COLORREF SetBkColor(HDC dc, COLORREF c) {
  return Swap<COLORREF>(dc, CLR_INVALID, [](UgDC& d) -> auto& { return d.st.bk; }, c & 0xFFFFFF);
}
VXP_API COLORREF GetBkColor(HDC dc) {
  return Read<COLORREF>(dc, CLR_INVALID, [](UgDC& d) { return d.st.bk; });
}
// This colour is used when the selected brush is the stock DC_BRUSH itself; UgRealiseBrush makes
// that test by object identity.
VXP_API COLORREF SetDCBrushColor(HDC dc, COLORREF c) {
  return Swap<COLORREF>(dc, CLR_INVALID, [](UgDC& d) -> auto& { return d.st.dc_brush; },
                        c & 0xFFFFFF);
}
VXP_API COLORREF SetDCPenColor(HDC dc, COLORREF c) {
  return Swap<COLORREF>(dc, CLR_INVALID, [](UgDC& d) -> auto& { return d.st.dc_pen; },
                        c & 0xFFFFFF);
}
VXP_API int SetBkMode(HDC dc, int mode) {
  // A bad mode is refused before the context is looked at, and the current setting stays. The
  // valid modes start at 1, so 0 is a clear failure value.
  if (mode != TRANSPARENT && mode != OPAQUE) return Refuse<int>(ERROR_INVALID_PARAMETER);
  return Swap<int>(dc, 0, [](UgDC& d) -> auto& { return d.st.bk_mode; }, mode);
}
VXP_API int GetBkMode(HDC dc) { return Read<int>(dc, 0, [](UgDC& d) { return d.st.bk_mode; }); }
VXP_API UINT SetTextAlign(HDC dc, UINT align) {
  return Swap<UINT>(dc, GDI_ERROR, [](UgDC& d) -> auto& { return d.st.align; }, align);
}
VXP_API UINT GetTextAlign(HDC dc) {
  return Read<UINT>(dc, GDI_ERROR, [](UgDC& d) { return d.st.align; });
}
VXP_API int SetROP2(HDC dc, int rop2) {
  if (rop2 < int(R2_BLACK) || rop2 > int(R2_WHITE)) return Refuse<int>(ERROR_INVALID_PARAMETER);
  return Swap<int>(dc, 0, [](UgDC& d) -> auto& { return d.st.rop2; }, rop2);
}
VXP_API int GetROP2(HDC dc) { return Read<int>(dc, 0, [](UgDC& d) { return d.st.rop2; }); }
VXP_API int SetPolyFillMode(HDC dc, int mode) {
  if (mode != ALTERNATE && mode != WINDING) return Refuse<int>(ERROR_INVALID_PARAMETER);
  return Swap<int>(dc, 0, [](UgDC& d) -> auto& { return d.st.fill_mode; }, mode);
}
VXP_API int GetPolyFillMode(HDC dc) {
  return Read<int>(dc, 0, [](UgDC& d) { return d.st.fill_mode; });
}
VXP_API int SetStretchBltMode(HDC dc, int mode) {
  if (mode < int(BLACKONWHITE) || mode > int(HALFTONE)) return Refuse<int>(ERROR_INVALID_PARAMETER);
  return Swap<int>(dc, 0, [](UgDC& d) -> auto& { return d.st.stretch_mode; }, mode);
}
VXP_API int GetStretchBltMode(HDC dc) {
  return Read<int>(dc, 0, [](UgDC& d) { return d.st.stretch_mode; });
}

// ---- Regions ----
namespace {
// Runs f on the region under the lock. The BOOL calls share it because RGN_ERROR and FALSE are
// both 0.
template <class F>
int WithRgn(HRGN h, F&& f) {
  return Guarded<int>(RGN_ERROR, [&]() -> int {
    Hold hold(UgLock());
    auto r = UgGet<UgRegion>(h, kUgRegion);
    if (!r) return Refuse<int>(ERROR_INVALID_HANDLE);
    return f(*r);
  });
}
// The clip as it is, or the context's whole area when none is set (for combining).
std::vector<RECT> CurrentClip(const UgDC& d) { return d.st.clip ? *d.st.clip : DeviceArea(d); }
}  // namespace

VXP_API HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return Guarded<HRGN>(nullptr, [&]() -> HRGN {
    auto r = std::make_shared<UgRegion>();
    // The region is built before the lock is taken, as nobody else can reach it until UgInsert
    // gives it a handle.
    r->bands = OneRect(Norm(left, top, right, bottom));
    Hold hold(UgLock());
    return static_cast<HRGN>(UgInsert(r));
  });
}
VXP_API HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) return Refuse<HRGN>(ERROR_INVALID_PARAMETER);
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}
VXP_API BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  return WithRgn(region, [&](UgRegion& r) {
    r.bands = OneRect(Norm(left, top, right, bottom));
    return TRUE;
  });
}
VXP_API int CombineRgn(HRGN target, HRGN a, HRGN b, int mode) {
  return Guarded<int>(RGN_ERROR, [&]() -> int {
    Hold hold(UgLock());
    auto t = UgGet<UgRegion>(target, kUgRegion), ra = UgGet<UgRegion>(a, kUgRegion);
    // For RGN_COPY the second source is not looked up, so the caller may pass a null handle there.
    auto rb = mode == RGN_COPY ? ra : UgGet<UgRegion>(b, kUgRegion);
    if (!t || !ra || !rb) return Refuse<int>(ERROR_INVALID_HANDLE);
    if (mode < RGN_AND || mode > RGN_COPY) return Refuse<int>(ERROR_INVALID_PARAMETER);
    // Combine returns a fresh list before the target is assigned, so the target may be the same
    // region as either source.
    t->bands = Combine(ra->bands, rb->bands, mode);
    return KindOf(t->bands);
  });
}
VXP_API int OffsetRgn(HRGN region, int dx, int dy) {
  return WithRgn(region, [&](UgRegion& r) {
    // All bands move by the same amount, so their order and banding stay valid without another
    // pass through Combine.
    for (RECT& b : r.bands) b.left += dx, b.right += dx, b.top += dy, b.bottom += dy;
    return KindOf(r.bands);
  });
}
VXP_API int GetRgnBox(HRGN region, LPRECT rect) {
  return WithRgn(region, [&](UgRegion& r) -> int {
    if (!rect) return Refuse<int>(ERROR_INVALID_PARAMETER);
    *rect = Box(r.bands);
    return KindOf(r.bands);
  });
}
VXP_API BOOL PtInRegion(HRGN region, int x, int y) {
  return WithRgn(region, [&](UgRegion& r) { return Inside(r.bands, x, y) ? TRUE : FALSE; });
}
VXP_API BOOL RectInRegion(HRGN region, const RECT* rect) {
  return WithRgn(region, [&](UgRegion& r) -> BOOL {
    if (!rect) return FALSE;
    // The rectangle may come with swapped corners. A rectangle that merely touches a band's edge
    // has an empty intersection with it and does not count.
    RECT n = Norm(rect->left, rect->top, rect->right, rect->bottom);
    for (const RECT& b : r.bands)
      if (!EngRectEmpty(EngIntersect(b, n))) return TRUE;
    return FALSE;
  });
}
VXP_API BOOL EqualRgn(HRGN a, HRGN b) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Hold hold(UgLock());
    auto ra = UgGet<UgRegion>(a, kUgRegion), rb = UgGet<UgRegion>(b, kUgRegion);
    if (!ra || !rb) return Fail(ERROR_INVALID_HANDLE);
    // Two regions are equal when no cell belongs to just one of them. This compares the areas
    // covered, not how they are cut into bands.
    return Combine(ra->bands, rb->bands, RGN_XOR).empty() ? TRUE : FALSE;
  });
}

VXP_API int ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
  return Guarded<int>(RGN_ERROR, [&]() -> int {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    if (!d) return RGN_ERROR;
    if (!region) {
      // A null region with RGN_COPY removes the clip; with other modes there is nothing to
      // combine, so the call is refused.
      if (mode != RGN_COPY) return Refuse<int>(ERROR_INVALID_PARAMETER);
      d->st.clip.reset();
      return KindOf(DeviceArea(*d));
    }
    auto r = UgGet<UgRegion>(region, kUgRegion);
    if (!r) return Refuse<int>(ERROR_INVALID_HANDLE);
    if (mode < RGN_AND || mode > RGN_COPY) return Refuse<int>(ERROR_INVALID_PARAMETER);
    // The bands are copied, so changing or deleting the region afterwards does not alter the clip.
    // The other modes start from the whole area when no clip is set.
    d->st.clip = mode == RGN_COPY ? r->bands : Combine(CurrentClip(*d), r->bands, mode);
    // The answer describes the part that is visible, while the stored clip may reach beyond the
    // context's area.
    return KindOf(Combine(*d->st.clip, DeviceArea(*d), RGN_AND));
  });
}
VXP_API int SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, RGN_COPY); }

namespace {
int ClipWithRect(HDC dc, int left, int top, int right, int bottom, int mode) {
  return Guarded<int>(RGN_ERROR, [&]() -> int {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    if (!d) return RGN_ERROR;
    // UgToDevice includes the context's surface origin, but the stored clip does not, so the
    // origin is taken off again before combining.
    POINT a = UgToDevice(*d, left, top), b = UgToDevice(*d, right, bottom);
    RECT r = Norm(a.x - d->origin.x, a.y - d->origin.y, b.x - d->origin.x, b.y - d->origin.y);
    // An empty result is stored as a set clip with no bands, which blocks all drawing. It must not
    // be confused with an unset clip, which allows the whole area.
    d->st.clip = Combine(CurrentClip(*d), OneRect(r), mode);
    return KindOf(Combine(*d->st.clip, DeviceArea(*d), RGN_AND));
  });
}
}  // namespace

VXP_API int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  return ClipWithRect(dc, left, top, right, bottom, RGN_AND);
}
// With no clip set, a 200 x 200 area and origins at zero, excluding (0,0,50,200) leaves a clip of
// {50,0,200,200}.
VXP_API int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  return ClipWithRect(dc, left, top, right, bottom, RGN_DIFF);
}

VXP_API int GetClipBox(HDC dc, LPRECT rect) {
  return Guarded<int>(RGN_ERROR, [&]() -> int {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    if (!d) return RGN_ERROR;
    if (!rect) return Refuse<int>(ERROR_INVALID_PARAMETER);
    std::vector<RECT> rs = UgClipRects(*d);
    RECT b = Box(rs);
    // Back to logical units.
    const LONG dx = d->origin.x + d->st.viewport.x - d->st.window.x;
    // With origin (100,50), window origin (10,0) and viewport (0,0), the shifts are 90 and 50, so
    // a surface box of {110,60,150,100} is reported as {20,10,60,50}.
    const LONG dy = d->origin.y + d->st.viewport.y - d->st.window.y;
    *rect = rs.empty() ? RECT{0, 0, 0, 0}
                       : RECT{b.left - dx, b.top - dy, b.right - dx, b.bottom - dy};
    // The kind comes from the full list of rectangles, so a complex clip is reported as such
    // although its box is a single rectangle.
    return KindOf(rs);
  });
}

VXP_API int GetClipRgn(HDC dc, HRGN region) {
  return Guarded<int>(-1, [&]() -> int {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    auto r = UgGet<UgRegion>(region, kUgRegion);
    // Refuse yields 0, and here 0 already means "no clip set", so 1 is taken off to return -1 for
    // errors.
    if (!d || !r) return Refuse<int>(ERROR_INVALID_HANDLE) - 1;
    // The caller's region is left unchanged in this case.
    if (!d->st.clip) return 0;
    r->bands = *d->st.clip;
    return 1;
  });
}

VXP_API BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    auto r = UgGet<UgRegion>(region, kUgRegion);
    auto b = UgGet<UgBrush>(brush, kUgBrush);
    if (!d || !r || !b) return Fail(ERROR_INVALID_HANDLE);
    UgEngBrush eb;
    // The brush is realised once and used for every band; it lives until the function returns.
    if (!UgRealiseBrush(*b, *d->st.bitmap, d->st, eb)) return FALSE;
    // A null brush paints nothing, and that is a success.
    if (!eb.brush) return TRUE;
    // The region is in device units of the context.
    for (const RECT& band : r->bands) {
      RECT s{band.left + d->origin.x, band.top + d->origin.y, band.right + d->origin.x,
             band.bottom + d->origin.y};
      // Raster code 0xF0 takes the pattern alone and ignores the destination, so the context's
      // rop2 has no part in this fill.
      if (!UgFillArea(*d, s, eb.brush, 0xF0)) return FALSE;
    }
    return TRUE;
  });
}

VXP_API BOOL PaintRgn(HDC dc, HRGN region) {
  // A bad context gives a null brush here, with the last error already set by the lookup.
  HGDIOBJ brush = GetCurrentObject(dc, OBJ_BRUSH);
  return brush ? FillRgn(dc, region, static_cast<HBRUSH>(brush)) : FALSE;
}

// ---- System colours and metrics ----
VXP_API DWORD GetSysColor(int index) {
  for (const SysColor& c : kSysColors)
    if (c.index == index) return c.color;
  // An unknown index gives 0, the same value as black, so the result alone cannot tell the two
  // apart. GetSysColorBrush searches the table itself for that reason.
  return 0;
}

VXP_API HBRUSH GetSysColorBrush(int index) {
  return Guarded<HBRUSH>(nullptr, [&]() -> HBRUSH {
    bool known = false;
    for (const SysColor& c : kSysColors) known = known || c.index == index;
    if (!known) return nullptr;
    Hold hold(UgLock());
    // One brush per index is made on first use and handed out again afterwards, so repeated calls
    // return the same handle. The map is not freed.
    static auto* brushes = new std::map<int, HBRUSH>;  // guarded by UgLock()
    auto it = brushes->find(index);
    if (it != brushes->end()) return it->second;
    auto b = std::make_shared<UgBrush>();
    b->lb = LOGBRUSH{BS_SOLID, GetSysColor(index), 0};
    // Being marked as stock does not make it follow the DC brush colour: UgRealiseBrush also
    // compares the object with DC_BRUSH, so this one keeps its own lbColor.
    b->stock = true;
    HBRUSH h = static_cast<HBRUSH>(UgInsert(b));
    (*brushes)[index] = h;
    return h;
  });
}

VXP_API int GetSystemMetrics(int index) {
  const int cx = int(ScreenWidth()), cy = int(ScreenHeight());
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXFULLSCREEN: return cx;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return cy;
    // The screen height less the 19 pixels reported for SM_CYCAPTION: 768 gives 749. The two
    // values should change together.
    case SM_CYFULLSCREEN: return cy - 19;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYCAPTION:
    case SM_CYMENU: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER:
    case SM_MOUSEPRESENT:
    case SM_CMONITORS: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 27;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_CYSMCAPTION: return 15;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_DBCSENABLED: {
      UINT cp = GetACP();
      // These are the double-byte code pages for Japanese, Simplified Chinese, Korean and
      // Traditional Chinese.
      return cp == 932 || cp == 936 || cp == 949 || cp == 950 ? 1 : 0;
    }
    case SM_REMOTESESSION: return MachineGetInt("TerminalServer", 0) != 0 ? 1 : 0;
    // An index without a case answers 0 and sets no error, so callers cannot tell it from a metric
    // that is really 0.
    default: return 0;
  }
}
