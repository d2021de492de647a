// The spooler's calls into a printer's user-interface library: the document-properties call
// with and without a dialog, the printer's device sheet, the device capabilities, the
// spooler's own printer events (added, deleted, connected, driver upgraded), the driver's
// default device mode, the conversion of stored device modes and the print-time check of a
// job. Each call loads the driver's configuration file, resolves the export, calls it
// and frees the library again; a sheet keeps the library loaded until the sheet has ended.
// Sheets run through the system's property-sheet host, with a callback of the spooler's own
// that adds the library's sheet callback as its child and keeps the result it reports.
// Never called with a spooler lock held (the library opens the printer and reads its data
// itself), and a driver's answer to an event never fails the spooler's own call.
#include <atomic>

#include "platform/src/spool_internal.h"
#include "vxp/compstui.h"
#include "vxp/module.h"
#include "vxp/printui.h"
#include "vxp/system.h"
#include "vxp/user.h"

namespace vxp {
namespace {

constexpr DWORD kQueryMessageChars = 256;  // room for the driver's reason for refusing a job

// Set only by test fixtures that need a printer its driver never heard of (VxpSkipDriverSetUp).
std::atomic<bool> g_skip_driver_set_up{false};

// The user-interface library of a driver, loaded for one call and freed with the object.
class DriverUi {
 public:
  explicit DriverUi(std::u16string_view driver) {
    SplDriver d;
    error_ = SplLoadDriver(driver, d);
    if (error_ != ERROR_SUCCESS) return;
    std::u16string path = SplDriverVersionDirectory() + u"\\" + d.config_file;
    module_ = LoadLibraryW(path.c_str());
    if (!module_) error_ = GetLastError();
  }
  ~DriverUi() {
    if (module_) FreeLibrary(module_);
  }
  DriverUi(const DriverUi&) = delete;
  DriverUi& operator=(const DriverUi&) = delete;

  // The export, or null with the last error set (the library's load error, or
  // ERROR_PROC_NOT_FOUND).
  template <class Fn>
  Fn Get(const char* name) const {
    if (!module_) {
      SetLastError(error_);
      return nullptr;
    }
    auto fn = reinterpret_cast<Fn>(GetProcAddress(module_, name));
    if (!fn) SetLastError(ERROR_PROC_NOT_FOUND);
    return fn;
  }

 private:
  HMODULE module_ = nullptr;
  DWORD error_ = ERROR_SUCCESS;
};

// The system's property-sheet host, loaded for one sheet by its full path in the system folder
// (a library of that name elsewhere on the search path never runs in the caller's process).
class SheetHost {
 public:
  SheetHost() {
    WCHAR dir[MAX_PATH] = {};
    UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return;
    }
    std::u16string path = std::u16string(dir, n) + u"\\" + VXP_COMPSTUI_FILE;
    module_ = LoadLibraryW(path.c_str());
    if (!module_) return;
    entry_ = reinterpret_cast<PFN_CommonPropertySheetUIW>(
        GetProcAddress(module_, VXP_COMPSTUI_ENTRY));
    if (!entry_) SetLastError(ERROR_PROC_NOT_FOUND);
  }
  ~SheetHost() {
    if (module_) FreeLibrary(module_);
  }
  SheetHost(const SheetHost&) = delete;
  SheetHost& operator=(const SheetHost&) = delete;

  // The host's entry, or null with the last error set.
  PFN_CommonPropertySheetUIW entry() const { return entry_; }

 private:
  HMODULE module_ = nullptr;
  PFN_CommonPropertySheetUIW entry_ = nullptr;
};

// What the spooler's sheet callback works with: the library's sheet callback and its header,
// and the printer's name for the caption.
struct SheetCall {
  PFNPROPSHEETUI library = nullptr;
  LPARAM header = 0;
  std::u16string title;
  bool refused = false;  // the library's INIT failed
};

// The spooler's callback, the host's top group: adds the library's callback as its child,
// gives the caption, and keeps the result the library reports (CPSFUNC_SET_RESULT).
LONG SpoolerSheet(PROPSHEETUI_INFO* info, LPARAM param) {
  if (!info) return -1;
  auto* call = reinterpret_cast<SheetCall*>(info->lParamInit);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      info->Result = 0;  // cancelled unless the library reports otherwise
      LONG_PTR child = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW,
                                             reinterpret_cast<LPARAM>(call->library),
                                             call->header);
      call->refused = child == 0;
      return child ? 1 : -1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(param);
      header->Flags = PSUIHDRF_PROPTITLE;
      header->pTitle = call->title.data();
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
      info->Result = static_cast<ULONG_PTR>(reinterpret_cast<SETRESULT_INFO*>(param)->Result);
      return 1;
    default: return 1;
  }
}

