// vraxhost printer devmode: a context of the interface build for an installed printer, a
// device mode (or none) merged into it the way the spooler's conversion work merges, and the
// device-mode items that differ from zero printed one "name = value" line each. Can write the
// resulting device mode to a file. Never prints a secret.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_defaults.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_merge.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_context.h"
#include "tools/vraxhost/host.h"
#include "vxp/errors.h"
#include "vxp/spool.h"

namespace host {
namespace {

// A device mode larger than the largest driver part plus the public part is not one; one
// shorter than the public part up to dmFields neither, nor one whose public size says so.
constexpr size_t kMaxDevmodeFile = 64 * 1024 + 220;
constexpr size_t kMinDevmodeFile = 72;

// Items that hold codes and passwords: shown as "(hidden)" when set.
const uint32_t kSecretItems[] = {kItmId_vdmUserCode, kItmId_vdmJOBPassword,
                                 kItmId_vdmStoredPassword, kItmId_vdmSavePrintPassword,
                                 kItmId_vdmPrintAndSavePassword};

bool IsSecretItem(uint64_t id) {
  for (uint32_t secret : kSecretItems)
    if (id == secret) return true;
  return false;
}

// The field name, else the item symbol without "QLX_"; empty for a nameless row.
std::string ItemName(const DriverContext* ctx, const SettingItem& row) {
  if (const WCHAR* name = ItmGetName(ctx, static_cast<uint32_t>(row.id))) return Narrow(name);
  if (row.uiNumber == 0) return std::string();
  const SymbolEntry* symbol = ItmFindSymbolByUiNumber(static_cast<uint32_t>(row.uiNumber));
  if (!symbol || !symbol->name || symbol->itemId != row.id) return std::string();
  std::string name = symbol->name;
  return name.rfind("QLX_", 0) == 0 ? name.substr(4) : name;
}

bool AllZero(const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (bytes[i]) return false;
  return true;
}

// True when the storage holds text of units of `unit` bytes: printable up to the first zero
// unit, zero after it.
bool HoldsText(const uint8_t* bytes, size_t size, size_t unit) {
  size_t i = 0;
  for (; i + unit <= size; i += unit) {
    uint32_t c = bytes[i];
    if (unit == 2) c |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (c == 0) break;
    if (c < 0x20 || c == 0x7F) return false;
  }
  return AllZero(bytes + (i < size ? i : size), size - (i < size ? i : size));
}

std::string Hex(const uint8_t* bytes, size_t size) {
  std::string out;
  char tmp[4];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(tmp, sizeof tmp, "%02x", bytes[i]);
    out += tmp;
  }
  return out;
}

// The value text of a device-mode item, or empty when the item is zero.
std::string DevmodeValue(const DriverContext* ctx, const SettingItem& row) {
  const uint32_t type = ItmDescType(row.descriptor);
  const uint32_t size = ItmDescSize(row.descriptor);
  if (type >= kItmTypeBit0 && type <= kItmTypeBit31)
    return ItmGetItemValue(ctx, &row) ? "1" : std::string();
  if (type >= kItmTypeI8 && type <= kItmTypeU32)
    return ItmGetItemValue(ctx, &row) ? ValueText(ctx, row) : std::string();
  const uint8_t* bytes = ItmGetItemAddress(ctx, &row);
  if (!bytes || AllZero(bytes, size)) return std::string();
  if (IsSecretItem(row.id)) return "(hidden)";
  const bool ansi = type == kItmTypeAnsiAlt || type == kItmTypeBytes;
  const bool wide = type == kItmTypeWideAlt || type == kItmTypeWide;
  if ((ansi && HoldsText(bytes, size, 1)) || (wide && HoldsText(bytes, size, 2)))
    return ValueText(ctx, row);
  return Hex(bytes, size);
}

void PrintDevmodeItems(const DriverContext* ctx) {
  const auto count = static_cast<int16_t>(ctx->itemTable->count);
  for (int64_t i = 0; i < count; ++i) {
    const SettingItem& row = ctx->itemTable->rows[i];
    if (ItmDescArea(row.descriptor) != kAreaDevmode) continue;
    std::string name = ItemName(ctx, row);
    if (name.empty()) continue;
    std::string value = DevmodeValue(ctx, row);
    if (!value.empty()) std::printf("%s = %s\n", name.c_str(), value.c_str());
  }
}

// Reads a device mode file into an exact-size block; false (with the message printed) when
// the file is not one.
bool ReadDevmodeFile(const std::string& path, std::unique_ptr<uint8_t[]>& block) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vraxhost: printer devmode: cannot read %s\n", path.c_str());
    return false;
  }
  std::vector<char> bytes;
  char chunk[4096];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    if (bytes.size() > kMaxDevmodeFile) break;
  }
  if (bytes.size() < kMinDevmodeFile || bytes.size() > kMaxDevmodeFile) {
    std::fprintf(stderr, "vraxhost: printer devmode: %s is not a device mode\n", path.c_str());
    return false;
  }
  DEVMODEW head{};
  std::memcpy(&head, bytes.data(), std::min(bytes.size(), sizeof head));
  if (head.dmSize < kMinDevmodeFile || head.dmSize > sizeof(DEVMODEW)) {
    std::fprintf(stderr, "vraxhost: printer devmode: %s is not a device mode (dmSize %u)\n",
                 path.c_str(), static_cast<unsigned>(head.dmSize));
    return false;
  }
  const size_t declared = size_t{head.dmSize} + head.dmDriverExtra;
  // The merge trusts the declared sizes, as every caller of a device mode may.
  if (declared > bytes.size()) {
    std::fprintf(stderr, "vraxhost: printer devmode: %s declares %zu bytes but holds %zu\n",
                 path.c_str(), declared, bytes.size());
    return false;
  }
  block.reset(new uint8_t[bytes.size()]);
  std::memcpy(block.get(), bytes.data(), bytes.size());
  return true;
}

