// Records and constants of the graphics engine's device-driver interface, with the Win64 layout
// a printer driver is compiled against. Every record that crosses the interface is checked by
// size and by the offsets drivers read; never reorder a member. The engine calls are in
// vxp/eng.h.
#pragma once

#include "vxp/types.h"

using FLONG = ULONG;
using FLOATL = float;  // user-mode drivers see the engine's floats as IEEE single precision
using FIX = LONG;      // 28.4 fixed point: 1/16 pixel
using LDECI4 = LONG;
using ROP4 = ULONG;
using MIX = ULONG;
using PFN = FARPROC;

// These tags are only declared, so a handle cannot be dereferenced here, and HSURF, HPALETTE and
// HDEV are distinct types that the compiler will not mix. DHSURF and DHPDEV are both plain void*,
// so swapping those two compiles without a word.
struct VxpSurfTag;
struct VxpBitmapTag;
struct VxpPaletteTag;
struct VxpDevTag;
using HSURF = VxpSurfTag*;
using HBITMAP = HSURF;  // an engine bitmap is a surface handle
using HPALETTE = VxpPaletteTag*;
using HDEV = VxpDevTag*;
using DHSURF = void*;
using DHPDEV = void*;

// ---- Driver enabling ----
struct DRVFN {
  ULONG iFunc;  // 0: INDEX_Drv* of the hook
  PFN pfn;      // 8
};
// 12 bytes of data take 16: the pointer needs 8-byte alignment, so 4 padding bytes follow iFunc. A
// table packed without them would be read wrongly from the first row on.
VXP_CHECK_SIZE(DRVFN, 16);
VXP_CHECK_OFFSET(DRVFN, pfn, 8);

// The driver answers PFN_DrvEnableDriver by filling this record. A row names its own hook through
// iFunc, so the place of a row in the table carries no meaning, and c must match the rows that
// pdrvfn really points at.
struct DRVENABLEDATA {
  ULONG iDriverVersion;  // 0
  ULONG c;               // 4: rows of pdrvfn
  DRVFN* pdrvfn;         // 8
};
VXP_CHECK_SIZE(DRVENABLEDATA, 16);
VXP_CHECK_OFFSET(DRVENABLEDATA, c, 4);
VXP_CHECK_OFFSET(DRVENABLEDATA, pdrvfn, 8);

// The values rise with the interface version, so they can be compared as numbers: 0x20003 <
// 0x30000 < 0x30101.
#define DDI_DRIVER_VERSION_NT4 0x20000u
#define DDI_DRIVER_VERSION_SP3 0x20003u
#define DDI_DRIVER_VERSION_NT5 0x30000u
#define DDI_DRIVER_VERSION_NT5_01 0x30100u
#define DDI_DRIVER_VERSION_NT5_01_SP1 0x30101u
#define DRVQUERY_USERMODE 1u
// All bits set, which equals -1 once it is stored in a LONG. Compare it as a ULONG, because zero
// is a valid answer from several hooks, such as DCR_SOLID from DrvDitherColor.
#define DDI_ERROR 0xFFFFFFFFu

// Standard escapes (ExtEscape / DrvEscape).
#define QUERYESCSUPPORT 8u
#define SETCOPYCOUNT 17u
#define PASSTHROUGH 19u
#define GETTECHNOLOGY 20u

// Hook indexes (DRVFN::iFunc).
#define INDEX_DrvEnablePDEV 0u
// The numbers are part of the binary interface and must not be closed up: 9, 21, 36, 39 and 63
// have no name here. An array indexed by iFunc needs 77 slots to reach DrvQueryDeviceSupport, and
// an index from a driver's table needs a bounds check first.
#define INDEX_DrvCompletePDEV 1u
#define INDEX_DrvDisablePDEV 2u
#define INDEX_DrvEnableSurface 3u
#define INDEX_DrvDisableSurface 4u
#define INDEX_DrvAssertMode 5u
#define INDEX_DrvOffset 6u
#define INDEX_DrvResetPDEV 7u
#define INDEX_DrvDisableDriver 8u
#define INDEX_DrvCreateDeviceBitmap 10u
#define INDEX_DrvDeleteDeviceBitmap 11u
#define INDEX_DrvRealizeBrush 12u
#define INDEX_DrvDitherColor 13u
#define INDEX_DrvStrokePath 14u
#define INDEX_DrvFillPath 15u
#define INDEX_DrvStrokeAndFillPath 16u
#define INDEX_DrvPaint 17u
#define INDEX_DrvBitBlt 18u
#define INDEX_DrvCopyBits 19u
#define INDEX_DrvStretchBlt 20u
#define INDEX_DrvSetPalette 22u
#define INDEX_DrvTextOut 23u
#define INDEX_DrvEscape 24u
#define INDEX_DrvDrawEscape 25u
#define INDEX_DrvQueryFont 26u
#define INDEX_DrvQueryFontTree 27u
#define INDEX_DrvQueryFontData 28u
#define INDEX_DrvSetPointerShape 29u
#define INDEX_DrvMovePointer 30u
#define INDEX_DrvLineTo 31u
#define INDEX_DrvSendPage 32u
#define INDEX_DrvStartPage 33u
#define INDEX_DrvEndDoc 34u
#define INDEX_DrvStartDoc 35u
#define INDEX_DrvGetGlyphMode 37u
#define INDEX_DrvSynchronize 38u
#define INDEX_DrvSaveScreenBits 40u
#define INDEX_DrvGetModes 41u
#define INDEX_DrvFree 42u
#define INDEX_DrvDestroyFont 43u
#define INDEX_DrvQueryFontCaps 44u
#define INDEX_DrvLoadFontFile 45u
#define INDEX_DrvUnloadFontFile 46u
#define INDEX_DrvFontManagement 47u
#define INDEX_DrvQueryTrueTypeTable 48u
#define INDEX_DrvQueryTrueTypeOutline 49u
#define INDEX_DrvGetTrueTypeFile 50u
#define INDEX_DrvQueryFontFile 51u
#define INDEX_DrvMovePanning 52u
#define INDEX_DrvQueryAdvanceWidths 53u
#define INDEX_DrvSetPixelFormat 54u
#define INDEX_DrvDescribePixelFormat 55u
#define INDEX_DrvSwapBuffers 56u
#define INDEX_DrvStartBanding 57u
#define INDEX_DrvNextBand 58u
#define INDEX_DrvGetDirectDrawInfo 59u
#define INDEX_DrvEnableDirectDraw 60u
#define INDEX_DrvDisableDirectDraw 61u
#define INDEX_DrvQuerySpoolType 62u
#define INDEX_DrvIcmCreateColorTransform 64u
#define INDEX_DrvIcmDeleteColorTransform 65u
#define INDEX_DrvIcmCheckBitmapBits 66u
#define INDEX_DrvIcmSetDeviceGammaRamp 67u
#define INDEX_DrvGradientFill 68u
// A hook of its own beside DrvStretchBlt (20): its signature ends with two more arguments, a brush
// and a rop4, so one function pointer cannot serve both rows.
#define INDEX_DrvStretchBltROP 69u
#define INDEX_DrvPlgBlt 70u
#define INDEX_DrvAlphaBlend 71u
#define INDEX_DrvSynthesizeFont 72u
#define INDEX_DrvGetSynthesizedFontFiles 73u
#define INDEX_DrvTransparentBlt 74u
#define INDEX_DrvQueryPerBandInfo 75u
#define INDEX_DrvQueryDeviceSupport 76u

