// Fake print-server management service, installed into a test machine's system directory as
// "ZMBIDISS.dll". Exports the fifteen entries the driver resolves (common/base/zm_interface.h)
// and the scripting block of tests/fakes/fake_script.h. The scripted server lives in this
// module's memory: per local printer its server type (default 18) and server printer (default
// the printer's own name); the server files by remote path (ANSI, without case); the server
// printer's data values; its device mode; the OS record (default major 6, platform id 2).
// A connection (handle 0x5A5A0001) is counted open by "ZMPrintConfigConnectEx" and closed by
// "ZMPrintConfigDisConnect"; the entries that take the handle refuse any other handle or one
// used with no connection open (ERROR_INVALID_HANDLE), so a driver that calls the server
// without connecting fails as it would against a real server.
// The log holds "<entry>" for ZMGetServerType, "<entry> <server type>" for the other entries and
// "<entry> <server type> <size>" for those handed a size (ZMGetDataFile, ZMGetPrinterData,
// ZMDevmode); the three entries the driver only resolves log "CALLED <entry>". Never file
// contents, values or paths. "ZMGetDataFile" writes only through the stand-in's file calls and
// only to an absolute drive path, so it never reaches outside the machine root.
// Built a second time without "ZMRegFileGetData" (ZMBIDISSNoRegData.cpp).
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>

#include "common/base/zm_interface.h"
#include "tests/fakes/fake_log.h"
#include "tests/fakes/fake_script.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/rights.h"
#include "vxp/sync.h"
#include "vxp/text.h"