// Writes the device mode readable by its owner only: its private part can carry passwords.
bool WriteDevmodeFile(const std::string& path, const DEVMODEW* dm) {
  const size_t size = std::min<size_t>(size_t{dm->dmSize} + dm->dmDriverExtra, DmGetDevmodeSize());
  FILE* f = nullptr;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) f = ::fdopen(fd, "wb");
  if (!f) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  bool ok = ::fchmod(fd, 0600) == 0;
  ok = ok && std::fwrite(dm, 1, size, f) == size;
  return (std::fclose(f) == 0) && ok;
}

// The dmFields bit of a public field, by its place in the device mode; 0 for the private part
// and the public members without a bit.
uint32_t PublicFieldBit(uint64_t offset) {
  static const struct {
    size_t offset;
    uint32_t bit;
  } kBits[] = {
      {offsetof(DEVMODEW, dmOrientation), DM_ORIENTATION},
      {offsetof(DEVMODEW, dmPaperSize), DM_PAPERSIZE},
      {offsetof(DEVMODEW, dmPaperLength), DM_PAPERLENGTH},
      {offsetof(DEVMODEW, dmPaperWidth), DM_PAPERWIDTH},
      {offsetof(DEVMODEW, dmScale), DM_SCALE},
      {offsetof(DEVMODEW, dmCopies), DM_COPIES},
      {offsetof(DEVMODEW, dmDefaultSource), DM_DEFAULTSOURCE},
      {offsetof(DEVMODEW, dmPrintQuality), DM_PRINTQUALITY},
      {offsetof(DEVMODEW, dmColor), DM_COLOR},
      {offsetof(DEVMODEW, dmDuplex), DM_DUPLEX},
      {offsetof(DEVMODEW, dmYResolution), DM_YRESOLUTION},
      {offsetof(DEVMODEW, dmTTOption), DM_TTOPTION},
      {offsetof(DEVMODEW, dmCollate), DM_COLLATE},
      {offsetof(DEVMODEW, dmMediaType), DM_MEDIATYPE},
  };
  for (const auto& b : kBits)
    if (b.offset == offset) return b.bit;
  return 0;
}

