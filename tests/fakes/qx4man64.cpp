// Fake bidirectional printer library, installed into a test machine's driver directory as
// "qx4man64.dll". A test scripts each printer (supported flag, model name, the bytes of each
// data code, second-level items) and failures per slot through the scripting exports, and reads
// the call log. Handles: a printer handle is the printer's index + 1, its query handle the same
// | 0x100, a second-level request the same | 0x200. The fake counts the queries in flight (a
// successful initialise starts one, the close of its printer handle or a refused open ends it)
// and logs "overlap" when an initialise finds another one running: queries of one process must
// take turns. The log holds names, codes and sizes only.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "common/base/bidi_interface.h"
#include "tests/fakes/fake_log.h"
#include "tests/fakes/fake_script.h"
#include "vxp/errors.h"

namespace {

struct DataBlock {
  std::vector<uint8_t> bytes;
  int32_t count = kFakeBidiWholeEntries;
  DWORD needed = 0;  // 0: the real size
};

struct SecondItem {
  std::vector<uint8_t> bytes;
  BOOL ok = TRUE;
  DWORD sizingError = 0;  // 0: the sizing read succeeds
};

struct Printer {
  std::u16string name;
  int supported = 1;
  std::u16string model;
  std::map<DWORD, DataBlock> data;
  std::map<DWORD, SecondItem> second;
};

constexpr uintptr_t kQueryBit = 0x100;
constexpr uintptr_t kRequestBit = 0x200;
constexpr uintptr_t kIndexMask = 0xFF;
constexpr DWORD kSlotCount = 8;
constexpr DWORD kSecondItemMissing = ERROR_GEN_FAILURE;

fake::CallLog g_log;
// Guarded by g_log.lock().
std::vector<Printer> g_printers;
std::map<DWORD, DWORD> g_failures;  // slot (or kFakeBidiInit) -> last error
DWORD g_delayMs = 0;
int g_inFlight = 0;

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
  return text;
}

// The printer a handle names (any of the three kinds), or null. Lock held.
Printer* FromHandle(HANDLE handle) {
  const uintptr_t index = (reinterpret_cast<uintptr_t>(handle) & kIndexMask);
  if (index == 0 || index > g_printers.size()) return nullptr;
  return &g_printers[index - 1];
}

Printer& ByName(LPCWSTR name) {
  std::u16string key = name ? name : u"";
  for (Printer& p : g_printers)
    if (p.name == key) return p;
  g_printers.push_back(Printer{});
  g_printers.back().name = key;
  return g_printers.back();
}

// True (last error set) when the slot is scripted to fail. Lock held.
bool Fails(DWORD slot) {
  auto it = g_failures.find(slot);
  if (it == g_failures.end()) return false;
  SetLastError(it->second);
  return true;
}

BOOL Open(LPCWSTR printer, HANDLE* printer_handle, int32_t* supported) {
  g_log.Add("open " + fake::Narrow(printer));
  std::lock_guard<std::mutex> guard(g_log.lock());
  const std::u16string name = printer ? printer : u"";
  size_t index = 0;
  while (index < g_printers.size() && g_printers[index].name != name) ++index;
  if (Fails(0) || index == g_printers.size() || !printer_handle || !supported) {
    if (index == g_printers.size()) SetLastError(ERROR_INVALID_PRINTER_NAME);
    if (g_inFlight > 0) --g_inFlight;  // the driver gives up without a close
    return FALSE;
  }
  *printer_handle = reinterpret_cast<HANDLE>(index + 1);
  *supported = g_printers[index].supported;
  return TRUE;
}

BOOL Close(HANDLE) {
  g_log.Add("close");
  std::lock_guard<std::mutex> guard(g_log.lock());
  if (g_inFlight > 0) --g_inFlight;
  return Fails(1) ? FALSE : TRUE;
}

