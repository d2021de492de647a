// Resource modules: the reader of our resource text format and the resource calls over it
// (LoadStringW/A, FindResourceW/ExW, LoadResource, LockResource, SizeofResource).
//
// The format (also described in vxp/module.h), UTF-8, one entry per line:
//   VXPRES 1
//   # comment            ; comment            (blank lines are skipped too)
//   STRING <id> "<text>"                     id 0..65535; escapes \n \r \t \" \\ \xHH \uHHHH
//   RCDATA <type> <name> <hex bytes | "relative\path">
// Types and names are numbers 1..65535 or names ([A-Za-z_][A-Za-z0-9_]*, at most 255, no
// case); the standard type names (DIALOG, BITMAP, RCDATA, ...) stand for their numbers.
//
// Owns the parsed tables (immutable once read; a module keeps its table for its lifetime).
// The reader is strict: any line it cannot read fails the whole file with ERROR_BAD_FORMAT
// and the line number, so a broken shipped file is noticed at once rather than as a missing
// string later. It never reads outside the file it was given and the data files below its
// folder, and caps every size it accepts.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "platform/src/internal.h"
#include "vxp/module.h"
#include "vxp/text.h"

namespace vxp {

// A type or name: a number (id != 0) or an upper-case name.
struct ResName {
  WORD id = 0;
  std::u16string name;
};
struct ResourceEntry {
  ResName type;
  ResName name;
  std::vector<BYTE> data;
};
struct ResourceTable {
  std::vector<ResourceEntry> entries;  // never resized after reading: HRSRC points in here
};

namespace {

constexpr size_t kMaxFileBytes = 16u << 20;
constexpr size_t kMaxDataBytes = 16u << 20;
constexpr size_t kMaxTotalBytes = 64u << 20;
constexpr size_t kMaxNameChars = 255;
constexpr WORD kRtString = 6;

struct TypeNameRow {
  const char* name;
  WORD id;
};
const TypeNameRow kTypeNames[] = {
    {"CURSOR", 1},        {"BITMAP", 2},        {"ICON", 3},        {"MENU", 4},
    {"DIALOG", 5},        {"STRING", 6},        {"FONTDIR", 7},     {"FONT", 8},
    {"ACCELERATOR", 9},   {"RCDATA", 10},       {"MESSAGETABLE", 11}, {"GROUP_CURSOR", 12},
    {"GROUP_ICON", 14},   {"VERSION", 16},      {"HTML", 23},       {"MANIFEST", 24},
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool EqNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no NUL.
bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == 0) return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t n;
    uint32_t cp, min;
    if ((c & 0xE0) == 0xC0) {
      n = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      n = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      n = 4, cp = c & 0x07, min = 0x10000;
    } else {
      return false;
    }
    if (i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return false;
    i += n;
  }
  return true;
}

// Decimal or 0x hex, no sign, at most max.
bool ParseNumber(std::string_view t, uint32_t max, uint32_t& v) {
  int base = 10;
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  if (t.empty()) return false;
  uint64_t n = 0;
  for (char c : t) {
    int d = HexDigit(c);
    if (d < 0 || d >= base) return false;
    n = n * base + static_cast<uint64_t>(d);
    if (n > max) return false;
  }
  v = static_cast<uint32_t>(n);
  return true;
}

bool ParseResName(std::string_view t, bool is_type, ResName& out) {
  if (t.empty()) return false;
  if (t[0] >= '0' && t[0] <= '9') {
    uint32_t v = 0;
    if (!ParseNumber(t, 0xFFFF, v) || v == 0) return false;
    out.id = static_cast<WORD>(v);
    return true;
  }
  if (t.size() > kMaxNameChars) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
              (i > 0 && c >= '0' && c <= '9');
    if (!ok) return false;
  }
  if (is_type)
    for (const auto& row : kTypeNames)
      if (EqNoCase(t, row.name)) {
        out.id = row.id;
        return true;
      }
  out.id = 0;
  out.name.clear();
  for (char c : t) out.name.push_back(static_cast<char16_t>(AsciiUpper(c)));
  return true;
}

bool SameName(const ResName& a, const ResName& b) {
  return a.id == b.id && (a.id != 0 || a.name == b.name);
}