// Which drawing calls the engine routes to the driver for a surface (EngAssociateSurface).
#define HOOK_BITBLT 0x00000001u
// These are single bits to be combined, unlike the INDEX_ values: StretchBlt is index 20 but bit
// 0x2. Setting a bit goes together with supplying the matching hook in the DRVFN table.
#define HOOK_STRETCHBLT 0x00000002u
#define HOOK_PLGBLT 0x00000004u
#define HOOK_TEXTOUT 0x00000008u
#define HOOK_PAINT 0x00000010u
#define HOOK_STROKEPATH 0x00000020u
#define HOOK_FILLPATH 0x00000040u
#define HOOK_STROKEANDFILLPATH 0x00000080u
#define HOOK_LINETO 0x00000100u
#define HOOK_COPYBITS 0x00000400u
#define HOOK_MOVEPANNING 0x00000800u
#define HOOK_SYNCHRONIZE 0x00001000u
#define HOOK_STRETCHBLTROP 0x00002000u
#define HOOK_SYNCHRONIZEACCESS 0x00004000u
#define HOOK_TRANSPARENTBLT 0x00008000u
#define HOOK_ALPHABLEND 0x00010000u
#define HOOK_GRADIENTFILL 0x00020000u
// A mask of the bits above without HOOK_MOVEPANNING and HOOK_SYNCHRONIZEACCESS: all of them
// together give 0x3FDFF, and taking away 0x800 and 0x4000 leaves 0x3B5FF.
#define HOOK_FLAGS 0x0003B5FFu

// ---- Device description ----
struct CIECHROMA {
  // LDECI4 is an integer with four implied decimals, so x = 0.3127 is stored as 3127. The members
  // x, y and Y differ by case: the first two are the chromaticity, Y is the luminance.
  LDECI4 x;
  LDECI4 y;
  LDECI4 Y;
};
VXP_CHECK_SIZE(CIECHROMA, 12);

// Seven chromaticities of 12 bytes and nine LDECI4 values give 84 + 36 = 120 bytes. Nothing in it
// needs more than 4-byte alignment, which lets it sit at offset 108 of GDIINFO without padding.
struct COLORINFO {
  CIECHROMA Red;             // 0
  CIECHROMA Green;           // 12
  CIECHROMA Blue;            // 24
  CIECHROMA Cyan;            // 36
  CIECHROMA Magenta;         // 48
  CIECHROMA Yellow;          // 60
  CIECHROMA AlignmentWhite;  // 72
  LDECI4 RedGamma;           // 84
  LDECI4 GreenGamma;
  LDECI4 BlueGamma;
  LDECI4 MagentaInCyanDye;   // 96
  LDECI4 YellowInCyanDye;
  LDECI4 CyanInMagentaDye;
  LDECI4 YellowInMagentaDye;
  LDECI4 CyanInYellowDye;
  LDECI4 MagentaInYellowDye;  // 116
};
VXP_CHECK_SIZE(COLORINFO, 120);
VXP_CHECK_OFFSET(COLORINFO, AlignmentWhite, 72);
VXP_CHECK_OFFSET(COLORINFO, RedGamma, 84);
VXP_CHECK_OFFSET(COLORINFO, MagentaInCyanDye, 96);
VXP_CHECK_OFFSET(COLORINFO, MagentaInYellowDye, 116);

