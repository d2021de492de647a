// The device description: turns a PDEV's settings into its device values and into the GDIINFO
// and DEVINFO records the engine asks for at enable time. Every setting is read through the
// setting store by item id; a missing item reads 0. The caller's records are written only up to
// the size the caller gives, never beyond the record itself.
#include "gr64/gr_devinfo.h"

#include <algorithm>
#include <cstring>

#include "common/base/context.h"
#include "common/items/dm_paper_geometry.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_pool.h"
#include "vxp/eng.h"

namespace {

constexpr uint16_t kDefaultResolution = 600;  // a print quality of 0 means the printer's 600 dpi
constexpr ULONG kGdiInfoVersion = 0x500;
constexpr ULONG kTextCaps = TC_OP_CHARACTER | TC_OP_STROKE | TC_CP_STROKE | TC_CR_90 | TC_CR_ANY |
                            TC_UA_ABLE | TC_SO_ABLE | TC_VA_ABLE;
static_assert(kTextCaps == 0x581F);
constexpr ULONG kFullColour = 0xFFFFFF;
constexpr int16_t kColorProcessMono = 1;
constexpr int16_t kColorProcessFull = 2;
constexpr int16_t kPrintAreaMillimetres = 2;
constexpr uint32_t kNupKindNoEnlarge = 9;  // the N-up kind that may enlarge the page
constexpr uint32_t kScaleNone = 100;
constexpr uint32_t kFrontFuncEudc = 0x80;
constexpr uint32_t kBinderyPassThrough = 0x1;  // bit 0 of item 704: raw pass-through jobs

constexpr FLONG kRasterCaps = GCAPS_HALFTONE | GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER;
constexpr FLONG kVectorCaps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL |
                              GCAPS_WINDINGFILL | GCAPS_HALFTONE;
static_assert(kRasterCaps == 0x430 && kVectorCaps == 0x1F);

// The default device font: a 10-point Mincho cell.
constexpr int32_t kDefaultFontWeight = 400;        // FW_NORMAL
constexpr BYTE kDefaultFontCharset = 128;          // SHIFTJIS_CHARSET, replaced below
constexpr BYTE kDefaultFontOutPrecision = 1;       // OUT_STRING_PRECIS
constexpr BYTE kDefaultFontClipPrecision = 2;      // CLIP_STROKE_PRECIS
constexpr BYTE kDefaultFontPitchFamily = 0x11;     // FIXED_PITCH | FF_ROMAN
constexpr WCHAR kDefaultFontFace[] = u"\u660E\u671D";

// Halftone pattern size codes by the smaller resolution, walked top down.
struct HalftoneStep {
  ULONG minResolution;
  ULONG code;
};
constexpr HalftoneStep kHalftoneSteps[] = {
    {2400, HT_PATSIZE_16x16_M}, {1800, HT_PATSIZE_14x14_M}, {1200, HT_PATSIZE_12x12_M},
    {900, HT_PATSIZE_10x10_M},  {400, HT_PATSIZE_8x8_M},    {180, HT_PATSIZE_6x6_M},
    {0, HT_PATSIZE_4x4_M},
};
constexpr ULONG kHalftoneGuardCode = HT_PATSIZE_6x6_M;  // replaces a code above the table's top

// Character set / ANSI code page pairs, searched in this order.
struct CharsetRow {
  UINT charset;
  UINT codePage;
};
constexpr CharsetRow kCharsetRows[] = {
    {0, 1252},   {128, 932},  {129, 949},  {130, 1361}, {134, 936},
    {136, 950},  {177, 1255}, {178, 1256}, {161, 1253}, {162, 1254},
    {186, 1257}, {238, 1250}, {204, 1251}, {222, 874},
};

uint64_t Item(const GrPdev* pdev, uint32_t id) { return ItmGetValue(pdev->context, id, nullptr); }

// Monochrome output differs by mode: raster needs only the mono process and colour; vector also
// needs the mono-device-surface switch (the GDIINFO colour table does not look at it).
bool IsMonochromeOutput(const GrPdev* pdev) {
  bool mono = pdev->colorProcess == kColorProcessMono && pdev->color == kGrColorMono;
  return pdev->rasterMode != 0 ? mono : mono && pdev->monoDeviceSurfaceSwitch != 0;
}

void FillColourFields(const GrPdev* pdev, GDIINFO* info) {
  struct Fields {
    ULONG bits, planes, colours, registers;
  };
  Fields f;
  if (pdev->rasterMode != 0) {
    if (pdev->colorProcess == kColorProcessMono && pdev->color == kGrColorMono)
      f = {1, 1, 2, 2};
    else
      f = {8, 3, kFullColour, kFullColour};
  } else if (pdev->colorProcess == kColorProcessMono) {
    // INTENDED: a vector mono-process job in colour reports eight colours and twenty registers.
    f = pdev->color == kGrColorColour ? Fields{1, 1, 8, 20} : Fields{1, 1, 2, 2};
  } else if (pdev->colorProcess == kColorProcessFull) {
    f = {24, 1, kFullColour, kFullColour};
  } else {
    f = {8, 3, kFullColour, kFullColour};
  }
  info->cBitsPixel = f.bits;
  info->cPlanes = f.planes;
  info->ulNumColors = f.colours;
  info->ulNumPalReg = f.registers;
}

void FillDefaultFonts(const GrPdev* pdev, DEVINFO* info) {
  LOGFONTW& font = info->lfDefaultFont;
  if (pdev->rasterMode == 0 && pdev->language == 0 && pdev->defaultFontSwitch != 0) {
    LONG res = pdev->resolution;
    font.lfHeight = (res * 10 + res / 2) / 72;
    font.lfWidth = font.lfHeight / 2;
    font.lfWeight = kDefaultFontWeight;
    font.lfCharSet = kDefaultFontCharset;
    font.lfOutPrecision = kDefaultFontOutPrecision;
    font.lfClipPrecision = kDefaultFontClipPrecision;
    font.lfPitchAndFamily = kDefaultFontPitchFamily;
    static_assert(sizeof(kDefaultFontFace) <= sizeof(font.lfFaceName));
    std::memcpy(font.lfFaceName, kDefaultFontFace, sizeof(kDefaultFontFace));
  }
  info->lfAnsiVarFont = font;
  info->lfAnsiVarFont.lfCharSet = 0;
  info->lfAnsiFixFont = info->lfAnsiVarFont;
  // INTENDED: the character set follows the machine's code page even when the font is all zero.
  UINT pair[2] = {0, 0};
  font.lfCharSet = GrMapCodePageCharset(GrGetAnsiCodePage(), pair, kGrCodePageToCharset)
                       ? static_cast<BYTE>(pair[0])
                       : 0;
}

// The default palette: two entries for monochrome raster output, else the engine's BGR palette.
HPALETTE CreateDefaultPalette(GrPdev* pdev, bool mono_raster) {
  if (!mono_raster) return EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  auto* colours = static_cast<ULONG*>(GrPoolAlloc(pdev->pool, 2 * sizeof(ULONG)));
  if (!colours) return nullptr;
  colours[0] = 0x000000;
  colours[1] = 0xFFFFFF;
  HPALETTE palette = EngCreatePalette(PAL_INDEXED, 2, colours, 0, 0, 0);
  GrPoolFree(pdev->pool, colours);  // the engine keeps its own copy
  return palette;
}

// Side of the halftone cell of a pattern size code: 2, 2, 4, 4, ... 16, 16.
USHORT HalftoneSide(ULONG code) {
  if (code > HT_PATSIZE_16x16_M) code = kHalftoneGuardCode;
  return static_cast<USHORT>(2 + 2 * (code / 2));
}

}  // namespace

