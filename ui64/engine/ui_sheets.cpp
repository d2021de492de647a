// The property-sheet entry points: the document and device sheets the host calls back (their
// context from init to destroy, the pages, the caption, the result), the merge without a
// dialog, the device-mode size, the caller's right to change the printer and the check of a
// context's device mode. The common property-sheet host is only ever loaded from the system
// folder by its full path: a library of that name planted anywhere on the search path must
// never run in the caller's process.
#include "ui64/engine/ui_entry.h"

#include <cstring>

#include "common/base/context.h"
#include "common/items/cap_switches.h"
#include "common/items/itm_chars.h"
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
#include "common/store/env_process.h"
#include "common/store/env_spooler.h"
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
// The plug-in request that forgets the sign-in user name.
constexpr uint32_t kJobInfoForgetUserName = 9;
// The advanced options page and its network-key edit.
constexpr uint16_t kAdvancedPage = 4019;
constexpr uint16_t kNetworkKeyEdit = 2988;

void SetItem(DriverContext* ctx, uint32_t id, uint64_t value) { ItmSetValue(ctx, id, value); }
uint64_t GetItem(DriverContext* ctx, uint32_t id) { return ItmGetValue(ctx, id, nullptr); }
void ClearText(DriverContext* ctx, uint32_t id) {
  if (SettingItem* row = ItmFindById(ctx, id)) ItmSetItemText(ctx, row, u"");
}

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

// The companion applications both sheets show, as the tests find them now.
struct Companions {
  int bindery;
  int preview;
};
Companions FindCompanions(DriverContext* ctx) {
  return {EnvIsCompanionAppInstalled(kEnvCompanionBindery, ctx) ? 1 : 0,
          EnvIsCompanionAppInstalled(kEnvCompanionPreview, ctx) ? 1 : 0};
}
void SetCompanions(DriverContext* ctx, Companions found) {
  SetItem(ctx, kItmId_vdmJBInstalled, found.bindery);
  SetItem(ctx, kItmId_vdmPLInstalled, found.preview);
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

// The sheet's host and kind, kept until destroy; a new sheet has not applied yet.
void KeepHost(DriverContext* ctx, const PROPSHEETUI_INFO* info, uint16_t kind) {
  WorkBlock* work = ctx->work;
  work->sheetCallback = reinterpret_cast<void*>(info->pfnComPropSheet);
  work->sheetHost = info->hComPropSheet;
  work->sheetApplyDone = 0;
  work->sheetKind = kind;
}

void FillHeader(DriverContext* ctx, PROPSHEETUI_INFO_HEADER* header, LPWSTR title) {
  // PrinterProperties names no printer in its header: the context's name is the same one.
  if (!title) title = const_cast<LPWSTR>(EnvGetPrinterName(ctx));
  header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
  header->pTitle = title;
  // The icon is looked up in this library: the handle the loader gave it, never a guess.
  header->hInst = g_EnvModule;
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

// The printer's settings files of the extension items, when the installation asks for them.
// Both lie in folders every user of the machine reads; the store writes user codes there
// empty.
void SaveDeviceSetup(DriverContext* ctx) {
  if (!EnvIsSaveDeviceSetupOn(ctx)) return;
  StgWriteDefaultVstExtItems(ctx);
  StgWritePrnSectionItems(nullptr, kStgFileLanguageDefaults, ctx);
}

// The reasons both sheets answer alike; -2 for the ones each handles itself.
constexpr LONG kOwnReason = -2;
LONG CommonReason(DriverContext* ctx, PROPSHEETUI_INFO* info, LPARAM param, LPWSTR title) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* out = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(param);
      if (!out) return -1;
      FillHeader(ctx, out, title);
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      const auto* set = reinterpret_cast<const SETRESULT_INFO*>(param);
      if (set) info->Result = set->Result;
      return 1;
    }
    case PROPSHEETUI_REASON_GET_ICON:
      return -1;
    case PROPSHEETUI_REASON_INIT:
    case PROPSHEETUI_REASON_DESTROY:
      return kOwnReason;
    default:
      return 1;
  }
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
  const Companions companions = FindCompanions(ctx);
  SetCompanions(ctx, companions);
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
  // The merge may have taken the caller's values of these: the sheet's own findings stand.
  SetCompanions(ctx, companions);
  SetItem(ctx, kItmId_vdmUserCodeGet, user_code_got ? 1 : 0);
  SetItem(ctx, kItmId_vdmUserCodeDLL, user_code_got ? 1 : 0);
  info->UserData = reinterpret_cast<ULONG_PTR>(ctx);
  return ctx;
}

