// Printer data: typed named values per printer (and per key), persisted as readable text in the
// printer's folder, plus the fixed values a print-server handle answers. Owns data.txt and the
// data.refused marker of each printer. Every write looks at the file again under the spooler
// lock (parsing it only when another writer changed it) and replaces it atomically, so
// concurrent writers lose nothing; a damaged file is refused, never overwritten. Values are
// never logged (some hold user codes).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <unordered_map>

#include "platform/src/spool_internal.h"

namespace vxp {
namespace {

constexpr char16_t kDriverDataKey[] = u"PrinterDriverData";
constexpr size_t kMaxValueBytes = size_t(16) << 20;
constexpr size_t kMaxNameChars = 16383;  // the registry's limit on value names
constexpr size_t kDataFileLimit = size_t(256) << 20;

std::atomic<VxpPrinterDataWriteHook> g_write_hook{nullptr};

// The test hook's answer for a write of key/name; ERROR_SUCCESS without a hook.
DWORD AskWriteHook(LPCWSTR key, LPCWSTR name) {
  VxpPrinterDataWriteHook hook = g_write_hook.load();
  return hook ? hook(key, name) : ERROR_SUCCESS;
}

struct Value {
  std::u16string key, name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// ---- data.txt: one value per line: key TAB name TAB type TAB encoding:payload ----
void EscapeUnit(std::string& out, char16_t c) {
  switch (c) {
    case u'\\': out += "\\\\"; return;
    case u'\t': out += "\\t"; return;
    case u'\n': out += "\\n"; return;
    case u'\r': out += "\\r"; return;
    case 0: out += "\\0"; return;
    default: break;
  }
  if (c >= 0x20 && c < 0x80) {  // most names and values: the byte itself
    out += static_cast<char>(c);
    return;
  }
  if (c < 0x20 || (c >= 0xD800 && c < 0xE000)) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
    out += buf;
  } else {
    out += Utf16ToUtf8(std::u16string_view(&c, 1));
  }
}

// Text form of UTF-16 units; surrogate pairs become UTF-8, anything odd an escape.
std::string EscapeText(std::u16string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      out += Utf16ToUtf8(s.substr(i, 2));
      ++i;
    } else {
      EscapeUnit(out, c);
    }
  }
  return out;
}

bool UnescapeText(std::string_view s, std::u16string& out) {
  out.clear();
  std::string run;  // plain UTF-8 waiting to be converted
  auto flush = [&] {
    out += Utf8ToUtf16(run);
    run.clear();
  };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      if (s[i] == '\t' || s[i] == '\n' || s[i] == '\r') return false;
      run += s[i];
      continue;
    }
    if (++i >= s.size()) return false;
    flush();
    switch (s[i]) {
      case '\\': out += u'\\'; break;
      case 't': out += u'\t'; break;
      case 'n': out += u'\n'; break;
      case 'r': out += u'\r'; break;
      case '0': out += char16_t(0); break;
      case 'u': {
        if (i + 4 >= s.size()) return false;
        unsigned v = 0;
        for (int k = 1; k <= 4; ++k) {
          char h = s[i + k];
          int d = (h >= '0' && h <= '9')   ? h - '0'
                  : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                  : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                                           : -1;
          if (d < 0) return false;
          v = v * 16 + static_cast<unsigned>(d);
        }
        out += static_cast<char16_t>(v);
        i += 4;
        break;
      }
      default: return false;
    }
  }
  flush();
  return true;
}

bool IsTextType(DWORD t) { return t == REG_SZ || t == REG_EXPAND_SZ || t == REG_MULTI_SZ; }

std::string FormatValue(const Value& v) {
  std::string line =
      EscapeText(v.key) + "\t" + EscapeText(v.name) + "\t" + std::to_string(v.type) + "\t";
  if (v.type == REG_DWORD && v.data.size() == 4) {
    DWORD d;
    std::memcpy(&d, v.data.data(), 4);
    line += "dword:" + std::to_string(d);
  } else if (IsTextType(v.type) && v.data.size() % 2 == 0) {
    std::u16string units(v.data.size() / 2, u'\0');
    // An empty value has no bytes to copy (and may have no buffer).
    if (!v.data.empty()) std::memcpy(units.data(), v.data.data(), v.data.size());
    line += "text:" + EscapeText(units);
  } else {
    static const char kHex[] = "0123456789abcdef";
    line += "hex:";
    for (BYTE b : v.data) {
      line += kHex[b >> 4];
      line += kHex[b & 15];
    }
  }
  return line;
}

