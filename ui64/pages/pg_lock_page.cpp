// The settings lock dialog (4031) and its status page (4032), and the lock module's built-in
// functions that reload stamps and printer defaults. The administrator's lock bits are
// setting items the page engine's check boxes store; this file adds the texts of the locked
// values, the confirmation before the locks are carried into the stored files (the page
// engine does that when the device page is applied) and the N-up lock's text. Nothing here
// runs unless the settings lock is built in.
#include "ui64/pages/pg_lock_page.h"

#include <memory>
#include <new>

#include "common/base/context.h"
#include "common/items/dm_merge.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_query.h"
#include "common/store/env_file.h"
#include "common/store/env_log.h"
#include "common/store/env_msgbox.h"
#include "common/store/env_paths.h"
#include "common/store/stg_admin_locks.h"
#include "common/store/stg_device.h"
#include "common/store/stg_presets.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_kind_common.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/common/pg_lock.h"
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pages.h"
#include "vxp/commctrl.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

constexpr int kTextChars = 1025;
// The N-up kind control of the edit page, whose options the N-up lock text lists.
constexpr uint16_t kEditPage = 1003;
constexpr uint16_t kNupKindControl = 2083;
// Print types never recorded as the locked one.
constexpr uint32_t kUnlockablePrnMethods[] = {2, 5, 7};

// The decorated string of the shown value that item maps the work item's value to.
void ShowMappedValue(DriverContext* ctx, PageDesc* page, uint16_t control_id, uint32_t work_item,
                     uint32_t item) {
  WCHAR text[kTextChars];
  text[0] = 0;
  const uint64_t shown =
      ItmMapToShownValue(ctx, ItmFindById(ctx, item), ItmGetValue(ctx, work_item, nullptr));
  if (shown != 0) UiLoadString(ctx, static_cast<UINT>(shown), text, kTextChars, 1);
  if (page && page->window) SetDlgItemTextW(page->window, control_id, text);
}

