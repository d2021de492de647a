// Fonts and text of the graphics engine: the font, string and glyph records with the Win64
// layout a printer driver reads, the FONTOBJ_/STROBJ_ object calls and EngTextOut, plus the
// stand-in's own calls with which the drawing host and the tests make fonts and strings.
// Glyphs come from FreeType over the font files of Debian's font packages; the engine keeps
// every glyph it rendered until the font is deleted.
#pragma once

#include "vxp/eng.h"
#include "vxp/text.h"

using HGLYPH = ULONG;
using FWORD = SHORT;
using PTRDIFF = LONG;  // byte offsets inside a record: 32 bits in both ABIs

#define HGLYPH_INVALID 0xFFFFFFFFu

// ---- Font object ----
struct FONTOBJ {
  ULONG iUniq;          // 0: same value for the same realisation
  ULONG iFace;          // 4
  ULONG cxMax;          // 8: widest glyph, pixels
  FLONG flFontType;     // 12: FO_TYPE_*, FO_SIM_*
  ULONG_PTR iTTUniq;    // 16
  ULONG_PTR iFile;      // 24
  SIZE sizLogResPpi;    // 32
  ULONG ulStyleSize;    // 40
  PVOID pvConsumer;     // 48: the driver's
  PVOID pvProducer;     // 56: the font producer's
};
VXP_CHECK_SIZE(FONTOBJ, 64);
VXP_CHECK_OFFSET(FONTOBJ, cxMax, 8);
VXP_CHECK_OFFSET(FONTOBJ, flFontType, 12);
VXP_CHECK_OFFSET(FONTOBJ, iTTUniq, 16);
VXP_CHECK_OFFSET(FONTOBJ, iFile, 24);
VXP_CHECK_OFFSET(FONTOBJ, sizLogResPpi, 32);
VXP_CHECK_OFFSET(FONTOBJ, ulStyleSize, 40);
VXP_CHECK_OFFSET(FONTOBJ, pvConsumer, 48);
VXP_CHECK_OFFSET(FONTOBJ, pvProducer, 56);

#define FO_TYPE_RASTER 0x00000001u
#define FO_TYPE_DEVICE 0x00000002u
#define FO_TYPE_TRUETYPE 0x00000004u
#define FO_TYPE_OPENTYPE 0x00000008u
#define FO_SIM_BOLD 0x00002000u
#define FO_SIM_ITALIC 0x00004000u
#define FO_EM_HEIGHT 0x00008000u
#define FO_GRAY16 0x00010000u
#define FO_NOGRAY16 0x00020000u
#define FO_NOHINTS 0x00040000u
#define FO_NO_CHOICE 0x00080000u
#define FO_CFF 0x00100000u
#define FO_POSTSCRIPT 0x00200000u
#define FO_MULTIPLEMASTER 0x00400000u
#define FO_VERT_FACE 0x00800000u
#define FO_DBCS_FONT 0x01000000u
// Modes of FONTOBJ_cGetGlyphs.
#define FO_HGLYPHS 0u
#define FO_GLYPHBITS 1u
#define FO_PATHOBJ 2u

// ---- Glyphs ----
struct GLYPHBITS {
  POINTL ptlOrigin;  // 0: top-left pixel relative to the glyph's point on the baseline
  SIZEL sizlBitmap;  // 8
  BYTE aj[1];        // 16: rows of 1-bpp pixels, each row padded to a byte, high bit first;
                     // the engine allocates the rows past the record's end
};
VXP_CHECK_SIZE(GLYPHBITS, 20);
VXP_CHECK_OFFSET(GLYPHBITS, sizlBitmap, 8);
VXP_CHECK_OFFSET(GLYPHBITS, aj, 16);

union GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
};
VXP_CHECK_SIZE(GLYPHDEF, 8);

