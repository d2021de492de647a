// The drawing objects of user-mode GDI: the handle table, pens, brushes, fonts, bitmaps,
// regions, palettes and the stock objects, with SelectObject, DeleteObject and GetObjectW.
// Handles are numbers of this table (bitmaps: the engine surface's own handle), so a stale or
// forged handle is refused. An object selected into a context is never deleted under it.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/src/internal.h"
#include "platform/src/ugdi_internal.h"
#include "vxp/module.h"

namespace vxp {
namespace {

// Creation functions build an object, UgInsert files it here under a handle, and later calls turn
// that handle back into the object through UgLookup. Ownership is shared: the table holds one
// reference, a context's state can hold another, and the object dies with its last one. The
// separate count "selected" decides whether DeleteObject may drop the table's entry. Stock objects
// are made on first request and marked, so deletion leaves them in place. UgInsert, UgLookup,
// UgHandleOf and UgRemove take no lock themselves: the caller must hold UgLock() across the whole
// lookup and change.
std::map<uintptr_t, std::shared_ptr<UgObj>>& Table() {  // guarded by UgLock()
  static auto* table = new std::map<uintptr_t, std::shared_ptr<UgObj>>;
  return *table;
}
// Apart from the engine's surface handles and the platform's handle table.
uintptr_t g_next = 0x7E0000000000;  // guarded by UgLock()

// Bits per row are rounded up to a whole number of alignment units, then turned into bytes. Three
// pixels of 24 bits are 72 bits: with 32-bit alignment (72 + 31) / 32 = 3 units, so 12 bytes. The
// product is taken in 64 bits, so a wide row does not overflow before the division.
LONG RowBytes(LONG width, ULONG bpp, ULONG align_bits) {
  return LONG((ULONGLONG(width) * bpp + align_bits - 1) / align_bits * (align_bits / 8));
}

// Zero means an unsupported depth, and callers test for it to refuse a request before a surface is
// made.
ULONG FormatOfBpp(ULONG bpp) {
  switch (bpp) {
    case 1: return BMF_1BPP;
    case 4: return BMF_4BPP;
    case 8: return BMF_8BPP;
    case 16: return BMF_16BPP;
    case 24: return BMF_24BPP;
    case 32: return BMF_32BPP;
    default: return 0;
  }
}

// Builds a fresh object without entering it in the table or marking it as stock; UgStock does
// both. An index without a case gives null.
std::shared_ptr<UgObj> MakeStock(int index) {
  auto brush = [](UINT style, COLORREF c) {
    auto b = std::make_shared<UgBrush>();
    b->lb = LOGBRUSH{style, c, 0};
    return std::static_pointer_cast<UgObj>(b);
  };
  auto pen = [](UINT style, COLORREF c) {
    auto p = std::make_shared<UgPen>();
    p->lp = LOGPEN{style, POINT{0, 0}, c};
    p->ext_style = style;
    return std::static_pointer_cast<UgObj>(p);
  };
  auto font = [](const char16_t* face, LONG height, BYTE pitch) {
    auto f = std::make_shared<UgFont>();
    // The sign of the height matters later in UgFontObj: -13 asks for an em of 13 pixels, while 16
    // asks for a cell (ascent plus descent) 16 pixels high.
    f->lf.lfHeight = height;
    f->lf.lfWeight = FW_NORMAL;
    f->lf.lfCharSet = DEFAULT_CHARSET;
    f->lf.lfPitchAndFamily = pitch;
    // Stops one short of LF_FACESIZE, so that the last element of the field stays free for the
    // terminator.
    for (size_t i = 0; face[i] && i + 1 < LF_FACESIZE; ++i) f->lf.lfFaceName[i] = face[i];
    return std::static_pointer_cast<UgObj>(f);
  };
  switch (index) {
    case WHITE_BRUSH: return brush(BS_SOLID, RGB(255, 255, 255));
    case LTGRAY_BRUSH: return brush(BS_SOLID, RGB(192, 192, 192));
    case GRAY_BRUSH: return brush(BS_SOLID, RGB(128, 128, 128));
    case DKGRAY_BRUSH: return brush(BS_SOLID, RGB(64, 64, 64));
    case BLACK_BRUSH: return brush(BS_SOLID, RGB(0, 0, 0));
    case NULL_BRUSH: return brush(BS_NULL, 0);
    case DC_BRUSH: return brush(BS_SOLID, RGB(255, 255, 255));
    case WHITE_PEN: return pen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN: return pen(PS_SOLID, 0);
    case NULL_PEN: return pen(PS_NULL, 0);
    case DC_PEN: return pen(PS_SOLID, 0);
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: return font(u"Courier New", -13, FIXED_PITCH | FF_MODERN);
    case ANSI_VAR_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FONT: return font(u"System", 16, VARIABLE_PITCH | FF_SWISS);
    case DEFAULT_GUI_FONT: return font(u"MS Shell Dlg", -11, VARIABLE_PITCH | FF_SWISS);
    case DEFAULT_PALETTE: {
      auto p = std::make_shared<UgPalette>();
      // The 20 static colours of the system palette.
      static const COLORREF k[20] = {
          RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),
          RGB(0, 0, 128),     RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192),
          RGB(192, 220, 192), RGB(166, 202, 240), RGB(255, 251, 240), RGB(160, 160, 164),
          RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),     RGB(255, 255, 0),
          RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255)};
      for (COLORREF c : k) p->entries.push_back({GetRValue(c), GetGValue(c), GetBValue(c), 0});
      return p;
    }
    default: return nullptr;
  }
}