// Runs the library's sheet callback through the host: the host's answer (negative on failure,
// with the last error set) and the result the library reported.
LONG RunSheet(PFN_CommonPropertySheetUIW host, HWND owner, SheetCall& call, DWORD& result) {
  result = 0;
  SetLastError(ERROR_SUCCESS);
  LONG answer = host(owner, &SpoolerSheet, reinterpret_cast<LPARAM>(&call), &result);
  // A library that refused its sheet has none to show; what its own calls left in the last
  // error says nothing to the caller.
  if (answer < 0 && (call.refused || GetLastError() == ERROR_SUCCESS))
    SetLastError(ERROR_NOT_SUPPORTED);
  return answer;
}

// Set on this thread while the spooler's own call into a driver runs (the driver calls back).
thread_local int t_driver_calls = 0;

// A driver's event leaves the caller's last error as the spooler's call set it; it also marks
// the thread as inside one of the spooler's own driver calls.
class DriverCallScope {
 public:
  DriverCallScope() : error_(GetLastError()) { ++t_driver_calls; }
  ~DriverCallScope() {
    --t_driver_calls;
    SetLastError(error_);
  }
  DriverCallScope(const DriverCallScope&) = delete;
  DriverCallScope& operator=(const DriverCallScope&) = delete;

 private:
  DWORD error_;
};

// The driver of the printer behind a spooler handle; false with the last error set.
bool DriverOfHandle(HANDLE printer, std::u16string& driver, std::u16string* full_name) {
  auto h = SplGetHandle(printer, kSplPrinter);
  if (!h) return Fail(ERROR_INVALID_HANDLE);
  SplPrinter p;
  std::string dir;
  if (DWORD err = SplResolve(*h, p, dir); err != ERROR_SUCCESS) return Fail(err);
  driver = p.driver;
  if (full_name) *full_name = SplFullName(*h, p);
  return true;
}

// The driver's size for its device modes (asked as for a default), 0 when it names none.
LONG DriverDevmodeSize(PFN_DrvConvertDevMode convert, std::u16string& name) {
  LONG size = 0;
  convert(name.data(), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT);
  return size < LONG(sizeof(DEVMODEW)) || size > LONG(sizeof(DEVMODEW) + 0xFFFF) ? 0 : size;
}

// A stored device mode converted by the driver (CDM_CONVERT) into a device mode of its own
// sizes; empty when the driver refuses or answers with something malformed. The conversion
// keeps the output's header and copies the input over the rest, so the header names the
// driver's sizes and the versions the stored one named: a device mode of another driver
// version is not taken as the driver's own later, and its settings would be dropped.
std::vector<BYTE> ConvertDevmode(PFN_DrvConvertDevMode convert, std::u16string name,
                                 std::vector<BYTE> in) {
  LONG size = DriverDevmodeSize(convert, name);
  if (size == 0) return {};
  std::vector<BYTE> buffer(static_cast<size_t>(size));
  auto* out = reinterpret_cast<DEVMODEW*>(buffer.data());
  const auto* from = reinterpret_cast<const DEVMODEW*>(in.data());  // checked when stored
  out->dmSpecVersion = DM_SPECVERSION;
  out->dmDriverVersion = from->dmDriverVersion;
  out->dmSize = sizeof(DEVMODEW);
  out->dmDriverExtra = static_cast<WORD>(size - LONG(sizeof(DEVMODEW)));
  LONG written = size;
  if (!convert(name.data(), reinterpret_cast<DEVMODEW*>(in.data()), out, &written, CDM_CONVERT))
    return {};
  std::vector<BYTE> result;
  if (size_t{out->dmSize} + out->dmDriverExtra > buffer.size() || !SplCopyDevmode(out, result))
    return {};
  return result;
}

// The driver's default device mode for a printer just added: asked for its size, then
// written, and checked to lie within what the driver wrote. Empty when the driver has none.
std::vector<BYTE> DriverDefaultDevmode(const DriverUi& ui, std::u16string name) {
  auto convert = ui.Get<PFN_DrvConvertDevMode>("DrvConvertDevMode");
  if (!convert) return {};
  LONG size = DriverDevmodeSize(convert, name);
  if (size == 0) return {};
  std::vector<BYTE> buffer(static_cast<size_t>(size));
  LONG written = size;
  auto* dm = reinterpret_cast<DEVMODEW*>(buffer.data());
  if (!convert(name.data(), nullptr, dm, &written, CDM_DRIVER_DEFAULT)) return {};
  std::vector<BYTE> out;
  if (size_t{dm->dmSize} + dm->dmDriverExtra > buffer.size() || !SplCopyDevmode(dm, out))
    return {};
  return out;
}

}  // namespace