struct GLYPHPOS {
  HGLYPH hg;        // 0
  GLYPHDEF* pgdf;   // 8
  POINTL ptl;       // 16: the glyph's point on the baseline, device pixels
};
VXP_CHECK_SIZE(GLYPHPOS, 24);
VXP_CHECK_OFFSET(GLYPHPOS, pgdf, 8);
VXP_CHECK_OFFSET(GLYPHPOS, ptl, 16);

struct POINTQF {
  LONGLONG x;  // 0: 32.32 fixed point
  LONGLONG y;  // 8
};
VXP_CHECK_SIZE(POINTQF, 16);

struct GLYPHDATA {
  GLYPHDEF gdf;     // 0
  HGLYPH hg;        // 8
  FIX fxD;          // 12: advance along the baseline, 28.4
  FIX fxA;          // 16: ink start along the baseline
  FIX fxAB;         // 20: ink end along the baseline
  FIX fxInkTop;     // 24: ink top along the ascender direction
  FIX fxInkBottom;  // 28
  RECTL rclInk;     // 32: ink box relative to the glyph's point, device pixels
  POINTQF ptqD;     // 48: advance vector, device pixels
};
VXP_CHECK_SIZE(GLYPHDATA, 64);
VXP_CHECK_OFFSET(GLYPHDATA, hg, 8);
VXP_CHECK_OFFSET(GLYPHDATA, fxD, 12);
VXP_CHECK_OFFSET(GLYPHDATA, fxInkBottom, 28);
VXP_CHECK_OFFSET(GLYPHDATA, rclInk, 32);
VXP_CHECK_OFFSET(GLYPHDATA, ptqD, 48);

// One kerning pair of a device font; a list ends with an all-zero pair.
struct FD_KERNINGPAIR {
  WCHAR wcFirst;   // 0
  WCHAR wcSecond;  // 2
  FWORD fwdKern;   // 4
};
VXP_CHECK_SIZE(FD_KERNINGPAIR, 6);

// ---- String object ----
struct STROBJ {
  ULONG cGlyphs;       // 0
  FLONG flAccel;       // 4: SO_*
  ULONG ulCharInc;     // 8: the fixed advance of every glyph, 0 when they differ
  RECTL rclBkGround;   // 12: the cells of all glyphs, device pixels
  GLYPHPOS* pgp;       // 32: every position at once, or null: enumerate
  LPWSTR pwszOrg;      // 40: the text, cGlyphs code units
};
VXP_CHECK_SIZE(STROBJ, 48);
VXP_CHECK_OFFSET(STROBJ, ulCharInc, 8);
VXP_CHECK_OFFSET(STROBJ, rclBkGround, 12);
VXP_CHECK_OFFSET(STROBJ, pgp, 32);
VXP_CHECK_OFFSET(STROBJ, pwszOrg, 40);

#define SO_FLAG_DEFAULT_PLACEMENT 0x00000001u
#define SO_HORIZONTAL 0x00000002u
#define SO_VERTICAL 0x00000004u
#define SO_REVERSED 0x00000008u
#define SO_ZERO_BEARINGS 0x00000010u
#define SO_CHAR_INC_EQUAL_BM_BASE 0x00000020u
#define SO_MAXEXT_EQUAL_BM_SIDE 0x00000040u
#define SO_DO_NOT_SUBSTITUTE_DEVICE_FONT 0x00000080u
#define SO_GLYPHINDEX_TEXTOUT 0x00000100u
#define SO_ESC_NOT_ORIENT 0x00000200u
#define SO_DXDY 0x00000400u
#define SO_CHARACTER_EXTRA 0x00000800u
#define SO_BREAK_EXTRA 0x00001000u

// ---- Font metrics ----
struct PANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
};
VXP_CHECK_SIZE(PANOSE, 10);

