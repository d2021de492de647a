// The apply work of the property sheets: the settings of a page stored where they belong, the
// result device mode finished and handed to the caller, the sheet host told the result.
#include "ui64/engine/ui_page_engine.h"

#include "common/base/context.h"
#include "common/items/dm_defaults.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_chars.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_context.h"
#include "common/store/stg_device.h"
#include "common/store/stg_user_code.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/compstui.h"
#include "vxp/spool.h"
#include "vxp/user.h"

namespace {

constexpr uint16_t kSheetKindDevice = 2;
constexpr int kSyncDevice = 3;
constexpr int kSyncDocumentSheet = 4;
constexpr int kPresetRefreshDeviceApply = 1;
constexpr uint16_t kAdvancedPage = 4019;
constexpr uint16_t kNetworkKeyEdit = 2988;

bool IsDeviceSheet(const WorkBlock* work) { return (work->sheetKind & kSheetKindDevice) != 0; }

// A network key that is not kept (authentication or its secure mode off, or no key) leaves
// nothing behind: not in the settings, the plug-in or the page's edit control.
void ApplyNetworkKey(DriverContext* ctx) {
  if (ItmGetAuthTextMask(ctx, kItmAuthNetworkKey) & kItmAuthNetworkKey) {
    PlgJcSetItems(ctx, kPlgJcMaskNetworkKey);
    return;
  }
  if (SettingItem* key = ItmFindById(ctx, kItmId_wdmAuthenticationNetworkKey))
    ItmSetItemText(ctx, key, u"");
  PlgJcSetItems(ctx, kPlgJcMaskNetworkKey);
  ctx->work->scratchText[0] = 0;
  PageDesc* page = UiFindPage(ctx, kAdvancedPage);
  ControlDesc* edit = page ? UiFindControl(ctx, page, kNetworkKeyEdit) : nullptr;
  if (edit && edit->window) SetWindowTextW(edit->window, ctx->work->scratchText);
}

void ReportResult(DriverContext* ctx) {
  auto host = reinterpret_cast<PFNCOMPROPSHEET>(ctx->work->sheetCallback);
  if (host) host(ctx->work->sheetHost, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
}

}  // namespace

int UiSyncAndStoreDeviceSettings(DriverContext* ctx, int sync_mode) {
  if (!ctx || !ctx->settings) return 1;
  StgSaveUserCodeStore(ctx);
  DmSyncDerivedFields(DmGetDevmode(ctx), ctx, sync_mode);
  StgSaveDeviceItemsAndFonts(ctx->printer, ctx);
  return 1;
}

int UiSaveDeviceSettings(DriverContext* ctx) { return UiSyncAndStoreDeviceSettings(ctx, kSyncDevice); }

int UiStoreResultDevmode(DriverContext* ctx) {
  if (!ctx || !ctx->settings) return 1;
  UiCopyResultDevmode(ctx);
  StgSaveDevmodeAndWorkItems(ctx->printer, ctx);
  return 1;
}

int UiFinishDevmode(DriverContext* ctx, int sync_mode) {
  if (!ctx || !ctx->settings) return 1;
  DmSyncDerivedFields(DmGetDevmode(ctx), ctx, sync_mode);
  return UiStoreResultDevmode(ctx);
}

int UiApplyDocumentDevmode(DriverContext* ctx) { return UiFinishDevmode(ctx, kSyncDevice); }

int UiApplySheetSettings(DriverContext* ctx) {
  if (!ctx || !ctx->work || !ctx->settings) return 1;
  if (IsDeviceSheet(ctx->work)) {
    PlgJcOpen(ctx);
    ApplyNetworkKey(ctx);
    if (ItmGetValue(ctx, kItmId_vdmPrnFuncAuthenticationMode, nullptr) == 0)
      ItmSetValue(ctx, kItmId_vdmPrnFuncAuthenticationSecureMode, 0);
    PlgJcClose(ctx);
    InstRefreshPresetsOnce(ctx, kPresetRefreshDeviceApply);
    return UiSaveDeviceSettings(ctx);
  }
  PlgJcOpen(ctx);
  PlgJcSetItems(ctx, kPlgJcMaskSheetApply);
  PlgJcGetItems(ctx, kPlgJcMaskUserCode);
  PlgJcClose(ctx);
  return UiFinishDevmode(ctx, kSyncDocumentSheet);
}

int UiApplySheet(DriverContext* ctx) {
  if (!ctx || !ctx->work || !ctx->settings) return 0;
  WorkBlock* work = ctx->work;
  const uint64_t ui_mode = ItmGetValue(ctx, kItmId_vdmPresentUIMode, nullptr);
  work->sheetApplyDone = 1;
  const int result = UiApplySheetSettings(ctx);
  // The settings copy keeps private font tables: renewed so they match what was just stored.
  EnvFreeContextFontTables(ctx);
  EnvDupContextFontTables(ctx);
  // The copy-out cleared the job-information values; the sheet shows them again.
  PlgJcReadItemsOnce(ctx, kPlgJcMaskDefaults);
  ItmSetValue(ctx, kItmId_vdmPresentUIMode, ui_mode);
  if (work->sheetCallback) {
    if (IsDeviceSheet(work)) {
      PRINTER_INFO_7W publish{};
      publish.pszObjectGUID = nullptr;
      publish.dwAction = DSPRINT_UPDATE;
      SetPrinterW(ctx->printer, 7, reinterpret_cast<LPBYTE>(&publish), 0);
      ReportResult(ctx);
    } else if (static_cast<uint32_t>(work->callMode) & (DM_UPDATE | DM_COPY)) {
      ReportResult(ctx);
    }
  }
  return result;
}
