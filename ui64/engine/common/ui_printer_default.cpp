// The printer's default device mode as the apply handlers load it into a context. Never
// writes the printer.
#include "ui64/engine/common/ui_services.h"

#include <cstring>

#include "common/base/context.h"
#include "common/items/dm_convert.h"
#include "common/items/dm_layout.h"
#include "common/store/env_memory.h"
#include "common/store/env_spooler.h"
#include "vxp/spool.h"

// Copies only a complete device mode of ours (220 + 1016 bytes declared, our private size and
// version), so nothing is read past what the printer record holds and nothing half-copied.
int UiLoadPrinterDefaultDevmode(DriverContext* ctx) {
  if (!ctx || !ctx->settings || !ctx->modelRecord) return 0;
  auto* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(ctx->printer, 2));
  if (!info) return 0;
  int taken = 0;
  const DEVMODEW* stored = info->pDevMode;
  if (stored && stored->dmSize == DmGetPublicSize() && stored->dmDriverExtra == DmGetPrivateSize()) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(stored);
    uint32_t private_size = 0, version = 0;
    memcpy(&private_size, bytes + kDmOffPrivSize, sizeof private_size);
    memcpy(&version, bytes + kDmOffPrivVersion, sizeof version);
    if (private_size == DmGetPrivateSize() && version == ctx->modelRecord->devmodeVersion) {
      DEVMODEW* own = DmGetDevmode(ctx);
      memcpy(own, stored, DmGetDevmodeSize());
      taken = DmIsSameModelAndSize(own) ? 1 : 0;
    }
  }
  EnvFreeMemory(info);
  return taken;
}

// Will read the printer's record and answer whether it carries a default device mode.
int UiHasPrinterDefaultDevmode(HANDLE) { return 0; }

// Will copy the context's device mode out as the call mode asks.
int UiCopyResultDevmode(DriverContext*) { return 1; }
