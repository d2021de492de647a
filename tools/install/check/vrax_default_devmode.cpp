// Stores the driver-made default device mode of an installed printer (see the header).
#include "tools/install/check/vrax_default_devmode.h"

#include <cstdint>

#include "common/items/dm_defaults.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_merge.h"
#include "common/store/env_context.h"
#include "tools/install/vrax_install.h"
#include "vxp/errors.h"
#include "vxp/spool.h"

namespace vrax_install {
namespace {

// The merge must come first: it fills `ctx`, from which DmGetDevmode then takes the device mode to
// store. Both handles stay the caller's to release, on failure too.
DWORD StoreWith(HANDLE printer, DriverContext* ctx, std::string& why) {
  if (!DmMergeDevmode(ctx, nullptr, kDmMergeFlagsConvertWork)) {
    why = "the default settings cannot be made";
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  if (DWORD err = SetDefaultDevmode(printer, DmGetDevmode(ctx)); err != ERROR_SUCCESS) {
    why = "cannot store the default device mode";
    return err;
  }
  return ERROR_SUCCESS;
}

}  // namespace

DWORD StoreDefaultDevmode(const std::u16string& printer, std::string& why) {
  why.clear();
  // OpenPrinterW takes a non-const name pointer, so it gets a mutable copy.
  std::u16string name = printer;
  // Changing a printer's settings needs administer rights, which a default open does not ask for.
  PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, &pd)) {
    why = "cannot open the printer";
    return GetLastError();
  }
  DWORD err = ERROR_SUCCESS;
  DriverContext* ctx = EnvCreateContextWithFlags(h, nullptr, kEnvModeUi, kEnvFlagSession);
  if (!ctx) {
    why = "no driver context for the printer";
    err = GetLastError();
    // A null context with last error 0 would otherwise be returned as success.
    if (err == ERROR_SUCCESS) err = ERROR_NOT_ENOUGH_MEMORY;
  } else {
    err = StoreWith(h, ctx, why);
    // Released whether or not the store worked, and before the printer handle it was created with
    // is closed.
    EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
  }
  ClosePrinter(h);
  return err;
}

}  // namespace vrax_install
