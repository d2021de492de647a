// The graphics engine's services to a printer driver: palettes, surfaces, blits, paths and the
// engine objects (clip, brush, path, transform, colour translation), plus the stand-in's own
// calls (Vxp*) with which the drawing host and the tests play the engine's part: building clip
// regions, brushes, transforms and translations, injecting allocation failures and writing a
// surface as PNG. Bitmap formats, ROP blits, conversions and halftoning are the engine's own
// code; paths and areas are rasterised through Cairo.
#pragma once

#include "vxp/gdi.h"

// ---- Engine services ----
VXP_API void EngGetCurrentCodePage(USHORT* oem_code_page, USHORT* ansi_code_page);
// Converts UTF-16 text to the machine's ANSI code page; writes at most max_bytes, never a NUL.
VXP_API void EngUnicodeToMultiByteN(LPSTR multi_byte, ULONG max_bytes, ULONG* bytes_written,
                                    PWSTR unicode, ULONG unicode_bytes);
// Local time from the machine's clock (its fixed clock when machine.ini sets one).
VXP_API void EngQueryLocalTime(ENG_TIME_FIELDS* time_fields);

// ---- Palettes ----
// PAL_INDEXED: colors[count] as 0x00BBGGRR; PAL_BITFIELDS: the three masks; PAL_RGB and
// PAL_BGR: no array. Null with ERROR_INVALID_PARAMETER or ERROR_NOT_ENOUGH_MEMORY.
VXP_API HPALETTE EngCreatePalette(ULONG mode, ULONG count, ULONG* colors, FLONG red, FLONG green,
                                  FLONG blue);
VXP_API BOOL EngDeletePalette(HPALETTE palette);

// ---- Surfaces ----
// An engine bitmap: stride in bytes (0: rows rounded up to 4 bytes), BMF_TOPDOWN for top-down
// rows, bits of the caller's (kept, not freed) or null for memory the engine owns.
VXP_API HBITMAP EngCreateBitmap(SIZEL size, LONG stride, ULONG format, FLONG flags, PVOID bits);
// A surface the driver manages: it has no bits; the engine routes drawing to its hooks.
VXP_API HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL size, ULONG format_compat);
VXP_API BOOL EngMarkBandingSurface(HSURF surface);
VXP_API BOOL EngAssociateSurface(HSURF surface, HDEV dev, FLONG hooks);
// Locks are counted; the SURFOBJ stays valid until the last unlock of a deleted surface.
VXP_API SURFOBJ* EngLockSurface(HSURF surface);
VXP_API void EngUnlockSurface(SURFOBJ* surface);
VXP_API BOOL EngDeleteSurface(HSURF surface);
// Fills the rectangle (cut to the surface) with a colour in the surface's format.
VXP_API BOOL EngEraseSurface(SURFOBJ* surface, RECTL* rect, ULONG color);

// ---- Blits ----
VXP_API BOOL EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                       XLATEOBJ* xlate, RECTL* target_rect, POINTL* source_point,
                       POINTL* mask_point, BRUSHOBJ* brush, POINTL* brush_origin, ROP4 rop4);
VXP_API BOOL EngCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                         RECTL* target_rect, POINTL* source_point);
// A reversed rectangle (right < left or bottom < top) mirrors. COLORONCOLOR picks the nearest
// pixel; HALFTONE averages the source area and dithers on an indexed target.
VXP_API BOOL EngStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                           XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* halftone_origin,
                           RECTL* target_rect, RECTL* source_rect, POINTL* mask_point, ULONG mode);

// ---- Paths ----
VXP_API PATHOBJ* EngCreatePath();
VXP_API void EngDeletePath(PATHOBJ* path);
VXP_API BOOL PATHOBJ_bMoveTo(PATHOBJ* path, POINTFIX point);
VXP_API BOOL PATHOBJ_bPolyLineTo(PATHOBJ* path, POINTFIX* points, ULONG count);
// count is a multiple of 3: two control points and the end point per curve.
VXP_API BOOL PATHOBJ_bPolyBezierTo(PATHOBJ* path, POINTFIX* points, ULONG count);
VXP_API BOOL PATHOBJ_bCloseFigure(PATHOBJ* path);
VXP_API void PATHOBJ_vEnumStart(PATHOBJ* path);
// One record per run of lines or of Beziers of a subpath; FALSE with the last record.
VXP_API BOOL PATHOBJ_bEnum(PATHOBJ* path, PATHDATA* data);
VXP_API void PATHOBJ_vGetBounds(PATHOBJ* path, RECTFX* bounds);

VXP_API BOOL EngStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                           BRUSHOBJ* brush, POINTL* brush_origin, LINEATTRS* line, MIX mix);
VXP_API BOOL EngFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                         POINTL* brush_origin, MIX mix, FLONG options);
VXP_API BOOL EngStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                                  XFORMOBJ* xform, BRUSHOBJ* stroke_brush, LINEATTRS* line,
                                  BRUSHOBJ* fill_brush, POINTL* brush_origin, MIX fill_mix,
                                  FLONG options);

// ---- Clip objects ----
// A trivial clip (the whole surface); EngDeleteClip frees it.
VXP_API CLIPOBJ* EngCreateClip();
VXP_API void EngDeleteClip(CLIPOBJ* clip);
VXP_API ULONG CLIPOBJ_cEnumStart(CLIPOBJ* clip, BOOL all, ULONG type, ULONG direction,
                                 ULONG limit);
