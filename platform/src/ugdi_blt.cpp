// Blits and pixels of user-mode GDI: BitBlt and StretchBlt between contexts (the engine's ROP
// blit and stretch), device-independent bitmaps in and out, GetPixel / SetPixel. A source of
// another format is first converted the way GDI converts between monochrome and colour
// bitmaps. DIB sizes are checked before any row is read: a header that promises more than a
// surface can hold is refused.
#include <algorithm>
#include <cstring>

#include "platform/src/internal.h"
#include "platform/src/ugdi_internal.h"

namespace vxp {
namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

// Largest temporary copy of a stretch that is not a plain copy, in pixels.
constexpr LONGLONG kMaxWork = 0x4000000;

bool UsesSource(ULONG rop3) { return (((rop3 >> 2) ^ rop3) & 0x33) != 0; }
bool UsesPattern(ULONG rop3) { return (((rop3 >> 4) ^ rop3) & 0x0F) != 0; }

// Whether the pixels of a can be copied into b as they are.
bool SameColours(const UgBitmap& a, const UgBitmap& b) {
  return &a == &b || (a.Format() == b.Format() && !a.palette && !b.palette);
}

// Blits w x h pixels of source (surface coordinates) to the target rectangle of d under rop3.
BOOL Blit(UgDC& d, RECT target, const UgBitmap& src, POINT from, COLORREF src_bk, ULONG rop3) {
  const std::vector<RECT> rects = UgClipRects(d);
  UgClip clip(rects);
  // Only the part that can change is worked on: a converted source is never bigger than it.
  RECT visible = target;
  if (!rects.empty()) {
    RECT box = rects[0];
    for (const RECT& r : rects)
      box = RECT{std::min(box.left, r.left), std::min(box.top, r.top),
                 std::max(box.right, r.right), std::max(box.bottom, r.bottom)};
    visible = EngIntersect(target, box);
  }
  if (!clip.ok || EngRectEmpty(visible)) return TRUE;
  from.x += visible.left - target.left, from.y += visible.top - target.top;
  target = visible;
  UgEngBrush eb;
  if (UsesPattern(rop3)) {
    if (!UgRealiseBrush(*d.st.brush, *d.st.bitmap, d.st, eb)) return FALSE;
    if (!eb.brush) return TRUE;  // a null brush paints nothing
  }
  POINT org{d.st.brush_org.x + d.origin.x, d.st.brush_org.y + d.origin.y};
  const SURFOBJ* sso = src.so;
  UgSurface converted;
  if (!SameColours(src, *d.st.bitmap)) {
    RECT area{from.x, from.y, from.x + (target.right - target.left),
              from.y + (target.bottom - target.top)};
    if (!UgConvert(src, area, *d.st.bitmap, d.st.text, d.st.bk, src_bk, converted)) return FALSE;
    sso = converted.so;
    from = POINT{0, 0};
  }
  return EngBitBlt(d.st.bitmap->so, const_cast<SURFOBJ*>(sso), nullptr, clip.co, nullptr,
                   &target, &from, nullptr, eb.brush, &org, rop3 | (rop3 << 8));
}

// Stretches the source rectangle (surface coordinates, reversed for a mirror) onto the target
// rectangle of d; a ROP other than SRCCOPY goes through a stretched copy.
BOOL Stretch(UgDC& d, RECT target, const UgBitmap& src, RECT from, COLORREF src_bk, ULONG rop3) {
  const LONG tw = std::abs(target.right - target.left), th = std::abs(target.bottom - target.top);
  const LONG sw = std::abs(from.right - from.left), sh = std::abs(from.bottom - from.top);
  if (!tw || !th || !sw || !sh) return TRUE;
  const bool mirror_x = (target.right < target.left) != (from.right < from.left);
  const bool mirror_y = (target.bottom < target.top) != (from.bottom < from.top);
  if (tw == sw && th == sh && !mirror_x && !mirror_y) {
    RECT t{std::min(target.left, target.right), std::min(target.top, target.bottom), 0, 0};
    t.right = t.left + tw, t.bottom = t.top + th;
    return Blit(d, t, src, POINT{std::min(from.left, from.right), std::min(from.top, from.bottom)},
                src_bk, rop3);
  }
  // The same colours and a plain copy: the engine stretches straight into the target.
  if (rop3 == 0xCC && SameColours(src, *d.st.bitmap)) {
    UgClip clip(UgClipRects(d));
    if (!clip.ok) return TRUE;
    const ULONG mode = ULONG(d.st.stretch_mode == int(HALFTONE) ? HALFTONE : COLORONCOLOR);
    return EngStretchBlt(d.st.bitmap->so, src.so, nullptr, clip.co, nullptr, nullptr, nullptr,
                         &target, &from, nullptr, mode);
  }
  // Otherwise the source in the target's colours, stretched into a copy of the target's size.
  if (LONGLONG(tw) * th > kMaxWork || LONGLONG(sw) * sh > kMaxWork)
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  RECT sarea{std::min(from.left, from.right), std::min(from.top, from.bottom), 0, 0};
  sarea.right = sarea.left + sw, sarea.bottom = sarea.top + sh;
  UgSurface conv;
  if (!UgConvert(src, sarea, *d.st.bitmap, d.st.text, d.st.bk, src_bk, conv)) return FALSE;
  UgSurface scaled;
  if (!scaled.Make(tw, th, d.st.bitmap->Format())) return FALSE;
  RECT to{mirror_x ? tw : 0, mirror_y ? th : 0, mirror_x ? 0 : tw, mirror_y ? 0 : th};
  RECT all{0, 0, sw, sh};
  const ULONG mode = ULONG(d.st.stretch_mode == int(HALFTONE) ? HALFTONE : COLORONCOLOR);
  if (!EngStretchBlt(scaled.so, conv.so, nullptr, nullptr, nullptr, nullptr, nullptr, &to, &all,
                     nullptr, mode))
    return FALSE;
  auto holder = std::make_shared<UgBitmap>();
  holder->so = scaled.so;  // borrowed for the blit; the UgSurface frees it
  RECT t{std::min(target.left, target.right), std::min(target.top, target.bottom), 0, 0};
  t.right = t.left + tw, t.bottom = t.top + th;
  BOOL ok = Blit(d, t, *holder, POINT{0, 0}, src_bk, rop3);
  holder->so = nullptr;
  return ok;
}

RECT Logical(const UgDC& d, int x, int y, int w, int h) {
  POINT a = UgToDevice(d, x, y);
  return RECT{a.x, a.y, a.x + w, a.y + h};
}

bool InClip(const UgDC& d, POINT p) {
  for (const RECT& r : UgClipRects(d))
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return true;
  return false;
}

// The DIB's rows from start_scan on, lines of them, as a full-size bitmap; the source
// rectangle's top row (from the DIB's top) for a source y as the DIB counts it.
std::shared_ptr<UgBitmap> DibRows(const BITMAPINFO* info, const void* bits, UINT usage,
                                  const UgState& st, UINT start_scan, UINT& lines) {
  auto b = UgDibBitmap(info, nullptr, usage, &st);
  if (!b || !bits) return nullptr;
  const UINT height = UINT(b->so->sizlBitmap.cy);
  if (start_scan >= height) {
    lines = 0;
    return b;
  }
  lines = std::min(lines, height - start_scan);
  // In memory, a bottom-up DIB starts with its bottom row: scan k is at k rows in either case.
  const size_t stride = size_t(b->so->cjBits / height);
  std::memcpy(static_cast<BYTE*>(b->so->pvBits) + size_t(start_scan) * stride, bits,
              size_t(lines) * stride);
  return b;
}

LONG TopRow(const BITMAPINFO* info, LONG source_y, LONG height) {
  const LONG h = info->bmiHeader.biHeight;
  return h < 0 ? source_y : h - source_y - height;
}

}  // namespace
}  // namespace vxp

