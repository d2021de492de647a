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

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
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
struct LazyRest;
struct ResourceTable {
  std::vector<ResourceEntry> entries;  // never resized after reading: HRSRC points in here
  // Set on a table of strings only (a data-file load): what the rest is read from when
  // another kind of resource is first asked for.
  std::shared_ptr<LazyRest> rest;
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

constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// HexDigit of every byte value.
constexpr auto kHexValue = [] {
  std::array<int8_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = static_cast<int8_t>(HexDigit(static_cast<char>(b)));
  return t;
}();

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no NUL.
bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // Eight ASCII bytes without a NUL at a time: a module is nearly all ASCII.
    while (i + 8 <= s.size()) {
      uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      const uint64_t high = 0x8080808080808080ull;
      const bool has_zero = ((w - 0x0101010101010101ull) & ~w & high) != 0;
      if ((w & high) != 0 || has_zero) break;
      i += 8;
    }
    if (i >= s.size()) break;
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

// A type and name as one key: a number as its value, a name after a zero.
std::u16string EntryKey(const ResName& type, const ResName& name) {
  std::u16string key;
  for (const ResName* n : {&type, &name}) {
    key.push_back(static_cast<char16_t>(n->id));
    if (n->id == 0) key += n->name;
    key.push_back(u'\xFFFF');  // never in a name: names are letters, digits and '_'
  }
  return key;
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
    // A picture's hex is one token of a megabyte: its end is searched for, not stepped to.
    const char* from = s.data() + at;
    const size_t n = s.size() - at;
    const void* space = std::memchr(from, ' ', n);
    const void* tab = std::memchr(from, '\t', space ? static_cast<const char*>(space) - from : n);
    const char* end = tab ? static_cast<const char*>(tab)
                          : space ? static_cast<const char*>(space) : from + n;
    at += static_cast<size_t>(end - from);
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
    if (static_cast<unsigned char>(ch) >= 0x80) {
      pending.push_back(ch);
      continue;
    }
    if (ch != '\\') {
      // A run of plain ASCII goes straight in: the line was validated as UTF-8 before.
      if (!pending.empty()) flush();
      size_t end = c.at;
      while (end < c.s.size()) {
        const auto next = static_cast<unsigned char>(c.s[end]);
        if (next == '"' || next == '\\' || next >= 0x80 || (next < 0x20 && next != '\t')) break;
        ++end;
      }
      out.append(c.s.begin() + static_cast<std::ptrdiff_t>(c.at - 1),
                 c.s.begin() + static_cast<std::ptrdiff_t>(end));
      c.at = end;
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

bool StampOfPath(const std::string& path, FileStamp& stamp) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp = FileStamp(st);
  return true;
}
// The files a parse read, each with the version it read.
using FileStamps = std::vector<std::pair<std::string, FileStamp>>;

// Only a regular file is read; opened non-blocking, so a FIFO in its place is refused at once.
// read_stamps, when given, is told which version of the file was read.
bool ReadWholeFile(const std::string& path, size_t cap, std::vector<BYTE>& out, DWORD& err,
                   FileStamps* read_stamps = nullptr) {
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
  if (read_stamps) read_stamps->emplace_back(path, FileStamp(st));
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
bool ReadDataFile(const std::string& folder, const std::u16string& rel, std::vector<BYTE>& out,
                  FileStamps& read_stamps) {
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
  return ReadWholeFile(path, kMaxDataBytes, out, err, &read_stamps);
}

// ---- DIALOG and MENU blocks, BITMAP / ICON / CURSOR files ----

struct StyleRow {
  const char* name;
  uint32_t value;
};
// Style names a template may use (numbers work too).
const StyleRow kStyles[] = {
    {"WS_OVERLAPPED", 0}, {"WS_POPUP", 0x80000000u}, {"WS_CHILD", 0x40000000u},
    {"WS_MINIMIZE", 0x20000000u}, {"WS_VISIBLE", 0x10000000u}, {"WS_DISABLED", 0x08000000u},
    {"WS_CLIPSIBLINGS", 0x04000000u}, {"WS_CLIPCHILDREN", 0x02000000u},
    {"WS_MAXIMIZE", 0x01000000u}, {"WS_CAPTION", 0x00C00000u}, {"WS_BORDER", 0x00800000u},
    {"WS_DLGFRAME", 0x00400000u}, {"WS_VSCROLL", 0x00200000u}, {"WS_HSCROLL", 0x00100000u},
    {"WS_SYSMENU", 0x00080000u}, {"WS_THICKFRAME", 0x00040000u}, {"WS_GROUP", 0x00020000u},
    {"WS_TABSTOP", 0x00010000u}, {"WS_EX_DLGMODALFRAME", 0x1}, {"WS_EX_NOPARENTNOTIFY", 0x4},
    {"WS_EX_TRANSPARENT", 0x20}, {"WS_EX_CLIENTEDGE", 0x200}, {"WS_EX_CONTEXTHELP", 0x400},
    {"WS_EX_RIGHT", 0x1000}, {"WS_EX_CONTROLPARENT", 0x10000}, {"WS_EX_STATICEDGE", 0x20000},
    {"DS_ABSALIGN", 0x1}, {"DS_SYSMODAL", 0x2}, {"DS_3DLOOK", 0x4}, {"DS_FIXEDSYS", 0x8},
    {"DS_NOFAILCREATE", 0x10}, {"DS_SETFONT", 0x40}, {"DS_MODALFRAME", 0x80},
    {"DS_NOIDLEMSG", 0x100}, {"DS_SETFOREGROUND", 0x200}, {"DS_CONTROL", 0x400},
    {"DS_CENTER", 0x800}, {"DS_CENTERMOUSE", 0x1000}, {"DS_CONTEXTHELP", 0x2000},
    {"DS_SHELLFONT", 0x48},
    {"BS_PUSHBUTTON", 0}, {"BS_DEFPUSHBUTTON", 1}, {"BS_CHECKBOX", 2}, {"BS_AUTOCHECKBOX", 3},
    {"BS_RADIOBUTTON", 4}, {"BS_3STATE", 5}, {"BS_AUTO3STATE", 6}, {"BS_GROUPBOX", 7},
    {"BS_AUTORADIOBUTTON", 9}, {"BS_OWNERDRAW", 0xB}, {"BS_LEFTTEXT", 0x20},
    {"BS_ICON", 0x40}, {"BS_BITMAP", 0x80}, {"BS_PUSHLIKE", 0x1000}, {"BS_MULTILINE", 0x2000},
    {"BS_NOTIFY", 0x4000}, {"BS_FLAT", 0x8000},
    {"ES_LEFT", 0}, {"ES_CENTER", 1}, {"ES_RIGHT", 2}, {"ES_MULTILINE", 4}, {"ES_UPPERCASE", 8},
    {"ES_LOWERCASE", 0x10}, {"ES_PASSWORD", 0x20}, {"ES_AUTOVSCROLL", 0x40},
    {"ES_AUTOHSCROLL", 0x80}, {"ES_NOHIDESEL", 0x100}, {"ES_READONLY", 0x800},
    {"ES_WANTRETURN", 0x1000}, {"ES_NUMBER", 0x2000},
    {"SS_LEFT", 0}, {"SS_CENTER", 1}, {"SS_RIGHT", 2}, {"SS_ICON", 3}, {"SS_BLACKRECT", 4},
    {"SS_GRAYRECT", 5}, {"SS_WHITERECT", 6}, {"SS_BLACKFRAME", 7}, {"SS_SIMPLE", 0xB},
    {"SS_LEFTNOWORDWRAP", 0xC}, {"SS_OWNERDRAW", 0xD}, {"SS_BITMAP", 0xE},
    {"SS_ETCHEDHORZ", 0x10}, {"SS_ETCHEDVERT", 0x11}, {"SS_ETCHEDFRAME", 0x12},
    {"SS_NOPREFIX", 0x80}, {"SS_NOTIFY", 0x100}, {"SS_CENTERIMAGE", 0x200},
    {"SS_SUNKEN", 0x1000},
    {"LBS_NOTIFY", 0x1}, {"LBS_SORT", 0x2}, {"LBS_NOREDRAW", 0x4}, {"LBS_MULTIPLESEL", 0x8},
    {"LBS_OWNERDRAWFIXED", 0x10}, {"LBS_OWNERDRAWVARIABLE", 0x20}, {"LBS_HASSTRINGS", 0x40},
    {"LBS_USETABSTOPS", 0x80}, {"LBS_NOINTEGRALHEIGHT", 0x100}, {"LBS_EXTENDEDSEL", 0x800},
    {"LBS_DISABLENOSCROLL", 0x1000}, {"LBS_NOSEL", 0x4000},
    {"CBS_SIMPLE", 0x1}, {"CBS_DROPDOWN", 0x2}, {"CBS_DROPDOWNLIST", 0x3},
    {"CBS_OWNERDRAWFIXED", 0x10}, {"CBS_OWNERDRAWVARIABLE", 0x20}, {"CBS_AUTOHSCROLL", 0x40},
    {"CBS_SORT", 0x100}, {"CBS_HASSTRINGS", 0x200}, {"CBS_NOINTEGRALHEIGHT", 0x400},
    {"SBS_HORZ", 0}, {"SBS_VERT", 1},
    {"TBS_HORZ", 0}, {"TBS_AUTOTICKS", 1}, {"TBS_VERT", 2}, {"TBS_TOP", 4}, {"TBS_BOTH", 8},
    {"TBS_NOTICKS", 0x10},
    {"UDS_WRAP", 0x1}, {"UDS_SETBUDDYINT", 0x2}, {"UDS_ALIGNRIGHT", 0x4}, {"UDS_ALIGNLEFT", 0x8},
    {"UDS_AUTOBUDDY", 0x10}, {"UDS_ARROWKEYS", 0x20}, {"UDS_HORZ", 0x40},
    {"UDS_NOTHOUSANDS", 0x80},
    {"TVS_HASBUTTONS", 0x1}, {"TVS_HASLINES", 0x2}, {"TVS_LINESATROOT", 0x4},
    {"TVS_SHOWSELALWAYS", 0x20}, {"TVS_CHECKBOXES", 0x100},
    {"LVS_ICON", 0}, {"LVS_REPORT", 1}, {"LVS_SMALLICON", 2}, {"LVS_LIST", 3},
    {"LVS_SINGLESEL", 4}, {"LVS_SHOWSELALWAYS", 8}, {"LVS_OWNERDRAWFIXED", 0x400},
    {"LVS_NOCOLUMNHEADER", 0x4000},
    {"TCS_TABS", 0}, {"TCS_MULTILINE", 0x200}, {"TCS_FIXEDWIDTH", 0x400},
};

struct ClassRow {
  const char* name;
  WORD ordinal;       // 0: stored by name
  const char16_t* full;
};
const ClassRow kClasses[] = {
    {"BUTTON", 0x80, nullptr},   {"EDIT", 0x81, nullptr},      {"STATIC", 0x82, nullptr},
    {"LISTBOX", 0x83, nullptr},  {"SCROLLBAR", 0x84, nullptr}, {"COMBOBOX", 0x85, nullptr},
    {"TRACKBAR", 0, u"msctls_trackbar32"}, {"UPDOWN", 0, u"msctls_updown32"},
    {"TAB", 0, u"SysTabControl32"},        {"TREEVIEW", 0, u"SysTreeView32"},
    {"LISTVIEW", 0, u"SysListView32"},
};

// The value of a style name, without case. A module names a style some five thousand times, so
// the names are found through an index made once.
bool StyleValue(std::string_view name, uint32_t& value) {
  static const auto* const index = [] {
    auto* m = new std::unordered_map<std::string, uint32_t>;
    for (const auto& row : kStyles) {
      std::string upper(row.name);
      for (char& ch : upper) ch = AsciiUpper(ch);
      m->emplace(std::move(upper), row.value);  // the first row of a name wins, as before
    }
    return m;
  }();
  char upper[64];
  if (name.size() > sizeof upper) return false;
  for (size_t i = 0; i < name.size(); ++i) upper[i] = AsciiUpper(name[i]);
  auto it = index->find(std::string(upper, name.size()));
  if (it == index->end()) return false;
  value = it->second;
  return true;
}

// "WS_CHILD | WS_VISIBLE | 0x10 | NOT WS_TABSTOP": names and numbers joined by '|'.
bool ParseStyle(std::string_view t, uint32_t& out, uint32_t start = 0) {
  out = start;
  size_t i = 0;
  bool any = false;
  while (i <= t.size()) {
    size_t j = t.find('|', i);
    if (j == std::string_view::npos) j = t.size();
    std::string_view part = t.substr(i, j - i);
    while (!part.empty() && IsBlank(part.front())) part.remove_prefix(1);
    while (!part.empty() && IsBlank(part.back())) part.remove_suffix(1);
    bool negate = false;
    if (part.size() > 4 && EqNoCase(part.substr(0, 3), "NOT") && IsBlank(part[3])) {
      negate = true;
      part.remove_prefix(4);
      while (!part.empty() && IsBlank(part.front())) part.remove_prefix(1);
    }
    if (part.empty()) return false;
    uint32_t v = 0;
    bool found = ParseNumber(part, 0xFFFFFFFFu, v);
    if (!found) found = StyleValue(part, v);
    if (!found) return false;
    if (negate)
      out &= ~v;
    else
      out |= v;
    any = true;
    i = j + 1;
  }
  return any;
}

// The rest of a line as one style expression (it may hold blanks).
std::string_view Rest(Cursor& c) {
  c.SkipBlanks();
  std::string_view r = c.s.substr(c.at);
  c.at = c.s.size();
  return r;
}

bool ParseShort(std::string_view t, int16_t& out) {
  bool neg = !t.empty() && t[0] == '-';
  if (neg) t.remove_prefix(1);
  uint32_t v = 0;
  if (!ParseNumber(t, 0x7FFF, v)) return false;
  out = static_cast<int16_t>(neg ? -static_cast<int32_t>(v) : static_cast<int32_t>(v));
  return true;
}

void PutW(std::vector<BYTE>& b, uint32_t v) {
  b.push_back(static_cast<BYTE>(v & 0xFF));
  b.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
}
void PutD(std::vector<BYTE>& b, uint32_t v) {
  PutW(b, v & 0xFFFF);
  PutW(b, v >> 16);
}
void PutS(std::vector<BYTE>& b, const std::u16string& s) {
  for (char16_t ch : s) PutW(b, ch);
  PutW(b, 0);
}

struct DialogItemText {
  std::u16string text;
  WORD ordinal = 0;  // "#123": an icon or bitmap id
};

struct DialogControl {
  DialogItemText text;
  WORD id = 0;
  WORD classOrdinal = 0;
  std::u16string className;
  uint32_t style = 0, ex = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogBlock {
  ResName name;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t style = 0x80000000u | 0x00C00000u | 0x00080000u;  // WS_POPUP | WS_CAPTION | WS_SYSMENU
  uint32_t ex = 0;
  std::u16string caption, className, face;
  ResName menu;
  bool hasMenu = false;
  WORD points = 0;
  bool hasFont = false;
  std::vector<DialogControl> controls;

  std::vector<BYTE> Build() const {
    std::vector<BYTE> b;
    uint32_t st = style | (hasFont ? 0x40u : 0u);  // DS_SETFONT
    PutD(b, st);
    PutD(b, ex);
    PutW(b, static_cast<uint32_t>(controls.size()));
    PutW(b, static_cast<uint16_t>(x));
    PutW(b, static_cast<uint16_t>(y));
    PutW(b, static_cast<uint16_t>(cx));
    PutW(b, static_cast<uint16_t>(cy));
    if (!hasMenu) {
      PutW(b, 0);
    } else if (menu.id) {
      PutW(b, 0xFFFF);
      PutW(b, menu.id);
    } else {
      PutS(b, menu.name);
    }
    if (className.empty())
      PutW(b, 0);
    else
      PutS(b, className);
    PutS(b, caption);
    if (st & 0x40u) {
      PutW(b, points);
      PutS(b, face);
    }
    for (const DialogControl& c : controls) {
      while (b.size() % 4) b.push_back(0);
      PutD(b, c.style);
      PutD(b, c.ex);
      PutW(b, static_cast<uint16_t>(c.x));
      PutW(b, static_cast<uint16_t>(c.y));
      PutW(b, static_cast<uint16_t>(c.cx));
      PutW(b, static_cast<uint16_t>(c.cy));
      PutW(b, c.id);
      if (c.classOrdinal) {
        PutW(b, 0xFFFF);
        PutW(b, c.classOrdinal);
      } else {
        PutS(b, c.className);
      }
      if (c.text.ordinal) {
        PutW(b, 0xFFFF);
        PutW(b, c.text.ordinal);
      } else {
        PutS(b, c.text.text);
      }
      PutW(b, 0);  // no creation data
    }
    return b;
  }
};

struct MenuNode {
  std::u16string text;
  WORD id = 0;
  WORD flags = 0;
  bool popup = false;
  std::vector<MenuNode> items;
};

void BuildMenu(const std::vector<MenuNode>& items, std::vector<BYTE>& b) {
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuNode& n = items[i];
    WORD flags = static_cast<WORD>(n.flags | (n.popup ? 0x10 : 0) | (i + 1 == items.size() ? 0x80 : 0));
    PutW(b, flags);
    if (!n.popup) PutW(b, n.id);
    PutS(b, n.text);
    if (n.popup) BuildMenu(n.items, b);
  }
}

bool MenuFlags(Cursor& c, WORD& flags) {
  while (!c.AtEnd()) {
    std::string_view t = c.Token();
    if (EqNoCase(t, "GRAYED"))
      flags |= 0x1;
    else if (EqNoCase(t, "INACTIVE") || EqNoCase(t, "DISABLED"))
      flags |= 0x2;
    else if (EqNoCase(t, "CHECKED"))
      flags |= 0x8;
    else if (EqNoCase(t, "MENUBARBREAK"))
      flags |= 0x20;
    else if (EqNoCase(t, "MENUBREAK"))
      flags |= 0x40;
    else
      return false;
  }
  return true;
}

struct Parser {
  std::string folder;
  bool strings_only = false;  // a data-file load: the strings now, the rest when asked for
  FileStamps read;  // the data files read, for the parse cache
  std::map<uint32_t, std::u16string> strings;
  ResourceTable table;
  std::unordered_set<std::u16string> keys;  // the entries' types and names, for duplicates
  size_t total = 0;
  std::unique_ptr<DialogBlock> dialog;  // a DIALOG block being read
  std::unique_ptr<ResName> menuName;    // a MENU block being read
  std::vector<MenuNode> menuStack;      // the open levels: the menu, then its open popups
  bool skimDialog = false;              // strings only: inside a DIALOG block
  size_t skimMenuDepth = 0;             // strings only: open MENU and POPUP levels

  bool InBlock() const { return dialog || menuName || skimDialog || skimMenuDepth; }

  bool AddEntry(ResourceEntry e) {
    if (!keys.insert(EntryKey(e.type, e.name)).second) return false;
    total += e.data.size();
    if (total > kMaxTotalBytes) return false;
    table.entries.push_back(std::move(e));
    return true;
  }

  bool DialogLine(Cursor& c, std::string_view kw) {
    DialogBlock& d = *dialog;
    if (EqNoCase(kw, "END")) {
      if (!c.AtEnd()) return false;
      ResourceEntry e;
      e.type.id = 5;
      e.name = d.name;
      e.data = d.Build();
      dialog.reset();
      return AddEntry(std::move(e));
    }
    if (EqNoCase(kw, "STYLE")) return ParseStyle(Rest(c), d.style);
    if (EqNoCase(kw, "EXSTYLE")) return ParseStyle(Rest(c), d.ex);
    if (EqNoCase(kw, "CAPTION")) return ParseQuoted(c, d.caption) && c.AtEnd();
    if (EqNoCase(kw, "CLASS")) return ParseQuoted(c, d.className) && c.AtEnd() && !d.className.empty();
    if (EqNoCase(kw, "MENU")) {
      d.hasMenu = true;
      return ParseResName(c.Token(), false, d.menu) && c.AtEnd();
    }
    if (EqNoCase(kw, "FONT")) {
      uint32_t pt = 0;
      d.hasFont = true;
      return ParseNumber(c.Token(), 0x7FFF, pt) && (d.points = static_cast<WORD>(pt), true) &&
             ParseQuoted(c, d.face) && c.AtEnd();
    }
    if (EqNoCase(kw, "CONTROL")) {
      DialogControl ctl;
      c.SkipBlanks();
      if (c.at < c.s.size() && c.s[c.at] == '#') {
        uint32_t ord = 0;
        if (!ParseNumber(c.Token().substr(1), 0xFFFF, ord) || ord == 0) return false;
        ctl.text.ordinal = static_cast<WORD>(ord);
      } else if (!ParseQuoted(c, ctl.text.text)) {
        return false;
      }
      uint32_t id = 0;
      if (!ParseNumber(c.Token(), 0xFFFF, id)) return false;
      ctl.id = static_cast<WORD>(id);
      c.SkipBlanks();
      if (c.at < c.s.size() && c.s[c.at] == '"') {
        if (!ParseQuoted(c, ctl.className) || ctl.className.empty()) return false;
      } else {
        std::string_view cls = c.Token();
        bool known = false;
        for (const auto& row : kClasses)
          if (EqNoCase(cls, row.name)) {
            known = true;
            ctl.classOrdinal = row.ordinal;
            if (row.full) ctl.className = row.full;
          }
        if (!known) return false;
      }
      // The style may hold blanks ("NOT WS_TABSTOP"), so it ends at the first number field:
      // the four coordinates and an optional extended style follow it.
      c.SkipBlanks();
      std::string_view rest = c.s.substr(c.at);
      std::vector<std::string_view> words;
      for (size_t i = 0; i < rest.size();) {
        while (i < rest.size() && IsBlank(rest[i])) ++i;
        size_t j = i;
        while (j < rest.size() && !IsBlank(rest[j])) ++j;
        if (j > i) words.push_back(rest.substr(i, j - i));
        i = j;
      }
      auto numeric = [](std::string_view w) {
        return !w.empty() && ((w[0] >= '0' && w[0] <= '9') || w[0] == '-');
      };
      // Coordinates: the first run of four numbers that are not part of a '|' expression.
      size_t at = words.size();
      for (size_t i = 1; i + 4 <= words.size(); ++i) {
        bool four = true;
        for (size_t k = 0; k < 4; ++k) four = four && numeric(words[i + k]);
        bool joined = words[i - 1].back() == '|' || words[i][0] == '|';
        if (four && !joined) {
          at = i;
          break;
        }
      }
      if (at == words.size() || words.size() > at + 5) return false;
      std::string_view style_text(words[0].data(),
                                  static_cast<size_t>(words[at - 1].data() + words[at - 1].size() -
                                                      words[0].data()));
      if (!ParseStyle(style_text, ctl.style, 0x50000000u)) return false;  // WS_CHILD | WS_VISIBLE
      if (!ParseShort(words[at], ctl.x) || !ParseShort(words[at + 1], ctl.y) ||
          !ParseShort(words[at + 2], ctl.cx) || !ParseShort(words[at + 3], ctl.cy))
        return false;
      if (words.size() == at + 5 && !ParseStyle(words[at + 4], ctl.ex)) return false;
      if (d.controls.size() >= 4096) return false;
      d.controls.push_back(std::move(ctl));
      return true;
    }
    return false;
  }

  bool MenuLine(Cursor& c, std::string_view kw) {
    if (EqNoCase(kw, "END")) {
      if (!c.AtEnd()) return false;
      MenuNode done = std::move(menuStack.back());
      menuStack.pop_back();
      if (!menuStack.empty()) {
        menuStack.back().items.push_back(std::move(done));
        return true;
      }
      ResourceEntry e;
      e.type.id = 4;
      e.name = *menuName;
      menuName.reset();
      PutW(e.data, 0);  // version
      PutW(e.data, 0);  // header size
      BuildMenu(done.items, e.data);
      return AddEntry(std::move(e));
    }
    if (menuStack.size() > 8) return false;
    MenuNode n;
    if (EqNoCase(kw, "POPUP")) {
      n.popup = true;
      if (!ParseQuoted(c, n.text) || !MenuFlags(c, n.flags)) return false;
      menuStack.push_back(std::move(n));
      return true;
    }
    if (EqNoCase(kw, "MENUITEM")) {
      Cursor probe = c;
      if (EqNoCase(probe.Token(), "SEPARATOR")) {
        if (!probe.AtEnd()) return false;
        menuStack.back().items.push_back(n);
        return true;
      }
      uint32_t id = 0;
      if (!ParseQuoted(c, n.text) || !ParseNumber(c.Token(), 0xFFFF, id) || !MenuFlags(c, n.flags))
        return false;
      n.id = static_cast<WORD>(id);
      menuStack.back().items.push_back(std::move(n));
      return true;
    }
    return false;
  }

  // An image file: a bitmap keeps its DIB (the file without its 14-byte header).
  bool FileEntry(Cursor& c, WORD type) {
    ResourceEntry e;
    e.type.id = type;
    std::u16string rel;
    if (!ParseResName(c.Token(), false, e.name) || !ParseQuoted(c, rel) || !c.AtEnd() ||
        !ReadDataFile(folder, rel, e.data, read))
      return false;
    if (type == 2) {
      if (e.data.size() < 14 + 12 || e.data[0] != 'B' || e.data[1] != 'M') return false;
      e.data.erase(e.data.begin(), e.data.begin() + 14);
    }
    return AddEntry(std::move(e));
  }

  bool StringLine(Cursor& c) {
    uint32_t id = 0;
    std::u16string text;
    if (!ParseNumber(c.Token(), 0xFFFF, id) || !ParseQuoted(c, text) || !c.AtEnd()) return false;
    total += text.size() * 2;
    return strings.emplace(id, std::move(text)).second && total <= kMaxTotalBytes;
  }

  // Strings only: every STRING line is read as a full read would; the other lines are
  // stepped over, keeping only where blocks open and close, so a STRING line inside a block
  // or a block left open still fails the file.
  bool SkimLine(Cursor& c, std::string_view kw) {
    if (EqNoCase(kw, "STRING")) return !InBlock() && StringLine(c);
    if (skimDialog) {
      if (EqNoCase(kw, "END")) skimDialog = false;
      return true;
    }
    if (skimMenuDepth) {
      if (EqNoCase(kw, "END"))
        --skimMenuDepth;
      else if (EqNoCase(kw, "POPUP"))
        ++skimMenuDepth;
      return true;
    }
    if (EqNoCase(kw, "DIALOG")) {
      skimDialog = true;
      return true;
    }
    if (EqNoCase(kw, "MENU")) {
      skimMenuDepth = 1;
      return true;
    }
    return EqNoCase(kw, "RCDATA") || EqNoCase(kw, "BITMAP") || EqNoCase(kw, "ICON") ||
           EqNoCase(kw, "CURSOR");
  }

  // One entry line; false when it cannot be read.
  bool Line(std::string_view line) {
    Cursor c{line};
    if (strings_only) {
      // A stepped-over line is validated when the rest is read.
      std::string_view kw = c.Token();
      return (!EqNoCase(kw, "STRING") || ValidUtf8(line)) && SkimLine(c, kw);
    }
    if (!ValidUtf8(line)) return false;
    std::string_view kw = c.Token();
    if (dialog) return DialogLine(c, kw);
    if (menuName) return MenuLine(c, kw);
    if (EqNoCase(kw, "DIALOG")) {
      auto d = std::make_unique<DialogBlock>();
      if (!ParseResName(c.Token(), false, d->name) || !ParseShort(c.Token(), d->x) ||
          !ParseShort(c.Token(), d->y) || !ParseShort(c.Token(), d->cx) ||
          !ParseShort(c.Token(), d->cy) || !c.AtEnd())
        return false;
      dialog = std::move(d);
      return true;
    }
    if (EqNoCase(kw, "MENU")) {
      auto n = std::make_unique<ResName>();
      if (!ParseResName(c.Token(), false, *n) || !c.AtEnd()) return false;
      menuName = std::move(n);
      menuStack.assign(1, MenuNode{});
      return true;
    }
    if (EqNoCase(kw, "BITMAP")) return FileEntry(c, 2);
    if (EqNoCase(kw, "ICON")) return FileEntry(c, 3);
    if (EqNoCase(kw, "CURSOR")) return FileEntry(c, 1);
    if (EqNoCase(kw, "STRING")) return StringLine(c);
    if (EqNoCase(kw, "RCDATA")) {
      ResourceEntry e;
      if (!ParseResName(c.Token(), true, e.type) || !ParseResName(c.Token(), false, e.name))
        return false;
      if (e.type.id == kRtString) return false;  // the string table comes from STRING lines
      if (!keys.insert(EntryKey(e.type, e.name)).second) return false;
      c.SkipBlanks();
      if (c.at < c.s.size() && c.s[c.at] == '"') {
        std::u16string rel;
        if (!ParseQuoted(c, rel) || !c.AtEnd() || !ReadDataFile(folder, rel, e.data, read))
          return false;
      } else {
        if (c.AtEnd()) return false;
        // Pictures are most of a module's text: each byte pair is decoded through a table
        // into room made once for the line.
        e.data.reserve((c.s.size() - c.at) / 2);
        while (!c.AtEnd()) {
          std::string_view t = c.Token();
          if (t.size() % 2) return false;
          const size_t at = e.data.size();
          e.data.resize(at + t.size() / 2);
          BYTE* out = e.data.data() + at;
          for (size_t k = 0; k < t.size(); k += 2) {
            const int hi = kHexValue[static_cast<unsigned char>(t[k])];
            const int lo = kHexValue[static_cast<unsigned char>(t[k + 1])];
            if ((hi | lo) < 0) return false;
            *out++ = static_cast<BYTE>(hi * 16 + lo);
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

// Parsed files by path. A string lookup loads and frees a resource module each time, so a
// process would otherwise parse one file many times over; a file that changed since, or any
// data file it names, is parsed again.
struct ParsedFile {
  FileStamps files;  // the file itself first, then its data files
  std::shared_ptr<const ResourceTable> table;
};
constexpr size_t kMaxParsedFiles = 16;
constexpr size_t kMaxParsedBytes = 16u << 20;  // a larger module is parsed at each load
std::mutex g_parsed_lock;
std::map<std::string, ParsedFile>& Parsed() {
  static auto* parsed = new std::map<std::string, ParsedFile>;  // outlives every module
  return *parsed;
}

bool Settled(const FileStamps& files) {
  for (const auto& [path, stamp] : files)
    if (!stamp.settled()) return false;
  return true;
}

bool StillCurrent(const FileStamps& files) {
  for (const auto& [path, stamp] : files) {
    FileStamp now;
    if (!StampOfPath(path, now) || !(now == stamp)) return false;
  }
  return true;
}

}  // namespace

bool ResourceFileLooksLike(const char* head, size_t n) {
  std::string_view h(head, n);
  if (h.size() >= 3 && h.substr(0, 3) == "\xEF\xBB\xBF") h.remove_prefix(3);
  if (h.size() < 6 || h.substr(0, 6) != "VXPRES") return false;
  return h.size() == 6 || IsBlank(h[6]) || h[6] == '\r' || h[6] == '\n';
}

namespace {

// Parses a resource file's text after its first bytes were found to be one.
DWORD ParseText(std::string_view text, Parser& parser, size_t& bad_line) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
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
    if (!parser.Line(line)) {
      bad_line = line_no;
      return ERROR_BAD_FORMAT;
    }
  }
  if (parser.InBlock()) {
    bad_line = line_no;  // a DIALOG or MENU block without its END
    return ERROR_BAD_FORMAT;
  }
  parser.BuildStringBlocks();
  return ERROR_SUCCESS;
}

std::string FolderOf(const std::string& linux_path) {
  size_t slash = linux_path.rfind('/');
  return slash == std::string::npos ? "." : linux_path.substr(0, slash);
}

}  // namespace

// The rest of a table of strings only: read from the bytes the strings came from, so both
// halves are of one version of the file, once, by whichever thread asks first.
struct LazyRest {
  std::vector<BYTE> bytes;  // freed once the rest is read
  std::string folder;
  std::once_flag once;
  std::shared_ptr<const ResourceTable> whole;
  DWORD err = ERROR_SUCCESS;
};

namespace {

// The table with every resource: the table itself, or the whole read of a table of strings
// only (null with err when that read fails).
const ResourceTable* Whole(const ResourceTable& t, DWORD& err) {
  if (!t.rest) return &t;
  LazyRest& r = *t.rest;
  std::call_once(r.once, [&r] {
    auto parser = std::make_unique<Parser>();
    parser->folder = r.folder;
    size_t line = 0;
    std::string_view text(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
    r.err = ParseText(text, *parser, line);
    if (r.err == ERROR_SUCCESS)
      r.whole = std::make_shared<const ResourceTable>(std::move(parser->table));
    std::vector<BYTE>().swap(r.bytes);
  });
  if (!r.whole) err = r.err;
  return r.whole.get();
}

// The entry an HRSRC names, in the table or in its whole read.
const ResourceEntry* EntryOfAny(const ResourceTable& t, HRSRC r) {
  if (const ResourceEntry* e = EntryOf(t, r)) return e;
  DWORD err = ERROR_SUCCESS;
  const ResourceTable* whole = t.rest ? Whole(t, err) : nullptr;
  return whole ? EntryOf(*whole, r) : nullptr;
}

}  // namespace

DWORD ResourceRead(const std::string& linux_path, std::shared_ptr<const ResourceTable>& table,
                   size_t& bad_line, bool strings_only) {
  bad_line = 0;
  {
    // A whole table kept serves a read of strings only as well.
    std::lock_guard<std::mutex> hold(g_parsed_lock);
    auto it = Parsed().find(linux_path);
    if (it != Parsed().end()) {
      if (StillCurrent(it->second.files)) {
        table = it->second.table;
        return ERROR_SUCCESS;
      }
      Parsed().erase(it);
    }
  }
  std::vector<BYTE> bytes;
  DWORD err = 0;
  FileStamps files;
  if (!ReadWholeFile(linux_path, kMaxFileBytes, bytes, err, &files)) return err;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!ResourceFileLooksLike(text.data(), text.size())) return ERROR_BAD_EXE_FORMAT;

  auto parser = std::make_unique<Parser>();
  parser->folder = FolderOf(linux_path);
  parser->strings_only = strings_only;
  if (DWORD bad = ParseText(text, *parser, bad_line)) return bad;
  if (strings_only) {
    // Not kept: reading the strings alone costs little, and a kept table of strings only
    // would hand its rest, read later, to loads made after a data file changed.
    auto rest = std::make_shared<LazyRest>();
    rest->bytes = std::move(bytes);
    rest->folder = parser->folder;
    parser->table.rest = std::move(rest);
    table = std::make_shared<const ResourceTable>(std::move(parser->table));
    return ERROR_SUCCESS;
  }
  table = std::make_shared<const ResourceTable>(std::move(parser->table));
  files.insert(files.end(), parser->read.begin(), parser->read.end());
  if (!Settled(files) || bytes.size() + parser->total > kMaxParsedBytes) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> hold(g_parsed_lock);
  if (Parsed().size() >= kMaxParsedFiles) Parsed().clear();
  Parsed()[linux_path] = ParsedFile{std::move(files), table};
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
    const ResourceTable* in = t.get();
    // A table of strings only answers for strings; anything else comes from its whole read.
    ResName tn;
    if (in && in->rest && !(ArgName(type, tn) && tn.id == kRtString)) in = Whole(*in, err);
    const ResourceEntry* e = in ? FindEntry(*in, type, name, err) : nullptr;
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
    const ResourceEntry* e = t ? EntryOfAny(*t, resource) : nullptr;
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
    const ResourceEntry* e = t ? EntryOfAny(*t, resource) : nullptr;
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
