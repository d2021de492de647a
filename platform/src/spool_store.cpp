// The spooler's files under the machine root: keys, the cross-process lock, atomic writes,
// the text records of printers and device modes, the handle lookup and the record packer.
// Owns the on-disk layout described in spool_internal.h. Never writes outside
// <root>/spooler and never trusts a record it reads before checking it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

#include "platform/src/spool_internal.h"

namespace vxp {
namespace {

constexpr size_t kRecordLimit = 1u << 20;  // printer.ini and server.ini are small
// Public part of a device mode at least up to dmFields, at most the whole record.
constexpr size_t kDevmodeMin = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

thread_local int t_lock_depth = 0;  // SplLock nests within one thread

bool ParseDword(const std::string* s, DWORD& out) {
  if (!s) return true;  // absent: keep the default
  if (s->empty() || s->size() > 10) return false;
  char* end = nullptr;
  unsigned long long v = std::strtoull(s->c_str(), &end, 10);
  if (*end != '\0' || v > 0xFFFFFFFFull || !std::isdigit(static_cast<unsigned char>((*s)[0])))
    return false;
  out = static_cast<DWORD>(v);
  return true;
}

std::u16string FieldText(const SplFields& f, std::string_view key) {
  const std::string* s = SplField(f, key);
  return s ? Utf8ToUtf16(*s) : std::u16string();
}

}  // namespace

std::string SplNewId() {
  std::random_device rd;
  unsigned long long v = (static_cast<unsigned long long>(rd()) << 32) ^ rd() ^
                         (static_cast<unsigned long long>(::getpid()) << 16);
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", v);
  return buf;
}

// ---- Places ----
std::string SplRootDir() {
  std::string root = MachineRoot();
  return root.empty() ? root : root + "/spooler";
}

std::string SplKey(std::u16string_view name) {
  std::string utf8 = Utf16ToUtf8(WToUpper(name));
  std::string key;
  for (unsigned char c : utf8) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      key.push_back(static_cast<char>(c));
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      key += hex;
    }
  }
  if (key.empty()) key = "%";
  // Folder names stop at 255 bytes: long keys keep a prefix and a hash of the whole.
  if (key.size() > 200) {
    unsigned long long h = 1469598103934665603ull;
    for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
    char tail[24];
    std::snprintf(tail, sizeof tail, "~%016llx", h);
    key = key.substr(0, 150) + tail;
  }
  return key;
}

bool SplIsThisComputer(std::u16string_view server) {
  return WEqualNoCase(server, SplComputerName());
}

std::string SplNamespaceDir(std::u16string_view server) {
  std::string root = SplRootDir();
  if (root.empty()) return root;
  if (server.empty() || SplIsThisComputer(server)) return root + "/local";
  return root + "/servers/" + SplKey(server);
}

std::u16string SplServerName(std::u16string_view server) {
  std::string dir = SplNamespaceDir(server);
  if (dir.empty()) return u"";
  std::string text;
  SplFields f;
  if (!SplReadFile(dir + "/server.ini", text, kRecordLimit) || !SplParseFields(text, f)) return u"";
  std::u16string name = FieldText(f, "Name");
  return WEqualNoCase(name, server) ? name : std::u16string();
}

bool SplIsAdmin() { return MachineGetInt("Administrator", 1) != 0; }
std::u16string SplUserName() { return Utf8ToUtf16(MachineGetString("UserName", "user")); }
std::u16string SplComputerName() {
  return Utf8ToUtf16(MachineGetString("ComputerName", "VRAXHOST"));
}

// ---- Lock and files ----
SplLock::SplLock() {
  if (t_lock_depth > 0) {
    ++t_lock_depth;
    fd_ = -2;  // the outer lock of this thread covers us
    return;
  }
  std::string root = SplRootDir();
  if (root.empty()) return;
  // Taken for every spooled write: the folder is made only when the lock file cannot be.
  const std::string path = root + "/.lock";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0 && errno == ENOENT && SplMakeDirs(root))
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
  t_lock_depth = 1;
  ReadScopeFresh();  // what others wrote before we got the lock must be read
}

SplLock::~SplLock() {
  if (fd_ == -1) return;
  --t_lock_depth;
  if (fd_ >= 0) ::close(fd_);  // closing drops the flock
}