bool ParseNumber(std::string_view s, DWORD& out) {
  if (s.empty() || s.size() > 10) return false;
  unsigned long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return false;
  out = static_cast<DWORD>(v);
  return true;
}

bool ParseValue(std::string_view line, Value& v) {
  std::string_view part[4];
  for (int i = 0; i < 3; ++i) {
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return false;
    part[i] = line.substr(0, tab);
    line.remove_prefix(tab + 1);
  }
  part[3] = line;
  if (!UnescapeText(part[0], v.key) || !UnescapeText(part[1], v.name) || v.key.empty() ||
      v.name.empty() || !ParseNumber(part[2], v.type))
    return false;
  std::string_view payload = part[3];
  v.data.clear();
  if (payload.substr(0, 6) == "dword:") {
    DWORD d;
    if (!ParseNumber(payload.substr(6), d)) return false;
    v.data.resize(4);
    std::memcpy(v.data.data(), &d, 4);
  } else if (payload.substr(0, 5) == "text:") {
    std::u16string units;
    if (!UnescapeText(payload.substr(5), units)) return false;
    v.data.resize(units.size() * 2);
    if (!units.empty()) std::memcpy(v.data.data(), units.data(), v.data.size());
  } else if (payload.substr(0, 4) == "hex:") {
    payload.remove_prefix(4);
    if (payload.size() % 2) return false;
    for (size_t i = 0; i < payload.size(); i += 2) {
      int hi = -1, lo = -1;
      for (int k = 0; k < 2; ++k) {
        char h = payload[i + k];
        int d = (h >= '0' && h <= '9') ? h - '0' : (h >= 'a' && h <= 'f') ? h - 'a' + 10 : -1;
        (k == 0 ? hi : lo) = d;
      }
      if (hi < 0 || lo < 0) return false;
      v.data.push_back(static_cast<BYTE>(hi * 16 + lo));
    }
  } else {
    return false;
  }
  return v.data.size() <= kMaxValueBytes;
}

// A value as data.txt holds it, with its line (without the line end) once formatted: a write
// formats only the value it changes. Never changed once shared.
struct Stored {
  Value v;
  std::string line;  // empty until formatted (a parse keeps only the value)
};
using StoredPtr = std::shared_ptr<const Stored>;
// Key and name folded to upper case -> position; the first of a repeated pair wins.
using ValueIndex = std::unordered_map<std::u16string, size_t>;

// The values of data.txt as parsed; ok is false for a damaged file. Reads look a value up by
// its folded key and name (a context reads dozens of values one by one). A write makes the
// next set from this one by sharing every value it leaves alone, and the index too when it
// adds no name.
struct LoadedValues {
  bool ok = false;
  std::vector<StoredPtr> values;
  std::shared_ptr<const ValueIndex> index;
};

// WUpper, with the ASCII names that nearly every value has folded in place.
inline char16_t FoldUnit(char16_t c) {
  if (c < 0x80) return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
  return WUpper(c);
}

void FoldPairInto(std::u16string& folded, std::u16string_view key, std::u16string_view name) {
  static constexpr std::u16string_view kFoldedDriverDataKey = u"PRINTERDRIVERDATA";
  folded.resize(key.size() + 1 + name.size());
  char16_t* out = folded.data();
  if (key.data() == kDriverDataKey) {  // the key of every GetPrinterDataW, folded once
    out = std::copy(kFoldedDriverDataKey.begin(), kFoldedDriverDataKey.end(), out);
  } else {
    for (char16_t c : key) *out++ = FoldUnit(c);
  }
  *out++ = u'\0';
  for (char16_t c : name) *out++ = FoldUnit(c);
}

