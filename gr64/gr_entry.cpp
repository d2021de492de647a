// The renderer's exports: the driver query, enabling the driver with its hook table, and the
// empty disable. No exception leaves these calls: none of the code below throws.
#include "gr64/gr_entry.h"

#include <type_traits>

#include "common/store/env_locks.h"
#include "gr64/gr_blit.h"
#include "gr64/gr_brush.h"
#include "gr64/gr_document.h"
#include "gr64/gr_escape.h"
#include "gr64/gr_fontquery.h"
#include "gr64/gr_path.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_surface.h"
#include "gr64/gr_text.h"
#include "vxp/errors.h"

namespace {

constexpr ULONG kMinEngineVersion = DDI_DRIVER_VERSION_NT5;
constexpr ULONG kMinEnableDataSize = sizeof(DRVENABLEDATA);
constexpr DWORD kUserModeDriver = 1;

// One row of the table; the hook's type is checked against the engine's, since a row stored
// as a bare PFN would take any signature.
template <auto Hook, typename Expected>
DRVFN Row(ULONG index) {
  static_assert(std::is_same_v<decltype(Hook), Expected>, "hook signature");
  return DRVFN{index, reinterpret_cast<PFN>(Hook)};
}
#define GR_HOOK(name) Row<&Drv##name, PFN_Drv##name>(INDEX_Drv##name)

// The engine finds hooks by index, so the rows' order is free; it is kept as the driver has
// always listed them, not in index order.
DRVFN g_hooks[] = {
    GR_HOOK(EnablePDEV),
    GR_HOOK(DisablePDEV),
    GR_HOOK(CompletePDEV),
    GR_HOOK(ResetPDEV),
    GR_HOOK(EnableSurface),
    GR_HOOK(DisableSurface),
    GR_HOOK(StartPage),
    GR_HOOK(SendPage),
    GR_HOOK(StartDoc),
    GR_HOOK(EndDoc),
    GR_HOOK(StartBanding),
    GR_HOOK(NextBand),
    GR_HOOK(BitBlt),
    GR_HOOK(StretchBlt),
    GR_HOOK(StrokePath),
    GR_HOOK(FillPath),
    GR_HOOK(StrokeAndFillPath),
    GR_HOOK(RealizeBrush),
    GR_HOOK(Escape),
    GR_HOOK(GetGlyphMode),
    GR_HOOK(DitherColor),
    GR_HOOK(CopyBits),
    GR_HOOK(QueryFont),
    GR_HOOK(QueryFontData),
    GR_HOOK(QueryFontTree),
    GR_HOOK(IcmCreateColorTransform),
    GR_HOOK(IcmDeleteColorTransform),
    GR_HOOK(StretchBltROP),
    GR_HOOK(QueryAdvanceWidths),
    GR_HOOK(TextOut),
};
#undef GR_HOOK
static_assert(sizeof g_hooks / sizeof g_hooks[0] == kGrHookCount);

static_assert(std::is_same_v<decltype(&DrvQueryDriverInfo), PFN_DrvQueryDriverInfo>);
static_assert(std::is_same_v<decltype(&DrvEnableDriver), PFN_DrvEnableDriver>);
static_assert(std::is_same_v<decltype(&DrvDisableDriver), PFN_DrvDisableDriver>);

}  // namespace

VRAX_EXPORT BOOL DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, DWORD* needed) {
  if (mode != DRVQUERY_USERMODE || !needed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *needed = sizeof(DWORD);
  if (!buffer || size < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  for (unsigned i = 0; i < sizeof(DWORD); ++i) out[i] = static_cast<uint8_t>(kUserModeDriver >> (8 * i));
  return TRUE;
}

BOOL GrEnableDriver(ULONG engine_version, ULONG size, DRVENABLEDATA* data) {
  // The version is checked before the size: an old engine is told so whatever it passed.
  if (engine_version < kMinEngineVersion) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  if (size < kMinEnableDataSize || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  data->iDriverVersion = kGrDriverVersion;
  data->c = kGrHookCount;
  data->pdrvfn = g_hooks;
  // Only when not yet ready: initialising again would forget parked contexts and the mutex.
  if (!EnvIsCacheLockReady(kEnvLockDevcaps) || !EnvIsCacheLockReady(kEnvLockGeneral))
    EnvInitLocks();
  return TRUE;
}

VRAX_EXPORT BOOL DrvEnableDriver(ULONG engine_version, ULONG size, DRVENABLEDATA* data) {
  return GrEnableDriver(engine_version, size, data);
}

VRAX_EXPORT void DrvDisableDriver() {}