// The range a number item holds; false for text, blocks and the rest.
bool NumberRange(uint32_t type, int64_t* low, int64_t* high) {
  switch (type) {
    case kItmTypeI8: *low = INT8_MIN, *high = INT8_MAX; return true;
    case kItmTypeI16: *low = INT16_MIN, *high = INT16_MAX; return true;
    case kItmTypeI32: *low = INT32_MIN, *high = INT32_MAX; return true;
    case kItmTypeU8: *low = 0, *high = UINT8_MAX; return true;
    case kItmTypeU16: *low = 0, *high = UINT16_MAX; return true;
    case kItmTypeU32: *low = 0, *high = UINT32_MAX; return true;
    default: break;
  }
  if (type >= kItmTypeBit0 && type <= kItmTypeBit31) {
    *low = 0, *high = 1;
    return true;
  }
  return false;
}

// A whole decimal or 0x number; false for anything else or beyond 64 bits.
bool ParseNumber(const std::string& text, int64_t* out) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 0);
  if (errno || !end || *end) return false;
  *out = v;
  return true;
}

// The device-mode row of a field name as `printer devmode` shows it (any case); null if none.
SettingItem* FindDevmodeField(const DriverContext* ctx, const std::string& field) {
  const auto count = static_cast<int16_t>(ctx->itemTable->count);
  for (int64_t i = 0; i < count; ++i) {
    SettingItem& row = ctx->itemTable->rows[i];
    if (ItmDescArea(row.descriptor) != kAreaDevmode) continue;
    if (strcasecmp(ItemName(ctx, row).c_str(), field.c_str()) == 0) return &row;
  }
  return nullptr;
}

DriverContext* Usable(DriverContext* ctx) {
  return ctx && ctx->itemTable && ctx->settings ? ctx : nullptr;
}

std::vector<uint8_t> DevmodeBytes(const DriverContext* ctx) {
  const auto* dm = reinterpret_cast<const uint8_t*>(DmGetDevmode(ctx));
  const DEVMODEW* head = DmGetDevmode(ctx);
  const size_t size = std::min<size_t>(size_t{head->dmSize} + head->dmDriverExtra,
                                       DmGetDevmodeSize());
  return std::vector<uint8_t>(dm, dm + size);
}

}  // namespace

// The mode bits a print dialog's DocumentProperties call carries (DM_IN_BUFFER | DM_OUT_BUFFER)
// with the document sheets' merge.
constexpr uint32_t kDialogMergeFlags = kDmMergeDocSheet | kDmMergeInBuffer | 0x2;