// The stock objects by index, made once; their handles live as long as the process.
std::shared_ptr<UgObj>& StockSlot(int index) {
  // One slot for each index from 0 to DC_PEN, empty until first asked for. The index is not
  // checked here, so UgStock must do that before it calls.
  static auto* slots = new std::shared_ptr<UgObj>[DC_PEN + 1];
  return slots[index];
}

// The 1 x 1 monochrome bitmap every memory context starts with.
std::shared_ptr<UgBitmap> g_default_bitmap;  // guarded by UgLock()

}  // namespace

// The mutex is recursive because API functions call one another while holding it:
// CreateCompatibleBitmap calls CreateBitmap, and SelectObject calls SelectClipRgn. It is allocated
// once and not destroyed, so it stays usable while the process shuts down.
std::recursive_mutex& UgLock() {
  static auto* lock = new std::recursive_mutex;
  return *lock;
}

// The handle is worked out before obj is moved into the table, since the bitmap case reads the
// surface from it. The table then shares ownership with whoever else holds the pointer.
void* UgInsert(std::shared_ptr<UgObj> obj) {
  uintptr_t h;
  if (obj->kind == kUgBitmap) {
    h = reinterpret_cast<uintptr_t>(static_cast<UgBitmap*>(obj.get())->surface);
  } else {
    // The counter only grows, so the number of a deleted pen or brush is not given to a later
    // object, and a stale handle finds nothing. The first handle given out is 0x7E0000000008.
    g_next += 8;
    h = g_next;
  }
  Table()[h] = std::move(obj);
  return reinterpret_cast<void*>(h);
}

// A kind of 0 accepts an object of whatever kind; otherwise a handle of the wrong kind is treated
// like an unknown one. The last error is left alone, so the caller has to set it. The returned
// reference keeps the object alive even if its entry is removed meanwhile.
std::shared_ptr<UgObj> UgLookup(const void* h, uint32_t kind) {
  auto it = Table().find(reinterpret_cast<uintptr_t>(h));
  if (it == Table().end() || (kind && it->second->kind != kind)) return nullptr;
  return it->second;
}

// A bitmap carries its handle in itself. For the other kinds the table is searched from the start,
// so the cost grows with the number of live objects. An object that is no longer in the table
// gives null.
void* UgHandleOf(const UgObj* obj) {
  if (!obj) return nullptr;
  if (obj->kind == kUgBitmap) return static_cast<const UgBitmap*>(obj)->surface;
  for (const auto& e : Table())
    if (e.second.get() == obj) return reinterpret_cast<void*>(e.first);
  return nullptr;
}

void UgRemove(const void* h) { Table().erase(reinterpret_cast<uintptr_t>(h)); }

// The surface is unlocked before it is deleted, because the lock refers to it. Each member is
// tested, as a bitmap whose construction stopped halfway is destroyed here too.
UgBitmap::~UgBitmap() {
  if (so) EngUnlockSurface(so);
  if (surface) EngDeleteSurface(surface);
  if (palette) EngDeletePalette(palette);
}

// The bitmap's own palette decides the pixel value if there is one, otherwise the default layout
// of its format does. The mask then cuts the result to the bits a pixel of this format has. The
// top byte of the colour is dropped first, so flag bits in a COLORREF do not reach the conversion.
ULONG UgBitmap::PixelOf(COLORREF color) const {
  ULONG rgb = color & 0xFFFFFF;
  EngPalette* pal = EngPaletteFrom(palette);
  return (pal ? EngPalFromRgb(pal, rgb) : EngDefaultFromRgb(Format(), rgb)) &
         EngPixelMask(Format());
}

// The reverse of PixelOf, choosing between palette and format default by the same test. The two
// must stay in step, or a colour written and read back would change.
COLORREF UgBitmap::ColorOf(ULONG pixel) const {
  EngPalette* pal = EngPaletteFrom(palette);
  return pal ? EngPalToRgb(pal, pixel) : EngDefaultToRgb(Format(), pixel);
}

// The bitmap is locked for its whole life, which lets other code use "so" directly. It is not in
// the handle table yet: the caller calls UgInsert if the bitmap is to have a public handle, and a
// brush pattern goes without.
std::shared_ptr<UgBitmap> UgNewBitmap(LONG width, LONG height, ULONG format, bool top_down) {
  HBITMAP h = EngCreateBitmap(SIZEL{width, height}, 0, format, top_down ? BMF_TOPDOWN : 0,
                              nullptr);
  if (!h) return nullptr;
  auto b = std::make_shared<UgBitmap>();
  b->surface = h;
  b->so = EngLockSurface(h);
  // The surface is already stored in b, so returning here destroys b and its destructor deletes
  // the surface.
  if (!b->so) return nullptr;
  return b;
}

