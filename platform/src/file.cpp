// File handles, file I/O, mappings, times, attributes and the folder operations of the
// stand-in machine. Owns the table of open files of this process (share modes, mapped files)
// and the table of live views. Attributes and creation times live in the per-path records.
// Never touches a Linux path that PathMap did not give, never truncates a file this process
// has mapped (a view would fault), and never writes a copy's target in place.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "platform/src/internal.h"
#include "vxp/file.h"
#include "vxp/text.h"

namespace vxp {
namespace {

// The attribute bits the platform keeps per path; NORMAL alone means none of them.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
// 134774 days of 86400 seconds: 369 years of 365 days and 89 leap days.
constexpr LONGLONG kEpochDelta = 11644473600LL;  // seconds from 1601-01-01 to 1970-01-01
constexpr ULONGLONG kMapGranularity = 65536;      // views start on this, as on Windows

// ---- Times ----
FILETIME ToFileTime(ULONGLONG v) {
  return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
}
ULONGLONG FromFileTime(const FILETIME& ft) {
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
// Counts 100 ns ticks since 1601. The Unix epoch gives 116444736000000000, and 250 ns past it adds
// 2. A time before 1601 becomes 0, because the result is unsigned and would wrap.
ULONGLONG TicksOf(const struct timespec& ts) {
  LONGLONG secs = static_cast<LONGLONG>(ts.tv_sec) + kEpochDelta;
  if (secs < 0) return 0;
  return static_cast<ULONGLONG>(secs) * 10000000ull + static_cast<ULONGLONG>(ts.tv_nsec) / 100;
}
// The inverse of TicksOf. The remainder is below 10000000, so tv_nsec stays at or under 999999900.
// Ticks before 1970 give negative seconds with a positive fraction, which is the form timespec
// needs.
struct timespec TimespecOf(ULONGLONG ticks) {
  struct timespec ts {};
  ts.tv_sec = static_cast<time_t>(static_cast<LONGLONG>(ticks / 10000000ull) - kEpochDelta);
  ts.tv_nsec = static_cast<long>((ticks % 10000000ull) * 100);
  return ts;
}
// 0 and all-ones leave a time unchanged, as the file system reads them.
bool TimeGiven(const FILETIME* ft) {
  if (!ft) return false;
  ULONGLONG v = FromFileTime(*ft);
  return v != 0 && v != ~0ull;
}

// ---- Per-path records ----
DWORD AttributesOf(const std::string& v) {
  // Text that is no number reads as 0, and the mask keeps a record from adding bits such as
  // DIRECTORY, which must come from the file itself.
  return static_cast<DWORD>(std::strtoul(v.c_str(), nullptr, 10)) & kKeptAttributes;
}
// A path without a record has no kept attributes; ReportedAttributes later turns that 0 into
// NORMAL or DIRECTORY.
DWORD StoredAttributes(const std::u16string& full) {
  std::string v;
  if (!MetaGet(full, "attr", v)) return 0;
  return AttributesOf(v);
}
DWORD AttributesIn(const std::map<std::string, std::string>& records) {
  auto it = records.find("attr");
  return it == records.end() ? 0 : AttributesOf(it->second);
}
bool StoreAttributes(const std::u16string& full, DWORD attributes) {
  // Callers may pass a whole flags word. Bits outside the kept four are dropped, so
  // FILE_ATTRIBUTE_NORMAL does not reach the record.
  DWORD kept = attributes & kKeptAttributes;
  return MetaSet(full, "attr", kept ? std::to_string(kept) : std::string());
}
DWORD ReportedAttributes(DWORD stored, bool is_dir) {
  // NORMAL is valid only alone, so it is reported just when no other bit is left: a plain file
  // gives NORMAL, a hidden folder gives HIDDEN with DIRECTORY.
  DWORD a = stored | (is_dir ? FILE_ATTRIBUTE_DIRECTORY : 0);
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}
// A symbolic link reports itself as Windows reports one, a reparse point, so that a walk
// over a folder can refuse to follow it.
DWORD AsLink(DWORD reported) {
  // NORMAL must go, since the reparse bit now stands beside it.
  return (reported & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_REPARSE_POINT;
}
// The recorded creation time, else the inode's change time.
ULONGLONG CreationTicksFrom(const std::string* recorded, const struct stat& st) {
  // The whole text has to be a decimal number. Text with no digits or with a tail, such as 12x, is
  // passed over and the inode's change time answers instead.
  if (recorded) {
    char* end = nullptr;
    ULONGLONG t = std::strtoull(recorded->c_str(), &end, 10);
    if (end != recorded->c_str() && *end == 0) return t;
  }
  return TicksOf(st.st_ctim);
}
ULONGLONG CreationTicks(const std::u16string& full, const struct stat& st) {
  std::string v;
  return CreationTicksFrom(MetaGet(full, "ctime", v) ? &v : nullptr, st);
}
ULONGLONG CreationTicksIn(const std::map<std::string, std::string>& records,
                          const struct stat& st) {
  auto it = records.find("ctime");
  return CreationTicksFrom(it == records.end() ? nullptr : &it->second, st);
}
// A new file or folder at full: drop what a vanished predecessor left, note the birth.
void RecordBirth(const std::u16string& full, ULONGLONG ticks, DWORD attributes) {
  DWORD kept = attributes & kKeptAttributes;
  MetaReset(full, {{"ctime", std::to_string(ticks)}, {"attr", kept ? std::to_string(kept) : ""}});
}

// ---- Resolving names ----
struct Target {
  std::u16string full;  // canonical Windows path
  std::string lpath;    // its Linux path under the machine root
  struct stat st {};
  // Tells what the last look saw. The name can change afterwards, so CreateFileImpl looks again
  // when its open disagrees.
  bool exists = false;
};

std::string ParentOf(const std::string& lpath) {
  // "/a/b" gives "/a", while "/a" and a name without a slash both give "/".
  size_t s = lpath.rfind('/');
  return s == std::string::npos || s == 0 ? std::string("/") : lpath.substr(0, s);
}

// Windows tells a missing file in an existing folder from a missing folder.
DWORD MissingError(const std::string& lpath) {
  return IsDir(ParentOf(lpath)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// The error of a failed stat or lstat of lpath (errno as it left it).
DWORD StatError(const std::string& lpath) {
  // errno is tested before MissingError looks at the parent folder, as that look may overwrite it.
  return errno == ENOENT || errno == ENOTDIR ? MissingError(lpath) : WinErrorFromErrno(errno);
}

// The canonical and the Linux path of a caller's name, without looking at the file.
DWORD ResolveName(LPCWSTR name, Target& t, unsigned char* last_type = nullptr) {
  // Works in steps and stops at the first that fails: the null test, the length, the canonical
  // form, the mapping. After an error t may be partly filled, so callers must not go on with it.
  std::u16string_view view;
  if (!name) return ERROR_INVALID_PARAMETER;
  if (!NameView(name, view)) return ERROR_FILENAME_EXCED_RANGE;
  DWORD err = PathCanonical(view, t.full);
  if (err != ERROR_SUCCESS) return err;
  return PathMap(t.full, t.lpath, last_type);
}

// Fills t.st and t.exists from a stat of t.lpath; a missing name is no error here.
DWORD LookAt(Target& t) {
  // stat follows links, so a link whose target is gone counts as a missing name. ENOTDIR counts as
  // missing too: a file stands where a folder of the path should be.
  if (::stat(t.lpath.c_str(), &t.st) == 0) {
    t.exists = true;
  } else if (errno != ENOENT && errno != ENOTDIR) {
    return WinErrorFromErrno(errno);
  }
  return ERROR_SUCCESS;
}

// For callers that need the full stat as well as the path. Success does not mean that the name
// exists; they must test t.exists.
DWORD Resolve(LPCWSTR name, Target& t) {
  DWORD err = ResolveName(name, t);
  return err != ERROR_SUCCESS ? err : LookAt(t);
}

// Resolve for CreateFileW, which needs only whether the name exists and its type before the
// open (the open's own fstat gives the rest; t.st holds no more than st_mode). The folder
// listing that found the name tells both when it shows a file or a folder: it is current,
// and an entry can change neither without changing its folder. A link or an unknown type
// is looked at.
DWORD ResolveForOpen(LPCWSTR name, Target& t) {
  unsigned char type = DT_UNKNOWN;
  DWORD err = ResolveName(name, t, &type);
  if (err != ERROR_SUCCESS) return err;
  if (type != DT_REG && type != DT_DIR) return LookAt(t);
  t.exists = true;
  t.st.st_mode = type == DT_REG ? S_IFREG : S_IFDIR;
  return ERROR_SUCCESS;
}

// "C:" or "\\server\share": moves between volumes need MOVEFILE_COPY_ALLOWED.
std::u16string VolumeOf(const std::u16string& full) {
  // For "\\srv\share\x" the first search finds the backslash after srv and the second the one
  // after share, which leaves "\\SRV\SHARE". With no further backslash the whole name is taken.
  // Upper case lets two volumes be compared with a plain !=.
  if (full.size() >= 2 && full[0] == u'\\') {
    size_t s = full.find(u'\\', 2);
    size_t e = s == std::u16string::npos ? s : full.find(u'\\', s + 1);
    return WToUpper(full.substr(0, e));
  }
  return WToUpper(full.substr(0, 2));
}

// Takes a trailing backslash as the mark of a root such as "C:\", so it needs the canonical path
// and not the caller's spelling.
bool IsVolumeRoot(const std::u16string& full) { return !full.empty() && full.back() == u'\\'; }

// ---- Open files of this process ----
struct FileId {
  // Device and inode name the file itself, so two hard links to one file share their open handles
  // and mappings in the tables below.
  dev_t dev;
  ino_t ino;
  bool operator<(const FileId& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

// What a handle may do with the data, as share modes count it.
struct Rights {
  bool read = false;
  bool write = false;
  bool del = false;
};

// Execute access counts as reading and append access as writing. MAXIMUM_ALLOWED and GENERIC_ALL
// claim all three rights. An access word with attribute bits alone yields none, which takes the
// handle out of the share checks.
Rights RightsOf(DWORD access) {
  Rights r;
  bool all = access & (GENERIC_ALL | MAXIMUM_ALLOWED);
  r.read = all || (access & (GENERIC_READ | FILE_READ_DATA | FILE_EXECUTE | GENERIC_EXECUTE));
  r.write = all || (access & (GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA));
  r.del = all || (access & DELETE);
  return r;
}

struct OpenRec {
  // The address of the File that made the record. It is compared and not dereferenced.
  const void* owner;
  Rights rights;
  DWORD share;
};

struct OpenTable {
  std::mutex lock;  // guards both maps
  std::map<FileId, std::vector<OpenRec>> open;
  // Counts mapping objects, not views. An entry goes when its count falls to zero.
  std::map<FileId, int> mapped;  // live mapping objects per file
};
OpenTable& Opens() {
  static OpenTable* t = new OpenTable;  // outlives every static destructor
  return *t;
}

// True when a new open with these rights and share mode clashes with one already open.
// Handles without data access (attributes only) neither claim nor suffer share modes.
bool HasData(Rights r) { return r.read || r.write || r.del; }

// The check runs both ways. If a file is open for reading with FILE_SHARE_READ, a new open for
// writing fails because the old handle does not share writing, and a new open for reading with
// share 0 fails because it does not allow the reader already there.
bool ShareConflict(const std::vector<OpenRec>& recs, Rights want, DWORD share) {
  if (!HasData(want)) return false;
  for (const OpenRec& o : recs) {
    if (!HasData(o.rights)) continue;
    if ((want.read && !(o.share & FILE_SHARE_READ)) ||
        (want.write && !(o.share & FILE_SHARE_WRITE)) ||
        (want.del && !(o.share & FILE_SHARE_DELETE)))
      return true;
    // The other direction: what the older handle does must be allowed by the share mode of the new
    // one.
    if ((o.rights.read && !(share & FILE_SHARE_READ)) ||
        (o.rights.write && !(share & FILE_SHARE_WRITE)) ||
        (o.rights.del && !(share & FILE_SHARE_DELETE)))
      return true;
  }
  return false;
}

// Checks a path operation against the open handles and mappings of this process.
// want/share describe the operation as if it were one more open.
DWORD CheckOpens(const struct stat& st, Rights want, DWORD share, bool refuse_mapped) {
  // The mapping test comes first, so a file that is both mapped and locked by share modes reports
  // the mapping. Callers that leave the inode as it is, such as a rename, pass false for
  // refuse_mapped.
  OpenTable& t = Opens();
  std::lock_guard<std::mutex> g(t.lock);
  FileId id{st.st_dev, st.st_ino};
  auto m = t.mapped.find(id);
  if (refuse_mapped && m != t.mapped.end() && m->second > 0) return ERROR_USER_MAPPED_FILE;
  auto o = t.open.find(id);
  if (o != t.open.end() && ShareConflict(o->second, want, share)) return ERROR_SHARING_VIOLATION;
  return ERROR_SUCCESS;
}

// Stricter than CheckOpens: a handle opened for attributes alone counts here, and so does one that
// shares everything.
bool HasOpens(const struct stat& st) {
  OpenTable& t = Opens();
  std::lock_guard<std::mutex> g(t.lock);
  FileId id{st.st_dev, st.st_ino};
  auto o = t.open.find(id);
  auto m = t.mapped.find(id);
  return (o != t.open.end() && !o->second.empty()) || (m != t.mapped.end() && m->second > 0);
}

// A descriptor shared by a file handle and the mappings made from it, closed with the last
// of them: a file stays open under its mappings after CloseHandle, as on Windows, without a
// descriptor of its own per mapping.
struct OpenFd {
  OpenFd() = default;
  // Copying would leave two owners of one descriptor number, and the second close could hit a file
  // opened in between.
  OpenFd(const OpenFd&) = delete;
  OpenFd& operator=(const OpenFd&) = delete;
  ~OpenFd() {
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;
};

// The state behind a file handle. Calls hold it through a shared_ptr, so a File in use outlives
// the removal of its handle, and the clean-up waits for the last reference. CreateFileImpl relies
// on that clean-up for its failure paths too.
struct File : Object {
  File() : Object(kObjFile) {}
  ~File() override {
    // Locking the mutex can throw, and an exception leaving a destructor would end the process.
    try {
      // False when the open failed before its record was added; there is then nothing to take out
      // of the table.
      if (registered) {
        OpenTable& t = Opens();
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.open.find(id);
        if (it != t.open.end()) {
          auto& v = it->second;
          for (size_t i = 0; i < v.size(); ++i)
            if (v[i].owner == this) {
              // Erases this handle's record alone, as other handles may hold the same file open. A
              // File adds one record, so the search can stop here.
              v.erase(v.begin() + static_cast<long>(i));
              break;
            }
          if (v.empty()) t.open.erase(it);
        }
      }
      fds.reset();  // closes the descriptor unless a mapping still holds it
      if (delete_on_close) {
        // Only if the name still holds the file this handle had.
        struct stat st {};
        if (::stat(lpath.c_str(), &st) == 0 && st.st_dev == id.dev && st.st_ino == id.ino &&
            ::unlink(lpath.c_str()) == 0) {
          NoteWrite();
          // The records are dropped only once the name is really gone; a name that now holds
          // another file keeps both its data and its records.
          MetaErase(full);
        }
      }
    } catch (...) {
    }
  }
  // Sets the handle's descriptor, which fds then owns.
  void Adopt(int new_fd) {
    // fd is just a copy of the number for quick use. Closing it directly would pull the descriptor
    // from under the mappings and have OpenFd close it a second time.
    fd = new_fd;
    fds->fd = new_fd;
  }
  int fd = -1;  // the descriptor held by fds, for short
  std::shared_ptr<OpenFd> fds = std::make_shared<OpenFd>();
  // Fixed at the open. Reads, writes and mappings test these and not the Linux mode of the
  // descriptor.
  Rights rights;
  // Wider than rights.write: a handle opened with FILE_WRITE_ATTRIBUTES alone may set times but
  // not write data.
  bool write_attributes = false;
  bool is_dir = false;
  bool registered = false;
  bool delete_on_close = false;
  // The key into both maps of OpenTable, taken from fstat on the open descriptor.
  FileId id{};
  std::u16string full;
  std::string lpath;
};

// Sets the last error itself, so callers just return their own failure value on null.
std::shared_ptr<File> FileOf(HANDLE h) {
  auto f = HandleGet<File>(h, kObjFile);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

// With at the bytes come from that offset and the file pointer stays put; without it the pointer
// is used and moves. True with got below n means the end of the file was reached, not an error.
bool ReadFully(int fd, BYTE* buf, size_t n, const off_t* at, size_t& got) {
  got = 0;
  while (got < n) {
    // One call asks for at most 1 GiB, since Linux moves slightly less than 2 GiB per call. A
    // request for 2.5 GiB takes at least three rounds.
    size_t chunk = n - got < (1u << 30) ? n - got : (1u << 30);
    ssize_t r = at ? ::pread(fd, buf + got, chunk, *at + static_cast<off_t>(got))
                   : ::read(fd, buf + got, chunk);
    // A signal arrived before any byte was moved; the same piece is asked for again.
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return true;
}

// The writing twin of ReadFully. done is right on failure too, so a caller can report how much of
// the data went out.
bool WriteFully(int fd, const BYTE* buf, size_t n, const off_t* at, size_t& done) {
  done = 0;
  while (done < n) {
    size_t chunk = n - done < (1u << 30) ? n - done : (1u << 30);
    ssize_t r = at ? ::pwrite(fd, buf + done, chunk, *at + static_cast<off_t>(done))
                   : ::write(fd, buf + done, chunk);
    if (r < 0 && errno == EINTR) continue;
    // A result of 0 ends the loop as a failure, because going on without progress could spin for
    // good.
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

// ---- CreateFileW ----
HANDLE CreateFileImpl(LPCWSTR name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  WriteNote note;
  // The five dispositions are the consecutive values 1 to 5, so a range test is enough.
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING)
    return SetLastError(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
  Rights want = RightsOf(access);
  want.del = want.del || (flags & FILE_FLAG_DELETE_ON_CLOSE);  // deleting needs DELETE
  // Cutting a file is a write, so the disposition is refused without write access before the name
  // is even looked at.
  if (disposition == TRUNCATE_EXISTING && !want.write)
    return SetLastError(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
  Target t;
  DWORD err = ResolveForOpen(name, t);
  if (err != ERROR_SUCCESS) return SetLastError(err), INVALID_HANDLE_VALUE;

  // From here on f cleans up: each early return below destroys it, which closes a descriptor
  // already adopted and withdraws a record already added.
  auto f = std::make_shared<File>();
  f->full = t.full;
  f->lpath = t.lpath;
  f->rights = want;
  f->write_attributes = want.write || (access & FILE_WRITE_ATTRIBUTES);
  // Linux needs some access mode, so a handle that asks only for attributes or deletion is opened
  // for reading. rights still refuses its ReadFile calls.
  int accmode = want.write ? (want.read ? O_RDWR : O_WRONLY) : O_RDONLY;
  // O_NONBLOCK keeps the open from waiting if the name turns out to be a FIFO. It is taken off
  // again once the file is known to be a regular one.
  int extra = O_CLOEXEC | O_NONBLOCK | ((flags & FILE_FLAG_WRITE_THROUGH) ? O_DSYNC : 0);
  // Append mode applies only when appending is the sole way to write. With FILE_WRITE_DATA as
  // well, writes must go to the file pointer, which O_APPEND would override.
  if ((access & FILE_APPEND_DATA) && !(access & (FILE_WRITE_DATA | GENERIC_WRITE | GENERIC_ALL)))
    extra |= O_APPEND;
  bool created = false;
  bool existed = false;
  DWORD stored = 0;

  // A name may appear or vanish between the look and the open; try again then.
  for (int attempt = 0; attempt < 4 && f->fd < 0; ++attempt) {
    // The first round trusts ResolveForOpen. Later rounds look afresh, and the result replaces the
    // guess that the round before left in t.exists.
    if (attempt > 0) {
      t.exists = ::stat(t.lpath.c_str(), &t.st) == 0;
    }
    if (t.exists) {
      existed = true;
      if (disposition == CREATE_NEW) return SetLastError(ERROR_FILE_EXISTS), INVALID_HANDLE_VALUE;
      if (S_ISDIR(t.st.st_mode)) {
        // Folders open only for their times and attributes, and only when asked for.
        if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || disposition == CREATE_ALWAYS ||
            disposition == TRUNCATE_EXISTING)
          return SetLastError(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE;
      } else if (!S_ISREG(t.st.st_mode)) {
        // Devices, sockets and FIFOs are not offered as files.
        return SetLastError(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE;
      }
      bool is_dir = S_ISDIR(t.st.st_mode);
      // The records matter only to an open that could change or replace the file; a plain
      // read skips the look at them.
      bool replaces = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
      stored = (!is_dir && (want.write || want.del || replaces)) ? StoredAttributes(t.full) : 0;
      if (!is_dir && (stored & FILE_ATTRIBUTE_READONLY) && (want.write || want.del || replaces))
        return SetLastError(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE;
      // Overwriting a hidden or system file must name those attributes again.
      if (disposition == CREATE_ALWAYS &&
          (stored & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) & ~flags))
        return SetLastError(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE;
      // A folder is opened read-only whatever access was asked, because Linux refuses to open one
      // for writing.
      int fd = is_dir ? ::open(t.lpath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                      : ::open(t.lpath.c_str(), accmode | extra);
      if (fd < 0) {
        // The name vanished after the look. Only a disposition that may create the file goes round
        // again; the others report it missing.
        if (errno == ENOENT && (disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS)) {
          t.exists = false;
          continue;
        }
        return SetLastError(errno == ENOENT ? MissingError(t.lpath) : WinErrorFromErrno(errno)),
               INVALID_HANDLE_VALUE;
      }
      f->Adopt(fd);
      f->is_dir = is_dir;
    } else {
      // Takes back what an earlier round noted, so that a file which vanished and is made anew is
      // not reported as already existing.
      existed = false;
      if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)
        return SetLastError(MissingError(t.lpath)), INVALID_HANDLE_VALUE;
      // Looked at before the open, because ENOENT from it would be translated to a missing file
      // and not to a missing folder.
      if (!IsDir(ParentOf(t.lpath)))
        return SetLastError(ERROR_PATH_NOT_FOUND), INVALID_HANDLE_VALUE;
      // O_EXCL makes success proof that this call made the file, and that is what created stands
      // for. If another opener was faster, EEXIST sends the loop to the branch for existing files,
      // except under CREATE_NEW, where it is the answer.
      int fd = ::open(t.lpath.c_str(), accmode | extra | O_CREAT | O_EXCL, 0644);
      if (fd < 0) {
        if (errno == EEXIST && disposition != CREATE_NEW) {
          t.exists = true;
          continue;
        }
        return SetLastError(WinErrorFromErrno(errno)), INVALID_HANDLE_VALUE;
      }
      f->Adopt(fd);
      created = true;
    }
  }
  // All four rounds met a name that kept appearing and vanishing; that is told as a sharing
  // violation.
  if (f->fd < 0) return SetLastError(ERROR_SHARING_VIOLATION), INVALID_HANDLE_VALUE;

  struct stat st {};
  // Asks the descriptor and not the name, so the identity recorded below is that of the file
  // really opened.
  if (::fstat(f->fd, &st) != 0) return SetLastError(WinErrorFromErrno(errno)), INVALID_HANDLE_VALUE;
  if (!f->is_dir) {
    if (!S_ISREG(st.st_mode)) return SetLastError(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE;
    // F_SETFL replaces exactly the status flags it can change (append, non-blocking, direct,
    // no-atime); of those the open set only these two, so this drops O_NONBLOCK alone.
    ::fcntl(f->fd, F_SETFL, extra & O_APPEND);
  }
  f->id = FileId{st.st_dev, st.st_ino};
  // The cut is not left to O_TRUNC in the open, because the mapping and share checks must pass
  // first; otherwise a refused open would already have emptied the file.
  bool truncate = existed && !f->is_dir &&
                  (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING);
  {
    OpenTable& tab = Opens();
    // The check and the new record share one hold of the lock. Otherwise two opens that exclude
    // each other could both pass.
    std::lock_guard<std::mutex> g(tab.lock);
    auto m = tab.mapped.find(f->id);
    if (truncate && m != tab.mapped.end() && m->second > 0)
      return SetLastError(ERROR_USER_MAPPED_FILE), INVALID_HANDLE_VALUE;
    auto& recs = tab.open[f->id];
    if (ShareConflict(recs, want, share)) {
      if (recs.empty()) tab.open.erase(f->id);
      return SetLastError(ERROR_SHARING_VIOLATION), INVALID_HANDLE_VALUE;
    }
    recs.push_back(OpenRec{f.get(), want, share});
    // Set together with the record, so that ~File withdraws it even when the cut below fails.
    f->registered = true;
  }
  if (truncate && ::ftruncate(f->fd, 0) != 0)
    return SetLastError(WinErrorFromErrno(errno)), INVALID_HANDLE_VALUE;

  // New files carry ARCHIVE, and an overwrite takes the attributes given, as on Windows.
  if (created) {
    // The change time of an inode just made serves as its creation time.
    RecordBirth(t.full, TicksOf(st.st_ctim), (flags & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE);
  } else if (truncate && disposition == CREATE_ALWAYS) {
    // Only the attributes change here: a file overwritten by CREATE_ALWAYS keeps its recorded
    // creation time, and TRUNCATE_EXISTING leaves both alone.
    StoreAttributes(t.full, (flags & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE);
  }
  // Set only now, so that an open refused for its share mode or a mapping does not delete the file
  // when f goes.
  f->delete_on_close = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  HANDLE h = HandleInsert(f);
  // The handle is valid in this case as well. The last error just tells the caller that the file
  // was already there, so it is set after the insertion.
  bool opened_existing = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
  SetLastError(opened_existing ? ERROR_ALREADY_EXISTS : NO_ERROR);
  return h;
}

// ---- Mappings ----
struct Mapping : Object {
  Mapping() : Object(kObjMapping) {}
  ~Mapping() override {
    try {
      // Anonymous memory has no entry in the table, and a mapping that failed on the way was not
      // counted.
      if (counted) {
        OpenTable& t = Opens();
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.mapped.find(id);
        if (it != t.mapped.end() && --it->second <= 0) t.mapped.erase(it);
      }
    } catch (...) {
    }
  }
  std::shared_ptr<OpenFd> fds;  // the file's own descriptor, or the anonymous memory's
  DWORD protect = 0;
  // Set when the mapping is made; MapViewImpl keeps each view inside it.
  ULONGLONG size = 0;
  FileId id{};
  bool counted = false;
};

struct View {
  // Kept because UnmapViewOfFile is given only an address, while munmap needs the length too.
  size_t length;
  std::shared_ptr<Mapping> mapping;  // a view keeps its mapping alive
};
struct ViewTable {
  std::mutex lock;  // guards views
  // Keyed by start address. The order of the map lets FlushViewOfFile find the view around an
  // address inside it.
  std::map<uintptr_t, View> views;
};
ViewTable& Views() {
  static ViewTable* t = new ViewTable;
  return *t;
}

HANDLE CreateMappingImpl(HANDLE file, DWORD protect, DWORD size_high, DWORD size_low,
                         LPCWSTR name) {
  // The page protection sits in the low byte; section flags above it, such as SEC_COMMIT, are
  // ignored.
  DWORD page = protect & 0xFFu;
  if (page != PAGE_READONLY && page != PAGE_READWRITE && page != PAGE_WRITECOPY)
    return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  // A name would promise sharing between processes that this mapping cannot keep.
  if (name) return SetLastError(ERROR_NOT_SUPPORTED), nullptr;
  ULONGLONG want = (static_cast<ULONGLONG>(size_high) << 32) | size_low;
  auto m = std::make_shared<Mapping>();
  m->protect = page;
  if (file == INVALID_HANDLE_VALUE) {
    // With no file behind it there is no size to fall back on.
    if (want == 0) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    m->fds = std::make_shared<OpenFd>();
    // A memory file supplies a descriptor, so MapViewImpl needs no separate path for mappings
    // without a file.
    int fd = ::memfd_create("vxp-mapping", MFD_CLOEXEC);
    if (fd < 0) return SetLastError(WinErrorFromErrno(errno)), nullptr;
    m->fds->fd = fd;
    // off_t is signed, so a size above LLONG_MAX would turn negative in the cast.
    if (want > static_cast<ULONGLONG>(LLONG_MAX) ||
        ::ftruncate(fd, static_cast<off_t>(want)) != 0)
      return SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr;
    m->size = want;
    SetLastError(NO_ERROR);
    return HandleInsert(m);
  }
  auto f = FileOf(file);
  if (!f) return nullptr;
  if (f->is_dir) return SetLastError(ERROR_ACCESS_DENIED), nullptr;
  // Each kind of mapping reads the file. Only PAGE_READWRITE needs write access too, since writes
  // to a copy view stay in memory.
  if (!f->rights.read || (page == PAGE_READWRITE && !f->rights.write))
    return SetLastError(ERROR_ACCESS_DENIED), nullptr;
  struct stat st {};
  if (::fstat(f->fd, &st) != 0) return SetLastError(WinErrorFromErrno(errno)), nullptr;
  ULONGLONG file_size = static_cast<ULONGLONG>(st.st_size);
  // Size 0 stands for the whole file, and an empty file then leaves nothing to map.
  if (want == 0) {
    if (file_size == 0) return SetLastError(ERROR_FILE_INVALID), nullptr;
    want = file_size;
  }
  if (want > file_size) {
    // Only a writable mapping may grow its file.
    if (page != PAGE_READWRITE) return SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr;
    // The file is grown now, before any view exists, because touching a mapped page past the end
    // of the file raises SIGBUS.
    if (want > static_cast<ULONGLONG>(LLONG_MAX) ||
        ::ftruncate(f->fd, static_cast<off_t>(want)) != 0)
      return SetLastError(ERROR_DISK_FULL), nullptr;
  }
  m->fds = f->fds;
  m->size = want;
  // Copied, because the File may be gone by the time ~Mapping has to find its entry.
  m->id = f->id;
  {
    OpenTable& t = Opens();
    std::lock_guard<std::mutex> g(t.lock);
    // A missing entry starts at 0. Once counted, SetEndOfFile, opens that truncate, DeleteFileW
    // and a copy onto this file are refused until the last mapping and its views are gone.
    ++t.mapped[m->id];
    m->counted = true;
  }
  SetLastError(NO_ERROR);
  return HandleInsert(m);
}

LPVOID MapViewImpl(HANDLE mapping, DWORD access, DWORD off_high, DWORD off_low, SIZE_T bytes) {
  auto m = HandleGet<Mapping>(mapping, kObjMapping);
  if (!m) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  ULONGLONG offset = (static_cast<ULONGLONG>(off_high) << 32) | off_low;
  // Offset 0x10000 passes and 0x1000 is refused, even where the Linux page size would allow it.
  if (offset % kMapGranularity) return SetLastError(ERROR_MAPPED_ALIGNMENT), nullptr;
  // FILE_MAP_ALL_ACCESS holds the copy bit as well as the write bit, so writing wins and the view
  // is shared.
  bool copy = (access & FILE_MAP_COPY) && !(access & FILE_MAP_WRITE);
  bool write = (access & FILE_MAP_WRITE) != 0;
  bool read = (access & FILE_MAP_READ) != 0;
  if (!copy && !write && !read) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  if (write && m->protect != PAGE_READWRITE) return SetLastError(ERROR_ACCESS_DENIED), nullptr;
  // This must come before the subtractions below, which are unsigned and would wrap for an offset
  // past the end.
  if (offset >= m->size) return SetLastError(ERROR_ACCESS_DENIED), nullptr;
  // Zero bytes means up to the end of the mapping: of 200000 bytes, offset 65536 leaves 134464. A
  // longer request is refused, not shortened.
  ULONGLONG length = bytes ? bytes : m->size - offset;
  if (length > m->size - offset) return SetLastError(ERROR_ACCESS_DENIED), nullptr;
  if (length > static_cast<ULONGLONG>(SIZE_MAX / 2))
    return SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  int prot = PROT_READ | ((write || copy) ? PROT_WRITE : 0);
  // MAP_PRIVATE keeps the writes of a copy view away from the file; the other views share their
  // pages with it.
  void* p = ::mmap(nullptr, static_cast<size_t>(length), prot, copy ? MAP_PRIVATE : MAP_SHARED,
                   m->fds->fd, static_cast<off_t>(offset));
  if (p == MAP_FAILED) return SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  ViewTable& vt = Views();
  std::lock_guard<std::mutex> g(vt.lock);
  // The stored pointer keeps the mapping, and through it the descriptor and the mapped count,
  // until the view is unmapped.
  vt.views[reinterpret_cast<uintptr_t>(p)] = View{static_cast<size_t>(length), m};
  return p;
}

}  // namespace

// Several errnos fall together on one Windows error. ENOENT becomes a missing file here; a caller
// that must tell a missing folder from it uses StatError or MissingError.
DWORD WinErrorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY: return ERROR_BUSY;
    // A loop of links means that the path leads nowhere, so it is told as a path not found.
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    default: return ERROR_GEN_FAILURE;
  }
}

DWORD FileFactsOf(const std::u16string& full, const std::string& lpath, FileFacts& facts,
                  bool remembered) {
  struct stat st {};
  bool link = false;
  const int err = remembered ? ScopedStat(lpath, st, &link) : LinkAndStat(lpath, st, link);
  if (err != 0) {
    // Both calls hand the error back as their result, while StatError reads errno.
    errno = err;
    return StatError(lpath);
  }
  // Creation time and attributes come from this one set, which is why the In variants of the
  // helpers are used.
  std::map<std::string, std::string> records;  // both names in one look at the records
  MetaGetAll(full, records);
  facts.attributes = ReportedAttributes(AttributesIn(records), S_ISDIR(st.st_mode));
  if (link) facts.attributes = AsLink(facts.attributes);
  facts.creation = ToFileTime(CreationTicksIn(records, st));
  facts.last_access = ToFileTime(TicksOf(st.st_atim));
  facts.last_write = ToFileTime(TicksOf(st.st_mtim));
  // Linux gives a folder a size of its own; callers here see 0, as on Windows.
  facts.size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
  return ERROR_SUCCESS;
}

}  // namespace vxp

using namespace vxp;

// ---- Handles and I/O ----

VXP_API HANDLE CreateFileW(LPCWSTR file_name, DWORD desired_access, DWORD share_mode,
                           LPSECURITY_ATTRIBUTES security, DWORD creation_disposition,
                           DWORD flags_and_attributes, HANDLE template_file) {
  (void)security;  // descriptors are set with SetFileSecurityW
  (void)template_file;
  return Guarded(INVALID_HANDLE_VALUE, [&] {
    return CreateFileImpl(file_name, desired_access, share_mode, creation_disposition,
                          flags_and_attributes);
  });
}

VXP_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes_to_read, LPDWORD bytes_read,
                      LPOVERLAPPED overlapped) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto f = FileOf(file);
    if (!f) return FALSE;
    // Without an OVERLAPPED the count is the only way to tell the caller how much was read.
    if (!bytes_read && !overlapped) return Fail(ERROR_INVALID_PARAMETER);
    // Cleared before the other checks, so that a failing call leaves 0 and not an old value.
    if (bytes_read) *bytes_read = 0;
    if (!buffer && bytes_to_read) return Fail(ERROR_NOACCESS);
    if (!f->rights.read || f->is_dir) return Fail(ERROR_ACCESS_DENIED);
    off_t at = 0;
    // The two halves form one 64-bit offset: OffsetHigh 1 with Offset 0 is 4 GiB.
    if (overlapped)
      at = static_cast<off_t>((static_cast<ULONGLONG>(overlapped->OffsetHigh) << 32) |
                              overlapped->Offset);
    size_t got = 0;
    if (!ReadFully(f->fd, static_cast<BYTE*>(buffer), bytes_to_read,
                   overlapped ? &at : nullptr, got))
      return Fail(WinErrorFromErrno(errno));
    if (bytes_read) *bytes_read = static_cast<DWORD>(got);
    if (overlapped) {
      // A synchronous handle moves its pointer past an offset read too.
      ::lseek(f->fd, at + static_cast<off_t>(got), SEEK_SET);
      overlapped->InternalHigh = got;
      overlapped->Internal = 0;
      // Reading at the end is a success with 0 bytes for a plain call, but an error for one that
      // gives an offset. A request for 0 bytes is no end of file.
      if (got == 0 && bytes_to_read > 0) {
        overlapped->Internal = 0xC0000011u;  // end of file
        return Fail(ERROR_HANDLE_EOF);
      }
    }
    return TRUE;
  });
}

VXP_API BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes_to_write, LPDWORD bytes_written,
                       LPOVERLAPPED overlapped) {
  WriteNote note;
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto f = FileOf(file);
    if (!f) return FALSE;
    if (!bytes_written && !overlapped) return Fail(ERROR_INVALID_PARAMETER);
    if (bytes_written) *bytes_written = 0;
    if (!buffer && bytes_to_write) return Fail(ERROR_NOACCESS);
    if (!f->rights.write || f->is_dir) return Fail(ERROR_ACCESS_DENIED);
    off_t at = 0;
    bool positioned = false;
    if (overlapped) {
      // Tested before the offset is put together, as all ones would otherwise read as -1.
      if (overlapped->Offset == 0xFFFFFFFFu && overlapped->OffsetHigh == 0xFFFFFFFFu) {
        at = ::lseek(f->fd, 0, SEEK_END);  // all ones: append
      } else {
        at = static_cast<off_t>((static_cast<ULONGLONG>(overlapped->OffsetHigh) << 32) |
                                overlapped->Offset);
      }
      // Catches a failed seek as well as an offset with its top bit set.
      if (at < 0) return Fail(ERROR_NEGATIVE_SEEK);
      positioned = true;
    }
    size_t done = 0;
    bool ok = WriteFully(f->fd, static_cast<const BYTE*>(buffer), bytes_to_write,
                         positioned ? &at : nullptr, done);
    // Saved at once, since the seek below may overwrite errno.
    int e = errno;
    // A write that fails partway still reports the bytes that went out.
    if (bytes_written) *bytes_written = static_cast<DWORD>(done);
    if (positioned) {
      ::lseek(f->fd, at + static_cast<off_t>(done), SEEK_SET);
      overlapped->InternalHigh = done;
      overlapped->Internal = ok ? 0 : 0xC000007Fu;  // disk full
    }
    if (!ok) return Fail(e == 0 ? ERROR_DISK_FULL : WinErrorFromErrno(e));
    return TRUE;
  });
}

namespace {
// Moves the pointer; false with the last error set.
bool SeekTo(File& f, LONGLONG distance, DWORD method, LONGLONG& result) {
  // Works out the absolute target first and moves the pointer only once that has passed its
  // checks, so a refused request leaves the pointer where it was.
  LONGLONG base = 0;
  if (method == FILE_BEGIN) {
    base = 0;
  } else if (method == FILE_CURRENT) {
    base = ::lseek(f.fd, 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) return Fail(WinErrorFromErrno(errno));
    base = st.st_size;
  } else {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // Only a failed lseek makes the base negative, so errno is still its own.
  if (base < 0) return Fail(WinErrorFromErrno(errno));
  LONGLONG pos;
  // A distance near the 64-bit limit could wrap into a valid-looking position.
  if (__builtin_add_overflow(base, distance, &pos)) return Fail(ERROR_INVALID_PARAMETER);
  if (pos < 0) return Fail(ERROR_NEGATIVE_SEEK);
  if (::lseek(f.fd, static_cast<off_t>(pos), SEEK_SET) < 0) return Fail(WinErrorFromErrno(errno));
  result = pos;
  return true;
}
}  // namespace

VXP_API DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD method) {
  return Guarded<DWORD>(INVALID_SET_FILE_POINTER, [&]() -> DWORD {
    auto f = FileOf(file);
    if (!f) return INVALID_SET_FILE_POINTER;
    // The low half is made unsigned first, so its sign does not spill into the high half: distance
    // -1 with high part 0 means 4294967295. Without a high part the distance is signed, and -1
    // means one byte back.
    LONGLONG dist = distance_high
                        ? static_cast<LONGLONG>((static_cast<ULONGLONG>(
                                                     static_cast<DWORD>(*distance_high))
                                                 << 32) |
                                                static_cast<DWORD>(distance))
                        : static_cast<LONGLONG>(distance);
    if (!distance_high) {
      // Without a high part the answer must fit, and all ones would read as the failure.
      LONGLONG probe = 0;
      // probe is the position the move would lead to; nothing has moved yet. A method that is none
      // of the three leaves it 0, and SeekTo refuses it.
      if (method == FILE_BEGIN) probe = dist;
      LONGLONG cur = ::lseek(f->fd, 0, SEEK_CUR);
      if (method == FILE_CURRENT) probe = cur + dist;
      if (method == FILE_END) {
        struct stat st {};
        probe = ::fstat(f->fd, &st) == 0 ? st.st_size + dist : 0;
      }
      // The highest position that can be answered is 4294967294.
      if (probe >= static_cast<LONGLONG>(INVALID_SET_FILE_POINTER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
      }
    }
    LONGLONG pos = 0;
    if (!SeekTo(*f, dist, method, pos)) return INVALID_SET_FILE_POINTER;
    if (distance_high) *distance_high = static_cast<LONG>(static_cast<ULONGLONG>(pos) >> 32);
    // With a high part, a low half of all ones is a valid answer, and a caller tells it from the
    // failure value by this cleared error.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(static_cast<ULONGLONG>(pos) & 0xFFFFFFFFu);
  });
}

VXP_API BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER new_position,
                              DWORD method) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto f = FileOf(file);
    if (!f) return FALSE;
    LONGLONG pos = 0;
    if (!SeekTo(*f, distance.QuadPart, method, pos)) return FALSE;
    if (new_position) new_position->QuadPart = pos;
    return TRUE;
  });
}

VXP_API BOOL SetEndOfFile(HANDLE file) {
  WriteNote note;
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto f = FileOf(file);
    if (!f) return FALSE;
    if (!f->rights.write || f->is_dir) return Fail(ERROR_ACCESS_DENIED);
    // The new end is the current file pointer, so the caller seeks first. A pointer past the end
    // makes the file longer.
    off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
    if (pos < 0) return Fail(WinErrorFromErrno(errno));
    OpenTable& t = Opens();
    // Held across the cut, because a mapping is counted under the same lock and so cannot slip in
    // between the test and ftruncate.
    std::lock_guard<std::mutex> g(t.lock);
    auto m = t.mapped.find(f->id);
    if (m != t.mapped.end() && m->second > 0) return Fail(ERROR_USER_MAPPED_FILE);
    if (::ftruncate(f->fd, pos) != 0) return Fail(WinErrorFromErrno(errno));
    return TRUE;
  });
}

VXP_API DWORD GetFileSize(HANDLE file, LPDWORD size_high) {
  return Guarded<DWORD>(INVALID_FILE_SIZE, [&]() -> DWORD {
    auto f = FileOf(file);
    if (!f) return INVALID_FILE_SIZE;
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) {
      SetLastError(WinErrorFromErrno(errno));
      return INVALID_FILE_SIZE;
    }
    ULONGLONG size = f->is_dir ? 0 : static_cast<ULONGLONG>(st.st_size);
    if (size_high) *size_high = static_cast<DWORD>(size >> 32);
    // A file of 4294967295 bytes has the failure value as its low half; the cleared error tells
    // the two apart.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
  });
}

VXP_API BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto f = FileOf(file);
    if (!f) return FALSE;
    if (!size) return Fail(ERROR_INVALID_PARAMETER);
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) return Fail(WinErrorFromErrno(errno));
    size->QuadPart = f->is_dir ? 0 : static_cast<LONGLONG>(st.st_size);
    return TRUE;
  });
}

