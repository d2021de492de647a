// Fake job-information plug-in, installed into a test machine's driver folder as
// "NRVJC64.DLL". Scripted through the machine's Windows environment (the plug-in is loaded and
// freed within each call of the bridge, so nothing can live in its own memory):
//   VRAX_JC_VERSIONS  interface versions granted, e.g. "517" (default "517,642")
//   VRAX_JC_OPEN      result of opening a connection (default 0)
//   VRAX_JC_ITEM_<n>  the wide value of item n; absent: the item has no value
//   VRAX_JC_CONVERT   "copy" (default), "repeat:<k>" (modes 2 and 4 answer the input repeated to
//                     k bytes; mode 1 copies), "fail", or "overstate" (reports one byte more
//                     than the output it was given)
//   VRAX_JC_LOG       every call appends "<call> <number>;" (item numbers, never values)
// Never touches the Linux environment or any file.
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/base/jc_interface.h"
#include "vxp/system.h"

namespace {

std::u16string Var(const std::u16string& name, bool* present = nullptr) {
  WCHAR value[4096] = {};
  DWORD n = GetEnvironmentVariableW(name.c_str(), value, 4096);
  if (present) *present = n > 0 && n < 4096;
  return n > 0 && n < 4096 ? std::u16string(value, n) : std::u16string();
}

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

void Log(const std::string& entry) {
  std::u16string log = Var(u"VRAX_JC_LOG");
  log.append(entry.begin(), entry.end());
  log.push_back(u';');
  SetEnvironmentVariableW(u"VRAX_JC_LOG", log.c_str());
}

bool Granted(DWORD version) {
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

std::u16string ItemValue(DWORD item, bool* present) {
  std::string n = std::to_string(item);
  return Var(u"VRAX_JC_ITEM_" + std::u16string(n.begin(), n.end()), present);
}

// ---- 517: job items ----
DWORD ItemsOpen(LPCWSTR printer_name, HANDLE* connection) {
  Log("open " + Narrow(printer_name ? printer_name : u""));
  *connection = reinterpret_cast<HANDLE>(0x517);
  return static_cast<DWORD>(std::strtoul(Narrow(Var(u"VRAX_JC_OPEN")).c_str(), nullptr, 10));
}

DWORD ItemsClose(HANDLE) {
  Log("close");
  return 0;
}

DWORD ItemsGet(HANDLE, DWORD item, DWORD, void* buffer, DWORD size, DWORD* needed) {
  Log("item " + std::to_string(item));
  bool present = false;
  std::u16string value = ItemValue(item, &present);
  if (!present) {
    *needed = 0;
    return kJcNoValue;
  }
  DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR));
  *needed = bytes;
  if (!buffer || size < bytes) return kJcMoreData;
  std::memcpy(buffer, value.c_str(), bytes);
  return kJcOk;
}

DWORD ItemsFlags(HANDLE, DWORD item, DWORD* flags) {
  Log("flags " + std::to_string(item));
  bool present = false;
  ItemValue(item, &present);
  *flags = present ? kJcItemFlagHasValue : 0;
  return 0;
}

JcItemsTable g_items = {ItemsOpen, ItemsClose, ItemsGet, nullptr, nullptr,
                        nullptr,   nullptr,    nullptr,  ItemsFlags};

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

// Logs "params 256 ok" when the pair holds exactly items 9 and 11.
DWORD ConvParams(HANDLE, DWORD code, const void* pair, DWORD size) {
  std::string entry = "params " + std::to_string(code);
  if (pair && size == sizeof(JcAuthPair)) {
    const auto* p = static_cast<const JcAuthPair*>(pair);
    bool user = false, key = false;
    std::u16string u = ItemValue(9, &user), k = ItemValue(11, &key);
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
  *table = nullptr;
  if (!Granted(version)) return 1;
  if (version == kJcVersionItems) *table = &g_items;
  else if (version == kJcVersionConvert) *table = &g_convert;
  else return 1;
  return 0;
}

VRAX_EXPORT DWORD JCDisposeInterface(void* table) {
  Log(table == &g_items ? "dispose 517" : table == &g_convert ? "dispose 642" : "dispose ?");
  return 0;
}
