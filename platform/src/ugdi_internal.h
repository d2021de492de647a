// Shared inside user-mode GDI (ugdi_*.cpp): the table of its objects, device contexts and
// their state, and the helpers that turn a context's state into the engine's clip, brush and
// line objects. One recursive lock guards the table and every object in it; a window procedure
// or an enumeration callback is never called with it held.
#pragma once

#if !defined(VXP_BUILDING)
#error "platform/src headers belong to the platform library alone; include vxp/ headers"
#endif

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/src/eng_internal.h"
#include "vxp/gdi_user.h"

namespace vxp {

// A path call out of order (EndPath without BeginPath...): ERROR_CAN_NOT_COMPLETE.
constexpr DWORD kErrPathState = 1003;

enum UgKind : uint32_t { kUgPen = 1, kUgBrush, kUgFont, kUgBitmap, kUgRegion, kUgPalette, kUgDC };

struct UgObj {
  explicit UgObj(UgKind k) : kind(k) {}
  virtual ~UgObj() = default;
  const UgKind kind;
  bool stock = false;
  int selected = 0;  // contexts (and saved states) holding it
};

// A bitmap: an engine surface locked for the object's life; indexed DIBs carry their colour
// table as an engine palette, other formats read their pixels the engine's default way.
struct UgBitmap : UgObj {
  UgBitmap() : UgObj(kUgBitmap) {}
  ~UgBitmap() override;
  HBITMAP surface = nullptr;
  SURFOBJ* so = nullptr;
  HPALETTE palette = nullptr;  // owned; null: default reading of the format
  bool dib = false;            // a DIB section (bits reachable by the caller)
  BITMAPINFOHEADER header{};   // of a DIB section
  ULONG Format() const { return so->iBitmapFormat; }
  ULONG Bpp() const { return EngBitsPerPixel(so->iBitmapFormat); }
  ULONG PixelOf(COLORREF color) const;
  COLORREF ColorOf(ULONG pixel) const;
};

struct UgPen : UgObj {
  UgPen() : UgObj(kUgPen) {}
  LOGPEN lp{};
  DWORD ext_style = 0;  // the full style bits (end caps, joins, geometric)
};

struct UgBrush : UgObj {
  UgBrush() : UgObj(kUgBrush) {}
  LOGBRUSH lb{};
  std::shared_ptr<UgBitmap> pattern;  // BS_PATTERN: a copy of the bitmap
};

struct UgFont : UgObj {
  UgFont() : UgObj(kUgFont) {}
  ~UgFont() override;
  LOGFONTW lf{};
  FONTOBJ* drawn = nullptr;   // at the escapement
  FONTOBJ* upright = nullptr; // for metrics and extents
  ULONG face = 0;
  double em = 0;              // pixels
};

struct UgRegion : UgObj {
  UgRegion() : UgObj(kUgRegion) {}
  std::vector<RECT> bands;  // non-overlapping, banded
};

struct UgPalette : UgObj {
  UgPalette() : UgObj(kUgPalette) {}
  std::vector<PALETTEENTRY> entries;
};

// What SaveDC keeps.
struct UgState {
  std::shared_ptr<UgPen> pen;
  std::shared_ptr<UgBrush> brush;
  std::shared_ptr<UgFont> font;
  std::shared_ptr<UgBitmap> bitmap;
  std::shared_ptr<UgPalette> palette;
  COLORREF text = 0, bk = 0xFFFFFF, dc_brush = 0xFFFFFF, dc_pen = 0;
  int bk_mode = OPAQUE, rop2 = R2_COPYPEN, fill_mode = ALTERNATE, stretch_mode = BLACKONWHITE;
  UINT align = TA_LEFT | TA_TOP;
  POINT viewport{0, 0}, window{0, 0}, brush_org{0, 0}, pos{0, 0};
  std::optional<std::vector<RECT>> clip;  // device units of the context; none: no clip
};

struct UgDC : UgObj {
  UgDC() : UgObj(kUgDC) {}
  ~UgDC() override;
  bool memory = false;
  POINT origin{0, 0};            // of the context's area in the surface
  std::optional<RECT> limit;     // a window's visible area, surface coordinates
  UgState st;
  std::vector<UgState> saved;
  PATHOBJ* path = nullptr;       // recorded shapes, surface coordinates (28.4)
  bool path_open = false;
  bool path_has_point = false;
};

// ---- The table (ugdi_objects.cpp) ----
std::recursive_mutex& UgLock();
// Handles as numbers: every kind of handle of this layer (HGDIOBJ, HBITMAP, HDC, HPALETTE).
void* UgInsert(std::shared_ptr<UgObj> obj);
std::shared_ptr<UgObj> UgLookup(const void* h, uint32_t kind);  // kind 0: any
template <class T>
std::shared_ptr<T> UgGet(const void* h, UgKind kind) {
  return std::static_pointer_cast<T>(UgLookup(h, kind));
}
void* UgHandleOf(const UgObj* obj);
void UgRemove(const void* h);
// A bitmap of the table made from a new engine surface (locked); its handle is the surface's.
std::shared_ptr<UgBitmap> UgNewBitmap(LONG width, LONG height, ULONG format, bool top_down);
std::shared_ptr<UgObj> UgStock(int index);
// The 1 x 1 monochrome bitmap every memory context starts with.
std::shared_ptr<UgBitmap> UgDefaultBitmap();
// Selects an object into a state and back (the selection counts).
template <class T>
void UgHold(std::shared_ptr<T>& slot, std::shared_ptr<T> obj) {
  if (obj) ++obj->selected;
  if (slot) --slot->selected;
  slot = std::move(obj);
}
void UgHoldState(const UgState& st, int delta);
// A font's realisation at its escapement (or upright); null when no face can be read.
FONTOBJ* UgFontObj(UgFont* font, bool upright);

// ---- Contexts and drawing (ugdi_dc.cpp) ----
// Must be called with UgLock held; null with ERROR_INVALID_HANDLE.
std::shared_ptr<UgDC> UgDCOf(HDC dc);
bool UgdiDeleteDC(HDC dc);  // false: not a context of this layer
inline POINT UgToDevice(const UgDC& dc, LONG x, LONG y) {
  return POINT{x - dc.st.window.x + dc.st.viewport.x + dc.origin.x,
               y - dc.st.window.y + dc.st.viewport.y + dc.origin.y};
}
// Where drawing is allowed, in surface coordinates (empty: nowhere).
std::vector<RECT> UgClipRects(const UgDC& dc);

// An engine clip of the rectangles for one call; ok false when nothing can be drawn.
struct UgClip {
  explicit UgClip(const std::vector<RECT>& rects);
  ~UgClip();
  UgClip(const UgClip&) = delete;
  UgClip& operator=(const UgClip&) = delete;
  CLIPOBJ* co = nullptr;
  bool ok = false;
};

// A temporary surface of the engine, deleted with the object.
struct UgSurface {
  UgSurface() = default;
  ~UgSurface();
  UgSurface(const UgSurface&) = delete;
  UgSurface& operator=(const UgSurface&) = delete;
  bool Make(LONG width, LONG height, ULONG format);
  HBITMAP h = nullptr;
  SURFOBJ* so = nullptr;
};

// An engine brush realised for a target bitmap; brush null when nothing is to be painted.
struct UgEngBrush {
  UgEngBrush() = default;
  ~UgEngBrush();
  UgEngBrush(const UgEngBrush&) = delete;
  UgEngBrush& operator=(const UgEngBrush&) = delete;
  BRUSHOBJ* brush = nullptr;
  UgSurface pattern;
};
// A brush of the table realised for the target with the context's colours.
bool UgRealiseBrush(const UgBrush& b, const UgBitmap& target, const UgState& st, UgEngBrush& out);
bool UgRealiseSolid(COLORREF color, const UgBitmap& target, UgEngBrush& out);
// A hatched brush in TRANSPARENT mode paints its lines only, in two passes: `clear` (its
// line pixels 0, the gaps all ones) ANDed into the target, then `lines` (the colour on its
// lines, 0 in the gaps) ORed in. False when the brush is not such a case.
bool UgHatchPasses(const UgBrush& b, const UgBitmap& target, const UgState& st,
                   UgEngBrush& clear, UgEngBrush& lines);
// Copies a source area into a new surface of the target's format, converting colours the way
// GDI does between monochrome and colour bitmaps (mono -> colour: 0 text colour, 1 background;
// colour -> mono: the source context's background colour white, the rest black).
bool UgConvert(const UgBitmap& src, const RECT& area, const UgBitmap& target, COLORREF text,
               COLORREF bk, COLORREF src_bk, UgSurface& out);
inline MIX UgMix(int rop2) { return MIX(rop2) | (MIX(rop2) << 8); }
// Fills a rectangle of the surface (inside the clip) with the brush under a ROP3.
bool UgFillArea(UgDC& dc, const RECT& device, BRUSHOBJ* brush, ULONG rop3);

// ---- Window surfaces (ugdi_window.cpp) ----
std::shared_ptr<UgBitmap> UgWindowSurface(HWND top);
std::shared_ptr<UgBitmap> UgScreenSurface();

// ---- Text (ugdi_text.cpp) ----
struct UgTextCell {
  LONG ascent = 0, descent = 0, height = 0;
};
UgTextCell UgCell(UgFont* font);
// Advance of each character, in pixels, along the baseline (upright font); the total rounded.
std::vector<double> UgAdvances(UgFont* font, const WCHAR* text, size_t count);

}  // namespace vxp

namespace vxp {
// A bitmap holding a copy of a DIB (header, colour table, bits) in the DIB's own format and
// row order; null with the last error set for a header it cannot read (compressed, bad sizes).
// DIB_PAL_COLORS indexes the palette of dc's state (grey without one).
std::shared_ptr<UgBitmap> UgDibBitmap(const BITMAPINFO* info, const void* bits, UINT usage,
                                      const UgState* st);
// Bytes of the colour table that follows a DIB header (masks of BI_BITFIELDS included).
size_t UgDibTableBytes(const BITMAPINFOHEADER& h, UINT usage);
}  // namespace vxp
