// The property-sheet entry points: the document and device sheets the host calls back (their
// context from init to destroy, the pages, the caption, the result), the merge without a
// dialog, the device-mode size, the permission check and the check of a context's device mode. The common property-sheet host is only ever loaded
// from the system folder by its full path: a library of that name planted anywhere on the
// search path must never run in the caller's process.
#include "ui64/engine/ui_entry.h"

#include <cstring>

#include "common/base/context.h"
#include "common/items/cap_switches.h"
#include "common/items/dm_convert.h"
#include "common/items/dm_defaults.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_merge.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_context.h"
#include "common/store/env_identity.h"
#include "common/store/env_lang.h"
#include "common/store/env_memory.h"
#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "common/store/stg_device.h"
#include "common/store/stg_item_io.h"
#include "common/store/stg_settings_file.h"
#include "common/store/stg_user_code.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/setup/common/inst_events.h"
#include "ui64/setup/common/inst_install.h"
#include "ui64/setup/common/inst_services.h"
#include "ui64/setup/common/xfer_transfer.h"
#include "vxp/compstui.h"
#include "vxp/file.h"
#include "vxp/module.h"
#include "vxp/profile.h"
#include "vxp/spool.h"
#include "vxp/system.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

constexpr WCHAR kCommonSheetFile[] = u"\\compstui.dll";
constexpr char kCommonSheetEntry[] = "CommonPropertySheetUIW";
using CommonSheetFn = LONG (*)(HWND owner, PFN_DrvDocumentPropertySheets callback, LPARAM param,
                               DWORD* result);

// The system folder's copy of the host; false when the path does not fit.
bool CommonSheetPath(WCHAR (&path)[MAX_PATH]) {
  const UINT n = GetSystemDirectoryW(path, MAX_PATH);
  constexpr size_t kFileChars = sizeof kCommonSheetFile / sizeof(WCHAR);  // with the NUL
  if (n == 0 || n + kFileChars > MAX_PATH) return false;
  lstrcpynW(path + n, kCommonSheetFile, static_cast<int>(kFileChars));
  return true;
}

}  // namespace

LONG UiCallCommonPropertySheet(HWND owner, PFN_DrvDocumentPropertySheets callback, LPARAM param,
                               DWORD* result) {
  WCHAR path[MAX_PATH] = {};
  if (!CommonSheetPath(path)) return -1;
  HMODULE host = LoadLibraryW(path);
  if (!host) return -1;
  auto entry = reinterpret_cast<CommonSheetFn>(GetProcAddress(host, kCommonSheetEntry));
  const LONG answer = entry ? entry(owner, callback, param, result) : -1;
  FreeLibrary(host);
  return answer;
}

