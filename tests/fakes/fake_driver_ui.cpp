// A fake user-interface library of a printer driver, for the tests of the spooler's and the
// drawing host's calls into one: each export logs its call with the arguments that matter to
// fake_driver_ui.log in its own folder (the log outlives the unload after every call) and
// answers something a test can tell apart. Installed as a driver's configuration file; touches
// nothing but its log, the buffers it is given and the escape it sends.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "vxp/gdi.h"
#include "vxp/module.h"
#include "vxp/printui.h"
#include "vxp/spool.h"

namespace {

std::string Narrow(const WCHAR* s) {
  std::string out;
  for (; s && *s; ++s) out.push_back(*s < 128 ? static_cast<char>(*s) : '?');
  return out;
}

void Log(const std::string& line) {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&Log), &info) || !info.dli_fname) return;
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  if (FILE* f = std::fopen((dir + "/fake_driver_ui.log").c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

// Whether the named printer can be opened right now.
int CanOpen(LPWSTR name) {
  HANDLE h = nullptr;
  if (!OpenPrinterW(name, &h, nullptr)) return 0;
  ClosePrinter(h);
  return 1;
}

// The device mode the fake hands out as its default: a public part and an 8-byte private tail.
constexpr DWORD kExtra = 8;

}  // namespace

// "printer-event NAME EVENT open=1|0", with " attributes=OLD>NEW" (hexadecimal) for a change
// of attributes; TRUE.
VRAX_EXPORT BOOL DrvPrinterEvent(LPWSTR name, INT event, DWORD, LPARAM param) {
  std::string line = "printer-event " + Narrow(name) + " " + std::to_string(event) +
                     " open=" + std::to_string(CanOpen(name));
  if (event == PRINTER_EVENT_ATTRIBUTES_CHANGED && param) {
    const auto* info = reinterpret_cast<const PRINTER_EVENT_ATTRIBUTES_INFO*>(param);
    char text[48];
    std::snprintf(text, sizeof text, " attributes=%X>%X", unsigned(info->dwOldAttributes),
                  unsigned(info->dwNewAttributes));
    line += text;
  }
  Log(line);
  return TRUE;
}

// "convert NAME MODE size=N out=1|0". CDM_DRIVER_DEFAULT: the size first, then a device mode
// with dmCopies 42 and a private tail of 0xD0, 0xD1, ...; CDM_CONVERT into an output of the
// fake's sizes: the input's copies plus 100 and the tail 0xC0, 0xC1, ... (an input of 13
// copies is refused); anything else FALSE.
VRAX_EXPORT BOOL DrvConvertDevMode(LPWSTR name, DEVMODEW* in, DEVMODEW* out, LONG* size,
                                   DWORD mode) {
  Log("convert " + Narrow(name) + " " + std::to_string(mode) +
      " size=" + std::to_string(size ? *size : -1) + " out=" + (out ? "1" : "0"));
  const LONG needed = LONG(sizeof(DEVMODEW) + kExtra);
  if (mode == CDM_CONVERT && in && in->dmCopies != 13 && out && size && *size >= needed &&
      out->dmSize == sizeof(DEVMODEW) && out->dmDriverExtra == kExtra) {
    out->dmFields = DM_COPIES;
    out->dmCopies = static_cast<short>(in->dmCopies + 100);
    auto* tail = reinterpret_cast<BYTE*>(out) + sizeof(DEVMODEW);
    for (DWORD i = 0; i < kExtra; ++i) tail[i] = BYTE(0xC0 + i);
    return TRUE;
  }
  if (mode != CDM_DRIVER_DEFAULT || !size) return FALSE;
  if (!out || *size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memset(out, 0, needed);
  out->dmSpecVersion = 0x401;
  out->dmSize = sizeof(DEVMODEW);
  out->dmDriverExtra = kExtra;
  out->dmFields = DM_COPIES;
  out->dmCopies = 42;
  auto* tail = reinterpret_cast<BYTE*>(out) + sizeof(DEVMODEW);
  for (DWORD i = 0; i < kExtra; ++i) tail[i] = BYTE(0xD0 + i);
  *size = needed;
  return TRUE;
}

// "query copies=N" (N -1 without a device mode). A job of 13 copies is refused with the reason
// "thirteen copies refused" (cut to the caller's room); any other is taken.
VRAX_EXPORT BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info) {
  if (!info) return FALSE;
  Log("query copies=" + std::to_string(info->pDevMode ? info->pDevMode->dmCopies : -1));
  if (!info->pDevMode || info->pDevMode->dmCopies != 13) return TRUE;
  const char16_t reason[] = u"thirteen copies refused";
  info->cchNeeded = sizeof reason / sizeof(char16_t);
  if (info->pszErrorStr && info->cchErrorStr > 0) {
    DWORD n = 0;
    for (; n + 1 < info->cchErrorStr && reason[n]; ++n) info->pszErrorStr[n] = reason[n];
    info->pszErrorStr[n] = 0;
  }
  return FALSE;
}

// "driver-event EVENT LEVEL NAME CONFIG_FILE"; TRUE.
VRAX_EXPORT BOOL DrvDriverEvent(DWORD event, DWORD level, LPBYTE info, LPARAM) {
  auto* d = reinterpret_cast<DRIVER_INFO_3W*>(info);
  Log("driver-event " + std::to_string(event) + " " + std::to_string(level) + " " +
      Narrow(d ? d->pName : nullptr) + " " + Narrow(d ? d->pConfigFile : nullptr));
  return TRUE;
}

// "upgrade LEVEL NAME OLD_DIRECTORY"; TRUE.
VRAX_EXPORT BOOL DrvUpgradePrinter(DWORD level, LPBYTE info) {
  auto* up = reinterpret_cast<DRIVER_UPGRADE_INFO_1W*>(info);
  Log("upgrade " + std::to_string(level) + " " + Narrow(up ? up->pPrinterName : nullptr) + " " +
      Narrow(up ? up->pOldDriverDirectory : nullptr));
  return TRUE;
}

// "sheets info=1|0 cb=N mode=M name=NAME printer=1|0 in=1|0 out=1|0". Mode 0: 1236. Else the
// input's dmCopies - 10 (so a test picks the answer), and dmCopies 7 written to the output.
VRAX_EXPORT LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(param);
  if (!header) return -1;
  Log(std::string("sheets info=") + (info ? "1" : "0") + " cb=" + std::to_string(header->cbSize) +
      " mode=" + std::to_string(header->fMode) + " name=" + Narrow(header->pszPrinterName) +
      " printer=" + (header->hPrinter ? "1" : "0") + " in=" + (header->pdmIn ? "1" : "0") +
      " out=" + (header->pdmOut ? "1" : "0"));
  if (header->fMode == 0) return 1236;
  if (header->pdmOut) header->pdmOut->dmCopies = 7;
  return header->pdmIn ? LONG(header->pdmIn->dmCopies) - 10 : 1;
}

