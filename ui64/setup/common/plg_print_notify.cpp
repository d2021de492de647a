// The print-notification probe: asks the notification library of the system directory which
// notifications the printer offers (a finished job, a failed job) and which the user switched
// on, and copies the answers into the four notification items. The library is optional and
// loaded for each probe only; whatever fails ends as "neither offered", without a message.
// Never saves anything itself.
#include "ui64/setup/common/inst_services.h"

#include "common/base/context.h"
#include "common/base/pn_interface.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/store/env_lang.h"
#include "common/store/env_paths.h"
#include "vxp/module.h"
#include "vxp/system.h"

namespace {

// The printer name as the library takes it: ANSI, at most 259 bytes and the terminator.
constexpr int kPrinterNameBytes = 260;

// <system directory>\ZMPNInf.dll into path; false when it does not fit.
bool MakeLibraryPath(WCHAR (&path)[kEnvPathChars]) {
  const UINT n = GetSystemDirectoryW(path, kEnvPathChars);
  if (n == 0 || n >= kEnvPathChars) return false;
  size_t at = n;
  if (path[at - 1] != u'\\') path[at++] = u'\\';
  for (const WCHAR* c = kPnLibraryFile; *c; ++c) {
    if (at + 1 >= kEnvPathChars) return false;
    path[at++] = *c;
  }
  path[at] = 0;
  return true;
}

uint64_t Bit(DWORD mask, DWORD bit) { return (mask & bit) ? 1 : 0; }

}  // namespace

void PlgProbePrintNotification(DriverContext* ctx, uint32_t flags) {
  if (!ctx || !ctx->work) return;
  WCHAR path[kEnvPathChars] = {};
  HMODULE library = MakeLibraryPath(path) ? LoadLibraryW(path) : nullptr;
  PFN_ZMGetPrintNotificationCapability capability = nullptr;
  PFN_ZMGetPrintNotificationValue value = nullptr;
  if (library) {
    capability = reinterpret_cast<PFN_ZMGetPrintNotificationCapability>(
        GetProcAddress(library, kPnCapabilityName));
    value = reinterpret_cast<PFN_ZMGetPrintNotificationValue>(
        GetProcAddress(library, kPnValueName));
  }

  bool offered = false;
  if (capability && value) {
    char printer[kPrinterNameBytes] = {};
    EnvWideToAnsi(printer, sizeof printer, EnvGetPrinterName(ctx), -1);
    // Zero first: a library that answers 0 without writing a mask offers nothing.
    DWORD cap = 0;
    if (capability(printer, &cap) == 0) {
      offered = true;
      ItmSetValue(ctx, kItmId_vdmSupportFunc2SelectJobComplete, Bit(cap, kPnJobComplete));
      ItmSetValue(ctx, kItmId_vdmSupportFunc2SelectJobErr, Bit(cap, kPnJobError));
      DWORD selected = 0;
      // A refused value query keeps the user's choices as they were.
      if (!(flags & kPlgProbeCapabilityOnly) && value(&selected) == 0) {
        ItmSetValue(ctx, kItmId_vdmFunc2SelectJobComplete, Bit(selected, kPnJobComplete));
        ItmSetValue(ctx, kItmId_vdmFunc2SelectJobErr, Bit(selected, kPnJobError));
      }
    }
  }
  if (!offered) {
    ItmSetValue(ctx, kItmId_vdmSupportFunc2SelectJobComplete, 0);
    ItmSetValue(ctx, kItmId_vdmSupportFunc2SelectJobErr, 0);
  }
  if (library) FreeLibrary(library);
}
