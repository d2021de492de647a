// Composing pictures: placement by the bitmap table, the key-colour mask, the page, target or
// themed background under transparent pixels, canvas pictures with adjusted colours, and the
// off-screen batch copied to the screen in one step. Never trusts a packed DIB's sizes before
// checking them against the resource's length.
#include <cstring>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_page_tables.h"
#include "common/items/itm_store.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_picture_internal.h"
#include "ui64/pages/pg_pictures.h"
#include "vxp/commctrl.h"
#include "vxp/user.h"

namespace {

// With one of these flags set, DrawPlaced cuts no key: the picture meets a copy of the target
// through the raster operation FinalRop picks.
constexpr uint32_t kNoKeyMask = kPgDrawOpaque | kPgDrawPaint | kPgDrawAnd | kPgDrawMergePaint;
constexpr int kTabPanePart = 9;
constexpr int kThemedComctlVersion = 600;
constexpr int kMaxTableColors = 256;
constexpr uint32_t kInfoHeaderBytes = 40;
// Three DWORD colour masks that follow a 40-byte header under BI_BITFIELDS; longer headers hold
// the masks within themselves.
constexpr uint32_t kBitfieldMaskBytes = 12;

// A packed DIB of a resource, checked: the table and the bits lie inside the resource.
struct PackedDib {
  BITMAPINFOHEADER header;
  RGBQUAD table[kMaxTableColors];
  int colors;            // entries of the table (bit counts of 8 or fewer)
  // Points into the resource data and is not a copy, so it is good just as long as that data stays
  // loaded.
  const BYTE* bits;
  int width;
  int height;            // rows, positive
  // Taken from the sign of biHeight. The header keeps the signed height, while the height field
  // holds the positive row count.
  bool topDown;
};

// The header with a table of 256 entries, as SetDIBitsToDevice reads it.
struct DibInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colors[kMaxTableColors];
};

// Walks the resource in order: header, colour table or masks, then pixels, checking each length
// before it is used. On false the record may be untouched or half filled, so callers must not read
// it.
bool ReadPackedDib(const BYTE* data, DWORD size, PackedDib* dib) {
  if (!data || size < kInfoHeaderBytes) return false;
  std::memset(dib, 0, sizeof *dib);
  std::memcpy(&dib->header, data, sizeof dib->header);
  const BITMAPINFOHEADER& h = dib->header;
  if (h.biSize < kInfoHeaderBytes || h.biSize > size || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biPlanes != 1) {
    return false;
  }
  const uint32_t bit_count = h.biBitCount;
  if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 16 &&
      bit_count != 24 && bit_count != 32) {
    return false;
  }
  // Counts the bytes before the pixels in 64 bits, so adding a large header size and table cannot
  // wrap round.
  uint64_t offset = h.biSize;
  if (bit_count <= 8) {
    const uint32_t full = 1u << bit_count;
    // A biClrUsed of 0 stands for the full table, 16 entries at 4 bits. A count above the full one
    // is refused, which keeps the copy below within the 256 entries of the table.
    const uint32_t used = h.biClrUsed ? h.biClrUsed : full;
    if (used > full) return false;
    if (offset + 4ull * used > size) return false;
    dib->colors = static_cast<int>(used);
    std::memcpy(dib->table, data + offset, 4ull * used);
    offset += 4ull * used;
  } else if (h.biCompression == BI_BITFIELDS && h.biSize == kInfoHeaderBytes) {
    offset += kBitfieldMaskBytes;
  }
  // Widened before the sign is turned, because the lowest 32-bit height has no positive
  // counterpart in 32 bits.
  const int64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
  // DIB rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
  // 4 units, so 16 bytes instead of 15.
  const uint64_t row = ((static_cast<uint64_t>(h.biWidth) * bit_count + 31) / 32) * 4;
  // The length of run-length coded pixels does not follow from width and height, so the header's
  // own figure is taken for them.
  const uint64_t need = h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS
                            ? row * static_cast<uint64_t>(height)
                            : h.biSizeImage;
  // The offset is tested first; otherwise the unsigned size - offset could wrap to a huge number
  // and let the second test pass.
  if (offset > size || need > size - offset) return false;
  dib->bits = data + offset;
  dib->width = h.biWidth;
  dib->height = static_cast<int>(height);
  dib->topDown = h.biHeight < 0;
  return true;
}

