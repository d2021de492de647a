// vraxhost api set PRINTER ID FIELD=VALUE...: sets one status item the way an application
// does, through the printer's VRAXEXC.DLL loaded from the driver folder: opens a handle at the
// printer's own API level, reads the item's current record (its size asked first), puts the
// given fields into it, sets it, and prints the answer, the handle's last error and the status
// ids the change list marks. FIELD is a byte offset of the record (decimal or 0x...), written
// as a 32-bit little-endian value, or one of the names of the common record: version, value,
// value2, value3, value4, switch. Prints no value of the record.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "exclude/include/vraxapi.h"
#include "tools/install/vrax_install.h"
#include "tools/vraxhost/host.h"
#include "vxp/module.h"

namespace host {
namespace {

constexpr const char* kUsageText =
    "usage: vraxhost api set PRINTER ID FIELD=VALUE...\n"
    "  FIELD: a byte offset of the record, or version, value, value2, value3, value4, switch\n";

struct FieldName {
  const char* name;
  size_t offset;
};
constexpr FieldName kFieldNames[] = {
    {"version", 0}, {"value", 4}, {"value2", 8}, {"value3", 12}, {"value4", 16}, {"switch", 28},
};

bool ParseNumber(const std::string& text, unsigned long long limit, unsigned long long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const bool negative = text[0] == '-';
  errno = 0;
  const unsigned long long v = negative ? static_cast<unsigned long long>(
                                              std::strtoll(text.c_str(), &end, 0))
                                        : std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || !end || *end != '\0') return false;
  if (!negative && v > limit) return false;
  *out = v;
  return true;
}

struct FieldSet {
  std::string field;
  size_t offset;
  uint32_t value;
};

// FIELD=VALUE into a field set; false (with a message) for a bad one.
bool ParseField(const std::string& arg, FieldSet* out) {
  const size_t eq = arg.find('=');
  if (eq == std::string::npos || eq == 0) {
    std::fprintf(stderr, "vraxhost: api set: '%s' is not FIELD=VALUE\n", arg.c_str());
    return false;
  }
  out->field = arg.substr(0, eq);
  bool named = false;
  for (const FieldName& f : kFieldNames) {
    if (out->field == f.name) {
      out->offset = f.offset;
      named = true;
    }
  }
  unsigned long long number = 0;
  if (!named) {
    if (!ParseNumber(out->field, 1u << 20, &number)) {
      std::fprintf(stderr, "vraxhost: api set: unknown field '%s'\n", out->field.c_str());
      return false;
    }
    out->offset = static_cast<size_t>(number);
  }
  if (!ParseNumber(arg.substr(eq + 1), 0xFFFFFFFFull, &number)) {
    std::fprintf(stderr, "vraxhost: api set: '%s' is not a 32-bit number\n",
                 arg.substr(eq + 1).c_str());
    return false;
  }
  out->value = static_cast<uint32_t>(number);
  return true;
}

void PutU32(std::vector<uint8_t>& record, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The exports an application resolves by name.
struct Exports {
  decltype(&VRAXDrvCheckAPIVer) checkApiVer = nullptr;
  decltype(&VRAXDrvEnable) enable = nullptr;
  decltype(&VRAXDrvInit) init = nullptr;
  decltype(&VRAXDrvGetCaps) getCaps = nullptr;
  decltype(&VRAXDrvSetStatus) setStatus = nullptr;
  decltype(&VRAXDrvGetStatus) getStatus = nullptr;
  decltype(&VRAXDrvGetLastError) getLastError = nullptr;
  decltype(&VRAXDrvDisable) disable = nullptr;

  bool Resolve(HMODULE module) {
    bool ok = true;
    auto one = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(GetProcAddress(module, name));
      if (!fn) {
        std::fprintf(stderr, "vraxhost: api set: the library lacks %s\n", name);
        ok = false;
      }
    };
    one(checkApiVer, "VRAXDrvCheckAPIVer");
    one(enable, "VRAXDrvEnable");
    one(init, "VRAXDrvInit");
    one(getCaps, "VRAXDrvGetCaps");
    one(setStatus, "VRAXDrvSetStatus");
    one(getStatus, "VRAXDrvGetStatus");
    one(getLastError, "VRAXDrvGetLastError");
    one(disable, "VRAXDrvDisable");
    return ok;
  }
};

}  // namespace

