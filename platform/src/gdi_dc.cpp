// Printer device contexts: a table of live contexts, each over a driver's surface and its
// escape hook, and ExtEscape, which hands an escape to the hook of a live context.
// The contexts live in the platform's handle table (a handle is a key, never a pointer handed
// back); the hook is called without any lock held, since a driver's escape may take its own.
// Never passes the hook a size its buffer does not have.
#include "platform/src/internal.h"
#include "platform/src/ugdi_internal.h"
#include "vxp/gdi.h"

namespace vxp {
namespace {

struct PrinterDC : Object {
  PrinterDC(SURFOBJ* s, PFN_DrvEscape e) : Object(kObjPrinterDC), surface(s), escape(e) {}
  SURFOBJ* const surface;
  const PFN_DrvEscape escape;
};

// A size and its buffer as a caller gives them: no negative size, and a buffer for any bytes.
bool SizedBuffer(int size, const void* buffer) { return size >= 0 && (size == 0 || buffer); }

}  // namespace
}  // namespace vxp

using namespace vxp;

VXP_API HDC VxpCreatePrinterDC(SURFOBJ* surface, PFN_DrvEscape escape) {
  return Guarded<HDC>(nullptr, [&]() -> HDC {
    if (!escape) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    return HandleInsert(std::make_shared<PrinterDC>(surface, escape));
  });
}

VXP_API BOOL DeleteDC(HDC dc) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // User-mode contexts (memory, display, window) first, then printer contexts.
    if (UgdiDeleteDC(dc)) return TRUE;
    return HandleRemove(dc, kObjPrinterDC) ? TRUE : Fail(ERROR_INVALID_HANDLE);
  });
}

VXP_API int ExtEscape(HDC dc, int escape, int in_size, LPCSTR in, int out_size, LPSTR out) {
  return Guarded<int>(0, [&]() -> int {
    // The context stays alive through the call even if another thread deletes it meanwhile.
    auto context = HandleGet<PrinterDC>(dc, kObjPrinterDC);
    if (!context) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    if (!SizedBuffer(in_size, in) || !SizedBuffer(out_size, out)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    ULONG answer = context->escape(context->surface, static_cast<ULONG>(escape),
                                   static_cast<ULONG>(in_size), const_cast<char*>(in),
                                   static_cast<ULONG>(out_size), out);
    return static_cast<int>(answer);
  });
}