// Design values in notional units (y up); the names follow the record as UTF-16 strings at
// the dpwsz* offsets from its start, and cjThis counts them.
struct IFIMETRICS {
  ULONG cjThis;              // 0
  ULONG cjIfiExtra;          // 4
  PTRDIFF dpwszFamilyName;   // 8
  PTRDIFF dpwszStyleName;    // 12
  PTRDIFF dpwszFaceName;     // 16
  PTRDIFF dpwszUniqueName;   // 20
  PTRDIFF dpFontSim;         // 24
  LONG lEmbedId;             // 28
  LONG lItalicAngle;         // 32: tenths of a degree
  LONG lCharBias;            // 36
  PTRDIFF dpCharSets;        // 40
  BYTE jWinCharSet;          // 44
  BYTE jWinPitchAndFamily;   // 45
  USHORT usWinWeight;        // 46
  ULONG flInfo;              // 48: FM_INFO_*
  USHORT fsSelection;        // 52: FM_SEL_*
  USHORT fsType;             // 54: embedding bits
  FWORD fwdUnitsPerEm;       // 56
  FWORD fwdLowestPPEm;       // 58
  FWORD fwdWinAscender;      // 60
  FWORD fwdWinDescender;     // 62
  FWORD fwdMacAscender;      // 64
  FWORD fwdMacDescender;     // 66
  FWORD fwdMacLineGap;       // 68
  FWORD fwdTypoAscender;     // 70
  FWORD fwdTypoDescender;    // 72
  FWORD fwdTypoLineGap;      // 74
  FWORD fwdAveCharWidth;     // 76
  FWORD fwdMaxCharInc;       // 78
  FWORD fwdCapHeight;        // 80
  FWORD fwdXHeight;          // 82
  FWORD fwdSubscriptXSize;   // 84
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;  // 92
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;     // 100
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;      // 104
  FWORD fwdStrikeoutPosition;
  BYTE chFirstChar;            // 108
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;           // 112
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;         // 116
  WCHAR wcBreakChar;
  POINTL ptlBaseline;          // 120
  POINTL ptlAspect;            // 128
  POINTL ptlCaret;             // 136
  RECTL rclFontBox;            // 144
  BYTE achVendId[4];           // 160
  ULONG cKerningPairs;         // 164
  ULONG ulPanoseCulture;       // 168
  PANOSE panose;               // 172
  PVOID Align;                 // 184: pads the record to 8 bytes in the 64-bit ABI
};
VXP_CHECK_SIZE(IFIMETRICS, 192);
VXP_CHECK_OFFSET(IFIMETRICS, dpwszFaceName, 16);
VXP_CHECK_OFFSET(IFIMETRICS, dpCharSets, 40);
VXP_CHECK_OFFSET(IFIMETRICS, jWinCharSet, 44);
VXP_CHECK_OFFSET(IFIMETRICS, usWinWeight, 46);
VXP_CHECK_OFFSET(IFIMETRICS, flInfo, 48);
VXP_CHECK_OFFSET(IFIMETRICS, fsType, 54);
VXP_CHECK_OFFSET(IFIMETRICS, fwdUnitsPerEm, 56);
VXP_CHECK_OFFSET(IFIMETRICS, fwdWinAscender, 60);
VXP_CHECK_OFFSET(IFIMETRICS, fwdAveCharWidth, 76);
VXP_CHECK_OFFSET(IFIMETRICS, fwdMaxCharInc, 78);
VXP_CHECK_OFFSET(IFIMETRICS, fwdUnderscoreSize, 100);
VXP_CHECK_OFFSET(IFIMETRICS, chFirstChar, 108);
VXP_CHECK_OFFSET(IFIMETRICS, wcDefaultChar, 116);
VXP_CHECK_OFFSET(IFIMETRICS, ptlBaseline, 120);
VXP_CHECK_OFFSET(IFIMETRICS, rclFontBox, 144);
VXP_CHECK_OFFSET(IFIMETRICS, achVendId, 160);
VXP_CHECK_OFFSET(IFIMETRICS, panose, 172);

