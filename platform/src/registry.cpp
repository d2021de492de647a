// The registry: key handles, the hive files and their text format. Owns <root>/registry/:
// HKLM.txt and HKCU/<user>.txt, each a list of [HKEY_...\Key\Path] sections with
// "name"=type:value lines. Writes are read-modify-write under an flock of the hive's lock file,
// re-reading the file first and replacing it atomically (temporary file + rename), so writers in
// different processes lose nothing. Readers re-read a hive when its file changed.
// Never drops a line it could not parse without keeping the original file: before the first
// rewrite of a damaged hive its exact bytes are saved as <hive>.txt.bad (or .bad2 ... .bad9),
// and when no backup can be made the write is refused with ERROR_BADKEY.
#include "vxp/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/src/internal.h"
#include "vxp/text.h"

using namespace vxp;

namespace {

using Bytes = std::vector<BYTE>;

constexpr off_t kMaxHiveFile = off_t(64) << 20;  // larger files are refused, never parsed
constexpr const char16_t* kClassesPath = u"SOFTWARE\\Classes";

// ---- In-memory hive ----
struct Value {
  std::u16string name;
  DWORD type = REG_NONE;
  Bytes data;
};
struct KeyRec {
  std::u16string path;  // relative to the hive root, in the case of creation
  std::vector<Value> values;
};
struct HiveData {
  std::map<std::u16string, KeyRec> keys;  // by upper-case path; "" is the root
  unsigned long long serial = 0;
  size_t bad_lines = 0;
  struct timespec mtime {};
};

const KeyRec* FindKey(const HiveData& h, std::u16string_view path) {
  auto it = h.keys.find(WToUpper(path));
  return it == h.keys.end() ? nullptr : &it->second;
}
KeyRec* FindKey(HiveData& h, std::u16string_view path) {
  auto it = h.keys.find(WToUpper(path));
  return it == h.keys.end() ? nullptr : &it->second;
}

// Adds a key and every missing ancestor, each new name under its parent's stored path;
// returns whether the key itself was new.
bool EnsureKey(HiveData& h, std::u16string_view path) {
  bool made = false;
  std::u16string display;
  size_t i = 0;
  while (!path.empty()) {
    size_t j = path.find(u'\\', i);
    std::u16string_view name = path.substr(i, j == std::u16string_view::npos ? j : j - i);
    std::u16string wanted =
        display.empty() ? std::u16string(name) : display + u'\\' + std::u16string(name);
    auto [it, fresh] = h.keys.try_emplace(WToUpper(wanted));
    if (fresh) it->second.path = wanted;
    display = it->second.path;
    made = fresh;
    if (j == std::u16string_view::npos) break;
    i = j + 1;
  }
  return made;
}

// Direct children of a key, ordered without case.
std::vector<const KeyRec*> Children(const HiveData& h, std::u16string_view path) {
  std::vector<const KeyRec*> out;
  std::u16string prefix = WToUpper(path);
  if (!prefix.empty()) prefix += u'\\';
  for (auto it = h.keys.lower_bound(prefix); it != h.keys.end(); ++it) {
    const std::u16string& k = it->first;
    if (k.compare(0, prefix.size(), prefix) != 0) break;
    if (k.size() == prefix.size()) continue;  // the root itself
    if (k.find(u'\\', prefix.size()) == std::u16string::npos) out.push_back(&it->second);
  }
  return out;
}

std::u16string_view LastName(std::u16string_view path) {
  size_t s = path.rfind(u'\\');
  return s == std::u16string_view::npos ? path : path.substr(s + 1);
}

const Value* FindValue(const KeyRec& k, std::u16string_view name) {
  for (auto& v : k.values)
    if (WEqualNoCase(v.name, name)) return &v;
  return nullptr;
}

// ---- Text format ----
const char kHexDigits[] = "0123456789abcdef";

void AppendU16Hex(std::string& out, char16_t c) {
  for (int s = 12; s >= 0; s -= 4) out.push_back(kHexDigits[(c >> s) & 15]);
}

bool IsLoneSurrogate(std::u16string_view s, size_t i) {
  char16_t c = s[i];
  if (c >= 0xD800 && c < 0xDC00)
    return !(i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000);
  if (c >= 0xDC00 && c < 0xE000) return !(i > 0 && s[i - 1] >= 0xD800 && s[i - 1] < 0xDC00);
  return false;
}

// A quoted string: \\ \" \n \r \t and \uXXXX for other controls and lone surrogates.
std::string Quote(std::u16string_view s) {
  std::string out = "\"";
  size_t run = 0;  // start of the pending run of plain text
  auto flush = [&](size_t end) { out += Utf16ToUtf8(s.substr(run, end - run)); };
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    const char* esc = c == u'\\'   ? "\\\\"
                      : c == u'"'  ? "\\\""
                      : c == u'\n' ? "\\n"
                      : c == u'\r' ? "\\r"
                      : c == u'\t' ? "\\t"
                                   : nullptr;
    bool hex = !esc && (c < 0x20 || c == 0x7F || IsLoneSurrogate(s, i));
    if (!esc && !hex) continue;
    flush(i);
    run = i + 1;
    if (esc) {
      out += esc;
    } else {
      out += "\\u";
      AppendU16Hex(out, c);
    }
  }
  flush(s.size());
  return out + "\"";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseU16Hex(std::string_view t, size_t at, char16_t& c) {
  if (at + 4 > t.size()) return false;
  unsigned v = 0;
  for (size_t k = 0; k < 4; ++k) {
    int d = HexDigit(t[at + k]);
    if (d < 0) return false;
    v = v * 16 + static_cast<unsigned>(d);
  }
  c = static_cast<char16_t>(v);
  return true;
}

// Reads a quoted string at t[pos]; pos ends after the closing quote.
bool Unquote(std::string_view t, size_t& pos, std::u16string& out) {
  if (pos >= t.size() || t[pos] != '"') return false;
  out.clear();
  size_t run = ++pos;
  auto flush = [&](size_t end) { out += Utf8ToUtf16(t.substr(run, end - run)); };
  while (pos < t.size()) {
    char c = t[pos];
    if (c == '"') {
      flush(pos);
      ++pos;
      return true;
    }
    if (c != '\\') {
      ++pos;
      continue;
    }
    flush(pos);
    if (pos + 1 >= t.size()) return false;
    char e = t[pos + 1];
    pos += 2;
    switch (e) {
      case '\\':
        out += u'\\';
        break;
      case '"':
        out += u'"';
        break;
      case 'n':
        out += u'\n';
        break;
      case 'r':
        out += u'\r';
        break;
      case 't':
        out += u'\t';
        break;
      case 'u': {
        char16_t u;
        if (!ParseU16Hex(t, pos, u)) return false;
        out += u;
        pos += 4;
        break;
      }
      default:
        return false;
    }
    run = pos;
  }
  return false;
}

// Key names in section headers: %XXXX for '%', controls and lone surrogates ('\' cannot occur).
std::string EncodeKeyPath(std::u16string_view path) {
  std::string out;
  size_t run = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    char16_t c = path[i];
    if (!(c == u'%' || c < 0x20 || c == 0x7F || IsLoneSurrogate(path, i))) continue;
    out += Utf16ToUtf8(path.substr(run, i - run));
    out += '%';
    AppendU16Hex(out, c);
    run = i + 1;
  }
  return out + Utf16ToUtf8(path.substr(run));
}

