// Print jobs: StartDocPrinterW opens a job whose bytes WritePrinter appends to a file under the
// namespace's jobs folder (or to the document's output file), GetJobW reads a job's record,
// and the impersonation pair hands out and takes back a token handle. Owns <namespace>/jobs.
// Never lets a job grow past kJobLimit and never writes a job of another handle.
// The writer of an open job holds a lock on its data file; a job still spooling whose lock
// nobody holds lost its writer (a killed process) and is marked in error when next read.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <map>
#include <mutex>

#include "platform/src/spool_internal.h"

namespace vxp {
namespace {

constexpr unsigned long long kJobLimit = 1ull << 30;  // a job larger than this is refused

// The data types the print processor takes.
const char16_t* const kDatatypes[] = {
    u"RAW",          u"RAW [FF appended]", u"RAW [FF auto]", u"NT EMF 1.003", u"NT EMF 1.006",
    u"NT EMF 1.007", u"NT EMF 1.008",      u"TEXT",          u"XPS2GDI",
};

std::string JobsDir(const std::string& ns_dir) { return ns_dir + "/jobs"; }
std::string JobBase(const std::string& ns_dir, DWORD id) {
  return JobsDir(ns_dir) + "/" + std::to_string(id);
}

DWORD FieldNum(const SplFields& f, std::string_view key) {
  const std::string* s = SplField(f, key);
  if (!s || s->empty()) return 0;
  char* end = nullptr;
  unsigned long v = std::strtoul(s->c_str(), &end, 10);
  return *end == '\0' ? static_cast<DWORD>(v) : 0;
}

void SetField(SplFields& f, const std::string& key, const std::string& value);

bool ReadJobFile(const std::string& ns_dir, DWORD id, SplFields& f, DWORD& err) {
  std::string text, path = JobBase(ns_dir, id) + ".job";
  if (!SplExists(path)) {
    err = ERROR_INVALID_PARAMETER;  // the spooler's answer for an unknown job id
    return false;
  }
  f.clear();
  if (!SplReadFile(path, text, 1u << 20) || !SplParseFields(text, f)) {
    err = ERROR_INVALID_DATA;
    return false;
  }
  return true;
}

// True when nobody holds the writer's lock on a spooling job's data file (or the file is gone).
bool WriterGone(const SplFields& f) {
  const std::string* data = SplField(f, "DataPath");
  if (!data || data->empty()) return true;
  int fd = ::open(data->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT;
  bool gone = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
  ::close(fd);
  return gone;
}

// A job left spooling by a writer that ended without ending the document is kept, in error
// and never sent, as the spool library's own close of an unended document leaves it.
void SettleAbandoned(const std::string& ns_dir, DWORD id, SplFields& f) {
  if (FieldNum(f, "Status") != JOB_STATUS_SPOOLING || !WriterGone(f)) return;
  SplLock lock;
  DWORD err;
  if (!lock.ok() || !ReadJobFile(ns_dir, id, f, err)) return;
  if (FieldNum(f, "Status") != JOB_STATUS_SPOOLING || !WriterGone(f)) return;
  SetField(f, "Status", std::to_string(JOB_STATUS_ERROR));
  SetField(f, "Error", std::to_string(ERROR_PRINT_CANCELLED));
  SetField(f, "StatusText",
           "the program writing the job ended before the document did; not sent, the job is kept");
  SplWriteAtomic(JobBase(ns_dir, id) + ".job", SplFormatFields(f));
}

bool ReadJob(const std::string& ns_dir, DWORD id, SplFields& f, DWORD& err) {
  if (!ReadJobFile(ns_dir, id, f, err)) return false;
  SettleAbandoned(ns_dir, id, f);
  return true;
}

std::u16string FieldStr(const SplFields& f, std::string_view key) {
  const std::string* s = SplField(f, key);
  return s ? Utf8ToUtf16(*s) : std::u16string();
}

void SetField(SplFields& f, const std::string& key, const std::string& value) {
  for (auto& kv : f)
    if (kv.first == key) {
      kv.second = value;
      return;
    }
  f.emplace_back(key, value);
}

// Job ids of the namespace, in order.
std::vector<DWORD> JobIds(const std::string& ns_dir) {
  std::vector<DWORD> ids;
  if (DIR* d = ::opendir(JobsDir(ns_dir).c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string_view s = e->d_name;
      if (s.size() <= 4 || s.substr(s.size() - 4) != ".job") continue;
      std::string num(s.substr(0, s.size() - 4));
      if (num.find_first_not_of("0123456789") != std::string::npos || num.size() > 9) continue;
      ids.push_back(static_cast<DWORD>(std::stoul(num)));
    }
    ::closedir(d);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

DWORD NextJobId(const std::string& ns_dir) {
  std::string path = JobsDir(ns_dir) + "/next.id", text;
  DWORD id = 1;
  if (SplReadFile(path, text, 64)) {
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, 10);
    if (end != text.c_str() && v > 0 && v < 999999999) id = static_cast<DWORD>(v);
  }
  // Never reuse an id still on disk, whatever next.id says.
  for (DWORD used : JobIds(ns_dir)) id = std::max(id, used + 1);
  SplWriteAtomic(path, std::to_string(id + 1) + "\n");
  return id;
}

// Caller holds h.lock and the spooler lock.
bool SaveJobRecord(const SplHandle& h) {
  return SplWriteAtomic(JobBase(h.ns_dir, h.job_id) + ".job", h.job_record);
}

void RefreshRecord(SplHandle& h, DWORD status) {
  SplFields f;
  if (!SplParseFields(h.job_record, f)) return;
  SetField(f, "Status", std::to_string(status));
  SetField(f, "Pages", std::to_string(h.job_pages));
  SetField(f, "Size", std::to_string(h.job_bytes));
  h.job_record = SplFormatFields(f);
}

void SetRecordField(SplHandle& h, const std::string& key, const std::string& value) {
  SplFields f;
  if (!SplParseFields(h.job_record, f)) return;
  SetField(f, key, value);
  h.job_record = SplFormatFields(f);
}

SYSTEMTIME ToSystemTime(long long secs) {
  std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(tm.tm_year + 1900);
  st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  st.wDay = static_cast<WORD>(tm.tm_mday);
  st.wHour = static_cast<WORD>(tm.tm_hour);
  st.wMinute = static_cast<WORD>(tm.tm_min);
  st.wSecond = static_cast<WORD>(tm.tm_sec);
  return st;
}

std::shared_ptr<SplHandle> JobHandle(HANDLE hPrinter, DWORD& err) {
  auto h = SplGetHandle(hPrinter, kSplPrinter);
  err = h ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  return h;
}

// The device mode a document started on the handle would print with; false when the start
// will be refused anyway (the driver is not asked then).
bool JobDevmode(HANDLE hPrinter, DWORD level, LPBYTE info, std::vector<BYTE>& dm) {
  auto h = SplGetHandle(hPrinter, kSplPrinter);
  if (!h || level != 1 || !info || !(h->granted & PRINTER_ACCESS_USE)) return false;
  SplPrinter p;
  std::string dir;
  if (SplResolve(*h, p, dir) != ERROR_SUCCESS) return false;
  dm = h->devmode.empty() ? SplReadDevmode(dir) : h->devmode;
  return true;
}

// A refusal (the driver's reason) records the job as blocked, with no data and no open
// document, and answers ERROR_PRINT_CANCELLED.
DWORD StartDocImpl(HANDLE hPrinter, DWORD level, LPBYTE info, DWORD& job_id,
                   const std::u16string& refusal) {
  WriteNote note;
  DWORD err;
  auto h = JobHandle(hPrinter, err);
  if (!h) return err;
  if (level != 1) return ERROR_INVALID_LEVEL;
  if (!info) return ERROR_INVALID_PARAMETER;
  if (!(h->granted & PRINTER_ACCESS_USE)) return ERROR_ACCESS_DENIED;
  DOC_INFO_1W doc;
  std::memcpy(&doc, info, sizeof doc);
  SplLock lock;
  if (!lock.ok()) return ERROR_CANTWRITE;
  SplPrinter p;
  std::string dir;
  if ((err = SplResolve(*h, p, dir)) != ERROR_SUCCESS) return err;
  std::u16string datatype = doc.pDatatype && *doc.pDatatype ? doc.pDatatype : p.datatype;
  bool known = false;
  for (const char16_t* t : kDatatypes) known = known || WEqualNoCase(t, datatype);
  if (!known) return ERROR_INVALID_DATATYPE;
  std::string out_path;
  if (doc.pOutputFile && *doc.pOutputFile &&
      (err = PathMap(doc.pOutputFile, out_path)) != ERROR_SUCCESS)
    return err;

  std::lock_guard<std::mutex> g(h->lock);
  if (h->job_id) return ERROR_INVALID_PRINTER_STATE;  // one document at a time per handle
  if (!SplMakeDirs(JobsDir(h->ns_dir))) return ERROR_CANTWRITE;
  DWORD id = NextJobId(h->ns_dir);
  std::string base = JobBase(h->ns_dir, id);
  if (!refusal.empty()) {
    SplFields f = {
        {"Id", std::to_string(id)},
        {"PrinterId", p.id},
        {"Document", Utf16ToUtf8(doc.pDocName ? doc.pDocName : u"")},
        {"Datatype", Utf16ToUtf8(datatype)},
        {"User", Utf16ToUtf8(SplUserName())},
        {"Submitted", std::to_string(static_cast<long long>(std::time(nullptr)))},
        {"Status", std::to_string(JOB_STATUS_BLOCKED_DEVQ)},
        {"StatusText", Utf16ToUtf8(refusal)},
        {"Pages", "0"},
        {"Size", "0"},
    };
    job_id = id;
    return SplWriteAtomic(base + ".job", SplFormatFields(f)) ? ERROR_PRINT_CANCELLED
                                                              : ERROR_CANTWRITE;
  }
  std::string data_path = out_path.empty() ? base + ".spl" : out_path;
  int fd = ::open(data_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return out_path.empty() ? ERROR_CANTWRITE : ERROR_PATH_NOT_FOUND;
  // Held until the document ends; dropped by the kernel when the writer dies.
  ::flock(fd, LOCK_EX | LOCK_NB);
  std::vector<BYTE> dm = h->devmode.empty() ? SplReadDevmode(dir) : h->devmode;
  if (!dm.empty()) SplWriteAtomic(base + ".devmode", std::string(dm.begin(), dm.end()));
  SplFields f = {
      {"Id", std::to_string(id)},
      {"PrinterId", p.id},
      {"Document", Utf16ToUtf8(doc.pDocName ? doc.pDocName : u"")},
      {"Datatype", Utf16ToUtf8(datatype)},
      {"User", Utf16ToUtf8(SplUserName())},
      {"Submitted", std::to_string(static_cast<long long>(std::time(nullptr)))},
      {"DataPath", data_path},
      {"Status", std::to_string(JOB_STATUS_SPOOLING)},
      {"Pages", "0"},
      {"Size", "0"},
  };
  h->job_id = id;
  h->job_fd = fd;
  h->job_data_path = data_path;
  h->job_record = SplFormatFields(f);
  h->job_bytes = 0;
  h->job_pages = 0;
  h->in_page = false;
  if (!SaveJobRecord(*h)) {
    ::close(fd);
    h->job_fd = -1;
    h->job_id = 0;
    ::unlink(data_path.c_str());
    return ERROR_CANTWRITE;
  }
  job_id = id;
  return ERROR_SUCCESS;
}

// Runs fn on the handle's open job under both locks; ERROR_SPL_NO_STARTDOC without one.
template <class F>
BOOL WithJob(HANDLE hPrinter, F&& fn) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    DWORD err;
    auto h = JobHandle(hPrinter, err);
    if (!h) return Fail(err);
    SplLock lock;
    std::lock_guard<std::mutex> g(h->lock);
    if (!h->job_id) return Fail(ERROR_SPL_NO_STARTDOC);
    err = fn(*h);
    return err == ERROR_SUCCESS ? TRUE : Fail(err);
  });
}

void CloseJob(SplHandle& h) {
  if (h.job_fd >= 0) ::close(h.job_fd);
  h.job_fd = -1;
  h.job_id = 0;
  h.in_page = false;
  h.job_record.clear();
}

void DropJobLocked(SplHandle& h) {
  WriteNote note;
  if (!h.job_id) return;
  std::string base = JobBase(h.ns_dir, h.job_id);
  ::unlink(h.job_data_path.c_str());
  ::unlink((base + ".devmode").c_str());
  ::unlink((base + ".spl").c_str());
  ::unlink((base + ".job").c_str());
  CloseJob(h);
}

DWORD GetJobImpl(HANDLE hPrinter, DWORD job_id, DWORD level, LPBYTE buf, DWORD cb, LPDWORD needed) {
  DWORD err;
  auto h = JobHandle(hPrinter, err);
  if (!h) return err;
  if (level != 1 && level != 2) return ERROR_INVALID_LEVEL;
  if (!needed) return ERROR_INVALID_PARAMETER;
  SplPrinter p;
  std::string dir;
  if ((err = SplResolve(*h, p, dir)) != ERROR_SUCCESS) return err;
  SplFields f;
  if (!ReadJob(h->ns_dir, job_id, f, err)) return err;
  const std::string* owner = SplField(f, "PrinterId");
  if (!owner || *owner != p.id) return ERROR_INVALID_PARAMETER;  // a job of another printer

  DWORD position = 1;
  for (DWORD other : JobIds(h->ns_dir)) {
    if (other >= job_id) break;
    SplFields g;
    DWORD ignored;
    if (ReadJob(h->ns_dir, other, g, ignored) && SplField(g, "PrinterId") &&
        *SplField(g, "PrinterId") == p.id)
      ++position;
  }
  const std::string* submitted = SplField(f, "Submitted");
  SYSTEMTIME st = ToSystemTime(submitted ? std::atoll(submitted->c_str()) : 0);
  DWORD status = FieldNum(f, "Status"), pages = FieldNum(f, "Pages");
  std::u16string printer = SplFullName(*h, p), machine = u"\\\\" + SplComputerName();
  std::u16string user = FieldStr(f, "User"), document = FieldStr(f, "Document");
  std::u16string datatype = FieldStr(f, "Datatype");
  std::u16string status_text = FieldStr(f, "StatusText");

  if (level == 1) {
    JOB_INFO_1W r{};
    r.JobId = job_id;
    r.Status = status;
    r.Priority = DEF_PRIORITY;
    r.Position = position;
    r.TotalPages = pages;
    r.PagesPrinted = (status & JOB_STATUS_PRINTED) ? pages : 0;
    r.Submitted = st;
    SplPacker pk(sizeof r);
    pk.Put(0, r);
    pk.Str(offsetof(JOB_INFO_1W, pPrinterName), printer);
    pk.Str(offsetof(JOB_INFO_1W, pMachineName), machine);
    pk.Str(offsetof(JOB_INFO_1W, pUserName), user);
    pk.Str(offsetof(JOB_INFO_1W, pDocument), document);
    pk.Str(offsetof(JOB_INFO_1W, pDatatype), datatype);
    pk.StrOrNull(offsetof(JOB_INFO_1W, pStatus), status_text);
    return pk.Emit(buf, cb, needed);
  }
  JOB_INFO_2W r{};
  r.JobId = job_id;
  r.Status = status;
  r.Priority = DEF_PRIORITY;
  r.Position = position;
  r.TotalPages = pages;
  r.Size = FieldNum(f, "Size");
  r.Submitted = st;
  r.PagesPrinted = (status & JOB_STATUS_PRINTED) ? pages : 0;
  SplPacker pk(sizeof r);
  pk.Put(0, r);
  pk.Str(offsetof(JOB_INFO_2W, pPrinterName), printer);
  pk.Str(offsetof(JOB_INFO_2W, pMachineName), machine);
  pk.Str(offsetof(JOB_INFO_2W, pUserName), user);
  pk.Str(offsetof(JOB_INFO_2W, pDocument), document);
  pk.Str(offsetof(JOB_INFO_2W, pNotifyName), user);
  pk.Str(offsetof(JOB_INFO_2W, pDatatype), datatype);
  pk.StrOrNull(offsetof(JOB_INFO_2W, pStatus), status_text);
  pk.Str(offsetof(JOB_INFO_2W, pPrintProcessor), p.print_processor);
  pk.Str(offsetof(JOB_INFO_2W, pParameters), u"");
  pk.Str(offsetof(JOB_INFO_2W, pDriverName), p.driver);
  std::string dm;
  SplReadFile(JobBase(h->ns_dir, job_id) + ".devmode", dm, sizeof(DEVMODEW) + 0xFFFF);
  if (!dm.empty()) pk.Bytes(offsetof(JOB_INFO_2W, pDevMode), dm.data(), dm.size());
  return pk.Emit(buf, cb, needed);
}

}  // namespace

DWORD SplCountJobs(const std::string& ns_dir, const std::string& printer_id) {
  // A context create asks level 2 several times: inside its read scope the folder is listed once.
  const std::string name = "jobs\n" + ns_dir + "\n" + printer_id;
  static thread_local ScopeMemo<std::string, DWORD> memo;
  if (const DWORD* kept = memo.Find(name)) return *kept;
  const unsigned long long since = ReadScopeEpoch();
  // A job never moves to another printer: a job file this process has read before and that
  // is the same file still is counted by the printer read then, so a count opens only the
  // job files written since (each printer query counts, and the store keeps every job).
  struct Owner {
    FileStamp stamp;
    std::string printer_id;
  };
  static std::mutex owners_lock;
  static auto* owners = new std::map<std::string, Owner>;  // by job file; never freed
  DWORD n = 0;
  std::map<std::string, Owner> seen;
  for (DWORD id : JobIds(ns_dir)) {
    const std::string path = JobBase(ns_dir, id) + ".job";
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) continue;
    const FileStamp stamp(st);
    std::string owner;
    {
      std::lock_guard<std::mutex> hold(owners_lock);
      auto it = owners->find(path);
      if (it != owners->end() && it->second.stamp == stamp) owner = it->second.printer_id;
    }
    if (owner.empty()) {
      SplFields f;
      DWORD ignored;
      if (!ReadJob(ns_dir, id, f, ignored) || !SplField(f, "PrinterId")) continue;
      owner = *SplField(f, "PrinterId");
      // Settling an abandoned job rewrites it: the stamp is taken again after the read.
      if (::stat(path.c_str(), &st) == 0) seen[path] = Owner{FileStamp(st), owner};
    } else {
      seen[path] = Owner{stamp, owner};
    }
    if (owner == printer_id) ++n;
  }
  {
    // Only the jobs of this folder listing are kept for it: removed jobs leave the map.
    std::lock_guard<std::mutex> hold(owners_lock);
    const std::string prefix = JobsDir(ns_dir) + "/";
    for (auto it = owners->lower_bound(prefix);
         it != owners->end() && it->first.compare(0, prefix.size(), prefix) == 0;)
      it = seen.count(it->first) ? std::next(it) : owners->erase(it);
    for (auto& [path, owner] : seen) (*owners)[path] = std::move(owner);
  }
  memo.Keep(name, n, since);
  return n;
}

