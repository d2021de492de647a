// The work functions behind the user-interface library's exports (ui_exports.cpp forwards each
// export to one of them with the same parameters): document and printer events and the
// upgrade (ui_document_event.cpp, ui_printer_event.cpp), device-mode conversion and the merge
// without a dialog (ui_convert_devmode.cpp, ui_merge_devmode.cpp), the property-sheet entry
// points (ui_sheets.cpp), the print-time form check (ui_query_print.cpp) and the device
// capabilities (ui_device_capabilities.cpp); the constants only this library uses; the
// holders that close printers and release contexts on every path; the one exception guard of
// the entry points. User-interface build only: what every build needs is in ui_services.h.
#pragma once

#include <cstdint>

#include "common/items/dm_merge.h"
#include "common/store/env_context.h"
#include "vxp/printui.h"
#include "vxp/spool.h"
#include "vxp/types.h"

struct DriverContext;

// ---- Constants ----
// The job-string escape. The renderer answers it as kGrEscOverrideTexts (same number): the two
// libraries share no header but common/base/esc_text.h, so a test compares the two.
constexpr int kUiEscJobStrings = 122;
// Rows of the job-string table: three strings and the all-zero terminator row, sent whole.
constexpr int kUiJobStringRows = 4;
constexpr int kUiJobStringBytes = 2104;  // kUiJobStringRows rows of 526 bytes

// The matched form's name buffer, in characters with the terminator.
constexpr int kUiFormNameChars = 36;
// How far a job's paper size may be from a spooler form's (thousandths of a millimetre).
constexpr int32_t kUiFormMatchSlack = 1000;

// Element widths of the device-capability lists, in characters with the terminator.
constexpr uint32_t kUiBinNameChars = 24;
constexpr uint32_t kUiPaperNameChars = 64;
constexpr uint32_t kUiMediaNameChars = 64;
constexpr uint32_t kUiPersonalityChars = 32;

// Bits of the default-data lock byte (printer data "vdmLock000InfoBit").
constexpr uint8_t kUiNupLocked = 0x08;
constexpr uint8_t kUiNupUnlocked = 0x10;
constexpr uint8_t kUiDuplexLockBit = 0x20;
// Bit of the colour lock byte (printer data "vdmLock001InfoBit").
constexpr uint8_t kUiColorLockBit = 0x01;

// Context modes of the entry points: without the global mutex and the administrator check,
// and the same allowed to take a parked context of any handle of the printer.
constexpr uint16_t kUiModeUnlocked = kEnvModeNoMutex | kEnvModeNoAdminCheck;
constexpr uint16_t kUiModeUnlockedReuse = kUiModeUnlocked | kEnvModeReuse | kEnvModeReuseAnyHandle;
// The merge without a dialog adds these to the caller's mode bits.
constexpr uint32_t kUiMergeFlagsNoDialog = kDmMergeNoWindow | kDmMergeDocSheet | kDmMergeInBuffer;

// ---- Holders ----
// Closes the printer it holds when it goes (every path of an entry point).
class PrinterHandle {
 public:
  PrinterHandle() = default;
  explicit PrinterHandle(HANDLE printer) : printer_(printer) {}
  ~PrinterHandle() { Close(); }
  PrinterHandle(const PrinterHandle&) = delete;
  PrinterHandle& operator=(const PrinterHandle&) = delete;

  // Opens the printer (closing what was held); false, holding nothing, when refused.
  bool Open(LPWSTR name, ACCESS_MASK access) {
    Close();
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE opened = nullptr;
    if (!OpenPrinterW(name, &opened, &defaults)) return false;
    printer_ = opened;
    return true;
  }
  void Close() {
    if (printer_) ClosePrinter(printer_);
    printer_ = nullptr;
  }
  HANDLE get() const { return printer_; }
  explicit operator bool() const { return printer_ != nullptr; }

 private:
  HANDLE printer_ = nullptr;
};