VXP_API BOOL FlushFileBuffers(HANDLE file) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto f = FileOf(file);
    if (!f) return FALSE;
    if (!f->rights.write) return Fail(ERROR_ACCESS_DENIED);
    if (::fsync(f->fd) != 0) return Fail(WinErrorFromErrno(errno));
    return TRUE;
  });
}

// ---- Mappings ----

VXP_API HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect,
                                  DWORD maximum_size_high, DWORD maximum_size_low, LPCWSTR name) {
  WriteNote note;
  (void)security;
  return Guarded<HANDLE>(nullptr, [&] {
    return CreateMappingImpl(file, protect, maximum_size_high, maximum_size_low, name);
  });
}

VXP_API LPVOID MapViewOfFile(HANDLE mapping, DWORD desired_access, DWORD offset_high,
                             DWORD offset_low, SIZE_T bytes) {
  return Guarded<LPVOID>(nullptr, [&] {
    return MapViewImpl(mapping, desired_access, offset_high, offset_low, bytes);
  });
}

VXP_API BOOL UnmapViewOfFile(LPCVOID base_address) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // Declared before the guard and so destroyed after it. The last reference may run ~Mapping,
    // which takes the lock of the open table, and the two locks are thus not held together.
    std::shared_ptr<Mapping> dying;  // released after the table lock
    ViewTable& vt = Views();
    std::lock_guard<std::mutex> g(vt.lock);
    // Only the exact address MapViewOfFile returned will do; an address inside a view fails.
    auto it = vt.views.find(reinterpret_cast<uintptr_t>(base_address));
    if (it == vt.views.end()) return Fail(ERROR_INVALID_ADDRESS);
    ::munmap(const_cast<void*>(base_address), it->second.length);
    dying = std::move(it->second.mapping);
    vt.views.erase(it);
    return TRUE;
  });
}