// One line being read: a cursor over its bytes.
struct Cursor {
  std::string_view s;
  size_t at = 0;
  void SkipBlanks() {
    while (at < s.size() && IsBlank(s[at])) ++at;
  }
  bool AtEnd() {
    SkipBlanks();
    return at >= s.size();
  }
  std::string_view Token() {
    SkipBlanks();
    size_t b = at;
    while (at < s.size() && !IsBlank(s[at])) ++at;
    return s.substr(b, at - b);
  }
};

// A double-quoted text with its escapes; the cursor ends after the closing quote.
bool ParseQuoted(Cursor& c, std::u16string& out) {
  c.SkipBlanks();
  if (c.at >= c.s.size() || c.s[c.at] != '"') return false;
  ++c.at;
  out.clear();
  std::string pending;  // raw UTF-8 since the last escape
  auto flush = [&] {
    out += Utf8ToUtf16(pending);
    pending.clear();
  };
  while (c.at < c.s.size()) {
    char ch = c.s[c.at++];
    if (ch == '"') {
      flush();
      return out.size() <= 0xFFFF;
    }
    if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t') return false;
    if (ch != '\\') {
      pending.push_back(ch);
      continue;
    }
    if (c.at >= c.s.size()) return false;
    char e = c.s[c.at++];
    char16_t unit;
    switch (e) {
      case 'n': unit = u'\n'; break;
      case 'r': unit = u'\r'; break;
      case 't': unit = u'\t'; break;
      case '"': unit = u'"'; break;
      case '\\': unit = u'\\'; break;
      case 'x':
      case 'u': {
        size_t digits = e == 'x' ? 2 : 4;
        if (c.at + digits > c.s.size()) return false;
        uint32_t v = 0;
        for (size_t k = 0; k < digits; ++k) {
          int d = HexDigit(c.s[c.at + k]);
          if (d < 0) return false;
          v = v * 16 + static_cast<uint32_t>(d);
        }
        c.at += digits;
        unit = static_cast<char16_t>(v);
        break;
      }
      default: return false;
    }
    flush();
    out.push_back(unit);
  }
  return false;  // no closing quote
}

// Finds a name in a folder without case (the exact name first).
bool FindCaseless(const std::string& dir, const std::string& comp, std::string& found) {
  struct stat st;
  if (stat((dir + "/" + comp).c_str(), &st) == 0) {
    found = comp;
    return true;
  }
  std::u16string want = Utf8ToUtf16(comp);
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  bool ok = false;
  while (dirent* ent = readdir(d)) {
    if (WEqualNoCase(Utf8ToUtf16(ent->d_name), want)) {
      found = ent->d_name;
      ok = true;
      break;
    }
  }
  closedir(d);
  return ok;
}

// Only a regular file is read; opened non-blocking, so a FIFO in its place is refused at once.
bool ReadWholeFile(const std::string& path, size_t cap, std::vector<BYTE>& out, DWORD& err) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    err = ERROR_MOD_NOT_FOUND;
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    err = ERROR_MOD_NOT_FOUND;
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > cap) {
    close(fd);
    err = ERROR_BAD_FORMAT;
    return false;
  }
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  out.resize(got);  // a file that shrank while read is read as it was
  return true;
}

// A data file named relative to the resource file's folder: no drive, no root, no "..".
bool ReadDataFile(const std::string& folder, const std::u16string& rel, std::vector<BYTE>& out) {
  if (rel.empty() || rel.find(u':') != std::u16string::npos || rel[0] == u'\\' || rel[0] == u'/')
    return false;
  std::string path = folder;
  size_t i = 0;
  while (i <= rel.size()) {
    size_t j = rel.find_first_of(u"\\/", i);
    if (j == std::u16string::npos) j = rel.size();
    std::u16string comp = rel.substr(i, j - i);
    i = j + 1;
    if (comp.empty() || comp == u".") continue;
    if (comp == u"..") return false;
    std::string found;
    if (!FindCaseless(path, Utf16ToUtf8(comp), found)) return false;
    path += "/" + found;
  }
  DWORD err = 0;
  return ReadWholeFile(path, kMaxDataBytes, out, err);
}

struct Parser {
  std::string folder;
  std::map<uint32_t, std::u16string> strings;
  ResourceTable table;
  size_t total = 0;