bool DecodeKeyPath(std::string_view t, std::u16string& out) {
  out.clear();
  size_t run = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '%') continue;
    out += Utf8ToUtf16(t.substr(run, i - run));
    char16_t c;
    if (!ParseU16Hex(t, i + 1, c)) return false;
    out += c;
    i += 4;
    run = i + 1;
  }
  out += Utf8ToUtf16(t.substr(run));
  return true;
}

// The strings of REG_MULTI_SZ data when it has the one canonical shape ("a\0b\0\0", or "\0"
// for none), so that the readable form gives back the same bytes.
bool SplitMultiSz(const Bytes& d, std::vector<std::u16string>& out) {
  if (d.size() < 2 || d.size() % 2) return false;
  std::u16string all(d.size() / 2, u'\0');
  std::memcpy(all.data(), d.data(), d.size());
  if (all.back() != 0) return false;
  out.clear();
  if (all.size() == 1) return true;
  std::u16string_view rest(all.data(), all.size() - 1);  // drop the list terminator
  if (rest.back() != 0) return false;
  rest.remove_suffix(1);
  size_t i = 0;
  while (true) {
    size_t j = rest.find(u'\0', i);
    std::u16string_view s = rest.substr(i, j == std::u16string_view::npos ? j : j - i);
    if (s.empty()) return false;
    out.emplace_back(s);
    if (j == std::u16string_view::npos) return true;
    i = j + 1;
  }
}

// REG_SZ data that is exactly one string and its terminator.
bool AsSingleString(const Bytes& d, std::u16string& out) {
  if (d.size() < 2 || d.size() % 2) return false;
  out.assign(d.size() / 2, u'\0');
  std::memcpy(out.data(), d.data(), d.size());
  if (out.back() != 0) return false;
  out.pop_back();
  return out.find(u'\0') == std::u16string::npos;
}

void AppendHexBytes(std::string& out, const Bytes& d) {
  for (size_t i = 0; i < d.size(); ++i) {
    if (i) out += ',';
    out += kHexDigits[d[i] >> 4];
    out += kHexDigits[d[i] & 15];
  }
}

std::string FormatValue(const Value& v) {
  std::string out = v.name.empty() ? "@" : Quote(v.name);
  out += '=';
  std::u16string s;
  std::vector<std::u16string> list;
  char buf[40];
  if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && AsSingleString(v.data, s)) {
    out += v.type == REG_SZ ? "sz:" : "expand_sz:";
    out += Quote(s);
  } else if (v.type == REG_MULTI_SZ && SplitMultiSz(v.data, list)) {
    out += "multi_sz:";
    for (size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + Quote(list[i]);
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    DWORD d;
    std::memcpy(&d, v.data.data(), 4);
    std::snprintf(buf, sizeof buf, "dword:%08x", d);
    out += buf;
  } else if (v.type == REG_QWORD && v.data.size() == 8) {
    unsigned long long q;
    std::memcpy(&q, v.data.data(), 8);
    std::snprintf(buf, sizeof buf, "qword:%016llx", q);
    out += buf;
  } else {
    if (v.type == REG_BINARY) {
      out += "binary:";
    } else {
      std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
      out += buf;
    }
    AppendHexBytes(out, v.data);
  }
  return out;
}

void PutString(Bytes& d, std::u16string_view s) {
  size_t at = d.size();
  d.resize(at + (s.size() + 1) * 2);
  std::memcpy(d.data() + at, s.data(), s.size() * 2);
}

bool ParseFixedHex(std::string_view t, size_t digits, unsigned long long& v) {
  if (t.size() != digits) return false;
  v = 0;
  for (char c : t) {
    int d = HexDigit(c);
    if (d < 0) return false;
    v = v * 16 + static_cast<unsigned>(d);
  }
  return true;
}

bool ParseHexBytes(std::string_view t, Bytes& d) {
  d.clear();
  if (t.empty()) return true;
  for (size_t i = 0;; i += 3) {
    if (i + 2 > t.size()) return false;
    int hi = HexDigit(t[i]), lo = HexDigit(t[i + 1]);
    if (hi < 0 || lo < 0) return false;
    d.push_back(static_cast<BYTE>(hi * 16 + lo));
    if (i + 2 == t.size()) return true;
    if (t[i + 2] != ',') return false;
  }
}