VXP_API BOOL FlushViewOfFile(LPCVOID base_address, SIZE_T bytes) {
  WriteNote note;
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    ViewTable& vt = Views();
    std::lock_guard<std::mutex> g(vt.lock);
    uintptr_t a = reinterpret_cast<uintptr_t>(base_address);
    // upper_bound finds the first view that starts after the address, so the one before it is the
    // only candidate. With views at 0x10000 and 0x30000, address 0x11000 lands on the second and
    // steps back to the first.
    auto it = vt.views.upper_bound(a);
    if (it == vt.views.begin()) return Fail(ERROR_INVALID_ADDRESS);
    --it;
    // The address lies in the gap behind that view.
    if (a >= it->first + it->second.length) return Fail(ERROR_INVALID_ADDRESS);
    size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // msync needs a page boundary. With 4096-byte pages, an address 5000 bytes into the view moves
    // back 904 bytes to 4096, and a request for 100 bytes becomes 1004 so that its end stays put.
    uintptr_t start = a - (a - it->first) % page;
    size_t end_limit = it->first + it->second.length;
    size_t len = bytes ? bytes + (a - start) : end_limit - start;
    // A request that runs past the view is cut at its end, so that a neighbouring mapping is not
    // touched.
    if (start + len > end_limit) len = end_limit - start;
    if (::msync(reinterpret_cast<void*>(start), len, MS_SYNC) != 0)
      return Fail(WinErrorFromErrno(errno));
    return TRUE;
  });
}