std::shared_ptr<UgObj> UgStock(int index) {
  // Index 9 is a gap in the Windows numbering of stock objects. The range test also keeps
  // StockSlot inside its array.
  if (index < 0 || index > DC_PEN || index == 9) return nullptr;
  std::shared_ptr<UgObj>& slot = StockSlot(index);
  if (!slot) {
    slot = MakeStock(index);
    if (!slot) return nullptr;
    // The mark makes DeleteObject report success and change nothing. It is set before the object
    // gets a handle, so no handle leads to an unmarked stock object.
    slot->stock = true;
    UgInsert(slot);
  }
  return slot;
}

// Adds delta to the use count of the five objects a state refers to, skipping empty places. A call
// with +1 needs a matching call with -1, because DeleteObject refuses an object as long as its
// count is not zero.
void UgHoldState(const UgState& st, int delta) {
  for (UgObj* o : std::initializer_list<UgObj*>{st.pen.get(), st.brush.get(), st.font.get(),
                                                  st.bitmap.get(), st.palette.get()})
    if (o) o->selected += delta;
}

std::shared_ptr<UgBitmap> UgDefaultBitmap() {
  if (!g_default_bitmap) {
    g_default_bitmap = UgNewBitmap(1, 1, BMF_1BPP, true);
    if (g_default_bitmap) {
      // Marked as stock so that many memory contexts can hold it at once: SelectObject refuses a
      // bitmap that is in use elsewhere unless it carries this mark. If creation failed, the
      // pointer stays empty and the next call tries again.
      g_default_bitmap->stock = true;
      UgInsert(g_default_bitmap);
    }
  }
  return g_default_bitmap;
}

// Gives the size of what lies between the header and the pixels. Bit fields take three 4-byte
// masks, depths above 8 bits have no table, and palettes hold 4-byte colours or 2-byte indices.
size_t UgDibTableBytes(const BITMAPINFOHEADER& h, UINT usage) {
  size_t entry = usage == DIB_PAL_COLORS ? 2 : 4;
  if (h.biCompression == BI_BITFIELDS) return 12;
  if (h.biBitCount > 8) return 0;
  // A biClrUsed of 0 means the full table: 256 entries at 8 bits, or 1024 bytes of colours. A
  // larger count than the depth can address is cut, so 4 bits with biClrUsed 300 gives 16 entries,
  // or 64 bytes.
  size_t n = h.biClrUsed ? h.biClrUsed : (size_t(1) << h.biBitCount);
  return std::min<size_t>(n, size_t(1) << h.biBitCount) * entry;
}

// Builds a bitmap with the DIB's own depth and colours and leaves the table entry to the caller.
// The state st supplies the logical palette for DIB_PAL_COLORS and may be null. A null bits leaves
// the pixels uncopied, which is how CreateDIBSection uses it.
std::shared_ptr<UgBitmap> UgDibBitmap(const BITMAPINFO* info, const void* bits, UINT usage,
                                      const UgState* st) {
  if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) ||
      (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const ULONG format = FormatOfBpp(h.biBitCount);
  const bool bitfields = h.biCompression == BI_BITFIELDS &&
                         (h.biBitCount == 16 || h.biBitCount == 32);
  // A negative height marks a DIB stored top row first. The surface gets the positive height, and
  // the sign is passed on as the top_down flag.
  const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (!format || h.biWidth <= 0 || height <= 0 || h.biPlanes != 1 ||
      (h.biCompression != BI_RGB && !bitfields)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = UgNewBitmap(h.biWidth, height, format, h.biHeight < 0);
  if (!b) return nullptr;
  // The table is found through biSize and not through a fixed 40 bytes, so a longer header is
  // stepped over correctly.
  const BYTE* table = reinterpret_cast<const BYTE*>(info) + h.biSize;
  if (h.biBitCount <= 8) {
    size_t n = size_t(1) << h.biBitCount;
    // The table may be shorter than the depth allows, and entries that are not given stay black.
    // At 4 bits with biClrUsed 2, n is 16 and given is 2, so colours 2 to 15 are black.
    // UgDibTableBytes cuts the count at n, which keeps the loop inside the vector.
    size_t given = UgDibTableBytes(h, usage) / (usage == DIB_PAL_COLORS ? 2 : 4);
    std::vector<ULONG> colors(n, 0);
    for (size_t i = 0; i < given; ++i) {
      if (usage == DIB_PAL_COLORS) {
        WORD idx;
        std::memcpy(&idx, table + 2 * i, 2);
        const UgPalette* pal = st ? st->palette.get() : nullptr;
        if (pal && idx < pal->entries.size()) {
          const PALETTEENTRY& e = pal->entries[idx];
          colors[i] = RGB(e.peRed, e.peGreen, e.peBlue);
        } else {
          // With no logical palette, or an index beyond its end, the index is spread over a grey
          // ramp. At 4 bits index 5 becomes 5 * 255 / 15 = 85.
          BYTE g = BYTE(idx * 255 / (n - 1 ? n - 1 : 1));
          colors[i] = RGB(g, g, g);
        }
      } else {
        const BYTE* q = table + 4 * i;  // blue, green, red, reserved
        colors[i] = RGB(q[2], q[1], q[0]);
      }
    }
    b->palette = EngCreatePalette(PAL_INDEXED, ULONG(n), colors.data(), 0, 0, 0);
    // Dropping b here frees the surface through its destructor, so a failed palette leaves nothing
    // behind.
    if (!b->palette) return nullptr;
  } else if (bitfields) {
    DWORD m[3];
    std::memcpy(m, table, 12);
    b->palette = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, m[0], m[1], m[2]);
    if (!b->palette) return nullptr;
  }
  // The caller must provide cjBits readable bytes in the row order the header states. One copy is
  // enough because the surface was created with the same depth and row direction.
  if (bits) std::memcpy(b->so->pvBits, bits, b->so->cjBits);
  b->header = h;
  // The stored header describes the plain 40-byte form, whatever longer form was passed in.
  // GetObjectW hands it out as dsBmih for DIB sections.
  b->header.biSize = sizeof(BITMAPINFOHEADER);
  b->header.biSizeImage = b->so->cjBits;
  return b;
}

