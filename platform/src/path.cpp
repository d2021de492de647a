// Windows paths on the stand-in machine: canonical form, and the mapping to Linux paths under
// the machine root. Never maps a path outside the root: '..' above a drive or share and Linux
// absolute paths are refused, whatever the caller passes.
#include <dirent.h>

#include <cctype>
#include <mutex>
#include <vector>

#include "internal.h"

namespace vxp {
namespace {

std::mutex g_cwd_lock;  // guards g_cwd
std::u16string g_cwd = u"C:\\";

bool BadNameChar(char16_t c) {
  return c < 32 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' ||
         c == u'*';
}

// Splits on '\' and resolves '.' and '..' onto parts; false when '..' would climb above base.
DWORD AddComponents(std::u16string_view rest, std::vector<std::u16string>& parts, size_t floor) {
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = rest.find(u'\\', i);
    if (j == std::u16string_view::npos) j = rest.size();
    std::u16string c(rest.substr(i, j - i));
    i = j + 1;
    if (c.empty() || c == u".") continue;
    if (c == u"..") {
      if (parts.size() <= floor) return ERROR_BAD_PATHNAME;
      parts.pop_back();
      continue;
    }
    // Win32 drops trailing dots and blanks of a name.
    while (!c.empty() && (c.back() == u'.' || c.back() == u' ')) c.pop_back();
    if (c.empty()) continue;
    for (char16_t ch : c)
      if (BadNameChar(ch)) return ERROR_INVALID_NAME;
    parts.push_back(std::move(c));
  }
  return ERROR_SUCCESS;
}

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

DWORD PathCanonical(std::u16string_view win, std::u16string& full) {
  if (win.empty()) return ERROR_PATH_NOT_FOUND;
  if (win.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  // A Linux absolute path is never a Windows one; refusing it keeps callers inside the root.
  if (win[0] == u'/') return ERROR_BAD_PATHNAME;
  std::u16string p(win);
  for (auto& c : p)
    if (c == u'/') c = u'\\';

  std::vector<std::u16string> parts;  // [0] is "C:" or "\\server\share"
  std::u16string_view rest;
  if (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\') {
    if (p.size() >= 4 && (p[2] == u'?' || p[2] == u'.') && p[3] == u'\\')
      return ERROR_INVALID_NAME;  // device and literal namespaces are not offered
    size_t s = p.find(u'\\', 2);
    if (s == std::u16string::npos || s == 2) return ERROR_BAD_PATHNAME;
    size_t e = p.find(u'\\', s + 1);
    if (e == std::u16string::npos) e = p.size();
    std::u16string server = p.substr(2, s - 2), share = p.substr(s + 1, e - s - 1);
    if (share.empty()) return ERROR_BAD_PATHNAME;
    for (char16_t ch : server + share)
      if (BadNameChar(ch)) return ERROR_INVALID_NAME;
    parts.push_back(u"\\\\" + server + u"\\" + share);
    rest = std::u16string_view(p).substr(e);
  } else if (p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == u':') {
    parts.push_back(std::u16string(1, WUpper(p[0])) + u":");
    bool absolute = p.size() > 2 && p[2] == u'\\';
    if (!absolute) {
      // Drive-relative: against the current directory when it is on that drive.
      std::u16string cwd = CurrentDirectory();
      if (cwd.size() >= 2 && WUpper(cwd[0]) == parts[0][0]) {
        DWORD err = AddComponents(std::u16string_view(cwd).substr(2), parts, 1);
        if (err != ERROR_SUCCESS) return err;
      }
    }
    rest = std::u16string_view(p).substr(2);
  } else {
    std::u16string cwd = CurrentDirectory();
    std::u16string joined = p[0] == u'\\' ? cwd.substr(0, 2) + p : cwd + u"\\" + p;
    if (joined.size() >= 2 * MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
    return PathCanonical(joined, full);
  }
  DWORD err = AddComponents(rest, parts, 1);
  if (err != ERROR_SUCCESS) return err;
  full = parts[0];
  if (parts.size() == 1) full += u"\\";
  for (size_t i = 1; i < parts.size(); ++i) full += u"\\" + parts[i];
  if (full.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  return ERROR_SUCCESS;
}

DWORD PathMap(std::u16string_view win, std::string& linux_path) {
  std::u16string full;
  DWORD err = PathCanonical(win, full);
  if (err != ERROR_SUCCESS) return err;
  std::string root = MachineRoot();
  if (root.empty()) return ERROR_NOT_READY;

  std::string out = root;
  std::u16string_view rest;
  if (full[0] == u'\\') {
    size_t s = full.find(u'\\', 2);
    size_t e = full.find(u'\\', s + 1);
    if (e == std::u16string::npos) e = full.size();
    std::u16string server = full.substr(2, s - 2), share = full.substr(s + 1, e - s - 1);
    for (auto& c : server) c = static_cast<char16_t>(c < 128 ? std::tolower(c) : c);
    for (auto& c : share) c = static_cast<char16_t>(c < 128 ? std::tolower(c) : c);
    out += "/unc/" + Utf16ToUtf8(server) + "/" + Utf16ToUtf8(share);
    rest = std::u16string_view(full).substr(e);
  } else {
    out += "/drive/";
    out.push_back(static_cast<char>(std::tolower(static_cast<char>(full[0]))));
    rest = std::u16string_view(full).substr(2);
  }
  bool matching = true;  // once a component is missing, the rest keep the case given
  size_t i = 0;
  while (i < rest.size()) {
    if (rest[i] == u'\\') {
      ++i;
      continue;
    }
    size_t j = rest.find(u'\\', i);
    if (j == std::u16string_view::npos) j = rest.size();
    std::u16string_view comp = rest.substr(i, j - i);
    i = j;
    std::string name = Utf16ToUtf8(comp);
    if (matching) {
      bool found = false;
      if (DIR* d = opendir(out.c_str())) {
        while (dirent* ent = readdir(d)) {
          if (name == ent->d_name) {
            found = true;
            break;
          }
          if (WEqualNoCase(Utf8ToUtf16(ent->d_name), comp)) {
            name = ent->d_name;
            found = true;
            break;
          }
        }
        closedir(d);
      }
      matching = found;
    }
    out += "/" + name;
  }
  linux_path = std::move(out);
  return ERROR_SUCCESS;
}

std::u16string PathUnmap(const std::string& linux_path) {
  std::string root = MachineRoot();
  std::string drive = root + "/drive/";
  if (root.empty() || linux_path.compare(0, drive.size(), drive) != 0 ||
      linux_path.size() < drive.size() + 1)
    return u"";
  std::u16string out;
  out.push_back(WUpper(static_cast<char16_t>(linux_path[drive.size()])));
  out += u":";
  std::u16string rest = Utf8ToUtf16(linux_path.substr(drive.size() + 1));
  for (auto& c : rest)
    if (c == u'/') c = u'\\';
  if (rest.empty()) rest = u"\\";
  return out + rest;
}

std::u16string CurrentDirectory() {
  std::lock_guard<std::mutex> g(g_cwd_lock);
  return g_cwd;
}

void SetCurrentDirectoryPath(const std::u16string& full) {
  std::lock_guard<std::mutex> g(g_cwd_lock);
  g_cwd = full;
}

}  // namespace vxp
