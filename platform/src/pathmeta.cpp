// Per-path records: what a Windows file system keeps per file that Linux does not (attributes,
// creation time, security descriptors). Owns <root>/meta/paths.txt and its lock file. Keys
// are canonical Windows paths upper-cased, so lookups ignore case as the file system does.
// Never leaves a half-written records file (temporary file + rename) and never loses another
// process's change (read-modify-write under an exclusive flock on paths.lck).
//
// The file is readable text, one line per path and name:
//   <PATH>\t<name>\t<value>\n
// with '%', tab, LF and CR in each field written as %25 %09 %0A %0D. Malformed lines are skipped
// on reading and kept verbatim by the next write, so a damaged file never loses what it holds.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

#include "platform/src/internal.h"

namespace vxp {
namespace {

using Names = std::map<std::string, std::string>;  // name -> value

struct MetaCache {
  std::mutex lock;  // guards everything below, and serialises this process's writers
  std::string root;  // machine root the cache was read from
  bool valid = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  struct timespec mtime {};
  std::map<std::string, Names> paths;  // upper-cased UTF-8 path -> its records
  std::vector<std::string> junk;       // unreadable lines, written back unchanged
};
MetaCache& Cache() {
  static MetaCache* c = new MetaCache;  // outlives every static destructor
  return *c;
}

std::string Escape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '%': out += "%25"; break;
      case '\t': out += "%09"; break;
      case '\n': out += "%0A"; break;
      case '\r': out += "%0D"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    if (i + 2 >= s.size()) return false;
    int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return true;
}

std::string KeyOf(const std::u16string& full_path) {
  std::u16string up = WToUpper(full_path);
  // "C:\DIR\" and "C:\DIR" name the same folder.
  while (up.size() > 3 && up.back() == u'\\') up.pop_back();
  return Utf16ToUtf8(up);
}

bool Below(const std::string& path, const std::string& dir) {
  return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
         (path[dir.size()] == '\\' || dir.back() == '\\');
}

// True when the records hold key itself or a path below it. Keys sort so that everything
// starting with key follows it, mixed with siblings such as "C:\A B" after "C:\A".
bool HasUnder(const MetaCache& c, const std::string& key) {
  for (auto it = c.paths.lower_bound(key);
       it != c.paths.end() && it->first.compare(0, key.size(), key) == 0; ++it)
    if (it->first == key || Below(it->first, key)) return true;
  return false;
}

void Parse(MetaCache& c, const std::string& text) {
  c.paths.clear();
  c.junk.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    size_t t1 = line.find('\t');
    size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
    std::string path, name, value;
    if (t2 == std::string_view::npos || line.find('\t', t2 + 1) != std::string_view::npos ||
        !Unescape(line.substr(0, t1), path) || !Unescape(line.substr(t1 + 1, t2 - t1 - 1), name) ||
        !Unescape(line.substr(t2 + 1), value) || path.empty() || name.empty() || value.empty()) {
      c.junk.emplace_back(line);
      continue;
    }
    c.paths[path].emplace(std::move(name), std::move(value));  // first line of a pair wins
  }
}

bool ReadAll(int fd, std::string& text) {
  text.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buf, static_cast<size_t>(n));
  }
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool SameStat(const MetaCache& c, const struct stat& st) {
  return c.valid && c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size &&
         SameTime(c.mtime, st.st_mtim);
}

