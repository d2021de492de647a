// Fake job-information plug-in, installed into a test machine's driver folder as
// "NRVJC64.DLL". Two ways to script it:
// - Through its own exports (tests/fakes/fake_script.h), for a test that holds its own handle
//   of the fake so its memory outlives the driver's FreeLibrary: a store of values per printer
//   (what slots 2, 3, 4 and 8 read and write), a scripted result per slot and kind, a needed
//   size per kind, granted versions, and the call log FakeLog returns.
// - Through the machine's Windows environment, for a caller that loads and frees the plug-in
//   within each call (the renderer's bridge):
//   VRAX_JC_VERSIONS  interface versions granted, e.g. "517" (default "517,642")
//   VRAX_JC_OPEN      result of opening a connection (default 0)
//   VRAX_JC_ITEM_<n>  the wide value of item n when the store holds none for the printer;
//                     absent: the item has no value
//   VRAX_JC_CONVERT   "copy" (default), "repeat:<k>" (modes 2 and 4 answer the input repeated to
//                     k bytes; mode 1 copies), "fail", or "overstate" (reports one byte more
//                     than the output it was given)
//   VRAX_JC_LOG       every call appends "<call> <number>;" as FakeLog has it
// Logs item numbers, forms and sizes, never a value. Never touches the Linux environment or
// any file.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/base/jc_interface.h"
#include "tests/fakes/fake_log.h"
#include "tests/fakes/fake_script.h"
#include "vxp/errors.h"
#include "vxp/system.h"

namespace {

// One stored value: its text and the form and size it was written with.
struct Value {
  std::u16string text;
  DWORD form;
  DWORD bytes;
};

// Kind 0 of a printer's store holds the last display language set through slot 5, as the
// decimal language id ((sub << 10) | primary), form = the property.
constexpr DWORD kLanguageKind = 0;

std::u16string Var(const std::u16string& name, bool* present = nullptr) {
  WCHAR value[4096] = {};
  DWORD n = GetEnvironmentVariableW(name.c_str(), value, 4096);
  if (present) *present = n > 0 && n < 4096;
  return n > 0 && n < 4096 ? std::u16string(value, n) : std::u16string();
}

std::string Narrow(const std::u16string& s) { return fake::Narrow(s.c_str()); }

std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

fake::CallLog g_log;

void Log(const std::string& entry) {
  g_log.Add(entry);
  std::u16string log = Var(u"VRAX_JC_LOG");
  log += Widen(entry);
  log.push_back(u';');
  SetEnvironmentVariableW(u"VRAX_JC_LOG", log.c_str());
}

// Everything a test scripts; guarded by g_lock (never held while logging).
std::mutex g_lock;
std::map<std::u16string, std::map<DWORD, Value>> g_store;
std::vector<std::u16string> g_links;              // handle n names the printer of entry n - 1
std::map<std::pair<DWORD, DWORD>, DWORD> g_results;  // {slot, kind} -> scripted result
std::map<DWORD, DWORD> g_needed;                  // kind -> reported needed size
std::map<DWORD, int> g_grants;                    // version -> 1 grant, 0 refuse, else no table

// The scripted result of slot for kind (its own, else the slot's for every kind).
bool Scripted(DWORD slot, DWORD kind, DWORD* code) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = g_results.find({slot, kind});
  if (it == g_results.end()) it = g_results.find({slot, 0});
  if (it == g_results.end()) return false;
  *code = it->second;
  return true;
}

bool LinkPrinter(HANDLE link, std::u16string* printer) {
  const auto n = reinterpret_cast<uintptr_t>(link);
  std::lock_guard<std::mutex> guard(g_lock);
  if (n == 0 || n > g_links.size()) return false;
  *printer = g_links[n - 1];
  return true;
}

std::u16string EnvItem(DWORD item, bool* present) {
  return Var(u"VRAX_JC_ITEM_" + Widen(std::to_string(item)), present);
}