namespace {

constexpr uint32_t kSheetContextFlags = 0x80000000u;
constexpr uint32_t kDeviceMergeFlags = 0x400000Au;
constexpr UINT kSheetIconId = 64082;
constexpr WCHAR kFirstRunIni[] = u"QX00C170.ini";
constexpr uint16_t kSheetKindDocument = 1;
constexpr uint16_t kSheetKindDevice = 2;
constexpr int kPresetRefreshDocument = 0;
constexpr int kPresetRefreshDeviceEnd = 1;
constexpr int kPresetRefreshDevice = 2;
constexpr uint32_t kPrnSectionExportText = 0x8;
constexpr uint32_t kJobInfoDeviceItems = 0x2000;

void SetItem(DriverContext* ctx, uint32_t id, uint64_t value) { ItmSetValue(ctx, id, value); }
uint64_t GetItem(DriverContext* ctx, uint32_t id) { return ItmGetValue(ctx, id, nullptr); }

// Per-user first-run data of the printer: the display language, or the install defaults.
void ApplyFirstRunData(DriverContext* ctx) {
  WCHAR path[MAX_PATH] = {};
  if (!EnvMakeDataFolderPath(path, MAX_PATH, kFirstRunIni, ctx)) return;
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return;
  const WCHAR* printer = EnvGetPrinterName(ctx);
  if (!printer) return;
  const auto done = static_cast<uint8_t>(GetPrivateProfileIntW(printer, u"VraxInstDone", -1, path));
  if (done == 1) {
    SetItem(ctx, kItmId_vdmLanguageID,
            static_cast<uint8_t>(GetPrivateProfileIntW(printer, u"DispLang", 0, path)));
  } else if (done == 0) {
    InstApplyInstallDefaults(printer, ctx);
  }
}

// What both sheets do first: a context whose device mode is this model's, the printer's new
// name followed, the first-run data and the session bytes. Null (nothing kept) on failure.
DriverContext* CommonStart(HANDLE printer, bool document) {
  DriverContext* ctx = EnvCreateContext(printer, printer, kSheetContextFlags);
  if (!ctx) return nullptr;
  if (!ctx->modelImage || !ctx->work || !ctx->settings) {
    EnvReleaseContext(ctx);
    return nullptr;
  }
  UiCheckContextDevmode(ctx);
  InstSyncRenamedPrinter(ctx);
  if (document && CapHasBuildFeature(kCapFeatureManagementSvc)) XferImportMirroredLists(ctx);
  ApplyFirstRunData(ctx);
  SetItem(ctx, kItmId_vdmTSE, EnvQueryTerminalServer(ctx->printer) ? 1 : 0);
  SetItem(ctx, kItmId_vdmAdmin, EnvIsUserAdmin(ctx) ? 1 : 0);
  return ctx;
}

// Tray defaults reported by the printer are taken once: ex-flag clear and bidi flag set.
bool TrayDefaultsPending(DriverContext* ctx) {
  if (BidiIsExFlagSet(ctx)) return false;
  if (GetItem(ctx, kItmId_vdmServerClientMode) != 1 && BidiHasInfoFileFlag(ctx))
    return BidiIsInfoFileFlagOn(ctx) != 0;
  return BidiIsFlagOn(ctx->printer, ctx) != 0;
}

void UpdatePublishing(DriverContext* ctx) {
  PRINTER_INFO_7W info{};
  info.pszObjectGUID = nullptr;
  info.dwAction = DSPRINT_UPDATE;
  SetPrinterW(ctx->printer, 7, reinterpret_cast<LPBYTE>(&info), 0);
}

void FillHeader(DriverContext* ctx, PROPSHEETUI_INFO_HEADER* header, LPWSTR title) {
  // PrinterProperties names no printer in its header: the context's name is the same one.
  if (!title) title = const_cast<LPWSTR>(EnvGetPrinterName(ctx));
  header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
  header->pTitle = title;
  header->hInst = nullptr;  // the icon is the host's: the driver names no module of its own
  header->IconID = kSheetIconId;
}

void ReportApplied(DriverContext* ctx, PROPSHEETUI_INFO* info) {
  info->Result = CPSUI_OK;
  auto host = reinterpret_cast<PFNCOMPROPSHEET>(ctx->work->sheetCallback);
  if (host) host(ctx->work->sheetHost, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
}

void FreeSnapshot(DriverContext* ctx) {
  if (ctx->work && ctx->work->docSheetSnapshot) {
    EnvFreeMemory(ctx->work->docSheetSnapshot);
    ctx->work->docSheetSnapshot = nullptr;
  }
}

void SetResultFromChild(PROPSHEETUI_INFO* info, LPARAM param) {
  const auto* set = reinterpret_cast<const SETRESULT_INFO*>(param);
  if (set) info->Result = set->Result;
}

// Init of the document sheet, up to the merged settings; null (all released) on failure.
DriverContext* StartDocumentSheet(DOCUMENTPROPERTYHEADER* header, PROPSHEETUI_INFO* info) {
  DriverContext* ctx = CommonStart(header->hPrinter, true);
  if (!ctx) return nullptr;
  uint32_t merge = kDmMergeDocSheet;
  if (GetItem(ctx, kItmId_vdmPresentUIMode) == 0) {
    PlgProbePrintNotification(ctx, 1);
    merge |= kDmMergeNotifyBits;
  }
  if (GetItem(ctx, kItmId_vdmServerClientMode) != 1 && BidiIsInfoFileFlagOn(ctx))
    BidiLoadInfoFile(ctx);
  BidiPrepareDocumentSheet(ctx, nullptr);
  if (TrayDefaultsPending(ctx)) {
    BidiApplyDefaultTrays(ctx);
    ctx->work->docSheetSnapshot =
        static_cast<uint8_t*>(EnvAllocZeroed(static_cast<int32_t>(DmGetSettingsSize())));
    if (!ctx->work->docSheetSnapshot) {
      EnvReleaseContext(ctx);
      return nullptr;
    }
  }
  const DWORD mode = header->fMode;
  if (EnvIsWin2000BeforeSp4()) {
    SetItem(ctx, kItmId_vdmCallSrc, 1);
    SetItem(ctx, kItmId_vdmOSKind, 2);
  } else {
    int source = (mode & DM_USER_DEFAULT) ? 1 : 0;
    if (source && EnvIsWin2000Sp4() && !EnvIsExplorerProcess()) source = 0;
    SetItem(ctx, kItmId_vdmCallSrc, source);
    SetItem(ctx, kItmId_vdmOSKind, EnvIsNt5OrLater() ? 2 : 1);
  }
  SetItem(ctx, kItmId_vdmPropertyType, 0);
  SetItem(ctx, kItmId_vdmNoPermission, (mode & DM_NOPERMISSION) ? 1 : 0);
  const int bindery = EnvIsCompanionAppInstalled(kEnvCompanionBindery, ctx) ? 1 : 0;
  const int preview = EnvIsCompanionAppInstalled(kEnvCompanionPreview, ctx) ? 1 : 0;
  SetItem(ctx, kItmId_vdmJBInstalled, bindery);
  SetItem(ctx, kItmId_vdmPLInstalled, preview);
  StgApplyProviderUserCode(ctx);
  const bool user_code_got = GetItem(ctx, kItmId_vdmUserCodeGet) == 1;
  const bool may_write = GetItem(ctx, kItmId_vdmNoPermission) == 0;
  if (EnvIsWin2000BeforeSp4()) {
    SettingItem* duplex = ItmFindById(ctx, kItmId_vdmSourceOptionTypeDuplex);
    if (may_write && duplex && StgWriteItemToPrinterData(ctx->printer, ctx, duplex))
      InstRefreshPresetsOnce(ctx, kPresetRefreshDocument);
  } else if (GetItem(ctx, kItmId_vdmCallSrc) == 1 && may_write) {
    InstRefreshPresetsOnce(ctx, kPresetRefreshDocument);
  }
  if (!DmMergeDevmode(ctx, header->pdmIn, mode | merge)) {
    FreeSnapshot(ctx);
    EnvReleaseContext(ctx);
    return nullptr;
  }
  SetItem(ctx, kItmId_vdmJBInstalled, bindery);
  SetItem(ctx, kItmId_vdmPLInstalled, preview);
  SetItem(ctx, kItmId_vdmUserCodeGet, user_code_got ? 1 : 0);
  SetItem(ctx, kItmId_vdmUserCodeDLL, user_code_got ? 1 : 0);
  info->UserData = reinterpret_cast<ULONG_PTR>(ctx);
  return ctx;
}

// Destroy of the document sheet: the result the caller gets (1 applied, 0 cancelled).
void EndDocumentSheet(DriverContext* ctx, PROPSHEETUI_INFO* info, bool trays_pending) {
  WorkBlock* work = ctx->work;
  const DWORD mode = static_cast<DWORD>(work->callMode);
  if (work->sheetApplied == 1) {
    // Placeholder until the sheets issue is built: the job-information plug-in exchange and
    // the authentication texts at the end of the sheet.
    // Placeholder until the apply handlers are built: the result device mode is copied out as
    // it stands.
    if (mode & (DM_UPDATE | DM_COPY)) UiCopyResultDevmode(ctx);
    if (trays_pending) BidiSetExFlag(ctx);
    if (EnvIsSaveDeviceSetupOn(ctx)) {
      StgWriteDefaultVstExtItems(ctx);
      StgWritePrnSectionItems(nullptr, kPrnSectionExportText, ctx);
    }
    ReportApplied(ctx, info);
  } else if (EnvIsNt5OrLater() && work->sheetApplyDone) {
    if (trays_pending) BidiSetExFlag(ctx);
    ReportApplied(ctx, info);
  } else if (trays_pending) {
    // The reported trays are kept even when the user cancels, once.
    if (work->docSheetSnapshot)
      std::memcpy(ctx->settings, work->docSheetSnapshot, DmGetSettingsSize());
    if (mode & (DM_UPDATE | DM_COPY)) UiCopyResultDevmode(ctx);
    BidiSetExFlag(ctx);
    ReportApplied(ctx, info);
  } else {
    info->Result = CPSUI_CANCEL;
  }
}

// Destroy of the device sheet.
void EndDeviceSheet(DriverContext* ctx, PROPSHEETUI_INFO* info) {
  if (ctx->work->sheetApplied != 1) {
    info->Result = CPSUI_CANCEL;
    return;
  }
  // Placeholder until the sheets issue is built: the job-information plug-in exchange, the
  // network key and the authentication mode at the end of the sheet, and the save of the
  // device settings by the apply handlers.
  if (EnvIsSaveDeviceSetupOn(ctx)) {
    StgWriteDefaultVstExtItems(ctx);
    StgWritePrnSectionItems(nullptr, kPrnSectionExportText, ctx);
  }
  InstRefreshPresetsOnce(ctx, kPresetRefreshDeviceEnd);
  if (BidiCanWritePrinterData(ctx)) BidiDeleteInfoFileSection(ctx);
  ReportApplied(ctx, info);
}

}  // namespace

LONG UiDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info ? info->lParamInit : param);
  if (!header) return -1;
  // A size query (no mode or no output) needs no settings copy of the user's.
  if ((info || (header->fMode != 0 && header->pdmOut)) && InstResyncAtEntry(header->hPrinter) != 1)
    return -1;
  if (!info) return UiMergeDocumentDevmode(header);
  DriverContext* ctx = nullptr;
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    ctx = StartDocumentSheet(header, info);
  } else {
    ctx = reinterpret_cast<DriverContext*>(info->UserData);
  }
  if (!ctx || !ctx->work) return -1;
  const bool trays_pending = TrayDefaultsPending(ctx);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      InstApplyCountryDefaults(ctx);
      WorkBlock* work = ctx->work;
      if (trays_pending) {
        BidiApplyDefaultTrays(ctx);
        if (work->docSheetSnapshot)
          std::memcpy(work->docSheetSnapshot, ctx->settings, DmGetSettingsSize());
      }
      work->callerDevmodeIn = header->pdmIn;
      work->callerDevmodeOut = header->pdmOut;
      work->callMode = static_cast<int32_t>(header->fMode);
      work->sheetCallback = reinterpret_cast<void*>(info->pfnComPropSheet);
      work->sheetHost = info->hComPropSheet;
      work->sheetApplyDone = 0;
      work->sheetKind = kSheetKindDocument;
      UiAddSheetPages(ctx, kSheetKindDocument);
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* out = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(param);
      if (!out) return -1;
      FillHeader(ctx, out, header->pszPrinterName);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      EndDocumentSheet(ctx, info, trays_pending);
      FreeSnapshot(ctx);
      info->UserData = 0;
      EnvReleaseContext(ctx);
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT:
      SetResultFromChild(info, param);
      return 1;
    case PROPSHEETUI_REASON_GET_ICON:
      return -1;
    default:
      return 1;
  }
}