void SplPurgeJobs(const std::string& ns_dir, const std::string& printer_id) {
  WriteNote note;
  for (DWORD id : JobIds(ns_dir)) {
    SplFields f;
    DWORD ignored;
    if (!ReadJob(ns_dir, id, f, ignored) || !SplField(f, "PrinterId") ||
        *SplField(f, "PrinterId") != printer_id)
      continue;
    std::string base = JobBase(ns_dir, id);
    // A job printed to a file keeps that file: it is the user's document now.
    ::unlink((base + ".spl").c_str());
    ::unlink((base + ".devmode").c_str());
    ::unlink((base + ".job").c_str());
  }
}

void SplDropOpenJob(SplHandle& h) {
  SplLock lock;
  std::lock_guard<std::mutex> g(h.lock);
  DropJobLocked(h);
}

}  // namespace vxp

using namespace vxp;

VXP_API DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    DWORD id = 0;
    // The driver looks at the job's device mode before the job is accepted (no spooler lock
    // held: the driver opens the printer itself).
    std::u16string refusal;
    std::vector<BYTE> dm;
    if (JobDevmode(hPrinter, Level, pDocInfo, dm)) SplQueryPrint(hPrinter, dm, refusal);
    DWORD err = StartDocImpl(hPrinter, Level, pDocInfo, id, refusal);
    if (err != ERROR_SUCCESS) {
      SetLastError(err);
      return 0;
    }
    return id;
  });
}