using namespace vxp;

VXP_API BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int source_x,
                    int source_y, DWORD rop) {
  const ULONG rop3 = (rop >> 16) & 0xFF;
  if (!UsesSource(rop3)) return PatBlt(dc, x, y, width, height, rop);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Hold hold(UgLock());
    auto d = UgDCOf(dc), s = UgDCOf(source);
    if (!d || !s) return FALSE;
    if (width < 0) x += width, source_x += width, width = -width;
    if (height < 0) y += height, source_y += height, height = -height;
    POINT from = UgToDevice(*s, source_x, source_y);
    // A copy within one surface reads the source first (the engine takes care of overlaps).
    auto keep = s->st.bitmap;
    return Blit(*d, Logical(*d, x, y, width, height), *keep, from, s->st.bk, rop3);
  });
}

VXP_API BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int source_x,
                        int source_y, int source_width, int source_height, DWORD rop) {
  const ULONG rop3 = (rop >> 16) & 0xFF;
  if (!UsesSource(rop3)) return PatBlt(dc, x, y, width, height, rop);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Hold hold(UgLock());
    auto d = UgDCOf(dc), s = UgDCOf(source);
    if (!d || !s) return FALSE;
    POINT a = UgToDevice(*d, x, y), b = UgToDevice(*s, source_x, source_y);
    auto keep = s->st.bitmap;
    return Stretch(*d, RECT{a.x, a.y, a.x + width, a.y + height}, *keep,
                   RECT{b.x, b.y, b.x + source_width, b.y + source_height}, s->st.bk, rop3);
  });
}