LONG UiDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
  if (!info || !info->lParamInit) return -1;
  auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
  if (info->Reason != PROPSHEETUI_REASON_DESTROY && InstResyncAtEntry(header->hPrinter) != 1)
    return -1;
  DriverContext* ctx = nullptr;
  const int no_permission = (header->Flags & DPS_NOPERMISSION) ? 1 : 0;
  auto set_session = [&](DriverContext* c) {
    SetItem(c, kItmId_vdmCallSrc, 1);
    SetItem(c, kItmId_vdmPropertyType, 1);
    SetItem(c, kItmId_vdmNoPermission, no_permission);
  };
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    ctx = CommonStart(header->hPrinter, false);
    if (!ctx) return -1;
    if (GetItem(ctx, kItmId_vdmServerClientMode) != 1 && BidiIsInfoFileFlagOn(ctx))
      BidiLoadInfoFile(ctx);
    BidiAskPlugins(ctx, nullptr);
    SetItem(ctx, kItmId_vdmOSKind, EnvIsNt5OrLater() ? 2 : 1);
    set_session(ctx);
    SetItem(ctx, kItmId_vdmJBInstalled,
            EnvIsCompanionAppInstalled(kEnvCompanionBindery, ctx) ? 1 : 0);
    SetItem(ctx, kItmId_vdmPLInstalled,
            EnvIsCompanionAppInstalled(kEnvCompanionPreview, ctx) ? 1 : 0);
    StgApplyProviderUserCode(ctx);
    PlgJcReadItemsOnce(ctx, kJobInfoDeviceItems);
    if (GetItem(ctx, kItmId_vdmNoPermission) == 0 && GetItem(ctx, kItmId_vdmBiDirect) == 0)
      InstRefreshPresetsOnce(ctx, kPresetRefreshDevice);
    if (!DmMergeDevmode(ctx, nullptr, kDeviceMergeFlags)) {
      EnvReleaseContext(ctx);
      return -1;
    }
    info->UserData = reinterpret_cast<ULONG_PTR>(ctx);
  } else {
    ctx = reinterpret_cast<DriverContext*>(info->UserData);
  }
  if (!ctx || !ctx->work) return -1;
  UpdatePublishing(ctx);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      InstApplyCountryDefaults(ctx);
      set_session(ctx);
      WorkBlock* work = ctx->work;
      work->sheetCallback = reinterpret_cast<void*>(info->pfnComPropSheet);
      work->sheetHost = info->hComPropSheet;
      work->sheetApplyDone = 0;
      work->sheetKind = kSheetKindDevice;
      UiAddSheetPages(ctx, kSheetKindDevice);
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* out = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(param);
      if (!out) return -1;
      FillHeader(ctx, out, header->pszPrinterName);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      EndDeviceSheet(ctx, info);
      info->UserData = 0;
      EnvReleaseContext(ctx);
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT:
      SetResultFromChild(info, param);
      return 1;
    case PROPSHEETUI_REASON_GET_ICON:
      return -1;
    default:
      return 1;
  }
}