// ---- Times ----

VXP_API BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME last_access,
                         LPFILETIME last_write) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto f = FileOf(file);
    if (!f) return FALSE;
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) return Fail(WinErrorFromErrno(errno));
    // The creation time comes from the record under the name the file was opened by, the other two
    // from the descriptor.
    if (creation) *creation = ToFileTime(CreationTicks(f->full, st));
    if (last_access) *last_access = ToFileTime(TicksOf(st.st_atim));
    if (last_write) *last_write = ToFileTime(TicksOf(st.st_mtim));
    return TRUE;
  });
}

VXP_API BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* last_access,
                         const FILETIME* last_write) {
  WriteNote note;
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto f = FileOf(file);
    if (!f) return FALSE;
    if (!f->write_attributes) return Fail(ERROR_ACCESS_DENIED);
    struct timespec times[2];
    // UTIME_OMIT tells futimens to leave that time as it is; a time the caller gives replaces it
    // below.
    times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
    times[0].tv_sec = times[1].tv_sec = 0;
    if (TimeGiven(last_access)) times[0] = TimespecOf(FromFileTime(*last_access));
    if (TimeGiven(last_write)) times[1] = TimespecOf(FromFileTime(*last_write));
    // With both times omitted there is nothing for the file system to do, and a call that sets
    // only the creation time skips it.
    if ((times[0].tv_nsec != UTIME_OMIT || times[1].tv_nsec != UTIME_OMIT) &&
        ::futimens(f->fd, times) != 0)
      return Fail(WinErrorFromErrno(errno));
    // futimens has no field for a creation time, so this one goes to the per-path record, where
    // CreationTicks finds it.
    if (TimeGiven(creation) &&
        !MetaSet(f->full, "ctime", std::to_string(FromFileTime(*creation))))
      return Fail(ERROR_ACCESS_DENIED);
    return TRUE;
  });
}

