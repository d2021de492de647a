// Shared inside the platform only: the handle table, the machine root and its machine.ini,
// the Windows-to-Linux path mapping and UTF helpers. Never included by driver code.
#pragma once

#if !defined(VXP_BUILDING)
#error "platform/src headers belong to the platform library alone; include vxp/ headers"
#endif

#include <sys/stat.h>
#include <time.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vxp/errors.h"
#include "vxp/text.h"
#include "vxp/types.h"

namespace vxp {

// Sets the last error and returns FALSE, for the common failure exit.
inline BOOL Fail(DWORD err) {
  SetLastError(err);
  return FALSE;
}

// ---- UTF helpers (core.cpp) ----
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);
size_t WLen(const WCHAR* s);
// Upper case as the file system and the registry compare names: ASCII, Latin-1, Greek,
// Cyrillic and full-width Latin.
char16_t WUpper(char16_t c);
bool WEqualNoCase(std::u16string_view a, std::u16string_view b);
std::u16string WToUpper(std::u16string_view s);

// ---- ANSI text (text.cpp) ----
// The A forms of functions convert their text with these two, in the machine's ANSI code page
// unless told another. A code page the platform cannot convert reads as Latin-1 (and writes
// non-ASCII as '?'), so text stays readable. Neither touches the last error.
std::u16string AnsiToWide(std::string_view s, UINT code_page = CP_ACP);
// A caller's NUL-terminated text; null reads as empty.
std::u16string AnsiToWide(const char* s, UINT code_page = CP_ACP);
std::string WideToAnsi(std::u16string_view s, UINT code_page = CP_ACP);

// ---- Handles (core.cpp) ----
// Every kernel-like object the platform hands out. The handle is an opaque number looked up
// in one table, so a stale or forged handle is refused instead of dereferenced.
enum ObjKind : uint32_t {
  kObjFile = 1,
  kObjMapping,
  kObjFind,
  kObjMutex,
  kObjEvent,
  kObjToken,
  kObjPrinter,
  kObjProcess,
  kObjThread,
  kObjRegKey,
  kObjPrinterDC,
};
struct Object {
  explicit Object(uint32_t k) : kind(k) {}
  virtual ~Object() = default;
  const uint32_t kind;
};
HANDLE HandleInsert(std::shared_ptr<Object> obj);
// The object behind a handle if it is live and of that kind (0: any kind), else null.
std::shared_ptr<Object> HandleLookup(HANDLE h, uint32_t kind);
template <class T>
std::shared_ptr<T> HandleGet(HANDLE h, uint32_t kind) {
  return std::static_pointer_cast<T>(HandleLookup(h, kind));
}
// Drops the handle from the table; the object dies with its last user.
bool HandleRemove(HANDLE h, uint32_t kind);
// WAIT_OBJECT_0 when the program behind a process or thread handle has ended, else
// WAIT_TIMEOUT at once; the time-out asked for is recorded (process.cpp).
DWORD ProcessWait(const Object& object, DWORD milliseconds);

// ---- The machine (machine.cpp) ----
// The Linux folder of the stand-in machine: VxpSetMachineRoot, else $VRAX_MACHINE; empty when
// neither names an existing folder.
std::string MachineRoot();
// The root as configured, without the look that it exists: for callers whose next step
// touches a path under it anyway and learns its absence from that.
std::string MachineRootUnchecked();
// A value of [Machine] in machine.ini (re-read when the file changes).
std::string MachineGetString(std::string_view key, std::string_view def);
long MachineGetInt(std::string_view key, long def);
// Whether the Linux path names an existing folder (false for an empty path).
bool IsDir(const std::string& linux_path);
// Whether two file times (stat's st_mtim, st_ctim) are the same to the nanosecond.
bool SameTime(const struct timespec& a, const struct timespec& b);
// A file as one stat gives it. Any rewrite, by rename or in place, changes the device, inode,
// size or a time (the change time even when the others are put back), so a parsed copy kept
// under its stamp is current while the stamp is. Zero-filled: no file.
struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  struct timespec mtime {};
  struct timespec ctime {};
  FileStamp() = default;
  explicit FileStamp(const struct stat& st)
      : dev(st.st_dev), ino(st.st_ino), size(st.st_size), mtime(st.st_mtim), ctime(st.st_ctim) {}
  bool exists() const { return size >= 0; }
  // Whether the file was last written long enough ago for a parse to be kept under this stamp:
  // a second write within the file system's time step would leave a younger stamp as it was.
  bool settled() const;
  bool operator==(const FileStamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && SameTime(mtime, o.mtime) &&
           SameTime(ctime, o.ctime);
  }
};