namespace {

constexpr uint64_t kConnectionHandle = 0x5A5A0001;
constexpr DWORD kDefaultServerType = kZmServerTypeB;

struct Server {
  DWORD type;
  std::u16string serverPrinter;
};

// A server printer-data value. Its registry type is the server's own: the service's entries
// never report it.
struct Value {
  DWORD regType;
  std::string bytes;
};

struct SetDevmodeCall {
  bool called = false;
  std::u16string printer;
  std::u16string dll;
  std::u16string entry;
};

fake::CallLog g_log;
std::mutex g_lock;  // guards everything below
std::map<std::u16string, Server> g_servers;       // key: the local printer, upper case
std::map<std::string, std::string> g_files;       // key: the remote path, upper case
std::map<std::string, Value> g_printer_data;      // key: the value name, upper case
bool g_has_devmode = false;
std::string g_devmode;
std::map<std::string, DWORD> g_results;           // scripted answers by entry name
DWORD g_os_major = 6;
DWORD g_os_platform = 2;
SetDevmodeCall g_set_devmode;
int g_open_connections = 0;

std::string Upper(const char* text) {
  std::string out = text ? text : "";
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::u16string Upper(LPCWSTR text) {
  std::u16string out = text ? text : u"";
  for (char16_t& c : out) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return out;
}

// The scripted answer of an entry; false when it works normally. Caller holds g_lock.
bool Scripted(const char* entry, DWORD* code) {
  auto it = g_results.find(entry);
  if (it == g_results.end() || it->second == 0) return false;
  *code = it->second;
  return true;
}

// Caller holds g_lock.
bool Connected(uint64_t handle) {
  return handle == kConnectionHandle && g_open_connections > 0;
}

void LogEntry(const char* entry, DWORD server_type) {
  g_log.Add(std::string(entry) + " " + std::to_string(server_type));
}

void LogEntry(const char* entry, DWORD server_type, DWORD size) {
  g_log.Add(std::string(entry) + " " + std::to_string(server_type) + " " +
            std::to_string(size));
}

// Copies bytes into buf when they fit in size; the printer-data and device-mode protocol.
DWORD CopyOut(const std::string& bytes, DWORD size, BYTE* buf) {
  if (size < bytes.size()) return ERROR_MORE_DATA;
  if (!bytes.empty() && !buf) return ERROR_INVALID_PARAMETER;
  if (!bytes.empty()) std::memcpy(buf, bytes.data(), bytes.size());
  return 0;
}

// Writes bytes to a local Windows path (ANSI) through the stand-in. Only "X:\..." paths: an
// unexpanded "%SystemDrive%" or a relative path is refused as a real service would fail it.
DWORD WriteLocalFile(const char* local, const std::string& bytes) {
  const size_t n = std::strlen(local);
  const bool drive_path = n >= 3 && ((local[0] >= 'A' && local[0] <= 'Z') ||
                                     (local[0] >= 'a' && local[0] <= 'z')) &&
                          local[1] == ':' && local[2] == '\\';
  if (!drive_path || n >= kZmAnsiChars) return ERROR_BAD_PATHNAME;
  WCHAR wide[kZmAnsiChars] = {};
  const int chars = MultiByteToWideChar(CP_ACP, 0, local, -1, wide, kZmAnsiChars);
  if (chars <= 0) return ERROR_BAD_PATHNAME;
  HANDLE file = CreateFileW(wide, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error ? error : 1;
  }
  DWORD written = 0;
  const BOOL ok = bytes.empty() || WriteFile(file, bytes.data(),
                                             static_cast<DWORD>(bytes.size()), &written,
                                             nullptr);
  const DWORD error = ok ? 0 : GetLastError();
  CloseHandle(file);
  if (!ok) return error ? error : 1;
  return written == bytes.size() ? 0 : ERROR_WRITE_FAULT;
}

void CopyWide(const std::u16string& text, WCHAR* out, DWORD chars) {
  if (!out || chars == 0) return;
  const size_t n = std::min<size_t>(text.size(), chars - 1);
  std::copy_n(text.data(), n, out);
  out[n] = u'\0';
}

}  // namespace

VRAX_EXPORT DWORD ZMRegFileGetSize(uint64_t handle, DWORD server_type, const char* remote,
                                   BYTE, const char*, DWORD* size) {
  LogEntry("ZMRegFileGetSize", server_type);
  std::lock_guard<std::mutex> guard(g_lock);
  DWORD code = 0;
  if (Scripted("ZMRegFileGetSize", &code)) return code;
  if (!Connected(handle)) return ERROR_INVALID_HANDLE;
  if (!remote || !size) return ERROR_INVALID_PARAMETER;
  auto it = g_files.find(Upper(remote));
  if (it == g_files.end()) return ERROR_FILE_NOT_FOUND;
  *size = static_cast<DWORD>(it->second.size());
  return 0;
}

#if !defined(VRAX_FAKE_ZM_WITHOUT_REG_DATA)
VRAX_EXPORT DWORD ZMRegFileGetData() {
  g_log.Add("CALLED ZMRegFileGetData");
  return 1;
}
static_assert(std::is_same_v<decltype(&ZMRegFileGetData), ZmRegFileGetDataFn>);
#endif

VRAX_EXPORT DWORD ZMGetPrinterData(uint64_t handle, DWORD server_type, const char*,
                                   const char* key, const char* value, DWORD size, BYTE* buf) {
  LogEntry("ZMGetPrinterData", server_type, size);
  std::lock_guard<std::mutex> guard(g_lock);
  DWORD code = 0;
  if (Scripted("ZMGetPrinterData", &code)) return code;
  if (!Connected(handle)) return ERROR_INVALID_HANDLE;
  if (!key || !value) return ERROR_INVALID_PARAMETER;
  if (Upper(key) != Upper(kZmPrinterDataKey)) return ERROR_FILE_NOT_FOUND;
  auto it = g_printer_data.find(Upper(value));
  if (it == g_printer_data.end()) return ERROR_FILE_NOT_FOUND;
  return CopyOut(it->second.bytes, size, buf);
}

VRAX_EXPORT DWORD ZMGetPrinterDataSize(uint64_t handle, DWORD server_type, const char*,
                                       const char* key, const char* value, DWORD* size) {
  LogEntry("ZMGetPrinterDataSize", server_type);
  std::lock_guard<std::mutex> guard(g_lock);
  DWORD code = 0;
  if (Scripted("ZMGetPrinterDataSize", &code)) return code;
  if (!Connected(handle)) return ERROR_INVALID_HANDLE;
  if (!key || !value || !size) return ERROR_INVALID_PARAMETER;
  if (Upper(key) != Upper(kZmPrinterDataKey)) return ERROR_FILE_NOT_FOUND;
  auto it = g_printer_data.find(Upper(value));
  if (it == g_printer_data.end()) return ERROR_FILE_NOT_FOUND;
  *size = static_cast<DWORD>(it->second.bytes.size());
  return 0;
}

VRAX_EXPORT DWORD ZMDevmode(uint64_t handle, DWORD server_type, const char*, DWORD size,
                            BYTE* buf) {
  LogEntry("ZMDevmode", server_type, size);
  std::lock_guard<std::mutex> guard(g_lock);
  DWORD code = 0;
  if (Scripted("ZMDevmode", &code)) return code;
  if (!Connected(handle)) return ERROR_INVALID_HANDLE;
  if (!g_has_devmode) return ERROR_FILE_NOT_FOUND;
  return CopyOut(g_devmode, size, buf);
}

VRAX_EXPORT DWORD ZMDevmodeSize(uint64_t handle, DWORD server_type, const char*, DWORD* size) {
  LogEntry("ZMDevmodeSize", server_type);
  std::lock_guard<std::mutex> guard(g_lock);
  DWORD code = 0;
  if (Scripted("ZMDevmodeSize", &code)) return code;
  if (!Connected(handle)) return ERROR_INVALID_HANDLE;
  if (!size) return ERROR_INVALID_PARAMETER;
  if (!g_has_devmode) return ERROR_FILE_NOT_FOUND;
  *size = static_cast<DWORD>(g_devmode.size());
  return 0;
}

// Records its arguments and answers; it never loads the given library (the conversion entry
// belongs to the UI library).
VRAX_EXPORT DWORD ZMSetDevmode(DWORD server_type, const WCHAR* printer, const WCHAR* ui_dll,
                               const WCHAR* entry, DWORD, DWORD) {
  LogEntry("ZMSetDevmode", server_type);
  std::lock_guard<std::mutex> guard(g_lock);
  DWORD code = 0;
  if (!printer || !ui_dll || !entry) return ERROR_INVALID_PARAMETER;
  g_set_devmode.called = true;
  g_set_devmode.printer = printer;
  g_set_devmode.dll = ui_dll;
  g_set_devmode.entry = entry;
  return Scripted("ZMSetDevmode", &code) ? code : 0;
}

VRAX_EXPORT DWORD ZMSaveDevmodeClear() {
  g_log.Add("CALLED ZMSaveDevmodeClear");
  return 1;
}

// Copies the server file to the local path when the driver expects its real size.
VRAX_EXPORT DWORD ZMGetDataFile(uint64_t handle, DWORD server_type, const char* remote,
                                const char* local, DWORD, DWORD, DWORD size) {
  LogEntry("ZMGetDataFile", server_type, size);
  std::string bytes;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    DWORD code = 0;
    if (Scripted("ZMGetDataFile", &code)) return code;
    if (!Connected(handle)) return ERROR_INVALID_HANDLE;
    if (!remote || !local) return ERROR_INVALID_PARAMETER;
    auto it = g_files.find(Upper(remote));
    if (it == g_files.end()) return ERROR_FILE_NOT_FOUND;
    if (it->second.size() != size) return ERROR_INVALID_DATA;
    bytes = it->second;
  }
  return WriteLocalFile(local, bytes);
}