VXP_API BOOL StartPagePrinter(HANDLE hPrinter) {
  return WithJob(hPrinter, [](SplHandle& h) -> DWORD {
    h.in_page = true;
    ++h.job_pages;
    RefreshRecord(h, JOB_STATUS_SPOOLING);
    return SaveJobRecord(h) ? ERROR_SUCCESS : ERROR_CANTWRITE;
  });
}

VXP_API BOOL EndPagePrinter(HANDLE hPrinter) {
  return WithJob(hPrinter, [](SplHandle& h) -> DWORD {
    h.in_page = false;
    return ERROR_SUCCESS;
  });
}

VXP_API BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  WriteNote note;
  if (pcWritten) *pcWritten = 0;
  if (!pcWritten || (!pBuf && cbBuf)) return Fail(ERROR_INVALID_PARAMETER);
  return WithJob(hPrinter, [&](SplHandle& h) -> DWORD {
    if (h.job_bytes + cbBuf > kJobLimit) return ERROR_DISK_FULL;
    const BYTE* p = static_cast<const BYTE*>(pBuf);
    size_t put = 0;
    while (put < cbBuf) {
      ssize_t n = ::write(h.job_fd, p + put, cbBuf - put);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      put += static_cast<size_t>(n);
    }
    h.job_bytes += put;
    *pcWritten = static_cast<DWORD>(put);
    return put == cbBuf ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
  });
}