// Parses one value line; false for anything malformed.
bool ParseValueLine(std::string_view t, Value& v) {
  size_t pos = 0;
  if (!t.empty() && t[0] == '@') {
    v.name.clear();
    pos = 1;
  } else if (!Unquote(t, pos, v.name) || v.name.empty()) {
    return false;
  }
  if (v.name.size() > VXP_REG_MAX_VALUE_NAME) return false;
  if (pos >= t.size() || t[pos] != '=') return false;
  size_t colon = t.find(':', ++pos);
  if (colon == std::string_view::npos) return false;
  std::string_view kind = t.substr(pos, colon - pos), rest = t.substr(colon + 1);
  v.data.clear();
  if (kind == "sz" || kind == "expand_sz") {
    v.type = kind == "sz" ? REG_SZ : REG_EXPAND_SZ;
    std::u16string s;
    size_t p = 0;
    if (!Unquote(rest, p, s) || p != rest.size()) return false;
    PutString(v.data, s);
  } else if (kind == "multi_sz") {
    v.type = REG_MULTI_SZ;
    size_t p = 0;
    while (p < rest.size()) {
      std::u16string s;
      if (!Unquote(rest, p, s) || s.empty()) return false;
      PutString(v.data, s);
      if (p < rest.size() && rest[p++] != ',') return false;
      if (p == rest.size() && rest.back() == ',') return false;
    }
    PutString(v.data, u"");
  } else if (kind == "dword" || kind == "qword") {
    unsigned long long n;
    size_t width = kind == "dword" ? 4 : 8;
    if (!ParseFixedHex(rest, width * 2, n)) return false;
    v.type = width == 4 ? REG_DWORD : REG_QWORD;
    v.data.resize(width);
    if (width == 4) {
      DWORD d = static_cast<DWORD>(n);
      std::memcpy(v.data.data(), &d, 4);
    } else {
      std::memcpy(v.data.data(), &n, 8);
    }
  } else if (kind == "binary") {
    v.type = REG_BINARY;
    if (!ParseHexBytes(rest, v.data)) return false;
  } else if (kind.size() > 5 && kind.substr(0, 4) == "hex(" && kind.back() == ')') {
    std::string_view num = kind.substr(4, kind.size() - 5);
    unsigned long long n = 0;
    if (num.empty() || num.size() > 8 || !ParseFixedHex(num, num.size(), n)) return false;
    v.type = static_cast<DWORD>(n);
    if (!ParseHexBytes(rest, v.data)) return false;
  } else {
    return false;
  }
  return v.data.size() <= VXP_REG_MAX_DATA;
}

bool ValidUtf8(std::string_view s) {
  for (unsigned char c : s)
    if (c == 0) return false;
  return Utf16ToUtf8(Utf8ToUtf16(s)) == s;
}

// Parses a hive file. Lines that do not parse are counted in bad_lines; so are the value lines
// of a section whose header did not parse, since they cannot be placed.
void ParseHive(std::string_view text, std::u16string_view hive_name, HiveData& h) {
  h.keys.clear();
  h.keys[u""].path.clear();
  h.bad_lines = 0;
  h.serial = 0;
  KeyRec* cur = nullptr;
  bool in_bad_section = false;
  std::map<const KeyRec*, std::set<std::u16string>> seen;  // upper-case value names per key
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find('\n', i);
    if (j == std::string_view::npos) j = text.size();
    std::string_view line = text.substr(i, j - i);
    i = j + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (!ValidUtf8(line)) {
      ++h.bad_lines;
      continue;
    }
    if (line[0] == ';') {
      if (line.substr(0, 8) == ";serial=")
        h.serial = std::strtoull(std::string(line.substr(8)).c_str(), nullptr, 10);
      continue;
    }
    if (line[0] == '[') {
      cur = nullptr;
      in_bad_section = true;
      size_t close = line.rfind(']');
      std::u16string full;
      if (close != line.size() - 1 || !DecodeKeyPath(line.substr(1, close - 1), full)) {
        ++h.bad_lines;
        continue;
      }
      std::u16string_view rest = full;
      if (!WEqualNoCase(rest.substr(0, hive_name.size()), hive_name)) {
        ++h.bad_lines;
        continue;
      }
      rest.remove_prefix(hive_name.size());
      if (!rest.empty()) {
        if (rest[0] != u'\\') {
          ++h.bad_lines;
          continue;
        }
        rest.remove_prefix(1);
        bool ok = !rest.empty();
        for (size_t a = 0; ok && a <= rest.size();) {
          size_t b = rest.find(u'\\', a);
          if (b == std::u16string_view::npos) b = rest.size();
          ok = b > a && b - a <= VXP_REG_MAX_KEY_NAME;
          a = b + 1;
        }
        if (!ok) {
          ++h.bad_lines;
          continue;
        }
      }
      EnsureKey(h, rest);
      cur = FindKey(h, rest);
      in_bad_section = false;
      continue;
    }
    Value v;
    if (!cur || in_bad_section || !ParseValueLine(line, v) ||
        !seen[cur].insert(WToUpper(v.name)).second) {
      ++h.bad_lines;  // a second line for one value would be lost by the next rewrite
      continue;
    }
    cur->values.push_back(std::move(v));
  }
}

std::string FormatHive(const HiveData& h, std::u16string_view hive_name) {
  std::string out = "; Registry of the stand-in machine: " + Utf16ToUtf8(hive_name) +
                    ". One [key] per section, one \"name\"=type:value per line.\n";
  out += ";serial=" + std::to_string(h.serial) + "\n";
  for (auto& [upper, key] : h.keys) {
    std::u16string full(hive_name);
    if (!key.path.empty()) full += u"\\" + key.path;
    out += "\n[" + EncodeKeyPath(full) + "]\n";
    for (auto& v : key.values) out += FormatValue(v) + "\n";
  }
  return out;
}

// ---- Hive files ----
struct HiveId {
  bool machine = true;
  std::string user;  // for a user hive
};

const char16_t* HiveName(const HiveId& id) {
  return id.machine ? u"HKEY_LOCAL_MACHINE" : u"HKEY_CURRENT_USER";
}

// A user name as a file name: lower-case ASCII letters and digits, - _ and space kept, every
// other byte as %XX, so no name can leave the folder and "User" and "user" share a hive.
std::string UserFileName(std::string_view user) {
  std::string out;
  for (unsigned char c : user) {
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ' ') {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string UserFromFileName(std::string_view f) {
  std::string out;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] == '%' && i + 2 < f.size() && HexDigit(f[i + 1]) >= 0 && HexDigit(f[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(f[i + 1]) * 16 + HexDigit(f[i + 2]));
      i += 2;
    } else {
      out += f[i];
    }
  }
  return out;
}