std::u16string FoldedPair(std::u16string_view key, std::u16string_view name) {
  std::u16string folded;
  FoldPairInto(folded, key, name);
  return folded;
}

std::shared_ptr<const ValueIndex> IndexOf(const std::vector<StoredPtr>& values) {
  auto index = std::make_shared<ValueIndex>();
  for (size_t k = 0; k < values.size(); ++k)
    index->emplace(FoldedPair(values[k]->v.key, values[k]->v.name), k);
  return index;
}

void ParseValues(const std::string& text, LoadedValues& out) {
  size_t i = 0;
  while (i < text.size()) {
    size_t e = text.find('\n', i);
    if (e == std::string::npos) e = text.size();
    std::string_view line(text.data() + i, e - i);
    i = e + 1;
    if (line.empty() || line[0] == ';') continue;
    auto stored = std::make_shared<Stored>();
    if (!ParseValue(line, stored->v)) return;
    out.values.push_back(std::move(stored));
  }
  out.index = IndexOf(out.values);
  out.ok = true;
}

// The parsed file, shared (null when it is missing: an empty set); a damaged one is
// ERROR_INVALID_DATA.
DWORD LoadShared(const std::string& printer_dir, std::shared_ptr<const LoadedValues>& loaded) {
  loaded.reset();
  switch (SplReadCached<LoadedValues>(printer_dir + "/data.txt", kDataFileLimit, ParseValues,
                                      loaded)) {
    case SplFile::kMissing: loaded.reset(); return ERROR_SUCCESS;
    case SplFile::kBad: return ERROR_INVALID_DATA;
    case SplFile::kRead: break;
  }
  return loaded->ok ? ERROR_SUCCESS : ERROR_INVALID_DATA;
}

StoredPtr MakeStored(Value v) {
  auto stored = std::make_shared<Stored>();
  stored->v = std::move(v);
  stored->line = FormatValue(stored->v);
  return stored;
}

// Writes the set and keeps it as the file's parse. Values read from a file written elsewhere
// are formatted here once; the others keep their line.
DWORD SaveValues(const std::string& printer_dir, std::shared_ptr<LoadedValues> next) {
  std::string text = "; printer data: key, name, type, value\n";
  for (StoredPtr& s : next->values) {
    if (s->line.empty()) s = MakeStored(s->v);
    text += s->line;
    text += '\n';
  }
  next->ok = true;
  if (!next->index) next->index = IndexOf(next->values);
  return SplWriteAtomicKept(printer_dir + "/data.txt", std::move(text), std::move(next))
             ? ERROR_SUCCESS
             : ERROR_CANTWRITE;
}

// What a print-server handle answers (the server's own properties).
bool ServerValue(std::u16string_view name, Value& v) {
  auto text = [&](std::u16string_view s) {
    v.type = REG_SZ;
    std::u16string z(s);
    v.data.assign(reinterpret_cast<const BYTE*>(z.c_str()),
                  reinterpret_cast<const BYTE*>(z.c_str() + z.size() + 1));
  };
  auto dword = [&](DWORD d) {
    v.type = REG_DWORD;
    v.data.resize(4);
    std::memcpy(v.data.data(), &d, 4);
  };
  if (WEqualNoCase(name, u"DefaultSpoolDirectory")) {
    text(u"C:\\WINDOWS\\system32\\spool\\PRINTERS");
  } else if (WEqualNoCase(name, u"Architecture")) {
    text(VXP_SPOOL_ENVIRONMENT);
  } else if (WEqualNoCase(name, u"MajorVersion")) {
    dword(3);
  } else if (WEqualNoCase(name, u"MinorVersion")) {
    dword(0);
  } else if (WEqualNoCase(name, u"DsPresent")) {
    dword(0);
  } else {
    return false;
  }
  return true;
}

DWORD CopyOut(const Value& v, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed) {
  *needed = static_cast<DWORD>(v.data.size());
  if (type) *type = v.type;
  if (v.data.empty()) return ERROR_SUCCESS;
  if (!data || size < v.data.size()) return ERROR_MORE_DATA;
  std::memcpy(data, v.data.data(), v.data.size());
  return ERROR_SUCCESS;
}