  // One entry line; false when it cannot be read.
  bool Line(std::string_view line) {
    if (!ValidUtf8(line)) return false;
    Cursor c{line};
    std::string_view kw = c.Token();
    if (EqNoCase(kw, "STRING")) {
      uint32_t id = 0;
      std::u16string text;
      if (!ParseNumber(c.Token(), 0xFFFF, id) || !ParseQuoted(c, text) || !c.AtEnd())
        return false;
      total += text.size() * 2;
      return strings.emplace(id, std::move(text)).second && total <= kMaxTotalBytes;
    }
    if (EqNoCase(kw, "RCDATA")) {
      ResourceEntry e;
      if (!ParseResName(c.Token(), true, e.type) || !ParseResName(c.Token(), false, e.name))
        return false;
      if (e.type.id == kRtString) return false;  // the string table comes from STRING lines
      for (const auto& other : table.entries)
        if (SameName(other.type, e.type) && SameName(other.name, e.name)) return false;
      c.SkipBlanks();
      if (c.at < c.s.size() && c.s[c.at] == '"') {
        std::u16string rel;
        if (!ParseQuoted(c, rel) || !c.AtEnd() || !ReadDataFile(folder, rel, e.data))
          return false;
      } else {
        if (c.AtEnd()) return false;
        while (!c.AtEnd()) {
          std::string_view t = c.Token();
          if (t.size() % 2) return false;
          for (size_t k = 0; k < t.size(); k += 2) {
            int hi = HexDigit(t[k]), lo = HexDigit(t[k + 1]);
            if (hi < 0 || lo < 0) return false;
            e.data.push_back(static_cast<BYTE>(hi * 16 + lo));
          }
        }
      }
      total += e.data.size();
      if (total > kMaxTotalBytes) return false;
      table.entries.push_back(std::move(e));
      return true;
    }
    return false;
  }

  // The string table as RT_STRING blocks of 16 counted strings, as the loader expects them.
  void BuildStringBlocks() {
    std::map<uint32_t, std::vector<BYTE>> blocks;
    for (auto it = strings.begin(); it != strings.end();) {
      uint32_t block = it->first / 16;
      std::vector<BYTE>& data = blocks[block + 1];
      for (uint32_t slot = 0; slot < 16; ++slot) {
        const std::u16string* s = nullptr;
        if (it != strings.end() && it->first == block * 16 + slot) s = &(it++)->second;
        WORD n = s ? static_cast<WORD>(s->size()) : 0;
        const BYTE* p = reinterpret_cast<const BYTE*>(&n);
        data.insert(data.end(), p, p + 2);
        if (s) {
          p = reinterpret_cast<const BYTE*>(s->data());
          data.insert(data.end(), p, p + s->size() * 2);
        }
      }
    }
    for (auto& [id, data] : blocks) {
      ResourceEntry e;
      e.type.id = kRtString;
      e.name.id = static_cast<WORD>(id);
      e.data = std::move(data);
      table.entries.push_back(std::move(e));
    }
  }
};

// A type or name argument as the callers pass it: MAKEINTRESOURCE, "#123", or a name.
bool ArgName(LPCWSTR arg, ResName& out) {
  if (IS_INTRESOURCE(arg)) {
    out.id = static_cast<WORD>(reinterpret_cast<uintptr_t>(arg) & 0xFFFF);
    return out.id != 0;
  }
  size_t n = WLen(arg);
  if (n == 0) return false;
  if (arg[0] == u'#') {
    uint32_t v = 0;
    std::string digits = Utf16ToUtf8(std::u16string_view(arg + 1, n - 1));
    if (!ParseNumber(digits, 0xFFFF, v) || v == 0) return false;
    out.id = static_cast<WORD>(v);
    return true;
  }
  out.id = 0;
  out.name = WToUpper(std::u16string_view(arg, n));
  return true;
}

const ResourceEntry* FindEntry(const ResourceTable& t, LPCWSTR type, LPCWSTR name, DWORD& err) {
  ResName tn, nn;
  bool type_ok = ArgName(type, tn), name_ok = ArgName(name, nn);
  bool type_seen = false;
  for (const auto& e : t.entries) {
    if (!type_ok || !SameName(e.type, tn)) continue;
    type_seen = true;
    if (name_ok && SameName(e.name, nn)) return &e;
  }
  err = type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND;
  return nullptr;
}

