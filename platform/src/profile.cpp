// Private profiles: the Windows ini-file functions over files of the stand-in machine.
// Owns the reading and rewriting of ini files and the per-file lock that serialises writers
// across processes (<root>/locks/profile-<hash>.lck). Never writes a file in place (a
// temporary beside it is renamed over it), never changes a file on a read, and never trusts a
// file to be text: NUL bytes, missing line ends and huge lines are read without harm.
#include "vxp/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/src/internal.h"
#include "vxp/file.h"
#include "vxp/text.h"

namespace vxp {
namespace {

constexpr size_t kMaxFileBytes = size_t(64) << 20;  // anything larger is no ini file
constexpr char kCrLf[] = "\r\n";

// How a file is stored. Unicode files are held as UTF-8 in memory so that one byte parser
// serves every file: in UTF-8 no byte of a multi-byte character is ASCII, and in the DBCS
// code pages only trail bytes can be, which the lead-byte table steps over.
enum class Enc { kAnsi, kUtf8Bom, kUtf16 };

struct Ini {
  UINT acp = 1252;
  bool acp_lead[256] = {};  // DBCS lead bytes of the ANSI code page
  Enc enc = Enc::kAnsi;
  std::string body;                     // the text read (UTF-8 for a Unicode file)
  std::deque<std::string> added;        // lines written by an edit; deque keeps them in place
  std::vector<std::string_view> lines;  // into body or added, without their line ends

  Ini() = default;
  Ini(const Ini&) = delete;  // lines point into this object
  Ini& operator=(const Ini&) = delete;
  std::string_view Add(std::string text) { return added.emplace_back(std::move(text)); }
};

enum class Kind { kBlank, kComment, kSection, kKey, kBare };
struct Entry {
  Kind kind = Kind::kBlank;
  std::string_view name;   // section name, key, or the bare line; trimmed
  std::string_view value;  // a key's value, trimmed, quotes kept
};

// Lines [header + 1, end) are the body of the section whose name line is header.
struct Section {
  size_t header;
  size_t end;
};
constexpr size_t kNone = static_cast<size_t>(-1);

// ---- Code pages ----

bool IsDbcsCodePage(UINT cp) {
  return cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 1361;
}

void InitCodePage(Ini& ini) {
  ini.acp = GetACP();
  if (IsDbcsCodePage(ini.acp))
    for (int b = 0x80; b < 0x100; ++b)
      ini.acp_lead[b] = IsDBCSLeadByteEx(ini.acp, static_cast<BYTE>(b)) != 0;
}

// The file's bytes as UTF-16.
std::u16string Decode(const Ini& ini, std::string_view bytes) {
  return ini.enc == Enc::kAnsi ? AnsiToWide(bytes, ini.acp) : Utf8ToUtf16(bytes);
}

size_t Len(const char* s) { return std::strlen(s); }
size_t Len(const char16_t* s) { return WLen(s); }

// Caller text as UTF-16, for comparing names.
std::u16string Wide(UINT acp, const char* s) { return AnsiToWide(s, acp); }
std::u16string Wide(UINT, const char16_t* s) { return std::u16string(s); }

// Caller text as the file's bytes. The A forms on an ANSI file pass bytes through untouched.
std::string ToFile(const Ini& ini, const char* s) {
  return ini.enc == Enc::kAnsi ? std::string(s) : Utf16ToUtf8(AnsiToWide(s, ini.acp));
}
std::string ToFile(const Ini& ini, const char16_t* s) {
  return ini.enc == Enc::kAnsi ? WideToAnsi(s, ini.acp) : Utf16ToUtf8(s);
}

// The file's bytes as caller text.
void FromFile(const Ini& ini, std::string_view bytes, std::string& out) {
  out = ini.enc == Enc::kAnsi ? std::string(bytes) : WideToAnsi(Utf8ToUtf16(bytes), ini.acp);
}
void FromFile(const Ini& ini, std::string_view bytes, std::u16string& out) {
  out = Decode(ini, bytes);
}

// Where to cut text [start, start + n) so that no character is split: a DBCS lead byte or a
// high surrogate left alone at the end is dropped.
size_t SafeCut(const Ini& ini, const std::string& s, size_t start, size_t n) {
  size_t i = start;
  while (i < start + n) {
    if (ini.acp_lead[static_cast<unsigned char>(s[i])]) {
      if (i + 1 >= start + n) return i - start;
      i += 2;
    } else {
      ++i;
    }
  }
  return n;
}
size_t SafeCut(const Ini&, const std::u16string& s, size_t start, size_t n) {
  if (n > 0 && s[start + n - 1] >= 0xD800 && s[start + n - 1] < 0xDC00) return n - 1;
  return n;
}

// ---- Parsing ----

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The first c at or after from, stepping over DBCS characters whose trail byte could be c.
size_t FindByte(std::string_view s, size_t from, char c, const bool* lead) {
  for (size_t i = from; i < s.size(); ++i) {
    if (s[i] == c) return i;
    if (lead[static_cast<unsigned char>(s[i])]) ++i;
  }
  return std::string_view::npos;
}

// Classifies one line. A NUL ends the line's text: a binary file reads as short lines.
Entry ParseLine(const Ini& ini, std::string_view text) {
  static const bool kNoLead[256] = {};
  const bool* lead = ini.enc == Enc::kAnsi ? ini.acp_lead : kNoLead;
  text = text.substr(0, text.find('\0'));
  Entry e;
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i == text.size()) return e;
  if (text[i] == ';') {
    e.kind = Kind::kComment;
  } else if (text[i] == '[') {
    size_t close = FindByte(text, i + 1, ']', lead);
    if (close == std::string_view::npos) close = text.size();
    e.kind = Kind::kSection;
    e.name = Trim(text.substr(i + 1, close - i - 1));
  } else {
    size_t eq = FindByte(text, i, '=', lead);
    if (eq == std::string_view::npos) {
      e.kind = Kind::kBare;
      e.name = Trim(text.substr(i));
    } else {
      e.kind = Kind::kKey;
      e.name = Trim(text.substr(i, eq - i));
      e.value = Trim(text.substr(eq + 1));
    }
  }
  return e;
}

std::vector<Entry> ParseAll(const Ini& ini) {
  std::vector<Entry> out;
  out.reserve(ini.lines.size());
  for (std::string_view l : ini.lines) out.push_back(ParseLine(ini, l));
  return out;
}

bool SameName(const Ini& ini, std::string_view bytes, const std::u16string& want) {
  bool ascii = true;
  for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (!ascii) return WEqualNoCase(Decode(ini, bytes), want);
  if (bytes.size() != want.size()) return false;
  for (size_t i = 0; i < bytes.size(); ++i)
    if (WUpper(static_cast<char16_t>(bytes[i])) != WUpper(want[i])) return false;
  return true;
}

// Every section of that name, in file order; the first is the one readers see.
std::vector<Section> FindSections(const Ini& ini, const std::vector<Entry>& entries,
                                  const std::u16string& name) {
  std::vector<Section> out;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].kind != Kind::kSection || !SameName(ini, entries[i].name, name)) continue;
    size_t end = i + 1;
    while (end < entries.size() && entries[end].kind != Kind::kSection) ++end;
    out.push_back({i, end});
  }
  return out;
}