VXP_API LONG CompareFileTime(const FILETIME* first, const FILETIME* second) {
  if (!first || !second) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Joined into 64 bits first, since the high half has to decide before the low one.
  ULONGLONG a = FromFileTime(*first), b = FromFileTime(*second);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// ---- Attributes ----

VXP_API DWORD GetFileAttributesW(LPCWSTR file_name) {
  return Guarded<DWORD>(INVALID_FILE_ATTRIBUTES, [&]() -> DWORD {
    Target t;
    FileFacts facts{};
    // Only the names are resolved here, because FileFactsOf does its own stat.
    DWORD err = ResolveName(file_name, t);
    if (err == ERROR_SUCCESS) err = FileFactsOf(t.full, t.lpath, facts, true);
    if (err != ERROR_SUCCESS) {
      SetLastError(err);
      return INVALID_FILE_ATTRIBUTES;
    }
    return facts.attributes;
  });
}

VXP_API BOOL GetFileAttributesExW(LPCWSTR file_name, GET_FILEEX_INFO_LEVELS level,
                                  LPVOID information) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (level != GetFileExInfoStandard || !information) return Fail(ERROR_INVALID_PARAMETER);
    Target t;
    DWORD err = ResolveName(file_name, t);
    if (err != ERROR_SUCCESS) return Fail(err);
    FileFacts facts{};
    err = FileFactsOf(t.full, t.lpath, facts, true);
    if (err != ERROR_SUCCESS) return Fail(err);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    data.dwFileAttributes = facts.attributes;
    data.ftCreationTime = facts.creation;
    data.ftLastAccessTime = facts.last_access;
    data.ftLastWriteTime = facts.last_write;
    data.nFileSizeHigh = static_cast<DWORD>(facts.size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(facts.size & 0xFFFFFFFFu);
    // Filled in a local and copied last, so the caller's buffer is untouched when the call fails.
    std::memcpy(information, &data, sizeof data);
    return TRUE;
  });
}