// Releases the context it holds when it goes: EnvReleaseContext, or EnvDisposeContext with the
// release type given (the device capabilities park theirs with kEnvReleaseParkDevcaps).
class ContextHolder {
 public:
  static constexpr int kPlainRelease = -1;
  explicit ContextHolder(DriverContext* ctx = nullptr, int release_type = kPlainRelease)
      : ctx_(ctx), type_(release_type) {}
  ~ContextHolder() { Reset(); }
  ContextHolder(const ContextHolder&) = delete;
  ContextHolder& operator=(const ContextHolder&) = delete;

  void Reset(DriverContext* ctx = nullptr) {
    if (ctx_) {
      if (type_ == kPlainRelease) {
        EnvReleaseContext(ctx_);
      } else {
        EnvDisposeContext(ctx_, type_);
      }
    }
    ctx_ = ctx;
  }
  DriverContext* get() const { return ctx_; }
  DriverContext* operator->() const { return ctx_; }
  explicit operator bool() const { return ctx_ != nullptr; }

 private:
  DriverContext* ctx_;
  int type_;
};

// The one exception guard of the entry points: nothing thrown below an export (a std::
// helper's bad_alloc) leaves the library; the export answers its failure value instead.
template <class R, class Fn>
R UiGuarded(R failure, Fn&& fn) noexcept {
  try {
    return fn();
  } catch (...) {
    return failure;
  }
}

// ---- Document events, the job strings (ui_document_event.cpp) ----
// DrvDocumentEvent: only the low 16 bits of code count; the buffers are not used. 1 for the
// events the driver handles, 0 for the others.
int UiDocumentEvent(HANDLE printer, HDC dc, int code, ULONG in_size, void* in, ULONG out_size,
                    void* out);
// Refills the process-wide job-string table from the printer's help module and sends it to
// the renderer as one escape through dc, under the table's lock.
void UiSendJobStrings(HANDLE printer, HDC dc);
// Loads string_id into text (capacity characters with the terminator) from the help module,
// loading it into *module on first use. 1 when a string was loaded.
int UiLoadJobString(HANDLE printer, HMODULE* module, UINT string_id, WCHAR* text, int capacity);

// ---- Printer events and the upgrade (ui_printer_event.cpp) ----
// DrvPrinterEvent; flags and param are not used.
BOOL UiPrinterEvent(LPWSTR name, INT event, DWORD flags, LPARAM param);
// The handlers of the four events; 1 when every step succeeded.
int UiOnAddConnection(LPWSTR name);
int UiOnDeleteConnection(LPWSTR name);
int UiOnInitializePrinter(LPWSTR name);
int UiOnDeletePrinter(LPWSTR name);
// The spooler's rights for a handler: a token, or null when the spooler refused.
HANDLE UiRevertToSelf();
// Gives the caller's rights back with the token; FALSE for a null token or a refusal.
BOOL UiImpersonateClient(HANDLE token);
// DrvUpgradePrinter: level 1 with a DRIVER_UPGRADE_INFO_1W.
BOOL UiUpgradePrinter(DWORD level, LPBYTE info);
// Rewrites the driver's file names in the printer data; 1 when written.
int UiUpgradeStoredSettings(HANDLE printer, DriverContext* ctx);

// ---- Device-mode conversion and the merge (ui_convert_devmode.cpp, ui_merge_devmode.cpp) ----
// DrvConvertDevMode: the standard conversion, then the driver's own work for CDM_CONVERT (an
// existing printer's upgrade) and CDM_DRIVER_DEFAULT (the first default device mode).
BOOL UiConvertDevMode(LPWSTR printer_name, DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode);
// The document-properties merge without a dialog: the device-mode size (1236), 1, or -1.
LONG UiMergeDocumentDevmode(DOCUMENTPROPERTYHEADER* header);
// 1 when the printer of that name is a connection to a print server; 0 also for null.
int UiIsNetworkPrinterName(const WCHAR* printer_name);
// Takes a print server's device mode as the printer's default only when it is this model's,
// of our size and of a version the driver reads or upgrades, always through the context and
// the merge: 1 taken (out written), 0 refused (out keeps the driver default).
int UiTakeServerDevmode(DriverContext* ctx, const DEVMODEW* server, DEVMODEW* out);

