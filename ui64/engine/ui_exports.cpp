// The library's export table, in alphabetical order (the order of the ordinals; the stand-in
// resolves exports by name only). Each export hands its parameters unchanged to its work
// function under the one exception guard, so nothing thrown leaves the library. Each call runs
// inside one read scope: the stored files are looked at once per call, and a dialog's wait on
// the user (each message it takes) starts a fresh look, so a sheet left open still sees what
// other processes change meanwhile.
#include <type_traits>

#include "common/store/env_file.h"
#include "common/store/env_process.h"
#include "ui64/engine/ui_entry.h"
#include "vxp/module.h"
#include "vxp/printui.h"

VRAX_EXPORT BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info) {
  EnvReadScope scope;
  return UiGuarded<BOOL>(FALSE, [&] { return UiQueryPrintEx(info); });
}

// Process attach and detach of the library's build of the common library.
VRAX_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  (void)reserved;
  return UiGuarded<BOOL>(FALSE, [&] { return EnvDllMain(module, reason); });
}

VRAX_EXPORT LONG DrvAdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR device,
                                               DEVMODEW* out, DEVMODEW* in) {
  EnvReadScope scope;
  return UiGuarded<LONG>(FALSE, [&] {
    return UiAdvancedDocumentProperties(window, printer, device, out, in);
  });
}

VRAX_EXPORT BOOL DrvConvertDevMode(LPWSTR printer_name, DEVMODEW* in, DEVMODEW* out, LONG* size,
                                   DWORD mode) {
  EnvReadScope scope;
  return UiGuarded<BOOL>(FALSE,
                         [&] { return UiConvertDevMode(printer_name, in, out, size, mode); });
}

VRAX_EXPORT DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR device, WORD index, void* out,
                                        DEVMODEW* devmode) {
  EnvReadScope scope;
  return UiGuarded<DWORD>(static_cast<DWORD>(-1), [&] {
    return UiDeviceCapabilities(printer, device, index, out, devmode);
  });
}

VRAX_EXPORT LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
  EnvReadScope scope;
  return UiGuarded<LONG>(-1, [&] { return UiDevicePropertySheets(info, param); });
}

VRAX_EXPORT INT DrvDocumentEvent(HANDLE printer, HDC dc, INT code, ULONG in_size, PVOID in,
                                 ULONG out_size, PVOID out) {
  EnvReadScope scope;
  return UiGuarded<INT>(DOCUMENTEVENT_FAILURE, [&] {
    return UiDocumentEvent(printer, dc, code, in_size, in, out_size, out);
  });
}

VRAX_EXPORT LONG DrvDocumentProperties(HWND window, HANDLE printer, LPWSTR device, DEVMODEW* out,
                                       DEVMODEW* in, DWORD mode) {
  EnvReadScope scope;
  return UiGuarded<LONG>(-1, [&] {
    return UiDocumentProperties(window, printer, device, out, in, mode);
  });
}

VRAX_EXPORT LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
  EnvReadScope scope;
  return UiGuarded<LONG>(-1, [&] { return UiDocumentPropertySheets(info, param); });
}

VRAX_EXPORT BOOL DrvPrinterEvent(LPWSTR printer_name, INT event, DWORD flags, LPARAM param) {
  EnvReadScope scope;
  return UiGuarded<BOOL>(FALSE, [&] { return UiPrinterEvent(printer_name, event, flags, param); });
}

VRAX_EXPORT BOOL DrvUpgradePrinter(DWORD level, LPBYTE info) {
  EnvReadScope scope;
  return UiGuarded<BOOL>(FALSE, [&] { return UiUpgradePrinter(level, info); });
}

VRAX_EXPORT BOOL PrinterProperties(HWND window, HANDLE printer) {
  EnvReadScope scope;
  return UiGuarded<BOOL>(FALSE, [&] { return UiPrinterProperties(window, printer); });
}

// Callers resolve the exports by name and call them through these types.
static_assert(std::is_same_v<decltype(&DevQueryPrintEx), PFN_DevQueryPrintEx>);
static_assert(std::is_same_v<decltype(&DrvAdvancedDocumentProperties),
                             PFN_DrvAdvancedDocumentProperties>);
static_assert(std::is_same_v<decltype(&DrvConvertDevMode), PFN_DrvConvertDevMode>);
static_assert(std::is_same_v<decltype(&DrvDeviceCapabilities), PFN_DrvDeviceCapabilities>);
static_assert(std::is_same_v<decltype(&DrvDevicePropertySheets), PFN_DrvDevicePropertySheets>);
static_assert(std::is_same_v<decltype(&DrvDocumentEvent), PFN_DrvDocumentEvent>);
static_assert(std::is_same_v<decltype(&DrvDocumentProperties), PFN_DrvDocumentProperties>);
static_assert(std::is_same_v<decltype(&DrvDocumentPropertySheets),
                             PFN_DrvDocumentPropertySheets>);
static_assert(std::is_same_v<decltype(&DrvPrinterEvent), PFN_DrvPrinterEvent>);
static_assert(std::is_same_v<decltype(&DrvUpgradePrinter), PFN_DrvUpgradePrinter>);
static_assert(std::is_same_v<decltype(&PrinterProperties), PFN_PrinterProperties>);