// A failing start or begin still hands out its handle, as a library answering
// ERROR_SEM_IS_SET (the query already set up) would.
BOOL StartQuery(HANDLE printer_handle, HANDLE* query, DWORD flags, DWORD* unused) {
  g_log.Add("start " + Hex(flags));
  std::lock_guard<std::mutex> guard(g_log.lock());
  if (!FromHandle(printer_handle) || !query) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *query = reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(printer_handle) | kQueryBit);
  if (unused) *unused = 0;
  return Fails(2) ? FALSE : TRUE;
}

BOOL BeginRequest(HANDLE printer_handle, HANDLE* request, uint16_t code, DWORD) {
  g_log.Add("begin " + std::to_string(code));
  std::lock_guard<std::mutex> guard(g_log.lock());
  if (!FromHandle(printer_handle) || !request) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *request = reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(printer_handle) | kRequestBit);
  return Fails(3) ? FALSE : TRUE;
}

// Copies the model without a terminator when it fills the buffer (the driver must end it).
BOOL GetModelName(HANDLE printer_handle, DWORD, LPWSTR buffer, DWORD chars) {
  g_log.Add("model");
  std::lock_guard<std::mutex> guard(g_log.lock());
  Printer* p = FromHandle(printer_handle);
  if (Fails(4)) return FALSE;
  if (!p || !buffer || chars == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const size_t n = std::min<size_t>(p->model.size(), chars);
  std::memcpy(buffer, p->model.data(), n * sizeof(WCHAR));
  if (n < chars) buffer[n] = 0;
  return TRUE;
}

int32_t GetData(HANDLE query, DWORD code, void* buffer, DWORD size, DWORD* needed) {
  g_log.Add("data " + std::to_string(code) + " " + std::to_string(size));
  DWORD delay = 0;
  {
    std::lock_guard<std::mutex> guard(g_log.lock());
    delay = g_delayMs;
  }
  if (delay) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  std::lock_guard<std::mutex> guard(g_log.lock());
  if (needed) *needed = 0;
  if (Fails(6)) return -1;
  Printer* p = FromHandle(query);
  if (!p || !needed) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  auto it = p->data.find(code);
  if (it == p->data.end()) return 0;
  const DataBlock& block = it->second;
  const DWORD real = static_cast<DWORD>(block.bytes.size());
  if (!buffer) {
    *needed = block.needed ? block.needed : real;
    return 0;
  }
  if (const DWORD n = std::min(size, real)) std::memcpy(buffer, block.bytes.data(), n);
  *needed = real;
  return block.count == kFakeBidiWholeEntries ? static_cast<int32_t>(real / 4) : block.count;
}

BOOL GetSecondLevel(HANDLE request, uint16_t, DWORD item, void* buffer, DWORD size,
                    DWORD* needed) {
  g_log.Add("second " + Hex(item) + " " + std::to_string(size));
  std::lock_guard<std::mutex> guard(g_log.lock());
  if (needed) *needed = 0;
  if (Fails(7)) return FALSE;
  Printer* p = FromHandle(request);
  if (!p || !needed) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto it = p->second.find(item);
  if (it == p->second.end()) {
    SetLastError(kSecondItemMissing);
    return FALSE;
  }
  const SecondItem& entry = it->second;
  const DWORD real = static_cast<DWORD>(entry.bytes.size());
  *needed = real;
  if (!buffer) {
    if (entry.sizingError == 0) return TRUE;
    SetLastError(entry.sizingError);
    return FALSE;
  }
  if (!entry.ok) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  if (const DWORD n = std::min(size, real)) std::memcpy(buffer, entry.bytes.data(), n);
  return TRUE;
}

}  // namespace