namespace {

// Reads the whole of an open file; a file that shrank meanwhile is read as it was.
void ReadOpenFile(int fd, size_t size, std::string& bytes) {
  bytes.assign(size, '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
}

// Non-blocking: a FIFO put where a record belongs opens at once and is then refused.
int OpenForRead(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

bool Readable(const struct stat& st, size_t limit) {
  return S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) <= limit;
}

struct KeptParse {
  FileStamp stamp;
  SplParsed parsed;
  // Set for our own write while its stamp is young: another write within the file system's
  // time step may leave the same stamp, so until a look finds the stamp settled the file is
  // read and compared with these bytes instead of trusting the stamp.
  std::shared_ptr<const std::string> written;
};

struct ParsedCache {
  std::mutex lock;  // guards entries
  std::map<std::string, KeptParse> entries;
};
constexpr size_t kParsedLimit = 512;  // a few per printer and driver; beyond it, start afresh
constexpr size_t kWrittenLimit = size_t(1) << 20;  // a larger write is parsed again when read

ParsedCache& Parsed() {
  static auto* cache = new ParsedCache;
  return *cache;
}

}  // namespace

bool SplReadFile(const std::string& path, std::string& bytes, size_t limit) {
  int fd = OpenForRead(path);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && Readable(st, limit);
  if (ok) ReadOpenFile(fd, static_cast<size_t>(st.st_size), bytes);
  ::close(fd);
  return ok;
}

SplFile SplReadParsed(const std::string& path, size_t limit,
                      const std::function<SplParsed(const std::string& bytes)>& parse,
                      SplParsed& out) {
  out.reset();
  ParsedCache& cache = Parsed();
  struct stat now {};
  if (int err = ScopedStat(path, now); err != 0)
    return err == ENOENT || err == ENOTDIR ? SplFile::kMissing : SplFile::kBad;
  if (!Readable(now, limit)) return SplFile::kBad;
  KeptParse own;  // our own young write at this stamp, to compare with what the file holds
  {
    std::lock_guard<std::mutex> g(cache.lock);
    auto it = cache.entries.find(path);
    if (it != cache.entries.end() && it->second.stamp == FileStamp(now)) {
      if (!it->second.written) {
        out = it->second.parsed;
        return SplFile::kRead;
      }
      own = it->second;
    }
  }
  int fd = OpenForRead(path);
  if (fd < 0) return errno == ENOENT ? SplFile::kMissing : SplFile::kBad;
  struct stat before {}, after {};
  std::string bytes;
  bool ok = ::fstat(fd, &before) == 0 && Readable(before, limit);
  if (ok) ReadOpenFile(fd, static_cast<size_t>(before.st_size), bytes);
  // Written in place while we read: use what we read, but keep nothing.
  bool steady = ok && ::fstat(fd, &after) == 0 && FileStamp(before) == FileStamp(after);
  ::close(fd);
  if (!ok) return SplFile::kBad;
  if (own.written && *own.written == bytes) {
    out = own.parsed;
    // Read when the stamp had settled: a later write gets a later change time, and the
    // stamp alone answers from now on.
    if (steady && FileStamp(before) == own.stamp && own.stamp.settled()) {
      std::lock_guard<std::mutex> g(cache.lock);
      auto it = cache.entries.find(path);
      if (it != cache.entries.end() && it->second.parsed == own.parsed) it->second.written.reset();
    }
    return SplFile::kRead;
  }
  out = parse(bytes);
  if (steady) {
    std::lock_guard<std::mutex> g(cache.lock);
    if (cache.entries.size() >= kParsedLimit) cache.entries.clear();
    cache.entries.insert_or_assign(path, KeptParse{FileStamp(before), out, nullptr});
  }
  return SplFile::kRead;
}

void SplForgetParsed(const std::string& path) {
  ParsedCache& cache = Parsed();
  std::lock_guard<std::mutex> g(cache.lock);
  cache.entries.erase(path);
}

namespace {

// Writes bytes to a temporary file beside path and renames it over path. With `kept`, a
// second descriptor of the file written stays open there for the caller to close (it is
// path's file unless another writer replaced it since).
bool WriteAndRename(const std::string& path, const std::string& bytes, int* kept) {
  static std::atomic<unsigned> counter{0};
  std::string tmp = path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(++counter);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t put = 0;
  bool ok = true;
  while (put < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    put += static_cast<size_t>(n);
  }
  int second = ok && kept ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
  ok = (::close(fd) == 0) && ok;  // a write error reported only at close still counts
  if (ok && std::rename(tmp.c_str(), path.c_str()) == 0) {
    if (kept) *kept = second;
    return true;
  }
  if (second >= 0) ::close(second);
  ::unlink(tmp.c_str());
  return false;
}

}  // namespace

bool SplWriteAtomic(const std::string& path, const std::string& bytes) {
  WriteNote note;
  if (!WriteAndRename(path, bytes, nullptr)) return false;
  SplForgetParsed(path);
  return true;
}

bool SplWriteAtomicKept(const std::string& path, std::string bytes, SplParsed parsed) {
  WriteNote note;
  int fd = -1;
  if (!WriteAndRename(path, bytes, &fd)) return false;
  // The stamp of the file we wrote, taken on its own descriptor after the rename: a writer
  // that replaced path since left another inode there, and one that wrote in place left
  // bytes that differ from ours, which the next read compares while the stamp is young.
  struct stat st {};
  const bool stamped = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                       static_cast<unsigned long long>(st.st_size) == bytes.size();
  if (fd >= 0) ::close(fd);
  ParsedCache& cache = Parsed();
  std::lock_guard<std::mutex> g(cache.lock);
  if (!stamped || !parsed || bytes.size() > kWrittenLimit) {
    cache.entries.erase(path);
    return true;
  }
  if (cache.entries.size() >= kParsedLimit) cache.entries.clear();
  cache.entries.insert_or_assign(
      path, KeptParse{FileStamp(st), std::move(parsed),
                      std::make_shared<const std::string>(std::move(bytes))});
  return true;
}

bool SplMakeDirs(const std::string& path) {
  WriteNote note;
  if (path.empty()) return false;
  // Every lock of the store asks for its root: one look answers the common case.
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return true;
  size_t pos = 1;
  while (true) {
    size_t next = path.find('/', pos);
    std::string part = path.substr(0, next);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void SplRemoveTree(const std::string& path) {
  WriteNote note;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* d = ::opendir(path.c_str())) {
      std::vector<std::string> names;
      while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      ::closedir(d);
      for (auto& n : names) SplRemoveTree(path + "/" + n);
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

bool SplExists(const std::string& path) {
  struct stat st {};
  return ScopedStat(path, st) == 0;
}

// ---- Text records ----
std::string SplFormatFields(const SplFields& fields) {
  std::string out = "; spooler record\n";
  for (auto& [k, v] : fields) {
    out += k;
    out += '=';
    for (char c : v) {
      switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
      }
    }
    out += '\n';
  }
  return out;
}

bool SplParseFields(const std::string& text, SplFields& fields) {
  fields.clear();
  size_t i = 0;
  while (i < text.size()) {
    size_t e = text.find('\n', i);
    if (e == std::string::npos) e = text.size();
    std::string line = text.substr(i, e - i);
    i = e + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    std::string value;
    for (size_t j = eq + 1; j < line.size(); ++j) {
      char c = line[j];
      if (c == '\0') return false;
      if (c != '\\') {
        value += c;
        continue;
      }
      if (++j >= line.size()) return false;
      switch (line[j]) {
        case '\\': value += '\\'; break;
        case 'n': value += '\n'; break;
        case 'r': value += '\r'; break;
        case 't': value += '\t'; break;
        default: return false;
      }
    }
    fields.emplace_back(line.substr(0, eq), std::move(value));
  }
  return true;
}

const std::string* SplField(const SplFields& fields, std::string_view key) {
  for (auto& kv : fields)
    if (kv.first == key) return &kv.second;
  return nullptr;
}

// ---- Printers ----
std::string SplPrinterDir(const std::string& ns_dir, const std::string& key) {
  static constexpr std::string_view kPrinters = "/printers/";
  std::string dir;
  // Room for the record's name too: the common next step appends it.
  dir.reserve(ns_dir.size() + kPrinters.size() + key.size() + 16);
  dir.append(ns_dir).append(kPrinters).append(key);
  return dir;
}

namespace {

// A printer record as parsed from printer.ini: the printer, or why it cannot be used.
struct LoadedPrinter {
  DWORD err = ERROR_INVALID_DATA;
  SplPrinter p;
};

void ParsePrinter(const std::string& text, const std::string& key, LoadedPrinter& out) {
  SplFields f;
  if (!SplParseFields(text, f)) return;
  SplPrinter& p = out.p;
  const std::string* id = SplField(f, "Id");
  p.id = id ? *id : "";
  p.name = FieldText(f, "Name");
  p.share = FieldText(f, "Share");
  p.port = FieldText(f, "Port");
  p.driver = FieldText(f, "Driver");
  p.comment = FieldText(f, "Comment");
  p.location = FieldText(f, "Location");
  p.sep_file = FieldText(f, "SepFile");
  p.print_processor = FieldText(f, "PrintProcessor");
  p.datatype = FieldText(f, "Datatype");
  p.parameters = FieldText(f, "Parameters");
  p.object_guid = FieldText(f, "ObjectGUID");
  bool ok = ParseDword(SplField(f, "Attributes"), p.attributes) &&
            ParseDword(SplField(f, "Priority"), p.priority) &&
            ParseDword(SplField(f, "DefaultPriority"), p.default_priority) &&
            ParseDword(SplField(f, "StartTime"), p.start_time) &&
            ParseDword(SplField(f, "UntilTime"), p.until_time) &&
            ParseDword(SplField(f, "Status"), p.status);
  // A record that does not name itself, or names another printer, is damaged.
  if (!ok || p.id.empty() || p.name.empty() || SplKey(p.name) != key) return;
  out.err = ERROR_SUCCESS;
}

}  // namespace

DWORD SplLoadPrinterShared(const std::string& ns_dir, const std::string& key,
                           std::shared_ptr<const SplPrinter>& p) {
  p.reset();
  if (ns_dir.empty()) return ERROR_NOT_READY;
  std::string path = SplPrinterDir(ns_dir, key);
  const size_t dir_size = path.size();
  path += "/printer.ini";
  std::shared_ptr<const LoadedPrinter> loaded;
  SplFile r = SplReadCached<LoadedPrinter>(
      path, kRecordLimit,
      [&key](const std::string& text, LoadedPrinter& out) { ParsePrinter(text, key, out); },
      loaded);
  if (r != SplFile::kRead) {
    path.resize(dir_size);
    return SplExists(path) ? ERROR_INVALID_DATA : ERROR_INVALID_PRINTER_NAME;
  }
  if (loaded->err != ERROR_SUCCESS) return loaded->err;
  p = std::shared_ptr<const SplPrinter>(loaded, &loaded->p);
  return ERROR_SUCCESS;
}

DWORD SplLoadPrinter(const std::string& ns_dir, const std::string& key, SplPrinter& p) {
  std::shared_ptr<const SplPrinter> shared;
  DWORD err = SplLoadPrinterShared(ns_dir, key, shared);
  if (err == ERROR_SUCCESS) p = *shared;
  return err;
}

DWORD SplSavePrinter(const std::string& ns_dir, const std::string& key, const SplPrinter& p) {
  std::string dir = SplPrinterDir(ns_dir, key);
  if (!SplMakeDirs(dir)) return ERROR_CANTWRITE;
  auto num = [](DWORD v) { return std::to_string(v); };
  SplFields f = {
      {"Id", p.id},
      {"Name", Utf16ToUtf8(p.name)},
      {"Share", Utf16ToUtf8(p.share)},
      {"Port", Utf16ToUtf8(p.port)},
      {"Driver", Utf16ToUtf8(p.driver)},
      {"Comment", Utf16ToUtf8(p.comment)},
      {"Location", Utf16ToUtf8(p.location)},
      {"SepFile", Utf16ToUtf8(p.sep_file)},
      {"PrintProcessor", Utf16ToUtf8(p.print_processor)},
      {"Datatype", Utf16ToUtf8(p.datatype)},
      {"Parameters", Utf16ToUtf8(p.parameters)},
      {"ObjectGUID", Utf16ToUtf8(p.object_guid)},
      {"Attributes", num(p.attributes)},
      {"Priority", num(p.priority)},
      {"DefaultPriority", num(p.default_priority)},
      {"StartTime", num(p.start_time)},
      {"UntilTime", num(p.until_time)},
      {"Status", num(p.status)},
  };
  return SplWriteAtomic(dir + "/printer.ini", SplFormatFields(f)) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

std::vector<std::pair<std::string, SplPrinter>> SplListPrinters(const std::string& ns_dir) {
  std::vector<std::pair<std::string, SplPrinter>> out;
  if (ns_dir.empty()) return out;
  DIR* d = ::opendir((ns_dir + "/printers").c_str());
  if (!d) return out;
  std::vector<std::string> keys;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") keys.push_back(n);
  }
  ::closedir(d);
  for (auto& k : keys) {
    SplPrinter p;
    if (SplLoadPrinter(ns_dir, k, p) == ERROR_SUCCESS) out.emplace_back(k, std::move(p));
  }
  std::sort(out.begin(), out.end(),
            [](auto& a, auto& b) { return WToUpper(a.second.name) < WToUpper(b.second.name); });
  return out;
}

DWORD SplValidatePrinterName(std::u16string_view name) {
  // The spooler's limit on printer names; '\' and ',' separate server and option parts.
  if (name.empty() || name.size() > 220) return ERROR_INVALID_PRINTER_NAME;
  for (char16_t c : name)
    if (c < 32 || c == u'\\' || c == u',') return ERROR_INVALID_PRINTER_NAME;
  return ERROR_SUCCESS;
}

DWORD SplCreatePrinter(const std::string& ns_dir, const PRINTER_INFO_2W* info, std::string& key,
                       SplPrinter& made) {
  if (!info) return ERROR_INVALID_PARAMETER;
  if (ns_dir.empty()) return ERROR_NOT_READY;
  if (!info->pPrinterName) return ERROR_INVALID_PRINTER_NAME;
  std::u16string name(info->pPrinterName);
  DWORD err = SplValidatePrinterName(name);
  if (err != ERROR_SUCCESS) return err;
  if (!info->pPortName || !*info->pPortName) return ERROR_UNKNOWN_PORT;
  if (!info->pDriverName || !*info->pDriverName) return ERROR_UNKNOWN_PRINTER_DRIVER;
  SplDriver drv;
  err = SplLoadDriver(info->pDriverName, drv);
  if (err != ERROR_SUCCESS) return err;
  std::vector<BYTE> dm;
  if (info->pDevMode && !SplCopyDevmode(info->pDevMode, dm)) return ERROR_INVALID_PARAMETER;

  key = SplKey(name);
  std::string dir = SplPrinterDir(ns_dir, key);
  // An existing folder is never taken over, even when its record is damaged.
  if (SplExists(dir)) return ERROR_PRINTER_ALREADY_EXISTS;
  auto text = [](LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); };
  made = SplPrinter{};
  made.id = SplNewId();
  made.name = name;
  made.share = text(info->pShareName);
  made.port = info->pPortName;
  made.driver = drv.name;
  made.comment = text(info->pComment);
  made.location = text(info->pLocation);
  made.sep_file = text(info->pSepFile);
  made.print_processor = info->pPrintProcessor ? info->pPrintProcessor : u"WinPrint";
  made.datatype = info->pDatatype && *info->pDatatype ? info->pDatatype : u"RAW";
  made.parameters = text(info->pParameters);
  made.attributes = info->Attributes & ~(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK |
                                         PRINTER_ATTRIBUTE_PUBLISHED);
  made.priority = info->Priority ? info->Priority : 1;
  made.default_priority = info->DefaultPriority;
  made.start_time = info->StartTime;
  made.until_time = info->UntilTime;
  err = SplSavePrinter(ns_dir, key, made);
  if (err == ERROR_SUCCESS && !dm.empty() && !SplWriteDevmode(dir, dm)) err = ERROR_CANTWRITE;
  if (err != ERROR_SUCCESS) SplRemoveTree(dir);
  return err;
}

// ---- Device modes ----
bool SplCopyDevmode(const DEVMODEW* dm, std::vector<BYTE>& out) {
  if (!dm) return false;
  size_t pub = dm->dmSize, extra = dm->dmDriverExtra;
  if (pub < kDevmodeMin || pub > sizeof(DEVMODEW)) return false;
  out.assign(reinterpret_cast<const BYTE*>(dm), reinterpret_cast<const BYTE*>(dm) + pub + extra);
  return true;
}

namespace {

// A stored device mode's bytes, kept only when they match their own sizes (a damaged file
// gives no device mode at all).
void ParseStoredDevmode(std::string_view bytes, std::vector<BYTE>& out) {
  if (bytes.size() < kDevmodeMin) return;
  WORD pub, extra;
  std::memcpy(&pub, bytes.data() + offsetof(DEVMODEW, dmSize), sizeof pub);
  std::memcpy(&extra, bytes.data() + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  if (pub < kDevmodeMin || pub > sizeof(DEVMODEW) || size_t(pub) + extra != bytes.size()) return;
  out.assign(bytes.begin(), bytes.end());
}

// A user's own device mode file: one line "installed=<driver installation>", then the bytes.
constexpr std::string_view kUserDevmodeTag = "installed=";

struct UserDevmode {
  std::vector<BYTE> dm;
  std::string installed;
};

void ParseUserDevmode(const std::string& bytes, UserDevmode& out) {
  size_t eol = bytes.find('\n');
  if (eol == std::string::npos || bytes.compare(0, kUserDevmodeTag.size(), kUserDevmodeTag) != 0)
    return;
  ParseStoredDevmode(std::string_view(bytes).substr(eol + 1), out.dm);
  if (!out.dm.empty())
    out.installed = bytes.substr(kUserDevmodeTag.size(), eol - kUserDevmodeTag.size());
}

// <root>/spooler/users/<user key>/<printer id>.devmode; empty without a machine.
std::string UserDevmodePath(const std::string& printer_id) {
  std::string root = SplRootDir();
  return root.empty() ? root
                      : root + "/users/" + SplKey(SplUserName()) + "/" + printer_id + ".devmode";
}

}  // namespace

std::vector<BYTE> SplReadDevmode(const std::string& printer_dir) {
  std::shared_ptr<const std::vector<BYTE>> dm;
  SplReadCached<std::vector<BYTE>>(
      printer_dir + "/devmode.bin", sizeof(DEVMODEW) + 0xFFFF,
      [](const std::string& bytes, std::vector<BYTE>& out) { ParseStoredDevmode(bytes, out); },
      dm);
  return dm ? *dm : std::vector<BYTE>();
}

std::vector<BYTE> SplReadUserDevmode(const std::string& printer_id, std::string& installed) {
  installed.clear();
  std::string path = UserDevmodePath(printer_id);
  if (path.empty()) return {};
  std::shared_ptr<const UserDevmode> read;
  SplReadCached<UserDevmode>(path, sizeof(DEVMODEW) + 0xFFFF + 256, ParseUserDevmode, read);
  if (!read) return {};
  installed = read->installed;
  return read->dm;
}

bool SplWriteUserDevmode(const std::string& printer_id, const std::vector<BYTE>& dm,
                         const std::string& installed) {
  std::string path = UserDevmodePath(printer_id);
  if (path.empty()) return false;
  if (dm.empty()) {
    SplForgetParsed(path);
    return std::remove(path.c_str()) == 0 || errno == ENOENT;
  }
  if (!SplMakeDirs(path.substr(0, path.rfind('/')))) return false;
  return SplWriteAtomic(path, std::string(kUserDevmodeTag) + installed + "\n" +
                                  std::string(reinterpret_cast<const char*>(dm.data()), dm.size()));
}

bool SplWriteDevmode(const std::string& printer_dir, const std::vector<BYTE>& dm) {
  return SplWriteAtomic(printer_dir + "/devmode.bin",
                        std::string(reinterpret_cast<const char*>(dm.data()), dm.size()));
}

// ---- Handles ----
SplHandle::~SplHandle() {
  if (job_fd >= 0) ::close(job_fd);
}

std::shared_ptr<SplHandle> SplGetHandle(HANDLE h, SplRole role) {
  auto sh = HandleGet<SplHandle>(h, kObjPrinter);
  return sh && sh->role == role ? sh : nullptr;
}

DWORD SplResolveShared(SplHandle& h, std::shared_ptr<const SplPrinter>& p,
                       std::string& printer_dir) {
  std::string key, id;
  {
    std::lock_guard<std::mutex> g(h.lock);
    key = h.key;
    id = h.id;
  }
  DWORD err = SplLoadPrinterShared(h.ns_dir, key, p);
  if (err == ERROR_SUCCESS && p->id == id) {
    printer_dir = SplPrinterDir(h.ns_dir, key);
    return ERROR_SUCCESS;
  }
  p.reset();
  if (err == ERROR_INVALID_DATA) return err;
  // Renamed since the handle was opened (by this or another handle or process)?
  for (auto& [k, q] : SplListPrinters(h.ns_dir)) {
    if (q.id != id) continue;
    std::lock_guard<std::mutex> g(h.lock);
    h.key = k;
    p = std::make_shared<const SplPrinter>(std::move(q));
    printer_dir = SplPrinterDir(h.ns_dir, k);
    return ERROR_SUCCESS;
  }
  return ERROR_PRINTER_DELETED;
}

DWORD SplResolve(SplHandle& h, SplPrinter& p, std::string& printer_dir) {
  std::shared_ptr<const SplPrinter> shared;
  DWORD err = SplResolveShared(h, shared, printer_dir);
  if (err == ERROR_SUCCESS) p = *shared;
  return err;
}

DWORD SplResolveDir(SplHandle& h, std::string& printer_dir) {
  // By handle; the printer's key and id are compared too, so a handle opened again at the
  // same address, or one whose printer was renamed, is never given another folder.
  struct Kept {
    std::string key, id, dir;
  };
  static thread_local ScopeMemo<const SplHandle*, Kept> memo;
  if (const Kept* kept = memo.Find(&h)) {
    std::lock_guard<std::mutex> g(h.lock);
    if (kept->key == h.key && kept->id == h.id) {
      printer_dir = kept->dir;
      return ERROR_SUCCESS;
    }
  }
  const unsigned long long since = ReadScopeEpoch();
  SplPrinter p;
  DWORD err = SplResolve(h, p, printer_dir);
  if (err != ERROR_SUCCESS) return err;
  // After a rename the handle names the printer's new key: that is the one kept.
  Kept kept{{}, {}, printer_dir};
  {
    std::lock_guard<std::mutex> g(h.lock);
    kept.key = h.key;
    kept.id = h.id;
  }
  memo.Keep(&h, std::move(kept), since);
  return ERROR_SUCCESS;
}

std::u16string SplFullName(std::u16string_view server, const SplPrinter& p) {
  if (server.empty()) return p.name;
  return u"\\\\" + std::u16string(server) + u"\\" + p.name;
}

std::u16string SplFullName(const SplHandle& h, const SplPrinter& p) {
  return SplFullName(h.server, p);
}

// ---- Packer ----
size_t SplPacker::Append(const void* p, size_t n, size_t align) {
  while (buf_.size() % align) buf_.push_back(0);
  size_t off = buf_.size();
  const BYTE* b = static_cast<const BYTE*>(p);
  buf_.insert(buf_.end(), b, b + n);
  return off;
}

void SplPacker::Str(size_t field_off, std::u16string_view s) {
  size_t off = Append(s.data(), s.size() * sizeof(char16_t), alignof(char16_t));
  buf_.push_back(0);
  buf_.push_back(0);
  fixups_.emplace_back(field_off, off);
}

void SplPacker::StrOrNull(size_t field_off, std::u16string_view s) {
  if (!s.empty()) Str(field_off, s);
}

void SplPacker::MultiStr(size_t field_off, const std::vector<std::u16string>& list) {
  std::u16string all;
  for (auto& s : list) {
    all += s;
    all.push_back(0);
  }
  all.push_back(0);
  size_t off = Append(all.data(), all.size() * sizeof(char16_t), alignof(char16_t));
  fixups_.emplace_back(field_off, off);
}

void SplPacker::Bytes(size_t field_off, const void* p, size_t n) {
  size_t off = Append(p, n, 8);
  fixups_.emplace_back(field_off, off);
}

DWORD SplPacker::Emit(LPBYTE out, DWORD cb, LPDWORD needed) const {
  if (buf_.size() > 0xFFFFFFFFu) return ERROR_NOT_ENOUGH_MEMORY;
  *needed = static_cast<DWORD>(buf_.size());
  if (buf_.empty()) return ERROR_SUCCESS;  // an empty list needs no buffer
  if (!out || cb < buf_.size()) return ERROR_INSUFFICIENT_BUFFER;
  std::memcpy(out, buf_.data(), buf_.size());
  for (auto& [field, target] : fixups_) {
    uintptr_t addr = reinterpret_cast<uintptr_t>(out) + target;
    std::memcpy(out + field, &addr, sizeof addr);
  }
  return ERROR_SUCCESS;
}

}  // namespace vxp
