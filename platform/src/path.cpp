// Windows paths on the stand-in machine: canonical form, and the mapping to Linux paths under
// the machine root. Owns the cache of folder listings that finds names without case. Never
// maps a path outside the root: '..' above a drive or share and Linux absolute paths are
// refused, whatever the caller passes. Never answers from a listing that a stat of its
// folder does not show current.
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <cctype>
#include <cerrno>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/src/internal.h"

namespace vxp {
namespace {

std::mutex g_cwd_lock;  // guards g_cwd
std::u16string g_cwd = u"C:\\";

// ---- Folder listings ----
// A component is found without case by listing its folder: the first entry in directory
// order that equals the name exactly or without case wins. Listing costs an open, reads and
// a close per folder, so each listing is kept with the folder's stat and reused while a new
// stat shows the folder unchanged: any name added, removed or renamed in it, by any
// process, moves its mtime and ctime.
//
// A change within the same timestamp granule as the listing would not move the mtime, so a
// listing is kept only when the folder's mtime lies at least one granule before the clock
// read ahead of the stat; until then the folder is read as it always was, up to the first
// match, each time. The granule is not known: an mtime that is no whole number of
// microseconds comes from a file system that keeps 100 ns or finer, anything else may be as
// coarse as FAT's 2 s. File systems stamp times from the coarse real-time clock (or later),
// read here the same way. Kept only by mtime, not ctime: every change stamps both, so an old
// mtime alone proves the next change will show.
struct Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  nlink_t nlink = 0;
  struct timespec mtime {};
  struct timespec ctime {};
  std::vector<std::string> names;                         // in directory order
  std::vector<unsigned char> types;                       // their d_type, same order
  std::unordered_map<std::string, uint32_t> exact;        // Linux name -> position
  std::unordered_map<std::u16string, uint32_t> nocase;    // upper-cased name -> first position
};

struct ListingCache {
  std::mutex lock;  // guards everything below
  std::unordered_map<std::string, std::shared_ptr<const Listing>> folders;  // by Linux path
  size_t names = 0;  // entries held over all folders
};
ListingCache& Listings() {
  static ListingCache* c = new ListingCache;  // outlives every static destructor
  return *c;
}
// Bounds the memory: past these the cache starts again empty.
constexpr size_t kMaxFolders = 512;
constexpr size_t kMaxNames = 65536;

bool SameFolder(const Listing& l, const struct stat& st) {
  return l.dev == st.st_dev && l.ino == st.st_ino && l.size == st.st_size &&
         l.nlink == st.st_nlink && SameTime(l.mtime, st.st_mtim) && SameTime(l.ctime, st.st_ctim);
}

// True when no later change to the folder can leave its mtime as it is now.
bool OldEnough(const struct timespec& mtime, const struct timespec& before_stat) {
  long long granule_ns = mtime.tv_nsec % 1000 != 0 ? 1000 : 2000000000LL;
  long long m = static_cast<long long>(mtime.tv_sec) * 1000000000LL + mtime.tv_nsec;
  long long t = static_cast<long long>(before_stat.tv_sec) * 1000000000LL + before_stat.tv_nsec;
  return m <= t - granule_ns;
}

struct CloseDir {
  void operator()(DIR* d) const { closedir(d); }
};
using DirPtr = std::unique_ptr<DIR, CloseDir>;  // closed on every way out, throws included

// Reads a whole folder into a listing to keep; null when it cannot be read to the end.
std::shared_ptr<const Listing> ReadListing(const std::string& dir, const struct stat& st) {
  DirPtr d(opendir(dir.c_str()));
  if (!d) return nullptr;
  auto l = std::make_shared<Listing>();
  for (;;) {
    errno = 0;
    dirent* ent = readdir(d.get());
    if (!ent) break;
    l->names.emplace_back(ent->d_name);
    l->types.push_back(ent->d_type);
  }
  if (errno != 0) return nullptr;  // a partial listing must never be kept
  l->dev = st.st_dev;
  l->ino = st.st_ino;
  l->size = st.st_size;
  l->nlink = st.st_nlink;
  l->mtime = st.st_mtim;
  l->ctime = st.st_ctim;
  for (uint32_t i = 0; i < l->names.size(); ++i) {
    l->exact.emplace(l->names[i], i);
    l->nocase.emplace(WToUpper(Utf8ToUtf16(l->names[i])), i);  // the first keeps its place
  }
  return l;
}

enum class Lookup { kFound, kMissing, kNoFolder };

// A folder too recently changed to keep: read until the first entry that matches.
Lookup ScanFolder(const std::string& dir, std::u16string_view comp, std::string& name,
                  unsigned char& type) {
  DirPtr d(opendir(dir.c_str()));
  if (!d) return Lookup::kNoFolder;
  while (dirent* ent = readdir(d.get())) {
    if (name == ent->d_name || WEqualNoCase(Utf8ToUtf16(ent->d_name), comp)) {
      name = ent->d_name;
      type = ent->d_type;
      return Lookup::kFound;
    }
  }
  return Lookup::kMissing;
}

// Finds comp in the folder dir: name (comp in UTF-8) becomes the entry's own spelling and
// type its d_type. kNoFolder when dir is no folder that can be listed.
Lookup FindInFolder(const std::string& dir, std::u16string_view comp, std::string& name,
                    unsigned char& type) {
  struct timespec before {};
  clock_gettime(CLOCK_REALTIME_COARSE, &before);
  struct stat st {};
  if (ScopedStat(dir, st) != 0 || !S_ISDIR(st.st_mode)) return Lookup::kNoFolder;
  ListingCache& c = Listings();
  std::shared_ptr<const Listing> l;
  {
    std::lock_guard<std::mutex> g(c.lock);
    auto it = c.folders.find(dir);
    if (it != c.folders.end()) {
      if (SameFolder(*it->second, st)) {
        l = it->second;
      } else {
        c.names -= it->second->names.size();
        c.folders.erase(it);
      }
    }
  }
  if (!l) {
    // A listing is kept under a stat taken just now, never under one a read scope remembers.
    if (InReadScope()) {
      clock_gettime(CLOCK_REALTIME_COARSE, &before);
      if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Lookup::kNoFolder;
    }
    if (!OldEnough(st.st_mtim, before)) return ScanFolder(dir, comp, name, type);
    l = ReadListing(dir, st);
    if (!l) return ScanFolder(dir, comp, name, type);
    if (l->names.size() <= kMaxNames) {
      std::lock_guard<std::mutex> g(c.lock);
      if (c.folders.size() >= kMaxFolders || c.names + l->names.size() > kMaxNames) {
        c.folders.clear();
        c.names = 0;
      }
      auto [it, added] = c.folders.emplace(dir, l);
      if (added) c.names += l->names.size();
    }
  }
  // The first entry, in directory order, that matches exactly or without case.
  uint32_t best = UINT32_MAX;
  auto e = l->exact.find(name);
  if (e != l->exact.end()) best = e->second;
  auto n = l->nocase.find(WToUpper(comp));
  if (n != l->nocase.end() && n->second < best) best = n->second;
  if (best == UINT32_MAX) return Lookup::kMissing;
  name = l->names[best];
  type = l->types[best];
  return Lookup::kFound;
}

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

DWORD PathMap(std::u16string_view win, std::string& linux_path, unsigned char* last_type) {
  if (last_type) *last_type = DT_UNKNOWN;
  std::u16string full;
  DWORD err = PathCanonical(win, full);
  if (err != ERROR_SUCCESS) return err;
  // The root is looked at only when the first folder under it cannot be: a folder found
  // below it proves it is one.
  std::string root = MachineRootUnchecked();
  if (root.empty()) return ERROR_NOT_READY;
  bool root_seen = false;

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
    unsigned char type = DT_UNKNOWN;
    if (matching) {
      Lookup r = FindInFolder(out, comp, name, type);
      if (r == Lookup::kNoFolder && !root_seen && !IsDir(root)) return ERROR_NOT_READY;
      root_seen = true;
      matching = r == Lookup::kFound;
    }
    if (last_type) *last_type = type;  // DT_UNKNOWN unless found in a listing
    out += "/" + name;
  }
  if (!root_seen && !IsDir(root)) return ERROR_NOT_READY;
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