// A resource that was not found needs no test here, since ReadPackedDib refuses null data.
bool ReadResourceDib(DriverContext* ctx, uint32_t bitmap_id, PackedDib* dib) {
  DWORD size = 0;
  const BYTE* data = PgLoadBitmapResource(ctx, bitmap_id, &size);
  return ReadPackedDib(data, size, dib);
}

// The two types order their bytes differently: RGBQUAD starts with blue, COLORREF with red in the
// low byte. Going through these helpers keeps red and blue from being swapped.
COLORREF ColorOf(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }
RGBQUAD QuadOf(COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; }

// Writes the DIB's pixels through the given colour table at (x, y).
void WriteDib(HDC dc, int x, int y, const PackedDib& dib, const RGBQUAD* table) {
  DibInfo info{};
  info.header = dib.header;
  // The table follows a 40-byte header directly in DibInfo, so a longer biSize from the resource
  // would make GDI look for the colours in the wrong place.
  info.header.biSize = kInfoHeaderBytes;
  info.header.biClrUsed = static_cast<DWORD>(dib.colors);
  std::memcpy(info.colors, table, sizeof(RGBQUAD) * static_cast<size_t>(dib.colors));
  SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(dib.width), static_cast<DWORD>(dib.height), 0,
                    0, 0, static_cast<UINT>(dib.height), dib.bits,
                    reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS);
}

// The transparent colour: 4-bit pictures use their bottom-left pixel, all others 0x3300CC.
COLORREF KeyOf(const PackedDib& dib, HDC picture_dc) {
  if (dib.header.biBitCount != 4) return kPgKeyColor;
  // Run-length coded bits cannot be indexed by row, so the pixel is read from the decoded bitmap,
  // which must be selected in picture_dc.
  if (dib.header.biCompression != BI_RGB) return GetPixel(picture_dc, 0, dib.height - 1);
  const uint64_t row = ((static_cast<uint64_t>(dib.width) * 4 + 31) / 32) * 4;
  // A bottom-up DIB stores its bottom row first, so its corner is byte 0. A top-down one ends with
  // it: 5 pixels wide and 3 rows high gives 4-byte rows and byte 8.
  const BYTE first = dib.bits[dib.topDown ? row * static_cast<uint64_t>(dib.height - 1) : 0];
  // The high half of the byte is the left pixel: 0xC3 gives index 12.
  const int index = first >> 4;
  return index < dib.colors ? ColorOf(dib.table[index]) : kPgKeyColor;
}

// A table in which the key becomes key_to and every other colour other_to.
void KeyTable(const PackedDib& dib, COLORREF key, COLORREF key_to, COLORREF other_to,
              RGBQUAD* table) {
  // Matching goes by colour and not by index, so several entries that hold the key colour all
  // become transparent.
  for (int i = 0; i < dib.colors; ++i)
    table[i] = QuadOf(ColorOf(dib.table[i]) == key ? key_to : other_to);
}

// Puts back the palette PgUseDisplayPalette replaced and deletes the one it made.
void RestorePalette(HDC dc, uintptr_t previous) {
  // Zero means no palette was put in, as on a true-colour display, so there is nothing to undo.
  if (!previous) return;
  // SelectPalette hands back the palette it replaces, here the one made for the picture. It is
  // deleted after it has left the DC.
  HPALETTE made = SelectPalette(dc, reinterpret_cast<HPALETTE>(previous), FALSE);
  if (made) DeleteObject(made);
}