// The driver fills this through the `caps` argument of PFN_DrvEnablePDEV, which is typed ULONG*
// and comes with caps_size. That size limits what may be written, whatever sizeof says on the
// driver's side.
struct GDIINFO {
  ULONG ulVersion;         // 0
  ULONG ulTechnology;      // 4
  // The member is unsigned although it can carry a negative value: 210 mm is either 210 or
  // -210000, stored as 0xFFFCCBB0. Cast it to LONG before testing the sign, otherwise the second
  // form reads as a huge width in millimetres.
  ULONG ulHorzSize;        // 8: millimetres, or negative micrometres
  ULONG ulVertSize;        // 12
  ULONG ulHorzRes;         // 16: pixels
  ULONG ulVertRes;         // 20
  ULONG cBitsPixel;        // 24
  ULONG cPlanes;           // 28
  ULONG ulNumColors;       // 32
  ULONG flRaster;          // 36
  ULONG ulLogPixelsX;      // 40
  ULONG ulLogPixelsY;      // 44
  ULONG flTextCaps;        // 48
  ULONG ulDACRed;          // 52
  ULONG ulDACGreen;        // 56
  ULONG ulDACBlue;         // 60
  ULONG ulAspectX;         // 64
  ULONG ulAspectY;         // 68
  ULONG ulAspectXY;        // 72
  // Steps along styled cosmetic lines are fractions over the common denominator denStyleStep, so
  // that one must not be zero. Different x and y steps keep dashes equally long on a device whose
  // pixels are not square.
  LONG xStyleStep;         // 76
  LONG yStyleStep;         // 80
  LONG denStyleStep;       // 84
  // For a printer this is the unprintable margin, and szlPhysSize is the whole sheet, both in
  // device pixels, while ulHorzRes and ulVertRes cover the printable area. A sheet 5100 pixels
  // wide with margins of 100 on both sides has offset 100 and ulHorzRes 4900.
  POINTL ptlPhysOffset;    // 88
  SIZEL szlPhysSize;       // 96
  ULONG ulNumPalReg;       // 104
  COLORINFO ciDevice;      // 108
  ULONG ulDevicePelsDPI;   // 228
  ULONG ulPrimaryOrder;    // 232
  ULONG ulHTPatternSize;   // 236
  ULONG ulHTOutputFormat;  // 240
  ULONG flHTFlags;         // 244
  ULONG ulVRefresh;        // 248
  ULONG ulBltAlignment;    // 252
  ULONG ulPanningHorzRes;  // 256
  ULONG ulPanningVertRes;  // 260
  ULONG xPanningAlignment;  // 264
  ULONG yPanningAlignment;  // 268
  ULONG cxHTPat;           // 272
  ULONG cyHTPat;           // 276
  // The 32-bit members before this end at 280, a multiple of 8, so no padding is needed. One more
  // ULONG above would move the pointers by 8 bytes, not 4.
  LPBYTE pHTPatA;          // 280
  LPBYTE pHTPatB;          // 288
  LPBYTE pHTPatC;          // 296
  ULONG flShadeBlend;      // 304
  ULONG ulPhysicalPixelCharacteristics;  // 308
  ULONG ulPhysicalPixelGamma;            // 312
};
// The last member ends at 316; the pointers inside raise the record's alignment to 8, which rounds
// the size up to 320.
VXP_CHECK_SIZE(GDIINFO, 320);
VXP_CHECK_OFFSET(GDIINFO, ulHorzRes, 16);
VXP_CHECK_OFFSET(GDIINFO, cBitsPixel, 24);
VXP_CHECK_OFFSET(GDIINFO, ulLogPixelsX, 40);
VXP_CHECK_OFFSET(GDIINFO, flTextCaps, 48);
VXP_CHECK_OFFSET(GDIINFO, ulAspectX, 64);
VXP_CHECK_OFFSET(GDIINFO, xStyleStep, 76);
VXP_CHECK_OFFSET(GDIINFO, denStyleStep, 84);
VXP_CHECK_OFFSET(GDIINFO, ptlPhysOffset, 88);
VXP_CHECK_OFFSET(GDIINFO, szlPhysSize, 96);
VXP_CHECK_OFFSET(GDIINFO, ulNumPalReg, 104);
VXP_CHECK_OFFSET(GDIINFO, ciDevice, 108);
VXP_CHECK_OFFSET(GDIINFO, ulDevicePelsDPI, 228);
VXP_CHECK_OFFSET(GDIINFO, ulPrimaryOrder, 232);
VXP_CHECK_OFFSET(GDIINFO, ulHTPatternSize, 236);
VXP_CHECK_OFFSET(GDIINFO, ulHTOutputFormat, 240);
VXP_CHECK_OFFSET(GDIINFO, flHTFlags, 244);
VXP_CHECK_OFFSET(GDIINFO, cxHTPat, 272);
VXP_CHECK_OFFSET(GDIINFO, pHTPatA, 280);
VXP_CHECK_OFFSET(GDIINFO, flShadeBlend, 304);
VXP_CHECK_OFFSET(GDIINFO, ulPhysicalPixelGamma, 312);

// Counted in WCHARs, terminator included: a face name has at most 31 characters, and the array
// takes 64 bytes (28 + 64 = 92).
#define LF_FACESIZE 32
struct LOGFONTW {
  // A negative height asks for the character height, a positive one for the cell height including
  // internal leading. 12 points at 600 dpi is 12 * 600 / 72 = 100, passed as -100.
  LONG lfHeight;          // 0
  LONG lfWidth;           // 4
  // Escapement and orientation are in tenths of a degree: 900 is a quarter turn.
  LONG lfEscapement;      // 8
  LONG lfOrientation;     // 12
  LONG lfWeight;          // 16
  BYTE lfItalic;          // 20
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;         // 23
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;  // 27
  WCHAR lfFaceName[LF_FACESIZE];  // 28
};
VXP_CHECK_SIZE(LOGFONTW, 92);
VXP_CHECK_OFFSET(LOGFONTW, lfCharSet, 23);
VXP_CHECK_OFFSET(LOGFONTW, lfFaceName, 28);

// The second record that PFN_DrvEnablePDEV has the driver fill, limited by devinfo_size. The three
// embedded fonts take 276 bytes after the first member, so a change to LOGFONTW moves every later
// member here.
struct DEVINFO {
  FLONG flGraphicsCaps;    // 0: GCAPS_*
  LOGFONTW lfDefaultFont;  // 4
  LOGFONTW lfAnsiVarFont;  // 96
  LOGFONTW lfAnsiFixFont;  // 188
  ULONG cFonts;            // 280
  ULONG iDitherFormat;     // 284: BMF_*
  USHORT cxDither;         // 288
  USHORT cyDither;         // 290
  // cyDither ends at 292, so 4 padding bytes come before this handle. The flags at 304 are
  // followed by 4 more, which makes 312.
  HPALETTE hpalDefault;    // 296
  FLONG flGraphicsCaps2;   // 304: GCAPS2_*
};
VXP_CHECK_SIZE(DEVINFO, 312);
VXP_CHECK_OFFSET(DEVINFO, lfDefaultFont, 4);
VXP_CHECK_OFFSET(DEVINFO, lfAnsiVarFont, 96);
VXP_CHECK_OFFSET(DEVINFO, lfAnsiFixFont, 188);
VXP_CHECK_OFFSET(DEVINFO, cFonts, 280);
VXP_CHECK_OFFSET(DEVINFO, iDitherFormat, 284);
VXP_CHECK_OFFSET(DEVINFO, cxDither, 288);
VXP_CHECK_OFFSET(DEVINFO, cyDither, 290);
VXP_CHECK_OFFSET(DEVINFO, hpalDefault, 296);
VXP_CHECK_OFFSET(DEVINFO, flGraphicsCaps2, 304);

// Bits of DEVINFO::flGraphicsCaps. 0x00020000 and 0x00100000 have no name in this list, so a mask
// is not simply the run of bits up to the highest name.
#define GCAPS_BEZIERS 0x00000001u
#define GCAPS_GEOMETRICWIDE 0x00000002u
#define GCAPS_ALTERNATEFILL 0x00000004u
#define GCAPS_WINDINGFILL 0x00000008u
#define GCAPS_HALFTONE 0x00000010u
#define GCAPS_COLOR_DITHER 0x00000020u
#define GCAPS_HORIZSTRIKE 0x00000040u
#define GCAPS_VERTSTRIKE 0x00000080u
#define GCAPS_OPAQUERECT 0x00000100u
#define GCAPS_VECTORFONT 0x00000200u
#define GCAPS_MONO_DITHER 0x00000400u
#define GCAPS_ASYNCCHANGE 0x00000800u
#define GCAPS_ASYNCMOVE 0x00001000u
#define GCAPS_DONTJOURNAL 0x00002000u
#define GCAPS_DIRECTDRAW 0x00004000u
#define GCAPS_ARBRUSHOPAQUE 0x00008000u
#define GCAPS_PANNING 0x00010000u
#define GCAPS_HIGHRESTEXT 0x00040000u
#define GCAPS_PALMANAGED 0x00080000u
#define GCAPS_DITHERONREALIZE 0x00200000u
#define GCAPS_NO64BITMEMACCESS 0x00400000u
#define GCAPS_FORCEDITHER 0x00800000u
#define GCAPS_GRAY16 0x01000000u
#define GCAPS_ICM 0x02000000u
#define GCAPS_CMYKCOLOR 0x04000000u
#define GCAPS_LAYERED 0x08000000u
#define GCAPS_ARBRUSHTEXT 0x10000000u
#define GCAPS_SCREENPRECISION 0x20000000u
#define GCAPS_FONT_RASTERIZER 0x40000000u
// This is the top bit, so test it with `& GCAPS_NUP` against zero on an unsigned value; in a
// signed LONG it turns the whole word negative.
#define GCAPS_NUP 0x80000000u