const COLORINFO kGrDeviceColorInfo = {
    {6380, 3350, 0}, {2345, 6075, 0}, {1410, 932, 0},  {2000, 2450, 0},
    {5210, 2100, 0}, {4750, 5100, 0}, {3127, 3290, 0},
    12500,           12500,           12500,
    585,             120,             0,               0, 0, 10000,
};

void GrReadPageGeometry(GrPdev* pdev) {
  pdev->paperCode = static_cast<uint32_t>(Item(pdev, kItmId_dmPaperSize));
  pdev->paperDots[0] = static_cast<int32_t>(Item(pdev, kItmId_vdmSrcPaperWidthDot));
  pdev->paperDots[1] = static_cast<int32_t>(Item(pdev, kItmId_vdmSrcPaperLengthDot));
  int32_t dims[2] = {0, 0};  // a failed lookup leaves zeros
  DmGetCurrentPaperDimensions(pdev->context, dims);
  pdev->paperDimensions[0] = dims[0];
  pdev->paperDimensions[1] = dims[1];
  uint64_t printable[2] = {Item(pdev, kItmId_vdmSrcPaperPrnWidthDot),
                           Item(pdev, kItmId_vdmSrcPaperPrnLengthDot)};
  for (int i = 0; i < 2; ++i) {
    pdev->printableDots[i] = static_cast<int32_t>(printable[i]);
    // 64 bits: a page of 2^31 dots times 254 does not fit in 32.
    pdev->printableTenthsMm[i] =
        pdev->resolution == 0
            ? 0
            : static_cast<int32_t>(static_cast<int64_t>(static_cast<uint32_t>(printable[i])) *
                                   254 / pdev->resolution);
  }
  pdev->printableOffset[0] = static_cast<int32_t>(Item(pdev, kItmId_vdmSrcXOffset));
  pdev->printableOffset[1] = static_cast<int32_t>(Item(pdev, kItmId_vdmSrcYOffset));
}