DWORD GetImpl(HANDLE hPrinter, LPCWSTR key, LPCWSTR name, LPDWORD type, LPBYTE data, DWORD size,
              LPDWORD needed) {
  auto h = SplGetHandle(hPrinter, kSplPrinter);
  auto server = h ? nullptr : SplGetHandle(hPrinter, kSplServer);
  if (!h && !server) return ERROR_INVALID_HANDLE;
  if (!key || !*key || !name || !needed) return ERROR_INVALID_PARAMETER;
  Value v;
  if (server) {
    if (!ServerValue(name, v)) return ERROR_FILE_NOT_FOUND;
    return CopyOut(v, type, data, size, needed);
  }
  // A driver reads its settings value by value: inside a read scope the printer's values are
  // looked up once, by folder and by handle (the handle's printer key and id are compared, as
  // SplResolveDir does, so a handle opened again at the same address or a renamed printer is
  // never given another printer's values), and the lookup name is folded into a buffer the
  // thread keeps.
  struct HandleValues {
    std::string key, id;
    std::shared_ptr<const LoadedValues> loaded;
  };
  static thread_local ScopeMemo<const SplHandle*, HandleValues> by_handle;
  static thread_local ScopeMemo<std::string, std::shared_ptr<const LoadedValues>> memo;
  std::shared_ptr<const LoadedValues> loaded;
  bool known = false;
  if (const HandleValues* kept = by_handle.Find(h.get())) {
    std::lock_guard<std::mutex> g(h->lock);
    if (kept->key == h->key && kept->id == h->id) {
      loaded = kept->loaded;
      known = true;
    }
  }
  if (!known) {
    const unsigned long long since = ReadScopeEpoch();
    std::string dir;
    DWORD err = SplResolveDir(*h, dir);
    if (err != ERROR_SUCCESS) return err;
    if (const auto* kept = memo.Find(dir)) {
      loaded = *kept;
    } else {
      if ((err = LoadShared(dir, loaded)) != ERROR_SUCCESS) return err;
      memo.Keep(dir, loaded, since);
    }
    HandleValues by{{}, {}, loaded};
    {
      std::lock_guard<std::mutex> g(h->lock);
      by.key = h->key;
      by.id = h->id;
    }
    by_handle.Keep(h.get(), std::move(by), since);
  }
  if (!loaded) return ERROR_FILE_NOT_FOUND;
  static thread_local std::u16string folded;
  FoldPairInto(folded, key, name);
  auto found = loaded->index->find(folded);
  if (found == loaded->index->end()) return ERROR_FILE_NOT_FOUND;
  return CopyOut(loaded->values[found->second]->v, type, data, size, needed);
}