LONG UiDocumentProperties(HWND window, HANDLE printer, LPWSTR device, DEVMODEW* out,
                          DEVMODEW* in, DWORD mode) {
  if (mode == 0 || !out) return static_cast<LONG>(DmGetDevmodeSize());
  InstResyncAtEntry(printer);  // the sheet or the merge works on the copies as they are
  const LONG r = UiRunDocumentProperties(window, printer, device, out, in, mode);
  if (r > 0) return IDOK;
  return r == 0 ? IDCANCEL : r;
}

LONG UiAdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR device, DEVMODEW* out,
                                  DEVMODEW* in) {
  if (!out) return static_cast<LONG>(DmGetDevmodeSize());
  InstResyncAtEntry(printer);
  return UiRunDocumentProperties(window, printer, device, out, in,
                                 DM_ADVANCED | DM_PROMPT | DM_COPY) > 0
             ? TRUE
             : FALSE;
}

LONG UiRunDocumentProperties(HWND window, HANDLE printer, LPWSTR device, DEVMODEW* out,
                             DEVMODEW* in, DWORD mode) {
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer;
  header.pszPrinterName = device;
  header.pdmIn = in;
  header.pdmOut = out;
  header.cbOut = 0;
  header.fMode = mode;
  if (!(mode & DM_PROMPT)) return UiMergeDocumentDevmode(&header);
  DWORD result = 0;
  const LONG answer = UiCallCommonPropertySheet(window, DrvDocumentPropertySheets,
                                                reinterpret_cast<LPARAM>(&header), &result);
  // A host that could not run answers negative; otherwise the sheet reported its result.
  return answer < 0 ? answer : static_cast<LONG>(result);
}