std::string HiveFile(const std::string& root, const HiveId& id) {
  if (id.machine) return root + "/registry/HKLM.txt";
  return root + "/registry/HKCU/" + UserFileName(id.user) + ".txt";
}

FileStamp StampOf(const std::string& file) {
  struct stat st;
  return ScopedStat(file, st) == 0 ? FileStamp(st) : FileStamp{};
}

// An inode is reused and the clock behind file times is coarse, so two rewrites within one tick
// can share a stamp. Only a file changed in the last moments can be caught so: for it, the
// serial on its second line decides as well.
bool ChangedJustNow(const FileStamp& s) {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return s.exists() && now.tv_sec - s.ctime.tv_sec < 2;
}

unsigned long long SerialOf(const std::string& file) {
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return 0;
  unsigned long long serial = 0;
  struct stat st;
  char head[512];
  ssize_t n = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? pread(fd, head, sizeof head - 1, 0) : 0;
  if (n > 0) {
    head[n] = 0;
    if (const char* p = std::strstr(head, "\n;serial=")) serial = std::strtoull(p + 9, nullptr, 10);
  }
  close(fd);
  return serial;
}

// Reads the whole file; false when it cannot be read, is no regular file (a FIFO would block
// the reader) or is too large to be a hive. A missing file reads as empty.
bool ReadAll(const std::string& file, std::string& text, FileStamp& stamp) {
  stamp = FileStamp{};
  text.clear();
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENOENT;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxHiveFile;
  if (ok) {
    stamp = FileStamp(st);
    text.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (ok && got < text.size()) {
      ssize_t n = read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = n == 0;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    text.resize(got);
    // Written in place while we read: the stamp must not vouch for these bytes.
    struct stat after;
    if (fstat(fd, &after) != 0 || !(FileStamp(after) == stamp)) stamp = FileStamp{};
  }
  close(fd);
  return ok;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteFileAtomic(const std::string& file, const std::string& text) {
  WriteNote note;
  std::string tmp = file + ".tmp" + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, text);
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(tmp.c_str(), file.c_str()) == 0;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

// Keeps the exact bytes of a damaged hive beside it, in the first free backup name.
bool BackUpDamaged(const std::string& file, const std::string& text) {
  WriteNote note;
  for (int n = 1; n <= 9; ++n) {
    std::string bak = file + ".bad" + (n == 1 ? std::string() : std::to_string(n));
    int fd = open(bak.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    bool ok = WriteAll(fd, text);
    ok = close(fd) == 0 && ok;
    if (!ok) unlink(bak.c_str());
    return ok;
  }
  return false;
}

struct CacheEntry {
  FileStamp stamp;  // of the file data was read from
  bool valid = false;
  std::shared_ptr<const HiveData> data;
};

std::mutex g_lock;  // guards Cache() and serialises this process's hive writes
std::map<std::string, CacheEntry>& Cache() {
  static auto* c = new std::map<std::string, CacheEntry>;
  return *c;
}

std::shared_ptr<HiveData> Parse(const std::string& text, const FileStamp& stamp, const HiveId& id) {
  auto h = std::make_shared<HiveData>();
  ParseHive(text, HiveName(id), *h);
  h->mtime = stamp.mtime;
  return h;
}

// The cached hive when the file is still the one it was read from.
std::shared_ptr<const HiveData> Cached(const std::string& file) {
  CacheEntry& e = Cache()[file];
  FileStamp now = StampOf(file);
  if (!e.valid || !(now == e.stamp)) return nullptr;
  if (ChangedJustNow(now) && SerialOf(file) != e.data->serial) return nullptr;
  return e.data;
}

// Keeps what was read, unless the file changed while it was read.
void Remember(const std::string& file, const FileStamp& read_stamp,
              std::shared_ptr<const HiveData> data) {
  CacheEntry& e = Cache()[file];
  e.stamp = read_stamp;
  e.valid = read_stamp.exists() || !StampOf(file).exists();
  e.data = std::move(data);
}

// The current contents of a hive, re-read when the file changed.
LONG LoadHive(const HiveId& id, std::shared_ptr<const HiveData>& out) {
  std::string root = MachineRoot();
  if (root.empty()) return ERROR_NOT_READY;
  std::string file = HiveFile(root, id);
  std::lock_guard<std::mutex> g(g_lock);
  out = Cached(file);
  if (out) return ERROR_SUCCESS;
  std::string text;
  FileStamp read_stamp;
  if (!ReadAll(file, text, read_stamp)) return ERROR_CANTREAD;
  out = Parse(text, read_stamp, id);
  Remember(file, read_stamp, out);
  return ERROR_SUCCESS;
}

// Holds an exclusive flock on the hive's lock file for its lifetime.
struct FileLock {
  int fd = -1;
  explicit FileLock(const std::string& path) {
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    while (flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        close(fd);
        fd = -1;
        return;
      }
    }
    ReadScopeFresh();  // the change starts from the hive as the last writer left it
  }
  ~FileLock() {
    if (fd >= 0) close(fd);  // releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
};

// Read-modify-write of a hive: re-reads the file under the lock, applies change, and writes the
// result atomically when change succeeds and reports a modification.
LONG MutateHive(const HiveId& id, const std::function<LONG(HiveData&, bool&)>& change) {
  WriteNote note;
  std::string root = MachineRoot();
  if (root.empty()) return ERROR_NOT_READY;
  std::string file = HiveFile(root, id);
  std::string dir = file.substr(0, file.rfind('/'));
  mkdir((root + "/registry").c_str(), 0755);
  mkdir(dir.c_str(), 0755);
  std::lock_guard<std::mutex> g(g_lock);
  FileLock lock(file + ".lock");
  if (lock.fd < 0) return ERROR_CANTWRITE;
  // The cached parse stands for the file when it is unchanged and clean; a damaged hive is read
  // again for the bytes of its backup.
  std::string text;
  std::shared_ptr<HiveData> data;
  std::shared_ptr<const HiveData> cached = Cached(file);
  if (cached && cached->bad_lines == 0) {
    data = std::make_shared<HiveData>(*cached);
  } else {
    FileStamp stamp;
    if (!ReadAll(file, text, stamp)) return ERROR_BADKEY;  // unreadable or oversized: keep it
    data = Parse(text, stamp, id);
  }
  bool changed = false;
  LONG r = change(*data, changed);
  if (r != ERROR_SUCCESS || !changed) return r;
  if (data->bad_lines && !BackUpDamaged(file, text)) return ERROR_BADKEY;
  data->bad_lines = 0;
  data->serial++;
  if (!WriteFileAtomic(file, FormatHive(*data, HiveName(id)))) return ERROR_CANTWRITE;
  // Still under the hive lock: the file is the one just written, unless a writer that takes no
  // lock replaced it, which the serial then tells.
  FileStamp written = StampOf(file);
  data->mtime = written.mtime;
  if (SerialOf(file) != data->serial) written = FileStamp{};
  Remember(file, written, data);
  return ERROR_SUCCESS;
}

// ---- Keys and handles ----
enum class Root { kMachine, kUser, kUsers };

// What a key handle names: a hive and a path in it, or the HKEY_USERS root.
struct KeyRef {
  Root root = Root::kMachine;
  std::string user;      // kUser: whose hive
  std::u16string path;   // relative to the hive root
  bool is_root = false;  // a predefined key: exists even when its path has no section
  REGSAM access = KEY_ALL_ACCESS;
  HiveId Hive() const { return HiveId{root == Root::kMachine, user}; }
};

struct KeyObj : Object {
  explicit KeyObj(KeyRef r) : Object(kObjRegKey), ref(std::move(r)) {}
  KeyRef ref;
};

bool IsAdmin() { return MachineGetInt("Administrator", 1) != 0; }

std::string CurrentUser() { return MachineGetString("UserName", "user"); }

bool Resolve(HKEY key, KeyRef& out) {
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT) {
    out = KeyRef{};
    out.is_root = true;
    if (key == HKEY_CLASSES_ROOT) out.path = kClassesPath;
    return true;
  }
  if (key == HKEY_CURRENT_USER) {
    out = KeyRef{Root::kUser, CurrentUser(), u"", true, KEY_ALL_ACCESS};
    return true;
  }
  if (key == HKEY_USERS) {
    out = KeyRef{Root::kUsers, "", u"", true, KEY_READ};
    return true;
  }
  auto obj = HandleGet<KeyObj>(reinterpret_cast<HANDLE>(key), kObjRegKey);
  if (!obj) return false;
  out = obj->ref;
  return true;
}

constexpr REGSAM kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

// Generic and maximum rights turned into key rights; what a caller may hold on that hive.
REGSAM MapAccess(REGSAM sam, bool may_write) {
  if (sam & GENERIC_READ) sam |= KEY_READ;
  if (sam & GENERIC_WRITE) sam |= KEY_WRITE;
  if (sam & GENERIC_EXECUTE) sam |= KEY_EXECUTE;
  if (sam & GENERIC_ALL) sam |= KEY_ALL_ACCESS;
  if (sam & MAXIMUM_ALLOWED) sam |= may_write ? KEY_ALL_ACCESS : KEY_READ;
  return sam & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
}

// Only an administrator changes HKEY_LOCAL_MACHINE; nobody writes the HKEY_USERS root itself.
LONG CheckWrite(const KeyRef& r) {
  if (r.root == Root::kUsers) return ERROR_ACCESS_DENIED;
  if (r.root == Root::kMachine && !IsAdmin()) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// Splits a sub-key path into names: no leading '\', no empty name, each at most 255 chars.
LONG SplitSubKey(std::u16string_view sub, std::vector<std::u16string_view>& names) {
  names.clear();
  if (sub.empty()) return ERROR_SUCCESS;
  if (sub[0] == u'\\') return ERROR_BAD_PATHNAME;
  if (sub.back() == u'\\') sub.remove_suffix(1);
  size_t i = 0;
  while (i <= sub.size()) {
    size_t j = sub.find(u'\\', i);
    if (j == std::u16string_view::npos) j = sub.size();
    if (j == i) return ERROR_BAD_PATHNAME;
    if (j - i > VXP_REG_MAX_KEY_NAME) return ERROR_INVALID_PARAMETER;
    names.push_back(sub.substr(i, j - i));
    i = j + 1;
  }
  return ERROR_SUCCESS;
}

std::u16string JoinPath(std::u16string_view base, const std::vector<std::u16string_view>& names,
                        size_t from = 0) {
  std::u16string p(base);
  for (size_t i = from; i < names.size(); ++i) {
    if (!p.empty()) p += u'\\';
    p += names[i];
  }
  return p;
}

// Users that have a hive on this machine, the current one first.
std::vector<std::string> KnownUsers() {
  std::vector<std::string> users{CurrentUser()};
  std::string root = MachineRoot();
  if (root.empty()) return users;
  if (DIR* d = opendir((root + "/registry/HKCU").c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() < 5 || n.compare(n.size() - 4, 4, ".txt") != 0) continue;
      std::string u = UserFromFileName(n.substr(0, n.size() - 4));
      bool dup = false;
      for (auto& k : users) dup = dup || WEqualNoCase(Utf8ToUtf16(k), Utf8ToUtf16(u));
      if (!dup) users.push_back(u);
    }
    closedir(d);
  }
  return users;
}

// Resolves parent + sub-key to the key it names (which may not exist yet).
LONG Locate(const KeyRef& parent, std::u16string_view sub, KeyRef& out) {
  std::vector<std::u16string_view> names;
  if (LONG r = SplitSubKey(sub, names)) return r;
  out = parent;
  if (names.empty()) return ERROR_SUCCESS;
  out.is_root = false;
  if (parent.root != Root::kUsers) {
    out.path = JoinPath(parent.path, names);
    return ERROR_SUCCESS;
  }
  // Under HKEY_USERS the first name is a user's SID.
  for (const std::string& u : KnownUsers()) {
    if (!WEqualNoCase(UserSidString(u), names[0])) continue;
    out.root = Root::kUser;
    out.user = u;
    out.is_root = names.size() == 1;
    out.path = JoinPath(u"", names, 1);
    out.access = KEY_ALL_ACCESS;
    return ERROR_SUCCESS;
  }
  return ERROR_FILE_NOT_FOUND;
}

// The key record a handle names, or why there is none.
LONG KeyOf(const KeyRef& r, std::shared_ptr<const HiveData>& hive, const KeyRec*& key) {
  key = nullptr;
  if (r.root == Root::kUsers) return ERROR_SUCCESS;  // the virtual root: no record
  if (LONG err = LoadHive(r.Hive(), hive)) return err;
  key = FindKey(*hive, r.path);
  if (!key && !r.is_root) return ERROR_KEY_DELETED;
  return ERROR_SUCCESS;
}

HKEY InsertKey(KeyRef r) {
  return reinterpret_cast<HKEY>(HandleInsert(std::make_shared<KeyObj>(std::move(r))));
}

std::u16string_view NameOf(LPCWSTR s) { return s ? std::u16string_view(s, WLen(s)) : u""; }

LONG OpenKey(HKEY key, std::u16string_view sub, REGSAM desired, PHKEY result) {
  KeyRef parent, target;
  if (!Resolve(key, parent)) return ERROR_INVALID_HANDLE;
  if (LONG r = Locate(parent, sub, target)) return r;
  // The parent must still exist for a relative open.
  std::shared_ptr<const HiveData> hive;
  const KeyRec* rec = nullptr;
  if (LONG r = KeyOf(parent, hive, rec)) return r;
  bool writable = target.root == Root::kUser || (target.root == Root::kMachine && IsAdmin());
  REGSAM sam = MapAccess(desired, writable);
  if ((sam & kWriteRights) && !writable) return ERROR_ACCESS_DENIED;
  if (target.root != Root::kUsers) {
    if (LONG r = LoadHive(target.Hive(), hive)) return r;
    rec = FindKey(*hive, target.path);
    if (!rec && !target.is_root) return ERROR_FILE_NOT_FOUND;
    if (rec) target.path = rec->path;
  }
  target.access = sam;
  *result = InsertKey(std::move(target));
  return ERROR_SUCCESS;
}

// The old forms hand back the caller's own handle for an empty sub-key.
LONG SameKey(HKEY key, PHKEY result) {
  return GuardedCode([&]() -> LONG {
    KeyRef r;
    if (!Resolve(key, r)) return ERROR_INVALID_HANDLE;
    *result = key;
    return ERROR_SUCCESS;
  });
}

}  // namespace

// ---- Exported: keys ----

VXP_API LONG RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM desired, PHKEY result) {
  (void)options;  // links are not offered, so REG_OPTION_OPEN_LINK changes nothing
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  return GuardedCode([&] { return OpenKey(key, NameOf(sub_key), desired, result); });
}