// Fills an ENUMRECTS of size bytes; FALSE when this call gave the last rectangles.
VXP_API BOOL CLIPOBJ_bEnum(CLIPOBJ* clip, ULONG size, ULONG* enum_rects);
// The region as a path of rectangles, to be freed with EngDeletePath.
VXP_API PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* clip);

// ---- Brush objects ----
VXP_API PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* brush, ULONG size);
// The realisation; asks the brush's realiser for one when there is none yet.
VXP_API PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* brush);
// The RGB colour (0x00BBGGRR) of a solid brush, 0xFFFFFFFF for a pattern brush.
VXP_API ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* brush);

// ---- Transform objects ----
VXP_API ULONG XFORMOBJ_iGetXform(XFORMOBJ* xform, XFORML* out);
VXP_API BOOL XFORMOBJ_bApplyXform(XFORMOBJ* xform, ULONG mode, ULONG count, PVOID in, PVOID out);

// ---- Colour translation ----
VXP_API ULONG XLATEOBJ_iXlate(XLATEOBJ* xlate, ULONG color);
VXP_API ULONG* XLATEOBJ_piVector(XLATEOBJ* xlate);
// Copies up to count colours of the source or target palette (XO_SRCPALETTE, XO_DESTPALETTE);
// with colors null returns the palette's size.
VXP_API ULONG XLATEOBJ_cGetPalette(XLATEOBJ* xlate, ULONG which, ULONG count, ULONG* colors);

// ---- The stand-in's own calls: the engine's side made callable ----
// A translation from colours of the source palette to the target palette; either null means
// the surfaces' colours are already the same (XO_TRIVIAL).
VXP_API XLATEOBJ* VxpEngCreateXlate(HPALETTE source, HPALETTE target);
VXP_API void VxpEngDeleteXlate(XLATEOBJ* xlate);

// Sets a clip to the union of the rectangles (empty ones ignored): none gives DC_TRIVIAL, one
// DC_RECT, more a DC_COMPLEX region of non-overlapping bands. Each call gives a new iUniq.
VXP_API BOOL VxpEngSetClipRects(CLIPOBJ* clip, ULONG count, const RECTL* rects);
// Sets a clip to the pixels a path covers in the fill mode (FP_*): a DC_COMPLEX region.
VXP_API BOOL VxpEngSetClipPath(CLIPOBJ* clip, PATHOBJ* path, FLONG mode);

// A brush whose realisation a driver may ask for (BRUSHOBJ_pvGetRbrush calls realize).
using VXP_REALIZE_BRUSH = BOOL (*)(BRUSHOBJ* brush, void* context);
// A solid brush: color in the target's format, rgb its 0x00BBGGRR colour.
VXP_API BRUSHOBJ* VxpEngCreateSolidBrush(ULONG color, ULONG rgb);
// A pattern brush: the pattern (kept by the caller) is tiled from the brush origin; xlate maps
// its colours to the target's format (null: the same format).
VXP_API BRUSHOBJ* VxpEngCreatePatternBrush(SURFOBJ* pattern, XLATEOBJ* xlate);
VXP_API void VxpEngSetBrushRealizer(BRUSHOBJ* brush, VXP_REALIZE_BRUSH realize, void* context);
VXP_API void VxpEngDeleteBrush(BRUSHOBJ* brush);

VXP_API XFORMOBJ* VxpEngCreateXform(const XFORML* matrix);
VXP_API void VxpEngDeleteXform(XFORMOBJ* xform);

// Allocation-failure injection for the driver's failure paths: of the next calls of the kinds
// named, the first `skip` succeed and the following `count` fail with ERROR_NOT_ENOUGH_MEMORY.
// kinds 0 stops the injection.
#define VXP_ENG_FAIL_BITMAP 0x01u      // EngCreateBitmap
#define VXP_ENG_FAIL_DEVSURF 0x02u     // EngCreateDeviceSurface
#define VXP_ENG_FAIL_PALETTE 0x04u     // EngCreatePalette
#define VXP_ENG_FAIL_PATH 0x08u        // EngCreatePath, CLIPOBJ_ppoGetPath
#define VXP_ENG_FAIL_RBRUSH 0x10u      // BRUSHOBJ_pvAllocRbrush
VXP_API void VxpEngInjectFailure(ULONG kinds, ULONG skip, ULONG count);

// What EngAssociateSurface and EngMarkBandingSurface recorded for a surface: the drawing host
// routes calls by it. Any output may be null; FALSE with ERROR_INVALID_HANDLE for a dead handle.
VXP_API BOOL VxpEngGetSurfaceHooks(HSURF surface, HDEV* dev, FLONG* hooks, BOOL* banding);

// Writes a bitmap surface as an RGB PNG file (a Linux path): palette gives the colours of the
// pixels (null: indexed formats as an even grey ramp, 16 bits as 5-5-5, 24 and 32 bits as BGR).
VXP_API BOOL VxpEngWriteSurfacePng(SURFOBJ* surface, HPALETTE palette, const char* linux_path);
// The RGB colour (0x00BBGGRR) of one pixel read as VxpEngWriteSurfacePng reads it.
VXP_API ULONG VxpEngGetPixelRgb(SURFOBJ* surface, HPALETTE palette, LONG x, LONG y);
