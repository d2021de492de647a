// PDEV lifecycle: enable, complete, reset inside a document, disable. Owns the set of live
// PDEVs, so a hook given a freed or foreign pointer refuses it without reading it.
#include "gr64/gr_pdev.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include "common/base/context.h"
#include "common/items/cap_switches.h"
#include "common/items/dm_convert.h"
#include "common/items/dm_defaults.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/store/env_context.h"
#include "common/store/env_process.h"
#include "gr64/gr_brush.h"
#include "gr64/gr_devinfo.h"
#include "gr64/gr_fontquery.h"
#include "gr64/gr_glyph.h"
#include "vxp/eng.h"
#include "vxp/errors.h"
#include "vxp/module.h"
#include "vxp/spl.h"

namespace {

// The live set: the engine holds PDEVs as opaque pointers, and a stale one must never be read.
// The lock guards the set only; the PDEVs themselves are one thread's each.
std::mutex g_live_lock;
std::vector<const GrPdev*>& LiveSet() {
  static std::vector<const GrPdev*> live;
  return live;
}

bool IsLive(const GrPdev* pdev) {
  std::lock_guard<std::mutex> hold(g_live_lock);
  const auto& live = LiveSet();
  return std::find(live.begin(), live.end(), pdev) != live.end();
}

bool AddLive(const GrPdev* pdev) {
  std::lock_guard<std::mutex> hold(g_live_lock);
  try {
    LiveSet().push_back(pdev);
  } catch (...) {
    return false;
  }
  return true;
}

void RemoveLive(const GrPdev* pdev) {
  std::lock_guard<std::mutex> hold(g_live_lock);
  auto& live = LiveSet();
  live.erase(std::remove(live.begin(), live.end(), pdev), live.end());
}

// The job's strings follow the job across a reset, in this order; the authentication ones come
// with the built-in authentication feature.
constexpr uint32_t kJobStringItems[] = {
    kItmId_vdmUserCode,  kItmId_vdmOwnerName, kItmId_vdmJOBPassword,     kItmId_vdmUserID,
    kItmId_vdmDocumentName, kItmId_vdmTelNo,  kItmId_vdmTelLine,         kItmId_vdmStoredPassword,
};
constexpr uint32_t kAuthenticationItems[] = {
    kItmId_wdmAuthenticationUserName,
    kItmId_wdmAuthenticationNetworkKey,
    kItmId_wdmAuthenticationPassword,
};

void CopyItems(DriverContext* dst, DriverContext* src, const uint32_t* ids, size_t count) {
  for (size_t i = 0; i < count; ++i) ItmSetValue(dst, ids[i], ItmGetValue(src, ids[i], nullptr));
}

// Enable fails with this error and nothing allocated left behind: the default palette is the
// one thing made outside the pool (a failure after the device description would keep it).
DHPDEV FailEnable(GrPdev* pdev, DWORD error) {
  if (pdev) {
    if (pdev->defaultPalette) EngDeletePalette(pdev->defaultPalette);
    pdev->defaultPalette = nullptr;
    GrFreePdev(pdev);
  }
  SetLastError(error);
  return nullptr;
}

}  // namespace

int GrIsValidPdev(const GrPdev* pdev) {
  if (!pdev || !IsLive(pdev)) return 0;
  return pdev->headMagic == kGrPdevMagic && pdev->tailMagic == kGrPdevMagic;
}