// DT_* goes into ulTechnology, PRIMARY_ORDER_* into ulPrimaryOrder, HT_FORMAT_* into
// ulHTOutputFormat, HT_FLAG_* into flHTFlags and HT_PATSIZE_* into ulHTPatternSize.
#define DT_PLOTTER 0u
#define DT_RASDISPLAY 1u
#define DT_RASPRINTER 2u
#define PRIMARY_ORDER_ABC 0u
#define PRIMARY_ORDER_CBA 4u
// These codes are not the BMF_* codes, though the names look alike: 24 bits per pixel is 6 here
// and BMF_24BPP is 5. Only the 4BPP value is 2 in both lists, so translate by name and never copy
// the number.
#define HT_FORMAT_1BPP 0u
#define HT_FORMAT_4BPP 2u
#define HT_FORMAT_4BPP_IRGB 3u
#define HT_FORMAT_8BPP 4u
#define HT_FORMAT_16BPP 5u
#define HT_FORMAT_24BPP 6u
#define HT_FORMAT_32BPP 7u
#define HT_FLAG_SQUARE_DEVICE_PEL 0x01u
#define HT_FLAG_HAS_BLACK_DYE 0x02u
// The code follows from the pattern's edge: N x N is N - 2 and its _M variant is one higher, so
// 8x8 is 6 and 8x8_M is 7.
#define HT_PATSIZE_2x2 0u
#define HT_PATSIZE_2x2_M 1u
#define HT_PATSIZE_4x4 2u
#define HT_PATSIZE_4x4_M 3u
#define HT_PATSIZE_6x6 4u
#define HT_PATSIZE_6x6_M 5u
#define HT_PATSIZE_8x8 6u
#define HT_PATSIZE_8x8_M 7u
#define HT_PATSIZE_10x10 8u
#define HT_PATSIZE_10x10_M 9u
#define HT_PATSIZE_12x12 10u
#define HT_PATSIZE_12x12_M 11u
#define HT_PATSIZE_14x14 12u
#define HT_PATSIZE_14x14_M 13u
#define HT_PATSIZE_16x16 14u
#define HT_PATSIZE_16x16_M 15u
// GDIINFO flTextCaps bits (the clip-object TC_RECTANGLES/TC_PATHOBJ below are another field).
#define TC_OP_CHARACTER 0x00000001u
#define TC_OP_STROKE 0x00000002u
#define TC_CP_STROKE 0x00000004u
#define TC_CR_90 0x00000008u
#define TC_CR_ANY 0x00000010u
#define TC_SF_X_YINDEP 0x00000020u
#define TC_SA_DOUBLE 0x00000040u
#define TC_SA_INTEGER 0x00000080u
#define TC_SA_CONTIN 0x00000100u
#define TC_EA_DOUBLE 0x00000200u
#define TC_IA_ABLE 0x00000400u
#define TC_UA_ABLE 0x00000800u
#define TC_SO_ABLE 0x00001000u
#define TC_RA_ABLE 0x00002000u
#define TC_VA_ABLE 0x00004000u
// Answers of DrvDitherColor. Zero means that the engine should use a solid colour and is not a
// failure; DCR_DRIVER says that the driver has filled the dither buffer itself.
#define DCR_SOLID 0u
#define DCR_DRIVER 1u
#define DCR_HALFTONE 2u
// Modes of DrvDitherColor.
#define DM_DEFAULT 0x00000000u
#define DM_MONOCHROME 0x00000001u

// ---- Surfaces ----
#define BMF_1BPP 1u
// These are codes, not bit counts: 24 bits per pixel is 5. Code that needs the depth has to map
// them, and the RLE, JPEG and PNG codes have no fixed depth per stored pixel.
#define BMF_4BPP 2u
#define BMF_8BPP 3u
#define BMF_16BPP 4u
#define BMF_24BPP 5u
#define BMF_32BPP 6u
#define BMF_4RLE 7u
#define BMF_8RLE 8u
#define BMF_JPEG 9u
#define BMF_PNG 10u
// fjBitmap and the flags of EngCreateBitmap.
#define BMF_TOPDOWN 0x0001u
// These flags share the BMF_ prefix and the number range of the formats above: BMF_NOZEROINIT and
// BMF_4BPP are both 2. Keep them in fjBitmap and out of iBitmapFormat.
#define BMF_NOZEROINIT 0x0002u
#define BMF_DONTCACHE 0x0004u
#define BMF_USERMEM 0x0008u
#define BMF_KMSECTION 0x0010u
#define BMF_NOTSYSMEM 0x0020u
#define BMF_WINDOW_BLT 0x0040u

// Look at iType before touching pixels: a device surface is managed by its driver, and pvBits and
// pvScan0 may be null for it. The value 2 is not named.
#define STYPE_BITMAP 0u
#define STYPE_DEVICE 1u
#define STYPE_DEVBITMAP 3u