#define FM_INFO_TECH_TRUETYPE 0x00000001u
#define FM_INFO_TECH_BITMAP 0x00000002u
#define FM_INFO_TECH_STROKE 0x00000004u
#define FM_INFO_TECH_OUTLINE_NOT_TRUETYPE 0x00000008u
#define FM_INFO_ARB_XFORMS 0x00000010u
#define FM_INFO_1BPP 0x00000020u
#define FM_INFO_4BPP 0x00000040u
#define FM_INFO_8BPP 0x00000080u
#define FM_INFO_16BPP 0x00000100u
#define FM_INFO_24BPP 0x00000200u
#define FM_INFO_32BPP 0x00000400u
#define FM_INFO_INTEGER_WIDTH 0x00000800u
#define FM_INFO_CONSTANT_WIDTH 0x00001000u
#define FM_INFO_NOT_CONTIGUOUS 0x00002000u
#define FM_INFO_TECH_MM 0x00004000u
#define FM_INFO_RETURNS_OUTLINES 0x00008000u
#define FM_INFO_RETURNS_STROKES 0x00010000u
#define FM_INFO_RETURNS_BITMAPS 0x00020000u
#define FM_INFO_DSIG 0x00040000u
#define FM_INFO_RIGHT_HANDED 0x00080000u
#define FM_INFO_INTEGRAL_SCALING 0x00100000u
#define FM_INFO_90DEGREE_ROTATIONS 0x00200000u
#define FM_INFO_OPTICALLY_FIXED_PITCH 0x00400000u
#define FM_INFO_DO_NOT_ENUMERATE 0x00800000u
#define FM_INFO_ISOTROPIC_SCALING_ONLY 0x01000000u
#define FM_INFO_ANISOTROPIC_SCALING_ONLY 0x02000000u
#define FM_INFO_TECH_CFF 0x04000000u
#define FM_INFO_FAMILY_EQUIV 0x08000000u
#define FM_INFO_DBCS_FIXED_PITCH 0x10000000u
#define FM_INFO_NONNEGATIVE_AC 0x20000000u
#define FM_INFO_IGNORE_TC_RA_ABLE 0x40000000u
#define FM_INFO_TECH_TYPE1 0x80000000u
#define FM_SEL_ITALIC 0x0001u
#define FM_SEL_UNDERSCORE 0x0002u
#define FM_SEL_NEGATIVE 0x0004u
#define FM_SEL_OUTLINED 0x0008u
#define FM_SEL_STRIKEOUT 0x0010u
#define FM_SEL_BOLD 0x0020u
#define FM_SEL_REGULAR 0x0040u
#define FM_TYPE_LICENSED 0x0002u
#define FM_NO_EMBEDDING FM_TYPE_LICENSED
#define FM_READONLY_EMBED 0x0004u
#define FM_EDITABLE_EMBED 0x0008u
#define FM_PANOSE_CULTURE_LATIN 0u

// Modes of the font-query hooks.
#define QFT_LIGATURES 1u
#define QFT_KERNPAIRS 2u
#define QFT_GLYPHSET 3u
#define QAW_GETWIDTHS 0u
#define QAW_GETEASYWIDTHS 1u
#define QFD_GLYPHANDBITMAP 1u
#define QFD_GLYPHANDOUTLINE 2u
#define QFD_MAXEXTENTS 3u

// Pitch and family bits (jWinPitchAndFamily); the character sets are in vxp/text.h.
#define DEFAULT_PITCH 0u
#define FIXED_PITCH 1u
#define VARIABLE_PITCH 2u
#define FF_DONTCARE 0x00u
#define FF_ROMAN 0x10u
#define FF_SWISS 0x20u
#define FF_MODERN 0x30u
#define FF_SCRIPT 0x40u
#define FF_DECORATIVE 0x50u
#define FW_NORMAL 400u
#define FW_BOLD 700u