// Closes the connection even when scripted to fail, so a test can count leaks apart from
// the answer.
VRAX_EXPORT DWORD ZMPrintConfigDisConnect(uint64_t handle, BYTE*, DWORD server_type) {
  LogEntry("ZMPrintConfigDisConnect", server_type);
  std::lock_guard<std::mutex> guard(g_lock);
  if (!Connected(handle)) return ERROR_INVALID_HANDLE;
  --g_open_connections;
  DWORD code = 0;
  return Scripted("ZMPrintConfigDisConnect", &code) ? code : 0;
}

VRAX_EXPORT DWORD ZMPrintConfigConnect() {
  g_log.Add("CALLED ZMPrintConfigConnect");
  return 1;
}

VRAX_EXPORT DWORD ZMPrintConfigConnectEx(DWORD server_type, uint64_t* handle,
                                         BYTE* connection_data, BYTE* server_info,
                                         DWORD* ignored) {
  LogEntry("ZMPrintConfigConnectEx", server_type);
  std::lock_guard<std::mutex> guard(g_lock);
  DWORD code = 0;
  if (Scripted("ZMPrintConfigConnectEx", &code)) return code;
  if (!handle || !connection_data || !server_info) return ERROR_INVALID_PARAMETER;
  std::memset(connection_data, 0xC5, kZmConnectionDataBytes);
  if (ignored) *ignored = 0;
  *handle = kConnectionHandle;
  ++g_open_connections;
  return 0;
}