VXP_API LONG RegOpenKeyW(HKEY key, LPCWSTR sub_key, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  if (!sub_key || !*sub_key) return SameKey(key, result);  // as documented
  return RegOpenKeyExW(key, sub_key, 0, MAXIMUM_ALLOWED, result);
}

VXP_API LONG RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM desired, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  return GuardedCode([&]() -> LONG {
    std::u16string wide = AnsiToWide(sub_key);
    return RegOpenKeyExW(key, wide.c_str(), options, desired, result);
  });
}

VXP_API LONG RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR class_name,
                             DWORD options, REGSAM desired, LPSECURITY_ATTRIBUTES attributes,
                             PHKEY result, LPDWORD disposition) {
  // Class names and descriptors of keys are not kept; volatile keys persist like the others.
  (void)reserved;
  (void)class_name;
  (void)options;
  (void)attributes;
  if (!result || !sub_key) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  return GuardedCode([&]() -> LONG {
    KeyRef parent, target;
    if (!Resolve(key, parent)) return ERROR_INVALID_HANDLE;
    if (LONG r = Locate(parent, NameOf(sub_key), target)) {
      // A user hive is made by writing into it, so an unknown SID under HKEY_USERS is refused.
      return parent.root == Root::kUsers && r == ERROR_FILE_NOT_FOUND ? ERROR_ACCESS_DENIED : r;
    }
    std::shared_ptr<const HiveData> hive;
    const KeyRec* rec = nullptr;
    if (LONG r = KeyOf(parent, hive, rec)) return r;
    bool writable = target.root == Root::kUser || (target.root == Root::kMachine && IsAdmin());
    REGSAM sam = MapAccess(desired, writable);
    if ((sam & kWriteRights) && !writable) return ERROR_ACCESS_DENIED;
    DWORD disp = REG_OPENED_EXISTING_KEY;
    if (target.root == Root::kUsers) {
      // Only the HKEY_USERS root itself gets here (its empty sub-key).
    } else {
      if (LONG r = LoadHive(target.Hive(), hive)) return r;
      rec = FindKey(*hive, target.path);
      if (rec) {
        target.path = rec->path;
      } else if (!target.is_root) {
        if (LONG r = CheckWrite(target)) return r;
        std::u16string parent_path = parent.path;
        bool parent_root = parent.is_root || parent.root == Root::kUsers;
        LONG r = MutateHive(target.Hive(), [&](HiveData& h, bool& changed) -> LONG {
          // The parent may have been deleted by another process meanwhile.
          if (!parent_root && !FindKey(h, parent_path)) return ERROR_KEY_DELETED;
          changed = EnsureKey(h, target.path);
          disp = changed ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
          return ERROR_SUCCESS;
        });
        if (r) return r;
        // Keep the case of whoever created it first.
        if (LONG e = LoadHive(target.Hive(), hive)) return e;
        if ((rec = FindKey(*hive, target.path))) target.path = rec->path;
      }
    }
    target.access = sam;
    *result = InsertKey(std::move(target));
    if (disposition) *disposition = disp;
    return ERROR_SUCCESS;
  });
}