int GrReadDeviceValues(GrPdev* pdev) {
  pdev->flags = 0;
  pdev->pageCount = 0;
  // A negative print quality (a DMRES code) stays as read: the settings merge is where a device
  // mode's print quality is checked.
  int16_t quality = static_cast<int16_t>(Item(pdev, kItmId_dmPrintQuality));
  pdev->resolution = quality == 0 ? kDefaultResolution : static_cast<uint16_t>(quality);
  pdev->orientationIndex = static_cast<int16_t>(Item(pdev, kItmId_dmOrientation) - 1);

  // Pass-through jobs carry the application's own printer language: never banded.
  bool pass_through = (Item(pdev, kItmId_vdmBindery) & kBinderyPassThrough) != 0;
  pdev->passThroughMode = pass_through ? 1 : 0;
  pdev->rasterMode = pass_through ? 0 : static_cast<int16_t>(Item(pdev, kItmId_vdmImagePrint));
  pdev->colorProcess = static_cast<int16_t>(Item(pdev, kItmId_vdmColorProcess));
  if (pdev->rasterMode == 0 && pdev->colorProcess == 0 && Item(pdev, kItmId_vdmHidden2Func9) != 0)
    pdev->colorProcess = kColorProcessFull;

  pdev->language = static_cast<int16_t>(Item(pdev, kItmId_vdmLanguageID));
  pdev->colorMachine = static_cast<uint32_t>(Item(pdev, kItmId_vdmMachineTypeColor));
  pdev->emfSpoolSwitch = static_cast<uint32_t>(Item(pdev, kItmId_vdmExtOutputEMFSpool));
  pdev->color = static_cast<uint32_t>(Item(pdev, kItmId_dmColor));
  pdev->copies = static_cast<int16_t>(Item(pdev, kItmId_dmCopies));
  pdev->colorMatching = static_cast<uint8_t>(Item(pdev, kItmId_vdmColorMatching));
  pdev->icmType = static_cast<uint8_t>(Item(pdev, kItmId_vdmICMType));
  pdev->printAreaKind = static_cast<int16_t>(Item(pdev, kItmId_vdmExtPrintArea));
  pdev->defaultFontSwitch = static_cast<uint32_t>(Item(pdev, kItmId_vdmHiddenFunc4));
  pdev->eudcSwitch = Item(pdev, kItmId_vdmHiddenFunc15) != 0 ||
                             (Item(pdev, kItmId_vdmFrontFunc) & kFrontFuncEudc) != 0
                         ? 1
                         : 0;
  pdev->skipDrawingSwitch = static_cast<uint32_t>(Item(pdev, kItmId_vdmHiddenFunc18));
  pdev->monoDeviceSurfaceSwitch = static_cast<int16_t>(Item(pdev, kItmId_vdmHiddenFunc30));
  pdev->noStretchBltRopSwitch = static_cast<int16_t>(Item(pdev, kItmId_vdmHiddenFunc5));
  uint64_t text_bitmap = Item(pdev, kItmId_vdmQualityFuncTextBitmapSupport) != 0
                             ? Item(pdev, kItmId_vdmQualityFuncTextBitmap)
                             : Item(pdev, kItmId_vdmHiddenFunc26);
  pdev->textBitmapSwitch = text_bitmap != 0 ? 1 : 0;
  pdev->printMethod = static_cast<uint32_t>(Item(pdev, kItmId_vdmPrnMethod));
  pdev->method7Flag = pdev->printMethod == kGrPrintMethod7 ? 1 : 0;

  GrReadPageGeometry(pdev);

  // The image writer may enlarge a page only when nothing else changes its size. The printable
  // sizes compare unsigned, as the items are.
  uint32_t dst_length = static_cast<uint32_t>(Item(pdev, kItmId_vdmDstPaperPrnLengthDot));
  uint32_t dst_width = static_cast<uint32_t>(Item(pdev, kItmId_vdmDstPaperPrnWidthDot));
  uint32_t src_length = static_cast<uint32_t>(Item(pdev, kItmId_vdmSrcPaperPrnLengthDot));
  uint32_t src_width = static_cast<uint32_t>(Item(pdev, kItmId_vdmSrcPaperPrnWidthDot));
  bool enlarges =
      dst_length > src_length || dst_width > src_width ||
      (Item(pdev, kItmId_vdmFuncSelectNup) != 0 &&
       Item(pdev, kItmId_vdmNUPPOSTKind) == kNupKindNoEnlarge) ||
      Item(pdev, kItmId_vdmScaleH) > kScaleNone || Item(pdev, kItmId_vdmScaleV) > kScaleNone ||
      pdev->method7Flag != 0 || pdev->printMethod == kGrPrintMethod5;
  pdev->noEnlargementFlag = enlarges ? 0 : 1;

  const ModelRecord* record =
      pdev->context && pdev->context->modelRecord ? pdev->context->modelRecord : &g_EnvModelRecord;
  pdev->spoolLibraryName = record->userModeDriverName;
  pdev->writer.pdev = pdev;
  return 1;
}