int CmdApiSet(const Options& opt, const std::vector<std::string>& args) {
  if (args.size() < 2) {
    std::fputs(kUsageText, stderr);
    return kExitUsage;
  }
  const std::string& printer = args[0];
  unsigned long long id_number = 0;
  if (!ParseNumber(args[1], 0xFFFFFFFFull, &id_number)) {
    std::fprintf(stderr, "vraxhost: api set: '%s' is not a status id\n%s", args[1].c_str(),
                 kUsageText);
    return kExitUsage;
  }
  const auto id = static_cast<uint32_t>(id_number);
  std::vector<FieldSet> fields;
  for (size_t i = 2; i < args.size(); ++i) {
    FieldSet f{};
    if (!ParseField(args[i], &f)) return kExitUsage;
    fields.push_back(f);
  }
  if (!UseMachine(opt)) return kExitFailed;

  const std::u16string path = vrax_install::DriverDirectory() + u"\\VRAXEXC.DLL";
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) {
    ReportError("api set: VRAXEXC.DLL does not load", GetLastError());
    return kExitFailed;
  }
  struct Unload {
    HMODULE m;
    ~Unload() { FreeLibrary(m); }
  } unload{module};
  Exports api;
  if (!api.Resolve(module)) return kExitFailed;

  const int32_t level = api.checkApiVer(printer.c_str());
  const VRAXAPI_INIT init{0, level};
  // The record is probed and read on a handle of its own: the versions the item refuses on
  // the way leave their codes there, not on the handle whose last error is reported.
  int32_t version = 0, size = -1;
  std::vector<uint8_t> record;
  {
    const VRAXAPI_HANDLE probe = api.enable(printer.c_str());
    if (!probe) {
      std::fprintf(stderr, "vraxhost: api set: no handle on printer '%s'\n", printer.c_str());
      return kExitFailed;
    }
    api.init(probe, &init);
    // The highest record version the item answers at this level, and its size.
    for (int32_t v = 3; v >= 1 && size <= 0; --v) {
      size = api.getStatus(probe, id, nullptr, v);
      version = v;
    }
    if (size < 4) {
      size = VRAXAPI_STATUS_RECORD_SIZE;
      version = 1;
    }
    record.assign(static_cast<size_t>(size), 0);
    // The current values first, so the fields not given keep them.
    if (api.getStatus(probe, id, record.data(), version) == -1)
      std::fill(record.begin(), record.end(), 0);
    api.disable(probe);
  }
  PutU32(record, 0, static_cast<uint32_t>(version));
  for (const FieldSet& f : fields) {
    if (f.offset + 4 > record.size()) {
      std::fprintf(stderr, "vraxhost: api set: field '%s' lies past the %zu-byte record\n",
                   f.field.c_str(), record.size());
      return kExitUsage;
    }
    PutU32(record, f.offset, f.value);
  }

  const VRAXAPI_HANDLE handle = api.enable(printer.c_str());
  if (!handle) {
    std::fprintf(stderr, "vraxhost: api set: no handle on printer '%s'\n", printer.c_str());
    return kExitFailed;
  }
  struct Close {
    Exports& api;
    VRAXAPI_HANDLE h;
    ~Close() { api.disable(h); }
  } close{api, handle};
  api.init(handle, &init);

  const int32_t list_size = api.getCaps(handle, VRAXAPI_CAPS_SUPPORTED_STATUS, nullptr);
  std::vector<uint8_t> list(list_size > 0 ? static_cast<size_t>(list_size) : 64, 0);
  const int32_t answer = api.setStatus(handle, id, record.data(), list.data(), 0);
  const int32_t last_error = api.getLastError(handle);

  std::printf("set status %u on %s (level %d, record version %d, %d bytes)\n", id,
              printer.c_str(), level, version, size);
  std::printf("answer: %d\n", answer);
  std::printf("last error: %d\n", last_error);
  std::string marked;
  for (uint32_t n = 1; n <= list.size() * 8; ++n)
    if (list[(n - 1) / 8] & (0x80u >> ((n - 1) % 8))) marked += " " + std::to_string(n);
  std::printf("changed:%s\n", marked.empty() ? " none" : marked.c_str());
  return answer == -1 ? kExitFailed : kExitOk;
}

}  // namespace host
