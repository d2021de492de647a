// The property-sheet entry points: what works without a sheet host (the merge without a
// dialog, the device-mode size, the permission check, the check of a context's device mode)
// and the answers of a missing sheet host. The common property-sheet host is only ever loaded
// from the system folder by its full path: a library of that name planted anywhere on the
// search path must never run in the caller's process.
#include "ui64/engine/ui_entry.h"

#include "common/base/context.h"
#include "common/items/dm_convert.h"
#include "common/items/dm_defaults.h"
#include "common/items/dm_layout.h"
#include "common/store/env_identity.h"
#include "common/store/stg_device.h"
#include "ui64/setup/common/inst_events.h"
#include "vxp/module.h"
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

LONG UiDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info ? info->lParamInit : param);
  if (!header) return -1;
  // A size query (no mode or no output) needs no settings copy of the user's.
  if ((info || (header->fMode != 0 && header->pdmOut)) && InstResyncAtEntry(header->hPrinter) != 1)
    return -1;
  if (!info) return UiMergeDocumentDevmode(header);
  return -1;  // the property sheets: later
}

LONG UiDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM) {
  if (!info || !info->lParamInit) return -1;
  auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
  if (info->Reason != PROPSHEETUI_REASON_DESTROY && InstResyncAtEntry(header->hPrinter) != 1)
    return -1;
  return -1;  // the property sheets: later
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