// The job-information plug-in learns the document's items when the user applied; an
// authentication text the user left empty is forgotten on both sides.
void ExchangeDocumentJobInfo(DriverContext* ctx) {
  PlgJcOpen(ctx);
  PlgJcSetItems(ctx, kPlgJcMaskJobIdentity);
  const uint32_t filled = ItmGetAuthTextMask(ctx, kItmAuthUserName | kItmAuthPassword);
  if (!(filled & kItmAuthUserName)) {
    PlgJcSendRequest(ctx, kJobInfoForgetUserName);
    ClearText(ctx, kItmId_wdmAuthenticationUserName);
  }
  if (!(filled & kItmAuthPassword)) {
    ClearText(ctx, kItmId_wdmAuthenticationPassword);
    PlgJcSetItems(ctx, kPlgJcMaskAuthPassword);
  }
  PlgJcGetItems(ctx, kPlgJcMaskUserCode);
  PlgJcClose(ctx);
}

// Destroy of the document sheet: the result the caller gets (1 applied, 0 cancelled).
void EndDocumentSheet(DriverContext* ctx, PROPSHEETUI_INFO* info, bool trays_pending) {
  WorkBlock* work = ctx->work;
  const DWORD mode = static_cast<DWORD>(work->callMode);
  if (work->sheetApplied == 1) {
    ExchangeDocumentJobInfo(ctx);
    if (mode & (DM_UPDATE | DM_COPY)) UiApplyDocumentDevmode(ctx);
    if (trays_pending) BidiSetExFlag(ctx);
    SaveDeviceSetup(ctx);
    ReportApplied(ctx, info);
  } else if (EnvIsNt5OrLater() && work->sheetApplyDone) {
    if (trays_pending) BidiSetExFlag(ctx);
    ReportApplied(ctx, info);
  } else if (trays_pending) {
    // The reported trays are kept even when the user cancels, once.
    if (work->docSheetSnapshot)
      std::memcpy(ctx->settings, work->docSheetSnapshot, DmGetSettingsSize());
    UiApplyDocumentDevmode(ctx);
    BidiSetExFlag(ctx);
    ReportApplied(ctx, info);
  } else {
    info->Result = CPSUI_CANCEL;
  }
}

// A network key that is not to be kept leaves the settings, the page's edit and the scratch
// text the edit was read through; the plug-in learns the key (or its absence) either way.
void SettleNetworkKey(DriverContext* ctx) {
  if (!(ItmGetAuthTextMask(ctx, kItmAuthNetworkKey) & kItmAuthNetworkKey)) {
    ClearText(ctx, kItmId_wdmAuthenticationNetworkKey);
    ctx->work->scratchText[0] = 0;
    PageDesc* page = UiFindPage(ctx, kAdvancedPage);
    ControlDesc* edit = page ? UiFindControl(ctx, page, kNetworkKeyEdit) : nullptr;
    if (edit && edit->window) SetWindowTextW(edit->window, ctx->work->scratchText);
  }
  PlgJcSetItems(ctx, kPlgJcMaskNetworkKey);
}