// The entry an HRSRC names, if it is one of this table's.
const ResourceEntry* EntryOf(const ResourceTable& t, HRSRC r) {
  uintptr_t p = reinterpret_cast<uintptr_t>(r);
  uintptr_t b = reinterpret_cast<uintptr_t>(t.entries.data());
  uintptr_t e = b + t.entries.size() * sizeof(ResourceEntry);
  if (p < b || p >= e || (p - b) % sizeof(ResourceEntry) != 0) return nullptr;
  return &t.entries[(p - b) / sizeof(ResourceEntry)];
}

// A string of the table: pointer and length into the RT_STRING block (not terminated).
bool FindString(const ResourceTable& t, UINT id, const WCHAR*& text, size_t& len, DWORD& err) {
  if (id > 0xFFFF) {
    err = ERROR_RESOURCE_NAME_NOT_FOUND;
    return false;
  }
  const ResourceEntry* e =
      FindEntry(t, MAKEINTRESOURCEW(kRtString), MAKEINTRESOURCEW(id / 16 + 1), err);
  if (!e) {
    err = ERROR_RESOURCE_NAME_NOT_FOUND;
    return false;
  }
  // Walk the counted strings within the block's bytes.
  size_t at = 0;
  for (UINT slot = 0;; ++slot) {
    WORD n = 0;
    if (at + 2 > e->data.size()) break;
    std::memcpy(&n, e->data.data() + at, 2);
    at += 2;
    if (at + size_t(n) * 2 > e->data.size()) break;
    if (slot == id % 16) {
      if (n == 0) break;
      text = reinterpret_cast<const WCHAR*>(e->data.data() + at);
      len = n;
      return true;
    }
    at += size_t(n) * 2;
  }
  err = ERROR_RESOURCE_NAME_NOT_FOUND;
  return false;
}

BYTE g_empty_resource[1];  // what an empty resource's data address points at

}  // namespace

bool ResourceFileLooksLike(const char* head, size_t n) {
  std::string_view h(head, n);
  if (h.size() >= 3 && h.substr(0, 3) == "\xEF\xBB\xBF") h.remove_prefix(3);
  if (h.size() < 6 || h.substr(0, 6) != "VXPRES") return false;
  return h.size() == 6 || IsBlank(h[6]) || h[6] == '\r' || h[6] == '\n';
}

DWORD ResourceRead(const std::string& linux_path, std::shared_ptr<const ResourceTable>& table,
                   size_t& bad_line) {
  bad_line = 0;
  std::vector<BYTE> bytes;
  DWORD err = 0;
  if (!ReadWholeFile(linux_path, kMaxFileBytes, bytes, err)) return err;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!ResourceFileLooksLike(text.data(), text.size())) return ERROR_BAD_EXE_FORMAT;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  auto parser = std::make_unique<Parser>();
  size_t slash = linux_path.rfind('/');
  parser->folder = slash == std::string::npos ? "." : linux_path.substr(0, slash);
  size_t line_no = 0, at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(at, nl - at);
    at = nl + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Cursor c{line};
    if (line_no == 1) {
      if (c.Token() != "VXPRES" || c.Token() != "1" || !c.AtEnd()) {
        bad_line = 1;
        return ERROR_BAD_FORMAT;
      }
      continue;
    }
    if (c.AtEnd() || line[c.at] == '#' || line[c.at] == ';') continue;
    if (!parser->Line(line)) {
      bad_line = line_no;
      return ERROR_BAD_FORMAT;
    }
  }
  parser->BuildStringBlocks();
  table = std::make_shared<const ResourceTable>(std::move(parser->table));
  return ERROR_SUCCESS;
}

}  // namespace vxp

using namespace vxp;