BOOL UiPrinterProperties(HWND window, HANDLE printer) {
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.Flags = 0;
  header.hPrinter = printer;
  header.pszPrinterName = nullptr;
  // Writing the permission value is how a caller learns it may change the printer.
  const DWORD one = 1;
  if (!EnvWritePermission(printer, &one, sizeof one)) header.Flags |= DPS_NOPERMISSION;
  // Stays 1 when the host is missing: the caller is told the printer is as it was.
  DWORD result = 1;
  UiCallCommonPropertySheet(window, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header),
                            &result);
  return result != 0 ? TRUE : FALSE;
}

int UiCheckContextDevmode(DriverContext* ctx) {
  if (!ctx || !ctx->settings) return 0;
  const DEVMODEW* dm = DmGetDevmode(ctx);
  if (uint32_t{dm->dmSize} + dm->dmDriverExtra == DmGetDevmodeSize()) {
    if (DmIsSameModelSizeAndVersion(dm)) return 1;
    if (DmIsSameModel(dm) && DmCheckVersion(dm) == kDmVersionUpgradable) {
      DmUpgradeVersion(dm, ctx);
      return 1;
    }
  }
  DmResetToDefaults(ctx);
  StgFreeFontTableBuffers(ctx);
  StgLoadDeviceSettings(ctx);
  return 0;
}
