// The change watch: lets a read scope keep a stat answer from one scope to the next. A path is
// vouched for while its folders, from the file system's root down, and the path itself are
// watched (inotify) and no event has named it, one of those folders or the way between them.
// The kernel queues an event before the call that made the change returns, so a scope that
// starts after a change (after its writer let go of a lock, say) reads the event and stats
// again; what a scope promises is unchanged, it only costs one read of the queue instead of a
// stat per path.
// Owns one inotify instance per process, started once the process has made enough stats for
// it to pay (a forked child starts without it and counts again). Never vouches
// for a path on a file system that may change without telling this machine (a network one),
// across a symbolic link, or when a watch cannot be set: such a path is stat-ed as before. A
// change made only through a shared mapping raises no event; no stored file is written so.
#include <limits.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/src/internal.h"

namespace vxp {
namespace {

// A folder: its entries made, removed or renamed, and the folder itself going away. Nothing
// that happens to the files in it (a file asked for has a watch of its own): the kernel would
// mark every cached entry of the folder for such events, which for a busy folder on the way,
// such as /tmp, costs milliseconds at each watch, and an event at every write in it. A folder's
// own attributes are not watched either: its mode and owner decide nothing a scope keeps.
constexpr uint32_t kFolderMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
// A file asked for: the above, its bytes and its attributes.
constexpr uint32_t kFileMask = kFolderMask | IN_MODIFY | IN_ATTRIB;
// Reads of the queue per drain: more means events keep coming faster than they are read,
// and every answer is forgotten instead.
constexpr int kDrainReads = 8;
// A process that exits holding watches waits for the kernel to retire them (10-20 ms on a busy
// machine), the cost of several thousand stats: a short command or test would lose by the
// watch. It starts once a process has made this many stats in read scopes. VRAX_CHANGE_WATCH
// "on" starts it at the first, "off" never.
constexpr unsigned kStatsBeforeWatch = 4096;
// Bounds: past the first the answers start again; near the second, the whole watch.
constexpr size_t kAnswerLimit = 1024;
constexpr size_t kWatchLimit = 1024;

// What a watched path was found to be. Only a folder checked as one (not a symbolic link, on
// a local file system) vouches for the paths below it.
enum class Kind : uint8_t { kPath, kFolder, kUnfit };
struct Watched {
  int wd = -1;  // -1: no watch (an unfit folder that could not be watched at all)
  Kind kind = Kind::kPath;
};

struct Kept {
  int err = 0;
  struct stat st {};
};

struct ChangeWatch {
  std::mutex lock;  // guards everything below
  int fd = -1;
  bool off = false;                                  // no inotify here: stats only
  unsigned stats = 0;                                // made before the watch started
  std::unordered_map<std::string, Kept> answers;     // vouched for by the watches
  std::unordered_map<std::string, Watched> watched;  // by path
  std::unordered_multimap<int, std::string> paths;   // watch descriptor -> paths
  // Folder -> names in it that a watched path or an answer goes through: an event about any
  // other entry of a busy folder (a shared /tmp) is passed over at once.
  std::unordered_map<std::string, std::unordered_set<std::string>> names;
  size_t name_count = 0;  // names held over all folders
};

ChangeWatch& Watch() {
  static ChangeWatch* w = new ChangeWatch;  // outlives every static destructor
  return *w;
}

void ResetLocked(ChangeWatch& w) {
  if (w.fd >= 0) ::close(w.fd);
  w.fd = -1;
  w.answers.clear();
  w.watched.clear();
  w.paths.clear();
  w.names.clear();
  w.name_count = 0;
}

// A forked child shares the parent's instance: reading it would take the parent's events. The
// lock is held across the fork, so the child finds it free.
void PrepareFork() { Watch().lock.lock(); }
void ParentAfterFork() { Watch().lock.unlock(); }
void ChildAfterFork() {
  ChangeWatch& w = Watch();
  ResetLocked(w);
  w.stats = 0;  // a child counts for itself: it may be short-lived
  w.lock.unlock();
}

bool OpenLocked(ChangeWatch& w) {
  if (w.fd >= 0) return true;
  if (w.off) return false;
  static const bool registered =
      pthread_atfork(PrepareFork, ParentAfterFork, ChildAfterFork) == 0;
  static const unsigned wait = [] {
    const char* mode = std::getenv("VRAX_CHANGE_WATCH");
    if (mode && std::string_view(mode) == "on") return 0u;
    if (mode && std::string_view(mode) == "off") return ~0u;
    return kStatsBeforeWatch;
  }();
  if (w.stats < wait) {
    if (wait == ~0u) w.off = true;
    ++w.stats;
    return false;
  }
  w.fd = registered ? inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1;
  if (w.fd < 0) w.off = true;  // out of instances, or not offered: stats, as before
  return w.fd >= 0;
}

std::string Join(const std::string& dir, std::string_view name) {
  std::string p = dir == "/" ? dir : dir + "/";
  p += name;
  return p;
}

bool AtOrUnder(const std::string& path, const std::string& top) {
  if (path.size() == top.size()) return path == top;
  return path.size() > top.size() && path.compare(0, top.size(), top) == 0 &&
         (top == "/" || path[top.size()] == '/');
}

// Notes every name `path` goes through, each in its folder.
void NoteNamesLocked(ChangeWatch& w, const std::string& path) {
  for (size_t slash = path.rfind('/'); slash != std::string::npos && path.size() > 1;) {
    const std::string dir = slash == 0 ? std::string("/") : path.substr(0, slash);
    const size_t end = path.find('/', slash + 1);
    const size_t len = end == std::string::npos ? end : end - slash - 1;
    if (w.names[dir].emplace(path.substr(slash + 1, len)).second) ++w.name_count;
    if (slash == 0) break;
    slash = path.rfind('/', slash - 1);
  }
}

// Forgets the answers for `path` and below, and that they are watched: a folder put in its
// place holds other files, watched afresh when next asked for.
void ForgetLocked(ChangeWatch& w, const std::string& path) {
  std::erase_if(w.answers, [&](const auto& a) { return AtOrUnder(a.first, path); });
  std::erase_if(w.watched, [&](const auto& a) { return AtOrUnder(a.first, path); });
}

// Reads the events queued until now and forgets what each one may have changed.
void DrainLocked(ChangeWatch& w) {
  alignas(struct inotify_event) char buf[16384];
  // A read that leaves room for another event took the whole queue as it stood: later events
  // are of changes made since, which the next drain reads.
  constexpr ssize_t kFull = sizeof buf - (sizeof(struct inotify_event) + NAME_MAX + 1);
  for (int reads = 0;; ++reads) {
    if (reads == kDrainReads) {
      w.answers.clear();
      return;
    }
    ssize_t n = ::read(w.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // EAGAIN: the queue is empty
    std::vector<std::string> hit;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const struct inotify_event*>(buf + at);
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
      if (e->mask & IN_Q_OVERFLOW) {
        w.answers.clear();
        w.watched.clear();
        continue;
      }
      hit.clear();
      auto [first, last] = w.paths.equal_range(e->wd);
      for (auto i = first; i != last; ++i) hit.push_back(i->second);
      if (e->mask & IN_IGNORED) w.paths.erase(e->wd);
      const std::string_view name = e->len > 0 ? std::string_view(e->name) : std::string_view();
      for (const std::string& p : hit) {
        if (name.empty()) {
          ForgetLocked(w, p);  // the file or folder itself
          continue;
        }
        w.answers.erase(p);  // an entry changed: so did the folder's times
        auto known = w.names.find(p);
        if (known != w.names.end() && known->second.count(std::string(name)) != 0) {
          ForgetLocked(w, Join(p, name));
        }
      }
    }
    if (n <= kFull) return;
  }
}

// A path the watch can vouch for: absolute, no empty, "." or ".." component.
bool PlainPath(const std::string& path) {
  if (path.size() < 2 || path[0] != '/' || path.back() == '/') return false;
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string_view comp(path.data() + start, end - start);
    if (comp.empty() || comp == "." || comp == "..") return false;
    start = end + 1;
  }
  return true;
}

// File systems whose every change, whoever makes it, raises its event on this machine.
bool LocalFileSystem(const std::string& dir) {
  struct statfs fs {};
  if (::statfs(dir.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x01021994:  // tmpfs
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0xF2F52010:  // f2fs
      return true;
    default:
      return false;
  }
}

void RememberLocked(ChangeWatch& w, const std::string& path, int wd, Kind kind) {
  w.watched[path] = Watched{wd, kind};
  if (wd < 0) return;
  auto [first, last] = w.paths.equal_range(wd);
  for (auto i = first; i != last; ++i) {
    if (i->second == path) return;
  }
  w.paths.emplace(wd, path);
}

// Watches a path asked for, as a folder when it is one; 0 or the errno. IN_DONT_FOLLOW: a
// symbolic link is watched as itself, never the file it names.
int WatchPathLocked(ChangeWatch& w, const std::string& path) {
  if (auto it = w.watched.find(path); it != w.watched.end()) {
    return it->second.kind == Kind::kUnfit ? ENOTDIR : 0;
  }
  if (w.watched.size() >= kWatchLimit) return ENOSPC;
  int wd = inotify_add_watch(w.fd, path.c_str(), kFolderMask | IN_ONLYDIR | IN_DONT_FOLLOW);
  if (wd < 0 && errno == ENOTDIR) {
    wd = inotify_add_watch(w.fd, path.c_str(), kFileMask | IN_DONT_FOLLOW);
  }
  if (wd < 0) return errno;
  RememberLocked(w, path, wd, Kind::kPath);
  return 0;
}

// Watches a folder on the way to a path: 0 for a local folder, ENOENT for a missing one, else
// the reason it is unfit (a symbolic link fails IN_ONLYDIR with IN_DONT_FOLLOW: the folder it
// names could be renamed without an event here), noted until its own folder changes.
int WatchFolderLocked(ChangeWatch& w, const std::string& dir) {
  auto it = w.watched.find(dir);
  if (it != w.watched.end() && it->second.kind == Kind::kFolder) return 0;
  if (it != w.watched.end() && it->second.kind == Kind::kUnfit) return ENOTDIR;
  if (w.watched.size() >= kWatchLimit) return ENOSPC;
  int wd = inotify_add_watch(w.fd, dir.c_str(), kFolderMask | IN_ONLYDIR | IN_DONT_FOLLOW);
  int err = wd < 0 ? errno : 0;
  if (err == 0 && !LocalFileSystem(dir)) err = EXDEV;
  if (err == ENOENT || err == ENOSPC) return err;
  RememberLocked(w, dir, wd, err == 0 ? Kind::kFolder : Kind::kUnfit);
  return err;
}

// Watches every folder from the root down to the path's parent. A missing folder ends the
// chain: its creation is an event of the folder above it.
bool WatchFoldersLocked(ChangeWatch& w, const std::string& path) {
  NoteNamesLocked(w, path);
  size_t slash = 0;
  for (;;) {
    const std::string dir = slash == 0 ? std::string("/") : path.substr(0, slash);
    int err = WatchFolderLocked(w, dir);
    if (err == ENOENT && slash != 0) return true;
    if (err != 0) return false;
    slash = path.find('/', slash + 1);
    if (slash == std::string::npos) return true;
  }
}

int StatPath(const std::string& path, struct stat& st) {
  return ::stat(path.c_str(), &st) == 0 ? 0 : errno;
}

}  // namespace

int LinkAndStat(const std::string& path, struct stat& st, bool& link) {
  link = false;
  if (::lstat(path.c_str(), &st) != 0) return errno;
  if (!S_ISLNK(st.st_mode)) return 0;
  link = true;
  return StatPath(path, st);
}

int WatchedStat(const std::string& path, struct stat& st, bool drain, bool& link) {
  link = false;
  ChangeWatch& w = Watch();
  std::unique_lock<std::mutex> g(w.lock);
  // Full: start again with a fresh instance (all the old watches go with the old one).
  if (w.watched.size() + 64 >= kWatchLimit || w.paths.size() >= 4 * kWatchLimit ||
      w.name_count >= 4 * kWatchLimit) {
    ResetLocked(w);
  }
  if (!PlainPath(path) || !OpenLocked(w)) {
    g.unlock();
    return LinkAndStat(path, st, link);
  }
  if (drain) DrainLocked(w);
  // A kept answer is never a link's: a link is not vouched for.
  if (auto it = w.answers.find(path); it != w.answers.end()) {
    st = it->second.st;
    return it->second.err;
  }
  // The watches first: a change after them raises an event, the stat after them sees every
  // change before.
  bool vouched = WatchFoldersLocked(w, path);
  const int leaf_err = vouched ? WatchPathLocked(w, path) : ENOSYS;
  int err = LinkAndStat(path, st, link);
  if (link) vouched = false;  // the link's target is not watched
  // A missing path is vouched for by its folder's watch; one that appeared after its own
  // watch failed is not watched itself.
  if (leaf_err != 0 && !(leaf_err == ENOENT && err == ENOENT)) vouched = false;
  if (vouched && (err == 0 || err == ENOENT)) {
    if (w.answers.size() >= kAnswerLimit) w.answers.clear();
    w.answers[path] = Kept{err, st};
  }
  return err;
}

}  // namespace vxp
