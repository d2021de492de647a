// The read scope: while a thread is inside one, the platform's checks of its own stored files
// (machine.ini, the spooler's records, the registry hives, ini files and the folders a path
// walks) and the attribute lookups of a named file stat each path once and remember the
// answer. A change another process makes is seen once the scope ends; every write this
// process makes through the platform forgets every remembered answer at once (one counter, so
// a write on another thread counts too).
// Never remembers anything outside a scope. A new scope asks the change watch
// (changewatch.cpp), which stats only what may have changed since the last scope.
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <unordered_map>

#include "platform/src/internal.h"
#include "vxp/machine.h"

namespace vxp {
namespace {

std::atomic<unsigned long long> g_writes{0};

struct Answer {
  unsigned long long epoch = 0;  // the scope epoch it was taken in; another epoch's is no answer
  int err = 0;                   // 0, or the errno of the failed stat
  bool link = false;             // the path itself is a symbolic link
  struct stat st {};
};

// Answers of earlier scopes stay in the map, marked stale by their epoch, so a thread that
// checks the same few files scope after scope reuses the entries instead of making them again.
constexpr size_t kAnswerLimit = 512;

struct Scope {
  int depth = 0;
  unsigned long long writes = 0;  // g_writes when the answers below were taken
  unsigned long long epoch = 0;   // ReadScopeEpoch's number for the answers below
  unsigned long long drained = 0; // the epoch the change watch's events were last read in
  std::unordered_map<std::string, Answer> answers;
};

thread_local Scope t_scope;
thread_local unsigned long long t_epochs = 0;  // numbers handed out on this thread

// The write count, after forgetting what was taken before the last write.
unsigned long long Current(Scope& s) {
  const unsigned long long now = g_writes.load(std::memory_order_acquire);
  if (now != s.writes) {
    s.writes = now;
    s.epoch = ++t_epochs;
  }
  return now;
}

}  // namespace

void NoteWrite() { g_writes.fetch_add(1, std::memory_order_acq_rel); }

bool InReadScope() { return t_scope.depth > 0; }

ReadScopeHold::ReadScopeHold() { VxpBeginReadScope(); }
ReadScopeHold::~ReadScopeHold() { VxpEndReadScope(); }

void ReadScopeFresh() {
  Scope& s = t_scope;
  if (s.depth > 0) s.epoch = ++t_epochs;
}

unsigned long long ReadScopeEpoch() {
  Scope& s = t_scope;
  if (s.depth == 0) return 0;
  Current(s);
  return s.epoch;
}

int ScopedStat(const std::string& path, struct stat& st, bool* link) {
  Scope& s = t_scope;
  if (s.depth == 0) {
    if (link == nullptr) return ::stat(path.c_str(), &st) == 0 ? 0 : errno;
    return LinkAndStat(path, st, *link);
  }
  const unsigned long long now = Current(s);
  auto it = s.answers.find(path);
  if (it == s.answers.end() || it->second.epoch != s.epoch) {
    Answer a;
    a.epoch = s.epoch;
    // From the change watch: the first look of an epoch reads its queue of events.
    a.err = WatchedStat(path, a.st, s.drained != s.epoch, a.link);
    s.drained = s.epoch;
    // A write that landed during the stat may or may not be in the answer: keep nothing.
    if (g_writes.load(std::memory_order_acquire) != now) {
      st = a.st;
      if (link != nullptr) *link = a.link;
      return a.err;
    }
    if (it != s.answers.end()) {
      it->second = a;
    } else {
      if (s.answers.size() >= kAnswerLimit) s.answers.clear();
      it = s.answers.emplace(path, a).first;
    }
  }
  st = it->second.st;
  if (link != nullptr) *link = it->second.link;
  return it->second.err;
}

}  // namespace vxp

void VxpBeginReadScope(void) {
  vxp::Scope& s = vxp::t_scope;
  if (s.depth++ == 0) s.epoch = ++vxp::t_epochs;
}

void VxpEndReadScope(void) {
  vxp::Scope& s = vxp::t_scope;
  // The answers stay, stale: the next scope starts with another epoch.
  if (s.depth > 0) --s.depth;
}