// Destroy of the device sheet.
void EndDeviceSheet(DriverContext* ctx, PROPSHEETUI_INFO* info) {
  if (ctx->work->sheetApplied != 1) {
    info->Result = CPSUI_CANCEL;
    return;
  }
  PlgJcOpen(ctx);
  SettleNetworkKey(ctx);
  if (GetItem(ctx, kItmId_vdmPrnFuncAuthenticationMode) == 0)
    SetItem(ctx, kItmId_vdmPrnFuncAuthenticationSecureMode, 0);
  PlgJcClose(ctx);
  UiSaveDeviceSettings(ctx);
  SaveDeviceSetup(ctx);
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
  DriverContext* ctx = info->Reason == PROPSHEETUI_REASON_INIT
                           ? StartDocumentSheet(header, info)
                           : reinterpret_cast<DriverContext*>(info->UserData);
  if (!ctx || !ctx->work) return -1;
  const bool trays_pending = TrayDefaultsPending(ctx);
  const LONG common = CommonReason(ctx, info, param, header->pszPrinterName);
  if (common != kOwnReason) return common;
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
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
    KeepHost(ctx, info, kSheetKindDocument);
    UiAddSheetPages(ctx, kSheetKindDocument);
    return 1;
  }
  EndDocumentSheet(ctx, info, trays_pending);
  FreeSnapshot(ctx);
  info->UserData = 0;
  EnvReleaseContext(ctx);
  return 1;
}

LONG UiDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
  if (!info || !info->lParamInit) return -1;
  auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
  if (info->Reason != PROPSHEETUI_REASON_DESTROY && InstResyncAtEntry(header->hPrinter) != 1)
    return -1;
  const int no_permission = (header->Flags & DPS_NOPERMISSION) ? 1 : 0;
  auto set_session = [&](DriverContext* c) {
    SetItem(c, kItmId_vdmCallSrc, 1);
    SetItem(c, kItmId_vdmPropertyType, 1);
    SetItem(c, kItmId_vdmNoPermission, no_permission);
  };
  DriverContext* ctx = nullptr;
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    ctx = CommonStart(header->hPrinter, false);
    if (!ctx) return -1;
    if (GetItem(ctx, kItmId_vdmServerClientMode) != 1 && BidiIsInfoFileFlagOn(ctx))
      BidiLoadInfoFile(ctx);
    BidiAskPlugins(ctx, nullptr);
    SetItem(ctx, kItmId_vdmOSKind, EnvIsNt5OrLater() ? 2 : 1);
    set_session(ctx);
    SetCompanions(ctx, FindCompanions(ctx));
    StgApplyProviderUserCode(ctx);
    PlgJcReadItemsOnce(ctx, kPlgJcMaskNetworkKey);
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
  const LONG common = CommonReason(ctx, info, param, header->pszPrinterName);
  if (common != kOwnReason) return common;
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    InstApplyCountryDefaults(ctx);
    set_session(ctx);
    KeepHost(ctx, info, kSheetKindDevice);
    UiAddSheetPages(ctx, kSheetKindDevice);
    return 1;
  }
  EndDeviceSheet(ctx, info);
  info->UserData = 0;
  EnvReleaseContext(ctx);
  return 1;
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

namespace {

// Whether the caller may change the printer, asked of the spooler without writing anything:
// the printer opened once more for administration with the caller's own rights.
bool MayChangePrinter(HANDLE printer) {
  auto* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer, 2));
  if (!info) return false;
  HANDLE probe = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  const bool may = info->pPrinterName && OpenPrinterW(info->pPrinterName, &probe, &defaults);
  EnvFreeMemory(info);
  if (probe) ClosePrinter(probe);
  return may;
}

}  // namespace

BOOL UiPrinterProperties(HWND window, HANDLE printer) {
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.Flags = MayChangePrinter(printer) ? 0 : DPS_NOPERMISSION;
  header.hPrinter = printer;
  header.pszPrinterName = nullptr;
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