Section FirstSection(const Ini& ini, const std::vector<Entry>& entries,
                     const std::u16string& name) {
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].kind != Kind::kSection || !SameName(ini, entries[i].name, name)) continue;
    size_t end = i + 1;
    while (end < entries.size() && entries[end].kind != Kind::kSection) ++end;
    return {i, end};
  }
  return {kNone, kNone};
}

// The first key of that name in the section, or kNone.
size_t FindKey(const Ini& ini, const std::vector<Entry>& entries, Section sec,
               const std::u16string& key) {
  for (size_t i = sec.header + 1; i < sec.end; ++i)
    if (entries[i].kind == Kind::kKey && SameName(ini, entries[i].name, key)) return i;
  return kNone;
}

// One pair of matching quotes around a value is not part of it.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
    return v.substr(1, v.size() - 2);
  return v;
}

// ---- Files ----

// The Windows and Linux paths of an ini file name. A bare name lies in the Windows folder.
DWORD ResolveIni(std::u16string name, std::u16string& full, std::string& linux_path) {
  if (name.empty()) return ERROR_PATH_NOT_FOUND;
  if (name.find_first_of(u"\\/:") == std::u16string::npos) name = u"C:\\WINDOWS\\" + name;
  // A driver reads its files key by key: inside a read scope a whole path is mapped once (a
  // relative one depends on the current folder, so it is mapped each time).
  struct Resolved {
    DWORD err;
    std::u16string full;
    std::string linux_path;
  };
  static thread_local ScopeMemo<std::u16string, Resolved> memo;
  const bool whole = name.size() > 2 && name[1] == u':' && (name[2] == u'\\' || name[2] == u'/');
  if (whole) {
    if (const Resolved* r = memo.Find(name)) {
      full = r->full;
      linux_path = r->linux_path;
      return r->err;
    }
  }
  const unsigned long long since = ReadScopeEpoch();
  DWORD err = PathCanonical(name, full);
  if (err == ERROR_SUCCESS) err = PathMap(full, linux_path);
  if (whole) memo.Keep(name, Resolved{err, full, linux_path}, since);
  return err;
}

DWORD ErrnoToError(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_WRITE_FAULT;
  }
}

// Splits at LF, dropping the CR of a CRLF: files written on Linux read the same.
void SplitLines(std::string_view body, std::vector<std::string_view>& lines) {
  size_t i = 0;
  while (i < body.size()) {
    size_t nl = body.find('\n', i);
    if (nl == std::string_view::npos) nl = body.size();
    std::string_view l = body.substr(i, nl - i);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    lines.emplace_back(l);
    i = nl + 1;
  }
}