// Passes the table through the adjustment words into the display palette, realises it in the
// picture's DC and writes the adjusted pixels over the picture. The palette replaced.
uintptr_t WriteAdjusted(DriverContext* ctx, HDC picture_dc, const PackedDib& dib, int grey) {
  RGBQUAD table[kMaxTableColors] = {};
  for (int i = 0; i < dib.colors; ++i) {
    const COLORREF adjusted = PgAdjustColor(ctx, ColorOf(dib.table[i]), grey);
    table[i] = QuadOf(adjusted);
    // Stores the entry in the kept palette when the display needs one. Entries past this picture's
    // colours keep what earlier pictures stored there.
    PgUseDisplayPalette(picture_dc, i, adjusted);
  }
  // Index -1 builds a palette from the stored entries, so it has to follow the loop: CreatePalette
  // takes the entries as they are at that moment.
  const uintptr_t previous = PgUseDisplayPalette(picture_dc, -1, 0);
  // The picture fills its own bitmap: its pixels go to (0, 0) whatever the anchor.
  WriteDib(picture_dc, 0, 0, dib, table);
  return previous;
}

// Turns the point where the picture is anchored into its top-left corner. A picture 31 wide
// centred at x = 100 starts at 100 - 15 = 85. Without a flag for an axis the point already is the
// left or top edge, and right and bottom win over centre and middle.
void AnchorByFlags(uint32_t flags, int width, int height, int* x, int* y) {
  if (flags & kPgDrawAnchorRight) {
    *x -= width;
  } else if (flags & kPgDrawAnchorCentreX) {
    *x -= width / 2;
  }
  if (flags & kPgDrawAnchorBottom) {
    *y -= height;
  } else if (flags & kPgDrawAnchorMiddleY) {
    *y -= height / 2;
  }
}

// While a batch is open all drawing goes to its DC (made by the first picture, holding a copy
// of the target), with the rectangle at (0, 0). Null when the batch DC cannot be made.
HDC DrawingTarget(WorkBlock* work, HDC target, RECT* rect) {
  if (!work->pictureBatchOpen) return target;
  const int width = rect->right - rect->left;
  const int height = rect->bottom - rect->top;
  // The first picture's rectangle fixes the size of the batch bitmap; later pictures draw into the
  // same one.
  if (!work->pictureBatchDc) {
    if (width <= 0 || height <= 0) return nullptr;
    HDC batch = CreateCompatibleDC(target);
    HBITMAP bitmap = batch ? CreateCompatibleBitmap(target, width, height) : nullptr;
    // The bitmap is also null when the DC could not be made, hence the separate test before
    // deleting the DC.
    if (!bitmap) {
      if (batch) DeleteDC(batch);
      return nullptr;
    }
    // Kept so that FreeBatchDc can select it back and get the batch bitmap out of the DC before
    // deleting it.
    work->pictureOldBitmap = SelectObject(batch, bitmap);
    // Starts from what the target shows, so places the pictures leave uncovered come back
    // unchanged when the batch is copied out.
    BitBlt(batch, 0, 0, width, height, target, rect->left, rect->top, SRCCOPY);
    work->pictureBatchDc = batch;
  }
  *rect = RECT{0, 0, width, height};
  return static_cast<HDC>(work->pictureBatchDc);
}

using WorkArea = PgWorkArea;