// Brings the cache up to the file on disk. With force the file is read even if it looks
// unchanged (writers call this under the lock). False when the file exists but cannot be read.
bool RefreshLocked(MetaCache& c, const std::string& root, bool force) {
  if (c.root != root) {
    c.root = root;
    c.valid = false;
  }
  std::string path = root + "/meta/paths.txt";
  struct stat st {};
  // Looked at once per read scope, as every stored file is: a write here notes itself, and a
  // writer elsewhere is seen by the next scope.
  if (!force && ScopedStat(path, st) == 0 && SameStat(c, st)) return true;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) return false;
    c.paths.clear();
    c.junk.clear();
    c.valid = true;
    c.size = -1;
    c.ino = 0;
    return true;
  }
  bool ok = ::fstat(fd, &st) == 0;
  if (ok && (force || !SameStat(c, st))) {
    std::string text;
    ok = ReadAll(fd, text);
    if (ok) {
      Parse(c, text);
      c.valid = true;
      c.dev = st.st_dev;
      c.ino = st.st_ino;
      c.size = st.st_size;
      c.mtime = st.st_mtim;
    }
  }
  ::close(fd);
  if (!ok) c.valid = false;
  return ok;
}

std::string Serialise(const MetaCache& c) {
  std::string out = "# Per-path records of the stand-in machine: path, name, value.\n";
  for (const auto& [path, names] : c.paths)
    for (const auto& [name, value] : names)
      out += Escape(path) + "\t" + Escape(name) + "\t" + Escape(value) + "\n";
  for (const auto& j : c.junk) out += j + "\n";
  return out;
}

// Writes the cache as the new records file. The temporary's mtime is pushed past the old
// file's, so a reader that caches by (inode, size, mtime) always sees the change even when
// the kernel reuses the inode number within one clock tick.
bool WriteLocked(MetaCache& c, const std::string& root) {
  WriteNote note;
  std::string dir = root + "/meta";
  std::string path = dir + "/paths.txt";
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, Serialise(c));
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  if (c.size >= 0 && (now.tv_sec < c.mtime.tv_sec ||
                      (now.tv_sec == c.mtime.tv_sec && now.tv_nsec <= c.mtime.tv_nsec))) {
    now = c.mtime;
    if (++now.tv_nsec >= 1000000000) {
      now.tv_nsec = 0;
      ++now.tv_sec;
    }
  }
  struct timespec times[2] = {now, now};
  ok = ok && ::futimens(fd, times) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    c.valid = false;
    return false;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    c.dev = st.st_dev;
    c.ino = st.st_ino;
    c.size = st.st_size;
    c.mtime = st.st_mtim;
    c.valid = true;
  } else {
    c.valid = false;
  }
  return true;
}

