// The document-properties merge without a dialog: the caller's device mode merged into the
// printer's settings and the result copied out, the path of DrvDocumentPropertySheets without
// a property-sheet request and of DrvDocumentProperties without DM_PROMPT. Each call builds
// and releases its own context; nothing outlives it but the caller's output.
#include "ui64/engine/ui_entry.h"

#include "common/base/context.h"
#include "common/items/cap_switches.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/store/env_identity.h"
#include "common/store/env_lang.h"
#include "common/store/env_os.h"
#include "common/store/env_spooler.h"
#include "common/store/stg_user_code.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/setup/common/inst_events.h"
#include "ui64/setup/common/xfer_transfer.h"

namespace {

// Who called, as the document sheet records it: the shell's own default (DM_USER_DEFAULT) is
// call source 1, an application 0; Windows 2000 before SP4 always says 1, and SP4 says 0
// outside the shell process.
void SetCallSource(DriverContext* ctx, DWORD mode) {
  if (EnvIsWin2000BeforeSp4()) {
    ItmSetValue(ctx, kItmId_vdmCallSrc, 1);
    ItmSetValue(ctx, kItmId_vdmOSKind, 2);
    return;
  }
  int source = (mode & DM_USER_DEFAULT) ? 1 : 0;
  if (source && EnvIsWin2000Sp4() && !EnvIsExplorerProcess()) source = 0;
  ItmSetValue(ctx, kItmId_vdmCallSrc, source);
  ItmSetValue(ctx, kItmId_vdmOSKind, EnvIsNt5OrLater() ? 2 : 1);
}

}  // namespace

LONG UiMergeDocumentDevmode(DOCUMENTPROPERTYHEADER* header) {
  if (!header) return -1;
  const LONG size = static_cast<LONG>(DmGetDevmodeSize());
  header->cbOut = static_cast<DWORD>(size);
  const DWORD mode = header->fMode;
  if (mode == 0 || !header->pdmOut) return size;

  ContextHolder ctx(EnvCreateContextWithCallMode(header->hPrinter, header->hPrinter,
                                                 kEnvFlagMerge, static_cast<int32_t>(mode)));
  if (!ctx || !ctx->modelImage || !ctx->work) return -1;
  UiCheckContextDevmode(ctx.get());

  WorkBlock* work = ctx->work;
  work->callerDevmodeIn = header->pdmIn;
  work->callerDevmodeOut = header->pdmOut;
  work->callMode = static_cast<int32_t>(mode);

  InstSyncRenamedPrinter(ctx.get());
  if (CapHasBuildFeature(kCapFeatureManagementSvc)) XferImportMirroredLists(ctx.get());

  SetCallSource(ctx.get(), mode);
  ItmSetValue(ctx.get(), kItmId_vdmNoPermission, (mode & DM_NOPERMISSION) ? 1 : 0);
  ItmSetValue(ctx.get(), kItmId_vdmServerClientMode, EnvIsPrinterConnection(ctx.get()) ? 1 : 0);
  const int bindery = EnvIsCompanionAppInstalled(kEnvCompanionBindery, ctx.get()) ? 1 : 0;
  const int preview = EnvIsCompanionAppInstalled(kEnvCompanionPreview, ctx.get()) ? 1 : 0;
  ItmSetValue(ctx.get(), kItmId_vdmJBInstalled, bindery);
  ItmSetValue(ctx.get(), kItmId_vdmPLInstalled, preview);
  StgApplyProviderUserCode(ctx.get());
  const bool user_code_got = ItmGetValue(ctx.get(), kItmId_vdmUserCodeGet, nullptr) == 1;

  // DM_IN_BUFFER without an input has nothing to merge; the result is still copied out.
  if ((mode & DM_IN_BUFFER) && header->pdmIn) {
    if (!DmMergeDevmode(ctx.get(), header->pdmIn, mode | kUiMergeFlagsNoDialog)) return -1;
    // The caller's device mode does not decide what is installed on this machine, nor whether
    // the user code was already asked for.
    ItmSetValue(ctx.get(), kItmId_vdmJBInstalled, bindery);
    ItmSetValue(ctx.get(), kItmId_vdmPLInstalled, preview);
    ItmSetValue(ctx.get(), kItmId_vdmUserCodeGet, user_code_got ? 1 : 0);
    ItmSetValue(ctx.get(), kItmId_vdmUserCodeDLL, user_code_got ? 1 : 0);
  }

  if (mode & (DM_OUT_DEFAULT | DM_OUT_BUFFER)) UiCopyResultDevmode(ctx.get());
  return 1;
}