// The page's tab pane of the theme drawn into pane, when the theme applies to this picture.
bool DrawThemedPane(DriverContext* ctx, PageDesc* page, ControlDesc* control, HDC like,
                    int width, int height, int no_theme, WorkArea* pane) {
  if (no_theme || !page || !page->window || page->modal != 0) return false;
  PgThemeLibrary library{};
  if (!PgOpenThemeLibrary(&library)) return false;
  bool drawn = false;
  const PgThemeApi& api = library.api;
  // Entry points may be missing from the library. Both are tested before a theme is opened, so the
  // draw call further down needs no test of its own.
  HANDLE theme = api.drawThemeBackground && api.openThemeData
                     ? api.openThemeData(page->window, u"Tab")
                     : nullptr;
  if (theme) {
    // The pane is used just when the picture background equals the system button face; a page with
    // another background colour gets the plain fill in DrawPlaced. Make stands last, so no bitmap
    // is created when another condition fails.
    if (api.isThemeActive && api.isThemeActive() == 1 &&
        PgGetComctlVersion() >= kThemedComctlVersion &&
        GetSysColor(COLOR_BTNFACE) == ctx->work->pictureBackground &&
        pane->Make(like, width, height)) {
      RECT area{};
      GetClientRect(page->window, &area);
      // With a wParam of 0 the message turns the tab control's window rectangle into the display
      // area inside its tabs.
      SendMessageW(page->window, TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&area));
      RECT clip{0, 0, width, height};
      if (control && control->window) {
        // Moves the pane's rectangle into the control's coordinates, so the texture behind the
        // picture lines up with the page around it. For a control at (20, 30) in the page, the
        // pane's origin shifts by (-20, -30).
        MapWindowPoints(page->window, control->window, reinterpret_cast<POINT*>(&area), 2);
        GetClientRect(control->window, &clip);
      }
      api.drawThemeBackground(theme, pane->dc, kTabPanePart, 0, &area, &clip);
      drawn = true;
    }
    // Closed whether or not anything was drawn, and before the library that supplies the function
    // is released.
    if (api.closeThemeData) api.closeThemeData(theme);
  }
  PgCloseThemeLibrary(&library);
  return drawn;
}

void FillColor(HDC dc, int width, int height, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  if (!brush) return;
  RECT all{0, 0, width, height};
  FillRect(dc, &all, brush);
  DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
}

// SRCPAINT, the default, is an OR. For keyed pictures it relies on DrawPlaced having made the key
// black in the picture and the opaque places black in the work area.
DWORD FinalRop(uint32_t flags) {
  if (flags & kPgDrawOpaque) return SRCCOPY;
  if (flags & kPgDrawAnd) return SRCAND;
  if (flags & kPgDrawMergePaint) return MERGEPAINT;
  return SRCPAINT;
}

// Owns its bitmap from the moment the field is set, so each early return of the drawing functions
// releases it through the destructor.
struct Picture {
  HBITMAP bitmap = nullptr;
  uint32_t id = 0;       // a resource picture
  bool file = false;     // a bitmap file
  HDC dc = nullptr;
  HBITMAP previous = nullptr;
  int width = 0;
  int height = 0;

  // Reads the size from the bitmap itself, so it also holds for files and named bitmaps, which
  // have no resource header to ask. False when nothing was loaded or no DC could be made.
  bool Select(HDC like) {
    if (!bitmap) return false;
    dc = CreateCompatibleDC(like);
    if (!dc) return false;
    previous = SelectObject(dc, bitmap);
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    width = info.bmWidth;
    height = info.bmHeight;
    return true;
  }
  ~Picture() {
    // The order matters: GDI does not delete a bitmap that is still selected in a DC.
    if (dc && previous) SelectObject(dc, previous);
    if (dc) DeleteDC(dc);
    if (bitmap) DeleteObject(bitmap);
  }
};