struct SURFOBJ {
  DHSURF dhsurf;        // 0: the driver's handle of a device surface
  HSURF hsurf;          // 8
  DHPDEV dhpdev;        // 16
  HDEV hdev;            // 24
  SIZEL sizlBitmap;     // 32
  ULONG cjBits;         // 40
  // 4 padding bytes precede this pointer, because cjBits ends at 44. For a top-down bitmap it
  // equals pvScan0; for a bottom-up one it points at the last scan line of the picture, the lowest
  // address.
  PVOID pvBits;         // 48: start of the bits' memory
  // Row y starts at pvScan0 + y * lDelta for both directions. A bottom-up bitmap of 100 x 50
  // pixels at 24 bits has 300-byte rows, so pvScan0 is pvBits + 49 * 300 = pvBits + 14700 and
  // lDelta is -300. Keep the product signed: through a ULONG a negative step becomes a jump of
  // almost 4 GB.
  PVOID pvScan0;        // 56: first (top) scan line
  LONG lDelta;          // 64: bytes from one scan line to the next, negative bottom-up
  ULONG iUniq;          // 68
  ULONG iBitmapFormat;  // 72: BMF_*
  USHORT iType;         // 76: STYPE_*
  USHORT fjBitmap;      // 78: BMF_TOPDOWN ...
};
VXP_CHECK_SIZE(SURFOBJ, 80);
VXP_CHECK_OFFSET(SURFOBJ, hsurf, 8);
VXP_CHECK_OFFSET(SURFOBJ, dhpdev, 16);
VXP_CHECK_OFFSET(SURFOBJ, hdev, 24);
VXP_CHECK_OFFSET(SURFOBJ, sizlBitmap, 32);
VXP_CHECK_OFFSET(SURFOBJ, cjBits, 40);
VXP_CHECK_OFFSET(SURFOBJ, pvBits, 48);
VXP_CHECK_OFFSET(SURFOBJ, pvScan0, 56);
VXP_CHECK_OFFSET(SURFOBJ, lDelta, 64);
VXP_CHECK_OFFSET(SURFOBJ, iUniq, 68);
VXP_CHECK_OFFSET(SURFOBJ, iBitmapFormat, 72);
VXP_CHECK_OFFSET(SURFOBJ, iType, 76);
VXP_CHECK_OFFSET(SURFOBJ, fjBitmap, 78);

// ---- Palettes and colour translation ----
#define PAL_INDEXED 0x01u
#define PAL_BITFIELDS 0x02u
#define PAL_RGB 0x04u
#define PAL_BGR 0x08u
#define PAL_CMYK 0x10u

struct XLATEOBJ {
  ULONG iUniq;       // 0
  FLONG flXlate;     // 4: XO_*
  USHORT iSrcType;   // 8: PAL_* of the source (obsolete, still filled)
  USHORT iDstType;   // 10
  ULONG cEntries;    // 12: entries of pulXlate
  // Index it only when flXlate has XO_TABLE, and only below cEntries. With XO_TRIVIAL the source
  // values are already right for the destination and no lookup is needed.
  ULONG* pulXlate;   // 16: source index -> destination colour
};
VXP_CHECK_SIZE(XLATEOBJ, 24);
VXP_CHECK_OFFSET(XLATEOBJ, flXlate, 4);
VXP_CHECK_OFFSET(XLATEOBJ, iSrcType, 8);
VXP_CHECK_OFFSET(XLATEOBJ, iDstType, 10);
VXP_CHECK_OFFSET(XLATEOBJ, cEntries, 12);
VXP_CHECK_OFFSET(XLATEOBJ, pulXlate, 16);

#define XO_TRIVIAL 0x01u
#define XO_TABLE 0x02u
#define XO_TO_MONO 0x04u
#define XO_FROM_CMYK 0x08u
#define XO_DEVICE_ICM 0x10u
#define XO_HOST_ICM 0x20u
// From here on the XO_ names are selectors that say which palette to fetch, not bits of flXlate.
// The numbers overlap: XO_DESTPALETTE and XO_TABLE are both 2, XO_SRCBITFIELDS and XO_TO_MONO both
// 4.
#define XO_SRCPALETTE 1u
#define XO_DESTPALETTE 2u
#define XO_DESTDCPALETTE 3u
#define XO_SRCBITFIELDS 4u
#define XO_DESTBITFIELDS 5u

struct COLORADJUSTMENT {
  WORD caSize;             // 0
  WORD caFlags;
  WORD caIlluminantIndex;
  WORD caRedGamma;         // 6
  WORD caGreenGamma;
  WORD caBlueGamma;
  WORD caReferenceBlack;   // 12
  WORD caReferenceWhite;
  // The last four members are signed, unlike the eight before them. A contrast of -20 that passes
  // through a WORD and is then widened reads as 65516.
  SHORT caContrast;        // 16
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;    // 22
};
VXP_CHECK_SIZE(COLORADJUSTMENT, 24);
VXP_CHECK_OFFSET(COLORADJUSTMENT, caRedGamma, 6);
VXP_CHECK_OFFSET(COLORADJUSTMENT, caReferenceBlack, 12);
VXP_CHECK_OFFSET(COLORADJUSTMENT, caContrast, 16);
VXP_CHECK_OFFSET(COLORADJUSTMENT, caRedGreenTint, 22);

// Stretching modes of EngStretchBlt.
#define BLACKONWHITE 1u
// Plain codes, not flags: COLORONCOLOR (3) is not the first two modes combined.
#define WHITEONBLACK 2u
#define COLORONCOLOR 3u
#define HALFTONE 4u

// ---- Clipping ----
struct CLIPOBJ {
  ULONG iUniq;         // 0: 0 for a clip the driver should not cache
  RECTL rclBounds;     // 4
  // Selects how to clip: DC_TRIVIAL needs no clipping, DC_RECT is fully described by rclBounds,
  // and DC_COMPLEX requires the region's rectangles to be enumerated. Treating DC_COMPLEX like
  // DC_RECT would paint outside the region.
  BYTE iDComplexity;   // 20: DC_*
  BYTE iFComplexity;   // 21: FC_*
  BYTE iMode;          // 22: TC_*
  BYTE fjOptions;      // 23: OC_*
};
VXP_CHECK_SIZE(CLIPOBJ, 24);
VXP_CHECK_OFFSET(CLIPOBJ, rclBounds, 4);
VXP_CHECK_OFFSET(CLIPOBJ, iDComplexity, 20);
VXP_CHECK_OFFSET(CLIPOBJ, iFComplexity, 21);
VXP_CHECK_OFFSET(CLIPOBJ, iMode, 22);
VXP_CHECK_OFFSET(CLIPOBJ, fjOptions, 23);

// A header for a variable number of rectangles: arcl is declared with one element but holds c of
// them. A buffer for n rectangles needs 4 + 16 * n bytes, so 10 take 164. Loop on c and not on the
// declared array size.
struct ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
};
VXP_CHECK_SIZE(ENUMRECTS, 20);
VXP_CHECK_OFFSET(ENUMRECTS, arcl, 4);