// Checks a writer: the handle's access, then (under the lock) the printer's refusal marker.
DWORD WriteAccess(HANDLE hPrinter, std::shared_ptr<SplHandle>& h) {
  h = SplGetHandle(hPrinter, kSplPrinter);
  if (!h) return SplGetHandle(hPrinter, kSplServer) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE;
  if (!(h->granted & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

DWORD SetImpl(HANDLE hPrinter, LPCWSTR key, LPCWSTR name, DWORD type, LPBYTE data, DWORD size) {
  std::shared_ptr<SplHandle> h;
  DWORD err = WriteAccess(hPrinter, h);
  if (err != ERROR_SUCCESS) return err;
  if (!key || !*key || !name || !*name || WLen(name) > kMaxNameChars || WLen(key) > kMaxNameChars ||
      (!data && size) || size > kMaxValueBytes)
    return ERROR_INVALID_PARAMETER;
  if ((err = AskWriteHook(key, name)) != ERROR_SUCCESS) return err;
  SplLock lock;
  if (!lock.ok()) return ERROR_CANTWRITE;
  SplPrinter p;
  std::string dir;
  if ((err = SplResolve(*h, p, dir)) != ERROR_SUCCESS) return err;
  if (SplExists(dir + "/data.refused")) return ERROR_ACCESS_DENIED;
  std::shared_ptr<const LoadedValues> loaded;
  if ((err = LoadShared(dir, loaded)) != ERROR_SUCCESS) return err;
  // The new set shares every other value with the kept one.
  auto next = std::make_shared<LoadedValues>();
  if (loaded) {
    next->values = loaded->values;
    next->index = loaded->index;
  }
  std::vector<BYTE> bytes(data, data + size);
  std::u16string folded = FoldedPair(key, name);
  auto found = next->index ? next->index->find(folded) : ValueIndex::const_iterator();
  if (next->index && found != next->index->end()) {
    // The value keeps the key and name it was first given.
    const Value& was = next->values[found->second]->v;
    next->values[found->second] = MakeStored(Value{was.key, was.name, type, std::move(bytes)});
  } else {
    next->values.push_back(MakeStored(Value{key, name, type, std::move(bytes)}));
    auto index = next->index ? std::make_shared<ValueIndex>(*next->index)
                             : std::make_shared<ValueIndex>();
    index->emplace(std::move(folded), next->values.size() - 1);
    next->index = std::move(index);
  }
  return SaveValues(dir, std::move(next));
}

DWORD DeleteImpl(HANDLE hPrinter, LPCWSTR key, LPCWSTR name) {
  std::shared_ptr<SplHandle> h;
  DWORD err = WriteAccess(hPrinter, h);
  if (err != ERROR_SUCCESS) return err;
  if (!key || !*key || !name) return ERROR_INVALID_PARAMETER;
  if ((err = AskWriteHook(key, name)) != ERROR_SUCCESS) return err;
  SplLock lock;
  if (!lock.ok()) return ERROR_CANTWRITE;
  SplPrinter p;
  std::string dir;
  if ((err = SplResolve(*h, p, dir)) != ERROR_SUCCESS) return err;
  if (SplExists(dir + "/data.refused")) return ERROR_ACCESS_DENIED;
  std::shared_ptr<const LoadedValues> loaded;
  if ((err = LoadShared(dir, loaded)) != ERROR_SUCCESS) return err;
  if (!loaded) return ERROR_FILE_NOT_FOUND;
  auto found = loaded->index->find(FoldedPair(key, name));
  if (found == loaded->index->end()) return ERROR_FILE_NOT_FOUND;
  auto next = std::make_shared<LoadedValues>();
  next->values = loaded->values;
  next->values.erase(next->values.begin() + static_cast<std::ptrdiff_t>(found->second));
  return SaveValues(dir, std::move(next));  // positions moved: the index is made again
}

DWORD EnumImpl(HANDLE hPrinter, DWORD index, LPWSTR name, DWORD cb_name, LPDWORD pcb_name,
               LPDWORD type, LPBYTE data, DWORD cb_data, LPDWORD pcb_data) {
  auto h = SplGetHandle(hPrinter, kSplPrinter);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!pcb_name || (!pcb_data && (data || cb_data))) return ERROR_INVALID_PARAMETER;
  std::string dir;
  DWORD err = SplResolveDir(*h, dir);
  if (err != ERROR_SUCCESS) return err;
  // The shared parse, not a copy: a caller walks every index, and a copy per call made the
  // walk quadratic in the printer's data.
  std::shared_ptr<const LoadedValues> loaded;
  if ((err = LoadShared(dir, loaded)) != ERROR_SUCCESS) return err;
  if (!loaded) return ERROR_NO_MORE_ITEMS;
  // The driver's values of the parse, found once per parse: filtering them again at every
  // index made the walk quadratic too. The memo holds the parse, so its address names it.
  struct DriverValues {
    std::shared_ptr<const LoadedValues> of;
    std::vector<const Value*> values;
  };
  static thread_local DriverValues memo;
  if (memo.of != loaded) {
    memo.values.clear();
    for (const StoredPtr& s : loaded->values)
      if (WEqualNoCase(s->v.key, kDriverDataKey)) memo.values.push_back(&s->v);
    memo.of = loaded;
  }
  const std::vector<const Value*>& values = memo.values;
  if (values.empty()) return ERROR_NO_MORE_ITEMS;
  auto name_bytes = [](const Value& v) { return (v.name.size() + 1) * sizeof(WCHAR); };
  if (cb_name == 0 && cb_data == 0) {
    // Sizing call: the largest name and data of the printer, whatever the index.
    size_t max_name = 0, max_data = 0;
    for (const Value* v : values) {
      max_name = std::max(max_name, name_bytes(*v));
      max_data = std::max(max_data, v->data.size());
    }
    *pcb_name = static_cast<DWORD>(max_name);
    if (pcb_data) *pcb_data = static_cast<DWORD>(max_data);
    return ERROR_SUCCESS;
  }
  if (index >= values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& v = *values[index];
  *pcb_name = static_cast<DWORD>(name_bytes(v));
  if (pcb_data) *pcb_data = static_cast<DWORD>(v.data.size());
  // The data is wanted unless the caller passed neither a buffer nor a size for it.
  bool name_fits = name && cb_name >= name_bytes(v);
  bool data_fits = !pcb_data || v.data.empty() || (data && cb_data >= v.data.size());
  if (!name_fits || !data_fits) return ERROR_MORE_DATA;
  std::memcpy(name, v.name.c_str(), name_bytes(v));
  if (data && !v.data.empty()) std::memcpy(data, v.data.data(), v.data.size());
  if (type) *type = v.type;
  return ERROR_SUCCESS;
}

// Printer data calls return their error and leave it as the last error too.
template <class F>
DWORD Guard(F&& f) {
  DWORD err = GuardedCode(f);
  SetLastError(err);
  return err;
}

}  // namespace
}  // namespace vxp

using namespace vxp;

VXP_API DWORD GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData,
                              DWORD nSize, LPDWORD pcbNeeded) {
  return Guard([&] {
    return GetImpl(hPrinter, kDriverDataKey, pValueName, pType, pData, nSize, pcbNeeded);
  });
}