void DrawCanvas(DriverContext* ctx, HDC target, const RECT& rect, Picture* picture, int grey) {
  if (picture->file) {
    // A file is fitted to the rectangle and leaves the canvas size alone, unlike the resource
    // pictures below.
    StretchBlt(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               picture->dc, 0, 0, picture->width, picture->height, SRCCOPY);
    return;
  }
  PackedDib dib;
  uintptr_t picture_palette = 0;
  bool adjusted = false;
  // Adjustment works on the colour table, so pictures deeper than 8 bits are copied as loaded. The
  // order of the tests keeps dib from being read before it is filled.
  if (picture->id && ReadResourceDib(ctx, picture->id, &dib) && dib.header.biBitCount <= 8) {
    picture_palette = WriteAdjusted(ctx, picture->dc, dib, grey);
    adjusted = true;
  }
  const uintptr_t target_palette = PgUseDisplayPalette(target, -1, 0);
  WorkBlock* work = ctx->work;
  // Records the size for the rest of the batch: DrawPlaced then works in canvas coordinates, and
  // PgEndPictureBatch scales the canvas to its destination.
  work->pictureCanvas = 1;
  work->pictureCanvasWidth = picture->width;
  work->pictureCanvasHeight = picture->height;
  BitBlt(target, 0, 0, picture->width, picture->height, picture->dc, 0, 0, SRCCOPY);
  RestorePalette(target, target_palette);
  if (adjusted) RestorePalette(picture->dc, picture_palette);
}

void DrawPlaced(DriverContext* ctx, PageDesc* page, ControlDesc* control, HDC target,
                const RECT& rect, int x, int y, Picture* picture, uint32_t flags,
                int no_theme) {
  WorkBlock* work = ctx->work;
  int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;
  // Once a canvas picture has been drawn, its size replaces that of the rectangle, so later
  // pictures can reach the whole canvas.
  if (work->pictureCanvas) {
    width = work->pictureCanvasWidth;
    height = work->pictureCanvasHeight;
  }
  AnchorByFlags(flags, picture->width, picture->height, &x, &y);
  WorkArea area;
  if (!area.Make(target, width, height)) return;
  if (picture->file || (flags & kNoKeyMask)) {
    BitBlt(area.dc, 0, 0, width, height, target, rect.left, rect.top, SRCCOPY);
  } else {
    PatBlt(area.dc, 0, 0, width, height, BLACKNESS);
    PackedDib dib;
    // Deeper pictures have no key: drawn over black.
    if (picture->id && ReadResourceDib(ctx, picture->id, &dib) && dib.header.biBitCount <= 8) {
      const COLORREF key = KeyOf(dib, picture->dc);
      RGBQUAD table[kMaxTableColors] = {};
      // The mask: transparent pixels black, opaque ones white. The work area around the picture is
      // black already.
      KeyTable(dib, key, RGB(0, 0, 0), RGB(255, 255, 255), table);
      WriteDib(area.dc, x, y, dib, table);
      // ANDing with the mask blackens the key pixels in the picture itself and leaves the others
      // as they are, so the final OR adds nothing where the picture is transparent.
      BitBlt(picture->dc, 0, 0, picture->width, picture->height, area.dc, x, y, SRCAND);
      WorkArea pane;
      if (flags & kPgDrawOverTarget) {
        // Inverted, the mask is white at key pixels and around the picture, black under opaque
        // ones. A key pixel becomes 0xFFFFFF AND target, OR 0, which is the target; an opaque one
        // becomes 0 OR picture, which is the picture.
        PatBlt(area.dc, 0, 0, width, height, DSTINVERT);
        BitBlt(area.dc, 0, 0, width, height, target, rect.left, rect.top, SRCAND);
      } else if (DrawThemedPane(ctx, page, control, target, width, height, no_theme, &pane)) {
        PatBlt(area.dc, 0, 0, width, height, DSTINVERT);
        BitBlt(area.dc, 0, 0, width, height, pane.dc, 0, 0, SRCAND);
      } else {
        const COLORREF background = work->pictureBackground;
        // A single colour needs no inverted mask: the fill covers the surroundings, and the second
        // table writes the background at key pixels and black under opaque ones.
        FillColor(area.dc, width, height, background);
        KeyTable(dib, key, background, RGB(0, 0, 0), table);
        WriteDib(area.dc, x, y, dib, table);
      }
    }
  }
  BitBlt(area.dc, x, y, picture->width, picture->height, picture->dc, 0, 0, FinalRop(flags));
  // The target receives the finished result in one copy, so the black and masked stages in between
  // do not show on it.
  BitBlt(target, rect.left, rect.top, width, height, area.dc, 0, 0, SRCCOPY);
}

