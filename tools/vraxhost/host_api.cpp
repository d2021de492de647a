// vraxhost api caps NAME: every capability of the driver's programming interface as an outside
// application sees it. The host loads VRAXEXC.DLL from the printer's driver folder through the
// platform's module calls, resolves the exports by name and asks each capability id at the
// highest level the printer offers: one number, a pair written into a buffer, or a list asked
// for its count and then filled into a buffer of exactly that count. A cross-check of the
// interface against `vraxhost printer caps`, which asks the spooler.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/vraxhost/host.h"
#include "vraxapi.h"
#include "vxp/module.h"
#include "vxp/spool.h"
#include "vxp/text.h"

namespace host {

// The folder of the printer's driver library, with its trailing backslash; empty when the
// spooler cannot say.
std::u16string DriverFolder(void* printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> info(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed)) return {};
  const WCHAR* path = reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pDriverPath;
  if (!path) return {};
  std::u16string folder(path);
  const size_t slash = folder.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : folder.substr(0, slash + 1);
}

ExcLibrary::ExcLibrary(const std::string& printer, const char* command) : command_(command) {
  HANDLE handle = OpenForUse(printer);
  if (!handle) return;
  const std::u16string folder = DriverFolder(handle);
  ClosePrinter(handle);
  const std::u16string wide = Wide(printer);
  if (wide.empty() || !WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi_, sizeof ansi_,
                                           nullptr, nullptr)) {
    std::fprintf(stderr, "vraxhost: %s: the name has no form in the system code page\n", command);
    return;
  }
  if (!folder.empty()) module_ = LoadLibraryW((folder + u"VRAXEXC.DLL").c_str());
  if (!module_) ReportError(std::string(command) + ": VRAXEXC.DLL does not load", GetLastError());
}

ExcLibrary::~ExcLibrary() {
  if (module_) FreeLibrary(module_);
}

void* ExcLibrary::ResolveAddress(const char* name) const {
  void* fn = module_ ? reinterpret_cast<void*>(GetProcAddress(module_, name)) : nullptr;
  if (!fn) std::fprintf(stderr, "vraxhost: %s: VRAXEXC.DLL does not export %s\n", command_, name);
  return fn;
}

namespace {

struct Exports {
  VRAXAPI_PFN_CheckAPIVer checkApiVer = nullptr;
  VRAXAPI_PFN_Enable enable = nullptr;
  VRAXAPI_PFN_Init init = nullptr;
  VRAXAPI_PFN_GetCaps getCaps = nullptr;
  VRAXAPI_PFN_GetLastError getLastError = nullptr;
  VRAXAPI_PFN_Disable disable = nullptr;
};

enum class Kind { kScalar, kPair, kValues, kNames, kSizes };

struct Item {
  uint32_t id;
  Kind kind;
  size_t width;  // a pair's number or a list element, in bytes
};

// The capability ids an application can ask, with their kinds from the public header.
std::vector<Item> CapabilityItems() {
  std::vector<Item> items;
  auto add = [&](uint32_t id) {
    Item item{id, Kind::kScalar, 0};
#define HOST_LIST(n, kind, bytes)                                                       \
  if (id == (n))                                                                        \
    item = {id,                                                                         \
            (kind) == VRAXAPI_CAPS_NAMES   ? Kind::kNames                               \
            : (kind) == VRAXAPI_CAPS_SIZES ? Kind::kSizes                               \
                                           : Kind::kValues,                             \
            (bytes)};
    VRAXAPI_CAPS_LISTS(HOST_LIST)
#undef HOST_LIST
#define HOST_PAIR(n, bytes) \
  if (id == (n)) item = {id, Kind::kPair, (bytes)};
    VRAXAPI_CAPS_PAIRS(HOST_PAIR)
#undef HOST_PAIR
    items.push_back(item);
  };
  // 58, 59 and 68 are refused at every level.
  for (uint32_t id = 1; id <= 127; ++id) {
    if (id != 58 && id != 59 && id != 68) add(id);
  }
  for (uint32_t id = 257; id <= 282; ++id) add(id);
  add(VRAXAPI_CAPS_KEYED);
  return items;
}

std::string Id(uint32_t id) {
  char buf[16];
  std::snprintf(buf, sizeof buf, id > 0xFFFF ? "0x%X" : "%u", id);
  return buf;
}

// A name slot as printable text: up to its NUL or its width, other bytes escaped.
std::string SlotText(const unsigned char* slot, size_t width) {
  std::string text = "\"";
  for (size_t i = 0; i < width && slot[i]; ++i) {
    const unsigned char c = slot[i];
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", c);
      text += esc;
    }
  }
  return text + "\"";
}

int32_t ReadI32(const unsigned char* p) {
  int32_t v;
  memcpy(&v, p, sizeof v);
  return v;
}