// The value of kind for the link's printer: the store's, else the environment's.
bool Lookup(HANDLE link, DWORD kind, std::u16string* text) {
  std::u16string printer;
  if (LinkPrinter(link, &printer)) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto p = g_store.find(printer);
    if (p != g_store.end()) {
      auto v = p->second.find(kind);
      if (v != p->second.end()) {
        *text = v->second.text;
        return true;
      }
    }
  }
  bool present = false;
  *text = EnvItem(kind, &present);
  return present;
}

bool Granted(DWORD version, bool* with_table) {
  *with_table = true;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_grants.find(version);
    if (it != g_grants.end()) {
      *with_table = it->second == 1;
      return it->second != 0;
    }
  }
  bool present = false;
  std::string list = Narrow(Var(u"VRAX_JC_VERSIONS", &present));
  if (!present) list = "517,642";
  std::string v = std::to_string(version);
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    if (list.compare(at, end - at, v) == 0) return true;
    at = end + 1;
  }
  return false;
}

// ---- 517: job items ----
DWORD ItemsOpen(LPCWSTR printer_name, HANDLE* connection) {
  const std::u16string printer = printer_name ? printer_name : u"";
  Log("open " + Narrow(printer));
  if (!connection) return ERROR_INVALID_PARAMETER;
  *connection = nullptr;
  DWORD code = 0;
  if (Scripted(0, 0, &code)) return code;
  code = static_cast<DWORD>(std::strtoul(Narrow(Var(u"VRAX_JC_OPEN")).c_str(), nullptr, 10));
  if (code != 0) return code;
  std::lock_guard<std::mutex> guard(g_lock);
  g_links.push_back(printer);
  *connection = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(g_links.size()));
  return 0;
}

DWORD ItemsClose(HANDLE) {
  Log("close");
  DWORD code = 0;
  return Scripted(1, 0, &code) ? code : 0;
}

// Answers the value's size in bytes (or the scripted one); copies at most size bytes of it.
DWORD ItemsGet(HANDLE link, DWORD item, DWORD, void* buffer, DWORD size, DWORD* needed) {
  Log("item " + std::to_string(item));
  if (!needed) return ERROR_INVALID_PARAMETER;
  *needed = 0;
  DWORD code = 0;
  if (Scripted(2, item, &code)) return code;
  std::u16string value;
  if (!Lookup(link, item, &value)) return kJcNoValue;
  const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR));
  *needed = bytes;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_needed.find(item);
    if (it != g_needed.end()) *needed = it->second;
  }
  if (!buffer) return kJcMoreData;
  std::memcpy(buffer, value.c_str(), size < bytes ? size : bytes);
  return size < bytes ? kJcMoreData : kJcOk;
}

DWORD ItemsSet(HANDLE link, DWORD item, DWORD form, const void* data, DWORD size) {
  Log("set " + std::to_string(item) + " " + std::to_string(form) + " " + std::to_string(size));
  DWORD code = 0;
  if (Scripted(3, item, &code)) return code;
  std::u16string printer;
  if (!LinkPrinter(link, &printer)) return ERROR_INVALID_HANDLE;
  if (!data) return ERROR_INVALID_PARAMETER;
  Value value = {{}, form, size};
  if (form == kJcFormText) {
    const auto* text = static_cast<const WCHAR*>(data);
    for (DWORD i = 0; i < size / sizeof(WCHAR) && text[i]; ++i) value.text.push_back(text[i]);
  } else if (form == kJcFormNumber && size == sizeof(uint32_t)) {
    uint32_t number = 0;
    std::memcpy(&number, data, sizeof number);
    value.text = Widen(std::to_string(number));
  } else {
    return ERROR_INVALID_PARAMETER;
  }
  std::lock_guard<std::mutex> guard(g_lock);
  g_store[printer][item] = value;
  return 0;
}