// ---- The property-sheet entry points (ui_sheets.cpp) ----
// The two sheet exports (ui_exports.cpp), handed to the property-sheet host as its callbacks:
// the library's own functions, never looked up by name in itself.
VRAX_EXPORT LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param);
VRAX_EXPORT LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM param);

LONG UiDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param);
LONG UiDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM param);
LONG UiDocumentProperties(HWND window, HANDLE printer, LPWSTR device, DEVMODEW* out,
                          DEVMODEW* in, DWORD mode);
LONG UiAdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR device, DEVMODEW* out,
                                  DEVMODEW* in);
// The sheet with DM_PROMPT, else the merge without a dialog.
LONG UiRunDocumentProperties(HWND window, HANDLE printer, LPWSTR device, DEVMODEW* out,
                             DEVMODEW* in, DWORD mode);
// Runs the common property-sheet host from the system folder with callback; -1 when the host
// cannot be loaded (the callback is not called).
LONG UiCallCommonPropertySheet(HWND owner, PFN_DrvDocumentPropertySheets callback, LPARAM param,
                               DWORD* result);
BOOL UiPrinterProperties(HWND window, HANDLE printer);
// Resets the context's device mode to the driver defaults when it is not this model's, of our
// size and a version the driver reads (upgrading an older one of the same model): 1 kept, 0
// reset.
int UiCheckContextDevmode(DriverContext* ctx);

// ---- The print-time form check (ui_query_print.cpp) ----
// The spooler's form a job's device mode matched, with its own copy of the name.
struct UiMatchedForm {
  FORM_INFO_1W form;                // form.pName points at name
  WCHAR name[kUiFormNameChars];
};

// DevQueryPrintEx: TRUE lets the job print.
BOOL UiQueryPrintEx(DEVQUERYPRINT_INFO* info);
// Matches the job against the spooler's forms (writing the match into the job's device mode);
// always 1: no job is rejected by its form.
int UiCheckJobForm(DEVQUERYPRINT_INFO* info, uint8_t* settings, DriverContext* ctx);
// 0 a spooler form matched, 1 a size was given that no form matches, 2 nothing to match.
int UiMatchSpoolerForm(HANDLE printer, DEVMODEW* job, UiMatchedForm* matched);
// The matching itself over a given list: same results, forms in list order.
int UiMatchFormList(const FORM_INFO_1W* forms, DWORD count, DEVMODEW* job, UiMatchedForm* matched);
// A new zero-filled buffer of the spooler's forms (level 1), or null; *count set. Free it
// with EnvFreeMemory.
FORM_INFO_1W* UiEnumForms(HANDLE printer, DWORD* count);

// ---- Device capabilities (ui_device_capabilities.cpp) ----
// DrvDeviceCapabilities, indexes DC_FIELDS to DC_NUP; -1 for any other and for every failure.
// A list's output must hold as many elements as the call without an output answered.
DWORD UiDeviceCapabilities(HANDLE printer, LPWSTR device, WORD index, void* out, DEVMODEW* dm);
// The indexes that need a context of the printer (merged with dm unless the index says not).
LONG UiCapsWithContext(HANDLE printer, WORD index, void* out, DEVMODEW* dm);
LONG UiCapsDuplex(HANDLE printer);
LONG UiCapsPrintRate(HANDLE printer);
// DC_COLORDEVICE from the printer's default device mode.
LONG UiCapsFromPrinterDevmode(HANDLE printer);
int UiIsColorDevice(const DEVMODEW* dm, uint8_t color_lock);
// DC_NUP: the pages-per-sheet values; the answer is the number written (also without out).
LONG UiCapsNup(HANDLE printer, uint32_t* out);
// DC_MEDIAREADY: the names of the papers loaded in the trays, kUiMediaNameChars apart.
LONG UiCapsMediaReady(DriverContext* ctx, WCHAR* out);
// Copies the printer's default device mode (at most 1236 bytes and no more than its own
// dmSize + dmDriverExtra) into a zeroed 1236-byte buffer; 1, or 0 when there is none.
int UiGetPrinterDefaultDevmode(HANDLE printer, DEVMODEW* buffer);