VXP_API LONG RegCreateKeyW(HKEY key, LPCWSTR sub_key, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  if (!sub_key || !*sub_key) return SameKey(key, result);
  return RegCreateKeyExW(key, sub_key, 0, nullptr, REG_OPTION_NON_VOLATILE, MAXIMUM_ALLOWED,
                         nullptr, result, nullptr);
}

VXP_API LONG RegCloseKey(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT ||
      key == HKEY_USERS)
    return ERROR_SUCCESS;
  return HandleRemove(reinterpret_cast<HANDLE>(key), kObjRegKey) ? ERROR_SUCCESS
                                                                 : ERROR_INVALID_HANDLE;
}

VXP_API LONG RegDeleteKeyW(HKEY key, LPCWSTR sub_key) {
  if (!sub_key) return ERROR_INVALID_PARAMETER;
  return GuardedCode([&]() -> LONG {
    KeyRef parent, target;
    if (!Resolve(key, parent)) return ERROR_INVALID_HANDLE;
    if (LONG r = Locate(parent, NameOf(sub_key), target)) return r;
    if (target.is_root || target.root == Root::kUsers) return ERROR_ACCESS_DENIED;
    if (LONG r = CheckWrite(target)) return r;
    return MutateHive(target.Hive(), [&](HiveData& h, bool& changed) -> LONG {
      std::u16string upper = WToUpper(target.path);
      auto it = h.keys.find(upper);
      if (it == h.keys.end()) return ERROR_FILE_NOT_FOUND;
      if (!Children(h, target.path).empty()) return ERROR_ACCESS_DENIED;
      h.keys.erase(it);
      changed = true;
      return ERROR_SUCCESS;
    });
  });
}