bool SplInDriverCall() { return t_driver_calls > 0; }

void SplRaisePrinterEvent(std::u16string_view driver, std::u16string printer, int event,
                          LPARAM param) {
  if (g_skip_driver_set_up) return;
  DriverCallScope keep;
  DriverUi ui(driver);
  if (auto raise = ui.Get<PFN_DrvPrinterEvent>("DrvPrinterEvent"))
    raise(printer.data(), event, 0, param);
}

void SplRaiseDriverEvent(std::u16string_view driver, DWORD event, DWORD level, LPBYTE info) {
  if (g_skip_driver_set_up) return;
  DriverCallScope scope;
  DriverUi ui(driver);
  if (auto raise = ui.Get<PFN_DrvDriverEvent>("DrvDriverEvent")) raise(event, level, info, 0);
}

std::vector<BYTE> SplConvertDevmode(std::u16string_view driver, std::u16string printer,
                                    std::vector<BYTE> stored) {
  if (g_skip_driver_set_up || stored.empty()) return {};
  DriverCallScope keep;
  DriverUi ui(driver);
  auto convert = ui.Get<PFN_DrvConvertDevMode>("DrvConvertDevMode");
  return convert ? ConvertDevmode(convert, std::move(printer), std::move(stored))
                 : std::vector<BYTE>();
}

void SplRaiseInitialize(HANDLE printer, bool store_default) {
  if (g_skip_driver_set_up) return;
  DriverCallScope keep;
  std::u16string driver, name;
  if (!DriverOfHandle(printer, driver, &name)) return;
  DriverUi ui(driver);
  if (auto raise = ui.Get<PFN_DrvPrinterEvent>("DrvPrinterEvent"))
    raise(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0);
  if (!store_default) return;
  std::vector<BYTE> dm = DriverDefaultDevmode(ui, name);
  auto h = SplGetHandle(printer, kSplPrinter);
  if (dm.empty() || !h) return;
  SplLock lock;
  SplPrinter p;
  std::string dir;
  if (lock.ok() && SplResolve(*h, p, dir) == ERROR_SUCCESS) SplWriteDevmode(dir, dm);
}

void SplRaiseUpgrade(std::u16string_view driver) {
  if (g_skip_driver_set_up) return;
  DriverCallScope keep;
  std::string ns = SplNamespaceDir(u"");
  std::u16string old_directory = SplDriverVersionDirectory();
  DriverUi ui(driver);
  auto upgrade = ui.Get<PFN_DrvUpgradePrinter>("DrvUpgradePrinter");
  auto convert = ui.Get<PFN_DrvConvertDevMode>("DrvConvertDevMode");
  for (auto& [key, p] : SplListPrinters(ns)) {
    if (!WEqualNoCase(p.driver, driver)) continue;
    std::u16string name = p.name;
    if (upgrade) {
      DRIVER_UPGRADE_INFO_1W info{name.data(), old_directory.data()};
      upgrade(1, reinterpret_cast<LPBYTE>(&info));
    }
    // The stored default, written by the driver before, converted by the driver now.
    std::vector<BYTE> stored = SplReadDevmode(SplPrinterDir(ns, key));
    if (!convert || stored.empty()) continue;
    std::vector<BYTE> converted = ConvertDevmode(convert, name, stored);
    if (converted.empty()) continue;
    SplLock lock;
    SplPrinter now;
    // Written only to the printer that is still there under that key and driver.
    if (lock.ok() && SplLoadPrinter(ns, key, now) == ERROR_SUCCESS && now.id == p.id &&
        WEqualNoCase(now.driver, driver))
      SplWriteDevmode(SplPrinterDir(ns, key), converted);
  }
}

