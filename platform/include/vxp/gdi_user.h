// User-mode drawing calls of the platform: device contexts (memory, display, window), the
// drawing objects (pens, brushes, fonts, bitmaps, regions, palettes), shapes, paths, blits,
// text, and the system colours and metrics. A thin layer over the graphics engine: a bitmap
// is an engine surface (HBITMAP is the engine's surface handle), drawing goes through the
// engine's blits, path fills and text. Handles of this layer are numbers checked against its
// own table, so a stale or forged handle is refused, never dereferenced. Coordinates are
// MM_TEXT: one logical unit is one pixel.
#pragma once

#include "vxp/font.h"
#include "vxp/gdi.h"

// ---- Types ----
// The handle types are spelled as vxp/user.h spells them (the window records carry them), so
// that either header may come first. A pen, brush, font or region handle is an HGDIOBJ;
// bitmaps (the engine's surface handles) and palettes have overloads below.
struct VxpGdiObjTag;
struct VxpIconTag;
using COLORREF = DWORD;  // 0x00BBGGRR
using LPCOLORREF = COLORREF*;
using LPINT = int*;
using HGDIOBJ = VxpGdiObjTag*;
using HPEN = VxpGdiObjTag*;
using HBRUSH = VxpGdiObjTag*;
using HFONT = VxpGdiObjTag*;
using HRGN = VxpGdiObjTag*;
using HICON = VxpIconTag*;

#define RGB(r, g, b)                                                            \
  (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                         (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>((c) & 0xFF))
#define GetGValue(c) (static_cast<BYTE>(((c) >> 8) & 0xFF))
#define GetBValue(c) (static_cast<BYTE>(((c) >> 16) & 0xFF))
#define CLR_INVALID 0xFFFFFFFFu
#define GDI_ERROR 0xFFFFFFFFu
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(-1)))

// ---- Records ----
struct LOGPEN {
  UINT lopnStyle;      // 0: PS_*
  POINT lopnWidth;     // 4: x is the width
  COLORREF lopnColor;  // 12
};
VXP_CHECK_SIZE(LOGPEN, 16);
VXP_CHECK_OFFSET(LOGPEN, lopnColor, 12);

struct LOGBRUSH {
  UINT lbStyle;       // 0: BS_*
  COLORREF lbColor;   // 4
  ULONG_PTR lbHatch;  // 8: HS_* for BS_HATCHED, the HBITMAP for BS_PATTERN
};
VXP_CHECK_SIZE(LOGBRUSH, 16);
VXP_CHECK_OFFSET(LOGBRUSH, lbHatch, 8);

struct BITMAP {
  LONG bmType;        // 0: always 0
  LONG bmWidth;       // 4
  LONG bmHeight;      // 8
  LONG bmWidthBytes;  // 12: bytes of a row, a multiple of 2
  WORD bmPlanes;      // 16
  WORD bmBitsPixel;   // 18
  LPVOID bmBits;      // 24: the bits of a DIB section, else null
};
VXP_CHECK_SIZE(BITMAP, 32);
VXP_CHECK_OFFSET(BITMAP, bmPlanes, 16);
VXP_CHECK_OFFSET(BITMAP, bmBits, 24);

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
VXP_CHECK_SIZE(RGBQUAD, 4);

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;  // 0
  RGBQUAD bmiColors[1];        // 40: the colour table (or the three masks of BI_BITFIELDS)
};
VXP_CHECK_SIZE(BITMAPINFO, 44);
VXP_CHECK_OFFSET(BITMAPINFO, bmiColors, 40);

struct DIBSECTION {
  BITMAP dsBm;                    // 0
  BITMAPINFOHEADER dsBmih;        // 32
  DWORD dsBitfields[3];           // 72
  HANDLE dshSection;              // 88
  DWORD dsOffset;                 // 96
};
VXP_CHECK_SIZE(DIBSECTION, 104);
VXP_CHECK_OFFSET(DIBSECTION, dsBmih, 32);
VXP_CHECK_OFFSET(DIBSECTION, dsBitfields, 72);
VXP_CHECK_OFFSET(DIBSECTION, dshSection, 88);
VXP_CHECK_OFFSET(DIBSECTION, dsOffset, 96);