// Runs edit on fresh records under the cross-process lock; writes only when edit reports a
// change. False when there is no machine or the file cannot be read or written.
template <class Edit>
bool Modify(Edit edit) {
  WriteNote note;
  std::string root = MachineRoot();
  if (root.empty()) return false;
  MetaCache& c = Cache();
  std::lock_guard<std::mutex> g(c.lock);
  std::string dir = root + "/meta";
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
  std::string lock_path = dir + "/paths.lck";
  int lfd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lfd < 0) return false;
  int r;
  while ((r = ::flock(lfd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  bool ok = r == 0 && RefreshLocked(c, root, true);
  if (ok && edit(c)) ok = WriteLocked(c, root);
  ::close(lfd);  // releases the flock
  return ok;
}

}  // namespace

namespace {
// The records of one path, read under the cache lock: null when there are none. Costs one
// stat of the records file when it is unchanged. The root is not looked at first: without
// it there is no records file either, which reads as no records, as a missing root does.
template <class Use>
bool WithRecords(const std::u16string& full_path, Use use) {
  std::string root = MachineRootUnchecked();
  if (root.empty() || full_path.empty()) return false;
  MetaCache& c = Cache();
  std::lock_guard<std::mutex> g(c.lock);
  if (!RefreshLocked(c, root, false)) return false;
  auto p = c.paths.find(KeyOf(full_path));
  if (p == c.paths.end()) return false;
  return use(p->second);
}
}  // namespace

bool MetaGet(const std::u16string& full_path, const std::string& name, std::string& value) {
  value.clear();
  try {
    return WithRecords(full_path, [&](const Names& names) {
      auto n = names.find(name);
      if (n == names.end()) return false;
      value = n->second;
      return true;
    });
  } catch (...) {
    value.clear();
    return false;
  }
}

bool MetaGetAll(const std::u16string& full_path, std::map<std::string, std::string>& names) {
  names.clear();
  try {
    return WithRecords(full_path, [&](const Names& found) {
      names = found;
      return !names.empty();
    });
  } catch (...) {
    names.clear();
    return false;
  }
}

bool MetaSet(const std::u16string& full_path, const std::string& name, const std::string& value) {
  if (full_path.empty() || name.empty()) return false;
  try {
    std::string key = KeyOf(full_path);
    return Modify([&](MetaCache& c) {
      auto p = c.paths.find(key);
      if (value.empty()) {
        if (p == c.paths.end() || p->second.erase(name) == 0) return false;
        if (p->second.empty()) c.paths.erase(p);
        return true;
      }
      Names& names = c.paths[key];
      auto n = names.find(name);
      if (n != names.end() && n->second == value) return false;
      names[name] = value;
      return true;
    });
  } catch (...) {
    return false;
  }
}

void MetaMove(const std::u16string& from_full, const std::u16string& to_full) {
  if (from_full.empty() || to_full.empty()) return;
  try {
    std::string from = KeyOf(from_full), to = KeyOf(to_full);
    if (from == to) return;  // a change of case only: the keys ignore case already
    Modify([&](MetaCache& c) {
      // What was recorded at the target belongs to the file that is being replaced.
      bool changed = false;
      for (auto it = c.paths.begin(); it != c.paths.end();) {
        if (it->first == to || Below(it->first, to)) {
          it = c.paths.erase(it);
          changed = true;
        } else {
          ++it;
        }
      }
      std::vector<std::pair<std::string, Names>> moved;
      for (auto it = c.paths.begin(); it != c.paths.end();) {
        if (it->first == from || Below(it->first, from)) {
          moved.emplace_back(to + it->first.substr(from.size()), std::move(it->second));
          it = c.paths.erase(it);
        } else {
          ++it;
        }
      }
      for (auto& m : moved) c.paths[m.first] = std::move(m.second);
      return changed || !moved.empty();
    });
  } catch (...) {
  }
}

bool MetaReset(const std::u16string& full_path,
               const std::map<std::string, std::string>& names) {
  if (full_path.empty()) return false;
  try {
    std::string key = KeyOf(full_path);
    Names wanted;
    for (const auto& [name, value] : names)
      if (!name.empty() && !value.empty()) wanted.emplace(name, value);
    return Modify([&](MetaCache& c) {
      bool changed = false;
      for (auto it = c.paths.lower_bound(key);
           it != c.paths.end() && it->first.compare(0, key.size(), key) == 0;) {
        if (Below(it->first, key)) {
          it = c.paths.erase(it);
          changed = true;
        } else {
          ++it;
        }
      }
      auto p = c.paths.find(key);
      if (p != c.paths.end() && p->second == wanted) return changed;
      if (wanted.empty()) {
        if (p != c.paths.end()) c.paths.erase(p);
      } else {
        c.paths[key] = wanted;
      }
      return true;
    });
  } catch (...) {
    return false;
  }
}

void MetaErase(const std::u16string& full_path) {
  if (full_path.empty()) return;
  try {
    std::string key = KeyOf(full_path);
    // Skip the locked rewrite when the cache shows nothing to erase and is current.
    {
      std::string root = MachineRootUnchecked();
      if (root.empty()) return;
      MetaCache& c = Cache();
      std::lock_guard<std::mutex> g(c.lock);
      if (RefreshLocked(c, root, false) && !HasUnder(c, key)) return;
    }
    Modify([&](MetaCache& c) {
      bool changed = false;
      for (auto it = c.paths.lower_bound(key);
           it != c.paths.end() && it->first.compare(0, key.size(), key) == 0;) {
        if (it->first == key || Below(it->first, key)) {
          it = c.paths.erase(it);
          changed = true;
        } else {
          ++it;
        }
      }
      return changed;
    });
  } catch (...) {
  }
}

}  // namespace vxp