VXP_API DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName,
                                LPDWORD pType, LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
  return Guard(
      [&] { return GetImpl(hPrinter, pKeyName, pValueName, pType, pData, nSize, pcbNeeded); });
}

VXP_API DWORD SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData,
                              DWORD cbData) {
  return Guard([&] { return SetImpl(hPrinter, kDriverDataKey, pValueName, Type, pData, cbData); });
}

VXP_API DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                                LPBYTE pData, DWORD cbData) {
  return Guard([&] { return SetImpl(hPrinter, pKeyName, pValueName, Type, pData, cbData); });
}

VXP_API DWORD DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
  return Guard([&] { return DeleteImpl(hPrinter, kDriverDataKey, pValueName); });
}

VXP_API DWORD DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName) {
  return Guard([&] { return DeleteImpl(hPrinter, pKeyName, pValueName); });
}

VXP_API DWORD EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                               LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData,
                               LPDWORD pcbData) {
  return Guard([&] {
    return EnumImpl(hPrinter, dwIndex, pValueName, cbValueName, pcbValueName, pType, pData, cbData,
                    pcbData);
  });
}

VXP_API BOOL VxpSetPrinterDataRefused(LPCWSTR printer, BOOL refuse) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!printer) return Fail(ERROR_INVALID_PARAMETER);
    HANDLE hp = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer), &hp, nullptr)) return FALSE;
    DWORD err = ERROR_SUCCESS;
    if (auto h = SplGetHandle(hp, kSplPrinter)) {
      SplLock lock;
      SplPrinter p;
      std::string dir;
      if (!lock.ok()) {
        err = ERROR_CANTWRITE;
      } else if ((err = SplResolve(*h, p, dir)) == ERROR_SUCCESS) {
        std::string marker = dir + "/data.refused";
        if (refuse) {
          if (!SplWriteAtomic(marker, "refused\n")) err = ERROR_CANTWRITE;
        } else if (SplExists(marker) && std::remove(marker.c_str()) != 0) {
          err = ERROR_CANTWRITE;
        }
      }
    } else {
      err = ERROR_INVALID_PRINTER_NAME;  // a server name, not a printer
    }
    ClosePrinter(hp);
    return err == ERROR_SUCCESS ? TRUE : Fail(err);
  });
}

VXP_API void VxpSetPrinterDataWriteHook(VxpPrinterDataWriteHook hook) {
  vxp::g_write_hook.store(hook);
}