struct TEXTMETRICW {
  LONG tmHeight;            // 0
  LONG tmAscent;            // 4
  LONG tmDescent;           // 8
  LONG tmInternalLeading;   // 12
  LONG tmExternalLeading;   // 16
  LONG tmAveCharWidth;      // 20
  LONG tmMaxCharWidth;      // 24
  LONG tmWeight;            // 28
  LONG tmOverhang;          // 32
  LONG tmDigitizedAspectX;  // 36
  LONG tmDigitizedAspectY;  // 40
  WCHAR tmFirstChar;        // 44
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;        // 50
  BYTE tmItalic;            // 52
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;    // 55: TMPF_* in the low bits, FF_* in the high
  BYTE tmCharSet;           // 56
};
VXP_CHECK_SIZE(TEXTMETRICW, 60);
VXP_CHECK_OFFSET(TEXTMETRICW, tmFirstChar, 44);
VXP_CHECK_OFFSET(TEXTMETRICW, tmItalic, 52);
VXP_CHECK_OFFSET(TEXTMETRICW, tmCharSet, 56);

struct NEWTEXTMETRICW {
  LONG tmHeight;            // 0: the text metrics' fields, as in TEXTMETRICW
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;        // 44
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;            // 52
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;           // 56
  DWORD ntmFlags;           // 60: NTM_*
  UINT ntmSizeEM;           // 64
  UINT ntmCellHeight;       // 68
  UINT ntmAvgWidth;         // 72
};
VXP_CHECK_SIZE(NEWTEXTMETRICW, 76);
VXP_CHECK_OFFSET(NEWTEXTMETRICW, tmFirstChar, 44);
VXP_CHECK_OFFSET(NEWTEXTMETRICW, tmItalic, 52);
VXP_CHECK_OFFSET(NEWTEXTMETRICW, tmCharSet, 56);
VXP_CHECK_OFFSET(NEWTEXTMETRICW, ntmFlags, 60);

struct NEWTEXTMETRICEXW {
  NEWTEXTMETRICW ntmTm;     // 0
  FONTSIGNATURE ntmFontSig;  // 76
};
VXP_CHECK_SIZE(NEWTEXTMETRICEXW, 100);
VXP_CHECK_OFFSET(NEWTEXTMETRICEXW, ntmFontSig, 76);

#define LF_FULLFACESIZE 64
struct ENUMLOGFONTW {
  LOGFONTW elfLogFont;                 // 0
  WCHAR elfFullName[LF_FULLFACESIZE];  // 92
  WCHAR elfStyle[LF_FACESIZE];         // 220
};
VXP_CHECK_SIZE(ENUMLOGFONTW, 284);
VXP_CHECK_OFFSET(ENUMLOGFONTW, elfStyle, 220);

struct ENUMLOGFONTEXW {
  LOGFONTW elfLogFont;                 // 0
  WCHAR elfFullName[LF_FULLFACESIZE];  // 92
  WCHAR elfStyle[LF_FACESIZE];         // 220
  WCHAR elfScript[LF_FACESIZE];        // 284
};
VXP_CHECK_SIZE(ENUMLOGFONTEXW, 348);
VXP_CHECK_OFFSET(ENUMLOGFONTEXW, elfScript, 284);

struct ABC {
  int abcA;   // 0: space before the ink
  UINT abcB;  // 4: the ink
  int abcC;   // 8: space after the ink
};
VXP_CHECK_SIZE(ABC, 12);

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
VXP_CHECK_SIZE(PALETTEENTRY, 4);