VXP_API BOOL EndDocPrinter(HANDLE hPrinter) {
  // The job is closed as printing under the locks; the delivery to the port runs without them
  // (a slow port must not hold every spooler writer), and its outcome is written afterwards.
  std::string ns_dir, data_path;
  std::u16string port;
  DWORD id = 0;
  bool to_port = false;
  // The port as the printer record names it now (SplResolve takes the handle's lock itself).
  SplPrinter p;
  DWORD resolved = ERROR_INVALID_HANDLE;
  if (auto known = SplGetHandle(hPrinter, kSplPrinter)) {
    std::string dir;
    resolved = SplResolve(*known, p, dir);
  }
  BOOL ended = WithJob(hPrinter, [&](SplHandle& h) -> DWORD {
    // A document printed to a file has gone where the application asked: no port.
    to_port = resolved == ERROR_SUCCESS && h.job_data_path == JobBase(h.ns_dir, h.job_id) + ".spl";
    RefreshRecord(h, to_port ? JOB_STATUS_PRINTING : JOB_STATUS_PRINTED);
    if (to_port) SetRecordField(h, "Port", Utf16ToUtf8(p.port));
    bool closed = ::close(h.job_fd) == 0;
    h.job_fd = -1;
    bool saved = SaveJobRecord(h);
    ns_dir = h.ns_dir;
    data_path = h.job_data_path;
    port = p.port;
    id = h.job_id;
    CloseJob(h);
    if (!closed || !saved) to_port = false;
    return closed && saved ? ERROR_SUCCESS : ERROR_CANTWRITE;
  });
  if (!ended || !to_port) return ended;
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    SplDelivery d = SplDeliverJob(port, data_path);
    // The bytes stay in the store either way: a failed job can be looked at and sent again.
    SplLock lock;
    SplFields f;
    DWORD err;
    if (!lock.ok() || !ReadJob(ns_dir, id, f, err)) return Fail(ERROR_CANTWRITE);
    SetField(f, "Status",
             std::to_string(d.error == ERROR_SUCCESS ? JOB_STATUS_PRINTED : JOB_STATUS_ERROR));
    SetField(f, "Error", std::to_string(d.error));
    SetField(f, "StatusText", d.text);
    if (!SplWriteAtomic(JobBase(ns_dir, id) + ".job", SplFormatFields(f)))
      return Fail(ERROR_CANTWRITE);
    return TRUE;
  });
}

