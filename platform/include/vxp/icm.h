// Colour management: colour profiles opened from memory or from a file, transforms from a
// logical colour space to a device profile, and colour translation, on LittleCMS 2. The
// records keep the Win64 layout the renderer is compiled against.
#pragma once

#include "vxp/types.h"

struct VxpProfileTag;
struct VxpTransformTag;
using HPROFILE = VxpProfileTag*;
using HTRANSFORM = VxpTransformTag*;

struct PROFILE {
  DWORD dwType;        // 0: PROFILE_FILENAME or PROFILE_MEMBUFFER
  PVOID pProfileData;  // 8: a Windows file name (WCHAR) or the profile's bytes
  DWORD cbDataSize;    // 16: bytes of pProfileData, the file name's terminator included
};
VXP_CHECK_SIZE(PROFILE, 24);
VXP_CHECK_OFFSET(PROFILE, pProfileData, 8);
VXP_CHECK_OFFSET(PROFILE, cbDataSize, 16);

#define PROFILE_FILENAME 1u
#define PROFILE_MEMBUFFER 2u
#define PROFILE_READ 1u
#define PROFILE_READWRITE 2u

using FXPT2DOT30 = LONG;
struct CIEXYZ {
  FXPT2DOT30 ciexyzX;
  FXPT2DOT30 ciexyzY;
  FXPT2DOT30 ciexyzZ;
};
VXP_CHECK_SIZE(CIEXYZ, 12);
struct CIEXYZTRIPLE {
  CIEXYZ ciexyzRed;
  CIEXYZ ciexyzGreen;
  CIEXYZ ciexyzBlue;
};
VXP_CHECK_SIZE(CIEXYZTRIPLE, 36);

struct LOGCOLORSPACEW {
  DWORD lcsSignature;          // 0: LCS_SIGNATURE
  DWORD lcsVersion;            // 4: 0x400
  DWORD lcsSize;               // 8: sizeof(LOGCOLORSPACEW)
  LONG lcsCSType;              // 12: LCS_*
  LONG lcsIntent;              // 16: LCS_GM_*
  CIEXYZTRIPLE lcsEndpoints;   // 20
  DWORD lcsGammaRed;           // 56
  DWORD lcsGammaGreen;
  DWORD lcsGammaBlue;
  WCHAR lcsFilename[MAX_PATH];  // 68: a profile file instead of the colour space
};
VXP_CHECK_SIZE(LOGCOLORSPACEW, 588);
VXP_CHECK_OFFSET(LOGCOLORSPACEW, lcsCSType, 12);
VXP_CHECK_OFFSET(LOGCOLORSPACEW, lcsIntent, 16);
VXP_CHECK_OFFSET(LOGCOLORSPACEW, lcsEndpoints, 20);
VXP_CHECK_OFFSET(LOGCOLORSPACEW, lcsGammaRed, 56);
VXP_CHECK_OFFSET(LOGCOLORSPACEW, lcsFilename, 68);

#define LCS_SIGNATURE 0x50534F43  // "PSOC"
#define LCS_CALIBRATED_RGB 0x00000000
#define LCS_sRGB 0x73524742              // "sRGB"
#define LCS_WINDOWS_COLOR_SPACE 0x57696E20  // "Win "
#define LCS_GM_BUSINESS 1
#define LCS_GM_GRAPHICS 2
#define LCS_GM_IMAGES 4
#define LCS_GM_ABS_COLORIMETRIC 8

// DEVMODEW dmICMMethod: who matches colours.
#define DMICMMETHOD_NONE 1u
#define DMICMMETHOD_SYSTEM 2u
#define DMICMMETHOD_DRIVER 3u
#define DMICMMETHOD_DEVICE 4u

// Flags of CreateColorTransformW.
#define PROOF_MODE 0x00000001u
#define NORMAL_MODE 0x00000002u
#define BEST_MODE 0x00000003u
#define ENABLE_GAMUT_CHECKING 0x00010000u
#define USE_RELATIVE_COLORIMETRIC 0x00020000u
#define FAST_TRANSLATE 0x00040000u

// One colour of TranslateColors: 16-bit channels, 0 to 65535 (CMYK: full ink at 65535).
#define MAX_COLOR_CHANNELS 8
struct GRAYCOLOR { WORD gray; };
struct RGBCOLOR { WORD red, green, blue; };
struct CMYKCOLOR { WORD cyan, magenta, yellow, black; };
struct XYZCOLOR { WORD X, Y, Z; };
struct YxyCOLOR { WORD Y, x, y; };
struct LabCOLOR { WORD L, a, b; };
struct GENERIC3CHANNEL { WORD ch1, ch2, ch3; };
struct NAMEDCOLOR { DWORD dwIndex; };
struct HiFiCOLOR { BYTE channel[MAX_COLOR_CHANNELS]; };
// The member types by their own names, and the reserved fields at top level, as Windows has them.
union COLOR {
  GRAYCOLOR gray;
  RGBCOLOR rgb;
  CMYKCOLOR cmyk;
  XYZCOLOR XYZ;
  YxyCOLOR Yxy;
  LabCOLOR Lab;
  GENERIC3CHANNEL gen3ch;
  NAMEDCOLOR named;
  HiFiCOLOR hifi;
  struct { DWORD reserved1; PVOID reserved2; };
};
VXP_CHECK_SIZE(RGBCOLOR, 6);
VXP_CHECK_SIZE(CMYKCOLOR, 8);
VXP_CHECK_SIZE(HiFiCOLOR, 8);
VXP_CHECK_SIZE(COLOR, 16);
VXP_CHECK_OFFSET(COLOR, reserved1, 0);
VXP_CHECK_OFFSET(COLOR, reserved2, 8);

using COLORTYPE = ULONG;
#define COLOR_GRAY 1u
#define COLOR_RGB 2u
#define COLOR_XYZ 3u
#define COLOR_Yxy 4u
#define COLOR_Lab 5u
#define COLOR_3_CHANNEL 6u
#define COLOR_CMYK 7u

// Opens a profile for reading: from memory (copied) or from a Windows file name (a bare name
// is looked up in the machine's colour folder). Only PROFILE_READ and OPEN_EXISTING. Null
// with ERROR_INVALID_PARAMETER, ERROR_FILE_NOT_FOUND, ERROR_INVALID_PROFILE or
// ERROR_NOT_SUPPORTED (a profile opened for writing).
VXP_API HPROFILE OpenColorProfileW(PROFILE* profile, DWORD desired_access, DWORD share_mode,
                                   DWORD creation_mode);
VXP_API BOOL CloseColorProfile(HPROFILE profile);
// A transform from the logical colour space (sRGB, or the profile file it names) to the
// destination profile, through the target profile when one is given (proofing). The profiles
// may be closed afterwards.
VXP_API HTRANSFORM CreateColorTransformW(LOGCOLORSPACEW* color_space, HPROFILE dest_profile,
                                         HPROFILE target_profile, DWORD flags);
VXP_API BOOL DeleteColorTransform(HTRANSFORM transform);
// Translates count colours of input_type (the source's colour space) to output_type (the
// destination's): COLOR_GRAY, COLOR_RGB or COLOR_CMYK. FALSE with ERROR_INVALID_PARAMETER,
// ERROR_INVALID_TRANSFORM or ERROR_COLORSPACE_MISMATCH.
VXP_API BOOL TranslateColors(HTRANSFORM transform, COLOR* input, DWORD count,
                             COLORTYPE input_type, COLOR* output, COLORTYPE output_type);