DWORD ItemsDelete(HANDLE link, DWORD item) {
  Log("delete " + std::to_string(item));
  DWORD code = 0;
  if (Scripted(4, item, &code)) return code;
  std::u16string printer;
  if (!LinkPrinter(link, &printer)) return ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> guard(g_lock);
  g_store[printer].erase(item);
  return 0;
}

DWORD ItemsProperty(HANDLE link, DWORD property, const void* block) {
  Log("prop " + std::to_string(property));
  DWORD code = 0;
  if (Scripted(5, 0, &code)) return code;
  std::u16string printer;
  if (!LinkPrinter(link, &printer)) return ERROR_INVALID_HANDLE;
  JcLanguageBlock language = {};
  if (property != kJcPropertyLanguage || !block) return ERROR_INVALID_PARAMETER;
  std::memcpy(&language, block, sizeof language);
  if (language.size != sizeof language) return ERROR_INVALID_PARAMETER;
  const uint32_t id = (static_cast<uint32_t>(language.sub) << 10) | language.primary;
  std::lock_guard<std::mutex> guard(g_lock);
  g_store[printer][kLanguageKind] = {Widen(std::to_string(id)), property, language.size};
  return 0;
}

DWORD ItemsFlags(HANDLE link, DWORD item, DWORD* flags) {
  Log("flags " + std::to_string(item));
  if (!flags) return ERROR_INVALID_PARAMETER;
  *flags = 0;
  DWORD code = 0;
  if (Scripted(8, item, &code)) return code;
  std::u16string value;
  *flags = Lookup(link, item, &value) ? kJcItemFlagHasValue : 0;
  return 0;
}

JcItemsTable g_items = {ItemsOpen,     ItemsClose, ItemsGet, ItemsSet,  ItemsDelete,
                        ItemsProperty, nullptr,    nullptr,  ItemsFlags};

// ---- 642: password conversion; the handle is the mode ----
DWORD ConvOpen(DWORD mode, HANDLE* handle) {
  Log("conv-open " + std::to_string(mode));
  *handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(mode));
  return 0;
}

DWORD ConvClose(HANDLE) {
  Log("conv-close");
  return 0;
}

// Logs "params 256 ok" when the pair holds exactly items 9 and 11 of the environment.
DWORD ConvParams(HANDLE, DWORD code, const void* pair, DWORD size) {
  std::string entry = "params " + std::to_string(code);
  if (pair && size == sizeof(JcAuthPair)) {
    const auto* p = static_cast<const JcAuthPair*>(pair);
    bool user = false, key = false;
    std::u16string u = EnvItem(9, &user), k = EnvItem(11, &key);
    if (user && key && p->userName && p->networkKey && u == p->userName && k == p->networkKey)
      entry += " ok";
  }
  Log(entry);
  return 0;
}

DWORD ConvConvert(HANDLE h, const void* input, DWORD length, void* output, DWORD size,
                  DWORD* out_length) {
  Log("convert " + std::to_string(length));
  std::string rule = Narrow(Var(u"VRAX_JC_CONVERT"));
  if (rule == "fail") return 1;
  std::string in(static_cast<const char*>(input), length);
  std::string out = in;
  auto mode = static_cast<DWORD>(reinterpret_cast<uintptr_t>(h));
  if (rule.rfind("repeat:", 0) == 0 && mode != kJcModeDecode && !in.empty()) {
    size_t k = std::strtoul(rule.c_str() + 7, nullptr, 10);
    out.clear();
    while (out.size() < k) out += in;
    out.resize(k);
  }
  *out_length = static_cast<DWORD>(out.size());
  if (!output || size < out.size()) return kJcMoreData;
  std::memcpy(output, out.data(), out.size());
  if (rule == "overstate") *out_length = size + 1;
  return 0;
}

JcConvertTable g_convert = {ConvOpen, ConvClose, ConvParams, ConvConvert};

}  // namespace

