// Shared inside the spooler files only: where the spooler keeps its files under the machine
// root, the text records of printers and drivers, the printer handle object, the cross-process
// lock and the packer that lays records and their strings into a caller's buffer.
// Nothing here is exported; nothing here trusts a file it reads before checking it.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/src/internal.h"
#include "vxp/spool.h"

namespace vxp {

// Layout under <root>/spooler:
//   .lock                          flock taken by every writer, in any process
//   drivers/<env>/<key>.ini        driver records, shared by the machine and its print servers
//   local/                         the machine's own printers (a "namespace")
//   servers/<key>/                 a print server's namespace (server.ini holds its name)
//   <namespace>/printers/<key>/    printer.ini, devmode.bin, data.txt, data.refused
//   <namespace>/jobs/              the jobs of the namespace and next.id
//   connections/<user key>.txt     "\\SERVER\Name" per line, the user's connections
//   users/<user key>/<id>.devmode  the user's own default device mode of printer <id>
// A key is the name upper-cased and escaped, so lookups ignore case; the record inside keeps
// the name as given.

// The spooler folder of the current machine; empty without a machine.
std::string SplRootDir();
// A file-name-safe key for a name compared without case.
std::string SplKey(std::u16string_view name);
// The namespace folder of a server (empty or this computer: the machine's own).
std::string SplNamespaceDir(std::u16string_view server);
// True when server names this machine (machine.ini ComputerName).
bool SplIsThisComputer(std::u16string_view server);
// The server's name as it was created; empty when there is no such server.
std::u16string SplServerName(std::u16string_view server);
bool SplIsAdmin();
std::u16string SplUserName();
std::u16string SplComputerName();

// Serialises writers across threads and processes; reads need no lock (files are replaced by
// rename). ok() is false when the lock file cannot be opened.
class SplLock {
 public:
  SplLock();
  ~SplLock();
  SplLock(const SplLock&) = delete;
  SplLock& operator=(const SplLock&) = delete;
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Reads a regular file of at most limit bytes (a FIFO or device is refused, never waited on).
bool SplReadFile(const std::string& path, std::string& bytes, size_t limit);

// Parsed files kept while they are unchanged. A file is known by its device, inode, size and
// modification and change times, as machine.ini is: a rewrite by any process, by rename or in
// place, changes one of them (the change time even when the others are put back). Our own
// writes through SplWriteAtomic drop the entry; SplWriteAtomicKept keeps what it wrote.
// Thread-safe; a record, once parsed, is shared and never changed.
enum class SplFile { kRead, kMissing, kBad };  // kBad: not a regular file, too large, unreadable
using SplParsed = std::shared_ptr<const void>;
SplFile SplReadParsed(const std::string& path, size_t limit,
                      const std::function<SplParsed(const std::string& bytes)>& parse,
                      SplParsed& out);
// Typed form: parse fills a T from the file's bytes.
template <class T, class Parse>
SplFile SplReadCached(const std::string& path, size_t limit, Parse&& parse,
                      std::shared_ptr<const T>& out) {
  SplParsed any;
  SplFile r = SplReadParsed(
      path, limit,
      [&](const std::string& bytes) -> SplParsed {
        auto made = std::make_shared<T>();
        parse(bytes, *made);
        return made;
      },
      any);
  out = std::static_pointer_cast<const T>(any);
  return r;
}
// Forgets the parsed form of a file (after our own rewrite of it).
void SplForgetParsed(const std::string& path);
// Writes a temporary file beside path and renames it over path.
bool SplWriteAtomic(const std::string& path, const std::string& bytes);
// SplWriteAtomic that keeps parsed as the parse of bytes under the new file's stamp, so the
// next read of an unchanged file parses nothing. While that stamp is young (a second write
// within the file system's time step could leave it as it was) a read compares the file's
// bytes with these instead of trusting the stamp. A failed write keeps what was kept before.
bool SplWriteAtomicKept(const std::string& path, std::string bytes, SplParsed parsed);
bool SplMakeDirs(const std::string& path);
void SplRemoveTree(const std::string& path);
bool SplExists(const std::string& path);

// Text records: "key=value" lines, values UTF-8 with \\ \n \r \t escapes.
using SplFields = std::vector<std::pair<std::string, std::string>>;
std::string SplFormatFields(const SplFields& fields);
// False for a line that is not a comment, blank or key=value, or a bad escape.
bool SplParseFields(const std::string& text, SplFields& fields);
const std::string* SplField(const SplFields& fields, std::string_view key);

// ---- Printers ----
struct SplPrinter {
  std::string id;  // stable across renames: handles find their printer by it
  std::u16string name, share, port, driver, comment, location, sep_file, print_processor, datatype,
      parameters, object_guid;
  DWORD attributes = 0, priority = 1, default_priority = 0, start_time = 0, until_time = 0,
        status = 0;
};
std::string SplPrinterDir(const std::string& ns_dir, const std::string& key);
// ERROR_SUCCESS, ERROR_INVALID_PRINTER_NAME (no such printer) or ERROR_INVALID_DATA.
DWORD SplLoadPrinter(const std::string& ns_dir, const std::string& key, SplPrinter& p);
// The same, sharing the kept parse instead of copying it.
DWORD SplLoadPrinterShared(const std::string& ns_dir, const std::string& key,
                           std::shared_ptr<const SplPrinter>& p);
DWORD SplSavePrinter(const std::string& ns_dir, const std::string& key, const SplPrinter& p);
// Every readable printer of a namespace, sorted by name; unreadable ones are left out.
std::vector<std::pair<std::string, SplPrinter>> SplListPrinters(const std::string& ns_dir);
DWORD SplValidatePrinterName(std::u16string_view name);
// Adds a printer of level 2 to a namespace (AddPrinterW and VxpAddServerPrinter).
DWORD SplCreatePrinter(const std::string& ns_dir, const PRINTER_INFO_2W* info, std::string& key,
                       SplPrinter& made);
// The printer's default device mode (empty when it has none or the file is damaged).
std::vector<BYTE> SplReadDevmode(const std::string& printer_dir);
// Checks a caller's device mode and copies it (public part + driver part); false if malformed.
bool SplCopyDevmode(const DEVMODEW* dm, std::vector<BYTE>& out);
bool SplWriteDevmode(const std::string& printer_dir, const std::vector<BYTE>& dm);
// The current user's own default device mode of a printer (empty when the user has none) and
// the installation of the driver it was written for. Kept under <root>/spooler/users/<user
// key>/, by the printer's id so a rename keeps it. Writing an empty one removes it.
std::vector<BYTE> SplReadUserDevmode(const std::string& printer_id, std::string& installed);
bool SplWriteUserDevmode(const std::string& printer_id, const std::vector<BYTE>& dm,
                         const std::string& installed);
// A new random id (printers, driver installations).
std::string SplNewId();

// ---- Drivers ----
struct SplDriver {
  DWORD version = 3;
  std::u16string name, environment, driver_path, data_file, config_file, help_file, monitor,
      default_datatype;
  std::vector<std::u16string> dependent;  // base names
  // Changes each time the record is written: a user's own device mode remembers the
  // installation it was written for, and is converted once the driver has been replaced.
  std::string installed;
};
// "C:\WINDOWS\system32\spool\drivers\x64" and its version folder "...\3".
std::u16string SplDriverDirectory();
std::u16string SplDriverVersionDirectory();
// ERROR_SUCCESS, ERROR_UNKNOWN_PRINTER_DRIVER or ERROR_INVALID_DATA.
DWORD SplLoadDriver(std::u16string_view name, SplDriver& d);

// ---- Handles ----
enum SplRole : uint32_t { kSplServer, kSplPrinter, kSplToken };
struct SplHandle : Object {
  SplHandle() : Object(kObjPrinter) {}
  ~SplHandle() override;
  SplRole role = kSplPrinter;
  std::u16string server;  // empty: the machine's own namespace
  std::string ns_dir;
  ACCESS_MASK granted = 0;
  std::vector<BYTE> devmode;  // PRINTER_DEFAULTSW pDevMode, for the jobs of this handle