bool IsChecked(PageDesc* page, ControlDesc* control) {
  if (page && page->window)
    return IsDlgButtonChecked(page->window, control->controlId) == BST_CHECKED;
  return control->window && SendMessageW(control->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

int OnConfirm(DriverContext* ctx, PageDesc* page) {
  const int answer = EnvMessageBoxById(ctx, page ? page->window : nullptr, kPgStrLockConfirm,
                                       MB_ICONWARNING, MB_OKCANCEL);
  if (answer != IDOK) return 1;  // the dialog stays open, nothing changed
  ItmSetValue(ctx, kItmId_wdmLock007Info,
              ItmGetValue(ctx, kItmId_vdmLockDstResolutionBoth, nullptr));
  ctx->work->lockApplyPending = 1;
  return 0;
}

int OnControlCommand(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                     LPARAM lparam) {
  switch (control->controlId) {
    case kPgCtlLockResolution:
      UiStoreControlValue(ctx, page, control, wparam, lparam);
      ItmSetValue(ctx, kItmId_vdmLock000InfoBitResolution, IsChecked(page, control) ? 1 : 0);
      return 1;
    case kPgCtlLockNupAll: {
      const bool ticked = IsChecked(page, control);
      const bool shown = ItmGetControlShownValue(ctx, control) != 0;
      if (ticked == shown) return 0;
      UiStoreControlValue(ctx, page, control, wparam, lparam);
      ItmSetValue(ctx, kItmId_vdmLock000InfoBitNupKindAll, ticked ? 1 : 0);
      PgShowNupLockText(ctx, page);
      UiRefreshPage(ctx, page, 0);
      return 1;
    }
    case kPgCtlLockDefault:
      UiStoreControlValue(ctx, page, control, wparam, lparam);
      PgShowNupLockText(ctx, page);
      UiRefreshPage(ctx, page, 0);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

void PgShowLockedValues(DriverContext* ctx, PageDesc* page) {
  if (!ctx) return;
  ShowMappedValue(ctx, page, kPgCtlLockTray, kItmId_wdmLock001Info, kItmId_dmDefaultSource);
  ShowMappedValue(ctx, page, kPgCtlLockMedia, kItmId_wdmLock002Info, kItmId_vdmMediaType);
  PgShowNupLockText(ctx, page);
  ShowMappedValue(ctx, page, kPgCtlLockPrintType, kItmId_wdmLock006Info, kItmId_vdmPrnMethod);
  ShowMappedValue(ctx, page, kPgCtlLockColor, kItmId_wdmLock008Info, kItmId_dmColor);
}

int PgShowNupLockText(DriverContext* ctx, PageDesc* page) {
  if (!ctx) return 0;
  std::unique_ptr<WCHAR[]> text(new (std::nothrow) WCHAR[kTextChars]);
  if (!text) {
    EnvLogNote(ctx, "lock", u"N-up lock text: no memory, text not shown");
    return 0;
  }
  text[0] = 0;
  if (!StgGetVdmLock000InfoBitNupKindAll(ctx)) {
    const uint64_t shown = ItmMapToShownValue(ctx, ItmFindById(ctx, kItmId_vdmNUPPOSTKind),
                                              ItmGetValue(ctx, kItmId_wdmLock003Info, nullptr));
    if (shown != 0) UiLoadString(ctx, static_cast<UINT>(shown), text.get(), kTextChars, 1);
  } else if (PageDesc* edit = UiFindPage(ctx, kEditPage)) {
    if (ControlDesc* kinds = UiFindControl(ctx, edit, kNupKindControl)) {
      // The edit page may not have been opened: find the feature from the control's number.
      ControlDesc probe = *kinds;
      if (!probe.feature)
        probe.feature = MdlQueryFeatureByItem(static_cast<uint16_t>(probe.uiNumber), ctx);
      UiKindForEachOption(ctx, &probe, [&](uint32_t id) {
        WCHAR line[kTextChars];
        line[0] = 0;
        UiLoadString(ctx, id, line, kTextChars, 1);
        if (text[0] != 0) VxpWcsCat(text.get(), kTextChars, u"\r\n");
        VxpWcsCat(text.get(), kTextChars, line);  // a text that does not fit stays as it was
      });
    }
  }
  if (page && page->window) SetDlgItemTextW(page->window, kPgCtlLockNup, text.get());
  return 1;
}

void PgLoadAppliedPresetName(DriverContext* ctx) {
  if (!ctx) return;
  const auto index = static_cast<int32_t>(ItmGetShownValue(ctx, kItmId_vdmPresetNo, nullptr)) -
                     static_cast<int32_t>(kUiPresetFirst);
  static constexpr struct {
    int32_t keyType;
    uint32_t itemId;
  } kTexts[] = {{kStgPresetKeyName, kItmId_wdmPresetName},
                {kStgPresetKeyComment, kItmId_wdmPresetComment}};
  for (const auto& t : kTexts) {
    WCHAR text[kStgPresetTextChars];
    text[0] = 0;
    if (index >= 0 && index < kStgPresetEntries) {
      WCHAR key[64];
      StgFormatPresetKey(key, 64, index, t.keyType);
      if (key[0] != 0)
        EnvIniGetString(EnvGetPrinterSectionName(ctx), key, u"", text, kStgPresetTextChars,
                        EnvGetSettingsIniPath(ctx));
      text[kStgPresetTextChars - 1] = 0;
    }
    // The item's writer converts to ANSI and cuts to the item (37 and 513 bytes).
    if (SettingItem* row = ItmFindById(ctx, t.itemId)) ItmSetItemText(ctx, row, text);
  }
}

void PgCopyPrnMethodToLock(DriverContext* ctx) {
  if (!ctx) return;
  const uint64_t method = ItmGetValue(ctx, kItmId_vdmPrnMethod, nullptr);
  for (uint32_t never : kUnlockablePrnMethods)
    if (method == never) return;
  ItmSetValue(ctx, kItmId_vdmLockPrnMethod, method);
}

void PgReloadPrinterDefaults(DriverContext* ctx) {
  if (!ctx) return;
  // The bidirectional switches are the machine's, not part of the printer's defaults.
  const uint64_t bidi = ItmGetValue(ctx, kItmId_vdmBiDirect, nullptr);
  const uint64_t bidi_func = ItmGetValue(ctx, kItmId_vdmBidiFunc, nullptr);
  UiLoadPrinterDefaultDevmode(ctx);
  ItmSetValue(ctx, kItmId_vdmBiDirect, bidi);
  ItmSetValue(ctx, kItmId_vdmBidiFunc, bidi_func);
  StgLoadItemsByScope(ctx->printer, 1, ctx);
  ItmSetValue(ctx, kItmId_vdmPropertyType, 1);
  DmMergeDevmode(ctx, nullptr, kPgReloadMergeFlags);
}

int PgLockSettingsHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                          uint32_t message, WPARAM wparam, LPARAM lparam) {
  if (!ctx || !ctx->work || !page) return 0;
  if (!control) {
    if (message == WM_INITDIALOG) {
      PgShowLockedValues(ctx, page);
      PgLoadAppliedPresetName(ctx);
      return 0;
    }
    if (message == WM_COMMAND && LOWORD(wparam) == IDOK) return OnConfirm(ctx, page);
    return 0;
  }
  // The engine offers a command to every control of the page: act only on one's own.
  if (message != WM_COMMAND || LOWORD(wparam) != control->controlId) return 0;
  return OnControlCommand(ctx, page, control, wparam, lparam);
}

int PgLockControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                         uint32_t message, WPARAM wparam, LPARAM lparam, void*) {
  if (!ctx || !page || !PgIsLockFeatureOn(ctx)) return 0;
  if (page->dialogId == kPgPageLock)
    return PgLockSettingsHandler(ctx, page, control, message, wparam, lparam);
  if (page->dialogId == kPgPageLockStatus && message == WM_PAINT && control &&
      control->controlId == kPgCtlLockStatusList) {
    // The status list has no summary list of its own: the summary shows its setting's text.
    PgBuildSettingsSummary(ctx, page, control);
  }
  return 0;
}

int PgLockPageBuiltInFunc(DriverContext* ctx, uint16_t number, void* priv) {
  if (!ctx || !PgIsLockFeatureOn(ctx)) return 0;
  if (number >= kPgFuncStampLockFirst && number <= kPgFuncStampLockLast) {
    if (!StgGetVdmLock000InfoBitDefault(ctx)) return 0;
    PgLoadStampLock(ctx, number - kPgFuncStampLockFirst);
    return 1;
  }
  if (number == kPgFuncReloadDefaults) {
    PgReloadPrinterDefaults(ctx);
    return 1;
  }
  if (number == kPgFuncPrnMethodToLock) {
    PgCopyPrnMethodToLock(ctx);
    return 1;
  }
  return PgLockBuiltInFunc(ctx, number, priv);
}

int PgLockPageEventHook(DriverContext* ctx, uint32_t code, void* record, void* priv) {
  if (!PgIsLockFeatureOn(ctx)) return 0;
  switch (code) {
    case kUcfEvDefaultLockOn:
      PgSaveStampLocks(ctx);
      return 1;
    case kUcfEvDefaultLockOff:
      PgClearStampLocks(ctx);
      return 1;
    case kUcfEvBundleDeviceFiles:
    case kUcfEvBundleQualityFiles: {
      const auto* bundle = static_cast<const UcfBundleRecord*>(record);
      if (!bundle || !bundle->bundlePath) return 1;
      if (code == kUcfEvBundleDeviceFiles)
        PgDeleteVsdLockKeys(ctx, bundle->bundlePath);
      else
        PgDeleteVsqLockKeys(ctx, bundle->bundlePath);
      return 1;
    }
    default:
      return PgLockEventHook(ctx, code, record, priv);
  }
}

namespace {
[[maybe_unused]] const int kHooked = PgSetModuleWindowHooks(
    kPgModuleLock, PgLockPageBuiltInFunc, PgLockControlHandler, PgLockPageEventHook);
}  // namespace