// ---- Exported: values ----

namespace {
// The value a handle's key holds under a name, copied out through the size protocol.
LONG QueryValue(HKEY key, std::u16string_view name, LPDWORD type, Value& out) {
  KeyRef r;
  if (!Resolve(key, r)) return ERROR_INVALID_HANDLE;
  if (!(r.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  std::shared_ptr<const HiveData> hive;
  const KeyRec* rec = nullptr;
  if (LONG e = KeyOf(r, hive, rec)) return e;
  const Value* v = rec ? FindValue(*rec, name) : nullptr;
  if (!v) return ERROR_FILE_NOT_FOUND;
  out = *v;
  if (type) *type = v->type;
  return ERROR_SUCCESS;
}

LONG CopyData(const Bytes& d, LPBYTE data, LPDWORD data_size) {
  if (!data_size) return ERROR_SUCCESS;
  DWORD cap = *data_size;
  *data_size = static_cast<DWORD>(d.size());
  if (!data) return ERROR_SUCCESS;
  if (cap < d.size()) return ERROR_MORE_DATA;
  if (!d.empty()) std::memcpy(data, d.data(), d.size());
  return ERROR_SUCCESS;
}
}  // namespace

VXP_API LONG RegQueryValueExW(HKEY key, LPCWSTR value_name, LPDWORD reserved, LPDWORD type,
                              LPBYTE data, LPDWORD data_size) {
  if (reserved || (data && !data_size)) return ERROR_INVALID_PARAMETER;
  return GuardedCode([&]() -> LONG {
    Value v;
    if (LONG r = QueryValue(key, NameOf(value_name), type, v)) return r;
    return CopyData(v.data, data, data_size);
  });
}

VXP_API LONG RegQueryValueExA(HKEY key, LPCSTR value_name, LPDWORD reserved, LPDWORD type,
                              LPBYTE data, LPDWORD data_size) {
  if (reserved || (data && !data_size)) return ERROR_INVALID_PARAMETER;
  return GuardedCode([&]() -> LONG {
    std::u16string name = AnsiToWide(value_name);
    Value v;
    if (LONG r = QueryValue(key, name, type, v)) return r;
    // Text types come back in the ANSI code page, sized in bytes of that form.
    if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ || v.type == REG_MULTI_SZ) &&
        v.data.size() >= 2) {
      int chars = static_cast<int>(v.data.size() / 2);
      std::u16string wide(static_cast<size_t>(chars), u'\0');
      std::memcpy(wide.data(), v.data.data(), static_cast<size_t>(chars) * 2);
      int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), chars, nullptr, 0, nullptr, nullptr);
      if (n <= 0) return ERROR_NO_UNICODE_TRANSLATION;
      Bytes ansi(static_cast<size_t>(n));
      WideCharToMultiByte(CP_ACP, 0, wide.data(), chars, reinterpret_cast<LPSTR>(ansi.data()), n,
                          nullptr, nullptr);
      v.data = std::move(ansi);
    }
    return CopyData(v.data, data, data_size);
  });
}

