// Engine palettes, surfaces and the engine's small services (code page, local time), the
// allocation-failure injection and the PNG writer. Owns every surface and palette it hands out;
// a handle that is not live is refused, never dereferenced.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "platform/png/png_rows.h"
#include "platform/src/eng_internal.h"
#include "platform/src/internal.h"
#include "vxp/system.h"

namespace vxp {
namespace {

// Bitmaps and device surfaces enter one handle map when created; drivers then lock a handle to get
// a SURFOBJ pointer, work through it and unlock it. Deleting removes the handle at once, while the
// lock count decides when the memory goes. Pixel values move through the get and set helpers,
// which know the memory layout of each format, and become colours through a palette or, without
// one, through the format's default meaning. Colours have red in the low byte throughout. The
// creation calls check their arguments first and then ask the failure injector, so a rejected call
// uses up no injected failure.
constexpr ULONG kPaletteMagic = 0x4C415056;  // "VPAL"

// ---- Failure injection ----
std::mutex g_fail_lock;
ULONG g_fail_kinds = 0;  // guarded by g_fail_lock
// Matching requests still to be let through before failures begin.
ULONG g_fail_skip = 0;
ULONG g_fail_count = 0;

// ---- Surfaces ----
struct EngSurface {
  // Must stay the first member: EngUnlockSurface casts the SURFOBJ pointer straight back to the
  // EngSurface that holds it.
  SURFOBJ so{};
  ULONG locks = 0;
  // Set when the handle was deleted during a lock; the last unlock then frees the surface.
  bool deleted = false;
  bool banding = false;
  FLONG hooks = 0;
  // Stays null when the caller supplied the bits, so freeing the surface leaves the caller's
  // memory alone.
  void* owned = nullptr;  // bits the engine allocated
};

std::mutex g_surf_lock;
std::map<uintptr_t, EngSurface*> g_surfaces;  // handle -> surface, guarded by g_surf_lock
// Kept apart from g_surfaces because a surface deleted while locked has left that map but must
// still be recognised when it is unlocked. Also guarded by g_surf_lock.
std::set<SURFOBJ*> g_locked;                  // SURFOBJs handed out and not yet released
// Only ever counts up, so the handle of a deleted surface is not given to a later one.
uintptr_t g_next_handle = 0x10000;
ULONG g_next_uniq = 1;

void FreeSurface(EngSurface* s) {
  std::free(s->owned);
  delete s;
}

EngSurface* SurfaceOf(HSURF h) {  // with g_surf_lock held
  auto it = g_surfaces.find(reinterpret_cast<uintptr_t>(h));
  return it == g_surfaces.end() ? nullptr : it->second;
}

HSURF AddSurface(EngSurface* s) {  // with g_surf_lock held
  uintptr_t h = g_next_handle++;
  g_surfaces[h] = s;
  s->so.hsurf = reinterpret_cast<HSURF>(h);
  s->so.iUniq = g_next_uniq++;
  return s->so.hsurf;
}

}  // namespace

// Only requests whose kind is armed use up the skip and fail counters. With skip 2 and count 1,
// the first two matching requests pass, the third fails, and clearing the kinds then disarms the
// injector. On true the last error is already set, so callers just return their failure value.
bool EngShouldFail(ULONG kind) {
  std::lock_guard<std::mutex> hold(g_fail_lock);
  if (!(g_fail_kinds & kind)) return false;
  if (g_fail_skip > 0) {
    --g_fail_skip;
    return false;
  }
  if (g_fail_count == 0) return false;
  if (--g_fail_count == 0) g_fail_kinds = 0;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return true;
}

// The handle is the object's own address, unlike surface handles, which are looked up in a map.
// Null comes back for a null handle or a wrong magic; the pixel readers take that as a request for
// the format's default colours.
EngPalette* EngPaletteFrom(HPALETTE palette) {
  auto* p = reinterpret_cast<EngPalette*>(palette);
  return p && p->magic == kPaletteMagic ? p : nullptr;
}

namespace {
// A component under a bit-field mask, scaled to 8 bits.
ULONG MaskGet(ULONG value, ULONG mask) {
  if (!mask) return 0;
  int shift = __builtin_ctz(mask);
  ULONG max = mask >> shift;
  // The mask's lowest set bit gives the shift, and the shifted mask is the field's largest value.
  // For mask 0x7C00 and value 0x4000 the shift is 10, the field 16 and the maximum 31, giving 16 *
  // 255 / 31 = 131; a full field of 31 gives exactly 255.
  return ((value & mask) >> shift) * 255 / max;
}
ULONG MaskPut(ULONG c8, ULONG mask) {
  if (!mask) return 0;
  int shift = __builtin_ctz(mask);
  ULONG max = mask >> shift;
  // Adding 127 rounds to the nearest step, which undoes the truncation in MaskGet: 131 under a
  // five-bit mask gives (131 * 31 + 127) / 255 = 16, the field value it came from.
  return ((c8 * max + 127) / 255) << shift;
}
inline ULONG Rgb(ULONG r, ULONG g, ULONG b) { return r | (g << 8) | (b << 16); }
}  // namespace

ULONG EngPalToRgb(const EngPalette* pal, ULONG value) {
  switch (pal->mode) {
    case PAL_INDEXED:
      // An index past the end of the table reads as black. The mask drops the entry's top byte so
      // that only the three colour components remain.
      return value < pal->colors.size() ? pal->colors[value] & 0xFFFFFF : 0;
    case PAL_BITFIELDS:
      return Rgb(MaskGet(value, pal->masks[0]), MaskGet(value, pal->masks[1]),
                 MaskGet(value, pal->masks[2]));
    case PAL_RGB:
      return value & 0xFFFFFF;
    default:  // PAL_BGR: blue in the low byte
      return Rgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
  }
}

ULONG EngPalFromRgb(const EngPalette* pal, ULONG rgb) {
  ULONG r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  switch (pal->mode) {
    case PAL_INDEXED: {
      ULONG best = 0;
      // Negative means no entry has been measured yet, so the first entry is always taken.
      long best_d = -1;
      for (size_t i = 0; i < pal->colors.size(); ++i) {
        ULONG c = pal->colors[i];
        long dr = long(c & 0xFF) - long(r), dg = long((c >> 8) & 0xFF) - long(g),
             db = long((c >> 16) & 0xFF) - long(b);
        long d = dr * dr + dg * dg + db * db;
        // Nearest means the smallest sum of squared component differences. The strict comparison
        // keeps the lowest index when two entries are equally close, duplicates included.
        if (best_d < 0 || d < best_d) {
          best_d = d;
          best = ULONG(i);
        }
      }
      return best;
    }
    case PAL_BITFIELDS:
      return MaskPut(r, pal->masks[0]) | MaskPut(g, pal->masks[1]) | MaskPut(b, pal->masks[2]);
    case PAL_RGB:
      return rgb & 0xFFFFFF;
    default:
      return (r << 16) | (g << 8) | b;
  }
}

// Zero marks a format the engine does not handle; EngIsBitmap and both surface creators use it as
// their format check.
ULONG EngBitsPerPixel(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

// The gate for direct pixel access. Device surfaces fail it whatever their format, since they have
// no bits in memory here, and a pass also guarantees a width and height of at least one.
bool EngIsBitmap(const SURFOBJ* so) {
  return so && so->iType != STYPE_DEVICE && so->pvScan0 && EngBitsPerPixel(so->iBitmapFormat) &&
         so->sizlBitmap.cx > 0 && so->sizlBitmap.cy > 0;
}

// Does no bounds check, so x and y must already lie inside a surface that passed EngIsBitmap. The
// result is the raw pixel value, not a colour.
ULONG EngGetPixel(const SURFOBJ* so, LONG x, LONG y) {
  const BYTE* row = EngRow(so, y);
  switch (so->iBitmapFormat) {
    // The leftmost pixel is the byte's top bit: x = 10 is in byte 1, shifted down by 5.
    case BMF_1BPP: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case BMF_4BPP: return (x & 1) ? row[x >> 1] & 0xF : row[x >> 1] >> 4;
    case BMF_8BPP: return row[x];
    case BMF_16BPP: return ULONG(row[2 * x]) | (ULONG(row[2 * x + 1]) << 8);
    case BMF_24BPP: {
      const BYTE* p = row + 3 * x;
      return ULONG(p[0]) | (ULONG(p[1]) << 8) | (ULONG(p[2]) << 16);
    }
    default: {
      ULONG v;
      // Copied rather than read through a ULONG pointer, because a caller's bits need not be
      // aligned to four bytes.
      std::memcpy(&v, row + 4 * x, 4);
      return v;
    }
  }
}

// Bits of v beyond the pixel's width are ignored. Below 8 bits a pixel the byte is read, changed
// and written back to preserve its neighbours, so two threads must not write pixels that share a
// byte.
void EngSetPixel(const SURFOBJ* so, LONG x, LONG y, ULONG v) {
  BYTE* row = EngRow(so, y);
  switch (so->iBitmapFormat) {
    case BMF_1BPP: {
      BYTE bit = BYTE(0x80 >> (x & 7));
      row[x >> 3] = (v & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
      break;
    }
    case BMF_4BPP:
      row[x >> 1] = (x & 1) ? BYTE((row[x >> 1] & 0xF0) | (v & 0xF))
                            : BYTE((row[x >> 1] & 0x0F) | ((v & 0xF) << 4));
      break;
    case BMF_8BPP: row[x] = BYTE(v); break;
    case BMF_16BPP:
      row[2 * x] = BYTE(v);
      row[2 * x + 1] = BYTE(v >> 8);
      break;
    case BMF_24BPP:
      row[3 * x] = BYTE(v);
      row[3 * x + 1] = BYTE(v >> 8);
      row[3 * x + 2] = BYTE(v >> 16);
      break;
    default: std::memcpy(row + 4 * x, &v, 4); break;
  }
}

// Gives the same values as EngGetPixel for count pixels from x, one ULONG each, but picks the
// format once for the run instead of once a pixel. The caller keeps x + count within the width.
void EngGetRow(const SURFOBJ* so, LONG x, LONG y, LONG count, ULONG* values) {
  const BYTE* row = EngRow(so, y);
  switch (so->iBitmapFormat) {
    case BMF_1BPP:
      for (LONG i = 0; i < count; ++i, ++x) values[i] = (row[x >> 3] >> (7 - (x & 7))) & 1;
      break;
    case BMF_4BPP:
      for (LONG i = 0; i < count; ++i, ++x)
        values[i] = (x & 1) ? row[x >> 1] & 0xF : row[x >> 1] >> 4;
      break;
    case BMF_8BPP:
      for (LONG i = 0; i < count; ++i) values[i] = row[x + i];
      break;
    case BMF_16BPP:
      for (LONG i = 0; i < count; ++i, ++x)
        values[i] = ULONG(row[2 * x]) | (ULONG(row[2 * x + 1]) << 8);
      break;
    case BMF_24BPP:
      for (LONG i = 0; i < count; ++i, ++x) {
        const BYTE* p = row + 3 * x;
        values[i] = ULONG(p[0]) | (ULONG(p[1]) << 8) | (ULONG(p[2]) << 16);
      }
      break;
    default: std::memcpy(values, row + 4 * size_t(x), 4 * size_t(count)); break;
  }
}

// The counterpart of EngGetRow: takes one raw value a pixel and leaves pixels outside the run
// untouched, even those sharing its first or last byte.
void EngSetRow(const SURFOBJ* so, LONG x, LONG y, LONG count, const ULONG* values) {
  BYTE* row = EngRow(so, y);
  switch (so->iBitmapFormat) {
    case BMF_1BPP:
      for (LONG i = 0; i < count; ++i, ++x) {
        const BYTE bit = BYTE(0x80 >> (x & 7));
        row[x >> 3] = (values[i] & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
      }
      break;
    case BMF_4BPP:
      for (LONG i = 0; i < count; ++i, ++x)
        row[x >> 1] = (x & 1) ? BYTE((row[x >> 1] & 0xF0) | (values[i] & 0xF))
                              : BYTE((row[x >> 1] & 0x0F) | ((values[i] & 0xF) << 4));
      break;
    case BMF_8BPP:
      for (LONG i = 0; i < count; ++i) row[x + i] = BYTE(values[i]);
      break;
    case BMF_16BPP:
      for (LONG i = 0; i < count; ++i, ++x) {
        row[2 * x] = BYTE(values[i]);
        row[2 * x + 1] = BYTE(values[i] >> 8);
      }
      break;
    case BMF_24BPP:
      for (LONG i = 0; i < count; ++i, ++x) {
        row[3 * x] = BYTE(values[i]);
        row[3 * x + 1] = BYTE(values[i] >> 8);
        row[3 * x + 2] = BYTE(values[i] >> 16);
      }
      break;
    default: std::memcpy(row + 4 * size_t(x), values, 4 * size_t(count)); break;
  }
}

ULONG EngDefaultToRgb(ULONG format, ULONG v) {
  switch (format) {
    case BMF_1BPP: return v ? 0xFFFFFF : 0;
    // Multiplying by 17 spreads 0 to 15 evenly over 0 to 255, since 15 * 17 = 255.
    case BMF_4BPP: { ULONG g = v * 17; return Rgb(g, g, g); }
    case BMF_8BPP: return Rgb(v, v, v);
    case BMF_16BPP:  // 5-5-5, red high
      return Rgb(MaskGet(v, 0x7C00), MaskGet(v, 0x03E0), MaskGet(v, 0x001F));
    default: return Rgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);  // BGR bytes
  }
}

ULONG EngDefaultFromRgb(ULONG format, ULONG rgb) {
  ULONG r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  // The weights add up to 1000, so white stays 255 and grey never exceeds it. Pure red gives 255 *
  // 299 / 1000 = 76, which becomes 0 at one bit and (76 + 8) / 17 = 4 at four bits.
  ULONG grey = (r * 299 + g * 587 + b * 114) / 1000;
  switch (format) {
    case BMF_1BPP: return grey >= 128 ? 1 : 0;
    case BMF_4BPP: return (grey + 8) / 17;
    case BMF_8BPP: return grey;
    case BMF_16BPP: return MaskPut(r, 0x7C00) | MaskPut(g, 0x03E0) | MaskPut(b, 0x001F);
    default: return (r << 16) | (g << 8) | b;
  }
}

}  // namespace vxp

using namespace vxp;

VXP_API void VxpEngInjectFailure(ULONG kinds, ULONG skip, ULONG count) {
  std::lock_guard<std::mutex> hold(g_fail_lock);
  // Each call replaces the whole earlier setting, and a count of zero switches injection off.
  g_fail_kinds = count ? kinds : 0;
  g_fail_skip = skip;
  g_fail_count = count;
}

// ---- Services ----
VXP_API void EngGetCurrentCodePage(USHORT* oem_code_page, USHORT* ansi_code_page) {
  if (oem_code_page) *oem_code_page = USHORT(GetOEMCP());
  if (ansi_code_page) *ansi_code_page = USHORT(GetACP());
}

VXP_API void EngUnicodeToMultiByteN(LPSTR multi_byte, ULONG max_bytes, ULONG* bytes_written,
                                    PWSTR unicode, ULONG unicode_bytes) {
  // Cleared first, so that an early return or a failed conversion reports zero bytes.
  if (bytes_written) *bytes_written = 0;
  if (!multi_byte || !unicode) return;
  try {
    // The length is given in bytes and halved to UTF-16 units; an odd last byte is dropped.
    std::string text = WideToAnsi(std::u16string_view(unicode, unicode_bytes / 2));
    // The engine cuts the text at the buffer's end; a double-byte character cut in two keeps
    // only its lead byte, as the engine's own conversion does.
    size_t n = text.size() < max_bytes ? text.size() : max_bytes;
    // No terminator is added, so the caller must rely on bytes_written for the length.
    std::memcpy(multi_byte, text.data(), n);
    if (bytes_written) *bytes_written = ULONG(n);
  } catch (...) {
    SetLastError(ErrorOfException());
  }
}

VXP_API void EngQueryLocalTime(ENG_TIME_FIELDS* t) {
  if (!t) return;
  SYSTEMTIME st;
  GetLocalTime(&st);
  t->usYear = st.wYear;
  t->usMonth = st.wMonth;
  t->usDay = st.wDay;
  t->usHour = st.wHour;
  t->usMinute = st.wMinute;
  t->usSecond = st.wSecond;
  t->usMilliseconds = st.wMilliseconds;
  t->usWeekday = st.wDayOfWeek;
}

// ---- Palettes ----
VXP_API HPALETTE EngCreatePalette(ULONG mode, ULONG count, ULONG* colors, FLONG red, FLONG green,
                                  FLONG blue) {
  return Guarded<HPALETTE>(nullptr, [&]() -> HPALETTE {
    // Each mode checks only what it uses: a table of 1 to 65536 colours for indexed palettes,
    // three non-zero masks for bit fields. The RGB and BGR modes need neither.
    if (mode == PAL_INDEXED && (count == 0 || count > 65536 || !colors)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (mode == PAL_BITFIELDS && (!red || !green || !blue)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (mode != PAL_INDEXED && mode != PAL_BITFIELDS && mode != PAL_RGB && mode != PAL_BGR) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (EngShouldFail(VXP_ENG_FAIL_PALETTE)) return nullptr;
    auto* p = new EngPalette{kPaletteMagic, mode, {}, {red, green, blue}};
    // The colours are copied, so the caller's array may go away after the call.
    if (mode == PAL_INDEXED) p->colors.assign(colors, colors + count);
    return reinterpret_cast<HPALETTE>(p);
  });
}

VXP_API BOOL EngDeletePalette(HPALETTE palette) {
  EngPalette* p = EngPaletteFrom(palette);
  if (!p) return Fail(ERROR_INVALID_PARAMETER);
  p->magic = 0;
  delete p;
  return TRUE;
}

// ---- Surfaces ----
VXP_API HBITMAP EngCreateBitmap(SIZEL size, LONG stride, ULONG format, FLONG flags, PVOID bits) {
  return Guarded<HBITMAP>(nullptr, [&]() -> HBITMAP {
    ULONG bpp = EngBitsPerPixel(format);
    if (!bpp || size.cx <= 0 || size.cy <= 0 || size.cx > 0x100000 || size.cy > 0x100000) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // The row is rounded up to whole bytes, and without a given stride the pitch is rounded up to
    // four: 10 pixels at 24 bits take 30 bytes and a pitch of 32. A negative stride counts by its
    // size alone, as the flags decide the direction. The arithmetic is 64-bit so that the range
    // check below sees the true total.
    ULONGLONG row = (ULONGLONG(size.cx) * bpp + 7) / 8;
    ULONGLONG pitch = stride ? ULONGLONG(stride < 0 ? -LONGLONG(stride) : stride)
                             : (row + 3) & ~ULONGLONG(3);
    ULONGLONG total = pitch * ULONGLONG(size.cy);
    // A pitch shorter than a row would make rows overlap. The upper limit also keeps the pitch
    // within a LONG, which lDelta needs.
    if (pitch < row || total > 0x7FFFFFFF) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (EngShouldFail(VXP_ENG_FAIL_BITMAP)) return nullptr;
    auto* s = new EngSurface;
    if (!bits) {
      // Zeroed, so a new engine-owned bitmap starts with every pixel value 0. Bits passed in by
      // the caller are used in place and must outlive the surface.
      s->owned = std::calloc(1, size_t(total));
      if (!s->owned) {
        delete s;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      bits = s->owned;
    }
    SURFOBJ& so = s->so;
    so.sizlBitmap = size;
    so.cjBits = ULONG(total);
    so.pvBits = bits;
    so.iBitmapFormat = format;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = USHORT(flags & BMF_TOPDOWN);
    // Bottom-up rows start with the last line in memory: scan 0 is the last row there.
    if (flags & BMF_TOPDOWN) {
      so.pvScan0 = bits;
      so.lDelta = LONG(pitch);
    } else {
      // With 3 rows and a pitch of 4, scan 0 starts at byte 8 and lDelta is -4, so row 2 ends up
      // at byte 0.
      so.pvScan0 = static_cast<BYTE*>(bits) + pitch * ULONGLONG(size.cy - 1);
      so.lDelta = -LONG(pitch);
    }
    std::lock_guard<std::mutex> hold(g_surf_lock);
    return AddSurface(s);
  });
}

VXP_API HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL size, ULONG format_compat) {
  return Guarded<HSURF>(nullptr, [&]() -> HSURF {
    if (size.cx <= 0 || size.cy <= 0 || !EngBitsPerPixel(format_compat)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (EngShouldFail(VXP_ENG_FAIL_DEVSURF)) return nullptr;
    auto* s = new EngSurface;
    // No bits are set, so pvScan0 stays null. The size and format only describe the surface, and
    // the pixel calls in this file refuse it.
    s->so.dhsurf = dhsurf;
    s->so.sizlBitmap = size;
    s->so.iBitmapFormat = format_compat;
    s->so.iType = STYPE_DEVICE;
    std::lock_guard<std::mutex> hold(g_surf_lock);
    return AddSurface(s);
  });
}

VXP_API BOOL EngMarkBandingSurface(HSURF surface) {
  std::lock_guard<std::mutex> hold(g_surf_lock);
  EngSurface* s = SurfaceOf(surface);
  if (!s) return Fail(ERROR_INVALID_HANDLE);
  s->banding = true;
  return TRUE;
}

VXP_API BOOL EngAssociateSurface(HSURF surface, HDEV dev, FLONG hooks) {
  std::lock_guard<std::mutex> hold(g_surf_lock);
  EngSurface* s = SurfaceOf(surface);
  // Unknown hook bits are refused before anything is stored, so a failed call leaves the earlier
  // device and hooks in place.
  if (!s || (hooks & ~HOOK_FLAGS)) return Fail(ERROR_INVALID_PARAMETER);
  s->so.hdev = dev;
  s->hooks = hooks;
  return TRUE;
}

VXP_API BOOL VxpEngGetSurfaceHooks(HSURF surface, HDEV* dev, FLONG* hooks, BOOL* banding) {
  std::lock_guard<std::mutex> hold(g_surf_lock);
  EngSurface* s = SurfaceOf(surface);
  if (!s) return Fail(ERROR_INVALID_HANDLE);
  // Each output is optional; a null pointer skips that value.
  if (dev) *dev = s->so.hdev;
  if (hooks) *hooks = s->hooks;
  if (banding) *banding = s->banding ? TRUE : FALSE;
  return TRUE;
}

VXP_API SURFOBJ* EngLockSurface(HSURF surface) {
  return Guarded<SURFOBJ*>(nullptr, [&]() -> SURFOBJ* {
    std::lock_guard<std::mutex> hold(g_surf_lock);
    EngSurface* s = SurfaceOf(surface);
    if (!s) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    // Inserted before the count goes up: if the insertion throws, the count is unchanged. Locks
    // nest, the set holding the pointer once however often it is locked, and each lock needs its
    // own unlock.
    g_locked.insert(&s->so);
    ++s->locks;
    return &s->so;
  });
}

VXP_API void EngUnlockSurface(SURFOBJ* surface) {
  std::lock_guard<std::mutex> hold(g_surf_lock);
  // This test must precede the cast, because only a pointer found in the set is known to be inside
  // an EngSurface. Null and SURFOBJs from elsewhere are ignored.
  if (!g_locked.count(surface)) return;  // not a locked engine surface
  auto* s = reinterpret_cast<EngSurface*>(surface);
  if (--s->locks == 0) {
    g_locked.erase(surface);
    if (s->deleted) FreeSurface(s);
  }
}

VXP_API BOOL EngDeleteSurface(HSURF surface) {
  std::lock_guard<std::mutex> hold(g_surf_lock);
  EngSurface* s = SurfaceOf(surface);
  if (!s) return Fail(ERROR_INVALID_HANDLE);
  // The handle stops working at once, even while the surface is locked, so no new lock can
  // postpone the freeing.
  g_surfaces.erase(reinterpret_cast<uintptr_t>(surface));
  // A surface still locked lives on until its last unlock, so no SURFOBJ pointer dangles.
  if (s->locks) {
    s->deleted = true;
  } else {
    FreeSurface(s);
  }
  return TRUE;
}

VXP_API BOOL EngEraseSurface(SURFOBJ* surface, RECTL* rect, ULONG color) {
  if (!EngIsBitmap(surface) || !rect) return Fail(ERROR_INVALID_PARAMETER);
  RECTL all{0, 0, surface->sizlBitmap.cx, surface->sizlBitmap.cy};
  // A rectangle partly outside the surface is cut to it; one wholly outside succeeds without
  // drawing.
  RECTL r = EngIntersect(*rect, all);
  if (EngRectEmpty(r)) return TRUE;
  ULONG v = color & EngPixelMask(surface->iBitmapFormat);
  // The first row pixel by pixel; every further row copies its whole bytes from it and sets
  // the pixels that share an edge byte with their neighbours one by one (a page is erased
  // once a page: pixel by pixel it cost more than drawing it).
  for (LONG x = r.left; x < r.right; ++x) EngSetPixel(surface, x, r.top, v);
  const ULONG bpp = EngBitsPerPixel(surface->iBitmapFormat);
  const LONG per_byte = bpp >= 8 ? 1 : LONG(8 / bpp);
  // The left edge is rounded up and the right edge down to byte boundaries. At one bit a pixel, 3
  // to 21 gives from = 8 and to = 16: one byte is copied, and pixels 3 to 7 and 16 to 20 are set
  // singly. From 8 bits a pixel upwards every pixel fills whole bytes, so the single-pixel loops
  // have nothing to do.
  LONG from = (r.left + per_byte - 1) / per_byte * per_byte, to = r.right / per_byte * per_byte;
  // Putting both at the right edge makes the copy empty and lets the first loop below cover the
  // full width, while the second does nothing.
  if (from >= to) from = to = r.right;  // no whole byte: every pixel on its own
  const size_t at = size_t(from) * bpp / 8, bytes = size_t(to - from) * bpp / 8;
  const BYTE* first = EngRow(surface, r.top);
  for (LONG y = r.top + 1; y < r.bottom; ++y) {
    if (bytes) std::memcpy(EngRow(surface, y) + at, first + at, bytes);
    for (LONG x = r.left; x < from; ++x) EngSetPixel(surface, x, y, v);
    for (LONG x = std::max(to, from); x < r.right; ++x) EngSetPixel(surface, x, y, v);
  }
  return TRUE;
}

// ---- Looking at a surface ----
VXP_API ULONG VxpEngGetPixelRgb(SURFOBJ* surface, HPALETTE palette, LONG x, LONG y) {
  if (!EngIsBitmap(surface) || x < 0 || y < 0 || x >= surface->sizlBitmap.cx ||
      y >= surface->sizlBitmap.cy) {
    SetLastError(ERROR_INVALID_PARAMETER);
    // Cannot be mistaken for a colour, as colours use only the low 24 bits.
    return 0xFFFFFFFF;
  }
  ULONG v = EngGetPixel(surface, x, y);
  EngPalette* pal = EngPaletteFrom(palette);
  return pal ? EngPalToRgb(pal, v) : EngDefaultToRgb(surface->iBitmapFormat, v);
}

namespace {

struct SurfaceRows {
  SURFOBJ* surface;
  EngPalette* pal;
};

// Row callback for the PNG writer: converts row y as it is asked for and writes three bytes a
// pixel, red first, so rgb must have room for three times the width.
void FillSurfaceRow(const void* context, uint32_t y, uint8_t* rgb) {
  const SurfaceRows& rows = *static_cast<const SurfaceRows*>(context);
  for (LONG x = 0; x < rows.surface->sizlBitmap.cx; ++x) {
    ULONG v = EngGetPixel(rows.surface, x, static_cast<LONG>(y));
    ULONG c = rows.pal ? EngPalToRgb(rows.pal, v) : EngDefaultToRgb(rows.surface->iBitmapFormat, v);
    *rgb++ = static_cast<uint8_t>(c & 0xFF);
    *rgb++ = static_cast<uint8_t>((c >> 8) & 0xFF);
    *rgb++ = static_cast<uint8_t>((c >> 16) & 0xFF);
  }
}

}  // namespace

VXP_API BOOL VxpEngWriteSurfacePng(SURFOBJ* surface, HPALETTE palette, const char* linux_path) {
  if (!EngIsBitmap(surface) || !linux_path) return Fail(ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    const LONG w = surface->sizlBitmap.cx, h = surface->sizlBitmap.cy;
    if (w <= 0 || h <= 0) return Fail(ERROR_INVALID_PARAMETER);
    // Lives on this stack frame and is passed by address as the callback's context. A palette
    // handle that is null or not recognised selects the format's default colours.
    SurfaceRows rows{surface, EngPaletteFrom(palette)};
    return PngWriteRgbRows(linux_path, static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                           FillSurfaceRow, &rows)
               ? TRUE
               : Fail(ERROR_WRITE_FAULT);
  });
}