VXP_API BOOL SetFileAttributesW(LPCWSTR file_name, DWORD attributes) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Target t;
    DWORD err = Resolve(file_name, t);
    // Checked so that no record is written for a name that does not exist.
    if (err == ERROR_SUCCESS && !t.exists) err = MissingError(t.lpath);
    if (err != ERROR_SUCCESS) return Fail(err);
    // Only the record changes, not the Linux mode bits. READONLY takes effect because opening,
    // deleting, copying and moving look it up themselves.
    if (!StoreAttributes(t.full, attributes)) return Fail(ERROR_ACCESS_DENIED);
    return TRUE;
  });
}

// ---- Names in folders ----

VXP_API BOOL DeleteFileW(LPCWSTR file_name) {
  WriteNote note;
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Target t;
    DWORD err = Resolve(file_name, t);
    if (err == ERROR_SUCCESS && !t.exists) err = MissingError(t.lpath);
    if (err != ERROR_SUCCESS) return Fail(err);
    if (S_ISDIR(t.st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (StoredAttributes(t.full) & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
    // Deleting is treated as one more open that wants to delete and shares everything. It passes
    // only if each handle with data access was opened with FILE_SHARE_DELETE.
    Rights del;
    del.del = true;
    err = CheckOpens(t.st, del, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true);
    if (err == ERROR_USER_MAPPED_FILE) err = ERROR_ACCESS_DENIED;
    if (err != ERROR_SUCCESS) return Fail(err);
    if (::unlink(t.lpath.c_str()) != 0) return Fail(WinErrorFromErrno(errno));
    // After the unlink, so a failed delete keeps its attributes and creation time.
    MetaErase(t.full);
    return TRUE;
  });
}

namespace {

std::atomic<unsigned> g_temp_counter{0};

// rename() that refuses an existing target. Where the file system lacks RENAME_NOREPLACE,
// a hard link does the same for files: it fails when the name is taken.
int RenameNoReplace(const std::string& from, const std::string& to) {
  WriteNote note;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only errors that mean the flag is unsupported go on to the fallback; any other one, EEXIST
  // included, is the answer.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return -1;
    // No hard links either (a folder, or such a file system): look, then rename.
    struct stat st {};
    // lstat does not follow links, so even a link that leads nowhere counts as a taken name.
    if (::lstat(to.c_str(), &st) == 0) {
      errno = EEXIST;
      return -1;
    }
    return ::rename(from.c_str(), to.c_str());
  }
  ::unlink(from.c_str());
  return 0;
}

// A private name beside target for a file that will be renamed onto it.
std::string TempBeside(const std::string& target) {
  // The process id keeps processes apart and the counter keeps threads apart. In the target's own
  // folder the final rename does not have to cross file systems.
  return ParentOf(target) + "/.~vxp" + std::to_string(::getpid()) + "-" +
         std::to_string(g_temp_counter.fetch_add(1)) + ".tmp";
}

// Copies src's bytes and write time into a fresh file, then renames it onto dst (refusing an
// existing dst when no_replace). The target is never written in place.
DWORD CopyBytes(const Target& src, const Target& dst, bool no_replace) {
  WriteNote note;
  int in = ::open(src.lpath.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return WinErrorFromErrno(errno);
  std::string tmp = TempBeside(dst.lpath);
  // O_EXCL makes sure that the file is new and not a leftover under the same name.
  int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    DWORD e = WinErrorFromErrno(errno);
    ::close(in);
    return e;
  }
  DWORD err = ERROR_SUCCESS;
  std::vector<BYTE> buf(1 << 16);
  for (;;) {
    size_t got = 0;
    // ReadFully fills the buffer except at the end of the file: 200000 bytes come as three blocks
    // of 65536 and one of 3392, and the next read gives 0 and ends the loop.
    if (!ReadFully(in, buf.data(), buf.size(), nullptr, got)) {
      err = WinErrorFromErrno(errno);
      break;
    }
    if (got == 0) break;
    size_t put = 0;
    if (!WriteFully(out, buf.data(), got, nullptr, put)) {
      err = errno ? WinErrorFromErrno(errno) : ERROR_DISK_FULL;
      break;
    }
  }
  struct stat st {};
  // Set after the last write, because each write would renew the modification time.
  if (err == ERROR_SUCCESS && ::fstat(in, &st) == 0) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
  }
  ::close(in);
  // close can still report a failed write, so its result is checked before the copy takes the
  // target's name.
  if (::close(out) != 0 && err == ERROR_SUCCESS) err = WinErrorFromErrno(errno);
  if (err == ERROR_SUCCESS) {
    // Until this rename the target keeps its old content, so a failed copy leaves it whole.
    int r = no_replace ? RenameNoReplace(tmp, dst.lpath) : ::rename(tmp.c_str(), dst.lpath.c_str());
    if (r != 0) err = errno == EEXIST ? ERROR_FILE_EXISTS : WinErrorFromErrno(errno);
  }
  // On success the temporary name has already become the target, so only a failure has something
  // to remove.
  if (err != ERROR_SUCCESS) ::unlink(tmp.c_str());
  return err;
}