VRAX_EXPORT BOOL NorvaneInitializeBidiApiV2W(BidiApiOps* ops) {
  g_log.Add("init");
  bool overlap = false;
  {
    std::lock_guard<std::mutex> guard(g_log.lock());
    if (Fails(kFakeBidiInit)) return FALSE;
    if (!ops) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    overlap = g_inFlight > 0;
    ++g_inFlight;
  }
  if (overlap) g_log.Add("overlap");
  ops->libraryWord = 0x51584D414E;
  ops->open = &Open;
  ops->close = &Close;
  ops->startQuery = &StartQuery;
  ops->beginRequest = &BeginRequest;
  ops->getModelName = &GetModelName;
  ops->slot5 = nullptr;
  ops->getData = &GetData;
  ops->getSecondLevel = &GetSecondLevel;
  return TRUE;
}

VRAX_EXPORT void FakeReset() {
  g_log.Clear();
  std::lock_guard<std::mutex> guard(g_log.lock());
  g_printers.clear();
  g_failures.clear();
  g_delayMs = 0;
  g_inFlight = 0;
}

VRAX_EXPORT DWORD FakeLog(char* out, DWORD size) { return g_log.Copy(out, size); }

VRAX_EXPORT void FakeBidiSetPrinter(LPCWSTR printer, int supported, LPCWSTR model) {
  std::lock_guard<std::mutex> guard(g_log.lock());
  Printer& p = ByName(printer);
  p.supported = supported;
  p.model = model ? model : u"";
}

VRAX_EXPORT void FakeBidiSetData(LPCWSTR printer, DWORD code, const void* bytes, DWORD size,
                                 int32_t count) {
  std::lock_guard<std::mutex> guard(g_log.lock());
  DataBlock& block = ByName(printer).data[code];
  const auto* from = static_cast<const uint8_t*>(bytes);
  block.bytes.assign(from, from + (from ? size : 0));
  block.count = count;
}

VRAX_EXPORT void FakeBidiSetNeeded(LPCWSTR printer, DWORD code, DWORD needed) {
  std::lock_guard<std::mutex> guard(g_log.lock());
  ByName(printer).data[code].needed = needed;
}

VRAX_EXPORT void FakeBidiSetSecond(LPCWSTR printer, DWORD item, const void* bytes, DWORD size,
                                   BOOL ok, DWORD sizing_error) {
  std::lock_guard<std::mutex> guard(g_log.lock());
  SecondItem& entry = ByName(printer).second[item];
  const auto* from = static_cast<const uint8_t*>(bytes);
  entry.bytes.assign(from, from + (from ? size : 0));
  entry.ok = ok;
  entry.sizingError = sizing_error;
}

VRAX_EXPORT void FakeBidiFail(DWORD slot, DWORD last_error) {
  std::lock_guard<std::mutex> guard(g_log.lock());
  if (slot != kFakeBidiInit && slot >= kSlotCount) return;
  if (last_error == kFakeBidiNoFailure)
    g_failures.erase(slot);
  else
    g_failures[slot] = last_error;
}

VRAX_EXPORT void FakeBidiSetDelay(DWORD milliseconds) {
  std::lock_guard<std::mutex> guard(g_log.lock());
  g_delayMs = milliseconds;
}

// The types the scripting header promises.
static_assert(std::is_same_v<decltype(&NorvaneInitializeBidiApiV2W), PFN_BidiInitialize>);
static_assert(std::is_same_v<decltype(&FakeReset), FakeResetFn>);
static_assert(std::is_same_v<decltype(&FakeLog), FakeLogFn>);
static_assert(std::is_same_v<decltype(&FakeBidiSetPrinter), FakeBidiSetPrinterFn>);
static_assert(std::is_same_v<decltype(&FakeBidiSetData), FakeBidiSetDataFn>);
static_assert(std::is_same_v<decltype(&FakeBidiSetNeeded), FakeBidiSetNeededFn>);
static_assert(std::is_same_v<decltype(&FakeBidiSetSecond), FakeBidiSetSecondFn>);
static_assert(std::is_same_v<decltype(&FakeBidiFail), FakeBidiFailFn>);
static_assert(std::is_same_v<decltype(&FakeBidiSetDelay), FakeBidiSetDelayFn>);