GrPdev* GrCheckedPdev(DHPDEV dhpdev) {
  auto* pdev = static_cast<GrPdev*>(dhpdev);
  if (GrIsValidPdev(pdev)) return pdev;
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

GrPdev* GrCheckedSurfacePdev(SURFOBJ* surface) { return GrCheckedPdev(GrPdevFromSurface(surface)); }

void GrFreePdev(GrPdev* pdev) {
  if (!pdev) return;
  RemoveLive(pdev);
  GrPool* pool = pdev->pool;  // the PDEV lives in this pool
  if (pdev->devmodeCopy) {
    GrPoolFree(pool, pdev->devmodeCopy);
    pdev->devmodeCopy = nullptr;
  }
  pdev->module = nullptr;
  if (pdev->context) {
    EnvReleaseContext(pdev->context);
    pdev->context = nullptr;
  }
  pdev->headMagic = pdev->tailMagic = 0;
  GrPoolDestroy(pool);
}

void GrCopyJobStrings(DriverContext* dst, DriverContext* src) {
  if (!dst || !src) return;
  CopyItems(dst, src, kJobStringItems, std::size(kJobStringItems));
  if (PgIsFeatureSupported(src, kPgFeatureAuthentication, 0))
    CopyItems(dst, src, kAuthenticationItems, std::size(kAuthenticationItems));
}

DHPDEV DrvEnablePDEV(DEVMODEW* devmode, LPWSTR, ULONG pattern_count, HSURF* patterns,
                     ULONG gdiinfo_size, ULONG* gdiinfo, ULONG devinfo_size, DEVINFO* devinfo,
                     HDEV, LPWSTR, HANDLE printer) {
  GrPool* pool = GrPoolCreate();
  if (!pool) return FailEnable(nullptr, ERROR_NOT_ENOUGH_MEMORY);
  auto* pdev = static_cast<GrPdev*>(GrPoolAlloc(pool, sizeof(GrPdev)));
  if (!pdev) {
    GrPoolDestroy(pool);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::memset(static_cast<void*>(pdev), 0, sizeof(GrPdev));
  pdev->pool = pool;
  pdev->headMagic = pdev->tailMagic = kGrPdevMagic;
  pdev->printer = printer;
  pdev->writer.printer = printer;
  pdev->module = g_EnvModule;

  // The library's process attach has not run: nothing of the common library is set up.
  if (!pdev->module) return FailEnable(pdev, ERROR_DLL_INIT_FAILED);
  // A device mode of an unknown size cannot be copied safely, nor merged.
  if (devmode && (devmode->dmSize < kDmMinPublicSize || devmode->dmSize > sizeof(DEVMODEW)))
    return FailEnable(pdev, ERROR_INVALID_PARAMETER);
  // A buffer the engine says has room must exist.
  if ((!gdiinfo && gdiinfo_size) || (!devinfo && devinfo_size))
    return FailEnable(pdev, ERROR_INVALID_PARAMETER);

  pdev->context = EnvCreateContext(printer, nullptr, kEnvFlagRenderer);
  if (!pdev->context) {
    DWORD error = GetLastError();
    return FailEnable(pdev, error ? error : ERROR_INVALID_DATA);
  }
  if (!DmMergeDevmode(pdev->context, devmode, kGrEnableMergeFlags))
    return FailEnable(pdev, ERROR_INVALID_DATA);

  if (devmode) {
    size_t bytes = size_t{devmode->dmSize} + devmode->dmDriverExtra;
    pdev->devmodeCopy = static_cast<DEVMODEW*>(GrPoolAlloc(pool, bytes));
    if (!pdev->devmodeCopy) return FailEnable(pdev, ERROR_NOT_ENOUGH_MEMORY);
    std::memcpy(pdev->devmodeCopy, devmode, bytes);
  }

  GrReadDeviceValues(pdev);
  // Filled whole here, then copied as far as the caller has room: the halftone pattern size
  // is read back from the full record, whatever the caller's size.
  GDIINFO local_gdi{};
  GrFillGdiInfo(pdev, sizeof local_gdi, reinterpret_cast<ULONG*>(&local_gdi));
  if (gdiinfo)
    std::memcpy(gdiinfo, &local_gdi, std::min<size_t>(gdiinfo_size, sizeof local_gdi));
  DEVINFO local_dev{};
  if (!GrFillDevInfo(pdev, devinfo ? devinfo_size : 0, devinfo ? devinfo : &local_dev,
                     local_gdi.ulHTPatternSize))
    return FailEnable(pdev, ERROR_NOT_ENOUGH_MEMORY);

  pdev->fontTable = nullptr;
  if (devinfo && devinfo_size >= offsetof(DEVINFO, cFonts) + sizeof devinfo->cFonts)
    devinfo->cFonts = 0;
  if (patterns)
    for (ULONG i = 0; i < pattern_count; ++i) patterns[i] = nullptr;
  pdev->clipCache = GrClipCacheCreate(pdev);
  if (!pdev->clipCache) return FailEnable(pdev, ERROR_NOT_ENOUGH_MEMORY);
  pdev->osVersion.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  GetVersionExW(&pdev->osVersion);

  // The writer is ready before the first page: an escape or a reset may reserve before it.
  pdev->writer.pdev = pdev;
  GrResetCommandBuffer(&pdev->writer);
  if (!AddLive(pdev)) return FailEnable(pdev, ERROR_NOT_ENOUGH_MEMORY);
  return pdev;
}

void DrvCompletePDEV(DHPDEV dhpdev, HDEV dev) {
  GrPdev* pdev = GrCheckedPdev(dhpdev);
  if (!pdev) return;
  pdev->engineDevice = dev;
}

BOOL DrvResetPDEV(DHPDEV old_dhpdev, DHPDEV new_dhpdev) {
  GrPdev* old_pdev = GrCheckedPdev(old_dhpdev);
  GrPdev* new_pdev = GrCheckedPdev(new_dhpdev);
  if (!old_pdev || !new_pdev) return FALSE;
  // Outside a document there is no job to continue: neither PDEV changes.
  if (!(old_pdev->flags & kGrFlagInDocument)) return TRUE;

  new_pdev->pageCount = old_pdev->pageCount;
  old_pdev->flags |= kGrFlagContinuedAfterReset;
  // A job that lost bytes stays failed on the PDEV that continues it.
  new_pdev->flags |= kGrFlagContinuedAfterReset |
                     (old_pdev->flags & (kGrFlagInDocument | kGrFlagWriteFailed));
  new_pdev->jobId = old_pdev->jobId;

  if (!GrFlushCommandBuffer(&old_pdev->writer)) return FALSE;
  // The job continues on the same spool document; the old PDEV may no longer end or close it.
  GrMoveSpoolBinding(&new_pdev->writer, &old_pdev->writer);

  if (old_pdev->jobName) {
    size_t length = static_cast<size_t>(std::max<int16_t>(old_pdev->jobNameLength, 0));
    auto* name = static_cast<char*>(GrPoolAlloc(new_pdev->pool, length + 1));
    // Without room the new PDEV goes on unnamed: a reset never writes the name line again.
    if (name) {
      std::memcpy(name, old_pdev->jobName, length);
      name[length] = '\0';
      new_pdev->jobName = name;
      new_pdev->jobNameLength = static_cast<int16_t>(length);
    }
  }

  // The colour handles belong to one PDEV at a time, like the spool binding.
  new_pdev->colorTransform = old_pdev->colorTransform;
  new_pdev->colorProfile = old_pdev->colorProfile;
  old_pdev->colorTransform = nullptr;
  old_pdev->colorProfile = nullptr;

  // Only a raster job carries its strings over (a vector job's header already holds them).
  if (new_pdev->rasterMode) GrCopyJobStrings(new_pdev->context, old_pdev->context);

  // The clear advances the old counter; the new PDEV continues from there so page keys differ.
  GrGlyphRegistryClear(old_pdev);
  new_pdev->glyphPageCounter = old_pdev->glyphPageCounter;
  return TRUE;
}

void DrvDisablePDEV(DHPDEV dhpdev) {
  GrPdev* pdev = GrCheckedPdev(dhpdev);
  if (!pdev) return;
  // A surface the engine never disabled would outlive the PDEV it draws for.
  if (pdev->surface) {
    EngDeleteSurface(pdev->surface);
    pdev->surface = nullptr;
  }
  // A document never ended still holds its spool binding: close it, so the job is not left
  // open in the spool library, and free the library.
  GrJobWriter* w = &pdev->writer;
  if (w->spoolLibrary) {
    auto close = reinterpret_cast<PFN_DrvSplClose>(GetProcAddress(w->spoolLibrary, "DrvSplClose"));
    if (close && w->spoolHandle) close(w->spoolHandle);
    FreeLibrary(w->spoolLibrary);
    w->spoolLibrary = nullptr;
    w->spoolHandle = nullptr;
    w->writeEntry = nullptr;
  }
  GrClipCacheFree(pdev);
  GrReleaseColorTransform(pdev);  // the engine may never have deleted the kept transform
  if (pdev->defaultPalette) {
    EngDeletePalette(pdev->defaultPalette);
    pdev->defaultPalette = nullptr;
  }
  GrFreeFontTable(pdev);
  GrFreePdev(pdev);
}