// One item's line. False when the item's two passes disagree in a way the interface forbids.
bool PrintItem(const Exports& api, VRAXAPI_HANDLE handle, const Item& item) {
  const std::string id = Id(item.id);
  if (item.kind == Kind::kScalar) {
    std::printf("caps %s: %d\n", id.c_str(), api.getCaps(handle, item.id, nullptr));
    return true;
  }
  if (item.kind == Kind::kPair) {
    unsigned char pair[8] = {};
    const int32_t answer = api.getCaps(handle, item.id, pair);
    if (answer == -1) {
      std::printf("caps %s: failed\n", id.c_str());
    } else if (item.width == 2) {
      int16_t v[2];
      memcpy(v, pair, sizeof v);
      std::printf("caps %s: %d x %d\n", id.c_str(), v[0], v[1]);
    } else {
      std::printf("caps %s: %d x %d\n", id.c_str(), ReadI32(pair), ReadI32(pair + 4));
    }
    return true;
  }
  const int32_t count = api.getCaps(handle, item.id, nullptr);
  if (count < 0) {
    std::printf("caps %s: failed\n", id.c_str());
    return true;
  }
  if (count == 0) {
    std::printf("caps %s: none\n", id.c_str());
    return true;
  }
  std::vector<unsigned char> buffer(static_cast<size_t>(count) * item.width);
  const int32_t filled = api.getCaps(handle, item.id, buffer.data());
  if (filled < 1 || filled > count) {
    // A fill pass that fails after a count is the item's own answer (a name list whose
    // values have no names in the model); only a fill longer than its count is a fault.
    std::printf("caps %s: counts %d, then lists %d\n", id.c_str(), count, filled);
    return filled <= count;
  }
  std::string line;
  for (int32_t k = 0; k < filled; ++k) {
    const unsigned char* e = buffer.data() + static_cast<size_t>(k) * item.width;
    if (!line.empty()) line += item.kind == Kind::kValues ? " " : ", ";
    if (item.kind == Kind::kValues) {
      line += std::to_string(static_cast<uint32_t>(ReadI32(e)));
    } else if (item.kind == Kind::kSizes) {
      line += std::to_string(ReadI32(e)) + " x " + std::to_string(ReadI32(e + 4));
    } else {
      line += SlotText(e, item.width);
    }
  }
  const char* what = item.kind == Kind::kValues  ? "values"
                     : item.kind == Kind::kSizes ? "sizes"
                                                 : "names";
  std::printf("caps %s (%d %s): %s\n", id.c_str(), filled, what, line.c_str());
  return true;
}

int Run(const Exports& api, const std::string& printer) {
  const int32_t level = api.checkApiVer(printer.c_str());
  const VRAXAPI_HANDLE handle = api.enable(printer.c_str());
  if (!handle) {
    std::fprintf(stderr, "vraxhost: api caps: VRAXDrvEnable refuses printer \"%s\"\n",
                 printer.c_str());
    return kExitFailed;
  }
  const VRAXAPI_INIT init = {0, level};
  const int32_t init_result = api.init(handle, &init);
  std::printf("printer %s: interface level %d\n", printer.c_str(), level);
  bool ok = init_result == 1;

  const int32_t bits = api.getCaps(handle, VRAXAPI_CAPS_SUPPORTED_STATUS, nullptr);
  unsigned char list[VRAXAPI_ITEM_LIST_MAX] = {};
  if (bits > 0 && bits <= VRAXAPI_ITEM_LIST_MAX &&
      api.getCaps(handle, VRAXAPI_CAPS_SUPPORTED_STATUS, list) == bits) {
    std::string ids;
    for (int32_t id = 1; id <= 8 * bits; ++id) {
      if (list[(id - 1) / 8] & (0x80u >> ((id - 1) % 8))) ids += " " + std::to_string(id);
    }
    std::printf("status items:%s\n", ids.c_str());
  } else {
    std::printf("status items: not listed (%d)\n", bits);
    ok = false;
  }

  for (const Item& item : CapabilityItems()) ok = PrintItem(api, handle, item) && ok;

  // The snapshot answers the same items in one call; it must come back and go again.
  const int32_t snapshot = api.getCaps(handle, VRAXAPI_CAPS_SNAPSHOT_BUILD, nullptr);
  if (snapshot > 0) {
    void* record = reinterpret_cast<void*>(static_cast<intptr_t>(snapshot));
    const int32_t freed = api.getCaps(handle, VRAXAPI_CAPS_SNAPSHOT_FREE, record);
    std::printf("snapshot: built, freed %d\n", freed);
    ok = ok && freed == 1;
  } else {
    std::printf("snapshot: not built\n");
    ok = false;
  }
  std::printf("last error: %d\n", api.getLastError(handle));
  api.disable(handle);
  return ok ? kExitOk : kExitFailed;
}

}  // namespace

int CmdApiCaps(const Options& opt, const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "vraxhost: api caps needs a printer name\n");
    return kExitUsage;
  }
  if (!UseMachine(opt)) return kExitFailed;
  ExcLibrary library(args[0], "api caps");
  if (!library.ok()) return kExitFailed;
  Exports api;
  // Every export is looked up, so each missing one is reported.
  bool resolved = true;
  resolved &= library.Resolve("VRAXDrvCheckAPIVer", api.checkApiVer);
  resolved &= library.Resolve("VRAXDrvEnable", api.enable);
  resolved &= library.Resolve("VRAXDrvInit", api.init);
  resolved &= library.Resolve("VRAXDrvGetCaps", api.getCaps);
  resolved &= library.Resolve("VRAXDrvGetLastError", api.getLastError);
  resolved &= library.Resolve("VRAXDrvDisable", api.disable);
  if (!resolved) return kExitFailed;
  return Run(api, library.printerName());
}

}  // namespace host