VRAX_EXPORT DWORD JCGetInterface(DWORD version, void** table) {
  Log("get " + std::to_string(version));
  if (!table) return ERROR_INVALID_PARAMETER;
  *table = nullptr;
  bool with_table = true;
  if (!Granted(version, &with_table)) return 1;
  if (!with_table) return 0;  // a broken plug-in: "yes" without a table
  if (version == kJcVersionItems) *table = &g_items;
  else if (version == kJcVersionConvert) *table = &g_convert;
  else return 1;
  return 0;
}

VRAX_EXPORT DWORD JCDisposeInterface(void* table) {
  Log(table == &g_items ? "dispose 517" : table == &g_convert ? "dispose 642" : "dispose ?");
  return 0;
}

// ---- Scripting (tests/fakes/fake_script.h) ----

// Forgets the store, the links, every script and both logs.
VRAX_EXPORT void FakeReset() {
  g_log.Clear();
  SetEnvironmentVariableW(u"VRAX_JC_LOG", nullptr);
  std::lock_guard<std::mutex> guard(g_lock);
  g_store.clear();
  g_links.clear();
  g_results.clear();
  g_needed.clear();
  g_grants.clear();
}

VRAX_EXPORT DWORD FakeLog(char* out, DWORD size) { return g_log.Copy(out, size); }

VRAX_EXPORT void FakeJcSetValue(LPCWSTR printer, DWORD kind, LPCWSTR text) {
  const std::u16string name = printer ? printer : u"";
  std::lock_guard<std::mutex> guard(g_lock);
  if (!text) {
    g_store[name].erase(kind);
    return;
  }
  const std::u16string value = text;
  g_store[name][kind] = {value, kJcFormText,
                         static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR))};
}

VRAX_EXPORT int FakeJcGetValue(LPCWSTR printer, DWORD kind, WCHAR* out, DWORD chars,
                               DWORD* form, DWORD* bytes) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto p = g_store.find(printer ? printer : u"");
  if (p == g_store.end()) return 0;
  auto v = p->second.find(kind);
  if (v == p->second.end()) return 0;
  if (out && chars > 0) {
    size_t n = v->second.text.size() < chars - 1 ? v->second.text.size() : chars - 1;
    std::memcpy(out, v->second.text.data(), n * sizeof(WCHAR));
    out[n] = 0;
  }
  if (form) *form = v->second.form;
  if (bytes) *bytes = v->second.bytes;
  return 1;
}

// The slot answers code without doing its work (also code 0) until the next FakeReset.
VRAX_EXPORT void FakeJcSetResult(DWORD slot, DWORD kind, DWORD code) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_results[{slot, kind}] = code;
}

VRAX_EXPORT void FakeJcSetNeeded(DWORD kind, DWORD bytes) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (bytes == 0) g_needed.erase(kind);
  else g_needed[kind] = bytes;
}

// granted 1 grants, 0 refuses, any other value answers 0 without handing out a table.
VRAX_EXPORT void FakeJcGrant(DWORD version, int granted) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_grants[version] = granted;
}

// The types the scripting header promises.
static_assert(std::is_same_v<decltype(&FakeReset), FakeResetFn>);
static_assert(std::is_same_v<decltype(&FakeLog), FakeLogFn>);
static_assert(std::is_same_v<decltype(&FakeJcSetValue), FakeJcSetValueFn>);
static_assert(std::is_same_v<decltype(&FakeJcGetValue), FakeJcGetValueFn>);
static_assert(std::is_same_v<decltype(&FakeJcSetResult), FakeJcSetResultFn>);
static_assert(std::is_same_v<decltype(&FakeJcSetNeeded), FakeJcSetNeededFn>);
static_assert(std::is_same_v<decltype(&FakeJcGrant), FakeJcGrantFn>);
static_assert(std::is_same_v<decltype(&JCGetInterface), PFN_JCGetInterface>);
static_assert(std::is_same_v<decltype(&JCDisposeInterface), PFN_JCDisposeInterface>);