struct LOGPALETTE {
  WORD palVersion;                // 0: 0x300
  WORD palNumEntries;             // 2
  PALETTEENTRY palPalEntry[1];    // 4
};
VXP_CHECK_SIZE(LOGPALETTE, 8);
VXP_CHECK_OFFSET(LOGPALETTE, palPalEntry, 4);

// Font enumeration: the callback gets an ENUMLOGFONTEXW (ENUMLOGFONTW for the family form) and
// a NEWTEXTMETRICEXW behind these pointers; a 0 answer stops the enumeration.
using FONTENUMPROCW = int (*)(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD font_type,
                              LPARAM data);

// ---- Constants ----
// Stock objects (GetStockObject).
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

// Object types (GetObjectType, GetCurrentObject).
#define OBJ_PEN 1u
#define OBJ_BRUSH 2u
#define OBJ_DC 3u
#define OBJ_PAL 5u
#define OBJ_FONT 6u
#define OBJ_BITMAP 7u
#define OBJ_REGION 8u
#define OBJ_MEMDC 10u
#define OBJ_EXTPEN 11u

// Pens.
#define PS_SOLID 0u
#define PS_DASH 1u
#define PS_DOT 2u
#define PS_DASHDOT 3u
#define PS_DASHDOTDOT 4u
#define PS_NULL 5u
#define PS_INSIDEFRAME 6u
#define PS_STYLE_MASK 0x0000000Fu
#define PS_ENDCAP_ROUND 0x00000000u
#define PS_ENDCAP_SQUARE 0x00000100u
#define PS_ENDCAP_FLAT 0x00000200u
#define PS_ENDCAP_MASK 0x00000F00u
#define PS_JOIN_ROUND 0x00000000u
#define PS_JOIN_BEVEL 0x00001000u
#define PS_JOIN_MITER 0x00002000u
#define PS_JOIN_MASK 0x0000F000u
#define PS_COSMETIC 0x00000000u
#define PS_GEOMETRIC 0x00010000u

// Brushes (LOGBRUSH lbStyle); the hatches HS_* are in vxp/gdi.h.
#define BS_SOLID 0u
#define BS_NULL 1u
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2u
#define BS_PATTERN 3u
#define BS_DIBPATTERN 5u
#define BS_DIBPATTERNPT 6u

// Background modes, fill modes, stretch modes (the engine's BLACKONWHITE... in vxp/gdi.h).
#define TRANSPARENT 1
#define OPAQUE 2
#define ALTERNATE 1
#define WINDING 2
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

// Text alignment.
#define TA_NOUPDATECP 0u
#define TA_UPDATECP 1u
#define TA_LEFT 0u
#define TA_RIGHT 2u
#define TA_CENTER 6u
#define TA_TOP 0u
#define TA_BOTTOM 8u
#define TA_BASELINE 24u
#define TA_RTLREADING 256u

// ExtTextOutW options.
#define ETO_OPAQUE 0x0002u
#define ETO_CLIPPED 0x0004u
#define ETO_GLYPH_INDEX 0x0010u
#define ETO_RTLREADING 0x0080u
#define ETO_IGNORELANGUAGE 0x1000u
#define ETO_PDY 0x2000u

// DrawTextW formats.
#define DT_TOP 0x00000000u
#define DT_LEFT 0x00000000u
#define DT_CENTER 0x00000001u
#define DT_RIGHT 0x00000002u
#define DT_VCENTER 0x00000004u
#define DT_BOTTOM 0x00000008u
#define DT_WORDBREAK 0x00000010u
#define DT_SINGLELINE 0x00000020u
#define DT_EXPANDTABS 0x00000040u
#define DT_TABSTOP 0x00000080u
#define DT_NOCLIP 0x00000100u
#define DT_EXTERNALLEADING 0x00000200u
#define DT_CALCRECT 0x00000400u
#define DT_NOPREFIX 0x00000800u
#define DT_INTERNAL 0x00001000u
#define DT_EDITCONTROL 0x00002000u
#define DT_PATH_ELLIPSIS 0x00004000u
#define DT_END_ELLIPSIS 0x00008000u
#define DT_MODIFYSTRING 0x00010000u
#define DT_RTLREADING 0x00020000u
#define DT_WORD_ELLIPSIS 0x00040000u
#define DT_HIDEPREFIX 0x00100000u
#define DT_PREFIXONLY 0x00200000u

