// The spool library: the rendering DLL hands each job's bytes here, and this library hands
// them to the spooler as an application would (its own printer handle, StartDocPrinterW ...
// EndDocPrinter). The spooler stores the job and delivers it to the printer's port.
// A spool handle is the address of a session this library made; every entry looks the handle
// up among its live sessions before reading it, so a stale or foreign handle is refused
// without being touched. No exception leaves an entry.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vxp/errors.h"
#include "vxp/spl.h"
#include "vxp/spool.h"

namespace {

constexpr uint32_t kSessionMagic = 0x4C505356;  // "VSPL"

struct Session {
  uint32_t magic = kSessionMagic;
  std::mutex lock;  // one call at a time per job
  HANDLE own_printer = nullptr;
  DWORD store_job = 0;   // the job in the spooler's store
  DWORD source_job = 0;  // the job id the caller passed
  bool doc_open = false;
  bool page_open = false;
};

std::mutex g_sessions_lock;
std::map<HANDLE, std::shared_ptr<Session>> g_sessions;

std::shared_ptr<Session> Find(HANDLE spool) {
  std::lock_guard<std::mutex> g(g_sessions_lock);
  auto it = spool ? g_sessions.find(spool) : g_sessions.end();
  if (it == g_sessions.end() || it->second->magic != kSessionMagic) return nullptr;
  return it->second;
}

// Runs fn on the session of a valid handle; FALSE with ERROR_INVALID_HANDLE otherwise.
template <class F>
BOOL WithSession(HANDLE spool, F&& fn) {
  try {
    std::shared_ptr<Session> s = Find(spool);
    if (!s) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    std::lock_guard<std::mutex> g(s->lock);
    return fn(*s);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

// The caller's printer name as OpenPrinterW takes it ("\\SERVER\Name" through a server).
bool PrinterName(HANDLE printer, std::u16string& name) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return false;
  std::vector<BYTE> buf(needed);
  if (!GetPrinterW(printer, 2, buf.data(), needed, &needed)) return false;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  if (!info->pPrinterName) return false;
  name = info->pPrinterName;
  return !name.empty();
}

// The document name of the caller's job, empty when there is no such job.
std::u16string DocumentName(HANDLE printer, DWORD job) {
  DWORD needed = 0;
  GetJobW(printer, job, 1, nullptr, 0, &needed);
  if (needed < sizeof(JOB_INFO_1W)) return std::u16string();
  std::vector<BYTE> buf(needed);
  if (!GetJobW(printer, job, 1, buf.data(), needed, &needed)) return std::u16string();
  const auto* info = reinterpret_cast<const JOB_INFO_1W*>(buf.data());
  return info->pDocument ? std::u16string(info->pDocument) : std::u16string();
}

HANDLE StartDoc(HANDLE printer, DWORD job_id) {
  try {
    std::u16string name;
    if (!PrinterName(printer, name)) {
      if (GetLastError() == ERROR_SUCCESS || GetLastError() == ERROR_INSUFFICIENT_BUFFER)
        SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    // A handle of our own: the caller's may hold an open document, and the spooler takes one
    // document per handle.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE own = nullptr;
    if (!OpenPrinterW(name.data(), &own, &defaults)) return nullptr;
    std::u16string document = DocumentName(own, job_id);
    DOC_INFO_1W doc{document.data(), nullptr, const_cast<LPWSTR>(u"RAW")};
    DWORD store_job = StartDocPrinterW(own, 1, reinterpret_cast<LPBYTE>(&doc));
    if (!store_job) {
      DWORD err = GetLastError();
      ClosePrinter(own);
      SetLastError(err);
      return nullptr;
    }
    // The caller finds its job's bytes by this note, never by a name another job may share.
    if (job_id) VxpSetJobSource(own, job_id);
    auto s = std::make_shared<Session>();
    s->own_printer = own;
    s->store_job = store_job;
    s->source_job = job_id;
    s->doc_open = true;
    HANDLE spool = static_cast<HANDLE>(s.get());
    std::lock_guard<std::mutex> g(g_sessions_lock);
    g_sessions.emplace(spool, std::move(s));
    SetLastError(ERROR_SUCCESS);
    return spool;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

}  // namespace

VRAX_EXPORT HANDLE DrvSplStartDocEx(HANDLE printer, DWORD job_id) {
  return StartDoc(printer, job_id);
}

VRAX_EXPORT HANDLE DrvSplStartDoc(HANDLE printer, DWORD job_id) {
  return StartDoc(printer, job_id);
}

VRAX_EXPORT BOOL DrvSplStartPage(HANDLE spool) {
  return WithSession(spool, [](Session& s) -> BOOL {
    if (!StartPagePrinter(s.own_printer)) return FALSE;
    s.page_open = true;
    return TRUE;
  });
}

VRAX_EXPORT BOOL DrvSplWritePrinter(HANDLE spool, LPVOID bytes, DWORD count, LPDWORD written) {
  if (written) *written = 0;
  return WithSession(spool, [&](Session& s) -> BOOL {
    if (!written || (!bytes && count)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The spooler's count as it gives it: a short write stays short.
    return WritePrinter(s.own_printer, bytes, count, written);
  });
}

VRAX_EXPORT BOOL DrvSplEndPage(HANDLE spool) {
  return WithSession(spool, [](Session& s) -> BOOL {
    s.page_open = false;
    return EndPagePrinter(s.own_printer);
  });
}

// TRUE once the job is spooled; what the port made of it is in the job record.
VRAX_EXPORT BOOL DrvSplEndDoc(HANDLE spool) {
  return WithSession(spool, [](Session& s) -> BOOL {
    if (!s.doc_open) {
      SetLastError(ERROR_SPL_NO_STARTDOC);
      return FALSE;
    }
    s.doc_open = false;
    s.page_open = false;
    return EndDocPrinter(s.own_printer);
  });
}

// A document never ended is kept in the store, cancelled and not sent: nothing is dropped
// silently, and nothing half-made reaches the printer.
VRAX_EXPORT BOOL DrvSplClose(HANDLE spool) {
  std::shared_ptr<Session> s;
  try {
    std::lock_guard<std::mutex> g(g_sessions_lock);
    auto it = spool ? g_sessions.find(spool) : g_sessions.end();
    if (it != g_sessions.end() && it->second->magic == kSessionMagic) {
      s = std::move(it->second);
      g_sessions.erase(it);
    }
  } catch (...) {
  }
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(s->lock);
  BOOL ok = TRUE;
  if (s->doc_open) ok = VxpCancelDocPrinter(s->own_printer, ERROR_PRINT_CANCELLED);
  s->doc_open = false;
  s->magic = 0;
  DWORD err = ok ? ERROR_SUCCESS : GetLastError();
  if (!ClosePrinter(s->own_printer)) ok = FALSE;
  else if (!ok) SetLastError(err);
  s->own_printer = nullptr;
  return ok;
}