VXP_API BOOL VxpSetJobSource(HANDLE hPrinter, DWORD SourceJob) {
  return WithJob(hPrinter, [&](SplHandle& h) -> DWORD {
    SetRecordField(h, "SourceJob", std::to_string(SourceJob));
    return SaveJobRecord(h) ? ERROR_SUCCESS : ERROR_CANTWRITE;
  });
}

VXP_API DWORD VxpFindJobOfSource(HANDLE hPrinter, DWORD SourceJob) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    DWORD err;
    auto h = JobHandle(hPrinter, err);
    SplPrinter p;
    std::string dir;
    if (h) err = SplResolve(*h, p, dir);
    if (!h || err != ERROR_SUCCESS) {
      SetLastError(err);
      return 0;
    }
    const std::string source = std::to_string(SourceJob);
    DWORD found = 0;
    for (DWORD id : JobIds(h->ns_dir)) {
      SplFields f;
      if (!SourceJob || !ReadJobFile(h->ns_dir, id, f, err)) continue;
      const std::string* owner = SplField(f, "PrinterId");
      const std::string* from = SplField(f, "SourceJob");
      if (owner && *owner == p.id && from && *from == source) found = id;  // the newest
    }
    if (!found) SetLastError(ERROR_INVALID_PARAMETER);
    return found;
  });
}