// Regions.
#define RGN_ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// DrawEdge.
#define BDR_RAISEDOUTER 0x0001u
#define BDR_SUNKENOUTER 0x0002u
#define BDR_RAISEDINNER 0x0004u
#define BDR_SUNKENINNER 0x0008u
#define BDR_OUTER 0x0003u
#define BDR_INNER 0x000Cu
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001u
#define BF_TOP 0x0002u
#define BF_RIGHT 0x0004u
#define BF_BOTTOM 0x0008u
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800u
#define BF_SOFT 0x1000u
#define BF_ADJUST 0x2000u
#define BF_FLAT 0x4000u
#define BF_MONO 0x8000u

// Device-independent bitmaps.
#define DIB_RGB_COLORS 0u
#define DIB_PAL_COLORS 1u
#define CBM_INIT 0x04u

// GetDeviceCaps indexes.
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define RC_BITBLT 0x0001
#define RC_STRETCHBLT 0x0800
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100

// Font types of the enumeration and the text metrics' pitch bits.
#define RASTER_FONTTYPE 0x0001u
#define DEVICE_FONTTYPE 0x0002u
#define TRUETYPE_FONTTYPE 0x0004u
#define TMPF_FIXED_PITCH 0x01u  // set for a variable-pitch font (the historical reversal)
#define TMPF_VECTOR 0x02u
#define TMPF_TRUETYPE 0x04u
#define TMPF_DEVICE 0x08u
#define NTM_REGULAR 0x00000040u
#define NTM_BOLD 0x00000020u
#define NTM_ITALIC 0x00000001u
#define NTM_TT_OPENTYPE 0x00040000u
#define FW_DONTCARE 0u
#define FW_THIN 100u
#define FW_LIGHT 300u
#define FW_MEDIUM 500u
#define FW_SEMIBOLD 600u
#define FW_HEAVY 900u
#define OUT_DEFAULT_PRECIS 0u
#define OUT_TT_PRECIS 4u
#define CLIP_DEFAULT_PRECIS 0u
#define DEFAULT_QUALITY 0u
#define ANTIALIASED_QUALITY 4u

// System colours (GetSysColor indexes).
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30

// System metrics (GetSystemMetrics indexes).
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYDLGFRAME 8
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYFRAME 33
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_MENUDROPALIGNMENT 40
#define SM_DBCSENABLED 42
#define SM_CMOUSEBUTTONS 43
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_CXFOCUSBORDER 83
#define SM_CYFOCUSBORDER 84
#define SM_REMOTESESSION 0x1000

// ---- Device contexts ----
// A memory context compatible with dc (null: the display), holding a 1 x 1 monochrome bitmap
// until another is selected.
VXP_API HDC CreateCompatibleDC(HDC dc);
// u"DISPLAY" (as driver or device) gives a context on the screen: 32 bits a pixel, 96 dpi, the
// size of GetSystemMetrics(SM_CXSCREEN / SM_CYSCREEN). Anything else: null,
// ERROR_INVALID_PARAMETER (printer contexts come from the drawing host). DeleteDC (in
// vxp/gdi.h) deletes any context.
VXP_API HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* init);
// The state saved is the selected objects, colours, modes, origins, current position and
// clip region. SaveDC: the new depth, 0 on failure. RestoreDC: a positive level restores that
// one (dropping those above it), a negative one counts back from the latest.
VXP_API int SaveDC(HDC dc);
VXP_API BOOL RestoreDC(HDC dc, int saved);
VXP_API int GetDeviceCaps(HDC dc, int index);
VXP_API HGDIOBJ GetCurrentObject(HDC dc, UINT type);
VXP_API BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous);
VXP_API BOOL GetViewportOrgEx(HDC dc, LPPOINT origin);
VXP_API BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous);
VXP_API BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous);
VXP_API BOOL GetWindowOrgEx(HDC dc, LPPOINT origin);
VXP_API BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous);
VXP_API BOOL LPtoDP(HDC dc, LPPOINT points, int count);
VXP_API BOOL DPtoLP(HDC dc, LPPOINT points, int count);

