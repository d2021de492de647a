// A recording spool library for the renderer's document tests. It keeps a call log
// ("startdocex 7", "startpage", "write 8", "endpage", "enddoc", "close") and every byte written;
// a test holds its own reference to the library to read them and to make writes fail from one
// on, as a lost connection does.
// fake_spl_plain.cpp builds the same library without DrvSplStartDocEx.
#include <cstring>
#include <string>
#include <vector>

#include "vxp/spl.h"

namespace {

std::string g_log;
std::vector<unsigned char> g_bytes;
int g_writes = 0;
int g_fail_write = 0;  // from the k-th write (1-based) on every write fails; 0: none
int g_spool_tag = 0;

void Log(const std::string& line) {
  if (!g_log.empty()) g_log += "; ";
  g_log += line;
}

}  // namespace

#if !defined(FAKE_SPL_NO_STARTDOCEX)
VRAX_EXPORT HANDLE DrvSplStartDocEx(HANDLE, DWORD job_id) {
  Log("startdocex " + std::to_string(job_id));
  return &g_spool_tag;
}
#endif

VRAX_EXPORT HANDLE DrvSplStartDoc(HANDLE, DWORD job_id) {
  Log("startdoc " + std::to_string(job_id));
  return &g_spool_tag;
}

VRAX_EXPORT BOOL DrvSplStartPage(HANDLE) {
  Log("startpage");
  return TRUE;
}

VRAX_EXPORT BOOL DrvSplWritePrinter(HANDLE, LPVOID bytes, DWORD count, LPDWORD written) {
  ++g_writes;
  Log("write " + std::to_string(count));
  if (g_fail_write > 0 && g_writes >= g_fail_write) {
    *written = 0;
    return FALSE;
  }
  auto* p = static_cast<const unsigned char*>(bytes);
  g_bytes.insert(g_bytes.end(), p, p + count);
  *written = count;
  return TRUE;
}

VRAX_EXPORT BOOL DrvSplEndPage(HANDLE) {
  Log("endpage");
  return TRUE;
}

VRAX_EXPORT BOOL DrvSplEndDoc(HANDLE) {
  Log("enddoc");
  return TRUE;
}

VRAX_EXPORT BOOL DrvSplClose(HANDLE) {
  Log("close");
  return TRUE;
}

// ---- Test side ----
VRAX_EXPORT void FakeSplReset(int fail_write) {
  g_log.clear();
  g_bytes.clear();
  g_writes = 0;
  g_fail_write = fail_write;
}

VRAX_EXPORT const char* FakeSplLog() { return g_log.c_str(); }

VRAX_EXPORT const unsigned char* FakeSplBytes(size_t* count) {
  *count = g_bytes.size();
  return g_bytes.data();
}