void GrFillGdiInfo(GrPdev* pdev, ULONG size, ULONG* gdiinfo) {
  GDIINFO info;
  std::memset(&info, 0, sizeof(info));
  ULONG res = pdev->resolution;
  info.ulVersion = kGdiInfoVersion;
  info.ulTechnology = DT_RASPRINTER;
  for (int i = 0; i < 2; ++i) {
    int64_t tenths = pdev->printableTenthsMm[i];
    // INTENDED: only print-area kind 2 reports millimetres; the others negative micrometres.
    ULONG value = pdev->printAreaKind == kPrintAreaMillimetres
                      ? static_cast<ULONG>(tenths / 10)
                      : static_cast<ULONG>(-(tenths * 100));
    (i == 0 ? info.ulHorzSize : info.ulVertSize) = value;
  }
  info.ulHorzRes = static_cast<ULONG>(pdev->printableDots[0]);
  info.ulVertRes = static_cast<ULONG>(pdev->printableDots[1]);
  pdev->bandPageSize[0] = pdev->printableDots[0];
  pdev->bandPageSize[1] = pdev->printableDots[1];
  FillColourFields(pdev, &info);
  info.ulLogPixelsX = info.ulLogPixelsY = res;
  info.flTextCaps = kTextCaps;
  info.ulAspectX = info.ulAspectY = res;
  info.ulAspectXY = res * 1414 / 1000;  // the diagonal, sqrt(2) in integers
  info.xStyleStep = info.yStyleStep = 1;
  info.denStyleStep = static_cast<LONG>(res / 25);
  info.ptlPhysOffset = {pdev->printableOffset[0], pdev->printableOffset[1]};
  info.szlPhysSize = {pdev->paperDots[0], pdev->paperDots[1]};
  info.ciDevice = kGrDeviceColorInfo;
  info.ulDevicePelsDPI = 0;
  info.ulPrimaryOrder = PRIMARY_ORDER_CBA;
  info.ulHTPatternSize = GrHalftonePatternSize(res, res, 0);
  // INTENDED: a guard that cannot fire (the table tops out at 15).
  if (info.ulHTPatternSize > HT_PATSIZE_16x16_M) info.ulHTPatternSize = kHalftoneGuardCode;
  info.ulHTOutputFormat = IsMonochromeOutput(pdev) ? HT_FORMAT_1BPP : HT_FORMAT_24BPP;
  info.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
  if (gdiinfo) std::memcpy(gdiinfo, &info, std::min<size_t>(size, sizeof(info)));
}