// ---- Clipping (regions in device units of the context) ----
// A null region removes the clip. Answers the kind of the new clip (NULLREGION...), RGN_ERROR.
VXP_API int SelectClipRgn(HDC dc, HRGN region);
VXP_API int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
VXP_API int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
VXP_API int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
// The smallest rectangle around what can be drawn, in logical units.
VXP_API int GetClipBox(HDC dc, LPRECT rect);
// 1 and a copy into region when a clip is selected, 0 when none, -1 on error.
VXP_API int GetClipRgn(HDC dc, HRGN region);
VXP_API HRGN CreateRectRgn(int left, int top, int right, int bottom);
VXP_API HRGN CreateRectRgnIndirect(const RECT* rect);
VXP_API BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
// target = a (mode) b; RGN_COPY ignores b. Answers the kind of the result.
VXP_API int CombineRgn(HRGN target, HRGN a, HRGN b, int mode);
VXP_API int OffsetRgn(HRGN region, int dx, int dy);
VXP_API int GetRgnBox(HRGN region, LPRECT rect);
VXP_API BOOL PtInRegion(HRGN region, int x, int y);
VXP_API BOOL RectInRegion(HRGN region, const RECT* rect);
VXP_API BOOL EqualRgn(HRGN a, HRGN b);
VXP_API BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
VXP_API BOOL PaintRgn(HDC dc, HRGN region);

// ---- Objects ----
VXP_API HPEN CreatePen(int style, int width, COLORREF color);
VXP_API HPEN CreatePenIndirect(const LOGPEN* pen);
VXP_API HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD style_count,
                          const DWORD* style_lengths);
VXP_API HBRUSH CreateSolidBrush(COLORREF color);
VXP_API HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// The bitmap is copied: it may be deleted while the brush lives.
VXP_API HBRUSH CreatePatternBrush(HBITMAP bitmap);
VXP_API HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
VXP_API HFONT CreateFontIndirectW(const LOGFONTW* font);
VXP_API HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight,
                          DWORD italic, DWORD underline, DWORD strike_out, DWORD char_set,
                          DWORD out_precision, DWORD clip_precision, DWORD quality,
                          DWORD pitch_and_family, LPCWSTR face);
// A bitmap of the context's format (monochrome for a memory context that holds its default
// bitmap). A 0 width or height gives a 1 x 1 monochrome bitmap.
VXP_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// planes must be 1; bits_per_pixel 1, 4, 8, 16, 24 or 32; bits rows padded to 2 bytes.
VXP_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel,
                             const void* bits);
// A bitmap of dc's format of the header's size, with CBM_INIT written from the DIB.
VXP_API HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init,
                               const void* bits, const BITMAPINFO* info, UINT usage);