VXP_API BOOL VxpCancelDocPrinter(HANDLE hPrinter, DWORD error) {
  return WithJob(hPrinter, [&](SplHandle& h) -> DWORD {
    RefreshRecord(h, JOB_STATUS_ERROR);
    SetRecordField(h, "Error", std::to_string(error));
    SetRecordField(h, "StatusText", "cancelled before the document ended (error " +
                                        std::to_string(error) + "); not sent, the job is kept");
    bool closed = ::close(h.job_fd) == 0;
    h.job_fd = -1;
    bool saved = SaveJobRecord(h);
    CloseJob(h);
    return closed && saved ? ERROR_SUCCESS : ERROR_CANTWRITE;
  });
}

VXP_API BOOL AbortPrinter(HANDLE hPrinter) {
  return WithJob(hPrinter, [](SplHandle& h) -> DWORD {
    DropJobLocked(h);
    return ERROR_SUCCESS;
  });
}

VXP_API BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                     LPDWORD pcbNeeded) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    DWORD err = GetJobImpl(hPrinter, JobId, Level, pJob, cbBuf, pcbNeeded);
    return err == ERROR_SUCCESS ? TRUE : Fail(err);
  });
}

VXP_API DWORD VxpGetJobDataPath(HANDLE hPrinter, DWORD JobId, char* buffer, DWORD capacity) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    auto h = SplGetHandle(hPrinter, kSplPrinter);
    if (!h) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    SplFields f;
    DWORD err;
    if (!ReadJob(h->ns_dir, JobId, f, err)) {
      SetLastError(err);
      return 0;
    }
    const std::string* path = SplField(f, "DataPath");
    if (!path || path->empty()) {
      SetLastError(ERROR_INVALID_DATA);
      return 0;
    }
    if (buffer && capacity > path->size()) std::memcpy(buffer, path->c_str(), path->size() + 1);
    return static_cast<DWORD>(path->size());
  });
}