// ---- Read scope (readscope.cpp) ----
// stat() of a stored file or folder, remembered per thread inside a read scope. Returns 0 or
// the errno. Every function that writes, renames or removes a file notes it (WriteNote) when
// it is done, so no answer taken before the change outlives it. With link, also whether the
// path itself is a symbolic link (as an lstat first would tell).
int ScopedStat(const std::string& path, struct stat& st, bool* link = nullptr);
void NoteWrite();
bool InReadScope();
// stat() of a path, or the answer of its last stat while the change watch vouches nothing
// changed since; drain: read the events queued until now first (once per scope epoch). link
// tells whether the path itself is a symbolic link.
int WatchedStat(const std::string& path, struct stat& st, bool drain, bool& link);
// The stat of what the path names (0 or the errno), and whether the path itself is a symbolic
// link: for anything but a link the lstat is that stat.
int LinkAndStat(const std::string& path, struct stat& st, bool& link);
// Called as soon as a cross-process lock is taken (or the thread has waited on the user): what
// this thread's scope remembered may predate another process's write made under that lock, and
// a read-modify-write must start from the file as it is now. Outside a scope it does nothing.
void ReadScopeFresh();
// A read scope for the life of the object (VxpBeginReadScope / VxpEndReadScope).
class ReadScopeHold {
 public:
  ReadScopeHold();
  ~ReadScopeHold();
  ReadScopeHold(const ReadScopeHold&) = delete;
  ReadScopeHold& operator=(const ReadScopeHold&) = delete;
};
// A number for what the thread may keep now: 0 outside a read scope; inside one, a number this
// thread never had before, that changes when the scope ends or this process writes. A memo
// tagged with it is good while ReadScopeEpoch() returns the same number.
unsigned long long ReadScopeEpoch();
// Values a thread worked out inside a read scope, by key, forgotten when the epoch changes.
// Take the epoch before the work and Keep with it: a write during the work keeps nothing.
// A memo holds a handful of keys (a printer's folder, machine.ini, the ini files of a call): a
// short list searched from the last key found is cheaper than hashing a path per lookup.
// Entries of earlier epochs stay, stale, so a key asked for scope after scope is not made again
// each time; a bound keeps what they hold from growing without end.
template <class Key, class Value>
class ScopeMemo {
 public:
  const Value* Find(const Key& key) {
    const unsigned long long now = ReadScopeEpoch();
    if (now == 0) return nullptr;
    Entry* e = Lookup(key);
    return e != nullptr && e->epoch == now ? &e->value : nullptr;
  }
  void Keep(const Key& key, Value value, unsigned long long since) {
    const unsigned long long now = ReadScopeEpoch();
    if (now == 0 || now != since) return;
    if (Entry* e = Lookup(key)) {
      e->epoch = now;
      e->value = std::move(value);
      return;
    }
    if (entries_.size() >= kLimit) {
      // Stale entries go first; a scope that really uses this many keys starts again.
      std::erase_if(entries_, [now](const Entry& e) { return e.epoch != now; });
      if (entries_.size() >= kLimit) entries_.clear();
    }
    entries_.push_back(Entry{key, now, std::move(value)});
    last_ = entries_.size() - 1;
  }

 private:
  static constexpr size_t kLimit = 32;
  struct Entry {
    Key key;
    unsigned long long epoch;
    Value value;
  };
  Entry* Lookup(const Key& key) {
    if (last_ < entries_.size() && entries_[last_].key == key) return &entries_[last_];
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].key == key) {
        last_ = i;
        return &entries_[i];
      }
    }
    return nullptr;
  }
  std::vector<Entry> entries_;
  size_t last_ = 0;
};
// Notes a write when it goes out of scope, on every return path.
struct WriteNote {
  WriteNote() = default;
  WriteNote(const WriteNote&) = delete;
  WriteNote& operator=(const WriteNote&) = delete;
  ~WriteNote() { NoteWrite(); }
};

// ---- Paths (path.cpp) ----
// Makes a Windows path absolute and canonical: separators '\', '.' and '..' resolved, drive
// letter upper case. Fails with ERROR_INVALID_NAME, ERROR_BAD_PATHNAME (escape above the drive
// or share) or ERROR_FILENAME_EXCED_RANGE (longer than MAX_PATH - 1).
DWORD PathCanonical(std::u16string_view win, std::u16string& full);
// Maps a Windows path to its Linux path under the machine root. Each existing component is
// matched without case; missing ones keep the case given. Fails with the codes above or
// ERROR_NOT_READY when there is no machine. last_type, when given, receives the d_type
// (<dirent.h>) of the last component as its folder's current listing shows it, DT_UNKNOWN
// when it was not found there (or the path has no component).
DWORD PathMap(std::u16string_view win, std::string& linux_path,
              unsigned char* last_type = nullptr);
