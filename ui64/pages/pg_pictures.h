// The picture composer: bitmaps found by id in the two UI resource modules (by the id range
// table), in bitmap files or handed over, placed by the bitmap table, laid over the page with
// a transparent key colour, colour-adjusted through a display palette, and collected in an
// off-screen batch copied to the screen in one step (pg_picture_compose.cpp); the resource and
// theme look-ups (pg_picture_resources.cpp); colour adjustment and the display palette
// (pg_picture_color.cpp); the pictures of a model feature (pg_feature_picture.cpp). Bitmap
// files are read in pages/common/pg_bitmap_file.cpp. User-interface build only.
#pragma once

#include <cstdint>

#include "vxp/gdi.h"
#include "vxp/gdi_user.h"
#include "vxp/types.h"

struct DriverContext;
struct PageDesc;
struct ControlDesc;

// Drawing flags (the low ones also come from the bitmap table's placement).
constexpr uint32_t kPgDrawOverTarget = 0x0001;   // transparent pixels show the target
constexpr uint32_t kPgDrawCanvas = 0x0002;       // drawn at its own size; the batch's canvas
constexpr uint32_t kPgDrawOpaque = 0x0004;       // SRCCOPY, no transparency
constexpr uint32_t kPgDrawAnchorCentreX = 0x0010;
constexpr uint32_t kPgDrawAnchorRight = 0x0020;
constexpr uint32_t kPgDrawAnchorMiddleY = 0x0040;
constexpr uint32_t kPgDrawAnchorBottom = 0x0080;
constexpr uint32_t kPgDrawCentred = 0x0050;
constexpr uint32_t kPgDrawPaint = 0x1000;        // no key mask: SRCPAINT over a copy
constexpr uint32_t kPgDrawAnd = 0x2000;          // no key mask: SRCAND over a copy
constexpr uint32_t kPgDrawMergePaint = 0x4000;   // no key mask: MERGEPAINT over a copy

// The transparent key colour of pictures deeper than 4 bits (red 0xCC, green 0, blue 0x33).
constexpr COLORREF kPgKeyColor = 0x3300CC;
// The neutral value of the six picture adjustment words.
constexpr int32_t kPgAdjustNeutral = 50;

// Picture reference: 0 the handed-over bitmap, 1-0xFFFF a resource bitmap id, otherwise a
// pointer to wide text (a bitmap file path when its second character is ':', else the name of
// a bitmap of the second resource module).
using PgPictureRef = uintptr_t;

// One row of the id range table: which resource module holds the bitmaps of the range.
struct PgBitmapRange {
  int32_t firstId;              // 0 ends the table
  int32_t lastId;
  int32_t module;               // 0 the UI resource module, 1 the second (picture) module
};
constexpr int kPgBitmapRangeRows = 12;
const PgBitmapRange* PgGetBitmapRangeTable();
// The module of the first range that holds the id and whose module is loaded; null if none.
HMODULE PgFindBitmapModule(DriverContext* ctx, uint32_t bitmap_id);

// Draws a picture of the bitmap table into the window's client area or, without a window, into
// rect of the current drawing target (centred). 1 when drawn, 0 when no DC was available.
int PgPlacePicture(DriverContext* ctx, PageDesc* page, ControlDesc* control, HWND window,
                   const RECT* rect, PgPictureRef picture, uint32_t flags, int no_theme);
// Draws one picture at the anchor point (relative to rect's top-left corner); the core routine.
void PgDrawBitmapElement(DriverContext* ctx, PageDesc* page, ControlDesc* control, HDC target,
                         const RECT* rect, int anchor_x, int anchor_y, PgPictureRef picture,
                         uint32_t flags, int no_theme);
// The colour-adjusting canvas form of a resource picture.
void PgDrawBitmapElementAlt(DriverContext* ctx, HDC target, const RECT* rect, int anchor_x,
                            int anchor_y, uint32_t bitmap_id, uint32_t flags);
// Opens a batch: later pictures are drawn off screen until PgEndPictureBatch copies (or, with a
// canvas, stretches) them to the window's client area or to rect.
void PgBeginPictureBatch(DriverContext* ctx);
void PgEndPictureBatch(DriverContext* ctx, HWND window, const RECT* rect);
// The pictures of the control's model feature: one per option drawn, layered, with the colour
// adjustment of the settings. Without dc into the control's window, else into dc and rect.
void PgDrawFeaturePicture(DriverContext* ctx, PageDesc* page, ControlDesc* control, HDC dc,
                          const RECT* rect);

// The colour after the six adjustment words (brightness, contrast, saturation, red, green,
// blue; 50 neutral); with grey set, its luma on all three channels.
COLORREF PgAdjustColor(DriverContext* ctx, COLORREF color, int grey);
// Without dc: 1 when the display needs a palette, else 0. With dc and index -1: selects and
// realises the kept palette, answering the palette selected before. With index 0-255: sets
// that entry, answering 0. Always 0 on a display without palette.
uintptr_t PgUseDisplayPalette(HDC dc, int index, COLORREF color);
// major x 100 + minor of the common controls library; 0 when it or its version is missing.
int PgGetComctlVersion();

HBITMAP PgLoadBitmapById(DriverContext* ctx, uint32_t bitmap_id);
// The packed DIB of the bitmap (info header, colour table, bits) and its size in bytes; null
// when the id has no module or the module no such bitmap.
const BYTE* PgLoadBitmapResource(DriverContext* ctx, uint32_t bitmap_id, DWORD* size);
HBITMAP PgLoadAltBitmapByName(DriverContext* ctx, const WCHAR* name);
void PgDrawIcon(DriverContext* ctx, HDC dc, int x, int y, uint32_t icon_id);
void PgDrawIconInWindow(DriverContext* ctx, HWND window, uint32_t icon_id);