// For text without rotation, drawn and upright are the same engine font, and the comparison keeps
// it from being deleted twice.
UgFont::~UgFont() {
  if (drawn && drawn != upright) VxpEngDeleteFont(drawn);
  if (upright) VxpEngDeleteFont(upright);
}

}  // namespace vxp

using namespace vxp;

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

// Sets the last error and gives the empty value of the wanted type, a null handle or 0, so that a
// refusal fits in one return statement.
template <class T>
T Refuse(DWORD err) {
  SetLastError(err);
  return T{};
}

// The object is filled before the lock is taken, so the lock covers little more than the table
// insert.
HPEN NewPen(const LOGPEN& lp, DWORD ext_style) {
  auto p = std::make_shared<UgPen>();
  p->lp = lp;
  p->ext_style = ext_style;
  Hold hold(UgLock());
  return static_cast<HPEN>(UgInsert(p));
}

}  // namespace

VXP_API HPEN CreatePen(int style, int width, COLORREF color) {
  return Guarded<HPEN>(nullptr, [&]() -> HPEN {
    if ((UINT(style) & PS_STYLE_MASK) > PS_INSIDEFRAME)
      return Refuse<HPEN>(ERROR_INVALID_PARAMETER);
    // A negative width becomes 0, and the flag bits above the style are dropped. Because ext_style
    // gets the same masked value, GetObjectType reports this pen as OBJ_PEN.
    LOGPEN lp{UINT(style) & PS_STYLE_MASK, POINT{width < 0 ? 0 : width, 0}, color & 0xFFFFFF};
    return NewPen(lp, UINT(style) & PS_STYLE_MASK);
  });
}

VXP_API HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) return Refuse<HPEN>(ERROR_INVALID_PARAMETER);
  return CreatePen(int(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

VXP_API HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD style_count,
                          const DWORD* style_lengths) {
  (void)style_count, (void)style_lengths;  // user styles are drawn solid
  return Guarded<HPEN>(nullptr, [&]() -> HPEN {
    // The width limit exists because LOGPEN stores it in a signed LONG.
    if (!brush || (style & PS_STYLE_MASK) > PS_INSIDEFRAME || width > 0x7FFFFFFF)
      return Refuse<HPEN>(ERROR_INVALID_PARAMETER);
    LOGPEN lp{style & PS_STYLE_MASK, POINT{LONG(width), 0}, brush->lbColor & 0xFFFFFF};
    // The full style goes into ext_style, including the type, end cap and join bits that lp does
    // not hold. GetObjectType looks at these bits to answer OBJ_EXTPEN.
    return NewPen(lp, style);
  });
}

// The other brush creation functions end here, so the checks on style and hatch are made in one
// place. The brush gets its handle after the switch, so a refused one leaves no entry in the
// table.
VXP_API HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return Refuse<HBRUSH>(ERROR_INVALID_PARAMETER);
  return Guarded<HBRUSH>(nullptr, [&]() -> HBRUSH {
    auto b = std::make_shared<UgBrush>();
    b->lb = *brush;
    b->lb.lbColor &= 0xFFFFFF;
    Hold hold(UgLock());
    switch (brush->lbStyle) {
      case BS_SOLID:
      case BS_NULL:
        // The field has no meaning for these styles. Clearing it keeps whatever the caller left
        // there out of later GetObjectW answers.
        b->lb.lbHatch = 0;
        break;
      case BS_HATCHED:
        if (brush->lbHatch >= HS_DDI_MAX) return Refuse<HBRUSH>(ERROR_INVALID_PARAMETER);
        break;
      case BS_PATTERN: {
        // For a pattern, lbHatch carries a bitmap handle. The lock taken above covers both this
        // lookup and the copying of the rows.
        auto src = UgGet<UgBitmap>(reinterpret_cast<void*>(brush->lbHatch), kUgBitmap);
        if (!src) return Refuse<HBRUSH>(ERROR_INVALID_HANDLE);
        // The brush keeps its own copy: the caller may delete the bitmap at once.
        const LONG w = src->so->sizlBitmap.cx, h = src->so->sizlBitmap.cy;
        auto copy = UgNewBitmap(w, h, src->Format(), true);
        if (!copy) return nullptr;
        std::vector<ULONG> row(static_cast<size_t>(w));
        for (LONG y = 0; y < h; ++y) {
          // Rows travel as plain pixel values, so the source may be stored in either row direction
          // while the copy is top-down.
          EngGetRow(src->so, 0, y, w, row.data());
          EngSetRow(copy->so, 0, y, w, row.data());
        }
        if (EngPaletteFrom(src->palette)) {
          EngPalette* p = EngPaletteFrom(src->palette);
          // The pixels were copied as values and not as colours, so the copy needs an equal
          // palette of its own to show the same colours. It cannot share the source's, which is
          // deleted together with that bitmap.
          copy->palette = EngCreatePalette(p->mode, ULONG(p->colors.size()), p->colors.data(),
                                           p->masks[0], p->masks[1], p->masks[2]);
        }
        // The copy has no entry in the handle table. It belongs to the brush and is freed when the
        // last reference to it goes.
        b->pattern = copy;
        break;
      }
      default:
        return Refuse<HBRUSH>(ERROR_INVALID_PARAMETER);
    }
    return static_cast<HBRUSH>(UgInsert(b));
  });
}