bool DialogDevmode(void* printer, const std::vector<FieldOverride>& overrides,
                   std::vector<uint8_t>& devmode) {
  struct Chosen {
    uint32_t id;
    bool bit;
    int64_t value;
    std::string name;
  };
  std::vector<Chosen> chosen;
  std::vector<uint8_t> asked;
  {
    HostContext first(printer);
    DriverContext* ctx = Usable(first.get());
    if (!ctx || !DmMergeDevmode(ctx, nullptr, kDmMergeFlagsConvertWork)) {
      ReportError("no device mode for the printer", GetLastError());
      return false;
    }
    uint32_t fields = 0;
    for (const FieldOverride& o : overrides) {
      SettingItem* row = FindDevmodeField(ctx, o.field);
      if (!row) {
        std::fprintf(stderr, "vraxhost: print: no device-mode field '%s' (see printer devmode)\n",
                     o.field.c_str());
        return false;
      }
      int64_t low = 0, high = 0, value = 0;
      if (!NumberRange(ItmDescType(row->descriptor), &low, &high)) {
        std::fprintf(stderr, "vraxhost: print: field '%s' does not hold a number\n",
                     o.field.c_str());
        return false;
      }
      if (!ParseNumber(o.value, &value) || value < low || value > high) {
        std::fprintf(stderr,
                     "vraxhost: print: '%s' is not a value of %s (a number from %lld to %lld)\n",
                     o.value.c_str(), o.field.c_str(), static_cast<long long>(low),
                     static_cast<long long>(high));
        return false;
      }
      ItmSetItemValue(ctx, row, static_cast<uint64_t>(value));
      fields |= PublicFieldBit(row->offset);
      const uint32_t type = ItmDescType(row->descriptor);
      chosen.push_back({static_cast<uint32_t>(row->id), type >= kItmTypeBit0, value,
                        ItemName(ctx, *row)});
    }
    asked = DevmodeBytes(ctx);
    auto* dm = reinterpret_cast<DEVMODEW*>(asked.data());
    dm->dmFields |= fields;  // a public field counts only with its bit
  }
  // The driver takes the dialog's device mode back and makes it valid; an override it changed
  // would print something else than was asked.
  HostContext second(printer);
  DriverContext* ctx = Usable(second.get());
  if (!ctx || !DmMergeDevmode(ctx, reinterpret_cast<DEVMODEW*>(asked.data()), kDialogMergeFlags)) {
    ReportError("no device mode for the printer", GetLastError());
    return false;
  }
  for (const Chosen& c : chosen) {
    SettingItem* row = ItmFindById(ctx, c.id);
    const uint64_t kept = row ? ItmGetItemValue(ctx, row) : 0;
    const bool equal = c.bit ? (kept != 0) == (c.value != 0)
                             : static_cast<uint32_t>(kept) == static_cast<uint32_t>(c.value);
    if (!equal) {
      std::fprintf(stderr, "vraxhost: print: the printer does not take %s = %lld (it keeps %lld)\n",
                   c.name.c_str(), static_cast<long long>(c.value),
                   static_cast<long long>(c.value < 0 ? static_cast<int32_t>(kept) : kept));
      return false;
    }
  }
  devmode = DevmodeBytes(ctx);
  return true;
}

int CmdPrinterDevmode(const Options& opt, const std::vector<std::string>& args) {
  std::string name, in_path, out_path;
  bool have_in = false, have_out = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--in" && i + 1 < args.size() && !have_in) {
      in_path = args[++i];
      have_in = true;
    } else if (args[i] == "--out" && i + 1 < args.size() && !have_out) {
      out_path = args[++i];
      have_out = true;
    } else if (name.empty() && args[i].rfind("--", 0) != 0) {
      name = args[i];
    } else {
      std::fprintf(stderr, "vraxhost: printer devmode: unexpected '%s'\n", args[i].c_str());
      return kExitUsage;
    }
  }
  if (name.empty()) {
    std::fprintf(stderr, "vraxhost: printer devmode needs a printer name\n");
    return kExitUsage;
  }
  if (!UseMachine(opt)) return kExitFailed;
  std::unique_ptr<uint8_t[]> incoming;
  if (have_in && !ReadDevmodeFile(in_path, incoming)) return kExitFailed;
  HANDLE h = OpenForUse(name);
  if (!h) return kExitFailed;
  const int rc = PrintMergedDevmode(h, name, reinterpret_cast<DEVMODEW*>(incoming.get()),
                                    have_out ? out_path.c_str() : nullptr);
  ClosePrinter(h);
  return rc;
}