// "caps NAME INDEX out=1|0 copies=N" (N -1 without a device mode). Answers index * 100 plus
// the device mode's dmCopies, writes "FAKE" to an output, and spoils the device mode it was
// given (a caller's own must not change).
VRAX_EXPORT DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR device, WORD index, void* out,
                                        DEVMODEW* dm) {
  Log("caps " + Narrow(device) + " " + std::to_string(index) + " out=" + (out ? "1" : "0") +
      " copies=" + std::to_string(dm ? dm->dmCopies : -1) + " printer=" + (printer ? "1" : "0"));
  DWORD answer = DWORD(index) * 100 + (dm ? dm->dmCopies : 0);
  if (out) std::memcpy(out, u"FAKE", sizeof u"FAKE");
  if (dm) dm->dmCopies = 0;
  return answer;
}

// "document-event CODE dc=1|0"; at the start of a document also sends escape 122 with eight
// bytes and logs "escape 122 -> R". Answers 1 for the events a driver handles, else 0.
VRAX_EXPORT INT DrvDocumentEvent(HANDLE, HDC dc, INT code, ULONG, PVOID, ULONG, PVOID) {
  Log("document-event " + std::to_string(code) + " dc=" + (dc ? "1" : "0"));
  if (code == DOCUMENTEVENT_STARTDOC)
    Log("escape 122 -> " + std::to_string(ExtEscape(dc, 122, 8, "12345678", 0, nullptr)));
  switch (code) {
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_STARTDOC:
    case DOCUMENTEVENT_STARTPAGE:
    case DOCUMENTEVENT_STARTDOCPOST: return DOCUMENTEVENT_SUCCESS;
    default: return DOCUMENTEVENT_UNSUPPORTED;
  }
}