// A picture reference is 0 for the handed-over bitmap, 1 to 0xFFFF for a resource, and above that
// a pointer to text; Windows keeps the lowest 64 KB of addresses free of valid pointers.
bool IsResourceId(PgPictureRef picture) { return picture >= 1 && picture <= 0xFFFF; }

}  // namespace

// Works out the area and the anchor point, then leaves the drawing to one of the two element
// functions. Returns 1 once a DC was obtained, even if the picture could not be loaded.
int PgPlacePicture(DriverContext* ctx, PageDesc* page, ControlDesc* control, HWND window,
                   const RECT* rect, PgPictureRef picture, uint32_t flags, int no_theme) {
  if (!ctx || !ctx->work) return 0;
  WorkBlock* work = ctx->work;
  RECT area{};
  // The window wins when both are given. A bare rectangle centres the picture in addition to the
  // flags passed in.
  if (window) {
    GetClientRect(window, &area);
  } else if (rect) {
    area = *rect;
    flags |= kPgDrawCentred;
  } else {
    return 0;
  }
  // Put back at the end, so a change made to it while drawing does not outlast this call.
  const uint32_t background = work->pictureBackground;
  int x = 0, y = 0;
  if (IsResourceId(picture)) {
    if (const BitmapInfoEntry* row = ItmFindBitmapInfo(static_cast<uint32_t>(picture))) {
      x += row->xOffset;
      y += row->yOffset;
      // The row can add the canvas flag or an anchor, so it must be merged before the flags are
      // tested below.
      flags |= row->placement;
    }
    if (flags & kPgDrawCanvas) {
      // Loaded just to measure it and deleted at once; the drawing function loads its own copy. If
      // loading fails, the area stays that of the window or rectangle.
      if (HBITMAP loaded = PgLoadBitmapById(ctx, static_cast<uint32_t>(picture))) {
        BITMAP info{};
        GetObjectW(loaded, sizeof info, &info);
        area = RECT{0, 0, info.bmWidth, info.bmHeight};
        DeleteObject(loaded);
      }
    }
  }
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  // Adds the area's share of the placement; AnchorByFlags later takes off the picture's share. For
  // an area 200 wide, an offset of 3 and a centred picture 40 wide: 3 + 100 = 103, then 103 - 20 =
  // 83.
  if (flags & kPgDrawAnchorRight) {
    x += width;
  } else if (flags & kPgDrawAnchorCentreX) {
    x += width / 2;
  }
  if (flags & kPgDrawAnchorBottom) {
    y += height;
  } else if (flags & kPgDrawAnchorMiddleY) {
    y += height / 2;
  }
  HDC dc = UiGetClipDC(ctx, window);
  if (!dc) return 0;
  // The seventh word, beyond the six adjustment values, is a one-time switch to the alternative
  // drawing. It is cleared before use, so the next picture is drawn the normal way.
  if (work->pictureAdjust[6]) {
    work->pictureAdjust[6] = 0;
    if (IsResourceId(picture)) {
      PgDrawBitmapElementAlt(ctx, dc, &area, x, y, static_cast<uint32_t>(picture), flags);
    }
  } else {
    PgDrawBitmapElement(ctx, page, control, dc, &area, x, y, picture, flags, no_theme);
  }
  UiReleaseClipDC(ctx, window, dc);
  work->pictureBackground = background;
  return 1;
}