namespace {

// One line for the device mode of a printer record of level 8 or 9, as the spooler gives it.
bool PrintDefaultLevel(HANDLE printer, DWORD level, const char* what) {
  DWORD needed = 0;
  GetPrinterW(printer, level, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  if (needed < sizeof(PRINTER_INFO_8W) ||
      !GetPrinterW(printer, level, info.data(), needed, &needed)) {
    ReportError(std::string("GetPrinterW level ") + std::to_string(level), GetLastError());
    return false;
  }
  // Levels 8 and 9 are the same single pointer.
  const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_8W*>(info.data())->pDevMode;
  if (!dm) {
    std::printf("%s (level %u): none\n", what, unsigned(level));
    return true;
  }
  std::printf("%s (level %u): %u bytes, driver version 0x%04X, copies %d, paper %d, "
              "orientation %d\n",
              what, unsigned(level), unsigned(dm->dmSize) + dm->dmDriverExtra,
              unsigned(dm->dmDriverVersion), dm->dmCopies, dm->dmPaperSize, dm->dmOrientation);
  return true;
}

}  // namespace

int CmdPrinterDefaults(const Options& opt, const std::vector<std::string>& args) {
  std::string name, path;
  DWORD level = 0;  // 8: --global FILE, 9: --user FILE or --drop-user
  for (size_t i = 0; i < args.size(); ++i) {
    if ((args[i] == "--user" || args[i] == "--global") && i + 1 < args.size() && level == 0) {
      level = args[i] == "--user" ? 9 : 8;
      path = args[++i];
    } else if (args[i] == "--drop-user" && level == 0) {
      level = 9;
    } else if (name.empty() && args[i].rfind("--", 0) != 0) {
      name = args[i];
    } else {
      std::fprintf(stderr, "vraxhost: printer defaults: unexpected '%s'\n", args[i].c_str());
      return kExitUsage;
    }
  }
  if (name.empty()) {
    std::fprintf(stderr, "vraxhost: printer defaults needs a printer name\n");
    return kExitUsage;
  }
  if (!UseMachine(opt)) return kExitFailed;
  std::unique_ptr<uint8_t[]> incoming;
  if (!path.empty() && !ReadDevmodeFile(path, incoming)) return kExitFailed;
  std::u16string w = Wide(name);
  HANDLE h = nullptr;
  // The global default is the administrator's; a user's own needs only the right to print.
  PRINTER_DEFAULTSW access{nullptr, nullptr, level == 8 ? PRINTER_ALL_ACCESS : PRINTER_ACCESS_USE};
  if (!OpenPrinterW(w.data(), &h, &access)) {
    ReportError("printer \"" + name + "\"", GetLastError());
    return kExitFailed;
  }
  int rc = kExitOk;
  if (level != 0) {
    PRINTER_INFO_9W info{reinterpret_cast<DEVMODEW*>(incoming.get())};
    const bool set = SetPrinterW(h, level, reinterpret_cast<LPBYTE>(&info), 0) != 0;
    std::printf("SetPrinterW level %u: %s\n", unsigned(level), set ? "done" : "refused");
    if (!set) {
      ReportError("SetPrinterW", GetLastError());
      rc = kExitFailed;
    }
  }
  if (!PrintDefaultLevel(h, 8, "global default") ||
      !PrintDefaultLevel(h, 9, "the user's own default"))
    rc = kExitFailed;
  ClosePrinter(h);
  return rc;
}

int PrintMergedDevmode(void* printer, const std::string& name, DEVMODEW* incoming,
                       const char* out_path) {
  int rc = kExitOk;
  DriverContext* ctx =
      EnvCreateContextWithFlags(printer, nullptr, kEnvModeUi, kEnvFlagSession);
  if (!ctx || !ctx->itemTable || !ctx->settings) {
    ReportError("no driver context for printer \"" + name + "\"", GetLastError());
    rc = kExitFailed;
  } else if (!DmMergeDevmode(ctx, incoming, kDmMergeFlagsConvertWork)) {
    std::fprintf(stderr, "vraxhost: printer devmode: out of memory\n");
    rc = kExitFailed;
  } else {
    PrintDevmodeItems(ctx);
    if (out_path && !WriteDevmodeFile(out_path, DmGetDevmode(ctx))) {
      std::fprintf(stderr, "vraxhost: printer devmode: cannot write %s\n", out_path);
      rc = kExitFailed;
    }
  }
  if (ctx) EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
  return rc;
}

}  // namespace host