VXP_API HBRUSH CreateSolidBrush(COLORREF color) {
  LOGBRUSH lb{BS_SOLID, color, 0};
  return CreateBrushIndirect(&lb);
}

VXP_API HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  // A negative hatch is turned into HS_DDI_MAX, the first value CreateBrushIndirect refuses.
  LOGBRUSH lb{BS_HATCHED, color, ULONG_PTR(hatch < 0 ? HS_DDI_MAX : hatch)};
  return CreateBrushIndirect(&lb);
}

VXP_API HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  LOGBRUSH lb{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(bitmap)};
  return CreateBrushIndirect(&lb);
}

// Nothing is looked up or loaded here: UgFontObj picks the face and realises the font on first
// use. A face name that is not installed therefore still gives a valid handle.
VXP_API HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (!font) return Refuse<HFONT>(ERROR_INVALID_PARAMETER);
  return Guarded<HFONT>(nullptr, [&]() -> HFONT {
    auto f = std::make_shared<UgFont>();
    f->lf = *font;
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;  // a face name without its terminator is cut
    Hold hold(UgLock());
    return static_cast<HFONT>(UgInsert(f));
  });
}

VXP_API HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight,
                          DWORD italic, DWORD underline, DWORD strike_out, DWORD char_set,
                          DWORD out_precision, DWORD clip_precision, DWORD quality,
                          DWORD pitch_and_family, LPCWSTR face) {
  LOGFONTW lf{};
  lf.lfHeight = height, lf.lfWidth = width, lf.lfEscapement = escapement;
  lf.lfOrientation = orientation, lf.lfWeight = weight;
  lf.lfItalic = BYTE(italic), lf.lfUnderline = BYTE(underline), lf.lfStrikeOut = BYTE(strike_out);
  lf.lfCharSet = BYTE(char_set), lf.lfOutPrecision = BYTE(out_precision);
  lf.lfClipPrecision = BYTE(clip_precision), lf.lfQuality = BYTE(quality);
  lf.lfPitchAndFamily = BYTE(pitch_and_family);
  // The structure starts zeroed and at most 31 characters are copied, so the name is terminated. A
  // null face leaves it empty, and the choice then falls to character set and family.
  for (size_t i = 0; face && face[i] && i + 1 < LF_FACESIZE; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

VXP_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel,
                             const void* bits) {
  return Guarded<HBITMAP>(nullptr, [&]() -> HBITMAP {
    ULONG format = FormatOfBpp(bits_per_pixel);
    if (width < 0 || height < 0 || planes != 1 || !format)
      return Refuse<HBITMAP>(ERROR_INVALID_PARAMETER);
    // An empty size gives a 1 x 1 monochrome bitmap instead of a failure. The caller's bits are
    // dropped because they do not describe that pixel.
    if (width == 0 || height == 0) width = height = 1, format = BMF_1BPP, bits = nullptr;
    Hold hold(UgLock());
    auto b = UgNewBitmap(width, height, format, true);
    if (!b) return nullptr;
    if (bits) {
      // Rows of the caller are padded to 2 bytes, the surface's to 4.
      const LONG src_row = RowBytes(width, bits_per_pixel, 16);
      for (LONG y = 0; y < height; ++y)
        std::memcpy(EngRow(b->so, y), static_cast<const BYTE*>(bits) + size_t(y) * src_row,
                    size_t(src_row));
    }
    return static_cast<HBITMAP>(UgInsert(b));
  });
}

VXP_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  return Guarded<HBITMAP>(nullptr, [&]() -> HBITMAP {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    if (!d) return nullptr;
    if (width < 0 || height < 0) return Refuse<HBITMAP>(ERROR_INVALID_PARAMETER);
    if (width == 0 || height == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
    const UgBitmap* cur = d->st.bitmap.get();
    // The depth comes from the bitmap now selected in the context. A new memory context holds the
    // monochrome default, so asking with that context gives a monochrome bitmap. Without a bitmap,
    // 32 bits are used.
    ULONG format = cur ? cur->Format() : BMF_32BPP;
    auto b = UgNewBitmap(width, height, format, true);
    if (!b) return nullptr;
    // Without the palette the new bitmap would read the same pixel values as other colours. It
    // gets a copy, since each bitmap deletes its own.
    if (cur && EngPaletteFrom(cur->palette)) {
      EngPalette* p = EngPaletteFrom(cur->palette);
      b->palette = EngCreatePalette(p->mode, ULONG(p->colors.size()), p->colors.data(),
                                    p->masks[0], p->masks[1], p->masks[2]);
    }
    return static_cast<HBITMAP>(UgInsert(b));
  });
}

VXP_API HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                 HANDLE section, DWORD offset) {
  (void)offset;
  return Guarded<HBITMAP>(nullptr, [&]() -> HBITMAP {
    // Pixels kept in a caller's file mapping are not supported: the memory comes from the engine
    // surface.
    if (section) return Refuse<HBITMAP>(ERROR_INVALID_PARAMETER);
    Hold hold(UgLock());
    auto d = dc ? UgDCOf(dc) : nullptr;
    auto b = UgDibBitmap(info, nullptr, usage, d ? &d->st : nullptr);
    if (!b) return nullptr;
    // This mark makes GetObjectW report the pixel address and the full DIBSECTION record.
    b->dib = true;
    // The caller writes straight into the surface through this pointer, which stays valid as long
    // as the bitmap exists.
    if (bits) *bits = b->so->pvBits;
    return static_cast<HBITMAP>(UgInsert(b));
  });
}