// A bitmap of the DIB's own format whose bits the caller reaches through *bits (rows as the
// header orders them). section must be null (no file mappings).
VXP_API HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                 HANDLE section, DWORD offset);
// An RT_BITMAP resource (a packed DIB, or a whole .bmp file) of a resource module, as a
// bitmap of the display's format.
VXP_API HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);
VXP_API HPALETTE CreatePalette(const LOGPALETTE* palette);
// The display has no palette: selecting one is recorded, realising maps nothing.
VXP_API HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
VXP_API UINT RealizePalette(HDC dc);
// Selects a pen, brush, font or bitmap (the previous one is answered) or a region (as
// SelectClipRgn; the region kind is answered). A bitmap is in one memory context at a time.
VXP_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// FALSE for an object selected into a context (it stays), TRUE for a stock object (it stays).
VXP_API BOOL DeleteObject(HGDIOBJ object);
// Copies the object's record (LOGPEN, LOGBRUSH, LOGFONTW, BITMAP or DIBSECTION, a palette's
// WORD count); size bytes at most; buffer null: the size needed. 0 on error.
VXP_API int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
VXP_API DWORD GetObjectType(HGDIOBJ object);
VXP_API HGDIOBJ GetStockObject(int index);
VXP_API COLORREF SetDCBrushColor(HDC dc, COLORREF color);
VXP_API COLORREF SetDCPenColor(HDC dc, COLORREF color);

// ---- Attributes ----
VXP_API COLORREF SetTextColor(HDC dc, COLORREF color);
VXP_API COLORREF GetTextColor(HDC dc);
VXP_API COLORREF SetBkColor(HDC dc, COLORREF color);
VXP_API COLORREF GetBkColor(HDC dc);
VXP_API int SetBkMode(HDC dc, int mode);
VXP_API int GetBkMode(HDC dc);
VXP_API UINT SetTextAlign(HDC dc, UINT align);
VXP_API UINT GetTextAlign(HDC dc);
VXP_API int SetROP2(HDC dc, int rop2);
VXP_API int GetROP2(HDC dc);
VXP_API int SetPolyFillMode(HDC dc, int mode);
VXP_API int GetPolyFillMode(HDC dc);
VXP_API int SetStretchBltMode(HDC dc, int mode);
VXP_API int GetStretchBltMode(HDC dc);

// ---- Shapes and lines (the pen outlines, the brush fills) ----
VXP_API BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);
VXP_API BOOL GetCurrentPositionEx(HDC dc, LPPOINT position);
// Draws from the current position up to, not including, (x, y), which becomes current.
VXP_API BOOL LineTo(HDC dc, int x, int y);
VXP_API BOOL Polyline(HDC dc, const POINT* points, int count);
VXP_API BOOL Polygon(HDC dc, const POINT* points, int count);
VXP_API BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
VXP_API BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// The counter-clockwise arc of the ellipse in the box from the ray to (x1, y1) to the ray to
// (x2, y2); equal rays give the whole ellipse.
VXP_API BOOL Arc(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2,
                 int y2);
// Paths: between BeginPath and EndPath the shape and line calls record instead of drawing.
VXP_API BOOL BeginPath(HDC dc);
VXP_API BOOL EndPath(HDC dc);
VXP_API BOOL AbortPath(HDC dc);
VXP_API BOOL CloseFigure(HDC dc);
VXP_API BOOL StrokePath(HDC dc);
VXP_API BOOL FillPath(HDC dc);
VXP_API BOOL StrokeAndFillPath(HDC dc);
// The brush over the rectangle (right and bottom edges excluded), ignoring the ROP2.
VXP_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// A one-pixel frame inside the rectangle in the brush.
VXP_API int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
VXP_API BOOL InvertRect(HDC dc, const RECT* rect);
// The dotted frame of the focus, drawn by XOR: drawing it twice removes it.
VXP_API BOOL DrawFocusRect(HDC dc, const RECT* rect);
VXP_API BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);
// Placeholder drawing until icons exist: a framed square of SM_CXICON at (x, y).
VXP_API BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// ---- Blits and pixels ----
VXP_API BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int source_x,
                    int source_y, DWORD rop);
VXP_API BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int source_x,
                        int source_y, int source_width, int source_height, DWORD rop);
VXP_API BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
// Scan lines start_scan .. start_scan + lines of the DIB (counted from its bottom for a
// bottom-up DIB) go to the rectangle at (x, y). Answers the lines written, 0 on error.
VXP_API int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int source_x,
                              int source_y, UINT start_scan, UINT lines, const void* bits,
                              const BITMAPINFO* info, UINT usage);