VRAX_EXPORT DWORD ZMSaveInformationClear(const WCHAR* printer, DWORD server_type) {
  LogEntry("ZMSaveInformationClear", server_type);
  std::lock_guard<std::mutex> guard(g_lock);
  DWORD code = 0;
  if (Scripted("ZMSaveInformationClear", &code)) return code;
  return printer ? 0 : ERROR_INVALID_PARAMETER;
}

VRAX_EXPORT DWORD ZMClientOSType(uint64_t handle, DWORD server_type, OSVERSIONINFOW* os) {
  LogEntry("ZMClientOSType", server_type);
  std::lock_guard<std::mutex> guard(g_lock);
  DWORD code = 0;
  if (Scripted("ZMClientOSType", &code)) return code;
  if (!Connected(handle)) return ERROR_INVALID_HANDLE;
  if (!os) return ERROR_INVALID_PARAMETER;
  os->dwMajorVersion = g_os_major;
  os->dwMinorVersion = 0;
  os->dwBuildNumber = 0;
  os->dwPlatformId = g_os_platform;
  os->szCSDVersion[0] = u'\0';
  return 0;
}

// The server type in the low byte; the server printer's name fills at most name_bytes (and
// never more than 520 bytes), unterminated when it is that long, as the driver must expect.
VRAX_EXPORT DWORD ZMGetServerType(const WCHAR* printer, DWORD name_bytes, DWORD info_bytes,
                                  WCHAR* server_printer, BYTE* server_info) {
  g_log.Add("ZMGetServerType");
  std::lock_guard<std::mutex> guard(g_lock);
  DWORD code = 0;
  if (Scripted("ZMGetServerType", &code)) return code;
  if (!printer || !server_printer || !server_info) return 0;
  Server server{kDefaultServerType, printer};
  auto it = g_servers.find(Upper(printer));
  if (it != g_servers.end()) server = it->second;
  const size_t cap = std::min<DWORD>(name_bytes, kZmServerNameBytes) / sizeof(WCHAR);
  const size_t n = std::min(server.serverPrinter.size(), cap);
  std::copy_n(server.serverPrinter.data(), n, server_printer);
  if (n < cap) server_printer[n] = u'\0';
  std::memset(server_info, 0x5E, std::min<DWORD>(info_bytes, kZmServerInfoBytes));
  return server.type;
}

VRAX_EXPORT void FakeReset() {
  g_log.Clear();
  std::lock_guard<std::mutex> guard(g_lock);
  g_servers.clear();
  g_files.clear();
  g_printer_data.clear();
  g_has_devmode = false;
  g_devmode.clear();
  g_results.clear();
  g_os_major = 6;
  g_os_platform = 2;
  g_set_devmode = SetDevmodeCall{};
  g_open_connections = 0;
}

VRAX_EXPORT DWORD FakeLog(char* out, DWORD size) { return g_log.Copy(out, size); }

VRAX_EXPORT void FakeZmSetServer(LPCWSTR printer, DWORD server_type, LPCWSTR server_printer) {
  if (!printer) return;
  std::lock_guard<std::mutex> guard(g_lock);
  g_servers[Upper(printer)] = {server_type, server_printer ? server_printer : printer};
}

VRAX_EXPORT void FakeZmSetFile(const char* remote, const void* bytes, DWORD size) {
  if (!remote || (!bytes && size > 0)) return;
  std::lock_guard<std::mutex> guard(g_lock);
  g_files[Upper(remote)] = std::string(static_cast<const char*>(bytes), size);
}

VRAX_EXPORT void FakeZmRemoveFile(const char* remote) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_files.erase(Upper(remote));
}