// The records of a copy: the source's attributes, a new creation time for a new file.
void RecordCopy(const Target& src, const Target& dst, bool dst_existed) {
  DWORD attributes = StoredAttributes(src.full);
  if (!dst_existed) {
    // The copy is born now, whatever the source's birth.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    RecordBirth(dst.full, TicksOf(now), attributes);
  } else {
    // An overwritten target keeps its creation time and takes only the attributes of the source.
    StoreAttributes(dst.full, attributes);
  }
}

BOOL CopyImpl(LPCWSTR existing, LPCWSTR target, BOOL fail_if_exists) {
  Target src, dst;
  DWORD err = Resolve(existing, src);
  if (err == ERROR_SUCCESS && !src.exists) err = MissingError(src.lpath);
  if (err != ERROR_SUCCESS) return Fail(err);
  if (!S_ISREG(src.st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  err = Resolve(target, dst);
  if (err != ERROR_SUCCESS) return Fail(err);
  if (dst.exists) {
    // Two names of one file, as with a hard link or a change of case. This is refused whatever
    // fail_if_exists says.
    if (dst.st.st_dev == src.st.st_dev && dst.st.st_ino == src.st.st_ino)
      return Fail(ERROR_SHARING_VIOLATION);
    if (fail_if_exists) return Fail(ERROR_FILE_EXISTS);
    if (!S_ISREG(dst.st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (StoredAttributes(dst.full) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN))
      return Fail(ERROR_ACCESS_DENIED);
    // The copy counts as an open for writing, so handles on the target must share writing and no
    // mapping of it may be alive.
    Rights w;
    w.write = true;
    err = CheckOpens(dst.st, w, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true);
    if (err != ERROR_SUCCESS) return Fail(err);
  } else if (!IsDir(ParentOf(dst.lpath))) {
    return Fail(ERROR_PATH_NOT_FOUND);
  }
  // The source only has to be readable: handles that do not share reading block the copy, mappings
  // do not.
  Rights r;
  r.read = true;
  err = CheckOpens(src.st, r, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false);
  if (err != ERROR_SUCCESS) return Fail(err);
  // A target that was absent at the look is not replaced if it has appeared since; the call then
  // reports that the file exists.
  err = CopyBytes(src, dst, fail_if_exists || !dst.exists);
  if (err != ERROR_SUCCESS) return Fail(err);
  RecordCopy(src, dst, dst.exists);
  return TRUE;
}

BOOL MoveImpl(LPCWSTR existing, LPCWSTR target, DWORD flags) {
  WriteNote note;
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return Fail(ERROR_NOT_SUPPORTED);
  if (!existing || !target) return Fail(ERROR_INVALID_PARAMETER);
  Target src, dst;
  DWORD err = Resolve(existing, src);
  if (err == ERROR_SUCCESS && !src.exists) err = MissingError(src.lpath);
  if (err != ERROR_SUCCESS) return Fail(err);
  err = Resolve(target, dst);
  if (err != ERROR_SUCCESS) return Fail(err);
  // Checked before anything is renamed, as a root is a mount point of the machine and not an entry
  // to move.
  if (IsVolumeRoot(src.full) || IsVolumeRoot(dst.full)) return Fail(ERROR_ACCESS_DENIED);
  Rights del;
  del.del = true;
  // Mappings do not stand in the way, because a rename leaves the inode they use as it is.
  err = CheckOpens(src.st, del, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false);
  if (err != ERROR_SUCCESS) return Fail(err);

  // Handled before the test for an existing target, which would otherwise find the source itself
  // and refuse.
  if (WEqualNoCase(src.full, dst.full)) {
    // Same name, maybe in another case: the entry takes the case given.
    size_t cut = dst.full.rfind(u'\\');
    // The Linux name is built from the caller's spelling, because the mapped path may carry the
    // case of the entry already there. An equal spelling succeeds without a rename.
    std::string renamed = ParentOf(src.lpath) + "/" + Utf16ToUtf8(dst.full.substr(cut + 1));
    if (renamed != src.lpath && ::rename(src.lpath.c_str(), renamed.c_str()) != 0)
      return Fail(WinErrorFromErrno(errno));
    return TRUE;
  }
  bool is_dir = S_ISDIR(src.st.st_mode);
  // Compares the Windows volumes: C: to D: needs the copy flag even if both lie on one Linux file
  // system.
  bool other_volume = VolumeOf(src.full) != VolumeOf(dst.full);
  if (other_volume && (is_dir || !(flags & MOVEFILE_COPY_ALLOWED)))
    return Fail(ERROR_NOT_SAME_DEVICE);
  bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  if (dst.exists) {
    if (!replace) return Fail(ERROR_ALREADY_EXISTS);
    if (is_dir || S_ISDIR(dst.st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (StoredAttributes(dst.full) & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
    // Replacing is stricter than deleting: one open handle or live mapping on the target refuses
    // it, whatever it shares.
    if (HasOpens(dst.st)) return Fail(ERROR_ACCESS_DENIED);
  } else if (!IsDir(ParentOf(dst.lpath))) {
    return Fail(ERROR_PATH_NOT_FOUND);
  }
  // The longer length is tested first, so the index below is in range. The backslash matters:
  // moving "C:\a" to "C:\a\b" is refused, to "C:\ab" it is not.
  if (is_dir && (dst.full.size() > src.full.size()) &&
      WEqualNoCase(std::u16string_view(dst.full).substr(0, src.full.size()), src.full) &&
      dst.full[src.full.size()] == u'\\')
    return Fail(ERROR_SHARING_VIOLATION);  // a folder into itself

  int r = replace ? ::rename(src.lpath.c_str(), dst.lpath.c_str())
                  : RenameNoReplace(src.lpath, dst.lpath);
  if (r != 0) {
    int e = errno;
    if (e == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    // A copy stands in for the rename only for a file, only across file systems and only with the
    // flag; other errors are reported as they are.
    if (e != EXDEV || is_dir || !(flags & MOVEFILE_COPY_ALLOWED)) return Fail(WinErrorFromErrno(e));
    // Another Linux file system: copy, then drop the source.
    err = CopyBytes(src, dst, !replace);
    // The copy reports a taken name in its own way; a move answers with the same error as the
    // check above.
    if (err != ERROR_SUCCESS) return Fail(err == ERROR_FILE_EXISTS ? ERROR_ALREADY_EXISTS : err);
    ::unlink(src.lpath.c_str());
  }
  // The records follow only once the file is at its new name, so a failed move leaves them with
  // the source.
  MetaMove(src.full, dst.full);
  return TRUE;
}

}  // namespace

VXP_API BOOL CopyFileW(LPCWSTR existing_file, LPCWSTR new_file, BOOL fail_if_exists) {
  return Guarded<BOOL>(FALSE, [&] { return CopyImpl(existing_file, new_file, fail_if_exists); });
}

VXP_API BOOL MoveFileW(LPCWSTR existing_file, LPCWSTR new_file) {
  // A file may thus move to another volume by copying, but an existing target is not replaced.
  return MoveFileExW(existing_file, new_file, MOVEFILE_COPY_ALLOWED);
}

VXP_API BOOL MoveFileExW(LPCWSTR existing_file, LPCWSTR new_file, DWORD flags) {
  return Guarded<BOOL>(FALSE, [&] { return MoveImpl(existing_file, new_file, flags); });
}

VXP_API BOOL CreateDirectoryW(LPCWSTR path_name, LPSECURITY_ATTRIBUTES security) {
  WriteNote note;
  (void)security;
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Target t;
    DWORD err = Resolve(path_name, t);
    if (err != ERROR_SUCCESS) return Fail(err);
    if (t.exists) return Fail(ERROR_ALREADY_EXISTS);
    if (!IsDir(ParentOf(t.lpath))) return Fail(ERROR_PATH_NOT_FOUND);
    if (::mkdir(t.lpath.c_str(), 0755) != 0)
      return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : WinErrorFromErrno(errno));
    struct stat st {};
    // Folders get no ARCHIVE bit, unlike new files. If this look fails, the folder still counts as
    // made.
    if (::stat(t.lpath.c_str(), &st) == 0) RecordBirth(t.full, TicksOf(st.st_ctim), 0);
    return TRUE;
  });
}

VXP_API BOOL RemoveDirectoryW(LPCWSTR path_name) {
  WriteNote note;
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Target t;
    DWORD err = Resolve(path_name, t);
    if (err == ERROR_SUCCESS && !t.exists) err = MissingError(t.lpath);
    if (err != ERROR_SUCCESS) return Fail(err);
    if (!S_ISDIR(t.st.st_mode)) return Fail(ERROR_DIRECTORY);
    if (IsVolumeRoot(t.full)) return Fail(ERROR_ACCESS_DENIED);
    // The current directory is in use, as on Windows.
    std::u16string cwd = CurrentDirectory();
    // Refuses the current directory and the folders above it: with "C:\a\b" current, "C:\a" fails
    // here, while "C:\a" is not held up by "C:\ab".
    if (WEqualNoCase(cwd, t.full) ||
        (cwd.size() > t.full.size() &&
         WEqualNoCase(std::u16string_view(cwd).substr(0, t.full.size()), t.full) &&
         cwd[t.full.size()] == u'\\'))
      return Fail(ERROR_SHARING_VIOLATION);
    // Open folder handles are in the same table as files, so one with data access that does not
    // share deletion blocks the removal.
    Rights del;
    del.del = true;
    err = CheckOpens(t.st, del, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false);
    if (err != ERROR_SUCCESS) return Fail(err);
    if (::rmdir(t.lpath.c_str()) != 0)
      return Fail(errno == EEXIST || errno == ENOTEMPTY ? ERROR_DIR_NOT_EMPTY
                                                        : WinErrorFromErrno(errno));
    MetaErase(t.full);
    return TRUE;
  });
}

// ---- The _l* calls ----

namespace {

// The cast keeps the sign, so HFILE_ERROR, which is -1, becomes INVALID_HANDLE_VALUE and not some
// large positive handle.
HANDLE HandleOfHfile(HFILE f) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(f)); }