VXP_API int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int source_x,
                              int source_y, UINT start_scan, UINT lines, const void* bits,
                              const BITMAPINFO* info, UINT usage) {
  return Guarded<int>(0, [&]() -> int {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    if (!d) return 0;
    if (!bits || !info || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    UINT done = lines;
    auto b = DibRows(info, bits, usage, d->st, start_scan, done);
    if (!b) return 0;
    const LONG w = LONG(width), h = LONG(height);
    if (!Blit(*d, Logical(*d, x, y, w, h), *b, POINT{source_x, TopRow(info, source_y, h)},
              d->st.bk, 0xCC))
      return 0;
    return int(done);
  });
}

VXP_API int StretchDIBits(HDC dc, int x, int y, int width, int height, int source_x,
                          int source_y, int source_width, int source_height, const void* bits,
                          const BITMAPINFO* info, UINT usage, DWORD rop) {
  return Guarded<int>(0, [&]() -> int {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    if (!d) return 0;
    if (!bits || !info) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    UINT lines = 0x7FFFFFFF;
    auto b = DibRows(info, bits, usage, d->st, 0, lines);
    if (!b) return 0;
    POINT a = UgToDevice(*d, x, y);
    const LONG top = TopRow(info, source_y, source_height);
    if (!Stretch(*d, RECT{a.x, a.y, a.x + width, a.y + height}, *b,
                 RECT{source_x, top, source_x + source_width, top + source_height}, d->st.bk,
                 (rop >> 16) & 0xFF))
      return 0;
    return int(b->so->sizlBitmap.cy);
  });
}

VXP_API int GetDIBits(HDC dc, HBITMAP bitmap, UINT start_scan, UINT lines, LPVOID bits,
                      BITMAPINFO* info, UINT usage) {
  return Guarded<int>(0, [&]() -> int {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    auto b = UgGet<UgBitmap>(bitmap, kUgBitmap);
    if (!d || !b) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    const LONG w = b->so->sizlBitmap.cx, bh = b->so->sizlBitmap.cy;
    if (!bits) {
      // Only the header: the bitmap's size and format.
      h.biWidth = w, h.biHeight = bh, h.biPlanes = 1;
      if (!h.biBitCount) h.biBitCount = WORD(b->Bpp());
      h.biCompression = BI_RGB;
      h.biSizeImage = DWORD((ULONGLONG(w) * h.biBitCount + 31) / 32 * 4 * ULONGLONG(bh));
      return 1;
    }
    // Rows out in 24 or 32 bits, or in the bitmap's own depth with its colour table.
    const WORD bpp = h.biBitCount;
    if (h.biWidth != w || h.biHeight == 0 || (h.biCompression != BI_RGB) ||
        (bpp != 24 && bpp != 32 && bpp != b->Bpp())) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    const LONG out_h = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (start_scan >= UINT(out_h)) return 0;
    lines = std::min<UINT>(lines, UINT(std::min(out_h, bh)) - std::min<UINT>(start_scan, UINT(bh)));
    const size_t stride = size_t((ULONGLONG(w) * bpp + 31) / 32 * 4);
    if (bpp <= 8) {
      EngPalette* pal = EngPaletteFrom(b->palette);
      for (ULONG i = 0; i < (1u << bpp); ++i) {
        COLORREF c = pal ? EngPalToRgb(pal, i) : EngDefaultToRgb(b->Format(), i);
        info->bmiColors[i] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
      }
    }
    for (UINT k = 0; k < lines; ++k) {
      const UINT scan = start_scan + k;
      // Scan lines count from the bottom for a bottom-up request.
      const LONG row = h.biHeight > 0 ? bh - 1 - LONG(scan) : LONG(scan);
      if (row < 0 || row >= bh) continue;
      BYTE* out = static_cast<BYTE*>(bits) + size_t(k) * stride;
      if (bpp == b->Bpp()) {
        std::memcpy(out, EngRow(b->so, row), (size_t(w) * bpp + 7) / 8);
        continue;
      }
      for (LONG x = 0; x < w; ++x) {
        COLORREF c = b->ColorOf(EngGetPixel(b->so, x, row));
        BYTE* p = out + size_t(x) * (bpp / 8);
        p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
        if (bpp == 32) p[3] = 0;
      }
    }
    return int(lines);
  });
}

VXP_API COLORREF GetPixel(HDC dc, int x, int y) {
  return Guarded<COLORREF>(CLR_INVALID, [&]() -> COLORREF {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    if (!d) return CLR_INVALID;
    POINT p = UgToDevice(*d, x, y);
    if (!InClip(*d, p)) return CLR_INVALID;
    return d->st.bitmap->ColorOf(EngGetPixel(d->st.bitmap->so, p.x, p.y));
  });
}

VXP_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  return Guarded<COLORREF>(CLR_INVALID, [&]() -> COLORREF {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    if (!d) return CLR_INVALID;
    POINT p = UgToDevice(*d, x, y);
    if (!InClip(*d, p)) return CLR_INVALID;
    const UgBitmap& b = *d->st.bitmap;
    ULONG v = b.PixelOf(color);
    EngSetPixel(b.so, p.x, p.y, v);
    return b.ColorOf(v);
  });
}

VXP_API COLORREF GetNearestColor(HDC dc, COLORREF color) {
  return Guarded<COLORREF>(CLR_INVALID, [&]() -> COLORREF {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    if (!d) return CLR_INVALID;
    return d->st.bitmap->ColorOf(d->st.bitmap->PixelOf(color));
  });
}
