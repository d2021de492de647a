// The printer's default device mode as the apply handlers load it into a context, and the
// result device mode copied out to a caller of the document properties. Never writes the
// printer; never writes a caller's buffer past the device-mode size the caller was told.
#include "ui64/engine/common/ui_services.h"

#include <cstddef>
#include <cstring>

#include "common/base/context.h"
#include "common/items/dm_convert.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_merge.h"
#include "common/items/dm_propagate.h"
#include "common/items/dm_zcom.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/store/env_context.h"
#include "common/store/env_memory.h"
#include "common/store/env_os.h"
#include "common/store/env_spooler.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/printui.h"
#include "vxp/spool.h"

namespace {

// Copies only a whole device mode of this driver's sizes (220 + 1016 bytes declared), so
// nothing is read past what the printer record holds and another driver's is left alone;
// with same_version, only one of the driver's own private version.
int CopyPrinterDefault(DriverContext* ctx, bool same_version) {
  if (!ctx || !ctx->settings) return 0;
  auto* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(ctx->printer, 2));
  if (!info) return 0;
  int copied = 0;
  const DEVMODEW* stored = info->pDevMode;
  if (stored && DmGetPublicVersion(stored) != 0 && stored->dmSize == DmGetPublicSize() &&
      stored->dmDriverExtra == DmGetPrivateSize() &&
      (!same_version ||
       (ctx->modelRecord && DmReadPrivateVersion(stored) == ctx->modelRecord->devmodeVersion))) {
    memcpy(DmGetDevmode(ctx), stored, DmGetDevmodeSize());
    copied = 1;
  }
  EnvFreeMemory(info);
  return copied;
}

}  // namespace

int UiCheckPrinterDefaultDevmode(DriverContext* ctx) { return CopyPrinterDefault(ctx, false); }

// A default of an older version is not taken as it stands: the fresh settings built from it
// would read its private part with this version's layout. The copy stays in the settings
// even when it is of another model: the caller resets then.
int UiLoadPrinterDefaultDevmode(DriverContext* ctx) {
  if (CopyPrinterDefault(ctx, true) != 1) return 0;
  return DmIsSameModelAndSize(DmGetDevmode(ctx)) ? 1 : 0;
}

int UiHasPrinterDefaultDevmode(HANDLE printer) {
  auto* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer, 2));
  if (!info) return 0;
  const int has = info->pDevMode ? 1 : 0;
  EnvFreeMemory(info);
  return has;
}

namespace {

int g_sortChoiceForTest = -1;

int SortAvailable(DriverContext* ctx) {
  return g_sortChoiceForTest >= 0 ? g_sortChoiceForTest : CapIsSortAvailable(ctx);
}

// The collate fields of a result handed to the caller: the sort choice decides, except that a
// caller who set DM_COLLATE itself keeps its answer when it is an application (call source not
// 1) or on Windows 2000 before SP4.
void CorrectOutputCollate(DriverContext* ctx, DEVMODEW* out, const DEVMODEW* in) {
  if (!SortAvailable(ctx)) {
    out->dmFields &= ~static_cast<DWORD>(DM_COLLATE);
    out->dmCollate = 0;
    return;
  }
  if (in && in->dmSize >= offsetof(DEVMODEW, dmFields) + sizeof in->dmFields &&
      (in->dmFields & DM_COLLATE) &&
      (EnvIsWin2000BeforeSp4() || ItmGetValue(ctx, kItmId_vdmCallSrc, nullptr) != 1))
    return;
  out->dmFields |= DM_COLLATE;
  out->dmCollate = (ItmGetValue(ctx, kItmId_vdmFuncSelectSort, nullptr) & 0xFFFF) ? 1 : 0;
}

// The same fields of the context's own device mode (through the store).
void CorrectOwnCollate(DriverContext* ctx) {
  if (!SortAvailable(ctx)) {
    ItmSetValue(ctx, kItmId_dmCollate, 0);
    DmSetPublicFieldBits(ctx, 0, DM_COLLATE);
    return;
  }
  ItmSetValue(ctx, kItmId_dmCollate, ItmGetValue(ctx, kItmId_vdmFuncSelectSort, nullptr) ? 1 : 0);
  DmSetPublicFieldBits(ctx, DM_COLLATE, 0);
}

// The caller's buffer holds what the size query answered (the whole device mode); the input,
// when given, decides the sizes the output takes.
bool CopyToCaller(DriverContext* ctx, DEVMODEW* out, const DEVMODEW* in) {
  return DmCopyDevmodeToBuffer(DmGetDevmode(ctx), in, out, DmGetDevmodeSize()) == 1;
}

}  // namespace

void UiSetSortChoiceForTest(int answer) { g_sortChoiceForTest = answer; }

int UiCopyResultDevmode(DriverContext* ctx) {
  if (!ctx || !ctx->settings || !ctx->work) return 1;
  WorkBlock* work = ctx->work;
  const auto mode = static_cast<uint32_t>(work->callMode);
  if (!(mode & (DM_OUT_DEFAULT | DM_OUT_BUFFER))) return 1;
  if (mode & DM_OUT_BUFFER) DmWriteZcomCaps(ctx);
  // The job-information values belong to the job being printed, never to a stored result.
  PlgJcClearItems(ctx, kPlgJcMaskDefaults);
  DEVMODEW* out = work->callerDevmodeOut;
  const DEVMODEW* in = work->callerDevmodeIn;
  if ((mode & DM_OUT_BUFFER) || (work->creationFlags & kEnvFlagMerge)) {
    // A refused copy (an input of sizes no device mode has) leaves the caller's buffer alone.
    if (out && CopyToCaller(ctx, out, in)) CorrectOutputCollate(ctx, out, in);
  } else {
    if (out) CopyToCaller(ctx, out, in);
    CorrectOwnCollate(ctx);
  }
  return 1;
}