// The result has the depth of the context, not of the DIB: header gives the size, while info
// describes the pixels to convert. The conversion is done by drawing the DIB into the new bitmap
// through a temporary memory context.
VXP_API HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init,
                               const void* bits, const BITMAPINFO* info, UINT usage) {
  return Guarded<HBITMAP>(nullptr, [&]() -> HBITMAP {
    if (!header) return Refuse<HBITMAP>(ERROR_INVALID_PARAMETER);
    LONG w = header->biWidth, h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    HBITMAP out = CreateCompatibleBitmap(dc, w, h);
    // Without CBM_INIT, or without pixels, the bitmap is returned as created.
    if (!out || !(init & CBM_INIT) || !bits) return out;
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP old = mem ? SelectObject(mem, out) : nullptr;
    int rows = old ? SetDIBitsToDevice(mem, 0, 0, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), bits,
                                       info, usage)
                   : 0;
    // The old bitmap goes back first, so that out is no longer in use when it is returned or
    // deleted below.
    if (old) SelectObject(mem, old);
    if (mem) DeleteDC(mem);
    if (!rows) {
      // The error is read before DeleteObject runs, so the cleanup cannot replace the cause of the
      // failure. If none was recorded, a general one is reported.
      DWORD err = GetLastError();
      DeleteObject(out);
      return Refuse<HBITMAP>(err ? err : ERROR_INVALID_PARAMETER);
    }
    return out;
  });
}