void PgDrawBitmapElement(DriverContext* ctx, PageDesc* page, ControlDesc* control, HDC target,
                         const RECT* rect, int anchor_x, int anchor_y, PgPictureRef picture,
                         uint32_t flags, int no_theme) {
  if (!ctx || !ctx->work || !target || !rect) return;
  WorkBlock* work = ctx->work;
  // A monochrome printer shows its colour pictures in grey.
  const int grey = ItmGetShownValue(ctx, kItmId_vdmMachineTypeColor, nullptr) == 0 ? 1 : 0;
  // Worked on as a copy, because DrawingTarget moves the rectangle to (0, 0) during a batch and
  // the caller's must stay as it is.
  RECT area = *rect;
  HDC dc = DrawingTarget(work, target, &area);
  if (!dc) return;

  Picture source;
  if (picture == 0) {
    // Ownership passes to source, which deletes the bitmap at the end. The field is cleared so
    // that the same handle is not drawn or deleted a second time.
    source.bitmap = static_cast<HBITMAP>(work->pictureHandedBitmap);
    work->pictureHandedBitmap = nullptr;
    anchor_x = area.right / 2;
    anchor_y = area.bottom / 2;
    flags |= kPgDrawCentred;
  } else if (IsResourceId(picture)) {
    source.id = static_cast<uint32_t>(picture);
    source.bitmap = PgLoadBitmapById(ctx, source.id);
  } else {
    const WCHAR* text = reinterpret_cast<const WCHAR*>(picture);
    // A colon as second character marks a path with a drive letter; other text names an
    // alternative bitmap. Testing text[0] first keeps an empty string from being read past its
    // end.
    if (text[0] && text[1] == u':') {
      source.bitmap = PgLoadDibFile(text, nullptr, nullptr);  // the size is read from it below
      source.file = true;
    } else {
      source.bitmap = PgLoadAltBitmapByName(ctx, text);
    }
  }
  if (!source.Select(dc)) return;
  if (flags & kPgDrawCanvas) {
    DrawCanvas(ctx, dc, area, &source, grey);
  } else {
    DrawPlaced(ctx, page, control, dc, area, anchor_x, anchor_y, &source, flags, no_theme);
  }
}

void PgDrawBitmapElementAlt(DriverContext* ctx, HDC target, const RECT* rect, int anchor_x,
                            int anchor_y, uint32_t bitmap_id, uint32_t flags) {
  if (!ctx || !ctx->work || !target || !rect) return;
  Picture source;
  source.id = bitmap_id;
  source.bitmap = PgLoadBitmapById(ctx, bitmap_id);
  // Tested before DrawingTarget, so a picture that is not drawn does not create the batch DC or
  // fix its size.
  if (!source.bitmap || flags == 0) return;
  WorkBlock* work = ctx->work;
  const int grey = ItmGetShownValue(ctx, kItmId_vdmMachineTypeColor, nullptr) == 0 ? 1 : 0;
  RECT area = *rect;
  HDC dc = DrawingTarget(work, target, &area);
  if (!dc || !source.Select(dc)) return;
  // Each picture drawn this way sets the canvas to its own size, with or without the canvas flag.
  work->pictureCanvas = 1;
  work->pictureCanvasWidth = source.width;
  work->pictureCanvasHeight = source.height;
  area.right = area.left + source.width;
  area.bottom = area.top + source.height;
  // The anchor names where the picture's placement point goes, as for placed pictures.
  AnchorByFlags(flags, source.width, source.height, &anchor_x, &anchor_y);
  WorkArea work_area;
  if (!work_area.Make(dc, source.width, source.height)) return;
  PatBlt(work_area.dc, 0, 0, source.width, source.height, BLACKNESS);
  PackedDib dib;
  uintptr_t picture_palette = 0;
  bool adjusted = false;
  if (ReadResourceDib(ctx, bitmap_id, &dib) && dib.header.biBitCount <= 8) {
    // Adjust first: cutting the key out afterwards keeps the cut.
    if (flags & kPgDrawCanvas) {
      picture_palette = WriteAdjusted(ctx, source.dc, dib, grey);
      adjusted = true;
    }
    RGBQUAD table[kMaxTableColors] = {};
    KeyTable(dib, KeyOf(dib, source.dc), RGB(0, 0, 0), RGB(255, 255, 255), table);
    WriteDib(work_area.dc, anchor_x, anchor_y, dib, table);
    BitBlt(source.dc, 0, 0, source.width, source.height, work_area.dc, anchor_x, anchor_y,
           SRCAND);
  }
  // Same mask arithmetic as over the target in DrawPlaced. For a picture with no readable table of
  // 8 bits or fewer, the area is still black here and turns all white, so the target is kept whole
  // and the picture is ORed onto it.
  PatBlt(work_area.dc, 0, 0, source.width, source.height, DSTINVERT);
  BitBlt(work_area.dc, 0, 0, source.width, source.height, dc, area.left, area.top, SRCAND);
  BitBlt(work_area.dc, anchor_x, anchor_y, source.width, source.height, source.dc, 0, 0,
         SRCPAINT);
  BitBlt(dc, area.left, area.top, source.width, source.height, work_area.dc, 0, 0, SRCCOPY);
  // Waits until the last copy from source.dc is done, since the adjusted pixels were drawn with
  // that palette.
  if (adjusted) RestorePalette(source.dc, picture_palette);
}