int GrFillDevInfo(GrPdev* pdev, ULONG size, DEVINFO* devinfo, ULONG halftone_pattern_size) {
  if (!devinfo && size != 0) return 0;
  DEVINFO info;
  std::memset(&info, 0, sizeof(info));
  info.flGraphicsCaps = pdev->rasterMode != 0 ? kRasterCaps : kVectorCaps;
  // EMF spooling needs the engine to journal; without it the driver draws directly.
  if (pdev->emfSpoolSwitch == 0)
    info.flGraphicsCaps |= GCAPS_DONTJOURNAL;
  else
    info.flGraphicsCaps &= ~GCAPS_DONTJOURNAL;
  if (pdev->color == kGrColorColour && pdev->colorMatching == 1 && pdev->icmType == 1)
    info.flGraphicsCaps |= GCAPS_ICM;
  FillDefaultFonts(pdev, &info);
  info.cFonts = 0;  // INTENDED: DrvEnablePDEV sets it again

  if (pdev->defaultPalette) {
    EngDeletePalette(pdev->defaultPalette);
    pdev->defaultPalette = nullptr;
  }
  bool mono_raster = pdev->rasterMode != 0 && pdev->colorProcess == kColorProcessMono &&
                     pdev->color == kGrColorMono;
  if (mono_raster) {
    info.iDitherFormat = BMF_1BPP;
    info.cxDither = info.cyDither = HalftoneSide(halftone_pattern_size);
    info.flGraphicsCaps |= GCAPS_FORCEDITHER;
  } else {
    info.iDitherFormat = BMF_24BPP;
  }
  HPALETTE palette = CreateDefaultPalette(pdev, mono_raster);
  if (!palette) return 0;
  info.hpalDefault = palette;
  pdev->defaultPalette = palette;
  if (devinfo) std::memcpy(devinfo, &info, std::min<size_t>(size, sizeof(info)));
  return 1;
}

ULONG GrHalftonePatternSize(ULONG x_res, ULONG y_res, int one_smaller) {
  ULONG r = std::min(x_res, y_res);
  ULONG code = HT_PATSIZE_4x4_M;
  for (const HalftoneStep& step : kHalftoneSteps) {
    if (r >= step.minResolution) {
      code = step.code;
      break;
    }
  }
  return one_smaller ? code - 2 : code;
}

int GrMapCodePageCharset(UINT value, UINT out_pair[2], int direction) {
  if (direction != kGrCharsetToCodePage && direction != kGrCodePageToCharset) return 0;
  for (const CharsetRow& row : kCharsetRows) {
    UINT key = direction == kGrCharsetToCodePage ? row.charset : row.codePage;
    if (key == value) {
      if (out_pair) {
        out_pair[0] = row.charset;
        out_pair[1] = row.codePage;
      }
      return 1;
    }
  }
  return 0;
}

UINT GrGetAnsiCodePage() {
  USHORT oem = 0;
  USHORT ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  return ansi;
}