VXP_API HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  return Guarded<HBITMAP>(nullptr, [&]() -> HBITMAP {
    HRSRC res = FindResourceW(instance, name, RT_BITMAP);
    if (!res) return nullptr;
    HGLOBAL data = LoadResource(instance, res);
    const BYTE* p = static_cast<const BYTE*>(LockResource(data));
    size_t n = SizeofResource(instance, res);
    if (!p) return nullptr;
    // A whole .bmp file carries a 14-byte file header before the packed DIB.
    if (n >= sizeof(BITMAPFILEHEADER) && p[0] == 'B' && p[1] == 'M') {
      p += sizeof(BITMAPFILEHEADER);
      n -= sizeof(BITMAPFILEHEADER);
    }
    BITMAPINFOHEADER h;
    if (n < sizeof h) return Refuse<HBITMAP>(ERROR_INVALID_DATA);
    // The header is copied out because the resource data need not be aligned for the structure.
    std::memcpy(&h, p, sizeof h);
    const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const ULONG bpp = h.biBitCount;
    // The limits of 65536 keep the later sums small: at 32 bits a row is at most 262144 bytes, and
    // the whole image size still fits a 64-bit size_t.
    if (h.biSize < sizeof h || h.biSize > n || h.biWidth <= 0 || h.biWidth > 0x10000 ||
        height <= 0 || height > 0x10000 || !FormatOfBpp(bpp) || h.biPlanes != 1 ||
        (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS))
      return Refuse<HBITMAP>(ERROR_INVALID_DATA);
    // Every byte the header promises must be in the resource.
    const size_t table = UgDibTableBytes(h, DIB_RGB_COLORS);
    // A 10 x 10 image of 24 bits has rows of 32 bytes, so 320 bytes of pixels. With a 40-byte
    // header and no table, the resource must hold at least 360 bytes.
    const size_t image = size_t(RowBytes(h.biWidth, bpp, 32)) * size_t(height);
    if (size_t(h.biSize) + table + image > n) return Refuse<HBITMAP>(ERROR_INVALID_DATA);
    // The header and table are rebuilt side by side in the plain 40-byte form. A longer header in
    // the resource loses its extra fields, and its colour table moves up behind the first 40
    // bytes.
    std::vector<BYTE> packed(sizeof(BITMAPINFOHEADER) + table);
    std::memcpy(packed.data(), &h, sizeof h);
    reinterpret_cast<BITMAPINFOHEADER*>(packed.data())->biSize = sizeof(BITMAPINFOHEADER);
    std::memcpy(packed.data() + sizeof h, p + h.biSize, table);
    // The display context sets the depth of the result, so the loaded bitmap matches the screen
    // and not the resource.
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    HBITMAP out = CreateDIBitmap(screen, &h, CBM_INIT, p + h.biSize + table,
                                 reinterpret_cast<const BITMAPINFO*>(packed.data()),
                                 DIB_RGB_COLORS);
    if (screen) DeleteDC(screen);
    return out;
  });
}

VXP_API HPALETTE CreatePalette(const LOGPALETTE* palette) {
  return Guarded<HPALETTE>(nullptr, [&]() -> HPALETTE {
    if (!palette || palette->palNumEntries == 0) return Refuse<HPALETTE>(ERROR_INVALID_PARAMETER);
    auto p = std::make_shared<UgPalette>();
    // The entries are copied, so the caller may free its LOGPALETTE at once.
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    Hold hold(UgLock());
    return static_cast<HPALETTE>(UgInsert(p));
  });
}

VXP_API HGDIOBJ GetStockObject(int index) {
  return Guarded<HGDIOBJ>(nullptr, [&]() -> HGDIOBJ {
    Hold hold(UgLock());
    // An index without a stock object passes through as null, because UgHandleOf answers null for
    // a null object.
    return static_cast<HGDIOBJ>(UgHandleOf(UgStock(index).get()));
  });
}

VXP_API DWORD GetObjectType(HGDIOBJ object) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    Hold hold(UgLock());
    auto o = UgLookup(object, 0);
    if (!o) return Refuse<DWORD>(ERROR_INVALID_HANDLE);
    switch (o->kind) {
      // A bit above the style mask marks a pen from ExtCreatePen.
      case kUgPen: return static_cast<UgPen*>(o.get())->ext_style & ~PS_STYLE_MASK ? OBJ_EXTPEN
                                                                                     : OBJ_PEN;
      case kUgBrush: return OBJ_BRUSH;
      case kUgFont: return OBJ_FONT;
      case kUgBitmap: return OBJ_BITMAP;
      case kUgRegion: return OBJ_REGION;
      case kUgPalette: return OBJ_PAL;
      case kUgDC: return static_cast<UgDC*>(o.get())->memory ? OBJ_MEMDC : OBJ_DC;
    }
    return 0;
  });
}

VXP_API int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
  return Guarded<int>(0, [&]() -> int {
    Hold hold(UgLock());
    auto o = UgLookup(object, 0);
    if (!o) return Refuse<int>(ERROR_INVALID_HANDLE);
    if (size < 0) return Refuse<int>(ERROR_INVALID_PARAMETER);
    // With a null buffer the answer is the size needed. Otherwise at most size bytes are copied
    // and that number is returned, so a short buffer gets the beginning of the record.
    auto give = [&](const void* rec, int n) -> int {
      if (!buffer) return n;
      int k = std::min(size, n);
      std::memcpy(buffer, rec, size_t(k));
      return k;
    };
    switch (o->kind) {
      case kUgPen: return give(&static_cast<UgPen*>(o.get())->lp, sizeof(LOGPEN));
      case kUgBrush: {
        LOGBRUSH lb = static_cast<UgBrush*>(o.get())->lb;
        return give(&lb, sizeof lb);
      }
      case kUgFont: return give(&static_cast<UgFont*>(o.get())->lf, sizeof(LOGFONTW));
      case kUgPalette: {
        // A palette reports just its entry count. The count came from a WORD field in
        // CreatePalette, so it fits.
        WORD n = WORD(static_cast<UgPalette*>(o.get())->entries.size());
        return give(&n, sizeof n);
      }
      case kUgBitmap: {
        auto* b = static_cast<UgBitmap*>(o.get());
        DIBSECTION ds{};
        ds.dsBm.bmWidth = b->so->sizlBitmap.cx;
        ds.dsBm.bmHeight = b->so->sizlBitmap.cy;
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = WORD(b->Bpp());
        if (b->dib) {
          ds.dsBm.bmWidthBytes = RowBytes(ds.dsBm.bmWidth, b->Bpp(), 32);
          ds.dsBm.bmBits = b->so->pvBits;
          ds.dsBmih = b->header;
          EngPalette* p = EngPaletteFrom(b->palette);
          if (p && p->mode == PAL_BITFIELDS) std::memcpy(ds.dsBitfields, p->masks, 12);
          // The long record is given only if the buffer holds all of it. A smaller buffer, or a
          // null one, is answered with the BITMAP part below, which suits callers that know just
          // that structure.
          if (buffer && size >= int(sizeof(DIBSECTION))) return give(&ds, sizeof ds);
        } else {
          ds.dsBm.bmWidthBytes = RowBytes(ds.dsBm.bmWidth, b->Bpp(), 16);
        }
        return give(&ds.dsBm, sizeof(BITMAP));
      }
      default: return Refuse<int>(ERROR_INVALID_HANDLE);
    }
  });
}