VXP_API int StretchDIBits(HDC dc, int x, int y, int width, int height, int source_x,
                          int source_y, int source_width, int source_height, const void* bits,
                          const BITMAPINFO* info, UINT usage, DWORD rop);
// Reads rows of a bitmap (not selected into a context, or selected: both work here) in the
// format of info's header; bits null fills in the header only. Answers the rows copied.
VXP_API int GetDIBits(HDC dc, HBITMAP bitmap, UINT start_scan, UINT lines, LPVOID bits,
                      BITMAPINFO* info, UINT usage);
// CLR_INVALID outside the clip or the bitmap.
VXP_API COLORREF GetPixel(HDC dc, int x, int y);
// The colour set (as the bitmap holds it), -1 (CLR_INVALID) outside.
VXP_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
VXP_API COLORREF GetNearestColor(HDC dc, COLORREF color);

// ---- Text ----
VXP_API BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
// rect may be null unless ETO_OPAQUE or ETO_CLIPPED; dx, when given, holds the advance after
// each character.
VXP_API BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                         UINT count, const INT* dx);
// count -1: the text ends at its NUL. Answers the height of the text drawn (with DT_VCENTER or
// DT_BOTTOM the offset from the top to its bottom); 0 on error.
VXP_API int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);
VXP_API BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
VXP_API BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size);
// fit (characters that fit in max_extent) and the extents after each character, when asked.
VXP_API BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int max_extent, LPINT fit,
                                   LPINT extents, LPSIZE size);
VXP_API BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, ABC* widths);
VXP_API BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, LPINT widths);
// The face of the selected font as the caller named it; answers the characters copied.
VXP_API int GetTextFaceW(HDC dc, int size, LPWSTR face);
// Every family of the machine (family null) or the faces of one family; the callback is called
// without any lock held. Answers the callback's last answer, 1 when it was never called.
VXP_API int EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM data);
// font->lfFaceName empty: every family; lfCharSet DEFAULT_CHARSET: every character set.
VXP_API int EnumFontFamiliesExW(HDC dc, LOGFONTW* font, FONTENUMPROCW proc, LPARAM data,
                                DWORD flags);

// ---- System colours and metrics (the classic scheme, fixed) ----
VXP_API DWORD GetSysColor(int index);
// A stock brush of the colour: never deleted. Null for an unknown index.
VXP_API HBRUSH GetSysColorBrush(int index);
VXP_API int GetSystemMetrics(int index);

// ---- The platform's own calls for tests ----
// The bitmap a context draws into (memory: the selected one; window: the top-level window's
// surface), or null.
VXP_API HBITMAP VxpGetDCBitmap(HDC dc);

// ---- Bitmaps and palettes where a GDI object is taken ----
inline HBITMAP SelectObject(HDC dc, HBITMAP bitmap) {
  return reinterpret_cast<HBITMAP>(SelectObject(dc, reinterpret_cast<HGDIOBJ>(bitmap)));
}
inline BOOL DeleteObject(HBITMAP bitmap) {
  return DeleteObject(reinterpret_cast<HGDIOBJ>(bitmap));
}
inline BOOL DeleteObject(HPALETTE palette) {
  return DeleteObject(reinterpret_cast<HGDIOBJ>(palette));
}
inline int GetObjectW(HBITMAP bitmap, int size, LPVOID buffer) {
  return GetObjectW(reinterpret_cast<HGDIOBJ>(bitmap), size, buffer);
}
inline int GetObjectW(HPALETTE palette, int size, LPVOID buffer) {
  return GetObjectW(reinterpret_cast<HGDIOBJ>(palette), size, buffer);
}
inline DWORD GetObjectType(HBITMAP bitmap) {
  return GetObjectType(reinterpret_cast<HGDIOBJ>(bitmap));
}