#define DC_TRIVIAL 0u
#define DC_RECT 1u
#define DC_COMPLEX 3u
#define FC_RECT 1u
#define FC_RECT4 2u
#define FC_COMPLEX 3u
#define TC_RECTANGLES 0u
// Numerically the same as TC_OP_STROKE of flTextCaps. CLIPOBJ::iMode is a code, so compare it for
// equality and do not mask it.
#define TC_PATHOBJ 2u
#define OC_BANK_CLIP 1u
#define CT_RECTANGLES 0u
// Order in which rectangles are enumerated: in the first four values bit 0 means leftward and bit
// 1 upward. It matters when a surface is copied onto itself: moving pixels right and down needs
// CD_LEFTUP, or source pixels are overwritten before they are read. CD_ANY leaves the order open.
#define CD_RIGHTDOWN 0u
#define CD_LEFTDOWN 1u
#define CD_RIGHTUP 2u
#define CD_LEFTUP 3u
#define CD_ANY 4u

// ---- Brushes ----
struct BRUSHOBJ {
  ULONG iSolidColor;  // 0: colour in the destination's format, 0xFFFFFFFF for a pattern
  // Relevant when iSolidColor is 0xFFFFFFFF; a solid brush needs no realisation. Padding of 4
  // bytes lies between the two members.
  PVOID pvRbrush;     // 8: the driver's realisation, null until realised
  FLONG flColorType;  // 16: BR_*
};
VXP_CHECK_SIZE(BRUSHOBJ, 24);
VXP_CHECK_OFFSET(BRUSHOBJ, pvRbrush, 8);
VXP_CHECK_OFFSET(BRUSHOBJ, flColorType, 16);

#define BR_DEVICE_ICM 0x01u
#define BR_HOST_ICM 0x02u
#define BR_CMYKCOLOR 0x04u
#define BR_ORIGCOLOR 0x08u
#define HS_HORIZONTAL 0u
#define HS_VERTICAL 1u
#define HS_FDIAGONAL 2u
#define HS_BDIAGONAL 3u
#define HS_CROSS 4u
#define HS_DIAGCROSS 5u
// A count, not a style. The `hatch` argument of DrvRealizeBrush names a hatch when it is below
// this value; testing it for nonzero would miss HS_HORIZONTAL, which is 0.
#define HS_DDI_MAX 6u

// ---- Paths ----
struct POINTFIX {
  FIX x;
  FIX y;
};
VXP_CHECK_SIZE(POINTFIX, 8);

struct RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
};
VXP_CHECK_SIZE(RECTFX, 16);

struct PATHOBJ {
  FLONG fl;       // 0: PO_*
  ULONG cCurves;  // 4: lines and Bezier curves of the path
};
VXP_CHECK_SIZE(PATHOBJ, 8);
VXP_CHECK_OFFSET(PATHOBJ, cCurves, 4);

// One run of a path, which may arrive in several runs. With PD_BEGINSUBPATH the first point is the
// start; otherwise the run goes on from the last point of the one before. With PD_BEZIERS the
// other points come in threes: 7 points with both flags are a start and two curves, while 6 points
// without the first flag are also two curves.
struct PATHDATA {
  FLONG flags;        // 0: PD_*
  ULONG count;        // 4: points in pptfx
  POINTFIX* pptfx;    // 8
};
VXP_CHECK_SIZE(PATHDATA, 16);
VXP_CHECK_OFFSET(PATHDATA, count, 4);
VXP_CHECK_OFFSET(PATHDATA, pptfx, 8);

#define PO_BEZIERS 0x01u
#define PO_ELLIPSE 0x02u
#define PO_ALL_INTEGERS 0x04u
#define PO_ENUM_AS_INTEGERS 0x08u
#define PD_BEGINSUBPATH 0x01u
#define PD_ENDSUBPATH 0x02u
#define PD_RESETSTYLE 0x04u
#define PD_CLOSEFIGURE 0x08u
#define PD_BEZIERS 0x10u
// The union of the five flags above: 1 + 2 + 4 + 8 + 16 = 31.
#define PD_ALL 0x1Fu
// The fill rule passed in `options`. They differ where outlines nest or cross: for two nested
// squares drawn in the same direction the alternate mode leaves the inner one empty, the winding
// mode fills it.
#define FP_ALTERNATEMODE 1u
#define FP_WINDINGMODE 2u

// Nothing in the union tells which member is valid; in LINEATTRS the LA_GEOMETRIC bit of fl
// decides. Reading the wrong one gives no error but nonsense: the float 1.0 seen as a LONG is
// 1065353216.
union FLOAT_LONG {
  FLOATL e;
  LONG l;
};
VXP_CHECK_SIZE(FLOAT_LONG, 4);

struct LINEATTRS {
  FLONG fl;                 // 0: LA_*
  ULONG iJoin;              // 4: JOIN_*
  ULONG iEndCap;            // 8: ENDCAP_*
  FLOAT_LONG elWidth;       // 12: geometric: world units (float); cosmetic: pixels (long)
  FLOATL eMiterLimit;       // 16
  // The number of entries in pstyle, zero for a solid line. The entries are lengths of dashes and
  // gaps in turn and follow the same float or long choice as elWidth; LA_STARTGAP makes the first
  // one a gap.
  ULONG cstyle;             // 20
  FLOAT_LONG* pstyle;       // 24
  // The position reached in the style pattern, which lets dashes continue from one line to the
  // next. It ends at 36; alignment for pstyle rounds the record up to 40.
  FLOAT_LONG elStyleState;  // 32
};
VXP_CHECK_SIZE(LINEATTRS, 40);
VXP_CHECK_OFFSET(LINEATTRS, iJoin, 4);
VXP_CHECK_OFFSET(LINEATTRS, iEndCap, 8);
VXP_CHECK_OFFSET(LINEATTRS, elWidth, 12);
VXP_CHECK_OFFSET(LINEATTRS, eMiterLimit, 16);
VXP_CHECK_OFFSET(LINEATTRS, cstyle, 20);
VXP_CHECK_OFFSET(LINEATTRS, pstyle, 24);
VXP_CHECK_OFFSET(LINEATTRS, elStyleState, 32);

#define LA_GEOMETRIC 0x01u
#define LA_ALTERNATE 0x02u
#define LA_STARTGAP 0x04u
#define LA_STYLED 0x08u
#define JOIN_ROUND 0u
#define JOIN_BEVEL 1u
#define JOIN_MITER 2u
#define ENDCAP_ROUND 0u
#define ENDCAP_SQUARE 1u
#define ENDCAP_BUTT 2u

// ---- Transforms ----
struct XFORMOBJ {
  ULONG ulReserved;
};
VXP_CHECK_SIZE(XFORMOBJ, 4);

// Points are row vectors: x' = x * eM11 + y * eM21 + eDx and y' = x * eM12 + y * eM22 + eDy. With
// eM11 = 2, eM21 = 0 and eDx = 10, x = 3 becomes 16. Swapping eM12 and eM21 reverses the direction
// of a rotation.
struct XFORML {
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;  // 16
  FLOATL eDy;
};
VXP_CHECK_SIZE(XFORML, 24);
VXP_CHECK_OFFSET(XFORML, eDx, 16);