VXP_API LONG RegSetValueExW(HKEY key, LPCWSTR value_name, DWORD reserved, DWORD type,
                            const BYTE* data, DWORD data_size) {
  (void)reserved;
  if (!data && data_size) return ERROR_NOACCESS;
  if (data_size > VXP_REG_MAX_DATA) return ERROR_INVALID_PARAMETER;
  return GuardedCode([&]() -> LONG {
    std::u16string_view name = NameOf(value_name);
    if (name.size() > VXP_REG_MAX_VALUE_NAME) return ERROR_INVALID_PARAMETER;
    KeyRef r;
    if (!Resolve(key, r)) return ERROR_INVALID_HANDLE;
    if (!(r.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (LONG e = CheckWrite(r)) return e;
    Value v;
    v.name = name;
    v.type = type;
    if (data_size) v.data.assign(data, data + data_size);
    return MutateHive(r.Hive(), [&](HiveData& h, bool& changed) -> LONG {
      KeyRec* rec = FindKey(h, r.path);
      if (!rec && !r.is_root) return ERROR_KEY_DELETED;
      if (!rec) {
        EnsureKey(h, r.path);
        rec = FindKey(h, r.path);
      }
      changed = true;
      for (auto& old : rec->values) {
        if (!WEqualNoCase(old.name, name)) continue;
        old.type = v.type;  // the name keeps the case it was created with
        old.data = std::move(v.data);
        return ERROR_SUCCESS;
      }
      rec->values.push_back(std::move(v));
      return ERROR_SUCCESS;
    });
  });
}

VXP_API LONG RegDeleteValueW(HKEY key, LPCWSTR value_name) {
  return GuardedCode([&]() -> LONG {
    std::u16string_view name = NameOf(value_name);
    KeyRef r;
    if (!Resolve(key, r)) return ERROR_INVALID_HANDLE;
    if (!(r.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (LONG e = CheckWrite(r)) return e;
    return MutateHive(r.Hive(), [&](HiveData& h, bool& changed) -> LONG {
      KeyRec* rec = FindKey(h, r.path);
      if (!rec) return r.is_root ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
      for (auto it = rec->values.begin(); it != rec->values.end(); ++it) {
        if (!WEqualNoCase(it->name, name)) continue;
        rec->values.erase(it);
        changed = true;
        return ERROR_SUCCESS;
      }
      return ERROR_FILE_NOT_FOUND;
    });
  });
}

// ---- Exported: enumeration ----

namespace {
// Sub-key names of a key: hive children, or the users' SIDs under HKEY_USERS.
LONG SubKeyNames(const KeyRef& r, std::vector<std::u16string>& names, FILETIME* stamp) {
  names.clear();
  if (r.root == Root::kUsers) {
    for (const std::string& u : KnownUsers()) names.push_back(UserSidString(u));
    std::sort(names.begin(), names.end());
    return ERROR_SUCCESS;
  }
  std::shared_ptr<const HiveData> hive;
  const KeyRec* rec = nullptr;
  if (LONG e = KeyOf(r, hive, rec)) return e;
  for (const KeyRec* k : Children(*hive, r.path)) names.emplace_back(LastName(k->path));
  if (stamp) {
    // Keys keep no times of their own: the hive file's time stands in.
    unsigned long long t =
        (static_cast<unsigned long long>(hive->mtime.tv_sec) + 11644473600ull) * 10000000ull +
        static_cast<unsigned long long>(hive->mtime.tv_nsec) / 100;
    stamp->dwLowDateTime = static_cast<DWORD>(t);
    stamp->dwHighDateTime = static_cast<DWORD>(t >> 32);
  }
  return ERROR_SUCCESS;
}

// Copies a name with its terminator when the buffer holds both.
bool CopyName(std::u16string_view s, LPWSTR out, LPDWORD chars) {
  if (*chars <= s.size()) return false;
  std::memcpy(out, s.data(), s.size() * sizeof(WCHAR));
  out[s.size()] = 0;
  *chars = static_cast<DWORD>(s.size());
  return true;
}

// An empty class name, as every key here has.
LONG EmptyClass(LPWSTR class_name, LPDWORD class_chars) {
  if (!class_name) {
    if (class_chars) *class_chars = 0;
    return ERROR_SUCCESS;
  }
  if (!class_chars) return ERROR_INVALID_PARAMETER;
  if (*class_chars < 1) return ERROR_MORE_DATA;
  class_name[0] = 0;
  *class_chars = 0;
  return ERROR_SUCCESS;
}
}  // namespace

VXP_API LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_chars, LPDWORD reserved,
                           LPWSTR class_name, LPDWORD class_chars, LPFILETIME last_write_time) {
  if (!name || !name_chars || reserved) return ERROR_INVALID_PARAMETER;
  return GuardedCode([&]() -> LONG {
    KeyRef r;
    if (!Resolve(key, r)) return ERROR_INVALID_HANDLE;
    if (!(r.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    std::vector<std::u16string> names;
    FILETIME ft{};
    if (LONG e = SubKeyNames(r, names, &ft)) return e;
    if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
    if (!CopyName(names[index], name, name_chars)) return ERROR_MORE_DATA;
    if (LONG e = EmptyClass(class_name, class_chars)) return e;
    if (last_write_time) *last_write_time = ft;
    return ERROR_SUCCESS;
  });
}

VXP_API LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR value_name, LPDWORD value_name_chars,
                           LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD data_size) {
  if (!value_name || !value_name_chars || reserved || (data && !data_size))
    return ERROR_INVALID_PARAMETER;
  return GuardedCode([&]() -> LONG {
    KeyRef r;
    if (!Resolve(key, r)) return ERROR_INVALID_HANDLE;
    if (!(r.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    std::shared_ptr<const HiveData> hive;
    const KeyRec* rec = nullptr;
    if (LONG e = KeyOf(r, hive, rec)) return e;
    if (!rec || index >= rec->values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = rec->values[index];
    if (!CopyName(v.name, value_name, value_name_chars)) return ERROR_MORE_DATA;
    if (type) *type = v.type;
    return CopyData(v.data, data, data_size);
  });
}

VXP_API LONG RegQueryInfoKeyW(HKEY key, LPWSTR class_name, LPDWORD class_chars, LPDWORD reserved,
                              LPDWORD sub_keys, LPDWORD max_sub_key_len, LPDWORD max_class_len,
                              LPDWORD values, LPDWORD max_value_name_len, LPDWORD max_value_len,
                              LPDWORD security_descriptor_size, LPFILETIME last_write_time) {
  if (reserved) return ERROR_INVALID_PARAMETER;
  return GuardedCode([&]() -> LONG {
    KeyRef r;
    if (!Resolve(key, r)) return ERROR_INVALID_HANDLE;
    if (!(r.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    std::vector<std::u16string> names;
    FILETIME ft{};
    if (LONG e = SubKeyNames(r, names, &ft)) return e;
    std::shared_ptr<const HiveData> hive;
    const KeyRec* rec = nullptr;
    if (LONG e = KeyOf(r, hive, rec)) return e;
    if (LONG e = EmptyClass(class_name, class_chars)) return e;
    size_t max_key = 0, max_vname = 0, max_data = 0;
    for (auto& n : names) max_key = std::max(max_key, n.size());
    if (rec) {
      for (auto& v : rec->values) {
        max_vname = std::max(max_vname, v.name.size());
        max_data = std::max(max_data, v.data.size());
      }
    }
    if (sub_keys) *sub_keys = static_cast<DWORD>(names.size());
    if (max_sub_key_len) *max_sub_key_len = static_cast<DWORD>(max_key);
    if (max_class_len) *max_class_len = 0;
    if (values) *values = rec ? static_cast<DWORD>(rec->values.size()) : 0;
    if (max_value_name_len) *max_value_name_len = static_cast<DWORD>(max_vname);
    if (max_value_len) *max_value_len = static_cast<DWORD>(max_data);
    if (security_descriptor_size) *security_descriptor_size = 0;  // keys keep no descriptor
    if (last_write_time) *last_write_time = ft;
    return ERROR_SUCCESS;
  });
}