// ---- Font and string objects ----
VXP_API IFIMETRICS* FONTOBJ_pifi(FONTOBJ* font);
// The transform from notional space (design units, y up) to device pixels.
VXP_API XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* font);
// FO_GLYPHBITS or FO_PATHOBJ: points *glyph_data at the GLYPHDATA of one glyph (count is 1)
// and returns 1; 0 with ERROR_INVALID_PARAMETER for a bad mode, font or glyph. The data stays
// valid until the font is deleted.
VXP_API ULONG FONTOBJ_cGetGlyphs(FONTOBJ* font, ULONG mode, ULONG count, HGLYPH* glyphs,
                                 PVOID* glyph_data);
VXP_API void STROBJ_vEnumStart(STROBJ* string);
// The next batch of positions; TRUE while more follow, FALSE with the last batch, DDI_ERROR
// for a bad string. Each position carries its glyph's bitmap.
VXP_API BOOL STROBJ_bEnum(STROBJ* string, ULONG* count, GLYPHPOS** positions);
// As STROBJ_bEnum without the glyphs' bitmaps.
VXP_API BOOL STROBJ_bEnumPositionsOnly(STROBJ* string, ULONG* count, GLYPHPOS** positions);

// Draws the string's glyphs with the foreground brush under the mix, after filling the opaque
// rectangle with the opaque brush; extra is a list of rectangles (underline, strike-out)
// ended by an empty one, filled with the foreground brush. All inside the clip.
VXP_API BOOL EngTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
                        RECTL* extra, RECTL* opaque, BRUSHOBJ* fore_brush,
                        BRUSHOBJ* opaque_brush, POINTL* brush_origin, MIX mix);

// ---- The stand-in's own calls ----
// Faces shipped by Debian's font packages: a Latin sans and serif (fonts-dejavu-core) and a
// Japanese Mincho face (fonts-ipafont-mincho).
#define VXP_FACE_SANS 1u
#define VXP_FACE_SERIF 2u
#define VXP_FACE_MINCHO 3u
// The Linux path of a face's font file; FALSE with ERROR_FILE_NOT_FOUND when its package is
// not installed (the path is still given, to name in the message), ERROR_INSUFFICIENT_BUFFER
// when size is too small.
VXP_API BOOL VxpEngGetFaceFile(ULONG face, char* linux_path, ULONG size);
// A font of the face under em_xform, the transform of one em (1.0, y up) to device pixels:
// {24, 0, 0, -24} is an upright 24-pixel em. sim: FO_SIM_BOLD and FO_SIM_ITALIC, recorded
// in flFontType. Null with ERROR_FILE_NOT_FOUND (face missing) or ERROR_INVALID_PARAMETER.
VXP_API FONTOBJ* VxpEngCreateFont(ULONG face, const XFORML* em_xform, FLONG sim);
VXP_API void VxpEngDeleteFont(FONTOBJ* font);
// A string of count code units of text in the font, its first glyph's point on the baseline
// at origin. advances null: each glyph is placed by the font's advance (default placement);
// else advances[i] pixels along the baseline follow glyph i. batch: the positions
// STROBJ_bEnum gives at a time; 0 gives them all at once in pgp.
VXP_API STROBJ* VxpEngCreateString(FONTOBJ* font, const WCHAR* text, ULONG count, POINTL origin,
                                   const LONG* advances, ULONG batch);
VXP_API void VxpEngDeleteString(STROBJ* string);
// Gives the font other family and face names (null keeps a name) and the embedding bits
// fs_type (taken as given). The glyphs and the transform stay. The IFIMETRICS is rebuilt: a
// pointer FONTOBJ_pifi gave before is no longer valid. FALSE with ERROR_INVALID_PARAMETER for
// a font that is not alive.
VXP_API BOOL VxpEngSetFontInfo(FONTOBJ* font, const WCHAR* family, const WCHAR* face,
                               USHORT fs_type);