  std::mutex lock;  // guards everything below
  std::string key;  // printer folder (follows renames)
  std::string id;
  DWORD job_id = 0;  // the open document, 0 when none
  int job_fd = -1;
  std::string job_data_path;
  std::string job_record;  // fields of the open job's record, for rewriting it
  unsigned long long job_bytes = 0;
  DWORD job_pages = 0;
  bool in_page = false;
};
// The handle if it is a spooler handle of that role, else null.
std::shared_ptr<SplHandle> SplGetHandle(HANDLE h, SplRole role);
// The printer behind a handle, found again by its id after a rename; ERROR_PRINTER_DELETED
// when it is gone.
DWORD SplResolve(SplHandle& h, SplPrinter& p, std::string& printer_dir);
// The same for a reader: the record is shared with the parsed-file cache, not copied.
DWORD SplResolveShared(SplHandle& h, std::shared_ptr<const SplPrinter>& p,
                       std::string& printer_dir);
// SplResolve for a caller that needs only the printer's folder: inside a read scope the
// folder of a handle is found once.
DWORD SplResolveDir(SplHandle& h, std::string& printer_dir);
// The name the caller sees: "Name" locally, "\\SERVER\Name" through a server.
std::u16string SplFullName(const SplHandle& h, const SplPrinter& p);
std::u16string SplFullName(std::u16string_view server, const SplPrinter& p);
// Jobs live in <namespace>/jobs (<id>.job record, <id>.spl data, <id>.devmode), tagged with
// their printer's id so a rename does not lose them.
DWORD SplCountJobs(const std::string& ns_dir, const std::string& printer_id);
// Drops the handle's open document, if any, and its files (ClosePrinter, AbortPrinter).
void SplDropOpenJob(SplHandle& h);
// Removes every job of a printer (PRINTER_CONTROL_PURGE, DeletePrinter).
void SplPurgeJobs(const std::string& ns_dir, const std::string& printer_id);

// ---- Ports (spool_port.cpp) ----
// What became of a finished job at its port: ERROR_SUCCESS or the reason, and a line for
// the job record.
struct SplDelivery {
  DWORD error = ERROR_SUCCESS;
  std::string text;
};
// Sends the stored bytes at data_path to the port named. Blocks at most the port timeout per
// wait; never throws.
SplDelivery SplDeliverJob(std::u16string_view port, const std::string& data_path);

// ---- The printer's user-interface library (spool_ui.cpp) ----
// The spooler tells a printer's driver about printers added and deleted, connections made and
// removed and a driver replaced, as Windows' spooler does. Each call below loads the driver's
// library and frees it again; call it with no spooler lock held. The driver's answer to an
// event is not looked at (a spooler goes on whatever its driver says) and the last error is
// kept.
// DrvPrinterEvent(printer, event, 0, param) of the driver named.
void SplRaisePrinterEvent(std::u16string_view driver, std::u16string printer, int event,
                          LPARAM param = 0);
// True on a thread inside one of the calls below (the driver calling the spooler back).
bool SplInDriverCall();
// DrvDriverEvent(event, level, info, 0) of the driver named, when its library has it.
void SplRaiseDriverEvent(std::u16string_view driver, DWORD event, DWORD level, LPBYTE info);
// A stored device mode converted by the named driver (CDM_CONVERT into the driver's own sizes);
// empty when the driver has no conversion or refuses it.
std::vector<BYTE> SplConvertDevmode(std::u16string_view driver, std::u16string printer,
                                    std::vector<BYTE> stored);
// A printer just added: the initialise event, then, when the caller gave it no device mode,
// the driver's default device mode (DrvConvertDevMode CDM_DRIVER_DEFAULT) stored as its default.
void SplRaiseInitialize(HANDLE printer, bool store_default);
// A driver record replaced: DrvUpgradePrinter for each local printer of that driver, then its
// stored default device mode converted by the driver (CDM_CONVERT into the driver's sizes);
// a conversion the driver refuses leaves the stored one as it was.
void SplRaiseUpgrade(std::u16string_view driver);
// The print-time check of a job (DevQueryPrintEx with the job's device mode, a copy): true
// when the driver takes the job or has no check; false with the driver's reason in message.
bool SplQueryPrint(HANDLE printer, std::vector<BYTE> devmode, std::u16string& message);

// ---- Packing records into a caller's buffer ----
// Records first, then the strings and device modes they point to. Pointer fields are written
// as offsets and turned into addresses of the caller's buffer only when everything fits, so a
// short buffer is never written.
class SplPacker {
 public:
  explicit SplPacker(size_t fixed) : buf_(fixed, 0) {}
  template <class T>
  void Put(size_t off, const T& rec) {
    std::memcpy(buf_.data() + off, &rec, sizeof rec);
  }
  void Str(size_t field_off, std::u16string_view s);
  // A null pointer for an empty string.
  void StrOrNull(size_t field_off, std::u16string_view s);
  // A multi-string: each name with its terminator, then one more terminator.
  void MultiStr(size_t field_off, const std::vector<std::u16string>& list);
  void Bytes(size_t field_off, const void* p, size_t n);
  size_t size() const { return buf_.size(); }
  // ERROR_SUCCESS or ERROR_INSUFFICIENT_BUFFER; *needed always gets the size.
  DWORD Emit(LPBYTE out, DWORD cb, LPDWORD needed) const;

 private:
  size_t Append(const void* p, size_t n, size_t align);
  std::vector<BYTE> buf_;
  std::vector<std::pair<size_t, size_t>> fixups_;  // pointer field, target offset
};

}  // namespace vxp