VXP_API int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int buffer_max) {
  if (!buffer || buffer_max < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Guarded<int>(0, [&]() -> int {
    DWORD err = ERROR_SUCCESS;
    std::shared_ptr<const ResourceTable> t = ModuleResources(instance, err);
    const WCHAR* text = nullptr;
    size_t len = 0;
    if (!t || !FindString(*t, id, text, len, err)) {
      if (buffer_max > 0) buffer[0] = 0;
      SetLastError(err);
      return 0;
    }
    if (buffer_max == 0) {
      std::memcpy(buffer, &text, sizeof text);  // the buffer holds a pointer: 8 bytes
      return static_cast<int>(len);
    }
    size_t n = std::min(len, static_cast<size_t>(buffer_max) - 1);
    std::memcpy(buffer, text, n * sizeof(WCHAR));
    buffer[n] = 0;
    return static_cast<int>(n);
  });
}

VXP_API int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int buffer_max) {
  if (!buffer || buffer_max <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Guarded<int>(0, [&]() -> int {
    buffer[0] = 0;
    DWORD err = ERROR_SUCCESS;
    std::shared_ptr<const ResourceTable> t = ModuleResources(instance, err);
    const WCHAR* text = nullptr;
    size_t len = 0;
    if (!t || !FindString(*t, id, text, len, err)) {
      SetLastError(err);
      return 0;
    }
    // Character by character, so a cut never splits a double-byte character.
    const size_t cap = static_cast<size_t>(buffer_max) - 1;
    size_t out = 0;
    for (size_t i = 0; i < len;) {
      int units = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < len) ? 2 : 1;
      char bytes[16];
      int k = WideCharToMultiByte(CP_ACP, 0, text + i, units, bytes, sizeof bytes, nullptr,
                                  nullptr);
      if (k <= 0) {
        bytes[0] = '?';
        k = 1;
      }
      if (out + static_cast<size_t>(k) > cap) break;
      std::memcpy(buffer + out, bytes, static_cast<size_t>(k));
      out += static_cast<size_t>(k);
      i += static_cast<size_t>(units);
    }
    buffer[out] = 0;
    return static_cast<int>(out);
  });
}

VXP_API HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  (void)language;
  return Guarded<HRSRC>(nullptr, [&]() -> HRSRC {
    DWORD err = ERROR_SUCCESS;
    std::shared_ptr<const ResourceTable> t = ModuleResources(module, err);
    const ResourceEntry* e = t ? FindEntry(*t, type, name, err) : nullptr;
    if (!e) {
      SetLastError(err);
      return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(e));
  });
}

VXP_API HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  return FindResourceExW(module, type, name, 0);
}

VXP_API HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  return Guarded<HGLOBAL>(nullptr, [&]() -> HGLOBAL {
    DWORD err = ERROR_SUCCESS;
    std::shared_ptr<const ResourceTable> t = ModuleResources(module, err);
    const ResourceEntry* e = t ? EntryOf(*t, resource) : nullptr;
    if (!e) {
      SetLastError(t ? ERROR_RESOURCE_DATA_NOT_FOUND : err);
      return nullptr;
    }
    // Lives as long as the module: the table stays with it until FreeLibrary.
    return e->data.empty() ? g_empty_resource : const_cast<BYTE*>(e->data.data());
  });
}

VXP_API LPVOID LockResource(HGLOBAL resource_data) { return resource_data; }

VXP_API DWORD SizeofResource(HMODULE module, HRSRC resource) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    DWORD err = ERROR_SUCCESS;
    std::shared_ptr<const ResourceTable> t = ModuleResources(module, err);
    const ResourceEntry* e = t ? EntryOf(*t, resource) : nullptr;
    if (!e) {
      SetLastError(t ? ERROR_RESOURCE_DATA_NOT_FOUND : err);
      return 0;
    }
    return static_cast<DWORD>(e->data.size());
  });
}

VXP_API BOOL FreeResource(HGLOBAL resource_data) {
  (void)resource_data;
  return FALSE;
}

VXP_API DWORD VxpCheckResourceFile(LPCWSTR file_name, DWORD* bad_line) {
  if (bad_line) *bad_line = 0;
  if (!file_name) return ERROR_INVALID_PARAMETER;
  return Guarded<DWORD>(ERROR_NOT_ENOUGH_MEMORY, [&]() -> DWORD {
    std::string linux_path;
    if (DWORD err = PathMap(file_name, linux_path)) return err;
    std::shared_ptr<const ResourceTable> t;
    size_t line = 0;
    DWORD err = ResourceRead(linux_path, t, line);
    if (bad_line) *bad_line = static_cast<DWORD>(line);
    return err;
  });
}