VXP_API BOOL DeleteObject(HGDIOBJ object) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // Locals are destroyed in reverse order, so the lock is released first and then this
    // reference. The object's destructor, with its engine calls, thus runs outside the lock unless
    // a caller further up still holds it.
    std::shared_ptr<UgObj> doomed;  // dies after the lock is let go
    Hold hold(UgLock());
    auto o = UgLookup(object, 0);
    // Contexts share the table but are not deleted through this function.
    if (!o || o->kind == kUgDC) return Fail(ERROR_INVALID_HANDLE);
    if (o->stock) return TRUE;
    if (o->selected) return FALSE;  // in use by a context: it stays
    doomed = o;
    UgRemove(object);
    return TRUE;
  });
}

VXP_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  return Guarded<HGDIOBJ>(nullptr, [&]() -> HGDIOBJ {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    if (!d) return nullptr;
    auto o = UgLookup(object, 0);
    if (!o) return Refuse<HGDIOBJ>(ERROR_INVALID_HANDLE);
    UgState& st = d->st;
    switch (o->kind) {
      case kUgPen: {
        // The old handle is read before UgHold replaces the reference. The other cases keep the
        // same order.
        HGDIOBJ old = static_cast<HGDIOBJ>(UgHandleOf(st.pen.get()));
        UgHold(st.pen, std::static_pointer_cast<UgPen>(o));
        return old;
      }
      case kUgBrush: {
        HGDIOBJ old = static_cast<HGDIOBJ>(UgHandleOf(st.brush.get()));
        UgHold(st.brush, std::static_pointer_cast<UgBrush>(o));
        return old;
      }
      case kUgFont: {
        HGDIOBJ old = static_cast<HGDIOBJ>(UgHandleOf(st.font.get()));
        UgHold(st.font, std::static_pointer_cast<UgFont>(o));
        return old;
      }
      case kUgBitmap: {
        auto b = std::static_pointer_cast<UgBitmap>(o);
        if (!d->memory) return Refuse<HGDIOBJ>(ERROR_INVALID_PARAMETER);
        // Selecting the bitmap that is already there changes nothing. This test must come before
        // the next one, which would refuse the bitmap as being in use.
        if (b == st.bitmap) return object;
        // A bitmap lives in one memory context at a time (the shared default excepted).
        if (b->selected && !b->stock) return Refuse<HGDIOBJ>(ERROR_INVALID_PARAMETER);
        HGDIOBJ old = static_cast<HGDIOBJ>(UgHandleOf(st.bitmap.get()));
        UgHold(st.bitmap, b);
        return old;
      }
      case kUgRegion:
        // For a region the answer is the code SelectClipRgn returns and not a handle to an earlier
        // region.
        return reinterpret_cast<HGDIOBJ>(
            static_cast<LONG_PTR>(SelectClipRgn(dc, static_cast<HRGN>(object))));
      default:
        return Refuse<HGDIOBJ>(ERROR_INVALID_PARAMETER);
    }
  });
}

VXP_API HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background) {
  (void)background;
  return Guarded<HPALETTE>(nullptr, [&]() -> HPALETTE {
    Hold hold(UgLock());
    auto d = UgDCOf(dc);
    if (!d) return nullptr;
    auto p = UgGet<UgPalette>(palette, kUgPalette);
    if (!p) return Refuse<HPALETTE>(ERROR_INVALID_HANDLE);
    HPALETTE old = static_cast<HPALETTE>(UgHandleOf(d->st.palette.get()));
    // A context without a palette of its own reports the stock palette, so the caller has a handle
    // it can select back later.
    if (!old) old = static_cast<HPALETTE>(UgHandleOf(UgStock(DEFAULT_PALETTE).get()));
    UgHold(d->st.palette, p);
    return old;
  });
}

VXP_API UINT RealizePalette(HDC dc) {
  return Guarded<UINT>(GDI_ERROR, [&]() -> UINT {
    Hold hold(UgLock());
    return UgDCOf(dc) ? 0 : GDI_ERROR;  // a true-colour display maps no entries
  });
}