// Ordered from simple to general, so `<= GX_SCALE` tells that rectangles stay parallel to the
// axes.
#define GX_IDENTITY 0u
#define GX_OFFSET 1u
#define GX_SCALE 2u
#define GX_GENERAL 3u
// Bit 0 selects the inverse transform and bit 1 the use of FIX values: XF_LTOFX writes its results
// in 28.4, XF_INV_FXTOL reads its input in 28.4.
#define XF_LTOL 0u
#define XF_INV_LTOL 1u
#define XF_LTOFX 2u
#define XF_INV_FXTOL 3u

// ---- Raster operations ----
// ROP3 in bits 16-23 of the 32-bit codes; a ROP4 holds the foreground ROP3 (mask bit 1) in its
// low byte and the background ROP3 (mask bit 0) in its high byte.
#define SRCCOPY 0x00CC0020u
// The ROP3 byte is a truth table, found by applying the operation to pattern 0xF0, source 0xCC and
// destination 0xAA: source OR destination gives 0xEE. A hook taking a ROP4 expects such bytes and
// not the 32-bit code, so an unmasked SRCPAINT is passed as 0xEEEE.
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
// Whether an operand is used follows from the ROP3 byte r: the source matters if ((r >> 2) ^ r) &
// 0x33 is nonzero, the pattern if ((r >> 4) ^ r) & 0x0F is. For 0xF0 the first gives 0, so the
// source surface may be null, and the second gives 0x0F.
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
// ROP2 codes of a MIX (foreground in the low byte, background in the next).
#define R2_BLACK 1u
// A code minus one is the truth table for pen 0xC and destination 0xA: R2_MASKPEN is 9, and 0xC &
// 0xA = 8. Forgetting the offset of one selects a neighbouring operation. Plain drawing with the
// same foreground and background is the MIX 0x0D0D.
#define R2_NOTMERGEPEN 2u
#define R2_MASKNOTPEN 3u
#define R2_NOTCOPYPEN 4u
#define R2_MASKPENNOT 5u
#define R2_NOT 6u
#define R2_XORPEN 7u
#define R2_NOTMASKPEN 8u
#define R2_MASKPEN 9u
#define R2_NOTXORPEN 10u
#define R2_NOP 11u
#define R2_MERGENOTPEN 12u
#define R2_COPYPEN 13u
#define R2_MERGEPENNOT 14u
#define R2_MERGEPEN 15u
// 16 does not fit in four bits: masking a MIX with 0x0F would turn it into 0, which is no ROP2
// code. Mask with 0xFF.
#define R2_WHITE 16u

// ---- Driver entry points, as the engine calls them ----
struct STROBJ;
struct FONTOBJ;
// A print job runs through the hooks below in a fixed order: enable the driver, the PDEV (then
// complete it) and the surface; start the document; start and send each page; end the document;
// then disable surface, PDEV and driver in reverse. On a banded surface StartBanding and repeated
// NextBand calls take the place of SendPage.
#define ED_ABORTDOC 1u  // DrvEndDoc: the document was cancelled
using PFN_DrvEnableDriver = BOOL (*)(ULONG engine_version, ULONG size, DRVENABLEDATA* data);
using PFN_DrvDisableDriver = void (*)();
using PFN_DrvEnablePDEV = DHPDEV (*)(DEVMODEW* devmode, LPWSTR logical_address,
                                     ULONG pattern_count, HSURF* patterns, ULONG caps_size,
                                     ULONG* caps, ULONG devinfo_size, DEVINFO* devinfo, HDEV dev,
                                     LPWSTR device_name, HANDLE printer);
using PFN_DrvCompletePDEV = void (*)(DHPDEV pdev, HDEV dev);
using PFN_DrvDisablePDEV = void (*)(DHPDEV pdev);
using PFN_DrvEnableSurface = HSURF (*)(DHPDEV pdev);
using PFN_DrvDisableSurface = void (*)(DHPDEV pdev);
using PFN_DrvStartDoc = BOOL (*)(SURFOBJ* surface, LPWSTR doc_name, DWORD job_id);
using PFN_DrvEndDoc = BOOL (*)(SURFOBJ* surface, FLONG flags);
using PFN_DrvStartPage = BOOL (*)(SURFOBJ* surface);
using PFN_DrvSendPage = BOOL (*)(SURFOBJ* surface);
using PFN_DrvStartBanding = BOOL (*)(SURFOBJ* surface, POINTL* origin);
using PFN_DrvNextBand = BOOL (*)(SURFOBJ* surface, POINTL* origin);
using PFN_DrvBitBlt = BOOL (*)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                               XLATEOBJ* xlate, RECTL* target_rect, POINTL* source_point,
                               POINTL* mask_point, BRUSHOBJ* brush, POINTL* brush_origin,
                               ROP4 rop4);
using PFN_DrvCopyBits = BOOL (*)(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip,
                                 XLATEOBJ* xlate, RECTL* target_rect, POINTL* source_point);
using PFN_DrvStretchBlt = BOOL (*)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask,
                                   CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* adjustment,
                                   POINTL* halftone_origin, RECTL* target_rect,
                                   RECTL* source_rect, POINTL* mask_point, ULONG mode);
using PFN_DrvStrokePath = BOOL (*)(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                                   XFORMOBJ* xform, BRUSHOBJ* brush, POINTL* brush_origin,
                                   LINEATTRS* line, MIX mix);
using PFN_DrvFillPath = BOOL (*)(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                                 BRUSHOBJ* brush, POINTL* brush_origin, MIX mix, FLONG options);
using PFN_DrvStrokeAndFillPath = BOOL (*)(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                                          XFORMOBJ* xform, BRUSHOBJ* stroke_brush,
                                          LINEATTRS* line, BRUSHOBJ* fill_brush,
                                          POINTL* brush_origin, MIX fill_mix, FLONG options);
using PFN_DrvTextOut = BOOL (*)(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
                                RECTL* extra, RECTL* opaque, BRUSHOBJ* fore_brush,
                                BRUSHOBJ* opaque_brush, POINTL* brush_origin, MIX mix);
using PFN_DrvRealizeBrush = BOOL (*)(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern,
                                     SURFOBJ* mask, XLATEOBJ* xlate, ULONG hatch);