// The inverse for a Linux path under the root (for GetModuleFileNameW); empty if outside.
std::u16string PathUnmap(const std::string& linux_path);
std::u16string CurrentDirectory();
void SetCurrentDirectoryPath(const std::u16string& full);

}  // namespace vxp

namespace vxp {
// ---- Per-path records (pathmeta.cpp) ----
// What the platform keeps per file beyond what Linux stores (attributes, security
// descriptors), keyed by the canonical Windows path without case and persisted under the
// machine root. An empty value erases the entry.
bool MetaGet(const std::u16string& full_path, const std::string& name, std::string& value);
// Every record of a path (name -> value) in one look at the records file; false when none.
bool MetaGetAll(const std::u16string& full_path, std::map<std::string, std::string>& names);
bool MetaSet(const std::u16string& full_path, const std::string& name, const std::string& value);
// Replaces everything recorded for a path and below it by names (empty values left out),
// in one write: a new file or folder takes the place of whatever had the name before.
bool MetaReset(const std::u16string& full_path, const std::map<std::string, std::string>& names);
// Follows a rename (the path and everything below it) and a delete.
void MetaMove(const std::u16string& from_full, const std::u16string& to_full);
void MetaErase(const std::u16string& full_path);
}  // namespace vxp

namespace vxp {
// ---- Accounts (security.cpp) ----
// The SID string of a user of this machine ("S-1-5-21-...-<rid>", "S-1-5-18" for SYSTEM);
// the registry names HKEY_USERS subkeys with it.
std::u16string UserSidString(std::string_view user_name);
}  // namespace vxp

namespace vxp {
// ---- Files (file.cpp) ----
// What Windows reports about an existing path: the attribute word (DIRECTORY added, NORMAL
// when nothing is kept), the three times and the size.
struct FileFacts {
  DWORD attributes;
  FILETIME creation;
  FILETIME last_access;
  FILETIME last_write;
  ULONGLONG size;
};
// ERROR_SUCCESS, or ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND as Windows tells them apart.
// remembered: inside a read scope the path's stat is the scope's answer (a name looked up
// again and again, such as a model file, costs no stat per scope while its watch vouches for
// it); a folder walk passes false, so its many names fill neither the answers nor the watch.
DWORD FileFactsOf(const std::u16string& full_path, const std::string& linux_path,
                  FileFacts& facts, bool remembered = false);
// The Windows error code for a failed Linux call's errno.
DWORD WinErrorFromErrno(int err);
}  // namespace vxp

namespace vxp {
// ---- Modules and their resources (module.cpp, resource.cpp) ----
struct ResourceTable;  // the parsed resources of one module; immutable once read
// True when a file starting with these bytes is a resource module (our text format).
bool ResourceFileLooksLike(const char* head, size_t n);
// Reads a resource file: ERROR_SUCCESS, ERROR_MOD_NOT_FOUND, ERROR_BAD_EXE_FORMAT (not a
// resource file) or ERROR_BAD_FORMAT with the 1-based line at fault in bad_line.
// strings_only (a data-file load): the strings are read now, strictly, and the other lines
// only stepped over; the rest is read from the same bytes when first asked for.
DWORD ResourceRead(const std::string& linux_path, std::shared_ptr<const ResourceTable>& table,
                   size_t& bad_line, bool strings_only = false);
// The resources of a live module (null: the host program, which has none). Null when there
// are none, with err ERROR_RESOURCE_DATA_NOT_FOUND, or ERROR_INVALID_HANDLE for a handle
// that is not a live module.
std::shared_ptr<const ResourceTable> ModuleResources(HMODULE module, DWORD& err);
}  // namespace vxp

#include <new>

namespace vxp {
// Longest Windows name the platform scans for its terminator.
constexpr size_t kMaxNameChars = 32768;

// ---- The exception guard ----
// Every exported function runs its body under one of the two guards below, so that no
// exception leaves the platform. Both give an exception the same error: an allocation failure
// is ERROR_NOT_ENOUGH_MEMORY, anything else ERROR_GEN_FAILURE.

// The error of the exception being handled; called from a catch block only.
inline DWORD ErrorOfException() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    return ERROR_GEN_FAILURE;
  }
}

// For functions that report failure through the last error: sets it and returns `fail`.
template <class R, class F>
R Guarded(R fail, F&& body) {
  try {
    return body();
  } catch (...) {
    SetLastError(ErrorOfException());
    return fail;
  }
}

// For functions whose result is the error code itself (the registry, printer data).
template <class F>
auto GuardedCode(F&& body) -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    return static_cast<decltype(body())>(ErrorOfException());
  }
}

// A caller's name as a view; false for null or a name without a terminator in reach.
bool NameView(LPCWSTR name, std::u16string_view& out);
}  // namespace vxp