bool SplQueryPrint(HANDLE printer, std::vector<BYTE> devmode, std::u16string& message) {
  DriverCallScope keep;
  message.clear();
  std::u16string driver;
  if (!DriverOfHandle(printer, driver, nullptr)) return true;
  DriverUi ui(driver);
  auto query = ui.Get<PFN_DevQueryPrintEx>("DevQueryPrintEx");
  if (!query) return true;  // a driver without the check prints every job
  WCHAR text[kQueryMessageChars] = {};
  DEVQUERYPRINT_INFO info{};
  info.cbSize = sizeof info;
  info.Level = 1;
  info.hPrinter = printer;
  info.pDevMode = devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data());
  info.pszErrorStr = text;
  info.cchErrorStr = kQueryMessageChars;
  if (query(&info)) return true;
  text[kQueryMessageChars - 1] = 0;  // the driver's text, never read past the buffer
  message = text;
  if (message.empty()) message = u"the printer's driver cannot print this job";
  return false;
}

}  // namespace vxp

using namespace vxp;

VXP_API BOOL VxpSkipDriverSetUp(BOOL skip) {
  return g_skip_driver_set_up.exchange(skip != FALSE) ? TRUE : FALSE;
}

VXP_API LONG DocumentPropertiesW(HWND window, HANDLE printer, LPWSTR device_name, DEVMODEW* out,
                                 DEVMODEW* in, DWORD mode) {
  return Guarded<LONG>(-1, [&]() -> LONG {
    std::u16string driver, name;
    if (!DriverOfHandle(printer, driver, &name)) return -1;
    if (device_name) name = device_name;
    // An input that does not even hold the public fields it names is refused before the
    // driver sees it, and the caller's output stays as it was.
    std::vector<BYTE> checked;
    if (in && !SplCopyDevmode(in, checked)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = name.data();
    header.pdmIn = in;
    header.pdmOut = out;
    header.fMode = mode;
    if (mode & DM_PROMPT) {
      SheetHost host;  // refused before the driver is loaded when the machine has none
      if (!host.entry()) return -1;
      DriverUi ui(driver);  // loaded until the sheet has ended
      auto sheets = ui.Get<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets");
      if (!sheets) return -1;
      SheetCall call{sheets, reinterpret_cast<LPARAM>(&header), name};
      DWORD result = 0;
      if (RunSheet(host.entry(), window, call, result) < 0) return -1;
      return result > 0 ? IDOK : IDCANCEL;
    }
    DriverUi ui(driver);
    auto sheets = ui.Get<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets");
    if (!sheets) return -1;
    // Without a property-sheet record the driver takes the header as its parameter.
    LONG answer = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
    if (mode == 0) return answer;
    return answer > 0 ? IDOK : answer;
  });
}

VXP_API int DeviceCapabilitiesW(LPCWSTR device, LPCWSTR port, WORD capability, LPWSTR output,
                                const DEVMODEW* devmode) {
  (void)port;  // the printer's own port is used
  return Guarded<int>(-1, [&]() -> int {
    if (!device) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    // The driver gets a copy: it may not write into the caller's device mode.
    std::vector<BYTE> dm;
    if (devmode && !SplCopyDevmode(devmode, dm)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    std::u16string name = device;
    // Reading is enough: a user who may not change a printer may still list what it offers.
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_READ};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, &access)) return -1;
    struct Closer {
      HANDLE h;
      ~Closer() {
        DWORD error = GetLastError();
        ClosePrinter(h);
        SetLastError(error);
      }
    } closer{printer};
    std::u16string driver;
    if (!DriverOfHandle(printer, driver, nullptr)) return -1;
    DriverUi ui(driver);
    auto caps = ui.Get<PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities");
    if (!caps) return -1;
    DWORD answer = caps(printer, name.data(), capability, output,
                        dm.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(dm.data()));
    return static_cast<int>(answer);
  });
}

VXP_API BOOL PrinterProperties(HWND window, HANDLE printer) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::u16string driver, name;
    if (!DriverOfHandle(printer, driver, &name)) return FALSE;
    auto h = SplGetHandle(printer, kSplPrinter);
    if (!h) return Fail(ERROR_INVALID_HANDLE);
    SheetHost host;
    if (!host.entry()) return FALSE;
    DriverUi ui(driver);
    auto sheets = ui.Get<PFN_DrvDevicePropertySheets>("DrvDevicePropertySheets");
    if (!sheets) return FALSE;
    DEVICEPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.Flags = (h->granted & PRINTER_ACCESS_ADMINISTER) ? 0 : DPS_NOPERMISSION;
    header.hPrinter = printer;
    header.pszPrinterName = name.data();
    SheetCall call{sheets, reinterpret_cast<LPARAM>(&header), name};
    DWORD result = 0;
    return RunSheet(host.entry(), window, call, result) < 0 ? FALSE : TRUE;
  });
}