// Reads and splits the file. ERROR_FILE_NOT_FOUND when it does not exist; only a regular file
// is read (a FIFO or device would block or never end).
DWORD LoadIni(const std::string& path, Ini& ini, FileStamp* stamp = nullptr) {
  // Inside a read scope a file found missing once is not opened again.
  struct stat known {};
  if (InReadScope()) {
    int err = ScopedStat(path, known);
    if (err == ENOENT || err == ENOTDIR) return ErrnoToError(err);
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return ErrnoToError(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ERROR_ACCESS_DENIED;
  }
  if (static_cast<unsigned long long>(st.st_size) > kMaxFileBytes) {
    ::close(fd);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  if (stamp) *stamp = FileStamp(st);
  std::string bytes;
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t r = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;  // shrunk meanwhile: keep what was there
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  bytes.resize(got);

  ini.lines.clear();
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    ini.enc = Enc::kUtf16;
    std::u16string w;
    w.reserve(bytes.size() / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      w.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                        (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    ini.body = Utf16ToUtf8(w);
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    ini.enc = Enc::kUtf8Bom;
    ini.body = bytes.substr(3);
  } else {
    ini.enc = Enc::kAnsi;
    ini.body = std::move(bytes);
  }
  SplitLines(ini.body, ini.lines);
  return ERROR_SUCCESS;
}

// The whole file, every line ended by CRLF as Windows writes it.
std::string Serialize(const Ini& ini) {
  std::string body;
  for (std::string_view l : ini.lines) {
    body += l;
    body += kCrLf;
  }
  if (ini.enc == Enc::kAnsi) return body;
  if (ini.enc == Enc::kUtf8Bom) return "\xEF\xBB\xBF" + body;
  std::u16string w = Utf8ToUtf16(body);
  std::string out = "\xFF\xFE";
  out.reserve(2 + 2 * w.size());
  for (char16_t c : w) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// Replaces the file by a temporary written beside it, so a reader sees the old file or the
// new one, never a mix, and a crashed writer leaves the old file intact. No fsync, like the
// platform's other stores: the stand-in machine guards against dying processes, not power loss.
DWORD SaveIni(const std::string& path, const Ini& ini) {
  WriteNote note;
  static std::atomic<unsigned> counter{0};
  std::string data = Serialize(ini);
  size_t slash = path.rfind('/');
  std::string tmp = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".vxtmp" +
                    std::to_string(::getpid()) + "-" + std::to_string(counter++);
  mode_t mode = 0644;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 0777;
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return ErrnoToError(errno);
  DWORD err = ERROR_SUCCESS;
  size_t done = 0;
  while (done < data.size()) {
    ssize_t w = ::write(fd, data.data() + done, data.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      err = w < 0 ? ErrnoToError(errno) : ERROR_WRITE_FAULT;
      break;
    }
    done += static_cast<size_t>(w);
  }
  if (::close(fd) != 0 && err == ERROR_SUCCESS) err = ErrnoToError(errno);
  if (err == ERROR_SUCCESS && ::rename(tmp.c_str(), path.c_str()) != 0) err = ErrnoToError(errno);
  if (err != ERROR_SUCCESS) ::unlink(tmp.c_str());
  return err;
}

// Holds the cross-process lock of one ini file; flock also excludes other threads, since
// each holder opens the lock file itself.
class FileLock {
 public:
  explicit FileLock(const std::u16string& full) {
    std::string root = MachineRoot();
    if (root.empty()) return;
    std::string dir = root + "/locks";
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return;
    uint64_t h = 1469598103934665603ull;  // FNV-1a of the path without case
    for (char c : Utf16ToUtf8(WToUpper(full))) {
      h ^= static_cast<unsigned char>(c);
      h *= 1099511628211ull;
    }
    char name[40];
    std::snprintf(name, sizeof name, "/profile-%016llx.lck", static_cast<unsigned long long>(h));
    fd_ = ::open((dir + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    int r;
    while ((r = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (r != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    ReadScopeFresh();  // the edit starts from the file as the last writer left it
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // releases the flock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A file read for queries: its lines and their parse. A parse that is kept also has an index
// of the first key of each name in the first section of each name (the ones readers see), by
// "SECTION\nKEY" in upper case.
struct ReadIni {
  Ini ini;
  std::vector<Entry> entries;
  bool indexed = false;
  std::unordered_map<std::u16string, size_t> first_key;

  void Index() {
    std::unordered_map<std::u16string, bool> seen_section;
    std::u16string section;
    bool first = false;  // whether the current section is the first of its name
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      if (e.kind == Kind::kSection) {
        section = WToUpper(Decode(ini, e.name));
        first = seen_section.emplace(section, true).second;
      } else if (e.kind == Kind::kKey && first) {
        first_key.emplace(section + u'\n' + WToUpper(Decode(ini, e.name)), i);
      }
    }
    indexed = true;
  }
  // The line of the key readers see, or kNone.
  size_t Find(const std::u16string& app, const std::u16string& key) const {
    if (!indexed) {
      Section sec = FirstSection(ini, entries, app);
      return sec.header == kNone ? kNone : FindKey(ini, entries, sec, key);
    }
    // A name with a line break cannot be in a file's line.
    if (app.find(u'\n') != std::u16string::npos) return kNone;
    auto it = first_key.find(WToUpper(app) + u'\n' + WToUpper(key));
    return it == first_key.end() ? kNone : it->second;
  }
};

// Files read for queries, by path. A query reads one key, and a driver reads a file key by
// key, so each file is read and parsed once while it stays as it was: a query looks at the
// file's stamp (once per read scope) and takes the parse kept under it. A file changed in the
// last two seconds has a young stamp, which a second change within the file system's time
// step could leave as it was: its parse is kept too, but a query reads the file again and
// takes the parse only when the text is the same, until a read finds the stamp settled.
struct KeptIni {
  FileStamp stamp;
  UINT acp = 0;
  std::shared_ptr<const ReadIni> read;
  bool young = false;
};
constexpr size_t kMaxKeptInis = 64;
constexpr size_t kMaxKeptBytes = size_t(1) << 20;  // a larger file is read each time
std::mutex g_kept_lock;
std::map<std::string, KeptIni>& Kept() {
  static auto* kept = new std::map<std::string, KeptIni>;  // outlives every caller
  return *kept;
}

// Reads the file for a query. Returns ERROR_SUCCESS, or the reason it reads as empty (then
// the read has no lines). *settled is set when the outcome rests on the read scope's stat
// alone: a settled file's kept parse, or a file that is not there.
template <class C>
DWORD OpenForReadOnce(const C* file, UINT acp, std::shared_ptr<const ReadIni>& out,
                      bool* settled) {
  *settled = false;
  std::u16string full;
  std::string linux_path;
  DWORD err = ResolveIni(file ? Wide(acp, file) : std::u16string(u"win.ini"), full, linux_path);
  KeptIni young;  // kept under the stamp the file has now, to compare with the text read
  if (err == ERROR_SUCCESS) {
    struct stat st;
    if (ScopedStat(linux_path, st) == 0 && S_ISREG(st.st_mode)) {
      std::lock_guard<std::mutex> hold(g_kept_lock);
      auto it = Kept().find(linux_path);
      if (it != Kept().end() && it->second.acp == acp && it->second.stamp == FileStamp(st)) {
        if (!it->second.young) {
          out = it->second.read;
          *settled = true;
          return ERROR_SUCCESS;
        }
        young = it->second;
      }
    }
  }
  auto read = std::make_shared<ReadIni>();
  InitCodePage(read->ini);
  if (err == ERROR_SUCCESS) {
    FileStamp stamp;
    err = LoadIni(linux_path, read->ini, &stamp);
    if (err == ERROR_SUCCESS && young.read && young.read->ini.enc == read->ini.enc &&
        young.read->ini.body == read->ini.body) {
      // Read after the stamp settled: a later change gets a later change time.
      if (stamp == young.stamp && stamp.settled()) {
        std::lock_guard<std::mutex> hold(g_kept_lock);
        auto it = Kept().find(linux_path);
        if (it != Kept().end() && it->second.read == young.read) it->second.young = false;
      }
      out = std::move(young.read);
      return ERROR_SUCCESS;
    }
    if (err == ERROR_SUCCESS) {
      read->entries = ParseAll(read->ini);
      const bool keep = read->ini.body.size() <= kMaxKeptBytes;
      if (keep) read->Index();
      std::lock_guard<std::mutex> hold(g_kept_lock);
      if (keep) {
        if (Kept().size() >= kMaxKeptInis) Kept().clear();
        *settled = stamp.settled();
        Kept()[linux_path] = KeptIni{stamp, read->ini.acp, read, !*settled};
      } else {
        Kept().erase(linux_path);
      }
    }
  }
  if (err != ERROR_SUCCESS) {
    read->ini.lines.clear();
    read->entries.clear();
    *settled = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
  }
  out = std::move(read);
  return err;
}

// No folder part: the name of a file in the Windows folder.
template <class C>
bool IsBareName(const C* file) {
  for (; *file; ++file)
    if (*file == C('\\') || *file == C('/') || *file == C(':')) return false;
  return true;
}

template <class C>
DWORD OpenForRead(const C* file, std::shared_ptr<const ReadIni>& out) {
  // A driver reads its files key by key: inside a read scope an outcome that rests on the
  // scope's stat alone is found once per name. A young file is read again on every query, as
  // outside a scope.
  struct Opened {
    UINT acp;
    DWORD err;
    std::shared_ptr<const ReadIni> read;
  };
  static thread_local ScopeMemo<std::basic_string<C>, Opened> memo;
  static thread_local std::basic_string<C> name;
  const UINT acp = GetACP();
  // A relative name depends on the current folder: only a whole path or a bare name (the
  // Windows folder's) names the same file for the whole scope.
  const bool whole =
      file && file[0] && file[1] == C(':') && (file[2] == C('\\') || file[2] == C('/'));
  const bool fixed = whole || (file && IsBareName(file));
  if (fixed) {
    name.assign(file);
    if (const Opened* o = memo.Find(name); o && o->acp == acp) {
      out = o->read;
      return o->err;
    }
  }
  const unsigned long long since = ReadScopeEpoch();
  bool settled = false;
  DWORD err = OpenForReadOnce(file, acp, out, &settled);
  if (fixed && settled) memo.Keep(name, Opened{acp, err, out}, since);
  return err;
}

// Read-modify-write of one file under its lock. edit returns whether it changed the lines;
// the file is written only then, so a delete on a missing file creates nothing.
template <class C, class Edit>
BOOL ModifyIni(const C* file, Edit edit) {
  Ini ini;
  InitCodePage(ini);
  std::u16string full;
  std::string linux_path;
  DWORD err = ResolveIni(file ? Wide(ini.acp, file) : std::u16string(u"win.ini"), full, linux_path);
  if (err != ERROR_SUCCESS) return Fail(err);
  size_t slash = linux_path.rfind('/');
  struct stat st;
  std::string dir = linux_path.substr(0, slash);
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(ERROR_PATH_NOT_FOUND);
  if (::stat(linux_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return Fail(ERROR_ACCESS_DENIED);
  std::string attr;
  if (MetaGet(full, "attr", attr) &&
      (std::strtoul(attr.c_str(), nullptr, 10) & FILE_ATTRIBUTE_READONLY))
    return Fail(ERROR_ACCESS_DENIED);

  FileLock lock(full);
  if (!lock.held()) return Fail(ERROR_LOCK_VIOLATION);
  err = LoadIni(linux_path, ini);
  if (err == ERROR_FILE_NOT_FOUND) {
    ini.enc = Enc::kAnsi;  // a new file is ANSI, as Windows creates it
    ini.lines.clear();
  } else if (err != ERROR_SUCCESS) {
    return Fail(err);
  }
  if (!edit(ini)) return TRUE;
  err = SaveIni(linux_path, ini);
  return err == ERROR_SUCCESS ? TRUE : Fail(err);
}

// ---- Edits ----

// Inserts lines after line at (kNone: at the start).
void InsertAfter(Ini& ini, size_t at, const std::vector<std::string>& texts) {
  std::vector<std::string_view> add;
  for (const std::string& t : texts) add.push_back(ini.Add(t));
  ini.lines.insert(ini.lines.begin() + static_cast<ptrdiff_t>(at == kNone ? 0 : at + 1),
                   add.begin(), add.end());
}

// A new section goes at the end, right after the last line: Windows writes no blank line
// before it.
void AppendSection(Ini& ini, const std::string& name, const std::vector<std::string>& body) {
  std::vector<std::string> texts;
  texts.push_back("[" + name + "]");
  texts.insert(texts.end(), body.begin(), body.end());
  InsertAfter(ini, ini.lines.empty() ? kNone : ini.lines.size() - 1, texts);
}

// The last key or bare line of a section, or its header when it has none.
size_t LastEntry(const std::vector<Entry>& entries, Section sec) {
  size_t last = sec.header;
  for (size_t i = sec.header + 1; i < sec.end; ++i)
    if (entries[i].kind == Kind::kKey || entries[i].kind == Kind::kBare) last = i;
  return last;
}

// A written key keeps its place and spelling; a new one follows the last key of the section.
bool SetKey(Ini& ini, const std::u16string& wsec, const std::u16string& wkey,
            const std::string& sec_name, const std::string& key, const std::string& value) {
  std::vector<Entry> entries = ParseAll(ini);
  Section sec = FirstSection(ini, entries, wsec);
  if (sec.header == kNone) {
    AppendSection(ini, sec_name, {key + "=" + value});
    return true;
  }
  size_t at = FindKey(ini, entries, sec, wkey);
  if (at != kNone) {
    if (entries[at].value == value) return false;
    ini.lines[at] = ini.Add(std::string(entries[at].name) + "=" + value);
    return true;
  }
  InsertAfter(ini, LastEntry(entries, sec), {key + "=" + value});
  return true;
}

// Removes the key from the section readers see, every copy of it, so it reads as missing.
bool DeleteKey(Ini& ini, const std::u16string& wsec, const std::u16string& wkey) {
  std::vector<Entry> entries = ParseAll(ini);
  Section sec = FirstSection(ini, entries, wsec);
  if (sec.header == kNone) return false;
  bool changed = false;
  for (size_t i = sec.end; i-- > sec.header + 1;) {
    if (entries[i].kind == Kind::kKey && SameName(ini, entries[i].name, wkey)) {
      ini.lines.erase(ini.lines.begin() + static_cast<ptrdiff_t>(i));
      changed = true;
    }
  }
  return changed;
}

// Removes every section of the name with its lines, so no later copy comes to light.
bool DeleteSection(Ini& ini, const std::u16string& wsec) {
  std::vector<Entry> entries = ParseAll(ini);
  std::vector<Section> found = FindSections(ini, entries, wsec);
  for (size_t k = found.size(); k-- > 0;)
    ini.lines.erase(ini.lines.begin() + static_cast<ptrdiff_t>(found[k].header),
                    ini.lines.begin() + static_cast<ptrdiff_t>(found[k].end));
  return !found.empty();
}

// Replaces the lines from the header through the last key of the first section; comments and
// blank lines after the last key stay, as they usually introduce the next section.
void ReplaceSection(Ini& ini, const std::u16string& wsec, const std::string& sec_name,
                    const std::vector<std::string>& body) {
  std::vector<Entry> entries = ParseAll(ini);
  Section sec = FirstSection(ini, entries, wsec);
  if (sec.header == kNone) {
    AppendSection(ini, sec_name, body);
    return;
  }
  size_t last = LastEntry(entries, sec);
  ini.lines.erase(ini.lines.begin() + static_cast<ptrdiff_t>(sec.header + 1),
                  ini.lines.begin() + static_cast<ptrdiff_t>(last + 1));
  InsertAfter(ini, sec.header, body);
}

// A caller's section or key name without the blanks around it: Windows ignores them on reads
// and strips them on writes, so " sec " names the section [sec]. Null stays null.
template <class C>
class NameArg {
 public:
  explicit NameArg(const C* s) : null_(!s) {
    if (!s) return;
    std::basic_string_view<C> v(s);
    auto blank = [](C c) { return c == C(' ') || c == C('\t'); };
    while (!v.empty() && blank(v.front())) v.remove_prefix(1);
    while (!v.empty() && blank(v.back())) v.remove_suffix(1);
    text_.assign(v);
  }
  const C* get() const { return null_ ? nullptr : text_.c_str(); }

 private:
  bool null_;
  std::basic_string<C> text_;
};

// A line break inside a name or value would write lines the caller did not ask for.
template <class C>
bool HasLineBreak(const C* s) {
  if (s)
    for (; *s; ++s)
      if (*s == C('\r') || *s == C('\n')) return true;
  return false;
}

// ---- Output ----

// Copies a value, cut to nSize - 1 characters as Windows does; returns the count copied.
template <class C>
DWORD PutValue(const Ini& ini, const std::basic_string<C>& v, C* buf, DWORD size) {
  if (v.size() < size) {
    std::memcpy(buf, v.data(), v.size() * sizeof(C));
    buf[v.size()] = 0;
    return static_cast<DWORD>(v.size());
  }
  size_t n = size - 1;
  size_t keep = SafeCut(ini, v, 0, n);
  std::memcpy(buf, v.data(), keep * sizeof(C));
  for (size_t i = keep; i <= n; ++i) buf[i] = 0;
  return static_cast<DWORD>(n);
}

// Copies a double-NUL-terminated list. When it does not fit, the last string that starts is
// cut, two NULs end the buffer and the return is nSize - 2.
template <class C>
DWORD PutList(const Ini& ini, const std::vector<std::basic_string<C>>& items, C* buf, DWORD size) {
  std::basic_string<C> all;
  for (const auto& s : items) {
    all += s;
    all.push_back(0);
  }
  if (all.size() + 1 <= size) {
    std::memcpy(buf, all.data(), all.size() * sizeof(C));
    buf[all.size()] = 0;
    if (all.empty() && size >= 2) buf[1] = 0;
    return static_cast<DWORD>(all.size());
  }
  if (size < 2) {
    buf[0] = 0;
    return 0;
  }
  size_t limit = size - 2;
  size_t start = all.rfind(C(0), limit == 0 ? 0 : limit - 1);  // end of the last whole string
  start = (start == std::basic_string<C>::npos || limit == 0) ? 0 : start + 1;
  size_t keep = start + SafeCut(ini, all, start, limit - start);
  std::memcpy(buf, all.data(), keep * sizeof(C));
  for (size_t i = keep; i < size; ++i) buf[i] = 0;
  return static_cast<DWORD>(limit);
}

// ---- Queries ----

template <class C>
DWORD GetStringT(const C* raw_app, const C* raw_key, const C* def, C* buf, DWORD size,
                 const C* file) {
  NameArg<C> app_arg(raw_app), key_arg(raw_key);
  const C* app = app_arg.get();
  const C* key = key_arg.get();
  if (!buf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::shared_ptr<const ReadIni> read;
  DWORD err = OpenForRead(file, read);
  const Ini& ini = read->ini;
  const std::vector<Entry>& entries = read->entries;
  using Str = std::basic_string<C>;
  if (!app || !key) {
    if (!app && err != ERROR_SUCCESS) {
      // No file, no list: Windows ends the empty list with one NUL, not two.
      buf[0] = 0;
      SetLastError(err);
      return 0;
    }
    // Every header and every key line is listed, duplicates included, as Windows does.
    std::vector<Str> items;
    auto add = [&](std::string_view name) {
      if (name.empty()) return;
      items.emplace_back();
      FromFile(ini, name, items.back());
    };
    if (!app) {
      for (const Entry& e : entries)
        if (e.kind == Kind::kSection) add(e.name);
    } else {
      Section sec = FirstSection(ini, entries, Wide(ini.acp, app));
      if (sec.header != kNone)
        for (size_t i = sec.header + 1; i < sec.end; ++i)
          if (entries[i].kind == Kind::kKey) add(entries[i].name);
      if (sec.header == kNone && err == ERROR_SUCCESS) err = ERROR_FILE_NOT_FOUND;
    }
    if (err != ERROR_SUCCESS) SetLastError(err);
    return PutList(ini, items, buf, size);
  }
  size_t at = read->Find(Wide(ini.acp, app), Wide(ini.acp, key));
  Str out;
  if (at != kNone) {
    FromFile(ini, Unquote(entries[at].value), out);
  } else {
    // Trailing blanks of the default are not part of it.
    if (def) out.assign(def, Len(def));
    while (!out.empty() && (out.back() == C(' ') || out.back() == C('\t'))) out.pop_back();
    SetLastError(err != ERROR_SUCCESS ? err : ERROR_FILE_NOT_FOUND);
  }
  return PutValue(ini, out, buf, size);
}

// Decimal or 0x hex with an optional sign, stopping at the first other character. Overflow
// wraps to the low 32 bits, as an unsigned 32-bit accumulator does.
UINT ParseProfileInt(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  uint32_t v = 0;
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    for (i += 2; i < s.size(); ++i) {
      char c = s[i];
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (d < 0) break;
      v = v * 16u + static_cast<uint32_t>(d);
    }
  } else {
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
      v = v * 10u + static_cast<uint32_t>(s[i] - '0');
  }
  return neg ? 0u - v : v;
}

template <class C>
UINT GetIntT(const C* raw_app, const C* raw_key, INT def, const C* file) {
  NameArg<C> app_arg(raw_app), key_arg(raw_key);
  const C* app = app_arg.get();
  const C* key = key_arg.get();
  if (!app || !key) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<UINT>(def);
  }
  std::shared_ptr<const ReadIni> read;
  DWORD err = OpenForRead(file, read);
  const Ini& ini = read->ini;
  const std::vector<Entry>& entries = read->entries;
  size_t at = read->Find(Wide(ini.acp, app), Wide(ini.acp, key));
  if (at == kNone) {
    SetLastError(err != ERROR_SUCCESS ? err : ERROR_FILE_NOT_FOUND);
    return static_cast<UINT>(def);
  }
  // Digits are ASCII in every encoding held in memory, so the bytes parse as they are.
  std::string_view v = Unquote(entries[at].value);
  return v.empty() ? static_cast<UINT>(def) : ParseProfileInt(v);
}

template <class C>
DWORD GetSectionT(const C* raw_app, C* buf, DWORD size, const C* file) {
  NameArg<C> app_arg(raw_app);
  const C* app = app_arg.get();
  if (!buf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::shared_ptr<const ReadIni> read;
  DWORD err = ERROR_INVALID_PARAMETER;
  if (app) {
    err = OpenForRead(file, read);
  } else {
    read = std::make_shared<ReadIni>();
  }
  const Ini& ini = read->ini;
  const std::vector<Entry>& entries = read->entries;
  std::vector<std::basic_string<C>> items;
  Section sec = app ? FirstSection(ini, entries, Wide(ini.acp, app)) : Section{kNone, kNone};
  if (sec.header != kNone) {
    for (size_t i = sec.header + 1; i < sec.end; ++i) {
      const Entry& e = entries[i];
      if (e.kind != Kind::kKey && e.kind != Kind::kBare) continue;
      std::string line(e.name);
      if (e.kind == Kind::kKey) line += "=" + std::string(e.value);
      items.emplace_back();
      FromFile(ini, line, items.back());
    }
  } else if (err == ERROR_SUCCESS) {
    err = ERROR_FILE_NOT_FOUND;
  }
  if (err != ERROR_SUCCESS) SetLastError(err);
  return PutList(ini, items, buf, size);
}

// ---- Writes ----

template <class C>
BOOL WriteStringT(const C* raw_app, const C* raw_key, const C* str, const C* file) {
  NameArg<C> app_arg(raw_app), key_arg(raw_key);
  const C* app = app_arg.get();
  const C* key = key_arg.get();
  if (!app && !key && !str) {
    // Flush: nothing is cached, every write is already on disk. Windows answers FALSE.
    SetLastError(ERROR_SUCCESS);
    return FALSE;
  }
  if (!app) return Fail(ERROR_INVALID_PARAMETER);
  if (HasLineBreak(app) || HasLineBreak(key) || HasLineBreak(str))
    return Fail(ERROR_INVALID_PARAMETER);
  return ModifyIni(file, [&](Ini& ini) {
    std::u16string wsec = Wide(ini.acp, app);
    if (!key) return DeleteSection(ini, wsec);
    if (!str) return DeleteKey(ini, wsec, Wide(ini.acp, key));
    return SetKey(ini, wsec, Wide(ini.acp, key), ToFile(ini, app), ToFile(ini, key),
                  ToFile(ini, str));
  });
}

template <class C>
BOOL WriteSectionT(const C* raw_app, const C* list, const C* file) {
  NameArg<C> app_arg(raw_app);
  const C* app = app_arg.get();
  if (!app) return Fail(ERROR_INVALID_PARAMETER);
  if (HasLineBreak(app)) return Fail(ERROR_INVALID_PARAMETER);
  for (const C* p = list; p && *p; p += Len(p) + 1)
    if (HasLineBreak(p)) return Fail(ERROR_INVALID_PARAMETER);
  return ModifyIni(file, [&](Ini& ini) {
    std::u16string wsec = Wide(ini.acp, app);
    if (!list) return DeleteSection(ini, wsec);
    std::vector<std::string> body;
    for (const C* p = list; *p; p += Len(p) + 1) body.push_back(ToFile(ini, p));
    ReplaceSection(ini, wsec, ToFile(ini, app), body);
    return true;
  });
}

}  // namespace
}  // namespace vxp

using vxp::Guarded;

VXP_API DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                       LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  return Guarded<DWORD>(0, [&] {
    return vxp::GetStringT(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, lpFileName);
  });
}

VXP_API DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                       LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  return Guarded<DWORD>(0, [&] {
    return vxp::GetStringT(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, lpFileName);
  });
}

VXP_API UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                                   LPCSTR lpFileName) {
  return Guarded<UINT>(static_cast<UINT>(nDefault),
                       [&] { return vxp::GetIntT(lpAppName, lpKeyName, nDefault, lpFileName); });
}

VXP_API UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault,
                                   LPCWSTR lpFileName) {
  return Guarded<UINT>(static_cast<UINT>(nDefault),
                       [&] { return vxp::GetIntT(lpAppName, lpKeyName, nDefault, lpFileName); });
}

VXP_API DWORD GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                                        LPCSTR lpFileName) {
  return Guarded<DWORD>(
      0, [&] { return vxp::GetSectionT(lpAppName, lpReturnedString, nSize, lpFileName); });
}

VXP_API DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize,
                                        LPCWSTR lpFileName) {
  return Guarded<DWORD>(
      0, [&] { return vxp::GetSectionT(lpAppName, lpReturnedString, nSize, lpFileName); });
}

VXP_API DWORD GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize,
                                             LPCSTR lpFileName) {
  return Guarded<DWORD>(0, [&] {
    return vxp::GetStringT<char>(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
  });
}

VXP_API DWORD GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize,
                                             LPCWSTR lpFileName) {
  return Guarded<DWORD>(0, [&] {
    return vxp::GetStringT<WCHAR>(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
  });
}

VXP_API BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                        LPCSTR lpFileName) {
  return Guarded<BOOL>(
      FALSE, [&] { return vxp::WriteStringT(lpAppName, lpKeyName, lpString, lpFileName); });
}

VXP_API BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                        LPCWSTR lpFileName) {
  return Guarded<BOOL>(
      FALSE, [&] { return vxp::WriteStringT(lpAppName, lpKeyName, lpString, lpFileName); });
}

VXP_API BOOL WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) {
  return Guarded<BOOL>(FALSE, [&] { return vxp::WriteSectionT(lpAppName, lpString, lpFileName); });
}

VXP_API BOOL WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName) {
  return Guarded<BOOL>(FALSE, [&] { return vxp::WriteSectionT(lpAppName, lpString, lpFileName); });
}

VXP_API DWORD GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                LPSTR lpReturnedString, DWORD nSize) {
  return GetPrivateProfileStringA(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize,
                                  "win.ini");
}

VXP_API DWORD GetProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                LPWSTR lpReturnedString, DWORD nSize) {
  return GetPrivateProfileStringW(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize,
                                  u"win.ini");
}

VXP_API UINT GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault) {
  return GetPrivateProfileIntA(lpAppName, lpKeyName, nDefault, "win.ini");
}

VXP_API UINT GetProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault) {
  return GetPrivateProfileIntW(lpAppName, lpKeyName, nDefault, u"win.ini");
}

VXP_API BOOL WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString) {
  return WritePrivateProfileStringA(lpAppName, lpKeyName, lpString, "win.ini");
}

VXP_API BOOL WriteProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString) {
  return WritePrivateProfileStringW(lpAppName, lpKeyName, lpString, u"win.ini");
}