// The impersonation pair. A spooler thread runs as its client; a driver reverts to the
// spooler's own rights for install work and must take the client back before it returns. The
// reverted state is per thread, as a thread's token is; the two refusal switches are for tests
// of a driver that has to stop when either step fails.
namespace {
thread_local bool t_reverted = false;
std::atomic<bool> g_revert_refused{false};
std::atomic<bool> g_impersonation_refused{false};
}  // namespace

VXP_API HANDLE RevertToPrinterSelf() {
  return Guarded<HANDLE>(nullptr, [&]() -> HANDLE {
    if (g_revert_refused) {
      SetLastError(ERROR_CANNOT_IMPERSONATE);
      return nullptr;
    }
    auto h = std::make_shared<SplHandle>();
    h->role = kSplToken;
    HANDLE token = HandleInsert(h);
    t_reverted = true;
    return token;
  });
}

VXP_API BOOL ImpersonatePrinterClient(HANDLE hToken) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!SplGetHandle(hToken, kSplToken)) return Fail(ERROR_INVALID_HANDLE);
    if (!HandleRemove(hToken, kObjPrinter)) return Fail(ERROR_INVALID_HANDLE);
    // A refused impersonation still consumes the token: the thread stays reverted.
    if (g_impersonation_refused) return Fail(ERROR_CANNOT_IMPERSONATE);
    t_reverted = false;
    return TRUE;
  });
}

VXP_API void VxpSetImpersonationRefused(BOOL refuse) { g_impersonation_refused = refuse != FALSE; }

VXP_API void VxpSetRevertRefused(BOOL refuse) { g_revert_refused = refuse != FALSE; }

VXP_API BOOL VxpIsRevertedToPrinterSelf(void) { return t_reverted ? TRUE : FALSE; }