VRAX_EXPORT void FakeZmSetPrinterData(const char* value, DWORD reg_type, const void* bytes,
                                      DWORD size) {
  if (!value || (!bytes && size > 0)) return;
  std::lock_guard<std::mutex> guard(g_lock);
  g_printer_data[Upper(value)] = {reg_type, std::string(static_cast<const char*>(bytes), size)};
}

VRAX_EXPORT void FakeZmSetDevmode(const void* bytes, DWORD size) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_has_devmode = bytes != nullptr;
  g_devmode = bytes ? std::string(static_cast<const char*>(bytes), size) : std::string();
}

VRAX_EXPORT void FakeZmSetResult(const char* entry, DWORD code) {
  if (!entry) return;
  std::lock_guard<std::mutex> guard(g_lock);
  g_results[entry] = code;
}

VRAX_EXPORT void FakeZmSetOs(DWORD major, DWORD platform_id) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_os_major = major;
  g_os_platform = platform_id;
}

VRAX_EXPORT int FakeZmLastSetDevmode(WCHAR* printer, WCHAR* dll, WCHAR* entry, DWORD chars) {
  std::lock_guard<std::mutex> guard(g_lock);
  CopyWide(g_set_devmode.printer, printer, chars);
  CopyWide(g_set_devmode.dll, dll, chars);
  CopyWide(g_set_devmode.entry, entry, chars);
  return g_set_devmode.called ? 1 : 0;
}

VRAX_EXPORT int FakeZmOpenConnections() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_open_connections;
}

// The types the interface and the scripting header promise.
static_assert(std::is_same_v<decltype(&ZMRegFileGetSize), ZmRegFileGetSizeFn>);
static_assert(std::is_same_v<decltype(&ZMGetPrinterData), ZmGetPrinterDataFn>);
static_assert(std::is_same_v<decltype(&ZMGetPrinterDataSize), ZmGetPrinterDataSizeFn>);
static_assert(std::is_same_v<decltype(&ZMDevmode), ZmDevmodeFn>);
static_assert(std::is_same_v<decltype(&ZMDevmodeSize), ZmDevmodeSizeFn>);
static_assert(std::is_same_v<decltype(&ZMSetDevmode), ZmSetDevmodeFn>);
static_assert(std::is_same_v<decltype(&ZMSaveDevmodeClear), ZmSaveDevmodeClearFn>);
static_assert(std::is_same_v<decltype(&ZMGetDataFile), ZmGetDataFileFn>);
static_assert(std::is_same_v<decltype(&ZMPrintConfigDisConnect), ZmPrintConfigDisConnectFn>);
static_assert(std::is_same_v<decltype(&ZMPrintConfigConnect), ZmPrintConfigConnectFn>);
static_assert(std::is_same_v<decltype(&ZMPrintConfigConnectEx), ZmPrintConfigConnectExFn>);
static_assert(std::is_same_v<decltype(&ZMSaveInformationClear), ZmSaveInformationClearFn>);
static_assert(std::is_same_v<decltype(&ZMClientOSType), ZmClientOSTypeFn>);
static_assert(std::is_same_v<decltype(&ZMGetServerType), ZmGetServerTypeFn>);
static_assert(std::is_same_v<decltype(&FakeReset), FakeResetFn>);
static_assert(std::is_same_v<decltype(&FakeLog), FakeLogFn>);
static_assert(std::is_same_v<decltype(&FakeZmSetServer), FakeZmSetServerFn>);
static_assert(std::is_same_v<decltype(&FakeZmSetFile), FakeZmSetFileFn>);
static_assert(std::is_same_v<decltype(&FakeZmRemoveFile), FakeZmRemoveFileFn>);
static_assert(std::is_same_v<decltype(&FakeZmSetPrinterData), FakeZmSetPrinterDataFn>);
static_assert(std::is_same_v<decltype(&FakeZmSetDevmode), FakeZmSetDevmodeFn>);
static_assert(std::is_same_v<decltype(&FakeZmSetResult), FakeZmSetResultFn>);
static_assert(std::is_same_v<decltype(&FakeZmSetOs), FakeZmSetOsFn>);
static_assert(std::is_same_v<decltype(&FakeZmLastSetDevmode), FakeZmLastSetDevmodeFn>);
static_assert(std::is_same_v<decltype(&FakeZmOpenConnections), FakeZmOpenConnectionsFn>);