namespace {

// The batch's memory DC and bitmap given back; the bitmap the DC held before is selected back.
void FreeBatchDc(WorkBlock* work) {
  if (HDC batch = static_cast<HDC>(work->pictureBatchDc)) {
    // Selecting the old bitmap back returns the batch's own, which can then be deleted.
    HGDIOBJ bitmap = SelectObject(batch, static_cast<HGDIOBJ>(work->pictureOldBitmap));
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(batch);
  }
  // With both fields null a repeated call does nothing, and the next batch makes a new DC.
  work->pictureBatchDc = nullptr;
  work->pictureOldBitmap = nullptr;
}

}  // namespace

void PgBeginPictureBatch(DriverContext* ctx) {
  if (!ctx || !ctx->work) return;
  WorkBlock* work = ctx->work;
  // A batch left open by an earlier paint would otherwise keep its DC for ever.
  FreeBatchDc(work);
  // No DC is made yet: DrawingTarget creates it with the first picture, whose rectangle gives the
  // size. The canvas fields are reset so that a size from an earlier batch does not steer
  // DrawPlaced.
  work->pictureBatchOpen = 1;
  work->pictureCanvas = 0;
  work->pictureCanvasWidth = 0;
  work->pictureCanvasHeight = 0;
}

void PgEndPictureBatch(DriverContext* ctx, HWND window, const RECT* rect) {
  if (!ctx || !ctx->work || (!window && !rect)) return;
  WorkBlock* work = ctx->work;
  if (!work->pictureBatchOpen) return;
  work->pictureBatchOpen = 0;
  RECT area{};
  // Here the rectangle wins over the window, the reverse of PgPlacePicture.
  if (rect) {
    area = *rect;
  } else {
    GetClientRect(window, &area);
  }
  HDC batch = static_cast<HDC>(work->pictureBatchDc);
  // Null when no picture got as far as making the DC; then the screen is left as it is.
  if (batch) {
    if (HDC dc = UiGetClipDC(ctx, window)) {
      const int width = area.right - area.left;
      const int height = area.bottom - area.top;
      // Canvas pictures were drawn at their own size and are scaled here in one go: a 300 by 200
      // canvas shrinks to a 150 by 100 area together with all that was placed on it.
      if (work->pictureCanvas) {
        StretchBlt(dc, area.left, area.top, width, height, batch, 0, 0,
                   work->pictureCanvasWidth, work->pictureCanvasHeight, SRCCOPY);
      } else {
        BitBlt(dc, area.left, area.top, width, height, batch, 0, 0, SRCCOPY);
      }
      UiReleaseClipDC(ctx, window, dc);
    }
  }
  // Cleared so that a picture drawn outside a batch goes by its own rectangle. The DC is freed
  // below even when no screen DC was obtained.
  work->pictureCanvas = 0;
  FreeBatchDc(work);
}