// The renderer's other hooks, its driver query, and the constants its tables name.
struct GLYPHDATA;
struct IFIMETRICS;
struct LOGCOLORSPACEW;
using PIFIMETRICS = IFIMETRICS*;
// DrvQueryFontData returns a LONG, so failure arrives as -1. Comparing that LONG with this
// constant works through conversion to unsigned; widening the result to 64 signed bits first would
// break the match.
#define FD_ERROR 0xFFFFFFFFu  // DrvQueryFontData: failure
// The halftone pattern sizes and the flTextCaps bits are defined with the other GDIINFO values.
using PFN_DrvQueryDriverInfo = BOOL (*)(DWORD mode, PVOID buffer, DWORD size, DWORD* needed);
using PFN_DrvResetPDEV = BOOL (*)(DHPDEV old_pdev, DHPDEV new_pdev);
using PFN_DrvEscape = ULONG (*)(SURFOBJ* surface, ULONG escape, ULONG in_size, PVOID in,
                                ULONG out_size, PVOID out);
using PFN_DrvGetGlyphMode = ULONG (*)(DHPDEV pdev, FONTOBJ* font);
using PFN_DrvDitherColor = ULONG (*)(DHPDEV pdev, ULONG mode, ULONG rgb, ULONG* dither);
using PFN_DrvQueryFont = PIFIMETRICS (*)(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
using PFN_DrvQueryFontTree = PVOID (*)(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG mode,
                                       ULONG_PTR* id);
using PFN_DrvQueryFontData = LONG (*)(DHPDEV pdev, FONTOBJ* font, ULONG mode, ULONG glyph,
                                      GLYPHDATA* glyph_data, PVOID buffer, ULONG size);
using PFN_DrvQueryAdvanceWidths = BOOL (*)(DHPDEV pdev, FONTOBJ* font, ULONG mode,
                                           ULONG* glyphs, PVOID widths, ULONG count);
using PFN_DrvIcmCreateColorTransform = HANDLE (*)(DHPDEV pdev, LOGCOLORSPACEW* color_space,
                                                  PVOID source, ULONG source_size, PVOID target,
                                                  ULONG target_size, PVOID proof,
                                                  ULONG proof_size, DWORD reserved);
using PFN_DrvIcmDeleteColorTransform = BOOL (*)(DHPDEV pdev, HANDLE transform);
using PFN_DrvStretchBltROP = BOOL (*)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask,
                                      CLIPOBJ* clip, XLATEOBJ* xlate,
                                      COLORADJUSTMENT* adjustment, POINTL* halftone_origin,
                                      RECTL* target_rect, RECTL* source_rect,
                                      POINTL* mask_point, ULONG mode, BRUSHOBJ* brush,
                                      DWORD rop4);

// ---- Bitmap files ----
struct BITMAPINFOHEADER {
  DWORD biSize;          // 0: 40
  LONG biWidth;          // 4
  // The sign gives the row order and is not part of the size; take the absolute value before
  // computing memory. Rows are padded to 4 bytes: 101 pixels at 24 bits are 303 bytes, stored as
  // 304.
  LONG biHeight;         // 8: negative for top-down
  WORD biPlanes;         // 12
  WORD biBitCount;       // 14
  DWORD biCompression;   // 16
  // May be zero for BI_RGB, where the size follows from the dimensions; compressed data needs the
  // real byte count.
  DWORD biSizeImage;     // 20
  LONG biXPelsPerMeter;  // 24
  LONG biYPelsPerMeter;  // 28
  // Zero means the full table for the depth at 8 bits or less: 256 entries at 8 bits, not none.
  DWORD biClrUsed;       // 32
  DWORD biClrImportant;  // 36
};
VXP_CHECK_SIZE(BITMAPINFOHEADER, 40);
VXP_CHECK_OFFSET(BITMAPINFOHEADER, biBitCount, 14);
VXP_CHECK_OFFSET(BITMAPINFOHEADER, biCompression, 16);
VXP_CHECK_OFFSET(BITMAPINFOHEADER, biClrUsed, 32);

#pragma pack(push, 2)
// Two-byte packing keeps bfSize at offset 2, as the file has it. With normal alignment it would
// move to 4 and the record would grow to 16 bytes, so it could no longer be read or written in one
// piece.
struct BITMAPFILEHEADER {
  WORD bfType;       // 0: "BM"
  DWORD bfSize;      // 2
  WORD bfReserved1;  // 6
  WORD bfReserved2;  // 8
  // Counted from the start of the file. With a 40-byte info header and no colour table or masks it
  // is 14 + 40 = 54.
  DWORD bfOffBits;   // 10
};
#pragma pack(pop)
VXP_CHECK_SIZE(BITMAPFILEHEADER, 14);
VXP_CHECK_OFFSET(BITMAPFILEHEADER, bfSize, 2);
VXP_CHECK_OFFSET(BITMAPFILEHEADER, bfOffBits, 10);

#define BI_RGB 0u
// RLE8 comes before RLE4 here, while BMF_4RLE (7) comes before BMF_8RLE (8), so a constant offset
// between the two lists would swap the formats.
#define BI_RLE8 1u
#define BI_RLE4 2u
// Three DWORD colour masks follow the 40-byte header, so the pixels start 12 bytes later than with
// BI_RGB.
#define BI_BITFIELDS 3u

// ---- Local time ----
struct ENG_TIME_FIELDS {
  USHORT usYear;
  USHORT usMonth;
  USHORT usDay;
  USHORT usHour;
  USHORT usMinute;
  USHORT usSecond;
  USHORT usMilliseconds;
  USHORT usWeekday;  // 0 Sunday
};
VXP_CHECK_SIZE(ENG_TIME_FIELDS, 16);
VXP_CHECK_OFFSET(ENG_TIME_FIELDS, usWeekday, 14);

// ---- Printer device contexts ----
// A printer device context over a driver's surface, as the drawing host makes one after the
// driver enabled its surface: ExtEscape hands escapes to `escape` with that surface. Null with
// ERROR_INVALID_PARAMETER without a hook.
VXP_API HDC VxpCreatePrinterDC(SURFOBJ* surface, PFN_DrvEscape escape);
// Send the last escape before this call, since ExtEscape needs the handle. The surface given to
// VxpCreatePrinterDC has to stay valid as long as escapes are sent, because the hook is called
// with it.
VXP_API BOOL DeleteDC(HDC dc);
// The hook's answer as an int. An unknown device context: 0 with ERROR_INVALID_HANDLE; a
// negative size, or a size above 0 with a null buffer: -1 with ERROR_INVALID_PARAMETER (the
// driver never sees a size its buffer does not have).
VXP_API int ExtEscape(HDC dc, int escape, int in_size, LPCSTR in, int out_size, LPSTR out);
