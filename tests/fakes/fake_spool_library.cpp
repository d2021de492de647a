// A fake spool library for the renderer's tests: accepts every write and counts the close
// calls, so a test holding its own reference can see whether the renderer closed the job.
#include "vxp/spl.h"

namespace {

int g_closes = 0;
HANDLE g_last_closed = nullptr;

}  // namespace

VRAX_EXPORT BOOL DrvSplWritePrinter(HANDLE, LPVOID, DWORD count, LPDWORD written) {
  *written = count;
  return TRUE;
}

VRAX_EXPORT BOOL DrvSplClose(HANDLE spool) {
  ++g_closes;
  g_last_closed = spool;
  return TRUE;
}

VRAX_EXPORT int FakeSplCloseCount(HANDLE* last_closed) {
  *last_closed = g_last_closed;
  return g_closes;
}