HFILE HfileOf(HANDLE h) {
  if (h == INVALID_HANDLE_VALUE) return HFILE_ERROR;
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if (v > static_cast<uintptr_t>(INT_MAX)) {  // cannot be told through an int
    // The caller would have no way to close the file, so the handle is taken back before the
    // failure is told.
    HandleRemove(h, kObjFile);
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return HFILE_ERROR;
  }
  return static_cast<HFILE>(v);
}

// An ANSI name in the machine's code page as UTF-16.
bool AnsiName(LPCSTR name, std::u16string& wide) {
  // Fail gives a false result here, so callers only have to return HFILE_ERROR.
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  wide = AnsiToWide(name);
  if (wide.size() >= kMaxNameChars) return Fail(ERROR_INVALID_NAME);
  return true;
}

}  // namespace

VXP_API HFILE _lopen(LPCSTR path_name, int read_write) {
  return Guarded<HFILE>(HFILE_ERROR, [&]() -> HFILE {
    std::u16string wide;
    if (!AnsiName(path_name, wide)) return HFILE_ERROR;
    DWORD access;
    // The low two bits hold the access and bits 4 to 6 the share mode: 0x12 is OF_READWRITE with
    // OF_SHARE_EXCLUSIVE. An access of 3 is refused.
    switch (read_write & 3) {
      case OF_READ: access = GENERIC_READ; break;
      case OF_WRITE: access = GENERIC_WRITE; break;
      case OF_READWRITE: access = GENERIC_READ | GENERIC_WRITE; break;
      default: SetLastError(ERROR_INVALID_PARAMETER); return HFILE_ERROR;
    }
    DWORD share;
    switch (read_write & 0x70) {
      case OF_SHARE_EXCLUSIVE: share = 0; break;
      case OF_SHARE_DENY_WRITE: share = FILE_SHARE_READ; break;
      case OF_SHARE_DENY_READ: share = FILE_SHARE_WRITE; break;
      // Compatibility mode is treated like deny-none. No mode here shares deletion, so DeleteFileW
      // refuses the file while it is open.
      case OF_SHARE_COMPAT:
      case OF_SHARE_DENY_NONE: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
      default: SetLastError(ERROR_INVALID_PARAMETER); return HFILE_ERROR;
    }
    return HfileOf(CreateFileW(wide.c_str(), access, share, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  });
}

VXP_API HFILE _lcreat(LPCSTR path_name, int attribute) {
  return Guarded<HFILE>(HFILE_ERROR, [&]() -> HFILE {
    std::u16string wide;
    if (!AnsiName(path_name, wide)) return HFILE_ERROR;
    // Other bits must not get through, because CreateFileW takes attributes and flags in one word
    // and could read them as, say, FILE_FLAG_DELETE_ON_CLOSE.
    DWORD attrs = static_cast<DWORD>(attribute) &
                  (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    return HfileOf(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                               attrs ? attrs : FILE_ATTRIBUTE_NORMAL, nullptr));
  });
}

VXP_API UINT _lread(HFILE file, LPVOID buffer, UINT bytes) {
  DWORD got = 0;
  // Failure comes back as 0xFFFFFFFF, while 0 means the end of the file or an empty request.
  if (!ReadFile(HandleOfHfile(file), buffer, bytes, &got, nullptr))
    return static_cast<UINT>(HFILE_ERROR);
  return got;
}

VXP_API UINT _lwrite(HFILE file, LPCSTR buffer, UINT bytes) {
  DWORD put = 0;
  // A write that fails partway returns the failure value and not the bytes already written.
  if (!WriteFile(HandleOfHfile(file), buffer, bytes, &put, nullptr))
    return static_cast<UINT>(HFILE_ERROR);
  return put;
}

VXP_API LONG _llseek(HFILE file, LONG offset, int origin) {
  LARGE_INTEGER dist{}, pos{};
  dist.QuadPart = offset;
  // Tested before the cast to DWORD below; origins 0, 1 and 2 match FILE_BEGIN, FILE_CURRENT and
  // FILE_END.
  if (origin < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return HFILE_ERROR;
  }
  if (!SetFilePointerEx(HandleOfHfile(file), dist, &pos, static_cast<DWORD>(origin)))
    return HFILE_ERROR;
  // The result is a signed 32-bit number, so 2147483647 is the highest position it can tell.
  if (pos.QuadPart > INT32_MAX) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return HFILE_ERROR;
  }
  return static_cast<LONG>(pos.QuadPart);
}

VXP_API HFILE _lclose(HFILE file) {
  // The type is given too, so a number that belongs to another kind of object is not closed here.
  // A call still running on the file keeps it open until it returns.
  if (!HandleRemove(HandleOfHfile(file), kObjFile)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return HFILE_ERROR;
  }
  return 0;
}
