// The PDEV: everything the renderer keeps for one device context of the engine, from
// DrvEnablePDEV to DrvDisablePDEV. It lives in its own pool, as the pool's first block. The
// engine holds it as an opaque DHPDEV; every hook checks it (GrIsValidPdev) before reading
// anything else: a pointer that is not a live PDEV of this library is never read.
#pragma once

#include <cstdint>

#include "gr64/gr_pool.h"
#include "gr64/gr_path.h"
#include "gr64/gr_state.h"
#include "gr64/gr_stream.h"
#include "gr64/gr_text.h"
#include "vxp/gdi.h"
#include "vxp/system.h"
#include "vxp/types.h"

struct DriverContext;
struct GlyphRegEntry;

constexpr uint32_t kGrPdevMagic = 0x19651013;
constexpr uint32_t kGrFlagInDocument = 0x4;             // set by DrvStartDoc, cleared by DrvEndDoc
constexpr uint32_t kGrFlagWriteFailed = 0x8;            // a spool write failed; never cleared
constexpr uint32_t kGrFlagPageStarted = 0x8000;         // between DrvStartPage and DrvSendPage
constexpr uint32_t kGrFlagContinuedAfterReset = 0x100000;  // DrvResetPDEV linked the job
constexpr uint32_t kGrGlyphBuckets = 1024;
constexpr uint32_t kGrEnableMergeFlags = 0x10008;  // merge of the caller's device mode at enable
// Values of the PDEV's `color` (the job's dmColor) and `printMethod`.
constexpr uint32_t kGrColorMono = 1;    // DMCOLOR_MONOCHROME
constexpr uint32_t kGrColorColour = 2;  // DMCOLOR_COLOR
constexpr uint32_t kGrPrintMethod5 = 5;
constexpr uint32_t kGrPrintMethod7 = 7;
// Values of the PDEV's `colorProcess`.
constexpr int16_t kGrColorProcessMono = 1;
constexpr int16_t kGrColorProcessFull = 2;

struct GrPdev {
  uint32_t headMagic;  // must stay the first member
  DriverContext* context;
  GrPool* pool;
  HANDLE printer;
  HDEV engineDevice;  // opaque, stored by DrvCompletePDEV
  HSURF surface;      // band bitmap or device surface
  HPALETTE defaultPalette;
  uint32_t flags;  // kGrFlag*
  int32_t paperDimensions[2];
  int32_t paperDots[2];          // width, length
  int32_t printableDots[2];      // width, length
  int32_t printableTenthsMm[2];  // width, length
  uint32_t paperCode;
  int32_t printableOffset[2];  // x, y in dots
  int32_t pageCount;           // pages begun in the current document
  HINSTANCE module;
  int16_t copies;
  int16_t rasterMode;  // non-zero: banded raster mode
  int16_t colorProcess;
  int16_t orientationIndex;
  uint16_t resolution;  // dots per inch, both directions
  int16_t language;
  int16_t passThroughMode;
  uint32_t colorMachine;
  uint32_t emfSpoolSwitch;
  uint32_t color;  // 1 monochrome, 2 colour
  int16_t printAreaKind;
  uint32_t defaultFontSwitch;
  uint32_t eudcSwitch;
  uint32_t skipDrawingSwitch;  // drawing hooks return TRUE at once
  int16_t monoDeviceSurfaceSwitch;
  int16_t noStretchBltRopSwitch;
  char* jobName;  // Shift-JIS document name, a pool block, or null
  int16_t jobNameLength;
  void* fontTable;  // device fonts: none are built, so always null
  uint32_t deviceFontCount;  // 0: the printer reports no device fonts
  GrClipCache* clipCache;
  GrBrush solidBrush;
  GrJobWriter writer;
  GrPenState penState;
  GrDrawState drawState;
  GrLastFont lastFont;
  int32_t bandOrigin[2];
  int32_t bandCount;
  int32_t bandPageSize[2];
  const WCHAR* spoolLibraryName;
  HANDLE colorTransform;
  HANDLE colorProfile;
  uint8_t colorMatching;
  uint8_t icmType;
  uint32_t textBitmapSwitch;
  GlyphRegEntry* glyphRegistry[kGrGlyphBuckets];
  uint16_t glyphPageCounter;
  uint32_t printMethod;
  DEVMODEW* devmodeCopy;  // pool copy of the caller's device mode, or null
  uint32_t jobId;
  int32_t startPageCalled;
  uint32_t apiUseFlag;
  uint32_t method7Flag;
  OSVERSIONINFOW osVersion;
  uint32_t noEnlargementFlag;
  uint32_t tailMagic;  // must stay the last member
};

int GrIsValidPdev(const GrPdev* pdev);
// A monochrome job on the monochrome colour process: drawn and banded in 1 bit.
inline bool GrIsMonoJob(const GrPdev* pdev) {
  return pdev->colorProcess == kGrColorProcessMono && pdev->color == kGrColorMono;
}  // 1 for a live PDEV with both magic words
inline GrPdev* GrPdevFromSurface(SURFOBJ* surface) {
  return surface ? static_cast<GrPdev*>(surface->dhpdev) : nullptr;
}
// The first statement of every checking hook: the live PDEV, or null with
// ERROR_INVALID_PARAMETER set (a null surface counts as invalid).
GrPdev* GrCheckedPdev(DHPDEV pdev);
GrPdev* GrCheckedSurfacePdev(SURFOBJ* surface);
void GrFreePdev(GrPdev* pdev);
void GrCopyJobStrings(DriverContext* dst, DriverContext* src);

DHPDEV DrvEnablePDEV(DEVMODEW* devmode, LPWSTR logical_address, ULONG pattern_count,
                     HSURF* patterns, ULONG gdiinfo_size, ULONG* gdiinfo, ULONG devinfo_size,
                     DEVINFO* devinfo, HDEV dev, LPWSTR device_name, HANDLE printer);
void DrvCompletePDEV(DHPDEV pdev, HDEV dev);
BOOL DrvResetPDEV(DHPDEV old_pdev, DHPDEV new_pdev);
void DrvDisablePDEV(DHPDEV pdev);
